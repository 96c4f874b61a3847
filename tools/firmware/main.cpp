// DORV_Firmware_Updater: firmware upgrade of several cameras at once.
#include "CameraToolInit.h"
#include "MainWidget.h"
#include "QFunction.h"
#include "ToolStartup.h"

int main(int argc, char** argv)
{
    ToolConstants constants;
    constants.tool = ZELTools::FirmwareUpdater;
    constants.summary = "Loads new firmware into several cameras at once.";
    constants.iconResource = QStringLiteral(":/ZEL/AppIcon/FirmUpdator.ico");
    constants.translators = ToolConstants::InstallEachOnLoad;
    constants.dumpFolder = QStringLiteral("/Dump/Firmware_Updator_Dump");
    constants.dumpFilePattern = QStringLiteral("%1/Firmware_Updator_%2.DMP");
    // The worker's failure texts come from the message service: without it nothing starts.
    constants.init = [] { return QFunction::GetInstance() != nullptr && SetCameraSdkLogFolder("FIRMWAREUP"); };
    const int code = ToolStartup::run(argc, argv, constants, [] { return new MainWidget(); });
    QFunction::ReleaseInstance();
    return code;
}
