// Test main: a QApplication on the offscreen platform, with HOME and the XDG folders
// pointed into a throw-away folder before anything can touch the real user's files.
#include "TestApplication.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    dorvtest::isolateProcessEnvironment();
    const auto app = dorvtest::makeTestApplication(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return dorvtest::runAllTests();
}
