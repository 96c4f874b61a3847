/*
 * Shows a camera's frames in a window through one of two display libraries, HyperBlit or
 * WoxRender. SetImageFormat stores the next format, and Start makes it current together with a
 * buffer that fits. The render thread then fetches a frame by callback, gets an engine handle for
 * the format, pushes or converts the frame and displays it; a second thread tunes the interval and
 * a third draws an extra port. Locks nest in the order m_threadLock, m_engineLock, m_sourceLock,
 * m_displayLock, with m_viewLock inside m_engineLock. Handles are made, replaced and destroyed
 * under m_engineLock.
 */
#include "QRenderManager.h"

#include "Evlog.h"
#include "HyperBlit.h"
#include "QFunction.h"
#include "QImageCodecProc.h"
#include "WoxRender.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <pthread.h>
#include <system_error>

namespace {

constexpr const char* kRenderManagerModule = "ZEL";

// Pixel formats (GigE Vision codes) the manager tells apart.
constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kMono10 = 0x01100003;
constexpr uint32_t kMono10Packed = 0x010C0004;
constexpr uint32_t kMono12 = 0x01100005;
constexpr uint32_t kMono12Packed = 0x010C0006;
constexpr uint32_t kRgb8Packed = 0x02180014;
constexpr uint32_t kYuv422Packed = 0x0210001F;
constexpr uint32_t kYuv422YuyvPacked = 0x02100032;
constexpr uint32_t kJpeg = 0x80180001;

// IsBayerPixelFormat searches this list, and the helpers below then tell its groups apart by bits
// 16 to 23 of the code. A new Bayer code has to be added here first, or those helpers answer false
// for it.
constexpr uint32_t kBayerFormats[] = {
    0x01080008, 0x01080009, 0x0108000A, 0x0108000B,  // 8-bit
    0x0110000C, 0x0110000D, 0x0110000E, 0x0110000F,  // 10-bit
    0x01100010, 0x01100011, 0x01100012, 0x01100013,  // 12-bit
    0x010C0026, 0x010C0027, 0x010C0028, 0x010C0029,  // 10-bit packed
    0x010C002A, 0x010C002B, 0x010C002C, 0x010C002D,  // 12-bit packed
    0x0110002E, 0x0110002F, 0x01100030, 0x01100031,  // 16-bit
};

// Codec targets of the display conversion.
constexpr uint32_t kTargetMono8 = WOX_IC_PIXEL_MONO8;
constexpr uint32_t kTargetRgb8 = WOX_IC_PIXEL_RGB8;
constexpr uint32_t kTargetDisplay32 = WOX_IC_PIXEL_DISPLAY32;

// Largest frame the manager buffers (bytes); anything beyond is a broken format.
constexpr size_t kMaxFrameBytes = size_t(1) << 30;

// The render thread looks for a format every 15 ms until Start supplies one. The rate thread
// corrects the interval once per 1000 ms, and looks again after 500 ms while there is no window or
// no frames. The default of 30 ms is about 33 rounds a second.
constexpr int kMissingFormatSleepMs = 15;
constexpr int kRateRoundMs = 1000;
constexpr int kRateIdleMs = 500;
constexpr int kDefaultIntervalMs = 30;
constexpr int kTriggerIntervalCapMs = 30;
// SetHBMode treats an angle this close to 0 as upright and does not turn the port again.
constexpr float kAngleEpsilon = 0.0001f;
constexpr float kOutlineWidth = 2;
const HB_COLORF kOutlineColour = {0.247f, 0.521f, 0.894f, 1.0f};

bool isMono(uint32_t pixelType)
{
    return pixelType == kMono8 || pixelType == kMono10 || pixelType == kMono12 ||
           pixelType == kMono10Packed || pixelType == kMono12Packed;
}

// Bits 16 to 23 of a GigE Vision code give the bits a pixel occupies. 0x010C0026 masked gives
// 0x000C0000, 12 bits, and so counts as packed; 0x0110000C gives 0x00100000 and does not.
bool isPacked12Bit(uint32_t pixelType)
{
    // Two pixels in three bytes: Mono and Bayer 10/12-bit packed.
    return pixelType == kMono10Packed || pixelType == kMono12Packed ||
           (QRenderManager::IsBayerPixelFormat(pixelType) && (pixelType & 0x00FF0000u) == 0x000C0000u);
}

bool isBayer8(uint32_t pixelType)
{
    return QRenderManager::IsBayerPixelFormat(pixelType) && (pixelType & 0x00FF0000u) == 0x00080000u;
}

// 8-bit Bayer formats go to the display libraries as they come: they demosaic only the pixels a
// window shows, at the size it shows them, instead of the whole frame on every draw.
bool mosaicFormats(uint32_t pixelType, uint32_t* hyperBlit, uint32_t* woxRender)
{
    // Fills in both libraries' constants for the same mosaic, so callers that need one pass a
    // spare variable for the other. On false neither output is written.
    switch (pixelType) {
    case 0x01080008: *hyperBlit = HB_FORMAT_BAYER_GR8; *woxRender = WOXR_FORMAT_BAYER_GR8; return true;
    case 0x01080009: *hyperBlit = HB_FORMAT_BAYER_RG8; *woxRender = WOXR_FORMAT_BAYER_RG8; return true;
    case 0x0108000A: *hyperBlit = HB_FORMAT_BAYER_GB8; *woxRender = WOXR_FORMAT_BAYER_GB8; return true;
    case 0x0108000B: *hyperBlit = HB_FORMAT_BAYER_BG8; *woxRender = WOXR_FORMAT_BAYER_BG8; return true;
    default: return false;
    }
}

// Goes by the space a pixel takes, not by its depth: the unpacked 10-bit and 12-bit Bayer codes
// also occupy 16 bits and count here.
bool isBayer16Bit(uint32_t pixelType)
{
    return QRenderManager::IsBayerPixelFormat(pixelType) && (pixelType & 0x00FF0000u) == 0x00100000u;
}

// Whole degrees of an angle, reduced into [0, 360).
int wholeDegrees(float angle)
{
    // The remainder of a negative number is negative in C++, hence the added 360: -90 becomes 270.
    // Rounding comes first, so 359.6 becomes 360 and then 0.
    const long degrees = std::lround(double(angle));
    return int(((degrees % 360) + 360) % 360);
}

// Registered for the presented event of the main port by the engine set-ups and by SetHBMode; they
// do nothing.
void emptyHbCallBack(HB_HANDLE, unsigned int, void*) {}
void emptyWoxrCallBack(WOXR_HANDLE, unsigned int, void*) {}

// The user pointer is the manager itself, given by AddPortToEngineLocked. The manager must
// therefore outlive the handle, which Stop ensures by destroying the handles before the object
// goes.
void hbDrawCallBack(HB_HANDLE handle, unsigned int port, void* user)
{
    static_cast<QRenderManager*>(user)->DrawPortFrame(handle, port, false);
}

void woxrDrawCallBack(WOXR_HANDLE handle, unsigned int port, void* user)
{
    static_cast<QRenderManager*>(user)->DrawPortFrame(handle, port, true);
}

HB_HANDLE hb(void* handle)
{
    return static_cast<HB_HANDLE>(handle);
}

WOXR_HANDLE woxr(void* handle)
{
    return static_cast<WOXR_HANDLE>(handle);
}

int hbLastError(void* handle, uint32_t port)
{
    // Stays 0 when the library writes nothing, so a log line then shows error 0.
    int error = 0;
    HB_GetLastError(hb(handle), port, &error);
    return error;
}

}  // namespace

// ---- Rules ------------------------------------------------------------------------------

int QRenderManager::ComputeDisplayInterval(float cameraRate, uint32_t displayCap, uint32_t triggerMode,
                                           float displayRate, int* correction)
{
    // A rate not measured yet (negative) or no frames give no target: the default interval.
    int target = (std::isfinite(cameraRate) && cameraRate > 0.0f) ? int(std::min(cameraRate, 1.0e6f)) : 0;
    // A camera at 25.7 frames a second gives 25, which a cap of 30 leaves alone: the interval
    // starts at 1000 / 25 = 40 ms. A cap of 0 leaves no target and gives the default interval.
    target = std::min<int>(target, int(displayCap));
    int interval = target > 0 ? 1000 / target : kDefaultIntervalMs;
    if (target > 0 && correction) {
        // The correction moves by one millisecond per call and is kept by the caller, so it adds
        // up until the measured rate is within one frame of the target. Target 25 and measured 22
        // raise it by 1, which turns 40 ms into 39; at 24 to 26 it stays.
        const int measured = std::isfinite(displayRate) ? int(std::max(0.0f, std::min(displayRate, 1.0e6f))) : 0;
        if (measured < target - 1)
            *correction = std::min(*correction + 1, 1000);
        else if (measured > target + 1)
            *correction = std::max(*correction - 1, -1000);
    }
    if (correction)
        interval -= *correction;
    // A large correction could push the interval to zero or below, so it is held between 1 and
    // 1000 ms.
    interval = std::max(1, std::min(interval, 1000));
    // With the trigger on, a slow camera would give long waits: 2 frames a second means 500 ms.
    // The cap of 30 ms keeps a triggered picture from waiting that long.
    if (triggerMode == 1 && interval > kTriggerIntervalCapMs)
        interval = kTriggerIntervalCapMs;
    return interval;
}

