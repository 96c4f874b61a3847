// QCameraTask: acquisition. Start and stop, the grab thread, statistics and the decoders
// of the embedded frame information.
#include "QCameraTask.h"

#include "AppErrorCode.h"
#include "EmbeddedInfoDecoder.h"
#include "Evlog.h"
#include "QCameraControl.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QRenderManager.h"
#include "ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace {

constexpr const char* kGrabModule = "ZEL";
constexpr uint32_t kDefaultQueueNodes = 3;
constexpr int kDefaultRenderEngine = QRenderManager::kEngineGDI;
// Fetch time-outs: short while frames come slowly (or the rate is not known yet), so that
// a stop is noticed soon; long otherwise.
constexpr float kSlowRate = 10.0f;
constexpr uint32_t kSlowTimeoutMs = 100;
constexpr uint32_t kFastTimeoutMs = 1000;
constexpr float kFastRate = 100.0f;

int mapGrabSdk(int status)
{
    return status == 0 ? 0 : QFunction::SdkToAppError(unsigned(status));
}

uint32_t queueNodeCount()
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return kDefaultQueueNodes;
    const int nodes = settings->GetImgSaveBufferSize();
    return nodes > 0 ? uint32_t(nodes) : 0;
}

std::unique_ptr<uint8_t[]> newFrameBytes(size_t payload)
{
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[payload + QCameraTask::kFrameRecordSize]);
    if (buffer)
        std::memset(buffer.get(), 0, payload + QCameraTask::kFrameRecordSize);
    return buffer;
}

}  // namespace

// ---- Start and stop ----------------------------------------------------------------------

