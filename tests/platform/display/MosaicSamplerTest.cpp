// The column sampler makes, for any set of columns, the very pixels of the whole converted frame
// there: every Bayer pattern and Mono8, both methods it takes, border rows and columns, columns
// in any order and repeated, at scales where blocks of them fit the vector loops and where they
// do not, with the loops of every vector level this processor runs down to the scalar loop
// alone. The frame sits in a buffer of exactly its size (AddressSanitizer reports a read past it).
#include "FrameConverter.h"
#include "MosaicSampler.h"
#include "SampledColumns.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace dorvdisplay;
using namespace displaytest;

namespace {

// Every vector level this processor runs, the scalar loop first.
std::vector<VectorLevel> levels()
{
    std::vector<VectorLevel> all;
    for (int l = 0; l <= int(processorVectorLevel()); ++l)
        all.push_back(VectorLevel(l));
    return all;
}

std::string name(VectorLevel level)
{
    static const char* const names[] = {"scalar loop", "ssse3 loops", "avx2 loops"};
    return names[int(level)];
}

struct Size {
    int width;
    int height;
};

std::unique_ptr<std::uint8_t[]> mosaicOf(Size size)
{
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size_t(size.width) * size.height]);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            bytes[size_t(y) * size.width + x] =
                std::uint8_t((x * 37 + y * 101 + (x * y) % 53 + ((x / 8 + y / 8) % 2) * 90) & 0xFF);
    return bytes;
}

