// The 18 values a camera embeds in each frame (chunk data or the frame-specific header),
// as decoded by the camera task and shown by the live view's embedded information panel.
#pragma once

#include <QMetaType>

#include <cstddef>
#include <cstdint>

struct EmbeddedFrameInfo {
    uint32_t secondCount;
    uint32_t cycleCount;
    uint32_t cycleOffset;
    float gain;
    float exposureTime;
    float exposureScale;  // 1.0 whenever an exposure time is present; shown as time x scale
    uint32_t averageBrightness;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t frameCounter;
    uint32_t triggerIndex;
    int32_t inputLines;
    int32_t outputLines;
    uint32_t offsetX;
    uint32_t offsetY;
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(EmbeddedFrameInfo) == 72, "EmbeddedFrameInfo is 18 four-byte values");
static_assert(offsetof(EmbeddedFrameInfo, gain) == 12, "EmbeddedFrameInfo layout");
static_assert(offsetof(EmbeddedFrameInfo, averageBrightness) == 24, "EmbeddedFrameInfo layout");
static_assert(offsetof(EmbeddedFrameInfo, frameCounter) == 40, "EmbeddedFrameInfo layout");
static_assert(offsetof(EmbeddedFrameInfo, inputLines) == 48, "EmbeddedFrameInfo layout");
static_assert(offsetof(EmbeddedFrameInfo, offsetX) == 56, "EmbeddedFrameInfo layout");
static_assert(offsetof(EmbeddedFrameInfo, height) == 68, "EmbeddedFrameInfo layout");

// Registered with Qt under "EMBEDDED_IMAGE_INFO" by the code that passes it in signals.
Q_DECLARE_METATYPE(EmbeddedFrameInfo)
