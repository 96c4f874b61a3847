/*
 * Draws synthetic camera frames of a stepped grey wedge with a disc crossing it, in many pixel
 * formats, and measures the same scene for exposure and colour statistics. Light from the scene
 * goes through SensorResponse::signal (charge, noise, gain) and then output (black level, gamma,
 * table) to become a value in [0, 1]. FramePattern does that work once, in its constructor, which
 * fills a transfer table and then a set of ready-made noisy rows; render then copies pieces of
 * those rows for each frame. The measuring functions skip the rows and evaluate a coarse grid of
 * scene points instead.
 */
#include "FrameRender.h"

#include "WOXCameraControl.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace wox {
namespace sim {
namespace {

// Names how samples are stored, not how deep they are: Mono16 and Bayer16 hold 10 or 12 bit
// samples in two bytes, and the Packed12 kinds put two samples of either depth in three bytes. The
// depth itself travels in FormatInfo::bits.
enum class Layout { Mono8, Mono16, Packed12, Bayer8, Bayer16, BayerPacked12, Rgb, Bgr, Uyvy, Yuyv, Unknown };

struct FormatInfo {
    Layout layout;
    uint32_t bits;   // significant bits of a sample
    int bayerFirst;  // colour of the top-left pixel: 0 R, 1 G (red row), 2 G (blue row), 3 B
};

// The one place where a pixel format gets its meaning: size, support, drawing and copying all go
// through this table. A format absent here becomes Unknown, whose row size is 0, and so counts as
// unsupported. bayerFirst is 0 for formats without a colour mosaic, where it is not read.
FormatInfo formatInfo(uint32_t f)
{
    switch (f) {
    case WOX_PIXEL_Mono8: return {Layout::Mono8, 8, 0};
    case WOX_PIXEL_Mono10: return {Layout::Mono16, 10, 0};
    case WOX_PIXEL_Mono12: return {Layout::Mono16, 12, 0};
    case WOX_PIXEL_Mono10_Packed: return {Layout::Packed12, 10, 0};
    case WOX_PIXEL_Mono12_Packed: return {Layout::Packed12, 12, 0};
    case WOX_PIXEL_BayerRG8: return {Layout::Bayer8, 8, 0};
    case WOX_PIXEL_BayerGR8: return {Layout::Bayer8, 8, 1};
    case WOX_PIXEL_BayerGB8: return {Layout::Bayer8, 8, 2};
    case WOX_PIXEL_BayerBG8: return {Layout::Bayer8, 8, 3};
    case WOX_PIXEL_BayerRG10: return {Layout::Bayer16, 10, 0};
    case WOX_PIXEL_BayerGR10: return {Layout::Bayer16, 10, 1};
    case WOX_PIXEL_BayerGB10: return {Layout::Bayer16, 10, 2};
    case WOX_PIXEL_BayerBG10: return {Layout::Bayer16, 10, 3};
    case WOX_PIXEL_BayerRG12: return {Layout::Bayer16, 12, 0};
    case WOX_PIXEL_BayerGR12: return {Layout::Bayer16, 12, 1};
    case WOX_PIXEL_BayerGB12: return {Layout::Bayer16, 12, 2};
    case WOX_PIXEL_BayerBG12: return {Layout::Bayer16, 12, 3};
    case WOX_PIXEL_BayerRG10_Packed: return {Layout::BayerPacked12, 10, 0};
    case WOX_PIXEL_BayerGR10_Packed: return {Layout::BayerPacked12, 10, 1};
    case WOX_PIXEL_BayerGB10_Packed: return {Layout::BayerPacked12, 10, 2};
    case WOX_PIXEL_BayerBG10_Packed: return {Layout::BayerPacked12, 10, 3};
    case WOX_PIXEL_BayerRG12_Packed: return {Layout::BayerPacked12, 12, 0};
    case WOX_PIXEL_BayerGR12_Packed: return {Layout::BayerPacked12, 12, 1};
    case WOX_PIXEL_BayerGB12_Packed: return {Layout::BayerPacked12, 12, 2};
    case WOX_PIXEL_BayerBG12_Packed: return {Layout::BayerPacked12, 12, 3};
    case WOX_PIXEL_RGB8_Packed: return {Layout::Rgb, 8, 0};
    case WOX_PIXEL_BGR8_Packed: return {Layout::Bgr, 8, 0};
    case WOX_PIXEL_YUV422_Packed: return {Layout::Uyvy, 8, 0};
    case WOX_PIXEL_YUV422_YUYV_Packed: return {Layout::Yuyv, 8, 0};
    default: return {Layout::Unknown, 0, 0};
    }
}

// Bytes of a row of `width` pixels with no padding at its end. It also gives the byte offset of
// column `width`, which is how render uses it. An Unknown layout gives 0.
uint64_t rowBytesOf(Layout layout, uint32_t width)
{
    switch (layout) {
    case Layout::Mono8:
    case Layout::Bayer8: return width;
    case Layout::Mono16:
    case Layout::Bayer16:
    case Layout::Uyvy:
    case Layout::Yuyv: return uint64_t(width) * 2;
    // A packed pair takes three bytes and a lone last pixel still takes a whole group: width 5
    // gives (5 + 1) / 2 * 3 = 9 bytes. buildRow fills the missing second sample with 0 to match.
    case Layout::Packed12:
    case Layout::BayerPacked12: return uint64_t((width + 1) / 2) * 3;
    case Layout::Rgb:
    case Layout::Bgr: return uint64_t(width) * 3;
    case Layout::Unknown: break;
    }
    return 0;
}

bool isBayer(Layout l)
{
    return l == Layout::Bayer8 || l == Layout::Bayer16 || l == Layout::BayerPacked12;
}

// Colour (0 R, 1 G, 2 B) of a Bayer pixel at column parity cx, row parity ry.
int bayerChannel(int first, uint32_t cx, uint32_t ry)
{
    // Indexed by first colour, row parity, column parity. With first = 1, row 0 reads G R and row
    // 1 reads B G, so column 3 of row 2 is kTable[1][0][1] = 0, red. The masks let callers pass
    // whole column and row numbers; `first` must be 0 to 3.
    static const int kTable[4][2][2] = {
        {{0, 1}, {1, 2}},  // RG / GB
        {{1, 0}, {2, 1}},  // GR / BG
        {{1, 2}, {0, 1}},  // GB / RG
        {{2, 1}, {1, 0}},  // BG / GR
    };
    return kTable[first][ry & 1][cx & 1];
}

// GigE Vision packing of two samples into three bytes.
void pack12(uint16_t p0, uint16_t p1, uint32_t bits, unsigned char* out)
{
    // The outer bytes take the high eight bits of each sample and the middle byte the rest, the
    // first sample's in its low half. With p0 = 0xABC and p1 = 0x123 the bytes are AB 3C 12.
    if (bits == 12) {
        out[0] = static_cast<unsigned char>(p0 >> 4);
        out[1] = static_cast<unsigned char>(((p1 & 0x0F) << 4) | (p0 & 0x0F));
        out[2] = static_cast<unsigned char>(p1 >> 4);
    } else {
        // Ten bit samples leave two low bits each, p0's in bits 0-1 and p1's in bits 4-5 of the
        // middle byte; the other bits stay 0.
        out[0] = static_cast<unsigned char>(p0 >> 2);
        out[1] = static_cast<unsigned char>(((p1 & 0x03) << 4) | (p0 & 0x03));
        out[2] = static_cast<unsigned char>(p1 >> 2);
    }
}

uint16_t quantize(double v, uint32_t bits)
{
    const double top = double((1u << bits) - 1);
    return static_cast<uint16_t>(std::min(top, std::max(0.0, v * top + 0.5)));
}

double luma(const double rgb[3])
{
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

// The scene ----------------------------------------------------------------------------

constexpr int kWedgeSteps = 16;
constexpr double kDiscSweepSeconds = 8.0;  // an area-scan camera sees the disc cross and come back
constexpr double kLinePeriod = 2048;       // lines after which a line-scan camera sees the disc again
// Light is relative to the brightest wedge step, which is 1, so the disc is brighter than the
// wedge in red and green and may saturate where the wedge does not.
const double kDiscColour[3] = {1.6, 1.1, 0.35};
constexpr double kDiscGrey = 1.5;

struct Disc {
    double cx, cy, r;
};

// Centre and radius in unbinned sensor pixels, or in lines vertically for a line scan. For a 640 x
// 480 area sensor r is 48; at 2 s the phase is 0.25, `across` is 0.5 and cx = 48 + 0.5 * (640 -
// 96) = 320. render and sceneLight both take the disc from here, so pictures and measurements
// agree on where it is.
Disc discOf(const SensorGeometry& g, const SceneTime& t)
{
    const double w = g.sensorWidth, h = g.sensorHeight;
    if (g.lineScan)
        return {w / 2, kLinePeriod / 2, kLinePeriod / 7};
    const double r = h / 10;
    // The phase runs from 0 to 1 in each sweep; the next line folds it into 0 to 1 and back to 0,
    // so the disc turns round at the edge without a jump. Negative times count as 0.
    const double phase = std::fmod(std::max(0.0, t.seconds) / kDiscSweepSeconds, 1.0);
    const double across = phase < 0.5 ? 2 * phase : 2 - 2 * phase;
    // On a sensor narrower than the disc the travel is 0 and the centre stays at r.
    return {r + across * std::max(0.0, w - 2 * r), 0.75 * h, r};
}

// The scene row seen by sensor row (area scan) or by line (line scan) `y`.
double sceneRowOf(const SensorGeometry& g, const SceneTime& t, double y)
{
    // Line numbers wrap at the period, so the scene repeats endlessly: firstLine 2000 with y = 100
    // gives row 2100 - 2048 = 52.
    return g.lineScan ? std::fmod(double(t.firstLine) + y, kLinePeriod) : y;
}

// Sixteen equal steps from black to 1 across the full sensor width, whatever the image offset. On
// 640 pixels a step is 40 wide, so x = 320 falls in step 8 and gives 8 / 15, about 0.533.
// Positions beyond either edge take the nearest step.
double wedgeLight(const SensorGeometry& g, double sensorX)
{
    const double w = std::max<uint32_t>(1, g.sensorWidth);
    const int step = std::min(kWedgeSteps - 1, std::max(0, int(sensorX * kWedgeSteps / w)));
    return double(step) / (kWedgeSteps - 1);
}

void discLight(const SensorGeometry& g, double light[3])
{
    for (int c = 0; c < 3; ++c)
        light[c] = g.colour ? kDiscColour[c] : kDiscGrey;
}

// Sensor x at the centre of image column x.
double sensorXOf(const SensorGeometry& g, double x)
{
    // The last term moves from the first of the binned sensor pixels to their middle: with binX =
    // 2 and no offset, column 0 lies at 0.5, between sensor pixels 0 and 1.
    return (g.offsetX + x) * g.binX + (g.binX - 1) / 2.0;
}

// Standard normal numbers, the same in every run, for the noise of the rows. Never destroyed:
// frames are rendered on the SDK callers' threads, which may outlive static objects at exit().
const std::vector<float>& gaussianTable()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the others wait for it. The table is only read after that, so it needs no lock.
    static const std::vector<float>* table = [] {
        auto* t = new std::vector<float>(1 << 16);
        std::mt19937 random(20261012u);
        // The lower bound keeps the logarithm below finite. Each pair of uniform numbers yields
        // two independent normal ones (Box-Muller), which is why the loop steps by two and the
        // table size must be even.
        std::uniform_real_distribution<double> uniform(1e-12, 1.0);
        for (size_t i = 0; i < t->size(); i += 2) {
            const double a = std::sqrt(-2 * std::log(uniform(random))), b = 2 * M_PI * uniform(random);
            (*t)[i] = float(a * std::cos(b));
            (*t)[i + 1] = float(a * std::sin(b));
        }
        return t;
    }();
    return *table;
}

// Hashes a key to well scattered bits, so that neighbouring columns, rows or frames get unrelated
// noise while the same key gives the same result in every run. A key of 0 gives 0.
uint32_t mix(uint64_t v)
{
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ull;
    v ^= v >> 33;
    return static_cast<uint32_t>(v);
}

// Noisy copies kept of each kind of row. More of them make repeated noise harder to see but cost
// memory and constructor time in proportion.
constexpr uint32_t kNoiseVariants = 16;
constexpr int kTransferSteps = 4096;

// Scene light at one point, before any sensor response. Keeping it apart lets factorForGrey try
// many factors without evaluating the scene again.
struct Sample {
    double light[3];
};

// Takes the centres of an even grid of at most 32 x 32 cells, so a large region costs no more than
// 1024 samples. x, y, width and height are in binned pixels counted from the sensor's corner: the
// geometry's offsets are not added here. An empty width or height still gives one sample along
// that axis.
std::vector<Sample> sampleRegion(const SensorGeometry& g, const SceneTime& t, uint32_t x, uint32_t y, uint32_t width,
                                 uint32_t height)
{
    const uint32_t nx = std::max(1u, std::min(width, 32u)), ny = std::max(1u, std::min(height, 32u));
    std::vector<Sample> samples;
    samples.reserve(size_t(nx) * ny);
    for (uint32_t j = 0; j < ny; ++j) {
        // Centre of the grid cell: a region 100 high has 32 cells of 3.125 rows, and the first is
        // sampled 1.5625 rows below y. Line scans skip the vertical binning, as render does.
        const double rowY = y + (j + 0.5) * height / ny;
        const double sy = g.lineScan ? rowY : rowY * g.binY;
        for (uint32_t i = 0; i < nx; ++i) {
            const double sx = (x + (i + 0.5) * width / nx) * g.binX;
            Sample s;
            sceneLight(g, t, sx, sy, s.light);
            samples.push_back(s);
        }
    }
    return samples;
}

// Mean output on a 0 to 255 scale, with `factor` applied to the signal before black level,
// clipping and gamma. It therefore acts like a change of exposure or gain, not like scaling the
// finished picture.
double meanGreyOf(const std::vector<Sample>& samples, const SensorGeometry& g, const SensorResponse& r, double factor)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const Sample& s : samples) {
        double out[3];
        // A monochrome sensor uses channel 1 alone, so its sensitivity and balance are those of
        // index 1; buildRow and measureRegion follow the same rule.
        for (int c = g.colour ? 0 : 1; c < (g.colour ? 3 : 2); ++c)
            out[c] = r.output(r.signal(s.light[c], c) * factor);
        sum += g.colour ? luma(out) : out[1];
    }
    return sum / double(samples.size()) * 255.0;
}

}  // namespace

