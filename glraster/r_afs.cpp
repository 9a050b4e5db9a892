// The "!!AFS1.0" fragment-shader text, parsed into ATI fragment-shader calls.
#include "r_afs.h"
#include "gl_extensions.h"
#include <GL/glu.h>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

enum {
    // The size includes the terminating zero, so a token keeps at most 1023 characters.
    // AFS_NextToken drops the excess but still reads past it.
    AFS_MAX_TOKEN = 1024,
    AFS_MAX_ERROR_TEXT = 4096,
    // The extension accepts two passes; a third is refused here rather than by
    // the driver.
    AFS_MAX_PASSES = 2,
    // Colour and alpha instructions draw on the same budget, so a pass holds up to eight pairs and
    // the 17th instruction is refused.
    AFS_MAX_SLOTS = 16,
};

afsProcs_t afsProcs;

// State of the parse in progress, shared by the tokenizer and the parser functions and wiped when
// AFS_ParseShader starts. Only one token is held at a time, so whatever a caller needs from it
// must be taken before the next AFS_NextToken. As a single static object it allows one parse at a
// time.
static struct {
    const char *cursor;
    char token[AFS_MAX_TOKEN];
    int line;
    // The line on which the current token starts, quoted in messages; `line` may already be
    // further on when a quoted token spans lines.
    int tokenLine;
    // Counts from 0 and is -1 until the first "{".
    int pass;
    int passInstructions;
    int totalInstructions;
    // True when the next general instruction defines the colour half of a pair, false for the
    // alpha half.
    bool colorTurn;
    // Set by the first general instruction of a pass, NOP included; from then on AFS_Sampling
    // refuses its opcodes.
    bool generalSeen;
    // This count and the next two are the driver's limits; a valid index runs from 0 to the count
    // minus 1.
    int numRegisters;
    int numConstants;
    int numTextureUnits;
    char errors[AFS_MAX_ERROR_TEXT];
    // Excludes the terminating zero and stays at or below sizeof(errors) - 1.
    size_t errorLength;
    int errorCount;
} afs;

static void AFS_DriverGetIntegerv(GLenum pname, GLint *value)
{
    glGetIntegerv(pname, value);
}

static GLenum AFS_DriverGetError()
{
    return glGetError();
}

// Copies the pointers as they are at the time of the call, so glCaps must be filled first.
// AFS_ParseShader calls through the table without testing it, so the table must be set before any
// parse.
void AFS_UseDriverProcs()
{
    afsProcs.BeginFragmentShader = glCaps.glBeginFragmentShaderATI;
    afsProcs.EndFragmentShader = glCaps.glEndFragmentShaderATI;
    afsProcs.PassTexCoord = glCaps.glPassTexCoordATI;
    afsProcs.SampleMap = glCaps.glSampleMapATI;
    afsProcs.ColorFragmentOp1 = glCaps.glColorFragmentOp1ATI;
    afsProcs.ColorFragmentOp2 = glCaps.glColorFragmentOp2ATI;
    afsProcs.ColorFragmentOp3 = glCaps.glColorFragmentOp3ATI;
    afsProcs.AlphaFragmentOp1 = glCaps.glAlphaFragmentOp1ATI;
    afsProcs.AlphaFragmentOp2 = glCaps.glAlphaFragmentOp2ATI;
    afsProcs.AlphaFragmentOp3 = glCaps.glAlphaFragmentOp3ATI;
    afsProcs.SetFragmentShaderConstant = glCaps.glSetFragmentShaderConstantATI;
    afsProcs.GetIntegerv = AFS_DriverGetIntegerv;
    afsProcs.GetError = AFS_DriverGetError;
}

// Points into the parser's static state: the next AFS_ParseShader overwrites the text.
const char *AFS_GetErrorText()
{
    return afs.errors;
}

