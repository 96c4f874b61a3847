#include "AravisStream.h"

#include "SdkLog.h"
#include "ThreadOrder.h"

#include <arv.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/packet_diag.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

namespace wox {
namespace aravis {

namespace {

// Gives a buffer to Aravis. Aravis sets a frame's block id from its leader alone: a frame
// whose leader never came would carry the block id of the frame the buffer held before.
void pushBuffer(ArvStream* stream, ArvBuffer* buffer)
{
    arv_buffer_set_frame_id(buffer, 0);
    arv_stream_push_buffer(stream, buffer);
}

}  // namespace

// The stream a frame's buffer goes back to; after stop() buffers are simply released.
class BufferPool
{
public:
    explicit BufferPool(ArvStream* stream) : m_stream(stream) {}

    void giveBack(ArvBuffer* buffer)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stream)
            pushBuffer(m_stream, buffer);
        else
            g_object_unref(buffer);
    }

    void close()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stream = nullptr;
    }

private:
    std::mutex m_lock;  // protects m_stream
    ArvStream* m_stream;  // not owned
};

namespace {

constexpr unsigned kExtraBuffers = 3;  // in flight inside the stream while the queue is full
// The receiving thread and the caller may be held up for a while (another program's burst
// of work, a slow disk): the buffers hold this long a stream, the socket a quarter second.
constexpr double kBufferedSeconds = 0.1;
constexpr double kSocketSeconds = 0.25;
constexpr size_t kBufferMemory = size_t(512) << 20;  // bytes of buffers at most, past the queue's
constexpr size_t kSocketFloor = size_t(4) << 20;     // when the camera tells no frame rate
// What a GigE Vision stream packet carries besides its data: IP, UDP and GVSP headers.
constexpr uint32_t kPacketHeaders = 20 + 8 + 8;
// A frame waits for its packets asked again this many packet time-outs. Aravis looks at a
// frame's gaps when its receiving thread wakes: for a packet, or after a time-out without
// any, which every packet starts again (of any frame, a late copy of a resent one too). A
// request may so go out up to two time-outs after the frame's last packet, and its answer
// takes up to a time-out more; a wake-up past the retention before the answer is in gives
// the frame up. A camera slower to resend than the time-out still has a time-out of room.
constexpr unsigned kRetentionTimeouts = 4;
// Runs of whole frames in a row whose packets are trusted over the count a frame's bytes make.
constexpr size_t kPairsToTrust = 8;
// How long a stream's start waits for Aravis's packet socket to take the stream's packets.
constexpr std::chrono::milliseconds kFilterWait{2000};
// How long past its packet time-out a stop waits for Aravis to put out the frames it held;
// its receiving thread only misses that when held off the processor.
constexpr std::chrono::milliseconds kHeldFramesWait{3000};
// Aravis's packet time-out while a stop has it put out its frames: how often its receiving
// thread looks at them.
constexpr guint kHeldFramesPollUs = 1000;
// Frames decided on incomplete in a row, past which a stream whose frames brought their
// leaders and trailers alone is told to have packets too big for its path.
constexpr uint64_t kDataLessFrames = 8;

// Whether the stream announces its buffers. Set through its property: the stream's lock is
// then taken and released inside Aravis alone, where ThreadSanitizer follows neither, rather
// than released from a tail call that returns into our code as if we had released it.
void setEmitSignals(ArvStream* stream, bool emit)
{
    g_object_set(stream, "emit-signals", gboolean(emit ? TRUE : FALSE), nullptr);
}

// The default of an unsigned property of Aravis's class of `object`; 0 when it has none.
guint propertyDefault(gpointer object, const char* name)
{
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), name);
    return spec && G_IS_PARAM_SPEC_UINT(spec) ? G_PARAM_SPEC_UINT(spec)->default_value : 0;
}

// A frame that holds its Aravis buffer until the last handle lets go of it.
class ArvFrame : public Frame
{
public:
    ArvFrame(const GrabFrameInfo& info, std::shared_ptr<BufferPool> pool, ArvBuffer* buffer, const void* data)
        : m_info(info), m_pool(std::move(pool)), m_buffer(buffer), m_data(data)
    {
    }
    ~ArvFrame() override { m_pool->giveBack(m_buffer); }
    const GrabFrameInfo& info() const override { return m_info; }
    void render(unsigned char* dst) const override { std::memcpy(dst, m_data, m_info.nFrameLen); }

private:
    GrabFrameInfo m_info;
    std::shared_ptr<BufferPool> m_pool;
    ArvBuffer* m_buffer;
    const void* m_data;
};

int infoIndex(ArvStream* stream, const char* name)
{
    for (guint i = 0; i < arv_stream_get_n_infos(stream); ++i) {
        if (std::strcmp(arv_stream_get_info_name(stream, i), name) == 0)
            return int(i);
    }
    return -1;
}

guint64 info(ArvStream* stream, const char* name)
{
    const int i = infoIndex(stream, name);
    return i < 0 ? 0 : arv_stream_get_info_uint64(stream, guint(i));
}

// A complete buffer holds an image: alone, with chunks, or as its first part.
bool holdsImage(ArvBuffer* buffer)
{
    if (arv_buffer_get_n_parts(buffer) == 0 ||
        arv_buffer_get_part_data_type(buffer, 0) != ARV_BUFFER_PART_DATA_TYPE_2D_IMAGE)
        return false;
    const ArvBufferPayloadType type = arv_buffer_get_payload_type(buffer);
    return type == ARV_BUFFER_PAYLOAD_TYPE_IMAGE || type == ARV_BUFFER_PAYLOAD_TYPE_EXTENDED_CHUNK_DATA ||
           type == ARV_BUFFER_PAYLOAD_TYPE_CHUNK_DATA || type == ARV_BUFFER_PAYLOAD_TYPE_MULTIPART;
}

// The standard chunk features a frame record carries, by their place in this table.
enum ChunkField {
    kTimestamp,
    kGain,
    kExposure,
    kFrameId,
    kFrameCounter,
    kLines,
    kOffsetX,
    kOffsetY,
    kWidth,
    kHeight,
    kCounter
};
constexpr const char* kChunkNames[] = {"ChunkTimestamp",    "ChunkGain",          "ChunkExposureTime", "ChunkFrameID",
                                       "ChunkFrameCounter", "ChunkLineStatusAll", "ChunkOffsetX",      "ChunkOffsetY",
                                       "ChunkWidth",        "ChunkHeight",        "ChunkCounterValue"};

// The kernel's cap on a socket's receive buffer, in bytes; 0 when unknown.
size_t receiveBufferCap()
{
    std::ifstream file("/proc/sys/net/core/rmem_max");
    unsigned long long value = 0;
    return (file >> value) ? size_t(value) : 0;
}

// The first of this process's open files for which `found` holds; -1 when none does.
int ownFile(const std::function<bool(int)>& found)
{
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    int fd = -1;
    while (const dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && number != dirfd(fds) && found(int(number))) {
            fd = int(number);
            break;
        }
    }
    closedir(fds);
    return fd;
}

