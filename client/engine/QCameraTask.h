// QCameraTask: the engine of one camera. It owns the camera's SDK handle (QCameraControl),
// its codec wrapper, its render manager, its frame queue, the frame buffers, the grab and
// save threads and the software-trigger timer.
//
// The implementation is split by concern:
//   QCameraTask.cpp        construction, connection, features, callbacks, thread start/stop
//   QCameraTaskGrab.cpp    acquisition: start/stop, grab thread, statistics, decoders
//   QCameraTaskSave.cpp    saving pictures and recording, save thread
//   QCameraTaskRender.cpp  the render manager and the display forwarders
#pragma once

#include "CPicturePool.h"
#include "EmbeddedFrameInfo.h"
#include "QFrameBufManager.h"
#include "WOXCameraControl.h"

#include <QDateTime>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <qwindowdefs.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QCameraControl;
class QImageCodecProc;
class QRenderManager;
class QTimer;
struct WOX_IC_WhiteBalanceGains;

// Called on a camera SDK thread after the lost camera's grab and save threads are joined.
using DeviceLostCallBack = void (*)(void* user, int cameraIndex);
// Called on the grab thread after a change of the frame format.
using ImageSizeCallBack = void (*)(int width, int height, void* user);

// CameraState values.
enum CameraStateValue : int {
    CAMERA_STATE_CLOSED = 0,
    CAMERA_STATE_OPEN = 1,
    CAMERA_STATE_GRABBING = 2,
};

// Record formats of a recording.
enum RecordFormat : int {
    RECORD_FORMAT_AVI = 0,
    RECORD_FORMAT_MP4 = 1,
    RECORD_FORMAT_RAW = 2,
    RECORD_FORMAT_NONE = 3,
};

class QCameraTask : public QObject
{
    Q_OBJECT

public:
    // Pixel type standing for a JPEG-compressed stream.
    static constexpr uint32_t kPixelTypeJpeg = 0x80180001u;
    static constexpr uint32_t kPixelTypeUnknown = 0xFFFFFFFFu;
    // Bytes of the frame record kept behind the image bytes of every buffered frame.
    static constexpr size_t kFrameRecordSize = sizeof(GrabFrameInfo);
    // SDK exception message type of a lost device.
    static constexpr uint32_t kMessageDeviceLost = 0x8001u;

    // Throws std::bad_alloc when a part cannot be created.
    QCameraTask(int cameraIndex, const CameraDeviceInfo& deviceInfo, QObject* parent = nullptr);
    ~QCameraTask() override;
    QCameraTask(const QCameraTask&) = delete;
    QCameraTask& operator=(const QCameraTask&) = delete;

    // ---- Connection (QCameraTask.cpp) ----------------------------------------------
    int ConnectCamera(uint32_t accessMode);  // AppErrorCode
    int DisConnectCamera();                  // AppErrorCode
    void UpdateDeviceInfo(const CameraDeviceInfo& deviceInfo);
    CameraDeviceInfo GetDeviceInfo() const;
    int GetCameraIndex() const { return m_cameraIndex; }
    void SetCameraName(const QString& name);
    QString GetCameraName() const;
    QString GetCameraFolderName() const;  // the name without characters a file name cannot hold

    void SetDeviceLostCallBack(DeviceLostCallBack callBack, void* user);
    void SetImageSizeCallBack(ImageSizeCallBack callBack, void* user);

    int GetState() const { return m_state.load(); }
    bool IsConnected() const { return GetState() != CAMERA_STATE_CLOSED; }
    bool IsGrabbing() const { return GetState() == CAMERA_STATE_GRABBING; }
    // The camera was lost during this connection (its loss has been reported).
    bool IsDeviceLost() const { return m_lostReported.load(); }
    bool HasFrame() const { return m_hasFrame.load(); }
    bool IsChunkModeActive() const { return m_chunkCapable.load(); }
    bool IsFeatureLocked() const { return false; }
    QString GetLastErrorText() const { return QString(); }