// Formats are the parser's own; tokens only ever reach them as %s arguments.
__attribute__((format(printf, 1, 2))) static void AFS_Error(const char *fmt, ...)
{
    // Leaves space for a token of full length plus the fixed wording around it.
    char message[AFS_MAX_TOKEN + 128];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof(message), fmt, ap);
    va_end(ap);
    // At least 1, because errorLength never reaches the size of the buffer; snprintf can therefore
    // always terminate the text.
    size_t room = sizeof(afs.errors) - afs.errorLength;
    int n = snprintf(afs.errors + afs.errorLength, room, "Error at line %d: %s\n", afs.tokenLine, message);
    // snprintf returns the length it wanted, not what it wrote. With 10 bytes of room and a
    // 40-character message only 9 characters land, so the length grows by 9.
    if (n > 0)
        afs.errorLength += (size_t)n < room ? (size_t)n : room - 1;
    // Counted even when the buffer is full, so the result of AFS_ParseShader does not depend on
    // how much text fitted.
    afs.errorCount++;
}

// Turns a pending OpenGL error into a parse error at the current token's line. Sampling and
// constant calls are not followed by this check, so an error they raise shows up at the next
// general instruction that makes a call, or after the shader is ended.
static bool AFS_CheckGLError()
{
    GLenum error = afsProcs.GetError();
    if (error == GL_NO_ERROR)
        return true;
    const char *text = (const char *)gluErrorString(error);
    if (text)
        AFS_Error("%s", text);
    else
        AFS_Error("GL error 0x%x", (unsigned)error);
    return false;
}

// The terminating zero also passes this test, so loops over separators must check for it first or
// they would run past the end of the text.
static bool AFS_IsSeparator(char c)
{
    return (unsigned char)c < 33 || c == ',' || c == ';';
}

static bool AFS_IsPunctuation(char c)
{
    // strchr also finds the terminating zero of its list, so without the test of `c` the end of
    // the text would count as punctuation.
    return c && strchr("{}()':", c);
}

// The next token into afs.token (cut to fit); false at the end of the text.
static bool AFS_NextToken()
{
    const char *p = afs.cursor;
    size_t n = 0;
    afs.token[0] = 0;
    // Repeats because separators and comments can follow each other in any order; it leaves only
    // at the start of a token or the end of the text.
    for (;;) {
        while (*p && AFS_IsSeparator(*p)) {
            if (*p == '\n')
                afs.line++;
            p++;
        }
        // Stops at the line break rather than after it, so that the separator loop counts the
        // line.
        if ((p[0] == '/' && p[1] == '/') || (p[0] == '\\' && p[1] == '\\')) {
            while (*p && *p != '\n')
                p++;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/')) {
                if (*p == '\n')
                    afs.line++;
                p++;
            }
            // A block comment that is never closed ends with the text, and there is nothing to
            // skip then.
            if (*p)
                p += 2;
        } else {
            break;
        }
    }
    afs.tokenLine = afs.line;
    if (!*p) {
        afs.cursor = p;
        return false;
    }
    // A quoted token keeps separators and punctuation and loses its quotes; it may be empty and
    // still counts as a token.
    if (*p == '"') {
        for (p++; *p && *p != '"'; p++) {
            if (*p == '\n')
                afs.line++;
            if (n < AFS_MAX_TOKEN - 1)
                afs.token[n++] = *p;
        }
        if (*p)
            p++;
    } else if (AFS_IsPunctuation(*p)) {
        // Punctuation is a token of its own even without spaces around it: "{TEX" gives "{" and
        // then "TEX".
        afs.token[n++] = *p++;
    } else {
        for (; *p && !AFS_IsSeparator(*p) && !AFS_IsPunctuation(*p); p++)
            if (n < AFS_MAX_TOKEN - 1)
                afs.token[n++] = *p;
    }
    afs.token[n] = 0;
    afs.cursor = p;
    return true;
}

// The next operand of a statement; the text ending there leaves the pass
// incomplete.
static bool AFS_Operand()
{
    if (AFS_NextToken())
        return true;
    AFS_Error("Shader stage incomplete");
    return false;
}

// The index written after a register's three letters: one decimal digit (the
// fifth character is the '.' of a mask or replication), -1 when there is none.
static int AFS_RegisterIndex(const char *name)
{
    return isdigit((unsigned char)name[3]) ? name[3] - '0' : -1;
}

static bool AFS_InRange(int index, int count)
{
    return index >= 0 && index < count;
}

