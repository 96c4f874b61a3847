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

#include <climits>
#include <cstring>

namespace {

// A datagram socket for the interface ioctls, closed when it goes.
class ControlSocket
{
public:
    ControlSocket() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~ControlSocket()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    bool request(unsigned long code, const QByteArray& name, ifreq* req) const
    {
        if (m_fd < 0 || !isPlausibleInterfaceName(name)) {
            return false;
        }
        std::memcpy(req->ifr_name, name.constData(), static_cast<size_t>(name.size()));
        req->ifr_name[name.size()] = '\0';
        return ::ioctl(m_fd, code, req) == 0;
    }

private:
    int m_fd;
};

}  // namespace

bool isPlausibleInterfaceName(const QByteArray& name)
{
    if (name.isEmpty() || name.size() >= IFNAMSIZ || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) <= ' ') {
            return false;
        }
    }
    return true;
}

namespace NicKernel {

QList<NicInterface> interfaces()
{
    QList<NicInterface> list;
    struct if_nameindex* names = ::if_nameindex();
    if (!names) {
        return list;
    }
    const ControlSocket socket;
    for (const struct if_nameindex* entry = names; entry->if_index != 0 && entry->if_name; ++entry) {
        NicInterface nic;
        nic.name = QByteArray(entry->if_name);
        nic.index = static_cast<int>(entry->if_index);
        ifreq req{};
        if (socket.request(SIOCGIFHWADDR, nic.name, &req)) {
            nic.linkType = req.ifr_hwaddr.sa_family;
            // Ethernet-like links carry a 6-byte address; others (tunnels) none worth comparing.
            if (nic.linkType == 1 || nic.linkType == 772) {
                QByteArray text;
                for (int i = 0; i < 6; ++i) {
                    text += QByteArray::number(static_cast<unsigned char>(req.ifr_hwaddr.sa_data[i]), 16)
                                .rightJustified(2, '0');
                    if (i < 5) {
                        text += ':';
                    }
                }
                nic.address = text;
            }
        }
        list.append(nic);
    }
    ::if_freenameindex(names);
    return list;
}

bool sysfsShows(const QString& sysfsRoot, const NicInterface& nic)
{
    if (!isPlausibleInterfaceName(nic.name) || nic.index <= 0) {
        return false;
    }
    const QString folder = sysfsRoot + QStringLiteral("/class/net/") + QString::fromLocal8Bit(nic.name);
    const auto read = [&folder](const char* file) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(file));
        return f.open(QIODevice::ReadOnly) ? f.read(256).trimmed() : QByteArray();
    };
    bool ok = false;
    if (read("ifindex").toInt(&ok) != nic.index || !ok) {
        return false;
    }
    const QByteArray address = read("address");
    return address.isEmpty() || nic.address.isEmpty() || address.toLower() == nic.address.toLower();
}

int mtu(const QByteArray& interfaceName)
{
    ifreq req{};
    return ControlSocket().request(SIOCGIFMTU, interfaceName, &req) && req.ifr_mtu > 0 ? req.ifr_mtu : 0;
}

bool readRings(const QByteArray& interfaceName, NicRings* rings)
{
    ethtool_ringparam ring{};
    ring.cmd = ETHTOOL_GRINGPARAM;
    ifreq req{};
    req.ifr_data = reinterpret_cast<char*>(&ring);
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
    if (!socket.request(SIOCETHTOOL, interfaceName, &req)) {
        return false;
    }
    ring.cmd = ETHTOOL_SRINGPARAM;
    ring.rx_pending = rings.rx;
    ring.tx_pending = rings.tx;
    return socket.request(SIOCETHTOOL, interfaceName, &req);
}

bool writeMtu(const QByteArray& interfaceName, int mtu)
{
    ifreq req{};
    req.ifr_mtu = mtu;
    return ControlSocket().request(SIOCSIFMTU, interfaceName, &req);
}

int maxMtu(const QByteArray& interfaceName)
{
    if (!isPlausibleInterfaceName(interfaceName)) {
        return 0;
    }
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
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    request.info.ifi_index = static_cast<int>(index);
    int result = 0;
    if (::send(fd, &request, request.header.nlmsg_len, 0) == static_cast<ssize_t>(request.header.nlmsg_len)) {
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
                if (attr->rta_type == IFLA_MAX_MTU && RTA_PAYLOAD(attr) >= sizeof(quint32)) {
                    quint32 value = 0;
                    std::memcpy(&value, RTA_DATA(attr), sizeof(value));
                    result = value > static_cast<quint32>(INT32_MAX) ? INT32_MAX : static_cast<int>(value);
                }
            }
        }
    }
    ::close(fd);
    return result;
}

}  // namespace NicKernel
