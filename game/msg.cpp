// Engine messages and the engine message box.
#include "msg.h"
#include "cmd.h"
#include "console.h"
#include "engine.h"
#include "mem.h"
#include "script/vm.h"
#include "sys_main.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

// Named messages are assembled in one shared buffer and handed to a registered handler within the
// same call. Msg_Init has to run first, since it allocates the buffer; MessageStart then selects
// the handler and rewinds the buffer, the writers append bytes, and MessageFinish runs the
// handler. The message box sends its flags and text this way, then keeps its callbacks or script
// names until mb_result answers or the box is closed.
struct MessageBuffer {
    uint8_t *data;
    int size;
    MessageHandler *current;
};

struct MsgBoxState {
    bool open;
    void (*yes)();
    void (*no)();
    char *yesScript;
    char *noScript;
};

static MessageHandler *msgHandlers;
static MessageHandler *msgHash[MSG_HASH_SIZE];
static MessageBuffer msgBuffer;
static MsgBoxState msgBox;

void Msg_Init()
{
    msgHandlers = nullptr;
    memset(msgHash, 0, sizeof(msgHash));
    msgBuffer.data = (uint8_t *)Mem_Alloc(MSG_BUFFER_SIZE);
    msgBuffer.size = 0;
    msgBuffer.current = nullptr;
}

void Msg_Shutdown()
{
    MessageHandler *next;
    // The next pointer is read before its handler is freed. The hash chains link these same
    // handlers, so clearing the buckets afterwards is enough.
    for (MessageHandler *h = msgHandlers; h; h = next) {
        next = h->next;
        Mem_FreeString(&h->name);
        Mem_Free(h);
    }
    msgHandlers = nullptr;
    memset(msgHash, 0, sizeof(msgHash));
    Mem_Free(msgBuffer.data);
    // A later MessageFinish must find no message rather than a freed handler.
    msgBuffer.data = nullptr;
    msgBuffer.size = 0;
    msgBuffer.current = nullptr;
    Con_Printf("...freeing messages: success\n");
}

MessageHandler *Msg_Find(const char *name)
{
    if (!name)
        return nullptr;
    for (MessageHandler *h = msgHash[Com_HashName(name)]; h; h = h->hashNext)
        if (!strcmp(h->name, name))
            return h;
    return nullptr;
}

void Msg_Register(const char *name, MessageHandlerFn handler)
{
    if (!name || !handler)
        Sys_Error("Msg_Register: NULL parameter");
    if (Msg_Find(name)) {
        Con_Printf("Cannot register message \"%s\", already defined\n", name);
        return;
    }
    MessageHandler *h = (MessageHandler *)Mem_Alloc(sizeof(MessageHandler));
    h->name = Mem_CopyString(name);
    h->handler = handler;
    h->next = msgHandlers;
    msgHandlers = h;
    // The hash indexes msgHash directly, so it must stay below MSG_HASH_SIZE.
    int bucket = Com_HashName(name);
    h->hashNext = msgHash[bucket];
    msgHash[bucket] = h;
}

int Msg_RemoveIf(bool (*owned)(MessageHandlerFn handler, void *context), void *context)
{
    int removed = 0;
    for (MessageHandler **link = &msgHandlers; *link;) {
        MessageHandler *h = *link;
        if (!owned(h->handler, context)) {
            link = &h->next;
            continue;
        }
        *link = h->next;
        for (MessageHandler **b = &msgHash[Com_HashName(h->name)]; *b; b = &(*b)->hashNext) {
            if (*b == h) {
                *b = h->hashNext;
                break;
            }
        }
        // A message started for it can no longer be finished.
        if (msgBuffer.current == h)
            msgBuffer.current = nullptr;
        Mem_FreeString(&h->name);
        Mem_Free(h);
        removed++;
    }
    return removed;
}

void Msg_List_f()
{
    Com_ListNames(msgHandlers, "message(s)");
}

void MessageStart(const char *name)
{
    MessageHandler *h = Msg_Find(name);
    if (!h)
        Sys_Error("MessageStart: no such message \"%s\"\n", name ? name : "");
    msgBuffer.size = 0;
    msgBuffer.current = h;
}

void MessageFinish()
{
    MessageHandler *h = msgBuffer.current;
    if (!h)
        Sys_Error("MessageFinish: no active message\n");
    // The handler receives the shared buffer itself, not a copy, so starting another message
    // inside it overwrites the data it was given.
    if (!h->handler(msgBuffer.size, msgBuffer.data))
        Sys_Error("MessageFinish: message \"%s\" rejected\n", h->name);
}

void MSG_Write(int b)
{
    // Before Msg_Init or after Msg_Shutdown there is no room at all.
    if (!msgBuffer.data || msgBuffer.size >= MSG_BUFFER_SIZE)
        Sys_Error("MSG_Write: overflow\n");
    msgBuffer.data[msgBuffer.size++] = (uint8_t)b;
}

