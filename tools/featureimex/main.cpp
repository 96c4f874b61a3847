// DORV_Import_Export_Features: camera features to and from feature-set files.
#include "CameraToolInit.h"
#include "MainWidget.h"
#include "ToolStartup.h"

int main(int argc, char** argv)
{
    ToolConstants constants;
    constants.tool = ZELTools::ImportExportFeatures;
    constants.summary = "Saves and loads the features of several cameras at once.";
    constants.iconResource = QStringLiteral(":/ZEL/AppIcon/FeatureBag.ico");
    constants.translators = ToolConstants::InstallEachOnLoad;
    constants.dumpFolder = QStringLiteral("/Dump/Import_Export_Features_Dump");
    constants.dumpFilePattern = QStringLiteral("%1/Import_Export_Features_%2.DMP");
    constants.init = [] { return SetCameraSdkLogFolder("FEATUREBAG"); };
    // The window is passed as a function that creates it, not as a finished object: Qt ends the
    // program if a widget is built before the application object exists, and none has been made in
    // this function.
    return ToolStartup::run(argc, argv, constants, [] { return new MainWidget(); });
}
