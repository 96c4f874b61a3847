// The six tool programs as the rest of the suite knows them (program file, single-instance
// name, the local socket a running copy listens on), and the single-instance server each
// tool runs. The client reaches a running tool through the same socket.
//
// Requests, one line each: "raise" brings the window to the front, "close" closes it the
// way the user would (the window's own close handling decides), "language" answers the
// running copy's language word ("En" or "Zh_cn").
#pragma once

#include "DORVCommonExport.h"

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace ZELTools {

enum Tool : int {
    IpConfigurator,
    ImportExportFeatures,
    FirmwareUpdater,
    NetworkAdapterConfiguration,
    DriverInstallationTool,
    SystemInfo,
    ToolCount
};

// "DORV_Ip_Configurator", ...: the program file beside the client.
DORVCOMMON_EXPORT QString programName(Tool tool);
// "ZELIpConfigurator", ...: the name that stands for the tool's single running copy.
DORVCOMMON_EXPORT QString instanceName(Tool tool);
// The tool's socket in the private runtime folder; empty when there is none.
DORVCOMMON_EXPORT QString socketPath(Tool tool);

constexpr char kRaise[] = "raise";
constexpr char kClose[] = "close";
constexpr char kLanguage[] = "language";

}  // namespace ZELTools

// One running copy per tool. The first copy listens on the tool's socket; a later copy
// finds it there, may ask it to come to the front, and ends. GUI thread.
class DORVCOMMON_EXPORT ZELSingleInstance : public QObject
{
    Q_OBJECT
public:
    // `socketPath` is normally ZELTools::socketPath of the tool.
    explicit ZELSingleInstance(const QString& socketPath, QObject* parent = nullptr);
    ~ZELSingleInstance() override;

    // True when another copy holds the tool's name (after asking it to raise its window when
    // `raiseOther`); false after this process took the name and its socket. The name is a
    // lock beside the socket, taken before the socket: of two copies started at the same
    // instant exactly one runs. Without a private folder the tool runs without the guard.
    bool isAlreadyRunning(bool raiseOther);
    bool ownsName() const;
    void release();

    // The window that "raise" and "close" act on, and the word "language" answers.
    void setWindow(QWidget* window);
    void setLanguage(const QString& language) { m_language = language; }

private:
    void closeServer();
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;  // held while this copy owns the name
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_window;
    QString m_language = QStringLiteral("En");
};
