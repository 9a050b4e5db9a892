// GPU programs: the "!!AFS1.0" parser against a recording entry-point table,
// and the real loaders on the offscreen driver with the sample game's
// "glprogs/" and broken texts.
#include "filesystem.h"
#include "fscallbacks.h"
#include "gl_extensions.h"
#include "gl_platform.h"
#include "r_afs.h"
#include "r_bloom.h"
#include "r_main.h"
#include "r_model.h"
#include "r_programs.h"
#include "r_world.h"
#include "renderer_host.h"
#include "support/testutil.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdarg>
#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

// ---- the parser, recorded ----

static std::vector<std::string> afsCalls;
// Error that the next RecGetError call hands to the parser. It works once: the call resets it to
// GL_NO_ERROR, so a test can make exactly one driver check fail.
static GLenum afsNextError;

// Turns a call into one comparable string: the kind, then each argument in hex after a space.
// Call("c1", {1, 16}) gives "c1 1 10". A 32-bit argument needs at most a space, eight digits and
// the terminator, ten bytes, so hex[16] cannot cut it.
static std::string Call(const char *kind,
                        std::initializer_list<unsigned> args) {
  std::string s = kind;
  char hex[16];
  for (unsigned a : args) {
    snprintf(hex, sizeof(hex), " %x", a);
    s += hex;
  }
  return s;
}

// The Rec functions stand in for the driver's entry points. They append to afsCalls in call order
// and draw nothing, so the parser can be tested without a GL context.
static void RecBegin() { afsCalls.push_back("begin"); }
static void RecEnd() { afsCalls.push_back("end"); }
static void RecPass(GLuint dst, GLuint coord, GLenum swizzle) {
  afsCalls.push_back(Call("pass", {dst, coord, swizzle}));
}
static void RecSample(GLuint dst, GLuint interp, GLenum swizzle) {
  afsCalls.push_back(Call("sample", {dst, interp, swizzle}));
}
// Colour operations carry a write mask (dm here is the destination modifier, m the mask) and then
// one triple per source: register, channel replication, modifier. The alpha recorders further down
// have the same layout without the mask, so the two kinds of string differ in length.
static void RecC1(GLenum op, GLuint d, GLuint m, GLuint dm, GLuint a1,
                  GLuint r1, GLuint m1) {
  afsCalls.push_back(Call("c1", {op, d, m, dm, a1, r1, m1}));
}
static void RecC2(GLenum op, GLuint d, GLuint m, GLuint dm, GLuint a1,
                  GLuint r1, GLuint m1, GLuint a2, GLuint r2, GLuint m2) {
  afsCalls.push_back(Call("c2", {op, d, m, dm, a1, r1, m1, a2, r2, m2}));
}
static void RecC3(GLenum op, GLuint d, GLuint m, GLuint dm, GLuint a1,
                  GLuint r1, GLuint m1, GLuint a2, GLuint r2, GLuint m2,
                  GLuint a3, GLuint r3, GLuint m3) {
  afsCalls.push_back(
      Call("c3", {op, d, m, dm, a1, r1, m1, a2, r2, m2, a3, r3, m3}));
}
static void RecA1(GLenum op, GLuint d, GLuint dm, GLuint a1, GLuint r1,
                  GLuint m1) {
  afsCalls.push_back(Call("a1", {op, d, dm, a1, r1, m1}));
}
static void RecA2(GLenum op, GLuint d, GLuint dm, GLuint a1, GLuint r1,
                  GLuint m1, GLuint a2, GLuint r2, GLuint m2) {
  afsCalls.push_back(Call("a2", {op, d, dm, a1, r1, m1, a2, r2, m2}));
}
static void RecA3(GLenum op, GLuint d, GLuint dm, GLuint a1, GLuint r1,
                  GLuint m1, GLuint a2, GLuint r2, GLuint m2, GLuint a3,
                  GLuint r3, GLuint m3) {
  afsCalls.push_back(
      Call("a3", {op, d, dm, a1, r1, m1, a2, r2, m2, a3, r3, m3}));
}
static void RecConstant(GLuint dst, const GLfloat *v) {
  char text[128];
  // The destination is in hex like the other recorders, but the values use %g, so 0.5 and 1 appear
  // as "0.5" and "1" and the expected strings can be written by hand.
  snprintf(text, sizeof(text), "const %x %g %g %g %g", dst, v[0], v[1], v[2],
           v[3]);
  afsCalls.push_back(text);
}
// A card with 6 registers, 8 constants and 6 texture units.
static void RecGetIntegerv(GLenum pname, GLint *value) {
  *value = pname == GL_NUM_FRAGMENT_REGISTERS_ATI   ? 6
           : pname == GL_NUM_FRAGMENT_CONSTANTS_ATI ? 8
                                                    : 6;
}
// Read and reset, as glGetError does. Without the reset one injected error would be seen again at
// each later check, and the error count in the tests would change.
static GLenum RecGetError() {
  GLenum e = afsNextError;
  afsNextError = GL_NO_ERROR;
  return e;
}