TEST(ColumnSampler, MakesThePixelsOfTheWholeConvertedFrame)
{
    const PixelLayout layouts[] = {PixelLayout::BayerGR8, PixelLayout::BayerRG8, PixelLayout::BayerGB8,
                                   PixelLayout::BayerBG8, PixelLayout::Mono8};
    // 16 and 17 columns: rows as short as a group's 16 bytes, and one more.
    for (const Size size : {Size{403, 211}, Size{13, 9}, Size{16, 5}, Size{17, 4}}) {
        const std::unique_ptr<std::uint8_t[]> mosaic = mosaicOf(size);
        for (const PixelLayout layout : layouts) {
            const bool bayer = layout != PixelLayout::Mono8;
            for (unsigned int method : {kBayerNearest, kBayerBilinear}) {
                QImage whole;
                const int status = bayer ? convertMosaic(layout, method, mosaic.get(), size.width, size.height, 0, &whole)
                                         : convertFrame(layout, mosaic.get(), size.width, size.height, 0, &whole);
                ASSERT_EQ(status, StatusOk);
                std::vector<ColumnSet> sets = columnSets(size.width);
                sets.push_back({"halved", scaled(size.width, 1, 2.0, size.width / 2)});
                sets.push_back({"shrunk 2.5 times", scaled(size.width, 0, 2.5, int(size.width / 2.5))});
                sets.push_back({"shrunk four times from an odd column", scaled(size.width, 1, 4.0, (size.width - 1) / 4)});
                sets.push_back({"shrunk 4.1 times", scaled(size.width, 0, 4.1, int(size.width / 4.1))});
                sets.push_back({"one column, odd", {size.width / 2 | 1}});
                sets.push_back({"seventeen from an odd column", scaled(size.width, 3, 0.25 + 3.0 / 17, 17)});
                sets.push_back({"enlarged five times from an odd column, mirrored",
                                [&] {
                                    std::vector<int> c = scaled(size.width, size.width / 3 | 1, 0.2, 23);
                                    std::reverse(c.begin(), c.end());
                                    return c;
                                }()});
                for (const ColumnSet& set : sets) {
                    for (const VectorLevel level : levels()) {
                        SCOPED_TRACE(std::to_string(size.width) + " wide, layout " + std::to_string(int(layout)) +
                                     ", method " + std::to_string(method) + ", " + set.name + ", " + name(level));
                        ColumnSampler sampler(level);
                        ASSERT_TRUE(sampler.build(layout, method, size.width, size.height, set.columns));
                        ASSERT_EQ(sampler.count(), int(set.columns.size()));
                        // The level asked for makes the rows wherever its blocks fit.
                        const std::string kernel = sampler.kernelName(0);
                        const std::string setName = set.name;
                        const bool fixedScale =
                            setName == "three to two" || setName == "halved" || setName == "shrunk 2.5 times";
                        if (level == VectorLevel::Scalar) {
                            EXPECT_EQ(kernel, "scalar");
                        } else if (level == VectorLevel::Avx2 && method == kBayerNearest && size.width > 100 &&
                                   fixedScale) {
                            EXPECT_EQ(kernel, "avx2 byte picks in runs");
                        } else if (level == VectorLevel::Ssse3 && processorVectorLevel() >= VectorLevel::Avx2) {
                            // The 16-byte loops serve wherever the 32-byte loops do, from the same tables.
                            ColumnSampler wide(VectorLevel::Avx2);
                            ASSERT_TRUE(wide.build(layout, method, size.width, size.height, set.columns));
                            std::string same = wide.kernelName(0);
                            if (same.size() > 8 && same.compare(same.size() - 8, 8, " in runs") == 0)
                                same.resize(same.size() - 8);
                            EXPECT_EQ(kernel, same == "scalar" ? same : "ssse3" + same.substr(4));
                        }
                        if (level != VectorLevel::Scalar && size.width > 100 && setName == "every column") {
                            EXPECT_NE(kernel, "scalar");
                        }
                        // Aligned as a picture's rows are, so that rows streamed past the caches
                        // (as into a picture for the X server) take the streaming stores.
                        std::vector<QRgb> storage(set.columns.size() + 8 + 8);
                        QRgb* const row =
                            storage.data() + (8 - (reinterpret_cast<std::uintptr_t>(storage.data()) / 4) % 8) % 8;
                        for (const int y : {0, 1, 2, size.height / 2, size.height - 2, size.height - 1}) {
                            for (const bool stream : {false, true}) {
                                std::fill(storage.begin(), storage.end(), 0u);
                                sampler.row(mosaic.get(), y, row, stream);
                                const QRgb* expected = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
                                for (size_t i = 0; i < set.columns.size(); ++i)
                                    ASSERT_EQ(row[i], expected[set.columns[i]] | 0xFF000000u)
                                        << "row " << y << (stream ? " streamed" : "") << ", pixel " << i
                                        << " (column " << set.columns[i] << ")";
                                // Nothing past the row's last pixel is written.
                                for (size_t i = set.columns.size(); row + i < storage.data() + storage.size(); ++i)
                                    ASSERT_EQ(row[i], 0u) << "row " << y << ", past the end by " << i;
                            }
                            if (!bayer)
                                break;
                        }
                    }
                }
                if (!bayer)
                    break;
            }
        }
    }
}

// What the sampler cannot make is refused, not guessed: the edge-directed method, other
// layouts, columns outside the frame.
TEST(ColumnSampler, RefusesWhatItCannotMake)
{
    const std::vector<int> columns{0, 5};
    ColumnSampler sampler;
    EXPECT_FALSE(sampler.build(PixelLayout::BayerRG8, kBayerEdge, 16, 16, columns));
    EXPECT_FALSE(sampler.build(PixelLayout::Rgb24, kBayerNearest, 16, 16, columns));
    EXPECT_FALSE(sampler.build(PixelLayout::BayerRG8, kBayerNearest, 16, 16, {0, 16}));
    EXPECT_FALSE(sampler.build(PixelLayout::Mono8, kBayerNearest, 16, 16, {-1}));
    EXPECT_FALSE(sampler.build(PixelLayout::BayerRG8, kBayerNearest, 1, 16, {0}));
    EXPECT_TRUE(sampler.build(PixelLayout::Mono8, kBayerNearest, 1, 1, {0}));
}

}  // namespace
