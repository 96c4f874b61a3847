#include "AravisStream.h"

#include <arv.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin(void);
extern "C" void __tsan_ignore_thread_end(void);
#endif

namespace {

// Copies a frame's pixels out of the buffer Aravis filled on its own thread. Aravis hands
// buffers over through GLib's queues, which ThreadSanitizer does not see, so this copy is
// kept out of its view; every other access of ours is in it.
void copyFilledBuffer(unsigned char* dst, const void* src, size_t length)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_ignore_thread_begin();
#endif
    std::memcpy(dst, src, length);
#if defined(__SANITIZE_THREAD__)
    __tsan_ignore_thread_end();
#endif
}

}  // namespace

namespace wox {
namespace aravis {

// The stream a frame's buffer goes back to; after stop() buffers are simply released.
class BufferPool
{
public:
    explicit BufferPool(ArvStream* stream) : m_stream(stream) {}

    void giveBack(ArvBuffer* buffer)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stream)
            arv_stream_push_buffer(m_stream, buffer);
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
    void render(unsigned char* dst) const override { copyFilledBuffer(dst, m_data, m_info.nFrameLen); }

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
           type == ARV_BUFFER_PAYLOAD_TYPE_MULTIPART;
}

}  // namespace

std::unique_ptr<StreamRun> StreamRun::start(ArvDevice* device, const StreamSettings& settings, Receiver* receiver,
                                            int& status)
{
    GError* error = nullptr;
    ArvStream* stream = arv_device_create_stream(device, nullptr, nullptr, &error);
    if (stream == nullptr) {
        const bool denied = error && error->domain == ARV_DEVICE_ERROR && error->code == ARV_DEVICE_ERROR_NOT_CONTROLLER;
        g_clear_error(&error);
        status = static_cast<int>(denied ? WOX_E_ACCESS_DENIED : WOX_E_RESOURCE);
        return nullptr;
    }
    std::unique_ptr<StreamRun> run(new StreamRun);
    run->m_stream = stream;
    run->m_pool = std::make_shared<BufferPool>(stream);
    run->m_receiver = receiver;
    run->m_payload = settings.payload;
    run->m_geometry = settings.geometry;
    run->m_throwAbnormal = settings.throwAbnormal;
    if (ARV_IS_GV_STREAM(stream)) {
        // The socket is sized for whole frames; the kernel's limit (net.core.rmem_max) caps it.
        g_object_set(stream, "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_AUTO, nullptr);
        run->setResend(settings.resend, settings.resendPercent, settings.resendTimeoutMs);
    }
    if (ARV_IS_GV_STREAM(stream))
        run->m_missingPacketsInfo = infoIndex(stream, "n_missing_packets");
    run->addBuffers(std::max(1u, settings.buffers) + kExtraBuffers);
    {
        // Publishes the fields above to the hand-over, which takes this lock first.
        std::lock_guard<std::mutex> lock(run->m_handOverLock);
    }
    run->m_newBufferHandler = g_signal_connect(stream, "new-buffer", G_CALLBACK(&StreamRun::newBuffer), run.get());
    arv_stream_set_emit_signals(stream, TRUE);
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
}

void StreamRun::addBuffers(unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        ArvBuffer* buffer = arv_buffer_new_allocate(m_payload);
        // Touched now, so that the receiving thread never stops on a fresh page while the
        // camera's packets arrive.
        size_t size = 0;
        if (void* data = const_cast<void*>(arv_buffer_get_data(buffer, &size)))
            std::memset(data, 0, size);
        arv_stream_push_buffer(m_stream, buffer);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_bufferCount += count;
}

void StreamRun::setBufferCount(unsigned buffers)
{
    unsigned wanted = std::max(1u, buffers) + kExtraBuffers;
    unsigned have = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped)
            return;
        have = m_bufferCount;
    }
    // A smaller queue needs no fewer buffers; a larger one gets them now.
    if (wanted > have)
        addBuffers(wanted - have);
}

void StreamRun::setResend(bool enable, unsigned percent, unsigned timeoutMs)
{
    if (!ARV_IS_GV_STREAM(m_stream))
        return;
    g_object_set(m_stream, "packet-resend",
                 enable ? ARV_GV_STREAM_PACKET_RESEND_ALWAYS : ARV_GV_STREAM_PACKET_RESEND_NEVER,
                 "packet-request-ratio", std::min(100u, percent) / 100.0, "packet-timeout",
                 guint(std::max(1u, std::min(timeoutMs, 10000u)) * 1000u), nullptr);
}

void StreamRun::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped)
            return;
    }
    {
        // Waits for a hand-over in progress; later announcements find the run stopped.
        std::lock_guard<std::mutex> lock(m_handOverLock);
        m_stop = true;
    }
    arv_stream_set_emit_signals(m_stream, FALSE);
    const WOX_MATCH_INFO_NET_DETECT last = readStatistics();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_final = last;
        m_stopped = true;
    }
    m_pool->close();
}