bool QRenderManager::FilterOfRenderMode(int mode, uint32_t* filter)
{
    // Indexed by the mode's distance from kRenderModeFirstFilter, so the order here must match the
    // order of the render modes. The range check below is what keeps the index inside the table.
    static constexpr uint32_t kFilters[] = {HB_FILTER_NONE,        HB_FILTER_POINT,   HB_FILTER_LINEAR,
                                            HB_FILTER_ANISOTROPIC, HB_FILTER_PYRAMID, HB_FILTER_GAUSSIAN};
    if (mode < kRenderModeFirstFilter || mode > kRenderModeLastFilter)
        return false;
    if (filter)
        *filter = kFilters[mode - kRenderModeFirstFilter];
    return true;
}

// Sync on gives 1 and off gives 0; for any other mode the output is left alone. SetHBMode asks
// this after FilterOfRenderMode has refused the mode.
bool QRenderManager::VerticalSyncOfRenderMode(int mode, uint32_t* sync)
{
    if (mode != kRenderModeSyncOn && mode != kRenderModeSyncOff)
        return false;
    if (sync)
        *sync = mode == kRenderModeSyncOn ? 1 : 0;
    return true;
}

bool QRenderManager::IsBayerPixelFormat(uint32_t pixelType)
{
    return std::find(std::begin(kBayerFormats), std::end(kBayerFormats), pixelType) != std::end(kBayerFormats);
}

// Picks the format HyperBlit is set up with. Mono, YUV, RGB and 8-bit Bayer frames keep their own
// layout, JPEG becomes RGB24 after decoding, and the other Bayer formats become 32-bit after
// conversion. The choice must agree with DisplaySize and with the conversion target in Draw, or
// the library would read the buffer with the wrong pixel size.
bool QRenderManager::Direct3DInitFormat(uint32_t pixelType, uint32_t* format)
{
    uint32_t value = 0;
    switch (pixelType) {
    case kMono8: value = HB_FORMAT_MONO8; break;
    case kMono10: value = HB_FORMAT_MONO10; break;
    case kMono12: value = HB_FORMAT_MONO12; break;
    case kMono10Packed: value = HB_FORMAT_MONO10_PACKED; break;
    case kMono12Packed: value = HB_FORMAT_MONO12_PACKED; break;
    case kYuv422Packed: value = HB_FORMAT_YUV422_UYVY; break;
    case kYuv422YuyvPacked: value = HB_FORMAT_YUV422_YUYV; break;
    case kRgb8Packed:
    case kJpeg: value = HB_FORMAT_RGB24; break;
    default: {
        uint32_t gdi = 0;
        if (mosaicFormats(pixelType, &value, &gdi))
            break;
        if (!IsBayerPixelFormat(pixelType))
            return false;
        value = HB_FORMAT_BGRX32;
    }
    }
    if (format)
        *format = value;
    return true;
}

// Picks the format WoxRender is set up with. All five mono formats end as MONO8 here, unlike with
// HyperBlit, so Draw converts the deeper ones to 8 bits first. An unknown code returns false and
// leaves the output alone.
bool QRenderManager::GDIInitFormat(uint32_t pixelType, uint32_t* format)
{
    uint32_t value = 0;
    uint32_t hyperBlit = 0;
    if (mosaicFormats(pixelType, &hyperBlit, &value)) {
        if (format)
            *format = value;
        return true;
    }
    if (pixelType == kYuv422Packed || pixelType == kYuv422YuyvPacked || pixelType == kRgb8Packed ||
        pixelType == kJpeg)
        value = WOXR_FORMAT_RGB24;
    else if (IsBayerPixelFormat(pixelType))
        value = WOXR_FORMAT_BGRX32;
    else if (isMono(pixelType))
        value = WOXR_FORMAT_MONO8;
    else
        return false;
    if (format)
        *format = value;
    return true;
}

// Bytes of one frame as the camera delivers it. For 1920x1080 that is 2073600 for Mono8, 3110400
// for packed formats, 4147200 for two bytes a pixel and 6220800 for the rest, JPEG and RGB8 among
// them. The product is formed in size_t, so that large dimensions do not wrap at 32 bits.
size_t QRenderManager::SourceSize(uint32_t pixelType, uint32_t width, uint32_t height)
{
    const size_t pixels = size_t(width) * size_t(height);
    if (pixelType == kMono8 || isBayer8(pixelType))
        return pixels;
    if (isPacked12Bit(pixelType))
        return pixels * 3 / 2;
    if (pixelType == kMono10 || pixelType == kMono12 || isBayer16Bit(pixelType) || pixelType == kYuv422Packed ||
        pixelType == kYuv422YuyvPacked)
        return pixels * 2;
    return pixels * 3;
}

// Bytes of one frame as it is handed to the engine, to match the formats chosen by
// Direct3DInitFormat and GDIInitFormat. Bayer formats count 4 bytes a pixel; the 8-bit ones are
// lent from the source buffer and never fill a buffer of this size, which is allocated only when a
// conversion or a decode needs it.
size_t QRenderManager::DisplaySize(int engine, uint32_t pixelType, uint32_t width, uint32_t height)
{
    const size_t pixels = size_t(width) * size_t(height);
    if (engine == kEngineGDI) {
        if (pixelType == kJpeg || pixelType == kYuv422Packed || pixelType == kYuv422YuyvPacked ||
            pixelType == kRgb8Packed)
            return pixels * 3;
        if (isMono(pixelType))
            return pixels;
        return pixels * 4;
    }
    if (pixelType == kMono8)
        return pixels;
    if (pixelType == kMono10 || pixelType == kMono12 || pixelType == kYuv422Packed || pixelType == kYuv422YuyvPacked)
        return pixels * 2;
    if (pixelType == kMono10Packed || pixelType == kMono12Packed)
        return pixels * 3 / 2;
    if (pixelType == kJpeg || pixelType == kRgb8Packed)
        return pixels * 3;
    return pixels * 4;
}

bool QRenderManager::IsRotateNone(float angle)
{
    return wholeDegrees(angle) == 0;
}

// True for any angle that is not a multiple of 180, so 270 passes too. RotatedRect therefore has
// to test for 270 before it asks this.
bool QRenderManager::IsRotate90(float angle)
{
    return wholeDegrees(angle) % 180 != 0;
}

bool QRenderManager::IsRotate180(float angle)
{
    return wholeDegrees(angle) == 180;
}

bool QRenderManager::IsRotate270(float angle)
{
    return wholeDegrees(angle) == 270;
}

// Turns a rectangle in picture fractions with the picture, keeping left below right and top below
// bottom. Left 0.1, right 0.3, top 0.2, bottom 0.6 becomes left 0.2, right 0.6, top 0.7, bottom
// 0.9 at 90 degrees, and left 0.4, right 0.8, top 0.1, bottom 0.3 at 270.
RenderRect QRenderManager::RotatedRect(const RenderRect& r, float angle)
{
    // A counter-clockwise quarter turn takes the upright point (x, y) to (y, 1 - x).
    if (IsRotate180(angle))
        return RenderRect{1.0f - r.right, 1.0f - r.left, 1.0f - r.bottom, 1.0f - r.top};
    if (IsRotate270(angle))
        return RenderRect{1.0f - r.bottom, 1.0f - r.top, r.left, r.right};
    if (IsRotate90(angle))
        return RenderRect{r.top, r.bottom, 1.0f - r.right, 1.0f - r.left};
    return r;
}

// ---- Construction ------------------------------------------------------------------------

QRenderManager::QRenderManager(int cameraIndex) : m_cameraIndex(cameraIndex) {}

QRenderManager::~QRenderManager()
{
    // The threads run member functions of this object, so they have to be joined before its
    // members go.
    Stop();
}

void QRenderManager::SetFrameCallBack(RenderFrameCallBack callBack, void* user)
{
    // The render thread holds the same lock while the callback runs. Once this returns, the former
    // callback is no longer running and its user data may go. For the same reason a callback must
    // not call anything that takes m_sourceLock, such as SetImageFormat.
    std::lock_guard<std::mutex> guard(m_sourceLock);
    m_frameCallBack = callBack;
    m_frameUser = user;
}

