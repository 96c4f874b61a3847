/*
 * Changes the user ID and IP setting of cameras on a worker thread and reports by signals. The
 * caller hands over a task with SetSingleTask or SetBatchTask and then starts the thread. For one
 * camera, run() goes through handle, user ID, configuration type and address, and stops at the
 * first failure; a batch handles each camera by itself and carries on after failures. Task data is
 * copied under m_taskLock, so no lock is held during camera calls or pings. Each way out of run()
 * clears m_running and then emits SigEndThread.
 */
#include "QSaveThread.h"

#include "Evlog.h"
#include "GenApi.h"
#include "QPingThread.h"
#include "WOXCameraControl.h"
#include "ZELInterface.h"

#include <QMutexLocker>
#include <QStringList>

#include <cstring>
#include <new>

namespace {

constexpr const char* kTag = "IPCONFIG";
constexpr unsigned long kRefreshPauseMs = 1000;

// The cast makes a negative status print as its 32-bit pattern: -1 gives ffffffff, not -1.
QString hex(int status)
{
    return QString::number(static_cast<uint32_t>(status), 16);
}

QString dotted(uint32_t address)
{
    return ZELInterface::numIP2StrIP(static_cast<int>(address));
}

}  // namespace

// The buffer is allocated once and reused for every run. An empty buffer is the mark of a failed
// allocation, which LoadXMLFile tests before it opens the camera.
QSaveThread::QSaveThread(QObject* parent) : QThread(parent)
{
    try {
        m_xmlBuffer.resize(kXmlBufferSize);
    } catch (const std::bad_alloc&) {
        m_xmlBuffer.clear();  // only the user-ID write is lost
    }
}

// run() uses the members of this object, so they must outlive it; a QThread must not be destroyed
// while it runs either.
QSaveThread::~QSaveThread()
{
    wait();
}

// The two blocks describe the same camera before and after. Each later step compares them and
// touches only what differs. The device list serves to find an address already in use. While a run
// is on, the call is dropped without notice.
void QSaveThread::SetSingleTask(const QList<StructDeviceInfo>& devices, const CameraDeviceInfo& currentBlock,
                                const CameraDeviceInfo& newBlock)
{
    if (m_running)
        return;
    QMutexLocker lock(&m_taskLock);
    m_taskKind = SingleTask;
    m_devices = devices;
    m_current = currentBlock;
    m_new = newBlock;
}

// The order of the list matters: RunBatch hands out addresses in that order, starting from
// setting.startIp.
void QSaveThread::SetBatchTask(const QList<StructDeviceInfo>& devices, const BatchIpSetting& setting)
{
    if (m_running)
        return;
    QMutexLocker lock(&m_taskLock);
    m_taskKind = BatchTask;
    m_devices = devices;
    m_setting = setting;
}

bool QSaveThread::DottedToAddress(const QString& text, uint32_t* address)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    *address = (parts[0].toUInt() << 24) + (parts[1].toUInt() << 16) + (parts[2].toUInt() << 8) + parts[3].toUInt();
    return true;
}

void QSaveThread::run()
{
    m_running = true;
    // An answer given about an unchecked address holds for one run only, so the user is asked
    // again in the next.
    m_uncheckedAnswer = NotAsked;
    uint32_t kind;
    {
        QMutexLocker lock(&m_taskLock);
        kind = m_taskKind;
    }
    if (kind == SingleTask) {
        // CreateDevice has already ended the run when it fails, so Cleanup would emit SigEndThread
        // a second time.
        if (!CreateDevice())
            return;
        // The ID goes first: a new address in another subnet leaves the camera unreachable,
        // and its description can no longer be read to write the ID.
        bool idWritten = false;
        // The || stops at the first step that fails. A step with nothing to change returns true,
        // so a change of the mask alone passes straight through the first two.
        if (!SetDeviceUserID(&idWritten) || !SetIPConfigType() || !SetIPAddrSubMaskAndGateWay()) {
            if (idWritten)
                emit SigRefresh();  // the list shows the ID that was changed
            Cleanup();
            return;
        }
    } else if (kind == BatchTask) {
        RunBatch();
    }
    msleep(kRefreshPauseMs);  // let the camera settle before the list is read again
    emit SigRefresh();
    ReleaseRunState();
    // Cleared before the signal, because a receiver that sets the next task at once would
    // otherwise be refused.
    m_running = false;
    emit SigEndThread();
}

