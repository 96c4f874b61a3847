// The IP configurator's device finder: GigE cameras only, and on construction the
// process-wide list of the host's IPv4 addresses with their masks.
#pragma once

#include "QDevFinder.h"

#include <QNetworkAddressEntry>
#include <QPair>
#include <QVector>

#include <cstdint>

using LocalIpEntry = QPair<uint32_t, uint32_t>;  // {address, mask}, host order

class IPCDevFinder : public QDevFinder
{
    Q_OBJECT
public:
    explicit IPCDevFinder(QObject* parent = nullptr);

    // Rebuilds the local interface list from every interface of the host.
    static void InitLocalIpList();
    // Whether an address entry belongs in the list: IPv4 with a broadcast address, not 127.x.
    static bool qualifies(const QNetworkAddressEntry& entry);
};

// The current local interface list.
QVector<LocalIpEntry> GetLocalIpList();
// Replaces the list (used by InitLocalIpList).
void setLocalIpList(const QVector<LocalIpEntry>& list);
