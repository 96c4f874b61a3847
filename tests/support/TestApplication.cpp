#include "TestApplication.h"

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

}  // namespace dorvtest
