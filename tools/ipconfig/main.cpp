// DORV_Ip_Configurator: IP configuration of GigE cameras.
#include "CameraToolInit.h"
#include "MainWidget.h"
#include "ToolStartup.h"

int main(int argc, char** argv)
{
    ToolConstants constants;
    constants.tool = ZELTools::IpConfigurator;
    constants.summary = "Sets the IP addresses of GigE Vision cameras.";
    constants.iconResource = QStringLiteral(":/ZEL/AppIcon/IPConfig.ico");
    constants.translators = ToolConstants::LoadAllThenApply;
    constants.dumpFolder = QStringLiteral("/Dump/IP_Configurator_Dump");
    constants.dumpFilePattern = QStringLiteral("%1/IP_Configurator_%2.DMP");
    constants.init = [] { return SetCameraSdkLogFolder("IPCONFIG"); };
    // The window is handed over as a function rather than an object: a QWidget cannot be built
    // before the QApplication exists, and main creates none itself. The exit code is whatever run
    // returns.
    return ToolStartup::run(argc, argv, constants, [] { return new MainWidget(); });
}
