#include "DevicePass.h"

#include "CameraInfoView.h"

#include <cstring>

namespace devfinder {

QByteArray deviceKey(const StructDeviceInfo& record)
{
    const CameraInfoView view(record.cameraInfo);
    if (record.transportLayer == TransportGigE) {
        if (view.macHigh() == 0 && view.macLow() == 0)
            return QByteArray();
        return QByteArray("gige:") + view.macText().toLatin1() + '@' + QByteArray::number(view.gigeHostIp(), 16);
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
    result.adapters = hostAdapters();
    // Cameras: from the camera SDK (added with the SDK stand-in).
    (void)enumType;
    (void)stop;
    return result;
}

}  // namespace devfinder