// Aravis sizes its stream socket's receive buffer only once the first packet of the first
// frame is in: a frame that comes in one burst (a 10GigE camera, a trigger right after the
// start) first meets the system's default buffer, a fraction of a frame. The socket is
// sized here, before the camera streams: this process's UDP socket bound to the stream's port.
void sizeStreamSocket(uint16_t port, int bytes)
{
    ownFile([&](int fd) {
        int type = 0;
        socklen_t typeSize = sizeof type;
        sockaddr_in address{};
        socklen_t addressSize = sizeof address;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) == 0 && type == SOCK_DGRAM &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        return false;
    });
}

// Aravis's packet socket of the stream on `port`, once it is bound to its adapter with the
// filter that passes the stream's packets alone (the filter names the port); -1 until then.
int filteredPacketSocket(uint16_t port)
{
    return ownFile([port](int fd) {
        int domain = 0;
        socklen_t domainSize = sizeof domain;
        sockaddr_ll address{};
        socklen_t addressSize = sizeof address;
        if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &domainSize) != 0 || domain != AF_PACKET ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) != 0 || address.sll_ifindex == 0)
            return false;
        // The kernel tells a filter's length in instructions, and takes the room for it so.
        socklen_t instructions = 0;
        if (getsockopt(fd, SOL_SOCKET, SO_GET_FILTER, nullptr, &instructions) != 0 || instructions == 0)
            return false;
        std::vector<sock_filter> program(instructions);
        if (getsockopt(fd, SOL_SOCKET, SO_GET_FILTER, program.data(), &instructions) != 0)
            return false;
        program.resize(std::min<size_t>(program.size(), instructions));
        return std::any_of(program.begin(), program.end(), [port](const sock_filter& step) {
            return step.code == (BPF_JMP | BPF_JEQ | BPF_K) && step.k == port;
        });
    });
}

// The receive ring of the packet socket with this inode: bytes of a block and blocks, as
// the kernel's socket diagnostics tell them; false when they do not.
bool ringGeometry(ino_t inode, uint32_t& blockSize, uint32_t& blocks)
{
    const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0)
        return false;
    struct {
        nlmsghdr header;
        packet_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_PACKET;
    ask.request.pdiag_show = PACKET_SHOW_RING_CFG;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool found = false, done = false;
    if (sendto(diag, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) != sizeof ask)
        done = true;
    std::vector<char> answer(32768);
    while (!done) {
        int length = int(recv(diag, answer.data(), answer.size(), 0));
        if (length <= 0)
            break;
        for (auto* message = reinterpret_cast<nlmsghdr*>(answer.data()); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            const auto* socketInfo = static_cast<const packet_diag_msg*>(NLMSG_DATA(message));
            if (message->nlmsg_len < NLMSG_LENGTH(sizeof *socketInfo) || socketInfo->pdiag_ino != inode)
                continue;
            int attributes = int(message->nlmsg_len - NLMSG_LENGTH(sizeof *socketInfo));
            for (auto* a = reinterpret_cast<rtattr*>(const_cast<packet_diag_msg*>(socketInfo) + 1);
                 RTA_OK(a, attributes); a = RTA_NEXT(a, attributes)) {
                if (a->rta_type == PACKET_DIAG_RX_RING && RTA_PAYLOAD(a) >= sizeof(packet_diag_ring)) {
                    packet_diag_ring ring{};
                    std::memcpy(&ring, RTA_DATA(a), sizeof ring);
                    blockSize = ring.pdr_block_size;
                    blocks = ring.pdr_block_nr;
                    found = blockSize > 0 && blocks > 0;
                }
            }
        }
    }
    close(diag);
    return found;
}

// The packets the receive ring of packet socket `fd` (version 3, blocks of packets) took
// since it was set up, read through a mapping of its own: the kernel opens the blocks in
// turn, numbering them from 1, and counts the packets each holds. -1 when that cannot be
// read, or the ring went round.
int64_t packetsInRing(int fd)
{
    struct stat about {};
    uint32_t blockSize = 0, blocks = 0;
    if (fstat(fd, &about) != 0 || !ringGeometry(about.st_ino, blockSize, blocks))
        return -1;
    const size_t bytes = size_t(blockSize) * blocks;
    void* ring = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
    if (ring == MAP_FAILED)
        return -1;
    int64_t packets = 0;
    for (uint32_t i = 0; i < blocks && packets >= 0; ++i) {
        const auto* block =
            reinterpret_cast<const volatile tpacket_block_desc*>(static_cast<const char*>(ring) + size_t(i) * blockSize);
        const uint64_t number = block->hdr.bh1.seq_num;
        if (number == 0)
            break;  // never opened, nor any after it
        packets = number == i + 1 ? packets + block->hdr.bh1.num_pkts : -1;
    }
    munmap(ring, bytes);
    return packets;
}

// Waits until Aravis's packet socket of the stream on `port` passes the stream's packets
// alone, and tells how many packets its ring took before: whatever crossed the adapters
// while the socket was being set up. -1 when no such socket shows within the time, or its
// ring cannot be read.
int64_t packetsBeforeFilter(uint16_t port, std::chrono::milliseconds within)
{
    const auto until = std::chrono::steady_clock::now() + within;
    int fd = -1;
    while ((fd = filteredPacketSocket(port)) < 0) {
        if (std::chrono::steady_clock::now() >= until)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return packetsInRing(fd);
}

// Whether this process may open a packet socket, which Aravis receives on when it may; else
// it receives on a UDP socket, whose buffer alone holds what arrives while its thread waits.
bool mayCapturePackets()
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_NET_RAW / 32].effective & (1u << (CAP_NET_RAW % 32))) != 0;
}

}  // namespace

// The receiving thread is raised above normal programs where the system allows it: a
// real-time priority, else a higher share of the processor. Said once in each log when refused,
// with the one setting that allows it to a user without root for good: a real-time priority
// limit from the login (pam_limits). A capability given to the client program by hand would be
// narrower in scope but wider in power, and the package replaces the program's capabilities
// at every upgrade.
bool raiseReceivingThread()
{
    sched_param param{};
    param.sched_priority = kReceivingThreadPriority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return true;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -10) == 0)
        return true;
    static std::atomic<unsigned> said{0};
    // The advice names the priority asked for above, and the manual names it too.
    static_assert(kReceivingThreadPriority == 2, "the advice below names the priority asked for");
    if (wox::firstInThisLog(said))
        wox::sdkLog("Real cameras: the stream's receiving thread keeps normal priority (the system refuses a "
                    "higher one: %s); frames may be lost while other programs keep the processor busy. An "
                    "administrator allows it to the users of the cameras with the line \"@<group> - rtprio 2\" "
                    "(or \"<user> - rtprio 2\") in a file under /etc/security/limits.d/, in force from their next "
                    "login (user manual: setting up the computer for real cameras)",
                    std::strerror(errno));
    return false;
}

