/*
 * Turns an 8-bit Bayer mosaic into three-byte RGB or four-byte display pixels. demosaic fixes the
 * output layout and run the method; the chosen row driver then asks splitRow how much of each row
 * the fast pair loop may take and gives the rest to the per-pixel rule. The edge-aware method
 * works in two passes through a scratch plane of green values, which makes it the one method that
 * can fail. A pair loop and its per-pixel rule must give equal results, so a change to one belongs
 * in the other too.
 */
#include "Bayer.h"

#include "ImgCodec.h"
#include "Scratch.h"

#include <algorithm>
#include <cstdlib>

// Each row of a Bayer mosaic holds green and one colour "C" (red on red rows, blue on
// blue rows); the rows above and below hold the other colour "D". Every method is
// written once as a per-pixel rule with mirrored fetches (used along the borders) and
// once as a loop over (colour site, green site) pairs on row pointers for the interior,
// with no branches, so that the compiler vectorises it.

namespace imgcodec {

namespace {

// Byte offsets of the channels in an output pixel. They are compile-time constants, so the pair
// loops carry no layout test.
struct OutRgb {
    static constexpr int bpp = 3, r = 0, g = 1, b = 2;
    static constexpr bool alpha = false;
};
struct OutDisplay {
    static constexpr int bpp = 4, r = 2, g = 1, b = 0;
    static constexpr bool alpha = true;
};

inline int clamp255(int v)
{
    return std::min(std::max(v, 0), 255);
}

// Puts the row's own colour C and the other colour D into the red and blue bytes. CIsRed is
// constant along a row, so the callers choose it once per row, outside the pair loop.
template <class Out, bool CIsRed>
inline void store(uint8_t* p, int c, int g, int d)
{
    p[Out::r] = uint8_t(CIsRed ? c : d);
    p[Out::g] = uint8_t(g);
    p[Out::b] = uint8_t(CIsRed ? d : c);
    if (Out::alpha)
        p[3] = 255;
}

template <class Out>
inline void storeRuntime(uint8_t* p, bool cIsRed, int c, int g, int d)
{
    if (cIsRed)
        store<Out, true>(p, c, g, d);
    else
        store<Out, false>(p, c, g, d);
}

// Mirror about the first and last index; keeps the parity, so the colour of the site.
inline int reflect(int i, int n)
{
    // Outside indices need n of at least 2, or the period is 0. With n = 6 the period is 10: index
    // -1 becomes 9 and then 1, index 6 becomes 4, so odd stays odd and even stays even.
    if (i >= 0 && i < n)
        return i;
    const int period = 2 * (n - 1);
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - i;
}

// The mosaic or the green plane, stored as h rows of w bytes without padding. at mirrors
// coordinates outside the image; row does not, so its y must lie in [0, h).
struct Plane {
    const uint8_t* data;
    int w, h;
    int at(int x, int y) const { return data[size_t(reflect(y, h)) * w + reflect(x, w)]; }
    const uint8_t* row(int y) const { return data + size_t(y) * w; }
};

// redX and redY are the column and row parity of the red sites. With both 0, red sits at even x in
// even rows and blue at odd x in odd rows; isColour is true for both and false for green.
struct Pattern {
    BayerOrder order;
    bool rowIsRed(int y) const { return (y & 1) == order.redY; }
    // Parity of the colour sites in row y.
    int colourParity(int y) const { return rowIsRed(y) ? order.redX : 1 - order.redX; }
    bool isColour(int x, int y) const { return (x & 1) == colourParity(y); }
};

// ---- nearest: the site itself, else its left, upper or upper-left neighbour ----

void nearestPixel(const Plane& m, const Pattern& p, int x, int y, int& c, int& g, int& d)
{
    if (p.isColour(x, y)) {
        c = m.at(x, y);
        g = m.at(x - 1, y);
        d = m.at(x - 1, y - 1);
    } else {
        c = m.at(x - 1, y);
        g = m.at(x, y);
        d = m.at(x, y - 1);
    }
}

// Here a is the row above and c the current one. x0 must be a colour site of at least 1, because
// the first pair reads one column to its left.
template <class Out, bool CIsRed>
void nearestPairs(const uint8_t* __restrict a, const uint8_t* __restrict c, uint8_t* __restrict out,
                  int x0, int pairs)
{
    a += x0;
    c += x0;
    out += x0 * Out::bpp;
    for (int i = 0; i < pairs; ++i) {
        const int x = 2 * i;
        store<Out, CIsRed>(out + x * Out::bpp, c[x], c[x - 1], a[x - 1]);
        store<Out, CIsRed>(out + (x + 1) * Out::bpp, c[x], c[x + 1], a[x + 1]);
    }
}

// ---- bilinear: mean of the two or four nearest sites ----

void bilinearPixel(const Plane& m, const Pattern& p, int x, int y, int& c, int& g, int& d)
{
    // At a colour site green lies on the four sides and D on the four diagonals. At a green site C
    // lies left and right, D above and below. The added 2 or 1 rounds the mean to nearest.
    if (p.isColour(x, y)) {
        c = m.at(x, y);
        g = (m.at(x - 1, y) + m.at(x + 1, y) + m.at(x, y - 1) + m.at(x, y + 1) + 2) >> 2;
        d = (m.at(x - 1, y - 1) + m.at(x + 1, y - 1) + m.at(x - 1, y + 1) + m.at(x + 1, y + 1) + 2) >> 2;
    } else {
        c = (m.at(x - 1, y) + m.at(x + 1, y) + 1) >> 1;
        g = m.at(x, y);
        d = (m.at(x, y - 1) + m.at(x, y + 1) + 1) >> 1;
    }
}

// Each pair reads from x - 1 to x + 2, so the last colour site may be at most w - 3.
template <class Out, bool CIsRed>
void bilinearPairs(const uint8_t* __restrict a, const uint8_t* __restrict c, const uint8_t* __restrict b,
                   uint8_t* __restrict out, int x0, int pairs)
{
    a += x0;
    b += x0;
    c += x0;
    out += x0 * Out::bpp;
    for (int i = 0; i < pairs; ++i) {
        const int x = 2 * i;
        const int cc = c[x];
        const int gc = (c[x - 1] + c[x + 1] + a[x] + b[x] + 2) >> 2;
        const int dc = (a[x - 1] + a[x + 1] + b[x - 1] + b[x + 1] + 2) >> 2;
        const int cg = (c[x] + c[x + 2] + 1) >> 1;
        const int gg = c[x + 1];
        const int dg = (a[x + 1] + b[x + 1] + 1) >> 1;
        store<Out, CIsRed>(out + x * Out::bpp, cc, gc, dc);
        store<Out, CIsRed>(out + (x + 1) * Out::bpp, cg, gg, dg);
    }
}

// ---- edge-aware: green along the smoother direction with a second-order correction
// from the colour channel, then red and blue from the colour differences to green ----

inline int edgeGreen(int cc, int cl2, int cr2, int cu2, int cd2, int gl, int gr, int gu, int gd)
{
    // The second differences of the colour channel tell how far the site stands out from its
    // neighbours two steps away; a quarter of that is added to the mean of the two greens.
    const int lh = 2 * cc - cl2 - cr2;
    const int lv = 2 * cc - cu2 - cd2;
    const int eh = 2 * (gl + gr) + lh;  // four times the horizontal estimate
    const int ev = 2 * (gu + gd) + lv;
    const int dh = std::abs(gl - gr) + std::abs(lh);
    const int dv = std::abs(gu - gd) + std::abs(lv);
    // The direction with the smaller gradient wins, and a tie averages both; e8 is eight times the
    // green value either way. With greens 100 and 104 across, 50 and 150 down, centre 60, side
    // colours 58 and vertical ones 60: eh = 412, dh = 8 and dv = 100, so e8 = 824 and the result
    // is 103.
    const int e8 = dh < dv ? 2 * eh : (dv < dh ? 2 * ev : eh + ev);
    // The correction can leave the byte range: greens of 255 beside a centre of 255 with side
    // colours of 0 estimate about 383.
    return clamp255((e8 + 4) >> 3);
}

int edgeGreenPixel(const Plane& m, const Pattern& p, int x, int y)
{
    if (!p.isColour(x, y))
        return m.at(x, y);
    return edgeGreen(m.at(x, y), m.at(x - 2, y), m.at(x + 2, y), m.at(x, y - 2), m.at(x, y + 2),
                     m.at(x - 1, y), m.at(x + 1, y), m.at(x, y - 1), m.at(x, y + 1));
}

// Takes the five mosaic rows from two above to two below. Measured green is copied unchanged, and
// only the colour sites are estimated.
void greenPairs(const uint8_t* __restrict u2, const uint8_t* __restrict u1, const uint8_t* __restrict c,
                const uint8_t* __restrict d1, const uint8_t* __restrict d2, uint8_t* __restrict g,
                int x0, int pairs)
{
    u2 += x0;
    u1 += x0;
    c += x0;
    d1 += x0;
    d2 += x0;
    g += x0;
    for (int i = 0; i < pairs; ++i) {
        const int x = 2 * i;
        g[x] = uint8_t(edgeGreen(c[x], c[x - 2], c[x + 2], u2[x], d2[x], c[x - 1], c[x + 1], u1[x], d1[x]));
        g[x + 1] = c[x + 1];
    }
}

void edgePixel(const Plane& m, const Plane& gp, const Pattern& p, int x, int y, int& c, int& g, int& d)
{
    g = gp.at(x, y);
    if (p.isColour(x, y)) {
        c = m.at(x, y);
        // Colour minus green varies less than colour itself, so the differences are averaged and
        // added back to this site's green. With g = 100 and differences 10, 12, 8 and 10, s is 40
        // and d is 110.
        const int s = (m.at(x - 1, y - 1) - gp.at(x - 1, y - 1)) + (m.at(x + 1, y - 1) - gp.at(x + 1, y - 1))
                      + (m.at(x - 1, y + 1) - gp.at(x - 1, y + 1)) + (m.at(x + 1, y + 1) - gp.at(x + 1, y + 1));
        d = clamp255((4 * g + s + 2) >> 2);
    } else {
        const int sh = (m.at(x - 1, y) - gp.at(x - 1, y)) + (m.at(x + 1, y) - gp.at(x + 1, y));
        const int sv = (m.at(x, y - 1) - gp.at(x, y - 1)) + (m.at(x, y + 1) - gp.at(x, y + 1));
        c = clamp255((2 * g + sh + 1) >> 1);
        d = clamp255((2 * g + sv + 1) >> 1);
    }
}

// a, c and b are the mosaic rows above, at and below the output row; ga, gc and gb are the same
// rows of the finished green plane.
template <class Out, bool CIsRed>
void edgePairs(const uint8_t* __restrict a, const uint8_t* __restrict c, const uint8_t* __restrict b,
               const uint8_t* __restrict ga, const uint8_t* __restrict gc, const uint8_t* __restrict gb,
               uint8_t* __restrict out, int x0, int pairs)
{
    a += x0;
    b += x0;
    c += x0;
    ga += x0;
    gb += x0;
    gc += x0;
    out += x0 * Out::bpp;
    for (int i = 0; i < pairs; ++i) {
        const int x = 2 * i;
        const int g0 = gc[x];
        const int s = (a[x - 1] - ga[x - 1]) + (a[x + 1] - ga[x + 1]) + (b[x - 1] - gb[x - 1]) + (b[x + 1] - gb[x + 1]);
        const int d0 = clamp255((4 * g0 + s + 2) >> 2);
        const int g1 = gc[x + 1];
        const int sh = (c[x] - gc[x]) + (c[x + 2] - gc[x + 2]);
        const int sv = (a[x + 1] - ga[x + 1]) + (b[x + 1] - gb[x + 1]);
        const int c1 = clamp255((2 * g1 + sh + 1) >> 1);
        const int d1 = clamp255((2 * g1 + sv + 1) >> 1);
        store<Out, CIsRed>(out + x * Out::bpp, c[x], g0, d0);
        store<Out, CIsRed>(out + (x + 1) * Out::bpp, c1, g1, d1);
    }
}

// Splits row y into [0, x0) border, `pairs` interior pairs from x0, and the rest border.
struct RowSplit {
    int x0;
    int pairs;
};

// `left`: smallest colour-site x the pair loop may take; `maxColour`: largest one.
RowSplit splitRow(const Pattern& p, int y, int left, int maxColour)
{
    // Moves the start right by one when left is a green site, because a pair has to begin on a
    // colour site. With left 1, colour parity 0 and maxColour 5, x0 is 2 and there are 2 pairs,
    // covering columns 2 to 5.
    int x0 = left + ((left & 1) != p.colourParity(y) ? 1 : 0);
    // The comparison is needed because division truncates toward zero: x0 = 2 with maxColour 1
    // would otherwise count one pair.
    const int pairs = maxColour >= x0 ? (maxColour - x0) / 2 + 1 : 0;
    return {x0, pairs};
}

template <class Out>
void runNearest(const Plane& m, const Pattern& p, uint8_t* out)
{
    const int w = m.w;
    auto pixel = [&](int x, int y) {
        int c, g, d;
        nearestPixel(m, p, x, y, c, g, d);
        storeRuntime<Out>(out + (size_t(y) * w + x) * Out::bpp, p.rowIsRed(y), c, g, d);
    };
    // Row 0 has no row above and needs mirrored fetches. The last row needs no such care, as this
    // method never looks down.
    for (int x = 0; x < w; ++x)
        pixel(x, 0);
    for (int y = 1; y < m.h; ++y) {
        // The green site at x + 1 is the furthest column read, hence w - 2 here against w - 3 in
        // the other methods.
        const RowSplit s = splitRow(p, y, 1, w - 2);
        for (int x = 0; x < s.x0; ++x)
            pixel(x, y);
        uint8_t* row = out + size_t(y) * w * Out::bpp;
        if (p.rowIsRed(y))
            nearestPairs<Out, true>(m.row(y - 1), m.row(y), row, s.x0, s.pairs);
        else
            nearestPairs<Out, false>(m.row(y - 1), m.row(y), row, s.x0, s.pairs);
        for (int x = s.x0 + 2 * s.pairs; x < w; ++x)
            pixel(x, y);
    }
}

template <class Out>
void runBilinear(const Plane& m, const Pattern& p, uint8_t* out)
{
    const int w = m.w, h = m.h;
    auto pixel = [&](int x, int y) {
        int c, g, d;
        bilinearPixel(m, p, x, y, c, g, d);
        storeRuntime<Out>(out + (size_t(y) * w + x) * Out::bpp, p.rowIsRed(y), c, g, d);
    };
    for (int y = 0; y < h; ++y) {
        // The first and last rows lack a neighbour row, which the pair loop would read without
        // mirroring.
        if (y == 0 || y == h - 1) {
            for (int x = 0; x < w; ++x)
                pixel(x, y);
            continue;
        }
        const RowSplit s = splitRow(p, y, 1, w - 3);
        for (int x = 0; x < s.x0; ++x)
            pixel(x, y);
        uint8_t* row = out + size_t(y) * w * Out::bpp;
        if (p.rowIsRed(y))
            bilinearPairs<Out, true>(m.row(y - 1), m.row(y), m.row(y + 1), row, s.x0, s.pairs);
        else
            bilinearPairs<Out, false>(m.row(y - 1), m.row(y), m.row(y + 1), row, s.x0, s.pairs);
        for (int x = s.x0 + 2 * s.pairs; x < w; ++x)
            pixel(x, y);
    }
}

template <class Out>
bool runEdge(const Plane& m, const Pattern& p, uint8_t* out)
{
    const int w = m.w, h = m.h;
    // Taken before anything is written, so a failed allocation leaves out untouched.
    uint8_t* green = scratch(ScratchSlot::Green, size_t(w) * h);
    if (!green)
        return false;
    // Pass 1: the full green plane.
    for (int y = 0; y < h; ++y) {
        uint8_t* grow = green + size_t(y) * w;
        // The green estimate reaches two rows up and down, so two rows at each end go through the
        // mirrored fetches.
        if (y < 2 || y >= h - 2) {
            for (int x = 0; x < w; ++x)
                grow[x] = uint8_t(edgeGreenPixel(m, p, x, y));
            continue;
        }
        const RowSplit s = splitRow(p, y, 2, w - 3);
        for (int x = 0; x < s.x0; ++x)
            grow[x] = uint8_t(edgeGreenPixel(m, p, x, y));
        greenPairs(m.row(y - 2), m.row(y - 1), m.row(y), m.row(y + 1), m.row(y + 2), grow, s.x0, s.pairs);
        for (int x = s.x0 + 2 * s.pairs; x < w; ++x)
            grow[x] = uint8_t(edgeGreenPixel(m, p, x, y));
    }
    // Pass 2: red and blue.
    const Plane g{green, w, h};
    // Pass 2 reads green from the rows above and below, so it can start only once the whole plane
    // is filled.
    auto pixel = [&](int x, int y) {
        int c, gv, d;
        edgePixel(m, g, p, x, y, c, gv, d);
        storeRuntime<Out>(out + (size_t(y) * w + x) * Out::bpp, p.rowIsRed(y), c, gv, d);
    };
    for (int y = 0; y < h; ++y) {
        if (y == 0 || y == h - 1) {
            for (int x = 0; x < w; ++x)
                pixel(x, y);
            continue;
        }
        const RowSplit s = splitRow(p, y, 1, w - 3);
        for (int x = 0; x < s.x0; ++x)
            pixel(x, y);
        uint8_t* row = out + size_t(y) * w * Out::bpp;
        if (p.rowIsRed(y))
            edgePairs<Out, true>(m.row(y - 1), m.row(y), m.row(y + 1), g.row(y - 1), g.row(y), g.row(y + 1), row,
                                 s.x0, s.pairs);
        else
            edgePairs<Out, false>(m.row(y - 1), m.row(y), m.row(y + 1), g.row(y - 1), g.row(y), g.row(y + 1), row,
                                  s.x0, s.pairs);
        for (int x = s.x0 + 2 * s.pairs; x < w; ++x)
            pixel(x, y);
    }
    return true;
}

template <class Out>
bool run(const Plane& m, const Pattern& p, uint32_t method, uint8_t* out)
{
    switch (method) {
    case WOX_IC_BAYER_NEAREST: runNearest<Out>(m, p, out); return true;
    case WOX_IC_BAYER_EDGE: return runEdge<Out>(m, p, out);
    // An unrecognised method value falls back to bilinear.
    default: runBilinear<Out>(m, p, out); return true;
    }
}

}  // namespace

// The mosaic has width bytes per row, and out needs width * height * 4 bytes for the display
// layout, * 3 otherwise. The two must not overlap, as the pair loops declare their pointers
// __restrict. Returns false only when the edge-aware method gets no scratch memory.
bool demosaic(const uint8_t* mosaic, int width, int height, BayerOrder order, uint32_t method, uint8_t* out,
              OutLayout layout)
{
    const Plane m{mosaic, width, height};
    const Pattern p{order};
    if (layout == OutLayout::Display)
        return run<OutDisplay>(m, p, method, out);
    return run<OutRgb>(m, p, method, out);
}

}  // namespace imgcodec
