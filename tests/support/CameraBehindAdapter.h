// Aravis's fake GigE Vision camera in a network namespace of its own, reached through an
// adapter of the test program's namespace: one end of a veth pair ("dorvcam0", 10.213.7.1/24),
// its other end in the camera's namespace (10.213.7.2). Pulling the adapter out deletes the
// pair, as an unplugged USB network adapter goes from the computer. The program's namespace
// also gets an adapter with the default route, as an office network ("dorvlan0"): what is sent
// to the camera once its adapter is gone goes out there and is never answered.
//
// Needs the network administrator of the test program (PrivateNetwork.h, a program defining
// DORV_TEST_NETWORK_ADMINISTRATOR), and ip (iproute2) and nsenter (util-linux).
#pragma once

#include "FakeGigeCamera.h"
#include "PrivateNetwork.h"
#include "TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace dorvtest {

class CameraBehindAdapter
{
public:
    static constexpr const char* kAdapter = "dorvcam0";
    static constexpr const char* kOffice = "dorvlan0";

    CameraBehindAdapter() = default;
    ~CameraBehindAdapter() { stop(); }
    CameraBehindAdapter(const CameraBehindAdapter&) = delete;
    CameraBehindAdapter& operator=(const CameraBehindAdapter&) = delete;

    // Builds the two namespaces' network and starts the camera with this serial number, until
    // it listens; an empty text when it does, else why not.
    QString start(const QString& serial)
    {
        QString why = startNetwork();
        if (!why.isEmpty())
            return why;
        const QString network = QString::number(m_network);
        if (admin({"nsenter", "-t", network, "-n", "arv-fake-gv-camera-0.8", "-i", "10.213.7.2", "-s", serial}, &m_camera,
                  &why) != 0)
            return why;
        if (!waitUntil([&] { return FakeGigeCamera::gvcpPortBound(m_camera); }, 20000))
            return QStringLiteral("the fake camera does not listen in its namespace");
        return QString();
    }

    // The two namespaces' network alone, for a camera of the test's own (inCameraNetwork());
    // an empty text when it is there, else why not.
    QString startNetwork()
    {
        stop();
        QString why;
        if (admin({"unshare", "-n", "sleep", "infinity"}, &m_network, &why) != 0)
            return why;
        const QString network = QString::number(m_network);
        // The administrator started it: it may not have its namespace yet.
        if (!waitUntil([&] {
                const QByteArray its = namespaceOf(QStringLiteral("/proc/%1/ns/net").arg(network));
                return !its.isEmpty() && its != namespaceOf(QStringLiteral("/proc/self/ns/net"));
            }))
            return QStringLiteral("the camera's network namespace does not come");
        const QString adapter = QString::fromLatin1(kAdapter);
        const QString office = QString::fromLatin1(kOffice);
        const QList<QStringList> steps = {
            {"ip", "link", "add", adapter, "type", "veth", "peer", "name", adapter + "p", "netns", network},
            {"ip", "addr", "add", "10.213.7.1/24", "dev", adapter},
            {"ip", "link", "set", adapter, "up"},
            {"nsenter", "-t", network, "-n", "ip", "link", "set", "lo", "up"},
            {"nsenter", "-t", network, "-n", "ip", "addr", "add", "10.213.7.2/24", "dev", adapter + "p"},
            {"nsenter", "-t", network, "-n", "ip", "link", "set", adapter + "p", "up"},
            {"ip", "link", "add", office, "type", "veth", "peer", "name", office + "p"},
            {"ip", "addr", "add", "10.213.8.1/24", "dev", office},
            {"ip", "link", "set", office + "p", "up"},
            {"ip", "link", "set", office, "up"},
            {"ip", "route", "add", "default", "via", "10.213.8.254", "dev", office},
        };
        for (const QStringList& step : steps) {
            const int status = admin(step, nullptr, &why);
            if (status != 0)
                return QStringLiteral("%1: %2").arg(step.join(QLatin1Char(' ')), why.isEmpty() ? QString::number(status) : why);
        }
        return QString();
    }

