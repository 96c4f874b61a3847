// The batch choice of the IP configurator: mode (5 static, 6 DHCP, 4 LLA) and, for static,
// the first address, the mask and the gateway (first octet in the high byte).
#pragma once

#include <cstdint>

struct BatchIpSetting {
    uint32_t mode = 5;
    uint32_t startIp = 0;
    uint32_t subnetMask = 0;
    uint32_t gateway = 0;
};

constexpr uint32_t kIpModeLla = 4;
constexpr uint32_t kIpModeStatic = 5;
constexpr uint32_t kIpModeDhcp = 6;

// The value the camera SDK takes for a mode: 0x04000000, 0x05000000 or 0x06000000.
constexpr uint32_t sdkIpConfigValue(uint32_t mode)
{
    return mode == kIpModeLla ? 0x04000000u : mode == kIpModeDhcp ? 0x06000000u : 0x05000000u;
}
