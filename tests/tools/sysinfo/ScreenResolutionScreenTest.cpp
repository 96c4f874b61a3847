// The system information tool on a real X server: the screen resolution it shows is the
// monitors' own, in device pixels, however the program is scaled. The same tests run in a
// program drawn at 1.5 times, where Qt's screen size is in logical pixels.
#include "FakeTree.h"
#include "ScreenTest.h"
#include "SysMainWindow.h"
#include "TestEnvironment.h"
#include "XvfbServer.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

class ScreenResolutionScreenTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        tree.root = tempPath(QStringLiteral("root"));
        tree.write(QStringLiteral("/proc/cpuinfo"), "processor\t: 0\nmodel name\t: Test CPU\n");
    }
    static QString sizeText(const QSize& size)
    {
        return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    }

    FakeTree tree;
};

TEST_F(ScreenResolutionScreenTest, ShowsTheScreensSizeInDevicePixels)
{
    DORV_REQUIRE_SCREEN();
    const QSize pixels = dorvtest::screenPixelSize();
    ASSERT_FALSE(pixels.isEmpty());
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        // The program is scaled: Qt measures the screen in logical pixels.
        ASSERT_NE(QGuiApplication::primaryScreen()->size(), pixels);
    }
    SysMainWindow window{SysInfoReader(tree.root)};
    ASSERT_TRUE(dorvtest::showOnScreen(&window));
    EXPECT_EQ(window.gatherValues().at(6), sizeText(pixels));
    EXPECT_EQ(window.shownValues().at(6), QStringLiteral("<p style='line-height:150%'>%1</p>").arg(sizeText(pixels)));
}

// A server with two X screens of their own sizes: both are told, the default one first.
TEST_F(ScreenResolutionScreenTest, EveryScreenOfTheServerIsTold)
{
    DORV_REQUIRE_SCREEN();
    dorvtest::XvfbServer server;
    ASSERT_TRUE(server.start(1280, 720, {QSize(1024, 768)})) << server.error().toStdString();
    EXPECT_EQ(SysInfoReader::xScreenSizes(server.display()), QList<QSize>({QSize(1280, 720), QSize(1024, 768)}));
    EXPECT_EQ(SysInfoReader::xScreenSizes(server.display() + ".1"), QList<QSize>({QSize(1024, 768), QSize(1280, 720)}))
        << "the screen DISPLAY names comes first";
}

}  // namespace
