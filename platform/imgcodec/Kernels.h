// The pixel loops, built once per instruction set: `generic` for every x86-64 (or other)
// processor and `avx2` where the processor has it. Convert.cpp picks one per call.
#pragma once

#include "Convert.h"
#include "PixelFormat.h"

#include <cstdint>

namespace imgcodec {

// Shared by both builds, so it stands outside their namespaces. Rgb and Bgr take three bytes per
// pixel and Display four, so the `out` given to demosaic must be sized for its layout: 640x480
// needs 921600 or 1228800 bytes.
enum class OutLayout { Rgb, Bgr, Display };

// Declares one set of functions inside the namespace `isa`. The separate namespaces keep the two
// builds' symbols apart at link time, and one list keeps their signatures the same.
#define IMGCODEC_KERNELS(isa)                                                                                 \
    namespace isa {                                                                                          \
    int convertFrame(const Frame& src, uint32_t dstType, uint8_t* dst, uint64_t dstSize, uint32_t bayerMethod, \
                     uint64_t* written);                                                                     \
    void reduceTo8(const Frame& src, uint8_t* dst);                                                          \
    bool demosaic(const uint8_t* mosaic, int width, int height, BayerOrder order, uint32_t method, uint8_t* out, \
                  OutLayout layout);                                                                         \
    bool demosaicToYuv420(const uint8_t* mosaic, int width, int height, BayerOrder order, uint32_t method,    \
                          uint8_t* const planes[3], const int strides[3], bool fullRange);                   \
    bool demosaicDisplayRow(const uint8_t* mosaic, int width, int height, BayerOrder order, uint32_t method, \
                            int y, int x0, int n, uint8_t* out);                                             \
    bool demosaicPlanarRow(const uint8_t* mosaic, int width, int height, BayerOrder order, uint32_t method,  \
                           int y, int x0, int n, uint8_t* const rgb[3]);                                     \
    }

// The baseline set is declared in each build, `avx2` only under IMGCODEC_HAVE_AVX2. A call into
// `avx2` therefore needs the same guard, and useAvx2() must have returned true.
IMGCODEC_KERNELS(generic)
#if defined(IMGCODEC_HAVE_AVX2)
IMGCODEC_KERNELS(avx2)
#endif

#undef IMGCODEC_KERNELS

}  // namespace imgcodec
