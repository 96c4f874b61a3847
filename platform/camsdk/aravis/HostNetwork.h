// The host's network adapters as the real-camera backend sends through them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wox {
namespace aravis {

// One IPv4 address of an adapter that is up (an adapter with two addresses is listed twice).
struct HostAdapter {
    std::string name;
    std::string description;
    int index = 0;  // interface index, for sending through this adapter
    uint32_t ip = 0, mask = 0, broadcast = 0, gateway = 0;
    uint32_t mtu = 1500;
    uint8_t mac[6] = {0, 0, 0, 0, 0, 0};
    bool loopback = false;
};

std::vector<HostAdapter> hostAdapters();

// The adapter owning `ip`, or null.
const HostAdapter* adapterWithIp(const std::vector<HostAdapter>& adapters, uint32_t ip);

// Whether the host still has this adapter, up: an unplugged USB adapter, a deleted virtual
// one or one taken down is gone, and nothing sent through it reaches its cameras (with a
// default route elsewhere, it goes out there and is never answered). True for an adapter of
// no known index.
bool adapterPresent(const HostAdapter& adapter);

}  // namespace aravis
}  // namespace wox
