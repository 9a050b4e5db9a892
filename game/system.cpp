// The system layer: clock, start-up report, command line, clipboard and resource data.
#include "system.h"
#include "common.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "engine.h"
#include "filesystem.h"
#include "log.h"
#include "mathlib.h"
#include "mem.h"
#include "platform.h"
#include "sys_clipboard.h"
#include "sys_info.h"
#include "sys_main.h"
#include "sys_messages.h"
#include <cstdio>
#include <cstring>

// Gives the engine its clock, command-line look-ups, clipboard text, resource data and start-up
// report. The look-ups and the "+" commands read gv.argc and gv.argv, which must be set first.
// Commands are gathered word by word in a fixed buffer and passed on one at a time, normally to
// Cbuf_AddText. Sys_Init starts the timer period and the message source before it measures and
// logs the machine.
static const int COMMAND_TEXT_SIZE = 1024;

uint32_t Sys_GetTime()
{
    // The platform clock is already process-relative: its zero is its first reading, which
    // the entry takes early on purpose.
    return (uint32_t)Sys_Milliseconds();
}

int Sys_CheckParm(const char *name, const char **valueOut)
{
    if (valueOut)
        *valueOut = nullptr;
    // The first match wins. Returning index + 1 keeps a match at index 0 apart from "not found",
    // and is also the index of the value: "-game" at 2 returns 3.
    for (int i = 0; i < gv.argc; i++) {
        if (gv.argv[i] && !Com_Stricmp(gv.argv[i], name)) {
            if (valueOut && i + 1 < gv.argc)
                *valueOut = gv.argv[i + 1];
            return i + 1;
        }
    }
    return 0;
}

const char *Sys_ModDir()
{
    const char *modDir = nullptr;
    if (!Sys_CheckParm("-game", &modDir))
        return nullptr;
    // "-game" with nothing behind it, or with a command behind it, names no game folder.
    if (!modDir || modDir[0] == '+' || modDir[0] == '-') {
        // Callers may ask repeatedly, but the message appears once per process.
        static bool warned;
        if (!warned)
            Con_PrintfNoRedraw("^3\"-game\" needs a game directory behind it; running the original game\n");
        warned = true;
        return nullptr;
    }
    return modDir;
}

struct CommandText {
    char text[COMMAND_TEXT_SIZE];
    size_t length;
};

// Room is always kept for the closing "\n": a cut command must not run into the next one.
static void Sys_AppendCommandText(CommandText *c, const char *s)
{
    // Stops at 1022 characters, which leaves index 1022 for the newline and 1023 for the
    // terminator.
    while (*s && c->length < COMMAND_TEXT_SIZE - 2)
        c->text[c->length++] = *s++;
    c->text[c->length] = 0;
}

static void Sys_FinishCommandText(CommandText *c, void (*emit)(const char *))
{
    c->text[c->length++] = '\n';
    c->text[c->length] = 0;
    emit(c->text);
    // Emptied for the next command, so emit must not keep the pointer.
    c->length = 0;
    c->text[0] = 0;
}

// For "+set a 1 -game x +map b" this emits "set a 1\n" and then "map b\n"; x is skipped because
// the switch ended the first command.
void Sys_BuildCommandLineCommands(int argc, char **argv, void (*emit)(const char *text))
{
    CommandText c;
    c.length = 0;
    c.text[0] = 0;
    bool building = false;
    for (int i = 0; i < argc; i++) {
        const char *arg = argv[i];
        if (!arg)
            continue;
        if (arg[0] == '+') {
            if (building)
                Sys_FinishCommandText(&c, emit);
            Sys_AppendCommandText(&c, arg + 1);
            building = true;
        } else if (arg[0] == '-') {
            // A switch and its values belong to no command.
            if (building)
                Sys_FinishCommandText(&c, emit);
            building = false;
        } else if (building) {
            Sys_AppendCommandText(&c, " ");
            Sys_AppendCommandText(&c, arg);
        }
    }
    // The last command has no later argument to close it.
    if (building)
        Sys_FinishCommandText(&c, emit);
}

void Sys_AddCommandLineCommands()
{
    Sys_BuildCommandLineCommands(gv.argc, gv.argv, Cbuf_AddText);
}

