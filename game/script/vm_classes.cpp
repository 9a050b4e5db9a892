// The script classes cvar, vector, world and globalvars.
#include "cvars.h"
#include "engine.h"
#include "host.h"
#include "mem.h"
#include "system.h"
#include "vm_local.h"
#include <cmath>
#include <cstdio>
#include <ostream>

#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>

// vector

static vm_vector_struct operator+(const vm_vector_struct &v, float f)
{
    // The number is added to each component, so (1,2,3) + 2 gives (3,4,5). It is no scaling and no
    // change of length along the direction.
    return vm_vector_struct(v.x + f, v.y + f, v.z + f);
}

static vm_vector_struct operator+(const vm_vector_struct &v, const vm_vector_struct &w)
{
    // Builds a new vector from the sums and leaves both operands as they were, so two script
    // variables holding vectors do not affect each other here.
    return vm_vector_struct(v.x + w.x, v.y + w.y, v.z + w.z);
}

static vm_vector_struct operator-(const vm_vector_struct &v, float f)
{
    // The number is taken from each component, so (3,4,5) - 2 gives (1,2,3). Only the form with
    // the vector on the left exists; a number minus a vector has no operator.
    return vm_vector_struct(v.x - f, v.y - f, v.z - f);
}

static vm_vector_struct operator-(const vm_vector_struct &v, const vm_vector_struct &w)
{
    return vm_vector_struct(v.x - w.x, v.y - w.y, v.z - w.z);
}

static vm_vector_struct operator*(const vm_vector_struct &v, float f)
{
    return vm_vector_struct(v.x * f, v.y * f, v.z * f);
}

static vm_vector_struct operator/(const vm_vector_struct &v, float f)
{
    // One division and three multiplications replace three divisions, so the last bit may differ
    // from x / f. A zero f is not caught: nonzero components become infinite and zero ones become
    // NaN.
    float inv = 1.0f / f;
    return vm_vector_struct(v.x * inv, v.y * inv, v.z * inv);
}

// Compares exactly, with no tolerance: vectors that went through different arithmetic can print
// alike and still be unequal. A NaN component makes a vector unequal even to itself.
static bool operator==(const vm_vector_struct &v, const vm_vector_struct &w)
{
    return v.x == w.x && v.y == w.y && v.z == w.z;
}

// Gives the text behind tostring in scripts, for example (1,0.5,-2). "%g" keeps six significant
// digits, so 1234567 prints as 1.23457e+06 and the text cannot restore each float exactly.
std::ostream &operator<<(std::ostream &os, const vm_vector_struct &v)
{
    char text[128];
    snprintf(text, sizeof(text), "(%g,%g,%g)", v.x, v.y, v.z);
    return os << text;
}

