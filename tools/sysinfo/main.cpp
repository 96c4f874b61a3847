#include "HostToolStartup.h"
#include "SysMainWindow.h"

int main(int argc, char** argv)
{
    HostToolConstants tool;
    tool.programName = QStringLiteral("DORV_System_Info");
    tool.iconResource = QStringLiteral(":ZEL/AppIcon/SystemInformation.ico");
    tool.instanceName = QStringLiteral("ZEL_SystemInfo");
    tool.raiseRunningCopy = true;
    return runHostTool(argc, argv, tool, [] { return new SysMainWindow; });
}
