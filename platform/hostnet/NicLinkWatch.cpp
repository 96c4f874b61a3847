/*
 * Subscribes a non-blocking rtnetlink socket to link messages and drains it whenever the event
 * loop finds it readable, emitting linksChanged at most once per drain. If the socket or its
 * binding fails, no notifier is made, so isWatching stays false and no signal follows.
 */
#include "NicLinkWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>

NicLinkWatch::NicLinkWatch(QObject* parent) : QObject(parent)
{
    m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (m_fd < 0) {
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK;
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NicLinkWatch::readNotifications);
}

NicLinkWatch::~NicLinkWatch()
{
    delete m_notifier;  // before its socket closes
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void NicLinkWatch::readNotifications()
{
    bool changed = false;
    // The message headers are read in place through a cast, so the buffer needs their alignment.
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // ENOBUFS: notifications were lost while the program was busy; what they said is
            // unknown, so the adapters are looked at again.
            changed = changed || errno == ENOBUFS;
            // EAGAIN is the usual way out: the socket is empty, and the next message wakes the
            // notifier again.
            break;
        }
        if (got == 0) {
            break;
        }
        int length = static_cast<int>(got);
        for (auto* msg = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(msg, length); msg = NLMSG_NEXT(msg, length)) {
            changed = changed || msg->nlmsg_type == RTM_NEWLINK || msg->nlmsg_type == RTM_DELLINK;
        }
    }
    if (changed) {
        emit linksChanged();
    }
}
