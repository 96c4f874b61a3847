#include "CrashDump.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crashdump {

namespace {

// Filled by install(); the handler only reads them, since a handler may not allocate.
constexpr int kMaxFolders = 8;
char g_folders[kMaxFolders][1024];  // the dump folder and its parents, outermost first
int g_folderCount = 0;
char g_namePrefix[1200];  // the file path up to the time
char g_nameSuffix[64];    // the file path after the time
char g_headline[128];
long g_utcOffset = 0;  // local time minus UTC, in seconds, at install
char g_altStack[64 * 1024];
QString g_patternText;
QString g_folderText;

void copyText(char* target, size_t size, const QByteArray& bytes)
{
    const size_t n = std::min(size - 1, static_cast<size_t>(bytes.size()));
    std::memcpy(target, bytes.constData(), n);
    target[n] = '\0';
}

// ---- Async-signal-safe helpers ---------------------------------------------------------------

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

// The dump path for the local time now.
void buildFileName(char* out, size_t size)
{
    const long local = static_cast<long>(::time(nullptr)) + g_utcOffset;
    const long days = (local >= 0 ? local : local - 86399) / 86400;
    const long secondOfDay = local - days * 86400;
    long year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    size_t pos = 0;
    out[0] = '\0';
    append(out, size, pos, g_namePrefix);
    appendNumber(out, size, pos, year, 4);
    appendNumber(out, size, pos, month, 2);
    appendNumber(out, size, pos, day, 2);
    appendNumber(out, size, pos, secondOfDay / 3600, 2);
    appendNumber(out, size, pos, secondOfDay / 60 % 60, 2);
    appendNumber(out, size, pos, secondOfDay % 60, 2);
    append(out, size, pos, g_nameSuffix);
}

void writeText(int fd, const char* text)
{
    const size_t n = std::strlen(text);
    if (::write(fd, text, n) < 0)
        return;
}

bool writeDump(int signalNumber)
{
    for (int i = 0; i < g_folderCount; ++i)
        ::mkdir(g_folders[i], 0700);
    char path[1300];
    buildFileName(path, sizeof path);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char line[192];
    size_t pos = 0;
    line[0] = '\0';
    append(line, sizeof line, pos, g_headline);
    append(line, sizeof line, pos, g_headline[0] ? " signal " : "signal ");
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

void prepare(const QString& folder, const QString& filePattern, const QString& headline)
{
    g_folderText = QDir::cleanPath(folder);
    g_patternText = filePattern;
    // The folder and its parents, outermost first, for mkdir one level at a time.
    QStringList chain;
    for (QString f = g_folderText; !f.isEmpty() && f != QLatin1String("/") && chain.size() < kMaxFolders;
         f = QFileInfo(f).path()) {
        chain.prepend(f);
        if (QFileInfo(f).path() == f)
            break;
    }
    g_folderCount = 0;
    for (const QString& f : chain)
        copyText(g_folders[g_folderCount++], sizeof g_folders[0], QFile::encodeName(f));
    // The pattern around the time: "%2" marks where the time goes.
    const QString marker = QStringLiteral("\x01");
    const QString path = filePattern.arg(g_folderText, marker);
    const int at = path.indexOf(marker);
    copyText(g_namePrefix, sizeof g_namePrefix, QFile::encodeName(at < 0 ? path : path.left(at)));
    copyText(g_nameSuffix, sizeof g_nameSuffix, QFile::encodeName(at < 0 ? QString() : path.mid(at + 1)));
    copyText(g_headline, sizeof g_headline, headline.toUtf8());
    g_utcOffset = QDateTime::currentDateTime().offsetFromUtc();
}

}  // namespace

void install(const QString& folder, const QString& filePattern, const QString& headline)
{
    prepare(folder, filePattern, headline);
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

QString filePath(const QDateTime& localTime)
{
    return g_patternText.arg(g_folderText, localTime.toString(QStringLiteral("yyyyMMddhhmmss")));
}

bool writeNow(int signalNumber)
{
    return writeDump(signalNumber);
}

}  // namespace crashdump
