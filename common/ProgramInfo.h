// What each of the suite's programs answers on a terminal before it starts its interface:
// "--help" prints how to start it, "--version" the build it is. Both are answered
// without a display and without touching the user's files, so they also work over a remote
// shell where the interface could not start.
#pragma once

#include "DORVCommonExport.h"

namespace programinfo {

// The build's version: the package's version when the package build gave one, else the
// project's.
DORVCOMMON_EXPORT const char* version();

// When an argument asks for the usage or the version, prints it to standard output and
// returns true: main() then ends with exit code 0 without creating the application.
// `synopsis` is the arguments part of the usage line, `summary` one line on what the program
// does, `arguments` the explanation of each argument (lines of "  name   text").
DORVCOMMON_EXPORT bool AnswerInfoOption(int argc, char** argv, const char* program, const char* synopsis,
                                        const char* summary, const char* arguments);

}  // namespace programinfo
