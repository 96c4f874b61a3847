/*
 * Builds the adapter list from Qt's interface data and Linux's proc and sys files, and tests
 * addresses against an adapter's subnets. hostAdapters() reads the route table once, has
 * parseDefaultGateways() reduce it to one gateway per interface name, then fills a snapshot for
 * each accepted adapter. Addresses are held with the first octet in the high byte, so they can be
 * masked and compared directly. No state is kept between calls.
 */
#include "HostAdapters.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QtEndian>

namespace devfinder {

namespace {

constexpr char kRouteTable[] = "/proc/net/route";

// The kernel driver behind the adapter ("e1000e", "virtio_net"), else a type text.
QString adapterDescription(const QNetworkInterface& nic)
{
    const QFileInfo driver(QStringLiteral("/sys/class/net/%1/device/driver").arg(nic.name()));
    if (driver.isSymLink()) {
        // The last part of the link target is the driver's name: a path ending in "drivers/e1000e"
        // gives "e1000e".
        const QString name = QFileInfo(driver.symLinkTarget()).fileName();
        if (!name.isEmpty())
            return name;
    }
    switch (nic.type()) {
    case QNetworkInterface::Ethernet: return QStringLiteral("Ethernet adapter");
    case QNetworkInterface::Wifi: return QStringLiteral("Wireless adapter");
    case QNetworkInterface::Virtual: return QStringLiteral("Virtual adapter");
    default: return QStringLiteral("Network adapter");
    }
}

}  // namespace

QHash<QString, quint32> parseDefaultGateways(const QByteArray& routeTable)
{
    QHash<QString, quint32> gateways;
    const QList<QByteArray> lines = routeTable.split('\n');
    for (int i = 1; i < lines.size(); ++i) {  // line 0 is the heading
        const QList<QByteArray> columns = lines.at(i).simplified().split(' ');
        // The mask is the eighth column, so shorter lines, such as the empty one after the last
        // newline, are skipped.
        if (columns.size() < 8)
            continue;
        bool okDestination = false, okGateway = false, okMask = false;
        const quint32 destination = columns.at(1).toUInt(&okDestination, 16);
        const quint32 gateway = columns.at(2).toUInt(&okGateway, 16);
        const quint32 mask = columns.at(7).toUInt(&okMask, 16);
        if (!okDestination || !okGateway || !okMask || destination != 0 || mask != 0 || gateway == 0)
            continue;
        const QString name = QString::fromLocal8Bit(columns.at(0));
        if (!gateways.contains(name))  // the first default route of an adapter wins
            gateways.insert(name, qFromBigEndian(gateway));  // the kernel prints the address as stored
    }
    return gateways;
}

bool inAdapterSubnet(const StructNetWork& adapter, quint32 ip)
{
    for (const StructNetWorkAddress& address : adapter.addresses) {
        if (address.ip == kNoAddress || address.mask == kNoAddress || address.ip == 0)
            continue;
        if ((address.ip & address.mask) == (ip & address.mask))
            return true;
    }
    return false;
}

QVector<AdapterSnapshot> hostAdapters()
{
    QByteArray routeTable;
    QFile routes(QString::fromLatin1(kRouteTable));
    // If the table cannot be opened, the text stays empty and the adapters are still listed, with
    // gateway 0.
    if (routes.open(QIODevice::ReadOnly))
        routeTable = routes.readAll();
    const QHash<QString, quint32> gateways = parseDefaultGateways(routeTable);

    QVector<AdapterSnapshot> adapters;
    const QList<QNetworkInterface> nics = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : nics) {
        const QNetworkInterface::InterfaceFlags flags = nic.flags();
        if (!nic.isValid() || (flags & QNetworkInterface::IsLoopBack) || !(flags & QNetworkInterface::IsUp))
            continue;
        // Upper case matters: addSdkAdapters() compares this text exactly with its own "%02X" form
        // to recognise host adapters.
        const QString mac = nic.hardwareAddress().toUpper();
        if (mac.isEmpty() || mac == QLatin1String("00:00:00:00:00:00"))
            continue;

        AdapterSnapshot adapter;
        adapter.key = nic.name();
        adapter.record.name = nic.humanReadableName();
        adapter.record.description = adapterDescription(nic);
        adapter.record.mac = mac;
        const quint32 gateway = gateways.value(nic.name(), 0);
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            StructNetWorkAddress address;
            address.ip = entry.ip().toIPv4Address();
            address.mask = entry.netmask().toIPv4Address();
            // The adapter's default gateway belongs to the address whose subnet holds it.
            address.gateway = (gateway != 0 && (gateway & address.mask) == (address.ip & address.mask)) ? gateway : 0;
            adapter.record.addresses.append(address);
        }
        // An adapter without IPv4 addresses is still listed, with an empty address list.
        adapters.append(adapter);
    }
    return adapters;
}

}  // namespace devfinder
