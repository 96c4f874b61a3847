// The system's error texts (strerror's, and those Qt's file and socket classes pass on from it,
// as QFile::errorString() gives them) in the interface's language where Qt's own translation
// has them; any other text stays as the system gave it. Qt Core only: the privileged helper,
// which loads nothing else, reports with the same texts.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstring>

namespace ZELInterface {

// `text` in the interface's language when it is the system's (or Qt's) wording of an error
// that Qt translates.
inline QString systemErrorText(const QString& text)
{
    // The errors whose texts Qt words and translates, in its translation contexts.
    struct Entry {
        int errnum;
        const char* context;
        const char* source;
    };
    static const Entry entries[] = {
        {EACCES, "QIODevice", "Permission denied"},
        {ENOENT, "QIODevice", "No such file or directory"},
        {ENOSPC, "QIODevice", "No space left on device"},
        {EMFILE, "QIODevice", "Too many open files"},
        {EISDIR, "QIODevice", "file to open is a directory"},
        {ECONNREFUSED, "QNativeSocketEngine", "Connection refused"},
        {ECONNRESET, "QNativeSocketEngine", "Connection reset by peer"},
        {ETIMEDOUT, "QNativeSocketEngine", "Connection timed out"},
        {EHOSTUNREACH, "QNativeSocketEngine", "Host unreachable"},
        {ENETUNREACH, "QNativeSocketEngine", "Network unreachable"},
        {EADDRINUSE, "QNativeSocketEngine", "The bound address is already in use"},
        {EADDRNOTAVAIL, "QNativeSocketEngine", "The address is not available"},
        {ENOTSOCK, "QNativeSocketEngine", "Operation on non-socket"},
        {EPROTONOSUPPORT, "QNativeSocketEngine", "Protocol type not supported"},
    };
    const QString trimmed = text.trimmed();
    for (const Entry& e : entries) {
        if (trimmed.compare(QLatin1String(e.source), Qt::CaseInsensitive) == 0 ||
            trimmed == QString::fromLocal8Bit(std::strerror(e.errnum)))
            return QCoreApplication::translate(e.context, e.source);
    }
    return text;
}

}  // namespace ZELInterface
