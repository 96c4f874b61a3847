#include "HostToolStartup.h"
#include "QMainWidget.h"

int main(int argc, char** argv)
{
    HostToolSpec spec;
    spec.programName = QStringLiteral("DORV_Driver_Installation_Tool");
    spec.iconResource = QStringLiteral(":/ZEL/AppIcon/DriverTool.ico");
    spec.instanceName = QStringLiteral("Driver_Install");
    spec.raiseRunningCopy = false;  // a second copy just ends
    return runHostTool(argc, argv, spec, [] { return new QMainWidget; });
}