int QCameraTask::StartGrabbing()
{
    if (GetState() == CAMERA_STATE_GRABBING)
        return 0;

    m_frameRate = -1.0f;
    m_bandwidth = -1.0f;
    m_frameCount = 0;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelType = 0;
    if (!GetWidth(width) || !GetHeight(height) || !GetPixelFormat(pixelType)) {
        EVLOG_AT(5, kGrabModule, "QCameraTask::StartGrabbing", "CAMEAR_OPERATE_ERROR");
        return CAMEAR_OPERATE_ERROR;
    }
    m_width = width;
    m_height = height;
    m_pixelType = pixelType;

    uint32_t triggerMode = 0;
    if (GetTriggerMode(triggerMode))
        m_triggerMode = triggerMode;

    uint32_t payload32 = 0;
    if (!GetPayloadSize(payload32) || payload32 == 0 || size_t(payload32) > kMaxPayloadSize) {
        EVLOG_AT(5, kGrabModule, "QCameraTask::StartGrabbing", "CAMERA_OPERATE_ERROR_PIXEL_TYPE");
        return CAMERA_OPERATE_ERROR_PIXEL_TYPE;
    }
    const size_t payload = payload32;

    if (m_renderer) {
        m_renderer->SetCodec(m_codec);
        // The display's buffer and threads are made here, before the camera sends: the grab
        // thread only hands the format over at the first frame. Where this fails, that Start
        // makes them and says why.
        QLocalCfg* settings = QLocalCfg::GetInstance();
        m_renderer->Prepare(pixelType, width, height, settings ? settings->GetRenderEngine() : kDefaultRenderEngine,
                            payload);
    }

    // Buffers keep their capacity; the payload of the current format is kept apart from it.
    bool haveBuffers;
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        haveBuffers = m_frameBuffer && m_grabBuffer && m_frameCapacity >= payload;
    }
    if (!haveBuffers) {
        if (!GrowFrameBuffers(payload, false)) {
            EVLOG_AT(5, kGrabModule, "QCameraTask::StartGrabbing", "CAMERA_CREAT_BUF_FAILED");
            return CAMERA_CREAT_BUF_FAILED;
        }
    } else {
        std::lock_guard<std::mutex> guard(m_frameLock);
        m_payloadSize = payload;
    }

    {
        // A queue kept from the acquisition before serves frames of its size only: one of
        // another size goes, and with it the nodes it had prepared.
        std::lock_guard<std::mutex> guard(m_saveLock);
        if (!m_frameQueue || m_frameQueue->NodeSize() != payload + kFrameRecordSize) {
            m_frameQueue.reset(QFrameBufManager::Create(queueNodeCount(), payload + kFrameRecordSize));
            m_dropsBefore = 0;
            if (!m_frameQueue) {
                EVLOG_AT(5, kGrabModule, "QCameraTask::StartGrabbing", "CAMEAR_OPERATE_ERROE_NODE_BUFFER");
                return CAMEAR_OPERATE_ERROE_NODE_BUFFER;
            }
        }
    }

    m_grabStop = false;
    m_saveStop = false;
    // The first frame then counts as a change of format.
    m_height = 0;
    m_width = 0;
    m_lastFrameLength = 0;

    if (!m_control) {
        EVLOG_AT(5, kGrabModule, "QCameraTask::StartGrabbing", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    // The mask of the embedded information is read here, before the camera sends: a register
    // read of a real camera is a round trip on its link (with retries when a packet is lost),
    // which the first frame would otherwise wait for while the next ones come.
    if (m_chunkCapable.load()) {
        m_chunkStale = false;
        ReadChunkMask();
    } else {
        m_frameSpecStale = false;
        ReadFrameSpecMask();
    }
    const int status = m_control->StartGrabbing();
    if (status != 0) {
        EVLOG_AT(5, kGrabModule, "QCameraTask::StartGrabbing", "StartGrabbing failed. [Error Code:%x]", unsigned(status));
        return mapGrabSdk(status);
    }

    XML_TLParamsLock(true);

    const int started = StartThreads();
    if (started != 0) {
        // Leave the camera as it was: no thread, no SDK acquisition, parameters unlocked.
        StopThreads();
        XML_TLParamsLock(false);
        m_control->StopGrabbing();
        return started;
    }
    m_state = CAMERA_STATE_GRABBING;
    return 0;
}

int QCameraTask::StopGrabbing()
{
    StopThreads();
    if (GetState() != CAMERA_STATE_GRABBING)
        return CAMERA_NOT_GRABBING;
    if (!m_control) {
        EVLOG_AT(5, kGrabModule, "QCameraTask::StopGrabbing", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    const int status = m_control->StopGrabbing();
    if (status != 0) {
        EVLOG_AT(5, kGrabModule, "QCameraTask::StopGrabbing", "StopGrabbing failed. [Error Code:%x]", unsigned(status));
        return mapGrabSdk(status);
    }
    XML_TLParamsLock(false);
    {
        // The queue and the nodes it has prepared stay for the next acquisition of this
        // frame size; they go when the size changes or the camera closes.
        std::lock_guard<std::mutex> guard(m_saveLock);
        if (m_frameQueue)
            m_frameQueue->Reset(true);
    }
    if (m_renderer)
        m_renderer->SetFrameReady(false);
    m_state = CAMERA_STATE_OPEN;
    m_recording = false;
    m_savingPictures = false;
    m_recordFeed = false;
    m_pictureFeed = false;
    m_pictureIndex = 0;
    return 0;
}

int QCameraTask::XML_TLParamsLock(bool lock)
{
    if (!m_control) {
        EVLOG_AT(5, kGrabModule, "QCameraTask::XML_TLParamsLock", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    m_control->SetIntegerNodeValue(QStringLiteral("TLParamsLocked"), lock ? 1 : 0);
    return 0;
}

// ---- The renderer's frame source ---------------------------------------------------------

bool QCameraTask::ReadNewestFrame(bool grabbedOnly,
                                  const std::function<void(const uint8_t* bytes, size_t payload)>& copy)
{
    std::shared_ptr<FrameBuffer> frame;
    size_t payload = 0;
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        if (!m_frameBuffer || (grabbedOnly && m_frameCount.load() == 0))
            return false;
        frame = m_frameBuffer;
        payload = std::min(m_payloadSize.load(), m_frameCapacity);
        ++frame->readers;
    }
    // The grab thread leaves a buffer with readers alone, and a new format replaces the
    // buffers without freeing this one: it is ours until the count goes down again.
    copy(frame->bytes.get(), payload);
    std::lock_guard<std::mutex> guard(m_frameLock);
    --frame->readers;
    return true;
}

bool QCameraTask::GetFrameData(void* dest, size_t destSize, float* frameRate)
{
    if (!dest)
        return false;
    if (destSize < kFrameRecordSize)
        return false;
    const bool read = ReadNewestFrame(true, [&](const uint8_t* bytes, size_t payload) {
        // The record always closes the destination, wherever this format's payload ends: a
        // reader sized for another payload still finds the frame's length in its place.
        const size_t room = destSize - kFrameRecordSize;
        std::memcpy(dest, bytes, std::min(room, payload));
        std::memcpy(static_cast<uint8_t*>(dest) + room, bytes + payload, kFrameRecordSize);
    });
    if (read && frameRate)
        *frameRate = m_frameRate.load();
    return read;
}

void QCameraTask::FrameDataCallBack(void* dest, size_t destSize, float* frameRate, bool* success, void* user)
{
    const bool ok = user && static_cast<QCameraTask*>(user)->GetFrameData(dest, destSize, frameRate);
    if (success)
        *success = ok;
}

// ---- Statistics --------------------------------------------------------------------------

float QCameraTask::GetBandwidth()
{
    return m_bandwidth.load();
}

void QCameraTask::GetImageSize(uint32_t& width, uint32_t& height) const
{
    width = m_width.load();
    height = m_height.load();
}

void QCameraTask::GetEmbeddedInfo(uint32_t& mask, EmbeddedFrameInfo& info) const
{
    std::lock_guard<std::mutex> guard(m_embeddedLock);
    mask = m_embeddedMask;
    info = m_embeddedInfo;
}

void QCameraTask::GetSaveBufferStatus(uint32_t& fillPercent, uint32_t& takenOut, uint32_t& dropped) const
{
    fillPercent = m_queueFillPercent.load();
    takenOut = m_queueTakenOut.load();
    dropped = m_queueDropped.load();
}

void QCameraTask::UpdateAcquisitionRate(bool frameArrived, int64_t frameStampMs)
{
    constexpr qint64 kWindowNs = 1000000000;
    if (!m_rateClock.isValid())
        m_rateClock.start();
    const qint64 nowNs = m_rateClock.nsecsElapsed();
    if (!frameArrived) {
        // Silent for over a second and over two of its own periods: the camera delivers
        // nothing now (a trigger that does not come); the next frames open a new window.
        const float rate = m_frameRate.load();
        if (rate > 0.0f && m_lastFrameNs >= 0 &&
            double(nowNs - m_lastFrameNs) > std::max(double(kWindowNs), 2e9 / double(rate))) {
            m_frameRate = 0.0f;
            m_windowStartNs = -1;
        }
        return;
    }
    const uint32_t count = m_frameCount.load();
    m_lastFrameNs = nowNs;
    if (m_windowStartNs >= 0) {
        // The frames' host time stamps (taken when they arrived) where the SDK gives them and
        // they agree with this thread's clock; a wall clock set meanwhile is not believed.
        double spanNs = double(nowNs - m_windowStartNs);
        if (frameStampMs > 0 && m_windowStartStampMs > 0) {
            const double stampedNs = double(frameStampMs - m_windowStartStampMs) * 1e6;
            if (stampedNs > spanNs / 2 && stampedNs < spanNs * 2)
                spanNs = stampedNs;
        }
        if (spanNs < double(kWindowNs))
            return;
        m_frameRate = float(double(count - m_frameCountAtWindowStart) * 1e9 / spanNs);
    }
    m_windowStartNs = nowNs;
    m_windowStartStampMs = frameStampMs;
    m_frameCountAtWindowStart = count;
}

uint32_t QCameraTask::FetchTimeoutMs(float frameRate)
{
    return frameRate < kSlowRate ? kSlowTimeoutMs : kFastTimeoutMs;
}

float QCameraTask::ComputeBandwidth(uint32_t pixelType, uint32_t lastFrameLength, size_t payload, float frameRate)
{
    // A compressed stream is measured by what arrives, a raw one by its payload.
    const double bytes = pixelType == kPixelTypeJpeg ? double(lastFrameLength) : double(payload);
    return float(bytes * double(frameRate) * 8.0 / 1000000.0);
}

void QCameraTask::UpdateBandwidth()
{
    m_bandwidth = ComputeBandwidth(m_pixelType.load(), m_lastFrameLength.load(), m_payloadSize.load(),
                                   m_frameRate.load());
}

// ---- Grab thread -------------------------------------------------------------------------

bool QCameraTask::GrowFrameBuffers(size_t payload, bool withQueue)
{
    auto frame = std::make_shared<FrameBuffer>();
    auto grab = std::make_shared<FrameBuffer>();
    frame->bytes = newFrameBytes(payload);
    grab->bytes = frame->bytes ? newFrameBytes(payload) : nullptr;
    // The display copies the newest frame all along: a publish that finds it copying needs a
    // third buffer, and the frames the queue's pusher has yet to copy one each: made here rather
    // than by the grab thread (megabytes of fresh pages, whose faults cost milliseconds on a busy
    // machine while the SDK's ring fills). Without the memory for them the grab thread makes
    // one when it needs it.
    std::vector<std::shared_ptr<FrameBuffer>> spares;
    for (size_t i = 0; grab->bytes && i < 1 + PushBacklog(payload); ++i) {
        auto spare = std::make_shared<FrameBuffer>();
        spare->bytes = newFrameBytes(payload);
        if (!spare->bytes)
            break;
        spares.push_back(std::move(spare));
    }
    if (!grab->bytes) {
        if (withQueue)
            EVLOG_AT(5, kGrabModule, "QCameraTask::GrabThreadProc", "CAMERA_CREAT_BUF_FAILED");
        return false;
    }
    if (withQueue) {
        std::shared_ptr<QFrameBufManager> queue(
            QFrameBufManager::Create(queueNodeCount(), payload + kFrameRecordSize));
        if (!queue) {
            EVLOG_AT(5, kGrabModule, "QCameraTask::GrabThreadProc", "CAMERA_CREAT_BUF_FAILED");
            return false;
        }
        // A queue grown for a running capture or recording keeps its number of frames; the
        // nodes kept from one that ended go with the old size.
        if (m_frameQueue && (m_recording.load() || m_savingPictures.load()) &&
            m_frameQueue->NodeCount() > queue->NodeCount())
            queue->Reserve(m_frameQueue->NodeCount());
        // The save thread takes frames under the save lock, so the queue is replaced only under
        // it; picture jobs still holding nodes of the old one keep it alive until they are done.
        std::lock_guard<std::mutex> guard(m_saveLock);
        m_frameQueue = std::move(queue);
        m_dropsBefore = 0;  // the new queue counts from 0
    }
    // A reader still copying from an old buffer holds it until it is done.
    std::lock_guard<std::mutex> guard(m_frameLock);
    m_frameBuffer = std::move(frame);
    m_grabBuffer = std::move(grab);
    m_spareBuffers = std::move(spares);
    m_frameCapacity = payload;
    m_payloadSize = payload;
    return true;
}

bool QCameraTask::PublishGrabBuffer()
{
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        std::swap(m_frameBuffer, m_grabBuffer);
        ++m_frameCount;  // with the swap: a reader under the lock sees count and frame agree
        // The frame before goes to the back of the spares, and the next fetch writes into the
        // spare left longest ago that nobody reads. Not the frame before itself: the queue's
        // pusher (and the display) have just read it on other cores, and a fetch into lines
        // other cores hold costs the grab thread twice what one into lines no core holds does.
        // The spares are made beside the other two for the pusher's backlog.
        m_spareBuffers.push_back(std::move(m_grabBuffer));
        for (auto it = m_spareBuffers.begin(); it != m_spareBuffers.end(); ++it) {
            if ((*it)->readers == 0) {
                m_grabBuffer = std::move(*it);
                m_spareBuffers.erase(it);
                return true;
            }
        }
    }
    // Every buffer is being read (the display and a snapshot at once): one more, made with no
    // lock held. Readers are few, so this happens a few times at most.
    auto grab = std::make_shared<FrameBuffer>();
    grab->bytes = newFrameBytes(m_frameCapacity);
    if (grab->bytes) {
        m_grabBuffer = std::move(grab);
        return true;
    }
    // No memory: the first buffer whose reader is done.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_frameLock);
            for (auto it = m_spareBuffers.begin(); it != m_spareBuffers.end(); ++it) {
                if ((*it)->readers == 0) {
                    m_grabBuffer = std::move(*it);
                    m_spareBuffers.erase(it);
                    return false;
                }
            }
        }
        std::this_thread::yield();
    }
}

void QCameraTask::ReadChunkMask()
{
    bool active = false;
    if (!m_control->GetBoolNodeValue(QStringLiteral("ChunkModeActive"), &active))
        return;
    WOX_CC_INTVALUE enabled;
    if (!active) {
        std::lock_guard<std::mutex> guard(m_embeddedLock);
        m_embeddedMask = EmbeddedInfoDecoder::kChunkMaskInactive;
    } else if (m_control->GetIntegerNodeValue(QStringLiteral("ChunkEnable_Reg"), &enabled)) {
        std::lock_guard<std::mutex> guard(m_embeddedLock);
        m_embeddedMask = enabled.nCurValue;
    }
}

void QCameraTask::ReadFrameSpecMask()
{
    WOX_CC_INTVALUE mask;
    if (m_control->GetIntegerNodeValue(QStringLiteral("FrameSpecInfo_Reg"), &mask)) {
        std::lock_guard<std::mutex> guard(m_embeddedLock);
        m_embeddedMask = mask.nCurValue;
    }
}

void QCameraTask::DecodeEmbeddedInfo(const GrabFrameInfo& record, const uint8_t* image, size_t payload)
{
    // A mask marked stale by a feature written while grabbing is read again here, once.
    if (m_chunkCapable.load()) {
        if (m_chunkStale.exchange(false))
            ReadChunkMask();
        const EmbeddedFrameInfo info = EmbeddedInfoDecoder::DecodeChunk(record);
        std::lock_guard<std::mutex> guard(m_embeddedLock);
        m_embeddedInfo = info;
        return;
    }

    if (m_frameSpecStale.exchange(false))
        ReadFrameSpecMask();
    uint32_t mask;
    {
        std::lock_guard<std::mutex> guard(m_embeddedLock);
        mask = m_embeddedMask;
    }
    const size_t length = std::min<size_t>(record.nFrameLen, payload);
    const EmbeddedFrameInfo info = EmbeddedInfoDecoder::DecodeFrameSpec(image, length, mask);
    std::lock_guard<std::mutex> guard(m_embeddedLock);
    m_embeddedInfo = info;
}

// ---- The copy into the frame queue -----------------------------------------------------

// At a camera's full rate the copy into the queue costs as much as the fetch, and more on
// memory a full queue last wrote a queue's length ago; on the grab thread it delays the fetch
// of the next frame, which with one SDK buffer is then soon lost. The pusher copies the frames
// in the order they were handed over. The grab thread never waits for it: with one SDK buffer
// the camera's next frame would be lost meanwhile. A frame grabbed while the pusher is
// PushBacklog frames behind (its CPU or the queue's lock held up) is dropped for the queue and
// counted there, as when the queue is full: the recording's pace, never a frame the camera lost.
class QCameraTask::QueuePusher
{
public:
    explicit QueuePusher(QCameraTask& task) : m_task(task)
    {
        m_thread = std::thread([this] { Run(); });  // the caller catches a refusal
    }
    ~QueuePusher()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();  // every frame handed over is in the queue first
    }
    QueuePusher(const QueuePusher&) = delete;
    QueuePusher& operator=(const QueuePusher&) = delete;

    // The caller has counted a reader of `frame` and a push (m_pushing); both end when the
    // frame is in the queue. False, with nothing taken, when `backlog` frames wait already.
    bool Hand(const std::shared_ptr<FrameBuffer>& frame, const std::shared_ptr<QFrameBufManager>& queue, size_t length,
              size_t backlog)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_jobs.size() >= backlog)
                return false;
            m_jobs.push_back(Job{frame, queue, length});
        }
        m_wake.notify_one();
        return true;
    }

