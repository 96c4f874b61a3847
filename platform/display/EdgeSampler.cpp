#include "EdgeSampler.h"
#include "MeanLoop.h"

#include <algorithm>
#include <cstdlib>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dorvdisplay {
namespace {

// Room after a green row for the vector loops' whole loads near its end.
constexpr size_t kPadding = 64;
// Room before a green row: the block of the columns near the left border starts four before it.
constexpr size_t kGreenLead = 32;
// Room before a row of colour differences: the entry of column -1, mirrored (and the rest of a
// whole load from there).
constexpr size_t kDiffLead = 16;

// Where the vector loops' last block of 32 columns starts, at a colour site, to end by `stop`.
inline int lastBlock(int stop, int parity)
{
    const int last = stop - 32;
    return (last & 1) != parity ? last - 1 : last;
}

inline int clampByte(int v)
{
    return std::min(std::max(v, 0), 255);
}

// Green at a colour site from the site (cc), the sites two away (left, right, up, down) and
// the greens beside it: along the direction that changes less, with a second-order correction.
inline int edgeGreen(int cc, int cl2, int cr2, int cu2, int cd2, int gl, int gr, int gu, int gd)
{
    const int lh = 2 * cc - cl2 - cr2;
    const int lv = 2 * cc - cu2 - cd2;
    const int eh = 2 * (gl + gr) + lh;  // four times the horizontal estimate
    const int ev = 2 * (gu + gd) + lv;
    const int dh = std::abs(gl - gr) + std::abs(lh);
    const int dv = std::abs(gu - gd) + std::abs(lv);
    const int e8 = dh < dv ? 2 * eh : (dv < dh ? 2 * ev : eh + ev);
    return clampByte((e8 + 4) >> 3);
}

// Green of column x of the row `r[2]` (rows r[0] to r[4] from two above to two below).
inline int greenAt(const std::uint8_t* const r[5], int x, int width, int colourParity)
{
    const std::uint8_t* c = r[2];
    if ((x & 1) != colourParity)
        return c[x];
    return edgeGreen(c[x], c[mirroredIndex(x - 2, width)], c[mirroredIndex(x + 2, width)], r[0][x], r[4][x],
                     c[mirroredIndex(x - 1, width)], c[mirroredIndex(x + 1, width)], r[1][x], r[3][x]);
}

// The same where the columns two away may lie beyond the borders, in frames at least three
// columns wide: mirrored once, without the general reflection's steps.
inline int greenNearBorder(const std::uint8_t* const r[5], int x, int width, int colourParity)
{
    const std::uint8_t* c = r[2];
    if ((x & 1) != colourParity)
        return c[x];
    const auto at = [c, width](int i) { return c[i < 0 ? -i : i >= width ? 2 * (width - 1) - i : i]; };
    return edgeGreen(c[x], at(x - 2), at(x + 2), r[0][x], r[4][x], at(x - 1), at(x + 1), r[1][x], r[3][x]);
}

// This row's colour (c), green (g) and the other colour (d) at column x: m and g are the
// mosaic and green rows above, at and below; xl and xr the mirrored neighbours.
inline void finishAt(const std::uint8_t* const m[3], const std::uint8_t* const g[3], int x, int xl, int xr,
                     bool colour, int& c, int& gv, int& d)
{
    gv = g[1][x];
    if (colour) {
        c = m[1][x];
        const int s = (m[0][xl] - g[0][xl]) + (m[0][xr] - g[0][xr]) + (m[2][xl] - g[2][xl]) + (m[2][xr] - g[2][xr]);
        d = clampByte((4 * gv + s + 2) >> 2);
    } else {
        const int sh = (m[1][xl] - g[1][xl]) + (m[1][xr] - g[1][xr]);
        const int sv = (m[0][x] - g[0][x]) + (m[2][x] - g[2][x]);
        c = clampByte((2 * gv + sh + 1) >> 1);
        d = clampByte((2 * gv + sv + 1) >> 1);
    }
}

// The same from the colour differences kept with dense green rows (d[0] to d[2]: the rows
// above, at and below, indexed by colour site, with the mirrored sites beyond the borders), as
// the vector loop reads them.
inline void finishFromDiffs(const std::uint8_t* row, const std::uint8_t* green, const std::int16_t* const d[3],
                            int parity, int x, int& c, int& gv, int& other)
{
    gv = green[x];
    if ((x & 1) == parity) {
        c = row[x];
        const int left = (x - 2 + parity) / 2;  // column x - 1 in the rows above and below
        const int s = d[0][left] + d[0][left + 1] + d[2][left] + d[2][left + 1];
        other = clampByte(gv + ((s + 2) >> 2));
    } else {
        const int left = (x - 1 - parity) / 2;  // column x - 1 in this row
        const int at = (x - 1 + parity) / 2;    // column x in the rows above and below
        c = clampByte(gv + ((d[1][left] + d[1][left + 1] + 1) >> 1));
        other = clampByte(gv + ((d[0][at] + d[2][at] + 1) >> 1));
    }
}

#if defined(__x86_64__)
inline __attribute__((target("avx2"), always_inline)) __m256i loadRow(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Green of 16 colour sites and the 16 greens between them, each colour site in the low byte of
// a 16-bit lane: from the centre row two columns left (lv), at (cv) and two right (rv), and the
// rows two and one above and below at the same columns: the 32 bytes of green (greens) and the
// sites' colour differences (diffs).
inline __attribute__((target("avx2"), always_inline)) void greenOf(__m256i lv, __m256i cv, __m256i rv, __m256i up2,
                                                                   __m256i up1, __m256i down1, __m256i down2,
                                                                   __m256i& greens, __m256i& diffs)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i eighth = _mm256_set1_epi16(1 << 12);  // (v * 2^12 + 2^14) >> 15 = (v + 4) >> 3
    // Colour site k in the low byte of lane k, the green after it in the high byte: the
    // saturating pack clamps the sites' green to 0..255, the shuffle puts the bytes in turn.
    const __m256i order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3,
                                           11, 4, 12, 5, 13, 6, 14, 7, 15);
    const __m256i cc = _mm256_and_si256(cv, low);
    const __m256i cl2 = _mm256_and_si256(lv, low);
    const __m256i cr2 = _mm256_and_si256(rv, low);
    const __m256i gl = _mm256_srli_epi16(lv, 8);
    const __m256i gr = _mm256_srli_epi16(cv, 8);
    const __m256i cu2 = _mm256_and_si256(up2, low);
    const __m256i gu = _mm256_and_si256(up1, low);
    const __m256i gd = _mm256_and_si256(down1, low);
    const __m256i cd2 = _mm256_and_si256(down2, low);
    const __m256i cc2 = _mm256_add_epi16(cc, cc);
    const __m256i lh = _mm256_sub_epi16(_mm256_sub_epi16(cc2, cl2), cr2);
    const __m256i lvert = _mm256_sub_epi16(_mm256_sub_epi16(cc2, cu2), cd2);
    const __m256i eh = _mm256_add_epi16(_mm256_slli_epi16(_mm256_add_epi16(gl, gr), 1), lh);
    const __m256i ev = _mm256_add_epi16(_mm256_slli_epi16(_mm256_add_epi16(gu, gd), 1), lvert);
    const __m256i dh = _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(gl, gr)), _mm256_abs_epi16(lh));
    const __m256i dv = _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(gu, gd)), _mm256_abs_epi16(lvert));
    // dh < dv: twice eh; dv < dh: twice ev; else their sum: eh + ev plus eh - ev taken with
    // the sign of dv - dh.
    const __m256i e8 = _mm256_add_epi16(_mm256_add_epi16(eh, ev),
                                        _mm256_sign_epi16(_mm256_sub_epi16(eh, ev), _mm256_sub_epi16(dv, dh)));
    greens = _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_mulhrs_epi16(e8, eighth), gr), order);
    // The greens between the sites are the same bytes in cv and greens: in 16-bit lanes the
    // difference is the site's colour minus its green.
    diffs = _mm256_sub_epi16(cv, greens);
}