bool QSaveThread::CreateDevice()
{
    const int status = WOX_CC_CreateHandle(&m_handle, &m_current);
    if (status != 0) {
        m_handle = nullptr;
        EVLOG_AT(5, kTag, "QSaveThread::CreateDevice", "WOX_CC_CreateHandle failed.0x%x", unsigned(status));
        m_running = false;
        emit SigEndThread();
        return false;
    }
    return true;
}

// The type is compared in the form the device info uses; sdkIpConfigValue turns it into the value
// the SDK call takes.
bool QSaveThread::SetIPConfigType()
{
    const uint32_t wanted = m_new.SpecialInfo.stGigEInfo.nIpCfgCurrent;
    if (wanted == m_current.SpecialInfo.stGigEInfo.nIpCfgCurrent)
        return true;
    const int status = WOX_GIGE_SetIpConfig(m_handle, sdkIpConfigValue(wanted));
    if (status == 0)
        return true;
    emit SigShowMsg(tr("Error"), tr("Failed to change the IP configuration type.Error code: 0x%1").arg(hex(status)), true);
    return false;
}

// Does nothing if address, mask and gateway are all unchanged. Otherwise all three are sent
// together, so a new gateway alone also sends the current address again.
bool QSaveThread::SetIPAddrSubMaskAndGateWay()
{
    const WOX_GIGE_DEVICE_INFO& now = m_current.SpecialInfo.stGigEInfo;
    const WOX_GIGE_DEVICE_INFO& next = m_new.SpecialInfo.stGigEInfo;
    if (next.nCurrentIp == now.nCurrentIp && next.nCurrentSubNetMask == now.nCurrentSubNetMask &&
        next.nDefultGateWay == now.nDefultGateWay)
        return true;
    // Only a new address is checked for other users. With the old one kept, the camera itself
    // would answer the ping and seem to be a conflict.
    if (next.nCurrentIp != now.nCurrentIp) {
        bool taken = false;
        QList<StructDeviceInfo> devices;
        {
            QMutexLocker lock(&m_taskLock);
            devices = m_devices;
        }
        // The known cameras are searched first, as that needs no network traffic; only if none has
        // the address is it pinged.
        for (const StructDeviceInfo& d : devices)
            if (d.cameraInfo.SpecialInfo.stGigEInfo.nCurrentIp == next.nCurrentIp)
                taken = true;
        bool stopped = false;
        if (!taken)
            taken = addressTaken(next.nCurrentIp, &stopped);
        // Must come before the test of taken: addressTaken returns true when the user stops, and
        // the message below would then claim a conflict nobody found.
        if (stopped)
            return false;  // the user chose so: nothing more to say
        if (taken) {
            emit SigShowMsg(tr("Prompt"), tr("The IP address has been used by other devices."), false);
            return false;
        }
    }
    const int status = WOX_GIGE_ForceIpEx(m_handle, next.nCurrentIp, next.nCurrentSubNetMask, next.nDefultGateWay);
    if (status == 0)
        return true;
    EVLOG_AT(5, kTag, "QSaveThread::SetIPAddrSubMaskAndGateWay", "WOX_GIGE_ForceIpEx failed.0x%x", unsigned(status));
    emit SigShowMsg(tr("Error"), tr("Failed to modify.Error code: 0x%1").arg(hex(status)), true);
    return false;
}

// Returns true both for an address that answers and for a stop by the user; only *stopped tells
// them apart, so callers have to look at it.
bool QSaveThread::addressTaken(uint32_t address, bool* stopped)
{
    *stopped = false;
    switch (QPingThread::Check(dotted(address))) {
    case QPingThread::Answer::Answered:
        return true;
    case QPingThread::Answer::Silent:
        return false;
    case QPingThread::Answer::Unchecked:
        break;
    }
    // A ping that cannot run says nothing of the address: the user decides, knowing that.
    if (m_uncheckedAnswer == NotAsked) {
        // The answer is read right after the emit, so the receiver must have stored it by the time
        // the emit returns. A merely queued connection would leave it at Stop. Later unchecked
        // addresses in the same run reuse the answer without asking.
        m_uncheckedAnswer = Stop;  // unless the receiver says otherwise
        emit SigAskUnchecked(dotted(address));
    }
    if (m_uncheckedAnswer == GoOn)
        return false;
    *stopped = true;
    return true;
}

