/*
 * Opens the two adapter dialogs: each call looks the adapter up with a new reader and runs a modal
 * dialog on the result. The source of the data is shared state that the setters change, so a
 * change counts from the next dialog on.
 */
#include "NicDialogLib.h"

#include "NicAdapterDetails.h"
#include "NicPropertiesDialog.h"

namespace {
QString& rootPrefix()
{
    // Created on first use, so a setter works however early it is called.
    static QString prefix;
    return prefix;
}
std::function<QList<NicInterface>()>& interfaceList()
{
    static std::function<QList<NicInterface>()> list;
    return list;
}
NicAdapterDetailsReader reader()
{
    // Calling an empty function would throw, so an unset list falls back to the kernel's.
    return NicAdapterDetailsReader(rootPrefix(), interfaceList() ? interfaceList() : NicKernel::interfaces);
}
const QByteArray kDeviceIdSwitch = "/DeviceID ";
}  // namespace

void setNicDialogRootPrefix(const QString& prefix)
{
    rootPrefix() = prefix;
}

void setNicDialogInterfaces(std::function<QList<NicInterface>()> interfaces)
{
    interfaceList() = std::move(interfaces);
}

QString nicDialogRootPrefix()
{
    return rootPrefix();
}

void ShowIPv4PropertiesDialog(QWidget* parent, const QByteArray& description)
{
    const NicAdapterDetails details = reader().byDescription(description);
    // The dialog opens even when no adapter matched; the details then say so in their found flag.
    NicPropertiesDialog dialog(NicPropertiesDialog::Kind::Ipv4, details, parent);
    dialog.exec(false);
}

void DeviceProperties_RunDLL(QWidget* parent, const QByteArray& command, int /*showCommand*/)
{
    if (!command.startsWith(kDeviceIdSwitch)) {
        return;
    }
    // "/DeviceID PCI\0000:02:00.0" leaves "PCI\0000:02:00.0"; the blank belongs to the switch.
    const QByteArray instanceId = command.mid(kDeviceIdSwitch.size());
    const NicAdapterDetails details = reader().byInstanceId(instanceId);
    NicPropertiesDialog dialog(NicPropertiesDialog::Kind::Device, details, parent);
    dialog.exec(false);
}