// A register name (at most four characters) as a destination or a source.
static bool AFS_Register(const char *name, bool destination, const char *token, GLuint *reg)
{
    int index = AFS_RegisterIndex(name);
    if (!strncasecmp(name, "reg", 3)) {
        if (!AFS_InRange(index, afs.numRegisters)) {
            AFS_Error("Bad register index %d", index);
            return false;
        }
        *reg = GL_REG_0_ATI + (GLuint)index;
        return true;
    }
    if (!strncasecmp(name, "tex", 3)) {
        if (!AFS_InRange(index, afs.numTextureUnits)) {
            AFS_Error("Bad texture index %d", index);
            return false;
        }
        *reg = GL_TEXTURE0_ARB + (GLuint)index;
        return true;
    }
    if (!strncasecmp(name, "con", 3)) {
        if (!AFS_InRange(index, afs.numConstants)) {
            AFS_Error("Bad constant index %d", index);
            return false;
        }
        *reg = GL_CON_0_ATI + (GLuint)index;
        return true;
    }
    // The interpolated colours can only be read, so as a destination "col0" falls through to the
    // error below.
    if (!destination && !strncasecmp(name, "col", 3)) {
        if (!AFS_InRange(index, 2)) {
            AFS_Error("Bad color index %d", index);
            return false;
        }
        *reg = index ? GL_SECONDARY_INTERPOLATOR_ATI : GL_PRIMARY_COLOR_ARB;
        return true;
    }
    AFS_Error("Unrecognized %s register %s", destination ? "destination" : "source", token);
    return false;
}

// Splits "reg0.xyz" into the register part and what follows the '.', which must
// be the fifth character; false (reported with `message`) for a longer text
// without it.
static bool AFS_SplitRegister(const char *text, bool destination, char name[5], const char **after)
{
    size_t length = strlen(text);
    if (length > 4 && text[4] != '.') {
        if (destination)
            AFS_Error("Bad destination %s\n", afs.token);
        else
            AFS_Error("Bad source %s\n", afs.token);
        return false;
    }
    // "con3" gives the name "con3" and a null `after`; "reg0.rg" gives "reg0" and "rg"; "reg0."
    // gives "reg0" and an empty string, which callers can tell from null.
    size_t n = length < 4 ? length : 4;
    memcpy(name, text, n);
    name[n] = 0;
    *after = length > 4 ? text + 5 : nullptr;
    return true;
}

struct afsDest_t {
    GLuint reg;
    GLuint mask;
    GLuint mod;
};

// Reads the current token as a destination. `mod` comes from the opcode, whose token has already
// been replaced by this one.
static bool AFS_Destination(GLuint mod, afsDest_t *dst)
{
    char name[5];
    const char *mask;
    if (!AFS_SplitRegister(afs.token, true, name, &mask))
        return false;
    if (!AFS_Register(name, true, afs.token, &dst->reg))
        return false;
    dst->mod = mod;
    // No mask stays GL_NONE, which the colour operation takes as all of red, green and blue.
    // "reg0.rg" sets the red and green bits. Alpha instructions have the mask checked too, but
    // their calls take none.
    dst->mask = GL_NONE;
    if (mask) {
        if (!*mask) {
            AFS_Error("Bad destination %s\n", afs.token);
            return false;
        }
        for (const char *m = mask; *m; m++) {
            switch (tolower((unsigned char)*m)) {
            case 'r': dst->mask |= GL_RED_BIT_ATI; break;
            case 'g': dst->mask |= GL_GREEN_BIT_ATI; break;
            case 'b': dst->mask |= GL_BLUE_BIT_ATI; break;
            default:
                // A mask the colour operation cannot honour would silently write
                // everything.
                AFS_Error("Bad destination %s\n", afs.token);
                return false;
            }
        }
    }
    return true;
}

struct afsSource_t {
    GLuint reg;
    GLuint rep;
    GLuint mod;
};

