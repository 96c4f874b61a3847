// Linked into a test program of real cameras: the program enters a network namespace of
// its own while it starts, before main() and before any thread of its own exists.
#include "PrivateNetwork.h"

namespace {

const bool g_privateNetwork = dorvtest::enterPrivateNetwork();

}  // namespace
