#include "PortRenderer.h"

#include "AreaSampler.h"
#include "BilinearMeans.h"
#include "EdgeSampler.h"
#include "MosaicSampler.h"
#include "StepTimes.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dorvdisplay {
namespace {

// Maps the unit square onto itself turned counter-clockwise on screen (y grows downwards).
QTransform quarterTurn(int turns)
{
    switch (turns & 3) {
    case 1: return QTransform(0, -1, 1, 0, 0, 1);   // (u, v) -> (v, 1 - u)
    case 2: return QTransform(-1, 0, 0, -1, 1, 1);  // (u, v) -> (1 - u, 1 - v)
    case 3: return QTransform(0, 1, -1, 0, 1, 0);   // (u, v) -> (1 - v, u)
    default: return QTransform();
    }
}

// Source rectangle `from` (image pixels) onto `to` (window pixels), turned on the way.
QTransform sourceToWindow(const QRectF& from, const QRectF& to, int turns)
{
    QTransform t = QTransform::fromTranslate(-from.left(), -from.top());
    t *= QTransform::fromScale(1.0 / from.width(), 1.0 / from.height());
    t *= quarterTurn(turns);
    t *= QTransform::fromScale(to.width(), to.height());
    t *= QTransform::fromTranslate(to.left(), to.top());
    return t;
}

}  // namespace

// Where each picture pixel along one axis samples the frame: the pixels `first` and `second`
// (equal for Nearest), the weight of `second` in 256ths.
struct AxisSamples {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<std::uint32_t> weight;
};

namespace {

AxisSamples sampleAxis(double start, double length, int count, int lo, int hi, bool linear)
{
    AxisSamples s;
    s.first.resize(size_t(count));
    s.second.resize(size_t(count));
    s.weight.resize(size_t(count));
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        const double at = start + (i + 0.5) * step;
        if (!linear) {
            const int p = std::min(hi, std::max(lo, int(std::floor(at))));
            s.first[size_t(i)] = s.second[size_t(i)] = p;
            s.weight[size_t(i)] = 0;
            continue;
        }
        const double f = at - 0.5;
        const double base = std::floor(f);
        int w = int(std::lround((f - base) * 256.0));
        int a = int(base);
        if (w >= 256) {
            ++a;
            w = 0;
        }
        s.first[size_t(i)] = std::min(hi, std::max(lo, a));
        s.second[size_t(i)] = std::min(hi, std::max(lo, a + 1));
        s.weight[size_t(i)] = std::uint32_t(w);
    }
    return s;
}

inline QRgb mix(QRgb p, QRgb q, std::uint32_t w)
{
    if (w == 0)
        return p;
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = (((p & 0xFF00FFu) * v + (q & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((p & 0xFF00u) * v + (q & 0xFF00u) * w) >> 8) & 0xFF00u;
    return 0xFF000000u | rb | g;
}

// out = a + (b - a) * w / 256, byte by byte (the alpha bytes of both are 255 and stay so).
inline __attribute__((always_inline)) void mixRowsLoop(const std::uint8_t* __restrict a,
                                                       const std::uint8_t* __restrict b, std::uint32_t w,
                                                       std::uint8_t* __restrict out, size_t n)
{
    const std::uint16_t wb = std::uint16_t(w);
    const std::uint16_t wa = std::uint16_t(256 - w);
    for (size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t((std::uint16_t(a[i] * wa) + std::uint16_t(b[i] * wb)) >> 8);
}

void mixRowsPlain(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t w, std::uint8_t* out, size_t n)
{
    mixRowsLoop(a, b, w, out, n);
}

#if defined(__x86_64__)
// The same 32 bytes at a time: widened in 16-bit lanes within each 128-bit half and packed
// back there, so the bytes keep their order without a cross-lane step.
inline __attribute__((target("avx2"), always_inline)) void mixRows32(const std::uint8_t* a, const std::uint8_t* b,
                                                                     __m256i wa, __m256i wb, std::uint8_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), wa),
                                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(y, zero), wb));
    const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), wa),
                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(y, zero), wb));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8)));
}

__attribute__((target("avx2"))) void mixRowsAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t w,
                                                 std::uint8_t* out, size_t n)
{
    constexpr size_t kBytes = 32;
    if (n < kBytes)
        return mixRowsLoop(a, b, w, out, n);
    const __m256i wb = _mm256_set1_epi16(std::int16_t(w));
    const __m256i wa = _mm256_set1_epi16(std::int16_t(256 - w));
    size_t i = 0;
    for (; i + kBytes <= n; i += kBytes)
        mixRows32(a + i, b + i, wa, wb, out + i);
    if (i < n)  // the last 32 bytes again: the same values, written twice
        mixRows32(a + n - kBytes, b + n - kBytes, wa, wb, out + n - kBytes);
}
#endif

void mixRows(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t w, std::uint8_t* out, size_t n)
{
#if defined(__x86_64__)
    if (ProcessorHasAvx2())
        return mixRowsAvx2(a, b, w, out, n);
#endif
    mixRowsPlain(a, b, w, out, n);
}

// One upright picture row from a frame row: out[i] = row[first[i]] blended with
// row[second[i]] by weight[i] / 256 (indices relative to `row`; Nearest has weight 0).
void sampleRowPlain(const QRgb* row, const std::int32_t* first, const std::int32_t* second,
                    const std::uint32_t* weight, int n, QRgb* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = mix(row[first[i]], row[second[i]], weight[i]);
}

