// QCameraTask: construction, connection, feature access, camera operations, the SDK
// callbacks and the start and stop of the camera's two threads.
#include "QCameraTask.h"

#include "AppErrorCode.h"
#include "Evlog.h"
#include "IZELEventMonitor.h"
#include "QCameraControl.h"
#include "QFunction.h"
#include "QImageCodecProc.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSaveFile>
#include <QTimer>

#include <cstring>
#include <new>
#include <system_error>

namespace {

constexpr const char* kTaskModule = "ZEL";

// Null until SetLookup runs; a device event delivered while it is null is dropped on the GUI
// thread. Atomic, so it can be set while another thread reads it.
std::atomic<ZELEventMonitors::Lookup> g_eventMonitorLookup{nullptr};

// Turns a raw SDK status into an application error code. Zero passes through unchanged; a failure
// such as 0x80000000 is negative as an int, so it is cast to unsigned to give the mapper the SDK's
// original bit pattern.
int mapSdk(int status)
{
    return status == 0 ? 0 : QFunction::SdkToAppError(unsigned(status));
}

}  // namespace

namespace ZELEventMonitors {

void SetLookup(Lookup lookup)
{
    g_eventMonitorLookup = lookup;
}

Lookup GetLookup()
{
    return g_eventMonitorLookup.load();
}

}  // namespace ZELEventMonitors

// ---- Construction and destruction -----------------------------------------------------

QCameraTask::QCameraTask(int cameraIndex, const CameraDeviceInfo& deviceInfo, QObject* parent)
    : QObject(parent), m_cameraIndex(cameraIndex), m_deviceInfo(deviceInfo)
{
    Init();
}

QCameraTask::~QCameraTask()
{
    Release();
}

// Creates the parts all or nothing. It runs inside the constructor, and a constructor that throws
// never gets its destructor called, so a failure has to free here whatever was already made.
void QCameraTask::Init()
{
    // The nothrow form yields null instead of throwing, so that one check further down can deal
    // with a failure of any of these steps.
    m_control = new (std::nothrow) QCameraControl(m_deviceInfo);
    m_codec = new (std::nothrow) QImageCodecProc;
    const bool rendererMade = m_control && m_codec && CreateRenderer();
    // The timer comes last and only after everything before it succeeded, so a null timer stands
    // for a failure of any step, not just its own.
    if (rendererMade)
        m_softTriggerTimer = new (std::nothrow) QTimer(this);
    if (!m_softTriggerTimer) {
        DestroyRenderer();
        delete m_codec;
        m_codec = nullptr;
        delete m_control;
        m_control = nullptr;
        throw std::bad_alloc();
    }
    connect(m_softTriggerTimer, SIGNAL(timeout()), this, SLOT(OnTimerSoftwareTrig()));
}

// Tears down in dependency order: threads and SDK callbacks end first, then the renderer, which
// fetches frames from this task, then the codec and the control, and finally the buffers they
// worked on.
void QCameraTask::Release()
{
    // Raised before the disconnect, so both threads are already on their way out when they are
    // joined.
    m_grabStop = true;
    m_saveStop = true;
    // The state alone is not enough: it leaves CLOSED only after the control's whole connect has
    // succeeded, so a handle can exist while the state still says CLOSED.
    if (m_control && (IsConnected() || m_control->HasHandle()))
        DisConnectCamera();
    // Whatever the disconnect achieved, no thread of this camera outlives what it uses,
    // and no SDK callback reaches this task any more.
    StopThreads();
    if (m_control) {
        // DisConnectCamera clears the event callback but not this one. Both were registered with
        // this task as user pointer, so they have to go before the control and the task do.
        m_control->RegisterExceptionCallBack(nullptr, nullptr);
        m_control->RegisterAllEventCallBack(nullptr, nullptr);
    }
    DestroyRenderer();
    delete m_codec;
    m_codec = nullptr;
    delete m_control;
    m_control = nullptr;
    m_frameQueue.reset();
    {
        // The newest frame and the spare buffers are guarded by this lock wherever they are
        // touched; the buffers reset below it belong to threads that have been joined by now.
        std::lock_guard<std::mutex> guard(m_frameLock);
        m_frameBuffer.reset();
        m_spareBuffers.clear();
    }
    m_grabBuffer.reset();
    m_convBuffer.reset();
    m_pictureBuffer.reset();
    // The timer is also a QObject child of the task. Deleting it here removes it from the parent's
    // child list, so the QObject destructor does not delete it again.
    if (m_softTriggerTimer) {
        m_softTriggerTimer->stop();
        delete m_softTriggerTimer;
        m_softTriggerTimer = nullptr;
    }
}

