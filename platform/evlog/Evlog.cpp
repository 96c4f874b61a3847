/*
 * Formats one event into a text line, hands the text to an optional hook and appends the line to a
 * daily file for its module. The folder, the hook and the open files sit in one process-wide state
 * behind one mutex, so writes and changes of settings take turns. Files are opened on first use,
 * kept open and flushed after each line.
 */
#include "Evlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct LogState {
    std::mutex lock;  // guards everything below
    QString folder;   // empty: default folder
    EvlogCaptureHook hook;
    // Open files by full path; a new day or folder opens a new file.
    std::map<QString, std::unique_ptr<QFile>> files;
};

LogState& state()
{
    static LogState* s = new LogState;  // never destroyed: threads may log during exit
    return *s;
}

QString defaultFolder()
{
    return QDir::homePath() + QStringLiteral("/DORV/Log");
}

}  // namespace

void Evlog_SetFolder(const char* folder)
{
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.folder = folder ? QString::fromUtf8(folder) : QString();
    // Destroying the QFile objects closes them; the next write opens its file anew.
    s.files.clear();
}

void Evlog_SetCaptureHook(EvlogCaptureHook hook)
{
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.hook = std::move(hook);
}

void Evlog_Write(int level, const char* module, const char* format, ...)
{
    if (!format)
        return;
    const char* tag = (module && *module) ? module : "LOG";

    va_list args;
    va_start(args, format);
    // Measuring the text uses up an argument list, so it runs on a copy and leaves args for the
    // real formatting.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // One byte more than the text, for the terminator: "abc" needs 3, so 4 are reserved. A
    // formatting error (negative) gives an empty text.
    std::vector<char> text(needed > 0 ? size_t(needed) + 1 : 1, '\0');
    if (needed > 0)
        std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);

    const QDateTime now = QDateTime::currentDateTime();
    QByteArray line = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
    line += " [" + QByteArray::number(level) + "] ";
    line += text.data();
    line += '\n';

    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Runs with the lock held, so the hook must not call any Evlog function: the mutex is not
    // recursive.
    if (s.hook)
        s.hook(level, tag, text.data());

    const QString folder = s.folder.isEmpty() ? defaultFolder() : s.folder;
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(tag) + QLatin1Char('_')
                         + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    auto it = s.files.find(path);
    if (it == s.files.end()) {
        QDir().mkpath(folder);
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::Append | QIODevice::WriteOnly))
            return;  // logging never fails the caller
        it = s.files.emplace(path, std::move(file)).first;
    }
    it->second->write(line);
    it->second->flush();
}
