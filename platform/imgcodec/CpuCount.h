// How many CPUs this process may use: the encoders' and the workers' thread counts follow
// it rather than the machine's core count, so that a process pinned to a few cores or held
// to a CPU quota (taskset, a container) does not start more busy threads than it can run.
#pragma once

#include "ImgCodec.h"

#include <string>

namespace imgcodec {

// The CPUs of this process's affinity mask, fewer where a cgroup CPU quota allows less
// (rounded up); at least 1.
WOX_IC_API unsigned usableCpus();

// The same from its inputs, for the tests: `affinityCpus` CPUs in the mask (0 when unknown,
// then `machineCpus`), and the quota as the cgroup files state it, "<quota> <period>" with
// "max" for none (cgroup v2 cpu.max; cgroup v1's two numbers read the same way, -1 for
// none). Text that is not a quota is ignored.
WOX_IC_API unsigned usableCpusFrom(unsigned affinityCpus, unsigned machineCpus, const std::string& quota);

}  // namespace imgcodec
