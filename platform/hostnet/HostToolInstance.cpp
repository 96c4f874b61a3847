/*
 * Probes a per-user local socket to learn whether another copy runs, and listens on that name
 * itself when nobody answers. In the listening copy each connection is read line by line, and a
 * request acts on the window or is answered with the language word; the static sender is the
 * client end of the same line protocol. The check must come first because it creates the server,
 * while window and language may be set later, as they are looked up only when a request arrives.
 */
#include "HostToolInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <unistd.h>

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr qint64 kMaxRequestBytes = 256;  // longer lines are not ours: the peer is dropped
}  // namespace

HostToolInstance::HostToolInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

HostToolInstance::~HostToolInstance()
{
    if (m_server) {
        m_server->close();
    }
}

QString HostToolInstance::serverName(const QString& name)
{
    // The name "tool" and user id 1000 give "tool-1000".
    return QStringLiteral("%1-%2").arg(name).arg(static_cast<qulonglong>(::getuid()));
}

bool HostToolInstance::ownsName() const
{
    return m_server && m_server->isListening();
}

bool HostToolInstance::isAlreadyRunning(bool raiseOther)
{
    const QString socketName = serverName(m_name);
    {
        // The probe has its own block so that it is gone before the name is cleared and taken
        // below.
        QLocalSocket probe;
        probe.connectToServer(socketName);
        if (probe.waitForConnected(kConnectTimeoutMs)) {
            if (raiseOther) {
                probe.write("raise\n");
                // The caller may end the process without ever running an event loop, so the bytes
                // have to be pushed out here.
                probe.waitForBytesWritten(kConnectTimeoutMs);
            }
            probe.disconnectFromServer();
            return true;
        }
    }
    // Nobody answers: a socket file left by a copy that crashed is in the way, not a copy.
    QLocalServer::removeServer(socketName);
    m_server = new QLocalServer(this);
    // Access options take effect when listening starts, so they are set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &HostToolInstance::onNewConnection);
    m_server->listen(socketName);  // when it fails the tool still runs, just without the guard
    return false;
}

void HostToolInstance::setWindow(QWidget* window)
{
    m_window = window;
}

void HostToolInstance::onNewConnection()
{
    // Several peers may have queued up before this slot runs, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Data that came before readyRead was connected raises no signal again, so it is handled
        // by hand.
        if (socket->bytesAvailable() > 0) {
            onReadyRead(socket);
        }
    }
}

void HostToolInstance::onReadyRead(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxRequestBytes).trimmed();
        if (line == "raise") {
            // The guarded pointer is null before setWindow and after the window is destroyed; the
            // request is then dropped.
            if (m_window) {
                if (m_window->isMinimized()) {
                    m_window->showNormal();
                } else {
                    m_window->show();
                }
                m_window->raise();
                m_window->activateWindow();
            }
        } else if (line == "close") {
            if (m_window) {
                m_window->close();
            }
        } else if (line == "language") {
            socket->write(m_language.toUtf8() + '\n');
            socket->flush();
        }
    }
    // What is left here has no newline yet: 256 bytes may wait for the rest, 257 end the
    // connection.
    if (socket->bytesAvailable() > kMaxRequestBytes) {
        socket->abort();
    }
}

bool HostToolInstance::sendRequest(const QString& name, const QString& request, QString* answer, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(name));
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(request.toUtf8() + '\n');
    socket.waitForBytesWritten(timeoutMs);
    if (answer) {
        // Cleared first, so a request that gets no reply still returns true, with an empty answer.
        answer->clear();
        // A reply can come in pieces; each wait has the full timeout, and a timeout or a closed
        // connection ends the loop.
        while (!socket.canReadLine() && socket.waitForReadyRead(timeoutMs)) {
        }
        if (socket.canReadLine()) {
            *answer = QString::fromUtf8(socket.readLine(kMaxRequestBytes).trimmed());
        }
    }
    socket.disconnectFromServer();
    return true;
}
