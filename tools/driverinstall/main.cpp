// DORV_Driver_Installation_Tool: the host settings GigE Vision and USB3 Vision cameras need.
// Its changes are made by the installed privileged helper (tools/hosthelper), never by the tool.
#include "QMainWidget.h"
#include "ToolStartup.h"

int main(int argc, char** argv)
{
    ToolConstants constants;
    constants.tool = ZELTools::DriverInstallationTool;
    constants.summary = "Shows and makes the system settings that machine-vision cameras need.";
    constants.iconResource = QStringLiteral(":/ZEL/AppIcon/DriverTool.ico");
    constants.translators = ToolConstants::LoadAllThenApply;
    constants.raiseRunningCopy = false;  // a second copy just ends
    return ToolStartup::run(argc, argv, constants, [] { return new QMainWidget; });
}
