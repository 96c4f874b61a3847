// The QApplication of a test program.
#pragma once

#include <QApplication>

#include <memory>

namespace dorvtest {

// What Qt's platform plugin allocates for its screen lives as long as the process. Under
// AddressSanitizer it is kept out of the leak check, which would otherwise have to
// symbolise those blocks at every test's exit to match them to a suppression: a second of
// CPU for each of the suite's processes. Leaks of the tests' own code are still reported.
std::unique_ptr<QApplication> makeTestApplication(int& argc, char** argv);

// RUN_ALL_TESTS(). When the program only lists its tests (as the build does after every
// link, to register them with CTest) the process ends right there: nothing ran that the
// sanitizers' checks at exit could find fault with, and they would cost every build time.
int runAllTests();

}  // namespace dorvtest