size_t imageBytes(uint32_t width, uint32_t height, uint32_t format)
{
    const size_t bits = ARV_PIXEL_FORMAT_BIT_PER_PIXEL(format);
    if (width == 0 || height == 0 || bits == 0 || width > 0xFFFF || height > 0xFFFF)
        return 0;  // a frame record holds 16 bits of each
    return (size_t(width) * size_t(height) * bits + 7) / 8;
}

GrabFrameInfo frameRecord(uint32_t width, uint32_t height, uint32_t format, uint64_t number, uint64_t stampNs,
                          int64_t hostMs, size_t bytes, uint32_t lostPackets)
{
    GrabFrameInfo frame;
    std::memset(&frame, 0, sizeof frame);
    frame.nWidth = static_cast<uint16_t>(width);
    frame.nHeight = static_cast<uint16_t>(height);
    frame.enPixelType = format;
    frame.nFrameNum = static_cast<uint32_t>(number);
    frame.nDevTimeStampHigh = static_cast<uint32_t>(stampNs >> 32);
    frame.nDevTimeStampLow = static_cast<uint32_t>(stampNs);
    frame.nHostTimeStamp = hostMs != 0 ? hostMs
                                       : std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count();
    frame.nFrameLen = static_cast<uint32_t>(bytes);
    frame.nLostPacket = lostPackets;
    return frame;
}

// Bytes of this computer's memory; 0 when unknown.
size_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : 0;
}

// How many buffers of `payload` bytes half of this computer's memory holds.
size_t buffersInMemory(size_t payload)
{
    const size_t memory = physicalMemory();
    return memory == 0 || payload == 0 ? std::numeric_limits<size_t>::max() : memory / 2 / payload;
}

unsigned streamBufferCount(unsigned queue, size_t payload, double frameRate)
{
    const unsigned forQueue = std::max(1u, queue) + kExtraBuffers;
    const double rate = frameRate > 0 ? frameRate : 0;
    unsigned forTime = unsigned(std::ceil(rate * kBufferedSeconds));
    if (payload > 0)
        forTime = unsigned(std::min<size_t>(forTime, std::max<size_t>(1, kBufferMemory / payload)));
    return std::max({forQueue, forTime, 8u});
}

size_t socketBufferBytes(size_t payload, double frameRate)
{
    const double perSecond = double(payload) * frameRate;
    const size_t forTime = frameRate > 0 ? size_t(perSecond * kSocketSeconds) : kSocketFloor;
    return std::max({payload, forTime, size_t(256) << 10});
}

double resendRequestRatio(unsigned percent, size_t payload, size_t frameBytes, uint32_t packetSize)
{
    const double share = std::min(100u, percent) / 100.0;
    if (share <= 0 || packetSize <= kPacketHeaders || payload == 0)
        return share;
    const size_t data = packetSize - kPacketHeaders;
    // A leader, the data packets, a trailer.
    auto packets = [data](size_t bytes) { return double(2 + (bytes + data - 1) / data); };
    const double payloadPackets = packets(payload);
    const double framePackets = packets(frameBytes > 0 && frameBytes < payload ? frameBytes : payload);
    // The share is the most asked again: whole packets of it, one at least. Aravis refuses a
    // request that takes its count past ratio x packets: half a packet of room keeps the
    // last wanted one clear of rounding.
    const double wanted = std::max(1.0, std::floor(share * framePackets + 1e-9));
    const double ofFrame = (wanted + 0.5) / framePackets;
    const double withTail = (payloadPackets - framePackets + wanted + 0.5) / payloadPackets;
    return std::min(1.0, std::max({share, ofFrame, withTail}));
}