// ---- Connection ------------------------------------------------------------------------

int QCameraTask::ConnectCamera(uint32_t accessMode)
{
    // A camera that is already open or grabbing counts as success, and the requested access mode
    // is then not applied.
    if (GetState() != CAMERA_STATE_CLOSED)
        return 0;
    if (!m_control) {
        EVLOG_AT(5, kTaskModule, "QCameraTask::ConnectCamera", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    const int status = m_control->ConnectCamera(accessMode);
    if (status != 0)
        return mapSdk(status);

    // Reset before the exception callback is registered: a loss reported right after the
    // registration must not be wiped out by this line, since the flag allows one report per
    // connection.
    m_lostReported = false;
    m_hasFrame = false;
    m_state = CAMERA_STATE_OPEN;

    const int registered = m_control->RegisterExceptionCallBack(&QCameraTask::OnException, this);
    if (registered != 0)
        return mapSdk(registered);
    // The status is not checked, unlike that of the exception callback: the connection does not
    // depend on the event log.
    m_control->RegisterAllEventCallBack(&QCameraTask::OnDeviceEvent, this);
    if (m_codec)
        m_codec->CreateHandle();

    // What is kept is whether the node could be read, not the value read: a camera with chunk mode
    // switched off still yields true, one without the node yields false.
    bool chunkActive = false;
    m_chunkCapable = m_control->GetBoolNodeValue(QStringLiteral("ChunkModeActive"), &chunkActive);
    return 0;
}

// Stops acquisition if it runs, closes the device, and only then resets the state and gives up the
// display, the codec handle and the queue. An early return leaves those in place.
int QCameraTask::DisConnectCamera()
{
    if (!m_control) {
        EVLOG_AT(5, kTaskModule, "QCameraTask::DisConnectCamera", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    m_control->RegisterAllEventCallBack(nullptr, nullptr);

    // StopGrabbing is needed only in this state; it reports an error when nothing is being
    // grabbed.
    if (GetState() == CAMERA_STATE_GRABBING) {
        const int stopped = StopGrabbing();
        // A lost camera cannot be told to stop; its threads are already joined, so the
        // close goes on rather than leaving a dead camera open for good.
        if (stopped != 0 && !m_lostReported.load())
            return stopped;
        // Reached only for a lost camera whose stop failed; the state is moved off GRABBING by
        // hand so that it no longer claims a running acquisition should the close below fail.
        if (stopped != 0)
            m_state = CAMERA_STATE_OPEN;
    }

    // On failure the control keeps its handle and the state stays non-closed, so the disconnect
    // can be called again.
    const int status = m_control->DisConnectCamera();
    if (status != 0)
        return mapSdk(status);

    m_state = CAMERA_STATE_CLOSED;
    m_hasFrame = false;
    m_hasDisplayWindow = false;

    StopRender();
    if (m_codec)
        m_codec->DestroyHandle();
    {
        // The save thread holds this lock for each frame it handles, so the queue cannot vanish in
        // the middle of one. Picture jobs that share the queue keep it alive until they return
        // their nodes.
        std::lock_guard<std::mutex> guard(m_saveLock);
        m_frameQueue.reset();
    }
    return 0;
}

void QCameraTask::UpdateDeviceInfo(const CameraDeviceInfo& deviceInfo)
{
    m_deviceInfo = deviceInfo;
    if (m_control)
        m_control->UpdateDeviceInfo(deviceInfo);
}

CameraDeviceInfo QCameraTask::GetDeviceInfo() const
{
    return m_deviceInfo;
}

// Keeps the name as given and a second form fit for a folder. The cleaning is done before the lock
// is taken, so readers wait for two assignments at most.
void QCameraTask::SetCameraName(const QString& name)
{
    QString folder = name;
    QFunction::RemoveInvalidFileNameChars(folder);
    std::lock_guard<std::mutex> guard(m_textLock);
    m_cameraName = name;
    m_cameraFolderName = folder;
}

QString QCameraTask::GetCameraName() const
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_cameraName;
}

QString QCameraTask::GetCameraFolderName() const
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_cameraFolderName;
}

void QCameraTask::SetDeviceLostCallBack(DeviceLostCallBack callBack, void* user)
{
    // Waits for a device-lost call in flight, so that after a clear none follows.
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_deviceLostCallBack = callBack;
    m_deviceLostUser = user;
}

void QCameraTask::SetImageSizeCallBack(ImageSizeCallBack callBack, void* user)
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_imageSizeCallBack = callBack;
    m_imageSizeUser = user;
}

// The callback runs with m_callbackLock held, so it must not set either callback itself: the mutex
// is not recursive and the thread would block on its own lock.
bool QCameraTask::CallImageSize(int width, int height)
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    if (!m_imageSizeCallBack || !m_imageSizeUser)
        return false;
    m_imageSizeCallBack(width, height, m_imageSizeUser);
    return true;
}

