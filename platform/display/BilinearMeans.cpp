#include "BilinearMeans.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dorvdisplay {
namespace {

// Columns of one pass of the loop down the rows.
constexpr int kBlock = 32;

// This row's colour (c), green (g) and the other colour (d) at column x by the bilinear
// method, from the rows above (a), at (c) and below (b), mirrored beyond the borders.
inline void bilinearAt(const std::uint8_t* a, const std::uint8_t* row, const std::uint8_t* b, int x, int width,
                       bool colour, int& c, int& g, int& d)
{
    const int l = mirroredIndex(x - 1, width);
    const int r = mirroredIndex(x + 1, width);
    if (colour) {
        c = row[x];
        g = (row[l] + row[r] + a[x] + b[x] + 2) >> 2;
        d = (a[l] + a[r] + b[l] + b[r] + 2) >> 2;
    } else {
        c = (row[l] + row[r] + 1) >> 1;
        g = row[x];
        d = (a[x] + b[x] + 1) >> 1;
    }
}

#if defined(__x86_64__)
inline __attribute__((target("avx2"), always_inline)) __m256i load(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline __attribute__((target("avx2"), always_inline)) __m256i lowBytes(__m256i v)
{
    return _mm256_and_si256(v, _mm256_set1_epi16(0x00FF));
}

inline __attribute__((target("avx2"), always_inline)) __m256i highBytes(__m256i v)
{
    return _mm256_srli_epi16(v, 8);
}

// (a + b + c + d + 2) >> 2 in 16-bit lanes, as the codec rounds its means of four.
inline __attribute__((target("avx2"), always_inline)) __m256i meanOfFour(__m256i a, __m256i b, __m256i c, __m256i d)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(_mm256_add_epi16(c, d),
                                                                                       _mm256_set1_epi16(2))),
                             2);
}

// The sums of one block of a mean, per channel for the even columns and the odd ones.
struct Sums {
    __m256i red0, red1, green0, green1, blue0, blue1;
};

// One row's share of the block from the even column x: its colour, green and other colour of
// the even columns and of the odd ones in 16-bit lanes (the codec's sums of two and four bytes,
// rounded the same way), times the row's weight added to the sums in 16-bit lanes, as the means
// of planar rows add them (the sums stay below 2^16). ColourFirst: the colour sites are the even
// columns; Red: they are red.
template <bool ColourFirst, bool Red>
inline __attribute__((target("avx2"), always_inline)) void addRow(const std::uint8_t* a, const std::uint8_t* row,
                                                                  const std::uint8_t* b, __m256i w, int x,
                                                                  Sums& sums)
{
    const __m256i cl = load(row + x - 1), cm = load(row + x), cr = load(row + x + 1);
    const __m256i am = load(a + x), bm = load(b + x);
    const __m256i al = load(a + x - 1), ar = load(a + x + 1);
    const __m256i bl = load(b + x - 1), br = load(b + x + 1);
    // Means of two: the rounding byte average, at the green sites.
    const __m256i across = _mm256_avg_epu8(cl, cr);
    const __m256i down = _mm256_avg_epu8(am, bm);
    __m256i cEven, cOdd, gEven, gOdd, dEven, dOdd;
    if (ColourFirst) {
        cEven = lowBytes(cm);
        gEven = meanOfFour(lowBytes(cl), lowBytes(cr), lowBytes(am), lowBytes(bm));
        dEven = meanOfFour(lowBytes(al), lowBytes(ar), lowBytes(bl), lowBytes(br));
        cOdd = _mm256_srli_epi16(across, 8);
        gOdd = _mm256_srli_epi16(cm, 8);
        dOdd = _mm256_srli_epi16(down, 8);
    } else {
        cEven = lowBytes(across);
        gEven = lowBytes(cm);
        dEven = lowBytes(down);
        cOdd = highBytes(cm);
        gOdd = meanOfFour(highBytes(cl), highBytes(cr), highBytes(am), highBytes(bm));
        dOdd = meanOfFour(highBytes(al), highBytes(ar), highBytes(bl), highBytes(br));
    }
    __m256i& c0 = Red ? sums.red0 : sums.blue0;
    __m256i& c1 = Red ? sums.red1 : sums.blue1;
    __m256i& d0 = Red ? sums.blue0 : sums.red0;
    __m256i& d1 = Red ? sums.blue1 : sums.red1;
    sums.green0 = _mm256_add_epi16(sums.green0, _mm256_mullo_epi16(gEven, w));
    sums.green1 = _mm256_add_epi16(sums.green1, _mm256_mullo_epi16(gOdd, w));
    c0 = _mm256_add_epi16(c0, _mm256_mullo_epi16(cEven, w));
    c1 = _mm256_add_epi16(c1, _mm256_mullo_epi16(cOdd, w));
    d0 = _mm256_add_epi16(d0, _mm256_mullo_epi16(dEven, w));
    d1 = _mm256_add_epi16(d1, _mm256_mullo_epi16(dOdd, w));
}

