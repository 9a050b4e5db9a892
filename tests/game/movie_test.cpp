// Movie capture: startmovie/endmovie over game time, and the AVI read back by a reader of the
// test's own that walks the RIFF chunks.
#include "binding.h"
#include "cmd_fixture.h"
#include "console.h"
#include "host.h"
#include "movie.h"
#include <cstring>
#include <map>

namespace {

// Records movies through the console commands with a fake screen and hand-moved game time, then
// parses the written AVI files and checks headers, pixels and index. The fixture points the
// renderer's RE_ReadScreen at FakeReadScreen, whose behaviour hangs on the shared readsLeft and
// frameSeed. Play alternates a capture call with a step of gv.time, so the tests decide which
// frames fall due. Once a movie has ended, ReadAvi loads the file and Walk goes down its chunk
// tree, collecting what it finds in an Avi. Numbers are put together byte by byte in little-endian
// order, so the host's own byte order does not matter.
uint32_t Le32(const std::string &b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
// There is no range check here or in Le32: the caller must know that the bytes from at onward
// exist.
uint32_t Le16(const std::string &b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}

struct Avi {
    // Stays false until the whole walk has succeeded; otherwise error tells what stopped it.
    bool ok = false;
    std::string error;
    // riffSize is what the header claims and fileSize what was read from disk; they are kept apart
    // so a test can compare them.
    uint32_t riffSize = 0, fileSize = 0;
    uint32_t avihFrames = 0, avihFlags = 0, width = 0, height = 0;
    std::string streamType;
    // Frames per second are rate divided by scale; length counts frames.
    uint32_t scale = 0, rate = 0, length = 0;
    uint32_t bitCount = 0, compression = 0, planes = 0;
    // Signed, because in a bitmap header the sign gives the row order.
    int32_t bmpHeight = 0;
    std::vector<std::string> frames; // frame chunk payloads in order
    uint32_t moviBase = 0;           // offset of the "movi" type
    // Three parallel lists with one entry for each index record, in file order.
    std::vector<uint32_t> indexOffsets, indexSizes, indexFlags;
};

// Walks chunks in [at, end); lists recurse.
bool Walk(const std::string &b, size_t at, size_t end, Avi &avi)
{
    // A chunk header takes 8 bytes; a shorter rest ends the walk without an error.
    while (at + 8 <= end) {
        std::string id = b.substr(at, 4);
        uint32_t size = Le32(b, at + 4);
        size_t body = at + 8;
        // The limit is the enclosing list's end and not the file's, so a child that spills into
        // its parent's neighbour is caught too.
        if (body + size > end) {
            avi.error = "chunk " + id + " runs past its parent";
            return false;
        }
        if (id == "LIST") {
            std::string type = b.substr(body, 4);
            if (type == "movi")
                avi.moviBase = uint32_t(body);
            // A list's size includes its four-byte type, so the children start at body + 4 but
            // still end at body + size. The same avi is passed down, so nested lists add to one
            // result.
            if (!Walk(b, body + 4, body + size, avi))
                return false;
        } else if (id == "avih") {
            // Offsets count from the chunk body in 32-bit fields: flags are the fourth, at 12, and
            // the frame count the fifth, at 16.
            avi.avihFlags = Le32(b, body + 12);
            avi.avihFrames = Le32(b, body + 16);
            avi.width = Le32(b, body + 32);
            avi.height = Le32(b, body + 36);
        } else if (id == "strh") {
            avi.streamType = b.substr(body, 4);
            avi.scale = Le32(b, body + 20);
            avi.rate = Le32(b, body + 24);
            avi.length = Le32(b, body + 32);
        } else if (id == "strf") {
            // The body is a bitmap info header: height at 8, then two 16-bit fields at 12 and 14,
            // which is why Le16 is needed.
            avi.bmpHeight = int32_t(Le32(b, body + 8));
            avi.planes = Le16(b, body + 12);
            avi.bitCount = Le16(b, body + 14);
            avi.compression = Le32(b, body + 16);
        } else if (id == "00db") {
            avi.frames.push_back(b.substr(body, size));
        } else if (id == "idx1") {
            // A record is 16 bytes: chunk id, flags, offset, size. The id is not kept, and an
            // incomplete record at the end is ignored.
            for (size_t e = body; e + 16 <= body + size; e += 16) {
                avi.indexFlags.push_back(Le32(b, e + 4));
                avi.indexOffsets.push_back(Le32(b, e + 8));
                avi.indexSizes.push_back(Le32(b, e + 12));
            }
        }
        // Chunks start on even offsets and the pad byte is not counted in size: a body of 39 bytes
        // moves the walk on by 40.
        at = body + size + (size & 1);
    }
    return true;
}

Avi ReadAvi(const std::string &path)
{
    Avi avi;
    std::string b = testutil::ReadFile(path);
    avi.fileSize = uint32_t(b.size());
    // The length test must come first: the RIFF header is 12 bytes, and compare throws when its
    // start lies past the end of the string.
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "AVI ") != 0) {
        avi.error = "not a RIFF AVI";
        return avi;
    }
    avi.riffSize = Le32(b, 4);
    // Starts behind "RIFF", the size and "AVI ", and runs to the real end of the file, so a wrong
    // riffSize does not hide chunks.
    avi.ok = Walk(b, 12, b.size(), avi);
    return avi;
}

