// The firmware updater's window as it reaches an X server: the package row reads as a caption,
// a gap, then the path field, a line as high as the Upgrade button; its folder button looks
// usable only when it is; the camera table takes the window's room in either language.
#include "CameraTableKeys.h"
#include "FirmwareSim.h"
#include "KeyboardUse.h"
#include "MainWidget.h"
#include "QuestionKeys.h"

#include "JUXCustomBrowserBtn.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLabels.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"
#include "JUXCustomTestResponder.h"
#include "QDevFinder.h"
#include "ZELInterface.h"
#include "ScreenTest.h"
#include "ToolStartup.h"
#include "ToolWindowLayout.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTableWidgetItem>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

class FirmwareScreenTest : public FirmwareSimTest
{
protected:
    static void SetUpTestSuite() { dorvtest::registerToolArtwork(); }

    // The window on screen with its three cameras listed, the listing over, and active.
    static ::testing::AssertionResult showActive(MainWidget& window)
    {
        return dorvtest::showActiveWithCameras(window, QPoint(100, 100), 3,
                                               [&] { return !window.finder()->isRefreshing(); });
    }
};

// The pixels of `image` for which `hit` holds.
int countPixels(const QImage& image, const std::function<bool(const QColor&)>& hit)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += hit(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// Columns of `image` holding a pixel darker than `limit` in any channel.
QVector<bool> inkedColumns(const QImage& image, int limit)
{
    QVector<bool> inked(image.width(), false);
    for (int x = 0; x < image.width(); ++x)
        inked[x] = countPixels(image.copy(x, 0, 1, image.height()), [&](const QColor& c) {
                       return c.red() < limit || c.green() < limit || c.blue() < limit;
                   }) > 0;
    return inked;
}

TEST_F(FirmwareScreenTest, PackageCaptionStandsApartFromItsPathField)
{
    DORV_REQUIRE_SCREEN();
    MainWidget window;
    window.move(100, 100);
    ASSERT_TRUE(dorvtest::showOnScreen(&window));
    QWidget* caption = window.packageCaption();
    QWidget* chooser = window.packageChooser();
    ASSERT_TRUE(caption && chooser);

    // From the caption's left edge to a little into the path field, on the caption's middle
    // rows: the caption's text, a blank gap, then the field's border.
    const QPoint from = caption->mapToGlobal(QPoint(0, caption->height() / 2 - 4));
    const int right = chooser->mapToGlobal(QPoint(12, 0)).x();
    const QRect band(from, QSize(right - from.x(), 8));
    QVector<bool> inked;
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        QApplication::processEvents();
        inked = inkedColumns(dorvtest::grabScreen(band), 235);
        return inked.count(true) > 10;
    }, 5000)) << "the row was not drawn";
    const int fieldLeft = chooser->mapToGlobal(QPoint(0, 0)).x() - from.x();
    int textEnd = -1;
    for (int x = 0; x < fieldLeft && x < inked.size(); ++x)
        if (inked[x])
            textEnd = x;
    int fieldStart = -1;
    for (int x = std::max(textEnd + 1, 0); x < inked.size() && fieldStart < 0; ++x)
        if (inked[x])
            fieldStart = x;
    ASSERT_GE(textEnd, 0) << "no caption text on screen";
    ASSERT_GT(fieldStart, textEnd) << "no path field on screen";
    EXPECT_GE(fieldStart - textEnd - 1, 5) << "blank columns between the caption and its field";

    EXPECT_LE(chooser->height(), window.upgradeButton()->height() + 4);
    window.close();
}

