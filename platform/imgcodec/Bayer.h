// Demosaicing of an 8-bit Bayer mosaic.
#pragma once

#include "PixelFormat.h"

#include <cstdint>

namespace imgcodec {

enum class OutLayout { Rgb, Display };

// Fills `out` (width × height pixels, 3 or 4 bytes each) from `mosaic` (width × height bytes).
// Width and height are at least 2. Pixels beyond the edge are mirrored about the edge
// pixel, which keeps the colour of every site, so borders follow the same rules as the
// interior. Returns false when a work buffer cannot be allocated.
bool demosaic(const uint8_t* mosaic, int width, int height, BayerOrder order, uint32_t method,
              uint8_t* out, OutLayout layout);

}  // namespace imgcodec