// Size of an unpadded frame, worked out in 64 bits; 0 for an unsupported format.
uint64_t frameBytes(uint32_t pixelFormat, uint32_t width, uint32_t height)
{
    return rowBytesOf(formatInfo(pixelFormat).layout, width) * height;
}

bool isSupportedPixelFormat(uint32_t pixelFormat)
{
    return formatInfo(pixelFormat).layout != Layout::Unknown;
}

// A new field that changes the picture must be compared here too, or geometries that draw
// differently would count as equal.
bool SensorGeometry::operator==(const SensorGeometry& o) const
{
    return sensorWidth == o.sensorWidth && sensorHeight == o.sensorHeight && lineScan == o.lineScan &&
           colour == o.colour && offsetX == o.offsetX && offsetY == o.offsetY && binX == o.binX && binY == o.binY;
}

// Doubles are compared exactly, so the smallest change of a setting makes two responses differ. As
// with the geometry, any added field that affects signal or output belongs here.
bool SensorResponse::operator==(const SensorResponse& o) const
{
    return exposureUs == o.exposureUs && fullScaleExposureUs == o.fullScaleExposureUs && gainDb == o.gainDb &&
           blackLevel == o.blackLevel && std::equal(sensitivity, sensitivity + 3, o.sensitivity) &&
           std::equal(balance, balance + 3, o.balance) && gammaMode == o.gammaMode && gamma == o.gamma &&
           lut == o.lut && noise == o.noise;
}

