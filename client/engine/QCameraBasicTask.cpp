/*
 * Keeps the identity of one camera and owns the task that talks to it. Connecting creates the task
 * on demand, opens the camera and then applies the client's stored settings; disconnecting closes
 * the camera and deletes the task. Name and device information sit behind one mutex, while a
 * second one counts the holds that delay the task's deletion. The device information must be set
 * before the first connect or force IP, because a new task is built from the copy stored here.
 */
#include "QCameraBasicTask.h"

#include "AppErrorCode.h"
#include "CameraCodePage.h"
#include "Evlog.h"
#include "QCameraTask.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "StructDeviceInfo.h"
#include "ZELInterface.h"

#include <QCoreApplication>

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kTransportGigE = 1;
constexpr uint32_t kTransportUsb3 = 4;
constexpr uint32_t kAccessControl = 3;
constexpr uint32_t kAccessMonitor = 7;
constexpr const char* kPacketSizeNode = "GevSCPSPacketSize";

// The SDK answers the optimal packet size or an error status; a status is never a size,
// and writing one (clamped to the maximum) would stop the stream on a 1500-byte link.
bool isPacketSizeAnswer(int optimal)
{
    // A negative int becomes 0x80000000 or more in this cast, so a single upper bound sorts out
    // the error statuses.
    const uint32_t answer = uint32_t(optimal);
    return answer != 0 && answer < 0x80000000u;
}

}  // namespace

QCameraBasicTask* QCameraBasicTask::Create()
{
    return new (std::nothrow) QCameraBasicTask;
}

QCameraBasicTask::QCameraBasicTask()
{
    std::memset(&m_deviceInfo, 0, sizeof m_deviceInfo);
}

QCameraBasicTask::~QCameraBasicTask()
{
    // Waits for outstanding holds like any other deletion, so destroying an entry can block until
    // the workers have released its task.
    DeleteTask();
}

void QCameraBasicTask::SetDeviceInfo(int cameraIndex, const StructDeviceInfo& record)
{
    SetDeviceInfo(cameraIndex, record.cameraInfo);
}

void QCameraBasicTask::SetDeviceInfo(int cameraIndex, const CameraDeviceInfo& deviceInfo)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_deviceInfo = deviceInfo;
    }
    // The index is atomic and needs no lock; a reader on another thread may briefly see the new
    // device information with the old index.
    m_index = cameraIndex;
}

void QCameraBasicTask::UpdateDeviceInfo(const CameraDeviceInfo& deviceInfo)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_deviceInfo = deviceInfo;
    }
    // The mutex is released before the task is called, so the task's work never runs under m_lock.
    // The task pointer is used here without a hold, which relies on the rule that m_task changes
    // on the GUI thread only.
    if (QCameraTask* task = GetCameraTask())
        task->UpdateDeviceInfo(deviceInfo);
}

void QCameraBasicTask::SetCameraName(const QString& name)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_name = name;
    }
    if (QCameraTask* task = GetCameraTask())
        task->SetCameraName(name);
}

QString QCameraBasicTask::GetCameraName() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_name;
}

CameraDeviceInfo QCameraBasicTask::GetDeviceInfo() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_deviceInfo;
}

uint32_t QCameraBasicTask::GetTLayerType() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_deviceInfo.nTLayerType;
}

QString QCameraBasicTask::GetModelName() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    switch (m_deviceInfo.nTLayerType) {
    case kTransportGigE: {
        // The reference keeps the array type, so sizeof gives the field's full length as the limit
        // for the conversion. A pointer copy would give the size of a pointer instead.
        const auto& field = m_deviceInfo.SpecialInfo.stGigEInfo.chModelName;
        return ZELInterface::char2QString(reinterpret_cast<const char*>(field), int(sizeof field), cameracodepage::kName);
    }
    case kTransportUsb3: {
        const auto& field = m_deviceInfo.SpecialInfo.stUsb3VInfo.chModelName;
        return ZELInterface::char2QString(reinterpret_cast<const char*>(field), int(sizeof field), cameracodepage::kName);
    }
    default:
        return QString();
    }
}

