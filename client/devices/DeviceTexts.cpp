/*
 * Builds captions and tooltips for the device tree from device and adapter records, and registers
 * the icon resources. Both camera captions share one formatter, while the camera tooltips put
 * their detail lines below a name passed in by the caller. Camera fields are read through a view
 * of the record, with the codec chosen at each call.
 */
#include "DeviceTexts.h"

#include "CameraCodePage.h"
#include "CameraInfoView.h"
#include "ZELInterface.h"

#include <QCoreApplication>

namespace {

// The tooltips' labels are translated with the device tree's texts.
class Label
{
    // Sets the translation context for tr(); under another context name, existing translations of
    // these labels would no longer be found.
    Q_DECLARE_TR_FUNCTIONS(QDevListWidget)
};

const QString kLineEnd = QStringLiteral("\r\n");

QString dotted(quint32 address) { return ZELInterface::numIP2StrIP(int(address)); }

QString nameText(const QString& user, const QString& manufacturer, const QString& model, const QString& serial)
{
    // A user name replaces maker and model: "Left" with serial 123 gives "Left (123)". The
    // multi-argument arg() fills all places in one pass, so a "%1" inside a name stays literal.
    if (!user.isEmpty())
        return QStringLiteral("%1 (%2)").arg(user, serial);
    return QStringLiteral("%1 %2 (%3)").arg(manufacturer, model, serial);
}

}  // namespace

namespace DeviceTexts {

QString gigeNodeText(const StructDeviceInfo& record, bool newNode)
{
    const CameraInfoView view(record.cameraInfo);
    // The flag changes the codec of maker, model and serial only; the user name is decoded with
    // the camera code page either way.
    const char* codec = newNode ? cameracodepage::kName : "UTF-8";
    return nameText(view.gigeUserName(cameracodepage::kName), view.gigeManufacturer(codec), view.gigeModelName(codec),
                    view.gigeSerialNumber(codec));
}

QString usbNodeText(const StructDeviceInfo& record)
{
    const CameraInfoView view(record.cameraInfo);
    return nameText(view.usbUserName(cameracodepage::kName), view.usbManufacturer("UTF-8"), view.usbModelName("UTF-8"),
                    view.usbSerialNumber("UTF-8"));
}

QString gigeToolTip(const StructDeviceInfo& record, const QString& name)
{
    const CameraInfoView view(record.cameraInfo);
    // Without valid adapter data, the host address from the camera info stands in, and the
    // camera's own mask fills both mask lines.
    const bool adapterKnown = record.netInfo.valid != 0;
    const quint32 adapterIp = adapterKnown ? record.netInfo.adapterIp : view.gigeHostIp();
    const quint32 adapterMask = adapterKnown ? record.netInfo.adapterMask : view.gigeMask();
    const QStringList lines = {
        Label::tr("Model: ") + view.gigeModelName("UTF-8"),
        Label::tr("Serial Number: ") + view.gigeSerialNumber("UTF-8"),
        Label::tr("Mac Address: ") + view.macText(),
        Label::tr("IP Address: ") + dotted(view.gigeIp()),
        Label::tr("Subnet Mask: ") + dotted(view.gigeMask()),
        Label::tr("Gateway: ") + dotted(view.gigeGateway()),
        Label::tr("Version: ") + view.gigeDeviceVersion("UTF-8"),
        Label::tr("NetWork Ip Address: ") + dotted(adapterIp),
        Label::tr("NetWork Subnet Mask: ") + dotted(adapterMask),
    };
    return name + kLineEnd + kLineEnd + lines.join(kLineEnd);
}

QString usbToolTip(const StructDeviceInfo& record, const QString& name)
{
    const CameraInfoView view(record.cameraInfo);
    const QStringList lines = {
        Label::tr("Model: ") + view.usbModelName("UTF-8"),
        Label::tr("Serial Number: ") + view.usbSerialNumber("UTF-8"),
        Label::tr("GUID: ") + view.usbGuid("UTF-8"),
        Label::tr("Version: ") + view.usbDeviceVersion("UTF-8"),
    };
    return name + kLineEnd + kLineEnd + lines.join(kLineEnd);
}

QString adapterToolTip(const StructNetWork& adapter)
{
    QString text = Label::tr("Model: ") + adapter.description + kLineEnd + Label::tr("Mac Address: ") + adapter.mac + kLineEnd;
    // Each block starts with a line end, which leaves an empty line before it; an adapter without
    // addresses shows just model and MAC.
    for (const StructNetWorkAddress& entry : adapter.addresses) {
        text += kLineEnd + Label::tr("IP Address: ") + dotted(entry.ip) + kLineEnd;
        text += Label::tr("Subnet Mask: ") + dotted(entry.mask) + kLineEnd;
        text += Label::tr("Gateway: ") + dotted(entry.gateway) + kLineEnd;
    }
    return text;
}

}  // namespace DeviceTexts

// Stays at global scope because Q_INIT_RESOURCE doesn't work inside a namespace. The static
// initializer runs once, so repeated calls do nothing more.
void initDeviceIcons()
{
    // The bundle lives in a static library: its registration must be pulled in by name.
    static const bool registered = [] {
        Q_INIT_RESOURCE(DeviceIcons);
        return true;
    }();
    (void)registered;
}
