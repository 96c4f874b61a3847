#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace dorvtest {

template <typename Pred>
bool waitUntil(Pred done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace dorvtest
