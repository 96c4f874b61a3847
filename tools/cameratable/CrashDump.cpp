#include "CrashDump.h"

#include "ZELInterface.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prepared before any crash: the folders to create and the file to write. A crash
// handler may not allocate, so these are fixed buffers filled at start-up.
char g_dumpRoot[1024];    // <user data>/Dump
char g_dumpFolder[1024];  // <user data><folder>
char g_dumpFile[1200];    // the pattern filled with the folder and the start time
QString g_folderText;
QString g_patternText;
char g_altStack[64 * 1024];

void copyPath(char* target, size_t size, const QString& text)
{
    const QByteArray bytes = QFile::encodeName(text);
    const size_t n = std::min(size - 1, static_cast<size_t>(bytes.size()));
    std::memcpy(target, bytes.constData(), n);
    target[n] = '\0';
}

void prepare()
{
    const QString user = ZELInterface::userDataPath();
    const QString folder = user + g_folderText;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    copyPath(g_dumpRoot, sizeof g_dumpRoot, user + QStringLiteral("/Dump"));
    copyPath(g_dumpFolder, sizeof g_dumpFolder, folder);
    copyPath(g_dumpFile, sizeof g_dumpFile, g_patternText.arg(folder, stamp));
}

void writeText(int fd, const char* text)
{
    const size_t n = std::strlen(text);
    if (::write(fd, text, n) < 0)
        return;
}

bool writeDump(int signalNumber)
{
    ::mkdir(g_dumpRoot, 0700);
    ::mkdir(g_dumpFolder, 0700);
    const int fd = ::open(g_dumpFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char line[64];
    const char* prefix = "signal ";
    std::memcpy(line, prefix, 7);
    int pos = 7;
    char digits[12];
    int n = 0;
    unsigned value = static_cast<unsigned>(signalNumber);
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && n < 11);
    while (n)
        line[pos++] = digits[--n];
    line[pos++] = '\n';
    line[pos] = '\0';
    writeText(fd, line);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    return true;
}

void onFatalSignal(int signalNumber, siginfo_t*, void*)
{
    writeDump(signalNumber);
    // The dump is written: end without the system's own report.
    ::_exit(128 + signalNumber);
}

}  // namespace

void installCrashDumpHandler(const QString& folder, const QString& filePattern)
{
    g_folderText = folder;
    g_patternText = filePattern;
    prepare();
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);
    // backtrace() loads its unwinder on first use; do that now rather than in the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    struct sigaction action{};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(sig, &action, nullptr);
}

QString crashDumpPath()
{
    return QFile::decodeName(g_dumpFile);
}

bool writeCrashDumpNow(int signalNumber)
{
    return writeDump(signalNumber);
}