void QRenderManager::SetCameraNameSource(std::function<QString()> source)
{
    std::lock_guard<std::mutex> guard(m_nameLock);
    m_nameSource = std::move(source);
}

QString QRenderManager::CameraName() const
{
    std::lock_guard<std::mutex> guard(m_nameLock);
    // The source runs under m_nameLock and so must not set a new one. Failure reports call this
    // with m_engineLock held, so it must not call anything that needs that lock either. Without a
    // source the camera's index serves as its name.
    return m_nameSource ? m_nameSource() : QString::number(m_cameraIndex);
}

void QRenderManager::SetCodec(QImageCodecProc* codec)
{
    // The pointer is not owned. The render thread loads it anew for each conversion, so the codec
    // has to stay alive while that thread may draw.
    m_codec = codec;
}

void QRenderManager::SetFrameReady(bool ready)
{
    // While this is false, Draw pushes no frames, save once for a new window, and the rate thread
    // leaves the interval alone. The picture pushed last is still displayed each round.
    m_frameReady = ready;
}

// Stores the format for the next Start; the render thread goes on with the current one until then.
// The trigger mode is the exception: the rate thread uses it from its next round.
void QRenderManager::SetImageFormat(uint32_t pixelType, uint32_t width, uint32_t height, uint32_t triggerMode,
                                    int engine, size_t payload)
{
    std::lock_guard<std::mutex> guard(m_sourceLock);
    m_nextPayload = payload;
    m_nextPixelType = pixelType;
    m_nextWidth = width;
    m_nextHeight = height;
    // Any value other than the GDI one selects Direct3D, so m_engine holds one of two values.
    m_nextEngine = engine == kEngineGDI ? kEngineGDI : kEngineDirect3D;
    m_triggerMode = triggerMode;
}

// ---- Start and stop ------------------------------------------------------------------------

int QRenderManager::Start()
{
    std::lock_guard<std::mutex> threads(m_threadLock);
    m_displayRate = 0.0f;
    // The clock that belongs to this count is used by the render thread, so Start does not touch
    // it but sets a flag that makes UpdateDisplayRate open a new window.
    m_drawCountAtWindowStart = m_drawCount.load();
    m_rateWindowRestart = true;
    // Until the callback delivers a frame of the new run, Draw pushes nothing and failed displays
    // are not logged.
    m_hasFrameData = false;
    // Done by Prepare as acquisition started, or here.
    if (!m_preparedUpright)
        TurnUprightLocked();
    m_preparedUpright = false;
    {
        // The new format becomes visible to the render thread only together with a
        // source buffer large enough for it.
        std::lock_guard<std::mutex> guard(m_sourceLock);
        size_t sourceSize = 0;
        size_t displaySize = 0;
        // The sizes go into locals first. If the format is missing or too large, or memory runs
        // out, the current format and sizes stay as they were.
        const int sized = FormatSizes(m_nextPixelType, m_nextWidth, m_nextHeight, m_nextEngine, m_nextPayload,
                                      &sourceSize, &displaySize);
        if (sized != 0)
            return sized;
        if (!GrowSourceLocked(sourceSize))
            return -2;
        m_pixelType = m_nextPixelType;
        m_width = m_nextWidth;
        m_height = m_nextHeight;
        m_engine = m_nextEngine;
        m_sourceSize = sourceSize;
        m_displaySize = displaySize;
    }

    // Threads that already run are kept, so a second Start only swaps the format; the render
    // thread reads it in its next round.
    if (!StartThreadsLocked())
        return -3;
    m_started = true;
    // Assumed until the render thread has tried: it sets this anew after each call of
    // EnsureEngine.
    m_engineReady = true;
    return 0;
}

void QRenderManager::TurnUprightLocked()
{
    // A handle of the same format outlives the start, so it is turned back too: the picture
    // and the stored angle always agree.
    std::lock_guard<std::mutex> engine(m_engineLock);
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        // The angle is cleared before ApplyRotationLocked runs, because that method reads it back
        // from here. With m_rotationSet false it passes a record of zero rotations.
        m_rotationAngle = 0.0f;
        m_rotationSet = false;
    }
    if (m_hbHandle.load()) {
        ApplyRotationLocked(kMainPort);
        const uint32_t port = m_portId.load();
        // The extra port turns with the main one. It is skipped when no window is set for it, and
        // also when its id is the main port's, which has just been turned.
        if (m_portWindow.load() != 0 && port != kMainPort)
            ApplyRotationLocked(port);
    }
}

int QRenderManager::FormatSizes(uint32_t pixelType, uint32_t width, uint32_t height, int engine, size_t payload,
                                size_t* sourceSize, size_t* displaySize)
{
    if (width == 0 || height == 0 || pixelType == kNoFormat)
        return -1;
    *sourceSize = SourceSize(pixelType, width, height);
    // A compressed frame takes what the camera sends, which for a small region can be more
    // than the decoded picture.
    if (pixelType == kJpeg)
        *sourceSize = std::max(*sourceSize, payload);
    *displaySize = DisplaySize(engine, pixelType, width, height);
    // The limit is 1 GiB for each of the two sizes. It also keeps the later casts of these sizes
    // to int and uint32_t exact. Both outputs are already written by now, so a caller may use them
    // only when the result is 0.
    if (*sourceSize > kMaxFrameBytes || *displaySize > kMaxFrameBytes) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::Start", "Frame too large: %ux%u", width, height);
        return -2;
    }
    return 0;
}

bool QRenderManager::GrowSourceLocked(size_t sourceSize)
{
    // A buffer the display library may still read is never freed: the spare one takes its
    // place, at least as large (a draw under way may still take it with the old size).
    size_t wanted = sourceSize;
    // After the swap the lent buffer is the spare one, and m_spareCapacity is its size. If 8 MB
    // were lent and 2 MB are asked for, the new source buffer must still hold 8 MB.
    if (m_lentSource && m_lentSource == m_sourceBuffer.get()) {
        std::swap(m_sourceBuffer, m_spareSource);
        std::swap(m_sourceCapacity, m_spareCapacity);
        wanted = std::max(wanted, m_spareCapacity);
    }
    // Buffers are reused when large enough, so a restart with the same or a smaller format
    // allocates nothing.
    if (wanted <= m_sourceCapacity && m_sourceBuffer)
        return true;
    // The frame record follows the image bytes, so its size is added to each allocation. The
    // stored capacity leaves it out and can be compared directly with a frame size.
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[wanted + kFrameRecordSize]);
    if (!grown) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::Start", "CAMERA_CREAT_BUF_FAILED");
        return false;
    }
    // Written once here: the pages are backed before the first frame is copied in.
    std::memset(grown.get(), 0, wanted + kFrameRecordSize);
    m_sourceBuffer = std::move(grown);
    m_sourceCapacity = wanted;
    m_sourceGrowers.push_back(std::this_thread::get_id());
    return true;
}

bool QRenderManager::StartThreadsLocked()
{
    try {
        // A joinable thread is still at work and is left alone, so Prepare and Start can both call
        // this. Each stop flag is cleared before its thread starts; otherwise the thread would see
        // the flag of the last Stop and leave at once. If a later thread cannot start, those
        // already started run on until Stop.
        if (!m_rateThread.joinable()) {
            m_rateStop = false;
            m_rateThread = std::thread(&QRenderManager::RateThreadProc, this);
        }
        if (!m_renderThread.joinable()) {
            m_renderStop = false;
            m_renderThread = std::thread(&QRenderManager::RenderThreadProc, this);
        }
        // An overview port still open after a stop is shown again.
        if (!m_portThread.joinable() && m_portWindow.load() != 0) {
            m_portStop = false;
            m_portThread = std::thread(&QRenderManager::PortThreadProc, this);
        }
    } catch (const std::system_error&) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::Start", "CAMEAR_BEGIN_THRAED_FAILED");
        return false;
    }
    return true;
}

int QRenderManager::Prepare(uint32_t pixelType, uint32_t width, uint32_t height, int engine, size_t payload)
{
    std::lock_guard<std::mutex> threads(m_threadLock);
    size_t sourceSize = 0;
    size_t displaySize = 0;
    // The format is only checked and measured here, not stored: it becomes current in Start. The
    // buffer and the threads are the slow parts, and they are ready by then.
    const int sized = FormatSizes(pixelType, width, height, engine == kEngineGDI ? kEngineGDI : kEngineDirect3D,
                                  payload, &sourceSize, &displaySize);
    if (sized != 0)
        return sized;
    {
        std::lock_guard<std::mutex> guard(m_sourceLock);
        if (!GrowSourceLocked(sourceSize))
            return -2;
    }
    TurnUprightLocked();
    // Tells the next Start that the view is upright already. Stop clears it, so a Prepare that was
    // never followed by a Start has no later effect.
    m_preparedUpright = true;
    // The threads find no format until Start gives them one, and wait for it.
    return StartThreadsLocked() ? 0 : -3;
}

