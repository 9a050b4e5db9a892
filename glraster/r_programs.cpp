// GPU programs: the pathway and the extension test are built; the rest is not built yet.
#include "r_programs.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_main.h"

uint8_t r_shaderPathway;

void R_SetShaderPathway(uint8_t pathway)
{
    static const char *const names[4] = {"N/A", "Radeon pathway (1.4)", "GeForce pathway (1.4)",
                                         "common pathway (2.0)"};
    r_shaderPathway = pathway;
    ri.Con_Printf("Shaders: %s\n", names[pathway & 3]);
    if (pathway == 1 || pathway == 2)
        GL_GenerateNormalizationCubemap(32);
}

bool R_HasExtension(const char *name)
{
    return R_ExtensionListed(glConfig.extensions, name);
}

// Not built yet: no program is loaded, so every technique draws without one.
void RE_LoadPrograms() {}

void R_FreePrograms() {}
