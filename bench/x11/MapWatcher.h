// A watcher connection on the root window that tells when a new top-level window is mapped.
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
    // Waits until the window last mapped is destroyed, so the next run finds an empty screen.
    bool WaitForDestroy(double deadlineMs);

private:
    ::_XDisplay* display_ = nullptr;
    unsigned long mapped_ = 0;
};


} // namespace kivo::bench
