#include "CrashDumpWriter.h"

#include "ZELInterface.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clientcrash {

namespace {

const char kVersion[] = "3.1";

// Filled at start-up; the handler only reads them.
char g_userFolder[1024];  // <user data>
char g_dumpFolder[1024];  // <user data>/Dump
long g_utcOffset = 0;     // local time minus UTC, in seconds, at start-up
char g_altStack[64 * 1024];

void copyPath(char* target, size_t size, const QString& text)
{
    const QByteArray bytes = QFile::encodeName(text);
    const size_t n = std::min(size - 1, static_cast<size_t>(bytes.size()));
    std::memcpy(target, bytes.constData(), n);
    target[n] = '\0';
}

// ---- Async-signal-safe helpers -----------------------------------------------------------

void append(char* out, size_t size, size_t& pos, const char* text)
{
    while (*text && pos + 1 < size)
        out[pos++] = *text++;
    out[pos] = '\0';
}

void appendNumber(char* out, size_t size, size_t& pos, long value, int width)
{
    char digits[24];
    int n = 0;
    unsigned long v = value < 0 ? 0ul : static_cast<unsigned long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 23);
    while (n < width && n < 23)
        digits[n++] = '0';
    char text[24];
    int t = 0;
    while (n)
        text[t++] = digits[--n];
    text[t] = '\0';
    append(out, size, pos, text);
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(long days, long& year, long& month, long& day)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// "<dump folder>/DORV3.1_yyyyMMddhhmmss.DMP" for the local time now.
void buildFileName(char* out, size_t size)
{
    const long local = static_cast<long>(::time(nullptr)) + g_utcOffset;
    const long days = (local >= 0 ? local : local - 86399) / 86400;
    const long secondOfDay = local - days * 86400;
    long year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    size_t pos = 0;
    out[0] = '\0';
    append(out, size, pos, g_dumpFolder);
    append(out, size, pos, "/DORV");
    append(out, size, pos, kVersion);
    append(out, size, pos, "_");
    appendNumber(out, size, pos, year, 4);
    appendNumber(out, size, pos, month, 2);
    appendNumber(out, size, pos, day, 2);
    appendNumber(out, size, pos, secondOfDay / 3600, 2);
    appendNumber(out, size, pos, secondOfDay / 60 % 60, 2);
    appendNumber(out, size, pos, secondOfDay % 60, 2);
    append(out, size, pos, ".DMP");
}

void writeText(int fd, const char* text)
{
    const size_t n = std::strlen(text);
    if (::write(fd, text, n) < 0)
        return;
}

bool writeDump(int signalNumber)
{
    ::mkdir(g_userFolder, 0700);
    ::mkdir(g_dumpFolder, 0700);
    char path[1200];
    buildFileName(path, sizeof path);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char line[64];
    size_t pos = 0;
    line[0] = '\0';
    append(line, sizeof line, pos, "DORV CAPTURE ");
    append(line, sizeof line, pos, kVersion);
    append(line, sizeof line, pos, " signal ");
    appendNumber(line, sizeof line, pos, signalNumber, 1);
    append(line, sizeof line, pos, "\n");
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
    // Written (or not): end without the system's own report.
    ::_exit(128 + signalNumber);
}

void prepare()
{
    copyPath(g_userFolder, sizeof g_userFolder, ZELInterface::userDataPath());
    copyPath(g_dumpFolder, sizeof g_dumpFolder, DumpFolder());
    const QDateTime now = QDateTime::currentDateTime();
    g_utcOffset = now.offsetFromUtc();
}

}  // namespace

QString DumpFolder()
{
    return ZELInterface::userDataPath() + QStringLiteral("/Dump");
}

QString DumpFilePath(const QDateTime& localTime)
{
    return QStringLiteral("%1/DORV%2_%3.DMP")
        .arg(DumpFolder(), QLatin1String(kVersion), localTime.toString(QStringLiteral("yyyyMMddhhmmss")));
}

void InstallCrashDumpHandler()
{
    prepare();
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);
    // backtrace() loads its unwinder on first use; do that now rather than in the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(sig, &action, nullptr);
}

bool WriteCrashDumpNow(int signalNumber)
{
    if (g_dumpFolder[0] == '\0')
        prepare();
    return writeDump(signalNumber);
}

}  // namespace clientcrash
