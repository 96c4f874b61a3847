// The frame converter reads the bytes of a frame and not one more: every layout at odd and
// even sizes, packed or with a pitch, in a buffer of exactly the frame's length (AddressSanitizer
// reports a read past it), and the last half pair of an odd YUV frame shows its own luma.
#include "FrameConverter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

using namespace dorvdisplay;

namespace {

struct Case {
    PixelLayout layout;
    int width;
    int height;
    unsigned int pitch;
    qint64 bytes;  // the frame's real length
};

// A frame of `bytes` bytes in a buffer of exactly that size.
std::unique_ptr<uint8_t[]> frameOf(qint64 bytes, uint8_t fill)
{
    std::unique_ptr<uint8_t[]> frame(new uint8_t[size_t(bytes)]);
    for (qint64 i = 0; i < bytes; ++i)
        frame[size_t(i)] = uint8_t(fill + i);
    return frame;
}

TEST(FrameConverter, ReadsNoByteBeyondTheFrame)
{
    const Case cases[] = {
        {PixelLayout::YuvUyvy, 3, 1, 0, 6},          // three pixels: a pair and half a pair
        {PixelLayout::YuvYuyv, 3, 1, 0, 6},
        {PixelLayout::YuvUyvy, 5, 3, 0, 30},
        {PixelLayout::YuvYuyv, 7, 7, 0, 98},
        {PixelLayout::YuvUyvy, 1, 1, 0, 2},
        {PixelLayout::YuvYuyv, 4, 3, 0, 24},
        {PixelLayout::YuvUyvy, 4, 3, 10, 28},        // rows 10 bytes apart, the last one 8 long
        {PixelLayout::Mono10Packed, 3, 3, 0, 13},    // nine pixels: four groups and a lone MSB byte
        {PixelLayout::Mono12Packed, 1, 1, 0, 1},
        {PixelLayout::Mono12Packed, 5, 2, 0, 15},
        {PixelLayout::Mono8, 3, 5, 0, 15},
        {PixelLayout::Mono8, 3, 5, 7, 31},
        {PixelLayout::Mono10, 3, 3, 0, 18},
        {PixelLayout::Mono12, 5, 1, 11, 10},
        {PixelLayout::Rgb24, 5, 3, 0, 45},
        {PixelLayout::Rgb24, 5, 3, 16, 47},
        {PixelLayout::Bgrx32, 3, 3, 0, 36},
        {PixelLayout::Bgrx32, 3, 2, 13, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int(c.layout) << ", " << c.width << "x" << c.height
                                        << ", pitch " << c.pitch);
        EXPECT_EQ(frameBytes(c.layout, c.width, c.height, c.pitch), c.bytes);
        const auto frame = frameOf(c.bytes, 40);
        QImage image;
        ASSERT_EQ(convertFrame(c.layout, frame.get(), c.width, c.height, c.pitch, &image), StatusOk);
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
    }
}

TEST(FrameConverter, RefusesSizesAndPitchesTheLayoutCannotTake)
{
    const Case cases[] = {
        {PixelLayout::YuvUyvy, 3, 2, 8, 0},       // odd widths have no rows of their own
        {PixelLayout::Mono12Packed, 4, 2, 8, 0},  // packed frames are one stream
        {PixelLayout::Rgb24, 4, 2, 11, 0},        // a pitch shorter than a row
        {PixelLayout::Mono8, 0, 2, 0, 0},
        {PixelLayout::Mono8, kMaxFrameSide + 1, 1, 0, 0},
    };
    const auto frame = frameOf(64, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int(c.layout) << ", " << c.width << "x" << c.height
                                        << ", pitch " << c.pitch);
        EXPECT_EQ(frameBytes(c.layout, c.width, c.height, c.pitch), 0);
        QImage image;
        EXPECT_EQ(convertFrame(c.layout, frame.get(), c.width, c.height, c.pitch, &image), StatusInvalidArgument);
    }
}

TEST(FrameConverter, LoneLastYuvPixelKeepsItsLumaWithNeutralRed)
{
    // Y0 U Y1 V, then Y2 U: the third pixel has no V of its own.
    const uint8_t yuyv[6] = {180, 128, 180, 128, 180, 128};
    QImage image;
    ASSERT_EQ(convertFrame(PixelLayout::YuvYuyv, yuyv, 3, 1, 0, &image), StatusOk);
    EXPECT_EQ(image.pixel(2, 0), image.pixel(0, 0)) << "grey stays grey";
    const uint8_t uyvy[6] = {128, 60, 128, 60, 128, 60};
    ASSERT_EQ(convertFrame(PixelLayout::YuvUyvy, uyvy, 3, 1, 0, &image), StatusOk);
    EXPECT_EQ(image.pixel(2, 0), image.pixel(1, 0));
}

}  // namespace
