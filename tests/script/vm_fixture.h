// The script VM tests' fixture: a real game directory under /tmp with "base/scripts/", the
// file-system library on it, fresh variables, commands and edicts, the real Lua state, and a
// recording game library table.
#pragma once
#include "binding.h"
#include "cmd.h"
#include "cvars.h"
#include "edict.h"
#include "edictdef.h"
#include "engine.h"
#include "filesystem.h"
#include "mem.h"
#include "support/testutil.h"
#include "sys_main.h"
#include "vm.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

// What the game library's slots were given, one line per call.
inline std::vector<std::string> gameCalls;

class VmFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        testutil::MakeDirs(dir.path + "/base/scripts");
        char *cwd = getcwd(nullptr, 0);
        oldDir = cwd ? cwd : "/";
        free(cwd);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        gv = GlobalVars{};
        gv.timeScale = 1.0f;
        memset(&gameExports, 0, sizeof(gameExports));
        gameCalls.clear();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Sys_InitFileSystem());
        Cvar_Init();
        Cmd_Init();
        ED_Init();
        VM_Init();
        initOutput = testing::internal::GetCapturedStdout();
    }

    void TearDown() override
    {
        testing::internal::CaptureStdout();
        VM_Shutdown();
        ED_Shutdown();
        Cmd_Shutdown();
        Cvar_Shutdown();
        FS_Shutdown();
        testing::internal::GetCapturedStdout();
        memset(&gameExports, 0, sizeof(gameExports));
        free(gv.levelname);
        gv = GlobalVars{};
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }

    void Script(const std::string &name, const std::string &text)
    {
        testutil::WriteFile(dir.path + "/base/scripts/" + name, text);
    }

    // Console output of running code through the console-code entry.
    std::string Run(const std::string &code, bool *ok = nullptr)
    {
        testing::internal::CaptureStdout();
        bool result = VM_ExecuteCode(code.c_str());
        if (ok)
            *ok = result;
        return testing::internal::GetCapturedStdout();
    }

    // The text form of a Lua expression, as ConPrint prints it.
    std::string Eval(const std::string &expr)
    {
        std::string out = Run("ConPrint(tostring(" + expr + "))");
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    std::string Frame()
    {
        testing::internal::CaptureStdout();
        VM_Frame();
        return testing::internal::GetCapturedStdout();
    }

    bool Load(const char *name, std::string *out = nullptr)
    {
        testing::internal::CaptureStdout();
        bool ok = VM_LoadScript(name);
        std::string text = testing::internal::GetCapturedStdout();
        if (out)
            *out = text;
        return ok;
    }

    void SetLevelName(const char *name)
    {
        free(gv.levelname);
        gv.levelname = strdup(name);
    }

    testutil::TempDir dir;
    std::string oldDir;
    std::string initOutput;
};
