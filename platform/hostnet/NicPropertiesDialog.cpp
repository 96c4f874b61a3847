#include "NicPropertiesDialog.h"

#include "JUXCustomLabels.h"
#include "JUXCustomPushButton.h"

#include <QColor>
#include <QFormLayout>
#include <QVBoxLayout>

namespace {

// A value as the dialog shows it: one the system did not report reads "Unknown", not blank,
// and the words it reports for a link and its duplex are said in the dialog's language.
QString shown(const QString& value)
{
    if (value.isEmpty() || value == QLatin1String("unknown")) {
        return NicPropertiesDialog::tr("Unknown");
    }
    if (value == QLatin1String("up")) {
        return NicPropertiesDialog::tr("Up");
    }
    if (value == QLatin1String("down")) {
        return NicPropertiesDialog::tr("Down");
    }
    if (value == QLatin1String("full")) {
        return NicPropertiesDialog::tr("Full");
    }
    if (value == QLatin1String("half")) {
        return NicPropertiesDialog::tr("Half");
    }
    return value;
}

QList<QPair<QString, QString>> ipv4Rows(const NicAdapterDetails& d)
{
    QList<QPair<QString, QString>> rows;
    rows.append({NicPropertiesDialog::tr("Adapter:"), QString::fromLocal8Bit(d.record.description)});
    if (d.ipv4.isEmpty()) {
        rows.append({NicPropertiesDialog::tr("IP address:"), NicPropertiesDialog::tr("None")});
    }
    for (const NicIpv4Entry& e : d.ipv4) {
        rows.append({NicPropertiesDialog::tr("IP address:"), e.address});
        rows.append({NicPropertiesDialog::tr("Subnet mask:"), e.netmask});
    }
    rows.append({NicPropertiesDialog::tr("Default gateway:"),
                 d.gateway.isEmpty() ? NicPropertiesDialog::tr("None") : d.gateway});
    rows.append({NicPropertiesDialog::tr("MTU:"), shown(d.mtu > 0 ? QString::number(d.mtu) : QString())});
    return rows;
}

QList<QPair<QString, QString>> deviceRows(const NicAdapterDetails& d)
{
    return {
        {NicPropertiesDialog::tr("Device:"), QString::fromLocal8Bit(d.record.description)},
        {NicPropertiesDialog::tr("Interface:"), d.interfaceName},
        {NicPropertiesDialog::tr("Bus:"), d.bus},
        {NicPropertiesDialog::tr("Instance ID:"), QString::fromLocal8Bit(d.record.instanceId)},
        {NicPropertiesDialog::tr("Driver:"), d.driver.isEmpty() ? NicPropertiesDialog::tr("None") : d.driver},
        {NicPropertiesDialog::tr("Driver version:"), shown(d.driverVersion)},
        {NicPropertiesDialog::tr("MAC address:"), shown(d.macAddress)},
        {NicPropertiesDialog::tr("Link state:"), shown(d.linkState)},
        {NicPropertiesDialog::tr("Speed:"), shown(d.speed)},
        {NicPropertiesDialog::tr("Duplex:"), shown(d.duplex)},
    };
}

}  // namespace

NicPropertiesDialog::NicPropertiesDialog(Kind kind, const NicAdapterDetails& details, QWidget* parent)
    : JUXCustomDialog(StyleOk, parent)
{
    SetTitleText(kind == Kind::Ipv4 ? tr("Internet Protocol Properties") : tr("NIC Properties"));
    if (!details.found) {
        m_rows.append({tr("Adapter:"), tr("The adapter is no longer present.")});
    } else {
        m_rows = kind == Kind::Ipv4 ? ipv4Rows(details) : deviceRows(details);
    }
    auto* form = new QFormLayout;
    form->setContentsMargins(20, 16, 20, 16);
    for (const auto& row : m_rows) {
        auto* value = new JUXCustomStatusLabel(row.second);
        // The status label's own colour is for a dark bar: on the dialog it must read as text.
        value->cSetFontColor(QColor(0x33, 0x33, 0x33));
        value->cSetFontSize(13);
        form->addRow(new JUXCustomLabel(row.first), value);
    }
    // The sheet only shows the address; the user who came to change it is told where that is done.
    if (kind == Kind::Ipv4 && details.found) {
        m_note = tr("This window only shows the adapter's settings. Change its address in the system's network "
                    "settings, or give the camera an address in the adapter's subnet with the IP Configurator.");
        auto* note = new JUXCustomLabel(m_note);
        note->setWordWrap(true);
        form->addRow(note);
    }
    SetLayoutEx(form);
    connect(GetOKBtn(), &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(380);
}
