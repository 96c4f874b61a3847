#include "ToolLauncher.h"

#include "Evlog.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace {

struct ToolEntry {
    const char* program;
    const char* instance;
    bool perUser;  // the socket name carries the user id
};

// The camera tools listen under their plain instance name; the host tools under the name
// followed by "-" and the user id.
const ToolEntry kTools[ToolLauncher::ToolCount] = {
    {"DORV_Ip_Configurator", "ZELIpConfigurator", false},
    {"DORV_Firmware_Updater", "Firmware_Updator", false},
    {"DORV_System_Info", "ZEL_SystemInfo", true},
    {"DORV_Import_Export_Features", "Import_Export_Features", false},
    {"DORV_Network_Adapter_Configuration", "NetworkAdapterConfig", true},
};

constexpr qint64 kMaxAnswerBytes = 64;
constexpr int kGonePollMs = 20;

ToolLauncher::Starter& starter()
{
    static ToolLauncher::Starter hook;
    return hook;
}

// Sends one request line; the answer line when `answer` is given. False when nobody listens.
bool sendRequest(ToolLauncher::Tool tool, const QByteArray& request, QString* answer, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ToolLauncher::serverName(tool));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) {
        socket.abort();
        return false;
    }
    if (answer) {
        QElapsedTimer waited;
        waited.start();
        while (!socket.canReadLine() && socket.bytesAvailable() <= kMaxAnswerBytes) {
            const qint64 left = timeoutMs - waited.elapsed();
            if (left <= 0 || !socket.waitForReadyRead(int(left)))
                break;
        }
        *answer = socket.canReadLine() ? QString::fromUtf8(socket.readLine(kMaxAnswerBytes + 1).trimmed()) : QString();
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace

namespace ToolLauncher {

QString programFile(Tool tool)
{
    return QString::fromLatin1(kTools[tool].program);
}

QString serverName(Tool tool)
{
    const QString name = QString::fromLatin1(kTools[tool].instance);
    return kTools[tool].perUser ? QStringLiteral("%1-%2").arg(name).arg(qulonglong(::getuid())) : name;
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
