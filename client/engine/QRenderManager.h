// QRenderManager: shows one camera's newest frame in a native window through one of the two
// display libraries, HyperBlit (the "Direct3D" engine) or WoxRender (the "GDI" engine).
//
// Once frames flow, two threads run: the render thread pulls a copy of the newest frame from
// the camera task through the frame callback, converts it when the library cannot take its
// pixel format, and draws it; the display-rate thread adjusts the interval between draws once
// a second from the camera's rate, the display mode's cap and the measured display rate. An
// extra display port (the overview window) has a thread of its own and a draw callback that
// outlines the part of the image the main view shows.
#pragma once

#include "ImgCodec.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QImageCodecProc;

// Fills `dest` (at most `destSize` bytes: image bytes then the frame record) with the newest
// frame, stores the camera's acquisition rate and whether a frame was copied.
using RenderFrameCallBack = void (*)(void* dest, size_t destSize, float* frameRate, bool* success,
                                     void* user);

// A rectangle as fractions of the image (or window): left, right, top, bottom.
struct RenderRect {
    float left;
    float right;
    float top;
    float bottom;
};

class QRenderManager
{
public:
    // Rendering engines (setting Common/RenderEngine).
    static constexpr int kEngineDirect3D = 0;
    static constexpr int kEngineGDI = 1;
    // Display modes: cap at 30 or 60 frames per second, or display off.
    static constexpr int kDisplayMode30 = 14;
    static constexpr int kDisplayMode60 = 15;
    static constexpr int kDisplayModeOff = 16;
    // Render modes: 17..22 scaling filters, 23 vertical sync on, 24 off.
    static constexpr int kRenderModeFirstFilter = 17;
    static constexpr int kRenderModeLastFilter = 22;
    static constexpr int kRenderModeSyncOn = 23;
    static constexpr int kRenderModeSyncOff = 24;
    static constexpr uint32_t kMainPort = 0;
    static constexpr uint32_t kNoFormat = 0xFFFFFFFFu;
    static constexpr size_t kFrameRecordSize = 256;

    explicit QRenderManager(int cameraIndex);
    ~QRenderManager();
    QRenderManager(const QRenderManager&) = delete;
    QRenderManager& operator=(const QRenderManager&) = delete;

    // ---- Set up by the camera task ---------------------------------------------------
    void SetFrameCallBack(RenderFrameCallBack callBack, void* user);
    // Where the camera's name for messages comes from (any thread).
    void SetCameraNameSource(std::function<QString()> source);
    void SetCodec(QImageCodecProc* codec);
    void SetFrameReady(bool ready);
    // The format of the frames to come; it takes effect, with buffers of its size, at Start.
    // `payload` is the room the camera task keeps for a frame: a compressed frame may need
    // more than its decoded size, and the source buffer then grows to it.
    void SetImageFormat(uint32_t pixelType, uint32_t width, uint32_t height, uint32_t triggerMode, int engine,
                        size_t payload = 0);
    // Applies the format and starts the threads that are not running: 0, -1 (no format),
    // -2 (no memory) or -3 (a thread cannot start).
    int Start();
    // Makes beforehand what a Start with this format would make: a source buffer of its size,
    // its pages written, and the threads, which wait for a format; and it turns the picture
    // upright, which the next Start then leaves as it is. The format itself stays as it is.
    // The camera task calls it as acquisition starts, so that the grab thread's Start at the
    // first frame neither allocates, clears nor starts a thread, nor waits for a draw under
    // way to turn the picture: megabytes of fresh pages take milliseconds, longer than a frame
    // may wait at full rate. Start's answers.
    int Prepare(uint32_t pixelType, uint32_t width, uint32_t height, int engine, size_t payload);
    // Stops and joins every thread (overview port first), releases handles and buffers.
    void Stop();

    // ---- Display settings (GUI thread) ------------------------------------------------
    void SetDisplayWindow(uintptr_t window);
    uintptr_t GetDisplayWindow() const { return m_window.load(); }
    void SetRenderShow(bool show) { m_shown = show; }
    bool IsRenderShow() const { return m_shown.load(); }
    void SetDisplayMode(int mode);
    bool IsDisplayEnabled() const { return m_displayEnabled.load(); }
    void SetHBMode(int mode);
    // Display and target rectangles {left, right, top, bottom}; 0, -4 or the library's error.
    int SetDisplayRect(uint32_t port, const RenderRect* display, const RenderRect* target);
    bool RefreshDisplay();
    void RotateLeft();
    void RotateRight();
    void ApplyRotateToSubPort(uint32_t port);
    float GetRotateAngle() const;
    bool IsRotateNone() const { return IsRotateNone(GetRotateAngle()); }
    bool IsRotate90() const { return IsRotate90(GetRotateAngle()); }
    bool IsRotate180() const { return IsRotate180(GetRotateAngle()); }
    bool IsRotate270() const { return IsRotate270(GetRotateAngle()); }
    bool AddSubPort(uint32_t port, uintptr_t window, bool drawFrame);
    void DelSubPort(uint32_t port);
    float GetActualRenderRate() const { return m_displayRate.load(); }
    bool IsEngineReady() const { return m_engineReady.load(); }
    bool IsStarted() const { return m_started.load(); }
    void SetTriggerMode(uint32_t mode) { m_triggerMode = mode; }
    void SetInterpolationMethod(uint32_t method) { m_interpolation = method; }
    int GetDisplayInterval() const;

