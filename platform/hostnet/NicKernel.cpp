/*
 * Asks the kernel about network interfaces and changes their MTU and ring sizes. A netlink dump
 * lists the links, and ioctls on a short-lived socket add wireless and driver facts and do the
 * reading and writing by name. Classification works on such a list, so one snapshot can serve many
 * names; it trusts sysfs only after index and address show that the folder belongs to the same
 * interface. Failures come back as false, 0 or an empty list, and names are checked before they
 * reach a path or an ioctl.
 */
#include "NicKernel.h"

#include <linux/ethtool.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The wireless extensions' name question (SIOCGIWNAME of <linux/wireless.h>), which only a
// wireless card answers.
constexpr unsigned long kWirelessName = 0x8B01;

// A datagram socket for the interface ioctls, closed when it goes.
class ControlSocket
{
public:
    // A failed open leaves -1, which request() turns into false, so users need no check of their
    // own.
    ControlSocket() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~ControlSocket()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor twice.
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    bool request(unsigned long code, const QByteArray& name, ifreq* req) const
    {
        // The name test also guards the copy below: at most 15 bytes pass, which leaves room for
        // the closing zero in the 16-byte field.
        if (m_fd < 0 || !isPlausibleInterfaceName(name)) {
            return false;
        }
        std::memcpy(req->ifr_name, name.constData(), static_cast<size_t>(name.size()));
        req->ifr_name[name.size()] = '\0';
        // The kernel writes its answer into the same request, or into the structure its data
        // pointer names, so the caller reads it there.
        return ::ioctl(m_fd, code, req) == 0;
    }

private:
    int m_fd;
};

}  // namespace

bool isPlausibleInterfaceName(const QByteArray& name)
{
    // The limit counts the closing zero, so 15 bytes fit and 16 do not. The two dot names would
    // lead out of the interface's folder once put in a path.
    if (name.isEmpty() || name.size() >= IFNAMSIZ || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        // A slash would split a sysfs path and a backslash a key path. The cast matters where char
        // is signed: bytes from 0x80 up would be negative there and fail the blank test, so names
        // with non-ASCII letters would be refused.
        if (c == '/' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) <= ' ') {
            return false;
        }
    }
    return true;
}

