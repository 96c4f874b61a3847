// Full screen and the way back under a real window manager (openbox on the private X server):
// the window manager frames, fills the screen with, activates and closes top-level windows on
// its own time, so the way back must hold whatever it does meanwhile. After each way back the
// screen is read: the live picture moves in the grid's place in the main window, the rest of
// the main window is not covered, and the X server holds the grid's window where the toolkit
// believes it is.
#include "LiveScreenFixture.h"

#include "WindowManager.h"
#include "ZELInterface.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

using livescreentest::WindowManagerScreenTest;
using livescreentest::kPictureTimeoutMs;
using livescreentest::showsPattern;

constexpr int kCloseRepeatMs = 2000;

class FullScreenWindowManagerTest : public WindowManagerScreenTest
{
protected:
    // The client window as a user starts it, one camera acquiring in the single cell.
    ::testing::AssertionResult startClient(int* id)
    {
        if (::testing::AssertionResult started = WindowManagerScreenTest::startClient(); !started)
            return started;
        *id = colourCameras().value(0, -1);
        if (*id < 0)
            return ::testing::AssertionFailure() << "no camera";
        if (::testing::AssertionResult started = startCamera(*id); !started)
            return started;
        if (::testing::AssertionResult shown = showsMovingPattern(videoWindow(*id)); !shown)
            return shown;
        m_place = QRect(grid()->mapTo(mainWindow(), QPoint(0, 0)), grid()->size());
        return ::testing::AssertionSuccess();
    }

    QWidget* picture(int id) const { return cell(id)->PreviewWidget(); }

    // A key typed by the user: it reaches whatever holds the keyboard focus now.
    static void type(Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        if (target)
            QTest::keyClick(target, key);
    }

    ::testing::AssertionResult enterByDoubleClick(int id)
    {
        QTest::mouseDClick(picture(id), Qt::LeftButton, Qt::NoModifier, picture(id)->rect().center());
        if (!grid()->IsFullScreen())
            return ::testing::AssertionFailure() << "a double click did not go full screen";
        const QRect screen = mainWindow()->screen()->geometry();
        // The window manager has made the window full screen, and it has the keyboard.
        if (!dorvtest::waitUntil(
                [&] {
                    QWidget* top = grid()->window();
                    return top != mainWindow() && top->isActiveWindow() &&
                           QRect(top->mapToGlobal(QPoint(0, 0)), top->size()) == screen &&
                           videoWindow(id)->width() > screen.width() / 2;
                },
                kPictureTimeoutMs))
            return ::testing::AssertionFailure() << "the full-screen view never filled the screen with the focus";
        return showsMovingPattern(videoWindow(id));
    }

    // The grid is back in its place: as the toolkit has it, as the X server has it, and on screen.
    ::testing::AssertionResult gridBackInPlace(int id)
    {
        if (grid()->IsFullScreen())
            return ::testing::AssertionFailure() << "still full screen";
        // The user comes back to the main window; once the window manager has activated it, it
        // has handled everything the way back asked of it before.
        mainWindow()->activateWindow();
        QString why;
        const bool home = dorvtest::waitUntil(
            [&] {
                if (grid()->window() != mainWindow() || grid()->isWindow()) {
                    why = QStringLiteral("the grid is not inside the main window");
                    return false;
                }
                const QRect place(grid()->mapTo(mainWindow(), QPoint(0, 0)), grid()->size());
                if (place != m_place) {
                    const auto text = [](const QRect& r) {
                        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
                    };
                    why = QStringLiteral("the grid sits at %1 instead of %2").arg(text(place), text(m_place));
                    return false;
                }
                if (const WId own = grid()->internalWinId()) {
                    const QWidget* holder = grid()->nativeParentWidget();
                    const std::uint32_t parent = dorvtest::nativeParentOf(std::uint32_t(own));
                    if (!holder || parent != std::uint32_t(holder->internalWinId())) {
                        why = parent == dorvtest::nativeRoot()
                                  ? QStringLiteral("the X server has the grid as a window on the desktop")
                                  : QStringLiteral("the X server has the grid in another window");
                        return false;
                    }
                }
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top != mainWindow() && top->isVisible() && top->isAncestorOf(grid())) {
                        why = QStringLiteral("a separate window still shows the grid");
                        return false;
                    }
                }
                if (!mainWindow()->isActiveWindow()) {
                    why = QStringLiteral("the main window never became active again");
                    return false;
                }
                return true;
            },
            kPictureTimeoutMs);
        if (!home)
            return ::testing::AssertionFailure() << why.toStdString();
        if (::testing::AssertionResult shown = showsMovingPattern(videoWindow(id)); !shown)
            return shown;
        // Nothing left over the main window: the device tree beside the grid shows itself.
        if (showsPattern(dorvtest::grabWidgetArea(deviceTree())))
            return ::testing::AssertionFailure() << "the live picture covers the device tree";
        return ::testing::AssertionSuccess();
    }

    QRect m_place;  // the grid's place in the main window
};

