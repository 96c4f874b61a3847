// Whole-frame pixel conversion to Mono8, RGB8 or the display format.
#pragma once

#include <cstdint>

namespace imgcodec {

struct Frame {
    uint32_t pixelType;
    const uint8_t* data;
    uint64_t length;
    uint32_t width;
    uint32_t height;
};

// Checks the frame (known type, sizes, enough bytes) and returns 0 or a WOX_IC_E_* status.
int checkFrame(const Frame& src);

// Converts `src` into `dst` (`dstSize` bytes); `written` gets the bytes of the result.
// Returns 0 or a WOX_IC_E_* status.
int convertFrame(const Frame& src, uint32_t dstType, uint8_t* dst, uint64_t dstSize, uint32_t bayerMethod,
                 uint64_t* written);

// Reduces a Mono or Bayer frame of any depth to 8 bits per sample (n samples).
void reduceTo8(const Frame& src, uint8_t* dst);

// Demosaics a Bayer frame (any depth, checked by the caller) straight into BT.601 YUV 4:2:0
// planes of its even-sized top-left part, full range or video range. Returns 0 or a
// WOX_IC_E_* status.
int bayerToYuv420(const Frame& src, uint32_t bayerMethod, uint8_t* const planes[3], const int strides[3],
                  bool fullRange);

// Row `y` of an 8-bit Mono or Bayer frame, columns [x0, x0 + n), in the display format:
// the pixels convertFrame gives there. Returns 0 or a WOX_IC_* status (WOX_IC_E_NOT_SUPPORTED
// for other formats and for the edge-aware method, which needs the whole frame).
int convertDisplayRow(const Frame& src, uint32_t bayerMethod, uint32_t y, uint32_t x0, uint32_t n, uint8_t* out);

// The same pixels as three planar rows: red, green and blue, n bytes each.
int convertDisplayPlanes(const Frame& src, uint32_t bayerMethod, uint32_t y, uint32_t x0, uint32_t n,
                         uint8_t* const rgb[3]);

}  // namespace imgcodec