// The read-back the capture sees: a pattern that tells frames and rows apart, or a failure.
int readsLeft;
// Value of the next frame's first byte. It moves on only after a successful read, so in the first
// movie of a test it equals the frame number.
uint8_t frameSeed;
bool FakeReadScreen(int width, int height, uint8_t *pixels, bool bgr)
{
    EXPECT_TRUE(bgr);
    // With readsLeft at 3, three calls succeed and the fourth fails, as do later ones.
    if (readsLeft-- <= 0)
        return false;
    // Rows are packed without padding, and values wrap at 256: a 13 x 7 screen has 273 bytes.
    for (int i = 0; i < width * height * 3; i++)
        pixels[i] = uint8_t(frameSeed + i);
    frameSeed++;
    return true;
}

class MovieTest : public CmdFixture {
  protected:
    void SetUp() override
    {
        // The base comes first, since Run and GamePath are used on top of what it sets up.
        CmdFixture::SetUp();
        testing::internal::CaptureStdout();
        Con_Init();
        testing::internal::GetCapturedStdout();
        Movie_Init();
        // A copy of the whole table, put back in TearDown so the fake does not reach other tests.
        saved = rendererExports;
        rendererExports.RE_ReadScreen = FakeReadScreen;
        screenInfo.width = 13; // rows of 39 bytes: padded to 40 in the file
        screenInfo.height = 7;
        gv.time = 0;
        readsLeft = 1 << 30;
        frameSeed = 0;
    }
    void TearDown() override
    {
        // Ends a movie the test left running while the fake renderer and the base fixture are
        // still in place. With none running it only prints a message.
        Run("endmovie\n");
        rendererExports = saved;
        CmdFixture::TearDown();
    }
    // Runs frames of `step` seconds of game time until `seconds` have passed.
    void Play(float seconds, float step)
    {
        // The margin absorbs rounding in the sum: a hundred steps of 0.01f can land just under 1
        // and would otherwise start one step more.
        for (float t = 0; t < seconds - 1e-4f; t += step) {
            // Captured before time moves, so the first frame belongs to the moment the movie
            // started.
            Movie_CaptureFrame();
            gv.time += step;
        }
    }
    RendererExports saved;
};

} // namespace

TEST_F(MovieTest, RecordsFramesOverGameTimeIntoAPlayableFile)
{
    // 8 frames a second with engine frames of 1/32 s: both exact in binary, so no drift.
    std::string out = Run("startmovie clip 8\n");
    std::string path = GamePath("clip.avi");
    ASSERT_TRUE(Contains(out, "Recording movie to \"")) << out;
    ASSERT_TRUE(Contains(out, "clip.avi\"...")) << out;
    // 40 engine frames, with a movie frame due at every fourth: times 0, 0.125 and so on up to
    // 1.125 make 10.
    Play(1.25f, 1.0f / 32);
    out = Run("endmovie\n");
    EXPECT_TRUE(Contains(out, "Recording complete: 10 frames captured")) << out;
    EXPECT_FALSE(Movie_IsRecording());

    Avi avi = ReadAvi(path);
    ASSERT_TRUE(avi.ok) << avi.error;
    // The RIFF size leaves out its own id and size field, 8 bytes together.
    EXPECT_EQ(avi.riffSize + 8, avi.fileSize);
    EXPECT_EQ(avi.streamType, "vids");
    EXPECT_EQ(avi.scale, 1u);
    EXPECT_EQ(avi.rate, 8u);
    EXPECT_EQ(avi.length, 10u);
    EXPECT_EQ(avi.avihFrames, 10u);
    EXPECT_TRUE(avi.avihFlags & 0x10) << "has an index";
    EXPECT_EQ(avi.width, 13u);
    EXPECT_EQ(avi.height, 7u);
    EXPECT_EQ(avi.bmpHeight, 7) << "positive: bottom-up rows";
    EXPECT_EQ(avi.planes, 1u);
    EXPECT_EQ(avi.bitCount, 24u);
    EXPECT_EQ(avi.compression, 0u);
    ASSERT_EQ(avi.frames.size(), 10u);
    ASSERT_EQ(avi.indexOffsets.size(), 10u);
    // Each frame: 7 rows of 39 pixel bytes and one pad byte; frame n starts at seed n.
    for (size_t n = 0; n < avi.frames.size(); n++) {
        const std::string &f = avi.frames[n];
        ASSERT_EQ(f.size(), 7u * 40u);
        // Row y starts at 40 * y in the file but at 39 * y in the read-back, in the same order. In
        // frame 2 the byte at offset 40 must be 2 + 39 = 41.
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 39; x++)
                ASSERT_EQ(uint8_t(f[y * 40 + x]), uint8_t(n + y * 39 + x)) << "frame " << n << " row " << y;
        EXPECT_EQ(avi.indexSizes[n], 280u);
        EXPECT_EQ(avi.indexFlags[n], 0x10u) << "key frame";
        // Index offsets count from the "movi" type and point at the frame chunk's id.
        std::string b = testutil::ReadFile(path);
        EXPECT_EQ(b.substr(avi.moviBase + avi.indexOffsets[n], 4), "00db");
    }
}

