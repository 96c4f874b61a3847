// The kernel's side of a network adapter's MTU and ring sizes: ioctls and one netlink question,
// with no state and nothing but Qt Core, so that the privileged helper runs the same code the
// adapter configurator reads with.
#pragma once

#include <QByteArray>

// Ring sizes of an interface.
struct NicRings
{
    quint32 rxMax = 0;
    quint32 txMax = 0;
    quint32 rx = 0;
    quint32 tx = 0;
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

}  // namespace NicKernel
