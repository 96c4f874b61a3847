/*
 * Covers the client's start and end: the SDK log folder, the project file named on the command
 * line, the helper tools, termination signals and the release of the singletons. A signal handler
 * only writes a byte into a socket pair; a notifier on the other end then calls the stored
 * callback from the event loop, where ordinary code may run. RunUntilEnd sets this up around
 * exec() and takes it down afterwards. The sockets, notifier, callback and previous signal actions
 * are file-level state, so one installation can exist at a time.
 */
#include "ClientStartup.h"

#include "CFeatureAccessor.h"
#include "Evlog.h"
#include "QCameraTaskList.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "ToolLauncher.h"
#include "WOXCameraControl.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace clientstartup {

const char* const kProjectExtension = ".yvcfg";

bool InitZEL()
{
    const QByteArray folder = ZELInterface::userDataPath().toLocal8Bit();
    // A refused log path is only logged; the start goes on without it.
    if (WOX_CC_SetSDKLogPath(folder.constData()) != 0)
        EVLOG_AT(EVLOG_ERROR, "ZEL", "InitZEL", "WOX_CC_SetSDKLogPath Failed.");
    return true;
}

QList<QByteArray> ArgumentBytes(int argc, char** argv)
{
    QList<QByteArray> arguments;
    // The bytes stay undecoded so that ProjectPathOf can try more than one encoding. A null entry
    // becomes an empty one, which keeps the positions.
    for (int i = 0; i < argc && argv; ++i)
        arguments.append(QByteArray(argv[i] ? argv[i] : ""));
    return arguments;
}

QString ProjectPathOf(const QByteArray& argument)
{
    // The same bytes can spell different names in the two encodings, so a decoding counts only if
    // it names an existing file; the local one is tried first. The extension must match in case:
    // "a.YVCFG" is passed over.
    const QString decodings[] = {QFile::decodeName(argument),
                                 ZELInterface::char2QString(argument.constData(), "GBK")};
    for (const QString& text : decodings) {
        if (!text.endsWith(QLatin1String(kProjectExtension), Qt::CaseSensitive))
            continue;
        const QFileInfo info(text);
        if (info.exists() && info.isFile())
            return text;
    }
    return QString();
}

