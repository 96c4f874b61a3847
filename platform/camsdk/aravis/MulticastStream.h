// A GigE Vision stream that a camera sends to a multicast group, received by our own GVSP
// receiver: Aravis's stream takes only what is sent to this host alone, and sets the
// camera's stream channel up itself, which a monitor may not do. Every handle of every
// program that receives the group has one of these: a UDP socket on the group's port, joined
// to the group on the adapter the camera was found on, and a thread that puts the leader,
// data and trailer packets of each block together into buffers made up front.
//
// No packet is asked again: a request would be answered to the whole group, and a monitor
// may not send commands to the camera at all. A frame that misses packets is decided as soon
// as its trailer and the next block's packets have come, or when nothing came for it for a
// while, and handed over or dropped as the handle's abnormal-image setting says.
#pragma once

#include "AravisStream.h"
#include "CameraBackend.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wox {
namespace aravis {

class ChunkReader;
class FramePool;
struct FramePoolBlock;

struct MulticastSettings {
    StreamSettings stream;  // payload, geometry, queue, frame rate, abnormal frames, clock, packet size
    uint32_t group = 0;     // the multicast group, host order
    uint16_t port = 0;
    uint32_t adapterIp = 0;  // the adapter that joins the group; 0: as the routes say
    // The camera's address, host order: anyone on the link can send to a group, and what
    // another sender sends is no packet of the camera's. 0: every sender is taken.
    uint32_t cameraIp = 0;
    // The address of the camera's network interface its stream channel sends from, when that
    // is another than its control channel's (a camera with several interfaces); 0: none other.
    uint32_t streamSourceIp = 0;
    // The camera's GenICam description (UTF-8), which tells where a frame's chunk values lie;
    // "": the chunks are not read.
    std::string description;
};

class MulticastStream
{
public:
    // Joins the group and starts handing frames to `receiver`. Null, with the SDK status in
    // `status`, when the socket cannot be had (the port taken without sharing, no such group).
    static std::unique_ptr<MulticastStream> start(const MulticastSettings& settings, Receiver* receiver, int& status);
    ~MulticastStream();
    MulticastStream(const MulticastStream&) = delete;
    MulticastStream& operator=(const MulticastStream&) = delete;

    // Ends the hand-over and leaves the group: no frame reaches the handle once this returns;
    // frames still held by a handle stay valid.
    void stop();
    void setThrowAbnormal(bool drop) { m_throwAbnormal = drop; }
    void setBufferCount(unsigned buffers);
    // Bytes of a frame's buffer: the PayloadSize the stream started with, or the size of the
    // grown frames it follows since.
    size_t payload() const { return m_payload; }
    // Counts since the start; frozen by stop().
    WOX_MATCH_INFO_NET_DETECT statistics() const;

private:
    MulticastStream() = default;

    // One block being put together.
    struct OpenFrame {
        bool used = false;
        uint64_t blockId = 0;
        uint64_t number = 0;
        std::unique_ptr<FramePoolBlock> buffer;  // null: no buffer was free, the frame is lost
        std::vector<uint8_t> seen;  // per packet id: it came
        uint32_t packetsCame = 0;   // distinct packets of the block
        uint64_t dataBytes = 0;
        uint64_t extent = 0;        // the end of the data that came
        // The leader tells a frame that may be bigger than the buffers (an image, chunks): its
        // buffer grows to `limit` bytes as its packets need.
        bool growable = false;
        size_t limit = 0;
        uint32_t highestId = 0;
        uint32_t trailerId = 0;     // the trailer's packet id: the block's packets are 0 to it
        bool leader = false, trailer = false;
        bool damaged = false;       // a packet that could not be taken (out of range, too large)
        uint16_t payloadType = 0;
        uint32_t width = 0, height = 0, pixelFormat = 0;
        uint64_t timestamp = 0;
        int64_t hostMs = 0;
        std::chrono::steady_clock::time_point lastPacket;
    };

    void run();
    void takePacket(const uint8_t* data, size_t size, std::chrono::steady_clock::time_point now);
    // The open block of this id, opened when it is the stream's next (or, with `leader`, the
    // first of a new acquisition); null for a packet of no frame to come.
    OpenFrame* frameFor(uint64_t blockId, std::chrono::steady_clock::time_point now, bool leader);
    // Frames with a trailer behind a newer block, and frames nothing came for a while, are decided.
    void decideDue(std::chrono::steady_clock::time_point now, bool all);
    void decide(OpenFrame& frame);
    // The packets of a frame as learnt from the last whole one; until then from the payload.
    uint32_t packetsPerFrame() const;
    // The packet ids a frame of `bytes` may have.
    size_t packetIdsFor(size_t bytes) const;
    // After a frame's leader: how far the frame may grow past the buffers.
    void mayGrow(OpenFrame& frame);
    // Whether the frame has room for the packet, or for data up to `end`, grown if it may.
    bool roomForPacket(OpenFrame& frame, uint32_t packetId);
    // A packet of a frame with chunks ends at `end`, past what the frame may grow to: said once.
    void pastChunkRoom(const OpenFrame& frame, uint64_t end);
    bool roomForData(OpenFrame& frame, uint64_t end);
    // A whole frame of `payload` bytes came, past the buffers: the buffers become that size.
    void follow(size_t payload);

    int m_socket = -1;
    int m_wake = -1;  // an eventfd that stop() signals
    std::thread m_thread;
    Receiver* m_receiver = nullptr;
    std::shared_ptr<FramePool> m_pool;
    std::atomic<size_t> m_payload{0};  // written by the receiving thread alone once it runs
    uint32_t m_packetSize = 0;  // the stream channel's packet size with IP and UDP headers; 0 unknown
    uint64_t m_tickFrequency = 0;
    double m_frameRate = 0;
    std::string m_camera;
    uint32_t m_group = 0;
    uint32_t m_cameraIp = 0;  // host order; 0: packets of every sender are taken
    uint32_t m_streamSourceIp = 0;  // host order; the stream channel's interface, if another
    bool m_saidStranger = false;  // a sender other than the camera was logged
    uint16_t m_port = 0;
    std::atomic<bool> m_throwAbnormal{true};

    // Used by the receiving thread alone while it runs.
    std::vector<OpenFrame> m_open;
    BlockNumbering m_numbering;
    std::array<uint64_t, 64> m_recent{};  // the block ids decided on last
    size_t m_recentNext = 0;
    uint32_t m_stride = 0;  // data bytes of every data packet but a block's last; 0 until known
    uint32_t m_wholePackets = 0;  // of the last whole frame, leader and trailer included
    StreamGeometry m_geometry;
    uint32_t m_smallestStride = 1;  // the least data a data packet carries, but a block's last
    std::unique_ptr<ChunkReader> m_chunks;  // null: the description tells no chunk values
    bool m_saidTooLarge = false;
    bool m_saidPastChunkRoom = false;

    mutable std::mutex m_lock;  // protects the fields below
    unsigned m_bufferCount = 0;
    uint64_t m_delivered = 0;
    uint64_t m_sent = 0;  // the newest frame number
    uint64_t m_lostPackets = 0;
    uint64_t m_bytes = 0;
    bool m_stopped = false;
};

}  // namespace aravis
}  // namespace wox
