// DORV_Firmware_Updater: firmware upgrade of several cameras at once.
#include "MainWidget.h"
#include "QFunction.h"
#include "ToolStartup.h"

int main(int argc, char** argv)
{
    ToolConstants constants;
    constants.programName = QStringLiteral("DORV_Firmware_Updater");
    constants.iconResource = QStringLiteral(":/ZEL/AppIcon/FirmUpdator.ico");
    constants.instanceName = QStringLiteral("Firmware_Updator");
    constants.titles = QStringList{QStringLiteral("固件升级工具"), QStringLiteral("Firmware Updater")};
    constants.translators = ToolConstants::InstallEachOnLoad;
    constants.cameraTool = true;
    constants.dumpFolder = QStringLiteral("/Dump/Firmware_Updator_Dump");
    constants.dumpFilePattern = QStringLiteral("%1/Firmware_Updator_%2.DMP");
    constants.logTag = QStringLiteral("FIRMWAREUP");
    constants.extraInit = [] { return QFunction::GetInstance() != nullptr; };
    const int code = ToolStartup::run(argc, argv, constants, [] { return new MainWidget(); });
    QFunction::ReleaseInstance();
    return code;
}