#if defined(__x86_64__)
// The same eight pixels at a time: the two sources fetched by index, red and blue (and green
// and alpha) blended as 16-bit fields with the very arithmetic of mix().
__attribute__((target("avx2"))) void sampleRowAvx2(const QRgb* row, const std::int32_t* first,
                                                   const std::int32_t* second, const std::uint32_t* weight, int n,
                                                   QRgb* out)
{
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i full = _mm256_set1_epi32(0x01000100);  // 256 in both 16-bit fields
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
        const __m256i w32 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + i));
        const __m256i wb = _mm256_or_si256(w32, _mm256_slli_epi32(w32, 16));
        const __m256i wa = _mm256_sub_epi16(full, wb);
        const __m256i a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), p, 4);
        const __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), q, 4);
        const __m256i rb = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, low), wa),
                             _mm256_mullo_epi16(_mm256_and_si256(b, low), wb)),
            8);
        const __m256i ga = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(a, 8), low), wa),
                                            _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(b, 8), low), wb));
        const __m256i pixels =
            _mm256_or_si256(rb, _mm256_andnot_si256(low, ga));  // green and alpha: the high bytes of their sums
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
    }
    sampleRowPlain(row, first + i, second + i, weight + i, n - i, out + i);
}
#endif

// Linear from planar rows: channel c of picture pixel i is planes[c][first[i]] blended with
// planes[c][second[i]] by weight[i] / 256, the very arithmetic of mix().
void mixPlanesPlain(const std::uint8_t* const planes[3], const std::int32_t* first, const std::int32_t* second,
                    const std::uint32_t* weight, int n, QRgb* out)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t w = weight[i];
        const std::uint32_t v = 256 - w;
        QRgb pixel = 0xFF000000u;
        for (int c = 0; c < 3; ++c)
            pixel |= ((planes[c][first[i]] * v + planes[c][second[i]] * w) >> 8) << (16 - 8 * c);
        out[i] = pixel;
    }
}


// Nearest: out[i] = row[first[i]].
void pickRowPlain(const QRgb* row, const std::int32_t* first, const std::int32_t*, const std::uint32_t*, int n,
                  QRgb* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = row[first[i]];
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void pickRowAvx2(const QRgb* row, const std::int32_t* first, const std::int32_t* second,
                                                 const std::uint32_t* weight, int n, QRgb* out)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), p, 4));
    }
    pickRowPlain(row, first + i, second + i, weight + i, n - i, out + i);
}
#endif

// Upright rows first, first + 1, ... of a picture turned by `turns` (1 or 3) are picture
// columns: lines[j] (`pitch` pixels apart, `width` each) holds upright row first + j. Written
// picture row by picture row, `count` neighbouring pixels at a time, so that each cache line of
// the picture is filled whole instead of one pixel of it per upright row.
void turnLinesPlain(const QRgb* lines, size_t pitch, int count, int first, int width, int height, int turns,
                    int fromColumn, QRgb* picture, std::int64_t stride)
{
    for (int ux = fromColumn; ux < width; ++ux) {
        QRgb* row = picture + (turns == 1 ? width - 1 - ux : ux) * stride;
        for (int j = 0; j < count; ++j)
            row[turns == 1 ? first + j : height - 1 - first - j] = lines[size_t(j) * pitch + size_t(ux)];
    }
}

#if defined(__x86_64__)
// The same in tiles of 8 x 8 pixels, transposed in registers; lines beyond the last whole eight
// and columns beyond the last whole eight by the loop above.
__attribute__((target("avx2"))) void turnLinesAvx2(const QRgb* lines, size_t pitch, int count, int first, int width,
                                                   int height, int turns, QRgb* picture, std::int64_t stride)
{
    const int tiles = count / 8;
    int ux = 0;
    for (; tiles > 0 && ux + 8 <= width; ux += 8) {
        for (int t = 0; t < tiles; ++t) {
            // Turned left the tile's lines run left to right in the picture, turned right the other way.
            __m256i r[8];
            for (int j = 0; j < 8; ++j)
                r[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                    lines + size_t(8 * t + (turns == 1 ? j : 7 - j)) * pitch + size_t(ux)));
            __m256i u[8];
            for (int j = 0; j < 8; j += 4) {
                const __m256i a = _mm256_unpacklo_epi32(r[j], r[j + 1]);
                const __m256i b = _mm256_unpackhi_epi32(r[j], r[j + 1]);
                const __m256i c = _mm256_unpacklo_epi32(r[j + 2], r[j + 3]);
                const __m256i d = _mm256_unpackhi_epi32(r[j + 2], r[j + 3]);
                u[j] = _mm256_unpacklo_epi64(a, c);
                u[j + 1] = _mm256_unpackhi_epi64(a, c);
                u[j + 2] = _mm256_unpacklo_epi64(b, d);
                u[j + 3] = _mm256_unpackhi_epi64(b, d);
            }
            const int left = turns == 1 ? first + 8 * t : height - first - 8 * t - 8;
            // Column ux + k of the lines: the low halves of u[k], u[k + 4] for columns 0 to 3, the high 4 to 7.
            __m256i columns[8];
            for (int k = 0; k < 4; ++k) {
                columns[k] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x20);
                columns[k + 4] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x31);
            }
            for (int k = 0; k < 8; ++k) {
                QRgb* row = picture + (turns == 1 ? width - 1 - ux - k : ux + k) * stride + left;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), columns[k]);
            }
        }
    }
    turnLinesPlain(lines, pitch, 8 * tiles, first, width, height, turns, ux, picture, stride);
    turnLinesPlain(lines + size_t(8 * tiles) * pitch, pitch, count - 8 * tiles, first + 8 * tiles, width, height,
                   turns, 0, picture, stride);
}
#endif

