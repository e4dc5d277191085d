// Channel-by-channel conversion between canvas pixels and TrueColor pixel values of any depth.
#include "hosted/x11/PixelFormat.h"

#include <algorithm>
#include <bit>

namespace kivo {
namespace {

// Bits are counted, not measured from end to end, so shift and width describe the channel only
// when the mask is one unbroken run. A mask of 0xF800 gives shift 11 and 5 bits.
ChannelMask MakeChannel(unsigned long mask)
{
    ChannelMask channel;
    channel.mask = static_cast<uint32_t>(mask);
    // An empty mask keeps shift and bits at 0. Counting its trailing zeros would give 32, and
    // shifting a 32-bit value that far is undefined.
    if (channel.mask != 0) {
        channel.shift = std::countr_zero(channel.mask);
        channel.bits = std::popcount(channel.mask >> channel.shift);
    }
    return channel;
}

// An 8-bit intensity as a value of the channel's width, widened by repeating its top bits.
uint32_t Encode(const ChannelMask& channel, uint32_t value)
{
    if (channel.bits == 0) {
        return 0;
    }
    // A narrow channel keeps the top bits: with 5 bits at shift 11, 0xFF becomes 31 and is
    // returned as 0xF800.
    uint32_t scaled = value >> (8 - std::min(channel.bits, 8));
    // With 10 bits, 0xFF moves up to 0x3FC and its top two bits fill the gap, giving 0x3FF, so
    // full intensity stays full.
    if (channel.bits > 8) {
        scaled = value << (channel.bits - 8);
        if (channel.bits < 16) {
            scaled |= value >> (16 - channel.bits);
        }
    }
    return (scaled << channel.shift) & channel.mask;
}

uint32_t Decode(const ChannelMask& channel, unsigned long pixel)
{
    if (channel.bits == 0) {
        return 0;
    }
    uint32_t value = (static_cast<uint32_t>(pixel) & channel.mask) >> channel.shift;
    if (channel.bits >= 8) {
        return value >> (channel.bits - 8);
    }
    uint32_t maximum = (1u << channel.bits) - 1;
    // Half the maximum is added to round to the nearest value: with 5 bits, 16 becomes (4080 + 15)
    // / 31 = 132, and 31 comes back as 255.
    return (value * 255 + maximum / 2) / maximum;
}

} // namespace

PixelFormat::PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask, bool native)
    : red_(MakeChannel(redMask)), green_(MakeChannel(greenMask)), blue_(MakeChannel(blueMask)), native_(native)
{
}

unsigned long PixelFormat::FromArgb(Argb color) const
{
    return Encode(red_, (color >> 16) & 0xFF) | Encode(green_, (color >> 8) & 0xFF) | Encode(blue_, color & 0xFF);
}

Argb PixelFormat::ToArgb(unsigned long pixel) const
{
    // FromArgb drops the alpha, so every pixel read back is made opaque.
    return 0xFF000000u | (Decode(red_, pixel) << 16) | (Decode(green_, pixel) << 8) | Decode(blue_, pixel);
}

} // namespace kivo
