// What a user meets in the client window on a real X server under a window manager: dialogs
// that can be dismissed, a window that can be maximised, status items that stay readable and
// true, and the Chinese texts of the panels.
#include "LiveScreenFixture.h"

#include "ActionId.h"
#include "JUXCustomDockTitleBar.h"
#include "JUXCustomStatusLabel.h"
#include "JUXCustomTitleBar.h"
#include "JUXCustomMenu.h"
#include "QPrevTitleBar.h"
#include "QClassifiedFeaturesWidget.h"
#include "QEmbeddedWidget.h"
#include "QRecordingCfg.h"
#include "QROISettingThread.h"
#include "QROISettingWidget.h"
#include "JUXCustomGroupBox.h"
#include "QEmbededdedImgInfoWidget.h"
#include "QLUTDrawWidget.h"
#include "QLUTWidget.h"
#include "QMessageLogMngWidget.h"
#include "QMessageLogWidget.h"
#include "QPrevStatusBar.h"
#include "QPreviewWidget.h"
#include "QSubPrevWidget.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "WindowManager.h"
#include "ZELFileAccessDialog.h"
#include "JUXCustomComboBoxes.h"
#include "QFeaturesWidget.h"
#include "KeyboardUse.h"
#include "ZELInterface.h"
#include "ZELCollectionWidget.h"
#include "ZELEventLogTextEdit.h"
#include "ZELEventLogWidget.h"
#include "ZELDragTreeWidget.h"
#include "QDevListToolBar.h"
#include "JUXCustomLabel.h"
#include "ZELCrossHelperWidget.h"
#include "ZELRectRoundWidget.h"
#include "JUXCustomSpinBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDockWidget>
#include <QMap>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QResource>
#include <QScreen>
#include <QTest>
#include <QTableWidget>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeView>

#include <QtGui/private/qguiapplication_p.h>

#include <cmath>
#include <cstdint>
#include <sstream>

namespace {

using livescreentest::WindowManagerScreenTest;
using livescreentest::kPictureTimeoutMs;

class WindowUseScreenTest : public WindowManagerScreenTest
{
protected:
    // The client's pictures, as the program loads them from its folder, for as long as the
    // object lives.
    struct ClientPictures {
        const bool registered = QResource::registerResource(QStringLiteral(DORV_BUNDLE));
        ~ClientPictures()
        {
            if (registered)
                QResource::unregisterResource(QStringLiteral(DORV_BUNDLE));
        }
    };

    struct Seen {
        bool enabled;
        QString tip;
    };

    // Pops a title-bar menu up from its button and rests the pointer on each of `entries` in
    // turn: whether it can be chosen, and the tip that comes up ("" for none).
    std::vector<Seen> restOnEntries(JUXCustomMenu* menu, const QList<QAction*>& entries)
    {
        std::vector<Seen> seen;
        JUXCustomPushButton* button = nullptr;
        for (JUXCustomPushButton* b : mainWindow()->findChildren<JUXCustomPushButton*>())
            button = mainWindow()->titleBarMenu(b) == menu ? b : button;
        if (!button) {
            ADD_FAILURE() << "no title-bar button brings the menu up";
            return seen;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        if (!dorvtest::waitUntil([&] { return menu->isVisible(); }, kPictureTimeoutMs)) {
            ADD_FAILURE() << "the menu did not come up";
            return seen;
        }
        for (QAction* a : entries) {
            QToolTip::hideText();
            if (!dorvtest::waitUntil([] { return !QToolTip::isVisible(); }, kPictureTimeoutMs))
                ADD_FAILURE() << "an earlier tip stays up";
            const QPoint at = menu->actionGeometry(a).center();
            QTest::mouseMove(menu, at);
            QHelpEvent help(QEvent::ToolTip, at, menu->mapToGlobal(at));
            QCoreApplication::sendEvent(menu, &help);
            seen.push_back({a->isEnabled(), QToolTip::isVisible() ? QToolTip::text() : QString()});
        }
        QToolTip::hideText();
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return !menu->isVisible(); }, kPictureTimeoutMs));
        return seen;
    }

    void expectSeen(const char* when, JUXCustomMenu* menu, const QList<QAction*>& entries, const char* const* names,
                    const std::vector<Seen>& expected)
    {
        SCOPED_TRACE(when);
        for (QAction* a : entries)
            ASSERT_NE(a, nullptr);
        const std::vector<Seen> seen = restOnEntries(menu, entries);
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].enabled, expected[i].enabled) << names[i];
            EXPECT_EQ(seen[i].tip, expected[i].tip) << names[i];
        }
    }

    // An English user manual in the test's folder, where Help > User Manual finds it.
    ::testing::AssertionResult placeManual()
    {
        const QString folder = tempPath(QStringLiteral("manual"));
        QFile page(folder + QStringLiteral("/en/index.html"));
        if (!QDir().mkpath(folder + QStringLiteral("/en")) || !page.open(QIODevice::WriteOnly) ||
            page.write("<html><body>Manual</body></html>\n") < 0)
            return ::testing::AssertionFailure() << "cannot write " << page.fileName().toStdString();
        QZelCentralWindow::SetManualFolder(folder);
        return ::testing::AssertionSuccess();
    }

    // Every Basic Features dialog the user can see.
    static int shownFeatureDialogs()
    {
        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            shown += qobject_cast<QClassifiedFeaturesWidget*>(top) && top->isVisible() ? 1 : 0;
        return shown;
    }

    QPointer<QClassifiedFeaturesWidget> openBasicFeatures()
    {
        central()->OnToolBarBtnClicked(ActionId::BasicFeatures);
        QPointer<QClassifiedFeaturesWidget> dialog = central()->findChild<QClassifiedFeaturesWidget*>();
        if (dialog)
            dorvtest::waitUntil([&] { return dialog && dialog->isVisible() && dialog->isActiveWindow(); },
                                kPictureTimeoutMs);
        return dialog;
    }

    // The main window's own title bar (dialogs parented to the window have theirs).
    JUXCustomTitleBar* mainTitleBar() const
    {
        return mainWindow()->findChild<JUXCustomTitleBar*>(QString(), Qt::FindDirectChildrenOnly);
    }

    QPrevStatusBar* statusBarOf(int id) const { return cell(id)->findChild<QPrevStatusBar*>(); }

    JUXCustomDockTitleBar* dockTitleBar(const char* name) const
    {
        return qobject_cast<JUXCustomDockTitleBar*>(dock(name)->titleBarWidget());
    }

    // The dock floats beside the window, from its title bar's float button, and is on screen.
    ::testing::AssertionResult floatDock(const char* name)
    {
        dock(name)->raise();
        if (!dorvtest::waitUntil([&] { return dockTitleBar(name) && dockTitleBar(name)->isVisible(); }))
            return ::testing::AssertionFailure() << name << " shows no title bar";
        QTest::mouseClick(dockTitleBar(name)->floatButton(), Qt::LeftButton);
        if (!dorvtest::waitUntil([&] { return floatingOnScreen(name); }, kPictureTimeoutMs))
            return ::testing::AssertionFailure() << name << " does not float";
        return ::testing::AssertionSuccess();
    }

    // Floating, shown, and on the X server too: the toolkit takes a window for exposed until the
    // window manager's unmapping of it comes in, so only the server says that the window
    // manager has done with the dock's last showing.
    bool floatingOnScreen(const char* name) const
    {
        QDockWidget* d = dock(name);
        return d->isFloating() && d->isVisible() && d->windowHandle() && d->windowHandle()->isExposed() &&
               !dorvtest::nativeGeometry(std::uint32_t(d->windowHandle()->winId())).isEmpty();
    }

    // Which of floatingOnScreen's conditions hold, for a failure's message.
    std::string dockState(const char* name) const
    {
        QDockWidget* d = dock(name);
        const QWindow* handle = d->windowHandle();
        const std::uint32_t native = handle ? std::uint32_t(handle->winId()) : 0;
        std::ostringstream s;
        s << name << ": floating " << d->isFloating() << ", visible " << d->isVisible() << ", native window "
          << (handle != nullptr) << ", exposed " << (handle && handle->isExposed()) << ", checked "
          << d->toggleViewAction()->isChecked() << ", on the X server "
          << (native && !dorvtest::nativeGeometry(native).isEmpty() ? "mapped" : "unmapped")
          << (native && dorvtest::nativeParentOf(native) == dorvtest::nativeRoot() ? " without a frame" : "");
        return s.str();
    }

    // The start and close buttons the grid shows over a hovered cell: a small widget of the
    // cell's frame beside the placed cell; null while none is shown.
    static QWidget* hoverButtonsOf(QRenderWidget* placed)
    {
        QWidget* frame = placed ? placed->parentWidget() : nullptr;
        if (!frame)
            return nullptr;
        for (QWidget* child : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child != placed && child->isVisible() && child->width() < 100 && child->height() < 50)
                return child;
        }
        return nullptr;
    }

    // The hovered cell's buttons offer pause (green bars) rather than start.
    static bool offersPause(QWidget* buttons)
    {
        if (!buttons)
            return false;
        const QImage shown = dorvtest::grabWidgetArea(buttons);
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb p = shown.pixel(x, y);
                if (qGreen(p) > 150 && qGreen(p) - qRed(p) > 80 && qGreen(p) - qBlue(p) > 40)
                    return true;
            }
        }
        return false;
    }

    // The client with a camera streaming in its single cell, and the cross-line configurator
    // opened from its button and active over the window.
    ::testing::AssertionResult openCrossLineConfigurator(int& id, ZELCrossHelperWidget*& helper)
    {
        if (::testing::AssertionResult started = startClient(); !started)
            return started;
        id = colourCameras().value(0, -1);
        if (::testing::AssertionResult streaming = startCamera(id); !streaming)
            return streaming;
        if (::testing::AssertionResult live = showsMovingPattern(videoWindow(id)); !live)
            return live;
        helper = central()->findChild<ZELCrossHelperWidget*>();
        if (!helper)
            return ::testing::AssertionFailure() << "no cross-line configurator";
        central()->OnToolBarBtnClicked(ActionId::CrossHelper);
        if (!dorvtest::waitUntil([&] { return helper->isVisible() && helper->isActiveWindow(); }, kPictureTimeoutMs))
            return ::testing::AssertionFailure() << "the configurator did not open";
        return ::testing::AssertionSuccess();
    }
};

// The dialog's close button and Escape let it go for good: nothing the user does with the
// cameras or the grid brings it back, and a double click on a cell of the 4-cell view goes
// full screen.
TEST_F(WindowUseScreenTest, BasicFeaturesDialogClosesAndStaysClosed)
{
    ASSERT_TRUE(startClient());
    central()->OnToolBarBtnClicked(ActionId::Division4);
    const QList<int> ids = colourCameras();
    ASSERT_EQ(ids.size(), 2);
    ASSERT_TRUE(startCamera(ids[0]));
    ASSERT_TRUE(startCamera(ids[1]));

    QPointer<QClassifiedFeaturesWidget> dialog = openBasicFeatures();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->isVisible());
    JUXCustomTitleBar* bar = dialog->findChild<JUXCustomTitleBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return dialog.isNull(); }, kPictureTimeoutMs))
        << "the close button only hid the dialog";

    const auto staysClosed = [&](const char* after) {
        QCoreApplication::processEvents();
        EXPECT_EQ(shownFeatureDialogs(), 0) << "the dialog came back after " << after;
    };
    ASSERT_TRUE(selectCamera(ids[0]));
    staysClosed("a camera selection");
    central()->OnStopGrabbing(ids[0]);
    staysClosed("a stop");
    central()->OnStartGrabbing(ids[0], true);
    staysClosed("a start");
    central()->OnToolBarBtnClicked(ActionId::Division1);
    central()->OnToolBarBtnClicked(ActionId::Division4);
    staysClosed("a division change");
    QRenderWidget* placed = grid()->GetRenderWidgetAt(0, 0);
    ASSERT_NE(placed, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return placed->isVisible() && placed->GetCameraID() >= 0; }));
    QWidget* picture = placed->PreviewWidget();
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, picture->rect().center());
    staysClosed("a click on a cell");

    // Escape closes it just as well.
    dialog = openBasicFeatures();
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return dialog.isNull(); }, kPictureTimeoutMs))
        << "Escape only hid the dialog";

    QTest::mouseDClick(picture, Qt::LeftButton, Qt::NoModifier, picture->rect().center());
    staysClosed("a double click on a cell");
    EXPECT_TRUE(grid()->IsFullScreen()) << "a double click on a cell of the 4-cell view did not go full screen";
    if (grid()->IsFullScreen())
        grid()->SwitchFullScreen(placed);
}