// The whole upgrade from the keyboard alone: Tab reaches the table, Space checks a camera, Tab
// goes on out of the table to the folder button and Upgrade, Space presses each.
TEST_F(FirmwareScreenTest, UpgradeFromTheKeyboardAlone)
{
    DORV_REQUIRE_SCREEN();
    JUXCustomTestResponder responder;  // answers the box at the end
    const QString pkg = package("mono.dav", {{kMonoBoard, "DV-GM1310M", image(kMonoBoard, "V1.3.7")},
                                             {kColourBoard, "DV-GC2010C", image(kColourBoard, "V1.4.7")}});
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return pkg; });
    MainWidget window;
    ASSERT_TRUE(showActive(window));
    const auto focus = [] { return QApplication::focusWidget(); };
    // Tab takes the focus from `from` on to the next widget that takes it.
    const auto tabFrom = [&](QWidget* from) {
        QTest::keyClick(from, Qt::Key_Tab);
        QApplication::processEvents();
        return focus();
    };

    QWidget* table = window.table();
    for (int i = 0; i < 6 && focus() != table; ++i)
        tabFrom(focus() ? focus() : &window);
    ASSERT_EQ(focus(), table) << "Tab never reached the camera table";
    QTest::keyClick(table, Qt::Key_Space);
    ASSERT_EQ(window.CountCheckedRows(), 1);
    int checked = -1;
    for (int r = 0; r < window.CountRowsWithCheckBox(); ++r)
        if (window.table()->cellCheckState(r, 0) == Qt::Checked)
            checked = r;
    ASSERT_GE(checked, 0);

    QWidget* folder = window.packageChooser()->GetOpenBtn();
    QWidget* at = tabFrom(table);
    EXPECT_NE(at, table) << "Tab stays in the camera table";
    for (int i = 0; i < 3 && at != folder && at != table; ++i)
        at = tabFrom(at);
    ASSERT_EQ(at, folder) << "Tab does not lead from the table to the folder button";
    QTest::keyClick(folder, Qt::Key_Space);
    ASSERT_EQ(window.packageChooser()->text(), pkg);
    ASSERT_EQ(tabFrom(folder), window.upgradeButton());
    QTest::keyClick(window.upgradeButton(), Qt::Key_Space);
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        return window.runningCount() == 0 && window.table()->item(checked, 7)->text() == QStringLiteral("Upgraded.");
    }, 20000)) << window.table()->item(checked, 7)->text().toStdString();
    ZELInterface::setFileDialogHook(nullptr);
    window.close();
}

// The package chooser's folder button can be pressed only with a camera checked; until then it
// is greyed out like the Upgrade button beside it, not the yellow folder that invites a click.
TEST_F(FirmwareScreenTest, PackageChooserLooksUsableOnlyWithACameraChecked)
{
    DORV_REQUIRE_SCREEN();
    MainWidget window;
    window.move(100, 100);
    ASSERT_TRUE(dorvtest::showOnScreen(&window));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return window.CountRowsWithCheckBox() == 3; }, 10000));
    QWidget* folder = window.packageChooser()->GetOpenBtn();
    ASSERT_FALSE(folder->isEnabled());
    const auto vividOnScreen = [&] {
        QApplication::processEvents();
        // The folder's yellow.
        return countPixels(dorvtest::grabWidgetArea(folder), [](const QColor& c) { return c.hsvSaturation() > 120; });
    };
    // Drawn at all: the button's area is not the window's plain white.
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        QApplication::processEvents();
        return countPixels(dorvtest::grabWidgetArea(folder), [](const QColor& c) { return c.value() < 230; }) > 0;
    }, 5000)) << "the folder button was not drawn";
    EXPECT_EQ(vividOnScreen(), 0) << "the folder looks ready to click with no camera checked";

    window.table()->userToggled(0, 0);
    ASSERT_TRUE(folder->isEnabled());
    EXPECT_TRUE(dorvtest::waitUntil([&] { return vividOnScreen() > 20; }, 5000))
        << "the folder is not shown in colour once a camera is checked";
    window.close();
}

// The kit's focus blue, as the screen shows it.
bool isFocusBlue(const QColor& c)
{
    return std::abs(c.red() - 0x2C) < 40 && std::abs(c.green() - 0x88) < 40 && std::abs(c.blue() - 0xE5) < 40;
}

// A keyboard user sees where the focus is: Tab onto the folder button (a picture) or onto
// Refresh (a text whose style draws no border) rings it in the kit's focus blue, as the
// Upgrade button is ringed; leaving it takes the ring away.
TEST_F(FirmwareScreenTest, ButtonsShowTheKeyboardFocus)
{
    DORV_REQUIRE_SCREEN();
    struct Case {
        const char* name;
        std::function<QWidget*(MainWidget&)> button;
    };
    const Case cases[] = {
        {"the package chooser's folder", [](MainWidget& w) -> QWidget* { return w.packageChooser()->GetOpenBtn(); }},
        {"Refresh", [](MainWidget& w) -> QWidget* { return w.refreshButton(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWidget window;
        ASSERT_TRUE(showActive(window));
        window.table()->userToggled(0, 0);  // the chooser takes the focus only when enabled
        QWidget* button = c.button(window);
        ASSERT_TRUE(button->isEnabled());
        // On the button's edge only: Refresh's own text is nearly the same blue.
        const auto focusBlue = [&] {
            QApplication::processEvents();
            const QImage drawn = dorvtest::grabWidgetArea(button);
            const QRect inside = drawn.rect().adjusted(3, 3, -3, -3);
            int count = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    count += !inside.contains(x, y) && isFocusBlue(drawn.pixelColor(x, y)) ? 1 : 0;
            return count;
        };
        // Drawn, without a ring, while the table has the focus.
        window.table()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            QApplication::processEvents();
            return countPixels(dorvtest::grabWidgetArea(button), [](const QColor& c) { return c.value() < 230; }) > 20;
        }, 5000)) << "the button was not drawn";
        EXPECT_EQ(focusBlue(), 0);

        for (int i = 0; i < 8 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button) << "Tab does not reach the button";
        // The ring goes round the button: blue on its left and right edges and along the top.
        EXPECT_TRUE(dorvtest::waitUntil([&] { return focusBlue() >= button->width() + button->height(); }, 5000))
            << "no focus ring: " << focusBlue() << " blue pixels";

        QTest::keyClick(button, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), button);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return focusBlue() == 0; }, 5000)) << "the ring stays after the focus left";
        window.close();
    }
}

