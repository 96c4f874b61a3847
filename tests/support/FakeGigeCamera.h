// Aravis's fake GigE Vision camera (arv-fake-gv-camera-0.8, Debian's aravis-tools) as a
// child process on the loopback adapter, for the tests of real cameras. Only ever started
// in a network namespace of the test's own (PrivateNetwork.h).
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <thread>

#include <signal.h>
#include <sys/types.h>

namespace dorvtest {

class FakeGigeCamera
{
public:
    FakeGigeCamera() = default;
    ~FakeGigeCamera() { stop(); }
    FakeGigeCamera(const FakeGigeCamera&) = delete;
    FakeGigeCamera& operator=(const FakeGigeCamera&) = delete;

    // Starts the camera with this serial number (and further options of the program) and
    // waits until it listens on the GVCP port; an empty text when it runs, else why it does not.
    QString start(const QString& serial = QStringLiteral("GV01"), const QStringList& options = QStringList())
    {
        stop();
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(QStringLiteral("arv-fake-gv-camera-0.8"));
        m_process->setArguments(QStringList{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-s"),
                                            serial} +
                                options);
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        m_process->start();
        if (!m_process->waitForStarted(10000 * waitScale())) {
            m_process.reset();
            return QStringLiteral("arv-fake-gv-camera-0.8 does not start (is aravis-tools installed?)");
        }
        // Another process: no event loop to run meanwhile (shared with the benchmarks).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20 * waitScale());
        while (!gvcpPortBound() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!gvcpPortBound())
            return QStringLiteral("arv-fake-gv-camera-0.8 does not listen on UDP port 3956");
        return QString();
    }

    // Ends the process at once, as a pulled cable or a power cut would end the camera.
    void stop()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(10000 * waitScale());
        m_process.reset();
    }

    bool running() const { return m_process != nullptr; }

    // The camera stops answering anything (its process held, as a hung firmware or a switch
    // port gone down while the link stays up would hold it), or goes on where it stopped.
    void hang() { signal(SIGSTOP); }
    void resume() { signal(SIGCONT); }

private:
    // The waits for the program are guards against a hang, stretched by DORV_TEST_WAIT_SCALE
    // as every wait of the tests (read here: the benchmarks share this camera).
    static int waitScale()
    {
        bool ok = false;
        const int scale = qEnvironmentVariableIntValue("DORV_TEST_WAIT_SCALE", &ok);
        return ok && scale > 1 ? scale : 1;
    }

    void signal(int number)
    {
        if (m_process && m_process->processId() > 0)
            ::kill(pid_t(m_process->processId()), number);
    }

public:
    // A socket of this network namespace (or of the namespace of the process `pid`) is bound
    // to UDP port 3956 (0F74 in /proc/net/udp).
    static bool gvcpPortBound(pid_t pid = 0)
    {
        QFile table(pid > 0 ? QStringLiteral("/proc/%1/net/udp").arg(pid) : QStringLiteral("/proc/net/udp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 1 && fields.at(1).endsWith(":0F74"))
                return true;
        }
        return false;
    }

private:
    std::unique_ptr<QProcess> m_process;
};

}  // namespace dorvtest