// The title bar maximises and restores the window, by its button and by a double click.
TEST_F(WindowUseScreenTest, TitleBarMaximisesAndRestoresTheWindow)
{
    ASSERT_TRUE(startClient());
    JUXCustomTitleBar* bar = mainTitleBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->maximizeButton(), nullptr);
    ASSERT_TRUE(bar->maximizeButton()->isVisible()) << "no maximise button";
    const QRect available = mainWindow()->screen()->availableGeometry();
    const QSize normal = mainWindow()->size();
    ASSERT_LT(normal.width(), available.width());

    const auto fillsScreen = [&] {
        return dorvtest::waitUntil(
            [&] { return mainWindow()->isMaximized() && mainWindow()->frameGeometry() == available; },
            kPictureTimeoutMs);
    };
    const auto restored = [&] {
        return dorvtest::waitUntil([&] { return !mainWindow()->isMaximized() && mainWindow()->size() == normal; },
                                   kPictureTimeoutMs);
    };

    QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
    ASSERT_TRUE(fillsScreen()) << "the maximise button did not fill the screen";
    EXPECT_EQ(bar->maximizeButton()->glyph(), JUXCustomTitleButton::Restore);
    EXPECT_EQ(bar->maximizeButton()->toolTip(), QStringLiteral("Restore"));
    QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
    ASSERT_TRUE(restored()) << "the restore button did not bring the window back";

    const QPoint onTitle = bar->titleLabel()->geometry().center();
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, onTitle);
    ASSERT_TRUE(fillsScreen()) << "a double click on the title did not maximise";
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, onTitle);
    ASSERT_TRUE(restored()) << "a second double click did not restore";
}

// After Stop the rate and bandwidth say that nothing arrives; outside the picture the pixel
// probe shows no colour.
TEST_F(WindowUseScreenTest, StatusItemsTellTheTruthAfterStopAndOutsideThePicture)
{
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    ASSERT_TRUE(showsMovingPattern(videoWindow(id)));
    QPrevStatusBar* bar = statusBarOf(id);
    ASSERT_NE(bar, nullptr);

    // The pixel probe: a colour inside the picture, none outside it.
    QPreviewWidget* preview = cell(id)->PreviewWidget();
    for (int i = 0; i < 4; ++i)
        cell(id)->ZoomOut();
    QPoint outside(-1, -1);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        for (const QPoint p : {QPoint(3, 3), QPoint(preview->width() - 4, preview->height() - 4),
                               QPoint(3, preview->height() / 2), QPoint(preview->width() / 2, 3)}) {
            if (!preview->MapToImage(p, x, y)) {
                outside = p;
                return true;
            }
        }
        return false;
    })) << "the picture fills the whole view even zoomed out";
    ASSERT_TRUE(preview->MapToImage(preview->rect().center(), x, y));
    const QString none = QStringLiteral("RGB: --");
    QCursor::setPos(preview->mapToGlobal(preview->rect().center()));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return bar->ItemText(STATUS_ITEM_RGB) != none; }, kPictureTimeoutMs))
        << "no colour inside the picture";
    QCursor::setPos(preview->mapToGlobal(outside));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return bar->ItemText(STATUS_ITEM_RGB) == none; }, kPictureTimeoutMs))
        << "outside the picture the probe shows " << bar->ItemText(STATUS_ITEM_RGB).toStdString();
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_YUV), QStringLiteral("YUV: --"));
    QCursor::setPos(QPoint(0, 0));

    // Rate and bandwidth while acquiring, and after Stop.
    const auto number = [&](int item) {
        const QString text = bar->ItemText(item);
        QString digits;
        for (QChar c : text) {
            if (c.isDigit() || c == QLatin1Char('.'))
                digits += c;
        }
        return digits.toDouble();
    };
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] { return number(STATUS_ITEM_ACQUISITION_RATE) > 0 && number(STATUS_ITEM_BANDWIDTH) > 0; },
        kPictureTimeoutMs))
        << bar->ItemText(STATUS_ITEM_ACQUISITION_RATE).toStdString() << " / "
        << bar->ItemText(STATUS_ITEM_BANDWIDTH).toStdString();
    central()->OnStopGrabbing(id);
    EXPECT_TRUE(dorvtest::waitUntil(
        [&] { return number(STATUS_ITEM_ACQUISITION_RATE) == 0 && number(STATUS_ITEM_BANDWIDTH) == 0; },
        kPictureTimeoutMs))
        << "after Stop: " << bar->ItemText(STATUS_ITEM_ACQUISITION_RATE).toStdString() << " / "
        << bar->ItemText(STATUS_ITEM_BANDWIDTH).toStdString();
}

// In the client's status bar, narrower than its items, the acquisition rate the client writes
// again every second keeps the start of its text where an item wide enough shows it, and its
// cut end is marked.
TEST_F(WindowUseScreenTest, NarrowStatusItemKeepsTheStartOfItsText)
{
    ASSERT_TRUE(startClient());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    QPrevStatusBar* bar = statusBarOf(id);
    ASSERT_NE(bar, nullptr);
    JUXCustomStatusLabel* item = bar->Item(STATUS_ITEM_ACQUISITION_RATE);
    ASSERT_NE(item, nullptr);
    const auto textWidth = [&] { return item->fontMetrics().horizontalAdvance(item->text()); };
    // A measured rate, written while the item is narrower than it: the window at its smallest
    // unless the default window already squeezes the bar.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return item->isVisible() && item->text().contains(QRegularExpression("\\d")); },
                                    kPictureTimeoutMs))
        << item->text().toStdString();
    if (item->width() >= textWidth())
        mainWindow()->resize(mainWindow()->minimumSize());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return item->width() < textWidth(); }, kPictureTimeoutMs))
        << "the item is " << item->width() << " wide for a text of " << textWidth();
    // A camera that keeps its rate shows the same text every second: the rate is changed, so
    // that the client has to write a new text into the squeezed item.
    const QString before = item->text();
    QCameraTask* task = taskOf(id);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->SetBoolNodeValue(QStringLiteral("AcquisitionFrameRateEnable"), true));
    ASSERT_TRUE(task->SetFloatNodeValue(QStringLiteral("AcquisitionFrameRate"), 20.0f));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return item->text() != before; }, kPictureTimeoutMs))
        << "the client did not write the rate again: " << item->text().toStdString();

    // The same item, wide enough for the caption alone, on the bar's background, away from the bar.
    const QString caption = item->text().section(QLatin1Char(':'), 0, 0) + QLatin1Char(':');
    QWidget holder(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    holder.setAutoFillBackground(true);
    holder.setPalette(bar->palette());
    JUXCustomStatusLabel reference(caption, &holder);
    reference.setFont(item->font());
    reference.setEnabled(item->isEnabled());
    // Roomier than the caption needs: a line edit scrolls a text that just fills it.
    reference.setGeometry(0, 0, reference.sizeHint().width() + 16, item->height());
    holder.setGeometry(QRect(item->mapToGlobal(QPoint(0, -4 * item->height())), reference.size()));
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));

    // Compared: the first word of the caption, short of where the ellipsis may begin in the
    // item as wide as the bar makes it now.
    const QFontMetrics metrics = item->fontMetrics();
    const int word = 8 + metrics.horizontalAdvance(caption.section(QLatin1Char(' '), 0, 0));
    QImage shown;
    int compared = 0;
    int differing = -1;
    bool narrow = false;
    dorvtest::waitUntil([&] {
        // Still narrower than its text: a busy window manager may carry out its own placing of
        // the window after the test's resize, which gives the bar its room back.
        narrow = item->width() < textWidth();
        if (!narrow) {
            mainWindow()->resize(mainWindow()->minimumSize());
            return false;
        }
        // Kept above the client's window, which a busy window manager may raise after it, and
        // above the item wherever the window has moved it.
        const QPoint place = item->mapToGlobal(QPoint(0, -4 * item->height()));
        if (holder.pos() != place) {
            holder.move(place);
            return false;
        }
        holder.raise();
        const QImage wide = dorvtest::grabWidgetArea(&reference);
        shown = dorvtest::grabWidgetArea(item);
        compared = std::min(word, item->width() - 12 - metrics.horizontalAdvance(QChar(0x2026)));
        if (wide.isNull() || shown.isNull() || wide.height() != shown.height() || compared < 16)
            return false;
        differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < compared; ++x)
                differing += shown.pixel(x, y) != wide.pixel(x, y) ? 1 : 0;
        }
        return differing == 0;
    }, kPictureTimeoutMs);
    ASSERT_TRUE(narrow) << "the item is " << item->width() << " wide for a text of " << textWidth();
    ASSERT_GE(compared, 16) << "the item is too narrow to show any of its text";
    EXPECT_EQ(differing, 0) << "the narrow item does not show the start of \"" << item->text().toStdString() << "\"";
    // The cut end is marked: the right part shows text too, not a blank.
    int lit = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = shown.width() - shown.width() / 4; x < shown.width(); ++x)
            lit += qGray(shown.pixel(x, y)) > 0x80 ? 1 : 0;
    }
    EXPECT_GT(lit, 0);
}

// A grey File entry says why it is grey where the pointer rests on it: while a camera acquires
// a project can be neither opened nor saved, without an open camera there is nothing to save,
// and Save As needs the project's file first. An entry the user can choose says nothing. In
// English, and in Chinese once the user switches.
TEST_F(WindowUseScreenTest, GreyFileEntriesSayWhyWhereThePointerRests)
{
    ASSERT_TRUE(startClient());
    const int id = colourCameras().value(0, -1);
    JUXCustomMenu* file = mainWindow()->Menu(QZelMainWindow::MenuFile);
    ASSERT_NE(file, nullptr);
    const auto entry = [&](int actionId) -> QAction* {
        for (QAction* a : file->actions())
            if (!a->menu() && a->data().toInt() == actionId)
                return a;
        return nullptr;
    };
    const QList<QAction*> entries = {entry(ActionId::OpenProject),
                                     mainWindow()->Menu(QZelMainWindow::MenuRecent)->menuAction(),
                                     entry(ActionId::SaveProject), entry(ActionId::SaveProjectAs)};
    const char* const names[] = {"Open", "Open Recent", "Save", "Save As"};

    const QString noCamera = QStringLiteral("Open a camera first: a project keeps the settings of the open cameras.");
    expectSeen("no camera open", file, entries, names, {{true, ""}, {true, ""}, {false, noCamera}, {false, noCamera}});
    ASSERT_TRUE(startCamera(id));
    const QString noOpen = QStringLiteral("Stop acquisition first: a project cannot be opened while a camera acquires.");
    const QString noSave = QStringLiteral("Stop acquisition first: a project cannot be saved while a camera acquires.");
    expectSeen("a camera acquires", file, entries, names,
               {{false, noOpen}, {false, noOpen}, {false, noSave}, {false, noSave}});
    central()->OnStopGrabbing(id);
    expectSeen("the camera stopped, no project file", file, entries, names,
               {{true, ""}, {true, ""}, {true, ""}, {false, QStringLiteral("The project has no file yet: Save asks for one.")}});

    central()->SwitchToChinese();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return file->title() == QStringLiteral("\u6587\u4ef6"); }, kPictureTimeoutMs))
        << "the menus did not switch to Chinese";
    central()->OnStartGrabbing(id, true);
    // "Stop acquisition first: a project cannot be opened (saved) while a camera acquires."
    const QString zhOpen = QStringLiteral("\u8bf7\u5148\u505c\u6b62\u91c7\u96c6\uff1a\u76f8\u673a\u91c7\u96c6"
                                          "\u65f6\u65e0\u6cd5\u6253\u5f00\u5de5\u7a0b\u3002");
    const QString zhSave = QStringLiteral("\u8bf7\u5148\u505c\u6b62\u91c7\u96c6\uff1a\u76f8\u673a\u91c7\u96c6"
                                          "\u65f6\u65e0\u6cd5\u4fdd\u5b58\u5de5\u7a0b\u3002");
    expectSeen("a camera acquires, in Chinese", file, entries, names,
               {{false, zhOpen}, {false, zhOpen}, {false, zhSave}, {false, zhSave}});
    central()->OnStopGrabbing(id);
}

