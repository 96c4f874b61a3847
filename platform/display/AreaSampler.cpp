#include "AreaSampler.h"
#include "DisplayTypes.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dorvdisplay {
namespace {

constexpr int kWhole = 256;  // the weights of one picture pixel add up to this
constexpr int kMaxWideTaps = 8;
constexpr std::uint8_t kZeroByte = 0x80;  // a shuffle control byte that gives 0
constexpr size_t kVectorColumns = 32;     // columns of one pass of the loop down the rows

// The plain loops down the rows: sums = in x w (first) or sums + in x w, and the rounded means of
// the sums (255 x 256 at most: 16 bits hold them).
void addWeighted(const std::uint8_t* __restrict in, std::uint16_t w, bool first, std::uint16_t* __restrict sums,
                 size_t n)
{
    if (first) {
        for (size_t x = 0; x < n; ++x)
            sums[x] = std::uint16_t(in[x] * w);
    } else {
        for (size_t x = 0; x < n; ++x)
            sums[x] = std::uint16_t(sums[x] + in[x] * w);
    }
}

void roundMeans(const std::uint16_t* __restrict sums, std::uint8_t* __restrict means, size_t n)
{
    for (size_t x = 0; x < n; ++x)
        means[x] = std::uint8_t((sums[x] + kWhole / 2) >> 8);
}

#if defined(__x86_64__)
inline __attribute__((target("avx2"))) __m256i loadTwo(const std::uint8_t* low, const std::uint8_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The means of 32 columns from x down `count` rows, the sums kept in 16-bit lanes: the very
// arithmetic of the plain loops, without storing the sums between the rows.
template <int Count>
inline __attribute__((target("avx2"), always_inline)) void meansOf32(const std::uint8_t* const* rows,
                                                                       const __m256i* weights, int count, size_t x,
                                                                       std::uint8_t* means)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i low = _mm256_set1_epi16(kWhole / 2);
    __m256i high = low;
    const int taps = Count > 0 ? Count : count;
    for (int k = 0; k < taps; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
        // Unpacking and packing both work within 128-bit halves: the columns keep their order.
        low = _mm256_add_epi16(low, _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), weights[k]));
        high = _mm256_add_epi16(high, _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), weights[k]));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(means + x),
                        _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8)));
}

template <int Count>
__attribute__((target("avx2"))) void meansDownAvx2(const std::uint8_t* const* rows, const std::uint16_t* w, int count,
                                                   size_t n, std::uint8_t* means)
{
    constexpr int kMost = 8;
    __m256i weights[kMost];
    // The rows' pointers copied here, where the stores of the means may not touch them: they
    // stay in registers.
    const std::uint8_t* from[kMost];
    for (int k = 0; k < count; ++k) {
        weights[k] = _mm256_set1_epi16(std::int16_t(w[k]));
        from[k] = rows[k];
    }
    size_t x = 0;
    for (; x + kVectorColumns <= n; x += kVectorColumns)
        meansOf32<Count>(from, weights, count, x, means);
    if (x < n)  // the last 32 columns again: the same means, written twice
        meansOf32<Count>(from, weights, count, n - kVectorColumns, means);
}

// Eight pixels from their channels' 32-bit sums (each at most 255 x 256: the weights of a pixel
// add up to 256): (sum + bias) >> 8, with alpha 255. The sums fit 16 bits, so they are packed
// to 16-bit lanes first and rounded there; the bytes are then put in pixel order.
template <bool Biased>
inline __attribute__((target("avx2"), always_inline)) __m256i packPixels(__m256i sr, __m256i sg, __m256i sb,
                                                                         std::uint32_t bias)
{
    const __m256i alpha = _mm256_set1_epi32(255 << 8);
    // Packed bytes: blue 0-3, green 4-7, red 8-11, alpha 12-15; pixel k takes k, 4 + k, 8 + k, 12 + k.
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                           13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m256i blueGreen = _mm256_packus_epi32(sb, sg);
    __m256i redAlpha = _mm256_packus_epi32(sr, alpha);
    if (Biased) {  // Linear truncates: no bias to add
        const __m256i half = _mm256_set1_epi16(std::int16_t(bias));
        blueGreen = _mm256_add_epi16(blueGreen, half);
        redAlpha = _mm256_add_epi16(redAlpha, half);
    }
    return _mm256_shuffle_epi8(
        _mm256_packus_epi16(_mm256_srli_epi16(blueGreen, 8), _mm256_srli_epi16(redAlpha, 8)), order);
}

