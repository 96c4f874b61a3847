// Linked into a test program of real cameras: the program enters a network namespace of
// its own while it starts, before main() and before any thread of its own exists. A program
// that defines DORV_TEST_NETWORK_ADMINISTRATOR keeps an administrator of that network.
#include "PrivateNetwork.h"

namespace {

#ifdef DORV_TEST_NETWORK_ADMINISTRATOR
const bool g_privateNetwork = dorvtest::enterPrivateNetwork(true);
#else
const bool g_privateNetwork = dorvtest::enterPrivateNetwork();
#endif

}  // namespace
