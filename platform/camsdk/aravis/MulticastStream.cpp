#include "MulticastStream.h"

#include "ChunkReader.h"
#include "SdkLog.h"

#include <arv.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wox {
namespace aravis {

// The buffers of a stream: made when it starts, and again, as frames need them, when the
// camera's frames grow. A frame holds its buffer until the handle is done with it, and gives
// it back then, also after the stream stopped; a buffer of an earlier size goes.
struct FramePoolBlock {
    std::vector<uint8_t> bytes;
    uint64_t generation = 0;  // of the payload it was made for; 0: no buffer of the pool's
};

class FramePool
{
public:
    using Block = FramePoolBlock;
    using Buffer = std::unique_ptr<Block>;

    explicit FramePool(size_t payload) : m_payload(payload) {}

    // Makes `count` more buffers now, touched so that the receiving thread never stops on a
    // fresh page while the camera's packets arrive.
    void add(unsigned count)
    {
        size_t payload = 0;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_count += count;
            payload = m_payload;
            generation = m_generation;
        }
        std::vector<Buffer> made;
        for (unsigned i = 0; i < count; ++i)
            made.push_back(Buffer(new Block{std::vector<uint8_t>(payload), generation}));  // zeroed
        std::lock_guard<std::mutex> lock(m_lock);
        for (Buffer& b : made) {
            if (b->generation == m_generation) {
                ++m_live;
                m_free.push_back(std::move(b));
            }
        }
    }

    // A free buffer, else a new one while fewer than the stream's count live; null when every
    // one is in use.
    Buffer take()
    {
        size_t payload = 0;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_free.empty()) {
                Buffer b = std::move(m_free.back());
                m_free.pop_back();
                return b;
            }
            if (m_live >= m_count)
                return nullptr;
            ++m_live;
            payload = m_payload;
            generation = m_generation;
        }
        return Buffer(new Block{std::vector<uint8_t>(payload), generation});
    }

    void giveBack(Buffer buffer)
    {
        if (!buffer)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        if (buffer->generation == m_generation)
            m_free.push_back(std::move(buffer));
    }

    // The buffer leaves the pool (it grows past the pool's payload): another is made in its place.
    void release(Block& buffer)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (buffer.generation == m_generation && m_live > 0)
            --m_live;
        buffer.generation = 0;
    }

    // From now on buffers hold `payload` bytes; those of the earlier size go as they come back.
    void resize(size_t payload)
    {
        std::vector<Buffer> old;
        std::lock_guard<std::mutex> lock(m_lock);
        m_payload = payload;
        ++m_generation;
        m_live = 0;
        old.swap(m_free);
    }

private:
    std::mutex m_lock;  // protects the fields below
    size_t m_payload;
    uint64_t m_generation = 1;
    unsigned m_count = 0;  // buffers the stream keeps
    unsigned m_live = 0;   // of the current size, free or held by a frame
    std::vector<Buffer> m_free;
};