// As a user meets it: full screen by a double click, a click into the picture, Escape; again
// and again.
TEST_F(FullScreenWindowManagerTest, EscapeAfterAClickOnThePictureRestoresTheGrid)
{
    int id = -1;
    ASSERT_TRUE(startClient(&id));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(enterByDoubleClick(id));
        QTest::mouseClick(picture(id), Qt::LeftButton, Qt::NoModifier, picture(id)->rect().center());
        type(Qt::Key_Escape);
        ASSERT_TRUE(gridBackInPlace(id));
    }
}

// The other ways back, and the focus wandering off meanwhile.
TEST_F(FullScreenWindowManagerTest, EveryWayBackRestoresTheGrid)
{
    int id = -1;
    ASSERT_TRUE(startClient(&id));

    {
        SCOPED_TRACE("double click");
        ASSERT_TRUE(enterByDoubleClick(id));
        QTest::mouseDClick(picture(id), Qt::LeftButton, Qt::NoModifier, picture(id)->rect().center());
        ASSERT_TRUE(gridBackInPlace(id));
    }
    {
        SCOPED_TRACE("the window manager closes the full-screen window");
        ASSERT_TRUE(enterByDoubleClick(id));
        // As a user would press the close key again: the window manager may let a request pass
        // while it still settles the window it has just made full screen.
        const std::uint32_t full = std::uint32_t(grid()->window()->winId());
        QElapsedTimer sinceRequest;
        ASSERT_TRUE(dorvtest::waitUntil(
            [&] {
                if (!grid()->IsFullScreen())
                    return true;
                if (!sinceRequest.isValid() || sinceRequest.elapsed() > kCloseRepeatMs) {
                    dorvtest::requestWindowClose(full);
                    sinceRequest.start();
                }
                return false;
            },
            kPictureTimeoutMs));
        ASSERT_TRUE(gridBackInPlace(id));
    }
    {
        SCOPED_TRACE("the main window takes the focus, then Escape");
        ASSERT_TRUE(enterByDoubleClick(id));
        mainWindow()->activateWindow();
        type(Qt::Key_Escape);  // wherever the focus is just now
        if (grid()->IsFullScreen()) {
            // The full-screen view takes the focus back; Escape then leaves.
            ASSERT_TRUE(dorvtest::waitUntil([&] { return grid()->window()->isActiveWindow(); }, kPictureTimeoutMs));
            type(Qt::Key_Escape);
        }
        ASSERT_TRUE(gridBackInPlace(id));
    }
    {
        SCOPED_TRACE("Escape three times");
        ASSERT_TRUE(enterByDoubleClick(id));
        QTest::mouseClick(picture(id), Qt::LeftButton, Qt::NoModifier, picture(id)->rect().center());
        for (int i = 0; i < 3; ++i)
            type(Qt::Key_Escape);
        ASSERT_TRUE(gridBackInPlace(id));
        EXPECT_TRUE(mainWindow()->isVisible()) << "Escape in the main window must not close it";
    }
}


// A picture saved in full screen: the box telling how it went stands over the full-screen view.
// A box of the main window has the window manager raise the main window, which lacks its live
// view then, over the picture until the box is answered. Back in the main window, the boxes are
// the main window's again.
TEST_F(FullScreenWindowManagerTest, BoxesOfASaveInFullScreenStandOverTheFullScreenView)
{
    int id = -1;
    ASSERT_TRUE(startClient(&id));
    const QString saved = QDir::homePath() + QStringLiteral("/shot.bmp");
    const QString nowhere = QDir::homePath() + QStringLiteral("/no such folder/shot.bmp");
    QString answer;
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return answer; });
    // The window of the box the last save showed; null when it showed none.
    const auto boxWindow = [&](const QString& path) -> QWidget* {
        responder->clear();
        answer = path;
        central()->OnActionSaveImg();
        if (!dorvtest::waitUntil([&] { return responder->count() > 0; }, kPictureTimeoutMs))
            return nullptr;
        const JUXCustomBoxRecord box = responder->last();
        return box.parent ? box.parent->window() : mainWindow();
    };
    const struct {
        const char* what;
        const QString& path;
    } saves[] = {{"saved", saved}, {"failed", nowhere}};

    ASSERT_TRUE(enterByDoubleClick(id));
    QWidget* full = grid()->window();
    for (const auto& save : saves) {
        SCOPED_TRACE(save.what);
        EXPECT_EQ(boxWindow(save.path), full);
        EXPECT_TRUE(grid()->IsFullScreen());
    }
    EXPECT_TRUE(QFileInfo(saved).size() > 0);
    type(Qt::Key_Escape);
    ASSERT_TRUE(gridBackInPlace(id));
    for (const auto& save : saves) {
        SCOPED_TRACE(save.what);
        EXPECT_EQ(boxWindow(save.path), mainWindow());
    }
}

}  // namespace