// Eight picture pixels a block, four in each 128-bit half: per pair of taps the frame bytes are
// shuffled into 16-bit lanes, two to a pixel, and multiplied by their weights and added in one
// step into 32-bit sums, channel by channel; the three channels and a constant alpha are then
// packed together and put in pixel order.
template <int Pairs, bool Biased>
__attribute__((target("avx2"))) void sumPairsAvx2(const std::uint8_t* const planes[3], const std::int32_t* bases,
                                                  const std::uint8_t* tables, int pairCount, int blocks,
                                                  std::uint32_t bias, QRgb* out)
{
    const int pairs = Pairs > 0 ? Pairs : pairCount;
    const std::uint8_t* const red = planes[0];
    const std::uint8_t* const green = planes[1];
    const std::uint8_t* const blue = planes[2];
    const size_t blockBytes = size_t(pairs) * kTapPairBytes;
    // Two blocks a pass: the loop's own steps are a good part of a block's instructions.
#pragma GCC unroll 2
    for (int b = 0; b < blocks; ++b) {
        const std::int32_t lo = bases[2 * b];
        const std::int32_t hi = bases[2 * b + 1];
        const __m256i r = loadTwo(red + lo, red + hi);
        const __m256i g = loadTwo(green + lo, green + hi);
        const __m256i bl = loadTwo(blue + lo, blue + hi);
        const std::uint8_t* t = tables + blockBytes * size_t(b);
        __m256i control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
        __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 32));
        __m256i sr = _mm256_madd_epi16(_mm256_shuffle_epi8(r, control), w);
        __m256i sg = _mm256_madd_epi16(_mm256_shuffle_epi8(g, control), w);
        __m256i sb = _mm256_madd_epi16(_mm256_shuffle_epi8(bl, control), w);
        for (int p = 1; p < pairs; ++p) {
            t += kTapPairBytes;
            control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
            w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 32));
            sr = _mm256_add_epi32(sr, _mm256_madd_epi16(_mm256_shuffle_epi8(r, control), w));
            sg = _mm256_add_epi32(sg, _mm256_madd_epi16(_mm256_shuffle_epi8(g, control), w));
            sb = _mm256_add_epi32(sb, _mm256_madd_epi16(_mm256_shuffle_epi8(bl, control), w));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b), packPixels<Biased>(sr, sg, sb, bias));
    }
}

// Block b of a row's blocks of one pair of taps (or quads): where its two halves start in a
// plane, its shuffle control and its weights.
struct BlockTables {
    std::int32_t lo, hi;
    __m256i control, weights;
};

inline __attribute__((target("avx2"), always_inline)) BlockTables blockTables(const std::int32_t* bases,
                                                                              const std::uint8_t* tables, int b)
{
    const std::uint8_t* t = tables + kTapPairBytes * size_t(b);
    return BlockTables{bases[2 * b], bases[2 * b + 1], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 32))};
}

// One plane's pair sums of a block of sumQuadsAvx2, less 128 x their weights, in 16 bits.
inline __attribute__((target("avx2"), always_inline)) __m256i quadSums(const std::uint8_t* low,
                                                                       const std::uint8_t* high, __m256i control,
                                                                       __m256i w, __m256i flip)
{
    const __m256i bytes = _mm256_xor_si256(loadTwo(low, high), flip);
    return _mm256_maddubs_epi16(w, _mm256_shuffle_epi8(bytes, control));
}