namespace {

using Clock = std::chrono::steady_clock;

// Blocks put together at once: the newest, the one before it still waiting for a late
// packet, and room for a stray block id among them.
constexpr size_t kOpenFrames = 4;
// A block nothing came for this long is decided on.
constexpr auto kFrameTimeout = std::chrono::milliseconds(250);
// How often the receiving thread looks at its open blocks when nothing arrives.
constexpr int kIdleMs = 50;
// The smallest data a data packet carries, for the packet ids a block may have when the
// stream's packet size is unknown.
constexpr uint32_t kSmallestStride = 512;
// What a stream packet carries besides its GVSP header: IP and UDP headers.
constexpr uint32_t kIpUdpHeaders = 20 + 8;
constexpr uint32_t kStandardHeader = 8;
constexpr uint32_t kExtendedHeader = 20;
// A block id this many frames past the newest is no step of the camera's stream.
constexpr int64_t kLargestStep = 1024;
constexpr size_t kDatagramBytes = 65536;
// What chunks may add to a frame past its image, as a frame that grows tells its size only
// by its packets.
constexpr size_t kChunkRoom = size_t(1) << 20;

enum PacketFormat : uint8_t { kLeader = 1, kTrailer = 2, kData = 3 };

uint16_t be16(const uint8_t* p)
{
    return uint16_t(uint16_t(p[0]) << 8 | p[1]);
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t be64(const uint8_t* p)
{
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}

bool isImage(uint16_t payloadType)
{
    return (payloadType & 0x3FFF) == 1;  // an image, alone or with chunks after it
}

bool isChunkData(uint16_t payloadType)
{
    return (payloadType & 0x3FFF) == 4;
}

// The payload type's flag of chunks after the payload (an image's).
constexpr uint16_t kChunksAppended = 0x4000;

bool carriesChunks(uint16_t payloadType)
{
    return (payloadType & kChunksAppended) != 0 || isChunkData(payloadType);
}

class MulticastFrame : public Frame
{
public:
    MulticastFrame(const GrabFrameInfo& info, std::shared_ptr<FramePool> pool, FramePool::Buffer buffer)
        : m_info(info), m_pool(std::move(pool)), m_buffer(std::move(buffer))
    {
    }
    ~MulticastFrame() override { m_pool->giveBack(std::move(m_buffer)); }
    const GrabFrameInfo& info() const override { return m_info; }
    void render(unsigned char* dst) const override { std::memcpy(dst, m_buffer->bytes.data(), m_info.nFrameLen); }

private:
    GrabFrameInfo m_info;
    std::shared_ptr<FramePool> m_pool;
    FramePool::Buffer m_buffer;
};

std::string dotted(uint32_t ip)
{
    return std::to_string(ip >> 24) + '.' + std::to_string((ip >> 16) & 0xFF) + '.' + std::to_string((ip >> 8) & 0xFF) +
           '.' + std::to_string(ip & 0xFF);
}

}  // namespace

std::unique_ptr<MulticastStream> MulticastStream::start(const MulticastSettings& settings, Receiver* receiver,
                                                        int& status)
{
    const StreamSettings& s = settings.stream;
    status = static_cast<int>(WOX_E_RESOURCE);
    if (s.payload == 0 || (settings.group >> 28) != 0xE || settings.port == 0) {
        status = static_cast<int>(WOX_E_PARAMETER);
        return nullptr;
    }
    const unsigned buffers = streamBufferCount(s.buffers, s.payload, s.frameRate);
    // A PayloadSize past what this computer holds (a broken formula, a misread register) is
    // refused here rather than ending the program in the allocator.
    if (buffers > buffersInMemory(s.payload)) {
        sdkLog("Real camera %s: no multicast stream for a PayloadSize of %zu bytes: its %u buffers would take more "
               "than half of this computer's %zu bytes of memory (status 0x%08x)",
               s.camera.c_str(), s.payload, buffers, physicalMemory(), unsigned(WOX_E_RESOURCE));
        status = static_cast<int>(WOX_E_RESOURCE);
        return nullptr;
    }
    std::unique_ptr<MulticastStream> run(new MulticastStream);
    run->m_receiver = receiver;
    run->m_payload = s.payload;
    run->m_packetSize = s.packetSize;
    run->m_tickFrequency = s.tickFrequency;
    run->m_frameRate = s.frameRate;
    run->m_camera = s.camera;
    run->m_group = settings.group;
    run->m_cameraIp = settings.cameraIp;
    run->m_streamSourceIp = settings.streamSourceIp;
    run->m_port = settings.port;
    run->m_geometry = s.geometry;
    run->m_throwAbnormal = s.throwAbnormal;
    if (!settings.description.empty()) {
        std::string why;
        run->m_chunks = ChunkReader::make(settings.description, &why);
        if (!why.empty())
            sdkLog("Real camera %s: the chunks of its multicast frames are not read: %s", s.camera.c_str(),
                   why.c_str());
    }

    // Every data packet but a block's last carries the packet size less the headers; the
    // header is the standard one unless the packets say otherwise.
    if (s.packetSize > kIpUdpHeaders + kExtendedHeader)
        run->m_stride = s.packetSize - kIpUdpHeaders - kStandardHeader;
    const uint32_t smallest =
        run->m_stride > 0 ? std::min(run->m_stride, s.packetSize - kIpUdpHeaders - kExtendedHeader) : kSmallestStride;
    run->m_smallestStride = std::max<uint32_t>(1, smallest);
    run->m_open.resize(kOpenFrames);
    for (OpenFrame& f : run->m_open)
        f.seen.assign(run->packetIdsFor(s.payload), 0);

    run->m_pool = std::make_shared<FramePool>(s.payload);
    run->m_pool->add(buffers);
    run->m_bufferCount = buffers;

    const auto fail = [&](const char* what) {
        sdkLog("Real camera %s: the multicast stream of group %s port %u cannot be received: %s: %s (status 0x%08x)",
               s.camera.c_str(), dotted(settings.group).c_str(), unsigned(settings.port), what, std::strerror(errno),
               unsigned(WOX_E_RESOURCE));
        return nullptr;
    };
    run->m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (run->m_socket < 0)
        return fail("no socket");
    // Every handle and program that receives the group binds the same port.
    const int one = 1;
    if (::setsockopt(run->m_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return fail("the port cannot be shared");
    const int bytes = int(std::min<size_t>(socketBufferBytes(s.payload, s.frameRate), 0x7FFFFFFF));
    ::setsockopt(run->m_socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);  // the kernel caps it
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(settings.port);
    // Bound to the group: datagrams to the port for anything else are not ours.
    address.sin_addr.s_addr = htonl(settings.group);
    if (::bind(run->m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail("the port is taken");
    ip_mreq membership;
    std::memset(&membership, 0, sizeof membership);
    membership.imr_multiaddr.s_addr = htonl(settings.group);
    membership.imr_interface.s_addr = htonl(settings.adapterIp);
    if (::setsockopt(run->m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        return fail("the group cannot be joined on the camera's adapter");
    run->m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (run->m_wake < 0)
        return fail("no event");
    run->m_thread = std::thread([r = run.get()] { r->run(); });
    status = WOX_OK;
    return run;
}

MulticastStream::~MulticastStream()
{
    stop();
    if (m_socket >= 0)
        ::close(m_socket);  // leaves the group
    if (m_wake >= 0)
        ::close(m_wake);
}

void MulticastStream::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped)
            return;
        m_stopped = true;
    }
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    // Blocks still open are never handed over: their buffers go back.
    for (OpenFrame& f : m_open) {
        m_pool->giveBack(std::move(f.buffer));
        f.used = false;
    }
}

void MulticastStream::setBufferCount(unsigned buffers)
{
    const unsigned wanted =
        unsigned(std::min<size_t>(streamBufferCount(buffers, m_payload, m_frameRate), buffersInMemory(m_payload)));
    unsigned more = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped || wanted <= m_bufferCount)
            return;
        more = wanted - m_bufferCount;
        m_bufferCount = wanted;
    }
    m_pool->add(more);
}

WOX_MATCH_INFO_NET_DETECT MulticastStream::statistics() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    WOX_MATCH_INFO_NET_DETECT s{};
    s.nReceiveDataSize = static_cast<int64_t>(m_bytes);
    s.nNetRecvFrameCount = static_cast<uint32_t>(m_delivered);
    // Every number up to the newest decided on was sent; what did not reach the handle is lost.
    s.nLostFrameCount = static_cast<uint32_t>(m_sent > m_delivered ? m_sent - m_delivered : 0);
    s.nLostPacketCount = static_cast<int64_t>(m_lostPackets);
    return s;
}

void MulticastStream::run()
{
    // Packets wait in the socket while this thread does not run: it runs before normal programs
    // where the system allows it, as Aravis's receiving thread does.
    raiseReceivingThread();
    std::vector<uint8_t> datagram(kDatagramBytes);
    pollfd fds[2];
    fds[0] = pollfd{m_socket, POLLIN, 0};
    fds[1] = pollfd{m_wake, POLLIN, 0};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        const int ready = ::poll(fds, 2, kIdleMs);
        if (ready < 0 && errno != EINTR) {
            sdkLog("Real camera %s: the multicast stream stops receiving: %s", m_camera.c_str(), std::strerror(errno));
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN) {
            // What waits, a socket's worth at most, before the open blocks are looked at.
            for (int i = 0; i < 1024; ++i) {
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                const ssize_t n = ::recvfrom(m_socket, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_TRUNC,
                                             reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (n < 0)
                    break;
                const uint32_t sender = ntohl(from.sin_addr.s_addr);
                if (m_cameraIp != 0 && sender != m_cameraIp && (m_streamSourceIp == 0 || sender != m_streamSourceIp)) {
                    if (!m_saidStranger) {
                        m_saidStranger = true;
                        char text[INET_ADDRSTRLEN] = {};
                        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                        sdkLog("Real camera %s: packets %s sends to the multicast group are not the camera's: "
                               "ignored",
                               m_camera.c_str(), text);
                    }
                    continue;
                }
                // A datagram longer than any stream packet is no packet of the camera's.
                if (size_t(n) <= datagram.size())
                    takePacket(datagram.data(), size_t(n), Clock::now());
            }
        }
        decideDue(Clock::now(), false);
    }
}

MulticastStream::OpenFrame* MulticastStream::frameFor(uint64_t blockId, Clock::time_point now, bool leader)
{
    for (OpenFrame& f : m_open) {
        if (f.used && f.blockId == blockId)
            return &f;
    }
    // A stream joined in the middle of a block begins with the next block's leader.
    if (m_numbering.newest() == 0 && !leader)
        return nullptr;
    const int64_t step = m_numbering.stepTo(blockId);
    uint64_t number = 0;
    if (step > 0 && step <= kLargestStep) {
        number = m_numbering.numberOf(blockId);
        // The blocks stepped over never came at all: each lost a frame's packets.
        if (step > 1 && number > uint64_t(step)) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lostPackets += uint64_t(step - 1) * packetsPerFrame();
        }
    } else if (leader && std::find(m_recent.begin(), m_recent.end(), blockId) == m_recent.end()) {
        // A block id the stream did not come to by steps, with its leader: the camera began
        // anew (another acquisition, which a monitor does not see start). It is the next frame.
        number = m_numbering.restartAt(blockId);
    } else {
        return nullptr;  // late, a copy, or a stray id: nothing of a frame to come
    }
    OpenFrame* slot = nullptr;
    for (OpenFrame& f : m_open) {
        if (!f.used) {
            slot = &f;
            break;
        }
    }
    if (slot == nullptr) {
        // The oldest open block gives way.
        slot = &*std::min_element(m_open.begin(), m_open.end(),
                                  [](const OpenFrame& a, const OpenFrame& b) { return a.number < b.number; });
        decide(*slot);
    }
    std::vector<uint8_t> seen(std::move(slot->seen));
    // The packet ids of the stream's payload; a slot that held a grown frame keeps its room.
    seen.resize(std::max(seen.size(), packetIdsFor(m_payload)));
    std::fill(seen.begin(), seen.end(), uint8_t(0));
    *slot = OpenFrame();
    slot->seen = std::move(seen);
    slot->used = true;
    slot->blockId = blockId;
    slot->number = number;
    slot->buffer = m_pool->take();
    slot->lastPacket = now;
    return slot;
}

