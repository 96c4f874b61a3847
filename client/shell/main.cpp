// DORV CAPTURE: the camera client. Sets the process up, builds and shows the main window,
// opens a project named on the command line, runs the event loop and takes everything down
// in order at the end.
#include "ClientSeams.h"
#include "ClientStartup.h"
#include "CrashDumpWriter.h"
#include "ProgramInfo.h"
#include "QZelCentralWindow.h"
#include "QZelMainWindow.h"
#include "ZELNativeEventFilter.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QResource>

namespace {
// How long the client waits for each tool program to close at exit.
constexpr int kToolCloseTimeoutMs = 3000;
}  // namespace

int main(int argc, char** argv)
{
    if (programinfo::AnswerInfoOption(
            argc, argv, "DORV_CAPTURE", "[project.yvcfg]",
            "Shows, sets and records GigE Vision and USB3 Vision machine-vision cameras.",
            "  project.yvcfg\n"
            "             a project to open: its cameras connected again, their features and\n"
            "             the view restored\n"))
        return 0;
    // The program's own arguments, as the system handed them over.
    const QList<QByteArray> arguments = clientstartup::ArgumentBytes(argc, argv);

    auto* app = new QApplication(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath();
    QResource::registerResource(programFolder + QStringLiteral("/rcc/zel.rcc"));
    QCoreApplication::addLibraryPath(programFolder + QStringLiteral("/plugins"));
    QCoreApplication::setAttribute(Qt::AA_NativeWindows, false);
    clientcrash::InstallCrashDumpHandler();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ZEL/AppIcon/ZEL.ico")));
    clientstartup::InitZEL();
    InstallClientSeams();

    auto* window = new QZelMainWindow;
    if (!window->Init()) {
        delete window;
        RemoveClientSeams();
        clientstartup::ReleaseSingletons();
        delete app;
        return 0;
    }

    // Shown, then centred on the available area of the screen that holds it (cascaded below
    // the windows of the clients already running).
    window->show();
    window->PlaceOnScreen();
    window->WarnIfDataNotKept();
    window->WarnIfFirewallOn();

    auto* filter = new ZELNativeEventFilter(window);
    app->installNativeEventFilter(filter);

    const QString project = clientstartup::FindProjectArgument(arguments);
    if (!project.isEmpty())
        window->OpenProject(project);

    // Ended from outside (session end, Ctrl+C): once the boxes that were up have returned,
    // the cameras close as for "Exit", without the question.
    clientstartup::RunUntilEnd([window] {
        if (QZelCentralWindow* central = window->CentralWindow())
            central->close();
    });

    app->removeNativeEventFilter(filter);
    delete filter;
    // The tools first, then the window (whose teardown still uses the camera registry and
    // the settings), then the singletons.
    clientstartup::CloseSiblingTools(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                                     kToolCloseTimeoutMs);
    delete window;
    RemoveClientSeams();
    clientstartup::ReleaseSingletons();
    delete app;
    return 0;
}