// Green of 16 colour sites from column x on (x a colour site) and the 16 greens between them:
// 32 bytes of g from x, each colour site in the low byte of a 16-bit lane; and the sites'
// colour differences, diffs[(x - parity) / 2] on.
inline __attribute__((target("avx2"), always_inline)) void greenBlocks(const std::uint8_t* const r[5], int x, int end,
                                                                       std::uint8_t* g, std::int16_t* diffs)
{
    diffs += x / 2;  // x - parity is even
    // The rows in registers: the stores below may not touch the pointers.
    const std::uint8_t* const up2 = r[0];
    const std::uint8_t* const up1 = r[1];
    const std::uint8_t* const c = r[2];
    const std::uint8_t* const down1 = r[3];
    const std::uint8_t* const down2 = r[4];
    // Two blocks a pass: the loop's own steps are a good part of a block's instructions.
#pragma GCC unroll 2
    for (; x + 32 <= end; x += 32) {
        __m256i greens, sites;
        greenOf(loadRow(c + x - 2), loadRow(c + x), loadRow(c + x + 2), loadRow(up2 + x), loadRow(up1 + x),
                loadRow(down1 + x), loadRow(down2 + x), greens, sites);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g + x), greens);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(diffs), sites);
        diffs += 16;
    }
}

__attribute__((target("avx2"))) void greenRowAvx2(const std::uint8_t* const r[5], int x, int end, std::uint8_t* g,
                                                  std::int16_t* diffs)
{
    greenBlocks(r, x, end, g, diffs);
}