// ---- Threads ---------------------------------------------------------------------------

int QCameraTask::StartThreads()
{
    // Shared with StopThreads, so a start and a stop cannot interleave. The stop flags are not
    // touched here; they start as true and StopThreads raises them.
    std::lock_guard<std::mutex> guard(m_threadLock);
    // The copy thread first, here: the grab thread finds it running and starts no thread
    // while the camera sends.
    if (!StartPusherLocked()) {
        EVLOG_AT(5, kTaskModule, "QCameraTask::StartThreads", "CAMEAR_BEGIN_THRAED_FAILED");
        return CAMEAR_BEGIN_THRAED_FAILED;
    }
    try {
        // A thread that has ended but was not joined is still joinable and is therefore not
        // started again; StopThreads has to join it first.
        if (!m_grabThread.joinable())
            m_grabThread = std::thread(&QCameraTask::GrabThreadProc, this);
        if (!m_saveThread.joinable())
            m_saveThread = std::thread(&QCameraTask::SaveThreadProc, this);
    } catch (const std::system_error&) {
        // std::thread throws this when the system cannot start one. If the save thread is the one
        // that failed, the grab thread is already running and stays so until StopThreads ends it.
        EVLOG_AT(5, kTaskModule, "QCameraTask::StartThreads", "CAMEAR_BEGIN_THRAED_FAILED");
        return CAMEAR_BEGIN_THRAED_FAILED;
    }
    return 0;
}

void QCameraTask::StopThreads()
{
    // Held across both joins: a second caller (GUI stop against SDK device loss) waits
    // here and then finds nothing left to join.
    std::lock_guard<std::mutex> guard(m_threadLock);
    // Compared with both threads below, because a std::thread that joins itself throws instead of
    // returning.
    const std::thread::id self = std::this_thread::get_id();
    if (m_grabThread.joinable()) {
        m_grabStop = true;
        // A thread never joins itself; it ends on its flag and a later stop joins it.
        if (m_grabThread.get_id() != self)
            m_grabThread.join();
    }
    // After the grab thread's end: every frame it handed over is in the queue when the copy
    // thread ends. A grab thread that stops itself keeps it until a later stop joins it.
    if (!m_grabThread.joinable())
        m_pusher.reset();
    // Stopped after the copy thread, so that the consumer of the queue goes after the thread that
    // fills it.
    if (m_saveThread.joinable()) {
        m_saveStop = true;
        if (m_saveThread.get_id() != self)
            m_saveThread.join();
    }
    // The pictures the save thread handed to the pool are written before what they use goes.
    m_pictureLane.Drain();
}

// ---- SDK callbacks ---------------------------------------------------------------------

void QCameraTask::OnException(uint32_t messageType, void* user)
{
    // Every other exception type is ignored; only a lost device changes anything in this task.
    if (!user || messageType != kMessageDeviceLost)
        return;
    static_cast<QCameraTask*>(user)->OnDeviceLost();
}

// Runs on the SDK's thread. The state is deliberately not changed here: it can stay GRABBING until
// DisConnectCamera, which looks at m_lostReported to get past a stop that fails.
void QCameraTask::OnDeviceLost()
{
    StopThreads();
    CallDeviceLost();
}

// Runs the callback under the lock, so the callback must not set or clear callbacks itself.
void QCameraTask::CallDeviceLost()
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    // The exchange reads and sets the flag in one step. It comes before the null check, so a loss
    // is recorded for IsDeviceLost even when no callback is set.
    if (m_lostReported.exchange(true))
        return;  // one report per connection
    if (m_deviceLostCallBack)
        m_deviceLostCallBack(m_deviceLostUser, m_cameraIndex);
}

