// The means down the rows of a raw Bayer frame by the bilinear method are, per channel,
// (128 + the weighted sum) >> 8 of the pixels of the whole frame converted first by the codec:
// every Bayer pattern, the frame's top and bottom rows (mirrored rows above and below), runs
// that touch its left and right borders (mirrored columns, made one by one) and runs inside it
// from odd and even columns, every number of rows the loop takes; frames of noise reach every
// rounding. What the loop does not serve it refuses, so that the planar rows serve instead. The
// frame sits in a buffer of exactly its size (AddressSanitizer reports a read past it).
#include "BayerMosaics.h"
#include "BilinearMeans.h"
#include "FrameConverter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

using namespace dorvdisplay;
using namespace displaytest;

namespace {

struct ColumnRun {
    int x0;
    int n;
};

}  // namespace

TEST(BilinearMeans, MeansDownTheRowsAreThoseOfTheWholeConvertedFrame)
{
    const Size sizes[] = {{403, 211}, {98, 7}, {35, 4}, {34, 2}};
    const std::vector<std::vector<std::uint16_t>> weightSets = {
        {256}, {128, 128}, {99, 99, 58}, {1, 99, 99, 57}, {40, 60, 60, 60, 36}, {30, 50, 50, 50, 50, 26}};
    int made = 0;
    for (const Size size : sizes) {
        for (const bool noise : {false, true}) {
            const std::unique_ptr<std::uint8_t[]> mosaic = mosaicOf(size, noise);
            for (const PixelLayout layout : kBayerLayouts) {
                QImage whole;
                ASSERT_EQ(convertMosaic(layout, kBayerBilinear, mosaic.get(), size.width, size.height, 0, &whole),
                          StatusOk);
                const int w = size.width;
                const ColumnRun runs[] = {{0, w},     {1, w - 1},         {0, w - 1},
                                          {1, w - 2}, {2, w - 3},         {w / 3, w - w / 3},
                                          {w > 40 ? 5 : 0, w > 40 ? 35 : w}};
                for (const ColumnRun run : runs) {
                    BilinearMeans sampler;
                    if (!sampler.build(layout, size.width, size.height, run.x0, run.n))
                        continue;  // too short for the loop's blocks: the planar rows serve
                    // Means from the row where the one before ended take that row's channels kept.
                    BilinearMeans::Rows rows(sampler, mosaic.get());
                    std::vector<std::uint8_t> means(3 * size_t(run.n));
                    for (const std::vector<std::uint16_t>& weights : weightSets) {
                        const int count = int(weights.size());
                        for (const int first : {0, 1, size.height / 2, size.height - count - 1, size.height - count}) {
                            if (first < 0 || first + count > size.height)
                                continue;
                            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                                         (noise ? " noise" : " detail") + ", layout " + std::to_string(int(layout)) +
                                         ", run " + std::to_string(run.x0) + "+" + std::to_string(run.n) + ", " +
                                         std::to_string(count) + " rows from " + std::to_string(first));
                            ASSERT_TRUE(rows.means(first, weights.data(), count, means.data()));
                            ++made;
                            for (int x = run.x0; x < run.x0 + run.n; ++x)
                                for (int c = 0; c < 3; ++c)
                                    ASSERT_EQ(means[size_t(c) * size_t(run.n) + size_t(x - run.x0)],
                                              meanDown(whole, first, weights.data(), count, x, c))
                                        << "column " << x << ", channel " << c;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(made > 0, ProcessorHasAvx2());
}

TEST(BilinearMeans, RefusesWhatItCannotMake)
{
    const Size size{403, 211};
    const std::unique_ptr<std::uint8_t[]> mosaic = mosaicOf(size, false);
    const std::uint16_t weights[7] = {36, 37, 37, 37, 37, 36, 36};
    std::vector<std::uint8_t> means(3 * size_t(size.width));
    BilinearMeans sampler;
    EXPECT_FALSE(sampler.build(PixelLayout::Mono8, size.width, size.height, 0, size.width));
    EXPECT_FALSE(BilinearMeans::Rows(sampler, mosaic.get()).means(0, weights, 1, means.data()));  // not built
    // The blocks need 32 columns with a column inside the frame on either side.
    EXPECT_FALSE(sampler.build(PixelLayout::BayerRG8, 33, 9, 0, 33));
    EXPECT_FALSE(sampler.build(PixelLayout::BayerRG8, size.width, size.height, 3, 32));
    EXPECT_FALSE(BilinearMeans(false).build(PixelLayout::BayerRG8, size.width, size.height, 0, size.width));
    ASSERT_EQ(sampler.build(PixelLayout::BayerRG8, size.width, size.height, 0, size.width), ProcessorHasAvx2());
    if (!ProcessorHasAvx2())
        return;
    BilinearMeans::Rows rows(sampler, mosaic.get());
    EXPECT_FALSE(rows.means(0, weights, 7, means.data()));  // more rows than the loop takes
    EXPECT_FALSE(rows.means(size.height - 2, weights, 3, means.data()));  // past the last row
    EXPECT_FALSE(rows.means(-1, weights, 2, means.data()));
}
