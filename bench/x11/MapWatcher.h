// A watcher connection on the root window that tells when a new top-level window is mapped, and when
// pixels are first drawn on the screen after that.
#pragma once

#include <string>

struct _XDisplay;

namespace kivo::bench {

class MapWatcher {
public:
    explicit MapWatcher(const std::string& displayName);
    ~MapWatcher();
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    bool Connected() const { return display_ != nullptr; }
    // Drops what has come so far, so the next wait sees only what follows.
    void Forget();
    // Waits until a window is mapped on the root, at most until `deadlineMs` (CLOCK_MONOTONIC);
    // the time the notice was read, or a negative value when none came.
    double WaitForMap(double deadlineMs);
    // Waits, after WaitForMap, until something is drawn inside the window that was mapped, at most
    // until `deadlineMs`; the time the notice was read, or a negative value when none came.
    double WaitForPaint(double deadlineMs);
    // Waits until the window last mapped is destroyed, so the next run finds an empty screen.
    bool WaitForDestroy(double deadlineMs);

private:
    ::_XDisplay* display_ = nullptr;
    unsigned long mapped_ = 0;
    // The first event code of the damage extension's notices; -1 without it.
    int damageEventBase_ = -1;
    unsigned long created_ = 0;
    // The place on the root of the window last created, once it is mapped.
    int mappedX_ = 0;
    int mappedY_ = 0;
    int mappedWidth_ = 0;
    int mappedHeight_ = 0;
};


} // namespace kivo::bench
