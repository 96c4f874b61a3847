// What the library knows about each codec pixel value.
#pragma once

#include <cstdint>

namespace imgcodec {

enum class Family { Unknown, Mono, Bayer, Yuv, Rgb, Display };

// How the samples of a format are stored.
enum class Storage {
    Bytes8,     // one byte per sample
    Words16,    // 16-bit little-endian words
    Packed12,   // GigE packing: two samples in three bytes, MSBs in bytes 0 and 2
};

// Position of red in the 2x2 Bayer cell.
struct BayerOrder {
    int redX;
    int redY;
};

struct FormatInfo {
    Family family = Family::Unknown;
    Storage storage = Storage::Bytes8;
    int bits = 8;           // significant bits of a sample
    BayerOrder order{0, 0};  // Bayer formats only
    bool yuyv = false;      // YUV: Y first (YUYV) rather than U first (UYVY)
    bool bgr = false;       // 3-byte colour: B first
};

FormatInfo formatInfo(uint32_t pixelType);

// Bytes of a frame of `pixelType`; 0 for an unknown type.
uint64_t frameBytes(uint32_t pixelType, uint32_t width, uint32_t height);

}  // namespace imgcodec
