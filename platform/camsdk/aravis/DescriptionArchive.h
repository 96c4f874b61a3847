// Checks of a zipped GenICam description before Aravis unpacks it: Aravis trusts the sizes
// and offsets in the archive's headers, and one whose headers point past its end takes the
// whole program down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wox {
namespace aravis {

// Why these bytes are no zip archive whose files can be unpacked (headers inside it and in
// agreement, data that inflates to the size the headers give, at most `maxUnpacked` bytes a
// file), or "" when they are one.
std::string zipArchiveFault(const uint8_t* data, size_t size, size_t maxUnpacked);

// The parts of a description URL of the camera's own memory ("Local:name;address;length",
// address and length in hexadecimal); false for any other URL.
bool parseLocalUrl(const std::string& url, std::string& fileName, uint64_t& address, uint64_t& length);

}  // namespace aravis
}  // namespace wox
