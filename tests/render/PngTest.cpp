// Saving a canvas as PNG: read back through libpng, and failures reported, not hidden.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosted/render/Canvas.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

TEST(PngTest, WritesTheAreaAsRgbThatReadsBack)
{
    TempDir temp;
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset({100, 1000000, 5, 3}));
    canvas.Fill({100, 1000000, 5, 3}, 0xFF000000);
    canvas.Fill({102, 1000001, 1, 1}, 0xFF123456);
    // Alpha is dropped, not blended in.
    canvas.Fill({104, 1000002, 1, 1}, 0x40ABCDEF);
    std::string path = temp.path() + "/shot.png";
    ASSERT_TRUE(WritePng(canvas, path.c_str()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "the file itself is RGB";
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    auto at = [&](int x, int y) { return std::vector<png_byte>(&rgb[(y * 5 + x) * 3], &rgb[(y * 5 + x) * 3 + 3]); };
    EXPECT_EQ(at(2, 1), (std::vector<png_byte>{0x12, 0x34, 0x56}));
    EXPECT_EQ(at(4, 2), (std::vector<png_byte>{0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(at(0, 0), (std::vector<png_byte>{0, 0, 0}));
}

TEST(PngTest, FailuresAreReported)
{
    TempDir temp;
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset({0, 0, 64, 64}));
    canvas.Fill({0, 0, 64, 64}, 0xFF808080);
    // /dev/full takes the open and fails the write, which shows only when the file is flushed.
    for (const std::string& path : {temp.path() + "/no/such/folder/shot.png", temp.path(), std::string("/dev/full")}) {
        EXPECT_FALSE(WritePng(canvas, path.c_str())) << path;
    }
    EXPECT_FALSE(WritePng(canvas, nullptr));
    Canvas empty;
    EXPECT_FALSE(WritePng(empty, (temp.path() + "/empty.png").c_str()));
}

// A write that fails inside libpng (its buffer filled on a full disk) is a failure told to the caller,
// without libpng's own "libpng error: Write Error".
TEST(PngTest, AFailedWriteSaysNothingItself)
{
    ChildOutcome outcome = RunInChild([] {
        Canvas canvas;
        if (!canvas.Reset({0, 0, 512, 512})) {
            return;
        }
        // Noise, so that the rows compress to more than any buffer holds.
        uint32_t seed = 1;
        for (int32_t y = 0; y < 512; ++y) {
            for (int32_t x = 0; x < 512; ++x) {
                seed = seed * 1103515245u + 12345u;
                canvas.Fill({x, y, 1, 1}, 0xFF000000u | (seed >> 8));
            }
        }
        printf("%s\n", WritePng(canvas, "/dev/full") ? "written" : "failed");
    });
    EXPECT_EQ(outcome.output, "failed\n");
    EXPECT_EQ(outcome.errors, "");
}

} // namespace
} // namespace kivo::test