// Eight picture pixels a block from up to four taps each, every weight below 256: per plane the
// frame bytes, taken as signed bytes less 128, are shuffled four to a pixel's 32-bit lane,
// multiplied by their weights (unsigned bytes) and added in pairs in one step. As a pixel's
// weights add up to 256, each pair's sum and the pixel's whole sum, less 128 x 256, lie in the
// 16-bit range: the horizontal addition of two planes' pair sums puts the pixels' sums side by
// side as packPixels packs them, 128 x 256 + the bias is added back (the 16-bit lanes wrap to the
// unsigned sum), then they are rounded as there.
__attribute__((target("avx2"))) void sumQuadsAvx2(const std::uint8_t* const planes[3], const std::int32_t* bases,
                                                  const std::uint8_t* tables, int blocks, std::uint32_t bias,
                                                  QRgb* out)
{
    const std::uint8_t* const red = planes[0];
    const std::uint8_t* const green = planes[1];
    const std::uint8_t* const blue = planes[2];
    const __m256i flip = _mm256_set1_epi8(char(0x80));  // a byte less 128, as a signed byte
    // Alpha, as a pixel's sum less 128 x 256 that rounds to 255 (in pairs: that and 0).
    const __m256i alpha = _mm256_set1_epi32(std::int32_t(255 * kWhole - 128 * kWhole - bias));
    const __m256i back = _mm256_set1_epi16(std::int16_t(std::uint16_t(128 * kWhole + bias)));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                           13, 2, 6, 10, 14, 3, 7, 11, 15);
    // Two blocks a pass: the loop's own steps are a good part of a block's instructions.
#pragma GCC unroll 2
    for (int b = 0; b < blocks; ++b) {
        const BlockTables k = blockTables(bases, tables, b);
        const __m256i sr = quadSums(red + k.lo, red + k.hi, k.control, k.weights, flip);
        const __m256i sg = quadSums(green + k.lo, green + k.hi, k.control, k.weights, flip);
        const __m256i sb = quadSums(blue + k.lo, blue + k.hi, k.control, k.weights, flip);
        const __m256i blueGreen = _mm256_add_epi16(_mm256_hadd_epi16(sb, sg), back);
        const __m256i redAlpha = _mm256_add_epi16(_mm256_hadd_epi16(sr, alpha), back);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b),
                            _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_srli_epi16(blueGreen, 8),
                                                                    _mm256_srli_epi16(redAlpha, 8)),
                                                order));
    }
}

// One plane of a block of Linear between two rows: the bytes each pixel reads of both rows
// shuffled into 16-bit lanes (each row by its own control: the sites a Bayer mosaic's rows pick
// differ from row to row), blended there between the rows as Linear blends two rows
// ((a wa + b wb) >> 8, at most 255 x 256), then weighted along the row by one pair of taps.
inline __attribute__((target("avx2"), always_inline)) __m256i blendedLanes(__m256i top, __m256i bottom, __m256i w,
                                                                           __m256i wa, __m256i wb)
{
    const __m256i mixed =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(top, wa), _mm256_mullo_epi16(bottom, wb)), 8);
    return _mm256_madd_epi16(mixed, w);
}

inline __attribute__((target("avx2"), always_inline)) __m256i blendedPair(const std::uint8_t* a, const std::uint8_t* b,
                                                                          std::int32_t lo, std::int32_t hi,
                                                                          __m256i controlA, __m256i controlB,
                                                                          __m256i w, __m256i wa, __m256i wb)
{
    return blendedLanes(_mm256_shuffle_epi8(loadTwo(a + lo, a + hi), controlA),
                        _mm256_shuffle_epi8(loadTwo(b + lo, b + hi), controlB), w, wa, wb);
}

__attribute__((target("avx2"))) void sumPairsBetweenAvx2(const std::uint8_t* const above[3],
                                                         const std::uint8_t* const below[3], std::uint32_t weight,
                                                         const std::int32_t* bases, const std::uint8_t* tables,
                                                         int blocks, QRgb* out)
{
    const __m256i wb = _mm256_set1_epi16(std::int16_t(weight));
    const __m256i wa = _mm256_set1_epi16(std::int16_t(kWhole - weight));
    // The rows in registers: the stores below may not touch the pointers.
    const std::uint8_t* const red0 = above[0];
    const std::uint8_t* const green0 = above[1];
    const std::uint8_t* const blue0 = above[2];
    const std::uint8_t* const red1 = below[0];
    const std::uint8_t* const green1 = below[1];
    const std::uint8_t* const blue1 = below[2];
    for (int b = 0; b < blocks; ++b) {
        const BlockTables k = blockTables(bases, tables, b);
        const __m256i sr = blendedPair(red0, red1, k.lo, k.hi, k.control, k.control, k.weights, wa, wb);
        const __m256i sg = blendedPair(green0, green1, k.lo, k.hi, k.control, k.control, k.weights, wa, wb);
        const __m256i sb = blendedPair(blue0, blue1, k.lo, k.hi, k.control, k.control, k.weights, wa, wb);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b), packPixels<false>(sr, sg, sb, 0));
    }
}

