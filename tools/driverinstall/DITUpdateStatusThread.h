// One look at the machine, off the GUI thread: whether it is set up for GigE Vision and for
// USB3 Vision cameras (CameraHostSetup), with the details kept for the window.
#pragma once

#include "CameraHostSetup.h"

#include <QMutex>
#include <QThread>

class DITUpdateStatusThread : public QThread
{
    Q_OBJECT
public:
    explicit DITUpdateStatusThread(const CameraHostSetup& setup, QObject* parent = nullptr);
    ~DITUpdateStatusThread() override;

    // What the last look found, and how many looks have ended so far.
    CameraHostState lastState(int* completedRuns = nullptr) const;

signals:
    void SigUpdateStaus(bool bInstallGige, bool bInstallUsb);

protected:
    void run() override;

private:
    const CameraHostSetup m_setup;  // set before the first start, only read afterwards
    mutable QMutex m_lock;          // guards m_state and m_completedRuns
    CameraHostState m_state;
    int m_completedRuns = 0;
};
