/*
 * Upgrades one camera on a thread of its own and reports to the window through signals alone.
 * run() creates and opens the SDK handle, reads the board type, cuts that board's part out of the
 * package where it can, hands the file to the camera and then polls the progress until 100, a
 * failure, a stall or a cancel. SetUpgradeTask() has to come before start(), since run() works on
 * the stored device and path. Whichever way a run ends, the handle is released and one end signal
 * is sent last.
 */
#include "QUpgradeThread.h"

#include "Binfold.h"
#include "CameraInfoView.h"
#include "Evlog.h"
#include "QFunction.h"
#include "WOXCameraControl.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kTag = "FIRMWAREUP";
constexpr int kPollPauseMs = 200;
constexpr int kCancelCheckMs = 20;  // a cancel is noticed this soon during a pause
// The buffer offered to the SDK is larger than the record. Only an answer of exactly
// kBoardRecordLength bytes is accepted, which covers the last field read, at bytes 32 to 35.
constexpr unsigned kBoardRecordSize = 128;
constexpr int kBoardRecordLength = 36;

// A USB3 camera that reports 0 as its control-in endpoint is treated as being in its boot loader.
// It needs another open call and another way to read the board type. The transport is tested first
// because the USB3 part of SpecialInfo means nothing for a GigE camera.
bool isBootLoaderUsb(const StructDeviceInfo& device)
{
    return device.transportLayer == TransportUSB3 && device.cameraInfo.SpecialInfo.stUsb3VInfo.CrtlInEndPoint == 0;
}

}  // namespace

QUpgradeThread::QUpgradeThread(QObject* parent) : QThread(parent) {}

QUpgradeThread::~QUpgradeThread()
{
    // run() has no event loop, so the interruption request is what ends it, not quit(). wait()
    // keeps the members alive until run() has returned, which can take as long as the SDK call it
    // is in.
    requestInterruption();
    quit();
    wait();
}

std::mutex& QUpgradeThread::PackageLock()
{
    // Created on first use, and by one thread only even when several workers arrive together, as
    // C++ guarantees for local statics.
    static std::mutex lock;
    return lock;
}

void QUpgradeThread::SetStallLimit(int milliseconds)
{
    // run() copies the limit when it starts, so a change made during a run counts from the next
    // one.
    QMutexLocker lock(&m_taskLock);
    m_stallLimitMs = milliseconds;
}

void QUpgradeThread::Cancel()
{
    requestInterruption();
}

bool QUpgradeThread::pause()
{
    QElapsedTimer paused;
    paused.start();
    // Sleeps in slices of kCancelCheckMs instead of 200 ms at once, so a cancel ends the pause
    // after about 20 ms.
    while (paused.elapsed() < kPollPauseMs) {
        if (isInterruptionRequested())
            return false;
        msleep(kCancelCheckMs);
    }
    return !isInterruptionRequested();
}

void QUpgradeThread::SetUpgradeTask(const StructDeviceInfo& device, const QString& packagePath)
{
    // run() reads m_device without the lock after its start. Refusing a new task while it runs is
    // what keeps the device from changing under it.
    if (isRunning())
        return;
    QMutexLocker lock(&m_taskLock);
    m_device = device;
    m_package = packagePath;
}

QString QUpgradeThread::failureText(const QString& text, int status) const
{
    // Made unsigned so that a negative status is printed as its bit pattern: -1 appears as
    // ffffffff.
    const unsigned code = static_cast<unsigned>(status);
    return QString(text).arg(QString::number(code, 16)) + QLatin1Char(' ') +
           QFunction::GetErrorText(QFunction::SdkToAppError(code));
}

QString QUpgradeThread::loadFailureHint(int status) const
{
    // The SDK's texts for these statuses speak of parameters, drivers and SDK versions; the
    // user who chose the file needs to hear what is wrong with the file, or with the camera.
    const CameraInfoView view(m_device.cameraInfo);
    const QString model = view.modelName(m_device.transportLayer == TransportGigE);
    switch (static_cast<unsigned>(status)) {
    case WOX_E_PARAMETER:
        return tr("The file cannot be read, or is not an upgrade file: choose the upgrade file made for %1.").arg(model);
    case WOX_E_VERSION:
        return tr("The upgrade file is made for another camera model: choose the one made for %1.").arg(model);
    case WOX_E_SUPPORT:
        return tr("This camera is not upgraded through this program: use its maker's own upgrade tool.");
    default:
        return QString();
    }
}

QString QUpgradeThread::ExtractionTarget(const StructDeviceInfo& device)
{
    const CameraInfoView view(device.cameraInfo);
    const bool gige = device.transportLayer == TransportGigE;
    QString model = gige ? view.gigeModelName("UTF-8") : view.usbModelName("UTF-8");
    QString version = gige ? view.gigeDeviceVersion("UTF-8") : view.usbDeviceVersion("UTF-8");
    // The names come from the camera: keep the file inside the user-data folder.
    QFunction::RemoveInvalidFileNameChars(model);
    QFunction::RemoveInvalidFileNameChars(version);
    // A camera of model "CAM1" with version "V1.2 build 3" gets the file name
    // "CAM1V1.2build3.dav".
    version.remove(QLatin1Char(' '));
    return ZELInterface::userDataPath() + QLatin1Char('/') + model + version + QStringLiteral(".dav");
}

