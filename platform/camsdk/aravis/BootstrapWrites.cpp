#include "BootstrapWrites.h"

#include "Gvcp.h"

namespace wox {
namespace aravis {
namespace {

// Network interfaces 0 to 3: their persistent address, mask and gateway at kRegPersistent* +
// kInterfaceStride * interface (the first one's configuration alone is known here).
constexpr uint64_t kInterfaces = 4;
constexpr uint64_t kInterfaceStride = 0x80;
constexpr uint64_t kUserName = 0x00E8;  // 16 bytes
constexpr uint64_t kUserNameBytes = 16;
constexpr uint64_t kGvcpConfiguration = 0x0954;
// The message channel: its port, destination, transmission time-out and retry count.
constexpr uint64_t kMessagePort = 0x0B00;
constexpr uint64_t kMessageDestination = 0x0B10;
constexpr uint64_t kMessageTimeout = 0x0B14;
constexpr uint64_t kMessageRetries = 0x0B18;
// Stream channel n at kRegStreamHostPort + kStreamStride * n: its port, packet size, packet
// delay and destination.
constexpr uint64_t kStreamStride = 0x40;
constexpr uint64_t kStreamChannelCount = 512;
constexpr uint64_t kStreamPacketDelay = 0x08;  // from the channel's port
// Action group n's key and mask at kActionGroups + kActionGroupStride * n.
constexpr uint64_t kActionGroups = 0x9800;
constexpr uint64_t kActionGroupStride = 0x10;
// The control privilege register's switchover key: written, never read back.
constexpr uint32_t kSwitchoverKeyBits = 0xFFFF0000u;

bool interfaceRegister(uint64_t address)
{
    if (address == kRegIpConfigCurrent)
        return true;
    for (uint64_t i = 0; i < kInterfaces; ++i) {
        const uint64_t offset = kInterfaceStride * i;
        if (address == kRegPersistentIp + offset || address == kRegPersistentMask + offset ||
            address == kRegPersistentGateway + offset)
            return true;
    }
    return false;
}

ReadBack weaker(ReadBack a, ReadBack b)
{
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

}  // namespace

ReadBack bootstrapReadBack(uint64_t address, uint32_t value)
{
    if (address >= kManufacturerRegisters)
        return ReadBack::NotBootstrap;
    if (address % 4 != 0)
        return ReadBack::ProvesNothing;
    if (address == kRegControlPrivilege) {
        if (value & kSwitchoverKeyBits)
            return ReadBack::ProvesNothing;
        if (value & (kPrivilegeControl | kPrivilegeExclusive))
            return ReadBack::ProvesIfControlling;
        return value == 0 ? ReadBack::Proves : ReadBack::ProvesNothing;
    }
    if (address >= kRegStreamHostPort && address < kRegStreamHostPort + kStreamStride * kStreamChannelCount) {
        const uint64_t offset = (address - kRegStreamHostPort) % kStreamStride;
        if (offset == kRegStreamPacketSize - kRegStreamHostPort)
            return (value & kFireTestPacket) ? ReadBack::ProvesNothing : ReadBack::Proves;
        return offset == 0 || offset == kStreamPacketDelay || offset == kRegStreamDestination - kRegStreamHostPort
                   ? ReadBack::Proves
                   : ReadBack::ProvesNothing;
    }
    if (address >= kActionGroups) {
        const uint64_t offset = (address - kActionGroups) % kActionGroupStride;
        return offset == 0 || offset == 4 ? ReadBack::Proves : ReadBack::ProvesNothing;
    }
    const bool plain = interfaceRegister(address) || (address >= kUserName && address < kUserName + kUserNameBytes) ||
                       address == kRegHeartbeatTimeout || address == kGvcpConfiguration || address == kMessagePort ||
                       address == kMessageDestination || address == kMessageTimeout || address == kMessageRetries;
    return plain ? ReadBack::Proves : ReadBack::ProvesNothing;
}

ReadBack bootstrapReadBack(uint64_t address, const void* bytes, size_t size)
{
    if (address >= kManufacturerRegisters)
        return ReadBack::NotBootstrap;
    if (address % 4 != 0 || size % 4 != 0 || size == 0 || address + size > kManufacturerRegisters)
        return ReadBack::ProvesNothing;
    const auto* b = static_cast<const uint8_t*>(bytes);
    ReadBack proof = ReadBack::Proves;
    for (size_t i = 0; i < size; i += 4) {
        const uint32_t value = uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
        proof = weaker(proof, bootstrapReadBack(address + i, value));
    }
    return proof;
}

}  // namespace aravis
}  // namespace wox
