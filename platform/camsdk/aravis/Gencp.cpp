/*
 * Builds GenCP read commands, takes their answers apart, and follows a camera's manifest to its
 * description to check the zip headers there. The packet functions only handle bytes, and sending
 * is left to the caller. The manifest check sees the camera solely through the `read` it is given,
 * and hands the archive on to zipHeadersFault() as a source.
 */
#include "Gencp.h"

#include <cstring>

namespace wox {
namespace aravis {
namespace {

void putLittle16(std::vector<uint8_t>& v, size_t at, uint16_t value)
{
    v[at] = uint8_t(value);
    v[at + 1] = uint8_t(value >> 8);
}

constexpr uint32_t kZipLocalHeader = 0x04034b50;

}  // namespace

std::vector<uint8_t> gencpReadCommand(uint16_t requestId, uint64_t address, uint16_t count)
{
    std::vector<uint8_t> packet(kGencpHeaderBytes + 12, 0);
    putLittle16(packet, 0, uint16_t(kGencpPrefix));
    putLittle16(packet, 2, uint16_t(kGencpPrefix >> 16));
    putLittle16(packet, 4, kGencpRequestAck);
    putLittle16(packet, 6, kGencpReadMem);
    // The length field counts what follows the header: 8 bytes of address, 2 left zero and 2 of
    // count, so the packet has 24 bytes.
    putLittle16(packet, 8, 12);
    putLittle16(packet, 10, requestId);
    for (int i = 0; i < 8; ++i)
        packet[kGencpHeaderBytes + i] = uint8_t(address >> (8 * i));
    putLittle16(packet, kGencpHeaderBytes + 10, count);
    return packet;
}

bool parseGencpAnswer(const uint8_t* bytes, size_t size, uint16_t requestId, GencpAnswer& answer)
{
    if (size < kGencpHeaderBytes || little32(bytes) != kGencpPrefix || little16(bytes + 10) != requestId)
        return false;
    const size_t length = little16(bytes + 8);
    // The length is the sender's word, so it is held against the bytes received before any are
    // copied.
    if (length > size - kGencpHeaderBytes)
        return false;
    // An error status still gives true; the caller has to look at `status` itself.
    answer.status = little16(bytes + 4);
    answer.command = little16(bytes + 6);
    answer.pendingMs = 0;
    answer.data.assign(bytes + kGencpHeaderBytes, bytes + kGencpHeaderBytes + length);
    if (answer.command == kGencpPending) {
        if (length < 4)
            return false;
        answer.pendingMs = little16(bytes + kGencpHeaderBytes + 2);
    }
    return true;
}

std::string manifestDescriptionFault(const MemoryRead& read, size_t maxUnpacked, std::vector<ArchiveFile>& files)
{
    files.clear();
    std::vector<uint8_t> bytes;
    if (!read(kAbrmManifestTable, 8, bytes) || bytes.size() < 8)
        return std::string();
    const uint64_t manifest = little64(bytes.data());
    // The manifest starts with an 8-byte entry count, and the first entry follows it directly,
    // hence 72 bytes in one read.
    if (!read(manifest, 8 + kManifestEntryBytes, bytes) || bytes.size() < 8 + kManifestEntryBytes ||
        little64(bytes.data()) == 0)
        return std::string();
    const uint8_t* entry = bytes.data() + 8;
    const uint64_t address = little64(entry + 8);
    const uint64_t size = little64(entry + 16);
    if (size > maxUnpacked)
        return "its manifest names a description of " + std::to_string(size) + " bytes";
    // A zip archive starts with a file's header, whatever the manifest's format bits say.
    if (size < 4 || !read(address, 4, bytes) || bytes.size() < 4 || little32(bytes.data()) != kZipLocalHeader)
        return std::string();
    ArchiveSource source;
    source.size = size;
    // Turns offsets in the archive into camera addresses. It captures by reference, so the source
    // is good only within this call.
    source.read = [&](uint64_t offset, size_t length, std::vector<uint8_t>& out) {
        return read(address + offset, length, out) && out.size() >= length;
    };
    return zipHeadersFault(source, maxUnpacked, files);
}

}  // namespace aravis
}  // namespace wox
