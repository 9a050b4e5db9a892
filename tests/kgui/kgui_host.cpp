/*
 * Plays the engine's part for the GUI toolkit in tests: the constructor fills an import table with
 * plain functions, and these reach the recorder's state through one static pointer. Drawing and
 * sound calls are appended to a single list in call order, while memory, console variables and key
 * bindings are modelled closely enough to answer queries. Console text is only queued when sent
 * and takes effect once Execute runs it line by line. The query helpers at the end filter the
 * recorded calls or turn fills into pixel counts.
 */
#include "kgui_host.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <stdexcept>

// The table entries are bare function pointers with no context argument, so they find their host
// here. The host constructed last is the one that receives the calls.
RecordingHost *RecordingHost::current = nullptr;

static RecordingHost &H()
{
    return *RecordingHost::current;
}

// Numbers are stored as floats whatever their type, so flags read back as 0 or 1 and handles must
// be compared as floats.
static void Record(const char *fn, std::vector<float> v, const std::string &text = "")
{
    H().calls.push_back({fn, std::move(v), text});
}

// Text beyond 4095 characters is cut, since the buffer also holds the terminating zero.
static std::string Format(const char *fmt, va_list args)
{
    char buf[4096];
    vsnprintf(buf, sizeof(buf), fmt, args);
    return buf;
}

// The text is stored before the throw, so a test can check both the exception and the message.
static void Host_Error(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    H().errors.push_back(text);
    // The engine's fatal error does not come back.
    throw std::runtime_error(text);
}

// Blocks come back zeroed, and a request for 0 bytes still gets a one-byte block so it has an
// address of its own to track in the live set.
static void *Host_Alloc(unsigned size)
{
    void *p = calloc(1, size ? size : 1);
    H().live.insert(p);
    return p;
}

static void Host_Free(void *p)
{
    // Null is accepted and ignored, as with free.
    if (!p)
        return;
    // erase returns 0 for a pointer that is not live, so a second free of the same block throws
    // here before the memory is touched.
    if (!H().live.erase(p))
        throw std::runtime_error("free of a block the host never gave");
    // A freed block reads as garbage, so a use after the free shows in any build.
    memset(p, 0xDD, malloc_usable_size(p));
    free(p);
}

// The copy goes through Host_Alloc, so it counts as a live block until it is freed.
static char *Host_CopyString(const char *text)
{
    char *copy = (char *)Host_Alloc((unsigned)strlen(text) + 1);
    strcpy(copy, text);
    return copy;
}

// Takes the address of the caller's pointer so that it can be nulled; a repeated call then frees
// nothing.
static void Host_FreeString(char **text)
{
    Host_Free(*text);
    *text = nullptr;
}

static void Host_Debug(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    H().debug.push_back(Format(fmt, args));
    va_end(args);
}

static Cvar *Host_FindCvar(const char *name)
{
    auto it = H().cvars.find(name);
    return it == H().cvars.end() ? nullptr : it->second;
}

// Finds the next key above the given one. The map is sorted by key, so feeding each result back in
// walks the bindings upwards: with 65 and 66 on "+forward", starting at 0 gives 65, then 66, then
// 0 for the end.
static int Host_NextKey(int key, const char *command)
{
    for (auto &b : H().bindings)
        if (b.first > key && b.second == command)
            return b.first;
    return 0;
}

// The pointer refers to the string inside the map, so it holds only while that entry is unchanged.
// A key without a name gives an empty string, not null.
static const char *Host_KeyName(int key)
{
    auto it = H().keyNames.find(key);
    return it == H().keyNames.end() ? "" : it->second.c_str();
}

// A name keeps its handle when registered again. Names listed in missingTextures give -1 and take
// no handle.
static int16_t Host_RegisterTexture(const char *name, int flags)
{
    if (H().missingTextures.count(name))
        return -1;
    auto &t = H().textureHandles;
    if (!t.count(name))
        t[name] = 10 + (int)t.size();
    return (int16_t)t[name];
}

static int16_t Host_RegisterFont(const char *name)
{
    return strcmp(name, "missing") == 0 ? -1 : 3;
}

static void Host_DrawPic(float x, float y, float w, float h, bool ms, bool mt, int16_t tex)
{
    Record("pic", {x, y, w, h, (float)ms, (float)mt, (float)tex});
}

static void Host_DrawSubPic(float x, float y, float w, float h, float ds, float dt, float s, float t, int16_t tex)
{
    Record("subpic", {x, y, w, h, ds, dt, s, t, (float)tex});
}

