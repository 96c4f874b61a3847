#include "PortRenderer.h"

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

// Where each picture pixel along one axis samples the frame: the pixels `first` and `second`
// (equal for Nearest), the weight of `second` in 256ths.
struct AxisSamples {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<std::uint32_t> weight;
};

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

// Converted frame rows the sampler reads, the two most recent kept: consecutive picture rows
// read the same frame rows.
class RowCache
{
public:
    RowCache(const SourceFrame& frame, int x0, int n) : m_frame(frame), m_x0(x0), m_n(n)
    {
        for (auto& slot : m_slots)
            slot.pixels.resize(size_t(n));
    }

    // Row y, starting at column x0; null when it cannot be converted.
    const QRgb* row(int y)
    {
        for (auto& slot : m_slots) {
            if (slot.y == y)
                return slot.row;
        }
        Slot& slot = m_slots[m_next];
        m_next ^= 1;
        slot.y = y;
        slot.row = frameRow(m_frame, y, m_x0, m_n, slot.pixels.data());
        if (!slot.row)
            slot.y = -1;
        return slot.row;
    }

private:
    struct Slot {
        int y = -1;
        const QRgb* row = nullptr;
        std::vector<QRgb> pixels;
    };
    const SourceFrame& m_frame;
    const int m_x0;
    const int m_n;
    Slot m_slots[2];
    int m_next = 0;
};

// Nearest and Linear: samples the display rectangle straight into the picture rectangle of
// `out`, reading only the frame rows and columns the samples need. False when a row cannot be
// converted.
bool samplePicture(const SourceFrame& frame, const PortView& view, const QRectF& source, const QRect& picture,
                   QImage* out)
{
    const int turns = view.quarterTurns & 3;
    const bool sideways = (turns & 1) != 0;
    const int uprightWidth = sideways ? picture.height() : picture.width();
    const int uprightHeight = sideways ? picture.width() : picture.height();
    const bool linear = view.filter == Filter::Linear;

    // Frame pixels inside the display rectangle: samples never reach beyond them.
    const int left = std::max(0, int(std::floor(source.left())));
    const int right = std::min(frame.width() - 1, std::max(left, int(std::ceil(source.right())) - 1));
    const int top = std::max(0, int(std::floor(source.top())));
    const int bottom = std::min(frame.height() - 1, std::max(top, int(std::ceil(source.bottom())) - 1));
    const AxisSamples xs = sampleAxis(source.left(), source.width(), uprightWidth, left, right, linear);
    const AxisSamples ys = sampleAxis(source.top(), source.height(), uprightHeight, top, bottom, linear);

    // Only the columns the samples read are converted.
    const int x0 = *std::min_element(xs.first.begin(), xs.first.end());
    const int x1 = *std::max_element(xs.second.begin(), xs.second.end()) + 1;
    RowCache rows(frame, x0, x1 - x0);
    std::vector<QRgb> line(turns != 0 ? size_t(uprightWidth) : 0);
    std::vector<QRgb> between(linear ? size_t(x1 - x0) : 0);
    // Column samples relative to the first column converted.
    std::vector<std::int32_t> first(static_cast<size_t>(uprightWidth));
    std::vector<std::int32_t> second(static_cast<size_t>(uprightWidth));
    for (int ux = 0; ux < uprightWidth; ++ux) {
        first[size_t(ux)] = xs.first[size_t(ux)] - x0;
        second[size_t(ux)] = xs.second[size_t(ux)] - x0;
    }
    const RowSampler sampleRow = rowSampler(linear);

    const std::int64_t stride = out->bytesPerLine() / std::int64_t(sizeof(QRgb));
    QRgb* const base = reinterpret_cast<QRgb*>(out->bits());
    for (int uy = 0; uy < uprightHeight; ++uy) {
        const QRgb* a = rows.row(ys.first[size_t(uy)]);
        const QRgb* b = linear ? rows.row(ys.second[size_t(uy)]) : a;
        if (!a || !b)
            return false;
        const std::uint32_t wy = ys.weight[size_t(uy)];
        // Between the two rows first, over the columns read (a loop the compiler
        // vectorises), then along the row.
        const QRgb* row = a;
        if (linear && wy != 0) {
            mixRows(reinterpret_cast<const std::uint8_t*>(a), reinterpret_cast<const std::uint8_t*>(b), wy,
                    reinterpret_cast<std::uint8_t*>(between.data()), size_t(x1 - x0) * 4);
            row = between.data();
        }
        // Upright row uy is a picture row (turned by 0 or 2) or column (1 or 3).
        QRgb* dst = turns == 0 ? base + (picture.top() + uy) * stride + picture.left() : line.data();
        sampleRow(row, first.data(), second.data(), xs.weight.data(), uprightWidth, dst);
        if (turns == 2) {
            QRgb* target = base + (picture.top() + uprightHeight - 1 - uy) * stride + picture.left();
            std::reverse_copy(line.begin(), line.end(), target);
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
                  const OverlayPainter& overlay, QImage canvas)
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
        } else if (!samplePicture(frame, view, source, picture, &out)) {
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
