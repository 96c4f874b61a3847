// Converts chosen columns of the rows of a raw frame (Mono8 or an 8-bit Bayer mosaic) into
// display pixels, the very pixels the codec gives when it converts the whole frame. Which bytes
// make up each pixel is worked out once for a set of columns (a port's geometry) and then serves
// every row of every frame of that size: per row the work is loading bytes and shuffling them
// into place, only for the pixels shown.
#pragma once

#include "DisplayTypes.h"

#include <QRgb>

#include <cstdint>
#include <vector>

namespace dorvdisplay {

class ColumnSampler
{
public:
    // `most`: the widest loops used, where the processor runs them (Scalar: the scalar loop
    // alone, as on processors without vector instructions). The level is chosen when the
    // tables are built.
    explicit ColumnSampler(VectorLevel most = VectorLevel::Avx2) : m_most(most) {}

    // Tables for `columns` (frame columns, any order, repeats allowed) of width x height frames of
    // `layout` (Mono8 or a Bayer layout) demosaiced with `method` (nearest or bilinear). False for
    // other layouts, methods or sizes.
    bool build(PixelLayout layout, unsigned int method, int width, int height, const std::vector<int>& columns);

    int count() const { return m_count; }

    // Pixels of frame row y at the columns, in their order, into `out` (count() pixels).
    // `mosaic` holds the frame's rows without gaps; no byte outside them is read. `stream`: the
    // row is not read back soon (a picture the X server copies): written past the caches where
    // it can be, which the caller ends with a store fence before handing the picture on.
    void row(const std::uint8_t* mosaic, int y, QRgb* out, bool stream = false) const;

    // Asks the processor to fetch the bytes that row(mosaic, y, ...) reads, without waiting for
    // them: called a few rows ahead, the frame's rows arrive from memory while earlier rows are
    // made (a frame that came in a while ago is often out of the caches).
    void prefetch(const std::uint8_t* mosaic, int y) const;

    // How the rows are made, for tests and measurements: "avx2 byte picks" (or "... in runs"),
    // "ssse3 byte picks", "avx2 weighted taps", "ssse3 weighted taps", "scalar".
    const char* kernelName(int rowParity) const;

private:
    // Up to four bytes per channel (blue, green, red), each from the row above, the row or the
    // row below, weighted in quarters: channel = (sum of weight x byte + 2) / 4.
    struct PixelTaps {
        std::int32_t col[3][4];
        std::uint8_t row[3][4];
        std::uint8_t weight[3][4];
    };
    // Blocks of 8 pixels in two groups (Pick) or four (Weighted), each from 16 bytes of a row.
    enum class Kernel { Scalar, Pick, Weighted };
    // Blocks [first, first + count) read the table at `table`, the first from `base` (its
    // second group from `base + apart`), each block `step` bytes after the one before.
    struct BlockRun {
        int first;
        int count;
        std::uint32_t table;
        std::int32_t base;
        std::int32_t apart;
        std::int32_t step;
    };
    // The tables of the rows of one parity (the colour of a Bayer row follows its parity).
    struct Kind {
        std::vector<PixelTaps> taps;  // the pixels after the blocks (all without them)
        unsigned rowMask = 0;  // the rows any byte comes from (bit 0 above, 1 the row, 2 below)
        Kernel kernel = Kernel::Scalar;
        VectorLevel level = VectorLevel::Scalar;  // the instructions the kernel runs on
        int simdPixels = 0;  // pixels made eight at a time; the rest by the scalar loop
        bool sharedBases = false;  // every block's eight pixels read the same 16 bytes of a row
        std::vector<std::int32_t> bases;  // where each group's 16 bytes start in a row
        // Shuffle controls (and weights) of blocks of 8 pixels, each different one once: at a
        // scale with a period, and wherever a pixel and its neighbour are taken in pairs, the
        // blocks repeat, and a few tables serve the whole row from the first-level cache.
        std::vector<std::uint8_t> tables;
        std::vector<std::uint32_t> blockTables;  // per block: the offset of its table
        // Pick blocks at a fixed scale: neighbouring blocks with the same table whose bytes lie
        // the same distance further along the row, made with the table held in registers.
        // Empty where the blocks seldom run so.
        std::vector<BlockRun> runs;
    };

    static void shareTables(Kind& kind, size_t blockBytes);
    static void findRuns(Kind& kind);

    bool buildPick(Kind& kind) const;
    bool buildWeighted(Kind& kind) const;

    VectorLevel m_most = VectorLevel::Avx2;
    int m_width = 0;
    int m_height = 0;
    int m_count = 0;
    Kind m_kinds[2];
    int m_firstByte = 0;  // the bytes of a row that the columns read: [m_firstByte, m_lastByte]
    int m_lastByte = -1;
};

}  // namespace dorvdisplay