private:
    struct Job {
        std::shared_ptr<FrameBuffer> frame;
        std::shared_ptr<QFrameBufManager> queue;
        size_t length;
    };

    void Run()
    {
        // At the grab thread's priority, so that it keeps up with the camera, but a batch
        // thread: the grab thread wakes it for every frame, and its wake-up may not take the
        // grab thread's core in the middle of that frame. It copies once the grab thread
        // waits for the next frame, or on another core.
        pthread_setname_np(pthread_self(), "dorv-push");
        threadpriority::BatchCallingThread();
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;  // stopped with nothing left to copy
            // The job stays listed while it is copied: it holds its place in the backlog.
            const Job job = m_jobs.front();
            lock.unlock();
            job.queue->PushFrame(job.frame->bytes.get(), job.length);
            {
                std::lock_guard<std::mutex> guard(m_task.m_frameLock);
                --job.frame->readers;
            }
            --m_task.m_pushing;
            lock.lock();
            m_jobs.pop_front();
        }
    }

    QCameraTask& m_task;
    std::mutex m_lock;  // guards the fields below
    std::condition_variable m_wake;  // a job or the stop
    std::deque<Job> m_jobs;          // oldest first; the front one is being copied
    bool m_stop = false;
    std::thread m_thread;
};

void QCameraTask::QueuePusherDelete::operator()(QueuePusher* pusher) const
{
    delete pusher;
}