QString QCameraBasicTask::GetSerialNumber() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    switch (m_deviceInfo.nTLayerType) {
    case kTransportGigE: {
        const auto& field = m_deviceInfo.SpecialInfo.stGigEInfo.chSerialNumber;
        return ZELInterface::char2QString(reinterpret_cast<const char*>(field), int(sizeof field), cameracodepage::kName);
    }
    case kTransportUsb3: {
        const auto& field = m_deviceInfo.SpecialInfo.stUsb3VInfo.chSerialNumber;
        return ZELInterface::char2QString(reinterpret_cast<const char*>(field), int(sizeof field), cameracodepage::kName);
    }
    default:
        return QString();
    }
}

uint32_t QCameraBasicTask::GetCurrentIp() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_deviceInfo.SpecialInfo.stGigEInfo.nCurrentIp;
}

uint32_t QCameraBasicTask::GetHostIp() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_deviceInfo.nTLayerType != kTransportGigE)
        return 0xFFFFFFFFu;
    return m_deviceInfo.SpecialInfo.stGigEInfo.nNetExport;
}

int QCameraBasicTask::GetDeviceScanType() const
{
    QCameraTask* task = GetCameraTask();
    if (!task)
        return -1;
    WOX_CC_ENUMVALUE value;
    // The task fills the value only through this call, so nCurValue is read only after it has
    // succeeded.
    if (!task->GetEnumNodeValue(QStringLiteral("DeviceScanType"), &value))
        return -1;
    return int(value.nCurValue);
}