namespace NicKernel {

QList<NicInterface> interfaces()
{
    // One dump of the namespace's links: besides name, index, link type and address it says
    // what sysfs may not (when it shows another namespace): the kind of a link made in software
    // and the device behind one that stands for hardware.
    QList<NicInterface> list;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return list;
    }
    // Without a limit a reply that never comes would block for good. After two silent seconds the
    // receive fails and the list is given up.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    // Header, link info and one attribute go out as a single block, so they must lie together in
    // this order; the braces zero what is not set below.
    struct
    {
        nlmsghdr header;
        ifinfomsg info;
        rtattr maskAttribute;
        quint32 mask;
    } request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = RTM_GETLINK;
    // The dump flag asks for all links at once; maxMtu leaves it out to ask for one.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    request.maskAttribute.rta_type = IFLA_EXT_MASK;
    request.maskAttribute.rta_len = RTA_LENGTH(sizeof(quint32));
    // Leaves the traffic counters out of the answer, which keeps it smaller.
    request.mask = RTEXT_FILTER_SKIP_STATS;
    static_assert(sizeof(request) == NLMSG_LENGTH(sizeof(ifinfomsg)) + RTA_LENGTH(sizeof(quint32)),
                  "the request is one link header and one attribute, unpadded");
    if (::send(fd, &request, sizeof(request), 0) != static_cast<ssize_t>(sizeof(request))) {
        ::close(fd);
        return list;
    }
    const auto text = [](const rtattr* attr) {
        const char* data = static_cast<const char*>(RTA_DATA(attr));
        // Stops at the closing zero or at the end of the payload, whichever comes first, so an
        // unterminated text is not read past its attribute. The bytes are copied, as the buffer is
        // reused.
        return QByteArray(data, static_cast<int>(qstrnlen(data, RTA_PAYLOAD(attr))));
    };
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    bool done = false;
    // The dump arrives as several datagrams, each holding several messages, and is complete only
    // when the closing message has been seen.
    while (!done) {
        iovec part{buffer.data(), static_cast<size_t>(buffer.size())};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // recvmsg is used because its flags tell when a datagram was larger than the buffer.
        const ssize_t got = ::recvmsg(fd, &message, 0);
        if (got <= 0 || (message.msg_flags & MSG_TRUNC)) {
            list.clear();  // a part is missing: no list rather than a partial one
            break;
        }
        int length = static_cast<int>(got);
        for (auto* msg = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(msg, length);
             msg = NLMSG_NEXT(msg, length)) {
            if (msg->nlmsg_type == NLMSG_DONE || msg->nlmsg_type == NLMSG_ERROR) {
                if (msg->nlmsg_type == NLMSG_ERROR) {
                    list.clear();  // the dump broke off (the links changed meanwhile): no partial list
                }
                done = true;
                break;
            }
            // A message too short for the link info is skipped before that structure is read.
            if (msg->nlmsg_type != RTM_NEWLINK || msg->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) {
                continue;
            }
            const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(msg));
            NicInterface nic;
            nic.index = info->ifi_index;
            nic.linkType = info->ifi_type;
            // Counts the bytes of attributes left; the loop macros lower it and stop when no whole
            // attribute remains.
            int attrLength = static_cast<int>(IFLA_PAYLOAD(msg));
            for (auto* attr = IFLA_RTA(info); RTA_OK(attr, attrLength); attr = RTA_NEXT(attr, attrLength)) {
                switch (attr->rta_type) {
                case IFLA_IFNAME:
                    nic.name = text(attr);
                    break;
                case IFLA_ADDRESS:
                    // Ethernet-like links carry a 6-byte address; others (tunnels) none worth comparing.
                    if (RTA_PAYLOAD(attr) == 6 && (nic.linkType == 1 || nic.linkType == 772)) {
                        // Gives text such as "52:54:00:12:34:56", the form sysfs uses, so
                        // sysfsShows can compare the two.
                        nic.address = QByteArray(static_cast<const char*>(RTA_DATA(attr)), 6).toHex(':');
                    }
                    break;
                // This attribute holds a list of its own, walked in the same way. Its kind is a
                // word such as "bridge" or "veth" and marks a link made in software.
                case IFLA_LINKINFO: {
                    int nestedLength = static_cast<int>(RTA_PAYLOAD(attr));
                    for (auto* nested = static_cast<rtattr*>(RTA_DATA(attr)); RTA_OK(nested, nestedLength);
                         nested = RTA_NEXT(nested, nestedLength)) {
                        if (nested->rta_type == IFLA_INFO_KIND) {
                            nic.kind = text(nested);
                        }
                    }
                    break;
                }
                case IFLA_PARENT_DEV_NAME:
                    nic.parentDevice = text(attr);
                    break;
                case IFLA_PARENT_DEV_BUS_NAME:
                    nic.parentBus = text(attr);
                    break;
                default:
                    break;
                }
            }
            // Name and index are what every later lookup depends on, so an entry without either is
            // left out.
            if (!nic.name.isEmpty() && nic.index > 0) {
                list.append(nic);
            }
        }
    }
    ::close(fd);
    // One socket serves the whole list; if it cannot be opened, the links are still returned,
    // without wireless and driver facts.
    const ControlSocket socket;
    for (NicInterface& nic : list) {
        ifreq req{};
        // Only a wireless card answers the wireless extensions' name question.
        nic.wireless = socket.request(kWirelessName, nic.name, &req);
        // The driver is asked for only where a parent bus is known, since classify counts a link
        // without one as virtual.
        if (!nic.parentBus.isEmpty()) {
            ethtool_drvinfo driver{};
            driver.cmd = ETHTOOL_GDRVINFO;
            ifreq drvinfo{};
            // The request carries only a pointer; the kernel fills the structure behind it, which
            // therefore has to live through the call.
            drvinfo.ifr_data = reinterpret_cast<char*>(&driver);
            if (socket.request(SIOCETHTOOL, nic.name, &drvinfo)) {
                // The field has a fixed size, so the length is bounded by it as well as by a
                // closing zero.
                nic.driver = QByteArray(driver.driver, static_cast<int>(qstrnlen(driver.driver, sizeof(driver.driver))));
            }
        }
    }
    return list;
}