// One plane of a block of Linear from a Bayer mosaic: the rows a and b each shuffled by the
// control `atA` and `atB` bytes into the block's tables; `One`: both rows pick the same bytes
// (their blend is those bytes), weighted along the row alone.
template <bool One>
inline __attribute__((target("avx2"), always_inline)) __m256i pickedPlane(const std::uint8_t* a,
                                                                          const std::uint8_t* b, std::int32_t lo,
                                                                          std::int32_t hi, const std::uint8_t* t,
                                                                          size_t atA, size_t atB, __m256i w,
                                                                          __m256i wa, __m256i wb)
{
    const __m256i controlA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + atA));
    if (One)
        return _mm256_madd_epi16(_mm256_shuffle_epi8(loadTwo(a + lo, a + hi), controlA), w);
    const __m256i controlB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + atB));
    return blendedPair(a, b, lo, hi, controlA, controlB, w, wa, wb);
}

// `Same`: the plane (0 red, 1 green, 2 blue) whose rows pick the same bytes, 3 for all of them
// (one row), -1 for none.
template <int Same>
__attribute__((target("avx2"))) void sumPickedAvx2(const MosaicRows& rows, std::uint32_t weight,
                                                   const std::int32_t* bases, const std::uint8_t* tables, int blocks,
                                                   QRgb* out)
{
    const __m256i wb = _mm256_set1_epi16(std::int16_t(weight));
    const __m256i wa = _mm256_set1_epi16(std::int16_t(kWhole - weight));
    // The rows and their controls' offsets in registers: the stores below may not touch them.
    const std::uint8_t* const red0 = rows.above[0];
    const std::uint8_t* const green0 = rows.above[1];
    const std::uint8_t* const blue0 = rows.above[2];
    const std::uint8_t* const red1 = rows.below[0];
    const std::uint8_t* const green1 = rows.below[1];
    const std::uint8_t* const blue1 = rows.below[2];
    const size_t redA = 32 * size_t(rows.aboveParity[0]), redB = 32 * size_t(rows.belowParity[0]);
    const size_t greenA = 32 * size_t(rows.aboveParity[1]), greenB = 32 * size_t(rows.belowParity[1]);
    const size_t blueA = 32 * size_t(rows.aboveParity[2]), blueB = 32 * size_t(rows.belowParity[2]);
    for (int b = 0; b < blocks; ++b) {
        const std::int32_t lo = bases[2 * b];
        const std::int32_t hi = bases[2 * b + 1];
        const std::uint8_t* t = tables + kPickedBlockBytes * size_t(b);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 64));
        const __m256i sr = pickedPlane<Same == 0 || Same == 3>(red0, red1, lo, hi, t, redA, redB, w, wa, wb);
        const __m256i sg = pickedPlane<Same == 1 || Same == 3>(green0, green1, lo, hi, t, greenA, greenB, w, wa, wb);
        const __m256i sb = pickedPlane<Same == 2 || Same == 3>(blue0, blue1, lo, hi, t, blueA, blueB, w, wa, wb);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b), packPixels<false>(sr, sg, sb, 0));
    }
}

inline __attribute__((target("avx2"), always_inline)) __m256i controlAt(const std::uint8_t* table, size_t at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + at));
}

