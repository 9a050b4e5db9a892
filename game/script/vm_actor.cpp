// The script class actor: a value handle on one edict whose properties read and write the
// edict's fields straight through.
#include "edict.h"
#include "edictdef.h"
#include "engine.h"
#include "mem.h"
#include "vm.h"
#include "vm_local.h"
#include <ostream>

#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>

// Gives scripts a small handle, an edict pointer with an invalid flag, whose properties act on the
// live edict and not on a copy. Handles are built from a script number, from another handle or by
// VM_ActorFromEdict. Each getter and setter first resolves its handle through VM_ActorEdict, and a
// null result means an empty value or no write. The accessors are mostly templates on a pointer to
// the Edict member, so one body serves every field of a kind, and VM_BindActor chooses which one a
// property gets.
vm_actor_struct::vm_actor_struct() : edict(nullptr), invalid(true) {}

// Script numbers start at 1, so actor(5) is edict 4. The number is cut to an int first: 4.9 counts
// as 4 and gives edict 3. Zero, negative numbers and NaN (0 after VM_ToInt) leave the handle
// invalid without an error.
vm_actor_struct::vm_actor_struct(double number) : edict(nullptr), invalid(true)
{
    int n = VM_ToInt(number);
    if (n <= 0)
        return;
    edict = ED_GetEdict(n - 1);
    // A positive number without an edict is a script error and fatal, unlike the quiet invalid
    // handle for 0.
    if (!edict)
        VM_ReportError(true, "cannot instance actor - bad index\n");
    invalid = false;
}

// Copying an invalid handle is allowed and gives another invalid one. Only a handle marked valid
// that has no edict is refused.
vm_actor_struct::vm_actor_struct(const vm_actor_struct &other) : edict(other.edict), invalid(other.invalid)
{
    if (!invalid && !edict)
        VM_ReportError(true, "cannot instance actor from an uninitialized actor\n");
}

// The way from engine code to a handle. A null edict or a negative index gives an invalid handle
// and no error, so GetOwner can pass an empty owner straight in.
vm_actor_struct VM_ActorFromEdict(Edict *e)
{
    vm_actor_struct a;
    if (e && e->index >= 0) {
        a.edict = e;
        a.invalid = false;
    }
    return a;
}

// Serves tostring() in scripts through the tostring(const_self) binding.
std::ostream &operator<<(std::ostream &os, const vm_actor_struct &a)
{
    Edict *e = VM_ActorEdict(a);
    if (!e)
        return os << "(actor[?]: nil)";
    // Prints the number a script would pass to actor(): edict 4 shows as actor[5].
    os << "(actor[" << e->index + 1 << "]: classname=\"" << VM_Str(e->classname) << "\"";
    if (e->targetname)
        os << ", targetname=\"" << e->targetname << "\"";
    return os << ")";
}

