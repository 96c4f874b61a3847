#include "NicDialogLib.h"

#include "NicAdapterDetails.h"
#include "NicPropertiesDialog.h"

namespace {
QString& rootPrefix()
{
    static QString prefix;
    return prefix;
}
const QByteArray kDeviceIdSwitch = "/DeviceID ";
}  // namespace

void setNicDialogRootPrefix(const QString& prefix)
{
    rootPrefix() = prefix;
}

QString nicDialogRootPrefix()
{
    return rootPrefix();
}

void ShowIPv4PropertiesDialog(QWidget* parent, const QByteArray& description)
{
    const NicAdapterDetails details = NicAdapterDetailsReader(rootPrefix()).byDescription(description);
    NicPropertiesDialog dialog(NicPropertiesDialog::Kind::Ipv4, details, parent);
    dialog.exec(false);
}

void DeviceProperties_RunDLL(QWidget* parent, const QByteArray& command, int /*showCommand*/)
{
    if (!command.startsWith(kDeviceIdSwitch)) {
        return;
    }
    const QByteArray instanceId = command.mid(kDeviceIdSwitch.size());
    const NicAdapterDetails details = NicAdapterDetailsReader(rootPrefix()).byInstanceId(instanceId);
    NicPropertiesDialog dialog(NicPropertiesDialog::Kind::Device, details, parent);
    dialog.exec(false);
}
