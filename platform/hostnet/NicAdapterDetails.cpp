/*
 * Finds one adapter by its description or instance id and gathers what a dialog shows about it.
 * The search runs over the adapter store's own listing, so both keys must match the text built
 * there exactly. Details then come from sysfs when it shows this interface, or else from the
 * kernel's answers, and addresses and gateway are added on either path. A value that cannot be
 * read stays empty or zero, and an adapter that is not found gives a default record with its found
 * flag false.
 */
#include "NicAdapterDetails.h"

#include "LinuxNicSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTextStream>
#include <QtEndian>

#include <functional>

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // Empty also stands for a missing file, so the field filled from it simply stays empty.
    return QString::fromUtf8(file.read(4096)).trimmed();
}

NicAdapterDetails findAdapter(const QString& prefix, const LinuxNicSystem::InterfaceList& interfaces,
                              const std::function<bool(const NicAdapterRecord&)>& match,
                              const std::function<NicAdapterDetails(const NicAdapterRecord&, const QString&)>& read)
{
    LinuxNicSystem system(prefix + QStringLiteral("/sys"), interfaces);
    // PCI is searched before USB and the first match ends the search.
    for (const QString& bus : {QStringLiteral("PCI"), QStringLiteral("USB")}) {
        for (const NicAdapterRecord& record : system.listAdapters(bus)) {
            if (match(record)) {
                // The bus is the part of the instance id before the backslash: "PCI\0000:02:00.0"
                // gives "PCI". It comes from the record and not from the list searched, so a
                // device listed under PCI can report another bus.
                return read(record, QString::fromLatin1(record.instanceId.left(record.instanceId.indexOf('\\'))));
            }
        }
    }
    return NicAdapterDetails();
}

}  // namespace

NicAdapterDetailsReader::NicAdapterDetailsReader(const QString& rootPrefix, LinuxNicSystem::InterfaceList interfaces)
    : m_prefix(rootPrefix), m_interfaces(std::move(interfaces))
{
}

NicAdapterDetails NicAdapterDetailsReader::byDescription(const QByteArray& description) const
{
    return findAdapter(
        m_prefix, m_interfaces, [&](const NicAdapterRecord& r) { return r.description == description; },
        [this](const NicAdapterRecord& r, const QString& bus) { return read(r, bus); });
}

NicAdapterDetails NicAdapterDetailsReader::byInstanceId(const QByteArray& instanceId) const
{
    return findAdapter(
        m_prefix, m_interfaces, [&](const NicAdapterRecord& r) { return r.instanceId == instanceId; },
        [this](const NicAdapterRecord& r, const QString& bus) { return read(r, bus); });
}

NicAdapterDetails NicAdapterDetailsReader::read(const NicAdapterRecord& record, const QString& bus) const
{
    NicAdapterDetails details;
    details.found = true;
    details.record = record;
    details.bus = bus;
    details.interfaceName = QString::fromLocal8Bit(record.driverKey);
    // The list is fetched again after the search. If the interface has gone meanwhile, the name
    // stays empty, sysfsShows refuses it and the kernel branch runs.
    NicInterface nic;
    for (const NicInterface& candidate : m_interfaces()) {
        if (candidate.name == record.driverKey) {
            nic = candidate;
        }
    }
    if (!NicKernel::sysfsShows(m_prefix + QStringLiteral("/sys"), nic)) {
        // Sysfs shows another namespace's devices: only what the kernel says of this one.
        details.driver = QString::fromLocal8Bit(nic.driver);
        details.macAddress = QString::fromLatin1(nic.address).toUpper();
        details.mtu = NicKernel::mtu(record.driverKey);
        readAddresses(&details);
        return details;
    }
    const QString base = m_prefix + QStringLiteral("/sys/class/net/") + details.interfaceName;
    // The driver entry is a link whose last path part is the driver's name: a target ending in
    // "/drivers/e1000e" gives "e1000e". Without a link the name is empty.
    details.driver = QFileInfo(QFileInfo(base + QStringLiteral("/device/driver")).symLinkTarget()).fileName();
    if (!details.driver.isEmpty()) {
        details.driverVersion = readText(m_prefix + QStringLiteral("/sys/module/") + details.driver + QStringLiteral("/version"));
    }
    details.macAddress = readText(base + QStringLiteral("/address")).toUpper();
    details.linkState = readText(base + QStringLiteral("/operstate"));
    bool ok = false;
    // The kernel may refuse this read or give -1 when the speed is not known, as with the link
    // down; the text then stays empty.
    const int speed = readText(base + QStringLiteral("/speed")).toInt(&ok);
    if (ok && speed > 0) {
        details.speed = QStringLiteral("%1 Mb/s").arg(speed);
    }
    details.duplex = readText(base + QStringLiteral("/duplex"));
    details.mtu = readText(base + QStringLiteral("/mtu")).toInt();
    readAddresses(&details);
    return details;
}

void NicAdapterDetailsReader::readAddresses(NicAdapterDetails* details) const
{
    // This asks the running system whatever the prefix is, while the routing table below is read
    // under the prefix.
    const QNetworkInterface nic = QNetworkInterface::interfaceFromName(details->interfaceName);
    if (nic.isValid()) {
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            // Other protocols are skipped, so an interface with only IPv6 addresses gives an empty
            // list.
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                details->ipv4.append({entry.ip().toString(), entry.netmask().toString()});
            }
        }
    }
    details->gateway = defaultGateway(details->interfaceName);
}

QString NicAdapterDetailsReader::defaultGateway(const QString& interfaceName) const
{
    // Columns: Iface Destination Gateway Flags ...; each address is the in-memory word of a
    // network-order address printed in hexadecimal.
    QFile file(m_prefix + QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    QTextStream in(&file);
    // The first line holds the column headings.
    in.readLine();
    while (!in.atEnd()) {
        const QStringList cols = in.readLine().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        // Destination 00000000 marks a default route. Three columns are needed because the gateway
        // is the third.
        if (cols.size() < 3 || cols.at(0).trimmed() != interfaceName || cols.at(1).trimmed() != QLatin1String("00000000")) {
            continue;
        }
        bool ok = false;
        const quint32 raw = cols.at(2).trimmed().toUInt(&ok, 16);
        // A gateway of 0 means a route straight out of the interface; the search goes on, as a
        // later line may name a gateway.
        if (!ok || raw == 0) {
            continue;
        }
        return QHostAddress(qFromBigEndian(raw)).toString();
    }
    return QString();
}