void turnLines(const QRgb* lines, size_t pitch, int count, int first, int width, int height, int turns,
               QRgb* picture, std::int64_t stride)
{
#if defined(__x86_64__)
    if (ProcessorHasAvx2())
        return turnLinesAvx2(lines, pitch, count, first, width, height, turns, picture, stride);
#endif
    turnLinesPlain(lines, pitch, count, first, width, height, turns, 0, picture, stride);
}

#if defined(__x86_64__)
// Nearest from a converted row, eight pixels at a time where they lie within 16 frame pixels:
// both eights of them loaded, each permuted into the pixels' order, and the picks of the second
// eight (bit 31 of their index) taken from it.
__attribute__((target("avx2"))) void pickWindowsAvx2(const QRgb* row, const std::int32_t* bases,
                                                     const std::int32_t* picks, int blocks, QRgb* out)
{
    for (int b = 0; b < blocks; ++b) {
        const QRgb* window = row + bases[b];
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks + 8 * b));
        const __m256i low = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window)), index);
        const __m256i high = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 8)), index);
        const __m256 picked = _mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                               _mm256_castsi256_ps(index));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b), _mm256_castps_si256(picked));
    }
}
#endif

// Upright rows between the row made and the row whose frame rows are fetched ahead of it.
constexpr int kPrefetchRows = 4;

// Whether the picture the port draws (and the one the window shows meanwhile) fits the
// drawing core's own cache: then its rows are written through the caches. A larger one is
// written past them: the X server copies it out of shared memory from another core, and a
// picture of a window's size leaves the caches before it does, so writing it through them only
// adds the reads of every line from memory first (1280x720: about a quarter slower than past
// them; 742x417: the same either way).
bool pictureFitsCaches(qsizetype bytes)
{
    static const long cacheBytes = [] {
        const long second = sysconf(_SC_LEVEL2_CACHE_SIZE);
        return second > 0 ? second : 256L << 10;
    }();
    return 2 * bytes <= cacheBytes;
}

using RowSampler = void (*)(const QRgb*, const std::int32_t*, const std::int32_t*, const std::uint32_t*, int, QRgb*);

RowSampler rowSampler(bool linear)
{
#if defined(__x86_64__)
    if (ProcessorHasAvx2())
        return linear ? &sampleRowAvx2 : &pickRowAvx2;
#endif
    return linear ? &sampleRowPlain : &pickRowPlain;
}

}  // namespace

// How a port's picture samples the frame, worked out once per geometry: which frame rows every
// picture row reads, which columns every picture pixel reads (in the order they are written),
// and for raw frames the tables that convert just those columns.
struct SamplePlan {
    // What the plan was made for.
    int frameWidth = -1;
    int frameHeight = -1;
    bool raw = false;
    PixelLayout layout = PixelLayout::Mono8;
    unsigned int method = 0;
    PortView view;
    QRect picture;

    bool usable = false;
    AxisSamples ys;  // frame rows of the upright picture's rows
    // Per pixel of an upright row in the order written (right to left when upside down):
    // positions in the row the sampler reads.
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    std::vector<std::uint32_t> weight;
    int x0 = 0;  // Linear: the row read starts at this column
    int n = 0;   // pixels of the row read
    bool direct = false;  // raw frames, Nearest: the converted columns are the picture row
    // Raw frames, Linear: rows converted over [x0, x0 + n) into planar red, green and blue rows,
    // blended channel by channel; eight picture pixels at a time from `tables` (per block of
    // eight: shuffle controls of both columns and the weights) where `blocks` is not 0.
    bool planar = false;
    int blocks = 0;
    bool tail = false;  // one more block after them: the row's last eight pixels
    std::vector<std::int32_t> bases;  // per half block: where its 16 bytes start in a plane
    std::vector<std::uint8_t> tables;
    // Bayer mosaics with the nearest method, Linear: no planar rows; every block reads the
    // mosaic rows themselves (sumMosaicPairsBetween), `mosaicBases` being mosaic columns.
    bool fromMosaic = false;
    int redX = 0, redY = 0;
    std::vector<std::int32_t> mosaicBases;
    std::vector<std::uint8_t> mosaicTables;
    // Converted frames, Nearest: per block of eight picture pixels where `windowBlocks` is not
    // 0, where the 16 pixels it reads start in the row read and which each pixel takes (0 to 7,
    // bit 31 set for the second eight).
    int windowBlocks = 0;
    std::vector<std::int32_t> windowBases;
    std::vector<std::int32_t> windowPicks;
    ColumnSampler sampler;  // raw frames: converts the columns read
    // Raw frames, edge-aware Bayer method: converts the columns read (direct) or the rows read
    // over [x0, x0 + n) (planar, averaged) in place of `sampler` and the codec.
    bool edge = false;
    EdgeSampler edgeSampler;
    // Area, shrinking: rows read as planar rows over [x0, x0 + n), averaged by `area` (not
    // usable otherwise: the toolkit's scaling draws it).
    bool averaged = false;
    AreaSampler area;
    // Area from the bilinear Bayer method: the means down the rows made without planar rows
    // where `bilinearMeans` serves.
    bool bilinearAveraged = false;
    BilinearMeans bilinearMeans;

    bool matches(const SourceFrame& frame, const PortView& v, const QRect& p) const
    {
        const bool isRaw = bool(frame.raw);
        return frameWidth == frame.width() && frameHeight == frame.height() && raw == isRaw &&
               (!isRaw || (layout == frame.raw->layout && method == frame.raw->bayerMethod)) &&
               view.display == v.display && view.target == v.target && view.quarterTurns == v.quarterTurns &&
               view.filter == v.filter && picture == p;
    }

