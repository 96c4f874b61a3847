/*
 * Turns rows of a one-byte-per-pixel mosaic into rows of 32-bit pixels for a fixed list of
 * columns. build must succeed first: for even and for odd rows it notes which bytes and weights
 * make each channel, then packs whole blocks of eight pixels into shuffle tables where the bytes
 * lie close enough together. row takes the set for the parity of y, runs the loop settled at build
 * time over the blocks and leaves the remaining pixels to a scalar loop. Vector and scalar loops
 * use the same weights in quarters and the same rounding, so their pixels are equal.
 */
#include "MosaicSampler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dorvdisplay {
namespace {

// A channel number is also the channel's byte position in a pixel: row shifts by 8 times the
// number, and the tables keep pixel j's channel at control byte 4 * j + channel.
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;
// Indexes into the three row pointers and also bit positions in rowMask: mask 3 reads the row and
// the one above, mask 7 all three.
constexpr int kAbove = 0;
constexpr int kRow = 1;
constexpr int kBelow = 2;

// Bytes of one block of eight pixels in the tables: three rows of a 32-byte control (pick);
// three rows of two 32-byte controls and their weights (weighted).
constexpr size_t kPickBlock = 3 * 32;
// Each row's 128 bytes are, in steps of 32: the controls of the first vector, its weights, the
// controls of the second vector, its weights.
constexpr size_t kWeightedBlock = 3 * 128;
constexpr std::uint8_t kZeroByte = 0x80;  // a shuffle control byte that gives 0

#if defined(__x86_64__)
// Eight pixels into the picture; `stream` (32-byte aligned pictures only) past the caches: a
// picture read next by the X server is written to memory without first being read in.
inline __attribute__((target("avx2"), always_inline)) void storeEight(QRgb* out, __m256i pixels, bool stream)
{
    if (stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), pixels);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
}

// The halves are loaded from two places because the 256-bit byte shuffle picks only within its own
// 128-bit half: the low group of pixels must find its bytes in the low half, the high group in the
// high one.
inline __attribute__((target("avx2"))) __m256i loadTwo(const std::uint8_t* low, const std::uint8_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Every channel is one byte of one row: per row one shuffle of 16 bytes per group of four
// pixels. `Shared`: both groups of every block read the same 16 bytes (scales up to about two
// to one), loaded once into both halves. `Rows`: the rows read (bit 0 above, 1 the row, 2 below).
template <unsigned Rows, bool Shared>
__attribute__((target("avx2"))) void pickRowAvx2(const std::uint8_t* const rows[3], const std::int32_t* bases,
                                                 const std::uint8_t* tables, const std::uint32_t* blockTables,
                                                 int blocks, QRgb* out, bool stream)
{
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    for (int b = 0; b < blocks; ++b) {
        // Bases are byte offsets in a row, two per block: pixels 0 to 3 read from lo, 4 to 7 from
        // hi. With Shared both are equal and lo alone is used.
        const std::int32_t lo = bases[2 * b];
        const std::int32_t hi = bases[2 * b + 1];
        // blockTables holds byte offsets, not block numbers, since shareTables lets blocks with
        // equal tables point to one copy.
        const std::uint8_t* t = tables + blockTables[b];
        __m256i acc = alpha;
        for (int r = 0; r < 3; ++r) {
            // Rows is a template constant, so this test is settled at compile time and costs
            // nothing per block.
            if (!(Rows & (1u << r)))
                continue;
            const __m256i bytes =
                Shared ? _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + lo)))
                       : loadTwo(rows[r] + lo, rows[r] + hi);
            const __m256i control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 32 * r));
            // OR is enough to join the rows: each colour byte has a real index in one row's
            // control and kZeroByte in the others, and the alpha byte is kZeroByte in all of them.
            acc = _mm256_or_si256(acc, _mm256_shuffle_epi8(bytes, control));
        }
        storeEight(out + 8 * b, acc, stream);
    }
}

// The blocks of one run: the controls stay in registers and the bytes read move along the row
// by the run's step, so a block is its loads, shuffles and store.
template <unsigned Rows, bool Shared>
__attribute__((target("avx2"))) void pickRunAvx2(const std::uint8_t* const rows[3], std::int32_t base,
                                                 std::int32_t apart, std::int32_t step, const std::uint8_t* table,
                                                 int blocks, QRgb* out, bool stream)
{
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    __m256i control[3];
    const std::uint8_t* at[3];
    for (int r = 0; r < 3; ++r) {
        control[r] = Rows & (1u << r) ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 32 * r))
                                      : _mm256_setzero_si256();
        at[r] = rows[r] + base;
    }
