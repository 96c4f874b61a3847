/*
 * Presents the network interfaces as an adapter store with keys, value names and text values. Each
 * query fetches the interface list anew, so nothing here goes stale when links change. The first
 * part of a key path is the interface name; a value is then read from sysfs or asked of the kernel
 * through overridable MTU and ring methods. Frame sizes handed to callers include the Ethernet
 * header while the kernel's MTU does not, so the 14 bytes are added on reading and taken off on
 * writing.
 */
#include "LinuxNicSystem.h"

#include "NicLinkWatch.h"

#include <QFile>
#include <QFileInfo>


#include <algorithm>

namespace {

const QString kParams = QStringLiteral("Ndi\\params");
constexpr quint32 kMinRing = 1;

QByteArray readSmallFile(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty one; a number parsed
    // from it then fails, which callers test.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.read(4096).trimmed();
}

}  // namespace

LinuxNicSystem::LinuxNicSystem(const QString& sysfsRoot, InterfaceList interfaces)
    : m_root(sysfsRoot), m_interfaces(std::move(interfaces))
{
}

// Defined here because the owned watch is only forward declared in the header, and deleting it
// needs the full type.
LinuxNicSystem::~LinuxNicSystem() = default;

bool LinuxNicSystem::watchAdapters(std::function<void()> changed)
{
    auto watch = std::make_unique<NicLinkWatch>();
    // Tested before the member is touched, so a failed call keeps an earlier watch and its
    // callback.
    if (!watch->isWatching()) {
        return false;
    }
    // The watch is sender and context at once, so replacing or destroying it also ends the
    // callback.
    QObject::connect(watch.get(), &NicLinkWatch::linksChanged, watch.get(), std::move(changed));
    m_watch = std::move(watch);
    return true;
}

bool LinuxNicSystem::find(const QByteArray& interfaceName, NicInterface* nic)
{
    // On every false return the caller's record is left as it was.
    if (!isPlausibleInterfaceName(interfaceName)) {
        return false;
    }
    for (const NicInterface& candidate : m_interfaces()) {
        if (candidate.name == interfaceName) {
            *nic = candidate;
            return true;
        }
    }
    return false;
}

QList<NicInterface> LinuxNicSystem::byName() const
{
    QList<NicInterface> interfaces = m_interfaces();
    // Sorting makes the order independent of how the list was delivered. It compares bytes, so
    // "eth10" comes before "eth2".
    std::sort(interfaces.begin(), interfaces.end(),
              [](const NicInterface& a, const NicInterface& b) { return a.name < b.name; });
    return interfaces;
}

QList<NicAdapterRecord> LinuxNicSystem::listAdapters(const QString& enumerator)
{
    // Only these two enumerators are known, in any letter case; another word gives an empty list.
    const bool usbWanted = enumerator.compare(QLatin1String("USB"), Qt::CaseInsensitive) == 0;
    if (!usbWanted && enumerator.compare(QLatin1String("PCI"), Qt::CaseInsensitive) != 0) {
        return {};
    }
    const QList<NicInterface> interfaces = byName();
    QList<NicAdapterRecord> list;
    for (const NicInterface& nic : interfaces) {
        const NicAdapterClass what = NicKernel::classify(m_root, interfaces, nic.name);
        // Everything that is not on USB counts as "PCI". A virtio device is thus listed under
        // "PCI", though its instance id starts with its own bus name.
        if (what.kind != NicAdapterClass::Adapter || (what.bus == "USB") != usbWanted) {
            continue;
        }
        NicAdapterRecord record;
        // Interface "eth0" with driver "e1000e" gives "eth0 (e1000e)"; without a driver it is just
        // "eth0". The instance id below reads like "PCI\0000:02:00.0".
        record.description = what.driver.isEmpty() ? nic.name : nic.name + " (" + what.driver + ")";
        record.driverKey = nic.name;
        record.instanceId = what.bus + "\\" + what.device;
        list.append(record);
    }
    return list;
}

QList<NicVirtualLink> LinuxNicSystem::virtualLinks()
{
    const QList<NicInterface> interfaces = byName();
    QList<NicVirtualLink> links;
    for (const NicInterface& nic : interfaces) {
        // Classified against the same snapshot the loop walks, so an interface cannot vanish
        // between the two.
        const NicAdapterClass what = NicKernel::classify(m_root, interfaces, nic.name);
        if (what.kind == NicAdapterClass::Virtual)
            links.append({nic.name, what.linkKind});
    }
    return links;
}