    void build(const SourceFrame& frame, const PortView& v, const QRectF& source, const QRect& p)
    {
        frameWidth = frame.width();
        frameHeight = frame.height();
        raw = bool(frame.raw);
        if (raw) {
            layout = frame.raw->layout;
            method = frame.raw->bayerMethod;
            edge = isBayer(layout) && method == kBayerEdge;
        }
        view = v;
        picture = p;

        const int turns = view.quarterTurns & 3;
        const bool sideways = (turns & 1) != 0;
        const int uprightWidth = sideways ? picture.height() : picture.width();
        const int uprightHeight = sideways ? picture.width() : picture.height();
        const bool linear = view.filter == Filter::Linear;
        // Frame pixels inside the display rectangle: samples never reach beyond them.
        const int left = std::max(0, int(std::floor(source.left())));
        const int right = std::min(frameWidth - 1, std::max(left, int(std::ceil(source.right())) - 1));
        const int top = std::max(0, int(std::floor(source.top())));
        const int bottom = std::min(frameHeight - 1, std::max(top, int(std::ceil(source.bottom())) - 1));
        const AxisSamples xs = sampleAxis(source.left(), source.width(), uprightWidth, left, right, linear);
        ys = sampleAxis(source.top(), source.height(), uprightHeight, top, bottom, linear);

        if (view.filter == Filter::Area) {
            averaged = true;
            usable = area.build(source, uprightWidth, uprightHeight, frameWidth, frameHeight);
            x0 = area.x0();
            n = area.n();
            if (usable && edge)
                usable = edgeSampler.buildRun(layout, frameWidth, frameHeight, x0, n);
            bilinearAveraged = usable && raw && isBayer(layout) && method == kBayerBilinear &&
                               bilinearMeans.build(layout, frameWidth, frameHeight, x0, n);
            return;
        }
        const size_t count = size_t(uprightWidth);
        first.resize(count);
        second.resize(count);
        weight.resize(count);
        const auto sampleOf = [&](size_t k) { return turns == 2 ? count - 1 - k : k; };
        for (size_t k = 0; k < count; ++k)
            weight[k] = xs.weight[sampleOf(k)];

        if (raw && !linear) {
            // Each picture pixel is one converted frame pixel: convert exactly those.
            std::vector<int> columns(count);
            for (size_t k = 0; k < count; ++k)
                columns[k] = xs.first[sampleOf(k)];
            const bool picked = edge ? edgeSampler.buildColumns(layout, frameWidth, frameHeight, columns)
                                     : sampler.build(layout, method, frameWidth, frameHeight, columns);
            // The edge-aware method reading most columns of a row: planar rows, picked from
            // as Linear blends them (by weight 0).
            if (!edge || !picked || !edgeSampler.readsMostColumns()) {
                direct = true;
                n = int(count);
                usable = picked;
                return;
            }
        }
        x0 = *std::min_element(xs.first.begin(), xs.first.end());
        n = *std::max_element(xs.second.begin(), xs.second.end()) + 1 - x0;
        for (size_t k = 0; k < count; ++k) {
            first[k] = xs.first[sampleOf(k)] - x0;
            second[k] = xs.second[sampleOf(k)] - x0;
        }
        usable = true;
        if (raw) {
            // Only the columns read are converted, a row at a time, as planar rows.
            planar = true;
            buildPlanarTables();
            if (linear && !edge && isBayer(layout) && method == kBayerNearest)
                fromMosaic = buildMosaicTables();
            if (edge) {
                std::vector<int> read(first.begin(), first.end());
                read.insert(read.end(), second.begin(), second.end());
                for (int& x : read)
                    x += x0;
                usable = edgeSampler.buildRun(layout, frameWidth, frameHeight, x0, n, read);
            }
        } else if (!linear) {
            buildWindows();
        }
    }

    void buildWindows()
    {
        windowBlocks = ProcessorHasAvx2() && n >= 16 ? int(first.size() / 8) : 0;
        windowBases.assign(size_t(windowBlocks), 0);
        windowPicks.assign(size_t(windowBlocks) * 8, 0);
        for (int b = 0; b < windowBlocks; ++b) {
            const auto from = first.begin() + 8 * b;
            const int base = std::min(*std::min_element(from, from + 8), n - 16);  // inside the row read
            if (*std::max_element(from, from + 8) - base > 15) {
                // Shrunk more than about two to one: gathered pixel by pixel.
                windowBlocks = 0;
                windowBases.clear();
                windowPicks.clear();
                return;
            }
            windowBases[size_t(b)] = base;
            for (int j = 0; j < 8; ++j) {
                const int at = from[j] - base;
                windowPicks[size_t(8 * b + j)] = std::int32_t((at & 7) | (at >= 8 ? 0x80000000u : 0u));
            }
        }
    }