// Rows K to Count - 1 (rows[K + 1] is row K, rows[K] and rows[K + 2] the rows above and below
// it): rows following each other, their sites and colours alternate.
template <int K, int Count, bool ColourFirst, bool Red>
inline __attribute__((target("avx2"), always_inline)) void addRows(const std::uint8_t* const* rows,
                                                                   const __m256i* weights, int x, Sums& sums)
{
    if constexpr (K < Count) {
        addRow<ColourFirst, Red>(rows[K], rows[K + 1], rows[K + 2], weights[K], x, sums);
        addRows<K + 1, Count, !ColourFirst, !Red>(rows, weights, x, sums);
    }
}

inline __attribute__((target("avx2"), always_inline)) void storeMeans(__m256i even, __m256i odd, std::uint8_t* out)
{
    // (sum >> 8) of the even columns in the low bytes, of the odd ones in the high bytes.
    const __m256i high = _mm256_set1_epi16(std::int16_t(0xFF00));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_and_si256(odd, high)));
}

// Means down Count rows, blocks of 32 columns from the even column x on while whole blocks end
// by `end`, into planar rows indexed by frame column.
template <int Count, bool ColourFirst, bool Red>
__attribute__((target("avx2"))) void meansAvx2(const std::uint8_t* const* rows, const std::uint16_t* w, int x, int end,
                                              std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue)
{
    // The rows in registers: the stores below may not touch the pointers.
    const std::uint8_t* from[Count + 2];
    for (int k = 0; k < Count + 2; ++k)
        from[k] = rows[k];
    __m256i weights[Count];
    for (int k = 0; k < Count; ++k)
        weights[k] = _mm256_set1_epi16(std::int16_t(w[k]));
    const __m256i bias = _mm256_set1_epi16(128);
    for (; x + kBlock <= end; x += kBlock) {
        Sums sums{bias, bias, bias, bias, bias, bias};
        addRows<0, Count, ColourFirst, Red>(from, weights, x, sums);
        storeMeans(sums.red0, sums.red1, red + x);
        storeMeans(sums.green0, sums.green1, green + x);
        storeMeans(sums.blue0, sums.blue1, blue + x);
    }
}

template <int Count>
void meansOf(const std::uint8_t* const* rows, const std::uint16_t* w, bool colourFirst, bool red, int x, int end,
             std::uint8_t* r, std::uint8_t* g, std::uint8_t* b)
{
    if (colourFirst)
        red ? meansAvx2<Count, true, true>(rows, w, x, end, r, g, b)
            : meansAvx2<Count, true, false>(rows, w, x, end, r, g, b);
    else
        red ? meansAvx2<Count, false, true>(rows, w, x, end, r, g, b)
            : meansAvx2<Count, false, false>(rows, w, x, end, r, g, b);
}

void meansOfRows(const std::uint8_t* const* rows, const std::uint16_t* w, int count, bool colourFirst, bool red,
                 int x, int end, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b)
{
    switch (count) {
    case 1: return meansOf<1>(rows, w, colourFirst, red, x, end, r, g, b);
    case 2: return meansOf<2>(rows, w, colourFirst, red, x, end, r, g, b);
    case 3: return meansOf<3>(rows, w, colourFirst, red, x, end, r, g, b);
    case 4: return meansOf<4>(rows, w, colourFirst, red, x, end, r, g, b);
    case 5: return meansOf<5>(rows, w, colourFirst, red, x, end, r, g, b);
    default: return meansOf<6>(rows, w, colourFirst, red, x, end, r, g, b);
    }
}
#endif

