// Turns the bytes of one frame into an opaque 32-bit image that every port can draw from.
#pragma once

#include "DisplayTypes.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

namespace dorvdisplay {

// Largest width or height accepted; keeps every size computation far from overflow.
constexpr int kMaxFrameSide = 16384;

// Bytes of a frame of `layout`: width x height pixels, rows `pitch` bytes apart, or with
// pitch 0 one stream of pixels without gaps (a lone last pixel of a packed or YUV frame
// takes only the bytes it needs, as cameras send it). 0 for bad sizes or a pitch the layout
// cannot take.
qint64 frameBytes(PixelLayout layout, int width, int height, unsigned int pitch);

// Converts `data` (a frame as above) into a Format_RGB32 image, reading no byte beyond the
// frame's frameBytes. Returns StatusOk, StatusInvalidArgument for bad sizes or a pitch the
// layout cannot take, or StatusNoMemory.
int convertFrame(PixelLayout layout, const void* data, int width, int height, unsigned int pitch,
                 QImage* out);

// A frame kept as it came (rows without gaps), for layouts whose pixels are converted only where
// a port shows them: in its own bytes, or read in place from a caller's buffer that the caller
// lent (`lent`, which then holds width x height bytes).
struct RawFrame {
    PixelLayout layout = PixelLayout::Mono8;
    int width = 0;
    int height = 0;
    unsigned int bayerMethod = kBayerNearest;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* lent = nullptr;

    const std::uint8_t* data() const { return lent ? lent : bytes.data(); }
    size_t size() const { return lent ? size_t(width) * size_t(height) : bytes.size(); }
};

// Whether frames of `layout` are kept as they came and converted row by row where shown: Mono8
// and the Bayer mosaics with every method (the edge-directed one by EdgeSampler, which works
// out green around the rows shown).
bool convertsWhereShown(PixelLayout layout, unsigned int bayerMethod);

bool isBayer(PixelLayout layout);

// Converts a Bayer mosaic whole into a Format_RGB32 image with the codec.
int convertMosaic(PixelLayout layout, unsigned int bayerMethod, const void* data, int width, int height,
                  unsigned int pitch, QImage* out);

// The newest frame as the ports read it: converted whole, or raw.
struct SourceFrame {
    QImage converted;  // Format_RGB32, or null when `raw` holds the frame
    std::shared_ptr<const RawFrame> raw;

    bool isNull() const { return converted.isNull() && !raw; }
    int width() const { return raw ? raw->width : converted.width(); }
    int height() const { return raw ? raw->height : converted.height(); }
};

// Row `y`, columns [x0, x0 + n) of the frame as Format_RGB32 pixels: a pointer into the converted
// frame, or the pixels converted into `scratch` (room for n). Null when the conversion fails.
const QRgb* frameRow(const SourceFrame& frame, int y, int x0, int n, QRgb* scratch);

// Row `y`, columns [x0, x0 + n) of a raw frame as planar red, green and blue rows in `planes`:
// converted into `scratch` (room for 3 n bytes, one plane after the other), or for Mono8 the
// frame's own bytes, the same row for all three. False when the conversion fails.
bool rawPlanes(const RawFrame& raw, int y, int x0, int n, std::uint8_t* scratch, const std::uint8_t* planes[3]);

// The part of the frame (inside it) as a Format_RGB32 image; null when memory runs out.
QImage framePart(const SourceFrame& frame, const QRect& part);

}  // namespace dorvdisplay