// Linear signal of one channel, where 1 is full scale. It is not clamped: it may exceed 1 or, with
// noise, fall below 0, and output does the clipping. fullScaleExposureUs must not be 0.
// `noiseSigmas` is a standard normal number chosen by the caller, which keeps this function free
// of random state.
double SensorResponse::signal(double light, int channel, double noiseSigmas) const
{
    // Charge collected in the exposure, as a fraction of full scale at 0 dB.
    double charge = light * sensitivity[channel] * exposureUs / fullScaleExposureUs;
    if (noiseSigmas != 0 && noise > 0) {
        // Read noise and shot noise: a little, growing with the charge.
        const double sigma = noise * std::sqrt(0.002 * 0.002 + 0.0001 * std::max(0.0, charge));
        // Noise joins the charge before gain and white balance, so both amplify it. At noise = 1
        // its sigma is 0.002 in the dark and about 0.0102 at full charge.
        charge += noiseSigmas * sigma;
    }
    // Gain is an amplitude ratio: 20 dB multiplies by 10, 6 dB by about 2.
    return charge * std::pow(10.0, gainDb / 20.0) * balance[channel];
}

// Turns a linear signal into the final value in [0, 1]. The order matters: black level is added
// before clipping, so it lifts dark areas and brings saturation nearer, and the table sees values
// already gamma corrected.
double SensorResponse::output(double s) const
{
    // Clipping first also keeps a negative base out of the pow calls below.
    double v = std::min(1.0, std::max(0.0, s + blackLevel / 255.0));
    if (gammaMode == 1)
        v = std::pow(v, std::max(0.01, gamma));
    else if (gammaMode == 2)
        v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    // The table applies when it has exactly 1024 entries and is otherwise ignored. It maps a 10
    // bit input to a 12 bit output: v = 0.5 reads entry 512, and an entry of 2048 becomes 2048 /
    // 4095. Entries above 4095 count as 4095.
    if (lut.size() == 1024) {
        const int index = std::min(1023, std::max(0, int(v * 1023 + 0.5)));
        v = std::min(4095, int(lut[size_t(index)])) / 4095.0;
    }
    return v;
}

