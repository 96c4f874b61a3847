#include "ZELLocalSocket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <cerrno>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ZELLocalSocket {

namespace {

constexpr qint64 kMaxAnswerBytes = 256;  // a longer line is not an answer of ours
// The longest socket path the system takes: the address field less its closing NUL.
constexpr int kMaxSocketPathBytes = int(sizeof(sockaddr_un{}.sun_path)) - 1;

// A folder of this user that nobody else may enter or list. `followLink` is for the
// runtime folder the session names itself; our own folders must be real folders.
bool isPrivateFolder(const QByteArray& path, bool followLink)
{
    struct stat info{};
    const int result = followLink ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info);
    return result == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// `parent`/`name`, created private when missing; empty when the name is taken by anything
// else than a private folder of this user.
QString privateFolderIn(const QString& parent, const QString& name)
{
    const QString folder = QDir::cleanPath(parent + QLatin1Char('/') + name);
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(encoded, false) ? folder : QString();
}

}  // namespace

QString runtimeFolder()
{
    const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
    if (session.startsWith('/') && isPrivateFolder(session, true)) {
        const QString folder = privateFolderIn(QFile::decodeName(session), QStringLiteral("DORV"));
        if (!folder.isEmpty())
            return folder;
    }
    return privateFolderIn(QDir::tempPath(), QStringLiteral("dorv-runtime-%1").arg(qulonglong(::getuid())));
}

namespace {

bool fits(const QString& path)
{
    return QFile::encodeName(path).size() <= kMaxSocketPathBytes;
}

// `name` in `folder`, under a short fixed-length name of its own when the whole would not
// fit; empty when not even that fits.
QString socketIn(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return QString();
    const QString plain = folder + QLatin1Char('/') + name;
    if (fits(plain))
        return plain;
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString hashed = folder + QStringLiteral("/s-") + QString::fromLatin1(digest);
    return fits(hashed) ? hashed : QString();
}

}  // namespace

QString path(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return QString();
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return QString();
    const QString inFolder = socketIn(folder, name);
    if (!inFolder.isEmpty())
        return inFolder;
    // A runtime or temporary folder this deep leaves no room for a socket address: the
    // system's own temporary folder, whatever TMPDIR says, keeps the guard working.
    return socketIn(privateFolderIn(QStringLiteral("/tmp"),
                                    QStringLiteral("dorv-runtime-%1").arg(qulonglong(::getuid()))),
                    name);
}

bool sendRequest(const QString& socketPath, const QByteArray& request, QString* answer, int timeoutMs)
{
    if (answer)
        answer->clear();
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) {
        socket.abort();
        return false;
    }
    if (answer) {
        QElapsedTimer waited;
        waited.start();
        while (!socket.canReadLine() && socket.bytesAvailable() <= kMaxAnswerBytes) {
            const qint64 left = timeoutMs - waited.elapsed();
            if (left <= 0 || !socket.waitForReadyRead(int(left)))
                break;
        }
        if (socket.canReadLine())
            *answer = QString::fromUtf8(socket.readLine(kMaxAnswerBytes + 1).trimmed());
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace ZELLocalSocket