char *Sys_GetClipboardText()
{
    char *data = Sys_ReadClipboard();
    if (!data)
        return nullptr;
    size_t length = strlen(data);
    char *copy = (char *)Mem_Alloc((unsigned)(length + 1));
    memcpy(copy, data, length + 1);
    Sys_FreeClipboard(data);
    // Cuts at the first line end or backspace: "ab\ncd" becomes "ab". Without one, this rewrites
    // the existing terminator.
    copy[strcspn(copy, "\n\r\b")] = 0;
    return copy;
}

// The pointer is into the resource's own data, so the caller must not free it.
const void *Sys_GetResourceData()
{
    const FsResourceModule *module = FS_LoadResourceLibrary();
    const FsResource *resource = module ? FS_FindResource(module, FS_RES_RAWDATA, 110) : nullptr;
    if (!resource)
        Sys_Error("Cannot find resource 110 of type 10 in resource library");
    if (resource->length <= 0)
        Sys_Error("Cannot load resource 110 of type 10 from resource library");
    if (!resource->data)
        Sys_Error("LockResource failed");
    return resource->data;
}

const char *Sys_GetOSName()
{
    static char name[256];
    if (!Sys_KernelName(name, sizeof(name)))
        snprintf(name, sizeof(name), "(Unknown Linux variant)");
    return name;
}

const char *Sys_GetUserName()
{
    static char name[1024];
    // An empty login name counts as none and becomes "Player".
    if (!Sys_LoginName(name, sizeof(name)) || !name[0])
        snprintf(name, sizeof(name), "Player");
    return name;
}

// Intel's hyper-threading flag, as processors of that family report it.
static bool Sys_HasHyperThreading()
{
    unsigned leaf0[4], leaf1[4];
    if (!Sys_CpuId(0, leaf0) || !Sys_CpuId(1, leaf1))
        return false;
    char vendor[13];
    // The processor gives its vendor name in EBX, EDX, ECX order, hence the indices 1, 3, 2.
    memcpy(vendor, &leaf0[1], 4);
    memcpy(vendor + 4, &leaf0[3], 4);
    memcpy(vendor + 8, &leaf0[2], 4);
    vendor[12] = 0;
    if (strcmp(vendor, "GenuineIntel"))
        return false;
    unsigned family = (leaf1[0] >> 8) & 0xF, extendedFamily = (leaf1[0] >> 20) & 0xFF;
    // A signature of 0x306A9 has family 6 and extended family 0, so it reports false whatever its
    // flag bit says.
    if (family != 15 && extendedFamily == 0)
        return false;
    return (leaf1[3] >> 28) & 1;
}

void Sys_Init()
{
    Log_PrintfLevel(LOG_PLAIN, "------ Sys_Init ------\n");

    int processors = Sys_ProcessorCount();
    Sys_BeginTimerPeriod();
    Sys_InitMessages();
    Com_SetRandomTickSource(Sys_GetTime);

    bool hyperThreading = Sys_HasHyperThreading();
    int logical = 1;
    if (hyperThreading) {
        unsigned leaf1[4];
        logical = Sys_CpuId(1, leaf1) ? (int)((leaf1[1] >> 16) & 0xFF) : 1;
        // A reported count of 0 would make the division below fail.
        if (logical == 0)
            logical = 1;
    }
    int packages = processors / logical;

    // The factor turns ticks into MHz for a half-second count: 1500000000 ticks become 3000.0.
    float mhz = (float)Sys_MeasureTimestampTicks(10, 500) * 0.000002f;
    char cpu[128];
    int n = snprintf(cpu, sizeof(cpu), "CPU speed:\t%.1f MHz", mhz);
    // Eight processors with two logical ones each give 4 here. The note is appended at n, the end
    // of the speed text.
    if (packages > 1)
        snprintf(cpu + n, sizeof(cpu) - n, " (%d cores)", packages);
    else if (hyperThreading && logical > 1)
        snprintf(cpu + n, sizeof(cpu) - n, " (HT)");
    Log_PrintfLevel(LOG_PLAIN, "%s\n", cpu);

    Log_PrintfLevel(LOG_PLAIN, "Memory:\t\t%.0f Mb\n", (double)Sys_PhysicalMemoryBytes() * (1.0 / 1048576.0));
    // No display-device name without a GL context: the video card line is left out here.

    Log_PrintfLevel(LOG_PLAIN, "OS version:\t%s", Sys_GetOSName());
    Cvar_ForceSetReadOnly("arch", "linux");

    const char *user = Sys_GetUserName();
    Cvar_ForceSetReadOnly("username", user);
    Log_PrintfLevel(LOG_PLAIN, "\nUser name:\t%s\n", user);
}
