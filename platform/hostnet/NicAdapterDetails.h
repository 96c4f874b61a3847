// What the adapter dialogs show of one network adapter, read from the Linux system:
// sysfs for the device and its driver, the interface list for addresses, the kernel's
// routing table for the default gateway. `rootPrefix` is put in front of "/sys" and
// "/proc" ("" on a real host). Only the interfaces of this process's network namespace are
// looked at; what sysfs would say of another namespace's device stays unknown (empty).
#pragma once

#include "LinuxNicSystem.h"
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
    explicit NicAdapterDetailsReader(const QString& rootPrefix = QString(),
                                     LinuxNicSystem::InterfaceList interfaces = NicKernel::interfaces);

    NicAdapterDetails byDescription(const QByteArray& description) const;
    NicAdapterDetails byInstanceId(const QByteArray& instanceId) const;

private:
    NicAdapterDetails read(const NicAdapterRecord& record, const QString& bus) const;
    QString defaultGateway(const QString& interfaceName) const;
    // IPv4 addresses and gateway: the kernel's view of this namespace.
    void readAddresses(NicAdapterDetails* details) const;

    QString m_prefix;
    LinuxNicSystem::InterfaceList m_interfaces;
};
