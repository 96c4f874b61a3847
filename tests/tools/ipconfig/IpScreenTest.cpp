// The IP configurator's window as it reaches an X server, in English and in Chinese as the user
// sets the language: the editing column lines up (captions over captions, editors over editors,
// Save's right edge on the editors'), and the camera table takes the window's room.
#include "IpSimFixture.h"
#include "MainWidget.h"
#include "ToolStartup.h"
#include "ToolWindowLayout.h"

#include "JUXCustomContainers.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLabels.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using dorvtest::describe;
using dorvtest::rectInWindow;

const QString kChinese = QStringLiteral("DORV_Ip_Configurator_zh_CN.qm");

class IpScreenTest : public IpSimTest
{
protected:
    static void SetUpTestSuite() { dorvtest::registerToolArtwork(); }
};

// Once the suite's language was Chinese, Save stood 45 pixels left of where it stood in English,
// and the user ID's caption and editor kept a row of their own spacing.
TEST_F(IpScreenTest, SaveAndTheUserIdRowLineUpWithTheEditorsInEitherLanguage)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageAsTheUserSetsIt(kChinese, [&](bool) {
        MainWidget window;
        window.move(60, 40);
        for (const QSize size : {window.size(), window.size() + QSize(240, 180)}) {
            SCOPED_TRACE(size.width());
            ASSERT_TRUE(dorvtest::showAtSize(&window, size));
            const QRect save = rectInWindow(window.saveButton());
            const QRect box = rectInWindow(window.detailBox());
            EXPECT_TRUE(box.contains(save)) << describe(save) << " outside the box " << describe(box);
            for (QWidget* edit : {static_cast<QWidget*>(window.ipEdit()), static_cast<QWidget*>(window.maskEdit()),
                                  static_cast<QWidget*>(window.gatewayEdit()), static_cast<QWidget*>(window.userIdEdit())}) {
                const QRect editor = rectInWindow(edit);
                EXPECT_EQ(save.right(), editor.right()) << "Save " << describe(save) << ", editor " << describe(editor);
                EXPECT_EQ(editor.left(), rectInWindow(window.ipEdit()).left()) << describe(editor);
                EXPECT_GT(save.top(), editor.bottom()) << "Save is not under the editors";
            }
            EXPECT_EQ(rectInWindow(window.userIdCaption()).left(), rectInWindow(window.ipCaption()).left())
                << "the user ID's caption " << describe(rectInWindow(window.userIdCaption())) << ", the address's "
                << describe(rectInWindow(window.ipCaption()));
        }
    });
}

TEST_F(IpScreenTest, CameraTableTakesTheWindowsRoomInEitherLanguage)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageAsTheUserSetsIt(kChinese, [&](bool) {
        MainWidget window;
        window.move(60, 40);
        dorvtest::expectTableTakesTheRoom(window, window.table(), {window.detailBox()});
    });
}

// The camera table's captions, with the sort arrow beside them, read whole in either language.
TEST_F(IpScreenTest, CaptionsAreReadWholeInEitherLanguage)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageWithCamerasListed<MainWidget>(kChinese, 2, [](MainWidget& window) {
        dorvtest::expectTableReadWhole(window.table(), {28, 105, 90, 90, 115, 104, 115, 100, 90});
    });
}

// The window on an 800 x 600 screen: Save and the close button within reach.
TEST_F(IpScreenTest, EveryControlIsWithinReachOnASmallScreen)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::expectEveryControlWithinASmallScreen<MainWidget>(&ToolStartup::fitToScreen);
}

}  // namespace
