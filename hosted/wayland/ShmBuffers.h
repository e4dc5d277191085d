// The shared-memory buffers a surface shows: premultiplied ARGB8888, written only where they are stale.
#pragma once

#include <array>
#include <cstdint>

#include "hosted/render/Canvas.h"

struct wl_buffer;
struct wl_shm;

namespace kivo {

// The least rectangle that holds both; an empty one adds nothing.
Rect Cover(Rect a, Rect b);

// Canvas pixels (0x..RRGGBB, opaque) as premultiplied ARGB8888 at one opacity: each channel c becomes
// (c * alpha + 127) / 255, all three at once in the lanes of one 64-bit word.
class Premultiplier {
public:
    explicit Premultiplier(double opacity);
    uint32_t Alpha() const { return alpha_; }
    uint32_t Convert(uint32_t pixel) const
    {
        // Red, green and blue 16 bits apart, each lane wide enough for c * alpha + 127 + 256.
        uint64_t lanes = (pixel & 0x00FF00FFu) | (static_cast<uint64_t>(pixel & 0x0000FF00u) << 24);
        lanes = lanes * alpha_ + 0x007F007F007Fu;
        // x / 255 == (x + 1 + (x >> 8)) >> 8 for every x that a lane holds here.
        lanes = ((lanes + 0x000100010001u + ((lanes >> 8) & 0x00FF00FF00FFu)) >> 8) & 0x00FF00FF00FFu;
        return alpha_ << 24 | static_cast<uint32_t>(lanes & 0x00FF00FFu) | static_cast<uint32_t>(lanes >> 24);
    }
    // Converts `count` pixels, four at a time where the processor's vectors allow it.
    void ConvertRow(const uint32_t* in, uint32_t* out, int32_t count) const;

private:
    uint32_t alpha_ = 0;
};

// Up to three buffers, each in a memory file of its own: one shown, one on its way, and a spare for
// when the compositor is slow to hand one back. Only the first is made with the window; another is
// made when a frame finds every one made so far held by the compositor. Each remembers what changed
// since it was last written, so a frame copies only that.
class ShmBuffers {
public:
    static constexpr int kSlots = 3;

    ShmBuffers() = default;
    ~ShmBuffers();
    ShmBuffers(const ShmBuffers&) = delete;
    ShmBuffers& operator=(const ShmBuffers&) = delete;

    // Makes the first buffer of width by height pixels, in place of any made before; false when it
    // cannot be had.
    bool Create(wl_shm* shm, int32_t width, int32_t height, double opacity);

    // A slot made that the compositor does not hold, else the next one not made yet, else -1.
    int FreeSlot() const;
    // Makes the slot's buffer unless it is made; false when its memory cannot be had.
    bool Make(int slot);
    // Marks `area` changed in every slot.
    void Touch(Rect area);
    // Brings the slot (made) up to date from the canvas (whose area is in buffer coordinates).
    void Refresh(int slot, const Canvas& canvas);
    // The slot's buffer, now held by the compositor until it releases it.
    wl_buffer* Hand(int slot);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The pixels of a slot made, for tests.
    const uint32_t* Pixels(int slot) const;
    // Writes the slot last brought up to date as an RGB PNG, the opacity taken out again: the
    // window's own pixels, as the toolkit drew them. False when none was or on any failure.
    bool WriteLastFrame(const char* path) const;

private:
    struct Slot {
        wl_buffer* buffer = nullptr;
        // Null until the slot is made.
        uint32_t* memory = nullptr;
        bool held = false;
        Rect stale;
    };
    static void Released(void* data, wl_buffer* buffer);
    void Clear();

    std::array<Slot, kSlots> slots_{};
    Premultiplier premultiplier_{1.0};
    wl_shm* shm_ = nullptr;
    size_t slotBytes_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int last_ = -1;
};

} // namespace kivo
