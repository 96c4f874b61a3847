// The IP configurator's window as it reaches an X server, in English and in Chinese as the user
// sets the language: the editing column lines up (captions over captions, editors over editors,
// Save's right edge on the editors'), and the camera table takes the window's room.
#include "CameraTableKeys.h"
#include "IpSimFixture.h"
#include "KeyboardUse.h"
#include "MainWidget.h"
#include "QSaveThread.h"
#include "QuestionKeys.h"
#include "TextFit.h"
#include "ToolStartup.h"
#include "ToolWindowLayout.h"

#include "JUXCustomButtons.h"
#include "JUXCustomContainers.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLabels.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"
#include "QDevFinder.h"

#include <QApplication>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using dorvtest::describe;
using dorvtest::rectInWindow;

const QString kChinese = QStringLiteral("DORV_Ip_Configurator_zh_CN.qm");

class IpScreenTest : public IpSimTest
{
protected:
    static void SetUpTestSuite() { dorvtest::registerToolArtwork(); }

    // The window on screen with its `cameras` listed, the listing over, and active.
    static ::testing::AssertionResult showActive(MainWidget& window, int cameras)
    {
        return dorvtest::showActiveWithCameras(window, QPoint(60, 40), cameras,
                                               [&] { return window.refreshButton()->isEnabled(); });
    }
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
        dorvtest::expectTableReadWhole(window.table(), window.header(), {28, 105, 90, 90, 115, 104, 115, 100, 90});
    });
}

// The detail box is headed by the camera's name and serial number; a camera nobody named by its
// model instead, never by "(serial)" with nothing before it. The title is drawn whole.
TEST_F(IpScreenTest, DetailBoxIsHeadedByTheCamerasNameOrElseItsModel)
{
    DORV_REQUIRE_SCREEN();
    useCameraSet("[Adapter]\nIp=192.168.10.1\nMask=255.255.255.0\n[Cameras]\nCount=3\n"
                 "[Camera1]\nModel=GigEMono\nSerial=SIMIP1\nIp=192.168.10.101\nUserID=Line 3 left\n"
                 "[Camera2]\nModel=GigEMono\nSerial=SIMIP2\nIp=192.168.10.102\n"
                 "[Camera3]\nModel=GigEColor\nSerial=SIMIP3\nIp=192.168.10.103\nUserID=\"   \"\n");
    MainWidget window;
    ASSERT_TRUE(showActive(window, 3));
    const struct {
        const char* serial;
        const char* title;
    } cases[] = {
        {"SIMIP2", "DV-GM1310M(SIMIP2)"},
        {"SIMIP1", "Line 3 left(SIMIP1)"},
        {"SIMIP3", nullptr},  // a name of blanks is no name: the model's, as read in column 1
    };
    QTableWidget* table = window.table();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        int row = -1;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 3) && table->item(r, 3)->text() == QLatin1String(c.serial))
                row = r;
        ASSERT_GE(row, 0);
        const QString title = c.title ? QString::fromLatin1(c.title)
                                      : table->item(row, 1)->text() + QStringLiteral("(") + c.serial + QStringLiteral(")");
        ASSERT_FALSE(title.startsWith(QLatin1Char('(')));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 3)).center());
        ASSERT_TRUE(dorvtest::waitUntil([&] { return window.detailValue(2) == QLatin1String(c.serial); }, 5000))
            << "the click did not bring up the camera's details";
        EXPECT_EQ(window.detailBox()->title(), title);

        dorvtest::PaintRecorder drawn(window.detailBox()->size());
        window.detailBox()->render(&drawn);
        bool whole = false;
        for (const dorvtest::PaintRecorder::Text& run : drawn.runs())
            whole = whole || (run.text == title && run.left >= 0 && run.left + run.width <= window.detailBox()->width());
        EXPECT_TRUE(whole) << "the title is not drawn whole in the box";
    }
    window.close();
}