TEST_F(MovieTest, FrameRatesAndStreamRates)
{
    // A missing, negative, zero or non-numeric rate falls back to 25.
    struct Case {
        const char *command;
        uint32_t rate;
    } cases[] = {
        {"startmovie a 15\n", 15}, // 1 / (1 / 15.0f) lies just below 15
        {"startmovie b\n", 25},
        {"startmovie c -5\n", 25},
        {"startmovie d 0\n", 25},
        {"startmovie e fast\n", 25},
        {"startmovie f 0.5\n", 1}, // below one frame a second the stream rate is still 1
    };
    for (const Case &c : cases) {
        gv.time = 0;
        ASSERT_TRUE(Contains(Run(c.command), "Recording movie to")) << c.command;
        // 0.01 is not exact in binary, so only a lower bound on the frame count is checked below.
        // At half a frame a second, one second holds just the opening frame.
        Play(1.0f, 0.01f);
        Run("endmovie\n");
        // The prefix "startmovie " is 11 characters long, so index 11 is the one-letter movie
        // name.
        std::string name = std::string(1, c.command[11]) + ".avi";
        Avi avi = ReadAvi(GamePath(name));
        ASSERT_TRUE(avi.ok) << c.command << avi.error;
        EXPECT_EQ(avi.rate, c.rate) << c.command;
        EXPECT_GE(avi.frames.size(), 1u) << c.command;
    }
}

TEST_F(MovieTest, EndingRules)
{
    // A second startmovie ends the first one with its count.
    Run("startmovie one 8\n");
    // Steps of 0.125 s match 8 frames a second, so each of the five steps yields a frame.
    Play(0.625f, 0.125f);
    std::string out = Run("startmovie two.avi\n");
    EXPECT_TRUE(Contains(out, "Recording complete: 5 frames captured\nRecording movie to")) << out;
    EXPECT_EQ(ReadAvi(GamePath("one.avi")).frames.size(), 5u);

    // A failed read-back ends the movie with the frames reached so far.
    readsLeft = 3;
    // The second movie runs at the default 25, so a frame is due at every step: three reads
    // succeed and the fourth ends the recording. The file must still be complete, with its counts
    // filled in.
    Play(1.0f, 0.125f);
    EXPECT_FALSE(Movie_IsRecording());
    Avi two = ReadAvi(GamePath("two.avi"));
    ASSERT_TRUE(two.ok) << two.error;
    EXPECT_EQ(two.frames.size(), 3u);
    EXPECT_EQ(two.length, 3u);
    EXPECT_TRUE(Contains(Run("endmovie\n"), "Movie is not being recorded"));

    // A changed screen size ends the movie instead of reading a frame of another size.
    readsLeft = 100;
    Run("startmovie three 8\n");
    Play(0.375f, 0.125f);
    screenInfo.width = 640;
    testing::internal::CaptureStdout();
    // Play left the time one frame interval past the last capture, so a frame is due here. The
    // call goes around Run, hence the capture of stdout by hand.
    Movie_CaptureFrame();
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Contains(out, "Recording complete: 3 frames captured")) << out;
    EXPECT_EQ(ReadAvi(GamePath("three.avi")).frames.size(), 3u);

    // Paused game time captures nothing more.
    screenInfo.width = 13;
    Run("startmovie four\n");
    Movie_CaptureFrame();
    // Time has not moved since the capture above, so these ten calls add nothing and the file
    // holds one frame.
    for (int i = 0; i < 10; i++)
        Movie_CaptureFrame();
    Run("endmovie\n");
    EXPECT_EQ(ReadAvi(GamePath("four.avi")).frames.size(), 1u);
}