// Linear between two neighbouring rows of a Bayer mosaic: three frame rows serve all six planes.
// The colour `Own` (0 red, 2 blue) of the upper row comes from that row for both (no blend);
// green from the upper row and the lower; the other colour from the row above the upper and from
// the lower. Each row's bytes are loaded once and shuffled for every plane that reads them.
template <int Own>
__attribute__((target("avx2"))) void sumThreeRowsAvx2(const MosaicRows& rows, std::uint32_t weight,
                                                      const std::int32_t* bases, const std::uint8_t* tables,
                                                      int blocks, QRgb* out)
{
    constexpr int Other = 2 - Own;
    const __m256i wb = _mm256_set1_epi16(std::int16_t(weight));
    const __m256i wa = _mm256_set1_epi16(std::int16_t(kWhole - weight));
    const std::uint8_t* const upper = rows.above[Own];
    const std::uint8_t* const aboveUpper = rows.above[Other];
    const std::uint8_t* const lower = rows.below[Other];
    const size_t own = 32 * size_t(rows.aboveParity[Own]);
    const size_t greenA = 32 * size_t(rows.aboveParity[1]), greenB = 32 * size_t(rows.belowParity[1]);
    const size_t otherA = 32 * size_t(rows.aboveParity[Other]), otherB = 32 * size_t(rows.belowParity[Other]);
    for (int b = 0; b < blocks; ++b) {
        const std::int32_t lo = bases[2 * b];
        const std::int32_t hi = bases[2 * b + 1];
        const std::uint8_t* t = tables + kPickedBlockBytes * size_t(b);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 64));
        const __m256i u = loadTwo(upper + lo, upper + hi);
        const __m256i a = loadTwo(aboveUpper + lo, aboveUpper + hi);
        const __m256i l = loadTwo(lower + lo, lower + hi);
        const __m256i so = _mm256_madd_epi16(_mm256_shuffle_epi8(u, controlAt(t, own)), w);
        const __m256i sg = blendedLanes(_mm256_shuffle_epi8(u, controlAt(t, greenA)),
                                        _mm256_shuffle_epi8(l, controlAt(t, greenB)), w, wa, wb);
        const __m256i st = blendedLanes(_mm256_shuffle_epi8(a, controlAt(t, otherA)),
                                        _mm256_shuffle_epi8(l, controlAt(t, otherB)), w, wa, wb);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b),
                            Own == 0 ? packPixels<false>(so, sg, st, 0) : packPixels<false>(st, sg, so, 0));
    }
}

#endif

// means = the rounded weighted sums of `count` rows of n columns.
void meansDown(const std::uint8_t* const* rows, const std::uint16_t* weights, int count, size_t n, bool wide,
               std::uint16_t* sums, std::uint8_t* means)
{
#if defined(__x86_64__)
    if (wide && n >= kVectorColumns && count <= 8) {
        switch (count) {
        case 2: return meansDownAvx2<2>(rows, weights, count, n, means);
        case 3: return meansDownAvx2<3>(rows, weights, count, n, means);
        case 4: return meansDownAvx2<4>(rows, weights, count, n, means);
        default: return meansDownAvx2<0>(rows, weights, count, n, means);
        }
    }
#endif
    for (int k = 0; k < count; ++k)
        addWeighted(rows[k], weights[k], k == 0, sums, n);
    roundMeans(sums, means, n);
}

}  // namespace

void sumTapPairs(const std::uint8_t* const planes[3], const std::int32_t* bases, const std::uint8_t* tables,
                 int pairs, int blocks, std::uint32_t bias, QRgb* out)
{
#if defined(__x86_64__)
    // The bias is known per call: the loop does not test it per block.
    if (bias == 0) {
        switch (pairs) {
        case 1: return sumPairsAvx2<1, false>(planes, bases, tables, pairs, blocks, bias, out);
        case 2: return sumPairsAvx2<2, false>(planes, bases, tables, pairs, blocks, bias, out);
        default: return sumPairsAvx2<0, false>(planes, bases, tables, pairs, blocks, bias, out);
        }
    }
    switch (pairs) {
    case 1: return sumPairsAvx2<1, true>(planes, bases, tables, pairs, blocks, bias, out);
    case 2: return sumPairsAvx2<2, true>(planes, bases, tables, pairs, blocks, bias, out);
    default: return sumPairsAvx2<0, true>(planes, bases, tables, pairs, blocks, bias, out);
    }
#else
    (void)planes, (void)bases, (void)tables, (void)pairs, (void)blocks, (void)bias, (void)out;
#endif
}

void sumMosaicPairsBetween(const MosaicRows& rows, std::uint32_t weight, const std::int32_t* bases,
                           const std::uint8_t* tables, int blocks, QRgb* out)
{
#if defined(__x86_64__)
    if (weight == 0)
        return sumPickedAvx2<3>(rows, 0, bases, tables, blocks, out);
    // A channel the two rows pick from the same sites of the same row (red or blue of a row
    // pair) needs no blend between them.
    for (int c = 0; c < 3; ++c) {
        if (rows.above[c] != rows.below[c] || rows.aboveParity[c] != rows.belowParity[c])
            continue;
        // Neighbouring rows: green shares its rows with the colours, three rows in all.
        if (c != 1 && rows.above[1] == rows.above[c] && rows.below[1] == rows.below[2 - c])
            return c == 0 ? sumThreeRowsAvx2<0>(rows, weight, bases, tables, blocks, out)
                          : sumThreeRowsAvx2<2>(rows, weight, bases, tables, blocks, out);
        switch (c) {
        case 0: return sumPickedAvx2<0>(rows, weight, bases, tables, blocks, out);
        case 1: return sumPickedAvx2<1>(rows, weight, bases, tables, blocks, out);
        default: return sumPickedAvx2<2>(rows, weight, bases, tables, blocks, out);
        }
    }
    sumPickedAvx2<-1>(rows, weight, bases, tables, blocks, out);
#else
    (void)rows, (void)weight, (void)bases, (void)tables, (void)blocks, (void)out;
#endif
}

