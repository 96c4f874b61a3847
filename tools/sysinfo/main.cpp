// DORV_System_Info: facts about the computer, shown and saved to a text file.
#include "SysMainWindow.h"
#include "ToolStartup.h"

int main(int argc, char** argv)
{
    ToolConstants constants;
    constants.tool = ZELTools::SystemInfo;
    constants.summary = "Shows facts about the computer, for a report to support.";
    constants.iconResource = QStringLiteral(":ZEL/AppIcon/SystemInformation.ico");
    constants.translators = ToolConstants::LoadAllThenApply;
    return ToolStartup::run(argc, argv, constants, [] { return new SysMainWindow; });
}
