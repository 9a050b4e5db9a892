// GPU programs: the pathway chosen by the hardware class, loading of the
// programs under "glprogs/" (ARB vertex and fragment programs, ATI fragment
// shaders, register-combiner display lists), binding with their local
// parameters, and the extension test the register-combiner compiler asks.
#pragma once
#include <cstdint>

// 0 none, 1 Radeon (ATI fragment shader), 2 GeForce (register combiners), 3
// common (ARB)
extern uint8_t r_shaderPathway;

void R_SetShaderPathway(uint8_t pathway);
bool R_HasExtension(const char *name);
void RE_LoadPrograms();
void R_FreePrograms();

// A handle is the GL name of the program, shader or display list; 0 is none,
// and every bind and free does nothing for it.
uint32_t R_LoadVertexProgram(const char *name);
uint32_t R_LoadFragmentProgram(const char *name);
void R_FreeVertexProgram(uint32_t *handle);
void R_FreeFragmentProgram(uint32_t *handle);

// Parameters are four floats each, or NULL to leave that local parameter as it
// is.
void R_BindVertexProgram2(uint32_t handle, const float *p0, const float *p1);
void R_BindVertexProgram3(uint32_t handle, const float *p0, const float *p1, const float *p2);
void R_BindVertexProgram4(uint32_t handle, const float *p0, const float *p1, const float *p2, const float *p3);
void R_UnbindVertexProgram(uint32_t handle);
void R_BindFragmentProgram(uint32_t handle, const float *c0, const float *c1);
void R_UnbindFragmentProgram(uint32_t handle);

// A technique's programs as one table: each slot's handle is loaded or freed by
// its name.
struct rProgramSlot_t {
    const char *name;
    bool fragment;
    uint32_t *handle;
};
void R_LoadProgramSlots(const rProgramSlot_t *slots, int count);
void R_FreeProgramSlots(const rProgramSlot_t *slots, int count);