#pragma GCC unroll 2
    for (int b = 0; b < blocks; ++b) {
        __m256i acc = alpha;
        for (int r = 0; r < 3; ++r) {
            if (!(Rows & (1u << r)))
                continue;
            // The second group's bytes lie `apart` bytes from the first group's in every block of
            // a run, so one moving pointer per row serves both.
            const __m256i bytes =
                Shared ? _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at[r])))
                       : loadTwo(at[r], at[r] + apart);
            acc = _mm256_or_si256(acc, _mm256_shuffle_epi8(bytes, control[r]));
            // Block b thus reads at base + b * step, the same rule by which findRuns admitted it
            // to the run.
            at[r] += step;
        }
        storeEight(out + 8 * b, acc, stream);
    }
}

// Turns the run-time mask into a template argument so that the loop has no row tests left. The
// default reads all three rows and is right for any mask: a row without picks has only zeroing
// control bytes and adds nothing.
template <bool Shared>
void pickRun(const std::uint8_t* const rows[3], unsigned rowMask, std::int32_t base, std::int32_t apart,
             std::int32_t step, const std::uint8_t* table, int blocks, QRgb* out, bool stream)
{
    switch (rowMask) {
    case 2: return pickRunAvx2<2, Shared>(rows, base, apart, step, table, blocks, out, stream);
    case 3: return pickRunAvx2<3, Shared>(rows, base, apart, step, table, blocks, out, stream);
    default: return pickRunAvx2<7, Shared>(rows, base, apart, step, table, blocks, out, stream);
    }
}

template <bool Shared>
void pickRowRows(const std::uint8_t* const rows[3], unsigned rowMask, const std::int32_t* bases,
                 const std::uint8_t* tables, const std::uint32_t* blockTables, int blocks, QRgb* out, bool stream)
{
    // Mono8 reads the row alone, Bayer nearest the row and the one above.
    switch (rowMask) {
    case 2: return pickRowAvx2<2, Shared>(rows, bases, tables, blockTables, blocks, out, stream);
    case 3: return pickRowAvx2<3, Shared>(rows, bases, tables, blockTables, blocks, out, stream);
    default: return pickRowAvx2<7, Shared>(rows, bases, tables, blockTables, blocks, out, stream);
    }
}

// Channels are weighted sums of up to two bytes per row: shuffled into byte pairs, multiplied
// and added pairwise into 16-bit channels, two pixels per 16 bytes.
// `Shared`: the four groups of every block read the same 16 bytes, loaded once.
template <bool Shared>
__attribute__((target("avx2"))) void weightedRowAvx2(const std::uint8_t* const rows[3], unsigned rowMask,
                                                     const std::int32_t* bases, const std::uint8_t* tables,
                                                     const std::uint32_t* blockTables, int blocks, QRgb* out,
                                                     bool stream)
{
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    // Half of the divisor 4, put in before the shift so that the mean is rounded: bytes 10 and 11
    // with weight 2 each give 42, with the 2 added 44, and 44 >> 2 is 11.
    const __m256i two = _mm256_set1_epi16(2);
    for (int b = 0; b < blocks; ++b) {
        const std::int32_t* base = bases + 4 * b;
        const std::uint8_t* t = tables + blockTables[b];
        __m256i x = two;  // pixels 0, 1 and 4, 5 of the block
        __m256i y = two;  // pixels 2, 3 and 6, 7
        for (int r = 0; r < 3; ++r) {
            if (!(rowMask & (1u << r)))
                continue;
            const std::uint8_t* row = rows[r];
            const std::uint8_t* tr = t + 128 * r;
            __m256i bytesX, bytesY;
            // buildWeighted wrote the same base into all four places of a block in this case, so
            // base[0] stands for all of them.
            if (Shared) {
                bytesX = bytesY =
                    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[0])));
            } else {
                // Groups 0 and 2 fill the halves of the first vector, 1 and 3 those of the second,
                // the order in which the packing below puts the pixels back in sequence.
                bytesX = loadTwo(row + base[0], row + base[2]);
                bytesY = loadTwo(row + base[1], row + base[3]);
            }
            const __m256i bx = _mm256_shuffle_epi8(bytesX, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tr)));
            const __m256i by =
                _mm256_shuffle_epi8(bytesY, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tr + 64)));
            // maddubs takes the bytes as unsigned and the weights as signed. The weights of a
            // channel add up to 4, so a sum is at most 4 * 255 and far from the 16-bit limit.
            x = _mm256_add_epi16(
                x, _mm256_maddubs_epi16(bx, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tr + 32))));
            y = _mm256_add_epi16(
                y, _mm256_maddubs_epi16(by, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tr + 96))));
        }
        // The largest sum, 1020 + 2, gives 255, so the saturating pack below changes nothing. The
        // alpha lanes have no weights: they hold just the 2, which becomes 0 here, and get their
        // value from the OR.
        x = _mm256_srli_epi16(x, 2);
        y = _mm256_srli_epi16(y, 2);
        // Packing takes the 128-bit halves in turn: x low, y low, x high, y high.
        storeEight(out + 8 * b, _mm256_or_si256(_mm256_packus_epi16(x, y), alpha), stream);
    }
}

