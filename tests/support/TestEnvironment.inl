#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace dorvtest {

// Waits are guards against a hang, not speed checks: a sanitizer build on a busy machine
// stretches them by DORV_TEST_WAIT_SCALE (a whole number, 1 when unset).
inline int waitScale()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("DORV_TEST_WAIT_SCALE", &ok);
    return ok && scale > 1 ? scale : 1;
}

template <typename Pred>
bool waitUntil(Pred done, int timeoutMs)
{
    const qint64 limit = qint64(timeoutMs) * waitScale();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace dorvtest
