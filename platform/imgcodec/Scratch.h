// Per-thread work buffers: the render thread and the save thread convert at the same
// time, and reusing the buffers keeps large frames free of page faults.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imgcodec {

enum class ScratchSlot { Mosaic8, Green, Rgb, Rows, Count };

// A buffer of at least `bytes` bytes, kept for the calling thread; null when it cannot grow.
uint8_t* scratch(ScratchSlot slot, size_t bytes);

}  // namespace imgcodec
