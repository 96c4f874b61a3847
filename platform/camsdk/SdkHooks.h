// Entry hook of every SDK call, used by the test-control API (WOXSim.h): records the
// call and hands out a failure status that a test queued for it (0 when none).
#pragma once

namespace wox {

unsigned enterCall(const char* function);

}  // namespace wox

namespace wox {

// How long a simulated firmware upgrade takes, in milliseconds.
unsigned simUpgradeDurationMs();
// The percentage at which simulated firmware upgrades stall (100: they never do).
unsigned simUpgradeStallPercent();
// The share of a camera file, in percent, at which simulated transfers wait (100: never).
unsigned simFileHoldPercent();

}  // namespace wox