    // White balance: stored for the feature pages; the picture does not change.
    void SetWhiteBalanceMode(int mode);
    void SetWhiteBalanceGains(const WOX_IC_WhiteBalanceGains& gains);
    void GetWhiteBalanceGains(WOX_IC_WhiteBalanceGains* gains) const;
    int GetWhiteBalanceMode() const;

    // The overview port's outline of the main view; called inside the port's draw callback.
    void DrawPortFrame(void* handle, uint32_t port, bool gdi);

    // ---- Rules ------------------------------------------------------------------------
    // The display-rate thread's interval in ms for one second; `correction` carries over.
    static int ComputeDisplayInterval(float cameraRate, uint32_t displayCap, uint32_t triggerMode,
                                      float displayRate, int* correction);
    // Render mode 17..22 to a HyperBlit filter value; false for other modes.
    static bool FilterOfRenderMode(int mode, uint32_t* filter);
    // Render mode 23/24 to vertical sync 1/0; false for other modes.
    static bool VerticalSyncOfRenderMode(int mode, uint32_t* sync);
    static bool Direct3DInitFormat(uint32_t pixelType, uint32_t* format);
    static bool GDIInitFormat(uint32_t pixelType, uint32_t* format);
    // Bytes of one camera frame of the format, and of one frame handed to the engine.
    static size_t SourceSize(uint32_t pixelType, uint32_t width, uint32_t height);
    static size_t DisplaySize(int engine, uint32_t pixelType, uint32_t width, uint32_t height);
    static bool IsBayerPixelFormat(uint32_t pixelType);
    static bool IsRotateNone(float angle);
    static bool IsRotate90(float angle);   // width and height exchanged
    static bool IsRotate180(float angle);
    static bool IsRotate270(float angle);
    // The main display rectangle as seen in the turned picture (counter-clockwise angles).
    static RenderRect RotatedRect(const RenderRect& rect, float angle);

private:
    friend struct QRenderManagerTestAccess;

    void RenderThreadProc();
    void RateThreadProc();
    void PortThreadProc();
    // Waits `ms` or until `stop` is set.
    void Sleep(int ms, const std::atomic<bool>& stop);
    void UpdateDisplayRate();
    bool EnsureEngine(uint32_t pixelType);
    bool InitGDIRender(uint32_t format);
    bool InitHyperBlit(uint32_t format);
    void AddPortToEngineLocked(uint32_t port, bool drawFrame);
    void Draw(uint32_t pixelType, uint32_t width, uint32_t height, size_t sourceSize, size_t displaySize);
    int ParserJPG(uint32_t width, uint32_t height, size_t sourceSize, size_t displaySize);
    int ConvertToDisplayFrame(uint32_t pixelType, uint32_t width, uint32_t height, size_t sourceSize,
                              size_t displaySize, uint32_t target);
    bool GrowDisplayBuffer(size_t size);  // display lock held
    // The bytes of a source frame and of a display frame of the format: 0, -1 (no format) or
    // -2 (too large, logged).
    static int FormatSizes(uint32_t pixelType, uint32_t width, uint32_t height, int engine, size_t payload,
                           size_t* sourceSize, size_t* displaySize);
    // Source lock held: a source buffer (not the lent one) of at least `sourceSize` image bytes,
    // made and cleared when the one there is smaller; false when memory runs out.
    bool GrowSourceLocked(size_t sourceSize);
    // Thread lock held: starts the threads not running; false when one cannot start.
    bool StartThreadsLocked();
    // Source lock held: the buffer the next frame goes into (not the lent one), large enough;
    // null when no memory is left for it.
    uint8_t* FrameTargetLocked(size_t size);
    // formatKnown: the engine has a display format for the pixel type (its set-up failed).
    void ReportInitFailure(uint32_t pixelType, bool direct3D, bool formatKnown);
    void DestroyEnginesLocked();
    void DestroyHyperBlitLocked();
    void DestroyWoxRenderLocked();
    // The handle of the engine in use (null when it has none); `gdi` tells which library.
    void* CurrentHandleLocked(bool* gdi) const;
    void ApplyRotationLocked(uint32_t port);
    // Every start is upright: the angle and the handles' pictures (m_threadLock held; takes
    // the engine lock, which a draw holds throughout).
    void TurnUprightLocked();
    void Rotate(float degrees);
    QString CameraName() const;

