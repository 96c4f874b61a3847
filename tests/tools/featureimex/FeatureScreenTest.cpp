// The feature tool's window as it reaches an X server, in English and in Chinese as the user
// sets the language: its camera table takes the window's room down to Import and Export.
#include "CameraTableKeys.h"
#include "FeatureSim.h"
#include "KeyboardUse.h"
#include "MainWidget.h"
#include "QDevFinder.h"
#include "ToolWindowLayout.h"

#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableWidgetItem>

#include <gtest/gtest.h>

namespace {

class FeatureScreenTest : public FeatureSimTest
{
protected:
    static void SetUpTestSuite() { dorvtest::registerToolArtwork(); }

    // The window on screen with its three cameras listed, the listing over, and active.
    static ::testing::AssertionResult showActive(MainWidget& window)
    {
        return dorvtest::showActiveWithCameras(window, QPoint(60, 40), 3,
                                               [&] { return !window.finder()->isRefreshing(); });
    }
};

// A listing that finds no camera says so over the empty table, and what to check, in either
// language as the user sets it.
TEST_F(FeatureScreenTest, AnEmptyListingSaysWhatToCheck)
{
    DORV_REQUIRE_SCREEN();
    const char* const serials[] = {"SIMGC2010C001", "SIMGM1310M002", "SIMUC2010C003"};
    dorvtest::inEitherLanguageAsTheUserSetsIt(QStringLiteral("DORV_Import_Export_Features_zh_CN.qm"), [&](bool chinese) {
        MainWidget window;
        ASSERT_TRUE(showActive(window));
        dorvtest::expectNoCameraNoticeFollowsTheCameras(
            window,
            [&] {
                for (const char* serial : serials)
                    ASSERT_EQ(WOXSIM_PullCable(serial), 0) << serial;
            },
            [&] {
                for (const char* serial : serials)
                    ASSERT_EQ(WOXSIM_PlugCable(serial), 0) << serial;
            },
            chinese ? QStringLiteral("未找到相机。请检查相机是否已通电并连接到本计算机，然后点击“刷新”(F5)。")
                    : QStringLiteral("No camera found. Check that the camera is powered and connected to this "
                                     "computer, then press Refresh (F5)."));
        window.close();
    });
}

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

// The captions were once sized for a sort arrow as wide as the header is high: in English the
// table scrolled sideways and "Operation Status" was cut at its edge. With the cameras listed,
// everything the table holds is read whole without scrolling.
TEST_F(FeatureScreenTest, CaptionsAreReadWholeAndTheTableDoesNotScrollSidewaysInEitherLanguage)
{
    DORV_REQUIRE_SCREEN();
    const QString chinese = QStringLiteral("DORV_Import_Export_Features_zh_CN.qm");
    dorvtest::inEitherLanguageWithCamerasListed<MainWidget>(chinese, 3, [](MainWidget& window) {
        QTableWidget* table = window.table();
        dorvtest::expectTableReadWhole(table, window.header(), {28, 120, 100, 100, 120, 130, 110});
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0)
            << "the table scrolls sideways: " << dorvtest::columnWidths(table);
        // Each camera's values drawn whole, none shortened for its column.
        dorvtest::PaintRecorder cells(table->viewport()->size());
        table->viewport()->render(&cells);
        QStringList drawn;
        for (const auto& run : cells.runs())
            drawn << run.text.trimmed();
        for (int r = 0; r < window.CountRowsWithCheckBox(); ++r) {
            for (int c = 1; c < table->columnCount(); ++c) {
                const QTableWidgetItem* item = table->item(r, c);
                if (item && !item->text().isEmpty()) {
                    EXPECT_TRUE(drawn.contains(item->text())) << item->text().toStdString() << " not drawn whole";
                }
            }
        }
    });
}

// The keyboard starts in the camera table, where the user sees it (the row framed), not on
// Refresh unseen; with a camera checked by Space, Tab goes on to Import, Export and round by
// Refresh and the table's header, and Shift+Tab back the same way.
TEST_F(FeatureScreenTest, TheKeyboardStartsInTheTableAndTabGoesOnToTheButtons)
{
    DORV_REQUIRE_SCREEN();
    MainWidget window;
    ASSERT_TRUE(showActive(window));
    QWidget* table = window.table();
    ASSERT_EQ(QApplication::focusWidget(), table) << dorvtest::focusName(QApplication::focusWidget());
    dorvtest::type(Qt::Key_Space);
    ASSERT_EQ(window.CountCheckedRows(), 1);

    dorvtest::expectTabRound(
        {table, window.importButton(), window.exportButton(), window.refreshButton(), window.header(), table});
    window.close();
}

// Every camera checked, and the cameras sorted, without the mouse (see CameraTableKeys.h).
TEST_F(FeatureScreenTest, TheTablesHeaderFromTheKeyboard)
{
    DORV_REQUIRE_SCREEN();
    MainWidget window;
    ASSERT_TRUE(showActive(window));
    dorvtest::expectTheHeaderFromTheKeyboard(window);
    window.close();
}

}  // namespace