std::unique_ptr<StreamRun> StreamRun::start(ArvDevice* device, const StreamSettings& settings, Receiver* receiver,
                                            int& status)
{
    // The buffers are filled in place and so kept in memory: a PayloadSize past what this
    // computer holds (a broken formula in the camera's description, a misread register) is
    // refused here rather than ending the program in the allocator.
    const unsigned buffers = streamBufferCount(settings.buffers, settings.payload, settings.frameRate);
    if (buffers > buffersInMemory(settings.payload)) {
        sdkLog("Real cameras: no stream for a PayloadSize of %zu bytes: its %u buffers would take more than half of "
               "this computer's %zu bytes of memory (status 0x%08x)",
               settings.payload, buffers, physicalMemory(), unsigned(WOX_E_RESOURCE));
        status = static_cast<int>(WOX_E_RESOURCE);
        return nullptr;
    }
    GError* error = nullptr;
    std::unique_ptr<StreamRun> run(new StreamRun);
    ArvStream* stream = arv_device_create_stream(
        device, [](void* self, ArvStreamCallbackType type, ArvBuffer* buffer) { streamEvent(self, type, buffer); },
        run.get(), &error);
    if (stream == nullptr) {
        std::lock_guard<std::mutex> lock(run->m_lock);
        run->m_stopped = true;  // nothing to stop
        const bool denied = error && error->domain == ARV_DEVICE_ERROR && error->code == ARV_DEVICE_ERROR_NOT_CONTROLLER;
        status = static_cast<int>(denied ? WOX_E_ACCESS_DENIED : WOX_E_RESOURCE);
        sdkLog("Real cameras: Aravis creates no stream: %s (status 0x%08x)",
               error && error->message ? error->message : "no reason given", unsigned(status));
        g_clear_error(&error);
        return nullptr;
    }
    run->m_stream = stream;
    run->m_pool = std::make_shared<BufferPool>(stream);
    run->m_receiver = receiver;
    run->m_payload = settings.payload;
    run->m_geometry = settings.geometry;
    run->m_frameRate = settings.frameRate;
    run->m_tickFrequency = settings.tickFrequency;
    run->m_packetSize = settings.packetSize;
    if (ARV_IS_GV_DEVICE(device)) {
        // Aravis sets the stream's packet size as it creates the stream (the largest that
        // crosses the path, where the camera tells no better): the packets of a frame come at
        // that size.
        GError* sizeError = nullptr;
        const guint size = arv_gv_device_get_packet_size(ARV_GV_DEVICE(device), &sizeError);
        if (sizeError == nullptr && size > 0)
            run->m_packetSize = size;
        g_clear_error(&sizeError);
    }
    run->m_camera = settings.camera;
    run->m_frameBytes = settings.payload;
    run->m_cameraResends = settings.cameraResends;
    run->m_before = settings.before;
    run->m_numberBase = settings.numberBase;
    run->m_throwAbnormal = settings.throwAbnormal;
    // Aravis receives on a packet socket where this process may open one, else on a UDP socket.
    run->m_strayPackets = ARV_IS_GV_STREAM(stream) && mayCapturePackets();
    if (ARV_IS_GV_STREAM(stream)) {
        // Without a packet socket the UDP socket's buffer alone holds what arrives while the
        // receiving thread is held up; the kernel caps it at net.core.rmem_max.
        const size_t wanted = socketBufferBytes(settings.payload, settings.frameRate);
        const gint bytes = gint(std::min<size_t>(wanted, 0x7FFFFFFF));
        g_object_set(stream, "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_FIXED, "socket-buffer-size", bytes, nullptr);
        sizeStreamSocket(arv_gv_stream_get_port(ARV_GV_STREAM(stream)), bytes);
        const size_t cap = receiveBufferCap();
        static std::atomic<unsigned> said{0};
        if (cap > 0 && cap < wanted && !mayCapturePackets() && firstInThisLog(said))
            sdkLog("Real cameras: the socket receive buffer is capped at %zu bytes by net.core.rmem_max; this stream "
                   "needs %zu for a quarter of a second. Frames are lost whenever the receiving thread is held up "
                   "longer: raise the cap with the Driver Installation Tool (GigE Vision: Install sets "
                   "net.core.rmem_max to 32 MiB)",
                   cap, wanted);
        {
            // Until a whole frame tells its size, the image the camera describes is the frame.
            std::lock_guard<std::mutex> lock(run->m_resendLock);
            const StreamGeometry& g = settings.geometry;
            run->m_resendFrameBytes = imageBytes(g.width, g.height, g.pixelFormat);
        }
        run->setResend(settings.resend, settings.resendPercent, settings.resendTimeoutMs);
        run->m_missingPacketsInfo = infoIndex(stream, "n_missing_packets");
        run->m_receivedPacketsInfo = infoIndex(stream, "n_received_packets");
        run->m_duplicatedPacketsInfo = infoIndex(stream, "n_duplicated_packets");
        run->m_ignoredPacketsInfo = infoIndex(stream, "n_ignored_packets");
        run->m_receivedIndex = run->m_receivedPacketsInfo;
        run->m_countedStream.store(stream, std::memory_order_release);
    }
    // A parser of its own, which holds its own copy of the description: the receiving thread
    // reads chunks while the caller's thread uses the device's.
    ArvGc* own = settings.description.empty()
                     ? nullptr
                     : arv_gc_new(device, settings.description.data(), settings.description.size());
    ArvGc* described = own ? own : arv_device_get_genicam(device);
    for (size_t i = 0; i < sizeof kChunkNames / sizeof kChunkNames[0]; ++i) {
        if (described != nullptr && arv_gc_get_node(described, kChunkNames[i]) != nullptr)
            run->m_chunkFeatures |= 1u << i;
    }
    if (own)
        g_object_unref(own);
    if (run->m_chunkFeatures != 0)
        run->m_chunkParser = settings.description.empty()
                                 ? arv_device_create_chunk_parser(device)
                                 : arv_chunk_parser_new(settings.description.data(), settings.description.size());
    run->addBuffers(buffers, settings.payload);
    {
        std::lock_guard<std::mutex> lock(run->m_lock);
        run->m_bufferCount = buffers;
    }
    // The fields above reach the hand-over on Aravis's receiving thread through GLib's signal
    // lock, the run's own lock among them.
    handingOver(run.get());
    run->m_newBufferHandler = g_signal_connect(stream, "new-buffer", G_CALLBACK(&StreamRun::newBuffer), run.get());
    setEmitSignals(stream, true);
    // What Aravis put out before it announced buffers holds no frame of this acquisition (the
    // camera is told to start only after this): given back, unannounced as it came.
    for (unsigned i = 0; i < buffers; ++i) {
        ArvBuffer* buffer = arv_stream_try_pop_buffer(stream);
        if (buffer == nullptr)
            break;
        pushBuffer(stream, buffer);
    }
    if (run->m_strayPackets) {
        // Aravis opens its packet socket on its receiving thread, which may come after this:
        // the camera is told to stream once the socket takes the stream's packets, so that
        // none of its first frame is missed, and after what it took of other traffic.
        const int64_t strays = packetsBeforeFilter(arv_gv_stream_get_port(ARV_GV_STREAM(stream)), kFilterWait);
        run->m_strays = strays >= 0 ? strays : kStraysUnknown;
        static std::atomic<unsigned> said{0};
        if (strays < 0 && firstInThisLog(said))
            sdkLog("Real cameras: Aravis's packet socket shows no filter for the stream's port within %lld ms: the "
                   "camera's first frames may be missed, and a first frame whose leader is lost is not counted",
                   static_cast<long long>(kFilterWait.count()));
    }
    status = WOX_OK;
    return run;
}

StreamRun::~StreamRun()
{
    stop();
    if (m_newBufferHandler != 0)
        g_signal_handler_disconnect(m_stream, m_newBufferHandler);
    // Aravis ends its receiving thread and closes the camera's stream channel here, which
    // waits for a camera that is gone.
    if (m_stream)
        g_object_unref(m_stream);
    if (m_chunkParser)
        g_object_unref(m_chunkParser);
}

void StreamRun::addBuffers(unsigned count, size_t payload)
{
    for (unsigned i = 0; i < count; ++i) {
        ArvBuffer* buffer = arv_buffer_new_allocate(payload);
        // Touched now, so that the receiving thread never stops on a fresh page while the
        // camera's packets arrive.
        size_t size = 0;
        if (void* data = const_cast<void*>(arv_buffer_get_data(buffer, &size)))
            std::memset(data, 0, size);
        // Read by the caller once the receiving thread has handed the buffer over.
        handingOver(this);
        pushBuffer(m_stream, buffer);
    }
}

void StreamRun::setBufferCount(unsigned buffers)
{
    // A longer queue than memory holds keeps the buffers memory holds.
    const unsigned wanted =
        unsigned(std::min<size_t>(streamBufferCount(buffers, m_payload, m_frameRate), buffersInMemory(m_payload)));
    unsigned more = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped)
            return;
        // A smaller queue needs no fewer buffers; a larger one gets them now.
        if (wanted > m_bufferCount)
            more = wanted - m_bufferCount;
        m_bufferCount += more;
    }
    if (more > 0)
        addBuffers(more, m_payload);
}

void StreamRun::setResend(bool enable, unsigned percent, unsigned timeoutMs)
{
    if (!ARV_IS_GV_STREAM(m_stream))
        return;
    std::lock_guard<std::mutex> lock(m_resendLock);
    m_resendWanted = enable;
    m_resendPercent = percent;
    m_resendTimeoutMs = timeoutMs;
    applyResendLocked();
}

