// The frame's pixels as the compositor gets them: premultiplied at the form's opacity, and copied
// again only where they changed since that buffer was last written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "hosted/wayland/ShmBuffers.h"

namespace kivo {
namespace {

TEST(PremultiplierTest, PremultipliesEveryChannelByTheOpacity)
{
    const struct {
        double opacity;
        uint32_t pixel;
        uint32_t premultiplied;
    } cases[] = {
        {1.0, 0xFF336699, 0xFF336699},
        // The canvas's own alpha byte is not the window's.
        {1.0, 0x00336699, 0xFF336699},
        // 0.8 of 255 is 204 (0xCC); 0xFF * 0.8 = 0xCC, 0x80 * 0.8 = 102.4 -> 0x66.
        {0.8, 0x00FF8000, 0xCCCC6600},
        {0.0, 0xFFFFFFFF, 0x00000000},
        // Out of range and NaN: clamped, NaN as opaque.
        {1.5, 0x00102030, 0xFF102030},
        {-1.0, 0x00102030, 0x00000000},
        {std::nan(""), 0x00102030, 0xFF102030},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Premultiplier(c.opacity).Convert(c.pixel), c.premultiplied) << c.opacity << " " << std::hex << c.pixel;
    }
}

// Every channel value at every alpha rounds as (c * alpha + 127) / 255 does, in each channel alone:
// the channels share one word and must not reach into each other.
TEST(PremultiplierTest, EveryChannelAtEveryAlphaRoundsToTheNearest)
{
    int wrong = 0;
    for (uint32_t alpha = 0; alpha <= 255; ++alpha) {
        Premultiplier premultiplier(alpha / 255.0);
        ASSERT_EQ(premultiplier.Alpha(), alpha);
        for (uint32_t c = 0; c <= 255; ++c) {
            uint32_t scaled = (c * alpha + 127) / 255;
            for (int shift : {16, 8, 0}) {
                // The other channels at their brightest, to catch a carry between them.
                uint32_t pixel = (0xFFFFFFu & ~(0xFFu << shift)) | c << shift;
                uint32_t full = (255 * alpha + 127) / 255;
                uint32_t expected = alpha << 24 | (full * 0x010101u & ~(0xFFu << shift)) | scaled << shift;
                wrong += premultiplier.Convert(pixel) != expected ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A row gives what each pixel gives alone, whatever its length and wherever it starts, and writes
// no pixel past its end.
TEST(PremultiplierTest, ARowConvertsAsItsPixelsDo)
{
    Premultiplier premultiplier(0.8);
    uint32_t in[16];
    for (uint32_t i = 0; i < 16; ++i) {
        in[i] = 0xA5000000u ^ (i * 0x0B1D2F);
    }
    for (int32_t start : {0, 1, 3}) {
        for (int32_t count = 0; count + start <= 13; ++count) {
            uint32_t out[16];
            std::fill(std::begin(out), std::end(out), 0x12345678u);
            premultiplier.ConvertRow(in + start, out, count);
            for (int32_t i = 0; i < 16; ++i) {
                uint32_t expected = i < count ? premultiplier.Convert(in[start + i]) : 0x12345678u;
                EXPECT_EQ(out[i], expected) << "start " << start << ", " << count << " pixels, pixel " << i;
            }
        }
    }
}

class ShmBuffersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(buffers_.Create(nullptr, 8, 4, 1.0));
        ASSERT_TRUE(canvas_.Reset(Rect{0, 0, 8, 4}));
    }

    uint32_t At(int slot, int x, int y) const { return buffers_.Pixels(slot)[y * 8 + x]; }

    ShmBuffers buffers_;
    Canvas canvas_;
};

TEST_F(ShmBuffersTest, AFrameCopiesOnlyWhatChangedSinceThatBufferWasWritten)
{
    ASSERT_TRUE(buffers_.Make(1));
    canvas_.Fill(Rect{0, 0, 8, 4}, 0xFF111111);
    buffers_.Refresh(0, canvas_);
    buffers_.Refresh(1, canvas_);
    EXPECT_EQ(At(0, 7, 3), 0xFF111111u);
    EXPECT_EQ(At(1, 7, 3), 0xFF111111u);

    // Frame 1 changes the left half and goes to buffer 0 only.
    canvas_.Fill(Rect{0, 0, 4, 4}, 0xFF222222);
    buffers_.Touch(Rect{0, 0, 4, 4});
    buffers_.Refresh(0, canvas_);
    // Frame 2 changes one pixel on the right and goes to buffer 1, which missed frame 1.
    canvas_.Fill(Rect{6, 1, 1, 1}, 0xFF333333);
    buffers_.Touch(Rect{6, 1, 1, 1});
    buffers_.Refresh(1, canvas_);
    EXPECT_EQ(At(1, 0, 0), 0xFF222222u) << "the buffer that missed a frame takes its change too";
    EXPECT_EQ(At(1, 6, 1), 0xFF333333u);
    // A pixel outside every change is not written again: clear it behind the buffers' back.
    canvas_.Fill(Rect{7, 3, 1, 1}, 0xFF444444);
    buffers_.Refresh(0, canvas_);
    EXPECT_EQ(At(0, 6, 1), 0xFF333333u);
    EXPECT_EQ(At(0, 7, 3), 0xFF111111u);
}

TEST_F(ShmBuffersTest, BuffersStartTransparentOutsideTheVisiblePart)
{
    Canvas visible;
    ASSERT_TRUE(visible.Reset(Rect{0, 0, 8, 2}));
    visible.Fill(Rect{0, 0, 8, 2}, 0xFF555555);
    buffers_.Refresh(0, visible);
    EXPECT_EQ(At(0, 3, 1), 0xFF555555u);
    EXPECT_EQ(At(0, 3, 2), 0u);
    EXPECT_EQ(buffers_.FreeSlot(), 0) << "without a compositor no buffer is ever held";
}

} // namespace
} // namespace kivo
