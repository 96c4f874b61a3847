// GenCP as a USB3 Vision camera speaks it on its control interface, as far as the SDK reads
// the camera's memory itself ahead of Aravis: the read command and its answer, and where the
// camera keeps its GenICam description (the manifest its bootstrap registers point to).
// Independent of the transport: `Transfer` sends a command and gives the answer.
#pragma once

#include "DescriptionArchive.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wox {
namespace aravis {

constexpr uint32_t kGencpPrefix = 0x43563355;  // "U3VC", little-endian
constexpr uint16_t kGencpRequestAck = 0x4000;
constexpr uint16_t kGencpReadMem = 0x0800;
constexpr uint16_t kGencpReadMemAck = 0x0801;
constexpr uint16_t kGencpPending = 0x0805;
constexpr size_t kGencpHeaderBytes = 12;
// Bootstrap registers (ABRM) and those of USB3 Vision (SBRM).
constexpr uint64_t kAbrmManifestTable = 0x01D0;
constexpr uint64_t kAbrmSbrm = 0x01D8;
constexpr uint64_t kSbrmMaxAckTransfer = 0x0018;
constexpr size_t kManifestEntryBytes = 64;

// A READMEM command of `count` bytes at `address`.
std::vector<uint8_t> gencpReadCommand(uint16_t requestId, uint64_t address, uint16_t count);
// The answer to request `requestId`: its status, and the data of a READMEM answer; false
// when the bytes are no GenCP answer to that request. A pending answer (the camera asks for
// more time) has its command `kGencpPending` and the time in `pendingMs`.
struct GencpAnswer {
    uint16_t status = 0;
    uint16_t command = 0;
    uint32_t pendingMs = 0;
    std::vector<uint8_t> data;
};
bool parseGencpAnswer(const uint8_t* bytes, size_t size, uint16_t requestId, GencpAnswer& answer);

// Reads `length` bytes of the camera's memory at `address`; false when it cannot.
using MemoryRead = std::function<bool(uint64_t address, size_t length, std::vector<uint8_t>& out)>;

// Why the description the camera's manifest names first (the one Aravis unpacks) must not
// reach Aravis, read through `read`, or "": also when it is not zipped or cannot be read.
// `files` lists the archive's files when it is one.
std::string manifestDescriptionFault(const MemoryRead& read, size_t maxUnpacked, std::vector<ArchiveFile>& files);

}  // namespace aravis
}  // namespace wox