// Peels the operand from the outside in: prefixes first, then the "-0.5" suffix, then the register
// and its replication. For example "2*reg0.a-0.5" becomes GL_REG_0_ATI with GL_ALPHA and the 2X
// and bias bits.
static bool AFS_Source(afsSource_t *src)
{
    const char *p = afs.token;
    src->mod = GL_NONE;
    src->rep = GL_NONE;
    // The complement "1-x" excludes the other modifiers. The test of the third character keeps a
    // plain "1" out of this branch.
    if (p[0] == '1' && p[1] == '-' && p[2]) {
        src->mod = GL_COMP_BIT_ATI;
        p += 2;
    } else {
        // "-" and "2*" are accepted in either order, each once; a repeated one is left in place
        // and fails as a register name.
        for (bool more = true; more;) {
            more = false;
            if (*p == '-' && !(src->mod & GL_NEGATE_BIT_ATI)) {
                src->mod |= GL_NEGATE_BIT_ATI;
                p++;
                more = true;
            } else if (p[0] == '2' && p[1] == '*' && !(src->mod & GL_2X_BIT_ATI)) {
                src->mod |= GL_2X_BIT_ATI;
                p += 2;
                more = true;
            }
        }
    }
    // A copy, because cutting the suffix must not alter afs.token, which the error messages print.
    char body[AFS_MAX_TOKEN];
    size_t length = strnlen(p, sizeof(body) - 1);
    memcpy(body, p, length);
    body[length] = 0;
    // Must go before the register is split: in "reg0-0.5" the fifth character is '-', which
    // AFS_SplitRegister would refuse.
    if (!(src->mod & GL_COMP_BIT_ATI) && length > 4 && !strcmp(body + length - 4, "-0.5")) {
        src->mod |= GL_BIAS_BIT_ATI;
        body[length - 4] = 0;
    }
    // The constants zero and one need no register lookup, and modifiers found above still apply:
    // "-1" is GL_ONE with the negate bit.
    if (body[0] == '0' || body[0] == '1') {
        src->reg = body[0] == '0' ? GL_ZERO : GL_ONE;
        return true;
    }
    char name[5];
    const char *rep;
    if (!AFS_SplitRegister(body, false, name, &rep))
        return false;
    if (!AFS_Register(name, false, afs.token, &src->reg))
        return false;
    if (rep) {
        static const struct {
            const char *name;
            GLuint rep;
        } reps[] = {{"rgb", GL_NONE}, {"r", GL_RED}, {"g", GL_GREEN}, {"b", GL_BLUE}, {"a", GL_ALPHA}};
        // The whole text after the '.' must match; "rgb" means no replication, the same as leaving
        // it out.
        for (const auto &r : reps)
            if (!strcasecmp(rep, r.name)) {
                src->rep = r.rep;
                return true;
            }
        AFS_Error("Unrecognized argument replication %s", rep);
        return false;
    }
    return true;
}

// PTC, PTP, TEX and TXP: texture coordinates passed or a map sampled, before
// any general instruction of the pass.
static bool AFS_Sampling(const char *opcode, bool sample, bool projective)
{
    if (afs.generalSeen) {
        AFS_Error("%s not allowed after general instructions", opcode);
        return false;
    }
    GLuint dst, coord;
    char name[5];
    const char *after;
    GLuint *regs[2] = {&dst, &coord};
    for (GLuint *reg : regs) {
        if (!AFS_Operand() || !AFS_SplitRegister(afs.token, false, name, &after) ||
            !AFS_Register(name, false, afs.token, reg))
            return false;
    }
    if (!AFS_Operand())
        return false;
    // The text names only STR or STQ; whether the division form is used follows from the opcode,
    // so "TXP reg0 tex0 STQ" passes GL_SWIZZLE_STQ_DQ_ATI.
    GLuint swizzle;
    if (!strcasecmp(afs.token, "STR"))
        swizzle = projective ? GL_SWIZZLE_STR_DR_ATI : GL_SWIZZLE_STR_ATI;
    else if (!strcasecmp(afs.token, "STQ"))
        swizzle = projective ? GL_SWIZZLE_STQ_DQ_ATI : GL_SWIZZLE_STQ_ATI;
    else {
        AFS_Error("Unrecognized swizzle %s (must be STR or STQ)", afs.token);
        return false;
    }
    if (sample)
        afsProcs.SampleMap(dst, coord, swizzle);
    else
        afsProcs.PassTexCoord(dst, coord, swizzle);
    return true;
}