TEST_F(MovieTest, NamesStayInsideTheGameDirectory)
{
    // Parent steps are caught in the middle of a name too, and backslashes and drive prefixes
    // count as leaving the directory. The last row has an acceptable name but no folder: it fails
    // on opening.
    struct Case {
        const char *command;
        const char *printed;
    } cases[] = {
        {"startmovie\n", "startmovie <filename> [<framerate>] - record a movie"},
        {"startmovie ../outside\n", "is not a file name inside the game directory"},
        {"startmovie a/../../outside\n", "is not a file name inside the game directory"},
        {"startmovie /tmp/outside\n", "is not a file name inside the game directory"},
        {"startmovie \\tmp\\outside\n", "is not a file name inside the game directory"},
        {"startmovie \"c:outside\"\n", "is not a file name inside the game directory"},
        {"startmovie nosuchfolder/clip\n", "Error writing AVI file: \""},
    };
    for (const Case &c : cases) {
        std::string out = Run(c.command);
        EXPECT_TRUE(Contains(out, c.printed)) << c.command << out;
        EXPECT_FALSE(Movie_IsRecording()) << c.command;
    }
    // This is where "../outside" would have landed with its default extension.
    EXPECT_FALSE(testutil::FileExists(dir.path + "/outside.avi"));
    std::string longName(240, 'x');
    EXPECT_TRUE(Contains(Run("startmovie " + longName + "\n"), "too long"));
}

// A movie may not replace a file the engine reads: never a ".cfg" script, and no existing file
// that is not itself a movie. New files and earlier movies are written.
TEST_F(MovieTest, ReplacesOnlyMovies)
{
    // The same text goes into each protected file, so one comparison shows whether any of them was
    // touched.
    const std::string kept = "exec other.cfg\n";
    testutil::WriteFile(GamePath("victim.cfg"), kept);
    testutil::WriteFile(GamePath("gameinfo.txt"), kept);
    testutil::WriteFile(GamePath("scripts/demo.lua"), kept);
    Run("startmovie earlier 8\n");
    Play(0.25f, 0.125f);
    Run("endmovie\n");
    ASSERT_TRUE(ReadAvi(GamePath("earlier.avi")).ok);
    // A real movie under another extension: the content decides whether a file may be replaced,
    // not the name.
    testutil::WriteFile(GamePath("take.mov"), testutil::ReadFile(GamePath("earlier.avi")));

    struct Case {
        const char *command;
        const char *printed;
        // Null for the row that names a directory, which has no content to compare.
        const char *file; // what the command would write
        bool written;
    } cases[] = {
        {"startmovie victim.cfg\n", "startmovie: will not write a \".cfg\" file\n", "victim.cfg", false},
        {"startmovie AUTOEXEC.CFG\n", "startmovie: will not write a \".cfg\" file\n", "AUTOEXEC.CFG", false},
        {"startmovie ./new.cfg/.\n", "startmovie: will not write a \".cfg\" file\n", "new.cfg", false},
        {"startmovie gameinfo.txt\n", "gameinfo.txt\" is not a movie and is not replaced\n", "gameinfo.txt", false},
        {"startmovie scripts\\demo.lua\n", "demo.lua\" is not a movie and is not replaced\n", "scripts/demo.lua",
         false},
        {"startmovie scripts/.\n", "scripts/.\" is not a movie and is not replaced\n", nullptr, false},
        {"startmovie earlier\n", "Recording movie to", "earlier.avi", true},
        {"startmovie take.mov\n", "Recording movie to", "take.mov", true},
        {"startmovie victim.txt\n", "Recording movie to", "victim.txt", true},
    };
    for (const Case &c : cases) {
        std::string out = Run(c.command);
        EXPECT_TRUE(Contains(out, c.printed)) << c.command << out;
        EXPECT_EQ(Movie_IsRecording(), c.written) << c.command;
        // Gives an accepted movie one frame, and calls the capture with nothing recording after a
        // refusal.
        Play(0.125f, 0.125f);
        Run("endmovie\n");
        if (!c.file)
            continue;
        std::string path = GamePath(c.file);
        if (c.written) {
            EXPECT_TRUE(ReadAvi(path).ok) << c.command;
        } else if (testutil::FileExists(path)) {
            EXPECT_EQ(testutil::ReadFile(path), kept) << c.command;
        }
    }
    EXPECT_FALSE(testutil::FileExists(GamePath("AUTOEXEC.CFG")));
    EXPECT_FALSE(testutil::FileExists(GamePath("new.cfg")));
}