NicAdapterClass classify(const QString& sysfsRoot, const QList<NicInterface>& interfaces,
                         const QByteArray& interfaceName)
{
    NicAdapterClass result;
    // The window, the helper's command line and the sudo command offered carry the name as
    // text: a name that does not read back as the same bytes would reach another interface or
    // none, so no change is offered for it.
    if (!isPlausibleInterfaceName(interfaceName) ||
        QString::fromLocal8Bit(interfaceName).toLocal8Bit() != interfaceName) {
        return result;
    }
    const auto nic = std::find_if(interfaces.begin(), interfaces.end(),
                                  [&](const NicInterface& candidate) { return candidate.name == interfaceName; });
    // A name that is not in the given snapshot keeps the default result, even if the interface
    // exists by now.
    if (nic == interfaces.end()) {
        return result;
    }
    // From here one of two sources decides alone; they are not mixed, except that the kind of a
    // virtual link comes from the snapshot in both.
    if (sysfsShows(sysfsRoot, *nic)) {
        const QString folder = sysfsRoot + QStringLiteral("/class/net/") + QString::fromLocal8Bit(interfaceName);
        QFile type(folder + QStringLiteral("/type"));
        // Ethernet only (the loopback, InfiniBand and the like have other link types), and no
        // wireless card, though it reports itself as Ethernet.
        if (!type.open(QIODevice::ReadOnly) || type.read(16).trimmed() != "1" ||
            QFileInfo::exists(folder + QStringLiteral("/wireless")) ||
            QFileInfo::exists(folder + QStringLiteral("/phy80211"))) {
            result.kind = NicAdapterClass::NotEthernet;
            return result;
        }
        const QString device = folder + QStringLiteral("/device");
        const QFileInfo subsystem(device + QStringLiteral("/subsystem"));
        // A link made in software has no device behind it, so this entry is missing and the
        // interface is virtual.
        if (!subsystem.exists()) {
            result.kind = NicAdapterClass::Virtual;
            result.linkKind = nic->kind;
            return result;
        }
        result.kind = NicAdapterClass::Adapter;
        // The link's last path part names the bus: a target ending in "/bus/pci" gives "PCI".
        // Upper case is what the adapter listing compares with.
        result.bus = QFileInfo(subsystem.symLinkTarget()).fileName().toUpper().toLocal8Bit();
        // The device link is resolved to the real folder, whose name is the bus address, such as
        // "0000:02:00.0".
        result.device = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName().toLocal8Bit();
        result.driver =
            QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName().toLocal8Bit();
        return result;
    }
    // Sysfs belongs to another namespace: the kernel's answers about this interface.
    if (nic->linkType != 1 || nic->wireless) {
        result.kind = NicAdapterClass::NotEthernet;
    } else if (!nic->kind.isEmpty() || nic->parentBus.isEmpty() || nic->parentDevice.isEmpty()) {
        result.kind = NicAdapterClass::Virtual;
        result.linkKind = nic->kind;
    } else {
        result.kind = NicAdapterClass::Adapter;
        result.bus = nic->parentBus.toUpper();
        result.device = nic->parentDevice;
        result.driver = nic->driver;
    }
    return result;
}

bool sysfsShows(const QString& sysfsRoot, const NicInterface& nic)
{
    // Past this point the index is above 0, so an unreadable file, which parses as 0, cannot match
    // it.
    if (!isPlausibleInterfaceName(nic.name) || nic.index <= 0) {
        return false;
    }
    const QString folder = sysfsRoot + QStringLiteral("/class/net/") + QString::fromLocal8Bit(nic.name);
    const auto read = [&folder](const char* file) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(file));
        return f.open(QIODevice::ReadOnly) ? f.read(256).trimmed() : QByteArray();
    };
    bool ok = false;
    // Another namespace may have an interface of the same name. If its file says 3 while this one
    // has index 2, the folder is not ours.
    if (read("ifindex").toInt(&ok) != nic.index || !ok) {
        return false;
    }
    const QByteArray address = read("address");
    // Indexes can coincide between namespaces too, so the address is compared as well. When either
    // side has none, the index alone decides.
    return address.isEmpty() || nic.address.isEmpty() || address.toLower() == nic.address.toLower();
}