void sumTapPairsBetween(const std::uint8_t* const above[3], const std::uint8_t* const below[3],
                        std::uint32_t weight, const std::int32_t* bases, const std::uint8_t* tables, int blocks,
                        QRgb* out)
{
#if defined(__x86_64__)
    sumPairsBetweenAvx2(above, below, weight, bases, tables, blocks, out);
#else
    (void)above, (void)below, (void)weight, (void)bases, (void)tables, (void)blocks, (void)out;
#endif
}

bool AreaSampler::buildAxis(double start, double length, int count, int lo, int hi, Axis* axis)
{
    if (count <= 0 || hi < lo)
        return false;
    const double step = length / count;
    std::vector<std::int32_t> firsts(static_cast<size_t>(count), 0);
    std::vector<std::vector<int>> weights(static_cast<size_t>(count));
    int taps = 1;
    for (int i = 0; i < count; ++i) {
        const double a = start + i * step;
        const double b = a + step;
        const int first = std::min(hi, std::max(lo, int(std::floor(a))));
        const int last = std::min(hi, std::max(first, int(std::ceil(b)) - 1));
        std::vector<int>& w = weights[size_t(i)];
        int sum = 0;
        for (int c = first; c <= last; ++c) {
            const double covered = std::max(0.0, std::min(b, c + 1.0) - std::max(a, double(c)));
            w.push_back(int(std::lround(covered * kWhole / step)));
            sum += w.back();
        }
        // Rounding (or a rectangle reaching past the frame) leaves the sum off 256: the largest
        // share takes the difference.
        *std::max_element(w.begin(), w.end()) += kWhole - sum;
        firsts[size_t(i)] = first;
        taps = std::max(taps, last - first + 1);
    }
    axis->first = firsts;
    axis->taps = taps;
    axis->weights.assign(size_t(count) * size_t(taps), 0);
    for (int i = 0; i < count; ++i)
        for (size_t t = 0; t < weights[size_t(i)].size(); ++t)
            axis->weights[size_t(i) * size_t(taps) + t] = std::uint16_t(weights[size_t(i)][t]);
    return true;
}

bool AreaSampler::build(const QRectF& source, int width, int height, int frameWidth, int frameHeight)
{
    m_n = 0;
    m_blocks = 0;
    if (width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0 || source.width() <= 0 ||
        source.height() <= 0)
        return false;
    const double stepX = source.width() / width;
    const double stepY = source.height() / height;
    if (stepX < 1.0 || stepY < 1.0 || (stepX == 1.0 && stepY == 1.0))
        return false;
    const int left = std::max(0, int(std::floor(source.left())));
    const int right = std::min(frameWidth - 1, std::max(left, int(std::ceil(source.right())) - 1));
    const int top = std::max(0, int(std::floor(source.top())));
    const int bottom = std::min(frameHeight - 1, std::max(top, int(std::ceil(source.bottom())) - 1));
    if (!buildAxis(source.left(), source.width(), width, left, right, &m_cols) ||
        !buildAxis(source.top(), source.height(), height, top, bottom, &m_rows))
        return false;
    m_x0 = *std::min_element(m_cols.first.begin(), m_cols.first.end());
    int end = m_x0;
    for (size_t i = 0; i < m_cols.first.size(); ++i) {
        for (int t = 0; t < m_cols.taps; ++t)
            if (m_cols.weights[i * size_t(m_cols.taps) + size_t(t)] != 0)
                end = std::max(end, m_cols.first[i] + t + 1);
        m_cols.first[i] -= m_x0;
    }
    m_n = end - m_x0;
    m_sums.assign(size_t(m_n), 0);
    m_rowsOf.assign(3 * size_t(m_rows.taps), nullptr);
    m_weightsOf.assign(size_t(m_rows.taps), 0);
    m_means.assign(3 * size_t(m_n), 0);
    buildBlocks();
    return true;
}