void StreamRun::applyResendLocked()
{
    // Asking a camera that does not resend only holds every newer frame behind an incomplete
    // one until the request times out.
    const bool resend = m_resendWanted && m_cameraResends;
    const guint timeoutUs = guint(std::max(1u, std::min(m_resendTimeoutMs, 10000u)) * 1000u);
    // An incomplete frame waits long enough for its packets asked again, and never less than
    // Aravis would wait for a late packet anyway.
    const guint retentionUs = std::max(propertyDefault(m_stream, "frame-retention"), kRetentionTimeouts * timeoutUs);
    const double ratio = resendRequestRatio(m_resendPercent, m_payload, m_resendFrameBytes, m_packetSize);
    g_object_set(m_stream, "packet-resend", resend ? ARV_GV_STREAM_PACKET_RESEND_ALWAYS : ARV_GV_STREAM_PACKET_RESEND_NEVER,
                 "packet-request-ratio", ratio, "packet-timeout", timeoutUs, "frame-retention", retentionUs, nullptr);
}

void StreamRun::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped)
            return;
    }
    const bool gige = ARV_IS_GV_STREAM(m_stream);
    if (gige) {
        // The frames Aravis still holds are decided now, none handed over: the caller has
        // stopped receiving, or a new stream takes over. Aravis may put one out after this:
        // it then finds the run stopped.
        {
            std::lock_guard<std::mutex> lock(m_handOverLock);
            m_closing = true;
        }
        putOutHeldFrames();
    }
    {
        // Waits for a hand-over in progress; later announcements find the run stopped.
        std::lock_guard<std::mutex> lock(m_handOverLock);
        if (gige)
            handOverWaiting();
        m_stop = true;
    }
    setEmitSignals(m_stream, false);
    const WOX_MATCH_INFO_NET_DETECT last = readStatistics();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_final = last;
        m_stopped = true;
    }
    m_pool->close();
}

void StreamRun::putOutHeldFrames()
{
    // Aravis holds a frame it began until its last packet comes, or until its frame retention
    // runs out; a frame whose trailer was lost would be counted lost only then, after the
    // stop, and so never. Without retention Aravis puts out every frame it holds the next
    // time its receiving thread looks, at the latest when its wait for packets ends: a frame
    // with every packet as whole, the others as given up. A frame of which nothing came was
    // never begun.
    guint timeoutUs = 0;
    {
        std::lock_guard<std::mutex> lock(m_resendLock);
        g_object_get(m_stream, "packet-timeout", &timeoutUs, nullptr);
        g_object_set(m_stream, "frame-retention", guint(0), "packet-timeout", kHeldFramesPollUs, nullptr);
    }
    // Aravis tells of a frame it finished after putting it out: once it told of every frame
    // it began, they all wait for the hand-over.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(timeoutUs) + kHeldFramesWait;
    while (m_framesOut.load() < m_framesBegun.load()) {
        if (std::chrono::steady_clock::now() >= until) {
            sdkLog("Real camera %s: Aravis's receiving thread did not put out the %llu frames it held within %lld ms of "
                   "the stop: they are not counted",
                   m_camera.c_str(), static_cast<unsigned long long>(m_framesBegun.load() - m_framesOut.load()),
                   static_cast<long long>(timeoutUs / 1000 + kHeldFramesWait.count()));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

WOX_MATCH_INFO_NET_DETECT StreamRun::readStatistics() const
{
    WOX_MATCH_INFO_NET_DETECT s{};
    uint64_t delivered = 0, sent = 0, lostPackets = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        delivered = m_delivered;
        sent = m_sent;
        lostPackets = m_lostPackets;
    }
    const WOX_MATCH_INFO_NET_DETECT& b = m_before;
    s.nReceiveDataSize = b.nReceiveDataSize + static_cast<int64_t>(info(m_stream, "n_transferred_bytes"));
    s.nNetRecvFrameCount = b.nNetRecvFrameCount + static_cast<uint32_t>(delivered);
    // Frames, by their block ids: the camera sent every number up to the newest one seen, and
    // what did not reach the receiver is lost, however it went (packets, buffers, size).
    s.nLostFrameCount = b.nLostFrameCount + static_cast<uint32_t>(sent > delivered ? sent - delivered : 0);
    s.nLostPacketCount = b.nLostPacketCount + static_cast<int64_t>(lostPackets);
    s.nRequestResendPacketCount = b.nRequestResendPacketCount;
    s.nResendPacketCount = b.nResendPacketCount;
    if (ARV_IS_GV_STREAM(m_stream)) {
        s.nRequestResendPacketCount += static_cast<int64_t>(info(m_stream, "n_resend_requests"));
        s.nResendPacketCount += static_cast<int64_t>(info(m_stream, "n_resent_packets"));
    }
    return s;
}

uint64_t StreamRun::framesSent() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_numberBase + m_sent;
}

WOX_MATCH_INFO_NET_DETECT StreamRun::statistics() const
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped)
            return m_final;
    }
    return readStatistics();
}

void StreamRun::newBuffer(ArvStream*, void* self)
{
    auto* run = static_cast<StreamRun*>(self);
    takingOver(run);
    std::lock_guard<std::mutex> lock(run->m_handOverLock);
    if (run->m_stop)
        return;  // the buffer stays in the stream and goes with it
    if (!run->m_priorityRaised) {
        run->m_priorityRaised = true;
        raiseReceivingThread();
    }
    run->handOverWaiting();
}

void StreamRun::handOverWaiting()
{
    // Every buffer that waits, not one for each announcement: Aravis puts a buffer out at
    // once, empty and without a block id, for a packet it cannot place at a frame's start (a
    // packet of no stream format it takes, the leader of a payload it does not take), and
    // announces it only when announcements were asked for already. With the raw-socket
    // capability its packet socket takes whatever crosses the adapter until its filter is set
    // (our own control packets too), and does so while the stream is being set up. One
    // buffer put out unannounced would make every later frame wait for the next to complete.
    while (ArvBuffer* buffer = arv_stream_try_pop_buffer(m_stream))
        handOver(buffer);
}

void StreamRun::readChunks(ArvBuffer* buffer, GrabFrameInfo& frame) const
{
    // A chunk the description does not declare, or the camera did not send this time, leaves
    // its field at zero.
    auto described = [this](const char* name) {
        for (size_t i = 0; i < sizeof kChunkNames / sizeof kChunkNames[0]; ++i) {
            if (std::strcmp(kChunkNames[i], name) == 0)
                return (m_chunkFeatures & (1u << i)) != 0;
        }
        return false;
    };
    const ChunkInteger integer = [&](const char* name, int64_t& value) {
        if (!described(name))
            return false;
        GError* error = nullptr;
        value = arv_chunk_parser_get_integer_value(m_chunkParser, buffer, name, &error);
        const bool ok = error == nullptr;
        g_clear_error(&error);
        return ok;
    };
    const ChunkReal real = [&](const char* name, double& value) {
        if (!described(name))
            return false;
        GError* error = nullptr;
        value = arv_chunk_parser_get_float_value(m_chunkParser, buffer, name, &error);
        const bool ok = error == nullptr;
        g_clear_error(&error);
        return ok;
    };
    fillChunkFields(frame, m_tickFrequency, integer, real);
}