static void Host_FillRect(float x, float y, float w, float h)
{
    Record("fill", {x, y, w, h});
}

static void Host_SetDrawColor(float r, float g, float b, float a)
{
    Record("color", {r, g, b, a});
}

static void Host_SetBlendMode(re_blendmode_e mode)
{
    Record("blend", {(float)mode});
}

static void Host_DrawTextBox(float x, float y, float w, const char *text, int layout, int limit, int16_t font,
                             float *, float *)
{
    Record("text", {x, y, w, (float)layout, (float)limit, (float)font}, text);
}

// Every text box is one 10-pixel line high.
static void Host_TextBoxSize(const char *, bool, float, int16_t, float *w, float *h)
{
    if (w)
        *w = 50;
    if (h)
        *h = 10;
}

static int Host_TextLength(const char *text, bool)
{
    return (int)strlen(text);
}

static void Host_TextShadow(bool on)
{
    Record("shadow", {(float)on});
}

static void Host_Scissor(int x, int y, int w, int h)
{
    Record("scissor", {(float)x, (float)y, (float)w, (float)h});
}

static const char *Host_Translate(const char *text)
{
    return text;
}

static void Host_PlaySound(float volume, float pitch, const char *name)
{
    Record("sound", {volume, pitch}, name);
}

// A new variable starts with no flags; an existing one keeps its flags and its address.
static Cvar *Host_ForceSet(const char *name, const char *value)
{
    if (!H().cvars.count(name))
        H().AddCvar(name, value);
    else
        H().SetCvar(name, value);
    return H().cvars[name];
}

static const char *Host_GetString(const char *name)
{
    Cvar *c = Host_FindCvar(name);
    return c ? c->string : "";
}

// Appends without adding a line end, so the sender must supply the newline that separates
// commands.
static void Host_ServerCommand(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    H().pending += Format(fmt, args);
    va_end(args);
}

static void Host_Print(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    H().printed.push_back(Format(fmt, args));
    va_end(args);
}

static void Host_MsgRegister(const char *name, MessageHandlerFn handler)
{
    H().messages[name] = handler;
}

static void Host_DrawString(float x, float y, const char *text, int16_t font, float *, float *)
{
    Record("string", {x, y, (float)font}, text);
}

// 8 pixels a character, 16 a line.
static void Host_TextSize(const char *text, bool, int16_t, float *w, float *h)
{
    if (w)
        *w = 8.0f * (float)strlen(text);
    if (h)
        *h = 16;
}

static void Host_SetColorIndex(int index, float alpha)
{
    Record("index", {(float)index, alpha});
}

static void Host_ExecuteAll()
{
    H().Execute();
}

static void Host_SetUIFocus(bool push)
{
    H().uiFocus.push_back(push);
}

static void Host_CursorPos(float *x, float *y)
{
    *x = H().cursor[0];
    *y = H().cursor[1];
}

// Splits one console line into words; a quoted word keeps its blanks.
static std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            i++;
            continue;
        }
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            // Without a closing quote, end is npos and the count becomes huge; substr clamps it,
            // so the word is the rest of the line.
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
            continue;
        }
        size_t end = line.find(' ', i);
        out.push_back(line.substr(i, end - i));
        i = end == std::string::npos ? line.size() : end;
    }
    return out;
}

// Lines are split at newlines only and run in order, so an unbind placed before a bind of the same
// key leaves the new binding standing. Lines that match no known form are still recorded in
// commands.
void RecordingHost::Execute()
{
    std::string text = pending;
    pending.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.empty())
            continue;
        commands.push_back(line);
        auto w = Words(line);
        // Looks a key number up by its name, the reverse of Host_KeyName; -1 means that no key has
        // the name.
        auto keyOf = [&](const std::string &name) {
            for (auto &k : keyNames)
                if (k.second == name)
                    return k.first;
            return -1;
        };
        // For example, bind B "+forward" splits into three words and stores "+forward" under B's
        // number, while v "0" has two words and sets v if that variable exists.
        if (w[0] == "bind" && w.size() == 3)
            bindings[keyOf(w[1])] = w[2];
        else if (w[0] == "unbind" && w.size() == 2)
            bindings.erase(keyOf(w[1]));
        else if (w.size() == 2 && cvars.count(w[0]))
            SetCvar(w[0].c_str(), w[1].c_str());
    }
}