    // ---- Typed feature access (QCameraTask.cpp) ------------------------------------
    // Each returns true when the SDK status is 0; the status is stored when asked for.
    bool GetBoolNodeValue(const QString& name, bool* value, int* status = nullptr);
    bool GetEnumNodeValue(const QString& name, WOX_CC_ENUMVALUE* value, int* status = nullptr);
    bool GetFloatNodeValue(const QString& name, WOX_CC_FLOATVALUE* value, int* status = nullptr);
    bool GetIntegerNodeValue(const QString& name, WOX_CC_INTVALUE* value, int* status = nullptr);
    bool GetLongLongNodeValue(const QString& name, WOX_CC_INTVALUE_EX* value, int* status = nullptr);
    bool GetStringNodeValue(const QString& name, QString* value, int64_t* maxLength = nullptr,
                            int* status = nullptr);
    bool SetBoolNodeValue(const QString& name, bool value, int* status = nullptr);
    bool SetCommandNodeValue(const QString& name, int* status = nullptr);
    bool SetEnumNodeValue(const QString& name, uint32_t value, int* status = nullptr);
    bool SetFloatNodeValue(const QString& name, float value, int* status = nullptr);
    bool SetIntegerNodeValue(const QString& name, uint32_t value, int* status = nullptr);
    bool SetLongLongNodeValue(const QString& name, int64_t value, int* status = nullptr);
    bool SetStringNodeValue(const QString& name, const QString& value, int* status = nullptr);
    uint32_t GetNodeAccessMode(const QString& name, int* status = nullptr);

    // Named reads; false (and a level-5 log line) when the feature cannot be read.
    bool GetWidth(uint32_t& width);
    bool GetHeight(uint32_t& height);
    bool GetPixelFormat(uint32_t& pixelType);  // kPixelTypeJpeg when "ImageCompressionMode" is 1
    bool GetPayloadSize(uint32_t& payloadSize);
    bool GetTriggerMode(uint32_t& triggerMode);
    bool GetPixelSize(uint32_t& pixelSize);
    bool GetResultingLineRate(int& lineRate);
    bool IsGigabitLink();  // also true when "DeviceLinkSpeed" cannot be read

    // ---- Camera operations (QCameraTask.cpp); AppErrorCode results -----------------
    int SetImageNodeNum(uint32_t count);
    int OnSetThrowAbnormalImage(bool drop);
    int GetOptimalPacketSize();  // the SDK's value or status as it is
    bool IsDriverWorking();
    int setResendInfo(bool enable, uint32_t percent, uint32_t timeMs);
    int SetTransmissionType(const WOX_TRANSMISSION_TYPE& type);
    int ForceIP(uint32_t ip, uint32_t mask, uint32_t gateway);
    int FileAccessRead(const QString& localFile, const QString& deviceFile);
    int FileAccessWrite(const QString& localFile, const QString& deviceFile);
    int GetFileAccessProgress(uint32_t* total, uint32_t* completed);
    int SaveFeatures(const QString& path);
    int LoadFeatures(const QString& path);
    bool SaveGenICamXml(const QString& path);
    void GetGenICamXml(QDomDocument& document);
    // Why the GenICam XML was refused at the last connect; empty when it was loaded.
    QString GetGenICamXmlRefusal() const;
    int GetMatchInfoNetDetect(WOX_MATCH_INFO_NET_DETECT* info);

    // Software trigger: executes "TriggerSoftware" every interval while on.
    void SetSoftTriggerTimer(bool on, int intervalMs);
    void GetSoftTriggerTimer(bool& on, int& intervalMs) const;

    // SDK callbacks (SDK threads); the user pointer is the task.
    static void OnException(uint32_t messageType, void* user);
    static void OnDeviceEvent(WOX_EVENT_OUT_INFO* record, void* user);

    static bool IsJpegPixelType(uint32_t pixelType) { return pixelType == kPixelTypeJpeg; }

    // ---- Acquisition (QCameraTaskGrab.cpp) ------------------------------------------
    int StartGrabbing();  // AppErrorCode
    int StopGrabbing();   // AppErrorCode; -17 when not grabbing
    int XML_TLParamsLock(bool lock);
    // Copies the newest frame (image + record) for the renderer; false when there is none.
    bool GetFrameData(void* dest, size_t destSize, float* frameRate);
    // The renderer's frame source; `user` is the task.
    static void FrameDataCallBack(void* dest, size_t destSize, float* frameRate, bool* success, void* user);
    float GetFrameRate() const { return m_frameRate.load(); }
    float GetBandwidth();
    uint32_t GetFrameCount() const { return m_frameCount.load(); }
    void GetImageSize(uint32_t& width, uint32_t& height) const;
    void GetEmbeddedInfo(uint32_t& mask, EmbeddedFrameInfo& info) const;
    void GetSaveBufferStatus(uint32_t& fillPercent, uint32_t& takenOut, uint32_t& dropped) const;

