#include "platform.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

// An unusable runtime folder is no other instance: the temporary folder holds the lock.
TEST(SysLock, FallsBackToTheTemporaryFolder)
{
    const char *old = getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", "/proc/no-such-folder", 1);
    std::string name = "dravikon_lock_test_" + std::to_string(getpid());
    EXPECT_EQ(Sys_LockInstance(name.c_str()), (uint32_t)SYS_WAIT_OWNED) << Sys_LockError();
    std::string path = "/tmp/" + name + ".lock";
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    unlink(path.c_str());
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST(SysArgs, JoinAsTheWindowsCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        const char *line;
    } cases[] = {
        {{}, ""},
        {{"-log", "-anotherinstance"}, "-log -anotherinstance"},
        // The shell took the quotes around a text with blanks; they go back.
        {{"+bind", "F1", "echo one;echo two"}, "+bind F1 \"echo one;echo two\""},
        // A whole "+" command in one argument stays as typed.
        {{"+echo a;echo b", "+quit"}, "+echo a;echo b +quit"},
        {{"-game", "my mod"}, "-game \"my mod\""},
        {{"tab\there"}, "\"tab\there\""},
        // One shell word stays one token: a separator, a one-character token or a comment start
        // inside it is quoted, and its own quotes cannot close the added ones.
        {{"+echo", "a;b"}, "+echo \"a;b\""},
        {{"+echo", "a:b"}, "+echo \"a:b\""},
        {{"+echo", "//x"}, "+echo \"//x\""},
        {{"+echo", "x\";quit;\""}, "+echo \"x';quit;'\""},
        {{"+echo", "plain", "-x"}, "+echo plain -x"},
        {{""}, ""},
    };
    for (const Case &c : cases) {
        std::vector<char *> argv;
        for (const std::string &a : c.args)
            argv.push_back(const_cast<char *>(a.c_str()));
        char out[256];
        size_t n = Sys_JoinArguments((int)argv.size(), argv.data(), out, sizeof(out));
        EXPECT_STREQ(out, c.line);
        EXPECT_EQ(n, strlen(c.line));
    }

    // Cut to the buffer, always terminated.
    char a0[] = "abcdef";
    char *argv[] = {a0};
    char small[4];
    EXPECT_EQ(Sys_JoinArguments(1, argv, small, sizeof(small)), 3u);
    EXPECT_STREQ(small, "abc");
}