// Opens the camera, reads its description into m_xmlBuffer and connects the node map to its
// registers. Returns an empty string on success, else a text for the user. The camera is left open
// on the later failures too; SetDeviceUserID closes it in every case.
QString QSaveThread::LoadXMLFile()
{
    if (m_xmlBuffer.empty())
        return tr("There is not enough memory to read the camera's description.");
    int status = WOX_CC_OpenDevice(m_handle, WOX_ACCESS_EXCLUSIVE, 0);
    if (status != 0) {
        EVLOG_AT(5, kTag, "QSaveThread::LoadXMLFile", "WOX_CC_OpenDevice failed.0x%x", unsigned(status));
        return tr("The camera could not be opened (error code 0x%1). It may be in use or unreachable.")
            .arg(hex(status));
    }
    // The buffer is reused, so text from an earlier camera is wiped first.
    std::memset(m_xmlBuffer.data(), 0, m_xmlBuffer.size());
    unsigned length = 0;
    status = WOX_XML_GetGenICamXML(m_handle, m_xmlBuffer.data(), kXmlBufferSize, &length);
    // The reported length bounds the search for the end of the text below, so one beyond the
    // buffer has to be refused here.
    if (status != 0 || length > kXmlBufferSize) {
        EVLOG_AT(5, kTag, "QSaveThread::LoadXMLFile", "WOX_XML_GetGenICamXML failed.0x%x", unsigned(status));
        return tr("The camera's feature description could not be read (error code 0x%1).").arg(hex(status));
    }
    void* port = WOX_CC_GetTlProxy(m_handle);
    if (!port) {
        EVLOG_AT(5, kTag, "QSaveThread::LoadXMLFile", "WOX_CC_GetTlProxy failed.0x%x", 0u);
        return tr("The camera's registers cannot be reached.");
    }
    if (!m_nodeMap)
        m_nodeMap = std::make_unique<GenApi::CNodeMapRef>(QStringLiteral("Device"));
    // The reported length counts the terminating NUL; the text ends before it.
    const int textLength = static_cast<int>(qstrnlen(reinterpret_cast<const char*>(m_xmlBuffer.data()), length));
    GenApi::GenStatus loaded =
        m_nodeMap->_LoadXMLFromString(QByteArray(reinterpret_cast<const char*>(m_xmlBuffer.data()), textLength));
    // Parsing alone gives nodes without a camera behind them; the port is what lets a register
    // write reach the device.
    if (loaded.ok)
        loaded = m_nodeMap->_Connect(port, QStringLiteral("Device"));
    if (!loaded.ok) {
        EVLOG_AT(5, kTag, "QSaveThread::LoadXMLFile", "_LoadXMLFromString failed: %s",
                 qUtf8Printable(loaded.description));
        return tr("The camera's feature description is not valid: %1").arg(loaded.description);
    }
    return QString();
}

// *written is true only after a real write. An unchanged ID returns true with *written false, so
// run() knows whether a later failure still calls for a refresh.
bool QSaveThread::SetDeviceUserID(bool* written)
{
    *written = false;
    const char* name = m_new.SpecialInfo.stGigEInfo.chUserDefinedName;
    // The comparison is bounded by the size of the field, so a name that fills it without a
    // terminating NUL isn't read past its end.
    if (std::strncmp(name, m_current.SpecialInfo.stGigEInfo.chUserDefinedName,
                     sizeof m_new.SpecialInfo.stGigEInfo.chUserDefinedName) == 0)
        return true;
    QString problem = LoadXMLFile();
    GenApi::IRegister* reg = problem.isEmpty() ? m_nodeMap->GetRegister(QStringLiteral("DeviceUserID")) : nullptr;
    if (problem.isEmpty() && !reg)
        problem = tr("The camera has no Device User ID.");
    if (reg) {
        const int64_t length = reg->GetLength();
        // The whole register is written. If it is longer than the name field, the rest is zeros
        // and nothing of an older, longer ID remains; if it is shorter, only its first length
        // bytes of the name are copied.
        QByteArray bytes(static_cast<int>(length), '\0');
        std::memcpy(bytes.data(), name,
                    static_cast<size_t>(std::min<int64_t>(length, sizeof m_new.SpecialInfo.stGigEInfo.chUserDefinedName)));
        const GenApi::GenStatus status = reg->Set(reinterpret_cast<const uint8_t*>(bytes.constData()), length, true);
        if (!status.ok) {
            EVLOG_AT(5, kTag, "QSaveThread::SetDeviceUserID", "Set failed: %s (%s)",
                     qUtf8Printable(status.description), qUtf8Printable(status.sourceFile));
            problem = tr("The camera refused it: %1").arg(status.description);
        }
    }
    // Closed again either way: the address is changed through a handle no one holds open.
    m_nodeMap.reset();
    WOX_CC_CloseDevice(m_handle);
    if (!problem.isEmpty()) {
        emit SigShowMsg(tr("Error"),
                        tr("Failed to change the Device User ID. Nothing was changed.") + QLatin1Char('\n') + problem,
                        true);
        return false;
    }
    *written = true;
    return true;
}

