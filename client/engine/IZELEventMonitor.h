// What the camera engine asks of the live view's per-camera "Event Monitor": a lookup
// that finds an open monitor without ever creating one, and the call that logs an event.
// The engine delivers device events on the GUI thread only, so a monitor is never
// touched (or created) on a camera SDK thread.
#pragma once

#include "WOXCameraControl.h"

class IZELEventMonitor
{
public:
    // Appends one device event to the monitor's log (GUI thread).
    virtual void AddEventLog(const WOX_EVENT_OUT_INFO* record) = 0;

protected:
    ~IZELEventMonitor() = default;
};

namespace ZELEventMonitors {

// Returns the camera's open event monitor, or null; must not create one.
using Lookup = IZELEventMonitor* (*)(int cameraIndex);

// Installs the lookup (the live view does so at start; null removes it). Any thread.
void SetLookup(Lookup lookup);
Lookup GetLookup();

}  // namespace ZELEventMonitors