void MSG_WriteShort(int v)
{
    // MSG_Write keeps only the low 8 bits, so 0x1234 goes out as 0x34, then 0x12.
    MSG_Write(v);
    MSG_Write(v >> 8);
}

void MSG_WriteLong(int v)
{
    MSG_Write(v);
    MSG_Write(v >> 8);
    MSG_Write(v >> 16);
    MSG_Write(v >> 24);
}

void MSG_WriteFloat(float f)
{
    int32_t bits;
    // Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and is sent as 00
    // 00 80 3F.
    memcpy(&bits, &f, sizeof(bits));
    MSG_WriteLong(bits);
}

void MSG_WriteString(const char *s)
{
    // A null text is sent like an empty one, as length 0. "hi" takes six bytes: 2, 0, 0, 0, then
    // the two characters.
    size_t n = s ? strlen(s) : 0;
    // A text longer than the buffer can never fit: the writes below stop at the overflow.
    MSG_WriteLong(n > (size_t)MSG_BUFFER_SIZE ? MSG_BUFFER_SIZE : (int)n);
    for (size_t i = 0; i < n; i++)
        MSG_Write((unsigned char)s[i]);
}

void MSG_WriteAngle(float degrees)
{
    // 256/360 in single precision, so that 360 becomes 256 (0 in the byte) and -90 gives 192.
    float steps = degrees * (256.0f / 360.0f);
    // The low 8 bits of the truncated steps, also past the int range, where a cast is undefined;
    // an infinite or not-a-number angle gives 0.
    MSG_Write(std::isfinite(steps) ? (int)std::fmod(std::trunc((double)steps), 256.0) : 0);
}

static void MsgBox_Send(int flags, const char *text)
{
    MessageStart("MsgBox");
    // Only the low 8 bits of flags reach the handler, which has to read them before the text.
    MSG_Write(flags);
    MSG_WriteString(text);
    MessageFinish();
}

static void MsgBox_Open()
{
    Engine_SetUIFocus(true);
    msgBox.open = true;
}

bool MsgBox_Show(int flags, const char *text, void (*yes)(), void (*no)())
{
    if (msgBox.open)
        return false;
    msgBox.yes = yes;
    msgBox.no = no;
    MsgBox_Send(flags, text);
    MsgBox_Open();
    return true;
}

static char *MsgBox_CopyName(const char *name)
{
    // An empty name becomes null, so MsgBox_Result_f has a single test for "no script".
    return name && *name ? Mem_CopyString(name) : nullptr;
}

bool MsgBox_ShowScript(int flags, const char *text, const char *onYes, const char *onNo)
{
    if (msgBox.open)
        return false;
    Mem_FreeString(&msgBox.yesScript);
    Mem_FreeString(&msgBox.noScript);
    msgBox.yesScript = MsgBox_CopyName(onYes);
    msgBox.noScript = MsgBox_CopyName(onNo);
    MsgBox_Send(flags, text);
    MsgBox_Open();
    return true;
}

void MsgBox_Close()
{
    // With no box open there is no focus of its own to give back: a paused game stays paused.
    if (!msgBox.open)
        return;
    msgBox.yes = nullptr;
    msgBox.no = nullptr;
    Mem_FreeString(&msgBox.yesScript);
    Mem_FreeString(&msgBox.noScript);
    msgBox.open = false;
    Engine_SetUIFocus(false);
}

static void MsgBox_Result_f()
{
    if (Cmd_ArgCount() < 2) {
        // Without an argument the box closes and neither answer runs.
        MsgBox_Close();
        return;
    }
    // Text that is not a number parses as 0 and counts as "no" without the warning; a 2 gets the
    // warning and then counts as "no".
    long value = strtol(Cmd_Arg(1), nullptr, 10);
    if (value != 0 && value != 1) {
        Con_Printf("^3WARNING: mb_result not specified, assuming false\n");
        value = 0;
    }
    // Taken before the callback runs: a callback such as the game load closes the box, which
    // frees the names.
    void (*callback)() = value ? msgBox.yes : msgBox.no;
    char *script = value ? msgBox.yesScript : msgBox.noScript;
    // Clearing the field moves ownership of the name to the local pointer, so a close during the
    // callback cannot free it before VM_CallFunction uses it. The name of the answer not chosen
    // stays behind for MsgBox_Close to free.
    if (value)
        msgBox.yesScript = nullptr;
    else
        msgBox.noScript = nullptr;
    // The box still counts as open while the callback and script run, so MsgBox_Show returns false
    // to them unless the box has been closed first.
    if (callback)
        callback();
    if (script)
        VM_CallFunction(script, true);
    Mem_FreeString(&script);
    MsgBox_Close();
}

void MsgBox_Init()
{
    Cmd_Register("mb_result", MsgBox_Result_f, 0);
}
