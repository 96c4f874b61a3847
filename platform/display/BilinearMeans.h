// The means down the rows of a raw Bayer frame demosaiced with the bilinear method, as
// shrinking by averaging asks for them: each frame row's red, green and blue are made in the
// loop down the rows, in its registers, weighted and added there, so that no planar row of the
// frame is written and read back. The bytes are those of the codec's planar rows averaged.
#pragma once

#include "DisplayTypes.h"

#include <cstdint>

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
    // The means down `count` frame rows from `first` of `mosaic` (the frame's rows without
    // gaps) over the run, weighted by `weights` (256ths, adding up to 256): per channel
    // (128 + the weighted sum) >> 8, as planar red, green and blue rows into `rgb` (3 n bytes).
    // False when not built, or for more than kMostRows rows or rows outside the frame.
    bool means(const std::uint8_t* mosaic, int first, const std::uint16_t* weights, int count,
               std::uint8_t* rgb) const;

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
