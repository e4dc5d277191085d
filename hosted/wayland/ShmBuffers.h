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

// Canvas pixels (0x..RRGGBB, opaque) as premultiplied ARGB8888 at one opacity.
class OpacityTable {
public:
    explicit OpacityTable(double opacity);
    uint32_t Alpha() const { return alpha_ >> 24; }
    uint32_t Convert(uint32_t pixel) const
    {
        return alpha_ | static_cast<uint32_t>(scaled_[(pixel >> 16) & 0xFF]) << 16 |
               static_cast<uint32_t>(scaled_[(pixel >> 8) & 0xFF]) << 8 | scaled_[pixel & 0xFF];
    }

private:
    uint32_t alpha_ = 0;
    std::array<uint8_t, 256> scaled_{};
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
    OpacityTable table_{1.0};
    wl_shm* shm_ = nullptr;
    size_t slotBytes_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int last_ = -1;
};

} // namespace kivo