// Green near both borders of a row in one block: the first and last 16 bytes of each of the
// five rows, put by `order` (see EdgeSampler::Rows::Rows) in column order from the columns
// `left` and `right` on, mirrored beyond the borders, in the low and high 128 bits. Valid are
// the columns from left + 2 to left + 13 and from right + 2 to right + 13, the mirrored ones
// beyond the borders among them; 16 bytes of green and eight colour differences are stored
// from each of `left` and `right` (both colour sites), so the vector loop over the middle of
// the row must come after to overwrite the others.
inline __attribute__((target("avx2"), always_inline)) void greenBordersAvx2(const std::uint8_t* const r[5], int width,
                                                                            const std::uint8_t* order, int left,
                                                                            int right, int parity, std::uint8_t* g,
                                                                            std::int16_t* diffs)
{
    const __m256i control = loadRow(order);
    __m256i v[5];
    for (int k = 0; k < 5; ++k) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[k]));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[k] + width - 16));
        v[k] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(first), last, 1), control);
    }
    __m256i greens, sites;
    greenOf(_mm256_bslli_epi128(v[2], 2), v[2], _mm256_bsrli_epi128(v[2], 2), v[0], v[1], v[3], v[4], greens, sites);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + left), _mm256_castsi256_si128(greens));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + right), _mm256_extracti128_si256(greens, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(diffs + (left - parity) / 2), _mm256_castsi256_si128(sites));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(diffs + (right - parity) / 2), _mm256_extracti128_si256(sites, 1));
}

// Green of a whole row (and its colour differences) in one call: the block near both borders,
// the blocks over the middle from `plan.start` to `plan.end` and the one ending at the last
// colour site two columns before the right border, then the mirrored sites beyond the borders.
__attribute__((target("avx2"))) void greenWholeRowAvx2(const std::uint8_t* const r[5], int width,
                                                       const EdgeGreenPlan& plan, std::uint8_t* g, std::int16_t* diffs)
{
    greenBordersAvx2(r, width, plan.order, plan.left, plan.right, plan.parity, g, diffs);
    greenBlocks(r, plan.start, plan.end, g, diffs);
    // The last block ends with the span (overlapping the one before).
    greenBlocks(r, plan.last, plan.last + 32, g, diffs);
    if (plan.parity == 1)
        diffs[-1] = diffs[0];
    if ((width & 1) == plan.parity)
        diffs[(width - plan.parity) / 2] = diffs[(width - plan.parity) / 2 - 1];
}

// Bytes of the 16-bit lanes `even` and `odd` (each clamped to 0..255) in turn: even 0, odd 0,
// even 1, odd 1, ... The saturating pack puts eight of each side by side in every 128-bit half,
// the shuffle interleaves them there.
inline __attribute__((target("avx2"))) __m256i interleaveBytes(__m256i even, __m256i odd)
{
    const __m256i order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3,
                                           11, 4, 12, 5, 13, 6, 14, 7, 15);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(even, odd), order);
}

