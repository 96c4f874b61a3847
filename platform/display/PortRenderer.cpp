#include "PortRenderer.h"

#include "MosaicSampler.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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
void mixRows(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::uint32_t w,
             std::uint8_t* __restrict out, size_t n)
{
    const std::uint16_t wb = std::uint16_t(w);
    const std::uint16_t wa = std::uint16_t(256 - w);
    for (size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t((std::uint16_t(a[i] * wa) + std::uint16_t(b[i] * wb)) >> 8);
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

// Linear from pairs: the frame pixels every picture pixel interpolates lie side by side, a[2i]
// and a[2i + 1] in the upper row, b[2i] and b[2i + 1] in the lower one. Between the rows with
// weight `wy` (as mixRows), then along the row with weights[4i] (as mix()).
void mixPairsPlain(const QRgb* a, const QRgb* b, std::uint32_t wy, const std::uint16_t* weights, int n, QRgb* out)
{
    QRgb p[2];
    for (int i = 0; i < n; ++i) {
        mixRows(reinterpret_cast<const std::uint8_t*>(a + 2 * i), reinterpret_cast<const std::uint8_t*>(b + 2 * i), wy,
                reinterpret_cast<std::uint8_t*>(p), 8);
        out[i] = mix(p[0], p[1], weights[4 * i]);
    }
}

#if defined(__x86_64__)
// Four picture pixels a round: the eight frame pixels of both rows widened to 16-bit channels,
// mixed between the rows, then each pair mixed along the row.
__attribute__((target("avx2"))) void mixPairsAvx2(const QRgb* a, const QRgb* b, std::uint32_t wy,
                                                  const std::uint16_t* weights, int n, QRgb* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wb = _mm256_set1_epi16(std::int16_t(wy));
    const __m256i wa = _mm256_set1_epi16(std::int16_t(256 - wy));
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i firsts = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 2 * i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 2 * i));
        // Low: the pairs of pixels i (first half) and i + 2 (second half); high: i + 1 and i + 3.
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), wa),
                                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), wb)),
                                             8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), wa),
                                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), wb)),
                                             8);
        // Weights of the second pixel of each pair, four times each.
        const __m256i wlo = _mm256_setr_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 4 * i)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 4 * i + 8)));
        const __m256i whi = _mm256_setr_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 4 * i + 4)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 4 * i + 12)));
        // The second pixel of each pair beside the first: swap the 64-bit halves.
        const __m256i mlo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(lo, _mm256_sub_epi16(full, wlo)),
                             _mm256_mullo_epi16(_mm256_shuffle_epi32(lo, 0x4E), wlo)),
            8);
        const __m256i mhi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(hi, _mm256_sub_epi16(full, whi)),
                             _mm256_mullo_epi16(_mm256_shuffle_epi32(hi, 0x4E), whi)),
            8);
        // Packed: i, -, i + 1, - | i + 2, -, i + 3, -.
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(mlo, mhi), firsts);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_castsi256_si128(_mm256_or_si256(packed, alpha)));
    }
    mixPairsPlain(a + 2 * i, b + 2 * i, wy, weights + 4 * i, n - i, out + i);
}
#endif

using PairMixer = void (*)(const QRgb*, const QRgb*, std::uint32_t, const std::uint16_t*, int, QRgb*);

PairMixer pairMixer()
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return &mixPairsAvx2;
#endif
    return &mixPairsPlain;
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

using RowSampler = void (*)(const QRgb*, const std::int32_t*, const std::int32_t*, const std::uint32_t*, int, QRgb*);

