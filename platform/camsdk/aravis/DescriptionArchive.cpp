/*
 * Walks a zip archive from its end record to its directory and on to each file's own header, and
 * unpacks the first file of an archive held in memory. The walk reads through an ArchiveSource, so
 * the same checks serve a buffer and a memory read piece by piece. zipArchiveFault() and
 * unpackFirstFile() wrap their buffer in such a source and run the walk first, because the offsets
 * and sizes it lists are what they then index the buffer with. isUnpackedFile() compares a text
 * with that list, while parseLocalUrl() stands apart and only splits a URL. Nothing is kept
 * between calls.
 */
#include "DescriptionArchive.h"

#include <zlib.h>

#include <algorithm>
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
// The fixed parts of the three records. Names, extra fields and comments follow them, with lengths
// that have to be read from the record itself.
constexpr size_t kLocalHeaderBytes = 30;
constexpr size_t kCentralHeaderBytes = 46;
constexpr size_t kEndRecordBytes = 22;
// The end record gives its comment's length in 16 bits, which bounds how far back the search for
// it must go.
constexpr size_t kLongestComment = 0xFFFF;
// The end of an archive read first: one 512-byte piece of a camera's memory, word-aligned.
constexpr uint64_t kFirstTail = 500;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kSizesAfterData = 0x0008;  // general purpose flag: the local header's sizes are 0

// Whether raw deflate data inflates to exactly `size` bytes and ends there; their CRC-32 in `crc`.
bool inflatesTo(const uint8_t* data, size_t packed, size_t size, uint32_t& crc)
{
    z_stream stream{};
    // Negative window bits tell zlib to expect raw deflate data, as zip archives store it, without
    // a zlib header or checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<uint8_t> out(size + 1);  // one byte more: a stream that goes on past the size is caught
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(packed);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    // With a size of 100 the buffer has 101 bytes: a stream of 101 ends but has the wrong total,
    // and one of 150 runs out of room before its end. Both fail.
    const bool whole = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    // The buffer starts zeroed, so this is defined after a failed inflate too, but the value means
    // something only when the result is true.
    crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), out.data(), static_cast<uInt>(size)));
    return whole;
}

// An archive whole in memory.
ArchiveSource inMemory(const uint8_t* data, size_t size)
{
    ArchiveSource source;
    source.size = size;
    // The source holds the pointer, not a copy, so the buffer must outlive it. The offset is
    // compared first so that the subtraction cannot wrap.
    source.read = [data, size](uint64_t offset, size_t length, std::vector<uint8_t>& out) {
        if (offset > size || length > size - offset)
            return false;
        out.assign(data + offset, data + offset + length);
        return true;
    };
    return source;
}

}  // namespace

std::string zipHeadersFault(const ArchiveSource& source, size_t maxUnpacked, std::vector<ArchiveFile>& files)
{
    files.clear();
    const uint64_t size = source.size;
    // From here on `size - kEndRecordBytes` cannot go below zero, and any tail read holds at least
    // one whole end record.
    if (size < kEndRecordBytes)
        return "a zip archive of " + std::to_string(size) + " bytes is too short to be one";
    // The end record is found from the end: within the last piece unless a long comment follows it.
    std::vector<uint8_t> tail;
    uint64_t tailStart = 0;
    // Reads the last `length` bytes and steps back from the last place an end record fits. For
    // 1000 bytes and a length of 500 the tail starts at 500 and the first candidate is 978. True
    // only means the bytes were read: `end` may have stopped at the tail's start without a match,
    // so the signature is tested again below.
    const auto findEnd = [&](uint64_t length, uint64_t& end) {
        tailStart = size - length;
        if (!source.read(tailStart, size_t(length), tail) || tail.size() < length)
            return false;
        end = size - kEndRecordBytes;
        while (little32(tail.data() + (end - tailStart)) != kEndRecord) {
            if (end == tailStart)
                break;
            --end;
        }
        return true;
    };
    uint64_t end = 0;
    const uint64_t firstTry = std::min<uint64_t>(size, kFirstTail);
    const uint64_t longest = std::min<uint64_t>(size, kEndRecordBytes + kLongestComment);
    if (!findEnd(firstTry, end))
        return std::string();
    // The long search, up to 65557 bytes, is made only when the short one found nothing and the
    // archive has more to read; through a camera it costs many round trips.
    if (little32(tail.data() + (end - tailStart)) != kEndRecord && longest > firstTry && !findEnd(longest, end))
        return std::string();
    if (little32(tail.data() + (end - tailStart)) != kEndRecord)
        return "the zip archive has no end record";
    const uint8_t* record = tail.data() + (end - tailStart);
    const uint16_t count = little16(record + 10);
    const uint32_t directorySize = little32(record + 12);
    const uint32_t directory = little32(record + 16);
    // The directory has to end at or before the end record. Testing its offset first keeps the
    // subtraction from wrapping.
    if (directory > end || directorySize > end - directory)
        return "the zip archive's directory lies outside it";
    if (count == 0)
        return "the zip archive holds no file";
    std::vector<uint8_t> listing;
    // A directory that lies wholly in the tail already read is copied from there, which saves a
    // read from the source.
    if (directory >= tailStart) {
        listing.assign(tail.begin() + long(directory - tailStart), tail.begin() + long(directory - tailStart + directorySize));
    } else if (!source.read(directory, directorySize, listing) || listing.size() < directorySize) {
        return std::string();
    }
    size_t at = 0;
    std::vector<uint8_t> header;
    for (uint16_t i = 0; i < count; ++i) {
        // `at` never passes `directorySize`, because each entry's full length is checked before it
        // is added, so this difference cannot wrap.
        if (directorySize - at < kCentralHeaderBytes || little32(listing.data() + at) != kCentralHeader)
            return "the zip archive's directory is cut short";
        const uint8_t* central = listing.data() + at;
        ArchiveFile file;
        file.method = little16(central + 10);
        file.crc = little32(central + 16);
        file.packed = little32(central + 20);
        file.unpacked = little32(central + 24);
        // An entry's length is its fixed part plus name, extra field and comment: a name of 8
        // bytes and nothing else gives 54.
        const size_t headerBytes = kCentralHeaderBytes + little16(central + 28) + little16(central + 30) + little16(central + 32);
        const uint32_t local = little32(central + 42);
        if (headerBytes > directorySize - at)
            return "the zip archive's directory is cut short";
        if (local > size || size - local < kLocalHeaderBytes)
            return "a file's header lies outside the zip archive";
        if (!source.read(local, kLocalHeaderBytes, header) || header.size() < kLocalHeaderBytes)
            return std::string();
        if (little32(header.data()) != kLocalHeader)
            return "a file's header lies outside the zip archive";
        // The data's start follows from the name and extra field lengths of the local header, not
        // the directory's, as the two extra fields may differ in length. A header at 0 with a name
        // of 8 bytes and no extra field puts the data at 38.
        file.start = local + kLocalHeaderBytes + little16(header.data() + 26) + little16(header.data() + 28);
        if (file.start > size || file.packed > size - file.start)
            return "a file of the zip archive runs past its end";
        // With the flag set the local header has no sizes to compare, and the directory's stand
        // alone.
        if (!(little16(header.data() + 6) & kSizesAfterData) &&
            (little32(header.data() + 18) != file.packed || little32(header.data() + 22) != file.unpacked))
            return "the zip archive's headers disagree on the size of a file";
        // Checked before anything is inflated, since the callers allocate this many bytes on the
        // word of the headers.
        if (file.unpacked > maxUnpacked)
            return "a file of the zip archive unpacks to " + std::to_string(file.unpacked) + " bytes";
        if (file.method != kStored && file.method != kDeflated)
            return "a file of the zip archive is packed by method " + std::to_string(file.method) +
                   ", not stored or deflated";
        if (file.method == kStored && file.packed != file.unpacked)
            return "a file of the zip archive does not unpack to the size its headers give";
        files.push_back(file);
        at += headerBytes;
    }
    return std::string();
}