// The View menu's grey sub-menus say why as well: filtering and vertical synchronisation come
// with the D3D engine only, and the engine cannot change while a camera's picture is shown.
TEST_F(WindowUseScreenTest, GreyViewSubMenusSayWhyWhereThePointerRests)
{
    QLocalCfg::GetInstance()->SetRenderEngine(1);  // GDI
    ASSERT_TRUE(startClient());
    const int id = colourCameras().value(0, -1);
    const QList<QAction*> entries = {mainWindow()->Menu(QZelMainWindow::MenuFilter)->menuAction(),
                                     mainWindow()->Menu(QZelMainWindow::MenuVerticalSync)->menuAction(),
                                     mainWindow()->Menu(QZelMainWindow::MenuEngine)->menuAction()};
    const char* const names[] = {"Filtering Mode", "Vertical Synchronization", "Rendering Engine"};
    JUXCustomMenu* view = mainWindow()->Menu(QZelMainWindow::MenuView);
    const QString d3dOnly = QStringLiteral("Available with the D3D rendering engine only.");
    expectSeen("GDI, no picture shown", view, entries, names, {{false, d3dOnly}, {false, d3dOnly}, {true, ""}});
    ASSERT_TRUE(startCamera(id));
    QCameraTask* task = taskOf(id);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->IsRenderStarted(); }, kPictureTimeoutMs));
    expectSeen("GDI, a picture shown", view, entries, names,
               {{false, d3dOnly},
                {false, d3dOnly},
                {false, QStringLiteral("Stop acquisition first: the rendering engine cannot change while a camera's "
                                       "picture is shown.")}});
    central()->OnCloseCamera(id);  // its display ends with it
    central()->OnToolBarBtnClicked(ActionId::EngineDirect3D);
    expectSeen("D3D, no picture shown", view, entries, names, {{true, ""}, {true, ""}, {true, ""}});
}

// In Chinese the feature panel's favourites branch and the embedded panel's value labels are
// Chinese.
TEST_F(WindowUseScreenTest, PanelsSpeakChinese)
{
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));

    auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(id));
    ASSERT_NE(panel, nullptr);
    QTreeView* view = panel->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    QStringList captions;
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            captions.clear();
            QAbstractItemModel* model = view->model();
            if (!model)
                return false;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex top = model->index(row, 0);
                captions << top.data().toString();
                for (int child = 0; child < model->rowCount(top); ++child)
                    captions << model->index(child, 0, top).data().toString();
            }
            return captions.size() > 2;
        },
        kPictureTimeoutMs));
    EXPECT_TRUE(captions.contains(QStringLiteral("\u6536\u85cf\u5939"))) << captions.join(", ").toStdString();
    EXPECT_FALSE(captions.contains(QStringLiteral("Favorites")));

    auto* embedded = central()->findChild<QEmbededdedImgInfoWidget*>();
    ASSERT_NE(embedded, nullptr);
    embedded->SetCamera(id);
    for (int row : {0, 7, 8}) {
        const QString text = embedded->ValueItem(row)->text(0);
        SCOPED_TRACE(text.toStdString());
        for (const char* english : {"Second_count", "Cycle", "Input", "Output", "OffsetX", "Width"})
            EXPECT_FALSE(text.contains(QLatin1String(english))) << english;
    }
}

// The Embedded Information dock says why it shows nothing: with no camera, that one has to be
// opened; for a camera that embeds its information as chunks, that Chunk Mode Active has to be
// on. A camera whose frames carry the information shows its rows instead. The line is whole
// on the screen in the dock, in English and in Chinese.
TEST_F(WindowUseScreenTest, EmbeddedInformationSaysWhyItIsEmpty)
{
    useCameraSet("[Cameras]\nCount=2\n[Camera1]\nModel=GigEColor\nLink=None\n[Camera2]\nModel=USB3Color\n");
    ASSERT_TRUE(startClient());
    QDockWidget* panelDock = dock("EmbeddedInformation");
    ASSERT_NE(panelDock, nullptr);
    panelDock->toggleViewAction()->trigger();
    auto* panel = central()->findChild<QEmbededdedImgInfoWidget*>();
    ASSERT_NE(panel, nullptr);
    QLabel* hint = panel->Hint();
    ASSERT_NE(hint, nullptr);
    const auto rowsShown = [&] {
        int shown = 0;
        for (int row = 0; row < QEmbededdedImgInfoWidget::kRows; ++row)
            shown += panel->TitleItem(row) && !panel->TitleItem(row)->isHidden() ? 1 : 0;
        return shown;
    };
    // The hint on the screen, every line of it inside the dock, and no row beside it.
    const auto says = [&](const QString& words) {
        return panelDock->isVisible() && hint->isVisible() && hint->text() == words && rowsShown() == 0 &&
               hint->height() >= hint->heightForWidth(hint->width()) &&
               panelDock->rect().contains(QRect(hint->mapTo(panelDock, QPoint(0, 0)), hint->size())) &&
               !hint->visibleRegion().isEmpty();
    };
    const QString openOne = QStringLiteral("Open a camera to see the information it embeds in each frame.");
    EXPECT_TRUE(dorvtest::waitUntil([&] { return says(openOne); }, kPictureTimeoutMs)) << hint->text().toStdString();

    const int gige = firstDevice(WOX_GIGE_DEVICE).deviceId;
    const int usb = firstDevice(WOX_USB_DEVICE).deviceId;
    ASSERT_TRUE(startCamera(usb));
    const QString chunks = QStringLiteral("The camera embeds this information only while Chunk Mode Active is on "
                                          "(Chunk Data Control in the Features panel).");
    EXPECT_TRUE(dorvtest::waitUntil([&] { return says(chunks); }, kPictureTimeoutMs)) << hint->text().toStdString();

    ASSERT_TRUE(startCamera(gige));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return rowsShown() > 0 && !hint->isVisible(); }, kPictureTimeoutMs))
        << rowsShown() << " rows, hint " << hint->text().toStdString();

    central()->SwitchToChinese();
    ASSERT_TRUE(selectCamera(usb));
    // "The camera embeds this information only while Chunk Mode Active is on (Chunk Data
    // Control in the Features panel)."
    const QString zhChunks = QStringLiteral("\u4ec5\u5f53 Chunk Mode Active \u6253\u5f00\u65f6\uff08\u5c5e\u6027"
                                            "\u9762\u677f\u4e2d\u7684 Chunk Data Control\uff09\uff0c\u76f8\u673a"
                                            "\u624d\u5728\u56fe\u50cf\u4e2d\u5d4c\u5165\u8fd9\u4e9b\u4fe1\u606f\u3002");
    EXPECT_TRUE(dorvtest::waitUntil([&] { return says(zhChunks); }, kPictureTimeoutMs)) << hint->text().toStdString();
}

// From the keyboard, Enter on the camera chosen in the device list opens it, as a double-click
// does, and its cell shows it; Enter on a node that is not a camera opens nothing.
TEST_F(WindowUseScreenTest, EnterInTheDeviceListOpensTheChosenCamera)
{
    ASSERT_TRUE(startClient());
    ZELDragTreeWidget* tree = deviceTree()->GetDeviceTree();
    tree->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return tree->hasFocus(); }, kPictureTimeoutMs));
    selectRootNode();
    dorvtest::type(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCount(), 0) << "Enter on the root node opened a camera";

    const int id = colourCameras().value(1, -1);
    ASSERT_TRUE(selectCamera(id));
    dorvtest::type(Qt::Key_Return);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return taskOf(id) && taskOf(id)->IsConnected(); }, kPictureTimeoutMs))
        << "Enter did not open the camera";
    // Its cell stands in the view with the camera's name.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return cell(id) && cell(id)->isVisible(); }, kPictureTimeoutMs));
}

// The cross-line configurator shows its captions and the widest values whole, stays on the
// screen, and is not left behind by full screen: it can always be closed from its button.
TEST_F(WindowUseScreenTest, CrossLineConfiguratorFitsAndIsNotStrandedByFullScreen)
{
    int id = -1;
    ZELCrossHelperWidget* helper = nullptr;
    ASSERT_TRUE(openCrossLineConfigurator(id, helper));

    for (QLabel* label : helper->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString() << " is cut";
    }
    for (int i = 0; i < 5; ++i) {
        JUXCustomSpinBox* spin = helper->SpinBox(i);
        for (int value : {spin->minimum(), spin->maximum()}) {
            spin->setValue(value);
            QLineEdit* edit = spin->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(spin->text()) + 4)
                << "spin box " << i << " cannot show " << spin->text().toStdString();
        }
    }
    const QRect screen = mainWindow()->screen()->availableGeometry();
    EXPECT_TRUE(dorvtest::waitUntil([&] { return screen.contains(helper->frameGeometry()); }))
        << "the configurator runs off the screen";

    // Open in full screen, then back: it does not stay where the full-screen bar was.
    grid()->SwitchFullScreen(cell(id));
    ASSERT_TRUE(grid()->IsFullScreen());
    if (!helper->isVisible())
        central()->OnToolBarBtnClicked(ActionId::CrossHelper);
    EXPECT_TRUE(helper->isVisible()) << "no configurator in full screen";
    grid()->SwitchFullScreen(cell(id));
    ASSERT_FALSE(grid()->IsFullScreen());
    QCoreApplication::processEvents();
    if (helper->isVisible()) {
        // The window manager places the frame it draws around the configurator as it gets to it.
        const auto atHome = [&] {
            const QRect home(mainWindow()->mapToGlobal(QPoint(0, 0)), mainWindow()->size());
            return home.contains(helper->frameGeometry());
        };
        EXPECT_TRUE(dorvtest::waitUntil(atHome, kPictureTimeoutMs)) << "the configurator is left outside the window";
        central()->OnToolBarBtnClicked(ActionId::CrossHelper);
        EXPECT_FALSE(helper->isVisible()) << "its button does not close it";
    }
    // The 4-cell view has no cross lines: whatever was open is closed there.
    central()->OnToolBarBtnClicked(ActionId::CrossHelper);
    central()->OnToolBarBtnClicked(ActionId::Division4);
    QCoreApplication::processEvents();
    EXPECT_FALSE(helper->isVisible());
}

