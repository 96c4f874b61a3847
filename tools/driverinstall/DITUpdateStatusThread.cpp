/*
 * Each run takes one snapshot of the machine, stores it under the lock and then signals;
 * destruction waits for a run still in progress.
 */
#include "DITUpdateStatusThread.h"

#include <QMutexLocker>

DITUpdateStatusThread::DITUpdateStatusThread(const CameraHostSetup& setup, QObject* parent)
    : QThread(parent), m_setup(setup)
{
}

DITUpdateStatusThread::~DITUpdateStatusThread()
{
    wait();
}

CameraHostState DITUpdateStatusThread::lastState(int* completedRuns) const
{
    QMutexLocker lock(&m_lock);
    if (completedRuns)
        *completedRuns = m_completedRuns;
    return m_state;
}

void DITUpdateStatusThread::run()
{
    const CameraHostState state = m_setup.readState();
    {
        QMutexLocker lock(&m_lock);
        m_state = state;
        ++m_completedRuns;
    }
    // Emitted after the lock is released, so a directly connected slot can call lastState()
    // without deadlocking.
    emit SigUpdateStaus(state.gigeInstalled(), state.usbInstalled());
}
