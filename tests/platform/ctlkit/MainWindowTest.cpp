// Kit main window: own title bar with menus, window buttons, and no Escape exit.
#include "JUXCustomMainWindow.h"
#include "JUXCustomMenu.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "JUXCustomTitleBar.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>

// Drives a JUXCustomMainWindow from outside, through its public calls and synthetic clicks and
// keys, and checks what a user would see. Each test builds its own window, so no state passes
// between tests, and those that depend on visibility or input call show() first. The Escape test
// covers QDialog's default, where the key calls reject() and hides the dialog, so it checks both
// the visibility and the rejected signal.
TEST(JUXCustomMainWindowTest, EscapeDoesNotCloseTheWindow)
{
    JUXCustomMainWindow window;
    QSignalSpy rejected(&window, &QDialog::rejected);
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(rejected.count(), 0);
}

TEST(JUXCustomMainWindowTest, IsAFramelessTopLevelWindow)
{
    JUXCustomMainWindow window(0, nullptr);
    EXPECT_TRUE(window.isWindow());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    // windowType() keeps only the type bits of the flags, so this tells a plain window from the
    // Qt::Dialog a QDialog gets by default; isWindow() is true for both.
    EXPECT_EQ(window.windowType(), Qt::Window);
    window.SetTitleText(QStringLiteral("IP Configurator"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("IP Configurator"));
    EXPECT_EQ(window.TitleText(), QStringLiteral("IP Configurator"));
}

TEST(JUXCustomMainWindowTest, TitleBarMenuButtonPopsItsMenu)
{
    JUXCustomMainWindow window;
    JUXCustomMenu file;
    file.addAction(QStringLiteral("Open"));
    JUXCustomMenu help;
    help.addAction(QStringLiteral("About"));
    JUXCustomPushButton* fileButton = window.AddTitleBarMenu(QStringLiteral("File"), &file);
    JUXCustomPushButton* helpButton = window.AddTitleBarMenu(QStringLiteral("Help"), &help);
    ASSERT_NE(fileButton, nullptr);
    ASSERT_NE(helpButton, fileButton);
    EXPECT_EQ(fileButton->text(), QStringLiteral("File"));
    EXPECT_EQ(window.titleBarMenu(helpButton), &help);
    window.show();
    helpButton->click();
    EXPECT_TRUE(help.isVisible());
    EXPECT_FALSE(file.isVisible());
    help.hide();
    EXPECT_TRUE(fileButton->x() < helpButton->x() || !window.isVisible());
}

TEST(JUXCustomMainWindowTest, MaximiseOnlyWhenAllowed)
{
    JUXCustomMainWindow window;
    window.resize(600, 400);
    window.show();
    JUXCustomTitleBar* bar = window.TitleBar();
    ASSERT_NE(bar->maximizeButton(), nullptr);
    EXPECT_FALSE(bar->maximizeButton()->isVisible());
    // Double-clicking the bar must respect canShowMax too; hiding the button alone would leave
    // this way of maximising open.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_FALSE(window.isMaximized());

    window.setCanShowMax(true);
    EXPECT_TRUE(window.canShowMax());
    EXPECT_TRUE(bar->maximizeButton()->isVisible());
    bar->maximizeButton()->click();
    // The window system may apply the new state some time after the click, so it is polled with a
    // limit. The second click must wait for this, because the same button toggles back.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return window.isMaximized(); }, 2000));
    bar->maximizeButton()->click();
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !window.isMaximized(); }, 2000));
}

TEST(JUXCustomMainWindowTest, CompactTitleBarHasOnlyClose)
{
    JUXCustomMainWindow window(JUXCustomMainWindow::TitleBarCompact);
    // The compact bar returns null for these buttons, while the default bar has a maximise button
    // that is merely hidden. Code that handles both kinds must test the pointer.
    EXPECT_EQ(window.TitleBar()->minimizeButton(), nullptr);
    EXPECT_EQ(window.TitleBar()->maximizeButton(), nullptr);
    ASSERT_NE(window.TitleBar()->closeButton(), nullptr);
}

TEST(JUXCustomMainWindowTest, CloseButtonGoesThroughCloseEvent)
{
    // The suite's main window asks before it closes: the close button must reach closeEvent.
    class AskingWindow : public JUXCustomMainWindow
    {
    public:
        bool allow = false;
        int asked = 0;

    protected:
        // Ignoring a close event makes QWidget::close() leave the window open, so a refusal shows
        // as a window that is still visible.
        void closeEvent(QCloseEvent* event) override
        {
            ++asked;
            if (allow)
                JUXCustomMainWindow::closeEvent(event);
            else
                event->ignore();
        }
    };
    AskingWindow window;
    window.show();
    window.TitleBar()->closeButton()->click();
    // Exactly one: the click neither bypasses closeEvent nor sends it twice.
    EXPECT_EQ(window.asked, 1);
    EXPECT_TRUE(window.isVisible());
    window.allow = true;
    window.TitleBar()->closeButton()->click();
    EXPECT_FALSE(window.isVisible());
}

TEST(JUXCustomMainWindowTest, LayoutAndDragGrip)
{
    JUXCustomMainWindow window;
    // Neither the layout nor the label has a parent yet. Installing the layout on a widget makes
    // Qt reparent both, so nothing is deleted here.
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("body")));
    window.SetLayoutEx(column);
    EXPECT_EQ(window.BodyWidget()->layout(), column);
    window.setShowDragImage(true);
    EXPECT_TRUE(window.isDragImageShown());
}

TEST(JUXCustomMainWindowTest, ModalRunIsAnsweredByTheResponder)
{
    JUXCustomMainWindow window(JUXCustomMainWindow::TitleBarCompact);
    window.SetTitleText(QStringLiteral("Split Packet"));
    // The responder has to exist before exec(), which would otherwise block in a modal loop with
    // nobody to answer it.
    JUXCustomTestResponder responder;
    responder.setReply(1);
    EXPECT_EQ(window.exec(), 1);
    EXPECT_EQ(responder.last().title, QStringLiteral("Split Packet"));
    EXPECT_EQ(responder.last().kind, JUXCustomBoxRecord::Dialog);
}
