// The firmware updater's worker, one per camera: opens the camera, reads its board type,
// cuts that board's part out of a multi-model package, loads it into the camera and follows
// the camera's progress until it reports completion. A camera whose progress does not move
// for the stall limit ends the run with a failure, and the user may cancel at any time;
// either way the camera itself is left to finish on its own.
#pragma once

#include "StructDeviceInfo.h"

#include <QMutex>
#include <QThread>

#include <mutex>

class QUpgradeThread : public QThread
{
    Q_OBJECT
public:
    explicit QUpgradeThread(QObject* parent = nullptr);
    ~QUpgradeThread() override;  // asks a running upgrade to stop following and waits

    // Ignored while an upgrade runs.
    void SetUpgradeTask(const StructDeviceInfo& device, const QString& packagePath);

    // How long the camera's progress may stay the same before the run gives up. Writing the
    // flash of a camera takes a while between two reports; two minutes without any is a hang.
    static constexpr int kDefaultStallLimitMs = 120000;
    void SetStallLimit(int milliseconds);
    // Stops following the camera at the next poll; the run ends with a failure. A run that has
    // not given the camera its firmware yet ends without giving it. Any thread.
    void Cancel();

    static int OpenDevice(const StructDeviceInfo& device, void* handle);
    static bool GetModelType(const StructDeviceInfo& device, void* handle, uint32_t* type);
    static bool ExtractModelPackage(const QString& source, uint32_t type, const QString& target);
    // "<user data>/<model><device version without blanks>.dav".
    static QString ExtractionTarget(const StructDeviceInfo& device);
    // The one lock of every call into the package library.
    static std::mutex& PackageLock();

signals:
    void SigDeviceBeginUpgarde(long nDeviceID);
    void SigDeviceUpgradeProgress(long nDeviceID, int nPercent);
    void SigDeviceUpgradeInfo(long nDeviceID, QString strMsg, bool bFailed);
    void SigDeviceEndUpgrade(long nDeviceID);

protected:
    void run() override;

private:
    void CloseDevice(void*& handle);
    // `text` (translated) with the status, then the message service's text for it.
    QString failureText(const QString& text, int status) const;
    // What the user can do about a file the camera refused to load; empty where nothing is known.
    QString loadFailureHint(int status) const;

    // Sleeps between two polls; false when the run was cancelled meanwhile.
    bool pause();

    mutable QMutex m_taskLock;  // guards the device, path and stall limit between the window and a run
    StructDeviceInfo m_device;
    QString m_package;
    int m_stallLimitMs = kDefaultStallLimitMs;
};