// The cross lines are drawn over the picture only: the line pushed to the bottom of the picture
// does not run over the cell's status bar, and the configurator opened over the picture is not
// crossed by the vertical line shown after it.
TEST_F(WindowUseScreenTest, CrossLinesStayOnThePicture)
{
    int id = -1;
    ZELCrossHelperWidget* helper = nullptr;
    ASSERT_TRUE(openCrossLineConfigurator(id, helper));

    // A green no test pattern shows, the longest and thickest lines, the horizontal one as
    // low as it goes, the vertical one through the middle of the configurator.
    const QColor green(0, 255, 0);
    ZELCrossHelperWidget::SetColorPicker([&](const QColor&, QWidget*, const QString&) { return green; });
    QTest::mouseClick(helper->Swatch(), Qt::LeftButton);
    ZELCrossHelperWidget::SetColorPicker({});
    ASSERT_EQ(helper->GetCrossColor(), green);
    helper->SpinBox(0)->setValue(100);
    helper->SpinBox(1)->setValue(100);
    helper->SpinBox(4)->setValue(helper->SpinBox(4)->maximum());
    helper->SpinBox(3)->setValue(helper->SpinBox(3)->maximum());
    // The window manager places the main window and the configurator follows its button: on a
    // busy machine that settles after the configurator is first shown.
    const auto gridRect = [&] { return QRect(grid()->mapToGlobal(QPoint(0, 0)), grid()->size()); };
    ASSERT_TRUE(dorvtest::waitUntil([&] { return helper->frameGeometry().intersects(gridRect()); }, kPictureTimeoutMs))
        << "the configurator is not over the picture: it is at " << helper->frameGeometry().x() << ","
        << helper->frameGeometry().y() << ", the picture at " << gridRect().x() << "," << gridRect().y() << " "
        << gridRect().width() << "x" << gridRect().height();
    const QRect editorOnScreen = helper->frameGeometry();
    const int gridCentre = grid()->mapToGlobal(QPoint((grid()->width() - 1) / 2, 0)).x();
    helper->SpinBox(2)->setValue(editorOnScreen.center().x() - gridCentre);
    central()->OnToolBarBtnClicked(ActionId::CrossLines);

    // Green pixels on screen, but for the configurator's own swatch of the colour.
    const auto greenPixels = [&](const QRect& onScreen) {
        const QRect swatch(helper->Swatch()->mapToGlobal(QPoint(0, 0)), helper->Swatch()->size());
        const QImage image = QApplication::primaryScreen()
                                 ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
                                 .toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (swatch.contains(onScreen.topLeft() + QPoint(x, y)))
                    continue;
                count += c.green() > 200 && c.red() < 80 && c.blue() < 80 ? 1 : 0;
            }
        }
        return count;
    };
    const QRect gridOnScreen(grid()->mapToGlobal(QPoint(0, 0)), grid()->size());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return greenPixels(gridOnScreen) > grid()->width() / 2; }, kPictureTimeoutMs))
        << "no cross lines on screen";
    QPrevStatusBar* bar = statusBarOf(id);
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    EXPECT_EQ(greenPixels(barOnScreen), 0) << "the horizontal line runs over the status bar";
    EXPECT_EQ(greenPixels(helper->frameGeometry()), 0) << "the vertical line crosses the configurator";
}

// In a narrow device panel two cameras of one model still look different on screen: their
// names keep the serial numbers at the end.
TEST_F(WindowUseScreenTest, NarrowDeviceListTellsCamerasOfOneModelApart)
{
    ASSERT_TRUE(buildCentralWindow());
    const QList<int> ids = colourCameras();
    ASSERT_EQ(ids.size(), 2);
    QDockWidget* devices = dock("Device");
    ASSERT_NE(devices, nullptr);
    central()->resizeDocks({devices}, {150}, Qt::Horizontal);
    selectRootNode();
    QCursor::setPos(QPoint(0, 0));
    ZELDragTreeWidget* tree = deviceTree()->GetDeviceTree();
    // The rows as the screen shows them, once painted (not a blank strip), until they differ.
    const auto blank = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return false;
            }
        }
        return true;
    };
    QImage shown[2];
    const bool differ = dorvtest::waitUntil(
        [&] {
            for (int i = 0; i < 2; ++i) {
                QTreeWidgetItem* item = deviceTree()->FindCameraItem(ids[i]);
                if (!item)
                    return false;
                const QRect row = tree->visualItemRect(item).intersected(tree->viewport()->rect());
                if (row.isEmpty())
                    return false;
                shown[i] = dorvtest::grabScreen(QRect(tree->viewport()->mapToGlobal(row.topLeft()), row.size()));
                if (shown[i].isNull() || blank(shown[i]))
                    return false;
            }
            return shown[0].size() == shown[1].size() && shown[0] != shown[1];
        },
        kPictureTimeoutMs);
    EXPECT_TRUE(differ) << "the two cameras' rows look alike";
    // The names do not fit: they are cut somewhere.
    QTreeWidgetItem* first = deviceTree()->FindCameraItem(ids[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(tree->fontMetrics().horizontalAdvance(first->text(0)), tree->viewport()->width() - tree->visualItemRect(first).left())
        << "the panel is wide enough for the whole name";
    for (const StructDeviceInfo& record : deviceTree()->GetDeviceInfoList()) {
        const QString tip = deviceTree()->FindCameraItem(record.deviceId)->toolTip(0);
        EXPECT_TRUE(tip.contains(QString::fromUtf8(serialOf(record)))) << tip.toStdString();
    }
}

// The device list's caption can be read: its text stands out from the bar by at least 4.5:1.
TEST_F(WindowUseScreenTest, DeviceCaptionHasEnoughContrast)
{
    ASSERT_TRUE(buildCentralWindow());
    auto* bar = central()->findChild<QDevListToolBar*>();
    ASSERT_NE(bar, nullptr);
    JUXCustomLabel* caption = bar->findChild<JUXCustomLabel*>();
    ASSERT_NE(caption, nullptr);
    ASSERT_EQ(caption->text(), QStringLiteral("Device"));
    const auto luminance = [](QRgb p) {
        const auto channel = [](int v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(p)) + 0.7152 * channel(qGreen(p)) + 0.0722 * channel(qBlue(p));
    };
    double ratio = 0;
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        const QImage image = dorvtest::grabWidgetArea(caption);
        if (image.isNull())
            return false;
        // The background is the commonest colour; the text is the colour farthest from it.
        QMap<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y) & 0xFFFFFFu];
        }
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        }
        const double lb = luminance(background);
        ratio = 1;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            const double lt = luminance(it.key());
            ratio = std::max(ratio, (std::max(lt, lb) + 0.05) / (std::min(lt, lb) + 0.05));
        }
        return counts.size() > 1;
    }));
    EXPECT_GE(ratio, 4.5);
}

// The status table's columns share out its whole width: no blank strip beside the last one,
// and none narrower than its caption when the table is narrow.
TEST_F(WindowUseScreenTest, StatusTableColumnsFillTheTable)
{
    ZELCollectionWidget status;
    status.setGeometry(50, 50, 1400, 200);
    status.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
    auto* table = status.findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    QHeaderView* header = table->horizontalHeader();
    for (const int width : {1400, 500}) {
        SCOPED_TRACE(width);
        status.resize(width, 200);
        int used = 0;
        int needed = 0;
        const bool settled = dorvtest::waitUntil([&] {
            used = 0;
            needed = 0;
            for (int column = 0; column < table->columnCount(); ++column) {
                used += header->sectionSize(column);
                needed += header->sectionSizeHint(column);
            }
            return status.width() == width && (used == table->viewport()->width() || needed > table->viewport()->width());
        });
        EXPECT_TRUE(settled) << "the columns take " << used << " of " << table->viewport()->width() << " pixels";
        for (int column = 0; column < table->columnCount(); ++column) {
            const QString caption = table->horizontalHeaderItem(column)->text();
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(caption))
                << caption.toStdString();
        }
    }
}

// The start and close buttons that appear over a hovered cell appear only where there is a
// camera to start or close, and offer what the camera's state calls for: pause (green bars)
// while it acquires, start once it stopped.
TEST_F(WindowUseScreenTest, EmptyCellOffersNoButtons)
{
    ASSERT_TRUE(buildCentralWindow());
    const auto buttonsOf = hoverButtonsOf;
    QRenderWidget* empty = grid()->GetRenderWidgetAt(0, 0);
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->GetCameraID(), -1);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return empty->isVisible(); }));
    QWidget* frame = empty->parentWidget();
    QCursor::setPos(empty->mapToGlobal(empty->rect().center()));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return frame->underMouse(); }, kPictureTimeoutMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(buttonsOf(empty), nullptr) << "the empty cell offers buttons that do nothing";

    // A camera's cell, hovered, shows them.
    QCursor::setPos(QPoint(0, 0));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !frame->underMouse(); }, kPictureTimeoutMs));
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    ASSERT_EQ(grid()->GetRenderWidgetAt(0, 0), cell(id));
    QCursor::setPos(cell(id)->mapToGlobal(cell(id)->rect().center()));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return buttonsOf(cell(id)) != nullptr; }, kPictureTimeoutMs))
        << "no buttons over the camera's cell";
    EXPECT_TRUE(dorvtest::waitUntil([&] { return offersPause(buttonsOf(cell(id))); }, kPictureTimeoutMs))
        << "an acquiring camera's cell offers start";
    central()->OnStopGrabbing(id);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return buttonsOf(cell(id)) && !offersPause(buttonsOf(cell(id))); },
                                    kPictureTimeoutMs))
        << "a stopped camera's cell offers pause";
    QCursor::setPos(QPoint(0, 0));
}

// A camera switched to a pixel format the live view cannot draw (BGR8) goes on acquiring; the
// message log says, once and in the camera's name, that the picture cannot be shown and that
// another pixel format brings it back, not that the rendering engine failed.
TEST_F(WindowUseScreenTest, PixelFormatTheLiveViewCannotShowIsToldWithTheWayBack)
{
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    StructDeviceInfo record{};
    ASSERT_TRUE(deviceTree()->GetDeviceInfo(id, record));
    ASSERT_TRUE(useSmallFrames(record));
    ASSERT_TRUE(selectCamera(id));
    emit deviceTree()->SigOnOpenCamera(id);
    QCameraTask* task = taskOf(id);
    ASSERT_TRUE(task && task->IsConnected());
    constexpr uint32_t kBgr8Packed = 0x02180015;
    ASSERT_TRUE(task->SetEnumNodeValue(QStringLiteral("PixelFormat"), kBgr8Packed));
    central()->OnStartGrabbing(id, true);
    ASSERT_TRUE(task->IsGrabbing());
    const QString wayBack = QStringLiteral(
        "The live view cannot show the camera's pixel format. Choose another pixel format to see live video.");
    ASSERT_TRUE(dorvtest::waitUntil([&] { return logLine(wayBack) != nullptr; }, kPictureTimeoutMs));
    EXPECT_EQ(logLine(wayBack)->source, nameOf(id));
    const uint32_t from = task->GetFrameCount();
    EXPECT_TRUE(dorvtest::waitUntil([&] { return task->GetFrameCount() >= from + 10; }, kPictureTimeoutMs))
        << "the camera stopped acquiring";
    int told = 0;
    for (const shelltest::LogLine& l : logLines) {
        told += l.text == wayBack ? 1 : 0;
        EXPECT_FALSE(l.text.contains(QStringLiteral("rendering engine"))) << l.text.toStdString();
    }
    EXPECT_EQ(told, 1);
}