bool QCameraBasicTask::EnsureTask()
{
    // An existing task is reused, including one left behind by a failed connect.
    if (GetCameraTask())
        return true;
    try {
        // The task receives the index and device information as they are now; later changes reach
        // it through UpdateDeviceInfo, not by SetDeviceInfo.
        m_task = new QCameraTask(GetIndex(), GetDeviceInfo());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void QCameraBasicTask::DeleteTask()
{
    QCameraTask* task = nullptr;
    {
        // No new hold is granted once the task is taken out; the holds already given end
        // with the call they guard.
        std::unique_lock<std::mutex> guard(m_holdLock);
        task = m_task.exchange(nullptr);
        // Waiting gives up m_holdLock, which lets ReleaseCameraTask get in and count down. A
        // thread that still has a hold of its own must not come here, since it would wait for
        // itself.
        m_holdReleased.wait(guard, [this] { return m_holds == 0; });
    }
    // Deleted outside the lock, when the pointer is out of m_task and no hold is left. With no
    // task this deletes null, which does nothing.
    delete task;
}

// ---- Holding the camera task across long calls -------------------------------------------

QCameraTask* QCameraBasicTask::HoldCameraTask()
{
    std::lock_guard<std::mutex> guard(m_holdLock);
    // Reading the pointer and raising the count under one lock leaves DeleteTask no gap between
    // them: it either sees the new hold or has already set the pointer to null.
    QCameraTask* task = m_task.load();
    if (task)
        ++m_holds;
    return task;
}

void QCameraBasicTask::ReleaseCameraTask()
{
    // Notified under the lock: a waiting DeleteTask may free this entry as soon as the
    // lock is released.
    std::lock_guard<std::mutex> guard(m_holdLock);
    if (m_holds > 0)
        --m_holds;
    m_holdReleased.notify_all();
}

int QCameraBasicTask::_ConnectCamera(int mode)
{
    if (!EnsureTask())
        return CAMERA_CREAT_BUF_FAILED;
    QCameraTask* task = GetCameraTask();

    // A receive-only multicast member opens with monitor access.
    const uint32_t access = mode == 2 ? kAccessMonitor : kAccessControl;
    // A failure leaves the task in place, so the next attempt starts from it.
    const int result = task->ConnectCamera(access);
    if (result != 0)
        return result;

    // A name set before the task existed reached only this entry, so it is handed over now.
    task->SetCameraName(GetCameraName());
    // The camera works without its feature description, but the user hears why its features are missing.
    const QString refusal = task->GetGenICamXmlRefusal();
    if (!refusal.isEmpty()) {
        if (QFunction* messages = QFunction::GetInstance())
            messages->ShowMessage(QFunction::LevelWarning, GetCameraName(),
                                  QCoreApplication::translate("QCameraBasicTask",
                                                              "The GenICam XML of the camera was refused: %1.")
                                      .arg(refusal));
    }

    QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (!cfg) {
        EVLOG_AT(5, "ZEL", "QCameraBasicTask::_ConnectCamera", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }

    // From here on a setting that fails is only logged; the camera stays connected and the result
    // is still 0.
    int status = task->SetImageNodeNum(uint32_t(cfg->GetSDKBufferSize()));
    if (status != 0)
        EVLOG_AT(3, "ZEL", "QCameraBasicTask::_ConnectCamera", "SetImageNodeNum failed.Error code:[%x]", status);

    // The remaining settings concern lost packets, packet size and resending, which apply to GigE
    // cameras alone.
    if (GetTLayerType() != kTransportGigE)
        return 0;

    status = task->OnSetThrowAbnormalImage(cfg->GetAutoLostPacketConfig());
    if (status != 0)
        EVLOG_AT(3, "ZEL", "QCameraBasicTask::_ConnectCamera", "OnSetThrowAbnormalImage failed.Error code:[%x]",
                 status);

    if (cfg->GetAutoCheckNetwork())
        _OnAutoSetPacketSize();

    status = task->setResendInfo(cfg->GetResendIsChecked(), uint32_t(cfg->GetResendPercent()),
                                 uint32_t(cfg->GetResendTime()));
    if (status != 0)
        EVLOG_AT(3, "ZEL", "QCameraBasicTask::_ConnectCamera", "setResendInfo failed.Error code:[%x]", status);
    return 0;
}

int QCameraBasicTask::_DisConnectCamera()
{
    QCameraTask* task = GetCameraTask();
    if (!task) {
        EVLOG_AT(5, "ZEL", "QCameraBasicTask::_DisConnectCamera", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    const int result = task->DisConnectCamera();
    // After a failed close the task is kept, so the disconnect can be tried again.
    if (result != 0)
        return result;
    DeleteTask();
    return 0;
}

int QCameraBasicTask::ForceIP(uint32_t ip, uint32_t mask, uint32_t gateway)
{
    if (!EnsureTask())
        return CAMERA_CREAT_BUF_FAILED;
    // Meant for a camera that is not connected: the task is deleted afterwards whether the call
    // succeeded or not, even if it existed before.
    const int result = GetCameraTask()->ForceIP(ip, mask, gateway);
    // The task only served the force IP; the camera is not open.
    DeleteTask();
    return result;
}

bool QCameraBasicTask::PacketSizeFor(int optimal, const WOX_CC_INTVALUE& range, uint32_t* size)
{
    if (!isPacketSizeAnswer(optimal) || !size)
        return false;
    const uint32_t increment = range.nInc == 0 ? 1 : range.nInc;
    uint32_t clamped = uint32_t(optimal);
    // The minimum is applied last, so the subtraction below cannot go under zero. With minimum
    // 256, maximum 9000 and increment 16, an answer of 1500 gives (1500 - 256) / 16 = 77 steps,
    // hence 77 * 16 + 256 = 1488.
    if (clamped > range.nMax)
        clamped = range.nMax;
    if (clamped < range.nMin)
        clamped = range.nMin;
    *size = (clamped - range.nMin) / increment * increment + range.nMin;
    return true;
}

void QCameraBasicTask::_OnAutoSetPacketSize()
{
    QCameraTask* task = GetCameraTask();
    if (!task) {
        EVLOG_AT(5, "ZEL", "QCameraBasicTask::_OnAutoSetPacketSize", "CAMERA_POINT_NULL_RETURN");
        return;
    }

    const int optimal = task->GetOptimalPacketSize();
    if (!isPacketSizeAnswer(optimal)) {
        EVLOG_AT(3, "ZEL", "QCameraBasicTask::_OnAutoSetPacketSize",
                 "GetOptimalPacketSize failed.Error code:[%x]; packet size left as it is", unsigned(optimal));
        return;
    }

    WOX_CC_INTVALUE range;
    if (!task->GetIntegerNodeValue(QString::fromLatin1(kPacketSizeNode), &range)) {
        EVLOG_AT(5, "ZEL", "QCameraBasicTask::_OnAutoSetPacketSize", "Get GevSCPSPacketSize failed.");
        return;
    }
    uint32_t size = 0;
    // The result needs no check, because the answer was tested above and the size pointer is not
    // null.
    PacketSizeFor(optimal, range, &size);
    if (!task->SetIntegerNodeValue(QString::fromLatin1(kPacketSizeNode), size))
        EVLOG_AT(5, "ZEL", "QCameraBasicTask::_OnAutoSetPacketSize", "Set GevSCPSPacketSize failed.");
}