// The pick and weighted tables four pixels at a time, for processors without AVX2: each group
// of a block is one 16-byte shuffle per row. `stream`: 16-byte aligned pictures only.
inline __attribute__((target("ssse3"), always_inline)) void storeFour(QRgb* out, __m128i pixels, bool stream)
{
    if (stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), pixels);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
}

inline __attribute__((target("ssse3"), always_inline)) __m128i load16(const std::uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Reads the same bases and tables as pickRowAvx2, half a block at a time: half 0 uses the first
// base and the low 16 control bytes of each row, half 1 the second base and the high 16. Shared
// bases need no form of their own, as the two bases are then just equal.
template <unsigned Rows>
__attribute__((target("ssse3"))) void pickRowSsse3(const std::uint8_t* const rows[3], const std::int32_t* bases,
                                                   const std::uint8_t* tables, const std::uint32_t* blockTables,
                                                   int blocks, QRgb* out, bool stream)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    for (int b = 0; b < blocks; ++b) {
        const std::uint8_t* t = tables + blockTables[b];
        for (int half = 0; half < 2; ++half) {
            const std::int32_t base = bases[2 * b + half];
            __m128i acc = alpha;
            for (int r = 0; r < 3; ++r)
                if (Rows & (1u << r))
                    acc = _mm_or_si128(acc, _mm_shuffle_epi8(load16(rows[r] + base), load16(t + 32 * r + 16 * half)));
            storeFour(out + 8 * b + 4 * half, acc, stream);
        }
    }
}

// Pixels 0, 1 (group 0) and 2, 3 (group 1) of a block, then 4, 5 (group 2) and 6, 7 (group 3):
// the halves of the tables' two 32-byte vectors in turn.
__attribute__((target("ssse3"))) void weightedRowSsse3(const std::uint8_t* const rows[3], unsigned rowMask,
                                                       const std::int32_t* bases, const std::uint8_t* tables,
                                                       const std::uint32_t* blockTables, int blocks, QRgb* out,
                                                       bool stream)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    const __m128i two = _mm_set1_epi16(2);
    for (int b = 0; b < blocks; ++b) {
        const std::int32_t* base = bases + 4 * b;
        const std::uint8_t* t = tables + blockTables[b];
        for (int half = 0; half < 2; ++half) {
            __m128i x = two;
            __m128i y = two;
            for (int r = 0; r < 3; ++r) {
                if (!(rowMask & (1u << r)))
                    continue;
                // The 16 bytes for this half inside each 32-byte part; the offsets 32, 64 and 96
                // below then reach the weights of x and the controls and weights of y.
                const std::uint8_t* tr = t + 128 * r + 16 * half;
                const __m128i bx = _mm_shuffle_epi8(load16(rows[r] + base[2 * half]), load16(tr));
                const __m128i by = _mm_shuffle_epi8(load16(rows[r] + base[2 * half + 1]), load16(tr + 64));
                x = _mm_add_epi16(x, _mm_maddubs_epi16(bx, load16(tr + 32)));
                y = _mm_add_epi16(y, _mm_maddubs_epi16(by, load16(tr + 96)));
            }
            // With 128-bit registers the pack puts x before y without interleaving, so pixels 0 to
            // 3 of the half come out in order.
            const __m128i pixels = _mm_packus_epi16(_mm_srli_epi16(x, 2), _mm_srli_epi16(y, 2));
            storeFour(out + 8 * b + 4 * half, _mm_or_si128(pixels, alpha), stream);
        }
    }
}

#endif

}  // namespace

