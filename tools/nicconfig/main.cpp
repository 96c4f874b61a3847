// DORV_Network_Adapter_Configuration: jumbo frames and ring buffers of the host's adapters.
#include "QMainWidget.h"
#include "ToolStartup.h"

// Describes the tool in a ToolConstants, then hands control to ToolStartup::run, whose result is
// the exit code.
int main(int argc, char** argv)
{
    ToolConstants constants;
    constants.tool = ZELTools::NetworkAdapterConfiguration;
    constants.summary = "Sets jumbo frames and ring buffers of the computer's network adapters.";
    constants.iconResource = QStringLiteral(":ZEL/AppIcon/NetWork.ico");
    constants.translators = ToolConstants::LoadAllThenApply;
    // Passed as a lambda, not a finished window, because Qt allows no widget to be constructed
    // before the QApplication exists.
    return ToolStartup::run(argc, argv, constants, [] { return new QMainWidget(nullptr, Qt::WindowFlags()); });
}
