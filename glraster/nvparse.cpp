// The register-combiner and texture-shader compiler stand-in: it runs the extension checks
// the loader relies on and, since it builds no state, always ends with an error.
#include "nvparse.h"
#include "r_programs.h"
#include <cstring>

enum { NVP_MAX_ERRORS = 8 };

static const char *nvp_errors[NVP_MAX_ERRORS + 1];
static int nvp_errorCount;
static int nvp_textureShaderChecked; // 0 not yet, 1 present, -1 absent

static void NVP_ClearErrors()
{
    nvp_errorCount = 0;
    nvp_errors[0] = nullptr;
}

static void NVP_Error(const char *text)
{
    if (nvp_errorCount < NVP_MAX_ERRORS) {
        nvp_errors[nvp_errorCount++] = text;
        nvp_errors[nvp_errorCount] = nullptr;
    }
}

void NVP_Parse(const char *text)
{
    NVP_ClearErrors();
    if (!text) {
        NVP_Error("no text\n");
        return;
    }
    if (!strncmp(text, "!!RC1.0", 7)) {
        // The answer for the second version is asked and not used.
        R_HasExtension("GL_NV_register_combiners2");
        if (!R_HasExtension("GL_NV_register_combiners")) {
            NVP_Error("unable to initialize GL_NV_register_combiners\n");
            return;
        }
        NVP_ClearErrors();
        NVP_Error("register combiners cannot be compiled on this platform\n");
        return;
    }
    if (!strncmp(text, "!!TS1.0", 7)) {
        if (!nvp_textureShaderChecked)
            nvp_textureShaderChecked =
                R_HasExtension("GL_NV_texture_shader") && R_HasExtension("GL_ARB_multitexture") ? 1 : -1;
        if (nvp_textureShaderChecked < 0) {
            NVP_Error("unable to initialize GL_NV_texture_shader\n");
            return;
        }
        NVP_ClearErrors();
        NVP_Error("texture shaders cannot be compiled on this platform\n");
        return;
    }
    NVP_Error("unknown program text: it must begin with !!RC1.0 or !!TS1.0\n");
}

const char *const *NVP_GetErrors()
{
    return nvp_errors;
}
