// The script function table: the global functions and the namespace flags, thin bridges to
// the engine services and to the game library's slots.
#include "binding.h"
#include "cmd.h"
#include "console.h"
#include "engine.h"
#include "host.h"
#include "kexception.h"
#include "local.h"
#include "mathlib.h"
#include "msg.h"
#include "view.h"
#include "vm.h"
#include "vm_local.h"
#include <cstdio>
#include <cstring>
#include <string>

#include <luabind/exception_handler.hpp>
#include <luabind/luabind.hpp>

namespace {

// Script numbers arrive as doubles, so both go through VM_ToBits before the OR. SetBits(4, 1)
// gives 5. The result is signed, so a set top bit comes back as a negative number.
int SetBits(double a, double b)
{
    return (int32_t)(VM_ToBits(a) | VM_ToBits(b));
}

// Keeps the bits of a that are not in b: ClearBits(7, 2) is 111 and not 010, which gives 101, or
// 5.
int ClearBits(double a, double b)
{
    return (int32_t)(VM_ToBits(a) & ~VM_ToBits(b));
}

// One shared bit is enough. CheckBits(6, 3) is true because both hold bit 2, though 6 lacks bit 1.
bool CheckBits(double a, double b)
{
    return (VM_ToBits(a) & VM_ToBits(b)) != 0;
}

void ConPrint(const char *text)
{
    Con_Printf("%s\n", VM_Str(text));
}

void ConsoleCommand(const char *text)
{
    // The newline ends the command, so text added to the buffer later does not run on into it.
    std::string line = std::string(VM_Str(text)) + "\n";
    Cbuf_AddText(line.c_str());
}

// Sets the interval in every case, then picks the function name. A name that is no script function
// is reported and replaced by "Timer", which is also used when no name is given.
void SetTimer(const char *name, double interval)
{
    VMTimer *timer = VM_GetTimer();
    timer->interval = (float)interval;
    memset(timer->name, 0, sizeof(timer->name));
    if (name) {
        strncpy(timer->name, name, sizeof(timer->name) - 1);
        // Tests the stored copy, not the argument, so a name cut to fit the buffer must still name
        // a function. The earlier memset keeps the copy terminated.
        if (VM_IsFunction(timer->name))
            return;
        VM_ReportError(false, "attempt to set undefined function as timer (%s)\n", name);
        memset(timer->name, 0, sizeof(timer->name));
    }
    strcpy(timer->name, "Timer");
}

vm_actor_struct CreateActor(const char *classname)
{
    classname = VM_Str(classname);
    // The running level decides whether the actor is spawned or only created. The edict is wrapped
    // either way, and a script can test the result with IsNull.
    return VM_ActorFromEdict(host.levelRunning ? A_SpawnActor(classname) : A_CreateActor(classname));
}

bool DispatchKeyValue(const char *key, const char *value, const vm_actor_struct &target)
{
    Edict *e = VM_ActorEdict(target);
    // An actor that gives no edict returns false here, before the key reaches the game library.
    return e && A_DispatchKeyValue(e, VM_Str(key), VM_Str(value));
}

bool DispatchKeyValueNumber(const char *key, double value, const vm_actor_struct &target)
{
    char text[32];
    // Keys travel as text, so 2 arrives as "2.000000" and takes the same path as the string form.
    snprintf(text, sizeof(text), "%f", value);
    return DispatchKeyValue(key, text, target);
}

void LoadingQuoteCount(double n)
{
    SetLoadingQuoteCount(VM_ToInt(n));
}

void LoadingImage(const char *name)
{
    SetLoadingImage(name);
}

void CallFunction(const char *function, double delay)
{
    // No parameter string is passed, which is the only difference from CallFunctionParms. The call
    // is put on the deferred list and does not run here.
    VM_AddDeferredCall(VM_Str(function), nullptr, (float)delay);
}

void CallFunctionParms(const char *function, const char *parms, double delay)
{
    VM_AddDeferredCall(VM_Str(function), parms, (float)delay);
}

vm_actor_struct FindActorByClassName(const vm_actor_struct &start, const char *name)
{
    // The start edict is passed on even when it is null, so the game library decides where such a
    // search begins. The two finders below follow the same pattern.
    return VM_ActorFromEdict(A_FindByClassName(VM_ActorEdict(start), VM_Str(name)));
}

vm_actor_struct FindActorByTargetName(const vm_actor_struct &start, const char *name)
{
    return VM_ActorFromEdict(A_FindByTargetName(VM_ActorEdict(start), VM_Str(name)));
}

vm_actor_struct FindActorByTarget(const vm_actor_struct &start, const char *name)
{
    return VM_ActorFromEdict(A_FindByTarget(VM_ActorEdict(start), VM_Str(name)));
}

vm_actor_struct FindActorInSphere(const vm_actor_struct &start, const vm_vector_struct &origin, float radius)
{
    // The library takes a float array, so the script vector is copied into a local one first.
    float o[3];
    origin.CopyTo(o);
    return VM_ActorFromEdict(A_FindInSphere(VM_ActorEdict(start), o, radius));
}

void StartDatalinkTransmission(const char *text, float value, double code)
{
    Engine_StartDatalinkTransmission(VM_Str(text), value, VM_ToInt(code));
}

void RecalcPlayerTraits()
{
    Engine_RecalcPlayerTraits();
}

bool MessageBox2(const char *text, double flags)
{
    // Only the low eight bits of the flags are kept. The two-argument form has no functions for
    // the answers and passes null for both.
    return MsgBox_ShowScript((uint8_t)VM_ToInt(flags), VM_Str(text), nullptr, nullptr);
}

bool MessageBox4(const char *text, double flags, const char *onYes, const char *onNo)
{
    return MsgBox_ShowScript((uint8_t)VM_ToInt(flags), VM_Str(text), onYes, onNo);
}

void AddVegetationModel(const char *name, const char *model, const char *texture, const char *texture2)
{
    // An empty second texture is turned into null, so scripts can pass "" for none. The trailing 0
    // is the frame count, which only the sprite form fills in.
    Engine_AddVegetation(VM_Str(name), VM_Str(model), VM_Str(texture), texture2 && texture2[0] ? texture2 : nullptr,
                         0);
}

void AddVegetationSprite(const char *name, const char *texture, double frames)
{
    // The null model is what sets a sprite apart from a model entry in the shared engine call.
    Engine_AddVegetation(VM_Str(name), nullptr, VM_Str(texture), nullptr, VM_ToInt(frames));
}

int FireTargets(const char *targetname, const vm_actor_struct &activator, const vm_actor_struct &caller,
                double useType)
{
    return A_FireTargets(VM_Str(targetname), VM_ActorEdict(activator), VM_ActorEdict(caller), VM_ToInt(useType));
}

bool IsNull(const vm_actor_struct &a)
{
    // Reads the flag in the script object alone and does not resolve the edict.
    return a.invalid;
}

void ShowMessage(const char *text, float a, float b, float c, float d, double e)
{
    Engine_ShowMessage(VM_Str(text), a, b, c, d, VM_ToInt(e));
}

void ScreenFade(double r, double g, double b, double a, float duration, float hold, double direction)
{
    // Only the lowest bit of the direction counts: 1 and 3 are true, 0 and 2 are false.
    Engine_ScreenFade(VM_ToInt(r), VM_ToInt(g), VM_ToInt(b), VM_ToInt(a), duration, hold,
                      (VM_ToBits(direction) & 1) != 0);
}

vm_vector_struct VectorAngles(const vm_vector_struct &direction)
{
    float d[3], angles[3];
    direction.CopyTo(d);
    // As the engine lays angles out: pitch, 0, yaw.
    Com_VectorToAngles(d, angles);
    return vm_vector_struct(angles);
}

void RemoveActor(const vm_actor_struct &a)
{
    // An actor without an edict is skipped silently, so a script may call this on a failed search
    // result.
    if (Edict *e = VM_ActorEdict(a))
        Engine_RemoveActor(e);
}

void NotifyMessage(const char *text)
{
    Engine_NotifyMessage(VM_Str(text));
}

void AddExperiencePoints(double points)
{
    int n = VM_ToInt(points);
    char text[1024];
    // The translated text goes through VM_FormatInteger and not printf, so a stray percent sign in
    // a translation cannot read arguments that do not exist.
    VM_FormatInteger(text, sizeof(text), LOCAL_Translate("#MSG_AddExperiencePoints"), n);
    Engine_AddExperiencePoints(n);
    Engine_NotifyMessage(text);
}

int QueryPlayerTrait(double trait)
{
    return Engine_QueryPlayerTrait(VM_ToInt(trait));
}

int QueryPlayerAbility(double ability)
{
    return Engine_QueryPlayerAbility(VM_ToInt(ability));
}

int QueryAbilityKillStats(const vm_actor_struct &a, double n)
{
    Edict *e = VM_ActorEdict(a);
    // Without an edict the count is 0, the same as for an actor with no kills.
    return e ? Engine_QueryAbilityKillStats(e, VM_ToInt(n)) : 0;
}

// flags

void Flags_SetBool(const char *name, bool value)
{
    // The -1 tells VM_SetGameFlag to leave an existing expiration alone. The forms with an
    // expiration argument replace it when it is 0 or more.
    VM_SetGameFlag(VM_Str(name), value ? 1 : 0, -1);
}

void Flags_SetBoolExp(const char *name, bool value, double expiration)
{
    VM_SetGameFlag(VM_Str(name), value ? 1 : 0, VM_ToInt(expiration));
}

void Flags_SetInteger(const char *name, double value)
{
    VM_SetGameFlag(VM_Str(name), VM_ToInt(value), -1);
}

void Flags_SetIntegerExp(const char *name, double value, double expiration)
{
    VM_SetGameFlag(VM_Str(name), VM_ToInt(value), VM_ToInt(expiration));
}

bool Flags_GetBool(const char *name)
{
    // Only positive values are true. A flag set to -1 through SetInteger reads false here, while
    // GetInteger still returns -1.
    return VM_GetGameFlag(VM_Str(name)) > 0;
}

int Flags_GetInteger(const char *name)
{
    return VM_GetGameFlag(VM_Str(name));
}

int Flags_GetExpiration(const char *name)
{
    return VM_GetGameFlagExpiration(VM_Str(name));
}

int Flags_RemoveExpired(double n)
{
    return VM_RemoveExpired(VM_ToInt(n));
}

void Flags_RemoveAll()
{
    VM_RemoveAll();
}

// An engine exception inside a bridge ends the script call like any run-time error.
void TranslateKException(lua_State *L, const KException &e)
{
    // Leaves the message on the Lua stack, where luabind takes it as the error value.
    lua_pushfstring(L, "%s (%s, %s:%d)", e.reason, e.function, e.file, e.line);
}

} // namespace