void fillChunkFields(GrabFrameInfo& frame, uint64_t tickFrequency, const ChunkInteger& integer, const ChunkReal& real)
{
    auto realOrInteger = [&](ChunkField field, float& value) {
        double read = 0;
        int64_t whole = 0;
        if (real(kChunkNames[field], read))
            value = static_cast<float>(read);
        else if (integer(kChunkNames[field], whole))  // some cameras tell it as an integer (a raw gain, whole microseconds)
            value = static_cast<float>(whole);
    };
    int64_t v = 0;
    if (integer(kChunkNames[kTimestamp], v)) {
        // The camera counts in its own ticks; told in nanoseconds as seconds, cycles of
        // 125 us and the rest, like the simulated cameras.
        uint64_t ticks = uint64_t(v);
        if (tickFrequency > 0 && tickFrequency != 1000000000ull)
            ticks = uint64_t((unsigned __int128)ticks * 1000000000u / tickFrequency);
        frame.nSecondCount = static_cast<uint32_t>(ticks / 1000000000ull);
        frame.nCycleCount = static_cast<uint32_t>((ticks % 1000000000ull) / 125000ull);
        frame.nCycleOffset = static_cast<uint32_t>(ticks % 125000ull) & 0x3FFF;
    }
    realOrInteger(kGain, frame.fGain);
    realOrInteger(kExposure, frame.fExposureTime);
    if (integer(kChunkNames[kFrameId], v) || integer(kChunkNames[kFrameCounter], v))
        frame.nFrameCounter = static_cast<uint32_t>(v);
    // The camera's counter of trigger events, as its counter selector chose.
    if (integer(kChunkNames[kCounter], v))
        frame.nTriggerIndex = static_cast<uint32_t>(v);
    if (integer(kChunkNames[kLines], v))
        frame.nInput = static_cast<uint32_t>(v);
    if (integer(kChunkNames[kOffsetX], v))
        frame.nOffsetX = static_cast<uint16_t>(v);
    if (integer(kChunkNames[kOffsetY], v))
        frame.nOffsetY = static_cast<uint16_t>(v);
    if (integer(kChunkNames[kWidth], v))
        frame.nChunkWidth = static_cast<uint16_t>(v);
    if (integer(kChunkNames[kHeight], v))
        frame.nChunkHeight = static_cast<uint16_t>(v);
}

std::vector<std::string> chunkFeatureNames()
{
    return std::vector<std::string>(std::begin(kChunkNames), std::end(kChunkNames));
}

int64_t BlockNumbering::stepTo(uint64_t id) const
{
    if (id == 0 || m_lastId == 0)
        return 1;
    if (id <= 0xFFFF && m_lastId <= 0xFFFF) {
        const int64_t forward = (int64_t(id) - int64_t(m_lastId) + 0xFFFF) % 0xFFFF;
        return forward < 0x8000 ? forward : forward - 0xFFFF;
    }
    return int64_t(id - m_lastId);
}

uint64_t BlockNumbering::numberOf(uint64_t id)
{
    // Block id 0 names no frame (16-bit ids leave it out, and Aravis keeps 0 for a frame it
    // learnt no id of): such a frame takes the newest number and the sequence stays as it is.
    if (id == 0) {
        if (m_frameNumber == 0)
            m_frameNumber = 1;
        return m_frameNumber;
    }
    if (m_lastId == 0) {
        ++m_frameNumber;
        m_lastId = id;
        return m_frameNumber;
    }
    // A buffer Aravis finishes late (an incomplete one, after newer frames) keeps its own
    // number and leaves the newest where it is.
    const int64_t step = stepTo(id);
    if (step <= 0)
        return uint64_t(std::max<int64_t>(1, int64_t(m_frameNumber) + step));
    m_frameNumber += uint64_t(step);
    m_lastId = id;
    return m_frameNumber;
}

uint64_t StreamRun::learntPacketsPerFrame() const
{
    // Packets over frames, rounded: a few runs carry a packet resent for another frame.
    uint64_t packets = 0, frames = 0;
    for (size_t i = 0; i < m_pairCount; ++i) {
        packets += m_pairPackets[i].packets;
        frames += m_pairPackets[i].frames;
    }
    return frames == 0 ? 0 : (packets + frames / 2) / frames;
}

uint32_t StreamRun::countLostPackets(uint64_t number, bool complete, size_t frameBytes)
{
    auto count = [this](int index) {
        return index >= 0 ? uint64_t(arv_stream_get_info_uint64(m_stream, guint(index))) : uint64_t(0);
    };
    // Aravis counts as missing every packet of a frame after its first gap: with a packet in
    // a hundred lost, most of every frame. Its count is the most a frame can have lost.
    const uint64_t missing = count(m_missingPacketsInfo);
    const uint64_t mostLost = missing - m_missingSeen;
    m_missingSeen = missing;
    if (!complete)
        ++m_incompleteFrames;
    if (m_receivedPacketsInfo < 0)
        return complete ? 0 : uint32_t(std::max<uint64_t>(1, mostLost));
    // The packets Aravis received for its frames since the frame decided on before. A packet
    // that came twice counts once. One that came after its frame was decided on brought the
    // user nothing: a packet asked again once more while its first copy was still on the way
    // (a camera slower to resend than the time-out, a receiving thread held up past it) comes
    // twice, the second copy after its frame is whole and gone, and Aravis puts it in no frame.
    const uint64_t seen =
        count(m_receivedPacketsInfo) - count(m_duplicatedPacketsInfo) - count(m_ignoredPacketsInfo);
    const int64_t came = int64_t(seen - m_packetsSeen);
    m_packetsSeen = seen;
    // The first frame decided on tells nothing of its packets: those before it may be the
    // rest of a frame the stream began in the middle of, or copies Aravis threw away.
    const bool first = m_newestDecided == 0;
    // Every frame up to the newest number was sent, with or without a buffer of ours coming
    // out for it; one decided on late was counted then.
    const uint64_t sentSince = number > m_newestDecided ? number - m_newestDecided : 0;
    m_newestDecided = std::max(m_newestDecided, number);
    if (complete && frameBytes != m_frameBytes) {
        // Frames of another size: what the earlier ones lost stays, the packets of the new
        // ones are learnt anew.
        m_lostBefore += lostSinceSizeChange(m_packetsPerFrame);
        m_framesCounted = 0;
        m_packetsCounted = 0;
        m_frameBytes = frameBytes;
        m_pairCount = 0;
        // The share of packets asked again follows the frames the camera really sends.
        std::lock_guard<std::mutex> lock(m_resendLock);
        if (frameBytes != m_resendFrameBytes && ARV_IS_GV_STREAM(m_stream)) {
            m_resendFrameBytes = frameBytes;
            applyResendLocked();
        }
    }
    if (complete && m_lastComplete && number == m_lastDecided + 1 && !first) {
        // Aravis finishes the frames behind one that waited for packets all at once: the
        // first with the packets of all of them, the rest with none. They count together.
        if (came <= 0 && m_pairCount > 0) {
            ++m_pairPackets[m_pairCount - 1].frames;
        } else if (came > 0) {
            if (m_pairCount == m_pairPackets.size())
                std::rotate(m_pairPackets.begin(), m_pairPackets.begin() + 1, m_pairPackets.end());
            else
                ++m_pairCount;
            m_pairPackets[m_pairCount - 1] = WholeRun{uint64_t(came), 1};
        }
    }
    m_lastComplete = complete;
    m_lastDecided = number;
    if (!first) {
        m_framesCounted += sentSince;
        m_packetsCounted += came;
    }
    // The packets of a frame: learnt from whole frames in a row once there are enough of
    // them, until then those of the frame's bytes at the stream's packet size (a leader, the
    // data packets, each without IP, UDP and GVSP headers, and a trailer). A lossy link may
    // never deliver two whole frames in a row.
    uint64_t perFrame = 0;
    if (m_packetSize > kPacketHeaders && m_frameBytes > 0)
        perFrame = 2 + (m_frameBytes + (m_packetSize - kPacketHeaders) - 1) / (m_packetSize - kPacketHeaders);
    // A camera whose packets carry other headers (extended ids) or less data than the packet
    // size allows shows it in what its whole frames bring.
    const uint64_t learnt = learntPacketsPerFrame();
    const bool differs = learnt > perFrame + 1 || learnt + 1 < perFrame;
    if (learnt > 0 && (perFrame == 0 || (m_pairCount >= kPairsToTrust && differs)))
        perFrame = learnt;
    m_packetsPerFrame = perFrame;
    uint64_t own = 0;
    if (perFrame > 0) {
        if (!complete)
            own = std::min<uint64_t>(std::max<int64_t>(1, int64_t(perFrame) - came), mostLost > 0 ? mostLost : perFrame);
    } else if (!complete) {
        // Without a packet size, Aravis's count is all there is.
        own = std::max<uint64_t>(1, mostLost);
        m_lostBefore += own;
    }
    noticeDataNeverComing(complete, sentSince, came, perFrame);
    // The packets the frames sent should have had, less those that came, as the count of a
    // frame now tells it. It runs ahead while a frame waits for packets asked again, and evens
    // out as they come. A frame decided on incomplete lost one packet at least.
    m_packetsLost = std::max<uint64_t>(m_lostBefore + lostSinceSizeChange(perFrame), m_incompleteFrames);
    return uint32_t(own);
}

