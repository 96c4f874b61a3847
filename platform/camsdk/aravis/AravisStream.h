// One acquisition of a real camera: Aravis's stream with its buffers, the hand-over of each
// finished buffer to the receiving handle as a frame, and the statistics. The hand-over runs
// on Aravis's own receiving thread, as the stream announces each buffer: a frame reaches the
// handle with one thread switch, the one into the caller's wait. A frame keeps its Aravis
// buffer until the handle is done with it; the buffer then goes back to the stream, so a
// frame costs no copy before the caller's own.
#pragma once

#include "CameraBackend.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _ArvDevice ArvDevice;
typedef struct _ArvStream ArvStream;
typedef struct _ArvBuffer ArvBuffer;
typedef struct _ArvChunkParser ArvChunkParser;

namespace wox {
namespace aravis {

class BufferPool;

// What the camera streams with, read when acquisition starts.
struct StreamGeometry {
    uint32_t width = 0, height = 0, pixelFormat = 0;
};

struct StreamSettings {
    size_t payload = 0;        // bytes of one buffer
    StreamGeometry geometry;
    unsigned buffers = 8;      // the handle's frame queue
    double frameRate = 0;      // frames a second the camera sends; 0 when it does not tell
    bool throwAbnormal = true;
    bool resend = true;        // the caller asks for packet resend
    bool cameraResends = true; // the camera declares that it resends packets
    unsigned resendPercent = 10;
    unsigned resendTimeoutMs = 50;
    uint64_t tickFrequency = 0;  // ticks a second of the camera's time stamps; 0: nanoseconds
    uint32_t packetSize = 0;     // GigE: bytes of a stream packet with its IP and UDP headers; 0 unknown
    // A stream that carries on from an earlier one of the same acquisition: its counts, and
    // the frames it numbered.
    WOX_MATCH_INFO_NET_DETECT before{};
    uint64_t numberBase = 0;
    // The description the camera's features are read through, as UTF-8, when it is not the
    // text Aravis read (which then lacks what follows a byte that is not UTF-8); "": Aravis's.
    std::string description;
    std::string camera;  // the camera as the SDK log names it
};

// How many Aravis buffers and socket receive bytes a stream asks for: enough for the
// camera's bursts while the receiving thread or the caller is held up.
unsigned streamBufferCount(unsigned queue, size_t payload, double frameRate);
size_t socketBufferBytes(size_t payload, double frameRate);
// Bytes of this computer's memory (0 when unknown), and how many buffers of `payload` bytes
// half of it holds: no stream keeps more.
size_t physicalMemory();
size_t buffersInMemory(size_t payload);

// Bytes of an image of this geometry without padding; 0 for formats whose size varies and
// for a side past the 16 bits a frame record holds.
size_t imageBytes(uint32_t width, uint32_t height, uint32_t format);
// The record a handle gets with a frame: `stampNs` the camera's time stamp in nanoseconds,
// `hostMs` when it arrived on this computer (0: now), `bytes` the image's.
GrabFrameInfo frameRecord(uint32_t width, uint32_t height, uint32_t format, uint64_t number, uint64_t stampNs,
                          int64_t hostMs, size_t bytes, uint32_t lostPackets);

// Raises the calling thread, a stream's receiving thread, above normal programs where the
// system allows it without asking: a real-time priority, else a higher share of the
// processor. False when refused, which the SDK log says once.
bool raiseReceivingThread();
// The real-time priority asked for: the lowest but one, above threads the kernel or other
// programs raise to the lowest. A user may take it when the administrator gave them a
// real-time priority limit ("rtprio") of at least this much.
constexpr int kReceivingThreadPriority = 2;

// A frame's chunk feature by its name: false when the frame carries no value of it.
using ChunkInteger = std::function<bool(const char* name, int64_t& value)>;
using ChunkReal = std::function<bool(const char* name, double& value)>;
// Fills the chunk fields of a frame record (time stamp, gain, exposure, frame counter, lines,
// position and size, trigger counter) from the chunk features the frame carries; the camera's
// time stamp counts `tickFrequency` ticks a second (0: nanoseconds). A field without a value
// stays as it is.
void fillChunkFields(GrabFrameInfo& frame, uint64_t tickFrequency, const ChunkInteger& integer, const ChunkReal& real);
// The chunk features a frame record carries.
std::vector<std::string> chunkFeatureNames();

// The share of a frame's packets Aravis may ask again, as its packet-request-ratio: Aravis
// takes it of the packets PayloadSize would need until a frame's trailer tells the real
// count, and asks for a frame's whole missing tail at once (past the frame's end when the
// trailer is missing too). The share covers `percent` of the frame's own packets, at least
// one, and that tail. `frameBytes` 0: the frame fills PayloadSize.
double resendRequestRatio(unsigned percent, size_t payload, size_t frameBytes, uint32_t packetSize);

// The frame numbers of a stream's block ids, counted from 1: a GigE Vision 1.x block id has
// 16 bits and leaves out 0 when it wraps, an extended one has 64. A block older than the
// newest seen keeps its own number and leaves the newest where it is.
class BlockNumbering
{
public:
    uint64_t numberOf(uint64_t id);
    // The step from the newest block id seen to `id`, in frames; 0 or less: not newer.
    int64_t stepTo(uint64_t id) const;
    uint64_t newest() const { return m_frameNumber; }
    // Frames counted before the first block id, their leaders never come: that block id
    // numbers on after them. Once a block id was seen, nothing changes.
    void startAfter(uint64_t counted)
    {
        if (m_lastId == 0)
            m_frameNumber = std::max(m_frameNumber, counted);
    }
    // The camera began its block ids anew (a new acquisition): `id` is the next frame.
    uint64_t restartAt(uint64_t id)
    {
        m_lastId = id;
        return ++m_frameNumber;
    }

private:
    uint64_t m_frameNumber = 0;  // of the newest block id seen
    uint64_t m_lastId = 0;
};

class StreamRun
{
public:
    // Creates the stream of `device` and starts handing frames to `receiver`. Null, with the
    // SDK status in `status`, when the stream cannot be created.
    static std::unique_ptr<StreamRun> start(ArvDevice* device, const StreamSettings& settings, Receiver* receiver,
                                            int& status);
    ~StreamRun();
    StreamRun(const StreamRun&) = delete;
    StreamRun& operator=(const StreamRun&) = delete;