    // ---- Saving and recording (QCameraTaskSave.cpp) ----------------------------------
    int SaveCurrentFrame(const QString& path, int format);  // 0 BMP, 1 JPEG, 2 raw
    int SetSaveImageEnable(bool enable);  // stopping returns the pictures written
    int StartRecord(const QString& path, int format);  // 0 AVI, 1 MP4, 2 raw
    int StopRecord();
    bool IsSavingImages() const { return m_savingPictures.load(); }
    bool IsRecording() const { return m_recording.load(); }
    QString GetSavePath() const;
    void SetInterpolationMethod(uint32_t method);
    uint32_t GetInterpolationMethod() const { return m_interpolation.load(); }
    bool IsSupportedPixelFormat();
    // Test seams: the clock of picture names and time-based saving, and the free-space
    // probe of the disk check (bytes available at a path, -1 when unknown).
    void SetClock(std::function<QDateTime()> clock);
    void SetFreeSpaceProbe(std::function<qint64(const QString& path)> probe);

    // ---- Display (QCameraTaskRender.cpp) ---------------------------------------------
    void SetDisplayWindow(WId window);
    bool HasDisplayWindow() const { return m_hasDisplayWindow.load(); }
    void SetRenderShow(bool show);
    bool IsRenderShow() const;
    void SetDisplayMode(int mode);   // 14 cap 30 fps, 15 cap 60 fps, 16 off
    bool IsDisplayEnabled() const;
    void SetRenderMode(int mode);    // 17..22 filters, 23/24 vertical sync on/off
    // Rectangles {top, bottom, left, right} as fractions of the image / window.
    int SetDisplayRect(int port, const float source[4], const float target[4]);
    bool RefreshDisplay();
    void StopRender();
    void RotateLeft();
    void RotateRight();
    void ApplyRotateToSubPort(int port);
    float GetRotateAngle() const;
    bool IsRotateNone() const;
    bool IsRotate90() const;
    bool IsRotate180() const;
    bool IsRotate270() const;
    bool AddSubPort(int port, WId window, bool drawFrame);
    void DelSubPort(int port);
    float GetActualRenderRate() const;
    bool IsRenderReady() const;
    bool IsRenderStarted() const;
    bool IsBayerPixelFormat();
    void SetDisplayTriggerMode(uint32_t mode);

    // ---- Display, white balance (QCameraTaskRender.cpp): stored for the feature pages --
    void SetWhiteBalanceGains(const WOX_IC_WhiteBalanceGains& gains);
    void SetWhiteBalanceMode(int mode);
    void GetWhiteBalanceGains(WOX_IC_WhiteBalanceGains* gains) const;

    // ---- Acquisition limits (QCameraTaskGrab.cpp) -------------------------------------
    // Largest frame the engine buffers; a larger payload or frame is a broken format.
    static constexpr size_t kMaxPayloadSize = size_t(1) << 30;
    // Time-out of one frame fetch at the measured rate (-1 while not measured).
    static uint32_t FetchTimeoutMs(float frameRate);
    // Megabits per second: a compressed stream by its last frame, a raw one by its payload.
    static float ComputeBandwidth(uint32_t pixelType, uint32_t lastFrameLength, size_t payload, float frameRate);

public slots:
    void OnTimerSoftwareTrig();

private:
    friend struct QCameraTaskTestAccess;  // tests read the stale flags and drive the threads

    // QCameraTask.cpp
    void Init();
    void Release();
    void OnDeviceLost();
    // Starts the grab thread, then the save thread, each when not running; -3 on failure.
    int StartThreads();
    // The one stop path of both threads (GUI thread or SDK thread): sets each stop flag,
    // joins each thread once, whoever calls first.
    void StopThreads();
    void CallDeviceLost();
    // Calls the image-size callback when one is set with a user pointer (grab thread);
    // false when none is set, so the caller keeps the notice pending.
    bool CallImageSize(int width, int height);

