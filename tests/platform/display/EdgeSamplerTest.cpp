// The edge-aware sampler makes, for any set of columns and any run of a row, the very pixels of
// the whole frame converted first by the codec with the edge-aware method: every Bayer pattern,
// border rows and columns, frames down to 2x2, columns in any order and repeated, few (green
// worked out one column at a time) and many (the vector loops), planar runs read whole or at a
// few columns, rows asked for in any order
// (the green rows kept from one to the next must never be a wrong row's), with the vector loops
// and without. Frames of noise reach every branch of the method (ties, clamping); frames of
// detail its ordinary cases. The frame sits in a buffer of exactly its size (AddressSanitizer
// reports a read past it).
#include "BayerMosaics.h"
#include "EdgeSampler.h"
#include "FrameConverter.h"
#include "SampledColumns.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace dorvdisplay;
using namespace displaytest;

namespace {

struct RowRun {
    int x0;
    int n;
};

std::vector<RowRun> runs(int w)
{
    std::vector<RowRun> r{{0, w}, {0, 1}, {w - 1, 1}};
    if (w > 4)
        r.insert(r.end(), {{1, w - 2}, {w / 3, w / 3 + 1}, {w - 37 > 0 ? w - 37 : 0, std::min(w, 37)}});
    return r;
}

// Columns of a run that planes are read at: all (none named), pairs of neighbours 18 apart as
// Linear reads them shrinking eighteenfold (made one by one), every other one (made whole).
std::vector<std::vector<int>> readSets(RowRun run)
{
    std::vector<int> pairs, everyOther;
    for (int x = run.x0; x < run.x0 + run.n; ++x) {
        if ((x - run.x0) % 18 == 7)
            pairs.insert(pairs.end(), {x, std::min(x + 1, run.x0 + run.n - 1)});
        if (x % 2 == 1)
            everyOther.push_back(x);
    }
    std::vector<std::vector<int>> sets{{}};
    for (const auto& set : {pairs, everyOther})
        if (!set.empty())
            sets.push_back(set);
    return sets;
}

const auto& kLayouts = kBayerLayouts;

// Rows in an order that reuses kept green rows and jumps: down in steps of one, two and three,
// then back to the top, across, and the last rows.
std::vector<int> rowOrder(int h)
{
    std::vector<int> rows;
    for (int y = 0; y < h; y += 1 + (y % 3))
        rows.push_back(y);
    for (const int y : {0, h / 2, 1, h - 1, h - 2, h / 2 + 1, h / 2 - 1})
        if (y >= 0 && y < h)
            rows.push_back(y);
    return rows;
}

const Size kSizes[] = {{403, 211}, {97, 33}, {13, 9}, {2, 2}, {3, 5}, {70, 3}};

TEST(EdgeSampler, PixelsAtAnyColumnsAreThoseOfTheWholeConvertedFrame)
{
    for (const Size size : kSizes) {
        for (const bool noise : {false, true}) {
            const std::unique_ptr<std::uint8_t[]> mosaic = mosaicOf(size, noise);
            for (const PixelLayout layout : kLayouts) {
                QImage whole;
                ASSERT_EQ(convertMosaic(layout, kBayerEdge, mosaic.get(), size.width, size.height, 0, &whole), StatusOk);
                for (const ColumnSet& set : columnSets(size.width)) {
                    for (const bool wide : {true, false}) {
                        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                                     (noise ? " noise" : " detail") + ", layout " + std::to_string(int(layout)) +
                                     ", " + set.name + (wide ? ", wide loops" : ", scalar loops"));
                        EdgeSampler sampler(wide);
                        ASSERT_TRUE(sampler.buildColumns(layout, size.width, size.height, set.columns));
                        ASSERT_EQ(sampler.count(), int(set.columns.size()));
                        EdgeSampler::Rows rows(sampler, mosaic.get());
                        std::vector<QRgb> row(set.columns.size());
                        for (const int y : rowOrder(size.height)) {
                            rows.pixels(y, row.data());
                            const QRgb* expected = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
                            for (size_t i = 0; i < row.size(); ++i)
                                ASSERT_EQ(row[i], expected[set.columns[i]] | 0xFF000000u)
                                    << "row " << y << ", pixel " << i << " (column " << set.columns[i] << ")";
                        }
                    }
                }
            }
        }
    }
}