void QRenderManager::Stop()
{
    std::lock_guard<std::mutex> threads(m_threadLock);
    m_preparedUpright = false;
    {
        // The overview port's thread first: it draws through the handles released below.
        m_portStop = true;
        m_renderStop = true;
        m_rateStop = true;
        {
            // The flags are set before this lock is taken. A thread in Sleep has then either seen
            // its flag or is already waiting, so the notification cannot fall between its check
            // and its wait.
            std::lock_guard<std::mutex> wake(m_intervalLock);
            m_wake.notify_all();
        }
        if (m_portThread.joinable())
            m_portThread.join();
        if (m_renderThread.joinable())
            m_renderThread.join();
        if (m_rateThread.joinable())
            m_rateThread.join();
    }
    {
        // The handles go after the threads that draw through them and before the buffers, because
        // a library may still read the source buffer it was lent.
        std::lock_guard<std::mutex> guard(m_engineLock);
        DestroyEnginesLocked();
    }
    {
        std::lock_guard<std::mutex> source(m_sourceLock);
        std::lock_guard<std::mutex> display(m_displayLock);
        m_sourceBuffer.reset();  // the handles that could read it are gone
        m_sourceCapacity = 0;
        m_spareSource.reset();
        m_spareCapacity = 0;
        m_lentSource = nullptr;
        m_sourceSize = 0;
        m_displaySize = 0;
        m_displayBuffer.reset();
        m_displayCapacity = 0;
        // Cleared together with the sizes under the source lock, so that a later thread started by
        // Prepare finds no format and waits instead of drawing with old dimensions.
        m_pixelType = kNoFormat;
        m_width = 0;
        m_height = 0;
        m_engine = kEngineDirect3D;
    }
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        m_rotationSet = false;
    }
    m_started = false;
}

void QRenderManager::DestroyEnginesLocked()
{
    DestroyHyperBlitLocked();
    DestroyWoxRenderLocked();
    // With this false, SetDisplayRect returns 0 without looking for a handle, so setting a view
    // before the engine exists is not an error.
    m_engineSetUp = false;
}

void QRenderManager::DestroyHyperBlitLocked()
{
    // The exchange empties the member before the library destroys the handle, so a handle is
    // destroyed once and calling this again does nothing. Resetting the format below makes
    // EnsureEngine build a new handle.
    if (void* handle = m_hbHandle.exchange(nullptr)) {
        HB_DelSubPort(hb(handle), kMainPort);
        HB_DestroyHandle(hb(handle));
    }
    m_d3dFormat = kNoFormat;
}

void QRenderManager::DestroyWoxRenderLocked()
{
    if (void* handle = m_woxrHandle.exchange(nullptr)) {
        WOXR_DelSubPort(woxr(handle), kMainPort);
        WOXR_DestroyHandle(woxr(handle));
    }
    m_gdiFormat = kNoFormat;
}

// Gives the handle of the engine in use, or null when the render thread has not made one yet. The
// caller must hold m_engineLock for as long as it uses the result. m_sourceLock is taken inside
// it, which is why no method may wait for m_engineLock while it holds m_sourceLock.
void* QRenderManager::CurrentHandleLocked(bool* gdi) const
{
    int engine;
    {
        std::lock_guard<std::mutex> guard(m_sourceLock);
        engine = m_engine;
    }
    *gdi = engine == kEngineGDI;
    return *gdi ? m_woxrHandle.load() : m_hbHandle.load();
}

// ---- Threads --------------------------------------------------------------------------------

void QRenderManager::Sleep(int ms, const std::atomic<bool>& stop)
{
    std::unique_lock<std::mutex> lock(m_intervalLock);
    // The three threads share one condition, so a wake-up reaches all of them. The predicate sends
    // those whose own stop flag is not set back to sleep for the rest of their time.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
}

int QRenderManager::GetDisplayInterval() const
{
    std::lock_guard<std::mutex> guard(m_intervalLock);
    return m_displayInterval;
}

void QRenderManager::UpdateDisplayRate()
{
    const auto now = std::chrono::steady_clock::now();
    const uint32_t draws = m_drawCount.load();
    // Set by Start. The exchange clears the flag as it reads it, so the window restarts once for
    // each start.
    if (m_rateWindowRestart.exchange(false)) {
        // A rate this thread measured over the window before may have landed after Start's.
        m_displayRate = 0.0f;
        m_displayClockValid = false;
    }
    // Before the first draw the window start keeps moving along, so waiting for a camera does not
    // count as time without frames.
    if (draws == 0 || !m_displayClockValid) {
        m_displayClock = now;
        m_displayClockValid = true;
        m_drawCountAtWindowStart = draws;
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_displayClock).count();
    // A window closes after at least a second, and its real length is used: 45 draws in 1500 ms
    // give 30. Shorter spans keep the previous rate.
    if (elapsed >= 1000) {
        m_displayRate = float(draws - m_drawCountAtWindowStart) * 1000.0f / float(elapsed);
        m_drawCountAtWindowStart = draws;
        m_displayClock = now;
    }
}

void QRenderManager::RenderThreadProc()
{
    pthread_setname_np(pthread_self(), "dorv-render");  // shown by top -H and the display benchmark
    m_displayClockValid = false;
    while (!m_renderStop.load()) {
        // Without an enabled display, a shown view and a window no frame is fetched either; the
        // thread only sleeps and looks again.
        if (m_displayEnabled.load() && m_shown.load() && m_window.load() != 0) {
            uint32_t pixelType = kNoFormat;
            uint32_t width = 0;
            uint32_t height = 0;
            size_t sourceSize = 0;
            size_t displaySize = 0;
            bool haveBuffer = false;
            {
                // One locked read gives a matching set of format and sizes for the round. Start
                // may change them right after; later steps compare m_sourceSize with this copy and
                // skip the frame when they differ.
                std::lock_guard<std::mutex> guard(m_sourceLock);
                pixelType = m_pixelType;
                width = m_width;
                height = m_height;
                sourceSize = m_sourceSize;
                displaySize = m_displaySize;
                haveBuffer = m_sourceBuffer != nullptr;
            }
            if (width == 0 || height == 0 || sourceSize == 0 || !haveBuffer) {
                Sleep(kMissingFormatSleepMs, m_renderStop);
                continue;
            }
            UpdateDisplayRate();
            {
                std::lock_guard<std::mutex> guard(m_sourceLock);
                // The lock was released since the sizes were read, so they are checked again. A
                // target is given only if the callback's write of sourceSize bytes plus the record
                // still fits the current format.
                uint8_t* target = m_frameCallBack && m_sourceBuffer && m_sourceSize == sourceSize
                                      ? FrameTargetLocked(sourceSize)
                                      : nullptr;
                if (target) {
                    bool success = false;
                    float rate = m_cameraRate.load();
                    // Runs under m_sourceLock, so the buffers cannot be swapped or freed while the
                    // frame is written. The length covers the image and the record behind it.
                    m_frameCallBack(target, sourceSize + kFrameRecordSize, &rate, &success, m_frameUser);
                    if (success) {
                        // The new frame landed in the spare buffer, so the two change places:
                        // m_sourceBuffer is the newest frame again and the lent one becomes the
                        // spare. Without success nothing is swapped, and the picture on loan stays
                        // current.
                        if (target != m_sourceBuffer.get()) {
                            std::swap(m_sourceBuffer, m_spareSource);
                            std::swap(m_sourceCapacity, m_spareCapacity);
                        }
                        m_cameraRate = rate;
                        m_hasFrameData = true;
                    }
                }
            }
            // Called without m_sourceLock, since EnsureEngine takes m_engineLock. On failure the
            // round ends without a draw, and the next one tries again.
            if (EnsureEngine(pixelType)) {
                m_engineReady = true;
                Draw(pixelType, width, height, sourceSize, displaySize);
            } else {
                m_engineReady = false;
            }
        }
        Sleep(GetDisplayInterval(), m_renderStop);
    }
}

void QRenderManager::RateThreadProc()
{
    pthread_setname_np(pthread_self(), "dorv-disprate");
    while (!m_rateStop.load()) {
        if (m_window.load() != 0 && m_frameReady.load()) {
            {
                std::lock_guard<std::mutex> guard(m_intervalLock);
                // One step of correction per round of a second, about as often as the measured
                // rate is renewed. A deviation is thus worked off over several seconds and not in
                // one jump.
                m_displayInterval = ComputeDisplayInterval(m_cameraRate.load(), m_displayCap.load(),
                                                           m_triggerMode.load(), m_displayRate.load(), &m_correction);
            }
            Sleep(kRateRoundMs, m_rateStop);
        } else {
            Sleep(kRateIdleMs, m_rateStop);
        }
    }
}

