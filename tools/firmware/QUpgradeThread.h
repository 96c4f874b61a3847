// The firmware updater's worker, one per camera: opens the camera, reads its board type,
// cuts that board's part out of a multi-model package, loads it into the camera and follows
// the camera's progress until it reports completion.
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
    QString failureText(const char* text, int status) const;

    mutable QMutex m_taskLock;  // guards the device and path between the window and a run
    StructDeviceInfo m_device;
    QString m_package;
};
