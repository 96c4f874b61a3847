#include "DescriptionArchive.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace wox {
namespace aravis {
namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
constexpr size_t kLocalHeaderBytes = 30;
constexpr size_t kCentralHeaderBytes = 46;
constexpr size_t kEndRecordBytes = 22;
constexpr size_t kLongestComment = 0xFFFF;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kSizesAfterData = 0x0008;  // general purpose flag: the local header's sizes are 0

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(le16(p)) | (static_cast<uint32_t>(le16(p + 2)) << 16);
}

// Whether raw deflate data inflates to exactly `size` bytes and ends there.
bool inflatesTo(const uint8_t* data, size_t packed, size_t size)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<uint8_t> out(size + 1);  // one byte more: a stream that goes on past the size is caught
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(packed);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    return whole;
}

}  // namespace

std::string zipArchiveFault(const uint8_t* data, size_t size, size_t maxUnpacked)
{
    if (size < kEndRecordBytes)
        return "a zip archive of " + std::to_string(size) + " bytes is too short to be one";
    size_t end = size - kEndRecordBytes;
    const size_t first = end > kLongestComment ? end - kLongestComment : 0;
    while (le32(data + end) != kEndRecord) {
        if (end == first)
            return "the zip archive has no end record";
        --end;
    }
    const uint16_t files = le16(data + end + 10);
    const uint32_t directorySize = le32(data + end + 12);
    const uint32_t directory = le32(data + end + 16);
    if (directory > end || directorySize > end - directory)
        return "the zip archive's directory lies outside it";
    if (files == 0)
        return "the zip archive holds no file";
    const size_t directoryEnd = size_t(directory) + directorySize;
    size_t at = directory;
    for (uint16_t i = 0; i < files; ++i) {
        if (at > directoryEnd || directoryEnd - at < kCentralHeaderBytes || le32(data + at) != kCentralHeader)
            return "the zip archive's directory is cut short";
        const uint8_t* central = data + at;
        const uint16_t method = le16(central + 10);
        const uint32_t packed = le32(central + 20);
        const uint32_t unpacked = le32(central + 24);
        const size_t headerBytes = kCentralHeaderBytes + le16(central + 28) + le16(central + 30) + le16(central + 32);
        const uint32_t local = le32(central + 42);
        if (headerBytes > directoryEnd - at)
            return "the zip archive's directory is cut short";
        if (local > size || size - local < kLocalHeaderBytes || le32(data + local) != kLocalHeader)
            return "a file's header lies outside the zip archive";
        const uint8_t* header = data + local;
        const size_t start = local + kLocalHeaderBytes + le16(header + 26) + le16(header + 28);
        if (start > size || packed > size - start)
            return "a file of the zip archive runs past its end";
        if (!(le16(header + 6) & kSizesAfterData) && (le32(header + 18) != packed || le32(header + 22) != unpacked))
            return "the zip archive's headers disagree on the size of a file";
        if (unpacked > maxUnpacked)
            return "a file of the zip archive unpacks to " + std::to_string(unpacked) + " bytes";
        if (method == kStored ? packed != unpacked
                              : method != kDeflated || !inflatesTo(data + start, packed, unpacked))
            return method == kStored || method == kDeflated
                       ? "a file of the zip archive does not unpack to the size its headers give"
                       : "a file of the zip archive is packed by method " + std::to_string(method) +
                             ", not stored or deflated";
        at += headerBytes;
    }
    return std::string();
}

bool parseLocalUrl(const std::string& url, std::string& fileName, uint64_t& address, uint64_t& length)
{
    static const char kScheme[] = "local:";
    const size_t schemeBytes = sizeof kScheme - 1;
    if (url.size() < schemeBytes || strncasecmp(url.c_str(), kScheme, schemeBytes) != 0)
        return false;
    const size_t firstSemicolon = url.find(';', schemeBytes);
    const size_t secondSemicolon = firstSemicolon == std::string::npos ? std::string::npos : url.find(';', firstSemicolon + 1);
    if (secondSemicolon == std::string::npos)
        return false;
    fileName = url.substr(schemeBytes, firstSemicolon - schemeBytes);
    const std::string addressText = url.substr(firstSemicolon + 1, secondSemicolon - firstSemicolon - 1);
    const std::string lengthText = url.substr(secondSemicolon + 1);
    char* stop = nullptr;
    address = std::strtoull(addressText.c_str(), &stop, 16);
    if (addressText.empty() || *stop != '\0')
        return false;
    length = std::strtoull(lengthText.c_str(), &stop, 16);
    // The length may be followed by a query ("?SchemaVersion=...").
    return !lengthText.empty() && (*stop == '\0' || *stop == '?');
}

}  // namespace aravis
}  // namespace wox
