// Types shared by the two display libraries' common engine (not part of their C interfaces).
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>

namespace dorvdisplay {

// How wide the display's vector loops go; each level runs the loops of the levels below it too.
// The loops of every level are built beside the baseline and chosen at run time, so the library
// runs on any x86-64 processor (and builds elsewhere with the scalar loops alone).
// No wider level: rows made with AVX-512 byte permutes over 64 bytes cost what AVX2's cost, the
// picture's writes to memory bounding both.
enum class VectorLevel : int {
    Scalar = 0,
    Ssse3 = 1,  // byte shuffles of 16 bytes
    Avx2 = 2,   // byte shuffles within both 16-byte halves of 32 bytes
};

namespace detail {
inline std::atomic<int> g_vectorLimit{int(VectorLevel::Avx2)};
}

// What the processor runs, asked once.
inline VectorLevel processorVectorLevel()
{
#if defined(__x86_64__)
    static const VectorLevel level = __builtin_cpu_supports("avx2")    ? VectorLevel::Avx2
                                     : __builtin_cpu_supports("ssse3") ? VectorLevel::Ssse3
                                                                       : VectorLevel::Scalar;
    return level;
#else
    return VectorLevel::Scalar;
#endif
}

// The level the loops are chosen by: the processor's, no higher than the limit.
inline VectorLevel vectorLevel()
{
    return VectorLevel(std::min(int(processorVectorLevel()), detail::g_vectorLimit.load(std::memory_order_relaxed)));
}

// Loops chosen from now on go no wider than `most`, so that every level can be checked on one
// processor against the scalar loops (a sampling worked out before keeps its loops).
inline void limitVectorLevel(VectorLevel most)
{
    detail::g_vectorLimit.store(int(most), std::memory_order_relaxed);
}

inline bool ProcessorHasAvx2()
{
    return vectorLevel() >= VectorLevel::Avx2;
}

// Status values; HyperBlit.h and WoxRender.h give them their public names.
enum Status : int {
    StatusOk = 1,
    StatusInvalidHandle = 0x101,
    StatusInvalidArgument = 0x102,
    StatusNotInitialised = 0x103,
    StatusBadFormat = 0x104,
    StatusNoPort = 0x105,
    StatusPortExists = 0x106,
    StatusNoFrame = 0x107,
    StatusNoWindow = 0x108,
    StatusWindowPending = 0x109,
    StatusNotDrawing = 0x10A,
    StatusNoMemory = 0x10B,
    StatusNoGui = 0x10C,
};

// Byte layouts of the frames handed in.
enum class PixelLayout {
    Mono8,
    Mono10,
    Mono12,
    Mono10Packed,
    Mono12Packed,
    YuvUyvy,
    YuvYuyv,
    Rgb24,
    Bgrx32,
    // 8-bit Bayer mosaics, named by the colours of their top-left 2x2 cell's first row
    BayerGR8,
    BayerRG8,
    BayerGB8,
    BayerBG8,
};

// The red site's column and row parity of a Bayer mosaic (red, then green, on its row); false
// for the layouts that are no mosaic.
inline bool redSite(PixelLayout layout, int* redX, int* redY)
{
    switch (layout) {
    case PixelLayout::BayerGR8: *redX = 1; *redY = 0; return true;
    case PixelLayout::BayerRG8: *redX = 0; *redY = 0; return true;
    case PixelLayout::BayerGB8: *redX = 0; *redY = 1; return true;
    case PixelLayout::BayerBG8: *redX = 1; *redY = 1; return true;
    default: return false;
    }
}

// Bayer interpolation of the mosaic layouts (the codec's methods).
constexpr unsigned int kBayerNearest = 0;
constexpr unsigned int kBayerBilinear = 1;
constexpr unsigned int kBayerEdge = 2;

enum class Filter {
    Nearest,  // nearest source pixel
    Linear,   // bilinear interpolation
    Area,     // shrinking averages all covered source pixels; enlarging interpolates
};

// Fractions of a frame or a window.
struct RectF {
    float left = 0.0f;
    float right = 1.0f;
    float top = 0.0f;
    float bottom = 1.0f;
};

inline bool operator==(const RectF& a, const RectF& b)
{
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

// How one port shows the frame.
struct PortView {
    RectF display;         // part of the upright frame
    RectF target;          // part of the window it fills
    int quarterTurns = 0;  // counter-clockwise quarter turns, 0 to 3
    Filter filter = Filter::Nearest;
};

using PortCallback = std::function<void()>;

// Index i mirrored about the first and last of n indices, as the codec mirrors at a frame's
// borders: keeps the parity, so the colour of a Bayer site.
inline int mirroredIndex(int i, int n)
{
    if (i >= 0 && i < n)
        return i;
    if (n < 2)
        return 0;
    // One reflection: the few indices just past a border that the samplers ask for per row.
    if (i < 0 && i > -n)
        return -i;
    if (i >= n && i < 2 * n - 1)
        return 2 * (n - 1) - i;
    const int period = 2 * (n - 1);
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - i;
}

}  // namespace dorvdisplay
