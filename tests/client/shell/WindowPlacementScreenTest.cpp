// Where the client's own windows come up and stay under a real window manager (openbox on the
// private X server), read from the X server and the window manager rather than from what the
// toolkit believes: a floating dock stays above the main window when the user goes back to the
// main window, and the loading box sits over the main window.
#include "LiveScreenFixture.h"

#include "ClientWindowSlot.h"
#include "JUXCustomDockWidget.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomTitleBar.h"
#include "WindowManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {

using livescreentest::WindowManagerScreenTest;
using livescreentest::kPictureTimeoutMs;

constexpr int kClickRepeatMs = 1000;

std::uint32_t nativeId(const QWidget* window)
{
    return window ? std::uint32_t(window->internalWinId()) : 0;
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class WindowPlacementScreenTest : public WindowManagerScreenTest
{
protected:
    // Left as the user leaves the client (its window closed, the question answered, and every
    // window closed as the application quits), then started again.
    ::testing::AssertionResult restartClient()
    {
        mainWindow()->close();
        QApplication::closeAllWindows();
        destroyWindows();
        QLocalCfg::ReleaseInstance();
        return startClient();
    }

    static JUXCustomDockTitleBar* titleBarOf(QDockWidget* d)
    {
        return d ? qobject_cast<JUXCustomDockTitleBar*>(d->titleBarWidget()) : nullptr;
    }

    // The dock floats in a window of its own that the window manager manages.
    static ::testing::AssertionResult floatsOnScreen(QDockWidget* d)
    {
        const bool managed = dorvtest::waitUntil(
            [&] {
                return d->isFloating() && d->isVisible() && nativeId(d) != 0 &&
                       dorvtest::stackingOrder().contains(nativeId(d));
            },
            kPictureTimeoutMs);
        if (!managed)
            return ::testing::AssertionFailure() << "the dock never came up floating in a window of its own";
        return ::testing::AssertionSuccess();
    }

    // The user turns to the window by a click (the window manager activates and raises it),
    // and clicks again while it has not come to the front: a window that is just coming up
    // may miss the first.
    static ::testing::AssertionResult clickWindow(const QWidget* window)
    {
        const std::uint32_t id = nativeId(window);
        QElapsedTimer sinceClick;
        const bool active = dorvtest::waitUntil(
            [&] {
                if (dorvtest::activeWindow() == id)
                    return true;
                if (!sinceClick.isValid() || sinceClick.elapsed() > kClickRepeatMs) {
                    dorvtest::requestWindowActivation(id);
                    sinceClick.start();
                }
                return false;
            },
            kPictureTimeoutMs);
        if (!active)
            return ::testing::AssertionFailure() << "the window manager never activated the window";
        return ::testing::AssertionSuccess();
    }

    // The user works in the floating dock, then clicks the main window: the window manager keeps
    // the dock above it.
    ::testing::AssertionResult staysAboveTheMainWindow(QDockWidget* d)
    {
        if (::testing::AssertionResult floating = floatsOnScreen(d); !floating)
            return floating;
        if (::testing::AssertionResult inDock = clickWindow(d); !inDock)
            return inDock << " (the floating dock)";
        if (::testing::AssertionResult inMain = clickWindow(mainWindow()); !inMain)
            return inMain << " (the main window)";
        const std::uint32_t main = nativeId(mainWindow());
        const std::uint32_t floating = nativeId(d);
        // The window manager raised the main window before it made it the active one.
        const QVector<std::uint32_t> order = dorvtest::stackingOrder();
        if (order.indexOf(main) < 0 || order.indexOf(floating) < order.indexOf(main))
            return ::testing::AssertionFailure() << "the floating dock went behind the main window";
        return ::testing::AssertionSuccess();
    }
};

// However the dock came to float, the user who goes back to the main window keeps it in view.
TEST_F(WindowPlacementScreenTest, FloatingDockStaysAboveTheMainWindow)
{
    const struct {
        const char* how;
        const char* dock;
        std::function<void(QDockWidget*)> floatIt;
    } ways[] = {
        {"by its float button", "Features",
         [](QDockWidget* d) {
             QTest::mouseClick(titleBarOf(d)->floatButton(), Qt::LeftButton);
         }},
        {"by a double click on its title", "EmbeddedInformation",
         [](QDockWidget* d) {
             d->show();
             QTest::mouseDClick(titleBarOf(d), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
         }},
        {"and then showing another camera's features", "Features",
         [this](QDockWidget* d) {
             QTest::mouseClick(titleBarOf(d)->floatButton(), Qt::LeftButton);
             ASSERT_TRUE(floatsOnScreen(d));
             const QList<int> ids = colourCameras();
             ASSERT_FALSE(ids.isEmpty());
             QWidget* before = d->widget();
             ASSERT_TRUE(selectCamera(ids.first()));
             emit deviceTree()->SigOnOpenCamera(ids.first());
             ASSERT_NE(d->widget(), before) << "the dock still shows the same panel";
         }},
        {"when the client starts again", "Features",
         [this](QDockWidget* d) {
             QTest::mouseClick(titleBarOf(d)->floatButton(), Qt::LeftButton);
             ASSERT_TRUE(floatsOnScreen(d));
             ASSERT_TRUE(restartClient());
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        ASSERT_TRUE(startClient());
        ASSERT_NE(titleBarOf(dock(way.dock)), nullptr);
        way.floatIt(dock(way.dock));
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(staysAboveTheMainWindow(dock(way.dock)));
        // The next start has the docks in place again.
        dock(way.dock)->setFloating(false);
        central()->close();
        destroyWindows();
        QLocalCfg::ReleaseInstance();
    }
}

// Asked for as the main window comes up, before the window manager has placed the window, the
// loading box comes over the middle of the window where the window is on the screen.
TEST_F(WindowPlacementScreenTest, LoadingBoxSitsOverTheMiddleOfTheMainWindow)
{
    ASSERT_TRUE(buildMainWindow(false));
    emit central()->SigLoadingDlgShow(true, QStringLiteral("Searching..."));
    auto* box = central()->findChild<JUXCustomLoadingDialog*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QRect window;
    QRect shown;
    const bool centred = dorvtest::waitUntil(
        [&] {
            window = dorvtest::nativeGeometry(nativeId(mainWindow()));
            shown = dorvtest::nativeGeometry(nativeId(box));
            return !window.isEmpty() && !shown.isEmpty() &&
                   (window.center() - shown.center()).manhattanLength() <= 2;
        },
        kPictureTimeoutMs);
    EXPECT_TRUE(centred) << "the box is at " << rectText(shown).toStdString() << ", the window at "
                         << rectText(window).toStdString();
    emit central()->SigLoadingDlgShow(false, QString());
    ASSERT_TRUE(waitForFirstPass());
}

// A second client started while one runs comes up a step lower and to the right of the first,
// whole on the screen, not exactly over it where it would look as if nothing had happened; the
// first comes up where a sole client does. The first is the client program itself.
TEST_F(WindowPlacementScreenTest, SecondClientComesUpCascadedBelowTheFirst)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QVector<std::uint32_t> before = dorvtest::stackingOrder();
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QCoreApplication::applicationDirPath() + QStringLiteral("/DORV_CAPTURE"), QStringList());
    ASSERT_TRUE(first.waitForStarted(kPictureTimeoutMs));
    struct End {
        QProcess& process;
        ~End()
        {
            process.terminate();
            if (!process.waitForFinished(60000 * dorvtest::waitScale()))
                process.kill();
            process.waitForFinished();
        }
    } end{first};
    // Its main window: the new large window the window manager manages.
    QRect firstPlace;
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            for (std::uint32_t window : dorvtest::stackingOrder()) {
                const QRect place = before.contains(window) ? QRect() : dorvtest::nativeGeometry(window);
                if (place.width() >= 700 && place.height() >= 450) {
                    firstPlace = place;
                    return true;
                }
            }
            return false;
        },
        60000))
        << "the first client's window never came up";
    const QRect sole = QZelMainWindow::InitialGeometry(available);
    EXPECT_EQ(firstPlace, sole) << rectText(firstPlace).toStdString();

    ASSERT_TRUE(startClient());
    QRect secondPlace;
    const QPoint step(ClientWindowSlot::kStep, ClientWindowSlot::kStep);
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        secondPlace = dorvtest::nativeGeometry(nativeId(mainWindow()));
        return secondPlace.topLeft() == firstPlace.topLeft() + step;
    })) << "the second client's window is at " << rectText(secondPlace).toStdString() << ", the first's at "
        << rectText(firstPlace).toStdString();
    EXPECT_TRUE(available.contains(secondPlace)) << rectText(secondPlace).toStdString();
}

}  // namespace
