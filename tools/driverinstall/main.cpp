// DORV_Driver_Installation_Tool: the host settings GigE Vision and USB3 Vision cameras need.
// "--apply <operation>" is the administrator step the window starts (directly when it runs
// as the administrator, else through pkexec): it does that one operation on this machine and
// ends, with the reasons of any failure on its error output.
#include "CameraHostSetup.h"
#include "QMainWidget.h"
#include "ToolStartup.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

int applyAsAdministrator(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CameraHostSetup::Operation operation;
    if (argc != 3 || !CameraHostSetup::operationFromWord(QString::fromLocal8Bit(argv[2]), &operation)) {
        std::fputs("usage: DORV_Driver_Installation_Tool --apply "
                   "install-gige|uninstall-gige|install-usb|uninstall-usb\n",
                   stderr);
        return QMainWidget::kStepFailed;
    }
    if (::geteuid() != 0) {
        std::fputs(qPrintable(QCoreApplication::translate("CameraHostSetup", "This step needs administrator rights.")),
                   stderr);
        return QMainWidget::kStepFailed;
    }
    // The machine itself: the root folder is never taken from the command line.
    CameraHostSetup setup;
    QString errors;
    if (setup.apply(operation, &errors))
        return 0;
    std::fputs(errors.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    return QMainWidget::kStepFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--apply") == 0)
        return applyAsAdministrator(argc, argv);
    ToolConstants constants;
    constants.tool = ZELTools::DriverInstallationTool;
    constants.iconResource = QStringLiteral(":/ZEL/AppIcon/DriverTool.ico");
    constants.translators = ToolConstants::LoadAllThenApply;
    constants.raiseRunningCopy = false;  // a second copy just ends
    return ToolStartup::run(argc, argv, constants, [] { return new QMainWidget; });
}