RecordingHost::RecordingHost()
{
    current = this;
    // Entries not assigned below stay null.
    memset(&imports, 0, sizeof(imports));
    imports.size = sizeof(ClientImports);
    imports.Sys_Error = Host_Error;
    imports.Mem_Alloc = Host_Alloc;
    imports.Mem_Free = Host_Free;
    imports.Mem_CopyString = Host_CopyString;
    imports.Mem_FreeString = Host_FreeString;
    imports.debug_printf = Host_Debug;
    imports.Cvar_Find = Host_FindCvar;
    imports.Key_GetNextKeyForBinding = Host_NextKey;
    imports.Key_GetKeyName = Host_KeyName;
    imports.RegisterTexture = Host_RegisterTexture;
    imports.RegisterFont = Host_RegisterFont;
    imports.RE_DrawPic = Host_DrawPic;
    imports.RE_DrawSubPic = Host_DrawSubPic;
    imports.RE_FillRect = Host_FillRect;
    imports.RE_SetDrawColor = Host_SetDrawColor;
    imports.RE_SetBlendMode = Host_SetBlendMode;
    imports.RE_DrawTextBox = Host_DrawTextBox;
    imports.RE_GetTextBoxSize = Host_TextBoxSize;
    imports.RE_GetTextLength = Host_TextLength;
    imports.RE_SetTextShadow = Host_TextShadow;
    imports.RE_SetScissor = Host_Scissor;
    imports.LOCAL_Translate = Host_Translate;
    imports.Engine_PlaySound = Host_PlaySound;
    imports.Cvar_ForceSet = Host_ForceSet;
    imports.Cvar_GetString = Host_GetString;
    imports.Cmd_ServerCommand_f = Host_ServerCommand;
    imports.Cbuf_ExecuteAll = Host_ExecuteAll;
    imports.Engine_SetUIFocus = Host_SetUIFocus;
    imports.IN_GetCursorPos = Host_CursorPos;
    imports.Con_Printf = Host_Print;
    imports.Msg_Register = Host_MsgRegister;
    imports.RE_DrawString = Host_DrawString;
    imports.RE_GetTextSize = Host_TextSize;
    imports.RE_SetColorIndex = Host_SetColorIndex;
}

RecordingHost::~RecordingHost()
{
    // The strings come from strdup and the Cvar from new, so each is released by its own
    // counterpart.
    for (auto &c : cvars) {
        free(c.second->name);
        free(c.second->string);
        delete c.second;
    }
    // A host constructed later may have taken over the pointer; it must not lose it here.
    if (current == this)
        current = nullptr;
}

// The host owns the returned variable until its destructor runs. Both number forms are parsed from
// the text: "3.7" gives value 3.7 and integer 3.
Cvar *RecordingHost::AddCvar(const char *name, const char *value, uint8_t flags)
{
    Cvar *c = new Cvar();
    c->name = strdup(name);
    c->string = strdup(value);
    c->flags = flags;
    c->value = (float)atof(value);
    c->integer = atoi(value);
    cvars[name] = c;
    return c;
}

// Changes the variable in place, so Cvar pointers already handed out stay good, but the old string
// is freed and pointers to it do not. An unknown name makes at() throw.
void RecordingHost::SetCvar(const char *name, const char *value)
{
    Cvar *c = cvars.at(name);
    free(c->string);
    c->string = strdup(value);
    c->value = (float)atof(value);
    c->integer = atoi(value);
}

std::vector<HostCall> RecordingHost::Calls(const std::string &fn) const
{
    std::vector<HostCall> out;
    for (auto &c : calls)
        if (c.fn == fn)
            out.push_back(c);
    return out;
}

std::vector<std::string> RecordingHost::Sounds() const
{
    std::vector<std::string> out;
    for (auto &c : Calls("sound"))
        out.push_back(c.text);
    return out;
}

// Expects x, y, width and height as Host_FillRect records them. The right and bottom edges are
// excluded and coordinates are truncated: x 2 with width 3 hits columns 2, 3 and 4. Pixels outside
// the area are skipped.
void Raster::Add(const std::vector<HostCall> &fills)
{
    for (auto &f : fills)
        for (int y = (int)f.v[1]; y < (int)(f.v[1] + f.v[3]); y++)
            for (int x = (int)f.v[0]; x < (int)(f.v[0] + f.v[2]); x++)
                if (x >= 0 && y >= 0 && x < w && y < h)
                    hits[y * w + x]++;
}