// Points the parser's global entry-point table at the recorders. The table is filled by position,
// so this order must follow the field order of the struct. Both globals are reset as well, since
// they outlive a single test.
struct AfsParser : ::testing::Test {
  void SetUp() override {
    afsCalls.clear();
    afsNextError = GL_NO_ERROR;
    afsProcs = {RecBegin,    RecEnd,         RecPass,    RecSample, RecC1,
                RecC2,       RecC3,          RecA1,      RecA2,     RecA3,
                RecConstant, RecGetIntegerv, RecGetError};
  }
};

// B and E are compared with std::string elements, so the comparison is by content and not by
// pointer.
static const char *const B = "begin";
static const char *const E = "end";

// Each text must yield exactly this list of calls. General instructions take colour and alpha
// turns: in the long case MOV is recorded as c1, ADD as a2, NOP uses up the colour turn without a
// call, and MAD therefore lands on alpha as a3, where its ".B" mask has no argument to go to. A
// new pass makes no call of its own.
TEST_F(AfsParser, TextsBecomeTheseCalls) {
  const unsigned R0 = GL_REG_0_ATI, R1 = GL_REG_1_ATI, R2 = GL_REG_2_ATI,
                 R3 = GL_REG_3_ATI;
  // GL_NONE is 0 and fills each unused argument: no write mask, no replication, no modifier.
  const unsigned N = GL_NONE;
  struct Case {
    const char *text;
    std::vector<std::string> calls;
  } cases[] = {
      {"!!AFS1.0\nCONST0 0.5 1 0 0.25", {B, "const 8941 0.5 1 0 0.25", E}},
      {"!!AFS1.0 const7 -1, 2; 3 4", {B, "const 8948 -1 2 3 4", E}},
      // saturate and double, red and green written, complement of constant 1's
      // alpha
      {"!!AFS1.0 { MUL_sat_2x reg0.rg, reg1, 1-con1.a }",
       {B,
        Call("c2", {GL_MUL_ATI, R0, GL_RED_BIT_ATI | GL_GREEN_BIT_ATI,
                    GL_SATURATE_BIT_ATI | GL_2X_BIT_ATI, R1, N, N, GL_CON_1_ATI,
                    GL_ALPHA, GL_COMP_BIT_ATI}),
        E}},
      // sampling forms, then colour and alpha turns; NOP keeps its slot
      {"!!AFS1.0\n{\n TEX reg0, tex0, STR\n TXP reg1, tex1, stq\n PTC reg2, "
       "tex2, STQ\n PTP reg3, tex3, STR\n"
       " MOV reg0, -2*reg1.b\n ADD_4X reg0, col0, col1.rgb\n NOP\n MAD reg2.B, "
       "0, 1, 2*reg2-0.5\n}",
       {B, Call("sample", {R0, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ATI}),
        Call("sample", {R1, GL_TEXTURE1_ARB, GL_SWIZZLE_STQ_DQ_ATI}),
        Call("pass", {R2, GL_TEXTURE2_ARB, GL_SWIZZLE_STQ_ATI}),
        Call("pass", {R3, GL_TEXTURE3_ARB, GL_SWIZZLE_STR_DR_ATI}),
        Call("c1", {GL_MOV_ATI, R0, N, N, R1, GL_BLUE,
                    GL_NEGATE_BIT_ATI | GL_2X_BIT_ATI}),
        Call("a2", {GL_ADD_ATI, R0, GL_4X_BIT_ATI, GL_PRIMARY_COLOR_ARB, N, N,
                    GL_SECONDARY_INTERPOLATOR_ATI, N, N}),
        Call("a3", {GL_MAD_ATI, R2, N, GL_ZERO, N, N, GL_ONE, N, N, R2, N,
                    GL_2X_BIT_ATI | GL_BIAS_BIT_ATI}),
        E}},
      // comments of three kinds, quoted tokens, two passes with the turn reset
      // in each
      {"!!AFS1.0 // header\n\\\\ old style\n/* a\n block */ {\n \"MOV\" reg0, "
       "reg1 }\n{ TEX reg1, reg0, STR mov reg1, "
       "reg0.r }",
       {B, Call("c1", {GL_MOV_ATI, R0, N, N, R1, N, N}),
        Call("sample", {R1, R0, GL_SWIZZLE_STR_ATI}),
        Call("c1", {GL_MOV_ATI, R1, N, N, R0, GL_RED, N}), E}},
      {"!!AFS1.0 {}", {B, E}},
  };
  // SetUp runs once per test and not once per row, so the recording has to be cleared here, or
  // each row would also see the calls of the rows before it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    afsCalls.clear();
    EXPECT_EQ(AFS_ParseShader(c.text), 0) << AFS_GetErrorText();
    EXPECT_EQ(afsCalls, c.calls);
  }
}

