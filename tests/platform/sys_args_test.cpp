#include "platform.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