void MulticastStream::takePacket(const uint8_t* data, size_t size, Clock::time_point now)
{
    // Too short for its header, an unknown kind, block id 0: no packet of a frame. A frame
    // that needed it misses it, and counts it.
    if (size < kStandardHeader)
        return;
    const bool extended = (data[4] & 0x80) != 0;
    const uint8_t format = data[4] & 0x0F;
    if (extended && size < kExtendedHeader)
        return;
    const uint64_t blockId = extended ? be64(data + 8) : be16(data + 2);
    const uint32_t packetId = extended ? be32(data + 16) : (be32(data + 4) & 0xFFFFFF);
    if (blockId == 0 || (format != kLeader && format != kTrailer && format != kData))
        return;
    const uint8_t* body = data + (extended ? kExtendedHeader : kStandardHeader);
    const size_t bodySize = size - (extended ? kExtendedHeader : kStandardHeader);
    OpenFrame* f = frameFor(blockId, now, format == kLeader && packetId == 0);
    if (f == nullptr)
        return;
    f->lastPacket = now;
    // A packet that cannot be one of the block's spoils it, and leaves its id to the real one.
    const bool dataOk = format != kData || packetId != 0;
    if (!roomForPacket(*f, packetId)) {
        f->damaged = true;
        if (format != kLeader)
            pastChunkRoom(*f, uint64_t(packetId) * m_smallestStride);
        return;
    }
    if ((format == kLeader && (packetId != 0 || bodySize < 12)) || (format == kTrailer && packetId == 0) || !dataOk) {
        f->damaged = true;
        return;
    }
    uint64_t offset = 0;
    if (format == kData) {
        // Without a packet size the first data packet tells the stream's; the extended
        // header leaves less room in a packet of the same size.
        if (m_stride == 0 && bodySize > 0)
            m_stride = uint32_t(std::min<size_t>(bodySize, kDatagramBytes));
        const uint32_t stride = extended && m_packetSize > kIpUdpHeaders + kExtendedHeader
                                    ? m_packetSize - kIpUdpHeaders - kExtendedHeader
                                    : m_stride;
        offset = uint64_t(packetId - 1) * stride;
        if (bodySize > stride || !roomForData(*f, offset + bodySize)) {
            f->damaged = true;  // more than the packet or the frame holds
            if (bodySize <= stride)
                pastChunkRoom(*f, offset + bodySize);
            return;
        }
    }
    if (f->seen[packetId])
        return;  // a copy
    f->seen[packetId] = 1;
    ++f->packetsCame;
    f->highestId = std::max(f->highestId, packetId);
    switch (format) {
    case kLeader:
        f->leader = true;
        f->payloadType = be16(body + 2);
        f->timestamp = be64(body + 4);
        f->hostMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
        if (isImage(f->payloadType) && bodySize >= 24) {
            f->pixelFormat = be32(body + 12);
            f->width = be32(body + 16);
            f->height = be32(body + 20);
        }
        mayGrow(*f);
        break;
    case kTrailer:
        f->trailer = true;
        f->trailerId = packetId;
        break;
    default:
        f->dataBytes += bodySize;
        f->extent = std::max<uint64_t>(f->extent, offset + bodySize);
        if (f->buffer)
            std::memcpy(f->buffer->bytes.data() + offset, body, bodySize);
        break;
    }
    if (f->leader && f->trailer && f->packetsCame == f->trailerId + 1) {
        // Every packet of the block came: the blocks it leaves behind go first.
        decideDue(now, false);
        decide(*f);
    }
}

