// One acquisition of a real camera: Aravis's stream with its buffers, the thread that takes
// finished buffers and hands them to the receiving handle as frames, and the statistics.
// A frame keeps its Aravis buffer until the handle is done with it; the buffer then goes
// back to the stream, so a frame costs no copy before the caller's own.
#pragma once

#include "CameraBackend.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

typedef struct _ArvDevice ArvDevice;
typedef struct _ArvStream ArvStream;
typedef struct _ArvBuffer ArvBuffer;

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
    unsigned buffers = 8;      // the handle's frame queue; the stream holds a few more
    bool throwAbnormal = true;
    bool resend = true;
    unsigned resendPercent = 10;
    unsigned resendTimeoutMs = 50;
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

    // Ends the thread: no frame is handed over afterwards; frames still held by a handle stay
    // valid. The stream itself goes with the object.
    void stop();
    void setThrowAbnormal(bool drop) { m_throwAbnormal = drop; }
    void setBufferCount(unsigned buffers);
    void setResend(bool enable, unsigned percent, unsigned timeoutMs);
    // Counts since the start; frozen by stop().
    WOX_MATCH_INFO_NET_DETECT statistics() const;

private:
    StreamRun() = default;
    void run();
    void drop(ArvBuffer* buffer);
    void addBuffers(unsigned count);
    WOX_MATCH_INFO_NET_DETECT readStatistics() const;

    ArvStream* m_stream = nullptr;  // one reference, released by the destructor
    std::shared_ptr<BufferPool> m_pool;
    Receiver* m_receiver = nullptr;
    size_t m_payload = 0;
    StreamGeometry m_geometry;
    std::atomic<bool> m_throwAbnormal{true};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable std::mutex m_lock;  // protects the fields below
    unsigned m_bufferCount = 0;
    uint64_t m_delivered = 0;
    uint64_t m_dropped = 0;
    bool m_stopped = false;
    WOX_MATCH_INFO_NET_DETECT m_final{};
};

}  // namespace aravis
}  // namespace wox