void QRenderManager::PortThreadProc()
{
    pthread_setname_np(pthread_self(), "dorv-port");
    while (!m_portStop.load()) {
        const uintptr_t window = m_portWindow.load();
        const uint32_t port = m_portId.load();
        if (window != 0) {
            // Starts as success, so that a round without a handle logs nothing. A port that has no
            // frame yet, or whose window is still being attached, is not treated as a failure
            // either.
            int status = 1;
            // Held during the display so the render thread cannot replace the handle meanwhile. It
            // is released before the sleep; otherwise drawing would stand still for a whole
            // interval.
            std::lock_guard<std::mutex> guard(m_engineLock);
            bool gdi = false;
            if (void* handle = CurrentHandleLocked(&gdi))
                status = gdi ? WOXR_Display(woxr(handle), port, window) : HB_Display(hb(handle), port, window);
            if (status != 1 && status != HB_E_NO_FRAME && status != HB_E_WINDOW_PENDING && m_hasFrameData.load())
                EVLOG_AT(5, kRenderManagerModule, "QRenderManager::PortThreadProc", "Display sub port %u failed. [Error Code:%x]",
                         port, status);
        }
        Sleep(GetDisplayInterval(), m_portStop);
    }
}

// ---- Engine set-up ------------------------------------------------------------------------

bool QRenderManager::EnsureEngine(uint32_t pixelType)
{
    int engine;
    {
        // Read in a scope of its own, so that m_sourceLock is free again before m_engineLock is
        // requested.
        std::lock_guard<std::mutex> guard(m_sourceLock);
        engine = m_engine;
    }
    std::lock_guard<std::mutex> guard(m_engineLock);
    // Only the engine in use keeps a handle: nothing may draw through the other one's.
    if (engine == kEngineGDI)
        DestroyHyperBlitLocked();
    else
        DestroyWoxRenderLocked();
    if (engine == kEngineGDI) {
        // The handle is tied to the pixel format it was set up with, so a new format needs a new
        // handle. The format is recorded before the set-up: if that fails, the next round finds
        // the same format but no handle and tries again.
        if (pixelType != m_gdiFormat) {
            if (void* old = m_woxrHandle.exchange(nullptr))
                WOXR_DestroyHandle(woxr(old));
            m_gdiFormat = pixelType;
        }
        if (m_woxrHandle.load()) {
            m_engineSetUp = true;
            return true;
        }
        uint32_t format = 0;
        const bool known = GDIInitFormat(pixelType, &format);
        if (!known || !InitGDIRender(format)) {
            ReportInitFailure(pixelType, false, known);
            return false;
        }
    } else {
        if (pixelType != m_d3dFormat) {
            if (void* old = m_hbHandle.exchange(nullptr))
                HB_DestroyHandle(hb(old));
            m_d3dFormat = pixelType;
        }
        if (m_hbHandle.load()) {
            m_engineSetUp = true;
            return true;
        }
        uint32_t format = 0;
        const bool known = Direct3DInitFormat(pixelType, &format);
        if (!known || !InitHyperBlit(format)) {
            ReportInitFailure(pixelType, true, known);
            return false;
        }
    }
    // A success ends the silence of ReportInitFailure, so a later failure with the same format is
    // reported again.
    m_failureReported = kNoFormat;
    m_engineSetUp = true;
    const uint32_t port = m_portId.load();
    // A new handle knows no extra port, so one added earlier has to be attached again, with the
    // settings AddSubPort stored.
    if (m_portWindow.load() != 0 && port != kMainPort)
        AddPortToEngineLocked(port, m_portDrawFrame.load());
    return true;
}

void QRenderManager::ReportInitFailure(uint32_t pixelType, bool direct3D, bool formatKnown)
{
    // Once per format: the render thread retries every interval and would otherwise
    // report the same failure many times a second.
    const int engine = direct3D ? kEngineDirect3D : kEngineGDI;
    // The engine is part of the comparison, so switching the engine with the same pixel format can
    // produce a new message.
    if (m_failureReported == pixelType && m_failureReportedEngine == engine)
        return;
    m_failureReported = pixelType;
    m_failureReportedEngine = engine;
    if (!formatKnown) {
        // Neither engine draws this format: the engine is not at fault and another engine
        // would not help; the way back to a picture is another pixel format. The camera goes
        // on acquiring.
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::EnsureEngine", "No display format for pixel type 0x%x",
                 pixelType);
        if (QFunction* messages = QFunction::GetInstance())
            messages->ShowMessage(QFunction::LevelCritical, CameraName(),
                                  QCoreApplication::translate("QRenderManager",
                                                              "The live view cannot show the camera's pixel format. "
                                                              "Choose another pixel format to see live video."));
        return;
    }
    if (direct3D) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::EnsureEngine", "Direct3D set-up failed for pixel type 0x%x", pixelType);
        // This runs on the render thread with m_engineLock held, so the prompt goes out as a
        // signal. The wording names the other engine as the way out, which holds only for this
        // branch.
        if (QFunction* messages = QFunction::GetInstance()) {
            emit messages->SigShowPromptByThread(
                3,
                QCoreApplication::translate(
                    "QRenderManager", "Stop acquisition and change the rendering engine to GDI in View -> Rendering Engine."),
                QCoreApplication::translate("QRenderManager", "D3D rendering engine initialization failed."));
        }
    } else {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::EnsureEngine", "GDI set-up failed for pixel type 0x%x", pixelType);
        if (QFunction* messages = QFunction::GetInstance())
            messages->ShowMessage(QFunction::LevelCritical, CameraName(),
                                  QCoreApplication::translate("QRenderManager",
                                                              "GDI rendering engine initialization failed."));
    }
}

bool QRenderManager::InitGDIRender(uint32_t format)
{
    // The handle is built in a local variable and stored in the member only when every step has
    // worked. Each failure destroys the partial handle, so a non-null member means a usable
    // engine.
    if (void* old = m_woxrHandle.exchange(nullptr))
        WOXR_DestroyHandle(woxr(old));
    WOXR_HANDLE handle = WOXR_CreateHandle();
    if (!handle)
        return false;
    int status = WOXR_Init(handle, format, WOXR_INTERFACE_MAJOR, WOXR_INTERFACE_MINOR);
    if (status != WOXR_OK) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::InitGDIRender", "WOXR_Init failed.0x%x", status);
        WOXR_DestroyHandle(handle);
        return false;
    }
    status = WOXR_AddSubPort(handle, kMainPort);
    if (status == WOXR_OK)
        status = WOXR_SetCallBack(handle, kMainPort, WOXR_CALLBACK_PRESENTED, &emptyWoxrCallBack, this);
    if (status != WOXR_OK) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::InitGDIRender", "WOXR port set-up failed.0x%x", status);
        WOXR_DestroyHandle(handle);
        return false;
    }
    m_woxrHandle = handle;
    return true;
}

bool QRenderManager::InitHyperBlit(uint32_t format)
{
    if (void* old = m_hbHandle.exchange(nullptr))
        HB_DestroyHandle(hb(old));
    HB_HANDLE handle = HB_CreateHandle();
    if (!handle)
        return false;
    int status = HB_Init(handle, format, HB_INTERFACE_MAJOR, HB_INTERFACE_MINOR);
    if (status != HB_OK) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::InitHyperBlit", "HB_Init failed. [Error Code:%x]",
                 hbLastError(handle, kMainPort));
        HB_DestroyHandle(handle);
        return false;
    }
    // Filter and sync period come from the members, so what SetHBMode stored before a handle
    // existed takes effect here. Each step runs only if the one before succeeded.
    status = HB_AddSubPortEx(handle, kMainPort, 0, m_filterMode);
    if (status == HB_OK)
        status = HB_SetVerticalSyncPeriod(handle, kMainPort, m_verticalSync);
    if (status == HB_OK)
        status = HB_SetCallBack(handle, kMainPort, HB_CALLBACK_PRESENTED, &emptyHbCallBack, this);
    if (status != HB_OK) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::InitHyperBlit", "HB port set-up failed. [Error Code:%x]",
                 hbLastError(handle, kMainPort));
        HB_DestroyHandle(handle);
        return false;
    }
    // Stored before the rotation is applied, because ApplyRotationLocked fetches the handle from
    // the member. A turn asked for before the handle existed takes effect this way.
    m_hbHandle = handle;
    ApplyRotationLocked(kMainPort);
    return true;
}

// ---- Drawing --------------------------------------------------------------------------------

bool QRenderManager::GrowDisplayBuffer(size_t size)
{
    // Both callers hold m_displayLock. The buffer never shrinks before Stop, and growing it does
    // not keep its contents, so it must be filled after this call.
    if (m_displayBuffer && m_displayCapacity >= size)
        return true;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size]);
    if (!grown)
        return false;
    m_displayBuffer = std::move(grown);
    m_displayCapacity = size;
    return true;
}