    // The blocks of the planar tables, reading the mosaic: per channel the site of its parity at
    // or left of each column read (the column mirrored at the left border), the same weights.
    // False where the blocks cannot serve: no wide loop, or a shrink that spreads four pixels'
    // sites over more than 16 columns.
    bool buildMosaicTables()
    {
        const int count = int(first.size());
        if (blocks == 0 || !redSite(layout, &redX, &redY) || frameWidth < 16 || frameHeight < 2)
            return false;
        const int made = blocks + (tail ? 1 : 0);
        mosaicBases.assign(size_t(made) * 2, 0);
        mosaicTables.assign(size_t(made) * kPickedBlockBytes, 0);
        const auto site = [](int x, int parity) {
            const int at = x - ((x ^ parity) & 1);
            return at < 0 ? -at : at;  // column -1 mirrored: column 1, of the same parity
        };
        for (int g = 0; g < 2 * made; ++g) {
            const int from = (g / 2 < blocks ? 8 * (g / 2) : count - 8) + 4 * (g % 2);
            int lo = frameWidth, hi = -1;
            for (int j = 0; j < 4; ++j)
                for (int parity = 0; parity < 2; ++parity) {
                    for (const int x : {first[size_t(from + j)] + x0, second[size_t(from + j)] + x0}) {
                        lo = std::min(lo, site(x, parity));
                        hi = std::max(hi, site(x, parity));
                    }
                }
            const int base = std::min(lo, frameWidth - 16);
            if (hi - base > 15)
                return false;
            mosaicBases[size_t(g)] = base;
            std::uint8_t* block = mosaicTables.data() + size_t(g / 2) * kPickedBlockBytes + 16 * (g % 2);
            for (int parity = 0; parity < 2; ++parity)
                std::fill_n(block + 32 * parity, 16, std::uint8_t(0x80));  // 0x80: a control that gives 0
            for (int j = 0; j < 4; ++j) {
                const size_t k = size_t(from + j);
                for (int parity = 0; parity < 2; ++parity) {
                    block[32 * parity + 4 * j] = std::uint8_t(site(first[k] + x0, parity) - base);
                    block[32 * parity + 4 * j + 2] = std::uint8_t(site(second[k] + x0, parity) - base);
                }
                const std::uint32_t w = weight[k];
                block[64 + 4 * j] = std::uint8_t((256 - w) & 0xFF);
                block[64 + 4 * j + 1] = std::uint8_t((256 - w) >> 8);
                block[64 + 4 * j + 2] = std::uint8_t(w & 0xFF);
                block[64 + 4 * j + 3] = std::uint8_t(w >> 8);
            }
        }
        return true;
    }

    // Frame row y of a mosaic as sumMosaicPairsBetween reads it: the colour of the row's own
    // sites from them, green from the other sites of the row, the other colour from those sites
    // of the row above (row 1 above row 0), as the codec's nearest method takes them.
    void mosaicRow(const std::uint8_t* mosaic, int y, const std::uint8_t* rows[3], int parities[3]) const
    {
        const bool redRow = (y & 1) == redY;
        const int own = redRow ? redX : 1 - redX;
        const std::uint8_t* here = mosaic + size_t(y) * size_t(frameWidth);
        const std::uint8_t* above = mosaic + size_t(y == 0 ? 1 : y - 1) * size_t(frameWidth);
        const int colour = redRow ? 0 : 2;
        rows[colour] = here;
        parities[colour] = own;
        rows[1] = here;
        parities[1] = 1 - own;
        rows[2 - colour] = above;
        parities[2 - colour] = 1 - own;
    }

    void buildPlanarTables()
    {
        const int count = int(first.size());
        blocks = ProcessorHasAvx2() && n >= 16 ? count / 8 : 0;
        // Where pixels are left over, one more block: the row's last eight (written over the
        // block before it with the same pixels).
        tail = blocks > 0 && count % 8 != 0;
        const int made = blocks + (tail ? 1 : 0);
        bases.assign(size_t(made) * 2, 0);
        tables.assign(size_t(made) * kTapPairBytes, 0);
        for (int b = 0; b < made; ++b)  // 0x80: a shuffle control that gives 0
            std::fill_n(tables.data() + size_t(b) * kTapPairBytes, 32, std::uint8_t(0x80));
        for (int g = 0; g < 2 * made; ++g) {
            const int from = (g / 2 < blocks ? 8 * (g / 2) : count - 8) + 4 * (g % 2);  // the half block's pixels
            int lo = n, hi = -1;
            for (int j = 0; j < 4; ++j) {
                lo = std::min(lo, int(first[size_t(from + j)]));
                hi = std::max(hi, int(second[size_t(from + j)]));
            }
            const int base = std::min(lo, n - 16);  // the 16 bytes stay inside the row
            if (hi - base > 15) {
                // A heavy shrink: four pixels reach over more than 16 columns.
                blocks = 0;
                tail = false;
                bases.clear();
                tables.clear();
                return;
            }
            bases[size_t(g)] = base;
            std::uint8_t* block = tables.data() + size_t(g / 2) * kTapPairBytes + 16 * (g % 2);
            for (int j = 0; j < 4; ++j) {
                // Pixel j's 32-bit lane: its first column's byte and weight (256 - w), then its second's (w).
                const size_t k = size_t(from + j);
                const std::uint32_t w = weight[k];
                block[4 * j] = std::uint8_t(first[k] - base);
                block[4 * j + 2] = std::uint8_t(second[k] - base);
                block[32 + 4 * j] = std::uint8_t((256 - w) & 0xFF);
                block[32 + 4 * j + 1] = std::uint8_t((256 - w) >> 8);
                block[32 + 4 * j + 2] = std::uint8_t(w & 0xFF);
                block[32 + 4 * j + 3] = std::uint8_t(w >> 8);
            }
        }
    }
};