// Light of the noiseless scene at a point in sensor coordinates. The disc hides the wedge, and its
// own light does not depend on the wedge behind it.
void sceneLight(const SensorGeometry& g, const SceneTime& t, double sensorX, double sensorY, double light[3])
{
    const Disc d = discOf(g, t);
    const double dx = sensorX - d.cx, dy = sceneRowOf(g, t, sensorY) - d.cy;
    if (dx * dx + dy * dy < d.r * d.r) {
        discLight(g, light);
        return;
    }
    const double grey = wedgeLight(g, sensorX);
    light[0] = light[1] = light[2] = grey;
}

// meanGrey covers all samples, clipped ones included, while meanSignal averages just the usable
// ones and is taken before black level, gamma and table. That keeps the ratios between its
// channels proportional to the light and the balance. On a monochrome sensor the three channels
// are equal.
RegionStats measureRegion(const SensorGeometry& g, const SensorResponse& r, const SceneTime& t, uint32_t x,
                          uint32_t y, uint32_t width, uint32_t height)
{
    const std::vector<Sample> samples = sampleRegion(g, t, x, y, width, height);
    RegionStats stats;
    stats.meanGrey = meanGreyOf(samples, g, r, 1.0);
    const double black = r.blackLevel / 255.0;
    for (const Sample& s : samples) {
        double signal[3] = {0, 0, 0};
        bool usable = true;
        for (int c = 0; c < 3; ++c) {
            signal[c] = r.signal(s.light[g.colour ? c : 1], g.colour ? c : 1);
            // A saturated or black sample tells nothing of the colour of the light.
            if (signal[c] + black > 0.98 || signal[c] < 0.02)
                usable = false;
        }
        // One channel out of range drops the whole sample, so the three means always come from the
        // same points.
        if (!usable)
            continue;
        ++stats.unsaturated;
        for (int c = 0; c < 3; ++c)
            stats.meanSignal[c] += signal[c];
    }
    // With no usable sample the division is skipped; callers must look at `unsaturated` before
    // using the means.
    for (int c = 0; c < 3 && stats.unsaturated > 0; ++c)
        stats.meanSignal[c] /= stats.unsaturated;
    return stats;
}