// Collects the suffixes after the three-letter opcode, in any order: "MUL_2X_SAT" gives the 2X and
// saturate bits together.
static GLuint AFS_Modifiers(const char *opcode)
{
    static const struct {
        const char *upper, *lower;
        GLuint bit;
    } mods[] = {
        {"_SAT", "_sat", GL_SATURATE_BIT_ATI}, {"_2X", "_2x", GL_2X_BIT_ATI},
        {"_4X", "_4x", GL_4X_BIT_ATI},         {"_8X", "_8x", GL_8X_BIT_ATI},
        {"_HALF", "_half", GL_HALF_BIT_ATI},   {"_QUAT", "_quat", GL_QUARTER_BIT_ATI},
        {"_EIGH", "_eigh", GL_EIGHTH_BIT_ATI},
    };
    GLuint bits = GL_NONE;
    if (strlen(opcode) > 4)
        for (const auto &m : mods)
            if (strstr(opcode, m.upper) || strstr(opcode, m.lower))
                bits |= m.bit;
    return bits;
}

// Handles one arithmetic instruction or NOP. Instructions alternate between colour and alpha by
// position alone; the text carries no marker for it, so inserting or removing one swaps the role
// of all that follow in the pass.
static bool AFS_General()
{
    static const struct {
        const char *name;
        int sources;
        GLenum op;
    } ops[] = {
        {"MOV", 1, GL_MOV_ATI},  {"ADD", 2, GL_ADD_ATI},  {"SUB", 2, GL_SUB_ATI},      {"MUL", 2, GL_MUL_ATI},
        {"DP3", 2, GL_DOT3_ATI}, {"DP4", 2, GL_DOT4_ATI}, {"DP2", 3, GL_DOT2_ADD_ATI}, {"MAD", 3, GL_MAD_ATI},
        {"LRP", 3, GL_LERP_ATI}, {"CMP", 3, GL_CND_ATI},  {"CMZ", 3, GL_CND0_ATI},
    };
    bool nop = !strcasecmp(afs.token, "NOP");
    int found = -1;
    // Only the first three letters are compared, which lets suffixed opcodes such as "ADD_SAT"
    // match.
    for (int i = 0; !nop && i < (int)(sizeof(ops) / sizeof(ops[0])); i++)
        if (!strncasecmp(afs.token, ops[i].name, 3))
            found = i;
    if (!nop && found < 0) {
        AFS_Error("Unrecognized instruction %s", afs.token);
        return false;
    }

    afs.generalSeen = true;
    afs.passInstructions++;
    afs.totalInstructions++;
    if (afs.passInstructions > AFS_MAX_SLOTS) {
        AFS_Error("Too many instructions in pass (%d)\n", afs.passInstructions);
        return false;
    }
    bool color = afs.colorTurn;
    // Flipped before NOP returns, so a NOP fills its half of the pair: "NOP" followed by "MOV reg0
    // tex0" defines an alpha operation.
    afs.colorTurn = !afs.colorTurn;
    if (nop)
        return true;

    afsDest_t dst;
    afsSource_t src[3];
    // Has to be read here, since the first AFS_Operand below overwrites the opcode token.
    GLuint mod = AFS_Modifiers(afs.token);
    if (!AFS_Operand() || !AFS_Destination(mod, &dst))
        return false;
    for (int i = 0; i < ops[found].sources; i++)
        if (!AFS_Operand() || !AFS_Source(&src[i]))
            return false;

    GLenum op = ops[found].op;
    // Combines operand count and turn into one case: two sources on a colour turn give 4, on an
    // alpha turn 5. Even cases are colour calls and carry the mask.
    switch (ops[found].sources * 2 + (color ? 0 : 1)) {
    case 2: afsProcs.ColorFragmentOp1(op, dst.reg, dst.mask, dst.mod, src[0].reg, src[0].rep, src[0].mod); break;
    case 3: afsProcs.AlphaFragmentOp1(op, dst.reg, dst.mod, src[0].reg, src[0].rep, src[0].mod); break;
    case 4:
        afsProcs.ColorFragmentOp2(op, dst.reg, dst.mask, dst.mod, src[0].reg, src[0].rep, src[0].mod, src[1].reg,
                                  src[1].rep, src[1].mod);
        break;
    case 5:
        afsProcs.AlphaFragmentOp2(op, dst.reg, dst.mod, src[0].reg, src[0].rep, src[0].mod, src[1].reg, src[1].rep,
                                  src[1].mod);
        break;
    case 6:
        afsProcs.ColorFragmentOp3(op, dst.reg, dst.mask, dst.mod, src[0].reg, src[0].rep, src[0].mod, src[1].reg,
                                  src[1].rep, src[1].mod, src[2].reg, src[2].rep, src[2].mod);
        break;
    default:
        afsProcs.AlphaFragmentOp3(op, dst.reg, dst.mod, src[0].reg, src[0].rep, src[0].mod, src[1].reg, src[1].rep,
                                  src[1].mod, src[2].reg, src[2].rep, src[2].mod);
        break;
    }
    return AFS_CheckGLError();
}

