// The host's network adapters as the finder reports them: every adapter that is up,
// is not the loopback and has a hardware address, with its IPv4 addresses, masks and
// the default gateway of its routes.
#pragma once

#include "StructDeviceInfo.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace devfinder {

// One adapter before the finder gives it an index. `key` identifies it across passes.
struct AdapterSnapshot {
    QString key;
    StructNetWork record;  // index left 0
};

// Reads QNetworkInterface; reentrant, runs on the enumeration thread.
QVector<AdapterSnapshot> hostAdapters();

// Default gateways per interface name from the text of /proc/net/route (split out so
// the parser can be checked with any text).
QHash<QString, quint32> parseDefaultGateways(const QByteArray& routeTable);

// True when `ip` is in the same subnet as one of `adapter`'s addresses.
bool inAdapterSubnet(const StructNetWork& adapter, quint32 ip);

}  // namespace devfinder
