/*
 * Reads the chunk values of a frame through the camera's own GenICam description. Once per camera
 * description, make() has the XML rewritten so that each chunk port becomes an address range of
 * one register space, and loads a node map over it. For each frame, fill() indexes the chunks,
 * lets fillChunkFields() read features through the node map, and drops the frame again. The order
 * of the id list ties the two halves together: it gives the ranges in the XML and resolves them in
 * readRegisters().
 */
#include "ChunkReader.h"

#include "AravisStream.h"
#include "GenicamNodeMap.h"

#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstring>

namespace wox {
namespace aravis {

namespace {

// The chunks a frame carries at most: more is no camera's frame.
constexpr size_t kMostChunks = 1024;
// The low kPortShift bits of an address are the offset within a chunk; the bits above are the
// port's place, counted from 1.
constexpr uint64_t kOffsetMask = (uint64_t(1) << ChunkReader::kPortShift) - 1;

uint32_t be32(const uint8_t* p)
{
    // Each byte is widened before its shift, since 0x80 or more shifted by 24 as a signed int
    // would overflow. The bytes 00 00 01 00 give 256.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

// The chunks of the frame being read, as the node map's register space.
class ChunkReader::Chunks : public genicam::RegisterSpace
{
public:
    // Where a chunk's data lies from the start of the frame; `size` leaves out the 8 trailing
    // bytes that hold id and length.
    struct Chunk {
        uint32_t id = 0;
        size_t offset = 0, size = 0;
    };

    explicit Chunks(std::vector<uint32_t> ids) : m_ids(std::move(ids)) {}

    // Walks the chunks from the frame's end back, as the camera appended them; false when
    // they do not add up (no chunk ends the data, or one is longer than what precedes it).
    bool take(const uint8_t* data, size_t size)
    {
        // The frame is borrowed, not copied: it must stay valid until clear() or the next take().
        m_data = data;
        m_chunks.clear();
        size_t end = size;
        while (end >= 8 && m_chunks.size() < kMostChunks) {
            const uint32_t id = be32(data + end - 8);
            const uint32_t length = be32(data + end - 4);
            if (length > end - 8)
                break;
            // With 112 bytes and a last length of 4, the data starts at 112 - 8 - 4 = 100 and
            // `end` becomes 100; a length of 92 there gives offset 0 and ends the walk.
            m_chunks.push_back(Chunk{id, end - 8 - length, length});
            end -= 8 + size_t(length);
            if (length == 0)
                break;
        }
        return !m_chunks.empty();
    }

    void clear()
    {
        m_data = nullptr;
        m_chunks.clear();
    }

    bool readRegisters(uint64_t address, uint32_t size, void* buffer) override
    {
        const uint64_t port = address >> kPortShift;
        const uint64_t offset = address & kOffsetMask;
        // Registers of the camera itself are not read while a frame is: no value.
        if (m_data == nullptr || port == 0 || port > m_ids.size())
            return false;
        const uint32_t id = m_ids[size_t(port - 1)];
        // The list runs from the frame's end, so of two chunks with the same id the later one in
        // the frame is read.
        for (const Chunk& c : m_chunks) {
            if (c.id != id)
                continue;
            // The offset is tested first so that the subtraction cannot wrap. In a chunk of 8
            // bytes, 8 bytes at offset 4 are refused, as only 4 remain.
            if (offset > c.size || size > c.size - offset)
                return false;
            std::memcpy(buffer, m_data + c.offset + offset, size);
            return true;
        }
        return false;
    }

    bool writeRegisters(uint64_t, uint32_t, const void*) override { return false; }

private:
    const std::vector<uint32_t> m_ids;  // the chunk id of each port's range, by its place
    const uint8_t* m_data = nullptr;
    std::vector<Chunk> m_chunks;
};

ChunkReader::ChunkReader() = default;
ChunkReader::~ChunkReader() = default;

// Works in two passes: the first collects the ports and their ids, the second copies the XML with
// the ports' ranges added. Returns an empty string and no ids when the XML is malformed or no port
// has a chunk id.
std::string ChunkReader::plainChunkPorts(const std::string& description, std::vector<uint32_t>& chunkIds)
{
    chunkIds.clear();
    const QByteArray text = QByteArray::fromRawData(description.data(), int(description.size()));
    // The chunk ports and their ids.
    std::map<QString, uint32_t> ports;
    {
        QXmlStreamReader reader(text);
        QString port;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("Port")) {
                port = reader.attributes().value(QLatin1String("Name")).toString();
            } else if (reader.isEndElement() && reader.name() == QLatin1String("Port")) {
                port.clear();
            } else if (reader.isStartElement() && reader.name() == QLatin1String("ChunkID") && !port.isEmpty()) {
                bool ok = false;
                const uint32_t id = reader.readElementText().trimmed().toUInt(&ok, 16);
                // The first id of a port name counts. The limit on ports keeps the highest range
                // start within 64 bits when the place is shifted.
                if (ok && !ports.count(port) && ports.size() < (size_t(1) << (63 - kPortShift))) {
                    ports[port] = id;
                    chunkIds.push_back(id);
                }
            }
        }
        if (reader.hasError() || ports.empty()) {
            chunkIds.clear();
            return std::string();
        }
    }
    std::map<QString, uint64_t> ranges;
    {
        uint64_t place = 0;
        for (uint32_t id : chunkIds) {
            ++place;
            for (const auto& p : ports) {
                // Ports with the same id share the range of its first place: ids 10, 20, 10 give
                // places 1, 2, 1, and place 3 stays unused.
                if (p.second == id && !ranges.count(p.first))
                    ranges[p.first] = place << kPortShift;
            }
        }
    }
    QByteArray out;
    QBuffer device(&out);
    device.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&device);
    QXmlStreamReader reader(text);
    // Names and namespace declarations as they are written: the writer makes up no prefixes.
    reader.setNamespaceProcessing(false);
    bool inPort = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (reader.isStartElement() && reader.name() == QLatin1String("Port"))
            inPort = true;
        else if (reader.isEndElement() && reader.name() == QLatin1String("Port"))
            inPort = false;
        if (reader.isStartElement() && inPort && reader.name() == QLatin1String("ChunkID")) {
            reader.skipCurrentElement();  // the port reads the device's registers now
            continue;
        }
        if (reader.isStartElement() && reader.name() == QLatin1String("pPort")) {
            const QString name = reader.qualifiedName().toString();
            // Reading the text also consumes the closing tag, so the whole element is written here
            // and the loop must not copy the token again.
            const QString port = reader.readElementText();
            writer.writeTextElement(name, port);
            auto range = ranges.find(port.trimmed());
            // A register's address is the sum of its addresses: the range of the port is one more.
            if (range != ranges.end())
                writer.writeTextElement(QStringLiteral("Address"),
                                        QStringLiteral("0x") + QString::number(range->second, 16));
            continue;
        }
        writer.writeCurrentToken(reader);
    }
    // A half-copied description is discarded together with its ids, so the caller never gets one
    // without the other.
    if (reader.hasError()) {
        chunkIds.clear();
        return std::string();
    }
    return std::string(out.constData(), size_t(out.size()));
}

