// Tests and benchmarks of real cameras run in a network namespace of their own with only
// the loopback adapter up: real-camera discovery broadcasts on every adapter it sees, and
// must never reach the host's. A test program enters its namespace before anything else
// runs by linking PrivateNetworkEntry.cpp (dorv_add_gtest ... PRIVATE_NETWORK); child
// processes it starts (a fake camera, the client) share it.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace dorvtest {

// Moves this process into a new network namespace (inside a user namespace of its own when
// it is not root) and brings its loopback adapter up;
// once per process, before any thread starts. False, with the reason, when refused.
// `keepAdministrator`: a process forked before anything is dropped keeps the network
// administration of the namespace for runAsNetworkAdministrator() (a test program defines
// DORV_TEST_NETWORK_ADMINISTRATOR for its entry).
bool enterPrivateNetwork(bool keepAdministrator = false);

// Runs a program (found on the path) with the administration of this process's network
// namespace, which the process itself may have given up as a user without it: the person
// who plugs adapters in and pulls them out, beside the user. Waits for its end and gives its
// exit status, or with `started` set, gives its process id at once (it runs on, ended by the
// caller or with this process). -1 when there is no administrator (why in `why`).
int runAsNetworkAdministrator(const QStringList& program, pid_t* started = nullptr, QString* why = nullptr);

// Called right before this process starts itself again (exec): the network administrator it
// keeps, if any, stays its administrator after the exec. One forked after it would come from
// a process that may have given up what administering the network takes (a run as a user
// without the raw-socket capability).
void handAdministratorToExec();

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
