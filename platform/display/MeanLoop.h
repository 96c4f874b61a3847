// The loop down the rows that the Bayer methods' means for shrinking by averaging share: each
// frame row's channels made in 16-bit lanes, even and odd columns apart, by the method, weighted
// and added there in registers, the means of even and odd columns put together once per block.
// A picture row's first frame row is often the last of the one before: that row's channels are
// kept per block and taken again. Only for the display's own sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dorvdisplay {

constexpr int kMeanBlock = 32;  // columns of one pass of the loop

// One column's means down `count` rows, for the columns the blocks leave out: row k's colour,
// green and other colour from `values(k, colour, green, other)`, weighted by weights[k]
// (256ths), into red, green and blue at column x of the planes. Red rows and blue rows
// alternate, the first one red when `firstRed`.
template <class Values>
inline void meanOfColumn(int count, const std::uint16_t* weights, bool firstRed, const Values& values, int x,
                         std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue)
{
    unsigned sum[3] = {128, 128, 128};
    for (int k = 0; k < count; ++k) {
        int c, g, d;
        values(k, c, g, d);
        const unsigned w = weights[k];
        const bool redRow = ((k & 1) == 0) == firstRed;
        sum[redRow ? 0 : 2] += unsigned(c) * w;
        sum[1] += unsigned(g) * w;
        sum[redRow ? 2 : 0] += unsigned(d) * w;
    }
    red[x] = std::uint8_t(sum[0] >> 8);
    green[x] = std::uint8_t(sum[1] >> 8);
    blue[x] = std::uint8_t(sum[2] >> 8);
}

#if defined(__x86_64__)
namespace meanloop {

// One row's channels over a block: its colour, green and other colour of the even columns and
// of the odd ones in 16-bit lanes.
struct RowValues {
    __m256i colour0, colour1, other0, other1, green0, green1;
};
constexpr int kValuesPerBlock = 6 * 16;  // 16-bit numbers of a row's channels over one block

// The sums of one block of a mean, per channel for the even columns and the odd ones.
struct Sums {
    __m256i red0, red1, green0, green1, blue0, blue1;
};

inline __attribute__((target("avx2"), always_inline)) __m256i loadNumbers(const std::int16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline __attribute__((target("avx2"), always_inline)) RowValues loadValues(const std::int16_t* kept)
{
    return RowValues{loadNumbers(kept), loadNumbers(kept + 16), loadNumbers(kept + 32),
                     loadNumbers(kept + 48), loadNumbers(kept + 64), loadNumbers(kept + 80)};
}

inline __attribute__((target("avx2"), always_inline)) void storeValues(const RowValues& v, std::int16_t* kept)
{
    const __m256i values[6] = {v.colour0, v.colour1, v.other0, v.other1, v.green0, v.green1};
    for (int i = 0; i < 6; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept + 16 * i), values[i]);
}

// A row's channels times its weight added to the sums in 16-bit lanes, as the means of planar
// rows add them (the sums stay below 2^16). Red: its colour sites are red.
template <bool Red>
inline __attribute__((target("avx2"), always_inline)) void addValues(const RowValues& v, __m256i w, Sums& sums)
{
    __m256i& c0 = Red ? sums.red0 : sums.blue0;
    __m256i& c1 = Red ? sums.red1 : sums.blue1;
    __m256i& d0 = Red ? sums.blue0 : sums.red0;
    __m256i& d1 = Red ? sums.blue1 : sums.red1;
    sums.green0 = _mm256_add_epi16(sums.green0, _mm256_mullo_epi16(v.green0, w));
    sums.green1 = _mm256_add_epi16(sums.green1, _mm256_mullo_epi16(v.green1, w));
    c0 = _mm256_add_epi16(c0, _mm256_mullo_epi16(v.colour0, w));
    c1 = _mm256_add_epi16(c1, _mm256_mullo_epi16(v.colour1, w));
    d0 = _mm256_add_epi16(d0, _mm256_mullo_epi16(v.other0, w));
    d1 = _mm256_add_epi16(d1, _mm256_mullo_epi16(v.other1, w));
}

// Rows K to Count - 1: rows following each other, their sites and colours alternate. Row k's
// channels over the block from x are source.values<ColourFirst>(k, x); the first row's come
// from `kept` when Kept (the last row of the mean before), the last row's are put there.
template <int K, int Count, bool ColourFirst, bool Red, bool Kept, class Source>
inline __attribute__((target("avx2"), always_inline)) void addRows(const Source& source, const __m256i* weights,
                                                                   std::ptrdiff_t x, std::int16_t* kept, Sums& sums)
{
    if constexpr (K < Count) {
        const RowValues v = K == 0 && Kept ? loadValues(kept) : source.template values<ColourFirst>(K, x);
        addValues<Red>(v, weights[K], sums);
        // Sources whose rows take many registers (Source::kPinSums): the sums as they stand after
        // this row, in registers, so that the compiler does not regroup the additions of several
        // rows, which keeps their channels alive together and spills them.
        if constexpr (Source::kPinSums)
            asm("" : "+x"(sums.red0), "+x"(sums.red1), "+x"(sums.green0), "+x"(sums.green1), "+x"(sums.blue0),
                "+x"(sums.blue1));
        if (K == Count - 1)
            storeValues(v, kept);
        addRows<K + 1, Count, !ColourFirst, !Red, Kept>(source, weights, x, kept, sums);
    }
}

inline __attribute__((target("avx2"), always_inline)) void storeMeans(__m256i even, __m256i odd, std::uint8_t* out)
{
    // (sum >> 8) of the even columns in the low bytes, of the odd ones in the high bytes (the
    // mask is the one the channels are taken with: one constant less held in the loop).
    const __m256i low = _mm256_set1_epi16(0x00FF);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd)));
}

