// The shared-memory buffers a surface shows: premultiplied ARGB8888, written only where they are stale.
#include "hosted/wayland/ShmBuffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <wayland-client.h>

namespace kivo {

Rect Cover(Rect a, Rect b)
{
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    int32_t left = std::min(a.x, b.x);
    int32_t top = std::min(a.y, b.y);
    int32_t right = std::max(a.x + a.width, b.x + b.width);
    int32_t bottom = std::max(a.y + a.height, b.y + b.height);
    return Rect{left, top, right - left, bottom - top};
}

Premultiplier::Premultiplier(double opacity)
{
    // NaN counts as opaque, as on X11.
    double clamped = opacity >= 0.0 ? std::min(opacity, 1.0) : (opacity < 0.0 ? 0.0 : 1.0);
    // Rounded by hand (clamped is not negative): lround is libm's, which the module would map for it.
    alpha_ = static_cast<uint32_t>(clamped * 255.0 + 0.5);
}

void Premultiplier::ConvertRow(const uint32_t* in, uint32_t* out, int32_t count) const
{
    // Four pixels a step, each channel widened to 16 bits, where c * alpha + 127 + 256 fits; the
    // same rounding as Convert. The canvas's own alpha byte is replaced by the window's.
    using Bytes = uint8_t __attribute__((vector_size(16)));
    using Channels = uint16_t __attribute__((vector_size(32)));
    constexpr int32_t kStep = sizeof(Bytes) / sizeof(uint32_t);
    const auto alpha = static_cast<uint16_t>(alpha_);
    const auto opaque = static_cast<uint8_t>(alpha_);
    const Bytes colours = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    const Bytes alphas = {0, 0, 0, opaque, 0, 0, 0, opaque, 0, 0, 0, opaque, 0, 0, 0, opaque};
    int32_t done = 0;
    for (; done + kStep <= count; done += kStep) {
        Bytes pixels;
        std::memcpy(&pixels, in + done, sizeof pixels);
        Channels scaled = __builtin_convertvector(pixels, Channels) * alpha + 127;
        scaled = (scaled + 1 + (scaled >> 8)) >> 8;
        Bytes converted = (__builtin_convertvector(scaled, Bytes) & colours) | alphas;
        std::memcpy(out + done, &converted, sizeof converted);
    }
    for (; done < count; ++done) {
        out[done] = Convert(in[done]);
    }
}

ShmBuffers::~ShmBuffers()
{
    Clear();
}

void ShmBuffers::Clear()
{
    for (Slot& slot : slots_) {
        if (slot.buffer != nullptr) {
            wl_buffer_destroy(slot.buffer);
        }
        if (slot.memory != nullptr) {
            munmap(slot.memory, slotBytes_);
        }
        slot = Slot{};
    }
    shm_ = nullptr;
    slotBytes_ = 0;
    width_ = 0;
    height_ = 0;
    last_ = -1;
}

bool ShmBuffers::Create(wl_shm* shm, int32_t width, int32_t height, double opacity)
{
    Clear();
    size_t slotBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (width <= 0 || height <= 0 || slotBytes > INT32_MAX) {
        return false;
    }
    shm_ = shm;
    slotBytes_ = slotBytes;
    width_ = width;
    height_ = height;
    premultiplier_ = Premultiplier(opacity);
    if (!Make(0)) {
        Clear();
        return false;
    }
    return true;
}

bool ShmBuffers::Make(int index)
{
    Slot& slot = slots_[index];
    if (slot.memory != nullptr) {
        return true;
    }
    // Started programs must not inherit the compositor's view of our pixels.
    int fd = memfd_create("kivo-frame", MFD_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    void* mapped = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(slotBytes_)) == 0) {
        mapped = mmap(nullptr, slotBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    // The library sends a copy of the descriptor and ends the connection when it cannot make one: with
    // no descriptor to spare, the buffer is missing instead.
    int spare = mapped != MAP_FAILED ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (spare < 0) {
        if (mapped != MAP_FAILED) {
            munmap(mapped, slotBytes_);
        }
        close(fd);
        return false;
    }
    close(spare);
    slot.memory = static_cast<uint32_t*>(mapped);
    // The memory file starts as zeros: fully transparent, and stale everywhere.
    slot.stale = Rect{0, 0, width_, height_};
    if (shm_ != nullptr) {
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(slotBytes_));
        slot.buffer = wl_shm_pool_create_buffer(pool, 0, width_, height_, width_ * 4, WL_SHM_FORMAT_ARGB8888);
        static const wl_buffer_listener listener = {Released};
        wl_buffer_add_listener(slot.buffer, &listener, &slot);
        wl_shm_pool_destroy(pool);
    }
    // The request holds a copy of its own until it is sent.
    close(fd);
    return true;
}

int ShmBuffers::FreeSlot() const
{
    for (int i = 0; i < kSlots; ++i) {
        if (slots_[i].memory == nullptr || !slots_[i].held) {
            return i;
        }
    }
    return -1;
}

void ShmBuffers::Touch(Rect area)
{
    Rect inside = area.Intersect(Rect{0, 0, width_, height_});
    for (Slot& slot : slots_) {
        slot.stale = Cover(slot.stale, inside);
    }
}

void ShmBuffers::Refresh(int slot, const Canvas& canvas)
{
    Slot& target = slots_[slot];
    if (target.memory == nullptr) {
        return;
    }
    Rect copy = target.stale.Intersect(canvas.Area());
    target.stale = Rect{};
    if (canvas.Pixels() == nullptr) {
        return;
    }
    // Up to date now, even when nothing in it changed.
    last_ = slot;
    if (copy.Empty()) {
        return;
    }
    Rect source = canvas.Area();
    uint32_t* base = target.memory;
    for (int32_t row = copy.y; row < copy.y + copy.height; ++row) {
        const uint32_t* in = canvas.Pixels() + static_cast<int64_t>(row - source.y) * canvas.Stride() + (copy.x - source.x);
        uint32_t* out = base + static_cast<int64_t>(row) * width_ + copy.x;
        premultiplier_.ConvertRow(in, out, copy.width);
    }
}

wl_buffer* ShmBuffers::Hand(int slot)
{
    slots_[slot].held = slots_[slot].buffer != nullptr;
    return slots_[slot].buffer;
}

const uint32_t* ShmBuffers::Pixels(int slot) const
{
    return slots_[slot].memory;
}

bool ShmBuffers::WriteLastFrame(const char* path) const
{
    Canvas frame;
    if (last_ < 0 || !frame.Reset(Rect{0, 0, width_, height_})) {
        return false;
    }
    uint32_t alpha = premultiplier_.Alpha();
    const uint32_t* in = Pixels(last_);
    for (int32_t row = 0; row < height_; ++row) {
        uint32_t* out = frame.Pixels() + static_cast<int64_t>(row) * frame.Stride();
        for (int32_t column = 0; column < width_; ++column) {
            uint32_t pixel = in[static_cast<int64_t>(row) * width_ + column];
            uint32_t colour = 0;
            // Nothing of a fully transparent window can be told; it is written black.
            for (int shift = 0; alpha != 0 && shift <= 16; shift += 8) {
                uint32_t channel = std::min<uint32_t>(255, (((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha);
                colour |= channel << shift;
            }
            out[column] = 0xFF000000u | colour;
        }
    }
    return WritePng(frame, path);
}

void ShmBuffers::Released(void* data, wl_buffer*)
{
    static_cast<Slot*>(data)->held = false;
}

} // namespace kivo
