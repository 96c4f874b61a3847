// Test main of the screen tests: a private Xvfb, the xcb platform and a QApplication on it,
// with HOME and the XDG folders pointed into a throw-away folder. Built with
// DORV_SCREEN_TEST_WINDOW_MANAGER, it also starts openbox on that display first. Without Xvfb the tests run
// on the offscreen platform and skip themselves; listing the tests needs no server.
#include "PrivateNetwork.h"
#include "ScreenTest.h"
#include "TestApplication.h"
#include "TestEnvironment.h"
#include "WindowManager.h"
#include "XvfbServer.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

bool onlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    }
    return false;
}

#if defined(__SANITIZE_ADDRESS__)
// The X keyboard library reads atom names with strndup from buffers that are not
// NUL-terminated, which is allowed but trips AddressSanitizer's strict string checks. The test
// starts itself again with those checks off; every other check stays as the caller set it.
void relaxStrictStringChecks(char** argv)
{
    const char* options = std::getenv("ASAN_OPTIONS");
    if (!options || !std::strstr(options, "strict_string_checks=1") || std::getenv("DORV_SCREEN_TEST_RESTARTED"))
        return;
    const std::string relaxed = std::string(options) + ":strict_string_checks=0";
    setenv("ASAN_OPTIONS", relaxed.c_str(), 1);
    setenv("DORV_SCREEN_TEST_RESTARTED", "1", 1);
    dorvtest::handAdministratorToExec();
    execv("/proc/self/exe", argv);
}
#endif

}  // namespace

int main(int argc, char** argv)
{
#if defined(__SANITIZE_ADDRESS__)
    if (!onlyListing(argc, argv))
        relaxStrictStringChecks(argv);
#endif
    dorvtest::isolateProcessEnvironment();
    dorvtest::XvfbServer server;
    dorvtest::WindowManager windowManager;
    if (onlyListing(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (server.start(kScreenWidth, kScreenHeight)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", server.display());
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XAUTHORITY");
        dorvtest::setScreenAvailable(true, QString());
        dorvtest::setScreenPixelSize(QSize(kScreenWidth, kScreenHeight));
#if defined(DORV_SCREEN_TEST_WINDOW_MANAGER)
        if (windowManager.start(server.display())) {
            dorvtest::setWindowManagerAvailable(true, QString());
        } else if (windowManager.missing()) {
            dorvtest::setWindowManagerAvailable(false, windowManager.error());
        } else {
            std::fprintf(stderr, "screen tests: %s\n", qPrintable(windowManager.error()));
            return 1;
        }
#endif
    } else if (server.missing()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        dorvtest::setScreenAvailable(false, server.error());
    } else {
        std::fprintf(stderr, "screen tests: %s\n", qPrintable(server.error()));
        return 1;
    }
    int result = 0;
    {
        const auto app = dorvtest::makeTestApplication(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = dorvtest::runAllTests();
    }
    windowManager.stop();
    server.stop();  // after the application has closed its connection
    return result;
}
