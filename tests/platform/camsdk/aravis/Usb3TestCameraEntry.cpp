// Linked into a test program of the USB3 Vision test cameras: before anything else of the
// program runs, it starts itself again with the test cameras' library preloaded, so that
// Aravis's and the SDK's libusb calls reach them and not the host's USB devices. A
// sanitizer's runtime has to be the first library of a process: it is preloaded ahead.
// The program's other start-up (its network namespace) runs in the second start only.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr const char* kStarted = "DORV_USB3_TEST_CAMERA_PRELOADED";

// The sanitizer runtime this program was linked with, as mapped now; empty without one.
std::string sanitizerRuntime()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.rfind("libasan.so", 0) == 0 || name.rfind("libtsan.so", 0) == 0)
            return path;
    }
    return std::string();
}

__attribute__((constructor(101))) void startWithTestCameras(int argc, char** argv, char**)
{
    (void)argc;
    if (std::getenv(kStarted) != nullptr)
        return;
    std::string preload = sanitizerRuntime();
    preload += (preload.empty() ? "" : ":") + std::string(DORV_USB3_TEST_CAMERA_LIBRARY);
    if (const char* before = std::getenv("LD_PRELOAD"))
        preload += ":" + std::string(before);
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    ::setenv(kStarted, "1", 1);
    ::execv("/proc/self/exe", argv);
    std::fprintf(stderr, "cannot start again with the USB3 test cameras preloaded: %s\n", std::strerror(errno));
    std::_Exit(1);
}

}  // namespace
