// The real program: its main window and input devices come up, offscreen and on an X server,
// key presses sent to the X server run a binding, and key bindings made with "+bind" survive
// a restart through config.cfg.
#include "support/testutil.h"
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace testutil;

TEST(InputE2E, WindowOpensAndBindingsSurviveARestart)
{
    Install inst;
    RunOptions opt;
    opt.sigtermAfterOutput = {kStartedLine}; // the end of the message queue, once the window is up
    RunResult first = RunEngine(inst,
                                {"-log", "-anotherinstance", "+bind SEMICOLON \"+attack;echo fire\"", "+bind", "0x82", "echo",
                                 "odd", "+bind", "JOY27", "echo", "hat", "+unbind", "x"},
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

TEST(InputE2E, WindowOpensOnAnXServer)
{
    testutil::Xvfb x;
    if (x.display.empty())
        GTEST_SKIP() << "no Xvfb";
    struct Case {
        const char *fullscreen;
    } cases[] = {{"0"}, {"1"}};
    for (const Case &c : cases) {
        Install inst;
        RunOptions opt;
        opt.env = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display};
        opt.sigtermAfterOutput = {kStartedLine};
        RunResult r = RunEngine(inst, {"-log", "-anotherinstance", "+r_fullscreen", c.fullscreen}, opt);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")),
                            {"Creating main window\n...registered window class\n...created window (800 x 600)\n",
                             "Initializing OpenGL driver\n", "...shutting down engine: success\n"}))
            << "full screen " << c.fullscreen;
    }
}

// Whether the process still runs (an exited one stays a zombie until it is collected).
static bool ProcessRunning(int pid)
{
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Keys pressed on an X server of the test's own, at an installation whose runs show there.
struct InputOnX : ::testing::Test {
    testutil::Xvfb x;
    std::unique_ptr<XClient> keyboardClient;
    Install inst;
    RunOptions opt;

    void SetUp() override
    {
        if (x.display.empty())
            GTEST_SKIP() << "no Xvfb";
        keyboardClient.reset(new XClient(x.display.c_str()));
        if (!keyboardClient->display)
            GTEST_SKIP() << "no X test extension client";
        opt.env = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display};
    }
};

TEST_F(InputOnX, KeyPressRunsItsBindingAfterARestart)
{
    XClient &keyboard = *keyboardClient;
    // Full screen, the window takes the keyboard focus itself (there is no window manager to
    // give it); the first run makes the binding, the second has it from config.cfg only.
    std::vector<std::vector<std::string>> runs = {
        {"-log", "-anotherinstance", "+r_fullscreen", "1", "+bind", "k", "echo key-k-ran;quit"},
        {"-log", "-anotherinstance"},
    };
    for (size_t run = 0; run < runs.size(); run++) {
        Process p = StartEngine(inst, runs[run], opt);
        bool focused = keyboard.WaitForFocus(15000);
        // SDL reports a focus change a moment after the X server made it, and a loaded machine
        // may still be starting the engine: press until the binding's quit ends the program.
        for (int waited = 0; focused && waited < 20000 && ProcessRunning(p.pid); waited += 500) {
            keyboard.Press(0x6b); // the keysym of "k"
            usleep(500000);
        }
        RunResult r = FinishEngine(p, 30000, 6000);
        ASSERT_TRUE(focused) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")),
                            {"Creating main window\n", "key-k-ran\n", "...shutting down engine: success\n"}))
            << "run " << run;
    }
    EXPECT_TRUE(InOrder(ReadFile(inst.Path("base/config.cfg")), {"bind k \"echo key-k-ran;quit\"\n"}));
}

// With "-console" and no level the console takes the keys: typed text runs as a command on
// Enter, the up arrow brings the line back from the history, and Tab completes a command's
// name ("quit" gets its space, and ends the program).
TEST_F(InputOnX, KeysTypedIntoTheConsoleRunAsCommands)
{
    XClient &keyboard = *keyboardClient;
    WriteFile(inst.Path("base/startup.cfg"), "echo intro-over\n");
    Process p = StartEngine(inst, {"-log", "-anotherinstance", "-console", "+r_fullscreen", "1", "+scr_skipIntro", "1"},
                            opt);
    bool focused = keyboard.WaitForFocus(15000);
    // Characters typed while the intro plays are not the console's: wait for its end.
    bool introOver = false;
    for (int waited = 0; focused && !introOver && waited < 30000; waited += 100) {
        introOver = ReadFile(inst.Path("Dravikon.log")).find("intro-over\n") != std::string::npos;
        if (!introOver)
            usleep(100000);
    }
    const unsigned long kReturn = 0xff0d, kUp = 0xff52, kTab = 0xff09;
    std::vector<unsigned long> keys;
    for (const char *c = "echo typed"; *c; c++)
        keys.push_back((unsigned long)*c);
    keys.insert(keys.end(), {kReturn, kUp, kReturn, 'q', 'u', 'i', 't', kTab, kReturn});
    for (size_t i = 0; introOver && i < keys.size(); i++) {
        keyboard.Press(keys[i]);
        usleep(100000);
    }
    RunResult r = FinishEngine(p, 30000, introOver ? 0 : 1000);
    ASSERT_TRUE(focused) << r.output;
    ASSERT_TRUE(introOver) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")),
                        {"intro-over\n", "]echo typed\ntyped\n", "]echo typed\ntyped\n", "]quit \n",
                         "...shutting down engine: success\n"}));
}