namespace {

// Linear from planar rows: upright row `out` from the planes `a` blended with `b` by wy / 256
// (0: `a` alone), then along the row; `between` has room for the blended planes.
void linearFromPlanes(const SamplePlan& plan, const std::uint8_t* const a[3], const std::uint8_t* const b[3],
                      std::uint32_t wy, std::uint8_t* between, QRgb* out)
{
    const int count = int(plan.first.size());
    const bool mono = a[0] == a[1];  // Mono8: one plane serves all three
#if defined(__x86_64__)
    if (wy != 0 && plan.blocks > 0 && !mono) {
        // Between the two rows in the loop along the row: only the bytes read are blended. The
        // blocks and the tail block make the whole row.
        sumTapPairsBetween(a, b, wy, plan.bases.data(), plan.tables.data(), plan.blocks, out);
        if (plan.tail)
            sumTapPairsBetween(a, b, wy, plan.bases.data() + 2 * size_t(plan.blocks),
                               plan.tables.data() + size_t(plan.blocks) * kTapPairBytes, 1, out + count - 8);
        return;
    }
#endif
    const std::uint8_t* planes[3] = {a[0], a[1], a[2]};
    if (wy != 0) {
        // Between the two rows first, plane by plane.
        for (int c = 0; c < (mono ? 1 : 3); ++c) {
            std::uint8_t* mixed = between + size_t(c) * size_t(plan.n);
            mixRows(a[c], b[c], wy, mixed, size_t(plan.n));
            planes[c] = mixed;
        }
        if (mono)
            planes[1] = planes[2] = planes[0];
    }
    int done = 0;
#if defined(__x86_64__)
    if (plan.blocks > 0) {
        sumTapPairs(planes, plan.bases.data(), plan.tables.data(), 1, plan.blocks, 0, out);
        done = 8 * plan.blocks;
        if (plan.tail) {
            sumTapPairs(planes, plan.bases.data() + 2 * size_t(plan.blocks),
                        plan.tables.data() + size_t(plan.blocks) * kTapPairBytes, 1, 1, 0, out + count - 8);
            done = count;
        }
    }
#endif
    mixPlanesPlain(planes, plan.first.data() + done, plan.second.data() + done, plan.weight.data() + done,
                   count - done, out + done);
}

// Nearest and Linear: samples the display rectangle straight into the picture rectangle of
// `out`, reading (and for raw frames converting) only the frame pixels the samples need. False
// when the frame cannot be sampled.
bool samplePicture(const SourceFrame& frame, const SamplePlan& plan, QImage* out)
{
    if (!plan.usable)
        return false;
    const QRect& picture = plan.picture;
    const int turns = plan.view.quarterTurns & 3;
    const bool sideways = (turns & 1) != 0;
    const int uprightWidth = sideways ? picture.height() : picture.width();
    const int uprightHeight = sideways ? picture.width() : picture.height();
    const bool linear = plan.view.filter == Filter::Linear;
    const std::uint8_t* mosaic = frame.raw ? frame.raw->data() : nullptr;
    std::unique_ptr<EdgeSampler::Rows> edgeRows;
    if (plan.edge && mosaic)
        edgeRows.reset(new EdgeSampler::Rows(plan.edgeSampler, mosaic));
    std::unique_ptr<BilinearMeans::Rows> bilinearRows;
    if (plan.bilinearAveraged && mosaic)
        bilinearRows.reset(new BilinearMeans::Rows(plan.bilinearMeans, mosaic));

    // Raw frames, Linear and Area: the planar rows of the frame rows converted last are kept, as
    // consecutive picture rows may read the same frame rows; a picture row reads at most as many
    // rows as there are slots, rows one slot apart. Converted frames give their rows to Area as
    // planar rows too.
    struct Slot {
        int y = -1;
        std::vector<std::uint8_t> bytes;
        const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    };
    std::vector<Slot> kept(size_t(std::max(2, plan.averaged ? plan.area.rowsPerRow() : 2)));
    // The slot of row y, converted into it when it holds another row.
    const auto planesAt = [&](int y) -> const Slot* {
        Slot& slot = kept[size_t(y) % kept.size()];
        if (slot.y == y)
            return &slot;
        slot.bytes.resize(3 * size_t(plan.n));
        slot.y = -1;
        if (edgeRows) {
            edgeRows->planes(y, slot.bytes.data());
            for (int c = 0; c < 3; ++c)
                slot.planes[c] = slot.bytes.data() + size_t(c) * size_t(plan.n);
        } else if (frame.raw) {
            if (!rawPlanes(*frame.raw, y, plan.x0, plan.n, slot.bytes.data(), slot.planes))
                return nullptr;
        } else {
            const QRgb* in = reinterpret_cast<const QRgb*>(frame.converted.constScanLine(y)) + plan.x0;
            std::uint8_t* red = slot.bytes.data();
            std::uint8_t* green = red + plan.n;
            std::uint8_t* blue = green + plan.n;
            for (int x = 0; x < plan.n; ++x) {
                red[x] = std::uint8_t(qRed(in[x]));
                green[x] = std::uint8_t(qGreen(in[x]));
                blue[x] = std::uint8_t(qBlue(in[x]));
            }
            slot.planes[0] = red;
            slot.planes[1] = green;
            slot.planes[2] = blue;
        }
        slot.y = y;
        return &slot;
    };
    const AreaSampler::RowPlanes areaRow = [&](int y, const std::uint8_t* planes[3]) {
        const Slot* slot = planesAt(y);
        if (!slot)
            return false;
        std::copy(slot->planes, slot->planes + 3, planes);
        return true;
    };
    // The edge-aware and bilinear methods make the means down the rows themselves, without
    // planar rows.
    AreaSampler::RowMeans areaMeans;
    if (edgeRows && plan.averaged)
        areaMeans = [&](int first, const std::uint16_t* weights, int count, std::uint8_t* means) {
            return edgeRows->means(first, weights, count, means);
        };
    else if (bilinearRows)
        areaMeans = [&](int first, const std::uint16_t* weights, int count, std::uint8_t* means) {
            return bilinearRows->means(first, weights, count, means);
        };

    // Turned by a quarter: upright rows are made into `line`, kTurnRows of them, then written
    // into the picture's columns together.
    constexpr int kTurnRows = 64;
    std::vector<QRgb> line(sideways ? size_t(kTurnRows) * size_t(uprightWidth)
                                    : plan.averaged && turns == 2 ? size_t(uprightWidth) : 0);
    // Nearest: picture rows that sample the same frame row are the same pixels, copied.
    const bool copiesRepeats = plan.view.filter == Filter::Nearest && !plan.averaged;
    const QRgb* previous = nullptr;
    std::vector<QRgb> between(linear && !plan.planar ? size_t(plan.n) : 0);
    std::vector<std::uint8_t> betweenPlanes(plan.planar ? 3 * size_t(plan.n) : 0);
    const RowSampler sampleRow = rowSampler(linear);
    const std::int64_t stride = out->bytesPerLine() / std::int64_t(sizeof(QRgb));
    QRgb* const base = reinterpret_cast<QRgb*>(out->bits());
    // Upside down, Nearest makes the upright rows from the last: the picture is written top to
    // bottom, the order its cache lines are best fetched in.
    const bool fromLast = copiesRepeats && turns == 2;
    // Rows written straight into the picture go past the caches only where the picture cannot
    // stay in them until the X server reads it.
    const bool streams = !sideways && plan.direct && !edgeRows && !pictureFitsCaches(out->sizeInBytes());
    // A streamed row is not copied: reading it back from memory costs more than making it again
    // from the frame rows it came from, which are still in the caches.
    const bool copies = copiesRepeats && !streams;
    // The frame rows of the upright row made `kPrefetchRows` after this one are asked for
    // meanwhile (each frame row once): they come from memory while the rows before are made.
    const bool prefetches = plan.direct && !edgeRows && mosaic;
    const auto prefetchRow = [&](int step) {
        if (step >= uprightHeight)
            return;
        const int uy = fromLast ? uprightHeight - 1 - step : step;
        const int y = plan.ys.first[size_t(uy)];
        if (step == 0 || plan.ys.first[size_t(fromLast ? uy + 1 : uy - 1)] != y)
            plan.sampler.prefetch(mosaic, y);
    };
    for (int step = 0; prefetches && step < kPrefetchRows; ++step)
        prefetchRow(step);
    for (int step = 0; step < uprightHeight; ++step) {
        const int uy = fromLast ? uprightHeight - 1 - step : step;
        // Upright row uy is a picture row (turned by 0 or 2, written in place, right to left
        // when upside down) or a picture column (1 or 3).
        QRgb* dst = line.data() + (sideways ? size_t(uy % kTurnRows) * size_t(uprightWidth) : 0);
        if (turns == 0)
            dst = base + (picture.top() + uy) * stride + picture.left();
        else if (turns == 2)
            dst = base + (picture.top() + uprightHeight - 1 - uy) * stride + picture.left();
        const std::uint32_t wy = linear && !plan.averaged ? plan.ys.weight[size_t(uy)] : 0;
        if (prefetches)
            prefetchRow(step + kPrefetchRows);
        if (copies && previous && plan.ys.first[size_t(uy)] == plan.ys.first[size_t(fromLast ? uy + 1 : uy - 1)]) {
            std::copy(previous, previous + uprightWidth, dst);
        } else if (plan.averaged) {
            if (!plan.area.row(uy, areaRow, turns == 2 ? line.data() : dst, areaMeans))
                return false;
            if (turns == 2)
                std::reverse_copy(line.begin(), line.end(), dst);  // upside down: right to left
        } else if (plan.direct && edgeRows) {
            edgeRows->pixels(plan.ys.first[size_t(uy)], dst);
        } else if (plan.direct) {
            plan.sampler.row(mosaic, plan.ys.first[size_t(uy)], dst, streams);
        } else if (plan.fromMosaic) {
            MosaicRows rows;
            plan.mosaicRow(mosaic, plan.ys.first[size_t(uy)], rows.above, rows.aboveParity);
            plan.mosaicRow(mosaic, wy != 0 ? plan.ys.second[size_t(uy)] : plan.ys.first[size_t(uy)], rows.below,
                           rows.belowParity);
            sumMosaicPairsBetween(rows, wy, plan.mosaicBases.data(), plan.mosaicTables.data(), plan.blocks, dst);
            if (plan.tail)  // the row's last eight pixels, over the block before them
                sumMosaicPairsBetween(rows, wy, plan.mosaicBases.data() + 2 * size_t(plan.blocks),
                                      plan.mosaicTables.data() + size_t(plan.blocks) * kPickedBlockBytes, 1,
                                      dst + uprightWidth - 8);
        } else if (plan.planar) {
            const Slot* a = planesAt(plan.ys.first[size_t(uy)]);
            if (!a)
                return false;
            const Slot* b = wy != 0 ? planesAt(plan.ys.second[size_t(uy)]) : a;
            if (!b)
                return false;
            linearFromPlanes(plan, a->planes, b->planes, wy, betweenPlanes.data(), dst);
        } else {
            const QRgb* a = reinterpret_cast<const QRgb*>(frame.converted.constScanLine(plan.ys.first[size_t(uy)])) +
                            plan.x0;
            // Between the two rows first, over the columns read (a loop the compiler
            // vectorises), then along the row.
            const QRgb* row = a;
            if (wy != 0) {
                const QRgb* b =
                    reinterpret_cast<const QRgb*>(frame.converted.constScanLine(plan.ys.second[size_t(uy)])) +
                    plan.x0;
                mixRows(reinterpret_cast<const std::uint8_t*>(a), reinterpret_cast<const std::uint8_t*>(b), wy,
                        reinterpret_cast<std::uint8_t*>(between.data()), size_t(plan.n) * 4);
                row = between.data();
            }
            int done = 0;
#if defined(__x86_64__)
            if (!linear && plan.windowBlocks > 0) {
                pickWindowsAvx2(row, plan.windowBases.data(), plan.windowPicks.data(), plan.windowBlocks, dst);
                done = 8 * plan.windowBlocks;
            }
#endif
            sampleRow(row, plan.first.data() + done, plan.second.data() + done, plan.weight.data() + done,
                      uprightWidth - done, dst + done);
        }
        previous = dst;
        // (u, v) -> (v, 1 - u) turned left: upright row uy is picture column uy, read bottom to
        // top; (u, v) -> (1 - v, u) turned right: picture column uprightHeight - 1 - uy.
        if (sideways && (uy % kTurnRows == kTurnRows - 1 || uy == uprightHeight - 1)) {
            const int count = uy % kTurnRows + 1;
            turnLines(line.data(), size_t(uprightWidth), count, uy + 1 - count, uprightWidth, uprightHeight, turns,
                      base + picture.top() * stride + picture.left(), stride);
        }
    }
#if defined(__x86_64__)
    if (streams)
        _mm_sfence();  // the rows written past the caches are in memory before the picture goes on
#endif
    return true;
}

// Black everywhere outside `picture`. Only the pixels outside it are visited: a picture as wide
// as the window leaves its own rows alone (a picture of the window's size costs nothing here).
void fillOutside(QImage* out, const QRect& picture)
{
    const QRgb black = 0xFF000000u;
    const int width = out->width();
    const int height = out->height();
    QRgb* const bits = reinterpret_cast<QRgb*>(out->bits());
    const std::int64_t stride = out->bytesPerLine() / std::int64_t(sizeof(QRgb));
    const auto fillRows = [&](int from, int to) {  // [from, to)
        for (int y = from; y < to; ++y)
            std::fill_n(bits + y * stride, width, black);
    };
    if (picture.isEmpty()) {
        fillRows(0, height);
        return;
    }
    fillRows(0, picture.top());
    const int right = picture.left() + picture.width();
    if (picture.left() > 0 || right < width) {
        for (int y = picture.top(); y <= picture.bottom(); ++y) {
            QRgb* row = bits + y * stride;
            std::fill(row, row + picture.left(), black);
            std::fill(row + right, row + width, black);
        }
    }
    fillRows(picture.bottom() + 1, height);
}

// Area: averages in the toolkit's smooth scaling (every source pixel counts), then draws.
void drawArea(const SourceFrame& frame, const PortView& view, QRectF source, const QRectF& picture,
              QPainter& painter)
{
    const bool sideways = (view.quarterTurns & 1) != 0;
    const qreal endWidth = sideways ? picture.height() : picture.width();
    const qreal endHeight = sideways ? picture.width() : picture.height();
    const QRect frameRect(0, 0, frame.width(), frame.height());
    QRect whole = source.toAlignedRect().intersected(frameRect);
    const bool shrinking = endWidth < source.width() || endHeight < source.height();
    // Enlarging interpolates: the pixels next to the display rectangle count at its edges.
    if (!shrinking)
        whole = whole.adjusted(-1, -1, 1, 1).intersected(frameRect);
    QImage drawn = framePart(frame, whole);
    if (drawn.isNull())
        return;
    source.translate(-whole.topLeft());
    if (shrinking) {
        const QImage shrunk =
            drawn.scaled(std::max(1, int(std::lround(std::min(endWidth, source.width())))),
                         std::max(1, int(std::lround(std::min(endHeight, source.height())))),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!shrunk.isNull()) {
            drawn = shrunk;
            source = QRectF(shrunk.rect());
        }
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setClipRect(picture);
    painter.setTransform(sourceToWindow(source, picture, view.quarterTurns));
    painter.drawImage(source, drawn, source);
    painter.resetTransform();
    painter.setClipping(false);
}

}  // namespace

QImage renderPort(const SourceFrame& frame, const PortView& view, const QSize& pixels, qreal ratio,
                  const OverlayPainter& overlay, QImage canvas, std::shared_ptr<SamplePlan>* plan)
{
    QImage out;
    if (canvas.size() == pixels && canvas.format() == QImage::Format_RGB32 && canvas.isDetached())
        out.swap(canvas);
    else
        out = QImage(pixels, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.setDevicePixelRatio(1.0);  // pixel coordinates below

    const QRectF target(view.target.left * pixels.width(), view.target.top * pixels.height(),
                        (view.target.right - view.target.left) * pixels.width(),
                        (view.target.bottom - view.target.top) * pixels.height());
    const QRectF source(view.display.left * frame.width(), view.display.top * frame.height(),
                        (view.display.right - view.display.left) * frame.width(),
                        (view.display.bottom - view.display.top) * frame.height());
    // Picture pixels are those whose centres lie in the target rectangle.
    const QRect picture = QRect(QPoint(int(std::lround(target.left())), int(std::lround(target.top()))),
                                QPoint(int(std::lround(target.right())) - 1,
                                       int(std::lround(target.bottom())) - 1))
                              .intersected(out.rect());
    const bool empty = frame.isNull() || picture.isEmpty() || source.width() <= 0 || source.height() <= 0;
    fillOutside(&out, empty ? QRect() : picture);
    steptimes::mark(steptimes::Step::Fill);

    if (!empty) {
        std::shared_ptr<SamplePlan> local;
        std::shared_ptr<SamplePlan>& kept = plan ? *plan : local;
        if (!kept || !kept->matches(frame, view, picture)) {
            kept = std::make_shared<SamplePlan>();
            kept->build(frame, view, source, picture);
        }
        steptimes::mark(steptimes::Step::Plan);
        if (kept->averaged && !kept->usable) {
            // Area, not shrinking: the toolkit's smooth scaling interpolates.
            QPainter painter(&out);
            painter.fillRect(picture, Qt::black);
            drawArea(frame, view, source, target, painter);
        } else if (!samplePicture(frame, *kept, &out)) {
            return QImage();
        }
        steptimes::mark(steptimes::Step::Sample);
    }
    if (overlay && !empty) {
        QPainter painter(&out);
        overlay(painter, target);
    }
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace dorvdisplay
