// Raw Bayer frames for the samplers' tests: detail at every scale (neighbouring pixels differ,
// so a pixel read one off shows) or noise of mostly the extremes (estimates overshoot and get
// clamped, every rounding is reached), each in a buffer of exactly its size (AddressSanitizer
// reports a read past it); and the means down frame rows of a whole converted frame.
#pragma once

#include "DisplayTypes.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace displaytest {

struct Size {
    int width;
    int height;
};

inline std::unique_ptr<std::uint8_t[]> mosaicOf(Size size, bool noise)
{
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size_t(size.width) * size.height]);
    unsigned int seed = 777;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int random = int((seed >> 16) & 0xFF);
            bytes[size_t(y) * size.width + x] =
                noise ? std::uint8_t(random < 96 ? 0 : random > 160 ? 255 : random)
                      : std::uint8_t((x * 37 + y * 101 + (x * y) % 53 + ((x / 8 + y / 8) % 2) * 90) & 0xFF);
        }
    return bytes;
}

const dorvdisplay::PixelLayout kBayerLayouts[] = {dorvdisplay::PixelLayout::BayerGR8,
                                                  dorvdisplay::PixelLayout::BayerRG8,
                                                  dorvdisplay::PixelLayout::BayerGB8,
                                                  dorvdisplay::PixelLayout::BayerBG8};

// Channel c (0 red, 1 green, 2 blue) of column x averaged down `count` rows of `whole` from
// `first` as shrinking by averaging does: (128 + the sum of the channel times `weights`) >> 8.
inline unsigned meanDown(const QImage& whole, int first, const std::uint16_t* weights, int count, int x, int c)
{
    unsigned sum = 128;
    for (int k = 0; k < count; ++k) {
        const QRgb p = reinterpret_cast<const QRgb*>(whole.constScanLine(first + k))[x];
        sum += unsigned(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p)) * weights[k];
    }
    return sum >> 8;
}

}  // namespace displaytest
