// Vegetation on a real GL context with files in a temporary game folder: ".veg" files checked
// before use, grass fading from the start distance, a model plant's level of detail and end
// distance, r_vegetation thinning and restoring, and the order of the visible list.
#include "r_frame.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_model.h"
#include "r_vegetation.h"
#include "renderer_fixture.h"
#include "vegfile.h"
#include <algorithm>
#include <cstring>
#include <random>

namespace {

// `count` is what the header claims and `records` is how many plants are really written. They are
// separate so that a test can make a file whose header is wrong about its length.
std::string Veg(const char *magic, int version, int32_t gw, int32_t gh, int32_t count, int records)
{
    // at the grid's middle: the landscape's centre
    const std::vector<VegPlant> plants(size_t(records), VegPlant{gw / 2.0f, gh / 2.0f, 1, 90});
    return VegFile(gw, gh, plants, count, magic, version);
}

// Copies the rock model and two textures from the build folder and registers them once for each
// test. Tests then write a ".veg" file, load it, place the camera with Look and inspect the list
// that the update built.
struct Vegetation : RendererWithFiles {
    int16_t grassTexture = -1, rockModel = -1, rockTexture = -1;

    void SetUp() override
    {
        RendererWithFiles::SetUp();
        if (HasFatalFailure())
            return;
        // The files have to be in the game folder before the registration pass below, which looks
        // them up by name.
        CopyFromBuild("textures/vegetation/grass.k2t");
        CopyFromBuild("textures/models/rock.k2t");
        CopyFromBuild("models/rock.k2m");
        RE_BeginRegistration(false);
        grassTexture = RegisterTexture("vegetation/grass", 1);
        rockTexture = RegisterTexture("models/rock", 1);
        rockModel = RE_RegisterModel("rock");
        RE_EndRegistration();
    }
    void TearDown() override
    {
        // The plants go first, before the base class tears down the renderer.
        R_Vegetation_Free();
        RendererWithFiles::TearDown();
    }
    void Write(const std::string &name, const std::string &bytes)
    {
        testutil::MakeDirs(Path("vegetation"));
        testutil::WriteFile(Path("vegetation/" + name + ".veg"), bytes);
    }
    // Camera `distance` units from the plants (all at the landscape's centre, the origin), facing them.
    void Look(float distance)
    {
        const float angles[3] = {0, 0, 0};
        const float zero[3] = {0, 0, 0};
        // The first call is made only to have the renderer work out `forward` for these angles.
        // The camera is then moved back along it, so that the plants at the origin are straight
        // ahead.
        RE_SetCamera(zero, angles);
        float origin[3];
        for (int i = 0; i < 3; i++)
            origin[i] = -r_camera.forward[i] * distance;
        RE_SetCamera(origin, angles);
        R_Vegetation_Update();
    }
    // Returns a copy of the pointer list, so its size can still be compared after another update.
    // The plants themselves still belong to the renderer.
    std::vector<re_plant_t *> VisibleList()
    {
        re_plant_t **list = nullptr;
        int n = R_Vegetation_Visible(&list);
        return std::vector<re_plant_t *>(list, list + n);
    }
};

TEST_F(Vegetation, FilesAreCheckedAndThePrintedCountIsTheCountRead)
{
    // In "short" the header claims 1000000 plants but only 2 records follow: the file is accepted,
    // and both the count and the debug line must say 2. The other bad files add no plant at all.
    struct Case {
        const char *name;
        std::string bytes;
        const char *message; // console
        int plants;          // added by the file
        const char *debug;
    } cases[] = {
        {"ok", Veg("KVEG", 1, 4, 4, 3, 3), "", 3, "Vegetation: 3 plants\n"},
        {"short", Veg("KVEG", 1, 4, 4, 1000000, 2), "", 2, "Vegetation: 2 plants\n"},
        {"magic", Veg("KVEX", 1, 4, 4, 1, 1), "^3Bad header in vegetation: \"vegetation/magic.veg\"\n", 0, ""},
        {"version", Veg("KVEG", 2, 4, 4, 1, 1), "^3Bad version number in vegetation: \"vegetation/version.veg\"\n",
         0, ""},
        {"nogrid", Veg("KVEG", 1, 0, 4, 1, 1), "^3Bad header in vegetation: \"vegetation/nogrid.veg\"\n", 0, ""},
        {"neggrid", Veg("KVEG", 1, 4, -2, 1, 1), "^3Bad header in vegetation: \"vegetation/neggrid.veg\"\n", 0, ""},
        {"negcount", Veg("KVEG", 1, 4, 4, -1, 1), "^3Bad header in vegetation: \"vegetation/negcount.veg\"\n", 0,
         ""},
        {"cut", Veg("KVEG", 1, 4, 4, 1, 0).substr(0, 12), "^3Bad header in vegetation: \"vegetation/cut.veg\"\n", 0,
         ""},
        {"missing", "", "^3Cannot load vegetation: \"vegetation/missing.veg\"\n", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // "missing" is never written, so its load fails for want of a file.
        if (strcmp(c.name, "missing"))
            Write(c.name, c.bytes);
        // Plants from earlier rows stay loaded, so each row is judged by the growth of the count.
        int before = R_Vegetation_Count();
        size_t mark = host.Mark();
        host.debug.clear();
        LoadVegetation(c.name, -1, grassTexture, -1, 4);
        EXPECT_EQ(host.Since(mark), c.message);
        EXPECT_EQ(host.debug, c.debug);
        EXPECT_EQ(R_Vegetation_Count() - before, c.plants);
    }
    size_t mark = host.Mark();
    // The file is a good one; only the texture handle of -1 makes this load fail.
    LoadVegetation("ok", -1, -1, -1, 4);
    EXPECT_EQ(host.Since(mark), "^1LoadVegetation: bad texture handle\n");
}

TEST_F(Vegetation, GrassFadesFromHalfAtTheStartDistanceAndTakesAQuarterStrip)
{
    Write("g", Veg("KVEG", 1, 4, 4, 8, 8));
    LoadVegetation("g", -1, grassTexture, -1, 4);
    // coords[0] and coords[2] are the left and right edges of the grass's strip. They must be a
    // quarter apart and start on a quarter, so each plant shows one whole strip of the four in the
    // texture.
    for (re_plant_t *p = R_Vegetation_Plants(); p; p = p->next) {
        EXPECT_EQ(p->kind, PLANT_GRASS);
        const float u0 = p->coords[0];
        EXPECT_FLOAT_EQ(p->coords[2] - u0, 0.25f);
        EXPECT_TRUE(u0 == 0 || u0 == 0.25f || u0 == 0.5f || u0 == 0.75f) << u0;
        EXPECT_FLOAT_EQ(p->coords[1], 0.995f);
    }
    // The expected values lie on (1536 - distance) / 1024: 0.5 at 1024, 0.25 at 1280, and at 1536
    // nothing is left, so the plants drop out of the list. At 512 any alpha from 1 to 2 will do,
    // so clamping is not required.
    struct Case {
        float distance;
        size_t visible;
        float alphaMin, alphaMax;
    } cases[] = {{1024, 8, 0.5f, 0.5f}, {512, 8, 1.0f, 2.0f}, {1280, 8, 0.25f, 0.25f}, {1536, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        Look(c.distance);
        auto list = VisibleList();
        ASSERT_EQ(list.size(), c.visible);
        for (re_plant_t *p : list) {
            EXPECT_GE(p->alpha, c.alphaMin - 1e-4f);
            EXPECT_LE(p->alpha, c.alphaMax + 1e-4f);
        }
    }
}

TEST_F(Vegetation, ModelPlantLevelOfDetailAndEndDistance)
{
    ASSERT_NE(rockModel, -1);
    Write("m", Veg("KVEG", 1, 4, 4, 1, 1));
    LoadVegetation("m", rockModel, rockTexture, -1, 0);
    ASSERT_EQ(R_Vegetation_Count(), 1);
    // The fade distances are read from the variables, so the rows below follow whatever values are
    // set.
    const float end = r_actorEndFadeDist->value, start = r_actorStartFadeDist->value;
    // The detail level changes at exactly 2048 units. An alpha of -1 means the plant is not
    // fading; halfway between start and end it is 0.5. In the last row the plant is not visible,
    // so its lod and alpha are not looked at.
    struct Case {
        float distance;
        bool visible;
        int lod;
        float alpha;
    } cases[] = {{2047, true, 0, -1}, {2048, true, 1, -1}, {(start + end) / 2, true, 1, 0.5f}, {end, false, 0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        Look(c.distance);
        auto list = VisibleList();
        // Has to be an ASSERT, because list[0] is read next.
        ASSERT_EQ(list.size(), c.visible ? 1u : 0u);
        if (c.visible) {
            EXPECT_EQ(list[0]->lod, c.lod);
            EXPECT_NEAR(list[0]->alpha, c.alpha, 1e-3);
        }
    }
}

TEST_F(Vegetation, DensityZeroDrawsNoneAndThreeRestoresAll)
{
    Write("g", Veg("KVEG", 1, 4, 4, 60, 60));
    LoadVegetation("g", -1, grassTexture, -1, 4);
    Look(100);
    EXPECT_EQ(VisibleList().size(), 60u);
    host.Set("r_vegetation", "1");
    Look(100);
    size_t thinned = VisibleList().size();
    // A third of 60 is 20. The bounds are wide because the test relies only on some plants going
    // and some staying.
    EXPECT_LT(thinned, 45u) << "about a third stays";
    EXPECT_GT(thinned, 0u);
    // Cleared here so that the check below can only see the change to 0.
    r_vegetationChanged = false;
    host.Set("r_vegetation", "0");
    Look(100);
    EXPECT_TRUE(r_vegetationChanged);
    EXPECT_EQ(VisibleList().size(), thinned) << "the list is left, and not drawn";
    host.Set("r_vegetation", "3");
    R_Vegetation_Update(); // the change alone rebuilds, without a camera move
    // All 60 come back without loading the file again, so thinning must leave plants out of the
    // list and not delete them.
    EXPECT_EQ(VisibleList().size(), 60u);
}

// std::sort has undefined behaviour if its comparison is not a strict weak ordering. Simply
// treating distances within one unit as equal would break that: 0 equals 0.8 and 0.8 equals 1.6,
// yet 0 comes before 1.6.
TEST_F(Vegetation, VisibleOrderIsAStrictWeakOrdering)
{
    // The fixed seed gives the same plants on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<re_plant_t> plants(300);
    for (re_plant_t &p : plants) {
        p = re_plant_t();
        // About two plants in three get -1, not fading; the others get an alpha from 0 to 0.99.
        p.alpha = rng() % 3 ? -1.0f : float(rng() % 100) / 100.0f;
        p.distance = float(rng() % 4000) / 7.0f; // many within one unit of each other
    }
    for (const re_plant_t &a : plants) {
        EXPECT_FALSE(R_Vegetation_Before(&a, &a));
        for (const re_plant_t &b : plants) {
            // Only pairs that compare as equal go on to the third loop, which avoids most of the
            // 27 million triples of 300 plants.
            if (!R_Vegetation_Before(&a, &b) && !R_Vegetation_Before(&b, &a))
                for (const re_plant_t &c : plants)
                    if (!R_Vegetation_Before(&b, &c) && !R_Vegetation_Before(&c, &b)) {
                        ASSERT_FALSE(R_Vegetation_Before(&a, &c) || R_Vegetation_Before(&c, &a))
                            << "equivalence is transitive";
                    }
        }
    }
    std::vector<re_plant_t *> order;
    for (re_plant_t &p : plants)
        order.push_back(&p);
    std::sort(order.begin(), order.end(), R_Vegetation_Before);
    // Counts the plants that are not fading at the front of the sorted list, which is also the
    // index of the first fading one.
    size_t firstFading = 0;
    while (firstFading < order.size() && order[firstFading]->alpha == -1)
        firstFading++;
    // Plants that are not fading come first, near to far; the fading ones follow, far to near, and
    // no other may appear among them. One unit of slack is allowed between neighbours. The pair at
    // `firstFading` joins the two groups, so its distances are not compared.
    for (size_t i = 1; i < order.size(); i++) {
        if (i < firstFading) {
            EXPECT_LE(order[i - 1]->distance, order[i]->distance + 1);
        } else if (i > firstFading) {
            EXPECT_NE(order[i]->alpha, -1);
            EXPECT_GE(order[i - 1]->distance + 1, order[i]->distance);
        }
    }
}

} // namespace
