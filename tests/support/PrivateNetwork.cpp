#include "PrivateNetwork.h"

#include <QByteArray>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace dorvtest {
namespace {

// Writes `text` into a file of /proc/self; false when refused.
bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// A network namespace without root: a user namespace of our own around it (unshare -rn),
// in which the user is mapped to themself, so files keep their owner.
bool unshareAsUser(QString& why)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!writeProcFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1\n") ||
        !writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1\n")) {
        why = QStringLiteral("the user namespace's ids cannot be mapped: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

QString& enterFailure()
{
    static QString failure = QStringLiteral("the test program did not ask for a network of its own");
    return failure;
}

// The network administrator's end of its socket; -1 when there is none.
int g_administrator = -1;

// A program run by the administrator keeps its network capabilities past exec (as ambient
// capabilities: a user namespace's user is no root, and exec would clear them).
void keepNetworkCapabilitiesAcrossExec()
{
    const int kept[] = {CAP_NET_ADMIN, CAP_SYS_ADMIN, CAP_NET_RAW};
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    for (int cap : kept) {
        if (data[cap / 32].permitted & (1u << (cap % 32)))
            data[cap / 32].inheritable |= 1u << (cap % 32);
    }
    if (::syscall(SYS_capset, &header, data) != 0)
        return;
    for (int cap : kept)
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, cap, 0, 0);
}

// The administrator's loop: one request at a time (a flag, 1 to run in the background, then
// the program's arguments, each ended by a zero byte), answered with the exit status or the
// process id (a negative error number when it cannot start). Ends with the program's end,
// and so do the programs it left running.
[[noreturn]] void administer(int socket)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    std::vector<pid_t> running;
    std::vector<char> request(64 * 1024);
    for (;;) {
        const ssize_t got = ::recv(socket, request.data(), request.size(), 0);
        if (got <= 1)
            break;
        const bool background = request[0] != 0;
        std::vector<char*> argv;
        for (ssize_t at = 1; at < got;) {
            argv.push_back(request.data() + at);
            at += ssize_t(std::strlen(request.data() + at)) + 1;
        }
        argv.push_back(nullptr);
        int32_t answer = 0;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(socket);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
            keepNetworkCapabilitiesAcrossExec();
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (pid < 0) {
            answer = -errno;
        } else if (background) {
            running.push_back(pid);
            answer = pid;
        } else {
            int status = 0;
            ::waitpid(pid, &status, 0);
            answer = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        for (pid_t ended; (ended = ::waitpid(-1, nullptr, WNOHANG)) > 0;)
            running.erase(std::remove(running.begin(), running.end(), ended), running.end());
        if (::send(socket, &answer, sizeof answer, MSG_NOSIGNAL) != ssize_t(sizeof answer))
            break;
    }
    for (pid_t pid : running)
        ::kill(pid, SIGKILL);
    ::_exit(0);
}

// Where a process about to start itself again leaves its administrator's socket for the exec.
constexpr char kAdministratorVariable[] = "DORV_TEST_NETWORK_ADMINISTRATOR_FD";

// The administrator the process before the exec handed over (handAdministratorToExec), or -1.
int inheritedAdministrator()
{
    const QByteArray value = qgetenv(kAdministratorVariable);
    qunsetenv(kAdministratorVariable);  // not for the programs this one starts
    bool ok = false;
    const int fd = value.toInt(&ok);
    if (!ok || fd < 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return -1;
    return fd;
}

// Forks the administrator while this process still has every capability of its namespace.
void forkAdministrator()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pair[0]);
        administer(pair[1]);
    }
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        return;
    }
    g_administrator = pair[0];
}

}  // namespace