void MulticastStream::decideDue(Clock::time_point now, bool all)
{
    uint64_t newest = 0;
    for (const OpenFrame& f : m_open) {
        if (f.used)
            newest = std::max(newest, f.number);
    }
    std::vector<OpenFrame*> due;
    for (OpenFrame& f : m_open) {
        if (!f.used)
            continue;
        // Behind a newer block, a block with its trailer gets no more packets, nor one two
        // blocks behind; a block nothing came for a while neither.
        const bool behind = (f.trailer && newest > f.number) || newest >= f.number + 2;
        if (all || behind || now - f.lastPacket >= kFrameTimeout)
            due.push_back(&f);
    }
    std::sort(due.begin(), due.end(), [](const OpenFrame* a, const OpenFrame* b) { return a->number < b->number; });
    for (OpenFrame* f : due)
        decide(*f);
}

size_t MulticastStream::packetIdsFor(size_t bytes) const
{
    // A leader, the data packets, a trailer, and a spare.
    return bytes / m_smallestStride + 4;
}

void MulticastStream::mayGrow(OpenFrame& f)
{
    const bool chunks = carriesChunks(f.payloadType);
    if (!isImage(f.payloadType) && !chunks)
        return;
    // An image bigger than the buffers, or chunks that may be: the frame may grow to the
    // image its leader tells, and what chunks add; nothing else the camera sends grows.
    const size_t image = isImage(f.payloadType) ? imageBytes(f.width, f.height, f.pixelFormat) : 0;
    const size_t limit = std::max<size_t>(m_payload, image) + (chunks ? kChunkRoom : 0);
    if (limit <= m_payload)
        return;
    unsigned buffers = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        buffers = m_bufferCount;
    }
    // Frames no computer holds (a leader of a broken camera, or of no camera at all) are lost.
    if (buffersInMemory(limit) < buffers) {
        if (!m_saidTooLarge)
            sdkLog("Real camera %s: multicast frames of %zu bytes are not received: their %u buffers would take more "
                   "than half of this computer's %zu bytes of memory",
                   m_camera.c_str(), limit, buffers, physicalMemory());
        m_saidTooLarge = true;
        return;
    }
    f.growable = true;
    f.limit = limit;
}