// Builds one instruction per opcode, then one MOV per suffix combination. Both go through the
// first slot of a pass, so the recorded kind is a colour call, with the source count as its digit.
TEST_F(AfsParser, EveryOpcodeAndModifier) {
  struct Op {
    const char *name;
    int sources;
    unsigned op;
  } ops[] = {
      {"MOV", 1, GL_MOV_ATI},      {"ADD", 2, GL_ADD_ATI},
      {"SUB", 2, GL_SUB_ATI},      {"MUL", 2, GL_MUL_ATI},
      {"DP3", 2, GL_DOT3_ATI},     {"DP4", 2, GL_DOT4_ATI},
      {"DP2", 3, GL_DOT2_ADD_ATI}, {"MAD", 3, GL_MAD_ATI},
      {"LRP", 3, GL_LERP_ATI},     {"CMP", 3, GL_CND_ATI},
      {"CMZ", 3, GL_CND0_ATI},
  };
  for (const Op &o : ops) {
    // For ADD this builds "!!AFS1.0 { ADD reg5, con1, con2 }".
    std::string text = std::string("!!AFS1.0 { ") + o.name + " reg5";
    for (int i = 0; i < o.sources; i++)
      text += ", con" + std::to_string(i + 1);
    text += " }";
    afsCalls.clear();
    ASSERT_EQ(AFS_ParseShader(text.c_str()), 0) << text << AFS_GetErrorText();
    // Begin, the single operation, end. The later checks read index 1 and depend on this size.
    ASSERT_EQ(afsCalls.size(), 3u) << text;
    // The fixed head of the call: kind, opcode, destination, no mask, no destination modifier. The
    // sources follow it and are checked by length below.
    std::string expected = Call(("c" + std::to_string(o.sources)).c_str(),
                                {o.op, GL_REG_5_ATI, 0, 0});
    EXPECT_EQ(afsCalls[1].substr(0, expected.size()), expected) << text;
    // Each constant source adds a four-digit register and two zeros, nine characters as in " 8942
    // 0 0". A two-source operation must thus be 18 characters longer than the head, which proves
    // the source count without spelling out each register.
    EXPECT_EQ(afsCalls[1].size(),
              expected.size() + o.sources * std::string(" 8942 0 0").size())
        << text;
  }
  struct Mod {
    const char *opcode;
    unsigned bits;
  } mods[] = {
      {"MOV_SAT", GL_SATURATE_BIT_ATI},
      {"MOV_2x", GL_2X_BIT_ATI},
      {"MOV_4X", GL_4X_BIT_ATI},
      {"MOV_8x", GL_8X_BIT_ATI},
      {"MOV_HALF", GL_HALF_BIT_ATI},
      {"MOV_quat", GL_QUARTER_BIT_ATI},
      {"MOV_EIGH", GL_EIGHTH_BIT_ATI},
      {"MOV_Sat", 0}, // suffixes are upper or lower case as written
      {"MOV_8X_sat_half",
       GL_8X_BIT_ATI | GL_SATURATE_BIT_ATI | GL_HALF_BIT_ATI},
  };
  // Suffixes can be chained in any order shown here and their bits are or-ed together. A suffix in
  // mixed case such as "_Sat" is no error: parsing still returns 0 and the modifier stays empty.
  for (const Mod &m : mods) {
    std::string text = std::string("!!AFS1.0 { ") + m.opcode + " reg0, reg1 }";
    afsCalls.clear();
    ASSERT_EQ(AFS_ParseShader(text.c_str()), 0) << text;
    EXPECT_EQ(afsCalls[1], Call("c1", {GL_MOV_ATI, GL_REG_0_ATI, 0, m.bits,
                                       GL_REG_1_ATI, 0, 0}))
        << text;
  }
}