std::string zipArchiveFault(const uint8_t* data, size_t size, size_t maxUnpacked)
{
    const ArchiveSource source = inMemory(data, size);
    std::vector<ArchiveFile> files;
    const std::string fault = zipHeadersFault(source, maxUnpacked, files);
    if (!fault.empty())
        return fault;
    for (const ArchiveFile& file : files) {
        uint32_t crc = 0;
        // The header walk has shown that `start` and `packed` stay inside the buffer, so the data
        // can be addressed directly.
        if (file.method == kDeflated && !inflatesTo(data + file.start, file.packed, file.unpacked, crc))
            return "a file of the zip archive does not unpack to the size its headers give";
        // Stored data is its own unpacked text; the walk has already required both sizes to be
        // equal.
        if (file.method == kStored)
            crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data + file.start, static_cast<uInt>(file.packed)));
        if (crc != file.crc)
            return "a file of the zip archive does not unpack to the text its headers give (its CRC-32 differs)";
    }
    return std::string();
}

bool unpackFirstFile(const uint8_t* data, size_t size, size_t maxUnpacked, std::string& text)
{
    text.clear();
    const ArchiveSource source = inMemory(data, size);
    std::vector<ArchiveFile> files;
    if (!zipHeadersFault(source, maxUnpacked, files).empty() || files.empty())
        return false;
    const ArchiveFile& file = files.front();
    if (file.method == kStored) {
        text.assign(reinterpret_cast<const char*>(data + file.start), file.packed);
        return true;
    }
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    // No spare byte is needed here: a stream longer than the size runs out of room before
    // Z_STREAM_END, and a shorter one fails on `total_out`.
    text.resize(file.unpacked);
    stream.next_in = const_cast<Bytef*>(data + file.start);
    stream.avail_in = static_cast<uInt>(file.packed);
    stream.next_out = reinterpret_cast<Bytef*>(&text[0]);
    stream.avail_out = static_cast<uInt>(text.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == file.unpacked;
    inflateEnd(&stream);
    // A partly inflated text is dropped, so the caller gets either the whole file or an empty
    // string.
    if (!whole)
        text.clear();
    return whole;
}

bool isUnpackedFile(const uint8_t* text, size_t size, const std::vector<ArchiveFile>& files)
{
    for (const ArchiveFile& file : files) {
        // The sizes are compared first, which spares the CRC-32 for other files and ensures that
        // `size` fits the 32 bits it is cast to.
        if (file.unpacked == size && crc32(crc32(0, nullptr, 0), text, static_cast<uInt>(size)) == file.crc)
            return true;
    }
    return false;
}

// "Local:cam.zip;1F00;2A0?SchemaVersion=1.1.0" gives the name "cam.zip", address 7936 and length
// 672. The outputs may already be changed when the result is false, so they count only when it is
// true.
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
    // An empty field would parse as 0 and a stray character would end the number early; both are
    // turned away.
    if (addressText.empty() || *stop != '\0')
        return false;
    length = std::strtoull(lengthText.c_str(), &stop, 16);
    // The length may be followed by a query ("?SchemaVersion=...").
    return !lengthText.empty() && (*stop == '\0' || *stop == '?');
}

}  // namespace aravis
}  // namespace wox
