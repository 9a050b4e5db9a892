// The real program: its main window and input devices come up, offscreen and on an X server,
// and key bindings made with "+bind" survive a restart through config.cfg.
#include "support/testutil.h"
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace testutil;

static ::testing::AssertionResult InOrder(const std::string &text, const std::vector<std::string> &parts)
{
    size_t at = 0;
    for (const std::string &part : parts) {
        size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order): \"" << part << "\"\n" << text;
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(InputE2E, WindowOpensAndBindingsSurviveARestart)
{
    Install inst;
    RunOptions opt;
    opt.sigtermAfterMs = 4000; // the end of the message queue, once the window is up
    RunResult first = RunEngine(inst,
                                {"-log", "-anotherinstance", "+bind", "SEMICOLON", "\"+attack;echo", "fire\"", "+bind",
                                 "0x82", "echo", "odd", "+bind", "JOY27", "echo", "hat", "+unbind", "x"},
                                opt);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    std::string log = ReadFile(inst.Path("Dravikon.log"));
    EXPECT_TRUE(InOrder(log, {"Initializing input\n...mouse initialized\n...joystick not found",
                              "Creating main window\n...registered window class\n...created window (800 x 600)\n",
                              "Initializing OpenGL driver\n", "Writing config.cfg\n"}));

    std::string config = ReadFile(inst.Path("base/config.cfg"));
    EXPECT_TRUE(InOrder(config, {"\nunbindall\nbind SEMICOLON \"+attack;echo fire\"\nbind 0x82 \"echo odd\"\n"
                                 "bind JOY27 \"echo hat\"\n\n"}));

    // An unbound key (bound to nothing) is not written, so it is not bound after the restart.
    RunResult second = RunEngine(inst, {"-anotherinstance", "+bindlist", "+bind", "x", "+quit"});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(InOrder(second.output, {"Execing config.cfg\n",
                                        "\"SEMICOLON\" : \"+attack;echo fire\"\n\"0x82\" : \"echo odd\"\n"
                                        "\"JOY27\" : \"echo hat\"\n\"x\" is not bound\n"}));
}

// An X server of our own; Xvfb tells the display it took through -displayfd.
struct Xvfb {
    pid_t pid = -1;
    std::string display;

    Xvfb()
    {
        int fds[2];
        if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0)
                dup2(quiet, 2);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", std::to_string(fds[1]).c_str(), "-screen", "0",
                  "1024x768x24", "-nolisten", "tcp", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
        close(fds[0]);
        if (n > 0) {
            buf[n] = 0;
            display = ":" + std::to_string(atoi(buf));
        }
    }
    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(InputE2E, WindowOpensOnAnXServer)
{
    Xvfb x;
    if (x.display.empty())
        GTEST_SKIP() << "no Xvfb";
    struct Case {
        const char *fullscreen;
    } cases[] = {{"0"}, {"1"}};
    for (const Case &c : cases) {
        Install inst;
        RunOptions opt;
        opt.env = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display};
        opt.sigtermAfterMs = 4000;
        RunResult r = RunEngine(inst, {"-log", "-anotherinstance", "+r_fullscreen", c.fullscreen}, opt);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")),
                            {"Creating main window\n...registered window class\n...created window (800 x 600)\n",
                             "Initializing OpenGL driver\n", "...shutting down engine: success\n"}))
            << "full screen " << c.fullscreen;
    }
}