// Compares the whole error text, including the line where the parser stood. The recorded card has
// 6 registers, 8 constants and 6 texture units, so reg6, con8 and tex6 are the first indices out
// of range. A name without digits, such as "CONST" or "reg", reports index -1. Errors inside a
// pass usually add a second line naming the pass, counted from 0.
TEST_F(AfsParser, BadTextsGiveTheirErrorWithTheLine) {
  std::string sixteen;
  for (int i = 0; i < 16; i++)
    sixteen += "NOP\n";
  // Longer than the parser's token buffer. The expected message keeps 1023 characters, which
  // leaves room for the terminator in 1024 bytes.
  const std::string longName(2000, 'a');
  struct Case {
    std::string text;
    std::string errors;
  } cases[] = {
      {"", "Error at line 1: Shader is empty\n"},
      {"  \n// nothing\n", "Error at line 3: Shader is empty\n"},
      {"!!ARBfp1.0", "Error at line 1: !!AFS1.0 expected\n"},
      {"!!AFS1.0\n{\n NOP\n TEX reg0, tex0, STR\n}",
       "Error at line 4: TEX not allowed after general instructions\nError at "
       "line 4: error in pass 0\n"},
      {"!!AFS1.0 {} {\nMOV reg0, reg1\nPTP reg0, tex0, STR }",
       "Error at line 3: PTP not allowed after general instructions\nError at "
       "line 3: error in pass 1\n"},
      // the extension takes two passes
      {"!!AFS1.0 {}\n{}\n{}", "Error at line 3: Too many passes (2)\n"},
      {"!!AFS1.0\n{\n MOV reg0, reg1\n",
       "Error at line 4: Shader stage incomplete\n"},
      {"!!AFS1.0\n{ MOV reg0,",
       "Error at line 2: Shader stage incomplete\nError at line 2: error in "
       "pass 0\n"},
      {"!!AFS1.0\n\nfoo", "Error at line 3: Unexpected symbol foo\n"},
      {"!!AFS1.0 CONST8 1 1 1 1", "Error at line 1: Bad constant index 8\n"},
      {"!!AFS1.0 CONST 1 1 1 1", "Error at line 1: Bad constant index -1\n"},
      {"!!AFS1.0 { MOV reg6, reg0 }", "Error at line 1: Bad register index "
                                      "6\nError at line 1: error in pass 0\n"},
      {"!!AFS1.0 { MOV reg0, reg }", "Error at line 1: Bad register index "
                                     "-1\nError at line 1: error in pass 0\n"},
      {"!!AFS1.0 { TEX reg0, tex6, STR }",
       "Error at line 1: Bad texture index 6\nError at line 1: error in pass "
       "0\n"},
      {"!!AFS1.0 { MOV reg0, con8 }", "Error at line 1: Bad constant index "
                                      "8\nError at line 1: error in pass 0\n"},
      {"!!AFS1.0 { MOV reg0, col2 }", "Error at line 1: Bad color index "
                                      "2\nError at line 1: error in pass 0\n"},
      {"!!AFS1.0 { MOV col0, reg0 }",
       "Error at line 1: Unrecognized destination register col0\nError at line "
       "1: error in pass 0\n"},
      {"!!AFS1.0 { MOV reg0, foo1 }",
       "Error at line 1: Unrecognized source register foo1\nError at line 1: "
       "error in pass 0\n"},
      {"!!AFS1.0 { MOV reg0xyz, reg1 }",
       "Error at line 1: Bad destination reg0xyz\n\nError at line 1: error in "
       "pass 0\n"},
      {"!!AFS1.0 { MOV reg0.a, reg1 }",
       "Error at line 1: Bad destination reg0.a\n\nError at line 1: error in "
       "pass 0\n"},
      {"!!AFS1.0 { MOV reg0, reg1abc }",
       "Error at line 1: Bad source reg1abc\n\nError at line 1: error in pass "
       "0\n"},
      {"!!AFS1.0 { MOV reg0, 1-reg1-0.5 }",
       "Error at line 1: Bad source 1-reg1-0.5\n\nError at line 1: error in "
       "pass 0\n"},
      {"!!AFS1.0 { MOV reg0, reg1.x }",
       "Error at line 1: Unrecognized argument replication x\nError at line 1: "
       "error in pass 0\n"},
      {"!!AFS1.0 { TEX reg0, tex0, STP }",
       "Error at line 1: Unrecognized swizzle STP (must be STR or STQ)\nError "
       "at line 1: error in pass 0\n"},
      {"!!AFS1.0 { FOO reg0 }", "Error at line 1: Unrecognized instruction "
                                "FOO\nError at line 1: error in pass 0\n"},
      {"!!AFS1.0 {\n" + sixteen + "NOP }",
       "Error at line 18: Too many instructions in pass (17)\n\nError at line "
       "18: error in pass 0\n"},
      // a token is data, never a format, and is cut to its buffer
      {"!!AFS1.0 %s%n%d", "Error at line 1: Unexpected symbol %s%n%d\n"},
      {"!!AFS1.0 " + longName,
       "Error at line 1: Unexpected symbol " + longName.substr(0, 1023) + "\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    afsCalls.clear();
    // The result is the number of errors. It differs between rows, so just its sign is checked
    // here and the text below covers the rest.
    EXPECT_GT(AFS_ParseShader(c.text.c_str()), 0);
    EXPECT_EQ(AFS_GetErrorText(), c.errors);
    // A begun definition is always ended, also after an error.
    bool begun = !afsCalls.empty() && afsCalls.front() == B;
    // For an empty recording both sides are false; otherwise the first call must be begin and the
    // last one end. An unfinished definition would leave the driver in its definition state.
    EXPECT_EQ(begun, !afsCalls.empty() && afsCalls.back() == E);
    // Begin is sent once the header is accepted. An empty text or a wrong header must fail before
    // that, with no call to the driver at all.
    EXPECT_EQ(begun,
              c.errors.find("Shader is empty") == std::string::npos &&
                  c.errors.find("!!AFS1.0 expected") == std::string::npos);
  }
}

// The upper limit from the accepted side, then an error that comes from the driver and not from
// the text.
TEST_F(AfsParser, SixteenSlotsFitAndADriverErrorEndsThePass) {
  std::string text = "!!AFS1.0 {";
  // Eight rounds of two MOVs give 16 instructions, the most a pass takes. With begin and end that
  // makes 18 calls.
  for (int i = 0; i < 8; i++)
    text += " MOV reg0, reg1 MOV reg0, reg2";
  text += " }";
  EXPECT_EQ(AFS_ParseShader(text.c_str()), 0) << AFS_GetErrorText();
  EXPECT_EQ(afsCalls.size(), 18u);

  afsCalls.clear();
  afsNextError = GL_INVALID_OPERATION;
  EXPECT_EQ(AFS_ParseShader("!!AFS1.0 {\nMOV reg0, reg1\nMOV reg0, reg1 }"), 2);
  EXPECT_STREQ(
      AFS_GetErrorText(),
      "Error at line 2: invalid operation\nError at line 2: error in pass 0\n");
  EXPECT_EQ(
      afsCalls,
      (std::vector<std::string>{
          B, Call("c1", {GL_MOV_ATI, GL_REG_0_ATI, 0, 0, GL_REG_1_ATI, 0, 0}),
          E}));
}

// ---- the loaders on the offscreen driver ----

static void Fs_SysError(const char *fmt, ...) {
  // Does not return: a fatal file system error prints its message and aborts the test program
  // instead of carrying on with a half-built state.
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  abort();
}
// Memory comes back zeroed. A size of 0 is raised to 1 because calloc may return null for an empty
// request, which would look like a failed allocation.
static void *Fs_Alloc(unsigned size) { return calloc(1, size ? size : 1); }
static void Fs_Free(void *p) { free(p); }
// The copy comes from malloc through strdup, so Fs_FreeString can release it with free.
static char *Fs_CopyString(const char *text) { return strdup(text); }
// Takes the address of the caller's pointer so that it can clear it after freeing. A second call
// on the same pointer then does nothing.
static void Fs_FreeString(char **text) {
  free(*text);
  *text = nullptr;
}
static void Fs_Print(const char *, ...) {}
static void Fs_DiskIcon(bool) {}
static uint16_t Fs_Crc(const void *, int) { return 0; }

// Runs the real loaders on a private copy of the sample game's programs, so a test can add broken
// texts without touching the build output. SetUp prepares files and file system but no renderer; a
// test calls Start for that, once it knows the hardware class it wants.
struct Programs : ::testing::Test {
  RendererHost host;
  RendererExports exports;
  testutil::TempDir dir;
  std::string oldDir;
  // True while the renderer is up. A test that calls RE_Shutdown itself must set it back to false,
  // or TearDown would shut the renderer down a second time.
  bool started = false;

  void SetUp() override {
    ASSERT_EQ(Initialize(&host.imports, &exports, nullptr), 1);
    std::string shipped = testutil::BuildDir() + "/base/glprogs";
    testutil::MakeDirs(dir.path + "/base/glprogs");
    DIR *d = opendir(shipped.c_str());
    ASSERT_NE(d, nullptr) << shipped;
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.')
        testutil::WriteFile(dir.path + "/base/glprogs/" + e->d_name,
                            testutil::ReadFile(shipped + "/" + e->d_name));
    closedir(d);
    // The model programs load the glow-shell texture with them; a global registration loads
    // the time-shift texture.
    testutil::MakeDirs(dir.path + "/base/textures");
    for (const char *t : {"glowshell", "timeshift"})
      testutil::WriteFile(dir.path + "/base/textures/" + t + ".k2t",
                          testutil::ReadFile(testutil::BuildDir() + "/base/textures/" + t + ".k2t"));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    oldDir = cwd;
    // The working directory moves into the copy before the file system starts, and the old one is
    // kept in oldDir for TearDown.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    // The first field is the size of the struct itself; the callbacks follow by position and must
    // keep the struct's field order.
    FsCallbacks callbacks = {
        sizeof(FsCallbacks), Fs_SysError, Fs_Alloc,    Fs_Free, Fs_CopyString,
        Fs_FreeString,       Fs_Print,    Fs_DiskIcon, Fs_Crc};
    ASSERT_TRUE(FS_Startup(nullptr, &callbacks, false));
  }
  void TearDown() override {
    // Reverse order of the start: renderer first, then the file system, then the directory. An
    // empty oldDir means SetUp stopped before it changed directory, so there is nothing to go back
    // to.
    if (started)
      RE_Shutdown();
    FS_Shutdown();
    if (!oldDir.empty()) {
      EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }
  }
  // The settings must be in place before RE_Init, which picks the shader pathway from the hardware
  // class, and the window must exist by then too. To start again within one test, call
  // RE_Shutdown, clear started and destroy the window first.
  void Start(const char *hardwareClass) {
    host.Set("r_fsaaSamples", "0");
    host.Set("r_hardwareClass", hardwareClass);
    host.CreateWindow();
    started = RE_Init();
    ASSERT_TRUE(started) << host.console;
  }
  void Write(const std::string &name, const std::string &text) {
    testutil::WriteFile(dir.path + "/base/glprogs/" + name, text);
  }
  // Looks for program objects left in the driver by probing names 1 to 199. Name 0 is skipped
  // since it stands for the default program and not for an object.
  static bool AnyARBProgram() {
    for (GLuint n = 1; n < 200; n++)
      if (glCaps.glIsProgramARB(n))
        return true;
    return false;
  }
};

// The pathway is announced during start-up, so the console is cleared before Start and read after
// it. The count of one makes sure that the choice is made and reported just once.
TEST_F(Programs, PathwayFollowsTheClass) {
  struct Case {
    const char *hardwareClass;
    const char *line;
  } cases[] = {
      {"high", "Shaders: common pathway (2.0)\n"},
      {"medium", "Shaders: Radeon pathway (1.4)\n"},
      {"low", "Shaders: N/A\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hardwareClass);
    host.console.clear();
    Start(c.hardwareClass);
    EXPECT_EQ(CountOf(host.console, "Shaders: "), 1u);
    EXPECT_NE(host.console.find(c.line), std::string::npos) << host.console;
    RE_Shutdown();
    started = false;
    host.DestroyWindow();
  }
  // The register-combiner pathway, which this driver cannot take, still names
  // itself.
  Start("high");
  host.console.clear();
  R_SetShaderPathway(2);
  EXPECT_EQ(host.console, "Shaders: GeForce pathway (1.4)\n");
}

// Loads and frees each program in the copied directory on the pathway that reads its extension: 3
// for ".fp", 1 for ".afs". Vertex programs need no switch.
TEST_F(Programs, EveryShippedProgramCompiles) {
  Start("high");
  std::string shipped = dir.path + "/base/glprogs";
  DIR *d = opendir(shipped.c_str());
  ASSERT_NE(d, nullptr);
  int counts[3] = {};
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
      continue;
    // The loaders take the name without extension and add their own, so "TimeShift.fp" is split
    // into "TimeShift" and ".fp".
    std::string base = name.substr(0, dot), ext = name.substr(dot);
    uint32_t handle = 0;
    host.console.clear();
    if (ext == ".vp") {
      handle = R_LoadVertexProgram(base.c_str());
      R_FreeVertexProgram(&handle);
      counts[0]++;
    } else if (ext == ".fp" || ext == ".afs") {
      R_SetShaderPathway(ext == ".fp" ? 3 : 1);
      handle = R_LoadFragmentProgram(base.c_str());
      R_FreeFragmentProgram(&handle);
      counts[ext == ".fp" ? 1 : 2]++;
    } else {
      continue;
    }
    // Warnings and errors start with a colour code such as "^3" or "^1", so a console without a
    // caret means that the load went through.
    EXPECT_EQ(host.console.find('^'), std::string::npos) << name << "\n"
                                                         << host.console;
    // Shows that freeing clears the caller's handle. A failed load would give 0 as well, so it is
    // the console check above that catches a broken program.
    EXPECT_EQ(handle, 0u);
  }
  closedir(d);
  // Without these counts an empty directory, or one lacking a whole kind of program, would pass.
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[1], 0);
  EXPECT_GT(counts[2], 0);
}

