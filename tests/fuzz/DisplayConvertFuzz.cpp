// The display stand-in's frame converter at any size, odd widths and heights and pitches
// included: it reads only the bytes of the frame (a buffer of exactly frameBytes), never
// more, and refuses what it cannot convert.
#include "FrameConverter.h"
#include "FuzzSupport.h"

#include <QImage>

#include <algorithm>
#include <memory>

using namespace dorvdisplay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dorvfuzz::Input in(data, size);
    const PixelLayout layouts[] = {PixelLayout::Mono8,        PixelLayout::Mono10,  PixelLayout::Mono12,
                                   PixelLayout::Mono10Packed, PixelLayout::Mono12Packed,
                                   PixelLayout::YuvUyvy,      PixelLayout::YuvYuyv, PixelLayout::Rgb24,
                                   PixelLayout::Bgrx32};
    const PixelLayout layout = layouts[in.range(0, 8)];
    const int width = in.range(1, 300);
    const int height = in.range(1, 300);
    // 0 packs the rows; otherwise the rows are a few bytes apart more than they need.
    const unsigned int pitch = in.flag() ? 0u : unsigned(in.range(0, 2000));
    const qint64 bytes = frameBytes(layout, width, height, pitch);
    if (bytes <= 0) {
        QImage image;
        const std::unique_ptr<uint8_t[]> one(new uint8_t[1]());
        FUZZ_CHECK(convertFrame(layout, one.get(), width, height, pitch, &image) != StatusOk,
                   QStringLiteral("converted a frame it gives no size for"));
        return 0;
    }
    // The frame's bytes: the input, repeated as needed, in a buffer of exactly its size.
    const QByteArray pixels = in.rest();
    std::unique_ptr<uint8_t[]> frame(new uint8_t[size_t(bytes)]);
    for (qint64 i = 0; i < bytes; ++i)
        frame[size_t(i)] = pixels.isEmpty() ? uint8_t(i) : uint8_t(pixels.at(int(i % pixels.size())));
    QImage image;
    FUZZ_CHECK(convertFrame(layout, frame.get(), width, height, pitch, &image) == StatusOk,
               QStringLiteral("layout %1 %2x%3 pitch %4").arg(int(layout)).arg(width).arg(height).arg(pitch));
    FUZZ_CHECK(image.width() == width && image.height() == height, QStringLiteral("image size"));
    return 0;
}