int runAsNetworkAdministrator(const QStringList& program, pid_t* started, QString* why)
{
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> lock(oneAtATime);
    if (g_administrator < 0 || program.isEmpty()) {
        if (why)
            *why = QStringLiteral("this test program keeps no network administrator");
        return -1;
    }
    QByteArray request(1, started ? '\1' : '\0');
    for (const QString& argument : program)
        request += argument.toLocal8Bit() + '\0';
    int32_t answer = -1;
    if (::send(g_administrator, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size() ||
        ::recv(g_administrator, &answer, sizeof answer, 0) != ssize_t(sizeof answer)) {
        if (why)
            *why = QStringLiteral("the network administrator does not answer");
        return -1;
    }
    if (answer < 0) {
        if (why)
            *why = QStringLiteral("%1 does not start: %2").arg(program.first(), QString::fromLocal8Bit(std::strerror(-answer)));
        return -1;
    }
    if (started) {
        *started = pid_t(answer);
        return 0;
    }
    if (answer == 127 && why)
        *why = QStringLiteral("%1 is not installed").arg(program.first());
    return answer;
}

bool enterPrivateNetwork(bool keepAdministrator)
{
    static const bool entered = [keepAdministrator] {
        // A program that starts itself again (the screen tests under AddressSanitizer) is in
        // its private network already, and may have given up what a new one needs.
        if (onlyLoopbackNetwork()) {
            if (keepAdministrator) {
                g_administrator = inheritedAdministrator();
                if (g_administrator < 0)
                    forkAdministrator();
            }
            if (runWithoutRawSocket() && !dropRawSocketCapability()) {
                enterFailure() = QStringLiteral("the raw-socket capability cannot be dropped: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
            enterFailure().clear();
            return true;
        }
        // As root, a network namespace alone (unshare -n); else inside a user namespace.
        if (::unshare(CLONE_NEWNET) != 0) {
            const QString asRoot = QString::fromLocal8Bit(std::strerror(errno));
            QString asUser;
            if (!unshareAsUser(asUser)) {
                enterFailure() = QStringLiteral("unshare(CLONE_NEWNET) refused (%1), and in a user namespace too (%2)")
                                     .arg(asRoot, asUser);
                return false;
            }
        }
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request;
        std::memset(&request, 0, sizeof request);
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        if (up) {
            request.ifr_flags |= IFF_UP;
            up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        }
        if (!up)
            enterFailure() = QStringLiteral("the loopback adapter of the new network does not come up: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        if (up)
            enterFailure().clear();
        if (up && keepAdministrator)
            forkAdministrator();
        if (up && runWithoutRawSocket() && !dropRawSocketCapability()) {
            enterFailure() = QStringLiteral("the raw-socket capability cannot be dropped: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        return up;
    }();
    return entered;
}

void handAdministratorToExec()
{
    if (g_administrator < 0)
        return;
    const int flags = ::fcntl(g_administrator, F_GETFD);
    if (flags < 0 || ::fcntl(g_administrator, F_SETFD, flags & ~FD_CLOEXEC) != 0)
        return;
    qputenv(kAdministratorVariable, QByteArray::number(g_administrator));
}

bool onlyLoopbackNetwork(QString* why)
{
    struct if_nameindex* names = ::if_nameindex();
    if (names == nullptr) {
        if (why)
            *why = QStringLiteral("the network adapters cannot be listed");
        return false;
    }
    bool onlyLoopback = true;
    bool loopbackUp = false;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
        if (std::strcmp(n->if_name, "lo") != 0) {
            onlyLoopback = false;
            if (why)
                *why = QStringLiteral("the adapter %1 is present").arg(QString::fromLocal8Bit(n->if_name));
            break;
        }
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request;
        std::memset(&request, 0, sizeof request);
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        loopbackUp = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP);
        if (fd >= 0)
            ::close(fd);
    }
    ::if_freenameindex(names);
    if (onlyLoopback && !loopbackUp && why)
        *why = QStringLiteral("the loopback adapter is down");
    return onlyLoopback && loopbackUp;
}

bool runWithoutRawSocket()
{
    return !qgetenv("DORV_TEST_WITHOUT_RAW_SOCKET").isEmpty();
}

bool dropRawSocketCapability()
{
    const int dropped[] = {CAP_NET_RAW, CAP_NET_ADMIN, CAP_SYS_NICE};
    for (int cap : dropped) {
        // Out of the bounding set, so that no program started later gets it back.
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1 && ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            return false;
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, cap, 0, 0);
    }
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : dropped) {
        const uint32_t bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    if (::syscall(SYS_capset, &header, data) != 0)
        return false;
    return packetSocketRefused();
}

bool packetSocketRefused()
{
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(0x0003));
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EPERM;
}

QString privateNetworkRefusal()
{
    QString why;
    if (onlyLoopbackNetwork(&why))
        return QString();
    const QString entry = enterFailure().isEmpty() ? why : enterFailure();
    return QStringLiteral("Real-camera discovery needs a network namespace of its own with only the loopback "
                          "adapter (unshare -n as root, or inside a user namespace); here %1. Skipped: it never runs on the host's adapters.")
        .arg(entry);
}

}  // namespace dorvtest