// Prepares both row parities for one layout, method, frame size and list of columns, and has to be
// called again when any of these changes. It refuses empty frames, layouts redSite does not know,
// Bayer methods above kBayerBilinear, Bayer frames less than two pixels wide or high, and columns
// outside the frame. Columns may repeat or come in any order; scattered ones only lose the vector
// loops.
bool ColumnSampler::build(PixelLayout layout, unsigned int method, int width, int height,
                          const std::vector<int>& columns)
{
    // Stays 0 when a check below fails, which prefetch takes as nothing to do.
    m_count = 0;
    m_width = width;
    m_height = height;
    const bool mono = layout == PixelLayout::Mono8;
    int redX = 0, redY = 0;
    if (width <= 0 || height <= 0 || (!mono && !redSite(layout, &redX, &redY)))
        return false;
    if (!mono && (method > kBayerBilinear || width < 2 || height < 2))
        return false;
    for (int x : columns) {
        if (x < 0 || x >= width)
            return false;
    }
    m_count = int(columns.size());
    // The bytes a row reads: its columns and their neighbours on either side.
    m_firstByte = width;
    // Together with m_firstByte above this is an empty range until a column widens it. Columns 10
    // to 20 give bytes 9 to 21; only prefetch uses the range.
    m_lastByte = -1;
    for (int x : columns) {
        m_firstByte = std::min(m_firstByte, std::max(0, x - 1));
        m_lastByte = std::max(m_lastByte, std::min(width - 1, x + 1));
    }

    for (int parity = 0; parity < 2; ++parity) {
        Kind& kind = m_kinds[parity];
        kind = Kind();
        kind.taps.resize(columns.size());
        const bool redRow = parity == redY;
        // Red and blue sites lie diagonally in the two by two pattern, so the blue rows have
        // theirs at the other parity. With red at column 0 of row 0, even rows have red at even
        // columns and odd rows have blue at odd columns.
        const int colourParity = redRow ? redX : 1 - redX;
        const int chC = redRow ? kRed : kBlue;  // the colour of this row's colour sites
        const int chD = redRow ? kBlue : kRed;  // the colour of the rows above and below
        for (size_t i = 0; i < columns.size(); ++i) {
            PixelTaps& t = kind.taps[i];
            std::memset(&t, 0, sizeof t);
            int used[3] = {0, 0, 0};
            const int x = columns[i];
            // Appends one tap to a channel. Weights are quarters and each channel's must add up to
            // 4, as the loops divide by 4; there is room for four taps per channel.
            const auto add = [&](int ch, int row, int col, int weight) {
                const int k = used[ch]++;
                t.row[ch][k] = std::uint8_t(row);
                t.col[ch][k] = col;
                t.weight[ch][k] = std::uint8_t(weight);
            };
            for (int ch = 0; ch < 3; ++ch)
                for (int k = 0; k < 4; ++k) {
                    // The scalar loop reads all four taps, even those of weight 0, so unused ones
                    // must still point at a byte inside the row.
                    t.row[ch][k] = kRow;
                    t.col[ch][k] = x;
                }
            if (mono) {
                // Grey is the same byte in all three channels at full weight, for either row
                // parity.
                for (int ch = 0; ch < 3; ++ch)
                    add(ch, kRow, x, 4);
                continue;
            }
            // x - 1 is -1 at the first column and x + 1 is width at the last, so both go through
            // mirroredIndex before they are used as offsets.
            const int left = mirroredIndex(x - 1, width);
            const int right = mirroredIndex(x + 1, width);
            const bool colour = (x & 1) == colourParity;
            if (method == kBayerNearest) {
                // The site itself, else its left, upper or upper-left neighbour.
                add(chC, kRow, colour ? x : left, 4);
                add(kGreen, kRow, colour ? left : x, 4);
                add(chD, kAbove, colour ? left : x, 4);
            } else if (colour) {
                // Bilinear: the mean of the two or four nearest sites of each colour.
                add(chC, kRow, x, 4);
                // Green has four neighbours here, two in the row and one each above and below; the
                // other colour sits on the four diagonals. A quarter each makes the mean.
                add(kGreen, kRow, left, 1);
                add(kGreen, kRow, right, 1);
                add(kGreen, kAbove, x, 1);
                add(kGreen, kBelow, x, 1);
                add(chD, kAbove, left, 1);
                add(chD, kAbove, right, 1);
                add(chD, kBelow, left, 1);
                add(chD, kBelow, right, 1);
            } else {
                // A green site has this row's colour to its left and right and the other colour
                // above and below, so two halves make each mean and green is taken as it is.
                add(chC, kRow, left, 2);
                add(chC, kRow, right, 2);
                add(kGreen, kRow, x, 4);
                add(chD, kAbove, x, 2);
                add(chD, kBelow, x, 2);
            }
        }
        // Gathers the rows that are really read. Taps of weight 0 are left out, and the pass has
        // to come before the taps of the vector pixels are erased below.
        for (const PixelTaps& t : kind.taps)
            for (int ch = 0; ch < 3; ++ch)
                for (int k = 0; k < 4; ++k)
                    if (t.weight[ch][k] != 0)
                        kind.rowMask |= 1u << t.row[ch][k];
        // The widest loops that serve these columns; the scalar loop makes what the blocks leave.
        const VectorLevel level = std::min(m_most, vectorLevel());
        // Either builder can give up after it has filled bases and tables, so a failure of both
        // must clear them. simdPixels must be 0 as well, or the erase below would drop taps the
        // scalar loop needs.
        const auto reset = [&kind] {
            kind.kernel = Kernel::Scalar;
            kind.level = VectorLevel::Scalar;
            kind.simdPixels = 0;
            kind.bases.clear();
            kind.tables.clear();
            kind.blockTables.clear();
            kind.runs.clear();
        };
        // Picks are tried first as the cheaper loop. Mono columns 0, 6, 12, 18 span too much for a
        // pick group of four, but the weighted groups of two, 0 and 6, 12 and 18, still fit.
        // Columns 20 apart fit neither and go to the scalar loop.
        const bool built = level >= VectorLevel::Ssse3 && (buildPick(kind) || buildWeighted(kind));
        kind.level = level;
        // Runs hold a block's table in registers: a form of the 32-byte loop alone.
        if (level != VectorLevel::Avx2)
            kind.runs.clear();
        if (!built)
            reset();
        // The scalar loop makes only the pixels after the blocks.
        kind.taps.erase(kind.taps.begin(), kind.taps.begin() + kind.simdPixels);
        kind.taps.shrink_to_fit();
    }
    return true;
}

