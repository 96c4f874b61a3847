#include "DevicePass.h"

#include "CameraInfoView.h"
#include "Evlog.h"
#include "WOXCameraControl.h"

#include <cstring>
#include <memory>

namespace devfinder {

namespace {

constexpr char kLogTag[] = "ZEL";
constexpr quint32 kUsb3Bcd = 0x0300;  // bcdUSB of a USB 3.0 link

bool isMulticastAddress(quint32 ip) { return (ip >> 28) == 0xE; }  // 224.0.0.0/4

// Bootstrap registers of a GigE Vision camera's first stream channel.
constexpr qint64 kRegStreamHostPort = 0x0D00;
constexpr qint64 kRegStreamDestination = 0x0D18;

// A 32-bit register read through a camera's port, in the wire's byte order.
bool readBigEndian(void* port, qint64 address, quint32& value)
{
    unsigned char bytes[4] = {};
    if (WOX_CC_PortRead(port, address, bytes, sizeof bytes) != WOX_OK)
        return false;
    value = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
    return true;
}

QString macText(const uint8_t (&mac)[6])
{
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// Adapters the camera SDK sees that the host list lacks: the simulated adapter the
// simulated cameras sit behind (and, with real cameras, nothing new: the SDK's real
// adapters are the host's, matched by MAC).
void addSdkAdapters(QVector<AdapterSnapshot>& adapters)
{
    auto list = std::make_unique<WOX_CC_INTERFACE_INFO_LIST>();
    std::memset(list.get(), 0, sizeof *list);
    const int status = WOX_CC_EnumInterfaces(list.get());
    if (status != WOX_OK) {
        EVLOG_AT(EVLOG_ERROR, kLogTag, "QDevFinder::EnumInterfaces", "WOX_CC_EnumInterfaces failed: 0x%08x",
                 unsigned(status));
        return;
    }
    const quint32 count = qMin<quint32>(list->nInterfaceNum, WOX_MAX_INTERFACE_NUM);
    const int hostCount = adapters.size();
    for (quint32 i = 0; i < count; ++i) {
        const WOX_CC_INTERFACE_INFO& nic = list->stInterfaceInfo[i];
        const QString mac = macText(nic.chMac);
        bool known = false;
        for (int h = 0; h < hostCount && !known; ++h)
            known = adapters.at(h).record.mac == mac;
        if (known)
            continue;
        const QString key = QStringLiteral("sdk:") + mac;
        AdapterSnapshot* adapter = nullptr;
        for (int a = hostCount; a < adapters.size() && !adapter; ++a) {
            if (adapters[a].key == key)
                adapter = &adapters[a];
        }
        if (!adapter) {  // one adapter may be listed once per address
            adapters.append(AdapterSnapshot());
            adapter = &adapters.last();
            adapter->key = key;
            adapter->record.name = readFixedText(nic.chName, int(sizeof nic.chName), "UTF-8");
            adapter->record.description = readFixedText(nic.chDescription, int(sizeof nic.chDescription), "UTF-8");
            adapter->record.mac = mac;
        }
        StructNetWorkAddress address;
        address.ip = nic.nIp;
        address.mask = nic.nSubNetMask;
        address.gateway = nic.nDefultGateWay;
        adapter->record.addresses.append(address);
    }
}

// The adapter and its address entry that own `hostIp`; null when none does.
const StructNetWork* adapterOwning(const QVector<AdapterSnapshot>& adapters, quint32 hostIp,
                                   StructNetWorkAddress* entry)
{
    for (const AdapterSnapshot& adapter : adapters) {
        for (const StructNetWorkAddress& address : adapter.record.addresses) {
            if (address.ip == hostIp) {
                *entry = address;
                return &adapter.record;
            }
        }
    }
    return nullptr;
}

// A device that refuses control may still be streaming to a multicast group that this
// host can join: a monitor handle reads where its stream goes.
bool readMulticastStream(const CameraDeviceInfo& info, quint32* group, quint32* port)
{
    WOX_HANDLE handle = nullptr;
    if (WOX_CC_CreateHandleWithoutLog(&handle, &info) != WOX_OK || !handle)
        return false;
    bool multicast = false;
    if (WOX_CC_OpenDevice(handle, WOX_ACCESS_MONITOR, 0) == WOX_OK) {
        WOX_CC_INTVALUE address{};
        if (WOX_CC_GetIntValue(handle, "GevSCDA", &address) == WOX_OK) {
            if (isMulticastAddress(address.nCurValue)) {
                multicast = true;
                *group = address.nCurValue;
                // A camera without the host-port feature leaves the port to the receiver's default.
                WOX_CC_INTVALUE hostPort{};
                *port = WOX_CC_GetIntValue(handle, "GevSCPHostPort", &hostPort) == WOX_OK ? hostPort.nCurValue : 0;
            }
        } else if (void* registers = WOX_CC_GetTlProxy(handle)) {
            // A description without the stream channel's features: its bootstrap registers
            // tell where the camera streams to.
            quint32 destination = 0, hostPort = 0;
            if (readBigEndian(registers, kRegStreamDestination, destination) && isMulticastAddress(destination)) {
                multicast = true;
                *group = destination;
                *port = readBigEndian(registers, kRegStreamHostPort, hostPort) ? (hostPort & 0xFFFFu) : 0;
            }
        }
        WOX_CC_CloseDevice(handle);
    }
    WOX_CC_DestroyHandle(handle);
    return multicast;
}

StructDeviceInfo gigeRecord(const CameraDeviceInfo& info, const QVector<AdapterSnapshot>& adapters)
{
    StructDeviceInfo record;
    record.transportLayer = TransportGigE;
    record.cameraInfo = info;
    const CameraInfoView view(info);

    StructNetWorkAddress entry;
    const StructNetWork* adapter = adapterOwning(adapters, view.gigeHostIp(), &entry);
    bool reachable = false;
    if (adapter) {
        record.netInfo.valid = 1;
        record.netInfo.adapterName = adapter->name;
        record.netInfo.adapterDescription = adapter->description;
        record.netInfo.adapterMac = adapter->mac;
        record.netInfo.adapterIp = entry.ip;
        record.netInfo.adapterMask = entry.mask;
        record.netInfo.adapterGateway = entry.gateway;
        // Both ways: the camera inside the adapter's subnet, and the adapter inside the
        // subnet the camera believes it is in (else its answers go to its gateway).
        const quint32 cameraMask = view.gigeMask();
        reachable = inAdapterSubnet(*adapter, view.gigeIp())
            && (view.gigeIp() & cameraMask) == (entry.ip & cameraMask);
    }
    if (!reachable) {
        record.deviceState = quint32(DeviceState::CameraNoReachable);
    } else if (WOX_CC_IsDeviceAccessible(&info, WOX_ACCESS_CONTROL)) {
        record.deviceState = quint32(DeviceState::CameraFree);
    } else if (readMulticastStream(info, &record.multicastIp, &record.multicastPort)) {
        record.deviceState = quint32(DeviceState::MulticastDisConnect);
    } else {
        record.deviceState = quint32(DeviceState::CameraInUse);
    }
    return record;
}

StructDeviceInfo usbRecord(const CameraDeviceInfo& info)
{
    StructDeviceInfo record;
    record.transportLayer = TransportUSB3;
    record.cameraInfo = info;
    const WOX_USB3_DEVICE_INFO& usb = info.SpecialInfo.stUsb3VInfo;
    // A USB3 Vision camera on a USB 2 port runs, slower, in the USB2 states.
    const bool usb2 = usb.nbcdUSB != 0 && usb.nbcdUSB < kUsb3Bcd;
    DeviceState state;
    if (usb.CrtlInEndPoint == 0)  // in its boot loader: only a firmware upgrade can reach it
        state = usb2 ? DeviceState::USB2NoReachable : DeviceState::USBNoReachable;
    else if (WOX_CC_IsDeviceAccessible(&info, WOX_ACCESS_CONTROL))
        state = usb2 ? DeviceState::USB2DisConnect : DeviceState::USBDisConnect;
    else
        state = usb2 ? DeviceState::USB2InUse : DeviceState::USBInUse;
    record.deviceState = quint32(state);
    return record;
}

}  // namespace

QByteArray deviceKey(const StructDeviceInfo& record)
{
    const CameraInfoView view(record.cameraInfo);
    if (record.transportLayer == TransportGigE) {
        const QByteArray host = '@' + QByteArray::number(view.gigeHostIp(), 16);
        if (view.macHigh() != 0 || view.macLow() != 0)
            return QByteArray("gige:") + view.macText().toLatin1() + host;
        // A camera answering without a MAC (Aravis's fake camera on the loopback adapter) is
        // still one camera: known by its serial number.
        const QString serial = view.gigeSerialNumber();
        return serial.isEmpty() ? QByteArray() : QByteArray("gige-serial:") + serial.toUtf8() + host;
    }
    if (record.transportLayer == TransportUSB3) {
        QString id = view.usbSerialNumber();
        if (id.isEmpty())
            id = view.usbGuid();
        if (id.isEmpty())
            return QByteArray();
        return QByteArray("usb3:") + id.toUtf8();
    }
    return QByteArray();
}

bool sameRecord(const StructDeviceInfo& a, const StructDeviceInfo& b)
{
    return a.deviceId == b.deviceId && a.transportLayer == b.transportLayer && a.deviceState == b.deviceState
        && std::memcmp(&a.cameraInfo, &b.cameraInfo, sizeof a.cameraInfo) == 0
        && a.netInfo.valid == b.netInfo.valid && a.netInfo.adapterName == b.netInfo.adapterName
        && a.netInfo.adapterDescription == b.netInfo.adapterDescription
        && a.netInfo.adapterMac == b.netInfo.adapterMac && a.netInfo.adapterIp == b.netInfo.adapterIp
        && a.netInfo.adapterMask == b.netInfo.adapterMask && a.netInfo.adapterGateway == b.netInfo.adapterGateway
        && a.flag == b.flag && a.multicastIp == b.multicastIp && a.multicastPort == b.multicastPort;
}

bool sameRecord(const StructNetWork& a, const StructNetWork& b)
{
    if (a.index != b.index || a.name != b.name || a.description != b.description || a.mac != b.mac
        || a.addresses.size() != b.addresses.size())
        return false;
    for (int i = 0; i < a.addresses.size(); ++i) {
        const StructNetWorkAddress& x = a.addresses.at(i);
        const StructNetWorkAddress& y = b.addresses.at(i);
        if (x.ip != y.ip || x.mask != y.mask || x.gateway != y.gateway)
            return false;
    }
    return true;
}

PassResult collectPass(unsigned int enumType, const std::atomic<bool>& stop)
{
    PassResult result;
    const unsigned int layers = enumType & (WOX_GIGE_DEVICE | WOX_USB_DEVICE);
    auto list = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
    std::memset(list.get(), 0, sizeof *list);
    bool listed = false;
    if (layers != 0 && !stop) {
        const int status = WOX_CC_EnumDevices(layers, list.get());
        if (status == WOX_OK)
            listed = true;
        else
            EVLOG_AT(EVLOG_ERROR, kLogTag, "QDevFinder::EnumDevices", "WOX_CC_EnumDevices failed: 0x%08x",
                     unsigned(status));
    }
    // The adapters after the cameras: the SDK lists an adapter that only its discovery reveals
    // (the loopback adapter, when a camera answers there) from that discovery on, and each
    // camera's record names the adapter it answered on in this same pass.
    result.adapters = hostAdapters();
    addSdkAdapters(result.adapters);
    if (!listed || stop)
        return result;
    const quint32 count = qMin<quint32>(list->nDeviceNum, WOX_MAX_DEVICE_NUM);
    for (quint32 i = 0; i < count && !stop; ++i) {
        const CameraDeviceInfo& info = list->stDeviceInfo[i];
        CameraSnapshot camera;
        if (info.nTLayerType == WOX_GIGE_DEVICE && (layers & WOX_GIGE_DEVICE))
            camera.record = gigeRecord(info, result.adapters);
        else if (info.nTLayerType == WOX_USB_DEVICE && (layers & WOX_USB_DEVICE))
            camera.record = usbRecord(info);
        else
            continue;
        camera.key = deviceKey(camera.record);
        if (!camera.key.isEmpty())
            result.cameras.append(camera);
    }
    return result;
}

}  // namespace devfinder
