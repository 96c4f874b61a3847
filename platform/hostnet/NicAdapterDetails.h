// What the adapter dialogs show of one network adapter, read from the Linux system:
// sysfs for the device and its driver, the interface list for addresses, the kernel's
// routing table for the default gateway. `rootPrefix` is put in front of "/sys" and
// "/proc" ("" on a real host).
#pragma once

#include "NicSystem.h"

#include <QList>
#include <QString>

struct NicIpv4Entry
{
    QString address;
    QString netmask;
};

struct NicAdapterDetails
{
    bool found = false;
    NicAdapterRecord record;
    QString interfaceName;
    QString bus;            // "PCI" or "USB"
    QString driver;         // kernel module, empty when none is bound
    QString driverVersion;  // the module's version, empty when it does not give one
    QString macAddress;
    QString linkState;      // operstate: "up", "down", ...
    QString speed;          // "1000 Mb/s", empty when unknown
    QString duplex;
    int mtu = 0;
    bool dhcp = false;      // unknown on this system: always false
    QList<NicIpv4Entry> ipv4;
    QString gateway;        // default route through this interface, empty when none
};

class NicAdapterDetailsReader
{
public:
    explicit NicAdapterDetailsReader(const QString& rootPrefix = QString());

    NicAdapterDetails byDescription(const QByteArray& description) const;
    NicAdapterDetails byInstanceId(const QByteArray& instanceId) const;

private:
    NicAdapterDetails read(const NicAdapterRecord& record, const QString& bus) const;
    QString defaultGateway(const QString& interfaceName) const;

    QString m_prefix;
};
