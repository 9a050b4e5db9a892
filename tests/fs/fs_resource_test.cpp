// The built-in resource module.
#include "fs_fixture.h"

#include <cstring>

// Looks up built-in images by type and id, and checks their sizes, a few alpha values and their
// behaviour across a free and reload. The pixel data is read as rows of four-byte pixels with
// alpha last, which FsTest_Alpha relies on. Each test calls Start before it loads the module.
static int FsTest_Alpha(const FsResource *resource, int x, int y)
{
    return resource->data[(y * resource->width + x) * 4 + 3];
}

TEST_F(FsTest, ResourceModuleHasTheEnginesResources)
{
    ASSERT_TRUE(Start());
    FsResourceModule *module = FS_LoadResourceLibrary();
    ASSERT_NE(module, nullptr);
    struct Case {
        int type, id, width, height;
    };
    const Case cases[] = {
        {FS_RES_ICON, 105, 32, 32},    {FS_RES_BITMAP, 101, 540, 454}, {FS_RES_BITMAP, 102, 519, 286},
        {FS_RES_BITMAP, 103, 512, 20}, {FS_RES_BITMAP, 112, 526, 360}, {FS_RES_RAWDATA, 110, 64, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const FsResource *resource = FS_FindResource(module, c.type, c.id);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->type, c.type);
        EXPECT_EQ(resource->id, c.id);
        EXPECT_EQ(resource->width, c.width);
        EXPECT_EQ(resource->height, c.height);
        // Four bytes per pixel: the 32 by 32 icon takes 4096.
        EXPECT_EQ(resource->length, c.width * c.height * 4);
        ASSERT_NE(resource->data, nullptr);
    }
    // Id 101 does exist, but as a bitmap.
    EXPECT_EQ(FS_FindResource(module, FS_RES_ICON, 101), nullptr) << "the type must match too";
    EXPECT_EQ(FS_FindResource(module, FS_RES_BITMAP, 999), nullptr);
    EXPECT_EQ(FS_FindResource(nullptr, FS_RES_ICON, 105), nullptr);
}

TEST_F(FsTest, DiscPictureHasTwoFrames)
{
    ASSERT_TRUE(Start());
    const FsResource *disc = FS_FindResource(FS_LoadResourceLibrary(), FS_RES_RAWDATA, 110);
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->length, 8192);
    for (int frame = 0; frame < 2; frame++) {
        SCOPED_TRACE(frame);
        // The frames lie side by side in a picture 64 pixels wide, so they start at columns 0 and
        // 32.
        int left = frame * 32;
        EXPECT_EQ(FsTest_Alpha(disc, left, 0), 0) << "outside the disc";
        EXPECT_EQ(FsTest_Alpha(disc, left + 31, 31), 0);
        EXPECT_EQ(FsTest_Alpha(disc, left + 16, 16), 0) << "the hole";
        EXPECT_EQ(FsTest_Alpha(disc, left + 16, 6), 255) << "on the disc";
        EXPECT_EQ(FsTest_Alpha(disc, left + 6, 16), 255);
    }
    int differing = 0;
    // A row is 64 * 4 = 256 bytes; its second half, from byte 128, belongs to the second frame.
    for (int y = 0; y < 32; y++)
        differing += memcmp(disc->data + y * 256, disc->data + y * 256 + 128, 128) != 0;
    // More than half of the 32 rows must differ.
    EXPECT_GT(differing, 16) << "the second frame is not the first";
}

TEST_F(FsTest, ResourceModuleFreeAndReload)
{
    ASSERT_TRUE(Start());
    FsResourceModule *module = FS_LoadResourceLibrary();
    const FsResource *icon = FS_FindResource(module, FS_RES_ICON, 105);
    ASSERT_NE(icon, nullptr);
    // Kept only to compare addresses after the reload; it isn't read through once the module is
    // freed.
    const uint8_t *pixels = icon->data;
    FS_FreeResourceLibrary();
    // The old module pointer must find nothing between the free and the next load.
    EXPECT_EQ(FS_FindResource(module, FS_RES_ICON, 105), nullptr);
    FsResourceModule *again = FS_LoadResourceLibrary();
    EXPECT_EQ(again, module);
    icon = FS_FindResource(again, FS_RES_ICON, 105);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->data, pixels);
    EXPECT_EQ(FsTest_Alpha(icon, 0, 0), 0) << "rounded corner";
    EXPECT_EQ(FsTest_Alpha(icon, 16, 16), 255);
}
