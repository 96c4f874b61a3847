#include "ToolStartup.h"

#include "CrashDump.h"
#include "Evlog.h"
#include "WOXCameraControl.h"
#include "ZELInterface.h"
#include "ZELNativeEventFilter.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QResource>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace {

constexpr int kInstanceTimeoutMs = 1000;
const char kRaise[] = "raise";
const char kClose[] = "close";
const char kLanguage[] = "language";

// The three translators of a tool: its own, Qt's and the control kit's. Process-wide,
// created on first use and kept until exit.
QTranslator* translator(int which)
{
    static QTranslator translators[3];
    return &translators[which];
}

QString translationFile(int which, const QString& programName)
{
    static const char* const fixed[] = {nullptr, "qt_zh_CN.qm", "CtlKit_zh_CN.qm"};
    const QString name = which == 0 ? programName + QStringLiteral("_zh_CN.qm") : QString::fromLatin1(fixed[which]);
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

}  // namespace

ToolStartup::ToolStartup(const ToolConstants& constants) : m_constants(constants), m_language(QStringLiteral("En")) {}

ToolStartup::~ToolStartup()
{
    releaseInstance();
}

bool ToolStartup::LoadTranslators(const QString& language)
{
    const bool chinese = language == QLatin1String("Zh_cn");
    const bool english = language == QLatin1String("En");
    if (m_constants.translators == ToolConstants::LoadAllThenApply) {
        for (int i = 0; i < 3; ++i)
            if (!translator(i)->load(translationFile(i, m_constants.programName)))
                return false;
        for (int i = 0; i < 3; ++i) {
            if (chinese)
                QCoreApplication::installTranslator(translator(i));
            else if (english)
                QCoreApplication::removeTranslator(translator(i));
        }
        if (chinese || english)
            m_language = language;
        return true;
    }
    if (!chinese) {
        if (english) {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::removeTranslator(translator(i));
            m_language = language;
        }
        return true;
    }
    m_language = language;
    for (int i = 0; i < 3; ++i) {
        if (!translator(i)->load(translationFile(i, m_constants.programName)))
            return false;
        QCoreApplication::installTranslator(translator(i));
    }
    return true;
}

void ToolStartup::applyLanguage(const QStringList& arguments)
{
    LoadTranslators(ZELInterface::language());
    // The first argument after the program path, compared exactly; the language is not stored.
    if (arguments.size() > 1) {
        if (arguments.at(1) == QLatin1String("CH"))
            LoadTranslators(QStringLiteral("Zh_cn"));
        else if (arguments.at(1) == QLatin1String("ENG"))
            LoadTranslators(QStringLiteral("En"));
    }
}

bool ToolStartup::IsAlreadyRunning()
{
    {
        QLocalSocket socket;
        socket.connectToServer(m_constants.instanceName);
        if (socket.waitForConnected(kInstanceTimeoutMs)) {
            socket.write(QByteArray(kRaise) + '\n');
            socket.waitForBytesWritten(kInstanceTimeoutMs);
            socket.disconnectFromServer();
            return true;
        }
    }
    // Nobody answers: a name left behind by a copy that crashed is taken over.
    QLocalServer::removeServer(m_constants.instanceName);
    m_server = new QLocalServer();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_constants.instanceName)) {
        EVLOG_AT(5, m_constants.logTag.isEmpty() ? "TOOLS" : m_constants.logTag.toLatin1().constData(),
                 "ToolStartup::IsAlreadyRunning", "listen failed: %s",
                 m_server->errorString().toLocal8Bit().constData());
        return false;
    }
    QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this] { serveRequest(); });
    return false;
}

void ToolStartup::serveRequest()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray request = socket->readLine().trimmed();
                if (request == kRaise && m_window) {
                    m_window->showNormal();
                    m_window->raise();
                    m_window->activateWindow();
                } else if (request == kClose && m_window) {
                    m_window->close();  // the window's own close handling decides
                } else if (request == kLanguage) {
                    socket->write(m_language.toLatin1() + '\n');
                }
            }
        });
    }
}

void ToolStartup::releaseInstance()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

bool ToolStartup::Init()
{
    if (m_constants.extraInit && !m_constants.extraInit())
        return false;
    const QByteArray folder = ZELInterface::userDataPath().toLatin1();
    if (WOX_CC_SetSDKLogPath(folder.constData()) != 0)
        EVLOG_AT(5, m_constants.logTag.toLatin1().constData(), "Init", "WOX_CC_SetSDKLogPath Failed.");
    return true;
}

int ToolStartup::run(int argc, char** argv, const ToolConstants& constants,
                     const std::function<QWidget*()>& makeWindow)
{
    auto app = std::make_unique<QApplication>(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath();
    QResource::registerResource(programFolder + QStringLiteral("/rcc/zel.rcc"));
    QCoreApplication::addLibraryPath(programFolder + QStringLiteral("/plugins"));
    QCoreApplication::setAttribute(Qt::AA_NativeWindows, false);

    ToolStartup startup(constants);
    startup.applyLanguage(QCoreApplication::arguments());
    if (constants.cameraTool)
        crashdump::install(ZELInterface::userDataPath() + constants.dumpFolder, constants.dumpFilePattern,
                           constants.programName);
    QApplication::setWindowIcon(QIcon(constants.iconResource));

    int exitCode = 0;
    std::unique_ptr<QWidget> window;
    if ((!constants.cameraTool || startup.Init()) && !startup.IsAlreadyRunning()) {
        window.reset(makeWindow());
        startup.setWindow(window.get());
        window->show();
        auto filter = std::make_unique<ZELNativeEventFilter>(window.get());
        app->installNativeEventFilter(filter.get());
        exitCode = app->exec();
        app->removeNativeEventFilter(filter.get());
        filter.reset();
        startup.setWindow(nullptr);
        startup.releaseInstance();
    }
    window.reset();
    return exitCode;
}
