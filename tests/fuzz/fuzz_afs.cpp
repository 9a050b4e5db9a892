// The "!!AFS1.0" fragment-shader text: tokenizer and parser, with the ATI entry points
// replaced by ones that only check what they are given.
#include "fuzz_support.h"
#include "r_afs.h"
#include <string>

// Feeds fuzz input to AFS_ParseShader with every entry point in afsProcs replaced by a local stub,
// so no stub calls a driver. The table is filled before the parser runs, and most stubs ignore
// their arguments.
static void APIENTRY NoArgs() {}
static void APIENTRY Pass(GLuint, GLuint, GLenum) {}
static void APIENTRY Op1(GLenum, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint) {}
static void APIENTRY Op2(GLenum, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint) {}
static void APIENTRY Op3(GLenum, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint,
                         GLuint, GLuint) {}
static void APIENTRY AOp1(GLenum, GLuint, GLuint, GLuint, GLuint, GLuint) {}
static void APIENTRY AOp2(GLenum, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint) {}
static void APIENTRY AOp3(GLenum, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint, GLuint,
                          GLuint) {}
static void APIENTRY Constant(GLuint, const GLfloat *value)
{
    // volatile keeps the four reads from being optimised away, so a memory checker can notice an
    // array that is too short.
    volatile float sum = value[0] + value[1] + value[2] + value[3];
    (void)sum;
}
static void GetIntegerv(GLenum, GLint *value)
{
    *value = 8;
}
static GLenum GetError()
{
    // Zero is GL_NO_ERROR, so the parser never sees a GL failure from here.
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    afsProcs.BeginFragmentShader = NoArgs;
    afsProcs.EndFragmentShader = NoArgs;
    afsProcs.PassTexCoord = Pass;
    afsProcs.SampleMap = Pass;
    afsProcs.ColorFragmentOp1 = Op1;
    afsProcs.ColorFragmentOp2 = Op2;
    afsProcs.ColorFragmentOp3 = Op3;
    afsProcs.AlphaFragmentOp1 = AOp1;
    afsProcs.AlphaFragmentOp2 = AOp2;
    afsProcs.AlphaFragmentOp3 = AOp3;
    afsProcs.SetFragmentShaderConstant = Constant;
    afsProcs.GetIntegerv = GetIntegerv;
    afsProcs.GetError = GetError;
    // The copy adds the terminator the raw input lacks; a zero byte inside the input ends the text
    // early.
    std::string text(reinterpret_cast<const char *>(data), size);
    AFS_ParseShader(text.c_str());
    (void)AFS_GetErrorText();
    return 0;
}