void MulticastStream::pastChunkRoom(const OpenFrame& f, uint64_t end)
{
    if (m_saidPastChunkRoom || !f.leader || !carriesChunks(f.payloadType) || end <= f.limit || !f.growable)
        return;
    m_saidPastChunkRoom = true;
    const size_t image = isImage(f.payloadType) ? imageBytes(f.width, f.height, f.pixelFormat) : 0;
    // The frame tells its size by its packets alone, and a receiver cannot hold any size a
    // packet names: more than this would be a buffer a hostile packet makes as large as it likes.
    sdkLog("Real camera %s: a multicast frame carries chunk data more than %zu bytes past its image (%zu bytes) and "
           "past the stream's PayloadSize (%zu bytes), the most a frame may grow to: the frame is lost, as is every "
           "such frame of this stream (said once)",
           m_camera.c_str(), kChunkRoom, image, m_payload.load());
}

bool MulticastStream::roomForPacket(OpenFrame& f, uint32_t packetId)
{
    if (packetId < f.seen.size())
        return true;
    if (!f.growable)
        return false;
    const size_t ids = packetIdsFor(f.limit);
    if (packetId >= ids)
        return false;
    f.seen.resize(ids, 0);
    return true;
}

bool MulticastStream::roomForData(OpenFrame& f, uint64_t end)
{
    if (!f.buffer)
        return end <= std::max<uint64_t>(m_payload, f.growable ? f.limit : 0);
    if (end <= f.buffer->bytes.size())
        return true;
    if (!f.growable || end > f.limit)
        return false;
    // The frame's buffer becomes its own, of the most the frame may hold; what came is kept.
    m_pool->release(*f.buffer);
    f.buffer->bytes.resize(f.limit);
    return true;
}