RowSampler rowSampler(bool linear)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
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
    int x0 = 0;  // converted frames: the row read starts at this column
    int n = 0;   // pixels of the row read
    bool direct = false;  // raw frames, Nearest: the converted columns are the picture row
    // Raw frames, Linear, not enlarged: the two columns of every picture pixel are converted side
    // by side, weighted by quads[4 k] along the row.
    bool pairs = false;
    bool runs = false;  // raw frames: rows converted by the codec over [x0, x0 + n)
    std::vector<std::uint16_t> quads;
    ColumnSampler sampler;  // raw frames: converts the columns read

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
            direct = true;
            n = int(count);
            usable = sampler.build(layout, method, frameWidth, frameHeight, columns);
            return;
        }
        if (raw && linear && method == kBayerBilinear && 2 * count > size_t(right - left + 1)) {
            // Bilinear mosaics read densely (more picture pixels than half the columns): the
            // codec's loops over whole runs of columns beat picking the pixels one by one.
            x0 = *std::min_element(xs.first.begin(), xs.first.end());
            n = *std::max_element(xs.second.begin(), xs.second.end()) + 1 - x0;
            for (size_t k = 0; k < count; ++k) {
                first[k] = xs.first[sampleOf(k)] - x0;
                second[k] = xs.second[sampleOf(k)] - x0;
            }
            runs = true;
            usable = true;
            return;
        }
        if (raw && source.width() >= uprightWidth) {
            // Shrunk: hardly any column serves two picture pixels.
            std::vector<int> columns(2 * count);
            quads.resize(4 * count);
            for (size_t k = 0; k < count; ++k) {
                columns[2 * k] = xs.first[sampleOf(k)];
                columns[2 * k + 1] = xs.second[sampleOf(k)];
                std::fill(quads.begin() + std::ptrdiff_t(4 * k), quads.begin() + std::ptrdiff_t(4 * k + 4),
                          std::uint16_t(weight[k]));
            }
            pairs = true;
            n = int(columns.size());
            usable = sampler.build(layout, method, frameWidth, frameHeight, columns);
            return;
        }
        if (raw) {
            // Enlarged: every column some pixel interpolates, once each.
            std::vector<int> columns(xs.first);
            columns.insert(columns.end(), xs.second.begin(), xs.second.end());
            std::sort(columns.begin(), columns.end());
            columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
            const auto indexOf = [&](int column) {
                return std::int32_t(std::lower_bound(columns.begin(), columns.end(), column) - columns.begin());
            };
            for (size_t k = 0; k < count; ++k) {
                first[k] = indexOf(xs.first[sampleOf(k)]);
                second[k] = indexOf(xs.second[sampleOf(k)]);
            }
            n = int(columns.size());
            usable = sampler.build(layout, method, frameWidth, frameHeight, columns);
            return;
        }
        x0 = *std::min_element(xs.first.begin(), xs.first.end());
        n = *std::max_element(xs.second.begin(), xs.second.end()) + 1 - x0;
        for (size_t k = 0; k < count; ++k) {
            first[k] = xs.first[sampleOf(k)] - x0;
            second[k] = xs.second[sampleOf(k)] - x0;
        }
        usable = true;
    }
};

namespace {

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
    const std::uint8_t* mosaic = frame.raw ? frame.raw->bytes.data() : nullptr;

    // Rows of the frame as the sampler reads them; for raw frames the two most recent are kept,
    // as consecutive picture rows read the same frame rows.
    struct Slot {
        int y = -1;
        std::vector<QRgb> pixels;
    };
    Slot kept[2];
    int next = 0;
    const auto frameRowAt = [&](int y) -> const QRgb* {
        if (!mosaic)
            return reinterpret_cast<const QRgb*>(frame.converted.constScanLine(y)) + plan.x0;
        for (Slot& slot : kept)
            if (slot.y == y)
                return slot.pixels.data();
        Slot& slot = kept[next];
        next ^= 1;
        slot.pixels.resize(size_t(plan.n));
        slot.y = -1;
        if (plan.runs) {
            if (!frameRow(frame, y, plan.x0, plan.n, slot.pixels.data()))
                return nullptr;
        } else {
            plan.sampler.row(mosaic, y, slot.pixels.data());
        }
        slot.y = y;
        return slot.pixels.data();
    };