int QUpgradeThread::OpenDevice(const StructDeviceInfo& device, void* handle)
{
    if (!handle) {
        EVLOG_AT(5, kTag, "QUpgradeThread::OpenDevice", "OpenDevice null POINT");
        return -1;
    }
    const int status = isBootLoaderUsb(device) ? WOX_CC_OpenDeviceForUpgrade(handle, WOX_ACCESS_EXCLUSIVE, 0)
                                               : WOX_CC_OpenDevice(handle, WOX_ACCESS_EXCLUSIVE, 0);
    if (status != 0)
        EVLOG_AT(5, kTag, "QUpgradeThread::OpenDevice", "OpenDevice failed.0x%x", unsigned(status));
    return status;
}

// Finds the number by which the package library picks the camera's part. False means that it could
// not be read, and run() then sends the package uncut.
bool QUpgradeThread::GetModelType(const StructDeviceInfo& device, void* handle, uint32_t* type)
{
    if (!handle || !type)
        return false;
    if (isBootLoaderUsb(device)) {
        unsigned char record[kBoardRecordSize] = {};
        if (WOX_CC_ReadDebugInfo(handle, WOX_DEBUG_INFO_BOARD_TYPE, record, kBoardRecordSize) != kBoardRecordLength)
            return false;
        // The record counts only if it begins with the four-byte mark and the next four bytes are
        // zero; the type is then taken from byte 32.
        uint32_t zero = 0;
        std::memcpy(&zero, record + 4, 4);
        if (std::memcmp(record, "XWTQ", 4) == 0 && zero == 0)
            std::memcpy(type, record + 32, 4);
        else
            *type = 0;
        // A record of the right length without the mark is still an answer: type 0 is returned,
        // and run() tries the cut with it.
        return true;
    }
    WOX_BOARD_DEVICE_TYPE board{};
    const int status = WOX_CC_GetBoardDeviceType(handle, &board);
    if (status != 0) {
        EVLOG_AT(5, kTag, "QUpgradeThread::GetModelType", "WOX_CC_GetBoardDeviceType failed.0x%x", unsigned(status));
        return false;
    }
    std::memcpy(type, &board, 4);
    return true;
}

bool QUpgradeThread::ExtractModelPackage(const QString& source, uint32_t type, const QString& target)
{
    std::lock_guard<std::mutex> lock(PackageLock());
    return binfold(source.toLocal8Bit().constData(), type, target.toLocal8Bit().constData()) != 0;
}

// Closes before destroying, and sends the end signal once the handle is gone. The caller's pointer
// is set to null, so a second call does nothing and cannot send a second end signal.
void QUpgradeThread::CloseDevice(void*& handle)
{
    if (!handle)
        return;
    WOX_CC_CloseDevice(handle);
    WOX_CC_DestroyHandle(handle);
    handle = nullptr;
    emit SigDeviceEndUpgrade(m_device.deviceId);
}