// Means down Count rows, blocks from the even column x on while whole blocks end by `end`, into
// planar rows indexed by frame column; the first row's colour sites are the even columns when
// ColourFirst, red when Red. `kept` holds a row's channels per block.
template <int Count, bool ColourFirst, bool Red, bool Kept, class Source>
__attribute__((target("avx2"))) void meansAvx2(const Source& source, const std::uint16_t* w, int x, int end,
                                              std::int16_t* kept, std::uint8_t* red, std::uint8_t* green,
                                              std::uint8_t* blue)
{
    const Source rows = source;  // in registers: the stores below may not touch it
    __m256i weights[Count];
    for (int k = 0; k < Count; ++k)
        weights[k] = _mm256_set1_epi16(std::int16_t(w[k]));
    const __m256i bias = _mm256_set1_epi16(128);
    for (std::ptrdiff_t at = x; at + kMeanBlock <= end; at += kMeanBlock, kept += kValuesPerBlock) {
        Sums sums{bias, bias, bias, bias, bias, bias};
        addRows<0, Count, ColourFirst, Red, Kept>(rows, weights, at, kept, sums);
        storeMeans(sums.red0, sums.red1, red + at);
        storeMeans(sums.green0, sums.green1, green + at);
        storeMeans(sums.blue0, sums.blue1, blue + at);
    }
}

// Where a mean's rows start: the first row's sites and colour, and whether its channels are kept.
struct MeanStart {
    bool colourFirst;
    bool red;
    bool kept;
};

template <int Count, bool Kept, class Source>
void meansOf(const Source& source, const std::uint16_t* w, MeanStart at, int x, int end, std::int16_t* kept,
             std::uint8_t* r, std::uint8_t* g, std::uint8_t* b)
{
    if (at.colourFirst)
        at.red ? meansAvx2<Count, true, true, Kept>(source, w, x, end, kept, r, g, b)
               : meansAvx2<Count, true, false, Kept>(source, w, x, end, kept, r, g, b);
    else
        at.red ? meansAvx2<Count, false, true, Kept>(source, w, x, end, kept, r, g, b)
               : meansAvx2<Count, false, false, Kept>(source, w, x, end, kept, r, g, b);
}

template <int Count, class Source>
void meansOf(const Source& source, const std::uint16_t* w, MeanStart at, int x, int end, std::int16_t* kept,
             std::uint8_t* r, std::uint8_t* g, std::uint8_t* b)
{
    if (at.kept)
        meansOf<Count, true>(source, w, at, x, end, kept, r, g, b);
    else
        meansOf<Count, false>(source, w, at, x, end, kept, r, g, b);
}

template <class Source>
void meansOfRows(const Source& source, const std::uint16_t* w, int count, MeanStart at, int x, int end,
                 std::int16_t* kept, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b)
{
    switch (count) {
    case 1: return meansOf<1>(source, w, at, x, end, kept, r, g, b);
    case 2: return meansOf<2>(source, w, at, x, end, kept, r, g, b);
    case 3: return meansOf<3>(source, w, at, x, end, kept, r, g, b);
    case 4: return meansOf<4>(source, w, at, x, end, kept, r, g, b);
    case 5: return meansOf<5>(source, w, at, x, end, kept, r, g, b);
    default: return meansOf<6>(source, w, at, x, end, kept, r, g, b);
    }
}

}  // namespace meanloop

// The means down `count` rows (at most six) from `first` over the blocks from the even column
// `start` to `stop` (at least one block): whole blocks, then one ending with `stop` or one
// column before it (overlapping the one before). `source` gives a row's channels (see addRows);
// the first row's colour sites are the even columns when `colourFirst`, red when `red`. `kept`
// holds the channels of row `keptRow` per block, and the last row's afterwards. Returns where
// the columns made end.
template <class Source>
int meansOverBlocks(const Source& source, const std::uint16_t* weights, int count, int first, bool colourFirst,
                    bool red, int start, int stop, std::vector<std::int16_t>& kept, int& keptRow, std::uint8_t* r,
                    std::uint8_t* g, std::uint8_t* b)
{
    using namespace meanloop;
    const int end = start + (stop - start) / kMeanBlock * kMeanBlock;
    const int last = (stop - kMeanBlock) & ~1;
    const size_t blocks = size_t((end - start) / kMeanBlock + 1);
    if (kept.size() != blocks * kValuesPerBlock) {
        kept.assign(blocks * kValuesPerBlock, 0);
        keptRow = -1;
    }
    const MeanStart at{colourFirst, red, keptRow == first};
    meansOfRows(source, weights, count, at, start, end, kept.data(), r, g, b);
    if (last + kMeanBlock > end)
        meansOfRows(source, weights, count, at, last, last + kMeanBlock, kept.data() + (blocks - 1) * kValuesPerBlock,
                    r, g, b);
    keptRow = first + count - 1;
    return last + kMeanBlock > end ? last + kMeanBlock : end;
}
#endif

}  // namespace dorvdisplay
