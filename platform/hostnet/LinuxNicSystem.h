// The adapter store of a Linux host. Adapters are the Ethernet interfaces of this process's
// network namespace that stand for a device (not the loopback, not a wireless card, not a
// link made in software such as a bridge, a VLAN or a veth pair); "USB" lists those on a USB
// bus, "PCI" every other one the host carries (PCI, virtio, platform buses). What an interface
// is comes from NicKernel::classify, which the privileged helper asks too: from its folder
// under <sysfs>/class/net where that folder is the interface's own, else from the kernel (in
// a network namespace of its own the program may see the host's sysfs). The driver key is the
// interface name. The jumbo packet size is the MTU plus the 14-byte Ethernet header (1514 =
// standard frames); the allowed sizes are the standard one and the largest up to 9014 the
// driver takes; the receive and transmit buffers are the driver's ring sizes. Writing needs the network
// administration capability; a refused write leaves the old value. The kernel applies both
// at once, so restarting an adapter leaves the link alone. Adapters coming and going are
// told by the kernel's link notifications (NicLinkWatch).
#pragma once

#include "NicKernel.h"
#include "NicSystem.h"

#include <functional>
#include <memory>

class NicLinkWatch;

class LinuxNicSystem : public NicSystem
{
public:
    // `interfaces` lists the interfaces of the namespace the adapters are looked for in.
    using InterfaceList = std::function<QList<NicInterface>()>;
    explicit LinuxNicSystem(const QString& sysfsRoot = QStringLiteral("/sys"),
                            InterfaceList interfaces = NicKernel::interfaces);
    ~LinuxNicSystem() override;

    QList<NicAdapterRecord> listAdapters(const QString& enumerator) override;
    bool readValue(const QString& keyPath, const QString& name, QByteArray* value) override;
    bool valueNames(const QString& keyPath, QStringList* names) override;
    bool writeValue(const QString& keyPath, const QString& name, const QByteArray& value) override;
    bool setAdapterEnabled(const NicAdapterRecord& adapter, bool enabled) override;
    QList<NicVirtualLink> virtualLinks() override;
    bool watchAdapters(std::function<void()> changed) override;

    // Ring sizes of an interface; false when the driver does not report them.
    using Rings = NicRings;
    virtual bool readRings(const QByteArray& interfaceName, Rings* rings);
    // The largest MTU the driver accepts, 0 when the kernel does not say.
    virtual int maxMtu(const QByteArray& interfaceName);
    // The MTU in effect, 0 when the kernel does not say.
    virtual int currentMtu(const QByteArray& interfaceName);

    static constexpr int kEthernetHeaderBytes = 14;
    static constexpr int kEthernetLinkType = 1;  // ARPHRD_ETHER in <sysfs>/class/net/<name>/type
    static constexpr int kStandardMtu = 1500;
    static constexpr int kJumboMtu = 9000;

protected:
    virtual bool writeRings(const QByteArray& interfaceName, const Rings& rings);
    virtual bool writeMtu(const QByteArray& interfaceName, int mtu);

private:
    // The interfaces of this namespace, by name.
    QList<NicInterface> byName() const;
    // The interface of that name in this namespace; false when there is none.
    bool find(const QByteArray& interfaceName, NicInterface* nic);

    QString m_root;
    InterfaceList m_interfaces;
    std::unique_ptr<NicLinkWatch> m_watch;
};