bool QCameraTask::StartPusherLocked()
{
    if (m_pusher)
        return true;
    try {
        m_pusher.reset(new QueuePusher(*this));
        m_pusherCreator = std::this_thread::get_id();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

size_t QCameraTask::PushBacklog(size_t payload)
{
    return std::clamp(kPushBacklogBytes / std::max<size_t>(payload, 1), kMinPushBacklog, kMaxPushBacklog);
}

void QCameraTask::HandFrameToQueue(QueuePusher& pusher, size_t length)
{
    // Counted first, then the flags read: a stop that clears a flag and then finds no push
    // counted knows every frame queued for it is in the queue.
    ++m_pushing;
    if (!(m_savingPictures.load() || m_recording.load()) || !m_frameQueue) {
        --m_pushing;
        return;
    }
    size_t backlog = kMinPushBacklog;
    {
        // Counted as a reader: the next publishes leave the buffer alone until it is copied.
        std::lock_guard<std::mutex> guard(m_frameLock);
        ++m_grabBuffer->readers;
        backlog = PushBacklog(m_frameCapacity);
    }
    if (pusher.Hand(m_grabBuffer, m_frameQueue, length, backlog))
        return;
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        --m_grabBuffer->readers;
    }
    m_frameQueue->CountDropped();
    --m_pushing;
}

void QCameraTask::GrabThreadProc()
{
    pthread_setname_np(pthread_self(), "dorv-grab");  // shown by top -H and the benchmarks
    // Woken for each frame, it takes a core at once rather than after a recording thread's
    // turn there: with one SDK buffer, a frame not fetched within about two frame periods is lost.
    threadpriority::ShortenCallingThreadTurns();
    {
        std::lock_guard<std::mutex> guard(m_saveLock);
        if (!m_frameQueue)
            return;
    }
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        if (!m_frameBuffer || !m_grabBuffer)
            return;
    }
    if (!m_control || !m_pusher)
        return;
    // Made by StartThreads before this thread, ended by StopThreads after it.
    QueuePusher& pusher = *m_pusher;

    bool sizeNoticePending = false;
    bool oversizeLogged = false;
    bool rendererResize = false;  // the buffers grew: the renderer takes the new payload
    m_rateClock.invalidate();
    m_frameCountAtWindowStart = 0;
    m_windowStartNs = -1;
    m_windowStartStampMs = 0;
    m_lastFrameNs = -1;

    while (!m_grabStop.load()) {
        GrabFrameInfo record;
        std::memset(&record, 0, sizeof record);
        UpdateBandwidth();
        const uint32_t timeoutMs = FetchTimeoutMs(m_frameRate.load());

        // The fetch fills the grab buffer with no lock held; only the swap that publishes
        // the frame takes the frame lock.
        const size_t payload = m_payloadSize.load();
        uint8_t* const grab = m_grabBuffer->bytes.get();
        int status = m_control->GetOneFrameTimeout(grab, uint32_t(payload), &record, timeoutMs);
        const bool counted = status == 0 && record.nFrameLen <= payload;
        if (counted) {
            // The record sits right behind this format's payload, where every reader looks.
            std::memcpy(grab + payload, &record, kFrameRecordSize);
            // Read while the frame is still this thread's alone: no lock needed.
            DecodeEmbeddedInfo(record, grab, payload);
            HandFrameToQueue(pusher, payload + kFrameRecordSize);
            // Before the count that announces it: whoever sees the count may take the frame.
            m_hasFrame = true;
            PublishGrabBuffer();
        }
        UpdateAcquisitionRate(counted, record.nHostTimeStamp);

        if (record.nFrameLen > payload) {
            // A larger frame: it is lost, the buffers and the queue grow for the next ones.
            if (record.nFrameLen > kMaxPayloadSize) {
                if (!oversizeLogged)
                    EVLOG_AT(5, kGrabModule, "QCameraTask::GrabThreadProc", "Frame of %u bytes refused.",
                             record.nFrameLen);
                oversizeLogged = true;
            } else {
                if (m_renderer)
                    m_renderer->SetFrameReady(false);
                if (GrowFrameBuffers(record.nFrameLen, true))
                    rendererResize = true;
            }
            status = -1;
        }

        if (status == 0) {
            m_hasFrame = true;
            m_lastFrameLength = record.nFrameLen;

            const bool formatChanged = record.nHeight != m_height.load() || record.nWidth != m_width.load() ||
                                       record.enPixelType != m_pixelType.load();
            if (formatChanged || rendererResize) {
                if (m_renderer)
                    m_renderer->SetFrameReady(false);
                m_height = record.nHeight;
                m_width = record.nWidth;
                m_pixelType = record.enPixelType;
                if (m_renderer) {
                    QLocalCfg* settings = QLocalCfg::GetInstance();
                    const int engine = settings ? settings->GetRenderEngine() : kDefaultRenderEngine;
                    m_renderer->SetImageFormat(record.enPixelType, record.nWidth, record.nHeight,
                                               m_triggerMode.load(), engine, m_payloadSize.load());
                    m_renderer->Start();
                    m_renderer->SetFrameReady(true);
                }
                rendererResize = false;
                if (formatChanged)
                    sizeNoticePending = true;
            }
            if (sizeNoticePending && CallImageSize(record.nWidth, record.nHeight))
                sizeNoticePending = false;
        } else if (!m_grabStop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_frameRate.load() > kFastRate ? 1 : 5));
        }
    }
}