WOX_MATCH_INFO_NET_DETECT StreamRun::readStatistics() const
{
    WOX_MATCH_INFO_NET_DETECT s{};
    uint64_t delivered = 0, dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        delivered = m_delivered;
        dropped = m_dropped;
    }
    s.nReceiveDataSize = static_cast<int64_t>(info(m_stream, "n_transferred_bytes"));
    s.nNetRecvFrameCount = static_cast<uint32_t>(delivered);
    uint64_t lostFrames = dropped + info(m_stream, "n_underruns");
    if (ARV_IS_GV_STREAM(m_stream)) {
        s.nLostPacketCount = static_cast<int64_t>(info(m_stream, "n_missing_packets"));
        s.nRequestResendPacketCount = static_cast<int64_t>(info(m_stream, "n_resend_requests"));
        s.nResendPacketCount = static_cast<int64_t>(info(m_stream, "n_resent_packets"));
        lostFrames += info(m_stream, "n_missing_frames");
    }
    s.nLostFrameCount = static_cast<uint32_t>(lostFrames);
    return s;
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

void StreamRun::drop(ArvBuffer* buffer)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_dropped;
    }
    m_pool->giveBack(buffer);
}

void StreamRun::newBuffer(ArvStream*, void* self)
{
    auto* run = static_cast<StreamRun*>(self);
    std::lock_guard<std::mutex> lock(run->m_handOverLock);
    if (run->m_stop)
        return;  // the buffer stays in the stream and goes with it
    if (ArvBuffer* buffer = arv_stream_try_pop_buffer(run->m_stream))
        run->handOver(buffer);
}

void StreamRun::handOver(ArvBuffer* buffer)
{
    const ArvBufferStatus status = arv_buffer_get_status(buffer);
    // Frame numbers count from 1 after the start and skip what the camera sent and we never
    // saw; a GigE Vision 1.x block id has 16 bits and leaves out 0 when it wraps.
    const guint64 id = arv_buffer_get_frame_id(buffer);
    if (m_frameNumber == 0)
        m_frameNumber = 1;
    else if (id > m_lastId)
        m_frameNumber += id - m_lastId;
    else if (id < m_lastId && m_lastId <= 0xFFFF)
        m_frameNumber += id + 0xFFFF - m_lastId;
    else
        ++m_frameNumber;
    m_lastId = id;

    uint32_t lostPackets = 0;
    if (m_missingPacketsInfo >= 0) {
        const guint64 missing = arv_stream_get_info_uint64(m_stream, guint(m_missingPacketsInfo));
        lostPackets = static_cast<uint32_t>(missing - m_missingSeen);
        m_missingSeen = missing;
    }
    const bool complete = status == ARV_BUFFER_STATUS_SUCCESS;
    if (!complete && m_throwAbnormal) {
        drop(buffer);
        return;
    }
    // A complete frame tells its own geometry. Aravis tells none of an incomplete one: it
    // has the geometry the camera was streaming with, and its missing packets stay as the
    // buffer held them.
    gint width = 0, height = 0;
    uint32_t format = 0;
    size_t size = 0;
    const void* data = nullptr;
    if (complete && holdsImage(buffer)) {
        width = arv_buffer_get_part_width(buffer, 0);
        height = arv_buffer_get_part_height(buffer, 0);
        format = arv_buffer_get_part_pixel_format(buffer, 0);
        data = arv_buffer_get_part_data(buffer, 0, &size);
    } else if (!complete && m_geometry.width > 0) {
        width = gint(m_geometry.width);
        height = gint(m_geometry.height);
        format = m_geometry.pixelFormat;
        data = arv_buffer_get_data(buffer, nullptr);
        size = size_t(width) * size_t(height) * ARV_PIXEL_FORMAT_BIT_PER_PIXEL(format) / 8;
    }
    if (width <= 0 || height <= 0 || data == nullptr || size == 0 || size > m_payload ||
        status == ARV_BUFFER_STATUS_SIZE_MISMATCH) {
        drop(buffer);
        return;
    }
    GrabFrameInfo frame;
    std::memset(&frame, 0, sizeof frame);
    frame.nWidth = static_cast<uint16_t>(width);
    frame.nHeight = static_cast<uint16_t>(height);
    frame.enPixelType = format;
    frame.nFrameNum = static_cast<uint32_t>(m_frameNumber);
    const guint64 stamp = arv_buffer_get_timestamp(buffer);
    frame.nDevTimeStampHigh = static_cast<uint32_t>(stamp >> 32);
    frame.nDevTimeStampLow = static_cast<uint32_t>(stamp);
    const guint64 system = arv_buffer_get_system_timestamp(buffer);
    frame.nHostTimeStamp = system != 0 ? static_cast<int64_t>(system / 1000000u)
                                       : std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count();
    frame.nFrameLen = static_cast<uint32_t>(size);
    frame.nLostPacket = complete ? 0 : std::max<uint32_t>(1, lostPackets);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_delivered;
    }
    m_receiver->pushFrame(std::make_shared<const ArvFrame>(frame, m_pool, buffer, data));
}

}  // namespace aravis
}  // namespace wox