    std::vector<QRgb> line(sideways ? size_t(uprightWidth) : 0);
    std::vector<QRgb> between(linear ? size_t(plan.n) : 0);
    const RowSampler sampleRow = rowSampler(linear);
    const PairMixer mixPairs = pairMixer();
    const std::int64_t stride = out->bytesPerLine() / std::int64_t(sizeof(QRgb));
    QRgb* const base = reinterpret_cast<QRgb*>(out->bits());
    for (int uy = 0; uy < uprightHeight; ++uy) {
        // Upright row uy is a picture row (turned by 0 or 2, written in place, right to left
        // when upside down) or a picture column (1 or 3).
        QRgb* dst = line.data();
        if (turns == 0)
            dst = base + (picture.top() + uy) * stride + picture.left();
        else if (turns == 2)
            dst = base + (picture.top() + uprightHeight - 1 - uy) * stride + picture.left();
        if (plan.direct) {
            plan.sampler.row(mosaic, plan.ys.first[size_t(uy)], dst);
        } else if (plan.pairs) {
            const std::uint32_t wy = plan.ys.weight[size_t(uy)];
            const QRgb* a = frameRowAt(plan.ys.first[size_t(uy)]);
            const QRgb* b = wy != 0 ? frameRowAt(plan.ys.second[size_t(uy)]) : a;
            mixPairs(a, b, wy, plan.quads.data(), uprightWidth, dst);
        } else {
            const QRgb* a = frameRowAt(plan.ys.first[size_t(uy)]);
            const QRgb* b = linear ? frameRowAt(plan.ys.second[size_t(uy)]) : a;
            if (!a || !b)
                return false;
            const std::uint32_t wy = plan.ys.weight[size_t(uy)];
            // Between the two rows first, over the columns read (a loop the compiler
            // vectorises), then along the row.
            const QRgb* row = a;
            if (linear && wy != 0) {
                mixRows(reinterpret_cast<const std::uint8_t*>(a), reinterpret_cast<const std::uint8_t*>(b), wy,
                        reinterpret_cast<std::uint8_t*>(between.data()), size_t(plan.n) * 4);
                row = between.data();
            }
            sampleRow(row, plan.first.data(), plan.second.data(), plan.weight.data(), uprightWidth, dst);
        }
        if (turns == 1) {
            // (u, v) -> (v, 1 - u): upright row uy is picture column uy, read bottom to top.
            QRgb* column = base + picture.top() * stride + picture.left() + uy;
            for (int ux = 0; ux < uprightWidth; ++ux)
                column[(uprightWidth - 1 - ux) * stride] = line[size_t(ux)];
        } else if (turns == 3) {
            // (u, v) -> (1 - v, u): upright row uy is picture column uprightHeight - 1 - uy.
            QRgb* column = base + picture.top() * stride + picture.left() + (uprightHeight - 1 - uy);
            for (int ux = 0; ux < uprightWidth; ++ux)
                column[ux * stride] = line[size_t(ux)];
        }
    }
    return true;
}

// Black everywhere outside `picture`.
void fillOutside(QImage* out, const QRect& picture)
{
    const QRgb black = 0xFF000000u;
    for (int y = 0; y < out->height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out->scanLine(y));
        if (y < picture.top() || y > picture.bottom() || picture.isEmpty()) {
            std::fill(row, row + out->width(), black);
            continue;
        }
        std::fill(row, row + picture.left(), black);
        std::fill(row + picture.left() + picture.width(), row + out->width(), black);
    }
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

    if (!empty) {
        if (view.filter == Filter::Area) {
            QPainter painter(&out);
            painter.fillRect(picture, Qt::black);
            drawArea(frame, view, source, target, painter);
        } else {
            std::shared_ptr<SamplePlan> local;
            std::shared_ptr<SamplePlan>& kept = plan ? *plan : local;
            if (!kept || !kept->matches(frame, view, picture)) {
                kept = std::make_shared<SamplePlan>();
                kept->build(frame, view, source, picture);
            }
            if (!samplePicture(frame, *kept, &out))
                return QImage();
        }
    }
    if (overlay && !empty) {
        QPainter painter(&out);
        overlay(painter, target);
    }
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace dorvdisplay