inline __attribute__((target("avx2"))) __m256i load(const void* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Red and blue of 16 (colour site, green site) pairs from column x on (x a colour site of
// parity `parity`), into the planar rows pc (this row's colour), pg and pd (the other colour),
// indexed by frame column. The colour differences of the rows above, at and below (d[0] to
// d[2]) are indexed by colour site: the sites left and right of x above and below are
// x + parity - 1 and x + parity of theirs, x and x + 1 of this row's.
__attribute__((target("avx2"))) void finishRowAvx2(const std::uint8_t* row, const std::uint8_t* green,
                                                  const std::int16_t* const d[3], int parity, int x, int end,
                                                  std::uint8_t* pc, std::uint8_t* pg, std::uint8_t* pd)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    // Rounded shifts of the sums of colour differences: (v * 2^k + 2^14) >> 15.
    const __m256i quarter = _mm256_set1_epi16(1 << 13);  // (v + 2) >> 2
    const __m256i half = _mm256_set1_epi16(1 << 14);     // (v + 1) >> 1
    // Pointers in registers, stepped with x: the stores below may not touch them.
    const int site = (x - parity) / 2;
    const std::int16_t* above = d[0] + site + parity - 1;  // the site left of x, above
    const std::int16_t* here = d[1] + site;
    const std::int16_t* below = d[2] + site + parity - 1;
    std::uint8_t* const colour = pc;
    std::uint8_t* const greens = pg;
    std::uint8_t* const other = pd;
    for (; x + 32 <= end; x += 32, above += 16, here += 16, below += 16) {
        const __m256i dar = load(above + 1);
        const __m256i dbr = load(below + 1);
        const __m256i cv = load(row + x);
        const __m256i gv = load(green + x);
        const __m256i g0 = _mm256_and_si256(gv, low);
        const __m256i g1 = _mm256_srli_epi16(gv, 8);
        const __m256i sh = _mm256_add_epi16(load(here), load(here + 1));
        const __m256i sv = _mm256_add_epi16(dar, dbr);
        const __m256i s = _mm256_add_epi16(_mm256_add_epi16(load(above), load(below)), sv);
        // (4 g + s + 2) >> 2 is g + ((s + 2) >> 2); (2 g + s + 1) >> 1 is g + ((s + 1) >> 1).
        const __m256i dEven = _mm256_add_epi16(g0, _mm256_mulhrs_epi16(s, quarter));
        const __m256i cOdd = _mm256_add_epi16(g1, _mm256_mulhrs_epi16(sh, half));
        const __m256i dOdd = _mm256_add_epi16(g1, _mm256_mulhrs_epi16(sv, half));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour + x), interleaveBytes(_mm256_and_si256(cv, low), cOdd));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(greens + x), gv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(other + x), interleaveBytes(dEven, dOdd));
    }
}

// Clamps g + t to 0..255 for g in 0..255 and t in -255..255, given gk = g + kClampTop: the
// signed saturating add stops at kClampTop + 255, the unsigned saturating subtraction at 0.
constexpr std::int16_t kClampTop = 0x7F00;

inline __attribute__((target("avx2"), always_inline)) __m256i clampedSum(__m256i gk, __m256i t, __m256i top)
{
    return _mm256_subs_epu16(_mm256_adds_epi16(gk, t), top);
}

inline __attribute__((target("avx2"), always_inline)) __m256i loadDiffs(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The channels of one row over the block from the even column x, as finishRowAvx2 makes them
// before it packs them, from its mosaic and green rows and the colour differences of the rows
// above, at and below it (as bytes: those of the sites from column x on start at x).
// ColourFirst: the colour sites are the even columns.
template <bool ColourFirst>
inline __attribute__((target("avx2"), always_inline)) meanloop::RowValues
rowValues(const std::uint8_t* mosaic, const std::uint8_t* green, const std::uint8_t* above, const std::uint8_t* here,
          const std::uint8_t* below, std::ptrdiff_t x)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i quarter = _mm256_set1_epi16(1 << 13);  // (v + 2) >> 2
    const __m256i half = _mm256_set1_epi16(1 << 14);     // (v + 1) >> 1
    const __m256i top = _mm256_set1_epi16(kClampTop);
    const __m256i gv = load(green + x);
    const __m256i cv = load(mosaic + x);
    meanloop::RowValues v;
    v.green0 = _mm256_and_si256(gv, low);
    v.green1 = _mm256_srli_epi16(gv, 8);
    const __m256i gk0 = _mm256_add_epi16(v.green0, top);
    const __m256i gk1 = _mm256_add_epi16(v.green1, top);
    // Colour sites: the other colour from the four diagonal sites; green sites: this colour from
    // left and right, the other from above and below.
    const __m256i sv = _mm256_add_epi16(loadDiffs(above + x), loadDiffs(below + x));
    if (ColourFirst) {
        const __m256i s = _mm256_add_epi16(_mm256_add_epi16(loadDiffs(above + x - 2), loadDiffs(below + x - 2)), sv);
        const __m256i sh = _mm256_add_epi16(loadDiffs(here + x), loadDiffs(here + x + 2));
        v.colour0 = _mm256_and_si256(cv, low);
        v.other0 = clampedSum(gk0, _mm256_mulhrs_epi16(s, quarter), top);
        v.colour1 = clampedSum(gk1, _mm256_mulhrs_epi16(sh, half), top);
        v.other1 = clampedSum(gk1, _mm256_mulhrs_epi16(sv, half), top);
    } else {
        const __m256i s = _mm256_add_epi16(_mm256_add_epi16(loadDiffs(above + x + 2), loadDiffs(below + x + 2)), sv);
        const __m256i sh = _mm256_add_epi16(loadDiffs(here + x - 2), loadDiffs(here + x));
        v.colour0 = clampedSum(gk0, _mm256_mulhrs_epi16(sh, half), top);
        v.other0 = clampedSum(gk0, _mm256_mulhrs_epi16(sv, half), top);
        v.colour1 = _mm256_srli_epi16(cv, 8);
        v.other1 = clampedSum(gk1, _mm256_mulhrs_epi16(s, quarter), top);
    }
    return v;
}