// Finds the factor on the signal that brings the region's mean grey to `target`, on the 0 to 255
// scale. It bisects, which relies on the mean not falling as the factor grows; a lookup table that
// descends would break that. Results stay within 1e-4 to 1e4, and an unreachable target gives the
// nearer end.
double factorForGrey(const SensorGeometry& g, const SensorResponse& r, const SceneTime& t, uint32_t x, uint32_t y,
                     uint32_t width, uint32_t height, double target)
{
    const std::vector<Sample> samples = sampleRegion(g, t, x, y, width, height);
    double low = std::log(1e-4), high = std::log(1e4);
    if (meanGreyOf(samples, g, r, std::exp(low)) >= target)
        return std::exp(low);
    if (meanGreyOf(samples, g, r, std::exp(high)) <= target)
        return std::exp(high);
    // The search halves the logarithm, so precision is relative and equal for small and large
    // factors. The range of about 18.4 shrinks 48 times, to less than 1e-13.
    for (int i = 0; i < 48; ++i) {
        const double mid = (low + high) / 2;
        (meanGreyOf(samples, g, r, std::exp(mid)) < target ? low : high) = mid;
    }
    return std::exp((low + high) / 2);
}

// ------------------------------------------------------------------ frames

FramePattern::FramePattern(uint32_t pixelFormat, uint32_t width, uint32_t height, const SensorGeometry& geometry,
                           const SensorResponse& response)
    : m_format(pixelFormat), m_width(width), m_height(height), m_geometry(geometry), m_response(response)
{
    const FormatInfo fi = formatInfo(pixelFormat);
    m_rowBytes = rowBytesOf(fi.layout, width);
    if (m_rowBytes == 0 || width == 0 || height == 0) {
        // With no rows to draw from, a height of 0 makes render write nothing.
        m_height = 0;
        return;
    }
    m_geometry.binX = std::max(1u, m_geometry.binX);
    m_geometry.binY = std::max(1u, m_geometry.binY);
    m_parities = isBayer(fi.layout) ? 2 : 1;
    // The transfer table must be complete before the first buildRow call, which reads it for every
    // value.
    m_transfer.resize(kTransferSteps);
    // Entry i stands for signal plus black level = i / 4095. output adds the black level itself,
    // so it is subtracted here to avoid counting it twice. The table spares a pow call per pixel
    // and colour.
    for (int i = 0; i < kTransferSteps; ++i)
        m_transfer[size_t(i)] = float(m_response.output(double(i) / (kTransferSteps - 1) - m_response.blackLevel / 255.0));
    // Rows are ordered by kind, then parity, then variant, and render computes its addresses from
    // that order. A mosaic format holds 2 * 2 * 16 = 64 rows, the others 32.
    m_rows.resize(size_t(m_rowBytes) * 2 * m_parities * kNoiseVariants);
    unsigned char* p = m_rows.data();
    for (int kind = 0; kind < 2; ++kind)
        for (uint32_t parity = 0; parity < m_parities; ++parity)
            for (uint32_t variant = 0; variant < kNoiseVariants; ++variant, p += m_rowBytes)
                buildRow(kind, parity, variant, p);
}

