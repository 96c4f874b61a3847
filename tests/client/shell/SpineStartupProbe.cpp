// A small program the start-up tests run as a child process: it crashes after installing the
// client's crash dump handler, or it just stays alive to be counted.
#include "CrashDumpWriter.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "segv") == 0) {
        clientcrash::InstallCrashDumpHandler();
        // A real access fault: a page that may not be touched.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED)
            return 3;
        *static_cast<volatile int*>(page) = 1;
        return 1;
    }
    if (std::strcmp(mode, "abort") == 0) {
        clientcrash::InstallCrashDumpHandler();
        std::abort();
    }
    if (std::strcmp(mode, "stay") == 0) {
        for (int i = 0; i < 600; ++i)
            ::usleep(100000);
        return 0;
    }
    return 2;
}
