// The kernel's side of a network adapter's MTU and ring sizes: ioctls and one netlink question,
// with no state and nothing but Qt Core, so that the privileged helper runs the same code the
// adapter configurator reads with.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Ring sizes of an interface.
struct NicRings
{
    quint32 rxMax = 0;
    quint32 txMax = 0;
    quint32 rx = 0;
    quint32 tx = 0;
};

// An interface of this process's network namespace as the kernel names it.
struct NicInterface
{
    QByteArray name;
    int index = 0;
    int linkType = -1;   // ARPHRD_* (1 Ethernet, 772 loopback); -1 when the kernel does not say
    QByteArray address;  // hardware address as sysfs writes it ("00:1b:21:aa:bb:cc"), empty when none
    // The kind of a link made in software ("veth", "bridge", "vlan", "bond", "tun"); empty for
    // one that stands for a device.
    QByteArray kind;
    // The device the interface stands for: its bus ("pci", "usb", "virtio") and its name there
    // ("0000:03:00.0", "2-1:1.0"); empty when there is none, or the kernel (before 5.16) does
    // not say.
    QByteArray parentBus;
    QByteArray parentDevice;
    QByteArray driver;  // the device's driver as the driver names itself, empty when unknown
    bool wireless = false;
};

// What an interface of this namespace is to the adapter configurator and to the privileged
// helper alike, so that the helper acts on exactly the adapters the window offers.
struct NicAdapterClass
{
    enum Kind {
        Adapter,      // an Ethernet interface that stands for a device
        Missing,      // no interface of that name in this namespace (sysfs may still show one)
        NotEthernet,  // the loopback, a wireless card, InfiniBand, a tunnel
        Virtual,      // an Ethernet link of no device: a veth pair, a bridge, a VLAN, a bond
    };
    Kind kind = Missing;
    QByteArray bus;       // of an adapter: its bus, upper case ("PCI", "USB", "VIRTIO")
    QByteArray device;    // of an adapter: the device's name on its bus
    QByteArray driver;    // of an adapter: its driver, empty when unknown
    QByteArray linkKind;  // of a virtual link: what the kernel calls it ("veth"), empty when it does not say
};

// True for names the kernel could give an interface (so none leads out of the class folder).
bool isPlausibleInterfaceName(const QByteArray& name);

namespace NicKernel {

// False when the driver does not report them.
bool readRings(const QByteArray& interfaceName, NicRings* rings);
bool writeRings(const QByteArray& interfaceName, const NicRings& rings);
bool writeMtu(const QByteArray& interfaceName, int mtu);
// The largest MTU the driver accepts, 0 when the kernel does not say.
int maxMtu(const QByteArray& interfaceName);
// The MTU in effect, 0 when the kernel does not say.
int mtu(const QByteArray& interfaceName);

// The interfaces of this process's network namespace, in the kernel's order.
QList<NicInterface> interfaces();
// What the interface of that name among `interfaces` (this namespace's) is. Sysfs tells where
// it shows this very interface (sysfsShows); elsewhere the kernel's own answers in the
// interface record do, so the answer is the same whichever namespace's sysfs is mounted.
NicAdapterClass classify(const QString& sysfsRoot, const QList<NicInterface>& interfaces,
                         const QByteArray& interfaceName);
// Whether <sysfsRoot>/class/net/<name> describes this very interface. Sysfs shows the network
// namespace of whoever mounted it, which need not be this process's: a program in a namespace of
// its own can find the host's adapters there under the same or other names. The folder is this
// interface's only when it carries the same index and, where both have one, the same hardware
// address.
bool sysfsShows(const QString& sysfsRoot, const NicInterface& nic);

}  // namespace NicKernel
