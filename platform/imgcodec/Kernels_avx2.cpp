// The pixel loops for processors with AVX2 (built with -mavx2).
#include "Kernels.h"

#include "ImgCodec.h"
#include "Scratch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#define IMGCODEC_ISA avx2
#include "BayerKernels.inc"
#include "ConvertKernels.inc"
