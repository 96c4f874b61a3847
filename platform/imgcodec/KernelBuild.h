// Which build of the pixel loops the conversions run: the baseline one, or the one for AVX2
// where the processor has it.
#pragma once

#include "ImgCodec.h"

namespace imgcodec {

enum class KernelBuild {
    Generic,  // the baseline instruction set
    Best,     // AVX2 where the processor runs it, else the baseline
};

// Whether the conversions run the AVX2 loops. Chosen at the first conversion, then kept (the
// display asks for every row it converts): the processor's best, unless DORV_IMGCODEC_ISA=generic
// was set when the program started, which keeps the baseline to rule out a processor-specific
// fault.
bool useAvx2();

// For the tests: run `build` from now on, whatever the environment says.
WOX_IC_API void setKernelBuild(KernelBuild build);
// Chooses again from the processor and DORV_IMGCODEC_ISA as it is now, as at the first conversion.
WOX_IC_API void chooseKernelBuildFromEnvironment();
// The build the conversions run now.
WOX_IC_API KernelBuild kernelBuild();

}  // namespace imgcodec