// A camera another program has open can be selected, and nothing of it changed: the window says
// why and what to do, whole, beside the greyed editors, in either language; once the camera is
// closed there, Refresh gives it back to the user.
TEST_F(IpScreenTest, ACameraInUseSaysWhyNothingCanBeChanged)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageAsTheUserSetsIt(kChinese, [&](bool chinese) {
        useCameraSet("[Adapter]\nIp=192.168.10.1\nMask=255.255.255.0\n[Cameras]\nCount=2\n"
                     "[Camera1]\nModel=GigEMono\nSerial=SIMIP1\nIp=192.168.10.101\n"
                     "[Camera2]\nModel=GigEMono\nSerial=SIMIP2\nIp=192.168.10.102\nInUse=true\n");
        MainWidget window;
        ASSERT_TRUE(showActive(window, 2));
        QTableWidget* table = window.table();
        int row = -1;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 3) && table->item(r, 3)->text() == QLatin1String("SIMIP2"))
                row = r;
        ASSERT_GE(row, 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 3)).center());
        ASSERT_TRUE(dorvtest::waitUntil([&] { return window.detailValue(2) == QLatin1String("SIMIP2"); }, 5000));

        QLabel* reason = window.problemLabel();
        EXPECT_FALSE(window.saveButton()->isEnabled());
        EXPECT_EQ(reason->text(), chinese ? QStringLiteral("相机正被其他程序使用：请在该程序中关闭相机，然后点击“刷新”。")
                                          : QStringLiteral("In use by another program: close the camera there, then "
                                                           "press Refresh."));
        ASSERT_TRUE(reason->isVisible());
        window.detailBox()->layout()->activate();
        EXPECT_GE(reason->height(), reason->heightForWidth(reason->width())) << "a line of the reason is cut off";
        const QRect shown = rectInWindow(reason);
        EXPECT_TRUE(rectInWindow(window.detailBox()).contains(shown)) << describe(shown);
        for (QWidget* other : {static_cast<QWidget*>(window.saveButton()), static_cast<QWidget*>(window.gatewayEdit()),
                               static_cast<QWidget*>(window.userIdEdit())})
            EXPECT_FALSE(shown.intersects(rectInWindow(other))) << describe(shown) << " covers " << describe(rectInWindow(other));

        ASSERT_EQ(WOXSIM_SetInUseElsewhere("SIMIP2", false), 0);
        window.refreshButton()->click();
        EXPECT_TRUE(dorvtest::waitUntil([&] { return window.saveButton()->isEnabled(); }, 10000))
            << "the camera closed elsewhere is still greyed: " << reason->text().toStdString();
        EXPECT_TRUE(reason->text().isEmpty()) << reason->text().toStdString();
        EXPECT_TRUE(window.userIdEdit()->isEnabled());
        window.close();
    });
}

// With no camera listed there is nothing to edit: Save stood enabled and did nothing when
// pressed, and the editors took an address for no camera.
TEST_F(IpScreenTest, WithoutACameraNothingOffersToBeEditedOrSaved)
{
    DORV_REQUIRE_SCREEN();
    useCameraSet("[Adapter]\nIp=192.168.10.1\nMask=255.255.255.0\n[Cameras]\nCount=0\n");
    MainWidget window;
    ASSERT_TRUE(showActive(window, 0));
    EXPECT_EQ(window.detailRow(), -1);
    for (QWidget* w : {static_cast<QWidget*>(window.saveButton()), static_cast<QWidget*>(window.ipEdit()),
                       static_cast<QWidget*>(window.maskEdit()), static_cast<QWidget*>(window.gatewayEdit()),
                       static_cast<QWidget*>(window.userIdEdit()), static_cast<QWidget*>(window.staticRadio()),
                       static_cast<QWidget*>(window.batchButton())})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className() << " " << w->property("text").toString().toStdString();
    EXPECT_TRUE(window.refreshButton()->isEnabled()) << "the way to look for cameras again";
    window.close();
}

// A listing that finds no camera says so over the empty table, and what to check, in either
// language; an empty table alone left the user guessing whether the tool was still looking.
TEST_F(IpScreenTest, AnEmptyListingSaysWhatToCheck)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageAsTheUserSetsIt(kChinese, [&](bool chinese) {
        useGigeCameras({101});
        MainWidget window;
        ASSERT_TRUE(showActive(window, 1));
        dorvtest::expectNoCameraNoticeFollowsTheCameras(
            window, [] { ASSERT_EQ(WOXSIM_PullCable("SIMIP1"), 0); }, [] { ASSERT_EQ(WOXSIM_PlugCable("SIMIP1"), 0); },
            chinese ? QStringLiteral("未找到GigE相机。请检查相机是否已通电并连接到本计算机，然后点击“刷新”(F5)。")
                    : QStringLiteral("No GigE camera found. Check that the camera is powered and connected to this "
                                     "computer, then press Refresh (F5)."));
        window.close();
    });
}

// A camera's result is scrolled into view whole, in either language: the table's sideways
// scroll bar brings up its upright one, which narrows the view, and the result's last word
// ("修改成功。" lost its stop) stood under the scroll bar's edge.
TEST_F(IpScreenTest, AResultIsScrolledIntoViewWhole)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::inEitherLanguageAsTheUserSetsIt(kChinese, [&](bool) {
        useGigeCameras({101, 102});
        MainWidget window;
        ASSERT_TRUE(showActive(window, 2));
        QTableWidget* table = window.table();
        const int row = 1;
        // As a batch ends: each camera's result, then the cameras listed again with their new
        // settings.
        for (int r = 0; r < 2; ++r)
            window.OnBatchSettingResult(table->item(r, 0)->data(Qt::UserRole + 1).value<long>(),
                                        QSaveThread::tr("Modifying succeeded."), false);
        for (const StructDeviceInfo& info : window.deviceMap())
            window.onUpdateDevice(QVariant::fromValue(info));
        const QModelIndex result = table->model()->index(row, 8);
        ASSERT_FALSE(table->model()->data(result).toString().isEmpty());
        // The cell whole in the view, after whatever layout the table still owes.
        const auto whole = [&] {
            QApplication::processEvents();
            const QRect cell = table->visualRect(result);
            return cell.left() >= 0 && cell.right() < table->viewport()->width();
        };
        EXPECT_TRUE(dorvtest::waitUntil(whole, 3000))
            << "result cell " << describe(table->visualRect(result)) << " in a view "
            << table->viewport()->width() << " wide";
        window.close();
    });
}