// Every channel one byte: groups of four pixels whose bytes lie within 16 bytes of a row.
bool ColumnSampler::buildPick(Kind& kind) const
{
    // Only whole blocks are made here: 20 columns give two blocks and leave four pixels over. A
    // row shorter than 16 bytes has no room for a single load.
    const int blocks = m_count / 8;
    if (m_width < 16 || blocks == 0)
        return false;
    // A first weight of 4 means the channel is one byte, as the weights add up to 4. Bilinear taps
    // fail here, since each Bayer site has a channel made from several bytes.
    for (int i = 0; i < blocks * 8; ++i) {
        const PixelTaps& t = kind.taps[size_t(i)];
        for (int ch = 0; ch < 3; ++ch)
            if (t.weight[ch][0] != 4)
                return false;
    }
    kind.bases.assign(size_t(blocks) * 2, 0);
    kind.tables.assign(size_t(blocks) * kPickBlock, kZeroByte);
    // The 16 bytes a group of `pixels` pixels from pixel `first` reads start at `*base`; false
    // when they are further apart.
    const auto window = [&](int first, int pixels, int* base) {
        // In a row 100 bytes wide, columns 90 to 97 have lo 90, but the load must start at 84 to
        // end inside the row; hi - base is 13, so the group fits. The difference may be at most
        // 15, the highest index a shuffle control can name.
        int lo = m_width, hi = -1;
        for (int j = first; j < first + pixels; ++j)
            for (int ch = 0; ch < 3; ++ch) {
                const int col = kind.taps[size_t(j)].col[ch][0];
                lo = std::min(lo, col);
                hi = std::max(hi, col);
            }
        *base = std::min(lo, m_width - 16);  // the 16 bytes stay inside the row
        return hi - *base <= 15;
    };
    // One load for the whole block is tried first. It is all or nothing: the first block that
    // spans more than 16 bytes ends the attempt for the whole row, and the loop below finds a base
    // for each group instead.
    kind.sharedBases = true;
    for (int b = 0; b < blocks && kind.sharedBases; ++b) {
        int base = 0;
        kind.sharedBases = window(8 * b, 8, &base);
        kind.bases[size_t(2 * b)] = kind.bases[size_t(2 * b + 1)] = base;
    }
    for (int g = 0; g < blocks * 2; ++g) {
        int base = kind.bases[size_t(g)];
        if (!kind.sharedBases && !window(4 * g, 4, &base))
            return false;
        kind.bases[size_t(g)] = base;
        // Group 3 is the second half of block 1. Its pixel 1, red from the row itself, goes to
        // byte 96 + 16 + 32 + 4 + 2 = 150 of the tables.
        std::uint8_t* block = kind.tables.data() + size_t(g / 2) * kPickBlock + 16 * (g % 2);
        for (int j = 0; j < 4; ++j) {
            const PixelTaps& t = kind.taps[size_t(4 * g + j)];
            for (int ch = 0; ch < 3; ++ch)
                block[32 * t.row[ch][0] + 4 * j + ch] = std::uint8_t(t.col[ch][0] - base);
        }
    }
    // Set only once all groups fit, so that a builder that gave up leaves no kernel behind.
    kind.kernel = Kernel::Pick;
    kind.simdPixels = blocks * 8;
    shareTables(kind, kPickBlock);
    findRuns(kind);
    return true;
}