void QCameraTask::OnDeviceEvent(WOX_EVENT_OUT_INFO* record, void* user)
{
    if (!record || !user)
        return;
    // Without an application object there is no event loop to deliver the copy, so the event is
    // dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Only a copy of the fields the monitor shows crosses to the GUI thread; the monitor
    // is looked up there, and never created for an event.
    WOX_EVENT_OUT_INFO copy;
    // Fields that are not copied below reach the monitor as zeros rather than as stack leftovers.
    std::memset(&copy, 0, sizeof copy);
    std::memcpy(copy.EventName, record->EventName, sizeof copy.EventName);
    // A name that fills the whole array loses its last byte to the terminator, so the monitor can
    // read it as a C string.
    copy.EventName[sizeof copy.EventName - 1] = '\0';
    copy.nEventID = record->nEventID;
    copy.nStreamChannel = record->nStreamChannel;
    copy.nTimestampHigh = record->nTimestampHigh;
    copy.nTimestampLow = record->nTimestampLow;
    // The index is taken out here so that the queued call holds no pointer to the task, which may
    // be destroyed before the call is delivered.
    const int cameraIndex = static_cast<QCameraTask*>(user)->m_cameraIndex;
    // Queued to the application object, so the SDK's thread returns without waiting for the GUI.
    // The lambda owns its copy of the record, since the SDK's pointer is not kept past this call.
    QMetaObject::invokeMethod(
        app,
        [cameraIndex, copy]() {
            ZELEventMonitors::Lookup lookup = ZELEventMonitors::GetLookup();
            if (!lookup)
                return;
            if (IZELEventMonitor* monitor = lookup(cameraIndex))
                monitor->AddEventLog(&copy);
        },
        Qt::QueuedConnection);
}

// ---- Typed feature access --------------------------------------------------------------

bool QCameraTask::GetBoolNodeValue(const QString& name, bool* value, int* status)
{
    if (!m_control)
        return false;
    // Even a read of these nodes marks the matching mask of embedded information as stale, whether
    // or not the read then succeeds.
    if (name == QLatin1String("FrameSpecInfo"))
        m_frameSpecStale = true;
    else if (name == QLatin1String("ChunkEnable"))
        m_chunkStale = true;
    return m_control->GetBoolNodeValue(name, value, status);
}

// Without a control the result is false and neither value nor status is written, so a caller that
// inspects the status should initialise it. The forwarders below behave alike.
bool QCameraTask::GetEnumNodeValue(const QString& name, WOX_CC_ENUMVALUE* value, int* status)
{
    return m_control && m_control->GetEnumNodeValue(name, value, status);
}

bool QCameraTask::GetFloatNodeValue(const QString& name, WOX_CC_FLOATVALUE* value, int* status)
{
    return m_control && m_control->GetFloatNodeValue(name, value, status);
}

bool QCameraTask::GetIntegerNodeValue(const QString& name, WOX_CC_INTVALUE* value, int* status)
{
    return m_control && m_control->GetIntegerNodeValue(name, value, status);
}

bool QCameraTask::GetLongLongNodeValue(const QString& name, WOX_CC_INTVALUE_EX* value, int* status)
{
    return m_control && m_control->GetLongLongNodeValue(name, value, status);
}

bool QCameraTask::GetStringNodeValue(const QString& name, QString* value, int64_t* maxLength, int* status)
{
    return m_control && m_control->GetStringNodeValue(name, value, maxLength, status);
}

bool QCameraTask::SetBoolNodeValue(const QString& name, bool value, int* status)
{
    if (!m_control)
        return false;
    // Switching chunk mode changes which information the frames carry, so the chunk mask has to be
    // read again.
    if (name == QLatin1String("ChunkModeActive"))
        m_chunkStale = true;
    return m_control->SetBoolNodeValue(name, value, status);
}

bool QCameraTask::SetCommandNodeValue(const QString& name, int* status)
{
    return m_control && m_control->SetCommandNodeValue(name, status);
}

bool QCameraTask::SetEnumNodeValue(const QString& name, uint32_t value, int* status)
{
    return m_control && m_control->SetEnumNodeValue(name, value, status);
}

bool QCameraTask::SetFloatNodeValue(const QString& name, float value, int* status)
{
    return m_control && m_control->SetFloatNodeValue(name, value, status);
}