bool AreaSampler::vectors() const
{
    return m_wide && ProcessorHasAvx2();
}

bool AreaSampler::buildBlock(int firstPixel, std::int32_t* bases, std::uint8_t* block) const
{
    const int taps = m_cols.taps;
    const int pairs = (taps + 1) / 2;
    for (int h = 0; h < 2; ++h) {
        const int from = firstPixel + 4 * h;  // the half block's four pixels
        int lo = m_n, hi = -1;
        for (int j = 0; j < 4; ++j) {
            const size_t i = size_t(from + j);
            for (int t = 0; t < taps; ++t)
                if (m_cols.weights[i * size_t(taps) + size_t(t)] != 0) {
                    lo = std::min(lo, m_cols.first[i] + t);
                    hi = std::max(hi, m_cols.first[i] + t);
                }
        }
        const int base = std::min(lo, m_n - 16);  // the 16 bytes stay inside the row
        if (hi - base > 15)
            return false;  // four pixels reach over more than 16 columns
        bases[h] = base;
        if (m_quads) {
            std::uint8_t* control = block + 16 * size_t(h);
            std::uint8_t* weight = control + 32;
            std::fill(control, control + 16, kZeroByte);
            std::fill(weight, weight + 16, 0);
            // Pixel j's 32-bit lane: its taps, each a byte and its weight (a byte).
            for (int j = 0; j < 4; ++j) {
                const size_t i = size_t(from + j);
                for (int t = 0; t < taps; ++t) {
                    const std::uint16_t w = m_cols.weights[i * size_t(taps) + size_t(t)];
                    if (w == 0)
                        continue;
                    control[4 * j + t] = std::uint8_t(m_cols.first[i] + t - base);
                    weight[4 * j + t] = std::uint8_t(w);
                }
            }
            continue;
        }
        for (int p = 0; p < pairs; ++p) {
            std::uint8_t* control = block + kTapPairBytes * size_t(p) + 16 * size_t(h);
            std::uint8_t* weight = control + 32;
            std::fill(control, control + 16, kZeroByte);
            std::fill(weight, weight + 16, 0);
            // Pixel j's 32-bit lane: taps 2p and 2p + 1, each a byte widened to 16 bits and its weight.
            for (int j = 0; j < 4; ++j) {
                const size_t i = size_t(from + j);
                for (int k = 0; k < 2; ++k) {
                    const int t = 2 * p + k;
                    const std::uint16_t w = t < taps ? m_cols.weights[i * size_t(taps) + size_t(t)] : 0;
                    if (w == 0)
                        continue;
                    control[4 * j + 2 * k] = std::uint8_t(m_cols.first[i] + t - base);
                    weight[4 * j + 2 * k] = std::uint8_t(w & 0xFF);
                    weight[4 * j + 2 * k + 1] = std::uint8_t(w >> 8);
                }
            }
        }
    }
    return true;
}

void AreaSampler::buildBlocks()
{
    const int count = width();
    const int taps = m_cols.taps;
    const int pairs = (taps + 1) / 2;
    m_bases.clear();
    m_tables.clear();
    m_blocks = 0;
    m_tail = false;
    m_quads = false;
    if (!vectors() || taps > kMaxWideTaps || m_n < 16 || count < 8)
        return;
    // Three or four taps with weights below 256 (a shrink by more than two): one shuffle and
    // one multiplication per plane take all of a pixel's taps.
    m_quads = (taps == 3 || taps == 4) &&
              *std::max_element(m_cols.weights.begin(), m_cols.weights.end()) < kWhole;
    // Blocks of eight from the row's start; where pixels are left over, one more block of the
    // row's last eight (written over the block before it with the same pixels).
    const int blocks = count / 8;
    const bool tail = count % 8 != 0;
    const size_t blockBytes = m_quads ? kTapPairBytes : size_t(pairs) * kTapPairBytes;
    const int made = blocks + (tail ? 1 : 0);
    m_bases.assign(size_t(made) * 2, 0);
    m_tables.assign(size_t(made) * blockBytes, 0);
    for (int b = 0; b < made; ++b) {
        const int firstPixel = b < blocks ? 8 * b : count - 8;
        if (!buildBlock(firstPixel, m_bases.data() + 2 * size_t(b), m_tables.data() + size_t(b) * blockBytes)) {
            m_bases.clear();
            m_tables.clear();
            m_quads = false;
            return;  // the scalar loop
        }
    }
    m_blocks = blocks;
    m_pairs = pairs;
    m_tail = tail;
}