// The window on an 800 x 600 screen: Save and the close button within reach.
TEST_F(IpScreenTest, EveryControlIsWithinReachOnASmallScreen)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::expectEveryControlWithinASmallScreen<MainWidget>(&ToolStartup::fitToScreen);
}

// The window reads top to bottom: the buttons over the table, the table, its camera's details.
// The keyboard starts in the table; Tab goes on to the camera's details (the checked mode, the
// editors it enables, the user ID), then Save, then round to the buttons over the table, its
// header and back into it; Shift+Tab goes the same way back. Disabled editors are passed over.
TEST_F(IpScreenTest, TabGoesFromTheTableToItsDetailsThenToTheButtons)
{
    DORV_REQUIRE_SCREEN();
    useGigeCameras({101, 102});
    MainWidget window;
    ASSERT_TRUE(showActive(window, 2));
    EXPECT_EQ(QApplication::focusWidget(), window.table()) << "the keyboard does not start in the camera table";
    window.table()->userToggled(0, 0);  // Batch Modify IP takes the focus only when enabled
    ASSERT_TRUE(window.batchButton()->isEnabled());
    ASSERT_TRUE(window.staticRadio()->isChecked());

    using Widgets = QList<QWidget*>;
    QWidget* table = window.table();
    const Widgets staticRound = {table, window.staticRadio(), window.ipEdit(), window.maskEdit(), window.gatewayEdit(),
                                 window.userIdEdit(), window.saveButton(), window.refreshButton(),
                                 window.batchButton(), window.header(), table};
    Widgets backwards = staticRound;
    std::reverse(backwards.begin(), backwards.end());
    struct Case {
        const char* name;
        QAbstractButton* mode;  // clicked first
        Qt::Key key;
        Widgets expected;
    };
    const Case cases[] = {
        {"static, Tab", window.staticRadio(), Qt::Key_Tab, staticRound},
        {"static, Shift+Tab", window.staticRadio(), Qt::Key_Backtab, backwards},
        {"DHCP, Tab", window.dhcpRadio(), Qt::Key_Tab,
         {table, window.dhcpRadio(), window.userIdEdit(), window.saveButton(), window.refreshButton(),
          window.batchButton(), window.header(), table}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.mode->click();
        table->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), table);
        const Widgets visited = dorvtest::tabRound(c.key);
        EXPECT_EQ(visited, c.expected) << dorvtest::focusNames(visited);
    }
    window.close();
}

// Every camera checked, and the cameras sorted, without the mouse (see CameraTableKeys.h).
TEST_F(IpScreenTest, TheTablesHeaderFromTheKeyboard)
{
    DORV_REQUIRE_SCREEN();
    useGigeCameras({101, 102, 103});
    MainWidget window;
    ASSERT_TRUE(showActive(window, 3));
    dorvtest::expectTheHeaderFromTheKeyboard(window);
    window.close();
}

// Saving an address whose use by another device could not be checked (this computer may not
// ping) asks first. Typed on from Save, Enter and Escape both keep the camera's address; only
// moving to Yes uses the new one. The question opens on No, which the screen shows as the
// suggested answer.
TEST_F(IpScreenTest, EnterOnTheQuestionOfAnUncheckedAddressKeepsTheCamerasAddress)
{
    DORV_REQUIRE_SCREEN();
    struct Case {
        const char* name;
        QVector<Qt::Key> keys;
        bool changed;
    };
    const Case cases[] = {
        {"Enter", {Qt::Key_Return}, false},
        {"Escape", {Qt::Key_Escape}, false},
        {"Shift+Tab to Yes, Enter", {Qt::Key_Backtab, Qt::Key_Return}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useGigeCameras({101});
        QPingThread::SetRunner([](const QString&, const QStringList&, int, int) { return 2; });  // not allowed
        MainWidget window;
        ASSERT_TRUE(showActive(window, 1));
        window.ipEdit()->setFocus(Qt::TabFocusReason);
        window.ipEdit()->selectAll();
        QTest::keyClicks(window.ipEdit(), QStringLiteral("192.168.10.77"));
        window.saveButton()->setFocus(Qt::TabFocusReason);

        auto question = std::make_unique<dorvtest::QuestionKeys>(c.keys);
        dorvtest::type(Qt::Key_Return);  // on Save: runs until the change has ended
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            return window.worker()->isFinished() && window.refreshButton()->isEnabled();
        }, 20000));
        ASSERT_TRUE(question->asked()) << "the question never came up with the keyboard focus";
        EXPECT_TRUE(question->suggestedNo()) << "the question does not open on No";
        question.reset();
        EXPECT_EQ(ipOf("SIMIP1"), c.changed ? QStringLiteral("192.168.10.77") : QStringLiteral("192.168.10.101"));
        window.close();
    }
}

}  // namespace