bool QCameraTask::SetIntegerNodeValue(const QString& name, uint32_t value, int* status)
{
    if (!m_control)
        return false;
    // The register forms of the two nodes watched in GetBoolNodeValue; writing a whole register
    // can change several items at once.
    if (name == QLatin1String("FrameSpecInfo_Reg"))
        m_frameSpecStale = true;
    else if (name == QLatin1String("ChunkEnable_Reg"))
        m_chunkStale = true;
    return m_control->SetIntegerNodeValue(name, value, status);
}

bool QCameraTask::SetLongLongNodeValue(const QString& name, int64_t value, int* status)
{
    return m_control && m_control->SetLongLongNodeValue(name, value, status);
}

bool QCameraTask::SetStringNodeValue(const QString& name, const QString& value, int* status)
{
    return m_control && m_control->SetStringNodeValue(name, value, status);
}

// A missing control gives 0, the same answer as a node whose mode cannot be read.
uint32_t QCameraTask::GetNodeAccessMode(const QString& name, int* status)
{
    return m_control ? m_control->GetNodeAccessMode(name, status) : 0;
}

// ---- Named reads -----------------------------------------------------------------------

namespace {

// Writes to out only on success, so a failed read leaves the caller's earlier value in place. A
// null control counts as a failed read.
bool readInteger(QCameraControl* control, const char* node, uint32_t& out)
{
    if (!control)
        return false;
    WOX_CC_INTVALUE value;
    if (!control->GetIntegerNodeValue(QString::fromLatin1(node), &value))
        return false;
    out = value.nCurValue;
    return true;
}

// The enum counterpart of readInteger, with the same rule for out; the result is the entry's
// number, not its name.
bool readEnum(QCameraControl* control, const char* node, uint32_t& out)
{
    if (!control)
        return false;
    WOX_CC_ENUMVALUE value;
    if (!control->GetEnumNodeValue(QString::fromLatin1(node), &value))
        return false;
    out = value.nCurValue;
    return true;
}

}  // namespace

bool QCameraTask::GetWidth(uint32_t& width)
{
    if (readInteger(m_control, "Width", width))
        return true;
    EVLOG_AT(5, kTaskModule, "QCameraTask::GetWidth", "GetWidth failed.");
    return false;
}

bool QCameraTask::GetHeight(uint32_t& height)
{
    if (readInteger(m_control, "Height", height))
        return true;
    EVLOG_AT(5, kTaskModule, "QCameraTask::GetHeight", "GetHeight failed.");
    return false;
}

bool QCameraTask::GetPixelFormat(uint32_t& pixelType)
{
    uint32_t compression = 0;
    // A camera without this node fails the read and falls through to PixelFormat, as does one
    // whose mode is anything but 1.
    if (readEnum(m_control, "ImageCompressionMode", compression) && compression == 1) {
        pixelType = kPixelTypeJpeg;
        return true;
    }
    if (readEnum(m_control, "PixelFormat", pixelType))
        return true;
    EVLOG_AT(5, kTaskModule, "QCameraTask::GetPixelFormat", "GetPixelFormat failed.");
    return false;
}

// The format and size used for a compressed stream are the task's stored values, not fresh reads,
// so they must have been updated before this is called.
bool QCameraTask::GetPayloadSize(uint32_t& payloadSize)
{
    if (m_pixelType.load() == kPixelTypeJpeg) {
        // A compressed stream has no fixed payload; room for the decoded RGB frame.
        const uint64_t size = uint64_t(m_width.load()) * m_height.load() * 3;
        // The first factor is widened, so the product is formed in 64 bits. 1920 x 1080 gives
        // 6,220,800 and fits; 40000 x 40000 gives 4,800,000,000, more than 4,294,967,295, and is
        // refused instead of wrapping to a small size.
        if (size > UINT32_MAX)
            return false;
        payloadSize = uint32_t(size);
        return true;
    }
    return readInteger(m_control, "PayloadSize", payloadSize);
}

bool QCameraTask::GetTriggerMode(uint32_t& triggerMode)
{
    if (readEnum(m_control, "TriggerMode", triggerMode))
        return true;
    EVLOG_AT(5, kTaskModule, "QCameraTask::GetTriggerMode", "GetTriggerMode failed.");
    return false;
}

