/*
 * Keeps one process-wide list of the host's IPv4 addresses and masks, refilled whenever a finder
 * is constructed. The new list is gathered without the lock and then put in place whole, so a
 * reader gets a complete list, as a copy of its own.
 */
#include "IPCDevFinder.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>

namespace {

QMutex g_listLock;  // guards g_localIps
QVector<LocalIpEntry> g_localIps;

}  // namespace

IPCDevFinder::IPCDevFinder(QObject* parent) : QDevFinder(parent)
{
    setEnumDeviceType(1);
    InitLocalIpList();
}

bool IPCDevFinder::qualifies(const QNetworkAddressEntry& entry)
{
    const QHostAddress ip = entry.ip();
    if (ip.protocol() != QAbstractSocket::IPv4Protocol || entry.broadcast().isNull())
        return false;
    return (ip.toIPv4Address() >> 24) != 127;
}

void IPCDevFinder::InitLocalIpList()
{
    QVector<LocalIpEntry> list;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (qualifies(entry))
                list.append({entry.ip().toIPv4Address(), entry.netmask().toIPv4Address()});
    setLocalIpList(list);
}

QVector<LocalIpEntry> GetLocalIpList()
{
    QMutexLocker lock(&g_listLock);
    return g_localIps;
}

void setLocalIpList(const QVector<LocalIpEntry>& list)
{
    QMutexLocker lock(&g_listLock);
    g_localIps = list;
}
