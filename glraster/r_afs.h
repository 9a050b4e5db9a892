// The "!!AFS1.0" fragment-shader text: a tokenizer and parser that define the
// bound ATI fragment shader through a table of entry points, so a test can
// record the calls.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

struct afsProcs_t {
    PFNGLBEGINFRAGMENTSHADERATIPROC BeginFragmentShader;
    PFNGLENDFRAGMENTSHADERATIPROC EndFragmentShader;
    PFNGLPASSTEXCOORDATIPROC PassTexCoord;
    PFNGLSAMPLEMAPATIPROC SampleMap;
    PFNGLCOLORFRAGMENTOP1ATIPROC ColorFragmentOp1;
    PFNGLCOLORFRAGMENTOP2ATIPROC ColorFragmentOp2;
    PFNGLCOLORFRAGMENTOP3ATIPROC ColorFragmentOp3;
    PFNGLALPHAFRAGMENTOP1ATIPROC AlphaFragmentOp1;
    PFNGLALPHAFRAGMENTOP2ATIPROC AlphaFragmentOp2;
    PFNGLALPHAFRAGMENTOP3ATIPROC AlphaFragmentOp3;
    PFNGLSETFRAGMENTSHADERCONSTANTATIPROC SetFragmentShaderConstant;
    void (*GetIntegerv)(GLenum pname, GLint *value);
    GLenum (*GetError)();
};
// What AFS_ParseShader calls; AFS_UseDriverProcs points it at the driver's
// entry points.
extern afsProcs_t afsProcs;
void AFS_UseDriverProcs();

// Defines the bound shader from `text` (begun after the header, ended at the
// end or the first error). Returns the number of errors; AFS_GetErrorText holds
// them, one line each.
int AFS_ParseShader(const char *text);
const char *AFS_GetErrorText();
