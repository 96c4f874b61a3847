// DORV_Import_Export_Features: camera features to and from feature-set files.
#include "MainWidget.h"
#include "ToolStartup.h"

int main(int argc, char** argv)
{
    ToolConstants constants;
    constants.programName = QStringLiteral("DORV_Import_Export_Features");
    constants.iconResource = QStringLiteral(":/ZEL/AppIcon/FeatureBag.ico");
    constants.instanceName = QStringLiteral("Import_Export_Features");
    constants.titles = QStringList{QStringLiteral("导入/导出属性"), QStringLiteral("Import/Export Features")};
    constants.translators = ToolConstants::InstallEachOnLoad;
    constants.cameraTool = true;
    constants.dumpFolder = QStringLiteral("/Dump/Import_Export_Features_Dump");
    constants.dumpFilePattern = QStringLiteral("%1/Import_Export_Features_%2.DMP");
    constants.logTag = QStringLiteral("FEATUREBAG");
    return ToolStartup::run(argc, argv, constants, [] { return new MainWidget(); });
}