    // QCameraTaskGrab.cpp
    void GrabThreadProc();
    // After each fetch: the rate over the frames of a window that opens at one frame and
    // closes at the first frame a second or more later, by the frames' own times.
    void UpdateAcquisitionRate(bool frameArrived, int64_t frameStampMs);
    void UpdateBandwidth();
    // Replaces the grab buffer, the newest-frame buffer and (`withQueue`) the frame queue by
    // ones for `payload` image bytes; false (nothing changed) when memory runs out.
    bool GrowFrameBuffers(size_t payload, bool withQueue);
    // Publishes the grab buffer as the newest frame and takes a buffer no reader copies
    // from for the next fetch (grab thread); false when memory runs out for one.
    bool PublishGrabBuffer();
    // Calls `copy(bytes, payload)` on the newest frame with no lock held, its buffer kept
    // from the grab thread meanwhile; false when there is no buffer, or (`grabbedOnly`) no
    // frame grabbed since acquisition started.
    bool ReadNewestFrame(bool grabbedOnly, const std::function<void(const uint8_t* bytes, size_t payload)>& copy);
    // Decodes the embedded information of a fetched frame (grab thread, its own buffer).
    void DecodeEmbeddedInfo(const GrabFrameInfo& record, const uint8_t* image, size_t payload);
    // Read the camera's mask of the embedded information: chunk mode and the chunks enabled,
    // or the frame header's items. A mask that cannot be read stays as it was.
    void ReadChunkMask();
    void ReadFrameSpecMask();
    // The copy of each frame to record or capture into the frame queue, made on a thread of its
    // own that StartThreads starts beside the grab thread and StopThreads ends after it: the grab
    // thread only hands the frame over, and starts no thread of its own.
    class QueuePusher;
    // Frames handed to the pusher and not yet copied, at most, for frames of `payload` bytes;
    // a frame grabbed while the pusher is this far behind is the queue's drop. The buffers they
    // hold are made in advance, as many as fit in kPushBacklogBytes, from 2 to 8: the pusher
    // held off its core for a few milliseconds while the grab thread empties the SDK's buffers
    // at once (a burst of frames) costs the recording nothing.
    static size_t PushBacklog(size_t payload);
    static constexpr size_t kPushBacklogBytes = size_t(16) << 20;
    static constexpr size_t kMinPushBacklog = 2;
    static constexpr size_t kMaxPushBacklog = 8;
    // Hands the grab buffer (its frame and record complete) to `pusher` for the queue when
    // saving or recording (grab thread).
    void HandFrameToQueue(QueuePusher& pusher, size_t length);
    // Makes the pusher when there is none (m_threadLock held); false when its thread cannot start.
    bool StartPusherLocked();

    // QCameraTaskSave.cpp
    void SaveThreadProc();

    // QCameraTaskRender.cpp
    bool CreateRenderer();  // false when it cannot be created
    void DestroyRenderer();

    // ---- State -----------------------------------------------------------------------
    const int m_cameraIndex;
    CameraDeviceInfo m_deviceInfo;  // GUI thread

    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_grabStop{true};
    std::atomic<bool> m_saveStop{true};
    std::atomic<bool> m_frameSpecStale{true};
    std::atomic<bool> m_savingPictures{false};
    std::atomic<bool> m_chunkStale{true};
    std::atomic<bool> m_hasFrame{false};
    std::atomic<bool> m_hasDisplayWindow{false};
    std::atomic<bool> m_softTriggerOn{false};
    std::atomic<bool> m_chunkCapable{false};
    std::atomic<bool> m_lostReported{false};  // the device-lost callback ran for this connection

    // Frame buffers: image bytes (capacity) followed by the frame record. A reader copies
    // the newest frame with no lock held: it counts itself in the buffer's readers under
    // m_frameLock, and the grab thread never fetches into a buffer that has readers.
    struct FrameBuffer {
        std::unique_ptr<uint8_t[]> bytes;
        int readers = 0;  // copies in progress; guarded by m_frameLock
    };
    std::shared_ptr<FrameBuffer> m_frameBuffer;  // newest frame; guarded by m_frameLock
    size_t m_frameCapacity = 0;                  // image bytes every FrameBuffer holds
    // The grab thread fetches into this one, with no lock held, and publishes it as
    // m_frameBuffer under m_frameLock; a swap of pointers, never a wait for a reader. Only
    // the grab thread touches it while it runs; otherwise the thread that starts or ends it.
    std::shared_ptr<FrameBuffer> m_grabBuffer;
    // The buffers made beside those two (for a publish that finds the newest frame being read,
    // and for the frames the queue's pusher has yet to copy), oldest first: each publish puts
    // the frame before at the back and takes the first one nobody reads, so that the fetches
    // go round all of them; guarded by m_frameLock.
    std::vector<std::shared_ptr<FrameBuffer>> m_spareBuffers;
    std::unique_ptr<uint8_t[]> m_convBuffer;   // JPEG recording; save thread
    size_t m_convBufferSize = 0;
    std::unique_ptr<uint8_t[]> m_pictureBuffer;  // single pictures
    size_t m_pictureBufferSize = 0;

