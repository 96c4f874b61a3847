#include "HostToolStartup.h"
#include "QMainWidget.h"

int main(int argc, char** argv)
{
    HostToolConstants tool;
    tool.programName = QStringLiteral("DORV_Driver_Installation_Tool");
    tool.iconResource = QStringLiteral(":/ZEL/AppIcon/DriverTool.ico");
    tool.instanceName = QStringLiteral("Driver_Install");
    tool.raiseRunningCopy = false;  // a second copy just ends
    return runHostTool(argc, argv, tool, [] { return new QMainWidget; });
}
