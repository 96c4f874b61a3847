/*
 * Shows network adapters as top-level tree rows with their GigE cameras beneath, and keeps the
 * camera the user confirms. SetDeviceList rebuilds the tree and stores the adapter and device
 * records as item data on the rows; OnOk reads the current row back, copies its device record into
 * m_selected and accepts. The constructor leaves the tree empty, so the list has to be set before
 * there is anything to choose.
 */
#include "ZELCamSelecteWidget.h"

#include "CameraCodePage.h"
#include "CameraInfoView.h"
#include "JUXCustomContainers.h"
#include "JUXCustomPushButton.h"
#include "ZELInterface.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidgetItem>

#include <new>

ZELCamSelecteWidget::ZELCamSelecteWidget(QWidget* parent) : JUXCustomDialog(StyleOk, parent)
{
    m_tree = new JUXCustomTreeWidget(BodyWidget());
    m_tree->setFixedWidth(300);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);

    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(m_tree);
    row->addStretch();
    SetLayoutEx(row);
    SetTitleText(tr("Select Camera"));

    if (!connect(GetOKBtn(), &QAbstractButton::clicked, this, &ZELCamSelecteWidget::OnOk))
        throw std::bad_alloc();
}

ZELCamSelecteWidget::~ZELCamSelecteWidget() = default;

QString ZELCamSelecteWidget::CameraText(const StructDeviceInfo& device)
{
    // The name and serial fields are fixed-width byte ranges inside the camera block, so they are
    // reached by byte offset and decoded with the code page for names.
    const auto* block = reinterpret_cast<const unsigned char*>(&device.cameraInfo);
    QString name = ZELInterface::uchar2QString(block + CameraInfoField::GigeUserName,
                                               CameraInfoField::GigeUserNameWidth, cameracodepage::kName);
    if (name.isEmpty())
        name = ZELInterface::uchar2QString(block + CameraInfoField::GigeModelName,
                                           CameraInfoField::GigeModelNameWidth, cameracodepage::kName);
    const QString serial = ZELInterface::uchar2QString(block + CameraInfoField::GigeSerialNumber,
                                                       CameraInfoField::GigeSerialNumberWidth, cameracodepage::kName);
    // The two-argument arg() fills both places in one pass, so a camera name that itself contains
    // "%2" is not expanded. Name "Cam" and serial "42" give "Cam (42)".
    return QStringLiteral("%1 (%2)").arg(name, serial);
}

void ZELCamSelecteWidget::SetDeviceList(const QVector<StructNetWork>& adapters,
                                        const QVector<StructDeviceInfo>& devices)
{
    m_adapters = adapters;
    m_devices = devices;
    // Clearing deletes the old rows, so a repeated call does not pile up duplicates. An earlier
    // m_selected is kept.
    m_tree->clear();

    QFont bold = m_tree->font();
    bold.setBold(true);
    // Runs parallel to m_adapters: entry i is the row of adapter i, which the address search below
    // relies on.
    QVector<QTreeWidgetItem*> adapterRows;
    for (const StructNetWork& adapter : m_adapters) {
        auto* item = new QTreeWidgetItem(m_tree, QStringList(adapter.name));
        item->setFont(0, bold);
        item->setData(0, kAdapterRole, QVariant::fromValue(adapter));
        item->setData(0, kDeviceRole, -1);
        item->setExpanded(true);
        adapterRows.append(item);
    }

    for (const StructDeviceInfo& device : m_devices) {
        if (device.transportLayer != TransportGigE)
            continue;
        // Under the adapter that holds the address the camera was found through.
        QTreeWidgetItem* parent = nullptr;
        // The break leaves just the inner loop; the test of parent ends the outer one, so the
        // first adapter with a matching address gets the camera.
        for (int i = 0; i < m_adapters.size() && !parent; ++i) {
            for (const StructNetWorkAddress& address : m_adapters.at(i).addresses) {
                if (address.ip == device.netInfo.adapterIp) {
                    parent = adapterRows.at(i);
                    break;
                }
            }
        }
        // A camera whose adapter address matches none of the given adapters is left out of the
        // tree.
        if (!parent)
            continue;
        auto* item = new QTreeWidgetItem(parent, QStringList(CameraText(device)));
        item->setData(0, kDeviceRole, QVariant::fromValue(device));
    }
}

void ZELCamSelecteWidget::OnOk()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const QVariant data = item->data(0, kDeviceRole);
    // The stored type tells the two kinds of row apart. On an adapter row, or with no current row,
    // OK does nothing and the dialog stays open.
    if (data.userType() != qMetaTypeId<StructDeviceInfo>())
        return;  // an adapter row carries -1
    m_selected = data.value<StructDeviceInfo>();
    accept();
}

void ZELCamSelecteWidget::changeEvent(QEvent* event)
{
    JUXCustomDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        SetTitleText(tr("Select Camera"));
}

#include "moc_ZELCamSelecteWidget.cpp"