// After Tab into the camera table the keyboard's row is framed in the focus blue, and Space
// checks that row's camera whichever of its cells the arrow keys left current; the frame
// follows the row and goes when the focus leaves the table.
TEST_F(FirmwareScreenTest, TheKeyboardsRowIsFramedAndSpaceChecksItFromAnyColumn)
{
    DORV_REQUIRE_SCREEN();
    MainWidget window;
    ASSERT_TRUE(showActive(window));
    JUXCustomTableWidget* table = window.table();
    const auto focus = [] { return QApplication::focusWidget(); };
    for (int i = 0; i < 8 && focus() != table; ++i)
        QTest::keyClick(focus() ? focus() : &window, Qt::Key_Tab);
    ASSERT_EQ(focus(), table) << "Tab never reached the camera table";

    // The blue of a row's band right of the check column (a checked box is blue too).
    const auto rowBlue = [&](int row) {
        QApplication::processEvents();
        const QRect first = table->visualRect(table->model()->index(row, 1));
        const QRect band(first.left(), first.top(), table->viewport()->width() - first.left(), first.height());
        return countPixels(dorvtest::grabScreen(QRect(table->viewport()->mapToGlobal(band.topLeft()), band.size())),
                           isFocusBlue);
    };
    // The frame's top and bottom edges run along the band.
    const auto framed = [&](int row) { return rowBlue(row) >= table->viewport()->width() / 2; };

    struct Step {
        const char* name;
        QVector<Qt::Key> keys;  // before Space
        int row;  // the row checked
    };
    const Step steps[] = {
        {"down a row, over to the serial number", {Qt::Key_Down, Qt::Key_Right, Qt::Key_Right}, 1},
        {"down again, to the last column", {Qt::Key_Down, Qt::Key_End}, 2},
        {"back up to the first row", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Left}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (Qt::Key key : s.keys)
            QTest::keyClick(table, key);
        ASSERT_EQ(table->currentRow(), s.row);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return framed(s.row); }, 5000))
            << "the keyboard's row is not framed: " << rowBlue(s.row) << " blue pixels";
        for (int other = 0; other < 3; ++other) {
            if (other != s.row) {
                EXPECT_EQ(rowBlue(other), 0) << "row " << other << " is framed too";
            }
        }
        const Qt::CheckState before = table->cellCheckState(s.row, 0);
        QTest::keyClick(table, Qt::Key_Space);
        EXPECT_NE(table->cellCheckState(s.row, 0), before) << "Space left the row as it was";
    }
    EXPECT_EQ(window.CountCheckedRows(), 3);

    QTest::keyClick(table, Qt::Key_Tab);
    ASSERT_NE(focus(), table);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return rowBlue(0) == 0; }, 5000)) << "the frame stays without the focus";
    window.close();
}

