// What the script VM's own files share: the value types bound to scripts and the binders.
// No binding-library header here, so the core compiles without it.
#pragma once
#include <cstddef>
#include <cstdint>

struct Cvar;
struct Edict;
struct lua_State;

// Scripts hand numbers as doubles; integers are taken truncated toward zero, clamped to int.
int VM_ToInt(double value);
// The low 32 bits of the integer part (flag words, bit helpers).
uint32_t VM_ToBits(double value);
// text with its first integer placeholder ("%d", "%i", flags and width allowed) replaced by n;
// the text is never used as a format.
void VM_FormatInteger(char *out, size_t size, const char *text, int n);
// A nil text from a script is used as "".
inline const char *VM_Str(const char *text)
{
    return text ? text : "";
}

struct vm_vector_struct {
    float x, y, z;
    vm_vector_struct() : x(0), y(0), z(0) {}
    explicit vm_vector_struct(float f) : x(f), y(f), z(f) {}
    vm_vector_struct(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit vm_vector_struct(const float v[3]) : x(v[0]), y(v[1]), z(v[2]) {}
    void CopyTo(float v[3]) const
    {
        v[0] = x;
        v[1] = y;
        v[2] = z;
    }
};

struct vm_actor_struct {
    Edict *edict;
    bool invalid;
    vm_actor_struct();
    // actor(n): n <= 0 is invalid; a number with no edict is a fatal script error.
    explicit vm_actor_struct(double number);
    vm_actor_struct(const vm_actor_struct &other);
    vm_actor_struct &operator=(const vm_actor_struct &other) = default;
};
// NULL, or an edict with a negative index, gives an invalid actor.
vm_actor_struct VM_ActorFromEdict(Edict *e);
// The actor's edict, NULL for an invalid one.
inline Edict *VM_ActorEdict(const vm_actor_struct &a)
{
    return a.invalid ? nullptr : a.edict;
}

struct vm_cvar_struct {
    Cvar *var; // NULL when none could be made (an empty name)
    // A missing variable is registered with flag bits CVAR_SCRIPT and "0" or the value; an
    // existing one is given the value.
    explicit vm_cvar_struct(const char *name);
    vm_cvar_struct(const char *name, const char *value);
    vm_cvar_struct(const char *name, double value);
};

struct vm_global_struct {};
struct vm_world_struct {};

// Registration into the state, in the order VM_Init calls them.
void VM_BindFlags(lua_State *L);
void VM_BindActor(lua_State *L);
void VM_BindClasses(lua_State *L); // cvar, vector, world, globalvars
void VM_BindFunctions(lua_State *L);
// luabind's own set-up and its translation of engine exceptions; before the binders.
void VM_OpenBinding(lua_State *L);