    // Runs `make` on a thread of this process in the camera's network namespace: the sockets
    // it opens (a test camera's) are the camera's, behind the adapter. False when the thread
    // cannot enter it.
    bool inCameraNetwork(const std::function<void()>& make) const
    {
        bool entered = false;
        std::thread([&] {
            const int fd = ::open(QStringLiteral("/proc/%1/ns/net").arg(m_network).toLocal8Bit().constData(),
                                  O_RDONLY | O_CLOEXEC);
            entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0)
                ::close(fd);
            if (entered)
                make();
        }).join();
        return entered;
    }

    // Each packet on the link between the computer and the camera is lost on its way, either
    // way, with a chance of `percent` in a hundred; 0: none is. Dropped as it arrives, with
    // nftables' random numbers (the kernel may lack netem): its sender hears nothing of it,
    // as of a packet lost on a cable (one dropped as it leaves fails its send). An empty text
    // when it is so, else why not.
    QString loseOnLink(int percent)
    {
        const QString adapter = QString::fromLatin1(kAdapter);
        const QString drop = QStringLiteral("numgen random mod 100 < %1 drop").arg(percent);
        // Arriving at the computer through the adapter, and at the camera through its end.
        QString why = dropArriving(false, percent == 0 ? QStringList() : QStringList{"iifname", adapter, drop});
        if (why.isEmpty())
            why = dropArriving(true, percent == 0 ? QStringList() : QStringList{"iifname", adapter + "p", drop});
        return why;
    }

    // Every answer of the camera of this GVCP code (`answer`: 0x0081, a register read's) to the
    // computer's socket at `port` is lost on its way, until loseOnLink(); nothing else is. An
    // empty text when it is so, else why not.
    QString loseAnswers(uint16_t port, uint16_t answer)
    {
        // The answer's code: the second 16 bits of the GVCP header, after UDP's 8 bytes.
        QString why = dropArriving(false, {"iifname", QString::fromLatin1(kAdapter), "udp", "dport",
                                           QString::number(port), "@th,80,16", QString::number(answer), "drop"});
        if (why.isEmpty())
            why = dropArriving(true, QStringList());
        return why;
    }

    // The adapter is taken down (ip link set ... down) and stays on the computer.
    QString takeAdapterDown()
    {
        QString why;
        return admin({"ip", "link", "set", kAdapter, "down"}, nullptr, &why) == 0 ? QString() : why;
    }

    // The camera's adapter goes from this computer; an empty text when it went, else why not.
    QString pullAdapterOut()
    {
        QString why;
        return admin({"ip", "link", "del", kAdapter}, nullptr, &why) == 0 ? QString() : why;
    }

    // Everything it made goes, the program's namespace has its loopback adapter alone again.
    void stop()
    {
        QString why;
        for (const char* link : {kAdapter, kOffice}) {
            if (::if_nametoindex(link) != 0)
                admin({"ip", "link", "del", link}, nullptr, &why);
        }
        for (pid_t* pid : {&m_camera, &m_network}) {
            if (*pid > 0)
                ::kill(*pid, SIGKILL);
            *pid = -1;
        }
    }

private:
    // What arrives at the computer (or at the camera, `atCamera`) is dropped by `rule` alone
    // (an nftables rule's match and verdict), none when empty; an empty text when it is so.
    QString dropArriving(bool atCamera, const QStringList& rule) const
    {
        QString why;
        const QStringList side = atCamera ? QStringList{"nsenter", "-t", QString::number(m_network), "-n"} : QStringList();
        QList<QStringList> steps = {
            {"nft", "add", "table", "ip", "dorvloss"},
            {"nft", "flush", "table", "ip", "dorvloss"},
            {"nft", "add", "chain", "ip", "dorvloss", "in", "{ type filter hook input priority 0 ; }"},
        };
        if (!rule.isEmpty())
            steps.append(QStringList{"nft", "add", "rule", "ip", "dorvloss", "in"} + rule);
        for (const QStringList& step : steps) {
            const int status = admin(side + step, nullptr, &why);
            if (status != 0)
                return QStringLiteral("%1: %2").arg(step.join(QLatin1Char(' ')), why.isEmpty() ? QString::number(status) : why);
        }
        return QString();
    }

    static int admin(const QStringList& program, pid_t* started, QString* why)
    {
        return runAsNetworkAdministrator(program, started, why);
    }

    // The network namespace a /proc link names ("net:[<inode>]").
    static QByteArray namespaceOf(const QString& link)
    {
        char target[64] = {};
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1);
        return n > 0 ? QByteArray(target, int(n)) : QByteArray();
    }

    pid_t m_network = -1;  // holds the camera's namespace
    pid_t m_camera = -1;
};

}  // namespace dorvtest