TEST(EdgeSampler, PlanarRunsAreThoseOfTheWholeConvertedFrame)
{
    for (const Size size : kSizes) {
        for (const bool noise : {false, true}) {
            const std::unique_ptr<std::uint8_t[]> mosaic = mosaicOf(size, noise);
            for (const PixelLayout layout : kLayouts) {
                QImage whole;
                ASSERT_EQ(convertMosaic(layout, kBayerEdge, mosaic.get(), size.width, size.height, 0, &whole), StatusOk);
                for (const RowRun run : runs(size.width)) {
                    for (const std::vector<int>& read : readSets(run)) {
                        for (const bool wide : {true, false}) {
                            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                                         (noise ? " noise" : " detail") + ", layout " +
                                         std::to_string(int(layout)) + ", run " + std::to_string(run.x0) + "+" +
                                         std::to_string(run.n) + ", " + std::to_string(read.size()) +
                                         " columns named" + (wide ? ", wide loops" : ", scalar loops"));
                            EdgeSampler sampler(wide);
                            ASSERT_TRUE(sampler.buildRun(layout, size.width, size.height, run.x0, run.n, read));
                            EdgeSampler::Rows rows(sampler, mosaic.get());
                            std::vector<std::uint8_t> planes(3 * size_t(run.n));
                            std::vector<int> checked(read);
                            for (int x = run.x0; checked.empty() && x < run.x0 + run.n; ++x)
                                checked.push_back(x);
                            for (const int y : rowOrder(size.height)) {
                                rows.planes(y, planes.data());
                                const QRgb* expected = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
                                for (const int x : checked) {
                                    const size_t i = size_t(x - run.x0);
                                    const QRgb made = qRgb(planes[i], planes[size_t(run.n) + i],
                                                           planes[2 * size_t(run.n) + i]);
                                    ASSERT_EQ(made, expected[x] | 0xFF000000u) << "row " << y << ", column " << x;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// Means down several rows, as shrinking by averaging asks for them, made in the loop down the
// rows without planar rows: per channel (128 + the weighted sum) >> 8 of the whole converted
// frame's pixels, at the frame's top and bottom rows, from odd and even columns, over runs the
// vector blocks fit exactly and with a column left at either end, for every number of rows the
// loop takes; more rows, short runs and the scalar loops are left to the planar rows.
TEST(EdgeSampler, MeansDownTheRowsAreThoseOfTheWholeConvertedFrame)
{
    const std::vector<std::vector<std::uint16_t>> weightSets = {
        {256}, {128, 128}, {99, 99, 58}, {1, 99, 99, 57}, {40, 60, 60, 60, 36}, {30, 50, 50, 50, 50, 26},
        {36, 37, 37, 37, 37, 36, 36}};
    for (const Size size : kSizes) {
        for (const bool noise : {false, true}) {
            const std::unique_ptr<std::uint8_t[]> mosaic = mosaicOf(size, noise);
            for (const PixelLayout layout : kLayouts) {
                QImage whole;
                ASSERT_EQ(convertMosaic(layout, kBayerEdge, mosaic.get(), size.width, size.height, 0, &whole),
                          StatusOk);
                std::vector<RowRun> tried = runs(size.width);
                if (size.width >= 66)
                    tried.insert(tried.end(), {{2, 64}, {3, 63}, {1, 65}});
                for (const RowRun run : tried) {
                    for (const bool wide : {true, false}) {
                        EdgeSampler sampler(wide);
                        ASSERT_TRUE(sampler.buildRun(layout, size.width, size.height, run.x0, run.n));
                        EdgeSampler::Rows rows(sampler, mosaic.get());
                        std::vector<std::uint8_t> means(3 * size_t(run.n));
                        for (const std::vector<std::uint16_t>& weights : weightSets) {
                            const int count = int(weights.size());
                            if (count > size.height)
                                continue;
                            const int h = size.height;
                            for (const int first : {0, 1, h / 2, h - count - 1, h - count}) {
                                if (first < 0 || first + count > size.height)
                                    continue;
                                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                                             (noise ? " noise" : " detail") + ", layout " +
                                             std::to_string(int(layout)) + ", run " + std::to_string(run.x0) + "+" +
                                             std::to_string(run.n) + ", " + std::to_string(count) + " rows from " +
                                             std::to_string(first) + (wide ? ", wide loops" : ", scalar loops"));
                                const bool made = rows.means(first, weights.data(), count, means.data());
                                const bool loopServes = wide && ProcessorHasAvx2() && run.n >= 32 + (run.x0 & 1) &&
                                                        count <= EdgeSampler::Rows::kMostMeanRows;
                                ASSERT_EQ(made, loopServes);
                                if (!made)
                                    continue;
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
    }
}

// The display's row helpers take edge-aware frames kept raw too: a row as pixels, as planes,
// and a part of the frame.
TEST(EdgeSampler, RawFrameRowsAndPartsAreThoseOfTheWholeConvertedFrame)
{
    const Size size{97, 33};
    auto raw = std::make_shared<RawFrame>();
    raw->layout = PixelLayout::BayerGB8;
    raw->width = size.width;
    raw->height = size.height;
    raw->bayerMethod = kBayerEdge;
    const std::unique_ptr<std::uint8_t[]> mosaic = mosaicOf(size, true);
    raw->bytes.assign(mosaic.get(), mosaic.get() + size_t(size.width) * size.height);
    ASSERT_TRUE(convertsWhereShown(raw->layout, kBayerEdge));
    QImage whole;
    ASSERT_EQ(convertMosaic(raw->layout, kBayerEdge, mosaic.get(), size.width, size.height, 0, &whole), StatusOk);
    SourceFrame frame;
    frame.raw = raw;

    const QRect part(3, 1, 60, size.height - 1);
    const QImage shown = framePart(frame, part);
    ASSERT_EQ(shown.size(), part.size());
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y), whole.pixel(part.left() + x, part.top() + y)) << x << ", " << y;

    std::vector<QRgb> scratch(size_t(size.width));
    std::vector<std::uint8_t> planeBytes(3 * size_t(size.width));
    for (const int y : {0, 7, size.height - 1}) {
        const QRgb* row = frameRow(frame, y, 1, size.width - 1, scratch.data());
        ASSERT_NE(row, nullptr);
        const std::uint8_t* planes[3];
        ASSERT_TRUE(rawPlanes(*raw, y, 1, size.width - 1, planeBytes.data(), planes));
        for (int x = 1; x < size.width; ++x) {
            const QRgb expected = whole.pixel(x, y);
            ASSERT_EQ(row[x - 1] | 0xFF000000u, expected) << x << ", " << y;
            ASSERT_EQ(qRgb(planes[0][x - 1], planes[1][x - 1], planes[2][x - 1]), expected) << x << ", " << y;
        }
    }
}

// What it cannot make is refused: other layouts, frames under 2x2, columns and runs outside
// the frame.
TEST(EdgeSampler, RefusesWhatItCannotMake)
{
    EdgeSampler sampler;
    EXPECT_FALSE(sampler.buildColumns(PixelLayout::Mono8, 16, 16, {0}));
    EXPECT_FALSE(sampler.buildColumns(PixelLayout::BayerRG8, 16, 16, {0, 16}));
    EXPECT_FALSE(sampler.buildColumns(PixelLayout::BayerRG8, 16, 16, {-1}));
    EXPECT_FALSE(sampler.buildColumns(PixelLayout::BayerRG8, 16, 16, {}));
    EXPECT_FALSE(sampler.buildColumns(PixelLayout::BayerRG8, 1, 16, {0}));
    EXPECT_FALSE(sampler.buildRun(PixelLayout::BayerRG8, 16, 1, 0, 16));
    EXPECT_FALSE(sampler.buildRun(PixelLayout::BayerRG8, 16, 16, 8, 9));
    EXPECT_FALSE(sampler.buildRun(PixelLayout::BayerRG8, 16, 16, 0, 0));
    EXPECT_FALSE(sampler.buildRun(PixelLayout::BayerRG8, 16, 16, 4, 8, {3}));
    EXPECT_FALSE(sampler.buildRun(PixelLayout::BayerRG8, 16, 16, 4, 8, {12}));
    EXPECT_TRUE(sampler.buildRun(PixelLayout::BayerRG8, 16, 16, 15, 1));
    EXPECT_TRUE(sampler.buildColumns(PixelLayout::BayerBG8, 2, 2, {1, 0}));
}

}  // namespace