namespace {

// Reads of an invalid actor give empty values; its writes do nothing.

template <char *Edict::*F> const char *GetString(const vm_actor_struct &a)
{
    Edict *e = VM_ActorEdict(a);
    // Only an invalid handle reads as ""; a null string in a live edict is returned as null.
    return e ? e->*F : "";
}

// The edict owns its strings, so the old one is freed and the new text copied. The copy is needed
// because the text belongs to Lua, which may collect it once the call is over.
template <char *Edict::*F> void SetString(vm_actor_struct &a, const char *text)
{
    if (Edict *e = VM_ActorEdict(a)) {
        Mem_FreeString(&(e->*F));
        e->*F = Mem_CopyString(text);
    }
}

template <float (Edict::*F)[3]> vm_vector_struct GetVector(const vm_actor_struct &a)
{
    Edict *e = VM_ActorEdict(a);
    return e ? vm_vector_struct(e->*F) : vm_vector_struct();
}

// The member type fixes the length at three floats, so a field of another size does not compile
// here.
template <float (Edict::*F)[3]> void SetVector(vm_actor_struct &a, const vm_vector_struct &v)
{
    if (Edict *e = VM_ActorEdict(a))
        v.CopyTo(e->*F);
}

template <float Edict::*F> float GetFloat(const vm_actor_struct &a)
{
    Edict *e = VM_ActorEdict(a);
    return e ? e->*F : 0.0f;
}

// Stored as given, with no clamp or range check.
template <float Edict::*F> void SetFloat(vm_actor_struct &a, float value)
{
    if (Edict *e = VM_ActorEdict(a))
        e->*F = value;
}

template <int32_t Edict::*F> int GetInt(const vm_actor_struct &a)
{
    Edict *e = VM_ActorEdict(a);
    return e ? e->*F : 0;
}

// Takes a double so that VM_ToInt can clamp it: 3e9 is stored as 2147483647. For counts and plain
// numbers; words made of flags use SetBits, since clamping would change their bits.
template <int32_t Edict::*F> void SetInt(vm_actor_struct &a, double value)
{
    if (Edict *e = VM_ActorEdict(a))
        e->*F = VM_ToInt(value);
}

// Flag words: unsigned 32 bits to scripts.
template <int32_t Edict::*F> double GetBits(const vm_actor_struct &a)
{
    Edict *e = VM_ActorEdict(a);
    // The step through uint32_t keeps the top bit from reading as a sign: a field with only bit 31
    // set reads as 2147483648, not -2147483648. A double holds every 32-bit value exactly.
    return e ? (double)(uint32_t)(e->*F) : 0.0;
}

template <int32_t Edict::*F> void SetBits(vm_actor_struct &a, double value)
{
    // The reverse of GetBits: 2147483648 sets bit 31 alone, where VM_ToInt would clamp it to
    // 2147483647 and set the other 31 bits instead.
    if (Edict *e = VM_ActorEdict(a))
        e->*F = (int32_t)VM_ToBits(value);
}

template <uint8_t Edict::*F> int GetByte(const vm_actor_struct &a)
{
    Edict *e = VM_ActorEdict(a);
    return e ? e->*F : 0;
}

template <uint8_t Edict::*F> void SetByte(vm_actor_struct &a, double value)
{
    // Keeps the low eight bits and does not clamp: 255 stays, 256 becomes 0, 300 becomes 44 and -1
    // becomes 255.
    if (Edict *e = VM_ActorEdict(a))
        e->*F = (uint8_t)VM_ToBits(value);
}

vm_vector_struct GetRenderColor(const vm_actor_struct &a)
{
    Edict *e = VM_ActorEdict(a);
    if (!e)
        return vm_vector_struct();
    // A new vector built from the three bytes, so changing its x in a script does not reach the
    // edict; the whole vector has to be assigned back to rendercolor.
    return vm_vector_struct(e->rendercolor[0], e->rendercolor[1], e->rendercolor[2]);
}

void SetRenderColor(vm_actor_struct &a, const vm_vector_struct &v)
{
    if (Edict *e = VM_ActorEdict(a)) {
        // Each component wraps as in SetByte and loses its fraction: 255.9 is stored as 255, 256
        // as 0.
        e->rendercolor[0] = (uint8_t)VM_ToBits(v.x);
        e->rendercolor[1] = (uint8_t)VM_ToBits(v.y);
        e->rendercolor[2] = (uint8_t)VM_ToBits(v.z);
    }
}

// The renderer's time-based effects count from the moment renderfx was written.
void SetRenderFx(vm_actor_struct &a, double value)
{
    if (Edict *e = VM_ActorEdict(a)) {
        e->renderfx = VM_ToInt(value);
        // Stamped on every write, so assigning the value it already has restarts the effect.
        e->renderfx_start = gv.time;
    }
}

vm_actor_struct GetOwner(const vm_actor_struct &a)
{
    Edict *e = VM_ActorEdict(a);
    // Without an owner the result is an invalid actor, not nil, so a script can read owner.health
    // and get 0.
    return VM_ActorFromEdict(e ? e->owner : nullptr);
}

void SetOwner(vm_actor_struct &a, const vm_actor_struct &owner)
{
    if (Edict *e = VM_ActorEdict(a))
        e->owner = VM_ActorEdict(owner);
}

} // namespace