// Four cells, two open cameras, the first one's cell selected: the start button over the
// second cell starts that camera, selects its cell and then offers pause; the device caption
// bar speaks of the camera it now acts on. Pausing brings the start button back.
TEST_F(WindowUseScreenTest, CellButtonStartsAndPausesTheCameraOfItsCellAndSelectsIt)
{
    ASSERT_TRUE(buildCentralWindow());
    central()->OnToolBarBtnClicked(ActionId::Division4);
    const QList<int> ids = colourCameras();
    ASSERT_EQ(ids.size(), 2);
    for (int i = 0; i < 2; ++i) {
        StructDeviceInfo record{};
        ASSERT_TRUE(deviceTree()->GetDeviceInfo(ids[i], record));
        ASSERT_TRUE(useSmallFrames(record));
        ASSERT_TRUE(selectCamera(ids[i]));
        emit deviceTree()->SigOnOpenCamera(ids[i]);
        ASSERT_TRUE(taskOf(ids[i]) && taskOf(ids[i])->IsConnected());
        ASSERT_EQ(grid()->GetRenderWidgetAt(0, i), cell(ids[i]));
    }
    ASSERT_TRUE(dorvtest::waitUntil([&] { return cell(ids[1])->isVisible(); }));
    QTest::mouseClick(cell(ids[0]), Qt::LeftButton, Qt::NoModifier, cell(ids[0])->rect().center());
    ASSERT_EQ(COMMONINTERFACE::getCurrentCameraID(), ids[0]);
    auto* captionBar = central()->findChild<QDevListToolBar*>();
    ASSERT_NE(captionBar, nullptr);
    JUXCustomPushButton* acquisition = captionBar->findChild<JUXCustomPushButton*>(QStringLiteral("ZELGrabbing"));
    ASSERT_NE(acquisition, nullptr);

    QCursor::setPos(cell(ids[1])->mapToGlobal(cell(ids[1])->rect().center()));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return hoverButtonsOf(cell(ids[1])) != nullptr; }, kPictureTimeoutMs))
        << "no buttons over the second camera's cell";
    const QPoint start(12, 12);
    QTest::mouseClick(hoverButtonsOf(cell(ids[1])), Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return taskOf(ids[1])->IsGrabbing(); }));
    EXPECT_FALSE(taskOf(ids[0])->IsGrabbing());
    EXPECT_EQ(COMMONINTERFACE::getCurrentCameraID(), ids[1]) << "the cell whose camera started is not selected";
    EXPECT_EQ(acquisition->toolTip(), QStringLiteral("Stop Acquisition"));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return offersPause(hoverButtonsOf(cell(ids[1]))); }, kPictureTimeoutMs))
        << "the started camera's cell offers start again";

    QTest::mouseClick(hoverButtonsOf(cell(ids[1])), Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !taskOf(ids[1])->IsGrabbing(); }));
    EXPECT_EQ(acquisition->toolTip(), QStringLiteral("Start Acquisition"));
    EXPECT_TRUE(dorvtest::waitUntil(
        [&] { return hoverButtonsOf(cell(ids[1])) && !offersPause(hoverButtonsOf(cell(ids[1]))); }, kPictureTimeoutMs))
        << "the paused camera's cell offers pause";
    QCursor::setPos(QPoint(0, 0));
}

// The Basic Features dialog keeps its width from page to page (the window does not jump), and
// its Embedded Information page says, in the client's language, why its boxes are locked while
// the camera acquires.
TEST_F(WindowUseScreenTest, BasicFeaturesKeepsItsWidthAndSaysWhyEmbeddedInformationIsLocked)
{
    for (const char* language : {"En", "Zh_cn"}) {
        SCOPED_TRACE(language);
        ZELInterface::setLanguage(QLatin1String(language));
        ASSERT_TRUE(startClient());
        const int id = colourCameras().value(0, -1);
        ASSERT_TRUE(startCamera(id));
        QPointer<QClassifiedFeaturesWidget> dialog = openBasicFeatures();
        ASSERT_TRUE(dialog);
        QCoreApplication::sendPostedEvents();
        const QRect opened = dialog->frameGeometry();
        auto* roi = qobject_cast<QROISettingWidget*>(dialog->page(QClassifiedFeaturesWidget::RowRoi));
        ASSERT_NE(roi, nullptr);
        for (int row = 0; row < QClassifiedFeaturesWidget::RowCount; ++row) {
            dialog->pageList()->setCurrentRow(row);
            // The region page is read on its own thread: its values have arrived.
            if (row == QClassifiedFeaturesWidget::RowRoi) {
                ASSERT_TRUE(dorvtest::waitUntil(
                    [&] { return roi->values().maxWidth > 0 && !roi->pollingThread()->isRunning(); }));
            }
            // The values shown, then the layout requests they made, then the dialog's own.
            for (int round = 0; round < 3; ++round)
                QCoreApplication::sendPostedEvents();
            EXPECT_EQ(dialog->frameGeometry().size(), opened.size()) << "page " << row;
            EXPECT_EQ(dialog->frameGeometry().topLeft(), opened.topLeft()) << "page " << row;
        }

        auto* embedded = qobject_cast<QEmbeddedWidget*>(dialog->page(QClassifiedFeaturesWidget::RowEmbedded));
        ASSERT_NE(embedded, nullptr);
        dialog->pageList()->setCurrentRow(QClassifiedFeaturesWidget::RowEmbedded);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return embedded->lockedHint()->isVisible(); }))
            << "the locked boxes give no reason";
        EXPECT_FALSE(embedded->group()->isEnabled());
        const QString hint = embedded->lockedHint()->text();
        EXPECT_EQ(embedded->group()->toolTip(), hint);
        const QString english = QStringLiteral("Stop acquisition to change the embedded information.");
        if (QLatin1String(language) == QLatin1String("En"))
            EXPECT_EQ(hint, english);
        else
            EXPECT_NE(hint, english) << "not translated";
        // Shown whole under the boxes, inside the page.
        const QRect line(embedded->lockedHint()->mapTo(embedded, QPoint(0, 0)), embedded->lockedHint()->size());
        EXPECT_TRUE(embedded->rect().contains(line));
        EXPECT_GE(line.top(), embedded->group()->geometry().bottom());

        // Stopped, the boxes can be used and the line goes.
        central()->OnStopGrabbing(id);
        dialog->RefreshPage(QClassifiedFeaturesWidget::RowEmbedded);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return !embedded->lockedHint()->isVisible(); }));
        EXPECT_TRUE(embedded->group()->isEnabled());
        EXPECT_TRUE(embedded->group()->toolTip().isEmpty());
        destroyWindows();
    }
}

// In Chinese the two rows that end a continuous capture read alike, as words, the number and
// its unit: the time row's unit is a list shared with the interval row, so the frame row ends
// in the bare unit too, and both stand on one line in that order.
TEST_F(WindowUseScreenTest, CaptureStopRowsReadAlikeInChinese)
{
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));
    ASSERT_TRUE(startClient());
    QRecordingCfg page;
    page.resize(page.minimumSizeHint().expandedTo(QSize(700, 700)));
    page.show();
    page.OnRadioSaveMode(1);
    const auto find = [&](const char* name) { return page.findChild<QWidget*>(QLatin1String(name)); };
    auto* frameStop = qobject_cast<QAbstractButton*>(find("frameStop"));
    auto* timeStop = qobject_cast<QAbstractButton*>(find("timeStop"));
    auto* frameUnit = qobject_cast<QLabel*>(find("frameCountUnit"));
    auto* timeUnit = qobject_cast<QComboBox*>(find("timeSpanUnit"));
    ASSERT_TRUE(frameStop && timeStop && frameUnit && timeUnit);
    EXPECT_NE(frameStop->text(), QStringLiteral("Stop Capturing after")) << "not translated";
    EXPECT_EQ(frameStop->text(), timeStop->text());
    EXPECT_EQ(frameUnit->text().trimmed(), QCoreApplication::translate("QRecordingCfg", "Frame(s)").trimmed())
        << "the frame row ends in a word the time row cannot have after its unit";

    for (int mode : {0, 1}) {
        page.OnRadioSavePicMode(mode);
        QWidget* row[] = {mode == 0 ? find("frameStop") : find("timeStop"),
                          mode == 0 ? find("frameCount") : find("timeSpan"),
                          mode == 0 ? find("frameCountUnit") : find("timeSpanUnit")};
        ASSERT_TRUE(dorvtest::waitUntil([&] { return row[0]->isVisible() && row[2]->isVisible(); })) << mode;
        for (int i = 0; i + 1 < 3; ++i) {
            const QRect a(row[i]->mapTo(&page, QPoint(0, 0)), row[i]->size());
            const QRect b(row[i + 1]->mapTo(&page, QPoint(0, 0)), row[i + 1]->size());
            EXPECT_LT(a.right(), b.left()) << "mode " << mode << ", part " << i;
            EXPECT_LT(std::abs(a.center().y() - b.center().y()), a.height()) << "mode " << mode << ", part " << i;
        }
    }
}

// The docks come back at the sizes the user gave them, after a client closed maximised (which
// comes back maximised) and after one closed as a normal window.
TEST_F(WindowUseScreenTest, DockSizesComeBackAfterARestart)
{
    for (bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        ASSERT_TRUE(startClient());
        dock("EmbeddedInformation")->show();
        if (maximised) {
            mainWindow()->showMaximized();
            ASSERT_TRUE(dorvtest::waitUntil([&] { return mainWindow()->isMaximized(); }, kPictureTimeoutMs));
            const QSize full = mainWindow()->screen()->availableGeometry().size();
            ASSERT_TRUE(dorvtest::waitUntil([&] { return mainWindow()->size() == full; }, kPictureTimeoutMs));
        }
        QDockWidget* embedded = dock("EmbeddedInformation");
        QDockWidget* features = dock("Features");
        // Sizes far from the ones the client starts with, as the user drags them.
        central()->resizeDocks({embedded}, {maximised ? 430 : 330}, Qt::Horizontal);
        central()->resizeDocks({features}, {central()->height() * 2 / 3}, Qt::Vertical);
        QCoreApplication::processEvents();
        const int wide = embedded->width();
        const int tall = features->height();
        const int deviceHeight = dock("Device")->height();
        ASSERT_GE(wide, 300);
        ASSERT_GT(tall, deviceHeight);

        // Closed as at exit, the settings written; then started again.
        central()->close();
        destroyWindows();
        QLocalCfg::ReleaseInstance();
        ASSERT_TRUE(startClient());
        // The client starts at its own size; the user maximises it again.
        EXPECT_FALSE(mainWindow()->isMaximized());
        if (maximised) {
            mainWindow()->showMaximized();
            ASSERT_TRUE(dorvtest::waitUntil([&] { return mainWindow()->isMaximized(); }, kPictureTimeoutMs));
        }
        EXPECT_TRUE(dorvtest::waitUntil(
            [&] {
                return dock("EmbeddedInformation")->width() == wide && dock("Features")->height() == tall &&
                       dock("Device")->height() == deviceHeight;
            },
            kPictureTimeoutMs))
            << "embedded " << dock("EmbeddedInformation")->width() << " (was " << wide << "), features "
            << dock("Features")->height() << " (was " << tall << "), device " << dock("Device")->height()
            << " (was " << deviceHeight << ")";
        if (maximised) {
            mainWindow()->showNormal();
            ASSERT_TRUE(dorvtest::waitUntil([&] { return !mainWindow()->isMaximized(); }, kPictureTimeoutMs));
        }
        central()->close();
        destroyWindows();
        QLocalCfg::ReleaseInstance();
    }
}

// Help > User Manual and a saved picture's "Open the folder" hand the file to the desktop's
// opener (xdg-open) and wait for its answer without holding up the window: where no program
// opens it the user is told where the file is; where one does, nothing more is said.
TEST_F(WindowUseScreenTest, WhereNoProgramOpensTheManualOrTheFolderTheUserIsTold)
{
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(placeManual());
    const QString manual = QZelCentralWindow::UserManualPath();
    const QString pictures = tempPath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    QAction* userManual = mainWindow()->FindAction(ActionId::UserManual);
    ASSERT_NE(userManual, nullptr);

    struct Case {
        int status;  // what xdg-open ends with
        bool opened;
    };
    for (const Case& c : {Case{3, false}, Case{4, false}, Case{0, true}}) {
        SCOPED_TRACE(c.status);
        dorvtest::setDesktopOpenerStatus(c.status);
        int asked = dorvtest::desktopOpenerRequests().size();
        responder->clear();
        userManual->trigger();
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            return dorvtest::desktopOpenerRequests().size() == asked + 1 && dorvtest::desktopOpenersEnded();
        })) << "the manual was not handed to xdg-open";
        EXPECT_EQ(dorvtest::desktopOpenerRequests().last().toStdString(), manual.toStdString());
        if (c.opened) {
            EXPECT_EQ(responder->count(), 0);
        } else {
            ASSERT_TRUE(dorvtest::waitUntil([&] { return responder->count() > 0; })) << "nothing said";
            ASSERT_GE(responder->count(), 1);
            const QString said = messageOf(responder->last());
            EXPECT_TRUE(said.startsWith(QStringLiteral("No program on this computer opens the user manual")))
                << said.toStdString();
            EXPECT_TRUE(said.endsWith(manual)) << said.toStdString();
        }

        // The hint after a picture was saved, its link clicked.
        JUXCustomSaveDoneHintDlg hint(mainWindow(), QString(), QString());
        hint.SetMsgText(QStringLiteral("Picture saved."), QStringLiteral("/select,") + pictures + QStringLiteral("/Image_1.bmp"));
        ASSERT_TRUE(dorvtest::showOnScreen(&hint));
        QLabel* link = hint.LinkLabel();
        asked = dorvtest::desktopOpenerRequests().size();
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier,
                          QPoint(link->contentsRect().left() + 10, link->height() / 2));
        ASSERT_TRUE(dorvtest::waitUntil([&] {
            return dorvtest::desktopOpenerRequests().size() == asked + 1 && dorvtest::desktopOpenersEnded();
        })) << "the folder was not handed to xdg-open";
        EXPECT_EQ(dorvtest::desktopOpenerRequests().last().toStdString(), pictures.toStdString());
        if (c.opened) {
            EXPECT_FALSE(link->text().contains(pictures)) << link->text().toStdString();
        } else {
            ASSERT_TRUE(dorvtest::waitUntil([&] { return link->text().contains(pictures); }))
                << link->text().toStdString();
            EXPECT_TRUE(link->text().startsWith(QStringLiteral("No program on this computer opens the folder")));
        }
    }
    QZelCentralWindow::SetManualFolder(QString());
}

