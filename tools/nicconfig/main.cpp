#include "HostToolStartup.h"
#include "QMainWidget.h"

int main(int argc, char** argv)
{
    HostToolConstants tool;
    tool.programName = QStringLiteral("DORV_Network_Adapter_Configuration");
    tool.iconResource = QStringLiteral(":ZEL/AppIcon/NetWork.ico");
    tool.instanceName = QStringLiteral("NetworkAdapterConfig");
    tool.raiseRunningCopy = true;
    return runHostTool(argc, argv, tool, [] { return new QMainWidget(nullptr, Qt::WindowFlags()); });
}
