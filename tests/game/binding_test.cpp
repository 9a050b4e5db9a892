// Library binding in-process: real libraries (the sample game and recording stand-ins of the
// renderer and client) loaded from a temporary game directory through the file system.
#include "cmd.h"
#include "binding.h"
#include "exports.h"
#include "filesystem.h"
#include "host.h"
#include "inet.h"
#include "input.h"
#include "keys.h"
#include "mem.h"
#include "msg.h"
#include "support/testutil.h"
#include "sys_main.h"
#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testutil;

namespace {

// A game directory holding the chosen libraries, with the file system started in it.
struct GameDir {
    TempDir dir;
    std::string oldCwd;

    // gameBesideProgram: the game library lies beside the program, where only the loader's
    // fall-back finds it.
    GameDir(const std::string &renderer, const std::string &game, const std::string &client,
            bool gameBesideProgram = false)
    {
        std::string build = BuildDir();
        WriteFile(dir.path + "/base/gameinfo.txt", "game \"Binding Test\"\ngamedir \"base\"\nversion 1.0\n");
        WriteFile(dir.path + "/glraster.so", ReadFile(renderer));
        WriteFile(dir.path + (gameBesideProgram ? "/dlls/game.so" : "/base/dlls/game.so"), ReadFile(game));
        WriteFile(dir.path + "/base/dlls/client.so", ReadFile(client));
        char cwd[PATH_MAX];
        oldCwd = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
        EXPECT_EQ(chdir(dir.path.c_str()), 0);
        EXPECT_TRUE(Sys_InitFileSystem());
        EXPECT_TRUE(Engine_LoadGameInfo());
    }
    ~GameDir()
    {
        FS_Shutdown();
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
};

std::string Fixture(const std::string &name)
{
    return BuildDir() + "/fixtures/" + name + ".so";
}

std::string SampleGame()
{
    return BuildDir() + "/base/dlls/game.so";
}

bool EngineMessage(int, const uint8_t *)
{
    return true;
}

bool IsZero(const void *block, size_t size)
{
    const unsigned char *p = (const unsigned char *)block;
    for (size_t i = 0; i < size; i++)
        if (p[i])
            return false;
    return true;
}

void LoadAll()
{
    Engine_InitGameImports();
    Engine_LoadRenderer();
    Engine_LoadGameLibrary();
    Engine_LoadClientLibrary();
}

// In the shut-down order.
void UnloadAll()
{
    Engine_UnloadRenderer();
    Engine_UnloadClientLibrary();
    Engine_UnloadGameLibrary();
}

} // namespace

TEST(Binding, LoadsBindsAndUnloadsTheLibraries)
{
    GameDir dir(Fixture("renderer_probe"), SampleGame(), Fixture("client_probe"));
    size_t memoryBefore = Mem_GetTotals().current;

    testing::internal::CaptureStdout();
    Engine_InitGameImports();
    // Filled before the renderer is there: its slots are still empty.
    EXPECT_EQ(gameImports.size, (int32_t)sizeof(GameImports));
    EXPECT_EQ(gameImports.RegisterTexture, nullptr);
    Engine_LoadRenderer();
    Engine_LoadGameLibrary();
    Engine_LoadClientLibrary();

    EXPECT_EQ(rendererExports.size, (int32_t)sizeof(RendererExports));
    ASSERT_NE(rendererExports.RegisterTexture, nullptr);
    EXPECT_EQ(gameImports.RegisterTexture, rendererExports.RegisterTexture);
    EXPECT_EQ(gameExports.size, (int32_t)sizeof(GameExports));
    EXPECT_NE(gameExports.pfnSpawn, nullptr);
    EXPECT_EQ(clientImports.size, (int32_t)sizeof(ClientImports));
    EXPECT_EQ(clientImports.empty24, nullptr);
    EXPECT_EQ(clientImports.empty25, nullptr);
    EXPECT_EQ(clientImports.RE_DrawString, rendererExports.RE_DrawString);
    EXPECT_EQ(clientImports.Engine_ReadFrame, &Engine_ReadFrame);
    EXPECT_NE(clientProcs.HUD_IsEnabled, nullptr);

    // Classes come from the game library's own symbols only; a plain look-up of the same
    // library also finds the C library's.
    void *playerStart = Engine_GetGameProc("info_player_start");
    ASSERT_NE(playerStart, nullptr);
    EXPECT_EQ(SV_GetSymbolAddress("info_player_start"), playerStart);
    EXPECT_STREQ(SV_GetSymbolName(playerStart), "info_player_start");
    FsLibrary again = FS_LoadLibrary("dlls/game.dll");
    for (const char *name : {"exit", "free", "malloc", "strcmp"}) {
        EXPECT_NE(FS_GetProcAddress(again, name), nullptr) << name;
        EXPECT_EQ(Engine_GetGameProc(name), nullptr) << name;
    }
    FS_FreeLibrary(again);

    UnloadAll();
    std::string out = testing::internal::GetCapturedStdout();

    const std::string lines[] = {
        "Loading: glraster.dll\n",
        "Loading: dlls/game.dll\n",
        "...clearing refresh API: success\n",
        "...unloading glraster.dll: success\n",
        "HUD_Shutdown sees a table of size " + std::to_string(sizeof(ClientImports)) + "\n",
        "...clearing client dll API: success\n",
        "...unloading dlls/client.dll: success\n",
        "...clearing game dll API: success\n",
        "...clearing symbols: success\n",
        "...unloading dlls/game.dll: success\n",
    };
    size_t at = 0;
    for (const std::string &line : lines) {
        size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "in:\n" << out;
        at = found + line.size();
    }
    EXPECT_EQ(out.find("Loading: dlls/client.dll"), std::string::npos) << out;

    struct Table {
        const char *name;
        const void *block;
        size_t size;
    } tables[] = {
        {"RendererImports", &rendererImports, sizeof(rendererImports)},
        {"RendererExports", &rendererExports, sizeof(rendererExports)},
        {"GameImports", &gameImports, sizeof(gameImports)},
        {"GameExports", &gameExports, sizeof(gameExports)},
        {"ClientImports", &clientImports, sizeof(clientImports)},
        {"ClientProcs", &clientProcs, sizeof(clientProcs)},
    };
    for (const Table &t : tables)
        EXPECT_TRUE(IsZero(t.block, t.size)) << t.name;
    EXPECT_EQ(SV_SymbolCount(), 0);
    EXPECT_EQ(Engine_GetGameProc("info_player_start"), nullptr);
    // The publishing library gave its memory back through a table that was still filled.
    EXPECT_EQ(Mem_GetTotals().current, memoryBefore);
}

// Once a library is gone nothing leads into it: not the other libraries' table slots (a client
// may call the renderer from HUD_Shutdown), not the commands or message handlers it registered.
TEST(Binding, AnUnloadedLibraryLeavesNoWayIn)
{
    GameDir dir(Fixture("renderer_probe"), SampleGame(), Fixture("client_probe"));
    testing::internal::CaptureStdout();
    Msg_Init();
    LoadAll();
    Msg_Register("EngineMessage", EngineMessage);
    ASSERT_NE(Cmd_Find("probe_command"), nullptr);
    ASSERT_NE(Msg_Find("ProbeMessage"), nullptr);
    ASSERT_NE(gameImports.RegisterTexture, nullptr);
    ASSERT_NE(clientImports.RE_DrawString, nullptr);
    ASSERT_NE(clientImports.RegisterTexture, nullptr);

    Engine_UnloadRenderer();
    EXPECT_EQ(Cmd_Find("probe_command"), nullptr);
    EXPECT_EQ(gameImports.RegisterTexture, nullptr);
    EXPECT_EQ(clientImports.RE_DrawString, nullptr);
    EXPECT_EQ(clientImports.RegisterTexture, nullptr);
    // The engine's own entries stay for the libraries still loaded.
    EXPECT_EQ(clientImports.Con_Printf, &Con_Printf);
    EXPECT_EQ(gameImports.Con_Printf, &Con_Printf);
    Engine_UnloadClientLibrary();
    // A message sent now (say from the game library's shut-down) finds no handler of the client.
    EXPECT_EQ(Msg_Find("ProbeMessage"), nullptr);
    ASSERT_NE(Msg_Find("EngineMessage"), nullptr) << "what the engine registered stays";
    EXPECT_EQ(Msg_Find("EngineMessage")->handler, EngineMessage);
    Engine_UnloadGameLibrary();
    Msg_Shutdown();
    testing::internal::GetCapturedStdout();
}

// The export reader reads the file the loader took, also when that lies outside the game folders.
TEST(Binding, SymbolsOfAGameLibraryBesideTheProgram)
{
    GameDir dir(Fixture("renderer_probe"), SampleGame(), Fixture("client_probe"), true);
    testing::internal::CaptureStdout();
    LoadAll();
    EXPECT_GT(SV_SymbolCount(), 0);
    void *playerStart = Engine_GetGameProc("info_player_start");
    ASSERT_NE(playerStart, nullptr);
    EXPECT_EQ(SV_GetSymbolAddress("info_player_start"), playerStart);
    UnloadAll();
    testing::internal::GetCapturedStdout();
}

TEST(Binding, WrappersPassOnAndFallBackToDefaults)
{
    GameDir dir(Fixture("renderer_probe"), SampleGame(), Fixture("client_probe"));
    testing::internal::CaptureStdout();
    LoadAll();

    // The stand-ins' recorders, reached through a second reference to the same libraries.
    FsLibrary renderer = FS_LoadLibrary("glraster.dll");
    FsLibrary client = FS_LoadLibrary("dlls/client.dll");
    typedef const char *(*LastCallFn)(float *args);
    typedef void (*LastInputFn)(int *x, int *y, int *key);
    LastCallFn lastCall = (LastCallFn)FS_GetProcAddress(renderer, "Probe_LastCall");
    LastInputFn lastInput = (LastInputFn)FS_GetProcAddress(client, "Probe_LastInput");
    ASSERT_NE(lastCall, nullptr);
    ASSERT_NE(lastInput, nullptr);

    in_cursorX = 5;
    in_cursorY = 7;
    screenInfo.width = 800;
    uint8_t pixels[4 * 2 * 3] = {};

    // Calls that reach the renderer, with what it must have been handed.
    struct RendererCase {
        const char *what;
        std::function<void()> call;
        const char *entry;
        std::vector<float> args;
    } rendererCases[] = {
        {"fade in red",
         [] { Engine_ScreenFade(255, 0, 0, 255, 2.0f, 1.0f, true); },
         "RE_SetFade",
         {1, 0, 0, 1, 2, 1, 1}},
        {"fade out",
         [] { Engine_ScreenFade(51, 102, 0, 0, 0.5f, 0.0f, false); },
         "RE_SetFade",
         {0.2f, 0.4f, 0, 0, 0.5f, 0, 0}},
        {"disc icon", [] { SCR_SetDiskIcon(true); }, "RE_DrawDisc", {768, 0, 32, 32, 1}},
        {"frame read", [&] { EXPECT_TRUE(Engine_ReadFrame(4, 2, pixels, true)); }, "RE_ReadScreen", {4, 2, 1}},
    };
    for (const RendererCase &c : rendererCases) {
        c.call();
        float args[8];
        EXPECT_STREQ(lastCall(args), c.entry) << c.what;
        for (size_t i = 0; i < c.args.size(); i++)
            EXPECT_FLOAT_EQ(args[i], c.args[i]) << c.what << " argument " << i;
    }
    EXPECT_EQ(pixels[sizeof(pixels) - 1], 0x5A);

    // The same calls with the libraries loaded and after they are gone.
    Engine_AddExperiencePoints(2500);
    struct Case {
        const char *what;
        std::function<int()> call;
        int loaded;
        int unloaded;
    } cases[] = {
        {"key", [] { return (int)Engine_HudKeyPress(ENTER); }, 1, 0},
        {"mouse 1 as a key", [] { return (int)Engine_HudKeyPress(MOUSE1); }, 0, 0},
        {"mouse 2 as a key", [] { return (int)Engine_HudKeyPress(MOUSE2); }, 0, 0},
        {"double click 1 as a key", [] { return (int)Engine_HudKeyPress(MOUSE1_DOUBLE); }, 0, 0},
        {"double click 2 as a key", [] { return (int)Engine_HudKeyPress(MOUSE2_DOUBLE); }, 0, 0},
        {"can save, user request", [] { return (int)Engine_HudCanSave(true); }, 0, 1},
        {"can save, autosave", [] { return (int)Engine_HudCanSave(false); }, 1, 1},
        {"click", [] { return (int)Engine_HudMouseClick(true, false); }, 1, 0},
        {"right click", [] { return (int)Engine_HudMouseRClick(true, true); }, 1, 0},
        {"mouse move", [] { return (int)Engine_HudMouseMove(); }, 1, 0},
        {"player level", [] { return Engine_QueryPlayerTrait(0); }, 2, 0},
        {"unknown trait", [] { return Engine_QueryPlayerTrait(9); }, 0, 0},
        {"ability, no entry", [] { return Engine_QueryPlayerAbility(0); }, 0, 0},
        {"kill stats, no entry", [] { return Engine_QueryAbilityKillStats(nullptr, 1); }, 0, 0},
        {"frame read", [&] { return (int)Engine_ReadFrame(4, 2, pixels, false); }, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.loaded) << c.what;
    int x, y, key;
    lastInput(&x, &y, &key);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(key, ENTER) << "a mouse button reached HUD_KeyPress";

    UnloadAll();
    // Nothing may reach the unloaded libraries, though they are still mapped here.
    lastInput(&x, &y, &key);
    in_cursorX = 9;
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.unloaded) << c.what << " after unloading";
    SCR_SetDiskIcon(false);
    Engine_ScreenFade(0, 0, 0, 0, 1, 0, true);
    Engine_HudDraw();
    Engine_HudReset();
    Bind_GameFrame();
    int x2, y2, key2;
    lastInput(&x2, &y2, &key2);
    EXPECT_EQ(x2, x);
    float args[8];
    EXPECT_STREQ(lastCall(args), "RE_Shutdown");

    FS_FreeLibrary(renderer);
    FS_FreeLibrary(client);
    testing::internal::GetCapturedStdout();
}

TEST(Binding, PublishingRecordsOneLinePerResult)
{
    GameDir dir(Fixture("renderer_probe"), SampleGame(), Fixture("client_probe"));
    size_t memoryBefore = Mem_GetTotals().current;
    testing::internal::CaptureStdout();
    Engine_InitGameImports();

    // A tab or line end inside a text would split the record; a missing text is an empty field.
    PublishRecord first = {"Binding Test", 2500, "Level\tOne\n", 3, 0, 22237, 0, 1};
    PublishRecord second = {"Binding Test", -4, nullptr, 4, 1, 1, 2, 65535};
    const std::string expected = "Binding Test\t2500\tLevel One \t3\t0\t22237\t0\t1\n"
                                 "Binding Test\t-4\t\t4\t1\t1\t2\t65535\n";
    const std::string file = dir.dir.path + "/base/published.txt";
    INET_Publish(&first);
    INET_Publish(&second);
    EXPECT_EQ(ReadFile(file), expected);

    // The unloading of the game library shuts publishing down; nothing is recorded after it.
    Engine_UnloadGameLibrary();
    INET_Publish(&first);
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(Mem_GetTotals().current, memoryBefore);
    testing::internal::GetCapturedStdout();
}