// A session that ended maximised, started again in the smaller normal window: every dock
// keeps its share of the window, so the picture and the docks' contents keep theirs (the
// layout laid as it was would leave the picture a sliver); maximised, the layout is back whole.
TEST_F(WindowUseScreenTest, DocksKeepTheirShareOfANormalWindowAfterAMaximisedSession)
{
    ASSERT_TRUE(startClient());
    dock("EmbeddedInformation")->show();
    // The Status tab, in front once in the normal window, keeps that size behind the Device tab.
    dock("Status")->show();
    dock("Status")->raise();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return dock("Status")->width() == dock("Features")->width(); }))
        << "status " << dock("Status")->width() << ", features " << dock("Features")->width();
    dock("Device")->raise();
    mainWindow()->showMaximized();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return mainWindow()->isMaximized(); }, kPictureTimeoutMs));
    const QSize full = mainWindow()->screen()->availableGeometry().size();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return mainWindow()->size() == full; }, kPictureTimeoutMs));
    // Wide docks on both sides and a tall Features dock, as a user with room to spare leaves them.
    central()->resizeDocks({dock("Device"), dock("EmbeddedInformation")}, {central()->width() * 3 / 10, central()->width() * 3 / 10},
                           Qt::Horizontal);
    central()->resizeDocks({dock("Features")}, {central()->height() * 2 / 3}, Qt::Vertical);
    QCoreApplication::processEvents();
    const char* const names[] = {"Device", "Features", "EmbeddedInformation"};
    QMap<QString, QSizeF> shares;  // of the central window
    for (const char* name : names) {
        const QDockWidget* d = dock(name);
        shares[QLatin1String(name)] = QSizeF(double(d->width()) / central()->width(), double(d->height()) / central()->height());
    }
    const QSize wide(dock("EmbeddedInformation")->size());
    const QSize tall(dock("Features")->size());

    central()->close();
    destroyWindows();
    QLocalCfg::ReleaseInstance();
    ASSERT_TRUE(startClient());
    ASSERT_FALSE(mainWindow()->isMaximized());
    ASSERT_LT(central()->width(), full.width() * 9 / 10) << "the normal window is as large as the screen";
    // Within a separator's width and rounding; heights also within the height of the tab bar
    // over the Device dock, which its group's share includes.
    const auto keepsItsShare = [&](const char* name, QString* why) {
        const QDockWidget* d = dock(name);
        const QSizeF share = shares.value(QLatin1String(name));
        const int width = int(std::lround(share.width() * central()->width()));
        const int height = int(std::lround(share.height() * central()->height()));
        *why = QStringLiteral("%1: %2x%3, its share %4x%5").arg(QLatin1String(name)).arg(d->width()).arg(d->height()).arg(width).arg(height);
        return std::abs(d->width() - std::max(width, d->minimumWidth())) <= 12 &&
               std::abs(d->height() - std::max(height, d->minimumHeight())) <= 32;
    };
    for (const char* name : names) {
        QString why;
        EXPECT_TRUE(dorvtest::waitUntil([&] { return keepsItsShare(name, &why); }, kPictureTimeoutMs)) << why.toStdString();
    }
    const QWidget* grid = central()->findChild<ZELMultiRenderWidget*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->width(), central()->width() / 3) << "the picture is squeezed";

    // Maximised again: the layout as the user left it.
    mainWindow()->showMaximized();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return mainWindow()->isMaximized(); }, kPictureTimeoutMs));
    EXPECT_TRUE(dorvtest::waitUntil(
        [&] { return dock("EmbeddedInformation")->size() == wide && dock("Features")->size() == tall; },
        kPictureTimeoutMs))
        << "embedded " << dock("EmbeddedInformation")->width() << " (was " << wide.width() << "), features "
        << dock("Features")->height() << " (was " << tall.height() << ")";
    mainWindow()->showNormal();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !mainWindow()->isMaximized(); }, kPictureTimeoutMs));
}

// Help > User Manual on a desktop whose opener (xdg-open) waits for the browser it started: the
// manual is open in the browser, so nothing is said, neither while the browser runs nor when
// it closes, whatever it ends with.
TEST_F(WindowUseScreenTest, ManualOpenInABrowserIsNotReportedAsFailedWhenTheBrowserCloses)
{
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(placeManual());
    // No wait: the opener counts as having opened the manual as soon as the loop turns.
    qputenv("DORV_DESKTOP_OPEN_WAIT_MS", "0");
    dorvtest::holdDesktopOpener();
    responder->clear();
    mainWindow()->FindAction(ActionId::UserManual)->trigger();
    EXPECT_TRUE(dorvtest::waitUntil([&] { return dorvtest::desktopOpenerRequests().size() == 1; }))
        << "the manual was not handed to xdg-open";
    QCoreApplication::processEvents();
    EXPECT_FALSE(dorvtest::desktopOpenersEnded());
    // The user reads the manual and closes the browser, which ends with an error.
    dorvtest::releaseDesktopOpener(1);
    EXPECT_TRUE(dorvtest::waitUntil(dorvtest::desktopOpenersEnded));
    QCoreApplication::processEvents();
    EXPECT_EQ(responder->count(), 0) << "said: " << messageOf(responder->last()).toStdString();
    QZelCentralWindow::SetManualFolder(QString());
}

// The desktop session ends (logout, shutdown) with docks floating beside the window: Qt closes
// every top-level window, the floating docks among them, before the client stores its layout.
// The next start shows again every dock the user left open, where the user left it; a dock
// the user closed with its close button or from the View menu stays closed.
TEST_F(WindowUseScreenTest, DocksTheSessionsEndClosedComeBackOpen)
{
    ASSERT_TRUE(startClient());
    // From the View menu the user opens the Log, the Status and the embedded information.
    for (const char* name : {"Log", "Status", "EmbeddedInformation"}) {
        ASSERT_FALSE(dock(name)->toggleViewAction()->isChecked()) << name;
        dock(name)->toggleViewAction()->trigger();
    }
    // The Log and the Status float beside the window, from their title bars' float buttons.
    for (const char* name : {"Log", "Status"})
        ASSERT_TRUE(floatDock(name));
    // The embedded information closed with its own close button, the Features from the menu.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return dockTitleBar("EmbeddedInformation")->isVisible(); }));
    QTest::mouseClick(dockTitleBar("EmbeddedInformation")->closeButton(), Qt::LeftButton);
    dock("Features")->toggleViewAction()->trigger();
    ASSERT_FALSE(dock("EmbeddedInformation")->isVisible());
    ASSERT_FALSE(dock("Features")->isVisible());

    // The session ends: the application commits its data while Qt closes every window (the
    // session manager allows it to; the client's question about exiting is answered yes).
    QMetaObject::Connection closing = QObject::connect(qApp, &QGuiApplication::commitDataRequest, [] {
        QGuiApplicationPrivate::instance()->tryCloseAllWindows();
    });
    QGuiApplicationPrivate::instance()->commitData();
    QObject::disconnect(closing);
    for (const char* name : {"Device", "Log", "Status"})
        ASSERT_FALSE(dock(name)->isVisible()) << name << " was left on screen";
    destroyWindows();
    QLocalCfg::ReleaseInstance();

    ASSERT_TRUE(startClient());
    for (const char* name : {"Device", "Log", "Status"}) {
        EXPECT_TRUE(dorvtest::waitUntil([&] { return dock(name)->isVisible(); }, kPictureTimeoutMs))
            << name << " did not come back";
    }
    EXPECT_TRUE(dock("Log")->isFloating());
    EXPECT_TRUE(dock("Status")->isFloating());
    EXPECT_FALSE(dock("Device")->isFloating());
    for (const char* name : {"EmbeddedInformation", "Features"}) {
        EXPECT_FALSE(dock(name)->toggleViewAction()->isChecked()) << name << " was closed by the user";
        EXPECT_FALSE(dock(name)->isVisible()) << name;
    }
    // The View menu says the same.
    EXPECT_EQ(QLocalCfg::GetInstance()->GetViewShowFlage(), 2 | 4 | 16);
}

// The user answers no to "Exit the client?", from the window's close button or when the
// desktop session ends (which Qt then gives up): the client goes on as before the question.
// Floating docks the session's end closed before it came to the question are back, and a
// dock the user closes afterwards is the user's choice, kept for the next start.
TEST_F(WindowUseScreenTest, AnsweringNoToExitKeepsTheDocksAndTheUsersChoices)
{
    enum Way { CloseButton, SessionEnd };
    ASSERT_TRUE(startClient());
    for (const char* name : {"Log", "Status"}) {
        dock(name)->toggleViewAction()->trigger();
        ASSERT_TRUE(floatDock(name));
    }
    for (const Way way : {CloseButton, SessionEnd}) {
        SCOPED_TRACE(way == CloseButton ? "close button" : "session end");
        responder->clear();
        responder->setReply(0);  // "No"
        if (way == CloseButton) {
            QTest::mouseClick(mainTitleBar()->closeButton(), Qt::LeftButton);
        } else {
            // Qt closes the windows in no fixed order; here the floating docks come first.
            QMetaObject::Connection closing = QObject::connect(qApp, &QGuiApplication::commitDataRequest, [&] {
                for (const char* name : {"Log", "Status"})
                    dock(name)->close();
                QGuiApplicationPrivate::instance()->tryCloseAllWindows();
            });
            QGuiApplicationPrivate::instance()->commitData();
            QObject::disconnect(closing);
        }
        responder->clearReply();
        ASSERT_GE(responder->count(), 1);
        EXPECT_EQ(responder->last().text, QStringLiteral("Exit the client?"));
        EXPECT_TRUE(mainWindow()->isVisible());
        for (const char* name : {"Log", "Status"}) {
            EXPECT_TRUE(dorvtest::waitUntil([&] { return floatingOnScreen(name); }, kPictureTimeoutMs))
                << name << " is gone though the client goes on (" << dockState(name) << ")";
            EXPECT_TRUE(dock(name)->toggleViewAction()->isChecked()) << name;
        }

        // The user closes the Status with its own close button: closed for good.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return dockTitleBar("Status")->isVisible(); }));
        QTest::mouseClick(dockTitleBar("Status")->closeButton(), Qt::LeftButton);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !dock("Status")->isVisible(); }));
        EXPECT_FALSE(dock("Status")->toggleViewAction()->isChecked());
        EXPECT_EQ(QLocalCfg::GetInstance()->GetViewShowFlage() & 16, 0) << "the View menu's mask";
        destroyWindows();
        QLocalCfg::ReleaseInstance();
        ASSERT_TRUE(startClient());
        EXPECT_TRUE(dorvtest::waitUntil([&] { return floatingOnScreen("Log"); }, kPictureTimeoutMs))
            << dockState("Log");
        EXPECT_FALSE(dock("Status")->toggleViewAction()->isChecked()) << "the user closed it";
        EXPECT_FALSE(dock("Status")->isVisible());

        // The Status floats again for the next way. Both docks are on the screen before it
        // starts, as the user sees them before ending the session: the Status whether it came
        // up floating or floats from its button, the Log once more after its second showing
        // (it came up before the main window).
        dock("Status")->toggleViewAction()->trigger();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return dock("Status")->isVisible(); }, kPictureTimeoutMs));
        if (!dock("Status")->isFloating()) {
            ASSERT_TRUE(floatDock("Status"));
        }
        for (const char* name : {"Status", "Log"}) {
            ASSERT_TRUE(dorvtest::waitUntil([&] { return floatingOnScreen(name); }, kPictureTimeoutMs))
                << dockState(name);
        }
    }
}