// Checks both directions for each class: the programs it needs have handles, and those of the
// other class stay 0. A new field in the program structs belongs in one of the three lists here,
// or the count of loaded files no longer fits.
TEST_F(Programs, EveryTechniqueFindsItsProgramsOnBothPathways) {
  for (const char *hardwareClass : {"high", "medium"}) {
    SCOPED_TRACE(hardwareClass);
    Start(hardwareClass);
    host.console.clear();
    // As the engine does it: inside the global registration.
    exports.RE_BeginRegistration(true);
    exports.RE_LoadPrograms();
    exports.RE_EndRegistration();
    EXPECT_EQ(host.console.find('^'), std::string::npos) << host.console;
    bool high = !strcmp(hardwareClass, "high");
    const worldPrograms_t &w = r_worldPrograms;
    const modelPrograms_t &m = r_modelPrograms;
    // Programs that both classes need. The vectors copy the handles as they are now, so this must
    // come after RE_LoadPrograms.
    std::vector<uint32_t> loaded = {w.vpVertexLit,
                                    w.vpVertexLitLightmap,
                                    w.vpVertexLitDetail,
                                    w.vpWater,
                                    m.vpVertexLit,
                                    m.vpVertexLitLightmap,
                                    m.vpReflectSimple,
                                    w.fpDecal,
                                    w.fpDetail,
                                    m.vpBumpDiffuse,
                                    m.fpBumpDiffuse,
                                    m.vpBumpDiffuseSpecular,
                                    m.fpBumpDiffuseSpecular,
                                    m.vpReflect,
                                    m.fpReflect};
    std::vector<uint32_t> other;
    std::vector<uint32_t> highSet = {w.vpDecal,
                                     w.vpDecalLightmap,
                                     w.fpDecalLightmap,
                                     w.vpDetail,
                                     w.vpDecalDetail,
                                     w.fpDecalDetail,
                                     w.vpDecalDetailLightmap,
                                     w.fpDecalDetailLightmap,
                                     w.vpWaterBumpEnv,
                                     w.fpWaterBumpEnv,
                                     w.vpWaterBumpEnvSpecular,
                                     w.fpWaterBumpEnvSpecular,
                                     w.vpWaterBumpEnvSurf,
                                     w.fpWaterBumpEnvSurf,
                                     w.vpWaterBumpEnvSurfSpecular,
                                     w.fpWaterBumpEnvSurfSpecular,
                                     m.vpBumpDiffuseLightmap,
                                     m.fpBumpDiffuseLightmap,
                                     m.vpBumpDiffuseSpecularLightmap,
                                     m.fpBumpDiffuseSpecularLightmap,
                                     r_timeShiftProgram};
    std::vector<uint32_t> mediumSet = {
        w.vpDecal1,          w.vpDetail1,
        w.vpVertexLitDecal1, w.vpVertexLitLightmap1,
        w.vpWaterBumpEnv1,   w.fpWaterBumpEnv1,
        w.vpWaterSpecular,   w.fpWaterSpecular,
        m.vpLightmap};
    // The class's own set joins the 15 shared handles: 21 more make 36 for "high", 9 more make 24
    // for "medium". In a failure message, index 15 and up therefore belongs to the class's own
    // set.
    for (uint32_t h : high ? highSet : mediumSet)
      loaded.push_back(h);
    for (uint32_t h : high ? mediumSet : highSet)
      other.push_back(h);
    for (size_t i = 0; i < loaded.size(); i++)
      EXPECT_NE(loaded[i], 0u) << "loaded #" << i;
    for (size_t i = 0; i < other.size(); i++)
      EXPECT_EQ(other[i], 0u) << "other class #" << i;
    // Every program, and the glow-shell texture.
    EXPECT_EQ(CountOf(host.console, "Loading: \"glprogs/"), loaded.size());
    EXPECT_EQ(CountOf(host.console, "Loading: \"textures/glowshell.k2t\"\n"), 1u);
    // One file name that tells the classes apart, to show that the right variant was read and not
    // just the right number of files.
    const char *distinct = high ? "Loading: \"glprogs/TimeShift.fp\"\n"
                                : "Loading: \"glprogs/ModelReflectATI.vp\"\n";
    EXPECT_NE(host.console.find(distinct), std::string::npos);

    // Shut-down frees them all.
    RE_Shutdown();
    started = false;
    // One handle from each struct, and the single time-shift handle, stand for the rest: after
    // shut-down they must read 0, so that no stale handle is bound after the next start.
    EXPECT_EQ(r_worldPrograms.vpVertexLit, 0u);
    EXPECT_EQ(r_modelPrograms.fpReflect, 0u);
    EXPECT_EQ(r_timeShiftProgram, 0u);
    host.DestroyWindow();
  }
}