bool AreaSampler::row(int row, const RowPlanes& planesOf, QRgb* out, const RowMeans& meansOf) const
{
    if (row < 0 || size_t(row) >= m_rows.first.size() || m_n <= 0)
        return false;
    const size_t n = size_t(m_n);
    // Down the rows: the frame rows the picture row covers (their weights not 0), then the
    // means per plane, from the source where it makes them, else from the planar rows.
    const std::uint8_t** rowsOf = m_rowsOf.data();  // per plane, m_rows.taps rows
    std::uint16_t* weightsOf = m_weightsOf.data();
    const size_t most = size_t(m_rows.taps);
    const std::uint16_t* weights = m_rows.weights.data() + size_t(row) * most;
    int taken = 0;
    int firstRow = -1;
    bool together = true;  // the rows follow each other
    for (int t = 0; t < m_rows.taps; ++t) {
        if (weights[t] == 0)
            continue;
        const int y = m_rows.first[size_t(row)] + t;
        if (taken == 0)
            firstRow = y;
        together = together && y == firstRow + taken;
        weightsOf[taken++] = weights[t];
    }
    const std::uint8_t* means[3];
    for (int c = 0; c < 3; ++c)
        means[c] = m_means.data() + size_t(c) * n;
    if (!meansOf || !together || !meansOf(firstRow, weightsOf, taken, m_means.data())) {
        bool grey = true;
        for (int k = 0, t = 0; t < m_rows.taps; ++t) {
            if (weights[t] == 0)
                continue;
            const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
            if (!planesOf(m_rows.first[size_t(row)] + t, planes))
                return false;
            grey = planes[0] == planes[1] && planes[1] == planes[2];
            for (int c = 0; c < 3; ++c)
                rowsOf[size_t(c) * most + size_t(k)] = planes[c];
            ++k;
        }
        for (int c = 0; c < 3; ++c) {
            const int plane = grey ? 0 : c;
            means[c] = m_means.data() + size_t(plane) * n;
            if (plane == c)
                meansDown(rowsOf + size_t(c) * most, weightsOf, taken, n, vectors(), m_sums.data(),
                          m_means.data() + size_t(c) * n);
        }
    }

    // Along the row.
    int done = 0;
#if defined(__x86_64__)
    const int count = width();
    if (m_quads) {
        sumQuadsAvx2(means, m_bases.data(), m_tables.data(), m_blocks,
                     kWhole / 2, out);
        if (m_tail)
            sumQuadsAvx2(means, m_bases.data() + 2 * size_t(m_blocks),
                         m_tables.data() + size_t(m_blocks) * kTapPairBytes, 1, kWhole / 2, out + count - 8);
        done = count;
    } else if (m_blocks > 0) {
        sumTapPairs(means, m_bases.data(), m_tables.data(), m_pairs, m_blocks, kWhole / 2, out);
        done = 8 * m_blocks;
        if (m_tail) {
            sumTapPairs(means, m_bases.data() + 2 * size_t(m_blocks),
                        m_tables.data() + size_t(m_blocks) * size_t(m_pairs) * kTapPairBytes, m_pairs, 1, kWhole / 2,
                        out + count - 8);
            done = count;
        }
    }
#else
    const int count = width();
#endif
    const int taps = m_cols.taps;
    for (int i = done; i < count; ++i) {
        const std::uint16_t* w = m_cols.weights.data() + size_t(i) * size_t(taps);
        const int first = m_cols.first[size_t(i)];
        QRgb pixel = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            unsigned sum = kWhole / 2;
            for (int t = 0; t < taps; ++t)
                if (w[t] != 0)
                    sum += unsigned(means[c][first + t]) * w[t];
            pixel |= QRgb(sum >> 8) << (16 - 8 * c);
        }
        out[i] = pixel;
    }
    return true;
}

}  // namespace dorvdisplay