int mtu(const QByteArray& interfaceName)
{
    ifreq req{};
    // The temporary socket lives until the end of the statement, and the answer is read only after
    // the call succeeded. Any failure gives 0.
    return ControlSocket().request(SIOCGIFMTU, interfaceName, &req) && req.ifr_mtu > 0 ? req.ifr_mtu : 0;
}

bool readRings(const QByteArray& interfaceName, NicRings* rings)
{
    ethtool_ringparam ring{};
    ring.cmd = ETHTOOL_GRINGPARAM;
    ifreq req{};
    req.ifr_data = reinterpret_cast<char*>(&ring);
    // On failure the caller's sizes are left untouched.
    if (!ControlSocket().request(SIOCETHTOOL, interfaceName, &req)) {
        return false;
    }
    rings->rxMax = ring.rx_max_pending;
    rings->txMax = ring.tx_max_pending;
    rings->rx = ring.rx_pending;
    rings->tx = ring.tx_pending;
    return true;
}

bool writeRings(const QByteArray& interfaceName, const NicRings& rings)
{
    ethtool_ringparam ring{};
    ring.cmd = ETHTOOL_GRINGPARAM;
    ifreq req{};
    req.ifr_data = reinterpret_cast<char*>(&ring);
    const ControlSocket socket;
    // The set command takes the whole structure, so it is first filled with the current values.
    // That way the ring fields this code does not handle go back unchanged.
    if (!socket.request(SIOCETHTOOL, interfaceName, &req)) {
        return false;
    }
    // The request still points to this structure, so only the command and the two sizes change.
    // The maxima in the caller's record are not used.
    ring.cmd = ETHTOOL_SRINGPARAM;
    ring.rx_pending = rings.rx;
    ring.tx_pending = rings.tx;
    return socket.request(SIOCETHTOOL, interfaceName, &req);
}

bool writeMtu(const QByteArray& interfaceName, int mtu)
{
    ifreq req{};
    req.ifr_mtu = mtu;
    // False means the kernel did not take the value, for instance because it is out of the
    // driver's range or the process lacks the right.
    return ControlSocket().request(SIOCSIFMTU, interfaceName, &req);
}

int maxMtu(const QByteArray& interfaceName)
{
    if (!isPlausibleInterfaceName(interfaceName)) {
        return 0;
    }
    // The request below names the link by index; 0 means there is no interface of that name here.
    const unsigned index = ::if_nametoindex(interfaceName.constData());
    if (index == 0) {
        return 0;
    }
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return 0;
    }
    timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    struct
    {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    request.header.nlmsg_type = RTM_GETLINK;
    // Without the dump flag the kernel answers for this one index, so a single receive is enough.
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    request.info.ifi_index = static_cast<int>(index);
    int result = 0;
    // A failed send, a timeout or an error message leaves the result at 0, which callers take as
    // unknown.
    if (::send(fd, &request, request.header.nlmsg_len, 0) == static_cast<ssize_t>(request.header.nlmsg_len)) {
        // Aligned because the bytes are read through a message header pointer.
        alignas(nlmsghdr) char buffer[16384];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        int length = got > 0 ? static_cast<int>(got) : 0;
        for (auto* msg = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(msg, length); msg = NLMSG_NEXT(msg, length)) {
            if (msg->nlmsg_type != RTM_NEWLINK || msg->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) {
                continue;
            }
            auto* info = static_cast<ifinfomsg*>(NLMSG_DATA(msg));
            int attrLength = static_cast<int>(IFLA_PAYLOAD(msg));
            for (auto* attr = IFLA_RTA(info); RTA_OK(attr, attrLength); attr = RTA_NEXT(attr, attrLength)) {
                // A kernel that does not send this attribute also leaves 0; the size test keeps
                // the copy inside the payload.
                if (attr->rta_type == IFLA_MAX_MTU && RTA_PAYLOAD(attr) >= sizeof(quint32)) {
                    quint32 value = 0;
                    std::memcpy(&value, RTA_DATA(attr), sizeof(value));
                    // The kernel's value is unsigned, so one such as 4294967295 is capped at
                    // 2147483647 and does not turn negative.
                    result = value > static_cast<quint32>(INT32_MAX) ? INT32_MAX : static_cast<int>(value);
                }
            }
        }
    }
    ::close(fd);
    return result;
}

}  // namespace NicKernel
