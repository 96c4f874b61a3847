/*
 * Builds a snapshot of the host's IPv4 addresses on adapters that are up, and later checks whether
 * one of those adapters is still there. hostAdapters() joins Qt's interface list with the default
 * gateways of the kernel's route table and the driver names in sysfs. Addresses are kept as
 * host-order integers, so masks and comparisons work on them directly. adapterPresent() asks the
 * kernel afresh, since a snapshot does not follow later changes.
 */
#include "HostNetwork.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QtEndian>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wox {
namespace aravis {
namespace {

// Default gateway of each adapter from the kernel's route table.
QHash<QString, uint32_t> defaultGateways()
{
    QHash<QString, uint32_t> gateways;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return gateways;
    const QList<QByteArray> lines = routes.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {  // line 0 is the heading
        const QList<QByteArray> columns = lines.at(i).simplified().split(' ');
        // The empty piece after the last newline ends here too, and column 7 below is sure to
        // exist.
        if (columns.size() < 8)
            continue;
        bool okDestination = false, okGateway = false, okMask = false;
        const uint32_t destination = columns.at(1).toUInt(&okDestination, 16);
        const uint32_t gateway = columns.at(2).toUInt(&okGateway, 16);
        const uint32_t mask = columns.at(7).toUInt(&okMask, 16);
        // A default route has both destination and mask 0; one without a gateway address names no
        // router and is passed over.
        if (!okDestination || !okGateway || !okMask || destination != 0 || mask != 0 || gateway == 0)
            continue;
        const QString name = QString::fromLocal8Bit(columns.at(0));
        // With several default routes on one adapter, the first listed wins.
        if (!gateways.contains(name))
            gateways.insert(name, qFromBigEndian(gateway));  // printed as stored, in network order
    }
    return gateways;
}

std::string driverOf(const QNetworkInterface& nic)
{
    // The link's target ends in the driver's name: a link to .../drivers/e1000e gives "e1000e".
    // Adapters without such a link get a general description below.
    const QFileInfo driver(QStringLiteral("/sys/class/net/%1/device/driver").arg(nic.name()));
    if (driver.isSymLink()) {
        const QString name = QFileInfo(driver.symLinkTarget()).fileName();
        if (!name.isEmpty())
            return name.toStdString();
    }
    if (nic.flags() & QNetworkInterface::IsLoopBack)
        return "Loopback adapter";
    return nic.type() == QNetworkInterface::Wifi ? "Wireless adapter" : "Network adapter";
}

}  // namespace

std::vector<HostAdapter> hostAdapters()
{
    std::vector<HostAdapter> out;
    const QHash<QString, uint32_t> gateways = defaultGateways();
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (!nic.isValid() || !(nic.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            HostAdapter a;
            a.name = nic.name().toStdString();
            a.description = driverOf(nic);
            a.index = nic.index();
            a.ip = entry.ip().toIPv4Address();
            a.mask = entry.netmask().toIPv4Address();
            a.broadcast = entry.broadcast().isNull() ? (a.ip | ~a.mask) : entry.broadcast().toIPv4Address();
            const uint32_t gateway = gateways.value(nic.name(), 0);
            a.gateway = (gateway & a.mask) == (a.ip & a.mask) ? gateway : 0;
            a.mtu = nic.maximumTransmissionUnit() > 0 ? uint32_t(nic.maximumTransmissionUnit()) : 1500;
            a.loopback = (nic.flags() & QNetworkInterface::IsLoopBack) != 0;
            const QList<QByteArray> bytes = nic.hardwareAddress().toLatin1().split(':');
            // A missing hardware address leaves zeros; a longer one is cut to six bytes.
            for (int i = 0; i < 6 && i < bytes.size(); ++i)
                a.mac[i] = static_cast<uint8_t>(bytes.at(i).toUInt(nullptr, 16));
            out.push_back(a);
        }
    }
    return out;
}

// The result points into `adapters`, so it lasts only as long as that vector is unchanged.
const HostAdapter* adapterWithIp(const std::vector<HostAdapter>& adapters, uint32_t ip)
{
    for (const HostAdapter& a : adapters)
        if (a.ip == ip)
            return &a;
    return nullptr;
}

bool adapterPresent(const HostAdapter& adapter)
{
    if (adapter.index <= 0)
        return true;
    ifreq request;
    std::memset(&request, 0, sizeof request);
    // The name lands in the request itself, where the flags query below reads it.
    if (::if_indextoname(static_cast<unsigned>(adapter.index), request.ifr_name) == nullptr)
        return false;
    // A name of another adapter under the index (a new one numbered as the gone one was) is
    // no adapter of ours either.
    if (adapter.name != request.ifr_name)
        return false;
    // The socket only carries the ioctl; nothing is sent through it.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;  // cannot be told: taken as there
    bool present = true;
    if (::ioctl(fd, SIOCGIFFLAGS, &request) == 0)
        present = (request.ifr_flags & IFF_UP) != 0;
    else
        present = errno != ENODEV && errno != ENXIO;  // gone between the two questions
    ::close(fd);
    return present;
}

}  // namespace aravis
}  // namespace wox
