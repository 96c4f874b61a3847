#include "BilinearMeans.h"
#include "MeanLoop.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dorvdisplay {
namespace {

constexpr int kBlock = kMeanBlock;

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

// The channels of one row (from the rows above, at and below it) over the block from the even
// column x: the codec's sums of two and four bytes, rounded the same way. ColourFirst: the
// colour sites are the even columns.
template <bool ColourFirst>
inline __attribute__((target("avx2"), always_inline)) meanloop::RowValues rowValues(const std::uint8_t* a,
                                                                          const std::uint8_t* row,
                                                                          const std::uint8_t* b, std::ptrdiff_t x)
{
    const __m256i cl = load(row + x - 1), cm = load(row + x), cr = load(row + x + 1);
    const __m256i am = load(a + x), bm = load(b + x);
    const __m256i al = load(a + x - 1), ar = load(a + x + 1);
    const __m256i bl = load(b + x - 1), br = load(b + x + 1);
    // Means of two: the rounding byte average, at the green sites.
    const __m256i across = _mm256_avg_epu8(cl, cr);
    const __m256i down = _mm256_avg_epu8(am, bm);
    meanloop::RowValues v;
    if (ColourFirst) {
        v.colour0 = lowBytes(cm);
        v.green0 = meanOfFour(lowBytes(cl), lowBytes(cr), lowBytes(am), lowBytes(bm));
        v.other0 = meanOfFour(lowBytes(al), lowBytes(ar), lowBytes(bl), lowBytes(br));
        v.colour1 = highBytes(across);
        v.green1 = highBytes(cm);
        v.other1 = highBytes(down);
    } else {
        v.colour0 = lowBytes(across);
        v.green0 = lowBytes(cm);
        v.other0 = lowBytes(down);
        v.colour1 = highBytes(cm);
        v.green1 = meanOfFour(highBytes(cl), highBytes(cr), highBytes(am), highBytes(bm));
        v.other1 = meanOfFour(highBytes(al), highBytes(ar), highBytes(bl), highBytes(br));
    }
    return v;
}

// The rows of a mean as the loop down the rows reads them: from the one above the first to the
// one below the last.
struct MeanRows {
    const std::uint8_t* rows[BilinearMeans::kMostRows + 2];
    static constexpr bool kPinSums = false;

    template <bool ColourFirst>
    inline __attribute__((target("avx2"), always_inline)) meanloop::RowValues values(int k, std::ptrdiff_t x) const
    {
        return rowValues<ColourFirst>(rows[k], rows[k + 1], rows[k + 2], x);
    }
};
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
    if (!redSite(layout, &m_redX, &m_redY))
        return false;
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

BilinearMeans::Rows::Rows(const BilinearMeans& sampler, const std::uint8_t* mosaic)
    : m_sampler(sampler), m_mosaic(mosaic)
{
}

bool BilinearMeans::Rows::means(int first, const std::uint16_t* weights, int count, std::uint8_t* rgb)
{
#if defined(__x86_64__)
    const BilinearMeans& s = m_sampler;
    if (!s.m_ready || count < 1 || count > kMostRows || first < 0 || first + count > s.m_height)
        return false;
    // The rows from the one above the first to the one below the last, mirrored at the top and
    // bottom.
    MeanRows mean;
    for (int k = 0; k < count + 2; ++k)
        mean.rows[k] = m_mosaic + size_t(mirroredIndex(first - 1 + k, s.m_height)) * size_t(s.m_width);
    const std::uint8_t* const* rows = mean.rows;
    const auto redRow = [&s](int y) { return (y & 1) == s.m_redY; };
    const auto colourParity = [&](int y) { return redRow(y) ? s.m_redX : 1 - s.m_redX; };
    std::uint8_t* red = rgb - s.m_x0;  // the planes indexed by frame column
    std::uint8_t* green = red + s.m_n;
    std::uint8_t* blue = green + s.m_n;
    // The columns the blocks leave out, next to the frame's borders or the run's ends, one by one.
    const auto one = [&](int x) {
        const auto values = [&](int k, int& c, int& g, int& d) {
            bilinearAt(rows[k], rows[k + 1], rows[k + 2], x, s.m_width, (x & 1) == colourParity(first + k), c, g, d);
        };
        meanOfColumn(count, weights, redRow(first), values, x, red, green, blue);
    };
    const int x1 = s.m_x0 + s.m_n;
    const Blocks blocks = blocksOf(s.m_x0, x1, s.m_width);
    for (int x = s.m_x0; x < blocks.start; ++x)
        one(x);
    const int made = meansOverBlocks(mean, weights, count, first, colourParity(first) == 0, redRow(first),
                                     blocks.start, blocks.stop, m_kept, m_keptRow, red, green, blue);
    for (int x = made; x < x1; ++x)
        one(x);
    return true;
#else
    (void)first, (void)weights, (void)count, (void)rgb;
    return false;
#endif
}

}  // namespace dorvdisplay
