/*
 * Runs the system's ping once for an address and turns its exit code into an answer. SetIP stores
 * the address; once the thread is started, run copies it, calls Ping, stores the result and emits
 * SigEndThread, after which GetResult holds this run's answer. Ping and Check are static and work
 * without the thread, but they block their caller. The function that launches ping is shared by
 * the whole process and has a lock of its own.
 */
#include "QPingThread.h"

#include "Evlog.h"
#include "QFunction.h"

#include <QProcess>

#include <mutex>

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kFinishTimeoutMs = 30000;

int runProcess(const QString& program, const QStringList& arguments, int startTimeoutMs, int finishTimeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(startTimeoutMs))
        return -1;
    if (!process.waitForFinished(finishTimeoutMs)) {
        process.kill();
        // kill does not wait for the process to end, so this waits without a limit before the
        // QProcess is destroyed.
        process.waitForFinished(-1);
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

std::mutex s_runnerLock;  // guards s_runner
QPingThread::Runner s_runner;

}  // namespace

QPingThread::QPingThread() : QThread(nullptr) {}

QPingThread::~QPingThread()
{
    quit();
    wait();
}

void QPingThread::SetIP(const QString& address)
{
    if (m_running)
        return;
    QMutexLocker locker(&m_lock);
    m_address = address;
}

bool QPingThread::GetResult() const
{
    return m_result;
}

void QPingThread::SetRunner(Runner runner)
{
    std::lock_guard<std::mutex> guard(s_runnerLock);
    s_runner = std::move(runner);
}

bool QPingThread::Ping(const QString& address)
{
    return Check(address) == Answer::Answered;
}

QPingThread::Answer QPingThread::Check(const QString& address)
{
    // Only a well-formed address reaches the command line, after "--" for good measure.
    if (!QFunction::IsDottedQuad(address)) {
        EVLOG_AT(EVLOG_ERROR, "ZEL", "QPingThread::Ping", "Invalid address: %s", qUtf8Printable(address));
        return Answer::Unchecked;
    }
    // The runner is copied under the lock and called after the lock is released, so a ping that
    // takes long does not hold up SetRunner.
    Runner runner;
    {
        std::lock_guard<std::mutex> guard(s_runnerLock);
        runner = s_runner;
    }
    if (!runner)
        runner = runProcess;
    const QStringList arguments = {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                                   QStringLiteral("2"),  QStringLiteral("-n"), QStringLiteral("--"), address};
    switch (runner(QStringLiteral("ping"), arguments, kStartTimeoutMs, kFinishTimeoutMs)) {
    case 0:
        return Answer::Answered;
    case 1:
        return Answer::Silent;
    default:
        return Answer::Unchecked;
    }
}

void QPingThread::run()
{
    bool expected = false;
    if (!m_running.compare_exchange_strong(expected, true))
        return;
    QString address;
    {
        QMutexLocker locker(&m_lock);
        address = m_address;
    }
    const bool answered = Ping(address);
    // The result is stored before the flag falls and the signal goes out, so a slot that calls
    // GetResult does not see the previous answer.
    m_result = answered;
    m_running = false;
    emit SigEndThread();
}