// The rows of a mean as the loop down the rows reads them, held by value so that the loop keeps
// the pointers in registers: row k's mosaic and green rows, and the colour differences of the
// rows from the one above the first to the one below the last (row k's above, at and below it
// are diffs[k] to diffs[k + 2]), as bytes, site x / 2 at x.
struct MeanRows {
    const std::uint8_t* mosaic[EdgeSampler::Rows::kMostMeanRows];
    const std::uint8_t* green[EdgeSampler::Rows::kMostMeanRows];
    const std::uint8_t* diffs[EdgeSampler::Rows::kMostMeanRows + 2];
    static constexpr bool kPinSums = true;

    template <bool ColourFirst>
    inline __attribute__((target("avx2"), always_inline)) meanloop::RowValues values(int k, std::ptrdiff_t x) const
    {
        return rowValues<ColourFirst>(mosaic[k], green[k], diffs[k], diffs[k + 1], diffs[k + 2], x);
    }
};
#endif

}  // namespace

bool EdgeSampler::setFrame(PixelLayout layout, int width, int height)
{
    m_width = width;
    m_height = height;
    m_columns.clear();
    m_left.clear();
    m_right.clear();
    m_sparse.clear();
    m_dense = true;
    m_avx2 = m_wide && ProcessorHasAvx2();
    if (!redSite(layout, &m_redX, &m_redY))
        return false;
    return width >= 2 && height >= 2;
}

bool EdgeSampler::buildRun(PixelLayout layout, int width, int height, int x0, int n, const std::vector<int>& read)
{
    m_x0 = m_n = 0;
    if (!setFrame(layout, width, height) || x0 < 0 || n <= 0 || x0 + n > width)
        return false;
    for (int x : read)
        if (x < x0 || x >= x0 + n)
            return false;
    m_x0 = x0;
    m_n = n;
    if (!read.empty() && !chooseColumns(read)) {
        // Few columns read: those alone, once each, in order.
        std::vector<int> columns(read);
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        setColumns(columns);
        return true;
    }
    // Red and blue read green one column beyond the run (mirrored at the borders, inside it).
    m_dense = true;
    m_gx0 = std::max(0, x0 - 1);
    m_gx1 = std::min(width, x0 + n + 1);
    return true;
}

bool EdgeSampler::buildColumns(PixelLayout layout, int width, int height, const std::vector<int>& columns)
{
    m_x0 = m_n = 0;
    if (!setFrame(layout, width, height) || columns.empty())
        return false;
    for (int x : columns)
        if (x < 0 || x >= width)
            return false;
    setColumns(columns);
    m_dense = chooseColumns(columns);
    // Dense: red and blue too are made over the span of the columns, then picked.
    const auto span = std::minmax_element(columns.begin(), columns.end());
    m_x0 = *span.first;
    m_n = *span.second + 1 - m_x0;
    return true;
}

