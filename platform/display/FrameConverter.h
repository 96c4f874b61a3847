// Turns the bytes of one frame into an opaque 32-bit image that every port can draw from.
#pragma once

#include "DisplayTypes.h"

#include <QImage>

namespace dorvdisplay {

// Largest width or height accepted; keeps every size computation far from overflow.
constexpr int kMaxFrameSide = 16384;

// Converts `data` (width x height pixels of `layout`, rows `pitch` bytes apart or packed
// without gaps when 0) into a Format_RGB32 image. Returns StatusOk, StatusInvalidArgument for
// bad sizes or a pitch the layout cannot take, or StatusNoMemory.
int convertFrame(PixelLayout layout, const void* data, int width, int height, unsigned int pitch,
                 QImage* out);

}  // namespace dorvdisplay