// Each failing load must return 0, say why on the console, and leave no program object, enabled
// target or open display list in the driver.
TEST_F(Programs, BrokenAndMissingTextsReportAndLeaveNothingBehind) {
  Start("high");
  Write("Broken.vp", "!!ARBvp1.0\nMOV result.position, vertex.position;\nFOO "
                     "result.color;\nEND\n");
  Write("Broken.fp", "!!ARBfp1.0\nMOV result.color, nothing;\nEND\n");
  Write("Broken.afs", "!!AFS1.0\n{\n  MOV reg0, reg9\n}\n");
  Write("Empty.vp", "");
  Write("Combiners.rcp", "!!RC1.0\nout.rgb = tex0;\n");

  host.console.clear();
  EXPECT_EQ(R_LoadVertexProgram("Broken"), 0u);
  EXPECT_TRUE(ContainsInOrder(
      host.console,
      {"Loading: \"glprogs/Broken.vp\"\n",
       "^1Error in vertex program \"glprogs/Broken.vp\":\nLine: "}))
      << host.console;
  // the driver's position and its description
  EXPECT_EQ(host.console.find("Line: -1"), std::string::npos) << host.console;
  EXPECT_NE(host.console.find("Description: "), std::string::npos);
  // "Description: \n" is 14 characters long, so anything beyond that is text from the driver. An
  // empty description would fail here.
  EXPECT_GT(host.console.size() - host.console.find("Description: "),
            strlen("Description: \n"))
      << host.console;

  host.console.clear();
  EXPECT_EQ(R_LoadFragmentProgram("Broken"), 0u);
  EXPECT_NE(host.console.find(
                "^1Error in fragment program \"glprogs/Broken.fp\":\nLine: "),
            std::string::npos)
      << host.console;
  // Both loads above failed after their text had reached the driver, so the objects made for them
  // must be deleted again and the targets switched off.
  EXPECT_FALSE(AnyARBProgram());
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));

  // One load that must fail: the active pathway, which of the two loaders to call, the name
  // without extension, and the complete console output. An empty file is reported like a missing
  // one, and pathway 0 refuses fragment programs without a message.
  struct Missing {
    uint8_t pathway;
    bool fragment;
    const char *name;
    const char *console;
  } missing[] = {
      {3, false, "Nope", "^3Cannot load program: \"glprogs/Nope.vp\"\n"},
      {3, false, "Empty", "^3Cannot load program: \"glprogs/Empty.vp\"\n"},
      {3, true, "Nope", "^3Cannot load program: \"glprogs/Nope.fp\"\n"},
      {1, true, "Nope", "^3Cannot load program: \"glprogs/Nope.afs\"\n"},
      {2, true, "Nope", "^3Cannot load program: \"glprogs/Nope.rcp\"\n"},
      {0, true, "WorldDecal", ""},
      {1, true, "Broken",
       "Loading: \"glprogs/Broken.afs\"\n^1Error in fragment shader "
       "\"glprogs/Broken.afs\":\n"
       "Error at line 3: Bad register index 9\nError at line 3: error in pass "
       "0\n"
       // the driver refuses to end a pass without instructions
       "Error at line 3: invalid operation\n\n"},
      {2, true, "Combiners",
       "Loading: \"glprogs/Combiners.rcp\"\n^1Error in register combiners "
       "\"glprogs/Combiners.rcp\":\n"
       "^1unable to initialize GL_NV_register_combiners\n\n"},
  };
  for (const Missing &c : missing) {
    SCOPED_TRACE(std::string(c.name) + " on pathway " +
                 std::to_string(c.pathway));
    // Switching prints a "Shaders:" line, so the console is cleared after it and not before; the
    // output is compared as a whole.
    R_SetShaderPathway(c.pathway);
    host.console.clear();
    uint32_t h = c.fragment ? R_LoadFragmentProgram(c.name)
                            : R_LoadVertexProgram(c.name);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(host.console, c.console);
  }
  EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_SHADER_ATI));
  GLint list = 0;
  // GL_LIST_INDEX is the list under construction, or 0 if there is none. A combiner load that gave
  // up between glNewList and glEndList would show here, and later GL calls would be swallowed by
  // that list.
  glGetIntegerv(GL_LIST_INDEX, &list);
  EXPECT_EQ(list, 0);
  EXPECT_FALSE(glIsList(1));
  // Vertex programs load on every pathway, also the one without fragment
  // programs.
  uint32_t vp = R_LoadVertexProgram("WorldVertexLit");
  EXPECT_NE(vp, 0u);
  R_FreeVertexProgram(&vp);
  EXPECT_EQ(vp, 0u);
}