uint8_t* QRenderManager::FrameTargetLocked(size_t size)
{
    // A frame goes straight into the source buffer unless a library still reads it. If A is lent,
    // the next frame goes into B and B is lent in turn, which frees A for the frame after. If
    // lending B fails, A remains the lent one and B is simply written again.
    if (m_lentSource != m_sourceBuffer.get())
        return m_sourceBuffer.get();
    // The spare exists only once a buffer has been lent. It may be replaced here because the lent
    // buffer is the source one at this point. If memory runs out, the round goes on without a new
    // frame.
    if (!m_spareSource || m_spareCapacity < size) {
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size + kFrameRecordSize]);
        if (!grown)
            return nullptr;
        m_spareSource = std::move(grown);
        m_spareCapacity = size;
    }
    return m_spareSource.get();
}

void QRenderManager::Draw(uint32_t pixelType, uint32_t width, uint32_t height, size_t sourceSize,
                          size_t displaySize)
{
    int engine;
    {
        std::lock_guard<std::mutex> guard(m_sourceLock);
        engine = m_engine;
    }
    const bool gdi = engine == kEngineGDI;
    // Held for the whole draw: a filter change re-adds the main port and a new format replaces
    // the handle, and neither may happen between our library calls.
    std::lock_guard<std::mutex> engineGuard(m_engineLock);
    void* handle = gdi ? m_woxrHandle.load() : m_hbHandle.load();
    if (!handle)
        return;

    // Read and cleared in one step, so a new window gets one push although no frames are coming.
    // This shows the last picture in a window opened after acquisition stopped.
    const bool newWindow = m_newWindow.exchange(false);
    if ((m_frameReady.load() || newWindow) && m_hasFrameData.load()) {
        int status = 1;
        // Calls the engine in use and returns the library's status, where 1 means success. The
        // other branches below map their results to the same value.
        const auto push = [&](const uint8_t* bytes) {
            return gdi ? WOXR_UpdateFrameData(woxr(handle), bytes, int(width), int(height), 0)
                       : HB_UpdateFrameData(hb(handle), bytes, int(width), int(height), 0);
        };
        uint32_t hbMosaic = 0, woxrMosaic = 0;
        const bool mosaic = mosaicFormats(pixelType, &hbMosaic, &woxrMosaic);
        // GDI takes Mono8 and RGB8 as they come, Direct3D everything but JPEG and the Bayer
        // formats deeper than 8 bits. What is not direct goes through the codec first, so this
        // line has to agree with the two InitFormat methods.
        const bool direct = mosaic || (gdi ? (pixelType == kMono8 || pixelType == kRgb8Packed)
                                           : (pixelType != kJpeg && !IsBayerPixelFormat(pixelType)));
        if (mosaic) {
            // The library demosaics at display time with the method the Bayer tab chose.
            const uint32_t method = m_interpolation.load();
            if (gdi)
                WOXR_SetBayerInterpolation(woxr(handle), method);
            else
                HB_SetBayerInterpolation(hb(handle), method);
        }
        if (pixelType == kJpeg) {
            // Decoding fills m_displayBuffer and releases its locks, so the push takes
            // m_displayLock again. The buffer is touched only if decoding succeeded.
            status = ParserJPG(width, height, sourceSize, displaySize) == 0 ? 1 : 0;
            if (status == 1) {
                std::lock_guard<std::mutex> guard(m_displayLock);
                status = push(m_displayBuffer.get());
            }
        } else if (direct && (mosaic || pixelType == kMono8)) {
            // Lent, not copied: the library reads it in place until the next frame is pushed.
            std::lock_guard<std::mutex> guard(m_sourceLock);
            status = 0;
            if (m_sourceBuffer) {
                status = gdi ? WOXR_LendFrameData(woxr(handle), m_sourceBuffer.get(), int(width), int(height), 0)
                             : HB_LendFrameData(hb(handle), m_sourceBuffer.get(), int(width), int(height), 0);
                // Recorded only on success: after a failure the library still reads the buffer it
                // was lent before, and that one must stay protected.
                if (status == 1)
                    m_lentSource = m_sourceBuffer.get();
            }
        } else if (direct) {
            std::lock_guard<std::mutex> guard(m_sourceLock);
            status = m_sourceBuffer ? push(m_sourceBuffer.get()) : 0;
        } else {
            // With Direct3D only the deeper Bayer formats get here, and they become 32-bit. With
            // GDI the deeper mono formats become MONO8, YUV becomes RGB8 and Bayer 32-bit, as
            // GDIInitFormat told the library.
            uint32_t target = kTargetDisplay32;
            if (gdi && isMono(pixelType))
                target = kTargetMono8;
            else if (gdi && !IsBayerPixelFormat(pixelType))
                target = kTargetRgb8;
            status = ConvertToDisplayFrame(pixelType, width, height, sourceSize, displaySize, target) == 0 ? 1 : 0;
            if (status == 1) {
                std::lock_guard<std::mutex> guard(m_displayLock);
                status = push(m_displayBuffer.get());
            }
        }
        if (status != 1) {
            if (gdi) {
                int error = 0;
                WOXR_GetLastError(woxr(handle), kMainPort, &error);
                EVLOG_AT(5, kRenderManagerModule, "QRenderManager::Draw", "WOXR_UpdateFrameData Failed. [Error Code:%x]", error);
            } else {
                EVLOG_AT(5, kRenderManagerModule, "QRenderManager::Draw", "HB_UpdateFrameData Failed. [Error Code:%x]",
                         hbLastError(handle, kMainPort));
            }
        }
        ++m_drawCount;
    }

    const uintptr_t window = m_window.load();
    // Displayed in each round, also when no frame was pushed, so the window keeps its last picture
    // after being covered or resized.
    if (window != 0) {
        const int status = gdi ? WOXR_Display(woxr(handle), kMainPort, window)
                               : HB_Display(hb(handle), kMainPort, window);
        // A window seen for the first time is attached on the GUI thread; the next round draws.
        if (status != 1 && status != HB_E_WINDOW_PENDING && m_hasFrameData.load())
            EVLOG_AT(5, kRenderManagerModule, "QRenderManager::Draw", "%s_Display Failed. [Error Code:%x]", gdi ? "WOXR" : "HB",
                     unsigned(status));
    }
}

int QRenderManager::ConvertToDisplayFrame(uint32_t pixelType, uint32_t width, uint32_t height, size_t sourceSize,
                                          size_t displaySize, uint32_t target)
{
    QImageCodecProc* codec = m_codec.load();
    const int source = QImageCodecProc::ToCodecPixelType(pixelType);
    // The codec takes 16-bit dimensions, so a width of 70000 would be cut to 4464 and convert the
    // wrong picture. JPEG never comes here; a format the codec has no value for stops at this
    // check.
    if (!codec || source < 0 || width > 0xFFFF || height > 0xFFFF) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::ConvertToDisplayFrame", "CoverPixelType Failed.[Error code:%x] "
                 "[PixelType:%x] [SrcImgSize:%d] [DstImgSize:%d]", 0u, pixelType, int(sourceSize), int(displaySize));
        return -1;
    }
    // The source lock comes before the display lock, as in ParserJPG and Stop; the opposite order
    // could leave two threads waiting for each other.
    std::lock_guard<std::mutex> sourceGuard(m_sourceLock);
    std::lock_guard<std::mutex> displayGuard(m_displayLock);
    // A Start may have changed the format since the render thread read it. The sizes then differ,
    // and the frame is skipped rather than converted with the wrong dimensions.
    if (!m_sourceBuffer || m_sourceSize != sourceSize || !GrowDisplayBuffer(displaySize))
        return -2;
    WOX_IC_PixelConvertParam param;
    std::memset(&param, 0, sizeof param);
    param.width = uint16_t(width);
    param.height = uint16_t(height);
    param.srcPixelType = uint32_t(source);
    param.srcData = m_sourceBuffer.get();
    param.srcLength = uint32_t(sourceSize);
    param.dstPixelType = target;
    param.dstData = m_displayBuffer.get();
    // The real capacity is given, which can exceed this frame's need when an earlier format was
    // larger.
    param.dstBufferSize = uint32_t(m_displayCapacity);
    param.bayerMethod = m_interpolation.load();
    const int status = codec->ConvertPixelType(&param);
    if (status != 0)
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::ConvertToDisplayFrame",
                 "CoverPixelType Failed.[Error code:%x] [PixelType:%x] [SrcImgSize:%d] [DstImgSize:%d]",
                 unsigned(status), pixelType, int(sourceSize), int(displaySize));
    return status;
}

