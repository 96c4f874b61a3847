// Shrinks a frame's display rectangle by averaging: every picture pixel is the mean of the frame
// pixels its area covers, each weighted by the share of it that is covered (in 256ths), first
// down the rows, then along the row. Frame rows come in as planar red, green and blue rows of
// the columns read, so a raw frame is converted once per frame row it shows and never stored
// whole. The tables are worked out once per geometry.
#pragma once

#include <QRectF>
#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace dorvdisplay {

// Picture pixels eight at a time from planar red, green and blue rows, the vector loop of Area
// and Linear (only where ProcessorHasAvx2()): block b makes out[8 b, 8 b + 8), four pixels from
// the 16 bytes of each plane at bases[2 b] and four from those at bases[2 b + 1]. Per pair of
// taps a block's tables hold a shuffle control that puts each pixel's two bytes side by side in
// its 32-bit lane (0x80 for none) and the two weights there as 16-bit numbers; every channel is
// (bias + the sum of bytes times weights) >> 8.
constexpr size_t kTapPairBytes = 64;  // per block and pair of taps: the control and the weights
void sumTapPairs(const std::uint8_t* const planes[3], const std::int32_t* bases, const std::uint8_t* tables,
                 int pairs, int blocks, std::uint32_t bias, QRgb* out);
// Linear between two rows in the same loop: with one pair of taps and no bias, every byte read
// is first blended between the planes `above` and `below` as (a (256 - weight) + b weight) >> 8,
// the rows' blend of Linear, so the blended rows are never made whole.
void sumTapPairsBetween(const std::uint8_t* const above[3], const std::uint8_t* const below[3],
                        std::uint32_t weight, const std::int32_t* bases, const std::uint8_t* tables, int blocks,
                        QRgb* out);

// Linear straight from a Bayer mosaic with the nearest method, without planar rows: each channel
// of a pixel is the mosaic site of one column parity at or left of it, on its own row or the row
// above. Per channel `rows` gives the mosaic rows to blend (above, below) and the column parity
// each picks. Per block the tables hold the shuffle control of the even columns' sites, that of
// the odd columns' sites (32 bytes each, laid out as sumTapPairs's controls) and the weights; the
// bases are mosaic columns. The very arithmetic of sumTapPairsBetween on the converted rows.
constexpr size_t kPickedBlockBytes = 96;
struct MosaicRows {
    const std::uint8_t* above[3];  // red, green, blue
    const std::uint8_t* below[3];
    int aboveParity[3];
    int belowParity[3];
};
void sumMosaicPairsBetween(const MosaicRows& rows, std::uint32_t weight, const std::int32_t* bases,
                           const std::uint8_t* tables, int blocks, QRgb* out);

class AreaSampler
{
public:
    // Planar rows of frame row y over the columns read ([x0(), x0() + n())) into `planes`; the
    // three may be one row (grey). False when the row cannot be had. The planes of the
    // rowsPerRow() rows one picture row asks for, one after the other, are read together: they
    // must all stay valid until the picture row is made.
    using RowPlanes = std::function<bool(int y, const std::uint8_t* planes[3])>;
    // The means down `count` frame rows from `first` straight from the rows' source, where it
    // makes them without planar rows: per channel (128 + the sum of bytes times `weights`) >> 8
    // over the columns read, as planar rows into `means` (3 n() bytes). False: the planar rows
    // are asked for instead.
    using RowMeans = std::function<bool(int first, const std::uint16_t* weights, int count, std::uint8_t* means)>;

    // `wide`: use the processor's vector instructions where it has them (off: the plain loops
    // alone, as on processors without them).
    explicit AreaSampler(bool wide = true) : m_wide(wide) {}

    // Tables for an upright picture of width x height pixels showing `source` (frame pixels) of
    // a frameWidth x frameHeight frame. False unless the picture is smaller than the rectangle on
    // one axis and not larger on the other: enlarging interpolates instead.
    bool build(const QRectF& source, int width, int height, int frameWidth, int frameHeight);

    int x0() const { return m_x0; }
    int n() const { return m_n; }
    int width() const { return int(m_cols.first.size()); }
    // The most frame rows one picture row reads.
    int rowsPerRow() const { return m_rows.taps; }
    // Picture row `row` (width() pixels) into `out`. False when a frame row cannot be had.
    bool row(int row, const RowPlanes& planesOf, QRgb* out, const RowMeans& meansOf = RowMeans()) const;

    // How a row is made, for measurements: "avx2 tap quads", "avx2 tap pairs" or "scalar".
    const char* kernelName() const { return m_quads ? "avx2 tap quads" : m_blocks > 0 ? "avx2 tap pairs" : "scalar"; }

private:
    // The frame pixels picture pixel i covers along one axis: `taps` from first[i], weighted by
    // weights[taps * i + t] (256ths, summing to 256; 0 past its last pixel).
    struct Axis {
        std::vector<std::int32_t> first;
        std::vector<std::uint16_t> weights;
        int taps = 0;
    };

    static bool buildAxis(double start, double length, int count, int lo, int hi, Axis* axis);
    void buildBlocks();
    // The tables of the block of eight picture pixels from `firstPixel` into `bases` (two) and
    // `block`; false when four of them reach over more than 16 columns.
    bool buildBlock(int firstPixel, std::int32_t* bases, std::uint8_t* block) const;
    bool vectors() const;

    bool m_wide = true;
    Axis m_cols;  // first relative to m_x0
    Axis m_rows;
    int m_x0 = 0;
    int m_n = 0;
    // Eight picture pixels at a time where four neighbours' frame pixels lie within 16 bytes:
    // per block of eight, per pair of taps, a shuffle control and the weights.
    int m_blocks = 0;
    int m_pairs = 0;
    bool m_tail = false;  // one more block after them: the row's last eight pixels
    // Per block, instead: all taps of a pixel in one shuffle control and its weights as bytes
    // (three or four taps, each weight below 256).
    bool m_quads = false;
    std::vector<std::int32_t> m_bases;  // per half block: where its 16 bytes start in a plane
    std::vector<std::uint8_t> m_tables;
    // The frame rows of the picture row in the making, per plane, and their weights.
    mutable std::vector<const std::uint8_t*> m_rowsOf;
    mutable std::vector<std::uint16_t> m_weightsOf;
    mutable std::vector<std::uint16_t> m_sums;  // the plain loop's weighted sums down the rows
    mutable std::vector<std::uint8_t> m_means;  // the means down the rows, per plane
};

}  // namespace dorvdisplay
