// What a GigE Vision camera's bootstrap registers, read back after a write, tell of that
// write. On a lossy link a camera may carry a write out while every acknowledgement of it is
// lost; reading the register back proves the write applied only where the register holds
// what was written. It does not where a bit clears itself once acted on (the stream
// channel's request for a test packet, the time stamp's latch and reset), where the register
// is write-only (the action device key, the control switchover key, a switchover key within
// the control privilege register) or read-only, nor in the reserved ranges of the layout. The
// control privilege register reads the same whichever application holds it: read back, it
// proves a change of the privilege only to the application that holds control already.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wox {
namespace aravis {

// The first address of the manufacturer's own registers: below it, the bootstrap layout.
constexpr uint64_t kManufacturerRegisters = 0xA000;

enum class ReadBack {
    Proves,               // holding what was written proves the write applied
    ProvesIfControlling,  // a request for control: proof only for the camera's controller
    ProvesNothing,        // a bootstrap register whose read-back proves nothing of this write
    NotBootstrap,         // at or past kManufacturerRegisters: what the camera's description says
};

// Of the write of `value` (host order) to the 32-bit register at `address`.
ReadBack bootstrapReadBack(uint64_t address, uint32_t value);
// Of a memory write of `size` bytes (as on the wire: registers big-endian) at `address`: the
// weakest of its registers'; a write not of whole, aligned registers proves nothing there.
ReadBack bootstrapReadBack(uint64_t address, const void* bytes, size_t size);

}  // namespace aravis
}  // namespace wox
