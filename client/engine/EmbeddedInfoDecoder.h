// Decoders of the values a camera embeds in each frame: the chunk values the SDK puts
// into the frame record, and the frame-specific header a camera writes over the first
// bytes of the image.
#pragma once

#include "EmbeddedFrameInfo.h"
#include "WOXCameraControl.h"

#include <cstddef>
#include <cstdint>

namespace EmbeddedInfoDecoder {

// Bits of the frame-specific mask, in the order the header's fields follow each other.
enum FrameSpecBit : uint32_t {
    FrameSpecTimeStamp = 1u << 0,   // 4 bytes
    FrameSpecGain = 1u << 1,        // 4 bytes
    FrameSpecExposure = 1u << 2,    // 4 bytes
    FrameSpecBrightness = 1u << 3,  // 4 bytes
    FrameSpecWhiteBalance = 1u << 4,  // 8 bytes
    FrameSpecFrameCounter = 1u << 5,  // 4 bytes
    FrameSpecTriggerCount = 1u << 6,  // 4 bytes
    FrameSpecLines = 1u << 7,       // 4 bytes
    FrameSpecRegion = 1u << 8,      // 8 bytes
};
constexpr uint32_t kFrameSpecBits = 0x1FF;  // only the low nine bits are read

// Chunk mask when "ChunkModeActive" reads false.
constexpr uint32_t kChunkMaskInactive = 1;

// Values from the chunk fields of the frame record.
EmbeddedFrameInfo DecodeChunk(const GrabFrameInfo& record);

// Values from the frame-specific header at the start of `image` (`length` bytes of it):
// all 18 values zero, then each field whose mask bit is set, little-endian. A field the
// image is too short for ends the walk; the values decoded so far stay.
EmbeddedFrameInfo DecodeFrameSpec(const uint8_t* image, size_t length, uint32_t mask);

}  // namespace EmbeddedInfoDecoder