bool QCameraTask::GetPixelSize(uint32_t& pixelSize)
{
    if (readEnum(m_control, "PixelSize", pixelSize))
        return true;
    EVLOG_AT(5, kTaskModule, "QCameraTask::GetPixelSize", "GetPixelSize failed.");
    return false;
}

// Leaves lineRate untouched on failure and, unlike the reads above, writes no log line.
bool QCameraTask::GetResultingLineRate(int& lineRate)
{
    uint32_t value = 0;
    if (!readInteger(m_control, "ResultingLineRate", value))
        return false;
    lineRate = int(value);
    return true;
}

bool QCameraTask::IsGigabitLink()
{
    uint32_t speed = 0;
    if (!readInteger(m_control, "DeviceLinkSpeed", speed))
        return true;  // unknown speed: no warning
    // The limit itself passes: 1000 gives true, 100 gives false.
    return speed >= 1000;
}

// ---- Camera operations -----------------------------------------------------------------

#define CAMERA_CONTROL_OR_RETURN(where)                                   \
    do {                                                                  \
        if (!m_control) {                                                 \
            EVLOG_AT(5, kTaskModule, where, "CAMERA_POINT_NULL_RETURN");      \
            return CAMERA_POINT_NULL_RETURN;                              \
        }                                                                 \
    } while (0)

int QCameraTask::SetImageNodeNum(uint32_t count)
{
    // The macro contains a return: with no control it logs and leaves this method, so the line
    // after it can use the pointer unchecked.
    CAMERA_CONTROL_OR_RETURN("QCameraTask::SetImageNodeNum");
    return mapSdk(m_control->SetImageNodeNum(count));
}

int QCameraTask::OnSetThrowAbnormalImage(bool drop)
{
    CAMERA_CONTROL_OR_RETURN("QCameraTask::OnSetThrowAbnormalImage");
    return mapSdk(m_control->SetThrowAbnormalImage(drop));
}

int QCameraTask::GetOptimalPacketSize()
{
    CAMERA_CONTROL_OR_RETURN("QCameraTask::GetOptimalPacketSize");
    // Not passed through mapSdk, which takes every non-zero value for an error: a valid packet
    // size such as 1500 would come back as an error code.
    return m_control->GetOptimalPacketSize();
}

bool QCameraTask::IsDriverWorking()
{
    return m_control && m_control->IsDriverWorking();
}

int QCameraTask::setResendInfo(bool enable, uint32_t percent, uint32_t timeMs)
{
    CAMERA_CONTROL_OR_RETURN("QCameraTask::setResendInfo");
    const int status = m_control->SetResend(enable ? 1 : 0, percent, timeMs);
    // The log gets the raw SDK status in hexadecimal, while the caller gets the mapped code, so
    // the two numbers differ for the same failure.
    if (status != 0)
        EVLOG_AT(5, kTaskModule, "QCameraTask::setResendInfo", "Set Resend Info Failed [Error Code : %x]", status);
    return mapSdk(status);
}

int QCameraTask::SetTransmissionType(const WOX_TRANSMISSION_TYPE& type)
{
    if (!m_control)
        return CAMERA_POINT_NULL_RETURN;
    const int status = m_control->SetTransmissionType(type);
    if (status != 0)
        EVLOG_AT(5, kTaskModule, "QCameraTask::SetTransmissionType", "SetTransmissionType Failed [Error Code : %x]",
                 status);
    return mapSdk(status);
}

int QCameraTask::ForceIP(uint32_t ip, uint32_t mask, uint32_t gateway)
{
    CAMERA_CONTROL_OR_RETURN("QCameraTask::ForceIP");
    return mapSdk(m_control->ForceIP(ip, mask, gateway));
}

// The file transfer methods return the error without a log line, so reporting it is left to the
// caller.
int QCameraTask::FileAccessRead(const QString& localFile, const QString& deviceFile)
{
    if (!m_control)
        return CAMERA_POINT_NULL_RETURN;
    return mapSdk(m_control->FileAccessRead(localFile, deviceFile));
}

int QCameraTask::FileAccessWrite(const QString& localFile, const QString& deviceFile)
{
    if (!m_control)
        return CAMERA_POINT_NULL_RETURN;
    return mapSdk(m_control->FileAccessWrite(localFile, deviceFile));
}

