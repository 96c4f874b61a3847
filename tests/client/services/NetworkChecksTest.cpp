/*
 * Checks the ping, jumbo-frame and firewall queries, partly against the real system and partly
 * through replaceable hooks. With a runner or probe installed, a test feeds in chosen results and
 * sees what was asked. The hooks outlive a test, so the fixture clears them each time.
 */
#include "CFirewallHelper.h"
#include "COMMONINTERFACE.h"
#include "QPingThread.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTemporaryDir>

namespace {

class NetworkChecks : public ::testing::Test
{
protected:
    // An empty function takes a hook out again. The lambdas capture locals of the test by
    // reference, so one left in place would refer to variables that no longer exist.
    void TearDown() override
    {
        QPingThread::SetRunner({});
        CFirewallHelper::SetServiceProbe({});
    }
};

}  // namespace

TEST_F(NetworkChecks, loopbackAnswersThroughTheSystemPing)
{
    EXPECT_TRUE(QPingThread::Ping("127.0.0.1"));
}

TEST_F(NetworkChecks, pingJudgesByExitCodeAndNeverPassesBadText)
{
    QStringList seen;
    int exitCode = 1;
    QPingThread::SetRunner([&](const QString& program, const QStringList& arguments, int start, int finish) {
        seen = QStringList{program} + arguments;
        EXPECT_EQ(start, 30000);
        EXPECT_EQ(finish, 30000);
        return exitCode;
    });
    EXPECT_FALSE(QPingThread::Ping("10.255.0.9"));  // does not answer
    // The -- ends ping's options, so the text after it can only be taken as the destination.
    EXPECT_EQ(seen, (QStringList{"ping", "-c", "1", "-W", "2", "-n", "--", "10.255.0.9"}));
    exitCode = -1;  // did not start or end in time
    EXPECT_FALSE(QPingThread::Ping("10.255.0.9"));
    exitCode = 0;
    EXPECT_TRUE(QPingThread::Ping("10.255.0.9"));

    // Cleared so that a runner call for one of these texts would show: they must be refused before
    // a program is started, and a host name is refused like the malformed ones.
    seen.clear();
    for (const char* bad : {"-f", "1.2.3.4 -f", "1.2.3.4;reboot", "", "host.example"})
        EXPECT_FALSE(QPingThread::Ping(bad)) << bad;
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(NetworkChecks, jumboFramesByTheMtuOfTheAdapterCarryingTheAddress)
{
    // Loopback's MTU is far above 1500; an address on no adapter cannot be judged.
    EXPECT_TRUE(COMMONINTERFACE::isJumboPacketEnabled(0x7F000001u));
    EXPECT_TRUE(COMMONINTERFACE::isJumboPacketEnabled(QHostAddress("203.0.113.77").toIPv4Address()));

    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const int mtu = iface.maximumTransmissionUnit();
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || mtu <= 0)
                continue;
            // The limit is exclusive: an MTU of 1500 gives false, 1501 gives true.
            EXPECT_EQ(COMMONINTERFACE::isJumboPacketEnabled(entry.ip().toIPv4Address()), mtu > 1500)
                << iface.name().toStdString() << " mtu " << mtu;
        }
    }

    COMMONINTERFACE::refreshNetAdapters();
    for (const COMMONINTERFACE::NetAdapter& adapter : COMMONINTERFACE::getNetAdapters())
        EXPECT_NE(adapter.name, "lo");
}

// A -1 from the probe counts as not active and does not hide the other service: {-1, 1} is on,
// while {0, -1} is off.
TEST_F(NetworkChecks, firewallIsOnWhenAnyServiceIsActive)
{
    struct Case {
        int firewalld;
        int ufw;
        bool enabled;
    } cases[] = {
        {1, 0, true}, {0, 1, true}, {-1, 1, true}, {0, 0, false}, {-1, -1, false}, {0, -1, false},
    };
    for (const Case& c : cases) {
        QStringList asked;
        CFirewallHelper::SetServiceProbe([&](const QString& service) {
            asked << service;
            return service == "firewalld.service" ? c.firewalld : c.ufw;
        });
        EXPECT_EQ(CFirewallHelper().IsFirewallEnabled(), c.enabled) << c.firewalld << " " << c.ufw;
        // Only the firewalld query is required in each case; ufw need not be asked once firewalld
        // has settled the answer.
        EXPECT_TRUE(asked.contains("firewalld.service"));
    }
}

// The real query asks systemd: a firewalld unit that systemctl reports active means a
// firewall; an inactive unit, or no systemctl at all, means none.
TEST_F(NetworkChecks, firewallQueryAsksSystemctlForTheServices)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    const struct {
        const char* name;
        const char* script;  // empty: no systemctl
        bool enabled;
    } cases[] = {
        {"firewalld active", "#!/bin/sh\n[ \"$3\" = firewalld.service ] && exit 0\nexit 3\n", true},
        {"nothing active", "#!/bin/sh\nexit 3\n", false},
        {"no systemctl", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString systemctl = bin.filePath(QStringLiteral("systemctl"));
        QFile::remove(systemctl);
        if (*c.script) {
            QFile file(systemctl);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.script);
            // Closed before it is run, because Linux refuses to execute a file that is still open
            // for writing.
            file.close();
            ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        // PATH now holds only the temporary folder, so the system's own systemctl is not found
        // through it. The scripts still start, as they name /bin/sh by its full path.
        qputenv("PATH", bin.path().toLocal8Bit());
        const bool enabled = CFirewallHelper().IsFirewallEnabled();
        // Restored ahead of the check, so that later rounds and tests see the real PATH whatever
        // the result.
        qputenv("PATH", path);
        EXPECT_EQ(enabled, c.enabled);
    }
}