QString FindProjectArgument(const QList<QByteArray>& arguments)
{
    for (const QByteArray& raw : arguments) {
        const QString path = ProjectPathOf(raw);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

// Tells whether exactly one readable process runs a program file of this name, by following the
// exe link of each numeric entry in /proc. None, two or more, or a missing /proc all give false.
bool CountProcessesByName(const QString& name)
{
    const QByteArray wanted = QFile::encodeName(name);
    const QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return false;
    int count = 0;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        // Process folders are named by their number: "1234" converts and is kept, "sys" does not
        // and is skipped.
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // Processes whose program cannot be read (gone, or not ours to look at) do not count.
        const QString target = QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget();
        if (target.isEmpty())
            continue;
        QString base = QFileInfo(target).fileName();
        // A program replaced on disk while it runs reads back with this mark.
        const QString deleted = QStringLiteral(" (deleted)");
        // For example, "viewer (deleted)" loses its last ten characters and compares as "viewer".
        if (base.endsWith(deleted))
            base.chop(deleted.size());
        if (QFile::encodeName(base) == wanted)
            ++count;
    }
    return count == 1;
}

const QList<ToolLauncher::Tool>& SiblingTools()
{
    static const QList<ToolLauncher::Tool> tools = {ToolLauncher::IpConfigurator, ToolLauncher::FirmwareUpdater,
                                                    ToolLauncher::ImportExportTool, ToolLauncher::SystemInfo};
    return tools;
}

QStringList CloseToolWindows(int timeoutMs)
{
    // Holds the tools that took the close request, including one that is still running when its
    // wait runs out. The time limit is passed to each call anew, so the waits of several tools add
    // up.
    QStringList asked;
    for (ToolLauncher::Tool tool : SiblingTools()) {
        // The tool's own close handling runs; a tool that goes away stops answering.
        if (!ToolLauncher::requestClose(tool, timeoutMs))
            continue;  // the tool is not running
        const QString name = ToolLauncher::serverName(tool);
        asked.append(name);
        if (!ToolLauncher::waitUntilGone(tool, timeoutMs))
            EVLOG_AT(EVLOG_INFO, "ZEL", "CloseSiblingTools", "%s still running after close", qUtf8Printable(name));
    }
    return asked;
}

void ReleaseSingletons()
{
    // The cameras close first, while the message service and the settings they may still
    // use exist; the settings go last so that nothing written meanwhile is lost.
    QCameraTaskList::DestroyInstance();
    CFeatureAccessor::DestroyInstance();
    QFunction::ReleaseInstance();
    QLocalCfg::ReleaseInstance();
}

void CloseSiblingTools(const QString& ownProgramName, int timeoutMs)
{
    // Given the caller's own program name, the count includes the caller, so one means that no
    // other instance is left. With a second instance running the tools stay open.
    if (CountProcessesByName(ownProgramName))
        CloseToolWindows(timeoutMs);
}

namespace {
int g_terminationPipe[2] = {-1, -1};  // written by the signal handler, read on the GUI thread
QSocketNotifier* g_terminationNotifier = nullptr;
std::function<void()> g_onTerminate;
struct sigaction g_previous[3];
const int kTerminationSignals[3] = {SIGTERM, SIGINT, SIGHUP};

void onTerminationSignal(int)
{
    const char byte = 1;
    if (::write(g_terminationPipe[0], &byte, 1) < 0)
        return;
}
}  // namespace

bool InstallTerminationHandler(std::function<void()> onTerminate)
{
    // A second installation is refused and leaves the first callback in place.
    if (g_terminationNotifier)
        return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_terminationPipe) != 0)
        return false;
    ::fcntl(g_terminationPipe[0], F_SETFL, O_NONBLOCK);
    g_onTerminate = std::move(onTerminate);
    // The notifier works through the event loop of the thread that creates it, so the application
    // object has to exist by now.
    g_terminationNotifier = new QSocketNotifier(g_terminationPipe[1], QSocketNotifier::Read);
    QObject::connect(g_terminationNotifier, &QSocketNotifier::activated, [] {
        char buffer[16];
        while (::read(g_terminationPipe[1], buffer, sizeof buffer) == static_cast<ssize_t>(sizeof buffer)) {
        }
        if (g_onTerminate)
            g_onTerminate();
    });
    // The signal actions are set last, when the sockets and the notifier are ready for the first
    // byte. SA_RESTART lets system calls that support it resume after the handler instead of
    // failing with EINTR.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
        ::sigaction(kTerminationSignals[i], &action, &g_previous[i]);
    return true;
}

int RunUntilEnd(const std::function<void()>& orderlyEnd)
{
    bool terminated = false;
    const bool installed = InstallTerminationHandler([&terminated] {
        terminated = true;
        // Every running loop ends, from the innermost out; the outermost returns below.
        QCoreApplication::exit(0);
    });
    // Without the handler the loop still runs, and signals keep the action they had before.
    const int code = QCoreApplication::exec();
    // The callback refers to the local flag above, so it must be gone before this function
    // returns. From here on a further signal meets its previous action, also during orderlyEnd,
    // which runs only after a termination signal and not after a normal exit.
    if (installed)
        RemoveTerminationHandler();
    if (terminated && orderlyEnd)
        orderlyEnd();
    return code;
}

void RemoveTerminationHandler()
{
    if (!g_terminationNotifier)
        return;
    // The old actions come back first, so that no later signal makes the handler write to a closed
    // descriptor. The notifier goes before the sockets because it still watches one of them.
    for (int i = 0; i < 3; ++i)
        ::sigaction(kTerminationSignals[i], &g_previous[i], nullptr);
    delete g_terminationNotifier;
    g_terminationNotifier = nullptr;
    g_onTerminate = nullptr;
    ::close(g_terminationPipe[0]);
    ::close(g_terminationPipe[1]);
    // Back to the initial values, so that the handler can be installed again.
    g_terminationPipe[0] = g_terminationPipe[1] = -1;
}

}  // namespace clientstartup