// Sampling opcodes must match in full and use no instruction slot; everything else goes to
// AFS_General, which also reports unknown words.
static bool AFS_Statement()
{
    static const struct {
        const char *name;
        bool sample, projective;
    } sampling[] = {{"PTC", false, false}, {"PTP", false, true}, {"TEX", true, false}, {"TXP", true, true}};
    for (const auto &s : sampling)
        if (!strcasecmp(afs.token, s.name))
            return AFS_Sampling(s.name, s.sample, s.projective);
    return AFS_General();
}

// One "{ ... }"; false when the parse ends here.
static bool AFS_Pass()
{
    // Incremented first, so the two accepted passes are 0 and 1 and a third is reported as 2.
    afs.pass++;
    if (afs.pass >= AFS_MAX_PASSES) {
        AFS_Error("Too many passes (%d)", afs.pass);
        return false;
    }
    afs.passInstructions = 0;
    // Each pass starts a fresh pair with colour, even if the previous one ended on a colour
    // instruction.
    afs.colorTurn = true;
    afs.generalSeen = false;
    for (;;) {
        if (!AFS_Operand())
            return false;
        if (!strcmp(afs.token, "}"))
            return true;
        if (!AFS_Statement()) {
            // Adds to the message the statement has already left, so one bad statement counts as
            // two errors.
            AFS_Error("error in pass %d", afs.pass);
            return false;
        }
    }
}

static bool AFS_Constant()
{
    // The digits follow "CONST" directly, so "CONST2" gives 2. The caller has matched five
    // letters, so reading the sixth character stays inside the token.
    int index = isdigit((unsigned char)afs.token[5]) ? atoi(afs.token + 5) : -1;
    if (!AFS_InRange(index, afs.numConstants)) {
        AFS_Error("Bad constant index %d", index);
        return false;
    }
    GLfloat value[4];
    for (GLfloat &v : value) {
        AFS_NextToken();
        v = (GLfloat)atof(afs.token);
    }
    afsProcs.SetFragmentShaderConstant(GL_CON_0_ATI + (GLuint)index, value);
    return true;
}

// Works in a single sweep: each statement is sent to the driver as soon as it is parsed, so a text
// that fails midway leaves the calls before the error already made.
int AFS_ParseShader(const char *text)
{
    // Also zeroes the three limits, so a query that writes nothing leaves a count of 0 and every
    // index of that kind is refused.
    memset(&afs, 0, sizeof(afs));
    afs.cursor = text ? text : "";
    afs.line = 1;
    afs.tokenLine = 1;
    afs.pass = -1;
    afsProcs.GetIntegerv(GL_NUM_FRAGMENT_REGISTERS_ATI, &afs.numRegisters);
    afsProcs.GetIntegerv(GL_NUM_FRAGMENT_CONSTANTS_ATI, &afs.numConstants);
    afsProcs.GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &afs.numTextureUnits);

    if (!AFS_NextToken()) {
        AFS_Error("Shader is empty");
        return afs.errorCount;
    }
    // Both early returns come before BeginFragmentShader, so there is no definition to end on
    // those paths.
    if (strncmp(afs.token, "!!AFS1.0", 8)) {
        AFS_Error("!!AFS1.0 expected");
        return afs.errorCount;
    }
    afsProcs.BeginFragmentShader();
    while (AFS_NextToken()) {
        bool ok;
        if (!strcmp(afs.token, "{"))
            ok = AFS_Pass();
        else if (!strncasecmp(afs.token, "CONST", 5))
            ok = AFS_Constant();
        else {
            AFS_Error("Unexpected symbol %s", afs.token);
            ok = false;
        }
        if (!ok)
            break;
    }
    // Reached after an error as well, so a definition that was begun is always ended.
    afsProcs.EndFragmentShader();
    AFS_CheckGLError();
    return afs.errorCount;
}