// The two exits before a handle exists send the end signal themselves; all later ones go through
// CloseDevice(), which sends it. A new exit has to keep to this, or the window would wait for a
// worker that has ended.
void QUpgradeThread::run()
{
    QString package;
    int stallLimitMs = 0;
    {
        QMutexLocker lock(&m_taskLock);
        package = m_package;
        stallLimitMs = m_stallLimitMs;
    }
    const long id = m_device.deviceId;
    emit SigDeviceBeginUpgarde(id);
    emit SigDeviceUpgradeProgress(id, 0);
    // A missing file is reported with bFailed false, unlike the other messages of a run.
    if (package.isEmpty()) {
        emit SigDeviceUpgradeInfo(id, tr("Please select the upgrade file."), false);
        emit SigDeviceEndUpgrade(id);
        return;
    }
    void* handle = nullptr;
    int status = WOX_CC_CreateHandle(&handle, &m_device.cameraInfo);
    if (status != 0) {
        EVLOG_AT(5, kTag, "QUpgradeThread::run", "WOX_CC_CreateHandle failed.0x%x", unsigned(status));
        emit SigDeviceUpgradeInfo(id, failureText(tr("Failed to create handle. Error code: 0x%1"), status), true);
        emit SigDeviceEndUpgrade(id);
        return;
    }
    emit SigDeviceUpgradeProgress(id, 1);
    status = OpenDevice(m_device, handle);
    if (status != 0) {
        emit SigDeviceUpgradeInfo(id, failureText(tr("Failed to open handle. Error code: 0x%1"), status), true);
        // The handle exists although opening failed, so it still has to be destroyed, and this
        // call also sends the end signal.
        CloseDevice(handle);
        return;
    }
    emit SigDeviceUpgradeProgress(id, 2);
    const QString target = ExtractionTarget(m_device);
    uint32_t type = 0;
    const bool typed = GetModelType(m_device, handle, &type);
    emit SigDeviceUpgradeProgress(id, 3);
    // A board type that cannot be read or a cut that fails is no error: the package goes in whole.
    QString upgradeFile = package;
    if (typed && ExtractModelPackage(package, type, target))
        upgradeFile = target;
    emit SigDeviceUpgradeProgress(id, 5);
    if (isInterruptionRequested()) {
        // Cancelled (or the window closed) before the camera was given anything: it is not
        // given the firmware now, to be written with nobody following it.
        emit SigDeviceUpgradeInfo(id, tr("Upgrade cancelled before it began. The camera keeps its firmware."), true);
        CloseDevice(handle);
        return;
    }
    status = WOX_CC_LocalUpgrade(handle, upgradeFile.toLocal8Bit().constData());
    emit SigDeviceUpgradeProgress(id, 10);
    // The progress is asked for only when the refusal was a wrong call order. If that question
    // fails too, or the answer is 100 or more, the refusal is reported below as an ordinary load
    // failure.
    unsigned earlier = 0;
    if (status == static_cast<int>(WOX_E_CALLORDER) && WOX_CC_GetUpgradeProcess(handle, &earlier) == 0 &&
        earlier < 100) {
        // Refused because an earlier upgrade (one whose following stopped) is still being
        // written: the file is not at fault.
        EVLOG_AT(5, kTag, "QUpgradeThread::run", "earlier upgrade still at %u%%", earlier);
        emit SigDeviceUpgradeInfo(id,
                                  tr("The camera is still writing the firmware of an earlier upgrade (%1%). Leave it "
                                     "powered until it restarts, then upgrade again.")
                                      .arg(earlier),
                                  true);
        CloseDevice(handle);
        return;
    }
    if (status != 0) {
        EVLOG_AT(5, kTag, "QUpgradeThread::run", "WOX_CC_LocalUpgrade failed.0x%x", unsigned(status));
        const QString hint = loadFailureHint(status);
        emit SigDeviceUpgradeInfo(id,
                                  failureText(tr("Failed to load upgrade file. Error code: 0x%1"), status) +
                                      (hint.isEmpty() ? QString() : QLatin1Char(' ') + hint),
                                  true);
        CloseDevice(handle);
        return;
    }
    // Both start at 0, so a camera that keeps answering 0 counts as standing still from here on.
    unsigned percent = 0;
    unsigned lastPercent = 0;
    QElapsedTimer sinceChange;  // how long the camera has reported the same progress
    sinceChange.start();
    while (percent < 100) {  // a camera answering above 100 is done too
        if (isInterruptionRequested()) {
            // Only the following stops: the camera goes on with what it was given.
            emit SigDeviceUpgradeInfo(id, tr("Upgrade cancelled. The camera may still be writing its firmware: "
                                             "leave it powered until it restarts."),
                                      true);
            CloseDevice(handle);
            return;
        }
        status = WOX_CC_GetUpgradeProcess(handle, &percent);
        if (status != 0) {
            EVLOG_AT(5, kTag, "QUpgradeThread::run", "WOX_CC_GetUpgradeProcess failed.0x%x", unsigned(status));
            emit SigDeviceUpgradeInfo(id, failureText(tr("Failed to get upgrade progress.Error code: 0x%1"), status),
                                      true);
            CloseDevice(handle);
            return;
        }
        // The camera's 0 to 100 is mapped onto the 10 to 100 left after the preparation: 33 gives
        // 10 + 29 = 39, 50 gives 55, and anything above 100 is held at 100.
        emit SigDeviceUpgradeProgress(id, int(10 + std::min(percent, 100u) * 90 / 100));
        // Any different value restarts the clock, a lower one included. The limit is tested only
        // on an unchanged value below 100, so a camera that has just finished is not called
        // stalled.
        if (percent != lastPercent) {
            lastPercent = percent;
            sinceChange.restart();
        } else if (percent < 100 && sinceChange.elapsed() >= stallLimitMs) {
            EVLOG_AT(5, kTag, "QUpgradeThread::run", "progress stayed at %u for %d ms", percent, stallLimitMs);
            emit SigDeviceUpgradeInfo(id,
                                      tr("Upgrade stopped: the camera's progress stayed at %1% for %2 seconds.")
                                          .arg(percent)
                                          .arg(stallLimitMs / 1000.0),
                                      true);
            CloseDevice(handle);
            return;
        }
        // The result is not needed, because the loop tests for a cancel at its top. When 100 has
        // been reached the loop ends first, and a late cancel no longer turns the finished upgrade
        // into a failure.
        pause();
    }
    // Success has no message of its own: the last progress is 100 and the end signal follows.
    CloseDevice(handle);
}