uint64_t StreamRun::lostSinceSizeChange(uint64_t perFrame) const
{
    if (perFrame == 0)
        return 0;
    return uint64_t(std::max<int64_t>(0, int64_t(perFrame * m_framesCounted) - m_packetsCounted));
}

void StreamRun::noticeDataNeverComing(bool complete, uint64_t sentSince, int64_t came, uint64_t perFrame)
{
    if (complete) {
        m_dataLessFrames = 0;
        m_dataLessPackets = 0;
        return;
    }
    m_dataLessFrames += sentSince;
    m_dataLessPackets += came;
    // Each frame brought its leader and its trailer and nothing else, give or take the
    // leaders of frames still open: the path drops packets of the data's size.
    if (m_saidDataNeverComes || perFrame < 4 || m_dataLessFrames < kDataLessFrames ||
        m_dataLessPackets * 4 > int64_t(m_dataLessFrames) * 9)
        return;
    m_saidDataNeverComes = true;
    sdkLog("Real camera %s: frames come with their leaders and trailers but no data packet: the stream's packets "
           "of %u bytes (GevSCPSPacketSize) are too big for the network path. Lower GevSCPSPacketSize to what "
           "the path carries, or enable jumbo frames on every adapter and switch on the way",
           m_camera.c_str(), unsigned(m_packetSize));
}

void StreamRun::streamEvent(void* self, int type, ArvBuffer*)
{
    auto* run = static_cast<StreamRun*>(self);
    if (type == ARV_STREAM_CALLBACK_TYPE_BUFFER_DONE) {
        run->m_framesOut.fetch_add(1);
        return;
    }
    if (type != ARV_STREAM_CALLBACK_TYPE_START_BUFFER)
        return;
    run->m_framesBegun.fetch_add(1);
    if (run->m_begunCount == run->m_begun.size())
        return;
    // Aravis counts a packet received before it places it: a frame begun by the packet socket's
    // n-th packet is begun with n received. Before the count can be read here, the camera has not
    // been told to stream yet: 0 is a count no packet of the camera's comes with.
    const int index = run->m_receivedIndex.load();
    ArvStream* stream = run->m_countedStream.load(std::memory_order_acquire);
    run->m_begun[run->m_begunCount++] = stream && index >= 0 ? arv_stream_get_info_uint64(stream, guint(index)) : 0;
}

bool StreamRun::fromStrayPackets(bool framed, uint64_t index, uint64_t id) const
{
    // A UDP socket takes only what is sent to the stream's port, which the camera alone is told.
    if (!m_strayPackets)
        return false;
    const int64_t strays = m_strays.load();
    if (strays == kStraysPending)
        return true;  // the camera has not been told to stream yet
    // Without the count, a buffer without a block id before the stream's first numbered frame
    // cannot be told from them; a numbered one is taken for the camera's.
    const bool untold = id == 0 && m_numbering.newest() == 0;
    if (strays == kStraysUnknown)
        return untold;
    // Whatever Aravis puts out before it took a packet past them is theirs: the camera's
    // packets came after them, and a frame of the camera's begins with its first packet. That
    // holds for a buffer Aravis puts out at once, untouched, for a packet it cannot place too,
    // which may still hold an earlier frame's status.
    const uint64_t received =
        m_receivedPacketsInfo >= 0 ? arv_stream_get_info_uint64(m_stream, guint(m_receivedPacketsInfo)) : 0;
    if (received <= uint64_t(strays))
        return true;
    // A buffer cleared at once is put out for the packet just taken: the camera's.
    if (!framed)
        return false;
    // A frame of theirs Aravis gives up later, once the camera's packets come.
    if (index < m_begunCount)
        return m_begun[size_t(index)] <= uint64_t(strays);
    // Past the frames recorded: the camera's once one of them began with its packets.
    const bool cameraBegan = m_begunCount > 0 && m_begun[m_begunCount - 1] > uint64_t(strays);
    return cameraBegan ? false : untold;
}