void EdgeSampler::setColumns(const std::vector<int>& columns)
{
    m_columns.assign(columns.begin(), columns.end());
    m_left.resize(columns.size());
    m_right.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        m_left[i] = mirroredIndex(columns[i] - 1, m_width);
        m_right[i] = mirroredIndex(columns[i] + 1, m_width);
    }
}

bool EdgeSampler::chooseColumns(const std::vector<int>& columns)
{
    // Green where red and blue read it: at the columns and beside them.
    std::vector<char> read(size_t(m_width), 0);
    for (int x : columns)
        read[size_t(x)] = read[size_t(mirroredIndex(x - 1, m_width))] = read[size_t(mirroredIndex(x + 1, m_width))] = 1;
    m_gx0 = int(std::find(read.begin(), read.end(), 1) - read.begin());
    m_gx1 = int(read.rend() - std::find(read.rbegin(), read.rend(), 1));
    m_sparse.clear();
    for (int x = m_gx0; x < m_gx1; ++x)
        if (read[size_t(x)])
            m_sparse.push_back(x);
    // Green is worked out one column at a time where the columns read are few (a strong
    // shrink), else over the whole span, where the vector loop makes it cheaper than picking.
    m_dense = 4 * m_sparse.size() >= size_t(m_gx1 - m_gx0);
    if (m_dense)
        m_sparse.clear();
    return m_dense;
}

EdgeSampler::Rows::Rows(const EdgeSampler& sampler, const std::uint8_t* mosaic) : m_sampler(sampler), m_mosaic(mosaic)
{
    m_stride = kGreenLead + size_t(sampler.m_width) + kPadding;
    m_green.assign(kKept * m_stride, 0);
    // Per colour parity of a row: the order of the bytes of the block near both borders, from
    // its first 16 and last 16 bytes (greenBordersAvx2), and where the blocks over the middle
    // lie: whole loads from two columns left of the first colour site to 33 right of the last.
    const int w = sampler.m_width;
    const auto mirrored = [w](int x) { return x < 0 ? -x : x >= w ? 2 * (w - 1) - x : x; };
    for (int parity = 0; parity < 2 && w >= 48; ++parity) {
        EdgeGreenPlan& plan = m_plan[parity];
        plan.parity = parity;
        plan.left = parity - 4;
        plan.right = w - 12 - (((w - 12) & 1) != parity ? 1 : 0);
        for (int j = 0; j < 16; ++j) {
            plan.order[j] = std::uint8_t(mirrored(plan.left + j));
            plan.order[16 + j] = std::uint8_t(mirrored(plan.right + j) - (w - 16));
        }
        plan.start = 2 + parity;
        plan.end = plan.start + (w - 2 - plan.start) / 32 * 32;
        plan.last = lastBlock(w - 2, parity);
    }
    m_wholeRows = sampler.m_avx2 && sampler.m_dense && sampler.m_gx0 == 0 && sampler.m_gx1 == w && w >= 48;
    m_diffStride = kDiffLead + size_t(sampler.m_width) / 2 + kPadding;
    m_diff.assign(kKept * m_diffStride, 0);
}

