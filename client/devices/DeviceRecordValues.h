// Values the device tree keeps beside the finder's records: the tree icon of each
// device state, the per-device multicast setting and the data stored in every node.
#pragma once

#include "StructDeviceInfo.h"

#include <QSize>
#include <cstddef>
#include <QString>

// Icon name of a DeviceState ("CameraFree", ...); empty for values outside 1-14.
QString deviceStateIconName(quint32 state);
// The icon's resource path, ":/ZEL/tree/<name>.png"; empty for values outside 1-14.
QString deviceStateIconPath(quint32 state);

// Roles of a multicast member, as the multicast dialog labels them.
enum MulticastRole : quint32 {
    MulticastControllerAndReceiver = 0,  // "Controller and Data Receiver"
    MulticastController = 1,             // "Controller"
    MulticastDataReceiver = 2,           // "Data receiver"
};

// Per-device multicast setting; in memory only.
struct MulticastInfo {
    static constexpr quint32 kDefaultGroup = 0xEFC00101u;  // 239.192.1.1
    static constexpr quint32 kDefaultPort = 1042;

    quint32 role = MulticastControllerAndReceiver;
    bool enabled = false;
    quint32 groupAddress = kDefaultGroup;
    quint32 port = kDefaultPort;
};
static_assert(offsetof(MulticastInfo, role) == 0, "MulticastInfo layout");
static_assert(offsetof(MulticastInfo, enabled) == 4, "MulticastInfo layout");
static_assert(offsetof(MulticastInfo, groupAddress) == 8, "MulticastInfo layout");
static_assert(offsetof(MulticastInfo, port) == 12, "MulticastInfo layout");
static_assert(sizeof(MulticastInfo) == 16, "MulticastInfo is 16 bytes");

// Node kinds of the device tree; the node data is QSize(kind, id) in Qt::UserRole.
enum DeviceTreeNodeKind : int {
    NodeGigERoot = 2,
    NodeNetWork = 3,  // id: adapter index
    NodeUSBRoot = 4,
    NodeGigECamera = 5,  // id: device id
    NodeUSB3Camera = 6,  // id: device id
};
constexpr int kDeviceTreeDataRole = 256;  // Qt::UserRole

inline QSize deviceTreeNodeData(int kind, int id) { return QSize(kind, id); }
inline bool isCameraNodeKind(int kind) { return kind == NodeGigECamera || kind == NodeUSB3Camera; }
