// Tests and benchmarks of real cameras run in a network namespace of their own with only
// the loopback adapter up: real-camera discovery broadcasts on every adapter it sees, and
// must never reach the host's. A test program enters its namespace before anything else
// runs by linking PrivateNetworkEntry.cpp (dorv_add_gtest ... PRIVATE_NETWORK); child
// processes it starts (a fake camera, the client) share it.
#pragma once

#include <QString>

namespace dorvtest {

// Moves this process into a new network namespace (inside a user namespace of its own when
// it is not root) and brings its loopback adapter up;
// once per process, before any thread starts. False, with the reason, when refused.
bool enterPrivateNetwork();

// True when the process's only network adapter is the loopback adapter (and it is up):
// nothing this process sends can leave the machine. `why` says what is wrong otherwise.
bool onlyLoopbackNetwork(QString* why = nullptr);

// Empty when this process may start real-camera discovery, else the reason to skip.
QString privateNetworkRefusal();

}  // namespace dorvtest
