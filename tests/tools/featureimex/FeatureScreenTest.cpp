// The feature tool's window as it reaches an X server, in English and in Chinese as the user
// sets the language: its camera table takes the window's room down to Import and Export.
#include "FeatureSim.h"
#include "MainWidget.h"
#include "ToolWindowLayout.h"

#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"

#include <gtest/gtest.h>

namespace {

class FeatureScreenTest : public FeatureSimTest
{
protected:
    static void SetUpTestSuite() { dorvtest::registerToolArtwork(); }
};

// The table once kept one height and left a blank band above the buttons.
TEST_F(FeatureScreenTest, CameraTableTakesTheWindowsRoomInEitherLanguage)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageAsTheUserSetsIt(QStringLiteral("DORV_Import_Export_Features_zh_CN.qm"), [&](bool) {
        MainWidget window;
        window.move(60, 40);
        dorvtest::expectTableTakesTheRoom(window, window.table(), {window.importButton(), window.exportButton()});
    });
}

}  // namespace
