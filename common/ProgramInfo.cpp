/*
 * Answers --version and --help on standard output and returns true, which tells the caller to end
 * instead of starting up. Arguments are tried in order and the first match wins, so "--help
 * --version" prints only the help. The build must define DORV_BUILD_VERSION or compilation stops.
 */
#include "ProgramInfo.h"

#include <cstdio>
#include <cstring>

#ifndef DORV_BUILD_VERSION
#error "DORV_BUILD_VERSION is set by common/CMakeLists.txt"
#endif

namespace programinfo {

const char* version()
{
    return DORV_BUILD_VERSION;
}

bool AnswerInfoOption(int argc, char** argv, const char* program, const char* synopsis, const char* summary,
                      const char* arguments)
{
    // Starts at 1 because argv[0] conventionally holds the program's own name.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--version") == 0) {
            std::printf("%s (DORV CAPTURE) %s\n", program, version());
            std::fflush(stdout);
            return true;
        }
        if (std::strcmp(argument, "--help") == 0) {
            // The option lines follow `arguments` directly, so a text passed there must end with
            // its own line break.
            std::printf("Usage: %s %s\n       %s --help | --version\n%s\n\n%s"
                        "  --help     show this text and end\n"
                        "  --version  show the version and end\n\n"
                        "The manual page %s(1) tells more; the client's Help menu opens the user manual.\n",
                        program, synopsis, program, summary, arguments, program);
            std::fflush(stdout);
            return true;
        }
    }
    return false;
}

}  // namespace programinfo
