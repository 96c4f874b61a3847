#include "HostToolStartup.h"
#include "SysMainWindow.h"

int main(int argc, char** argv)
{
    HostToolSpec spec;
    spec.programName = QStringLiteral("DORV_System_Info");
    spec.iconResource = QStringLiteral(":ZEL/AppIcon/SystemInformation.ico");
    spec.instanceName = QStringLiteral("ZEL_SystemInfo");
    spec.raiseRunningCopy = true;
    return runHostTool(argc, argv, spec, [] { return new SysMainWindow; });
}
