// DORV_Ip_Configurator: IP configuration of GigE cameras.
#include "MainWidget.h"
#include "ToolStartup.h"

int main(int argc, char** argv)
{
    ToolConstants constants;
    constants.programName = QStringLiteral("DORV_Ip_Configurator");
    constants.iconResource = QStringLiteral(":/ZEL/AppIcon/IPConfig.ico");
    constants.instanceName = QStringLiteral("ZELIpConfigurator");
    constants.titles = QStringList{QStringLiteral("IP配置工具"), QStringLiteral("IP Configurator")};
    constants.translators = ToolConstants::LoadAllThenApply;
    constants.cameraTool = true;
    constants.dumpFolder = QStringLiteral("/Dump/IP_Configurator_Dump");
    constants.dumpFilePattern = QStringLiteral("%1/IP_Configurator_%2.DMP");
    constants.logTag = QStringLiteral("IPCONFIG");
    return ToolStartup::run(argc, argv, constants, [] { return new MainWidget(); });
}
