// The means down the rows of a raw Bayer frame demosaiced with the bilinear method, as
// shrinking by averaging asks for them: each frame row's red, green and blue are made in the
// loop down the rows, in its registers, weighted and added there, so that no planar row of the
// frame is written and read back. The bytes are those of the codec's planar rows averaged.
#pragma once

#include "DisplayTypes.h"

#include <cstdint>
#include <vector>

namespace dorvdisplay {

class BilinearMeans
{
public:
    // `wide`: use the processor's vector instructions where it has them; without them nothing
    // is made here (the planar rows serve).
    explicit BilinearMeans(bool wide = true) : m_wide(wide) {}

    // For columns [x0, x0 + n) of width x height frames of `layout` (a Bayer layout). False
    // where the vector loop does not serve: other layouts, no AVX2, runs too short for its
    // blocks.
    bool build(PixelLayout layout, int width, int height, int x0, int n);

    static constexpr int kMostRows = 6;

    // The means of one picture, from `mosaic` (the frame's rows without gaps); a picture row's
    // first frame row, when it is the last of the one before, is taken from that one.
    class Rows
    {
    public:
        Rows(const BilinearMeans& sampler, const std::uint8_t* mosaic);

        // The means down `count` frame rows from `first` over the run, weighted by `weights`
        // (256ths, adding up to 256): per channel (128 + the weighted sum) >> 8, as planar red,
        // green and blue rows into `rgb` (3 n bytes). False when the sampler is not built, or
        // for more than kMostRows rows or rows outside the frame.
        bool means(int first, const std::uint16_t* weights, int count, std::uint8_t* rgb);

    private:
        const BilinearMeans& m_sampler;
        const std::uint8_t* m_mosaic;
        // The channels of the last row of the latest mean, per block of its loop.
        std::vector<std::int16_t> m_kept;
        int m_keptRow = -1;
    };

private:
    bool m_wide = true;
    bool m_ready = false;
    int m_width = 0;
    int m_height = 0;
    int m_redX = 0;
    int m_redY = 0;
    int m_x0 = 0;
    int m_n = 0;
};

}  // namespace dorvdisplay
