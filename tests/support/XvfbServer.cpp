/*
 * Runs an Xvfb process as a child and learns from it which display it chose. Starting forks the
 * child with a pipe on descriptor 3, then waits in the parent until a full line with the number
 * arrives, the pipe closes or the deadline passes. The process id is the shared state: it is
 * positive only while there is a child to end, and stopping does nothing otherwise. Both a new
 * start and the destructor stop first, so one object has at most one server.
 */
#include "XvfbServer.h"

#include "TestEnvironment.h"

#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace dorvtest {

namespace {

// A guard against a server that never answers, stretched like every wait of the tests.
constexpr int kStartTimeoutMs = 30000;

}  // namespace

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start(int width, int height, const QList<QSize>& moreScreens)
{
    stop();
    m_error.clear();
    m_missing = false;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_missing = true;
        m_error = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
        return false;
    }
    const QByteArray path = program.toLocal8Bit();
    QList<QByteArray> arguments{"Xvfb", "-displayfd", "3"};
    QList<QSize> screens{QSize(width, height)};
    screens += moreScreens;
    // The main screen is number 0 and the further ones follow in list order: 1280 by 800 with one
    // more of 800 by 600 gives "-screen 0 1280x800x24 -screen 1 800x600x24".
    for (int i = 0; i < screens.size(); ++i)
        arguments << "-screen" << QByteArray::number(i)
                  << QByteArray::number(screens.at(i).width()) + 'x' + QByteArray::number(screens.at(i).height()) + "x24";
    arguments << "-nolisten" << "tcp" << "-noreset";
    // These pointers lead into the byte arrays of the argument list, which must stay alive and
    // unchanged until the exec. Building them before the fork keeps allocation out of the child.
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Xvfb writes the display number it chose, and a newline, to the descriptor once it listens.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        m_error = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (pid == 0) {
        // The server goes when the test process goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before the prctl call would send no signal, so the child checks that
        // it still has the same one.
        if (getppid() != parent)
            _exit(1);
        dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        execv(path.constData(), argv.data());
        _exit(127);
    }
    // With the parent's copy of the write end closed, a server that exits shows up as end of file
    // instead of a wait until the deadline.
    close(fds[1]);
    m_pid = pid;

    QByteArray answer;
    bool ended = false;  // the server closed its end before it told its display
    const int timeoutMs = kStartTimeoutMs * waitScale();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The line may come in pieces, "9" and then "9\n", so only the newline proves the number
    // complete.
    while (!answer.contains('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended = true;
            break;
        }
        answer.append(buffer, int(n));
    }
    close(fds[0]);
    bool ok = false;
    const int number = answer.trimmed().toInt(&ok);
    if (!answer.contains('\n') || !ok || number < 0) {
        // Why, for the test's output: a server that failed is told apart from a slow one.
        int status = 0;
        pid_t gone = 0;
        if (ended) {
            while ((gone = waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
            }
        }
        if (gone == m_pid) {
            // Already reaped, so stop() below must not signal this id, which the system may have
            // given to another process.
            m_pid = -1;
            m_error = WIFEXITED(status) ? QStringLiteral("Xvfb did not start: it exited with status %1")
                                              .arg(WEXITSTATUS(status))
                                        : QStringLiteral("Xvfb did not start: it ended by signal %1")
                                              .arg(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        } else if (ended) {
            m_error = QStringLiteral("Xvfb did not start: it closed its display descriptor with \"%1\"")
                          .arg(QString::fromLatin1(answer.trimmed()));
        } else {
            m_error = QStringLiteral("Xvfb did not start: no display named within %1 ms").arg(timeoutMs);
        }
        stop();
        return false;
    }
    m_display = ':' + QByteArray::number(number);
    return true;
}

void XvfbServer::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    m_display.clear();
}

}  // namespace dorvtest