// Up to two weighted bytes per channel and row: groups of two pixels within 16 bytes of a row.
bool ColumnSampler::buildWeighted(Kind& kind) const
{
    const int blocks = m_count / 8;
    if (m_width < 16 || blocks == 0)
        return false;
    kind.bases.assign(size_t(blocks) * 4, 0);
    kind.tables.assign(size_t(blocks) * kWeightedBlock, 0);
    for (int b = 0; b < blocks; ++b)
        for (int r = 0; r < 3; ++r) {
            // Controls start as zeroing bytes, while the weights between them keep the 0 from the
            // assign above. A byte pair without a tap therefore adds nothing.
            std::uint8_t* slice = kind.tables.data() + size_t(b) * kWeightedBlock + 128 * r;
            std::fill(slice, slice + 32, kZeroByte);
            std::fill(slice + 64, slice + 96, kZeroByte);
        }
    // The 16 bytes the `pixels` pixels from pixel `first` read start at `*base`; false when
    // they are further apart.
    const auto window = [&](int first, int pixels, int* base) {
        int lo = m_width, hi = -1;
        for (int j = first; j < first + pixels; ++j) {
            const PixelTaps& t = kind.taps[size_t(j)];
            for (int ch = 0; ch < 3; ++ch)
                for (int k = 0; k < 4; ++k)
                    if (t.weight[ch][k] != 0) {
                        lo = std::min(lo, int(t.col[ch][k]));
                        hi = std::max(hi, int(t.col[ch][k]));
                    }
        }
        *base = std::min(lo, m_width - 16);
        return hi - *base <= 15;
    };
    // Bilinear columns 16, 18 and so on to 30 read bytes 15 to 31, which is 17 bytes and one too
    // many, so a plain two to one shrink falls back to a base per pair of pixels.
    kind.sharedBases = true;
    for (int b = 0; b < blocks && kind.sharedBases; ++b) {
        int base = 0;
        kind.sharedBases = window(8 * b, 8, &base);
        std::fill_n(kind.bases.begin() + 4 * b, 4, base);
    }
    for (int g = 0; g < blocks * 4; ++g) {
        int base = kind.bases[size_t(g)];
        if (!kind.sharedBases && !window(2 * g, 2, &base))
            return false;
        kind.bases[size_t(g)] = base;
        // Groups 0 and 2 of a block go to the low and high halves of the first vector, 1 and 3
        // to those of the second.
        const int block = g / 4;
        const int vector = (g % 4) % 2;
        const int half = (g % 4) / 2;
        for (int j = 0; j < 2; ++j) {
            const PixelTaps& t = kind.taps[size_t(2 * g + j)];
            for (int ch = 0; ch < 3; ++ch) {
                // Counts the taps of this channel per row, as a 16-bit lane is the sum of one byte
                // pair and has room for two. The diagonal sites use both slots above and both
                // below.
                int slots[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    if (t.weight[ch][k] == 0)
                        continue;
                    const int r = t.row[ch][k];
                    const int slot = slots[r]++;
                    if (slot > 1)
                        return false;
                    std::uint8_t* slice =
                        kind.tables.data() + size_t(block) * kWeightedBlock + 128 * r + 64 * vector + 16 * half;
                    // Two bytes per channel and four channels per pixel: the second tap of red in
                    // pixel 1 is byte 2 * (4 + 2) + 1 = 13. Its weight sits 32 bytes further on,
                    // at the same place in the weight vector.
                    const int byte = 2 * (4 * j + ch) + slot;
                    slice[byte] = std::uint8_t(t.col[ch][k] - base);
                    slice[32 + byte] = t.weight[ch][k];
                }
            }
        }
    }
    kind.kernel = Kernel::Weighted;
    kind.simdPixels = blocks * 8;
    shareTables(kind, kWeightedBlock);
    return true;
}

