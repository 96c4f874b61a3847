#include "HostToolStartup.h"
#include "QMainWidget.h"

int main(int argc, char** argv)
{
    HostToolSpec spec;
    spec.programName = QStringLiteral("DORV_Network_Adapter_Configuration");
    spec.iconResource = QStringLiteral(":ZEL/AppIcon/NetWork.ico");
    spec.instanceName = QStringLiteral("NetworkAdapterConfig");
    spec.raiseRunningCopy = true;
    return runHostTool(argc, argv, spec, [] { return new QMainWidget(nullptr, Qt::WindowFlags()); });
}
