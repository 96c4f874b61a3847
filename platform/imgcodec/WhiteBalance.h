// Software white balance on RGB8, display-format and Bayer 8-bit images.
#pragma once

#include "ImgCodec.h"

namespace imgcodec {

// Grey-world gains (green is the reference) into param.gains.
int greyWorldGains(WOX_IC_WhiteBalanceParam& param);

// Multiplies each channel by its gain, in place.
int applyGains(WOX_IC_WhiteBalanceParam& param);

}  // namespace imgcodec
