/*
 * Hands out work memory that each thread keeps per slot; a slot grows on demand and never shrinks,
 * so a pointer holds until the same thread asks that slot for more than it has.
 */
#include "Scratch.h"

#include <cstdlib>
#include <memory>

namespace imgcodec {

namespace {

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

struct Buffer {
    std::unique_ptr<uint8_t, FreeDeleter> data;
    size_t size = 0;
};

}  // namespace

uint8_t* scratch(ScratchSlot slot, size_t bytes)
{
    thread_local Buffer buffers[static_cast<int>(ScratchSlot::Count)];
    Buffer& b = buffers[static_cast<int>(slot)];
    if (b.size < bytes) {
        // 64-byte alignment keeps the vector loops on whole cache lines.
        const size_t rounded = (bytes + 63) / 64 * 64;
        void* p = std::aligned_alloc(64, rounded);
        if (!p)
            return nullptr;
        // Growing drops the old contents instead of copying them.
        b.data.reset(static_cast<uint8_t*>(p));
        b.size = rounded;
    }
    return b.data.get();
}

}  // namespace imgcodec
