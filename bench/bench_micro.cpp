// The benchmarks that need only parts of the engine: the mixer on the test audio device, and
// the loaders of textures, models, landscapes and sound effects against the raw read of the
// same files through the same file system. The renderer's modules run on an offscreen window.
#include "bench_gl.h"
#include "bench_micro.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "engine.h"
#include "filesystem.h"
#include "host.h"
#include "input.h"
#include "keys.h"
#include "mem.h"
#include "platform.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_model.h"
#include "r_textures.h"
#include "r_world.h"
#include "rendererapi.h"
#include "snd_local.h"
#include "snd_main.h"
#include "support/engine_services.h"
#include "support/offscreen_renderer.h"
#include "sys_audio.h"
#include "sys_main.h"
#include "system.h"
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <map>
#include <string>
#include <vector>

std::map<std::string, double> benchFigures;
static std::string gameFolder;
static int soundClock = 1000;

static int Bench_SoundClock()
{
    return soundClock;
}

static void Bench_WriteFile(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        abort();
    fclose(f);
}

// A mono 16-bit WAV at 44.1 kHz: a tone with a little noise, so nothing is silent.
static std::string Bench_Wav(int seconds, int hz)
{
    int frames = 44100 * seconds;
    std::string b;
    auto u16 = [&](uint32_t v) { b.push_back(char(v & 0xFF)); b.push_back(char((v >> 8) & 0xFF)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    b += "RIFF";
    u32(36 + frames * 2);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    b += "data";
    u32(frames * 2);
    uint32_t noise = 1;
    for (int i = 0; i < frames; i++) {
        noise = noise * 1103515245u + 12345u;
        double v = sin(i * 2.0 * M_PI * hz / 44100.0) * 8000 + (int)((noise >> 16) & 1023) - 512;
        u16((uint16_t)(int16_t)v);
    }
    return b;
}

void Bench_StartParts(const char *install)
{
    gameFolder = std::string(install) + "/base";
    Sys_SetInstallDirectory(install);
    EngineServices_Start();

    mkdir((gameFolder + "/sound/bench").c_str(), 0755);
    Bench_WriteFile(gameFolder + "/sound/bench/once.wav", Bench_Wav(11, 440));
    Bench_WriteFile(gameFolder + "/sound/bench/loop.wav", Bench_Wav(3, 330));
    Sys_AudioUseTestDevice(true, 2);
    S_SetTimeSource(Bench_SoundClock);
    S_PreInit();
    Cvar_Set2("s_khz", "44", false);
    S_Init();
    // As the engine has them: time at its normal pace, the window active.
    gv.timeScale = 1.0f;
    S_AppActivate(true);
    S_Unmute();

    Offscreen_StartRenderer();
}

// 64 one-shot and 64 looping channels, each at a place of its own around the listener,
// mixed as the engine's frames would: 10 ms of clock and device cursor, then an update.
static void BM_Mixer(benchmark::State &state)
{
    S_StartRegistration();
    SoundHandle once = S_RegisterSound("bench/once.wav");
    S_RegisterSound("bench/loop.wav");
    S_FinishRegistration();
    const float listener[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double painted = 0, seconds = 0;
    int loops = 0, busy = 0;
    for (auto _ : state) {
        // Stopping mutes, as at a level change; the level's start makes it audible again.
        S_StopAllSounds();
        S_Unmute();
        S_SetListener(0, listener);
        float loopAt[64][3];
        for (int i = 0; i < 64; i++) {
            float a = (float)i * 0.098f;
            const float at[3] = {cosf(a) * 200, sinf(a) * 200, 0};
            S_StartSound(at, 1 + i, 1, 1.0f, 1.0f, 1.0f, once);
            loopAt[i][0] = cosf(a) * 300;
            loopAt[i][1] = sinf(a) * 300;
            loopAt[i][2] = 50;
            S_AddLoopingSound(100 + i, 1.0f, 1.0f, 1.0f, "bench/loop.wav");
        }
        int start = s_paintedtime;
        uint64_t t0 = Bench_Nanos();
        // What a frame does for sound: the loops' places, the listener, then the update.
        for (int step = 0; step < 1000; step++) {
            soundClock += 10;
            Sys_TestAudioAdvance(441 * 4);
            S_ClearLoopingSounds(false);
            for (int i = 0; i < 64; i++)
                S_UpdateActorPosition(100 + i, loopAt[i]);
            S_SetListener(0, listener);
            S_Update();
        }
        double took = (double)(Bench_Nanos() - t0) * 1e-9;
        painted += (double)(s_paintedtime - start);
        seconds += took;
        state.SetIterationTime(took);
        loops = s_numLoopChannels;
        busy = 0;
        for (int i = 0; i < MAX_CHANNELS; i++)
            busy += s_channels_one[i].sound && s_channels_one[i].volumeSum;
    }
    S_StopAllSounds();
    double audio = painted / (double)dma.speed;
    state.counters["realtime_x"] = audio / seconds;
    benchFigures["mixer_realtime_x"] = audio / seconds;
    benchFigures["mixer_audio_s"] = audio / (double)state.iterations();
    benchFigures["mixer_speed"] = dma.speed;
    benchFigures["mixer_loop_channels"] = loops;
    benchFigures["mixer_oneshot_channels"] = busy;
}
BENCHMARK(BM_Mixer)->UseManualTime()->Unit(benchmark::kMillisecond);

// The painting alone: the same channels, each 10 ms of output painted once (the frames'
// updates above paint ahead and paint again what they painted before).
static void BM_MixerPaint(benchmark::State &state)
{
    const float listener[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double painted = 0, seconds = 0;
    int channels = 0;
    for (auto _ : state) {
        S_StopAllSounds();
        S_Unmute();
        S_SetListener(0, listener);
        S_StartRegistration();
        SoundHandle once = S_RegisterSound("bench/once.wav");
        S_RegisterSound("bench/loop.wav");
        S_FinishRegistration();
        for (int i = 0; i < 64; i++) {
            float a = (float)i * 0.098f;
            const float at[3] = {cosf(a) * 200, sinf(a) * 200, 0};
            S_StartSound(at, 1 + i, 1, 1.0f, 1.0f, 1.0f, once);
            const float loopAt[3] = {cosf(a) * 300, sinf(a) * 300, 50};
            S_AddLoopingSound(100 + i, 1.0f, 1.0f, 1.0f, "bench/loop.wav");
            S_UpdateActorPosition(100 + i, loopAt);
        }
        // The listener's update spatialises the channels and makes the loops' channels.
        S_SetListener(0, listener);
        UpdateChannels();
        if (!BeginPainting())
            abort();
        channels = s_numLoopChannels;
        for (int i = 0; i < MAX_CHANNELS; i++)
            channels += s_channels_one[i].sound && s_channels_one[i].volumeSum;
        int start = s_paintedtime;
        uint64_t t0 = Bench_Nanos();
        for (int step = 0; step < 1000; step++)
            MixChannels(s_paintedtime + dma.speed / 100);
        double took = (double)(Bench_Nanos() - t0) * 1e-9;
        painted += (double)(s_paintedtime - start);
        seconds += took;
        state.SetIterationTime(took);
    }
    S_StopAllSounds();
    benchFigures["mixer_paint_realtime_x"] = painted / (double)dma.speed / seconds;
    benchFigures["mixer_paint_channels"] = channels;
}
BENCHMARK(BM_MixerPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// The sample files of a folder with an extension, as paths inside the game folder.
static void Bench_ListFiles(const std::string &rel, const char *ext, std::vector<std::string> &out)
{
    DIR *d = opendir((gameFolder + "/" + rel).c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // Music streams and the mixer's own sounds are not sample effects.
        if (name == "." || name == ".." || name == "music" || name == "bench")
            continue;
        std::string path = rel + "/" + name;
        if (e->d_type == DT_DIR)
            Bench_ListFiles(path, ext, out);
        else if (name.size() > strlen(ext) && name.compare(name.size() - strlen(ext), strlen(ext), ext) == 0)
            out.push_back(path);
    }
    closedir(d);
}

// The raw read: the same files through the same file system into memory.
static double Bench_RawRead(const std::vector<std::string> &files, size_t *bytes)
{
    *bytes = 0;
    uint64_t t0 = Bench_Nanos();
    for (const std::string &f : files) {
        int length = 0;
        void *data = FS_LoadFile(f.c_str(), &length);
        if (!data)
            abort();
        *bytes += (size_t)length;
        benchmark::DoNotOptimize(data);
        FS_FreeFile(data);
    }
    return (double)(Bench_Nanos() - t0);
}

// The name a loader takes: the path inside its folder, without the extension.
static std::string Bench_LoaderName(const std::string &path, const char *folder)
{
    std::string n = path.substr(strlen(folder) + 1);
    return n.substr(0, n.rfind('.'));
}

enum { LOAD_K2T, LOAD_K2T_RLE, LOAD_K2M, LOAD_K2L, LOAD_WAV, LOAD_OGG };
static const struct {
    const char *figure, *folder, *ext;
} loaders[] = {
    {"k2t", "textures", ".k2t"}, {"k2t_rle", "textures", ".k2t"}, {"k2m", "models", ".k2m"},
    {"k2l", "landscape", ".k2l"}, {"wav", "sound", ".wav"},       {"ogg", "sound", ".ogg"},
};

// Whether a texture's file holds fewer bytes than its first frame's pixels: run-length
// frames, a compressed format like Ogg, not the uncompressed kind the mark is for.
static bool Bench_TextureIsPacked(const std::string &path)
{
    int w = 0, h = 0, bpp = 0;
    uint8_t *pixels = nullptr;
    if (!R_LoadTextureImage(Bench_LoaderName(path, "textures").c_str(), &w, &h, &bpp, 0, &pixels))
        abort();
    Mem_Free(pixels);
    int length = 0;
    void *data = FS_LoadFile(path.c_str(), &length);
    FS_FreeFile(data);
    return length < w * h * bpp;
}

// One load of every file: the time outside the driver (texture uploads are the driver's).
static double Bench_LoadAll(int kind, const std::vector<std::string> &files, double *audioSeconds)
{
    double own = 0;
    for (const std::string &f : files) {
        uint64_t gl0 = benchGL.glNanos;
        uint64_t t0 = Bench_Nanos();
        // The time since t0 less the driver's share of it.
        auto took = [&]() { return (double)(Bench_Nanos() - t0) - (double)(benchGL.glNanos - gl0); };
        switch (kind) {
        case LOAD_K2T:
        case LOAD_K2T_RLE: {
            re_texture_t texture;
            memset(&texture, 0, sizeof(texture));
            // As the level's registration loads a texture: no glyph measuring, which is for fonts.
            bool ok = R_LoadTexture(Bench_LoaderName(f, "textures").c_str(), &texture, TEX_MIPMAP, nullptr, nullptr);
            own += took();
            if (!ok)
                abort();
            for (int i = 0; i < texture.frameCount; i++)
                glDeleteTextures(1, &texture.frames[i]);
            Mem_Free(texture.frames);
            Mem_FreeString(&texture.name);
            break;
        }
        case LOAD_K2M: {
            re_model_t model;
            memset(&model, 0, sizeof(model));
            bool ok = Mod_LoadModel(Bench_LoaderName(f, "models").c_str(), &model);
            own += took();
            if (!ok)
                abort();
            Mod_FreeModel(&model);
            break;
        }
        case LOAD_K2L: {
            // The file's own loader; the level's registration adds textures and lightmaps.
            float mins[3] = {0, 0, 0}, maxs[3] = {0, 0, 0};
            bool ok = R_World_LoadFile(Bench_LoaderName(f, "landscape").c_str(), mins, maxs);
            own += took();
            if (!ok)
                abort();
            break;
        }
        default: {
            Sound sound;
            memset(&sound, 0, sizeof(sound));
            sound.marker = SND_MARKER;
            std::string name = f.substr(strlen("sound/"));
            sound.name = &name[0];
            bool ok = S_LoadSound(&sound);
            own += took();
            if (!ok)
                abort();
            *audioSeconds += (double)sound.length / (double)dma.speed;
            SR_FreeChain(&sound);
            break;
        }
        }
    }
    return own;
}

static void BM_Loader(benchmark::State &state)
{
    int kind = (int)state.range(0);
    std::vector<std::string> files;
    Bench_ListFiles(loaders[kind].folder, loaders[kind].ext, files);
    if (kind == LOAD_K2T || kind == LOAD_K2T_RLE) {
        std::vector<std::string> kept;
        for (const std::string &f : files)
            if (Bench_TextureIsPacked(f) == (kind == LOAD_K2T_RLE))
                kept.push_back(f);
        files.swap(kept);
    }
    if (files.empty()) {
        state.SkipWithError("no sample files");
        return;
    }
    double raw = 0, load = 0, audio = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        raw += Bench_RawRead(files, &bytes);
        double a = 0;
        double t = Bench_LoadAll(kind, files, &a);
        load += t;
        audio += a;
        state.SetIterationTime(t * 1e-9);
    }
    std::string name = loaders[kind].figure;
    state.SetLabel(name + ", " + std::to_string(files.size()) + " files, " + std::to_string(bytes) + " bytes");
    benchFigures["load_" + name + "_ratio"] = raw / load;
    benchFigures["load_" + name + "_files"] = (double)files.size();
    benchFigures["load_" + name + "_bytes"] = (double)bytes;
    benchFigures["load_" + name + "_us"] = load / 1e3 / (double)state.iterations();
    benchFigures["load_" + name + "_raw_us"] = raw / 1e3 / (double)state.iterations();
    if (kind == LOAD_OGG)
        benchFigures["load_ogg_realtime_x"] = audio / (load * 1e-9);
    state.counters["raw_fraction"] = raw / load;
}
BENCHMARK(BM_Loader)->DenseRange(LOAD_K2T, LOAD_OGG)->UseManualTime()->Unit(benchmark::kMicrosecond);