    // Ends the hand-over: no frame reaches the handle once this returns; frames still held by
    // a handle stay valid. The stream itself goes with the object. A frame of the camera's
    // that Aravis began and still holds (waiting for its last packets) never reaches the
    // handle: it is counted lost here, once; a frame of which nothing came is not counted.
    void stop();
    void setThrowAbnormal(bool drop) { m_throwAbnormal = drop; }
    void setBufferCount(unsigned buffers);
    // Percent and time-out as the caller set them; 0 of either asks for the SDK's default.
    void setResend(bool enable, unsigned percent, unsigned timeoutMs);
    size_t payload() const { return m_payload; }
    // Frames the camera sent, by their numbers, including the earlier streams'.
    uint64_t framesSent() const;
    // Counts since the start; frozen by stop().
    WOX_MATCH_INFO_NET_DETECT statistics() const;

private:
    StreamRun() = default;
    static void newBuffer(ArvStream* stream, void* self);
    // Aravis's word from its receiving thread of what it does: `type` an ArvStreamCallbackType.
    static void streamEvent(void* self, int type, ArvBuffer* buffer);
    // Has Aravis put out every frame it began, and waits until it has (at most its packet
    // time-out and `kHeldFramesWait` more): it gives them up at once from now on.
    void putOutHeldFrames();
    // Whether a buffer Aravis put out is what its packet socket took in before its filter was
    // set: for a frame (`framed`), the `index`-th frame put out; for a buffer cleared at
    // once, the packet just received. The receiving thread's.
    bool fromStrayPackets(bool framed, uint64_t index, uint64_t id) const;
    // Hands over every buffer Aravis has put out; m_handOverLock held.
    void handOverWaiting();
    void handOver(ArvBuffer* buffer);
    // The frame a buffer Aravis finished makes for the handle, holding the buffer; null when
    // it makes none (no picture of the stream's image), the buffer still the caller's.
    std::shared_ptr<const Frame> frameOf(ArvBuffer* buffer, int status, uint64_t number, uint32_t lostPackets,
                                         size_t capacity);
    void addBuffers(unsigned count, size_t payload);
    // Counts the packets a frame just decided on lost (m_packetsLost); its own share of them.
    uint32_t countLostPackets(uint64_t number, bool complete, size_t frameBytes);
    // The packets of a frame as learnt from whole frames in a row; 0 before the first pair.
    uint64_t learntPacketsPerFrame() const;
    // The packets lost since the frames took their size, at `perFrame` packets a frame.
    uint64_t lostSinceSizeChange(uint64_t perFrame) const;
    // Frames come with their leaders and trailers and never a data packet: said once.
    void noticeDataNeverComing(bool complete, uint64_t sentSince, int64_t came, uint64_t perFrame);
    // Sets Aravis's resend properties from the settings below; m_resendLock held.
    void applyResendLocked();
    WOX_MATCH_INFO_NET_DETECT readStatistics() const;
    // Fills the frame record's chunk fields from the chunks the buffer carries.
    void readChunks(ArvBuffer* buffer, GrabFrameInfo& frame) const;

