// The client's window loses its X server while two cameras acquire and show their pictures:
// Qt ends the process with exit(1) from under the camera threads. The process ends with that
// code, without a sanitizer report and without a crash dump.
#include "ExitGuard.h"
#include "LiveScreenFixture.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using livescreentest::kPictureTimeoutMs;

// Codes of the child when it could not even get the cameras going: told apart from a crash.
constexpr int kNoPicture = 10;
constexpr int kStillRunning = 11;

class ExitScreenTest : public livescreentest::LiveScreenTest
{
protected:
    void SetUp() override
    {
        LiveScreenTest::SetUp();
        // The child runs this program again up to the statement, on an X server of its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // In the child: both cameras stream onto the screen, then the X connection breaks as when
    // the server goes away; the event loop runs until Qt notices and ends the process.
    [[noreturn]] void acquireAndLoseTheServer()
    {
        if (!buildMainWindow())
            std::exit(kNoPicture);
        const QList<int> ids = colourCameras();
        if (ids.size() != 2)
            std::exit(kNoPicture);
        for (int id : ids) {
            if (!startCamera(id) || !showsMovingPattern(videoWindow(id)))
                std::exit(kNoPicture);
        }
        auto* connection = static_cast<xcb_connection_t*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("connection"));
        if (!connection)
            std::exit(kNoPicture);
        dorvtest::endIfExitHangs();
        ::shutdown(xcb_get_file_descriptor(connection), SHUT_RDWR);
        dorvtest::waitUntil([] { return false; }, kPictureTimeoutMs);
        std::exit(kStillRunning);
    }
};

}  // namespace

TEST_F(ExitScreenTest, LostXServerWhileTwoCamerasAcquireEndsTheClientWithQtsCode)
{
    EXPECT_EXIT(acquireAndLoseTheServer(), ::testing::ExitedWithCode(1), "");
}
