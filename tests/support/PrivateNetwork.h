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

// Takes from this process (and every program it starts) what a normal user lacks and a
// camera program may be given: the raw-socket capability (a packet socket), network
// administration (a socket buffer past net.core.rmem_max) and a raised scheduling priority.
// Done by enterPrivateNetwork() when DORV_TEST_WITHOUT_RAW_SOCKET is set. False when refused.
bool dropRawSocketCapability();
// True when this process cannot open a packet socket.
bool packetSocketRefused();
// Whether the tests run as a user without the raw-socket capability (DORV_TEST_WITHOUT_RAW_SOCKET).
bool runWithoutRawSocket();

}  // namespace dorvtest
