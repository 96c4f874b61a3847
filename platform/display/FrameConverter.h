// Turns the bytes of one frame into an opaque 32-bit image that every port can draw from.
#pragma once

#include "DisplayTypes.h"

#include <QImage>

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

}  // namespace dorvdisplay
