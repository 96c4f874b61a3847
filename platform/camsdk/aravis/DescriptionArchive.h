// Checks of a zipped GenICam description before Aravis unpacks it: Aravis trusts the sizes
// and offsets in the archive's headers, and one whose headers point past its end takes the
// whole program down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wox {
namespace aravis {

// Little-endian fields, as zip archives and GenCP packets store them.
inline uint16_t little16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t little32(const uint8_t* p)
{
    return static_cast<uint32_t>(little16(p)) | (static_cast<uint32_t>(little16(p + 2)) << 16);
}

inline uint64_t little64(const uint8_t* p)
{
    return static_cast<uint64_t>(little32(p)) | (static_cast<uint64_t>(little32(p + 4)) << 32);
}

// Why these bytes are no zip archive whose files can be unpacked (headers inside it and in
// agreement, data that inflates to the size and CRC-32 the headers give, at most
// `maxUnpacked` bytes a file), or "" when they are one.
std::string zipArchiveFault(const uint8_t* data, size_t size, size_t maxUnpacked);

// An archive read a piece at a time (through a camera's control channel, where every piece
// is a round trip): `read` gives the bytes at an offset, false when they cannot be read.
struct ArchiveSource {
    uint64_t size = 0;
    std::function<bool(uint64_t offset, size_t length, std::vector<uint8_t>& out)> read;
};
// A file of an archive as its directory gives it.
struct ArchiveFile {
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t packed = 0;
    uint32_t unpacked = 0;
    uint64_t start = 0;  // offset of its data
};
// Why the archive's headers are not inside it and in agreement (or give a file of more than
// `maxUnpacked` bytes, or of a method not stored or deflated), or "": what an unpacker that
// trusts them needs, read from its end record, directory and file headers alone. `files`
// then lists its files. A piece that cannot be read gives "" and no files.
std::string zipHeadersFault(const ArchiveSource& source, size_t maxUnpacked, std::vector<ArchiveFile>& files);
// Whether `text` is what one of the files unpacks to (its size and CRC-32).
bool isUnpackedFile(const uint8_t* text, size_t size, const std::vector<ArchiveFile>& files);

// The text of the first file of an archive that zipArchiveFault() found no fault in (its
// headers are checked again, its data is not); false when it has no file or its file does not
// unpack to its size.
bool unpackFirstFile(const uint8_t* data, size_t size, size_t maxUnpacked, std::string& text);

// The parts of a description URL of the camera's own memory ("Local:name;address;length",
// address and length in hexadecimal); false for any other URL.
bool parseLocalUrl(const std::string& url, std::string& fileName, uint64_t& address, uint64_t& length);

}  // namespace aravis
}  // namespace wox