    // Set before the stream announces its first buffer, then only read.
    ArvStream* m_stream = nullptr;  // one reference, released by the destructor
    std::shared_ptr<BufferPool> m_pool;
    Receiver* m_receiver = nullptr;
    // Indexes of Aravis's packet counts, or -1: packets it misses (each one after the first
    // gap of a frame), receives, receives twice, and receives for no frame it still holds.
    int m_missingPacketsInfo = -1;
    int m_receivedPacketsInfo = -1;
    int m_duplicatedPacketsInfo = -1;
    int m_ignoredPacketsInfo = -1;
    unsigned long m_newBufferHandler = 0;
    // Reads the chunks of a camera whose description declares them; null otherwise. Used on
    // the receiving thread only.
    ArvChunkParser* m_chunkParser = nullptr;
    unsigned m_chunkFeatures = 0;  // the described chunk features, bits by their place in the table
    double m_frameRate = 0;
    uint64_t m_tickFrequency = 0;
    uint32_t m_packetSize = 0;
    std::string m_camera;
    bool m_cameraResends = true;
    WOX_MATCH_INFO_NET_DETECT m_before{};
    uint64_t m_numberBase = 0;
    size_t m_payload = 0;
    std::atomic<bool> m_throwAbnormal{true};
    // Aravis's packet socket may take packets of no stream of ours before its filter is set.
    bool m_strayPackets = false;
    // How many packets it took so, known once its filter shows, before the camera is told to
    // stream: every packet of the camera's comes after them. Pending until then; unknown when
    // the filtered socket never showed.
    static constexpr int64_t kStraysPending = -1, kStraysUnknown = -2;
    std::atomic<int64_t> m_strays{kStraysPending};
    // The stream and its count of received packets as the receiving thread reads them when
    // Aravis begins a frame; null until set, which may come after Aravis's first frames.
    std::atomic<int> m_receivedIndex{-1};
    std::atomic<ArvStream*> m_countedStream{nullptr};
    // Used on the receiving thread alone. Aravis finishes its frames in the order it began
    // them: the packets it had received when it began each of the stream's first frames, and
    // the frames it told it finished (a buffer it puts out at once, for a packet it cannot
    // place, is none, and may still hold an earlier frame's status).
    std::array<uint64_t, 256> m_begun{};
    size_t m_begunCount = 0;
    // Frames Aravis began and frames it told it finished, written on the receiving thread
    // alone; a stop reads them to tell whether Aravis still holds a frame.
    std::atomic<uint64_t> m_framesBegun{0};
    std::atomic<uint64_t> m_framesOut{0};

    // Held for each hand-over on Aravis's thread, so that stop() waits out one in progress.
    std::mutex m_handOverLock;  // protects the fields below
    bool m_stop = false;
    // The stream is being stopped: frames decided from now on reach no handle.
    bool m_closing = false;
    bool m_priorityRaised = false;
    StreamGeometry m_geometry;     // of the last complete frame, for incomplete ones
    BlockNumbering m_numbering;
    uint64_t m_missingSeen = 0;
    // The packets of a frame, learnt from whole frames in a row, and what the packets counted
    // so far tell of the lost ones: the frames sent should have had their packets each, and
    // the packets that came are taken off.
    uint64_t m_packetsSeen = 0;  // packets received for the frames' buffers when the last was decided
    // The packets that came for the newest runs of whole frames in a row, each after the
    // whole frame before it, oldest first.
    struct WholeRun {
        uint64_t packets = 0, frames = 0;
    };
    std::array<WholeRun, 31> m_pairPackets{};
    size_t m_pairCount = 0;
    size_t m_frameBytes = 0;          // of the last whole frame
    uint64_t m_packetsPerFrame = 0;   // as counted at the last decision
    uint64_t m_framesCounted = 0;     // frames sent since the frames took their size
    int64_t m_packetsCounted = 0;     // packets received meanwhile
    uint64_t m_lostBefore = 0;        // packets lost by frames of an earlier size
    uint64_t m_incompleteFrames = 0;  // decided on incomplete: each lost a packet at least
    uint64_t m_packetsLost = 0;       // of the frames decided on, as statistics show it once published
    // Frames decided on incomplete since the last whole one, the frames sent meanwhile and
    // the packets that came for them; once the log said that data packets never come.
    uint64_t m_dataLessFrames = 0;
    int64_t m_dataLessPackets = 0;
    bool m_saidDataNeverComes = false;
    bool m_saidShortFrame = false;  // that a whole frame held less than its image
    uint64_t m_lastDecided = 0;      // the number of the frame decided on last
    uint64_t m_newestDecided = 0;    // the newest number decided on
    bool m_lastComplete = true;
    // The numbers of the newest frames decided on: Aravis may finish a second buffer for a
    // block id it has already finished, and a frame's fate is counted once.
    std::array<uint64_t, 64> m_decided{};
    size_t m_decidedNext = 0;
    // The number of the newest frame decided on without a block id (its leader never came).
    uint64_t m_leaderless = 0;
    // Aravis cleared a buffer for a leader it did not take since the last frame decided on.
    bool m_leaderRefused = false;

    std::mutex m_resendLock;  // protects the fields below and Aravis's resend properties
    bool m_resendWanted = true;
    unsigned m_resendPercent = 10;
    unsigned m_resendTimeoutMs = 50;
    size_t m_resendFrameBytes = 0;  // the frame size the share was worked out for; 0: PayloadSize

    mutable std::mutex m_lock;  // protects the fields below
    unsigned m_bufferCount = 0;
    uint64_t m_delivered = 0;  // frames handed to the receiver
    uint64_t m_sent = 0;       // frames the camera sent: the newest frame number
    uint64_t m_lostPackets = 0;  // packets that never came, of the frames decided on
    bool m_stopped = false;
    WOX_MATCH_INFO_NET_DETECT m_final{};
};

}  // namespace aravis
}  // namespace wox