// Camera > File Access used from the keyboard: Enter exports the chosen entry (the dialog asks
// where to) wherever the focus is but on Import, where it imports; Escape closes the dialog.
TEST_F(WindowUseScreenTest, FileAccessAnswersEnterAndEscape)
{
    ASSERT_TRUE(startClient());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(id));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return panel->FindTreeItem(QStringLiteral("FileSelector")) != nullptr; },
                                    kPictureTimeoutMs))
        << "the camera's file entries never loaded";
    QList<ZELInterface::FileDialogRequest> asked;
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest& request, QString*) {
        asked.append(request);
        return QString();  // the user cancels the file dialog
    });
    struct Case {
        const char* name;
        std::function<void(ZELFileAccessDialog*)> use;
        QList<ZELInterface::FileDialogKind> asked;
    };
    const auto tabTo = [](QWidget* target) {
        for (int i = 0; i < 12 && QApplication::focusWidget() != target; ++i)
            dorvtest::type(Qt::Key_Tab);
    };
    const std::vector<Case> cases = {
        {"Enter as the dialog opens exports",
         [](ZELFileAccessDialog*) {
             dorvtest::type(Qt::Key_Return);
             dorvtest::type(Qt::Key_Escape);
         },
         {ZELInterface::FileDialogKind::Save}},
        {"keypad Enter in the entry list exports",
         [](ZELFileAccessDialog* d) {
             d->EntryCombo()->setFocus();
             dorvtest::type(Qt::Key_Enter);
             dorvtest::type(Qt::Key_Escape);
         },
         {ZELInterface::FileDialogKind::Save}},
        {"Tab to Import, Enter imports",
         [&](ZELFileAccessDialog* d) {
             tabTo(d->ImportButton());
             dorvtest::type(Qt::Key_Return);
             dorvtest::type(Qt::Key_Escape);
         },
         {ZELInterface::FileDialogKind::Open}},
        {"Escape closes", [](ZELFileAccessDialog*) { dorvtest::type(Qt::Key_Escape); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        bool typed = false;
        int answer = -1;
        // The dialog runs its own modal loop here, as without the test's responder.
        responder->setHandler([&](const JUXCustomBoxRecord& record, QDialog* box) {
            auto* dialog = qobject_cast<ZELFileAccessDialog*>(box);
            if (!dialog)
                return record.defaultAnswer;
            answer = dorvtest::runWithKeys([dialog] { return dialog->QDialog::exec(); },
                                           [&](QDialog*) { c.use(dialog); }, &typed);
            return answer;
        });
        mainWindow()->FindAction(ActionId::FileAccess)->trigger();
        responder->setHandler(nullptr);
        ASSERT_TRUE(typed) << "the dialog never came up active with the keyboard focus";
        EXPECT_EQ(answer, int(QDialog::Rejected)) << "Escape did not close the dialog";
        QList<ZELInterface::FileDialogKind> kinds;
        for (const ZELInterface::FileDialogRequest& r : asked)
            kinds << r.kind;
        EXPECT_EQ(kinds, c.asked);
    }
    ZELInterface::setFileDialogHook(nullptr);
}

// The picture dialog on the screen opens on the type of the last picture saved: the user who
// picked JPEG once finds it picked the next time, and the picture is a JPEG file.
TEST_F(WindowUseScreenTest, PictureDialogOpensOnTheTypeSavedLast)
{
    ASSERT_TRUE(startClient());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return taskOf(id)->HasFrame(); }, kPictureTimeoutMs));
    const QString folder = tempPath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QLocalCfg::GetInstance()->SetOutputFolder(folder);
    struct Step {
        const char* name;   // typed into the dialog
        const char* pick;   // the type picked from the list, or null
        const char* found;  // the type the dialog showed when it came up
        const char* file;   // the file saved
    };
    const Step steps[] = {
        {"first", "Images (*.jpg)", "Images (*.bmp)", "first.jpg"},
        {"second", nullptr, "Images (*.jpg)", "second.jpg"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QString found;
        bool typed = false;
        dorvtest::runWithKeys(
            [&] {
                central()->OnActionSaveImg();
                return 0;
            },
            [&](QDialog* dialog) {
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!types || !name)
                    return;
                found = types->currentText();
                if (step.pick) {
                    // From the keyboard, as a user goes down the list.
                    types->setFocus();
                    for (int i = 0; i < types->count() && types->currentText() != QLatin1String(step.pick); ++i)
                        dorvtest::type(Qt::Key_Down);
                }
                name->setFocus();
                QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(name, QLatin1String(step.name));
                dorvtest::type(Qt::Key_Return);
            },
            &typed);
        ASSERT_TRUE(typed) << "the dialog never came up active with the keyboard focus";
        EXPECT_EQ(found, QLatin1String(step.found));
        QFile saved(folder + QLatin1Char('/') + QLatin1String(step.file));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
        EXPECT_EQ(saved.read(2), QByteArray("\xff\xd8", 2)) << "a JPEG file";
    }
}

// Where no camera is, the empty cells say "No camera" in letters a user reads at the client's
// default size, in the one-, four- and nine-cell view alike: at least 12 pixels high on the
// screen, and at least 7:1 brighter than the dark picture behind them.
TEST_F(WindowUseScreenTest, NoCameraTextIsReadableInEveryView)
{
    const ClientPictures pictures;
    ASSERT_TRUE(pictures.registered);
    ASSERT_TRUE(startClient());
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const auto contrast = [&](QRgb a, QRgb b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    auto* grid = central()->findChild<ZELMultiRenderWidget*>();
    ASSERT_NE(grid, nullptr);
    // The one-cell view first, as the client starts: no other view has been on the screen.
    for (int division : {ActionId::Division1, ActionId::Division4, ActionId::Division9}) {
        SCOPED_TRACE(division);
        central()->OnToolBarBtnClicked(division);
        const int rows = division == ActionId::Division1 ? 1 : division == ActionId::Division4 ? 2 : 3;
        ASSERT_TRUE(dorvtest::waitUntil([&] { return grid->rowCount() == rows; }));
        // The last cell: never the one of the selected camera (none is open).
        QWidget* frame = grid->cellFrame(JUXCustomMultiSquare::SIndex(rows - 1, rows - 1));
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(dorvtest::waitUntil(
            [&] { return frame->isVisible() && (rows == 1 || frame->width() < grid->width() / (rows - 1)); }));
        QImage shot;
        int top = -1, bottom = -1;
        double best = 0;
        const auto centred = [&] { return std::abs(top + bottom - shot.height()) <= shot.height() / 5; };
        // The picture is drawn once the cell is laid out: wait until its text is there.
        dorvtest::waitUntil(
            [&] {
                shot = dorvtest::grabWidgetArea(frame).convertToFormat(QImage::Format_RGB32);
                // The picture's dark box: the commonest colour of the cell's middle.
                QMap<QRgb, int> counts;
                for (int y = shot.height() / 3; y < shot.height() * 2 / 3; ++y)
                    for (int x = shot.width() / 3; x < shot.width() * 2 / 3; ++x)
                        ++counts[shot.pixel(x, y)];
                QRgb box = 0;
                int most = 0;
                for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                    if (it.value() > most) {
                        most = it.value();
                        box = it.key();
                    }
                // Its letters: what stands out brighter within the middle of the box (the
                // cell's outline lies outside it).
                top = bottom = -1;
                best = 0;
                for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y) {
                    for (int x = shot.width() / 4; x < shot.width() * 3 / 4; ++x) {
                        const double c = contrast(shot.pixel(x, y), box);
                        if (c < 2.0 || luminance(shot.pixel(x, y)) < luminance(box))
                            continue;
                        if (top < 0)
                            top = y;
                        bottom = y;
                        best = std::max(best, c);
                    }
                }
                // In the middle of the cell: not what the view before left on the screen.
                return top >= 0 && bottom - top + 1 >= 12 && best >= 7.0 && centred();
            },
            kPictureTimeoutMs);
        ASSERT_GE(top, 0) << "no text in the empty cell";
        EXPECT_TRUE(centred()) << "the text from " << top << " to " << bottom << " of " << shot.height();
        EXPECT_GE(bottom - top + 1, 12) << "letters " << bottom - top + 1 << " pixels high";
        EXPECT_GE(best, 7.0) << "contrast " << best << ":1";
    }
}

// With no camera open the one-cell view is one even field round its "No camera" plate, in a
// window narrower than the picture's shape (as the client opens on a 1024x768 screen) and in
// a wide, low one: no band of another colour above, below or beside the picture.
TEST_F(WindowUseScreenTest, EmptyViewIsOneFieldRoundItsPlate)
{
    const ClientPictures pictures;
    ASSERT_TRUE(pictures.registered);
    ASSERT_TRUE(startClient());
    QPreviewWidget* view = cell(-1)->PreviewWidget();
    ASSERT_NE(view, nullptr);
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 &&
               std::abs(qBlue(a) - qBlue(b)) <= 6;
    };
    struct Shape {
        const char* name;
        QSize window;
        bool tall;  // the view is taller than the picture's shape, else wider
    };
    const Shape shapes[] = {{"narrow window", QSize(798, 729), true}, {"low window", QSize(1400, 460), false}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        mainWindow()->resize(shape.window);
        ASSERT_TRUE(dorvtest::waitUntil(
            [&] {
                const double aspect = double(view->width()) / std::max(1, view->height());
                return view->isVisible() && (shape.tall ? aspect < 1.2 : aspect > 1.6);
            },
            kPictureTimeoutMs))
            << "the view is " << view->width() << "x" << view->height();
        // From each edge's middle towards the plate: the field's colour up to the plate, nothing
        // between. The outermost pixels are left to the grid's outline.
        QImage shot;
        QString seen;
        dorvtest::waitUntil(
            [&] {
                shot = dorvtest::grabWidgetArea(view).convertToFormat(QImage::Format_RGB32);
                seen.clear();
                if (shot.width() < 100 || shot.height() < 100)
                    return false;
                const int w = shot.width(), h = shot.height();
                // The plate: the commonest colour of the view's middle (its letters are fewer).
                QMap<QRgb, int> counts;
                for (int y = h / 3; y < h * 2 / 3; ++y)
                    for (int x = w / 3; x < w * 2 / 3; ++x)
                        ++counts[shot.pixel(x, y)];
                QRgb plate = 0;
                for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                    plate = it.value() > counts.value(plate) ? it.key() : plate;
                const QRgb field = shot.pixel(3, 3);
                if (near(plate, field)) {
                    seen = QStringLiteral("no plate in the middle");
                    return false;
                }
                struct Walk {
                    const char* from;
                    QPoint start, step;
                };
                const Walk walks[] = {{"top", {w / 2, 3}, {0, 1}},
                                      {"bottom", {w / 2, h - 4}, {0, -1}},
                                      {"left", {3, h / 2}, {1, 0}},
                                      {"right", {w - 4, h / 2}, {-1, 0}}};
                for (const Walk& walk : walks) {
                    int other = 0;
                    for (QPoint p = walk.start; QRect(0, 0, w, h).contains(p) && !near(shot.pixel(p), plate);
                         p += walk.step)
                        other += near(shot.pixel(p), field) ? 0 : 1;
                    if (other > 0)
                        seen += QStringLiteral("%1 pixels of another colour from the %2; ")
                                    .arg(other)
                                    .arg(QLatin1String(walk.from));
                }
                return seen.isEmpty();
            },
            kPictureTimeoutMs);
        EXPECT_TRUE(seen.isEmpty()) << "view " << shot.width() << "x" << shot.height() << ": "
                                    << seen.toStdString();
    }
}