// Registers the class in the given state; VM_Init calls it after VM_OpenBinding, which has to set
// up the binding first.
void VM_BindActor(lua_State *L)
{
    using namespace luabind;
    typedef vm_actor_struct A;
    // The three constructors allow actor(), actor(number) and actor(other). A property with a
    // getter alone, such as classname, is read-only to scripts. The accessor pair has to suit both
    // the field's type and its use: effects and flags go through the Bits pair to keep bit 31,
    // while button, also an int32_t, goes through the Int pair and clamps. renderfx combines the
    // plain getter with its own setter, because a write also has to stamp the start time.
    module(L)[class_<A>("actor")
                  .def(constructor<>())
                  .def(constructor<double>())
                  .def(constructor<const A &>())
                  .def(tostring(const_self))
                  .property("classname", &GetString<&Edict::classname>)
                  .property("targetname", &GetString<&Edict::targetname>, &SetString<&Edict::targetname>)
                  .property("target", &GetString<&Edict::target>, &SetString<&Edict::target>)
                  .property("origin", &GetVector<&Edict::origin>, &SetVector<&Edict::origin>)
                  .property("angles", &GetVector<&Edict::angles>, &SetVector<&Edict::angles>)
                  .property("ideal_origin", &GetVector<&Edict::ideal_origin>, &SetVector<&Edict::ideal_origin>)
                  .property("ideal_angles", &GetVector<&Edict::ideal_angles>, &SetVector<&Edict::ideal_angles>)
                  .property("nextthink", &GetFloat<&Edict::nextthink>, &SetFloat<&Edict::nextthink>)
                  .property("model", &GetString<&Edict::model>, &SetString<&Edict::model>)
                  .property("texture", &GetString<&Edict::texture>, &SetString<&Edict::texture>)
                  .property("normalmap", &GetString<&Edict::normalmap>, &SetString<&Edict::normalmap>)
                  .property("modeltype", &GetByte<&Edict::modeltype>, &SetByte<&Edict::modeltype>)
                  .property("rendermode", &GetByte<&Edict::rendermode>, &SetByte<&Edict::rendermode>)
                  .property("rendercolor", &GetRenderColor, &SetRenderColor)
                  .property("renderamt", &GetByte<&Edict::renderamt>, &SetByte<&Edict::renderamt>)
                  .property("renderfx", &GetInt<&Edict::renderfx>, &SetRenderFx)
                  .property("scale", &GetFloat<&Edict::scale>, &SetFloat<&Edict::scale>)
                  .property("effects", &GetBits<&Edict::effects>, &SetBits<&Edict::effects>)
                  .property("think", &GetString<&Edict::think>, &SetString<&Edict::think>)
                  .property("message", &GetString<&Edict::message>, &SetString<&Edict::message>)
                  .property("flags", &GetBits<&Edict::flags>, &SetBits<&Edict::flags>)
                  .property("movetype", &GetByte<&Edict::movetype>, &SetByte<&Edict::movetype>)
                  .property("velocity", &GetVector<&Edict::velocity>, &SetVector<&Edict::velocity>)
                  .property("avelocity", &GetVector<&Edict::avelocity>, &SetVector<&Edict::avelocity>)
                  .property("gravity", &GetFloat<&Edict::gravity>, &SetFloat<&Edict::gravity>)
                  .property("speed", &GetFloat<&Edict::speed>, &SetFloat<&Edict::speed>)
                  .property("yaw_speed", &GetFloat<&Edict::yaw_speed>, &SetFloat<&Edict::yaw_speed>)
                  .property("friction", &GetFloat<&Edict::friction>, &SetFloat<&Edict::friction>)
                  .property("button", &GetInt<&Edict::button>, &SetInt<&Edict::button>)
                  .property("solid", &GetByte<&Edict::solid>, &SetByte<&Edict::solid>)
                  .property("collision_radius", &GetFloat<&Edict::collision_radius>,
                            &SetFloat<&Edict::collision_radius>)
                  .property("owner", &GetOwner, &SetOwner)
                  .property("health", &GetFloat<&Edict::health>, &SetFloat<&Edict::health>)
                  .property("volition", &GetFloat<&Edict::volition>, &SetFloat<&Edict::volition>)
                  .property("max_health", &GetFloat<&Edict::max_health>, &SetFloat<&Edict::max_health>)
                  .property("max_volition", &GetFloat<&Edict::max_volition>, &SetFloat<&Edict::max_volition>)
                  .property("armorclass", &GetInt<&Edict::armorclass>, &SetInt<&Edict::armorclass>)
                  .property("takedamage", &GetByte<&Edict::takedamage>, &SetByte<&Edict::takedamage>)
                  .property("dmg", &GetFloat<&Edict::dmg>, &SetFloat<&Edict::dmg>)
                  .property("ltime", &GetInt<&Edict::ltime>, &SetInt<&Edict::ltime>)
                  .property("children_spawned", &GetInt<&Edict::children_spawned>,
                            &SetInt<&Edict::children_spawned>)
                  .property("children_killed", &GetInt<&Edict::children_killed>, &SetInt<&Edict::children_killed>)
                  .property("iuser1", &GetInt<&Edict::iuser1>, &SetInt<&Edict::iuser1>)
                  .property("iuser2", &GetInt<&Edict::iuser2>, &SetInt<&Edict::iuser2>)
                  .property("iuser3", &GetInt<&Edict::iuser3>, &SetInt<&Edict::iuser3>)
                  .property("iuser4", &GetInt<&Edict::iuser4>, &SetInt<&Edict::iuser4>)
                  .property("fuser1", &GetFloat<&Edict::fuser1>, &SetFloat<&Edict::fuser1>)
                  .property("fuser2", &GetFloat<&Edict::fuser2>, &SetFloat<&Edict::fuser2>)
                  .property("fuser3", &GetFloat<&Edict::fuser3>, &SetFloat<&Edict::fuser3>)
                  .property("fuser4", &GetFloat<&Edict::fuser4>, &SetFloat<&Edict::fuser4>)
                  .property("tuser1", &GetFloat<&Edict::tuser1>, &SetFloat<&Edict::tuser1>)
                  .property("tuser2", &GetFloat<&Edict::tuser2>, &SetFloat<&Edict::tuser2>)
                  .property("tuser3", &GetFloat<&Edict::tuser3>, &SetFloat<&Edict::tuser3>)
                  .property("tuser4", &GetFloat<&Edict::tuser4>, &SetFloat<&Edict::tuser4>)
                  .property("vuser1", &GetVector<&Edict::vuser1>, &SetVector<&Edict::vuser1>)
                  .property("vuser2", &GetVector<&Edict::vuser2>, &SetVector<&Edict::vuser2>)
                  .property("vuser3", &GetVector<&Edict::vuser3>, &SetVector<&Edict::vuser3>)
                  .property("vuser4", &GetVector<&Edict::vuser4>, &SetVector<&Edict::vuser4>)
                  .property("szuser1", &GetString<&Edict::szuser1>, &SetString<&Edict::szuser1>)
                  .property("szuser2", &GetString<&Edict::szuser2>, &SetString<&Edict::szuser2>)
                  .property("szuser3", &GetString<&Edict::szuser3>, &SetString<&Edict::szuser3>)
                  .property("szuser4", &GetString<&Edict::szuser4>, &SetString<&Edict::szuser4>)];
}
