/*
 * Starts the client's helper programs and talks to the ones already running. One table turns a
 * Tool into its program file or its socket path, so that table has to keep the order of the enum.
 * Language and close requests share one helper over the local socket. waitUntilGone asks nothing
 * of the tool and only watches its socket, so it belongs after requestClose.
 */
#include "ToolLauncher.h"

#include "Evlog.h"
#include "ZELInterface.h"
#include "ZELLocalSocket.h"
#include "ZELToolInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

namespace {

// The tools the client starts, by the names the tools themselves listen under.
const ZELTools::Tool kTools[ToolLauncher::ToolCount] = {
    ZELTools::IpConfigurator, ZELTools::FirmwareUpdater, ZELTools::SystemInfo, ZELTools::ImportExportFeatures,
    ZELTools::NetworkAdapterConfiguration,
};

constexpr int kGonePollMs = 20;

// Returned by reference so that setStarter can replace it; while it is empty, launch falls back to
// QProcess.
ToolLauncher::Starter& starter()
{
    static ToolLauncher::Starter hook;
    return hook;
}

// Sends one request line; the answer line when `answer` is given. False when nobody listens.
bool sendRequest(ToolLauncher::Tool tool, const QByteArray& request, QString* answer, int timeoutMs)
{
    return ZELLocalSocket::sendRequest(ToolLauncher::serverName(tool), request, answer, timeoutMs);
}

}  // namespace

namespace ToolLauncher {

QString programFile(Tool tool)
{
    return ZELTools::programName(kTools[tool]);
}

QString serverName(Tool tool)
{
    return ZELTools::socketPath(kTools[tool]);
}

QString argumentFor(const QString& language)
{
    return language == QLatin1String("En") ? QStringLiteral("ENG") : QStringLiteral("CH");
}

bool launch(Tool tool)
{
    const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + programFile(tool);
    const QStringList arguments{argumentFor(ZELInterface::language())};
    const bool started = starter() ? starter()(program, arguments) : QProcess::startDetached(program, arguments);
    if (!started)
        EVLOG_AT(5, "ZEL", "ToolLauncher::launch", "Cannot start %s.", qUtf8Printable(program));
    return started;
}

QString runningLanguage(Tool tool, int timeoutMs)
{
    QString answer;
    return sendRequest(tool, QByteArrayLiteral("language"), &answer, timeoutMs) ? answer : QString();
}

bool requestClose(Tool tool, int timeoutMs)
{
    return sendRequest(tool, QByteArrayLiteral("close"), nullptr, timeoutMs);
}

// Probes with a fresh socket before it looks at the clock, so even a time-out of 0 makes one
// attempt. A round may spend 20 ms connecting and 20 ms asleep, so the return can come slightly
// after timeoutMs.
bool waitUntilGone(Tool tool, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QLocalSocket probe;
        probe.connectToServer(serverName(tool));
        const bool answers = probe.waitForConnected(kGonePollMs);
        probe.abort();
        if (!answers)
            return true;
        if (waited.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(kGonePollMs);
    }
}

void setStarter(Starter hook)
{
    starter() = std::move(hook);
}

}  // namespace ToolLauncher
