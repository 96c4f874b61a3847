/*
 * Feeds the bytes to a QSaveFile until all are accepted, then commits it over the target. Each
 * failure fills the caller's error text, if one was given, and returns false.
 */
#include "FileWrite.h"

#include "SystemErrorText.h"

#include <QSaveFile>

namespace ZELInterface {

bool writeFileWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Unbuffered: each write reports what really reached the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = systemErrorText(file.errorString());
        return false;
    }
    qint64 done = 0;
    // A write may accept only part of the rest, and the next pass continues from there. Empty
    // input skips the loop and commits an empty file.
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as a failure too, as a loop without progress would never end.
        if (n <= 0) {
            if (error)
                *error = systemErrorText(file.errorString());
            file.cancelWriting();
            return false;
        }
        done += n;
    }
    if (!file.commit()) {
        if (error)
            *error = systemErrorText(file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace ZELInterface