std::unique_ptr<ChunkReader> ChunkReader::make(const std::string& description, std::string* why)
{
    if (why)
        why->clear();
    // The ids must reach Chunks in the order plainChunkPorts() left them, because a range's place
    // is an index into this list.
    std::vector<uint32_t> ids;
    const std::string plain = plainChunkPorts(description, ids);
    if (plain.empty())
        return nullptr;
    std::unique_ptr<ChunkReader> reader(new ChunkReader);
    reader->m_chunks = std::make_unique<Chunks>(ids);
    // The node map is given a bare pointer to the chunks, so they are created before it and must
    // stay in place while it is used.
    reader->m_map = genicam::GenicamNodeMap::load(plain, reader->m_chunks.get(), why);
    if (!reader->m_map)
        return nullptr;
    for (const std::string& name : chunkFeatureNames()) {
        if (reader->m_map->hasNode(name.c_str()))
            reader->m_described.push_back(name);
    }
    // A description with none of the known chunk features gives no reader, since fill() would have
    // nothing to read.
    if (reader->m_described.empty())
        return nullptr;
    return reader;
}

// Leaves `frame` untouched when no chunk is found. The chunk index is shared by all calls on a
// reader, so two frames must not be filled at the same time.
void ChunkReader::fill(const uint8_t* data, size_t size, uint64_t tickFrequency, GrabFrameInfo& frame)
{
    if (!m_chunks->take(data, size))
        return;
    auto described = [this](const char* name) {
        return std::find(m_described.begin(), m_described.end(), name) != m_described.end();
    };
    // A feature missing from the description is turned down before the node map is asked for it.
    const ChunkInteger integer = [&](const char* name, int64_t& value) {
        return described(name) && m_map->readInt(name, value);
    };
    const ChunkReal real = [&](const char* name, double& value) {
        return described(name) && m_map->readFloat(name, value);
    };
    fillChunkFields(frame, tickFrequency, integer, real);
    // Drops the pointer into the caller's buffer; from here readRegisters() fails until the next
    // frame is taken.
    m_chunks->clear();
}

}  // namespace aravis
}  // namespace wox