// Keeps one copy of each distinct block table and lets blockTables point to it. Indexes in the
// tables are relative to the block's base, so blocks further along a row often repeat the same
// bytes. This keeps the tables small, and findRuns relies on it: equal tables have equal offsets.
void ColumnSampler::shareTables(Kind& kind, size_t blockBytes)
{
    const size_t blocks = kind.tables.size() / blockBytes;
    std::vector<std::uint8_t> shared;
    std::unordered_map<std::string, std::uint32_t> seen;
    kind.blockTables.resize(blocks);
    for (size_t b = 0; b < blocks; ++b) {
        const char* table = reinterpret_cast<const char*>(kind.tables.data() + b * blockBytes);
        // The size of `shared` before the insertion is the offset a new table will get. When the
        // table is already known, emplace keeps the old entry and its offset is used.
        const auto found = seen.emplace(std::string(table, blockBytes), std::uint32_t(shared.size()));
        if (found.second)
            shared.insert(shared.end(), table, table + blockBytes);
        kind.blockTables[b] = found.first->second;
    }
    kind.tables.swap(shared);
}

// Groups neighbouring blocks that have one table and evenly spaced bases; needs blockTables, so it
// comes after shareTables. Mono columns 0 to 799 of a row 800 wide make 100 blocks: 99 form a run
// with step 8. The last one would start at 792, must load from 784, and so has another table and a
// run of its own. Two runs for 100 blocks are kept; above a quarter of the number of blocks they
// are dropped.
void ColumnSampler::findRuns(Kind& kind)
{
    kind.runs.clear();
    const int blocks = kind.simdPixels / 8;
    for (int b = 0; b < blocks;) {
        BlockRun run{b, 1, kind.blockTables[size_t(b)], kind.bases[size_t(2 * b)],
                     kind.bases[size_t(2 * b + 1)] - kind.bases[size_t(2 * b)], 0};
        if (b + 1 < blocks && kind.blockTables[size_t(b + 1)] == run.table &&
            kind.bases[size_t(2 * b + 3)] - kind.bases[size_t(2 * b + 2)] == run.apart) {
            // The second block fixes the step and later ones must keep to it. A run of a single
            // block keeps step 0, which is never used to reach another block.
            run.step = kind.bases[size_t(2 * b + 2)] - run.base;
            while (b + run.count < blocks) {
                const size_t next = size_t(b + run.count);
                if (kind.blockTables[next] != run.table || kind.bases[2 * next] != run.base + run.count * run.step ||
                    kind.bases[2 * next + 1] - kind.bases[2 * next] != run.apart)
                    break;
                ++run.count;
            }
        }
        kind.runs.push_back(run);
        b += run.count;
    }
    // Short runs gain nothing over the loop that reads each block's table.
    if (kind.runs.size() * 4 > size_t(blocks))
        kind.runs.clear();
}

