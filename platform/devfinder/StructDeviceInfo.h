// The records the device finder reports: one StructDeviceInfo per camera seen behind
// one host adapter, one StructNetWork per host adapter. They travel by value inside
// a QVariant (metatypes "StructDeviceInfo" and "StructNetWork"), so their layout is
// part of the finder's interface and is pinned byte for byte below. The texts are
// QString objects, so the records are only exchanged within one process.
#pragma once

#include "DevFinderExport.h"

#include "WOXCameraControl.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstddef>
#include <cstdint>

// Transport layers of StructDeviceInfo::transportLayer and of the finder's
// enumeration type (a bit set of them).
enum DeviceTransportLayer : quint32 {
    TransportGigE = 1,
    TransportUSB3 = 4,
};
static_assert(TransportGigE == WOX_GIGE_DEVICE && TransportUSB3 == WOX_USB_DEVICE, "the SDK's transport layer bits");

// The state field of StructDeviceInfo. The finder sets 1-3 and 5 for GigE devices
// and 7, 8, 10, 11, 12, 14 for USB3 devices; 4, 6, 9 and 13 name the icons the client
// shows while it has the device open itself. 0 is "no state".
enum class DeviceState : quint32 {
    None = 0,
    CameraFree = 1,
    CameraInUse = 2,
    CameraNoReachable = 3,
    CameraUsed = 4,
    MulticastDisConnect = 5,
    MulticastConnected = 6,
    USBDisConnect = 7,
    USBInUse = 8,
    USBConnected = 9,
    USBNoReachable = 10,
    USB2DisConnect = 11,
    USB2InUse = 12,
    USB2Connected = 13,
    USB2NoReachable = 14,
};
constexpr quint32 kDeviceStateFirst = 1;
constexpr quint32 kDeviceStateLast = 14;

// "Unset" value of the adapter addresses.
constexpr quint32 kNoAddress = 0xFFFFFFFFu;

// The host adapter a device was found through (inside StructDeviceInfo at 584).
struct StructDeviceNetInfo {
    quint8 valid = 0;                 // non-zero: adapterIp and adapterMask are filled
    QString adapterName;              // the adapter's name, as StructNetWork::name
    QString adapterDescription;       // as StructNetWork::description
    QString adapterMac;               // as StructNetWork::mac; places a camera under its adapter
    quint32 adapterIp = kNoAddress;   // the adapter address on the camera's side
    quint32 adapterMask = kNoAddress;
    quint32 adapterGateway = kNoAddress;
};

static_assert(sizeof(QString) == 8, "a text field is one pointer-sized QString");
static_assert(offsetof(StructDeviceNetInfo, valid) == 0, "StructDeviceNetInfo layout");
static_assert(offsetof(StructDeviceNetInfo, adapterName) == 8, "StructDeviceNetInfo layout");
static_assert(offsetof(StructDeviceNetInfo, adapterDescription) == 16, "StructDeviceNetInfo layout");
static_assert(offsetof(StructDeviceNetInfo, adapterMac) == 24, "StructDeviceNetInfo layout");
static_assert(offsetof(StructDeviceNetInfo, adapterIp) == 32, "StructDeviceNetInfo layout");
static_assert(offsetof(StructDeviceNetInfo, adapterMask) == 36, "StructDeviceNetInfo layout");
static_assert(offsetof(StructDeviceNetInfo, adapterGateway) == 40, "StructDeviceNetInfo layout");
static_assert(sizeof(StructDeviceNetInfo) == 48, "StructDeviceNetInfo is 48 bytes");

// One camera as the finder sees it behind one adapter. Copies are deep for the
// camera block and share the texts implicitly, so editing a copy never touches the
// source. The tag name is the one the finder's interface has always declared.
struct _STRUCT_DEVICE_INFO_ {
    qint32 deviceId = -1;                      // the camera id everywhere in the client; -1 none
    quint32 transportLayer = TransportGigE;    // DeviceTransportLayer (2 and 8 are carried too)
    quint32 deviceState = 0;                   // DeviceState
    CameraDeviceInfo cameraInfo{};             // the camera SDK's block, carried unchanged
    StructDeviceNetInfo netInfo;               // the adapter the camera was found through
    quint8 flag = 0;                           // carried; 1 for a device added by address
    quint32 multicastIp = 0;                   // multicast group the device was seen streaming to
    quint32 multicastPort = 0;                 // and its UDP port
};
using StructDeviceInfo = _STRUCT_DEVICE_INFO_;

static_assert(sizeof(CameraDeviceInfo) == 572, "the camera SDK's device block is 572 bytes");
static_assert(alignof(CameraDeviceInfo) <= 4, "the camera block must start at byte 12");
static_assert(offsetof(StructDeviceInfo, deviceId) == 0, "StructDeviceInfo layout");
static_assert(offsetof(StructDeviceInfo, transportLayer) == 4, "StructDeviceInfo layout");
static_assert(offsetof(StructDeviceInfo, deviceState) == 8, "StructDeviceInfo layout");
static_assert(offsetof(StructDeviceInfo, cameraInfo) == 12, "StructDeviceInfo layout");
static_assert(offsetof(StructDeviceInfo, netInfo) == 584, "StructDeviceInfo layout");
static_assert(offsetof(StructDeviceInfo, flag) == 632, "StructDeviceInfo layout");
static_assert(offsetof(StructDeviceInfo, multicastIp) == 636, "StructDeviceInfo layout");
static_assert(offsetof(StructDeviceInfo, multicastPort) == 640, "StructDeviceInfo layout");
static_assert(sizeof(StructDeviceInfo) == 648, "StructDeviceInfo is 648 bytes");

// One IPv4 address of an adapter.
struct StructNetWorkAddress {
    quint32 ip = kNoAddress;
    quint32 mask = kNoAddress;
    quint32 gateway = kNoAddress;
};
static_assert(offsetof(StructNetWorkAddress, ip) == 0, "StructNetWorkAddress layout");
static_assert(offsetof(StructNetWorkAddress, mask) == 4, "StructNetWorkAddress layout");
static_assert(offsetof(StructNetWorkAddress, gateway) == 8, "StructNetWorkAddress layout");
static_assert(sizeof(StructNetWorkAddress) == 12, "StructNetWorkAddress is 12 bytes");

// One host network adapter.
struct StructNetWork {
    quint32 index = 0;                        // the finder's id of the adapter, stable while it exists
    QString name;                             // the adapter node's text
    QString description;                      // driver / model text
    QString mac;                              // "AA:BB:CC:DD:EE:FF"
    QVector<StructNetWorkAddress> addresses;  // primary address first
};
static_assert(sizeof(QVector<StructNetWorkAddress>) == 8, "the address list is one pointer-sized QVector");
static_assert(offsetof(StructNetWork, index) == 0, "StructNetWork layout");
static_assert(offsetof(StructNetWork, name) == 8, "StructNetWork layout");
static_assert(offsetof(StructNetWork, description) == 16, "StructNetWork layout");
static_assert(offsetof(StructNetWork, mac) == 24, "StructNetWork layout");
static_assert(offsetof(StructNetWork, addresses) == 32, "StructNetWork layout");
static_assert(sizeof(StructNetWork) == 40, "StructNetWork is 40 bytes");

Q_DECLARE_METATYPE(StructDeviceInfo)
Q_DECLARE_METATYPE(StructNetWork)

// Registers both metatypes by name, so that queued connections and string-based
// lookups know them. Safe to call repeatedly and from any thread.
DEVFINDER_EXPORT void registerDevFinderMetaTypes();