// Reads the parameters back from the driver, so it checks what arrived there and not what the bind
// functions were given.
TEST_F(Programs, BindingSetsTheLocalParametersAndUnbindingDisables) {
  Start("high");
  uint32_t vp = R_LoadVertexProgram("WorldDecalLightmap");
  uint32_t fp = R_LoadFragmentProgram("WaterBumpEnvSurf");
  ASSERT_NE(vp, 0u);
  ASSERT_NE(fp, 0u);
  const float p[4][4] = {
      {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  // Fetched by hand because the test needs this query for reading back. The lookup follows Start,
  // when the driver is loaded.
  PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC getLocal =
      (PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC)GLW_GetProcAddress(
          "glGetProgramLocalParameterfvARB");
  ASSERT_NE(getLocal, nullptr);

  // Four vectors fill parameters 0 to 3. The second bind then passes just its middle vector, so
  // parameter 1 changes from {5, 6, 7, 8} to {13, 14, 15, 16}, while 0 and 2 keep their values and
  // 3 is outside its reach.
  R_BindVertexProgram4(vp, p[0], p[1], p[2], p[3]);
  R_BindVertexProgram3(vp, nullptr, p[3],
                       nullptr); // a null one keeps what was set
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  const float want[4][4] = {
      {1, 2, 3, 4}, {13, 14, 15, 16}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  for (GLuint i = 0; i < 4; i++) {
    float got[4];
    getLocal(GL_VERTEX_PROGRAM_ARB, i, got);
    EXPECT_EQ(std::vector<float>(got, got + 4),
              std::vector<float>(want[i], want[i] + 4))
        << i;
  }
  // The vectors are passed in swapped order, p[2] then p[1], so parameter 1 must start with 5. Had
  // the slots been mixed up, it would start with 9.
  R_BindFragmentProgram(fp, p[2], p[1]);
  EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
  float got[4];
  getLocal(GL_FRAGMENT_PROGRAM_ARB, 1, got);
  EXPECT_EQ(got[0], 5.0f);
  R_UnbindVertexProgram(vp);
  R_UnbindFragmentProgram(fp);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
  // Handle 0 is a technique without its program: nothing happens.
  R_BindVertexProgram2(0, p[0], p[1]);
  R_BindFragmentProgram(0, p[0], p[1]);
  // Both targets were off before the two calls with handle 0, so still being off shows that these
  // calls did not enable them.
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
  R_FreeVertexProgram(&vp);
  R_FreeFragmentProgram(&fp);
  EXPECT_FALSE(AnyARBProgram());
  // GL keeps an error until it is read, so this one check also covers the binds, unbinds and frees
  // before it.
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