// With "Got %03i XP" and n = 7, the scan stops at "i", the specifier becomes "%03d", and the
// output is "Got 007 XP". Later integer placeholders in the same text stay as written.
void VM_FormatInteger(char *out, size_t size, const char *text, int n)
{
    // The localised text is no format: only its first integer placeholder is replaced,
    // "%%" gives "%", and every other "%" is kept as it stands.
    std::string result;
    bool placed = false;
    for (const char *p = VM_Str(text); *p;) {
        if (p[0] == '%' && p[1] == '%') {
            result += '%';
            p += 2;
            continue;
        }
        if (p[0] == '%' && !placed) {
            const char *q = p + 1;
            // The test for the end of the text is needed because strchr also finds the terminating
            // zero, and the scan would run past the string.
            while (*q && strchr("-+ 0#", *q))
                q++;
            // Digits are taken only up to eight characters from the percent sign. In "%12345678d"
            // the scan stops before the 8, finds no "d" there, and the text is kept as it is.
            while (*q >= '0' && *q <= '9' && q - p < 8)
                q++;
            if (*q == 'd' || *q == 'i') {
                char spec[16], number[64];
                // Copies from the percent sign through the width and adds its own "d", so "%i" and
                // "%d" act alike and no other conversion can get into the format.
                snprintf(spec, sizeof(spec), "%.*sd", (int)(q - p), p);
                snprintf(number, sizeof(number), spec, n);
                result += number;
                placed = true;
                p = q + 1;
                continue;
            }
        }
        result += *p++;
    }
    // The result is printed through "%s", so percent signs left in it are not read again. Text
    // longer than the buffer is cut and still terminated.
    snprintf(out, size, "%s", result.c_str());
}

