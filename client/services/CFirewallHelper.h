// Tells whether a host firewall is active, so the client can warn that it may block the
// cameras' stream packets.
#pragma once

#include <QString>

#include <functional>

class CFirewallHelper
{
public:
    // Answers whether one firewall service is active: 1 yes, 0 no, -1 cannot be told.
    using ServiceProbe = std::function<int(const QString& service)>;

    // True when firewalld or an enabled ufw is active; false when that cannot be told.
    bool IsFirewallEnabled() const;

    // The services asked about, in order.
    static const char* const kServices[];
    static constexpr int kServiceCount = 2;

    // Replaces how a service is asked about (tests); empty restores systemd.
    static void SetServiceProbe(ServiceProbe probe);
};