bool LinuxNicSystem::readValue(const QString& keyPath, const QString& name, QByteArray* value)
{
    // Two shapes of path are served: "eth0" alone holds the current values, and
    // "eth0\Ndi\params\*ReceiveBuffers" (or the transmit one) holds the limits of that value. An
    // empty path splits into one empty part, which the name test refuses.
    const QStringList parts = keyPath.split(QLatin1Char('\\'));
    const QByteArray ifname = parts.first().toLocal8Bit();
    if (!isPlausibleInterfaceName(ifname) || !value) {
        return false;
    }
    if (parts.size() == 1) {
        if (name == QLatin1String("*JumboPacket")) {
            NicInterface nic;
            if (!find(ifname, &nic)) {
                return false;
            }
            bool ok = true;
            // Sysfs is read only when it shows this very interface; otherwise the kernel is asked,
            // where 0 stands for failure and ok stays true. An MTU of 1500 is reported as 1514.
            const int mtu = NicKernel::sysfsShows(m_root, nic)
                                ? readSmallFile(m_root + QStringLiteral("/class/net/") + parts.first() +
                                                QStringLiteral("/mtu"))
                                      .toInt(&ok)
                                : currentMtu(ifname);
            if (!ok || mtu <= 0) {
                return false;
            }
            *value = QByteArray::number(mtu + kEthernetHeaderBytes);
            return true;
        }
        Rings rings;
        // The name is compared first, so the driver is asked only for a ring value.
        if (name == QLatin1String("*ReceiveBuffers") && readRings(ifname, &rings)) {
            *value = QByteArray::number(rings.rx);
            return true;
        }
        if (name == QLatin1String("*TransmitBuffers") && readRings(ifname, &rings)) {
            *value = QByteArray::number(rings.tx);
            return true;
        }
        return false;
    }
    const QString rest = parts.mid(1).join(QLatin1Char('\\'));
    const bool rx = rest == kParams + QStringLiteral("\\*ReceiveBuffers");
    const bool tx = rest == kParams + QStringLiteral("\\*TransmitBuffers");
    Rings rings;
    if ((!rx && !tx) || !readRings(ifname, &rings)) {
        return false;
    }
    const quint32 max = rx ? rings.rxMax : rings.txMax;
    // A maximum of 0 leaves no range to offer. With a maximum of 4096 the answers are Min 1, Max
    // 4096 and Step 1.
    if (max < kMinRing) {
        return false;
    }
    if (name == QLatin1String("Min")) {
        *value = QByteArray::number(kMinRing);
    } else if (name == QLatin1String("Max")) {
        *value = QByteArray::number(max);
    } else if (name == QLatin1String("Step")) {
        *value = "1";
    } else {
        return false;
    }
    return true;
}

bool LinuxNicSystem::valueNames(const QString& keyPath, QStringList* names)
{
    const QStringList parts = keyPath.split(QLatin1Char('\\'));
    // Only the jumbo packet's enum key has names to list; the ring sizes are described by a range
    // instead.
    if (!names || !isPlausibleInterfaceName(parts.first().toLocal8Bit()) ||
        parts.mid(1).join(QLatin1Char('\\')) != kParams + QStringLiteral("\\*JumboPacket\\enum")) {
        return false;
    }
    NicInterface nic;
    if (!find(parts.first().toLocal8Bit(), &nic)) {
        return false;
    }
    // The standard frame first, then the largest jumbo frame up to 9000 bytes of payload.
    const int max = maxMtu(parts.first().toLocal8Bit());
    // An unknown maximum (0) is taken as 9000, giving "1514" and "9014". A maximum of 4000 gives
    // "1514" and "4014", and one of 1500 gives "1514" alone.
    const int jumbo = max <= 0 ? kJumboMtu : std::min(max, kJumboMtu);
    names->clear();
    names->append(QString::number(kStandardMtu + kEthernetHeaderBytes));
    if (jumbo > kStandardMtu) {
        names->append(QString::number(jumbo + kEthernetHeaderBytes));
    }
    return true;
}

bool LinuxNicSystem::writeValue(const QString& keyPath, const QString& name, const QByteArray& value)
{
    // The whole path has to be the interface name: a longer one holds a backslash, which the name
    // test refuses.
    const QByteArray ifname = keyPath.toLocal8Bit();
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || !isPlausibleInterfaceName(ifname)) {
        return false;
    }
    if (name == QLatin1String("*JumboPacket")) {
        // The number must exceed 14 so that an MTU of at least 1 is left; 9014 is written as 9000.
        return number > kEthernetHeaderBytes && writeMtu(ifname, number - kEthernetHeaderBytes);
    }
    const bool rx = name == QLatin1String("*ReceiveBuffers");
    if ((!rx && name != QLatin1String("*TransmitBuffers")) || number < static_cast<int>(kMinRing)) {
        return false;
    }
    Rings rings;
    // Both sizes are written together, so the current ones are read first and the ring that was
    // not named keeps its size.
    if (!readRings(ifname, &rings)) {
        return false;
    }
    (rx ? rings.rx : rings.tx) = static_cast<quint32>(number);
    return writeRings(ifname, rings);
}

bool LinuxNicSystem::setAdapterEnabled(const NicAdapterRecord& adapter, bool /*enabled*/)
{
    // The kernel applies a new MTU or ring size at once (the driver resets its rings itself);
    // taking the link down here would only drop the routes through it, such as the default
    // route of a remote session. So a restart succeeds without touching the interface.
    return isPlausibleInterfaceName(adapter.driverKey);
}

// This and the next four methods pass straight to NicKernel. The MTU and ring accesses above go
// through them, so a subclass can answer in the kernel's place.
bool LinuxNicSystem::readRings(const QByteArray& interfaceName, Rings* rings)
{
    return NicKernel::readRings(interfaceName, rings);
}

bool LinuxNicSystem::writeRings(const QByteArray& interfaceName, const Rings& rings)
{
    return NicKernel::writeRings(interfaceName, rings);
}

bool LinuxNicSystem::writeMtu(const QByteArray& interfaceName, int mtu)
{
    return NicKernel::writeMtu(interfaceName, mtu);
}

int LinuxNicSystem::currentMtu(const QByteArray& interfaceName)
{
    return NicKernel::mtu(interfaceName);
}

int LinuxNicSystem::maxMtu(const QByteArray& interfaceName)
{
    return NicKernel::maxMtu(interfaceName);
}
