#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <mutex>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#include <link.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace dorvtest {

namespace {
QStringList sdkLogFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("WOXCameraControl_*.log")}, QDir::Files, QDir::Name);
}
}  // namespace

QByteArray sdkLogText(const QString& folder)
{
    QByteArray text;
    for (const QString& name : sdkLogFiles(folder)) {
        QFile log(folder + QLatin1Char('/') + name);
        if (log.open(QIODevice::ReadOnly))
            text += log.readAll();
    }
    return text;
}

void removeSdkLogs(const QString& folder)
{
    for (const QString& name : sdkLogFiles(folder))
        QFile::remove(folder + QLatin1Char('/') + name);
}

bool processEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int nameEnd = text.lastIndexOf(')');
    return nameEnd > 0 && text.size() > nameEnd + 2 && text.at(nameEnd + 2) == 'Z';
}

namespace {

// The folder of the desktop opener that the environment at hand puts first on PATH.
QString& openerFolder()
{
    static QString folder;
    return folder;
}

// PATH as the process was started with, before any test folder was put in front of it.
const QByteArray& systemPath()
{
    static const QByteArray path = qgetenv("PATH");
    return path;
}

// A stand-in for xdg-open: no test starts the machine's browser or file manager. It notes each
// thing it is asked to open, one a line, and answers with the status the test gave it. Held, it
// stays until the test lets it go (at most about two minutes), as xdg-open does on desktops
// where it waits for the browser it started.
void placeDesktopOpener(const QString& folder)
{
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/xdg-open"));
    if (script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        script.write("#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "printf '%s\\n' \"$*\" >> \"$here/asked\"\n"
                     "read status < \"$here/status\"\n"
                     "if [ \"$status\" = hold ]; then\n"
                     "  n=0\n"
                     "  while [ ! -e \"$here/release\" ] && [ $n -lt 1200 ]; do sleep 0.1; n=$((n + 1)); done\n"
                     "  status=3\n"
                     "  [ -e \"$here/release\" ] && read status < \"$here/release\"\n"
                     "fi\n"
                     "exit \"${status:-3}\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    openerFolder() = folder;
    setDesktopOpenerStatus(3);
    qputenv("PATH", QFile::encodeName(folder) + (systemPath().isEmpty() ? QByteArray() : ":" + systemPath()));
}

void pointEnvironmentAt(const QString& root)
{
    const QByteArray base = QDir(root).absolutePath().toUtf8();
    QDir(root).mkpath(QStringLiteral("home"));
    QDir(root).mkpath(QStringLiteral("data"));
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("cache"));
    QDir(root).mkpath(QStringLiteral("runtime"));
    QDir(root).mkpath(QStringLiteral("tmp"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", base + "/home");
    qputenv("XDG_DATA_HOME", base + "/data");
    qputenv("XDG_CONFIG_HOME", base + "/config");
    qputenv("XDG_CACHE_HOME", base + "/cache");
    qputenv("XDG_RUNTIME_DIR", base + "/runtime");
    // Local sockets (the programs' single-instance servers) live in the runtime folder, or
    // in the temporary folder without one: tests running side by side must not answer each other.
    qputenv("TMPDIR", base + "/tmp");
    // Only the simulated cameras: real-camera discovery would broadcast on the host's
    // adapters. A test of real cameras asks for them itself, in a network of its own.
    qputenv("DORV_CAMERA_BACKENDS", "sim");
    // The stand-in for xdg-open is answered by how it ends, however slowly a loaded machine
    // starts it; a test of the opener's wait sets its own.
    qputenv("DORV_DESKTOP_OPEN_WAIT_MS", "600000");
    placeDesktopOpener(QDir(root).absoluteFilePath(QStringLiteral("bin")));
}

// The system's temporary folder, read before TMPDIR is pointed into a test folder. Test
// folders sit directly in it: local socket paths must stay short (at most 107 bytes).
QString systemTempPath()
{
    static const QString path = QDir::tempPath();
    return path;
}

}  // namespace

void isolateProcessEnvironment()
{
    static QTemporaryDir* processRoot = new QTemporaryDir(systemTempPath() + QStringLiteral("/dorv-test-XXXXXX"));
    static struct Cleanup {
        ~Cleanup() { delete processRoot; }
    } cleanup;
    pointEnvironmentAt(processRoot->path());
}

void IsolatedTest::SetUp()
{
    m_root = std::make_unique<QTemporaryDir>(systemTempPath() + QStringLiteral("/dorv-case-XXXXXX"));
    ASSERT_TRUE(m_root->isValid());
    pointEnvironmentAt(m_root->path());
}

void IsolatedTest::TearDown()
{
    isolateProcessEnvironment();
    m_root.reset();
}

QString IsolatedTest::homePath() const
{
    return m_root->path() + QStringLiteral("/home");
}

QString IsolatedTest::dataHome() const
{
    return m_root->path() + QStringLiteral("/data");
}

QString IsolatedTest::configHome() const
{
    return m_root->path() + QStringLiteral("/config");
}

QString IsolatedTest::tempPath(const QString& name) const
{
    return m_root->path() + QLatin1Char('/') + name;
}

void setDesktopOpenerStatus(int status)
{
    QFile file(openerFolder() + QStringLiteral("/status"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(status) + '\n');
}

void holdDesktopOpener()
{
    QFile::remove(openerFolder() + QStringLiteral("/release"));
    QFile file(openerFolder() + QStringLiteral("/status"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("hold\n");
}

void releaseDesktopOpener(int status)
{
    // Written whole under another name first: a held opener never reads half a line.
    const QString release = openerFolder() + QStringLiteral("/release");
    QFile file(release + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QByteArray::number(status) + '\n');
        file.close();
        QFile::rename(file.fileName(), release);
    }
}

QStringList desktopOpenerRequests()
{
    QFile file(openerFolder() + QStringLiteral("/asked"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList asked = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    asked.removeLast();  // after the last line's end
    return asked;
}

bool desktopOpenersEnded()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return true;
    for (const QProcess* process : app->findChildren<QProcess*>()) {
        if (process->program().endsWith(QStringLiteral("/xdg-open")) && process->state() != QProcess::NotRunning)
            return false;
    }
    return true;
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
    struct rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_before = limit.rlim_cur;
    m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_before;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, m_previousHandler);
}

WithoutFileOverride::WithoutFileOverride()
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    m_changed = ::syscall(SYS_capset, &header, data) == 0;
}

WithoutFileOverride::~WithoutFileOverride()
{
    if (!m_changed)
        return;
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    // Back from the permitted set, which never lost them.
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    ::syscall(SYS_capset, &header, data);
}

void loadSymbolsForRaceReports()
{
#if defined(__SANITIZE_THREAD__)
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        // The first address symbolized reads every library's symbol table, the first in a
        // compilation unit that unit's line and function tables: an address every 16 KiB of
        // each library's code reaches every unit of any size, the large ones that take long.
        dl_iterate_phdr(
            [](dl_phdr_info* library, size_t, void*) {
                for (int i = 0; i < library->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& segment = library->dlpi_phdr[i];
                    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
                        continue;
                    for (size_t at = 0; at < segment.p_memsz; at += 16384) {
                        char where[256];
                        __sanitizer_symbolize_pc(reinterpret_cast<void*>(library->dlpi_addr + segment.p_vaddr + at),
                                                 "%F %S", where, sizeof where);
                    }
                }
                return 0;
            },
            nullptr);
    });
#endif
}

}  // namespace dorvtest