// Square root of the summed squares: (3,4,12) gives sqrt(9 + 16 + 144) = 13. Vec_Normalize divides
// by this result.
static float Vec_Length(const vm_vector_struct &v)
{
    return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Leaves z out, so (3,4,12) measures 5 here but 13 in Vec_Length.
static float Vec_Length2D(const vm_vector_struct &v)
{
    return sqrtf(v.x * v.x + v.y * v.y);
}

// Returns a unit vector and leaves v unchanged, so a script has to store the result: (0,3,4) has
// length 5 and gives (0,0.6,0.8).
static vm_vector_struct Vec_Normalize(const vm_vector_struct &v)
{
    float length = Vec_Length(v);
    // A zero vector has no direction, and dividing by its length would give NaN in all components.
    // It yields (0,0,1) instead, so the result still has length 1.
    if (length == 0.0f)
        return vm_vector_struct(0, 0, 1);
    return vm_vector_struct(v.x / length, v.y / length, v.z / length);
}

// Sums the products of matching components: (1,2,3) and (4,5,6) give 4 + 10 + 18 = 32. For unit
// vectors this is the cosine of the angle between them.
static float Vec_Dot(const vm_vector_struct &v, const vm_vector_struct &w)
{
    return v.x * w.x + v.y * w.y + v.z * w.z;
}

// Operand order matters, as swapping v and w flips the sign. (1,0,0) with (0,1,0) gives (0,0,1).
// Parallel or zero operands give the zero vector.
static vm_vector_struct Vec_Cross(const vm_vector_struct &v, const vm_vector_struct &w)
{
    return vm_vector_struct(v.y * w.z - v.z * w.y, v.z * w.x - v.x * w.z, v.x * w.y - v.y * w.x);
}

// cvar

static Cvar *Cvar_Make(const char *name, const char *value)
{
    // A missing or empty name yields no cvar. The script object then holds null, which is why each
    // property function below tests var before using it.
    if (!name || !name[0])
        return nullptr;
    // A null value means look up only: an existing cvar keeps its current value, and a new one
    // starts at "0". A value given for an existing cvar overwrites it. Only cvars registered here
    // get CVAR_SCRIPT.
    Cvar *var = Cvar_Find(name);
    if (!var)
        var = Cvar_Register(name, value ? value : "0", CVAR_SCRIPT);
    else if (value)
        Cvar_SetString(var, value);
    return var;
}

// Passes null as the value, so attaching to an existing cvar from a script does not reset it.
vm_cvar_struct::vm_cvar_struct(const char *name) : var(Cvar_Make(name, nullptr)) {}

// Unlike the form with the name alone, this one writes the value even when the cvar already
// exists.
vm_cvar_struct::vm_cvar_struct(const char *name, const char *value) : var(Cvar_Make(name, VM_Str(value))) {}

// The number form is bound once, formatting "%f": two forms with the same argument kinds would
// leave the choice to overload resolution.
vm_cvar_struct::vm_cvar_struct(const char *name, double value) : var(nullptr)
{
    char text[64];
    // Six decimals are written, so 0.5 becomes "0.500000". The text then takes the same route
    // through Cvar_Make as the string form.
    snprintf(text, sizeof(text), "%f", value);
    var = Cvar_Make(name, text);
}

static bool Cvar_GetModified(const vm_cvar_struct &c)
{
    return c.var && c.var->modified;
}

// Writes the flag straight into the cvar without touching its value, so a script can clear it
// after handling a change. Without a cvar the write is dropped.
static void Cvar_SetModified(vm_cvar_struct &c, bool modified)
{
    if (c.var)
        c.var->modified = modified;
}

static float Cvar_GetValueProp(const vm_cvar_struct &c)
{
    // An object without a cvar reads as 0, the same as a cvar whose value is 0, so a script cannot
    // tell them apart by this property.
    return c.var ? c.var->value : 0.0f;
}

// The number goes in as text through Cvar_SetString instead of straight into var->value, so the
// cvar code sees the change and the string form is not left behind.
static void Cvar_SetValueProp(vm_cvar_struct &c, float value)
{
    if (!c.var)
        return;
    // Large enough for any float: the biggest has 39 digits before the point, and the sign, the
    // point and six decimals make 47 characters.
    char text[64];
    snprintf(text, sizeof(text), "%f", value);
    Cvar_SetString(c.var, text);
}

static int Cvar_GetIntegerProp(const vm_cvar_struct &c)
{
    return c.var ? c.var->integer : 0;
}

// Takes a double, converts it with VM_ToInt and stores the decimal text, so a cvar set to 5 this
// way holds "5" and not "5.000000" as through the value property.
static void Cvar_SetIntegerProp(vm_cvar_struct &c, double value)
{
    if (!c.var)
        return;
    char text[32];
    snprintf(text, sizeof(text), "%d", VM_ToInt(value));
    Cvar_SetString(c.var, text);
}

static const char *Cvar_GetStringProp(const vm_cvar_struct &c)
{
    // Both a missing cvar and a missing string read as "", so the property hands luabind a valid
    // string pointer in each case.
    return c.var && c.var->string ? c.var->string : "";
}

static void Cvar_SetStringProp(vm_cvar_struct &c, const char *text)
{
    if (c.var)
        Cvar_SetString(c.var, VM_Str(text));
}

// world: every property is the WorldDesc field of the same name.

template <char *WorldDesc::*F> const char *World_GetString(const vm_world_struct &)
{
    // The field comes in as a template argument, so one body serves all string fields and each
    // instance still has the plain signature luabind binds. The object is ignored: all script
    // world objects share the one worldDesc.
    return worldDesc.*F;
}

template <char *WorldDesc::*F> void World_SetString(vm_world_struct &, const char *text)
{
    // The field owns its string, so the old one is released before the pointer is replaced. The
    // text must not be the field's own pointer, since it is copied only after the release.
    Mem_FreeString(&(worldDesc.*F));
    worldDesc.*F = Mem_CopyString(text);
}

template <float (WorldDesc::*F)[3]> vm_vector_struct World_GetVector(const vm_world_struct &)
{
    // The vector is built by value from the three floats. Changing x on the returned object
    // therefore alters a copy; a script must assign a whole vector back to the property to change
    // the world.
    return vm_vector_struct(worldDesc.*F);
}

template <float (WorldDesc::*F)[3]> void World_SetVector(vm_world_struct &, const vm_vector_struct &v)
{
    // Overwrites the three floats in place. Nothing is allocated or freed, unlike with the string
    // fields.
    v.CopyTo(worldDesc.*F);
}

static float World_GetHeight(const vm_world_struct &)
{
    return worldDesc.height;
}

static void World_SetHeight(vm_world_struct &, float height)
{
    worldDesc.height = height;
}

// Scripts count layers from 1.
static int World_GetDefaultLayer(const vm_world_struct &)
{
    // The stored index starts at 0, so a stored 0 reads as 1. World_SetDefaultLayer takes the 1
    // off again, and the two must change together.
    return worldDesc.defaultLayer + 1;
}

static void World_SetDefaultLayer(vm_world_struct &, double layer)
{
    // Layer 3 from a script is stored as 2. No range is checked here, so 0 is stored as -1.
    worldDesc.defaultLayer = VM_ToInt(layer) - 1;
}

static int World_GetLuminaryType(const vm_world_struct &)
{
    return worldDesc.luminaryType;
}

static void World_SetLuminaryType(vm_world_struct &, double type)
{
    // The field is written as one byte, so only the low eight bits survive: bits 0x101 are stored
    // as 1.
    worldDesc.luminaryType = (uint8_t)VM_ToBits(type);
}

static int World_GetLevelType(const vm_world_struct &)
{
    return worldDesc.levelType;
}

static void World_SetLevelType(vm_world_struct &, double type)
{
    // Stored as the whole converted int, without the narrowing to a byte that the luminary type
    // gets.
    worldDesc.levelType = VM_ToInt(type);
}

// globalvars: read at each access.

static const char *Global_LevelName(const vm_global_struct &)
{
    return gv.levelname;
}

static vm_vector_struct Global_LevelMins(const vm_global_struct &)
{
    // Returns a copy of the bounds, so a script that edits the vector does not move the level's
    // limits.
    return vm_vector_struct(gv.levelMins);
}

static vm_vector_struct Global_LevelMaxs(const vm_global_struct &)
{
    return vm_vector_struct(gv.levelMaxs);
}

static int Global_MaxActors(const vm_global_struct &)
{
    return gv.maxActors;
}

static float Global_Time(const vm_global_struct &)
{
    return gv.time;
}

static float Global_FrameTime(const vm_global_struct &)
{
    return gv.frametime;
}

static float Global_TimeScale(const vm_global_struct &)
{
    return gv.timeScale;
}

static double Global_TickCount(const vm_global_struct &)
{
    // Asks Sys_GetTime at the call instead of reading gv like the other properties. A double holds
    // whole numbers exactly up to 2^53, where a float stops at 2^24.
    return (double)Sys_GetTime();
}

// Needs a state on which luabind::open has run, as VM_OpenBinding does. Each object created from
// the world or globalvars class is only a handle onto shared engine data.
void VM_BindClasses(lua_State *L)
{
    using namespace luabind;
    typedef vm_vector_struct V;
    typedef vm_world_struct W;
    typedef vm_global_struct G;
    // A module without a name puts the classes in the global table. Operators are bound with the
    // vector on the left, so v * 2 works and 2 * v is not registered. The globalvars properties
    // have no setter and are therefore read-only to scripts. A new WorldDesc string or vector
    // field needs only a property line with the matching template pair.
    module(L)[class_<vm_cvar_struct>("cvar")
                  .def(constructor<const char *>())
                  .def(constructor<const char *, const char *>())
                  .def(constructor<const char *, double>())
                  .property("modified", &Cvar_GetModified, &Cvar_SetModified)
                  .property("value", &Cvar_GetValueProp, &Cvar_SetValueProp)
                  .property("integer", &Cvar_GetIntegerProp, &Cvar_SetIntegerProp)
                  .property("string", &Cvar_GetStringProp, &Cvar_SetStringProp),
              class_<V>("vector")
                  .def(constructor<>())
                  .def(constructor<float>())
                  .def(constructor<float, float, float>())
                  .def(constructor<const V &>())
                  .def_readwrite("x", &V::x)
                  .def_readwrite("y", &V::y)
                  .def_readwrite("z", &V::z)
                  .def(const_self + float())
                  .def(const_self + other<const V &>())
                  .def(const_self - float())
                  .def(const_self - other<const V &>())
                  .def(const_self * float())
                  .def(const_self / float())
                  .def(const_self == other<const V &>())
                  .def(tostring(const_self))
                  .def("length", &Vec_Length)
                  .def("length2d", &Vec_Length2D)
                  .def("normalize", &Vec_Normalize)
                  .def("dot", &Vec_Dot)
                  .def("cross", &Vec_Cross),
              class_<W>("world")
                  .def(constructor<>())
                  .property("landscape", &World_GetString<&WorldDesc::landscape>,
                            &World_SetString<&WorldDesc::landscape>)
                  .property("texture1", &World_GetString<&WorldDesc::texture1>, &World_SetString<&WorldDesc::texture1>)
                  .property("texture2", &World_GetString<&WorldDesc::texture2>, &World_SetString<&WorldDesc::texture2>)
                  .property("texture3", &World_GetString<&WorldDesc::texture3>, &World_SetString<&WorldDesc::texture3>)
                  .property("detailmap1", &World_GetString<&WorldDesc::detailmap1>,
                            &World_SetString<&WorldDesc::detailmap1>)
                  .property("detailmap2", &World_GetString<&WorldDesc::detailmap2>,
                            &World_SetString<&WorldDesc::detailmap2>)
                  .property("detailmap3", &World_GetString<&WorldDesc::detailmap3>,
                            &World_SetString<&WorldDesc::detailmap3>)
                  .property("water1", &World_GetString<&WorldDesc::water1>, &World_SetString<&WorldDesc::water1>)
                  .property("water2", &World_GetString<&WorldDesc::water2>, &World_SetString<&WorldDesc::water2>)
                  .property("skyname", &World_GetString<&WorldDesc::skyname>, &World_SetString<&WorldDesc::skyname>)
                  .property("levelTitle", &World_GetString<&WorldDesc::levelTitle>,
                            &World_SetString<&WorldDesc::levelTitle>)
                  .property("height", &World_GetHeight, &World_SetHeight)
                  .property("defaultLayer", &World_GetDefaultLayer, &World_SetDefaultLayer)
                  .property("skyRotation", &World_GetVector<&WorldDesc::skyRotation>,
                            &World_SetVector<&WorldDesc::skyRotation>)
                  .property("skyAngle", &World_GetVector<&WorldDesc::skyAngle>, &World_SetVector<&WorldDesc::skyAngle>)
                  .property("waterScroll", &World_GetVector<&WorldDesc::waterScroll>,
                            &World_SetVector<&WorldDesc::waterScroll>)
                  .property("waterColor", &World_GetVector<&WorldDesc::waterColor>,
                            &World_SetVector<&WorldDesc::waterColor>)
                  .property("lightOrigin", &World_GetVector<&WorldDesc::lightOrigin>,
                            &World_SetVector<&WorldDesc::lightOrigin>)
                  .property("lightAmbient", &World_GetVector<&WorldDesc::lightAmbient>,
                            &World_SetVector<&WorldDesc::lightAmbient>)
                  .property("lightLuminary", &World_GetVector<&WorldDesc::lightLuminary>,
                            &World_SetVector<&WorldDesc::lightLuminary>)
                  .property("lightDiffuse", &World_GetVector<&WorldDesc::lightDiffuse>,
                            &World_SetVector<&WorldDesc::lightDiffuse>)
                  .property("luminaryType", &World_GetLuminaryType, &World_SetLuminaryType)
                  .property("levelType", &World_GetLevelType, &World_SetLevelType),
              class_<G>("globalvars")
                  .def(constructor<>())
                  .property("levelname", &Global_LevelName)
                  .property("levelMins", &Global_LevelMins)
                  .property("levelMaxs", &Global_LevelMaxs)
                  .property("maxActors", &Global_MaxActors)
                  .property("time", &Global_Time)
                  .property("frametime", &Global_FrameTime)
                  .property("timeScale", &Global_TimeScale)
                  .property("tickCount", &Global_TickCount)];
}