// While a recording runs, the pointer over the cell brings up its start and close buttons;
// the recording time in the cell's title bar stays beside them, whole, in the one-cell and the
// four-cell view.
TEST_F(WindowUseScreenTest, RecordingTimeStaysReadableUnderThePointer)
{
    ASSERT_TRUE(startClient());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    cell(id)->SetRecordingState(true, true);
    QLabel* elapsed = cell(id)->TitleBar()->ElapsedLabel();
    for (int division : {ActionId::Division1, ActionId::Division4}) {
        SCOPED_TRACE(division);
        central()->OnToolBarBtnClicked(division);
        QCursor::setPos(QPoint(0, 0));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !hoverButtonsOf(cell(id)); }, kPictureTimeoutMs));
        QCursor::setPos(cell(id)->mapToGlobal(cell(id)->rect().center()));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return hoverButtonsOf(cell(id)) != nullptr; }, kPictureTimeoutMs))
            << "no buttons over the recording cell";
        QWidget* buttons = hoverButtonsOf(cell(id));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return elapsed->isVisible() && !elapsed->text().isEmpty(); }));
        const QRect time(elapsed->mapToGlobal(QPoint(0, 0)), elapsed->size());
        const QRect covered(buttons->mapToGlobal(QPoint(0, 0)), buttons->size());
        EXPECT_FALSE(time.intersects(covered)) << "the buttons cover the recording time";
        const QRect bar(cell(id)->TitleBar()->mapToGlobal(QPoint(0, 0)), cell(id)->TitleBar()->size());
        EXPECT_TRUE(bar.contains(time)) << "the time is cut off by the bar";
        EXPECT_GE(elapsed->width(), elapsed->fontMetrics().horizontalAdvance(elapsed->text()));
    }
    QCursor::setPos(QPoint(0, 0));
    cell(id)->SetRecordingState(true, false);
}

// In the narrowest cells of the 9-cell view a recording leaves the camera's name no room on the
// cell's bar beside the time: the pointer resting on the bar names the camera whole.
TEST_F(WindowUseScreenTest, NarrowRecordingCellNamesItsCameraUnderThePointer)
{
    ASSERT_TRUE(startClient());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    // The docks on both sides open and wide, as a user who reads the features and the
    // embedded information has them.
    dock("EmbeddedInformation")->show();
    central()->resizeDocks({dock("Device"), dock("EmbeddedInformation")}, {central()->width() / 3, central()->width() / 3},
                           Qt::Horizontal);
    central()->OnToolBarBtnClicked(ActionId::Division9);
    QPrevTitleBar* bar = cell(id)->TitleBar();
    const QString name = bar->GetTitle();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return bar->isVisible() && bar->width() < 260; }, kPictureTimeoutMs))
        << "the cell is " << bar->width() << " wide";
    cell(id)->SetRecordingState(true, true);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return bar->ElapsedLabel()->isVisible(); }));
    ASSERT_NE(bar->NameLabel()->text(), name) << "the whole name fits: no narrow cell";

    // The pointer resting where the name begins (the start and close buttons it brings up lie
    // over the other end of the bar).
    const QPoint rest(4, bar->height() / 2);
    QHelpEvent help(QEvent::ToolTip, rest, bar->mapToGlobal(rest));
    QCoreApplication::sendEvent(bar, &help);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == name; }, kPictureTimeoutMs))
        << "shown: " << QToolTip::text().toStdString();
    QToolTip::hideText();
    cell(id)->SetRecordingState(true, false);

    // In the one-cell view beside narrower docks the name fits again and needs no tip.
    dock("EmbeddedInformation")->hide();
    central()->OnToolBarBtnClicked(ActionId::Division1);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return bar->NameLabel()->text() == name && bar->toolTip().isEmpty(); }))
        << bar->NameLabel()->text().toStdString() << " in " << bar->width();
}

// Under the lookup table's graph the input axis's largest number and its name are on lines
// of their own: the screen shows a blank row of pixels between them.
TEST_F(WindowUseScreenTest, LookupTableAxisLabelsDoNotOverlap)
{
    QLUTDrawWidget editor;
    editor.SetCurve(1023, 4095, {QPoint(0, 0), QPoint(1023, 4095)}, 0);
    editor.move(100, 100);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // Rows under the plot's right end that show dark text.
    QList<int> inked;
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        const QImage image = dorvtest::grabWidgetArea(&editor);
        if (image.size() != editor.size())
            return false;
        inked.clear();
        for (int y = 363; y < image.height(); ++y) {
            for (int x = 300; x < 362; ++x) {
                if (qGray(image.pixel(x, y)) < 100) {
                    inked << y;
                    break;
                }
            }
        }
        return !inked.isEmpty();
    }));
    int bands = 1;
    for (int i = 1; i < inked.size(); ++i)
        bands += inked[i] > inked[i - 1] + 1 ? 1 : 0;
    EXPECT_EQ(bands, 2) << "\"1023\" and \"Input\" run into each other";
    EXPECT_LT(inked.last(), editor.height() - 1) << "the axis name is cut at the bottom";
}

// In the Basic Features dialog as it opens, the lookup table's Clear button keeps off the
// graph, whose edges hold the axis labels.
TEST_F(WindowUseScreenTest, LookupTableClearButtonKeepsOffTheGraph)
{
    ASSERT_TRUE(startClient());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    QPointer<QClassifiedFeaturesWidget> dialog = openBasicFeatures();
    ASSERT_TRUE(dialog);
    auto* page = dialog->findChild<QLUTWidget*>();
    auto* pages = dialog->findChild<QListWidget*>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(pages, nullptr);
    for (int row = 0; row < pages->count(); ++row) {
        if (pages->item(row)->text().trimmed() == QStringLiteral("Lookup Table"))
            pages->setCurrentRow(row);
    }
    ASSERT_TRUE(dorvtest::waitUntil([&] { return page->isVisible(); }, kPictureTimeoutMs)) << "no LUT page";
    auto* graph = page->findChild<QLUTDrawWidget*>();
    ASSERT_NE(graph, nullptr);
    JUXCustomPushButton* clear = nullptr;
    for (JUXCustomPushButton* button : page->findChildren<JUXCustomPushButton*>())
        clear = button->text() == QStringLiteral("Clear") ? button : clear;
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isVisible());
    const QRect graphOnScreen(graph->mapToGlobal(QPoint(0, 0)), graph->size());
    const QRect clearOnScreen(clear->mapToGlobal(QPoint(0, 0)), clear->size());
    EXPECT_FALSE(graphOnScreen.intersects(clearOnScreen))
        << "Clear at " << clearOnScreen.y() << ".." << clearOnScreen.bottom() << " covers the graph at "
        << graphOnScreen.y() << ".." << graphOnScreen.bottom();
    const QRect dialogOnScreen(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
    EXPECT_TRUE(dialogOnScreen.contains(clearOnScreen)) << "Clear is outside the dialog";
    EXPECT_TRUE(dialogOnScreen.contains(graphOnScreen)) << "the graph is cut by the dialog";
    dialog->close();
}

// A long line in the message log, at the window's default size: the part the dock shows ends
// in "..." within the dock, and the whole line is in the entry's tooltip.
TEST_F(WindowUseScreenTest, LongLogMessageCanBeReadWhole)
{
    ASSERT_TRUE(startClient());
    auto* log = mainWindow()->findChild<QMessageLogMngWidget*>();
    ASSERT_NE(log, nullptr);
    QDockWidget* dock = nullptr;
    for (QWidget* w = log; w && !dock; w = w->parentWidget())
        dock = qobject_cast<QDockWidget*>(w);
    ASSERT_NE(dock, nullptr);
    // The user brings the Log tab to the front.
    dock->show();
    dock->raise();
    const QString message = QStringLiteral("Camera DORV DV-GC2010C (SIMGC2010C001) lost 12 packets of frame 4711 "
                                           "and asked for them again; the link drops packets: check the cable, "
                                           "the switch and the adapter's receive buffers");
    log->InsertMsgLog(2, QStringLiteral("DORV DV-GC2010C (SIMGC2010C001)"), message);
    ASSERT_FALSE(log->Entries().isEmpty());
    QMessageLogWidget* entry = log->Entries().first();
    QLabel* shown = nullptr;
    for (QLabel* label : entry->findChildren<QLabel*>())
        shown = label->text().startsWith(QStringLiteral("Camera DORV")) ? label : shown;
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return shown->isVisible() && !shown->visibleRegion().isEmpty(); },
                                    kPictureTimeoutMs));
    const QRect dockOnScreen(dock->mapToGlobal(QPoint(0, 0)), dock->size());
    const QRect labelOnScreen(shown->mapToGlobal(QPoint(0, 0)), shown->size());
    const int textWidth = shown->fontMetrics().horizontalAdvance(shown->text());
    EXPECT_LE(labelOnScreen.left() + textWidth, dockOnScreen.right() + 1)
        << "the shown text runs out of the dock, cut: " << shown->text().toStdString();
    if (shown->text() != message) {
        EXPECT_TRUE(shown->text().endsWith(QChar(0x2026))) << "cut without a mark: " << shown->text().toStdString();
        const QString tip = shown->toolTip().isEmpty() ? entry->toolTip() : shown->toolTip();
        EXPECT_EQ(tip, message) << "the whole line is nowhere to be read";
    }
}

// The event monitor's list uses the width of its dialog, not a part of it.
TEST_F(WindowUseScreenTest, EventListTakesTheDialogsWidth)
{
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    central()->OnToolBarBtnClicked(ActionId::EventMonitor);
    ZELEventLogWidget* monitor = ZELEventLogWidget::FindInstance(id);
    ASSERT_NE(monitor, nullptr);
    auto* list = monitor->findChild<ZELEventLogTextEdit*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return monitor->isVisible() && list->isVisible(); }));
    // The list's margins in the dialog are what is left beside it.
    EXPECT_GE(list->width(), monitor->width() - 100)
        << "the list takes " << list->width() << " of " << monitor->width() << " pixels";
    monitor->close();
}

// The overview shows the whole frame in the frame's own proportions.
TEST_F(WindowUseScreenTest, OverviewKeepsTheFramesProportions)
{
    ASSERT_TRUE(buildCentralWindow());
    const int id = colourCameras().value(0, -1);
    ASSERT_TRUE(startCamera(id));
    ASSERT_TRUE(showsMovingPattern(videoWindow(id)));
    uint32_t width = 0;
    uint32_t height = 0;
    taskOf(id)->GetImageSize(width, height);
    ASSERT_GT(width, 0u);
    ASSERT_GT(height, 0u);
    ASSERT_NE(width, height) << "a square frame would not show the fault";
    statusBarOf(id)->SubViewButton()->click();
    auto* overview = cell(id)->findChild<QSubPrevWidget*>();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return overview->isVisible(); }));
    const double frame = double(width) / height;
    const double shown = double(overview->width()) / overview->height();
    EXPECT_NEAR(shown, frame, frame * 0.02) << overview->width() << "x" << overview->height() << " for a "
                                           << width << "x" << height << " frame";
    EXPECT_TRUE(dorvtest::waitUntil([&] { return livescreentest::showsPattern(dorvtest::grabWidgetArea(overview)); },
                                    kPictureTimeoutMs))
        << "no picture in the overview";
}

}  // namespace
