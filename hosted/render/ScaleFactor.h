// How many device pixels a side one toolkit pixel covers, whole or fractional.
#pragma once

#include <cstdint>

namespace kivo {

// Held in 120ths, as Wayland compositors give fractional scales: 120 is one, 150 one and a quarter.
// A toolkit position maps to the nearest device position, so that shapes that meet in toolkit pixels
// meet in device pixels too, and every edge falls on a whole device pixel.
class ScaleFactor {
public:
    static constexpr int32_t kOne = 120;

    constexpr ScaleFactor() = default;
    static constexpr ScaleFactor Whole(int32_t times) { return ScaleFactor(times * kOne); }
    static constexpr ScaleFactor In120ths(int32_t value) { return ScaleFactor(value > 0 ? value : kOne); }

    constexpr int32_t In120ths() const { return per120_; }
    constexpr bool IsWhole() const { return per120_ % kOne == 0; }
    // The whole scale at or above this one.
    constexpr int32_t RoundedUp() const { return (per120_ + kOne - 1) / kOne; }

    // The device position of toolkit position `toolkit`; halves go up.
    constexpr int64_t ToDevice(int64_t toolkit) const { return FloorDivide(2 * toolkit * per120_ + kOne, 2 * kOne); }
    // The toolkit pixel whose device pixels hold device pixel `device`: the last toolkit position
    // that maps at or before it.
    constexpr int64_t ToolkitPixelOf(int64_t device) const
    {
        return -FloorDivide(-(2 * device + 1) * (kOne / 2), per120_) - 1;
    }
    // The toolkit position nearest to device position `device`; exact for any position ToDevice gave.
    constexpr int64_t NearestToolkit(int64_t device) const
    {
        return FloorDivide(2 * device * kOne + per120_, 2 * int64_t{per120_});
    }
    // A line `toolkit` pixels thick, in whole device pixels: never thinner than one, the same
    // wherever it is drawn.
    constexpr int32_t Thickness(int32_t toolkit) const
    {
        if (toolkit <= 0) {
            return 0;
        }
        int64_t device = ToDevice(toolkit);
        return device < 1 ? 1 : static_cast<int32_t>(device);
    }

    constexpr bool operator==(const ScaleFactor&) const = default;

    // Division (by a positive number) that rounds towards negative infinity, for positions left of
    // the origin.
    static constexpr int64_t FloorDivide(int64_t value, int64_t by)
    {
        int64_t quotient = value / by;
        return (value % by != 0 && value < 0) ? quotient - 1 : quotient;
    }

private:
    explicit constexpr ScaleFactor(int32_t per120) : per120_(per120) {}

    int32_t per120_ = kOne;
};

} // namespace kivo