const std::uint8_t* EdgeSampler::Rows::green(int y)
{
    const EdgeSampler& s = m_sampler;
    const int slot = y & (kKept - 1);
    std::uint8_t* g = m_green.data() + size_t(slot) * m_stride + kGreenLead;
    std::int16_t* diff = m_diff.data() + size_t(slot) * m_diffStride + kDiffLead;
    if (m_rowOf[slot] == y)
        return g;
    const int w = s.m_width;
    const std::uint8_t* r[5];
    if (y >= 2 && y + 2 < s.m_height) {
        for (int k = 0; k < 5; ++k)
            r[k] = m_mosaic + size_t(y - 2 + k) * size_t(w);
    } else {
        for (int k = 0; k < 5; ++k)
            r[k] = m_mosaic + size_t(mirroredIndex(y - 2 + k, s.m_height)) * size_t(w);
    }
    const int parity = s.colourParity(y);
#if defined(__x86_64__)
    if (m_wholeRows) {
        greenWholeRowAvx2(r, w, m_plan[parity], g, diff);
        m_rowOf[slot] = y;
        return g;
    }
#endif
    if (!s.m_dense) {
        for (int x : s.m_sparse)
            g[x] = std::uint8_t(greenAt(r, x, w, parity));
    } else {
        // With the colour differences of the colour sites, which the vector loop of red and
        // blue reads.
        const auto one = [&](int x) {
            g[x] = std::uint8_t(w >= 3 ? greenNearBorder(r, x, w, parity) : greenAt(r, x, w, parity));
            if ((x & 1) == parity)
                diff[x / 2] = std::int16_t(r[2][x] - g[x]);
        };
        int x = s.m_gx0;
#if defined(__x86_64__)
        if (s.m_avx2) {
            // Whole loads from two columns left of the first colour site to 33 right of the last.
            int start = std::max(s.m_gx0, 2);
            start += (start & 1) != parity ? 1 : 0;
            const int stop = std::min(s.m_gx1, w - 2);
            if (start + 32 <= stop) {
                for (; x < start; ++x)
                    one(x);
                const int end = start + (stop - start) / 32 * 32;
                greenRowAvx2(r, start, end, g, diff);
                // The last block ends with the span (overlapping the one before).
                const int last = lastBlock(stop, parity);
                greenRowAvx2(r, last, last + 32, g, diff);
                x = std::max(end, last + 32);
            }
        }
#endif
        for (; x < s.m_gx1; ++x)
            one(x);
        // The colour sites just beyond the borders, mirrored, where red and blue read them.
        if (s.m_gx0 == 0 && parity == 1)
            diff[-1] = diff[0];
        if (s.m_gx1 == w && (w & 1) == parity)
            diff[(w - parity) / 2] = diff[(w - parity) / 2 - 1];
    }
    m_rowOf[slot] = y;
    return g;
}

void EdgeSampler::Rows::rowsAround(int y, const std::uint8_t* m[3], const std::uint8_t* g[3],
                                   const std::int16_t* d[3])
{
    const EdgeSampler& s = m_sampler;
    for (int k = 0; k < 3; ++k) {
        const int row = mirroredIndex(y - 1 + k, s.m_height);
        m[k] = m_mosaic + size_t(row) * size_t(s.m_width);
        g[k] = green(row);
        d[k] = m_diff.data() + size_t(row & (kKept - 1)) * m_diffStride + kDiffLead;
    }
}

void EdgeSampler::Rows::planes(int y, std::uint8_t* rgb)
{
    const EdgeSampler& s = m_sampler;
    const std::uint8_t* m[3];
    const std::uint8_t* g[3];
    const std::int16_t* d[3];
    rowsAround(y, m, g, d);
    const bool red = s.redRow(y);
    const int parity = s.colourParity(y);
    const int x0 = s.m_x0, x1 = s.m_x0 + s.m_n;
    // The planes indexed by frame column: this row's colour, green, the other colour.
    std::uint8_t* pc = (red ? rgb : rgb + 2 * size_t(s.m_n)) - x0;
    std::uint8_t* pg = rgb + size_t(s.m_n) - x0;
    std::uint8_t* pd = (red ? rgb + 2 * size_t(s.m_n) : rgb) - x0;
    if (!s.m_dense) {
        // Only the columns read; the others are left as they were.
        for (size_t i = 0; i < s.m_columns.size(); ++i) {
            const int x = s.m_columns[i];
            int c, gv, other;
            finishAt(m, g, x, s.m_left[i], s.m_right[i], (x & 1) == parity, c, gv, other);
            pc[x] = std::uint8_t(c);
            pg[x] = std::uint8_t(gv);
            pd[x] = std::uint8_t(other);
        }
        return;
    }
    const auto one = [&](int x) {
        int c, gv, other;
        finishFromDiffs(m[1], g[1], d, parity, x, c, gv, other);
        pc[x] = std::uint8_t(c);
        pg[x] = std::uint8_t(gv);
        pd[x] = std::uint8_t(other);
    };
    int x = x0;
#if defined(__x86_64__)
    if (s.m_avx2) {
        // Pairs of a colour site and the green site after it, from the first colour site of the
        // run to its last whole pair; 32 bytes loaded and stored from each, the colour
        // differences beyond the frame's borders mirrored.
        const int start = x0 + ((x0 & 1) != parity ? 1 : 0);
        const int stop = start + (x1 - start) / 2 * 2;
        if (start + 32 <= stop) {
            for (; x < start; ++x)
                one(x);
            const int end = start + (stop - start) / 32 * 32;
            finishRowAvx2(m[1], g[1], d, parity, start, end, pc, pg, pd);
            // The last block ends with the pairs (overlapping the one before).
            finishRowAvx2(m[1], g[1], d, parity, stop - 32, stop, pc, pg, pd);
            x = stop;
        }
    }
#endif
    for (; x < x1; ++x)
        one(x);
}