// Makes one picture row from mosaic row y, writing as many pixels to `out` as build was given
// columns. y must lie in the frame, and the mosaic's rows must follow each other without padding,
// since offsets are multiples of m_width.
void ColumnSampler::row(const std::uint8_t* mosaic, int y, QRgb* out, bool stream) const
{
    const std::uint8_t* const rows[3] = {mosaic + size_t(mirroredIndex(y - 1, m_height)) * size_t(m_width),
                                         mosaic + size_t(y) * size_t(m_width),
                                         mosaic + size_t(mirroredIndex(y + 1, m_height)) * size_t(m_width)};
    // For y the parity decides which colours the row holds, so the set built for that parity must
    // be used.
    const Kind& kind = m_kinds[y & 1];
    int done = 0;
#if defined(__x86_64__)
    // The streaming stores need an aligned address. Checking the start is enough, as each store
    // moves on by its own size; an unaligned row is made with ordinary stores instead.
    const auto aligned = [out](std::uintptr_t bytes) {
        return (reinterpret_cast<std::uintptr_t>(out) & (bytes - 1)) == 0;
    };
    const int blocks = kind.simdPixels / 8;
    if (kind.kernel == Kernel::Scalar) {
        // the scalar loop below makes the row
    } else if (kind.level == VectorLevel::Ssse3) {
        stream = stream && aligned(16);
        if (kind.kernel == Kernel::Pick && kind.rowMask == 2)
            pickRowSsse3<2>(rows, kind.bases.data(), kind.tables.data(), kind.blockTables.data(), blocks, out, stream);
        else if (kind.kernel == Kernel::Pick && kind.rowMask == 3)
            pickRowSsse3<3>(rows, kind.bases.data(), kind.tables.data(), kind.blockTables.data(), blocks, out, stream);
        else if (kind.kernel == Kernel::Pick)
            pickRowSsse3<7>(rows, kind.bases.data(), kind.tables.data(), kind.blockTables.data(), blocks, out, stream);
        else
            weightedRowSsse3(rows, kind.rowMask, kind.bases.data(), kind.tables.data(), kind.blockTables.data(), blocks,
                             out, stream);
        done = kind.simdPixels;
    } else if (!kind.runs.empty()) {
        stream = stream && aligned(32);
        // Only buildPick looks for runs, so this branch needs no weighted form. first counts
        // blocks, hence 8 pixels each in the output.
        for (const BlockRun& run : kind.runs)
            (kind.sharedBases ? pickRun<true> : pickRun<false>)(rows, kind.rowMask, run.base, run.apart, run.step,
                                                                kind.tables.data() + run.table, run.count,
                                                                out + 8 * run.first, stream);
        done = kind.simdPixels;
    } else {
        stream = stream && aligned(32);
        if (kind.kernel == Kernel::Pick && kind.sharedBases)
            pickRowRows<true>(rows, kind.rowMask, kind.bases.data(), kind.tables.data(), kind.blockTables.data(),
                              blocks, out, stream);
        else if (kind.kernel == Kernel::Pick)
            pickRowRows<false>(rows, kind.rowMask, kind.bases.data(), kind.tables.data(), kind.blockTables.data(),
                               blocks, out, stream);
        else if (kind.sharedBases)
            weightedRowAvx2<true>(rows, kind.rowMask, kind.bases.data(), kind.tables.data(), kind.blockTables.data(),
                                  blocks, out, stream);
        else
            weightedRowAvx2<false>(rows, kind.rowMask, kind.bases.data(), kind.tables.data(), kind.blockTables.data(),
                                   blocks, out, stream);
        done = kind.simdPixels;
    }
#else
    (void)stream;
#endif
    for (int i = done; i < m_count; ++i) {
        // The taps of the vector pixels were erased in build, so entry 0 belongs to the first
        // pixel after the blocks. With a scalar kernel nothing was erased and done is 0.
        const PixelTaps& t = kind.taps[size_t(i - done)];
        QRgb pixel = 0xFF000000u;
        for (int ch = 0; ch < 3; ++ch) {
            // The same rounding as in the vector loops; a single tap of weight 4 gives its byte
            // back, as (4 * v + 2) >> 2 is v.
            int sum = 2;
            for (int k = 0; k < 4; ++k)
                sum += t.weight[ch][k] * rows[t.row[ch][k]][t.col[ch][k]];
            pixel |= QRgb(sum >> 2) << (8 * ch);
        }
        out[i] = pixel;
    }
}

// Asks for the cache lines that row will read for y. A y outside the frame is ignored, so a caller
// may run ahead of the last row.
void ColumnSampler::prefetch(const std::uint8_t* mosaic, int y) const
{
#if defined(__x86_64__)
    if (m_count == 0 || y < 0 || y >= m_height)
        return;
    const Kind& kind = m_kinds[y & 1];
    const int rows[3] = {mirroredIndex(y - 1, m_height), y, mirroredIndex(y + 1, m_height)};
    for (int r = 0; r < 3; ++r) {
        if (!(kind.rowMask & (1u << r)))
            continue;
        const std::uint8_t* row = mosaic + size_t(rows[r]) * size_t(m_width);
        const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(row + m_lastByte);
        // Starts at the 64-byte boundary at or below the first byte, so that the steps also touch
        // the line the last byte is in: bytes 130 to 260 ask for 128, 192 and 256.
        for (std::uintptr_t at = reinterpret_cast<std::uintptr_t>(row + m_firstByte) & ~std::uintptr_t(63);
             at <= last; at += 64)
            _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
    }
#else
    (void)mosaic;
    (void)y;
#endif
}

// Names the loop chosen for the even or odd rows. Only the lowest bit of the argument counts, so a
// row number serves as well; the two parities are built separately.
const char* ColumnSampler::kernelName(int rowParity) const
{
    const Kind& kind = m_kinds[rowParity & 1];
    switch (kind.kernel) {
    case Kernel::Pick:
        if (kind.level == VectorLevel::Ssse3)
            return "ssse3 byte picks";
        return kind.runs.empty() ? "avx2 byte picks" : "avx2 byte picks in runs";
    case Kernel::Weighted: return kind.level == VectorLevel::Ssse3 ? "ssse3 weighted taps" : "avx2 weighted taps";
    default: return "scalar";
    }
}

}  // namespace dorvdisplay
