// The real program binding its libraries in a temporary installation: the loading and
// unloading lines of a start and a quit, and the fatal text of each library it must refuse.
#include "support/testutil.h"
#include <cstdio>
#include <gtest/gtest.h>

using namespace testutil;

// Runs the program to a normal quit, then checks its output for order and its log file for the
// symbol lines.
TEST(BindingE2E, StartLoadsAndQuitUnloads)
{
    Install install;
    RunResult r = RunEngine(install, {"-log", "+quit"});
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // Unloading goes renderer, client, game. The client has no loading line in this list, though
    // its unloading is checked.
    const char *const lines[] = {
        "Loading: glraster.dll\n",
        "Loading: dlls/game.dll\n",
        "...clearing refresh API: success\n",
        "...unloading glraster.dll: success\n",
        "...clearing client dll API: success\n",
        "...unloading dlls/client.dll: success\n",
        "...clearing game dll API: success\n",
        "...clearing symbols: success\n",
        "...unloading dlls/game.dll: success\n",
        "...shutting down engine: success\n",
    };
    size_t at = 0;
    for (const char *line : lines) {
        size_t found = r.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "in:\n" << r.output;
        // Searching on from the end of the last match enforces the order, while other output may
        // stand between the lines.
        at = found + strlen(line);
    }
    std::string log = ReadFile(install.Path("Dravikon.log"));
    // The count is matched exactly, so it has to follow the game library's exports; of the base
    // offset only the prefix is matched, not the value.
    EXPECT_NE(log.find("...loading symbols: 11 ordinals\n"), std::string::npos) << log;
    EXPECT_NE(log.find("...base offset: 0x"), std::string::npos) << log;
}

// Each case spoils one library of a fresh installation and expects exit code 1 with the matching
// message.
TEST(BindingE2E, RefusedLibrariesStopTheStart)
{
    // Client messages carry no file name, so the cldll case works by placement: the refusing
    // library lies at other.so while the installed client.so stays intact, and only following the
    // key leads to the refusal.
    struct Case {
        const char *what;
        const char *file;     // in the installation
        const char *fixture;  // its replacement; NULL: the file is removed
        const char *gameinfo; // extra "gameinfo.txt" lines
        // Matched as a substring after "ERROR: "; texts ending in "(" stop before the detail that
        // follows. Files are .so on disk but .dll in messages.
        const char *fatal;
    } cases[] = {
        {"no renderer", "glraster.so", nullptr, "", "Failed to load refresh library: glraster.dll ("},
        {"renderer without Initialize", "glraster.so", "renderer_noinit", "",
         "Cannot find \"Initialize\" proc in refresh library: glraster.dll\n"},
        {"renderer refusing", "glraster.so", "renderer_init0", "", "Cannot initialize refresh library: glraster.dll\n"},
        {"renderer table of another size", "glraster.so", "renderer_badsize", "",
         "Bad export API size in refresh library: glraster.dll\n"},
        {"no game library", "base/dlls/game.so", nullptr, "", "Failed to load game DLL: dlls/game.dll ("},
        {"game library without Initialize", "base/dlls/game.so", "game_noinit", "",
         "Cannot find \"Initialize\" proc in game DLL: dlls/game.dll\n"},
        {"game library refusing", "base/dlls/game.so", "game_init0", "", "Cannot initialize game DLL: dlls/game.dll\n"},
        {"gamedll empty", "base/dlls/game.so", "game_init0", "gamedll \"\"\n",
         "Cannot initialize game DLL: dlls/game.dll\n"},
        {"gamedll names the file", "base/dlls/mygame.so", "game_init0", "gamedll \"dlls/mygame.dll\"\n",
         "Cannot initialize game DLL: dlls/mygame.dll\n"},
        {"no client library", "base/dlls/client.so", nullptr, "", "Failed to load client DLL: dlls/client.dll ("},
        {"client without HUD_IsEnabled", "base/dlls/client.so", "client_noisenabled", "",
         "Cannot find HUD_IsEnabled proc in client DLL\n"},
        {"client refusing", "base/dlls/client.so", "client_initfalse", "", "Cannot initialize client DLL\n"},
        {"cldll names the file", "base/dlls/other.so", "client_initfalse", "cldll \"dlls/other.dll\"\n",
         "Cannot initialize client DLL\n"},
    };
    for (const Case &c : cases) {
        Install install;
        if (c.fixture)
            WriteFile(install.Path(c.file), ReadFile(BuildDir() + "/fixtures/" + c.fixture + ".so"));
        else
            std::remove(install.Path(c.file).c_str());
        // Appended to the installed text, so its other settings stay in force.
        if (*c.gameinfo)
            WriteFile(install.Path("base/gameinfo.txt"), ReadFile(install.Path("base/gameinfo.txt")) + c.gameinfo);
        // If a library is wrongly accepted, +quit ends the run with code 0, as in the test above,
        // and the case fails.
        RunResult r = RunEngine(install, {"+quit"});
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(std::string("ERROR: ") + c.fatal), std::string::npos) << c.what << "\n" << r.output;
    }
}