bool EdgeSampler::Rows::means(int first, const std::uint16_t* weights, int count, std::uint8_t* rgb)
{
#if defined(__x86_64__)
    const EdgeSampler& s = m_sampler;
    const int x0 = s.m_x0, x1 = s.m_x0 + s.m_n;
    const int start = x0 + (x0 & 1);  // blocks from an even column: the lanes' low bytes
    if (!s.m_avx2 || !s.m_dense || count < 1 || count > kMostMeanRows || first < 0 || first + count > s.m_height ||
        start + 32 > x1)
        return false;
    // Green of every row the mean reads, and of the rows beside them (mirrored at the top and
    // bottom), worked out first: they stay kept together while the loop reads them.
    MeanRows rows{};
    const std::int16_t* diffs[kMostMeanRows + 2];
    for (int k = 0; k < count + 2; ++k) {
        const int y = mirroredIndex(first - 1 + k, s.m_height);
        const int slot = y & (kKept - 1);
        // Most are kept from the mean before: taken without the call.
        const std::uint8_t* g =
            m_rowOf[slot] == y ? m_green.data() + size_t(slot) * m_stride + kGreenLead : green(y);
        diffs[k] = m_diff.data() + size_t(slot) * m_diffStride + kDiffLead;
        rows.diffs[k] = reinterpret_cast<const std::uint8_t*>(diffs[k]);
        if (k >= 1 && k <= count) {
            rows.mosaic[k - 1] = m_mosaic + size_t(y) * size_t(s.m_width);
            rows.green[k - 1] = g;
        }
    }
    std::uint8_t* red = rgb - x0;  // the planes indexed by frame column
    std::uint8_t* greens = red + s.m_n;
    std::uint8_t* blue = greens + s.m_n;
    // The columns the blocks leave out, at most one at each end, one by one.
    const auto one = [&](int x) {
        const auto values = [&](int k, int& c, int& gv, int& other) {
            finishFromDiffs(rows.mosaic[k], rows.green[k], diffs + k, s.colourParity(first + k), x, c, gv, other);
        };
        meanOfColumn(count, weights, s.redRow(first), values, x, red, greens, blue);
    };
    if (start > x0)
        one(x0);
    const int made = meansOverBlocks(rows, weights, count, first, s.colourParity(first) == 0,
                                     s.redRow(first), start, x1, m_kept, m_keptRow, red, greens, blue);
    if (made < x1)
        one(x1 - 1);
    return true;
#else
    (void)first, (void)weights, (void)count, (void)rgb;
    return false;
#endif
}

void EdgeSampler::Rows::pixels(int y, QRgb* out)
{
    const EdgeSampler& s = m_sampler;
    const size_t count = s.m_columns.size();
    if (s.m_dense) {
        // The vector loop over the span costs less than the pixels one by one.
        m_planes.resize(3 * size_t(s.m_n));
        planes(y, m_planes.data());
        const std::uint8_t* red = m_planes.data() - s.m_x0;
        const std::uint8_t* green = red + s.m_n;
        const std::uint8_t* blue = green + s.m_n;
        for (size_t i = 0; i < count; ++i) {
            const int x = s.m_columns[i];
            out[i] = 0xFF000000u | QRgb(red[x]) << 16 | QRgb(green[x]) << 8 | blue[x];
        }
        return;
    }
    const std::uint8_t* m[3];
    const std::uint8_t* g[3];
    const std::int16_t* d[3];
    rowsAround(y, m, g, d);
    const int redShift = s.redRow(y) ? 16 : 0;  // this row's colour is red: it goes to bits 16-23
    const int parity = s.colourParity(y);
    for (size_t i = 0; i < count; ++i) {
        const int x = s.m_columns[i];
        int c, gv, d;
        finishAt(m, g, x, s.m_left[i], s.m_right[i], (x & 1) == parity, c, gv, d);
        out[i] = 0xFF000000u | QRgb(c) << redShift | QRgb(gv) << 8 | QRgb(d) << (16 - redShift);
    }
}

}  // namespace dorvdisplay