void StreamRun::handOver(ArvBuffer* buffer)
{
    const ArvBufferStatus status = arv_buffer_get_status(buffer);
    const uint64_t id = arv_buffer_get_frame_id(buffer);
    // Aravis's packet socket takes whatever crosses the adapters until its filter is set, and
    // Aravis cuts that into frames as if they were the stream's (our own control packets,
    // another camera's stream): those hold nothing of this camera's, are never numbered, and
    // neither counted lost nor handed over. Aravis tells of a frame it finished right after
    // putting it out, so the frames it told of so far are those before this one.
    if (fromStrayPackets(status != ARV_BUFFER_STATUS_CLEARED, m_framesOut.load(), id)) {
        m_pool->giveBack(buffer);
        return;
    }
    uint64_t number = 0;
    bool refused = false;  // a frame whose leader Aravis did not take
    if (id == 0 && status != ARV_BUFFER_STATUS_SUCCESS) {
        // Aravis sets a buffer's block id from the frame's leader alone. A buffer without one
        // is either put out at once, cleared, for a packet Aravis cannot place at a frame's
        // start, and holds nothing of the camera's; or it is a frame Aravis gave up (its frame
        // retention ran out, or a newer frame came to a stream without resend) whose leader
        // never came or was not taken: a frame the camera sent. Decided on now, a triggered
        // camera's frame reaches the caller when Aravis gives it up, not with the next
        // trigger's frame. It takes the next number; the frames with block ids go on being
        // numbered by them, so the next one, two block ids on, follows it. Before the
        // stream's first numbered frame it is the camera's first frame, sent after it was told
        // to stream, and takes the stream's first number.
        // A leader Aravis does not take (a payload type it has no use for) is such a cleared
        // buffer, and the rest of its frame the given-up one after it: no picture of the
        // stream's image, so that frame is counted lost and never handed over.
        const bool givenUp = status == ARV_BUFFER_STATUS_TIMEOUT || status == ARV_BUFFER_STATUS_MISSING_PACKETS;
        if (status == ARV_BUFFER_STATUS_CLEARED)
            m_leaderRefused = true;
        if (!givenUp) {
            m_pool->giveBack(buffer);
            return;
        }
        number = std::max(m_numbering.newest(), m_leaderless) + 1;
        m_leaderless = number;
        refused = m_leaderRefused;
        m_leaderRefused = false;
    } else {
        m_leaderRefused = false;
        m_numbering.startAfter(m_leaderless);
        number = m_numbering.numberOf(id);
        if (std::find(m_decided.begin(), m_decided.end(), number) != m_decided.end()) {
            m_pool->giveBack(buffer);
            return;
        }
        m_decided[m_decidedNext] = number;
        m_decidedNext = (m_decidedNext + 1) % m_decided.size();
    }
    const bool complete = status == ARV_BUFFER_STATUS_SUCCESS;
    // Aravis tells what a complete buffer received; of an incomplete one it may tell nothing
    // (its first data packet lost), though the packets that came are in place.
    size_t capacity = 0;
    arv_buffer_get_data(buffer, &capacity);
    const uint32_t lostPackets = countLostPackets(number, complete, capacity);
    // At a stop no frame reaches the handle, whole or not: each is lost to the caller.
    const bool shown = complete || !(m_throwAbnormal || refused);
    const std::shared_ptr<const Frame> frame =
        shown && !m_closing ? frameOf(buffer, status, number, lostPackets, capacity) : nullptr;
    {
        // The frame's whole fate at once: statistics read meanwhile never show it sent and not
        // yet received, nor lost without the packets it lost.
        std::lock_guard<std::mutex> lock(m_lock);
        m_sent = std::max(m_numbering.newest(), m_leaderless);
        m_lostPackets = m_packetsLost;
        if (frame)
            ++m_delivered;
    }
    if (frame)
        m_receiver->pushFrame(frame);
    else
        m_pool->giveBack(buffer);
}

std::shared_ptr<const Frame> StreamRun::frameOf(ArvBuffer* buffer, int status, uint64_t number,
                                                uint32_t lostPackets, size_t capacity)
{
    const bool complete = status == ARV_BUFFER_STATUS_SUCCESS;
    if (!complete)
        capacity = m_payload;
    // A complete frame tells its own geometry. Aravis tells none of an incomplete one: it
    // has the geometry of the last complete frame, and its missing packets stay as the
    // buffer held them.
    gint width = 0, height = 0;
    uint32_t format = 0;
    size_t size = 0;
    const void* data = nullptr;
    const bool chunks = complete && m_chunkParser != nullptr && arv_buffer_has_chunks(buffer);
    if (complete && holdsImage(buffer)) {
        width = arv_buffer_get_part_width(buffer, 0);
        height = arv_buffer_get_part_height(buffer, 0);
        format = arv_buffer_get_part_pixel_format(buffer, 0);
        data = arv_buffer_get_part_data(buffer, 0, &size);
        // The image is the start of what came: Aravis's part of a buffer with chunks holds the
        // chunks too, and a camera whose image got smaller may go on sending the larger one's
        // bytes after it. Fewer bytes than the image its leader tells are no picture of it:
        // shown, the rest of the caller's buffer would be an older frame's.
        const size_t image = imageBytes(uint32_t(width), uint32_t(height), format);
        if (image > 0 && image < size)
            size = image;
        if (image > size) {
            if (!m_saidShortFrame)
                sdkLog("Real camera %s: a frame of %zu bytes tells an image of %dx%d pixels in format 0x%08x, "
                       "%zu bytes: such frames are dropped (said once a stream)",
                       m_camera.c_str(), size, width, height, format, image);
            m_saidShortFrame = true;
            return nullptr;
        }
        if (width > 0 && height > 0)
            m_geometry = StreamGeometry{uint32_t(width), uint32_t(height), format};
    } else if (complete && arv_buffer_get_payload_type(buffer) == ARV_BUFFER_PAYLOAD_TYPE_CHUNK_DATA &&
               m_geometry.width > 0) {
        // Chunks alone, the image the first of them: the leader tells no geometry, so the
        // stream's holds, and the image is the buffer's start.
        width = gint(m_geometry.width);
        height = gint(m_geometry.height);
        format = m_geometry.pixelFormat;
        size_t received = 0;
        data = arv_buffer_get_data(buffer, &received);
        size = std::min(received, imageBytes(uint32_t(width), uint32_t(height), format));
    } else if (!complete && m_geometry.width > 0) {
        width = gint(m_geometry.width);
        height = gint(m_geometry.height);
        format = m_geometry.pixelFormat;
        data = arv_buffer_get_data(buffer, nullptr);
        size = size_t(width) * size_t(height) * ARV_PIXEL_FORMAT_BIT_PER_PIXEL(format) / 8;
    }
    if (width <= 0 || height <= 0 || data == nullptr || size == 0 || size > capacity ||
        status == ARV_BUFFER_STATUS_SIZE_MISMATCH)
        return nullptr;
    GrabFrameInfo record = frameRecord(uint32_t(width), uint32_t(height), format, m_numberBase + number,
                                       arv_buffer_get_timestamp(buffer),
                                       static_cast<int64_t>(arv_buffer_get_system_timestamp(buffer) / 1000000u), size,
                                       lostPackets);
    if (chunks)
        readChunks(buffer, record);
    return std::make_shared<const ArvFrame>(record, m_pool, buffer, data);
}

}  // namespace aravis
}  // namespace wox