    std::atomic<uint32_t> m_height{0};
    std::atomic<uint32_t> m_width{0};
    std::atomic<uint32_t> m_lastFrameLength{0};
    std::atomic<size_t> m_payloadSize{0};      // image bytes of the current format
    std::atomic<uint32_t> m_frameCount{0};
    uint32_t m_frameCountAtWindowStart = 0;  // grab thread
    qint64 m_windowStartNs = -1;             // grab thread: rate clock at the window's first frame
    int64_t m_windowStartStampMs = 0;        // grab thread: that frame's host time stamp
    qint64 m_lastFrameNs = -1;               // grab thread: rate clock at the latest frame
    int m_softTriggerIntervalMs = 1000;      // GUI thread
    std::atomic<uint32_t> m_pictureIndex{0};
    std::atomic<uint32_t> m_savingStep{0};
    std::atomic<uint32_t> m_interpolation{0};
    std::atomic<int> m_recordFormat{RECORD_FORMAT_NONE};
    std::atomic<uint32_t> m_triggerMode{0};
    uint32_t m_sameStampCount = 0;  // save thread

    QCameraControl* m_control = nullptr;   // owned
    QImageCodecProc* m_codec = nullptr;    // owned
    QRenderManager* m_renderer = nullptr;  // owned
    std::atomic<int> m_state{CAMERA_STATE_CLOSED};

    std::mutex m_frameLock;  // guards m_frameBuffer, m_spareBuffers, m_frameCapacity and readers
    // Held by the save thread for each frame it handles, and for every replacement of
    // m_frameQueue.
    std::mutex m_saveLock;
    std::mutex m_threadLock;  // guards m_grabThread, m_saveThread, m_pusher: their start and their end
    std::thread m_grabThread;
    std::thread m_saveThread;
    // Made before the grab thread starts and ended after it is joined; the grab thread uses it
    // all along without a lock.
    struct QueuePusherDelete {
        void operator()(QueuePusher* pusher) const;  // joins its thread
    };
    std::unique_ptr<QueuePusher, QueuePusherDelete> m_pusher;
    std::thread::id m_pusherCreator;  // the thread that made m_pusher (the tests look)

    QDateTime m_savingStartTime;  // save thread
    QDateTime m_nextSavingTime;   // save thread
    std::atomic<uint32_t> m_pixelType{kPixelTypeUnknown};

    mutable std::mutex m_textLock;  // guards the names, paths and folders below
    QString m_cameraName;
    QString m_cameraFolderName;
    QString m_savePath;   // output folder while saving pictures, record file while recording
    QString m_pictureFolder;  // output folder of continuous saving (a recording may run beside it)
    QString m_driveRoot;  // where saving or recording writes (free-space check)
    QString m_lastTimeStamp;  // save thread
    QElapsedTimer m_rateClock;  // grab thread

    // Replaced under m_saveLock, and while the grab thread runs only by that thread, which
    // therefore reads it without the lock. Shared with the picture jobs that hold one of
    // its nodes, so that a replaced queue lives until they hand the nodes back.
    std::shared_ptr<QFrameBufManager> m_frameQueue;

    std::mutex m_callbackLock;  // guards the two callbacks; held while the device-lost one runs
    DeviceLostCallBack m_deviceLostCallBack = nullptr;
    void* m_deviceLostUser = nullptr;
    ImageSizeCallBack m_imageSizeCallBack = nullptr;
    void* m_imageSizeUser = nullptr;

    QTimer* m_softTriggerTimer = nullptr;  // owned

    mutable std::mutex m_embeddedLock;  // guards m_embeddedMask and m_embeddedInfo
    uint32_t m_embeddedMask = 0;
    EmbeddedFrameInfo m_embeddedInfo{};

    std::atomic<float> m_frameRate{-1.0f};
    std::atomic<float> m_bandwidth{-1.0f};
    std::atomic<uint32_t> m_queueFillPercent{0};
    std::atomic<uint32_t> m_queueTakenOut{0};
    std::atomic<uint32_t> m_queueDropped{0};

    std::function<QDateTime()> m_clock;                        // save thread; set before grabbing
    std::function<qint64(const QString& path)> m_freeSpaceProbe;  // save thread; set before grabbing