// Where the blocks of the run [x0, x1) lie: from `start` (even, the column before it inside the
// frame) to `stop` (the column after the last inside the frame).
struct Blocks {
    int start;
    int stop;
};

Blocks blocksOf(int x0, int x1, int width)
{
    int start = x0 > 1 ? x0 : 1;
    start += start & 1;
    return {start, x1 < width - 1 ? x1 : width - 1};
}

}  // namespace

bool BilinearMeans::build(PixelLayout layout, int width, int height, int x0, int n)
{
    m_ready = false;
    switch (layout) {
    case PixelLayout::BayerGR8: m_redX = 1; m_redY = 0; break;
    case PixelLayout::BayerRG8: m_redX = 0; m_redY = 0; break;
    case PixelLayout::BayerGB8: m_redX = 0; m_redY = 1; break;
    case PixelLayout::BayerBG8: m_redX = 1; m_redY = 1; break;
    default: return false;
    }
    if (!m_wide || !ProcessorHasAvx2() || width < 2 || height < 2 || x0 < 0 || n <= 0 || x0 + n > width)
        return false;
    const Blocks blocks = blocksOf(x0, x0 + n, width);
    if (blocks.start + kBlock > blocks.stop)
        return false;
    m_width = width;
    m_height = height;
    m_x0 = x0;
    m_n = n;
    m_ready = true;
    return true;
}

bool BilinearMeans::means(const std::uint8_t* mosaic, int first, const std::uint16_t* weights, int count,
                          std::uint8_t* rgb) const
{
#if defined(__x86_64__)
    if (!m_ready || count < 1 || count > kMostRows || first < 0 || first + count > m_height)
        return false;
    // The rows from the one above the first to the one below the last, mirrored at the top and
    // bottom.
    const std::uint8_t* rows[kMostRows + 2];
    for (int k = 0; k < count + 2; ++k)
        rows[k] = mosaic + size_t(mirroredIndex(first - 1 + k, m_height)) * size_t(m_width);
    const auto redRow = [this](int y) { return (y & 1) == m_redY; };
    const auto colourParity = [&](int y) { return redRow(y) ? m_redX : 1 - m_redX; };
    std::uint8_t* red = rgb - m_x0;  // the planes indexed by frame column
    std::uint8_t* green = red + m_n;
    std::uint8_t* blue = green + m_n;
    // The columns the blocks leave out, next to the frame's borders or the run's ends, one by one.
    const auto one = [&](int x) {
        unsigned sum[3] = {128, 128, 128};
        for (int k = 0; k < count; ++k) {
            const int y = first + k;
            int c, g, d;
            bilinearAt(rows[k], rows[k + 1], rows[k + 2], x, m_width, (x & 1) == colourParity(y), c, g, d);
            const unsigned w = weights[k];
            sum[redRow(y) ? 0 : 2] += unsigned(c) * w;
            sum[1] += unsigned(g) * w;
            sum[redRow(y) ? 2 : 0] += unsigned(d) * w;
        }
        red[x] = std::uint8_t(sum[0] >> 8);
        green[x] = std::uint8_t(sum[1] >> 8);
        blue[x] = std::uint8_t(sum[2] >> 8);
    };
    const int x1 = m_x0 + m_n;
    const Blocks blocks = blocksOf(m_x0, x1, m_width);
    for (int x = m_x0; x < blocks.start; ++x)
        one(x);
    const bool colourFirst = colourParity(first) == 0;
    const int end = blocks.start + (blocks.stop - blocks.start) / kBlock * kBlock;
    meansOfRows(rows, weights, count, colourFirst, redRow(first), blocks.start, end, red, green, blue);
    // The last block ends with the blocks' span or one column before it (overlapping the one
    // before).
    const int last = (blocks.stop - kBlock) & ~1;
    if (last + kBlock > end)
        meansOfRows(rows, weights, count, colourFirst, redRow(first), last, last + kBlock, red, green, blue);
    for (int x = last + kBlock > end ? last + kBlock : end; x < x1; ++x)
        one(x);
    return true;
#else
    (void)mosaic, (void)first, (void)weights, (void)count, (void)rgb;
    return false;
#endif
}

}  // namespace dorvdisplay
