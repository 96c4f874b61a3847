// The pixel loops for any processor.
#include "Kernels.h"

#include "ImgCodec.h"
#include "Scratch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#define IMGCODEC_ISA generic
#include "BayerKernels.inc"
#include "ConvertKernels.inc"
