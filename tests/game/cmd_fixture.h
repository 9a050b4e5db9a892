// The command and console-variable tests' fixture: a real game directory under /tmp with
// the file-system library started on it, fresh registries, a command that records what it
// was given, and the console output of what ran.
#pragma once
#include "cmd.h"
#include "cvars.h"
#include "engine.h"
#include "filesystem.h"
#include "keys.h"
#include "support/testutil.h"
#include "sys_main.h"
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

// Each call of "rec": its arguments joined with "|".
inline std::vector<std::string> recCalls;

inline void Rec_f()
{
    std::string call;
    for (int i = 0; i < Cmd_ArgCount(); i++)
        call += (i ? "|" : "") + std::string(Cmd_Arg(i));
    recCalls.push_back(call);
}

class CmdFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        testutil::MakeDirs(dir.path + "/base");
        char *cwd = getcwd(nullptr, 0);
        oldDir = cwd ? cwd : "/";
        free(cwd);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        gv.argc = 0;
        gv.argv = nullptr;
        host.resourcesRegistered = false;
        host.soundStarted = false;
        ASSERT_TRUE(Sys_InitFileSystem());
        Cvar_Init();
        Cmd_Init();
        Cmd_Register("rec", Rec_f, 0);
        recCalls.clear();
    }

    void TearDown() override
    {
        testing::internal::CaptureStdout();
        Key_Shutdown();
        Cmd_Shutdown();
        Cvar_Shutdown();
        FS_Shutdown();
        testing::internal::GetCapturedStdout();
        host.resourcesRegistered = false;
        host.soundStarted = false;
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }

    // Appends the text to Cbuf (or Cbuf2), executes that buffer once and returns what was
    // printed (colour codes are dropped on the way to stdout).
    std::string Run(const std::string &text, bool trusted = false)
    {
        testing::internal::CaptureStdout();
        if (trusted) {
            Cbuf2_AddText(text.c_str());
            Cbuf2_Execute();
        } else {
            Cbuf_AddText(text.c_str());
            Cbuf_Execute();
        }
        return testing::internal::GetCapturedStdout();
    }

    std::string Capture(void (*fn)())
    {
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }

    std::string GamePath(const std::string &rel) const { return dir.path + "/base/" + rel; }

    testutil::TempDir dir;
    std::string oldDir;
};

inline bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}
