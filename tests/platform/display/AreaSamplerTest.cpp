// The area sampler averages every frame pixel a picture pixel covers, weighted by the share it
// covers: checked against the mean worked out in floating point, at shrinks with and without a
// period, at fractional pans, on one axis only, beyond what the wide loop takes (its scalar
// loop then), with grey rows given once for all three planes; the wide loop and the scalar loop
// give the same picture. The planes sit in buffers of exactly the columns read (AddressSanitizer
// reports a read past them).
#include "AreaSampler.h"

#include <gtest/gtest.h>

#include <QRgb>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace dorvdisplay;

namespace {

struct Geometry {
    const char* name;
    QRectF source;  // frame pixels
    int width;      // the upright picture
    int height;
};

constexpr int kFrameWidth = 403;
constexpr int kFrameHeight = 211;

const Geometry kGeometries[] = {
    {"whole, three to two", {0, 0, kFrameWidth, kFrameHeight}, 269, 141},
    {"whole, a cell's 2.59", {0, 0, kFrameWidth, kFrameHeight}, 156, 82},
    {"whole, halved", {0, 0, kFrameWidth, kFrameHeight}, 201, 105},
    {"panned to fractions", {10.3, 7.6, 300.45, 150.2}, 131, 61},
    {"to the right and bottom edges", {250.7, 100.1, 152.3, 110.9}, 57, 50},
    {"shrunk on one axis only", {0, 0, kFrameWidth, 100}, 150, 100},
    {"three and a half along, five down (three tap pairs, five rows)", {0, 0, kFrameWidth, kFrameHeight}, 115, 42},
    {"shrunk eighteenfold (beyond the wide loop)", {0, 0, kFrameWidth, kFrameHeight}, 22, 12},
    {"narrower than a block", {3, 3, 20, 20}, 7, 9},
};

std::uint8_t sample(int c, int x, int y)
{
    return std::uint8_t((x * 37 + y * 101 + (x * y) % 53 + ((x / 8 + y / 8) % 2) * 90 + c * 71) & 0xFF);
}

// The mean of the covered frame pixels of channel c at picture pixel (i, j), in floating point.
double expectedMean(const Geometry& g, int c, int i, int j, bool grey)
{
    const double sx = g.source.width() / g.width;
    const double sy = g.source.height() / g.height;
    const double ax = g.source.left() + i * sx, bx = ax + sx;
    const double ay = g.source.top() + j * sy, by = ay + sy;
    double sum = 0, area = 0;
    for (int y = int(std::floor(ay)); y < int(std::ceil(by)); ++y)
        for (int x = int(std::floor(ax)); x < int(std::ceil(bx)); ++x) {
            const double cover = (std::min(bx, x + 1.0) - std::max(ax, double(x))) *
                                 (std::min(by, y + 1.0) - std::max(ay, double(y)));
            sum += cover * sample(grey ? 0 : c, x, y);
            area += cover;
        }
    return sum / area;
}

using Pattern = std::uint8_t (*)(int c, int x, int y);

// The picture of `g` made with the wide loop or the scalar loop alone; an empty vector when a
// call fails. Grey frames hand one plane for all three.
std::vector<QRgb> picture(const Geometry& g, bool wide, bool grey, std::string* kernel = nullptr,
                          Pattern pattern = sample)
{
    AreaSampler sampler(wide);
    if (!sampler.build(g.source, g.width, g.height, kFrameWidth, kFrameHeight))
        return {};
    if (kernel)
        *kernel = sampler.kernelName();
    const int n = sampler.n();
    // The rows of one picture row are read together: each frame row has buffers of its own.
    std::map<int, std::array<std::unique_ptr<std::uint8_t[]>, 3>> rowsOf;
    const AreaSampler::RowPlanes planesOf = [&](int y, const std::uint8_t* planes[3]) {
        if (y < 0 || y >= kFrameHeight)
            return false;
        auto& rows = rowsOf[y];
        for (int c = 0; c < 3; ++c) {
            rows[size_t(c)].reset(new std::uint8_t[size_t(n)]);
            for (int x = 0; x < n; ++x)
                rows[size_t(c)][size_t(x)] = pattern(grey ? 0 : c, sampler.x0() + x, y);
        }
        for (int c = 0; c < 3; ++c)
            planes[c] = rows[size_t(grey ? 0 : c)].get();
        return true;
    };
    std::vector<QRgb> out(size_t(g.width) * size_t(g.height), 0);
    for (int j = 0; j < g.height; ++j)
        if (!sampler.row(j, planesOf, out.data() + size_t(j) * size_t(g.width)))
            return {};
    return out;
}

TEST(AreaSamplerTest, EveryPicturePixelIsTheMeanOfTheFramePixelsItCovers)
{
    for (const Geometry& g : kGeometries) {
        for (const bool grey : {false, true}) {
            SCOPED_TRACE(std::string(g.name) + (grey ? ", grey" : ", colour"));
            std::string kernel;
            const std::vector<QRgb> wide = picture(g, true, grey, &kernel);
            const std::vector<QRgb> scalar = picture(g, false, grey);
            ASSERT_EQ(wide.size(), size_t(g.width) * size_t(g.height));
            ASSERT_EQ(scalar.size(), wide.size());
            SCOPED_TRACE(kernel);
            for (int j = 0; j < g.height; ++j)
                for (int i = 0; i < g.width; ++i) {
                    const QRgb p = wide[size_t(j) * size_t(g.width) + size_t(i)];
                    ASSERT_EQ(p, scalar[size_t(j) * size_t(g.width) + size_t(i)]) << "pixel " << i << ", " << j;
                    ASSERT_EQ(qAlpha(p), 255);
                    const int shown[3] = {qRed(p), qGreen(p), qBlue(p)};
                    for (int c = 0; c < 3; ++c) {
                        // Weights in 256ths, rounded twice: within one step of the true mean.
                        const double mean = expectedMean(g, c, i, j, grey);
                        ASSERT_LE(std::fabs(shown[c] - mean), 1.5)
                            << "pixel " << i << ", " << j << ", channel " << c << ": " << shown[c] << " for " << mean;
                    }
                }
        }
    }
}

// The extreme bytes over whole areas, where the wide loop's sums reach the ends of its ranges:
// red all 255, green all 0, blue squares of both. Red and green stay exact, and the wide loop
// gives the scalar loop's picture, at shrinks of two, three and four taps and beyond.
TEST(AreaSamplerTest, AreasOfTheExtremeBytesAverageAlikeInEveryLoop)
{
    const Pattern extremes = [](int c, int x, int y) -> std::uint8_t {
        return c == 0 ? 255 : c == 1 ? 0 : ((x / 13 + y / 11) % 2 ? 255 : 0);
    };
    const Geometry geometries[] = {
        {"by 1.3", {0, 0, kFrameWidth, kFrameHeight}, 310, 162},
        {"by 1.9, panned", {2.4, 1.7, 380.2, 200.5}, 200, 105},
        {"by 2.59", {0, 0, kFrameWidth, kFrameHeight}, 156, 82},
        {"by 3.4", {0.6, 0.2, 400, 210}, 117, 61},
        {"by 4.7", {0, 0, kFrameWidth, kFrameHeight}, 86, 45},
    };
    for (const Geometry& g : geometries) {
        SCOPED_TRACE(g.name);
        std::string kernel;
        const std::vector<QRgb> wide = picture(g, true, false, &kernel, extremes);
        const std::vector<QRgb> scalar = picture(g, false, false, nullptr, extremes);
        ASSERT_EQ(wide.size(), size_t(g.width) * size_t(g.height));
        ASSERT_EQ(scalar.size(), wide.size());
        SCOPED_TRACE(kernel);
        for (size_t i = 0; i < wide.size(); ++i) {
            ASSERT_EQ(wide[i], scalar[i]) << "pixel " << i % size_t(g.width) << ", " << i / size_t(g.width);
            ASSERT_EQ(qRed(wide[i]), 255);
            ASSERT_EQ(qGreen(wide[i]), 0);
            ASSERT_EQ(qAlpha(wide[i]), 255);
        }
    }
}

// A flat frame stays exactly flat, however the weights round; enlarging is not averaging.
TEST(AreaSamplerTest, FlatFramesStayFlatAndEnlargingIsRefused)
{
    AreaSampler sampler;
    ASSERT_TRUE(sampler.build(QRectF(1.7, 2.2, 377.3, 190.1), 141, 77, kFrameWidth, kFrameHeight));
    std::vector<std::uint8_t> flat(size_t(sampler.n()) * 3);
    std::fill(flat.begin(), flat.begin() + sampler.n(), 200);
    std::fill(flat.begin() + sampler.n(), flat.begin() + 2 * sampler.n(), 17);
    std::fill(flat.begin() + 2 * sampler.n(), flat.end(), 255);
    const AreaSampler::RowPlanes planesOf = [&](int, const std::uint8_t* planes[3]) {
        for (int c = 0; c < 3; ++c)
            planes[c] = flat.data() + size_t(c) * size_t(sampler.n());
        return true;
    };
    std::vector<QRgb> row(141);
    for (int j = 0; j < 77; ++j) {
        ASSERT_TRUE(sampler.row(j, planesOf, row.data()));
        for (QRgb p : row)
            ASSERT_EQ(p, qRgb(200, 17, 255));
    }

    EXPECT_FALSE(sampler.build(QRectF(0, 0, 100, 100), 200, 50, kFrameWidth, kFrameHeight));
    EXPECT_FALSE(sampler.build(QRectF(0, 0, 100, 100), 100, 100, kFrameWidth, kFrameHeight));
    EXPECT_FALSE(sampler.build(QRectF(0, 0, 100, 100), 0, 10, kFrameWidth, kFrameHeight));
    // A row that cannot be had fails the picture row.
    ASSERT_TRUE(sampler.build(QRectF(0, 0, 100, 100), 50, 50, kFrameWidth, kFrameHeight));
    EXPECT_FALSE(sampler.row(0, [](int, const std::uint8_t**) { return false; }, row.data()));
}

}  // namespace
