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

}  // namespace dorvtest
