// Converts the shown pixels of a raw Bayer frame with the edge-aware method (green along the
// smoother direction, red and blue from the colour differences to green), the very pixels the
// codec gives when it converts the whole frame. A pixel depends on the mosaic up to three
// columns and rows away: green is worked out for the rows around the rows shown, over the
// columns read (one by one where they are few), each row once per picture while the picture goes
// down; red and blue only where shown. Nothing of the whole frame is stored.
#pragma once

#include "DisplayTypes.h"

#include <QRgb>

#include <cstdint>
#include <vector>

namespace dorvdisplay {

// How the vector loops make the green of whole rows of one colour parity (the colour sites at
// even columns: 0, at odd ones: 1): the block near both borders from the columns `left` and
// `right` on, its bytes put in column order by `order` (mirrored beyond the borders); the
// blocks over the middle from `start` to `end`, and the last one from `last`.
struct EdgeGreenPlan {
    int parity = 0;
    int left = 0;
    int right = 0;
    int start = 0;
    int end = 0;
    int last = 0;
    std::uint8_t order[32] = {};
};

class EdgeSampler
{
public:
    // `wide`: use the processor's vector instructions where it has them.
    explicit EdgeSampler(bool wide = true) : m_wide(wide) {}

    // Planar rows over columns [x0, x0 + n) of width x height frames of `layout` (a Bayer
    // layout). `read`, when given, holds the columns of the run that will be read: where they
    // are few, only those are made (the rest of the planes is left as it was). False for other
    // layouts, sizes or runs.
    bool buildRun(PixelLayout layout, int width, int height, int x0, int n, const std::vector<int>& read = {});
    // Pixels at `columns` (frame columns, any order, repeats allowed) of such frames.
    bool buildColumns(PixelLayout layout, int width, int height, const std::vector<int>& columns);

    int x0() const { return m_x0; }
    int n() const { return m_n; }
    int count() const { return int(m_columns.size()); }
    // Whether green is worked out over the whole span of the columns (they are most of it), not
    // one column at a time.
    bool readsMostColumns() const { return m_dense; }

    // The green rows of one picture, worked out as rows are asked for; rows come in going down
    // (any row may come, the ones kept are the last few).
    class Rows
    {
    public:
        // `mosaic` holds the frame's rows without gaps, as the sampler was built for.
        Rows(const EdgeSampler& sampler, const std::uint8_t* mosaic);

        // Frame row y over the run as planar red, green and blue rows: `rgb` has room for 3 n
        // bytes, one plane after the other.
        void planes(int y, std::uint8_t* rgb);
        // Frame row y at the columns, in their order (count() pixels).
        void pixels(int y, QRgb* out);
        // The means down `count` frame rows from `first` over the run, weighted by `weights`
        // (256ths, adding up to 256): per channel (128 + the weighted sum) >> 8, as planar red,
        // green and blue rows into `rgb` (3 n bytes), the very bytes the planes of those rows
        // averaged give. Red and blue are made in the loop down the rows, in its registers, and
        // never stored. False where that loop does not serve (no AVX2, a short run or few
        // columns read, more than kMostMeanRows rows): planes() then.
        bool means(int first, const std::uint16_t* weights, int count, std::uint8_t* rgb);
        static constexpr int kMostMeanRows = 6;

    private:
        // Green of frame row y, indexed by frame column; valid at the columns the sampler reads.
        const std::uint8_t* green(int y);
        // Mosaic, green and colour-difference rows above, at and below row y (mirrored at the
        // borders).
        void rowsAround(int y, const std::uint8_t* m[3], const std::uint8_t* g[3], const std::int16_t* d[3]);

        const EdgeSampler& m_sampler;
        const std::uint8_t* m_mosaic;
        // Green rows kept: means() needs those around all of its rows at once.
        static constexpr int kKept = 8;
        static_assert(kMostMeanRows + 2 <= kKept, "a mean's rows and the rows beside them are kept together");
        int m_rowOf[kKept] = {-1, -1, -1, -1, -1, -1, -1, -1};
        std::vector<std::uint8_t> m_green;  // kKept rows of width + padding
        std::vector<std::uint8_t> m_planes;  // pixels(): a row's planes over the span of the columns
        size_t m_stride = 0;
        // Per kept row, dense rows only: mosaic minus green at the colour sites, site x at x / 2,
        // and the sites just beyond the frame's borders mirrored (-1 before the row's first).
        std::vector<std::int16_t> m_diff;
        size_t m_diffStride = 0;
        // means(): the channels of the last row of the latest mean, per block of its loop, for a
        // mean that starts with that row.
        std::vector<std::int16_t> m_kept;
        int m_keptRow = -1;
        // Per colour parity: how the vector loops make whole rows of green; valid when
        // m_wholeRows (a dense sampler over whole rows at least 48 columns wide, with AVX2).
        EdgeGreenPlan m_plan[2];
        bool m_wholeRows = false;
    };

    // How rows are made, for measurements: "avx2" or "scalar".
    const char* kernelName() const { return m_avx2 ? "avx2" : "scalar"; }

private:
    bool setFrame(PixelLayout layout, int width, int height);
    void setColumns(const std::vector<int>& columns);
    // Where green is needed for red and blue at `columns`: true when over most of their span
    // (worked out whole there), false when at few of its columns (m_sparse, one by one).
    bool chooseColumns(const std::vector<int>& columns);
    // Whether the colour site of row y's parity lies at even columns, and whether it is red.
    int colourParity(int y) const { return (y & 1) == m_redY ? m_redX : 1 - m_redX; }
    bool redRow(int y) const { return (y & 1) == m_redY; }

    bool m_wide = true;
    bool m_avx2 = false;
    int m_width = 0;
    int m_height = 0;
    int m_redX = 0;
    int m_redY = 0;
    // The run (planes) or the span of the columns (pixels); the columns (pixels, and planes
    // where few are read).
    int m_x0 = 0;
    int m_n = 0;
    std::vector<std::int32_t> m_columns;
    std::vector<std::int32_t> m_left;   // per column: its left neighbour, mirrored at the border
    std::vector<std::int32_t> m_right;  // and its right one
    // Green of a row: over [m_gx0, m_gx1) whole, or at m_sparse alone.
    int m_gx0 = 0;
    int m_gx1 = 0;
    bool m_dense = true;
    std::vector<std::int32_t> m_sparse;
};

}  // namespace dorvdisplay