void MulticastStream::follow(size_t payload)
{
    sdkLog("Real camera %s: its multicast frames grew to %zu bytes, past the %zu of the stream's buffers: the "
           "stream follows them",
           m_camera.c_str(), payload, m_payload.load());
    m_payload = payload;
    m_pool->resize(payload);
    const int bytes = int(std::min<size_t>(socketBufferBytes(payload, m_frameRate), 0x7FFFFFFF));
    ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

uint32_t MulticastStream::packetsPerFrame() const
{
    if (m_wholePackets > 0)
        return m_wholePackets;
    if (m_stride == 0)
        return 0;
    const size_t bytes = imageBytes(m_geometry.width, m_geometry.height, m_geometry.pixelFormat);
    const size_t data = bytes > 0 ? bytes : m_payload.load();
    return uint32_t(2 + (data + m_stride - 1) / m_stride);
}

void MulticastStream::decide(OpenFrame& f)
{
    if (!f.used)
        return;
    f.used = false;
    m_recent[m_recentNext] = f.blockId;
    m_recentNext = (m_recentNext + 1) % m_recent.size();
    const bool whole = f.leader && f.trailer && !f.damaged && f.packetsCame == f.trailerId + 1;
    uint64_t expected = f.trailer ? uint64_t(f.trailerId) + 1 : std::max<uint64_t>(f.highestId + 2, packetsPerFrame());
    uint64_t lost = expected > f.packetsCame ? expected - f.packetsCame : 0;

    // The geometry: the leader's, else (chunk data alone, or the leader lost) the stream's.
    uint32_t width = f.width, height = f.height, format = f.pixelFormat;
    if (!(f.leader && isImage(f.payloadType)) || width == 0 || height == 0) {
        width = m_geometry.width;
        height = m_geometry.height;
        format = m_geometry.pixelFormat;
    }
    const size_t size = imageBytes(width, height, format);
    // A whole frame whose data ends before the image its leader tells holds no picture of it:
    // the rest of its buffer is an older frame's.
    const bool fits = f.buffer && size > 0 && size <= f.buffer->bytes.size() &&
                      (isImage(f.payloadType) || isChunkData(f.payloadType) || !f.leader) &&
                      !(whole && f.leader && isImage(f.payloadType) && f.extent < size);
    if (whole && fits && isImage(f.payloadType)) {
        m_geometry = StreamGeometry{width, height, format};
        m_wholePackets = f.trailerId + 1;
    }
    // A whole frame past the buffers: the camera's payload grew (another size, format or
    // chunks, set by its controller); the frames after it find buffers of its size.
    if (whole && fits && f.extent > m_payload)
        follow(size_t(f.extent));
    // A packet that could not be taken, or a block whose packets make no image, lost one.
    if ((!whole || !fits) && lost == 0)
        lost = 1;
    const bool deliver = fits && (whole || !m_throwAbnormal);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sent = std::max(m_sent, f.number);
        m_lostPackets += lost;
        m_bytes += f.dataBytes;
        if (deliver)
            ++m_delivered;
    }
    if (!deliver) {
        m_pool->giveBack(std::move(f.buffer));
        return;
    }
    // The camera's ticks, in nanoseconds as Aravis tells them.
    uint64_t stamp = f.timestamp;
    if (m_tickFrequency > 0 && m_tickFrequency != 1000000000ull)
        stamp = uint64_t((unsigned __int128)stamp * 1000000000u / m_tickFrequency);
    GrabFrameInfo info = frameRecord(width, height, format, f.number, stamp, f.hostMs, size,
                                     whole ? 0u : static_cast<uint32_t>(std::min<uint64_t>(lost, 0xFFFFFFFFu)));
    // The chunks of a whole frame that carries them, as Aravis reads those of a unicast one.
    if (whole && carriesChunks(f.payloadType) && m_chunks)
        m_chunks->fill(f.buffer->bytes.data(), size_t(f.extent), m_tickFrequency, info);
    m_receiver->pushFrame(std::make_shared<const MulticastFrame>(info, m_pool, std::move(f.buffer)));
}

}  // namespace aravis
}  // namespace wox