// Writes one full-width row as if it showed nothing but the wedge (kind 0) or nothing but the disc
// (kind 1). render can then join the two at any even column.
void FramePattern::buildRow(int kind, uint32_t parity, uint32_t variant, unsigned char* out) const
{
    const FormatInfo fi = formatInfo(m_format);
    const std::vector<float>& gauss = gaussianTable();
    const double black = m_response.blackLevel / 255.0;
    const bool colour = m_geometry.colour;
    // Value in [0, 1] of the pixel at column x, colour c, with its noise.
    auto value = [&](uint32_t x, int c) {
        double light[3];
        if (kind == 1)
            discLight(m_geometry, light);
        else
            light[0] = light[1] = light[2] = wedgeLight(m_geometry, sensorXOf(m_geometry, x));
        const int channel = colour ? c : 1;
        // The key combines row kind, parity, variant, column and colour, so each gets its own
        // place in the noise table; the colour fits in the two bits freed by the shift (column 5,
        // colour 2 gives 22). The mask matches the table's 65536 entries.
        const float n = gauss[mix((uint64_t(kind * 2 + parity) * kNoiseVariants + variant) << 32 | x << 2 | c) & 0xFFFF];
        const double v = m_response.signal(light[channel], channel, n) + black;
        const int index = std::min(kTransferSteps - 1, std::max(0, int(v * (kTransferSteps - 1) + 0.5)));
        return double(m_transfer[size_t(index)]);
    };
    auto rgbAt = [&](uint32_t x, double rgb[3]) {
        for (int c = 0; c < 3; ++c)
            rgb[c] = value(x, c);
    };
    // A colour sensor asked for a grey format delivers the luma of its three noisy channels.
    auto greyAt = [&](uint32_t x) {
        if (!colour)
            return value(x, 1);
        double rgb[3];
        rgbAt(x, rgb);
        return luma(rgb);
    };
    unsigned char* p = out;
    for (uint32_t x = 0; x < m_width; ++x) {
        switch (fi.layout) {
        case Layout::Mono8: *p++ = static_cast<unsigned char>(quantize(greyAt(x), 8)); break;
        case Layout::Mono16: {
            const uint16_t v = quantize(greyAt(x), fi.bits);
            // The sample is stored in the byte order of the host.
            std::memcpy(p, &v, 2);
            p += 2;
            break;
        }
        case Layout::Packed12:
            // Both samples of a group are written at the even column, and odd columns do nothing.
            if ((x & 1) == 0) {
                const uint16_t second = x + 1 < m_width ? quantize(greyAt(x + 1), fi.bits) : 0;
                pack12(quantize(greyAt(x), fi.bits), second, fi.bits, p);
                p += 3;
            }
            break;
        case Layout::Bayer8:
            *p++ = static_cast<unsigned char>(quantize(value(x, bayerChannel(fi.bayerFirst, x, parity)), 8));
            break;
        case Layout::Bayer16: {
            const uint16_t v = quantize(value(x, bayerChannel(fi.bayerFirst, x, parity)), fi.bits);
            std::memcpy(p, &v, 2);
            p += 2;
            break;
        }
        case Layout::BayerPacked12:
            if ((x & 1) == 0) {
                const uint16_t first = quantize(value(x, bayerChannel(fi.bayerFirst, x, parity)), fi.bits);
                const uint16_t second =
                    x + 1 < m_width ? quantize(value(x + 1, bayerChannel(fi.bayerFirst, x + 1, parity)), fi.bits) : 0;
                pack12(first, second, fi.bits, p);
                p += 3;
            }
            break;
        case Layout::Rgb:
        case Layout::Bgr: {
            double rgb[3];
            rgbAt(x, rgb);
            // The noise key includes the colour, so the three values of a monochrome sensor differ
            // slightly; copying one of them keeps the pixel a true grey.
            if (!colour)
                rgb[0] = rgb[2] = rgb[1];
            const bool bgr = fi.layout == Layout::Bgr;
            *p++ = static_cast<unsigned char>(quantize(rgb[bgr ? 2 : 0], 8));
            *p++ = static_cast<unsigned char>(quantize(rgb[1], 8));
            *p++ = static_cast<unsigned char>(quantize(rgb[bgr ? 0 : 2], 8));
            break;
        }
        case Layout::Uyvy:
        case Layout::Yuyv:
            if ((x & 1) == 0) {
                // Full-range BT.601; the pair shares the colour of its mean.
                double a[3], b[3] = {0, 0, 0};
                rgbAt(x, a);
                if (x + 1 < m_width)
                    rgbAt(x + 1, b);
                if (!colour) {
                    a[0] = a[2] = a[1];
                    b[0] = b[2] = b[1];
                }
                const double m[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
                const uint8_t y0 = static_cast<uint8_t>(quantize(luma(a), 8));
                const uint8_t y1 = static_cast<uint8_t>(quantize(luma(b), 8));
                // The weights sum to 0, so a grey pair gives 0.5, stored as 128, the neutral
                // chroma value. The same holds for v.
                const uint8_t u = static_cast<uint8_t>(
                    quantize(0.5 + (-0.168736 * m[0] - 0.331264 * m[1] + 0.5 * m[2]), 8));
                const uint8_t v = static_cast<uint8_t>(
                    quantize(0.5 + (0.5 * m[0] - 0.418688 * m[1] - 0.081312 * m[2]), 8));
                if (fi.layout == Layout::Uyvy) {
                    *p++ = u;
                    *p++ = y0;
                    *p++ = v;
                    *p++ = y1;
                } else {
                    *p++ = y0;
                    *p++ = u;
                    *p++ = y1;
                    *p++ = v;
                }
            }
            break;
        case Layout::Unknown: break;
        }
    }
}

// Fills `dst`, which must have room for the row size times the height. It changes no member, and
// the same SceneTime gives the same bytes. Each row is a wedge row with the disc's span copied
// over from the matching disc row.
void FramePattern::render(const SceneTime& t, unsigned char* dst) const
{
    const Layout layout = formatInfo(m_format).layout;
    const Disc d = discOf(m_geometry, t);
    const uint64_t kindBytes = m_rowBytes * m_parities * kNoiseVariants;
    for (uint32_t y = 0; y < m_height; ++y) {
        const uint32_t parity = m_parities == 2 ? (y & 1) : 0;
        // Picks a noise variant by frame and row, so the noise moves from frame to frame and does
        // not line up between rows.
        const uint32_t variant = mix(t.frameNumber << 32 | y) % kNoiseVariants;
        const unsigned char* wedge = m_rows.data() + (uint64_t(parity) * kNoiseVariants + variant) * m_rowBytes;
        // Same parity and variant, one kind further on, so the mosaic and the column positions
        // match the wedge row.
        const unsigned char* disc = wedge + kindBytes;
        unsigned char* row = dst + uint64_t(y) * m_rowBytes;
        // The disc's span on this row, in whole pixel pairs so that every format splits there.
        const double sy = m_geometry.lineScan ? double(y) : (m_geometry.offsetY + y) * double(m_geometry.binY) +
                                                                (m_geometry.binY - 1) / 2.0;
        const double dy = sceneRowOf(m_geometry, t, sy) - d.cy;
        // Both ends at the right edge mean no disc on this row: the first copy below then takes
        // the whole row and the other two copy nothing.
        uint32_t x0 = m_width, x1 = m_width;
        if (std::fabs(dy) < d.r) {
            const double half = std::sqrt(d.r * d.r - dy * dy);
            const double from = (d.cx - half) / m_geometry.binX - m_geometry.offsetX;
            const double to = (d.cx + half) / m_geometry.binX - m_geometry.offsetX;
            // Clamped to the image before the cast, since the disc may lie partly or wholly
            // outside it. Ends from 10.2 to 21.7 become 11 and 21, then 10 and 20 on even columns,
            // so columns 10 to 19 show the disc.
            x0 = uint32_t(std::min<double>(m_width, std::max(0.0, std::ceil(from)))) & ~1u;
            x1 = uint32_t(std::min<double>(m_width, std::max(0.0, std::floor(to)))) & ~1u;
            x1 = std::max(x0, x1);
        }
        // Even columns start on a whole group in the packed and YUV formats, so these offsets
        // never cut through one.
        const uint64_t b0 = rowBytesOf(layout, x0), b1 = x1 >= m_width ? m_rowBytes : rowBytesOf(layout, x1);
        std::memcpy(row, wedge, b0);
        std::memcpy(row + b0, disc + b0, b1 - b0);
        std::memcpy(row + b1, wedge + b1, m_rowBytes - b1);
    }
}

// The pattern must have been built as three-byte RGB when `colour` is set and as 8 bit grey
// otherwise, because the encoder reads the raw bytes that way. On failure the function returns
// false and leaves `out` as it was.
bool encodeJpeg(const FramePattern& pattern, const SceneTime& t, bool colour, std::vector<unsigned char>& out)
{
    std::vector<unsigned char> raw(pattern.bytes());
    if (raw.empty())
        return false;
    pattern.render(t, raw.data());
    tjhandle tj = tjInitCompress();
    if (tj == nullptr)
        return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // A pitch of 0 tells the encoder that rows follow each other without padding, as render lays
    // them out. Starting with a null `jpeg` makes the library allocate the buffer, which tjFree
    // must release whether or not the call succeeded.
    const int rc = tjCompress2(tj, raw.data(), static_cast<int>(pattern.width()), 0, static_cast<int>(pattern.height()),
                               colour ? TJPF_RGB : TJPF_GRAY, &jpeg, &size, colour ? TJSAMP_420 : TJSAMP_GRAY, 90,
                               TJFLAG_FASTDCT);
    if (rc == 0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return rc == 0;
}

}  // namespace sim
}  // namespace wox