void VM_OpenBinding(lua_State *L)
{
    luabind::open(L);
    // The handler list is global to the binding library, not to the state.
    static bool handlerRegistered;
    // Several states may be opened in one run, and without this guard each would add the handler
    // again.
    if (!handlerRegistered) {
        luabind::register_exception_handler<KException>(&TranslateKException);
        handlerRegistered = true;
    }
}

void VM_BindFlags(lua_State *L)
{
    using namespace luabind;
    // The functions go into a table called flags. SetBool and SetInteger are each bound twice, and
    // luabind picks the form by whether an expiration was passed.
    module(L, "flags")[def("SetBool", &Flags_SetBool), def("SetBool", &Flags_SetBoolExp),
                       def("SetInteger", &Flags_SetInteger), def("SetInteger", &Flags_SetIntegerExp),
                       def("GetBool", &Flags_GetBool), def("GetInteger", &Flags_GetInteger),
                       def("GetExpiration", &Flags_GetExpiration), def("RemoveExpired", &Flags_RemoveExpired),
                       def("RemoveAll", &Flags_RemoveAll)];
}

void VM_BindFunctions(lua_State *L)
{
    using namespace luabind;
    // Registers everything in the global table. CallFunction and MessageBox are told apart by the
    // number of arguments, DispatchKeyValue by whether the value is a string or a number. A new
    // overload must stay distinct in one of these ways, or the call becomes ambiguous.
    module(L)[def("SetBits", &SetBits), def("ClearBits", &ClearBits), def("CheckBits", &CheckBits),
              def("ConPrint", &ConPrint), def("ConsoleCommand", &ConsoleCommand), def("SetTimer", &SetTimer),
              def("CreateActor", &CreateActor), def("DispatchKeyValue", &DispatchKeyValue),
              def("DispatchKeyValue", &DispatchKeyValueNumber), def("SetLoadingQuoteCount", &LoadingQuoteCount),
              def("SetLoadingImage", &LoadingImage), def("CallFunction", &CallFunction),
              def("CallFunction", &CallFunctionParms), def("FindActorByClassName", &FindActorByClassName),
              def("FindActorByTargetName", &FindActorByTargetName), def("FindActorByTarget", &FindActorByTarget),
              def("FindActorInSphere", &FindActorInSphere),
              def("StartDatalinkTransmission", &StartDatalinkTransmission),
              def("RecalcPlayerTraits", &RecalcPlayerTraits), def("MessageBox", &MessageBox2),
              def("MessageBox", &MessageBox4), def("AddVegetationModel", &AddVegetationModel),
              def("AddVegetationSprite", &AddVegetationSprite), def("FireTargets", &FireTargets),
              def("IsNull", &IsNull), def("ShowMessage", &ShowMessage), def("ScreenFade", &ScreenFade),
              def("VectorAngles", &VectorAngles), def("RemoveActor", &RemoveActor),
              def("NotifyMessage", &NotifyMessage), def("AddExperiencePoints", &AddExperiencePoints),
              def("QueryPlayerTrait", &QueryPlayerTrait), def("QueryPlayerAbility", &QueryPlayerAbility),
              def("QueryAbilityKillStats", &QueryAbilityKillStats)];
}
