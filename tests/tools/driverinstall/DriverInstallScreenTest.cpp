// The driver installation tool's window as it reaches an X server, in English and in Chinese as
// the user sets the language: its lines of text stand in one column, each shown whole inside
// the window, on a machine where the package is installed.
#include "HostSetupFixture.h"
#include "QMainWidget.h"
#include "ToolStartup.h"
#include "ToolWindowLayout.h"

#include "JUXCustomLabels.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using dorvtest::describe;
using dorvtest::rectInWindow;

class DriverInstallScreenTest : public HostSetupTest
{
protected:
    static void SetUpTestSuite() { dorvtest::registerToolArtwork(); }
};

// The filter driver's note once stood under the boxes at the window's edge, left of every line
// above it and wider than they are.
TEST_F(DriverInstallScreenTest, LinesOfTextStandInOneColumnInEitherLanguage)
{
    DORV_REQUIRE_SCREEN();
    // A machine with the package installed: its seat access rule in place, and the client where
    // the package puts it (whose capability line names it).
    write("/usr/lib/udev/rules.d/70-dorv-usb3-vision-access.rules", CameraHostSetup::seatAccessRuleLine() + "\n");
    dorvtest::inEitherLanguageAsTheUserSetsIt(QStringLiteral("DORV_Driver_Installation_Tool_zh_CN.qm"), [&](bool) {
        QMainWidget window(setup(QStringLiteral("/usr/lib/dorv-capture/DORV_CAPTURE")));
        window.setElevator(QMainWidget::Elevator());
        window.move(60, 40);
        // The state of the machine, as the window shows it once its status thread has looked.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !window.usbDetails()->text().isEmpty(); }, 5000));
        for (const QSize size : {window.size(), window.size() + QSize(240, 180)}) {
            SCOPED_TRACE(size.width());
            ASSERT_TRUE(dorvtest::showAtSize(&window, size));
            ASSERT_FALSE(window.filterDriverNote()->text().isEmpty());
            const QRect first = rectInWindow(window.gigeDetails());
            for (QLabel* line : {window.gigeDetails(), window.filterDriverNote(), window.usbDetails()}) {
                const QRect shown = rectInWindow(line);
                const std::string text = line->text().left(30).toStdString();
                EXPECT_EQ(shown.left(), first.left()) << text << ": " << describe(shown) << ", first " << describe(first);
                EXPECT_EQ(shown.right(), first.right()) << text << ": " << describe(shown) << ", first " << describe(first);
                EXPECT_TRUE(line->isVisible()) << text;
                EXPECT_GE(line->height(), line->heightForWidth(line->width())) << text << ": cut";
                EXPECT_TRUE(window.rect().contains(shown)) << text << ": " << describe(shown) << " outside the window";
            }
        }
    });
}

// The window scaled by 1.5 on a 1024 x 768 screen: its text pressed it taller than the screen,
// and the USB lines and their buttons' row ran off its lower edge; scrolled, each is in reach.
TEST_F(DriverInstallScreenTest, EveryLineAndButtonCanBeScrolledIntoReachOnATinyScreen)
{
    DORV_REQUIRE_SCREEN();
    write("/usr/lib/udev/rules.d/70-dorv-usb3-vision-access.rules", CameraHostSetup::seatAccessRuleLine() + "\n");
    dorvtest::expectEverythingScrolledIntoReachOnATinyScreen(
        [&] {
            auto window = std::make_unique<QMainWidget>(setup(QStringLiteral("/usr/lib/dorv-capture/DORV_CAPTURE")));
            window->setElevator(QMainWidget::Elevator());
            return window;
        },
        [](QMainWidget& w) { return !w.usbDetails()->text().isEmpty(); },
        [](QMainWidget& w) {
            return QList<QWidget*>{w.gigeDetails(), w.filterDriverNote(), w.usbDetails()};
        },
        &ToolStartup::fitToScreen);
}

}  // namespace
