/*
 * Works out whether a host firewall is running by asking a probe about each service in turn and
 * stopping at the first that answers 1. The default probe runs systemctl and, for ufw, also reads
 * its configuration file. A replacement probe sits in a static guarded by a mutex.
 */
#include "CFirewallHelper.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <mutex>

// kServiceCount must equal the number of entries here, because the loop in IsFirewallEnabled()
// runs on that count.
const char* const CFirewallHelper::kServices[] = {"firewalld.service", "ufw.service"};

namespace {

constexpr int kSystemctlTimeoutMs = 5000;

std::mutex s_probeLock;  // guards s_probe
CFirewallHelper::ServiceProbe s_probe;

// ufw's unit stays active after "ufw disable"; the switch itself is in its configuration.
bool ufwEnabledInConfig()
{
    QFile config(QStringLiteral("/etc/ufw/ufw.conf"));
    if (!config.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&config);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // The prefix is 8 characters long, hence mid(8). ENABLED="Yes" gives Yes once the quotes
        // are gone and matches without regard to case; a commented-out line does not start with
        // the prefix and is passed over.
        if (line.startsWith(QLatin1String("ENABLED="))) {
            QString value = line.mid(8).trimmed();
            value.remove(QLatin1Char('"'));
            return value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
        }
    }
    return false;
}

int systemdProbe(const QString& service)
{
    QProcess process;
    process.start(QStringLiteral("systemctl"), {QStringLiteral("is-active"), QStringLiteral("--quiet"), service},
                  QIODevice::ReadOnly);
    if (!process.waitForStarted(kSystemctlTimeoutMs))
        return -1;
    if (!process.waitForFinished(kSystemctlTimeoutMs)) {
        process.kill();
        // Reaps the killed process before the QProcess is destroyed.
        process.waitForFinished(-1);
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (process.exitCode() != 0)
        return 0;
    if (service == QLatin1String("ufw.service"))
        return ufwEnabledInConfig() ? 1 : 0;
    return 1;
}

}  // namespace

void CFirewallHelper::SetServiceProbe(ServiceProbe probe)
{
    std::lock_guard<std::mutex> guard(s_probeLock);
    s_probe = std::move(probe);
}

bool CFirewallHelper::IsFirewallEnabled() const
{
    ServiceProbe probe;
    {
        std::lock_guard<std::mutex> guard(s_probeLock);
        // The copy lets the probe run without the lock, so a slow systemctl call does not hold up
        // SetServiceProbe().
        probe = s_probe;
    }
    if (!probe)
        probe = systemdProbe;
    for (int i = 0; i < kServiceCount; ++i) {
        if (probe(QLatin1String(kServices[i])) == 1)
            return true;
    }
    return false;
}
