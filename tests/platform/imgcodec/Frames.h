// Builds test frames of every storage from 8-bit sample values.
#pragma once

#include "ImgCodec.h"

#include <cstdint>
#include <vector>

namespace frames {

using Bytes = std::vector<uint8_t>;

enum class Depth { Eight, Ten, Twelve };
enum class Store { Plain, Packed };

// 8-bit samples as the camera would send them at `depth`: the value in the top bits,
// the low bits filled with `lowBits` so that reducing to 8 bits must drop them.
inline Bytes encode(const Bytes& samples8, Depth depth, Store store, unsigned lowBits = 0x3)
{
    if (depth == Depth::Eight)
        return samples8;
    const int extra = depth == Depth::Ten ? 2 : 4;
    std::vector<unsigned> wide;
    for (uint8_t v : samples8)
        wide.push_back((unsigned(v) << extra) | (lowBits & ((1u << extra) - 1)));
    Bytes out;
    if (store == Store::Plain) {
        for (unsigned v : wide) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
        return out;
    }
    // GigE packing: byte 0 and 2 carry the MSBs, byte 1 the low bits of both pixels.
    const size_t n = wide.size();
    for (size_t i = 0; i < n; i += 2) {
        const unsigned a = wide[i];
        const unsigned b = i + 1 < n ? wide[i + 1] : 0;
        const unsigned lowMask = (1 << extra) - 1;
        out.push_back(uint8_t(a >> extra));
        // A lone last pixel has only its MSB byte in the frame.
        if (i + 1 < n) {
            out.push_back(uint8_t((a & lowMask) | ((b & lowMask) << 4)));
            out.push_back(uint8_t(b >> extra));
        }
    }
    return out;
}

struct BayerType {
    uint32_t codec;
    int redX, redY;
    Depth depth;
    Store store;
    const char* name;
};

inline std::vector<BayerType> allBayerTypes()
{
    return {
        {WOX_IC_PIXEL_BAYER_GR8, 1, 0, Depth::Eight, Store::Plain, "GR8"},
        {WOX_IC_PIXEL_BAYER_RG8, 0, 0, Depth::Eight, Store::Plain, "RG8"},
        {WOX_IC_PIXEL_BAYER_GB8, 0, 1, Depth::Eight, Store::Plain, "GB8"},
        {WOX_IC_PIXEL_BAYER_BG8, 1, 1, Depth::Eight, Store::Plain, "BG8"},
        {WOX_IC_PIXEL_BAYER_GB10, 0, 1, Depth::Ten, Store::Plain, "GB10"},
        {WOX_IC_PIXEL_BAYER_GB10_PACKED, 0, 1, Depth::Ten, Store::Packed, "GB10p"},
        {WOX_IC_PIXEL_BAYER_BG10, 1, 1, Depth::Ten, Store::Plain, "BG10"},
        {WOX_IC_PIXEL_BAYER_BG10_PACKED, 1, 1, Depth::Ten, Store::Packed, "BG10p"},
        {WOX_IC_PIXEL_BAYER_RG10, 0, 0, Depth::Ten, Store::Plain, "RG10"},
        {WOX_IC_PIXEL_BAYER_RG10_PACKED, 0, 0, Depth::Ten, Store::Packed, "RG10p"},
        {WOX_IC_PIXEL_BAYER_GR10, 1, 0, Depth::Ten, Store::Plain, "GR10"},
        {WOX_IC_PIXEL_BAYER_GR10_PACKED, 1, 0, Depth::Ten, Store::Packed, "GR10p"},
        {WOX_IC_PIXEL_BAYER_GB12, 0, 1, Depth::Twelve, Store::Plain, "GB12"},
        {WOX_IC_PIXEL_BAYER_GB12_PACKED, 0, 1, Depth::Twelve, Store::Packed, "GB12p"},
        {WOX_IC_PIXEL_BAYER_BG12, 1, 1, Depth::Twelve, Store::Plain, "BG12"},
        {WOX_IC_PIXEL_BAYER_BG12_PACKED, 1, 1, Depth::Twelve, Store::Packed, "BG12p"},
        {WOX_IC_PIXEL_BAYER_RG12, 0, 0, Depth::Twelve, Store::Plain, "RG12"},
        {WOX_IC_PIXEL_BAYER_RG12_PACKED, 0, 0, Depth::Twelve, Store::Packed, "RG12p"},
        {WOX_IC_PIXEL_BAYER_GR12, 1, 0, Depth::Twelve, Store::Plain, "GR12"},
        {WOX_IC_PIXEL_BAYER_GR12_PACKED, 1, 0, Depth::Twelve, Store::Packed, "GR12p"},
    };
}

// 0 red, 1 green, 2 blue at (x, y) of a mosaic with red at (redX, redY).
inline int siteColour(int x, int y, int redX, int redY)
{
    const bool redRow = (y & 1) == redY;
    const int colourParity = redRow ? redX : 1 - redX;
    if ((x & 1) != colourParity)
        return 1;
    return redRow ? 0 : 2;
}

// A mosaic sampling an RGB image (3 bytes per pixel).
inline Bytes mosaicOf(const Bytes& rgb, int w, int h, int redX, int redY)
{
    Bytes m(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m[size_t(y) * w + x] = rgb[(size_t(y) * w + x) * 3 + siteColour(x, y, redX, redY)];
    return m;
}

}  // namespace frames