int QCameraTask::GetFileAccessProgress(uint32_t* total, uint32_t* completed)
{
    if (!m_control)
        return CAMERA_POINT_NULL_RETURN;
    return mapSdk(m_control->GetFileAccessProgress(total, completed));
}

int QCameraTask::SaveFeatures(const QString& path)
{
    CAMERA_CONTROL_OR_RETURN("QCameraTask::SaveFeatures");
    const int status = m_control->FeatureSave(path);
    if (status != 0)
        EVLOG_AT(5, kTaskModule, "QCameraTask::SaveFeatures", "SaveFeatures Failed [Error Code : %x]", status);
    return mapSdk(status);
}

int QCameraTask::LoadFeatures(const QString& path)
{
    CAMERA_CONTROL_OR_RETURN("QCameraTask::LoadFeatures");
    const int status = m_control->FeatureLoad(path);
    if (status != 0)
        EVLOG_AT(5, kTaskModule, "QCameraTask::LoadFeatures", "LoadFeatures Failed [Error Code : %x]", status);
    return mapSdk(status);
}

bool QCameraTask::SaveGenICamXml(const QString& path)
{
    if (!m_control)
        return false;
    const QDomDocument* document = m_control->GetXmlDocument();
    // Also the case when the camera's XML was refused at connect, because the document is then
    // empty.
    if (document->isNull()) {
        EVLOG_AT(5, kTaskModule, "QCameraTask::SaveGenICamXml", "No GenICam XML to save.");
        return false;
    }
    const QByteArray text = document->toByteArray(2);

    // Written beside the target and renamed over it only when every byte reached the
    // disk, so a failed save never leaves a partial file behind. Unbuffered: a write that
    // falls short (a full disk) is seen as such.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        EVLOG_AT(5, kTaskModule, "QCameraTask::SaveGenICamXml", "Open SaveGenICamXml pfile Failed.");
        return false;
    }
    // Catches both outcomes of a bad write: -1 for an error and a smaller count for a partial one.
    if (file.write(text) != text.size()) {
        EVLOG_AT(5, kTaskModule, "QCameraTask::SaveGenICamXml", "Write SaveGenICamXml failed: %s",
                 qUtf8Printable(file.errorString()));
        // Discards the temporary file and leaves an existing file at the path as it was.
        file.cancelWriting();
        return false;
    }
    // The rename to the target happens here, so success cannot be reported before this call
    // returns true.
    if (!file.commit()) {
        EVLOG_AT(5, kTaskModule, "QCameraTask::SaveGenICamXml", "Flush SaveGenICamXml failed: %s",
                 qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

// QDomDocument is explicitly shared, so the caller receives another reference to the control's
// tree, not a deep copy: edits made through it show in the control's document too. With no control
// the argument stays as it was.
void QCameraTask::GetGenICamXml(QDomDocument& document)
{
    if (m_control)
        document = *m_control->GetXmlDocument();
}

QString QCameraTask::GetGenICamXmlRefusal() const
{
    return m_control ? m_control->GetXmlRefusal() : QString();
}

int QCameraTask::GetMatchInfoNetDetect(WOX_MATCH_INFO_NET_DETECT* info)
{
    if (!m_control)
        return CAMERA_POINT_NULL_RETURN;
    return mapSdk(m_control->GetAllMatchInfo(info));
}

// ---- Software trigger ------------------------------------------------------------------

void QCameraTask::SetSoftTriggerTimer(bool on, int intervalMs)
{
    // Stored before the timer is looked at, so GetSoftTriggerTimer returns the last request,
    // including the interval given when switching off.
    m_softTriggerOn = on;
    m_softTriggerIntervalMs = intervalMs;
    if (!m_softTriggerTimer)
        return;
    // Starting a running timer restarts it with the new interval. A QTimer has to be started and
    // stopped on the thread it lives in, here the one that created the task.
    if (on)
        m_softTriggerTimer->start(intervalMs);
    else
        m_softTriggerTimer->stop();
}

void QCameraTask::GetSoftTriggerTimer(bool& on, int& intervalMs) const
{
    on = m_softTriggerOn.load();
    intervalMs = m_softTriggerIntervalMs;
}

// The result is ignored: a trigger the camera refuses is not repeated at once, the next timeout
// simply sends another.
void QCameraTask::OnTimerSoftwareTrig()
{
    if (m_control)
        m_control->SetCommandNodeValue(QStringLiteral("TriggerSoftware"));
}
