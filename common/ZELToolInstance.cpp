#include "ZELToolInstance.h"

#include "ZELLocalSocket.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace ZELTools {

namespace {

struct ToolName {
    const char* program;
    const char* instance;
};

const ToolName kTools[ToolCount] = {
    {"DORV_Ip_Configurator", "ZELIpConfigurator"},
    {"DORV_Import_Export_Features", "Import_Export_Features"},
    {"DORV_Firmware_Updater", "Firmware_Updator"},
    {"DORV_Network_Adapter_Configuration", "NetworkAdapterConfig"},
    {"DORV_Driver_Installation_Tool", "Driver_Install"},
    {"DORV_System_Info", "ZEL_SystemInfo"},
};

bool valid(Tool tool)
{
    return tool >= 0 && tool < ToolCount;
}

}  // namespace

QString programName(Tool tool)
{
    return valid(tool) ? QString::fromLatin1(kTools[tool].program) : QString();
}

QString instanceName(Tool tool)
{
    return valid(tool) ? QString::fromLatin1(kTools[tool].instance) : QString();
}

QString socketPath(Tool tool)
{
    return valid(tool) ? ZELLocalSocket::path(instanceName(tool)) : QString();
}

}  // namespace ZELTools

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kRaiseAttempts = 20;
constexpr int kRaiseRetryMs = 100;
constexpr qint64 kMaxRequestBytes = 256;  // longer lines are not ours: the peer is dropped
}  // namespace

ZELSingleInstance::ZELSingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent), m_path(socketPath)
{
}

ZELSingleInstance::~ZELSingleInstance()
{
    release();
}

void ZELSingleInstance::setWindow(QWidget* window)
{
    m_window = window;
}

bool ZELSingleInstance::ownsName() const
{
    return m_server && m_server->isListening();
}

void ZELSingleInstance::closeServer()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

void ZELSingleInstance::release()
{
    closeServer();
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}

bool ZELSingleInstance::isAlreadyRunning(bool raiseOther)
{
    if (m_path.isEmpty())
        return false;
    // A lock whose process is gone is taken over; so is an unreadable one after Qt's stale
    // time. A running copy keeps a system lock on the file, which is never taken from it.
    if (!m_lock)
        m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    if (!m_lock->isLocked() && !m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError)
            return false;  // the lock cannot be made: the tool runs without the guard
        // Another copy holds the name; it may still be starting, so it gets a moment to
        // listen before it is asked to come to the front.
        if (raiseOther) {
            for (int attempt = 0; attempt < kRaiseAttempts; ++attempt) {
                QLocalSocket probe;
                probe.connectToServer(m_path);
                if (probe.waitForConnected(kConnectTimeoutMs)) {
                    probe.write(QByteArray(ZELTools::kRaise) + '\n');
                    probe.waitForBytesWritten(kConnectTimeoutMs);
                    probe.disconnectFromServer();
                    break;
                }
                QThread::msleep(kRaiseRetryMs);
            }
        }
        return true;
    }
    // The name is this copy's: a socket file still there was left by a copy that crashed.
    // The folder is this user's own, so nobody else can have put it there.
    QLocalServer::removeServer(m_path);
    closeServer();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ZELSingleInstance::onNewConnection);
    // When it fails the tool still runs, just without the guard, and says so.
    if (!m_server->listen(m_path))
        qWarning("single-instance guard off: cannot listen on %s: %s", qPrintable(m_path),
                 qPrintable(m_server->errorString()));
    return false;
}

void ZELSingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void ZELSingleInstance::onReadyRead(QLocalSocket* socket)
{
    // The peer may hang up at any time; the socket then goes with the next pass of an
    // event loop, which a window's close handling may run (a question box).
    const QPointer<QLocalSocket> alive(socket);
    while (alive && socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxRequestBytes).trimmed();
        if (line == ZELTools::kRaise) {
            if (m_window) {
                if (m_window->isMinimized())
                    m_window->showNormal();
                else
                    m_window->show();
                m_window->raise();
                m_window->activateWindow();
            }
        } else if (line == ZELTools::kClose) {
            // Closed from the event loop once this request is done with the socket: the
            // window's close handling may ask the user first.
            if (m_window)
                QMetaObject::invokeMethod(m_window.data(), &QWidget::close, Qt::QueuedConnection);
        } else if (line == ZELTools::kLanguage) {
            socket->write(m_language.toUtf8() + '\n');
            socket->flush();
        }
    }
    if (alive && socket->bytesAvailable() > kMaxRequestBytes)
        socket->abort();
}