    // ---- Saving and recording: helpers and state (QCameraTaskSave.cpp) -----------------
    struct SaveStop {  // a stop the save thread reports after its round
        bool pending = false;
        bool finished = false;
        bool recording = false;
    };
    struct SaveStops {  // one for picture saving, one for the recording (or a full disk)
        SaveStop pictures;
        SaveStop recording;
    };
    // A picture of continuous saving, named on the save thread in frame order and written
    // by the picture pool.
    struct PictureOrder {
        bool due = false;
        QString path;
        int format = 0;
        bool lastOfCapture = false;  // the fixed frame count is reached with it
    };
    // The frame taken from the queue (save lock held): picture step when `pictures`,
    // recorder input when `record`; the node goes back to the queue, or with a picture
    // order to the pool.
    void HandleSavedFrame(const std::shared_ptr<QFrameBufManager>& queue, JuxNode* node, bool pictures, bool record,
                          SaveStops& stops);
    // The frame queue counts its drops since it was made; saving and recording report
    // their own from the count at their start (save lock held).
    void StartDropCountLocked();
    // Saving pictures or recording ends by itself (save lock held).
    void EndPictures();
    void EndRecording();
    // Waits until no push of the grab thread is copying (after a flag was cleared).
    void WaitForPush();
    // Handles the frames queued now as the save thread would have (save lock held); the
    // stops found are for the caller to report once the lock is released.
    SaveStops FinishQueuedFrames(bool pictures, bool record);
    void SavingStep(const GrabFrameInfo& record, const uint8_t* image, size_t length, SaveStop& stop,
                    PictureOrder& order);
    // Names the next picture (save thread) and prepares its folder; 0 or -25.
    int NextPicturePath(QString& path, int& format);
    int WriteContinuousPicture(const GrabFrameInfo& record, const uint8_t* image, size_t length);
    // Writes a picture under `path`, or a suffixed name when a file took it meanwhile.
    int WriteNewPicture(const QString& path, int format, const GrabFrameInfo& record, const uint8_t* image,
                        size_t length);
    // Grows the frame queue for saving or recording (GUI thread, before either starts).
    void ReserveSaveQueue();
    // Hands the picture to the pool, which writes it and gives the node back.
    void SubmitPicture(const PictureOrder& order, const GrabFrameInfo& record,
                       const std::shared_ptr<QFrameBufManager>& queue, JuxNode* node, size_t length);
    // A picture the pool could not write stops the capture: true once per failure.
    bool TakePictureFailure();
    void RecordFrame(const GrabFrameInfo& record, const uint8_t* image, size_t length, SaveStop& stop);
    // Encodes a picture (image type 0 BMP, 1 JPEG) into `out` and writes it; raw pictures
    // are the frame's own bytes. `newOnly` refuses an existing file (returns kFileExists).
    int WritePicture(const QString& path, int format, const GrabFrameInfo& record, const uint8_t* image,
                     size_t length, std::unique_ptr<uint8_t[]>& out, size_t& outSize, bool newOnly);
    void NotifySaveStopped(bool finished, bool recording);
    QDateTime SaveNow() const;
    qint64 FreeSpace(const QString& path) const;

    std::atomic<uint32_t> m_picturesWritten{0};  // pictures of the current capture
    std::atomic<uint32_t> m_framesRecorded{0};   // frames handed to the current recording
    std::atomic<uint32_t> m_saveRounds{0};       // frames the save thread has handled
    std::atomic<bool> m_pictureIndexScanned{false};  // rule 1 knows the highest number on disk
    uint32_t m_dropsBefore = 0;  // the queue's drop count when saving or recording started; m_saveLock
    // Frames on their way into the queue: each from the grab thread's look at the flags until
    // the pusher has copied it in.
    std::atomic<int> m_pushing{0};
    // The save thread hands frames to the picture step / the recorder. Set and cleared
    // under m_saveLock; they outlast m_savingPictures / m_recording (which gate the pushes)
    // until a stop has handled the frames queued before it.
    std::atomic<bool> m_pictureFeed{false};
    std::atomic<bool> m_recordFeed{false};
    std::atomic<bool> m_pictureFailed{false};  // a pool job failed to write; the save thread reports it
    std::atomic<bool> m_pictureAbort{false};   // pictures still queued for this capture are not written

    // Last member: destroyed first, it waits for this camera's picture jobs, which use
    // the members above.
    CPicturePool::Lane m_pictureLane;
};
