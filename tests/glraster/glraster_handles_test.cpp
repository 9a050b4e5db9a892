// The handle table with the real texture loader on a temporary game folder: one handle per
// name, the class filters, the table limit, the model order rule, level and global release,
// look-ups of the wrong kind, and textures that fail to load keeping their name.
#include "gl_extensions.h"
#include "kexception.h"
#include "r_handles.h"
#include "r_model.h"
#include "r_particles.h"
#include "r_text.h"
#include "r_textures.h"
#include "renderer_fixture.h"
#include <GL/gl.h>

using Handles = RendererWithFiles;

// Runs the call and flattens a KException to "function: reason", so a case can compare one string.
// It also checks that the exception names "r_handle" as its file.
static std::string Thrown(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KException &e) {
        EXPECT_STREQ(e.file, "r_handle");
        return std::string(e.function) + ": " + e.reason;
    }
    // Nothing was thrown. The empty string matches no expected message, so a call that wrongly
    // succeeds fails its comparison.
    return "";
}

TEST_F(Handles, OneHandlePerNameAndItsKind)
{
    // The real file is needed below: the width of 256 and a GL texture other than the default's
    // both show that it was loaded and did not fall back.
    CopyFromBuild("textures/console/console.k2t");
    RE_BeginRegistration(true);
    int16_t tex = RegisterTexture("console/console", 0);
    int16_t font = RegisterFont("console/console");
    int16_t model = RE_RegisterModel("props/crate");
    int16_t particle = RE_RegisterParticle("smoke");
    RE_EndRegistration();
    // The four kinds share one table, filled from entry 0 in order of registration. The cases
    // below rely on these numbers, since their messages quote the handle.
    EXPECT_EQ((std::vector<int16_t>{tex, font, model, particle}), (std::vector<int16_t>{0, 1, 2, 3}));
    // Existing names come back outside a pass, case-sensitively by kind.
    EXPECT_EQ(RegisterTexture("console/console", 0), tex);
    // The font has the texture's name but handle 1, not 0, so a look-up has to match the kind as
    // well as the name.
    EXPECT_EQ(RegisterFont("console/console"), font);
    EXPECT_EQ(RE_RegisterModel("props/crate"), model);
    EXPECT_EQ(RE_RegisterParticle("smoke"), particle);
    EXPECT_EQ(RE_FindTexture("console/console", true), tex);
    // With false as second argument a missing name gives -1; with true it is a fatal error, as the
    // cases further down show. A null name gives -1 even with true.
    EXPECT_EQ(RE_FindTexture("Console/Console", false), -1);
    EXPECT_EQ(RE_FindTexture(nullptr, true), -1);
    EXPECT_EQ(RE_FindModel("props/crate", true), model);
    EXPECT_EQ(R_GetTextureByHandle((re_handle_t)tex)->width, 256);
    EXPECT_NE(R_GetTextureFrame(R_GetTextureByHandle((re_handle_t)tex)), R_GetTextureFrame(&r_defaultTexture));
    EXPECT_STREQ(R_GetModelByHandle((re_handle_t)model)->name, "props/crate");
    EXPECT_FALSE(R_GetParticleByHandle((re_handle_t)particle)->loaded);

    // Handles 0 to 3 are each read as another kind. Handle 4 is the first unused entry, so it
    // fails for having no data, not for its kind. 512 is the first number past the table, and 600
    // shows that R_CacheTexture checks the range too.
    struct Case {
        std::function<void()> call;
        const char *thrown;
    } cases[] = {
        {[&] { R_GetFontByHandle((re_handle_t)tex); }, "R_GetFontByHandle: Not a font handle (0)"},
        {[&] { R_GetTextureByHandle((re_handle_t)font); }, "R_GetTextureByHandle: Not a texture handle (1)"},
        {[&] { R_GetParticleByHandle((re_handle_t)model); }, "R_GetParticleByHandle: Not a particle handle (2)"},
        {[&] { R_GetModelByHandle((re_handle_t)particle); }, "R_GetModelByHandle: Not a model handle (3)"},
        {[&] { R_GetModelByHandle(4); }, "R_GetModelByHandle: Data is NULL for handle (4)"},
        {[&] { ValidateHandle(512); }, "ValidateHandle: h >= MAX_REF_HANDLES (512)"},
        {[&] { R_CacheTexture(600, 1, 1, 3, nullptr, 0); }, "R_CacheTexture: h >= MAX_REF_HANDLES (600)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Thrown(c.call), c.thrown);

    // These errors go through the host, which records the text and throws HostFatal, not through
    // KException. No pass may be open when the list starts. The case that begins two passes must
    // stay last, because its first pass remains open and would let the registrations above it
    // succeed.
    struct Fatal {
        std::function<void()> call;
        const char *error;
    } fatals[] = {
        {[] { RegisterTexture("new", 0); }, "RegisterTexture: not in registration process"},
        {[] { RegisterFont("new"); }, "RegisterFont: not in registration process"},
        {[] { RE_RegisterModel("new"); }, "RE_RegisterModel: not in registration process"},
        {[] { RE_RegisterParticle("new"); }, "RE_RegisterParticle: not in registration process"},
        {[] { RE_EndRegistration(); }, "RE_EndRegistration: not in registration process"},
        {[] { IsGlobalRegistration(); }, "IsGlobalRegistration: not in registration process"},
        {[] { RE_FindTexture("missing", true); }, "Texture \"missing\" not registered\n"},
        {[] { RE_FindModel("missing", true); }, "Model \"missing\" not registered\n"},
        {[] { RE_BeginRegistration(false); RE_BeginRegistration(false); },
         "RE_BeginRegistration: already in registration process"},
    };
    for (const Fatal &f : fatals) {
        EXPECT_THROW(f.call(), HostFatal) << f.error;
        EXPECT_EQ(host.errors.back(), f.error);
    }
    RE_EndRegistration(); // the pass the last case left open
}

TEST_F(Handles, HardwareClassFiltersComeFirst)
{
    // The class is a global that outlives this test, so it is put back at the end.
    uint8_t saved = r_hwClass;
    // As the cases show, 0x4 and 0x800 keep a texture out on the low class, and 0x400 keeps it out
    // on medium. 0x1000 overrides them: 0x400 on medium is refused, but 0x1400 on medium
    // registers.
    struct Case {
        uint8_t hwClass;
        int flags;
        bool registers;
    } cases[] = {
        {HWCLASS_LOW, 0x4, false},    {HWCLASS_MEDIUM, 0x4, true},   {HWCLASS_MEDIUM, 0x400, false},
        {HWCLASS_HIGH, 0x400, true},  {HWCLASS_MEDIUM, 0x1400, true}, {HWCLASS_LOW, 0x800, false},
        {HWCLASS_MEDIUM, 0x800, true}, {HWCLASS_LOW, 0x1804, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        r_hwClass = c.hwClass;
        // Each case needs a fresh name, or the look-up after the pass could find an entry left by
        // an earlier case.
        std::string name = "filtered" + std::to_string(n++);
        RE_BeginRegistration(false);
        int16_t h = RegisterTexture(name.c_str(), c.flags);
        RE_EndRegistration();
        EXPECT_EQ(h >= 0, c.registers) << "class " << (int)c.hwClass << " flags 0x" << std::hex << c.flags;
        EXPECT_EQ(RE_FindTexture(name.c_str(), false) >= 0, c.registers) << "nothing allocated when filtered";
        // Filtered even when the name is registered already.
        if (c.registers && !(c.flags & 0x1000) && (c.flags & 0x400)) {
            // Only the 0x400 case on the high class gets here. Its name is in the table, yet after
            // the drop to medium the answer is -1, so the filter runs before the name look-up.
            r_hwClass = HWCLASS_MEDIUM;
            EXPECT_EQ(RegisterTexture(name.c_str(), c.flags), -1);
        }
    }
    r_hwClass = saved;
}

TEST_F(Handles, TheTableHolds512)
{
    RE_BeginRegistration(false);
    // Handles must come out as 0 to 511 without a gap. The assert stops at the first wrong one
    // instead of reporting hundreds.
    for (int i = 0; i < MAX_REF_HANDLES; i++)
        ASSERT_EQ(RegisterTexture(("#blank" + std::to_string(i)).c_str(), 0), i);
    // The exception leaves the pass open and the table as it was, so the next line can still ask
    // for a known name, which needs no free entry.
    EXPECT_EQ(Thrown([] { RegisterTexture("#one_more", 0); }), "R_AllocHandle: Out of handles (increase MAX_REF_HANDLES)");
    EXPECT_EQ(RegisterTexture("#blank7", 0), 7) << "a known name still answers";
    RE_EndRegistration();
    EXPECT_EQ(R_GetTextureByHandle(300)->width, 1);
}

// The handles run hud 0, global model 1, level texture 2, level model 3. The argument of
// RE_BeginRegistration decides whether a pass's entries survive RE_FreeLevel: true keeps them,
// false lets them go.
TEST_F(Handles, GlobalModelsBeforeLevelModelsAndLevelRelease)
{
    RE_BeginRegistration(true);
    int16_t hud = RegisterTexture("hud_global", 0);
    int16_t globalModel = RE_RegisterModel("models/global");
    RE_EndRegistration();
    RE_BeginRegistration(false);
    int16_t level = RegisterTexture("level_only", 0);
    RE_RegisterModel("models/level");
    RE_EndRegistration();
    // A second global pass may be opened, but a level model is already in the table, so a further
    // global model is refused.
    RE_BeginRegistration(true);
    EXPECT_EQ(Thrown([] { RE_RegisterModel("models/late_global"); }),
              "R_CacheModel: Cannot register global models after non-global models");
    // The refused model did not end the pass; without this call the next RE_BeginRegistration
    // would be fatal.
    RE_EndRegistration();

    RE_FreeLevel();
    EXPECT_EQ(RE_FindTexture("level_only", false), -1);
    EXPECT_EQ(RE_FindTexture("hud_global", false), hud);
    EXPECT_EQ(RE_FindModel("models/global", false), globalModel);
    EXPECT_EQ(RE_FindModel("models/level", false), -1);
    EXPECT_EQ(R_HandleKind((re_handle_t)level), HANDLE_FREE);
    // After the release global models may come again; freed entries are reused lowest first.
    RE_BeginRegistration(true);
    // Entries 2 and 3 are free again. The late global model takes 2, which held the level texture,
    // and the next level's texture takes 3.
    EXPECT_EQ(RE_RegisterModel("models/late_global"), level);
    RE_EndRegistration();
    RE_BeginRegistration(false);
    int16_t next = RegisterTexture("next_level", 0);
    RE_EndRegistration();
    EXPECT_EQ(next, level + 1);
    EXPECT_TRUE(R_HandleIsGlobal((re_handle_t)hud));
    // Entry 2 belonged to the level before and is global now: the mark follows the current
    // registration, not the number.
    EXPECT_TRUE(R_HandleIsGlobal((re_handle_t)level));
    EXPECT_FALSE(R_HandleIsGlobal((re_handle_t)next));
}

// A texture that does not load shows "default" under its own name: registering it again
// finds it (also outside a pass) without a second warning, and freeing it deletes nothing
// of the default.
TEST_F(Handles, FailedLoadsKeepTheirNameAndShareTheDefault)
{
    RE_BeginRegistration(false);
    // Drops earlier output, so that the count below sees this pass alone.
    host.console.clear();
    int16_t tex = RegisterTexture("missing/wall", 0);
    int16_t font = RegisterFont("missing/font");
    RE_EndRegistration();
    EXPECT_EQ(CountOf(host.console, "^3Cannot load texture: \"textures/missing/wall.k2t\"\n"), 1u) << host.console;
    re_texture_t *t = R_GetTextureByHandle((re_handle_t)tex);
    EXPECT_STREQ(t->name, "missing/wall");
    EXPECT_EQ(R_GetTextureFrame(t), R_GetTextureFrame(&r_defaultTexture));
    re_font_t *f = R_GetFontByHandle((re_handle_t)font);
    EXPECT_STREQ(f->texture.name, "missing/font");
    EXPECT_EQ(f->glyphWidth, 16);
    EXPECT_EQ(f->glyphHeight, 16);
    // The fallback font takes its cell width from the default texture, divided by 16.
    EXPECT_EQ(f->cellWidth, r_defaultTexture.width / 16);
    EXPECT_NE(host.debug.find("R_CacheFont: 16 x 16\n"), std::string::npos);

    host.console.clear();
    EXPECT_EQ(RegisterTexture("missing/wall", 0), tex);
    EXPECT_EQ(RegisterFont("missing/font"), font);
    // An empty console shows that the second registration did not try the file again. The empty
    // error list shows that a known name is accepted with no pass open.
    EXPECT_EQ(host.console, "");
    EXPECT_TRUE(host.errors.empty());

    // The GL name is read before the release, to ask GL afterwards whether that texture still
    // exists.
    GLuint defaultName = R_GetTextureFrame(&r_defaultTexture);
    RE_FreeLevel();
    EXPECT_TRUE(glIsTexture(defaultName)) << "the default went with the fallback";
    EXPECT_STREQ(r_defaultTexture.name, "default");
}

// The client's image update of a texture that fell back to "default" gives it a GL texture of
// its own under the one name copy it has (a second copy leaked the first).
TEST_F(Handles, AFallbackReloadedFromMemoryKeepsItsOneNameCopy)
{
    // The count of live host strings is the measure here: one more while the texture is
    // registered, and back to this number after the release.
    const int strings = host.liveStrings;
    RE_BeginRegistration(false);
    int16_t tex = RegisterTexture("missing/sign", 0);
    RE_EndRegistration();
    re_texture_t *t = R_GetTextureByHandle((re_handle_t)tex);
    EXPECT_EQ(host.liveStrings, strings + 1);
    // 2 x 2 pixels of 3 bytes each make the 12 bytes.
    const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    exports.R_CacheTexture((re_handle_t)tex, 2, 2, 3, pixels, TEX_NO_CORRECTION);
    EXPECT_EQ(host.liveStrings, strings + 1);
    EXPECT_STREQ(t->name, "missing/sign");
    // The texture no longer shares the default's GL texture, so new pixels under this name leave
    // the default alone.
    EXPECT_NE(R_GetTextureFrame(t), R_GetTextureFrame(&r_defaultTexture));
    EXPECT_EQ(RegisterTexture("missing/sign", 0), tex);
    RE_FreeLevel();
    EXPECT_EQ(host.liveStrings, strings);
    EXPECT_STREQ(r_defaultTexture.name, "default");
}

TEST_F(Handles, FiltersAndAnisotropyWalkTexturesAndFonts)
{
    CopyFromBuild("textures/console/console.k2t");
    CopyFromBuild("textures/console/console_font.k2t");
    RE_BeginRegistration(false);
    RegisterTexture("console/console", 0x1);
    RegisterFont("console/console_font");
    RegisterTexture("#black", 0);
    RE_EndRegistration();
    // The cursor starts at 0 and carries the position from call to call; a null return ends the
    // walk. Fonts are visited through the texture they hold, so the names come in handle order
    // with the font between the two textures.
    unsigned short cursor = 0;
    std::vector<std::string> names;
    while (re_texture_t *t = R_NextTexture(&cursor))
        names.push_back(t->name);
    EXPECT_EQ(names, (std::vector<std::string>{"console/console", "console/console_font", "#black"}));
}
