// The listener bus: parts of the client that tell each other about changes without
// knowing each other. Listeners join with COMMONINTERFACE::addListener in their
// constructor and leave with COMMONINTERFACE::removeListener in their destructor.
#pragma once

#include <cstddef>
#include <cstdint>

class IZELListen
{
public:
    // `data` belongs to the poster and is valid only during the call.
    virtual void OnNotify(int event, void* data) = 0;
};

// The events of the bus and their payloads.
enum ListenEvent : int {
    LISTEN_RENDER_LAYOUT_CHANGED = 0,  // no data: the window division changed
    LISTEN_SELECTION_CHANGED = 1,      // int*: device-tree node kind; the current camera id is stored
    LISTEN_RENDER_CELL_REMOVED = 2,    // int*: the camera id of the cell being removed
    LISTEN_SAVE_STOPPED = 3,           // SaveStoppedEvent*: saving or recording stopped by itself
    LISTEN_FAVORITES_CHANGED = 4,      // int*: the camera id of the panel that changed them
    LISTEN_FEATURE_CHANGED = 5,        // FeatureChangedEvent*: a feature page set a feature
};

// Payload of event 3. Posted on a camera's save thread; listeners receive it on the GUI thread.
struct SaveStoppedEvent {
    int32_t cameraIndex;
    uint8_t finished;   // 1 the target count or time was reached, 0 an error or a full disk
    uint8_t recording;  // 1 a recording, 0 picture saving
};
static_assert(sizeof(SaveStoppedEvent) == 8, "SaveStoppedEvent layout");
static_assert(offsetof(SaveStoppedEvent, cameraIndex) == 0, "SaveStoppedEvent layout");
static_assert(offsetof(SaveStoppedEvent, finished) == 4, "SaveStoppedEvent layout");
static_assert(offsetof(SaveStoppedEvent, recording) == 5, "SaveStoppedEvent layout");

// Payload of event 5.
struct FeatureChangedEvent {
    int32_t cameraIndex;
    const char* nodeName;  // NUL-terminated
};
static_assert(sizeof(FeatureChangedEvent) == 8 + sizeof(void*), "FeatureChangedEvent layout");
static_assert(offsetof(FeatureChangedEvent, cameraIndex) == 0, "FeatureChangedEvent layout");
static_assert(offsetof(FeatureChangedEvent, nodeName) == sizeof(void*), "FeatureChangedEvent layout");
