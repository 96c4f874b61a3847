/*
 * Builds the QApplication with leak tracking paused for that one call, and ends a listing run
 * without destructors or exit handlers.
 */
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace dorvtest {

std::unique_ptr<QApplication> makeTestApplication(int& argc, char** argv)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    auto app = std::make_unique<QApplication>(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    return app;
}

int runAllTests()
{
    const int result = RUN_ALL_TESTS();
    if (GTEST_FLAG_GET(list_tests)) {
        // _Exit need not flush stdio: without this, a list still buffered for a pipe could be
        // lost.
        std::fflush(stdout);
        std::_Exit(result);
    }
    return result;
}

}  // namespace dorvtest