int QRenderManager::ParserJPG(uint32_t width, uint32_t height, size_t sourceSize, size_t displaySize)
{
    // Returns 0 for a picture of the expected size, -4 without a codec, -1 when the format has
    // changed or the picture has another size, -2 when memory runs out, and otherwise the codec's
    // status.
    QImageCodecProc* codec = m_codec.load();
    if (!codec)
        return -4;
    std::lock_guard<std::mutex> sourceGuard(m_sourceLock);
    std::lock_guard<std::mutex> displayGuard(m_displayLock);
    if (!m_sourceBuffer || m_sourceSize != sourceSize)
        return -1;
    if (!GrowDisplayBuffer(displaySize))
        return -2;
    uint32_t frameLength = 0;
    // The frame record sits behind the image bytes; its length field is at offset 32.
    std::memcpy(&frameLength, m_sourceBuffer.get() + sourceSize + 32, sizeof frameLength);
    WOX_IC_DecodeParam param;
    std::memset(&param, 0, sizeof param);
    param.srcData = m_sourceBuffer.get();
    // The record may name more bytes than the buffer holds, so the length is limited to the image
    // part: 5000000 in a record with 3000000 bytes of source gives 3000000.
    param.srcLength = uint32_t(std::min<size_t>(frameLength, sourceSize));
    param.compressedFormat = WOX_IC_COMPRESSED_JPEG;
    param.outData = m_displayBuffer.get();
    param.outBufferSize = uint32_t(m_displayCapacity);
    param.outPixelType = 0;
    const int status = codec->Decode(&param);
    // Draw hands the buffer on with the camera's width and height, so a picture of another size
    // would be read with wrong rows. It counts as failed even if the decoder was content.
    if (status != 0 || param.width != width || param.height != height) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::ParserJPG",
                 "ParserJPG Failed.[Error code:%x] [ImageFormat:%d] [SrcImageBufSize: %d] [DstImageSize: %d]",
                 unsigned(status), int(param.compressedFormat), int(sourceSize), int(displaySize));
        return status != 0 ? status : -1;
    }
    return 0;
}

// Outlines on the extra port the part of the picture the main view shows. It takes m_viewLock and
// not m_engineLock, because PortThreadProc holds m_engineLock during the display call, and a
// callback from inside that call would block itself.
void QRenderManager::DrawPortFrame(void* handle, uint32_t port, bool gdi)
{
    RenderRect rect;
    float angle;
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        rect = m_displayRect;
        angle = m_rotationAngle;
    }
    // m_displayRect is stored for the upright picture, while the port shows it turned, so the
    // outline is turned by the same angle before it is drawn.
    const RenderRect turned = RotatedRect(rect, angle);
    int status;
    if (gdi) {
        const WOXR_RECTF r = {turned.left, turned.right, turned.top, turned.bottom};
        const WOXR_COLORF c = {kOutlineColour.fRed, kOutlineColour.fGreen, kOutlineColour.fBlue,
                               kOutlineColour.fAlpha};
        status = WOXR_DrawRect(woxr(handle), port, &r, &c, int(kOutlineWidth));
    } else {
        const HB_RECTF r = {turned.left, turned.right, turned.top, turned.bottom};
        status = HB_DrawRect(hb(handle), &r, &kOutlineColour, int(kOutlineWidth), port, 0);
    }
    if (status != 1)
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::DrawPortFrame", "DrawRect Failed. [Error Code:%x]", status);
}

// ---- Settings ---------------------------------------------------------------------------------

void QRenderManager::SetDisplayWindow(uintptr_t window)
{
    const uintptr_t old = m_window.load();
    if (window == old)
        return;
    // Set when a window appears while no frames are coming, so that Draw pushes the last frame
    // once. It is set before m_window, so the render thread cannot see the window and miss the
    // request.
    m_newWindow = old == 0 && !m_frameReady.load() && window != 0;
    m_window = window;
    if (window == 0)
        m_displayRate = 0.0f;
}

void QRenderManager::SetDisplayMode(int mode)
{
    // Switching the display off keeps the last cap, and an unknown mode changes nothing. The cap
    // is an upper limit: ComputeDisplayInterval takes the smaller of it and the camera's rate.
    switch (mode) {
    case kDisplayMode30:
        m_displayCap = 30;
        m_displayEnabled = true;
        break;
    case kDisplayMode60:
        m_displayCap = 60;
        m_displayEnabled = true;
        break;
    case kDisplayModeOff:
        m_displayEnabled = false;
        break;
    default:
        break;
    }
}

void QRenderManager::SetHBMode(int mode)
{
    uint32_t filter = 0;
    uint32_t sync = 0;
    // A mode is either a filter or a sync setting, and anything else is ignored before a lock is
    // taken.
    const bool isFilter = FilterOfRenderMode(mode, &filter);
    const bool isSync = !isFilter && VerticalSyncOfRenderMode(mode, &sync);
    if (!isFilter && !isSync)
        return;
    std::lock_guard<std::mutex> guard(m_engineLock);
    // Kept also without a handle: the engine set-up applies them when it makes one.
    if (isFilter)
        m_filterMode = filter;
    else
        m_verticalSync = sync;
    bool gdi = false;
    void* handle = CurrentHandleLocked(&gdi);
    if (!handle || gdi)
        return;
    if (isFilter) {
        // The filter is given when a port is added, so the main port is removed and added again.
        // The new port knows nothing of the old one's settings: sync period, callback, display
        // rectangle and, further down, rotation all have to be set once more.
        HB_DelSubPort(hb(handle), kMainPort);
        if (HB_AddSubPortEx(hb(handle), kMainPort, 0, filter) != HB_OK ||
            HB_SetVerticalSyncPeriod(hb(handle), kMainPort, m_verticalSync) != HB_OK ||
            HB_SetCallBack(hb(handle), kMainPort, HB_CALLBACK_PRESENTED, &emptyHbCallBack, this) != HB_OK)
            EVLOG_AT(5, kRenderManagerModule, "QRenderManager::SetHBMode", "HB_AddSubPortEx Failed. [Error Code:%x]",
                     hbLastError(handle, kMainPort));
        RenderRect rect;
        {
            std::lock_guard<std::mutex> view(m_viewLock);
            rect = m_displayRect;
        }
        const HB_RECTF display = {rect.left, rect.right, rect.top, rect.bottom};
        const HB_RECTF whole = {0.0f, 1.0f, 0.0f, 1.0f};
        HB_SetDisplayRect(hb(handle), kMainPort, &display, &whole);
    } else if (HB_SetVerticalSyncPeriod(hb(handle), kMainPort, sync) != HB_OK) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::SetHBMode", "HB_SetVerticalSyncPeriod Failed. [Error Code:%x]",
                 hbLastError(handle, kMainPort));
    }
    float angle;
    {
        std::lock_guard<std::mutex> view(m_viewLock);
        angle = m_rotationAngle;
    }
    // A port just added is upright, so only an angle other than 0 has to be applied.
    if (std::fabs(angle) > kAngleEpsilon)
        ApplyRotationLocked(kMainPort);
}

int QRenderManager::SetDisplayRect(uint32_t port, const RenderRect* display, const RenderRect* target)
{
    if (!display || !target)
        return -4;
    // Kept even when no engine exists yet, since the overview outline and a filter change both
    // read it later. The view lock is released again before m_engineLock is taken, which keeps the
    // usual order.
    if (port == kMainPort) {
        std::lock_guard<std::mutex> view(m_viewLock);
        m_displayRect = *display;
    }
    std::lock_guard<std::mutex> guard(m_engineLock);
    // No error before the first set-up or after Stop: the caller gets 0, and only the stored
    // rectangle changes.
    if (!m_engineSetUp.load())
        return 0;
    int engine;
    {
        std::lock_guard<std::mutex> source(m_sourceLock);
        engine = m_engine;
    }
    if (engine == kEngineGDI) {
        void* handle = m_woxrHandle.load();
        if (!handle) {
            EVLOG_AT(5, kRenderManagerModule, "QRenderManager::SetDisplayRect", "CAMERA_POINT_NULL_RETURN");
            return -4;
        }
        const WOXR_RECTF d = {display->left, display->right, display->top, display->bottom};
        const WOXR_RECTF t = {target->left, target->right, target->top, target->bottom};
        const int status = WOXR_SetDisplayRect(woxr(handle), port, &d, &t);
        return status == WOXR_OK ? 0 : status;
    }
    void* handle = m_hbHandle.load();
    if (!handle) {
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::SetDisplayRect", "CAMERA_POINT_NULL_RETURN");
        return -4;
    }
    const HB_RECTF d = {display->left, display->right, display->top, display->bottom};
    const HB_RECTF t = {target->left, target->right, target->top, target->bottom};
    if (HB_SetDisplayRect(hb(handle), port, &d, &t) == HB_OK)
        return 0;
    // The call itself only tells success from failure here, so the code returned is fetched from
    // the library's last error for this port.
    const int error = hbLastError(handle, port);
    EVLOG_AT(5, kRenderManagerModule, "QRenderManager::SetDisplayRect", "HB_SetDisplayRect Failed. [Error Code:%x]", error);
    return error;
}

