// The network adapters of the host and the jumbo-frame check.
#include "COMMONINTERFACE.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

namespace COMMONINTERFACE {

namespace {

constexpr int kStandardMtu = 1500;

QVector<NetAdapter> s_adapters;

QString sysNetPath(const QString& interfaceName)
{
    return QStringLiteral("/sys/class/net/") + interfaceName;
}

}  // namespace

void refreshNetAdapters()
{
    s_adapters.clear();
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        // Adapters backed by a device; loopback, bridges and tunnels have none.
        const QFileInfo device(sysNetPath(iface.name()) + QStringLiteral("/device"));
        if (!device.exists())
            continue;
        const QFileInfo driver(sysNetPath(iface.name()) + QStringLiteral("/device/driver"));
        const QString driverName = driver.exists() ? QFileInfo(driver.symLinkTarget()).fileName() : QString();
        s_adapters.append({iface.name(), driverName});
    }
}

const QVector<NetAdapter>& getNetAdapters()
{
    return s_adapters;
}

bool isJumboPacketEnabled(unsigned int hostAddress)
{
    refreshNetAdapters();
    int mtu = -1;  // of the last interface carrying the address
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && ip.toIPv4Address() == hostAddress)
                mtu = iface.maximumTransmissionUnit();
        }
    }
    // Warn only when sure: an unknown adapter or MTU counts as enabled.
    if (mtu <= 0)
        return true;
    return mtu > kStandardMtu;
}

}  // namespace COMMONINTERFACE