// A reason longer than the table is wide is scrolled to from its start: the user reads
// "Failed to load ...", not the middle of the sentence with the start cut off at the left.
TEST_F(FirmwareScreenTest, AReasonWiderThanTheTableIsShownFromItsStart)
{
    DORV_REQUIRE_SCREEN();
    JUXCustomTestResponder responder;  // the closing box answers itself
    MainWidget window;
    window.move(100, 100);
    ASSERT_TRUE(dorvtest::showOnScreen(&window));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return window.CountRowsWithCheckBox() == 3; }, 10000));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !window.finder()->isRefreshing(); }, 10000));
    JUXCustomTableWidget* table = window.table();
    int colour = -1;
    for (int r = 0; r < table->rowCount() && colour < 0; ++r)
        if (table->item(r, 1) && table->item(r, 1)->text() == QStringLiteral("DV-GC2010C"))
            colour = r;
    ASSERT_GE(colour, 0);
    table->userToggled(colour, 0);
    // A bare image for the mono board, not a package: the colour camera refuses it as built for
    // another board, the longest reason the updater gives.
    const QString bare = tempPath("mono-image.dav");
    QFile file(bare);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(image(kMonoBoard, "V1.3.1"));
    file.close();
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return bare; });
    window.OnBtnOpen();
    ZELInterface::setFileDialogHook(nullptr);
    window.upgradeButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        return window.runningCount() == 0 &&
               table->item(colour, 7)->text().startsWith(QStringLiteral("Failed to load upgrade file."));
    }, 15000));

    // The row says what to do about the file, not only the SDK's "Version error" about drivers.
    EXPECT_TRUE(table->item(colour, 7)->text().endsWith(
        QStringLiteral("The upgrade file is made for another camera model: choose the one made for DV-GC2010C.")))
        << table->item(colour, 7)->text().toStdString();
    const QModelIndex result = table->model()->index(colour, 7);
    const int view = table->viewport()->width();
    ASSERT_GT(table->visualRect(result).width(), view) << "the reason fits: nothing to scroll";
    // Its first word at the view's left edge, and drawn there in the failure's red.
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        QApplication::processEvents();
        const QRect cell = table->visualRect(result);
        return cell.left() >= 0 && cell.left() < view / 2;
    }, 5000)) << "the reason's start is scrolled out of view, its cell at " << table->visualRect(result).left();
    const auto redAtTheStart = [&] {
        QApplication::processEvents();
        const QRect cell = table->visualRect(result);
        const QImage shown = dorvtest::grabWidgetArea(table->viewport()).copy(cell.left(), cell.top(), 40, cell.height());
        return countPixels(shown, [](const QColor& c) { return c.red() > 180 && c.green() < 100 && c.blue() < 100; });
    };
    EXPECT_TRUE(dorvtest::waitUntil([&] { return redAtTheStart() > 10; }, 5000))
        << "no red text at the start of the result cell";
    window.close();
}

// The table once kept one height and left a blank band above the package row.
TEST_F(FirmwareScreenTest, CameraTableTakesTheWindowsRoomInEitherLanguage)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageAsTheUserSetsIt(QStringLiteral("DORV_Firmware_Updater_zh_CN.qm"), [&](bool) {
        MainWidget window;
        window.move(60, 40);
        dorvtest::expectTableTakesTheRoom(
            window, window.table(), {window.packageCaption(), window.packageChooser(), window.upgradeButton()});
    });
}

// The camera table's captions, with the sort arrow beside them, read whole in either language.
TEST_F(FirmwareScreenTest, CaptionsAreReadWholeInEitherLanguage)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageWithCamerasListed<MainWidget>(QStringLiteral("DORV_Firmware_Updater_zh_CN.qm"), 3, [](MainWidget& window) {
        dorvtest::expectTableReadWhole(window.table(), window.header(), {28, 105, 90, 90, 115, 104, 150, 100});
    });
}

// The window on an 800 x 600 screen: Upgrade, the folder button and the close button within reach.
TEST_F(FirmwareScreenTest, EveryControlIsWithinReachOnASmallScreen)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::expectEveryControlWithinASmallScreen<MainWidget>(&ToolStartup::fitToScreen);
}

// The table's columns once outgrew it at rest: the captions and the cameras' serial numbers and
// MAC addresses are wider than the usual widths, and "Update Status", the column the upgrade
// reports in, lay beyond the right edge. Where the columns can fit (in Chinese), they do: the
// columns that hold less than their usual width (Status, Firmware Version) give up the
// difference, and "Update Status" is shown whole at its usual width without scrolling. In
// English our captions and texts need more than the window's width: the table then scrolls,
// and the column comes into view when the upgrade writes into it (the tests above).
TEST_F(FirmwareScreenTest, UpdateStatusIsInViewWhereTheColumnsCanFit)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageWithCamerasListed<MainWidget>(QStringLiteral("DORV_Firmware_Updater_zh_CN.qm"), 3, [](MainWidget& window) {
        if (ZELInterface::language() != QLatin1String("Zh_cn"))
            return;  // the columns cannot fit: see above
        JUXCustomTableWidget* table = window.table();
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            QApplication::processEvents();
            return table->horizontalScrollBar()->maximum() == 0;
        }, 5000)) << "the table scrolls sideways: " << dorvtest::columnWidths(table);
        const int result = 7;
        const QRect caption(window.header()->sectionViewportPosition(result), 0, window.header()->sectionSize(result),
                            window.header()->height());
        EXPECT_TRUE(window.header()->viewport()->rect().contains(caption))
            << dorvtest::describe(caption) << " beyond the view: " << dorvtest::columnWidths(table);
        EXPECT_GE(table->columnWidth(result), 100) << dorvtest::columnWidths(table);
        EXPECT_LT(table->columnWidth(6), 150) << "Firmware Version kept room it does not use: "
                                              << dorvtest::columnWidths(table);
    });
}