    const int m_cameraIndex;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_engineReady{false};
    std::atomic<bool> m_frameReady{false};
    std::atomic<bool> m_renderStop{true};
    std::atomic<bool> m_rateStop{true};
    std::atomic<bool> m_portStop{true};
    std::atomic<bool> m_displayEnabled{true};
    std::atomic<bool> m_shown{true};
    std::atomic<bool> m_newWindow{false};
    std::atomic<bool> m_hasFrameData{false};
    std::atomic<uintptr_t> m_window{0};
    std::atomic<uintptr_t> m_portWindow{0};
    std::atomic<uint32_t> m_portId{0};
    std::atomic<bool> m_portDrawFrame{false};
    std::atomic<uint32_t> m_triggerMode{0};
    std::atomic<uint32_t> m_displayCap{30};
    std::atomic<uint32_t> m_interpolation{0};
    std::atomic<QImageCodecProc*> m_codec{nullptr};
    std::atomic<float> m_cameraRate{30.0f};
    std::atomic<float> m_displayRate{0.0f};
    std::atomic<uint32_t> m_drawCount{0};

    RenderFrameCallBack m_frameCallBack = nullptr;  // set before any thread starts
    void* m_frameUser = nullptr;

    mutable std::mutex m_nameLock;  // guards m_nameSource
    std::function<QString()> m_nameSource;

    // Source lock: the source buffer with its size and the current format, which change
    // together. The camera task's frame lock is taken inside it (frame callback).
    mutable std::mutex m_sourceLock;
    std::unique_ptr<uint8_t[]> m_sourceBuffer;
    size_t m_sourceCapacity = 0;  // image bytes the source buffer holds (record not counted)
    // Mosaics and Mono8 are lent to the display library, which reads them in place until the
    // next frame is pushed: while the source buffer is lent, the next frame goes into the spare
    // one, and the two change places. Only a buffer that is not lent is written or freed.
    std::unique_ptr<uint8_t[]> m_spareSource;
    size_t m_spareCapacity = 0;
    const uint8_t* m_lentSource = nullptr;
    size_t m_sourceSize = 0;
    size_t m_displaySize = 0;
    uint32_t m_pixelType = kNoFormat;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int m_engine = kEngineGDI;
    // The format handed over by SetImageFormat, applied by Start.
    uint32_t m_nextPixelType = kNoFormat;
    uint32_t m_nextWidth = 0;
    uint32_t m_nextHeight = 0;
    int m_nextEngine = kEngineGDI;
    size_t m_nextPayload = 0;
    // The threads that made a source buffer, in order (tests look at who paid for it).
    std::vector<std::thread::id> m_sourceGrowers;

    // Display lock (taken after the source lock): the converted frame.
    std::mutex m_displayLock;
    std::unique_ptr<uint8_t[]> m_displayBuffer;
    size_t m_displayCapacity = 0;

    // Engine lock: the library handles, their formats, the port set-up on them and every call
    // that draws through them. Taken before the source, display and view locks, never inside
    // them.
    mutable std::mutex m_engineLock;
    std::atomic<void*> m_hbHandle{nullptr};    // HB_HANDLE
    std::atomic<void*> m_woxrHandle{nullptr};  // WOXR_HANDLE
    uint32_t m_d3dFormat = kNoFormat;
    uint32_t m_gdiFormat = kNoFormat;
    uint32_t m_failureReported = kNoFormat;  // pixel type whose engine set-up failure was reported
    int m_failureReportedEngine = kEngineGDI;  // ... and the engine
    std::atomic<bool> m_engineSetUp{false};
    uint32_t m_filterMode = 0;
    uint32_t m_verticalSync = 0;

    // View lock: rotation angle, display rectangle and white balance (read by draw callbacks).
    mutable std::mutex m_viewLock;
    float m_rotationAngle = 0.0f;  // degrees in [0, 360), counter-clockwise
    bool m_rotationSet = false;    // the rotation record holds an entry
    RenderRect m_displayRect{0.0f, 1.0f, 0.0f, 1.0f};
    int m_whiteBalanceMode = 2;
    WOX_IC_WhiteBalanceGains m_whiteBalanceGains{};

    // Interval lock: the display interval and its correction; the display threads wait on
    // m_wake under it, so a stop wakes them at once.
    mutable std::mutex m_intervalLock;
    std::condition_variable m_wake;
    int m_displayInterval = 30;
    int m_correction = 0;

    // Display-rate window (render thread only). The draw count runs on across starts; a
    // start asks the render thread to open a new window, so that the rate measured after it
    // counts only the draws made since.
    std::chrono::steady_clock::time_point m_displayClock{};
    bool m_displayClockValid = false;
    std::atomic<uint32_t> m_drawCountAtWindowStart{0};
    std::atomic<bool> m_rateWindowRestart{false};

    // Serialises Start, Stop and the overview port's start and stop: guards the three thread
    // objects and keeps a format applied by Start from being released half-way by Stop.
    std::mutex m_threadLock;
    bool m_preparedUpright = false;  // Prepare turned the picture upright for the next Start
    std::thread m_renderThread;
    std::thread m_rateThread;
    std::thread m_portThread;
};