void QSaveThread::Cleanup()
{
    ReleaseRunState();
    m_running = false;
    emit SigEndThread();
}

// Both members are left empty, so a second call does nothing. A handle exists here only in single
// tasks; RunBatch keeps its handles local.
void QSaveThread::ReleaseRunState()
{
    if (m_handle) {
        WOX_CC_DestroyHandle(m_handle);
        m_handle = nullptr;
    }
    m_nodeMap.reset();
}

// Emits exactly one SigShowBatchInfo for each camera, be it success or the first failure.
void QSaveThread::RunBatch()
{
    QList<StructDeviceInfo> devices;
    BatchIpSetting setting;
    {
        QMutexLocker lock(&m_taskLock);
        devices = m_devices;
        setting = m_setting;
    }
    // Shared by all cameras of the batch: it only moves upwards, so an address given out or
    // skipped isn't tried again for a later one.
    uint32_t address = setting.startIp;
    const uint32_t startThird = setting.startIp >> 8 & 0xFF;
    // A candidate the batch may hand out: last octet below 254, same third octet range.
    const auto inRange = [startThird](uint32_t a) { return (a & 0xFF) < 254 && (a >> 8 & 0xFF) <= startThird; };

    for (const StructDeviceInfo& device : devices) {
        const long id = device.deviceId;
        CameraDeviceInfo info = device.cameraInfo;
        void* handle = nullptr;
        int status = WOX_CC_CreateHandle(&handle, &info);
        if (status != 0) {
            EVLOG_AT(5, kTag, "QSaveThread::run", "WOX_CC_CreateHandle failed.0x%x", unsigned(status));
            emit SigShowBatchInfo(id, tr("Failed to create handle.Error code: 0x%1").arg(hex(status)), true);
            continue;
        }
        bool failed = false;
        // Reports a failure itself and sets failed, so that neither the address change nor the
        // success message follows.
        const auto setType = [&](uint32_t value) {
            status = WOX_GIGE_SetIpConfig(handle, value);
            if (status != 0) {
                EVLOG_AT(5, kTag, "QSaveThread::run", "WOX_GIGE_SetIpConfig failed.0x%x", unsigned(status));
                emit SigShowBatchInfo(id, tr("Failed to change the IP configuration type.Error code: 0x%1").arg(hex(status)),
                                      true);
                failed = true;
            }
        };
        if (setting.mode == kIpModeLla) {
            setType(sdkIpConfigValue(kIpModeLla));
        } else if (setting.mode == kIpModeDhcp) {
            setType(sdkIpConfigValue(kIpModeDhcp));
        } else if (setting.mode == kIpModeStatic) {
            // The type is sent only if bit 0 is not yet set in the camera's current configuration,
            // which spares a needless call.
            if (!(info.SpecialInfo.stGigEInfo.nIpCfgCurrent & 1u))
                setType(sdkIpConfigValue(kIpModeStatic));
            if (!failed) {
                // Skip addresses that answer, but never probe past the range a batch may use.
                bool stopped = false;
                while (inRange(address) && addressTaken(address, &stopped) && !stopped)
                    ++address;
                if (stopped) {
                    emit SigShowBatchInfo(
                        id, tr("Not changed: whether its new address is free could not be checked."), true);
                    failed = true;
                } else if (!inRange(address)) {
                    EVLOG_AT(5, kTag, "QSaveThread::run", "Invaild ip address.");
                    emit SigShowBatchInfo(id, tr("Failed to force Ip address.Invaild ip address."), true);
                    failed = true;
                } else {
                    status = WOX_GIGE_ForceIpEx(handle, address, setting.subnetMask, setting.gateway);
                    if (status != 0) {
                        EVLOG_AT(5, kTag, "QSaveThread::run", "WOX_GIGE_ForceIpEx failed.0x%x", unsigned(status));
                        emit SigShowBatchInfo(id, tr("Failed to modify.Error code: 0x%1").arg(hex(status)), true);
                        failed = true;
                    } else {
                        // Moves on only after a success; if the camera refuses the address, the
                        // next one in the list may still get it.
                        ++address;
                    }
                }
            }
        }
        if (!failed)
            emit SigShowBatchInfo(id, tr("Modifying succeeded."), false);
        // Reached after success and failure alike; only a camera whose handle was never created
        // skips it.
        WOX_CC_DestroyHandle(handle);
    }
}