// The keyboard starts in the camera table, where the user sees it (the row framed), not on
// Refresh unseen; with a camera checked by Space, Tab goes on to the package's path (read-only,
// its cursor shows a path longer than the field), its folder button, Upgrade and round by
// Refresh and the table's header, and Shift+Tab back the same way.
TEST_F(FirmwareScreenTest, TheKeyboardStartsInTheTableAndTabGoesOnToThePackageAndUpgrade)
{
    DORV_REQUIRE_SCREEN();
    MainWidget window;
    ASSERT_TRUE(showActive(window));
    QWidget* table = window.table();
    ASSERT_EQ(QApplication::focusWidget(), table) << dorvtest::focusName(QApplication::focusWidget());
    dorvtest::type(Qt::Key_Space);
    ASSERT_EQ(window.CountCheckedRows(), 1);

    dorvtest::expectTabRound({table, window.packageChooser()->lineEdit(), window.packageChooser()->GetOpenBtn(),
                              window.upgradeButton(), window.refreshButton(), window.header(), table});
    window.close();
}

// Closing while a camera receives its firmware can leave it unable to start, so the question
// asked then opens on No: Enter and Escape keep the window and its upgrade; only moving to Yes
// closes it.
TEST_F(FirmwareScreenTest, EnterOnTheCloseQuestionKeepsFollowingTheUpgrade)
{
    DORV_REQUIRE_SCREEN();
    struct Case {
        const char* name;
        QVector<Qt::Key> keys;
        bool closes;
    };
    const Case cases[] = {
        {"Enter", {Qt::Key_Return}, false},
        {"Escape", {Qt::Key_Escape}, false},
        {"Shift+Tab to Yes, Enter", {Qt::Key_Backtab, Qt::Key_Return}, true},
    };
    const QString pkg = package("mono.dav", {{kMonoBoard, "DV-GM1310M", image(kMonoBoard, "V1.3.8")}});
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return pkg; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WOXSIM_Reset();
        WOXSIM_StallUpgradeAt(30);  // the upgrade goes on until the window closes
        auto window = std::make_unique<MainWidget>();
        ASSERT_TRUE(showActive(*window));
        int mono = -1;
        for (int r = 0; r < window->CountRowsWithCheckBox(); ++r)
            if (window->table()->item(r, 1)->text() == QStringLiteral("DV-GM1310M"))
                mono = r;
        ASSERT_GE(mono, 0);
        window->table()->userToggled(mono, 0);
        window->OnBtnOpen();
        window->upgradeButton()->click();
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            return window->runningCount() > 0 && window->table()->progressBarValue(mono, 7) == 10 + 30 * 90 / 100;
        }, 10000));
        window->upgradeButton()->setFocus(Qt::TabFocusReason);  // Cancel, where the user was

        auto question = std::make_unique<dorvtest::QuestionKeys>(c.keys);
        const bool closed = window->close();  // returns once the question is answered
        ASSERT_TRUE(question->asked()) << "the question never came up with the keyboard focus";
        EXPECT_TRUE(question->suggestedNo()) << "the question does not open on No";
        question.reset();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(window->isVisible(), !c.closes);
        if (!c.closes) {
            EXPECT_GT(window->runningCount(), 0) << "the upgrade is no longer followed";
            JUXCustomTestResponder responder;  // answers the box at the end
            window->CancelUpgrade();
            ASSERT_TRUE(dorvtest::waitUntil([&] { return window->runningCount() == 0; }, 10000));
        }
        window.reset();
    }
    ZELInterface::setFileDialogHook(nullptr);
}

// Every camera checked, and the cameras sorted, without the mouse (see CameraTableKeys.h).
TEST_F(FirmwareScreenTest, TheTablesHeaderFromTheKeyboard)
{
    DORV_REQUIRE_SCREEN();
    MainWidget window;
    ASSERT_TRUE(showActive(window));
    dorvtest::expectTheHeaderFromTheKeyboard(window);
    window.close();
}

}  // namespace