bool QRenderManager::RefreshDisplay()
{
    if (!m_displayEnabled.load())
        return false;
    const uintptr_t window = m_window.load();
    // Displays again what the library already holds, without fetching or pushing a frame. The lock
    // makes it wait for a draw under way.
    std::lock_guard<std::mutex> guard(m_engineLock);
    bool gdi = false;
    void* handle = CurrentHandleLocked(&gdi);
    if (!handle)
        return false;
    return gdi ? WOXR_Display(woxr(handle), kMainPort, window) == WOXR_OK
               : HB_Display(hb(handle), kMainPort, window) == HB_OK;
}

void QRenderManager::ApplyRotationLocked(uint32_t port)
{
    bool gdi = false;
    void* handle = CurrentHandleLocked(&gdi);
    // Rotation exists only with Direct3D: with GDI, or before a handle exists, this does nothing.
    // The caller holds m_engineLock.
    if (!handle || gdi)
        return;
    float angle;
    bool set;
    {
        std::lock_guard<std::mutex> view(m_viewLock);
        angle = m_rotationAngle;
        set = m_rotationSet;
    }
    HB_ROTATION record;
    std::memset(&record, 0, sizeof record);
    // The record points at the local angle, which is valid just for this call. A count of 0, when
    // no rotation is set, asks for no rotation at all.
    record.pAngles = &angle;
    record.nCount = set ? 1 : 0;
    record.axis[2] = 1;
    if (HB_Rotate(hb(handle), port, &record) != HB_OK)
        EVLOG_AT(5, kRenderManagerModule, "QRenderManager::ApplyRotation", "HB_Rotate Failed. [Error Code:%x]",
                 hbLastError(handle, port));
}

void QRenderManager::RotateLeft()
{
    Rotate(90.0f);
}

void QRenderManager::RotateRight()
{
    // A quarter turn to the right is three to the left, which keeps the stored angle from going
    // negative: two turns to the right give 270 + 270 = 540, stored as 180.
    Rotate(270.0f);
}

void QRenderManager::Rotate(float degrees)
{
    std::lock_guard<std::mutex> guard(m_engineLock);
    // Ignored before Start, which would set the angle back to 0 anyway.
    if (!m_started.load())
        return;
    bool gdi = false;
    void* handle = CurrentHandleLocked(&gdi);
    // Leaves before the angle is changed: GDI does not turn the picture, and a changed angle would
    // turn the overview outline alone.
    if (gdi)
        return;
    {
        std::lock_guard<std::mutex> view(m_viewLock);
        m_rotationAngle = std::fmod(m_rotationAngle + degrees, 360.0f);
        m_rotationSet = true;
    }
    // Right after a start the render thread may not have made its handle yet; it applies the
    // stored angle when it does, so a turn asked for that early is not lost.
    if (handle)
        ApplyRotationLocked(kMainPort);
}

void QRenderManager::ApplyRotateToSubPort(uint32_t port)
{
    // Gives a port the stored angle without changing it, for example after the main port was
    // turned with Rotate, which turns only that one.
    std::lock_guard<std::mutex> guard(m_engineLock);
    ApplyRotationLocked(port);
}

float QRenderManager::GetRotateAngle() const
{
    std::lock_guard<std::mutex> view(m_viewLock);
    return m_rotationAngle;
}

// ---- Extra display port ---------------------------------------------------------------------

void QRenderManager::AddPortToEngineLocked(uint32_t port, bool drawFrame)
{
    const HB_RECTF whole = {0.0f, 1.0f, 0.0f, 1.0f};
    bool gdi = false;
    void* current = CurrentHandleLocked(&gdi);
    if (void* handle = gdi ? nullptr : current) {
        // Each step runs only if the one before succeeded, and the rotation comes last because the
        // port must exist for it. Without the draw callback the port shows the picture with no
        // outline.
        int status = HB_AddSubPort(hb(handle), port, 0);
        if (status == HB_OK)
            status = HB_SetDisplayRect(hb(handle), port, &whole, &whole);
        if (status == HB_OK && drawFrame)
            status = HB_SetCallBack(hb(handle), port, HB_CALLBACK_DRAW, &hbDrawCallBack, this);
        if (status == HB_OK)
            ApplyRotationLocked(port);
        else
            EVLOG_AT(5, kRenderManagerModule, "QRenderManager::AddSubPort", "AddSubPort Failed---D3D. [Error Code:%x]",
                     hbLastError(handle, port));
        return;
    }
    if (void* handle = gdi ? current : nullptr) {
        const WOXR_RECTF all = {0.0f, 1.0f, 0.0f, 1.0f};
        int status = WOXR_AddSubPort(woxr(handle), port);
        if (status == WOXR_OK)
            status = WOXR_SetDisplayRect(woxr(handle), port, &all, &all);
        if (status == WOXR_OK && drawFrame)
            status = WOXR_SetCallBack(woxr(handle), port, WOXR_CALLBACK_DRAW, &woxrDrawCallBack, this);
        if (status != WOXR_OK)
            EVLOG_AT(5, kRenderManagerModule, "QRenderManager::AddSubPort", "AddSubPort Failed---GDI. [Error Code:%x]", status);
        return;
    }
    // Reached when the engine in use has no handle yet. The port is not lost: EnsureEngine adds it
    // when it makes the handle.
    EVLOG_AT(5, kRenderManagerModule, "QRenderManager::AddSubPort", "AddSubPort Failed---GDI. [Error Code:%x]", 0u);
}

bool QRenderManager::AddSubPort(uint32_t port, uintptr_t window, bool drawFrame)
{
    if (port == kMainPort)
        return false;  // the main port belongs to the camera's view
    // Stored before the thread starts and before m_engineLock is taken, so that both the port
    // thread and a set-up by EnsureEngine find them. There is one set of these fields, so a second
    // port takes the place of the first in the drawing loop.
    m_portWindow = window;
    m_portId = port;
    m_portDrawFrame = drawFrame;
    {
        // Released before m_engineLock is taken below. A port thread that already runs is kept and
        // reads the new window and id in its next round.
        std::lock_guard<std::mutex> guard(m_threadLock);
        if (!m_portThread.joinable()) {
            m_portStop = false;
            try {
                m_portThread = std::thread(&QRenderManager::PortThreadProc, this);
            } catch (const std::system_error&) {
                EVLOG_AT(5, kRenderManagerModule, "QRenderManager::AddSubPort", "CAMEAR_BEGIN_THRAED_FAILED");
                return false;
            }
        }
    }
    // A port added before the engine exists joins it at its set-up.
    std::lock_guard<std::mutex> guard(m_engineLock);
    AddPortToEngineLocked(port, drawFrame);
    return true;
}

void QRenderManager::DelSubPort(uint32_t port)
{
    // Cleared first, so that an engine set up meanwhile does not attach the port again and the
    // port thread stops displaying.
    m_portWindow = 0;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        m_portStop = true;
        {
            std::lock_guard<std::mutex> wake(m_intervalLock);
            m_wake.notify_all();
        }
        // The thread must be gone before the port is removed from the library below. The join
        // happens without m_engineLock, because the thread may need that lock to finish its round.
        if (m_portThread.joinable())
            m_portThread.join();
    }
    std::lock_guard<std::mutex> guard(m_engineLock);
    // Both handles are tried, whichever engine is in use, so the port is removed wherever it may
    // have been added.
    if (void* handle = m_hbHandle.load())
        HB_DelSubPort(hb(handle), port);
    if (void* handle = m_woxrHandle.load())
        WOXR_DelSubPort(woxr(handle), port);
}

// ---- White balance ----------------------------------------------------------------------------

void QRenderManager::SetWhiteBalanceMode(int mode)
{
    std::lock_guard<std::mutex> view(m_viewLock);
    // Only stored for GetWhiteBalanceMode; the drawing above does not read it.
    m_whiteBalanceMode = mode;
}

int QRenderManager::GetWhiteBalanceMode() const
{
    std::lock_guard<std::mutex> view(m_viewLock);
    return m_whiteBalanceMode;
}

void QRenderManager::SetWhiteBalanceGains(const WOX_IC_WhiteBalanceGains& gains)
{
    std::lock_guard<std::mutex> view(m_viewLock);
    // The gains are copied as a whole under the lock, so a reader never gets a mixture of old and
    // new values.
    m_whiteBalanceGains = gains;
}

void QRenderManager::GetWhiteBalanceGains(WOX_IC_WhiteBalanceGains* gains) const
{
    if (!gains)
        return;
    std::lock_guard<std::mutex> view(m_viewLock);
    *gains = m_whiteBalanceGains;
}
