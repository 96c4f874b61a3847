#include "DeviceTexts.h"

#include "CameraInfoView.h"
#include "ZELInterface.h"

#include <QCoreApplication>

namespace {

const char* const kContext = "QDevListWidget";
const QString kLineEnd = QStringLiteral("\r\n");

QString label(const char* text) { return QCoreApplication::translate(kContext, text); }
QString dotted(quint32 address) { return ZELInterface::numIP2StrIP(int(address)); }

QString nameText(const QString& user, const QString& manufacturer, const QString& model, const QString& serial)
{
    if (!user.isEmpty())
        return QStringLiteral("%1 (%2)").arg(user, serial);
    return QStringLiteral("%1 %2 (%3)").arg(manufacturer, model, serial);
}

}  // namespace

namespace DeviceTexts {

QString gigeNodeText(const StructDeviceInfo& record, bool newNode)
{
    const CameraInfoView view(record.cameraInfo);
    const char* codec = newNode ? "GBK" : "UTF-8";
    return nameText(view.gigeUserName("GBK"), view.gigeManufacturer(codec), view.gigeModelName(codec),
                    view.gigeSerialNumber(codec));
}

QString usbNodeText(const StructDeviceInfo& record)
{
    const CameraInfoView view(record.cameraInfo);
    return nameText(view.usbUserName("GBK"), view.usbManufacturer("UTF-8"), view.usbModelName("UTF-8"),
                    view.usbSerialNumber("UTF-8"));
}

QString gigeToolTip(const StructDeviceInfo& record, const QString& name)
{
    const CameraInfoView view(record.cameraInfo);
    const bool adapterKnown = record.netInfo.valid != 0;
    const quint32 adapterIp = adapterKnown ? record.netInfo.adapterIp : view.gigeHostIp();
    const quint32 adapterMask = adapterKnown ? record.netInfo.adapterMask : view.gigeMask();
    const QStringList lines = {
        label("Model: ") + view.gigeModelName("UTF-8"),
        label("Serial Number: ") + view.gigeSerialNumber("UTF-8"),
        label("Mac Address: ") + view.macText(),
        label("IP Address: ") + dotted(view.gigeIp()),
        label("Subnet Mask: ") + dotted(view.gigeMask()),
        label("Gateway: ") + dotted(view.gigeGateway()),
        label("Version: ") + view.gigeDeviceVersion("UTF-8"),
        label("NetWork Ip Address: ") + dotted(adapterIp),
        label("NetWork Subnet Mask: ") + dotted(adapterMask),
    };
    return name + kLineEnd + kLineEnd + lines.join(kLineEnd);
}

QString usbToolTip(const StructDeviceInfo& record, const QString& name)
{
    const CameraInfoView view(record.cameraInfo);
    const QStringList lines = {
        label("Model: ") + view.usbModelName("UTF-8"),
        label("Serial Number: ") + view.usbSerialNumber("UTF-8"),
        label("GUID: ") + view.usbGuid("UTF-8"),
        label("Version: ") + view.usbDeviceVersion("UTF-8"),
    };
    return name + kLineEnd + kLineEnd + lines.join(kLineEnd);
}

QString adapterToolTip(const StructNetWork& adapter)
{
    QString text = label("Model: ") + adapter.description + kLineEnd + label("Mac Address: ") + adapter.mac + kLineEnd;
    for (const StructNetWorkAddress& entry : adapter.addresses) {
        text += kLineEnd + label("IP Address: ") + dotted(entry.ip) + kLineEnd;
        text += label("Subnet Mask: ") + dotted(entry.mask) + kLineEnd;
        text += label("Gateway: ") + dotted(entry.gateway) + kLineEnd;
    }
    return text;
}

}  // namespace DeviceTexts

void initDeviceIcons()
{
    // The bundle lives in a static library: its registration must be pulled in by name.
    static const bool registered = [] {
        Q_INIT_RESOURCE(DeviceIcons);
        return true;
    }();
    (void)registered;
}
