// QDevListWidget: the context menu, the camera-level flows (add remote camera, modify
// IP address, multicast setting) and the services the client shell asks of the tree.
#include "QDevListWidget.h"

#include "CameraInfoView.h"
#include "JUXCustomMenu.h"
#include "QAddCameraWidget.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QDevFinder.h"
#include "QForceIPWidget.h"
#include "QFunction.h"
#include "QMulitcastSettingDlg.h"
#include "RegistryState.h"
#include "ZELDragTreeWidget.h"
#include "ZELInterface.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMutexLocker>

#include <cstring>

namespace {

constexpr int kDialogStyle = 2;  // OK and Cancel
constexpr int kOperationFailureIcon = 3;
constexpr quint32 kTransUnicast = WOX_TRANSTYPE_UNICAST;
constexpr quint32 kTransMulticast = WOX_TRANSTYPE_MULTICAST;
constexpr quint32 kTransMulticastWithoutReceive = WOX_TRANSTYPE_MULTICAST_WITHOUT_RECV;

// Two lines for the message box: the text for the status, then the text of its code.
QString errorDetail(int status)
{
    return QFunction::GetErrorText(status) + QStringLiteral("\r\n") + QFunction::GetErrorCodeText(status);
}

}  // namespace

// ---- Context menu and its actions ---------------------------------------------------------

void QDevListWidget::OnDevListCunstomContextMenuRequested(QPoint pos)
{
    if (!m_tree || !m_menu || !m_actConnect || !m_actGrabbing || !m_actMulticast || !m_actAdd || !m_actCopy)
        return;
    // Set again at each request: the actions are created without a text and retranslate does not
    // touch them, so this is also how the menu follows a language change.
    m_actMulticast->setText(tr("Multicast Setting"));
    m_actAdd->setText(tr("Add Remote Camera"));
    m_actCopy->setText(tr("Copy Information"));

    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item)
        return;
    // The node's data packs two numbers into a QSize: the width is the node kind, the height the
    // camera id or adapter index.
    const QSize node = item->data(0, kDeviceTreeDataRole).toSize();
    const int kind = node.width();
    if (kind == NodeNetWork) {
        m_actConnect->setVisible(false);
        m_actGrabbing->setVisible(false);
        m_actMulticast->setVisible(false);
        m_actAdd->setVisible(true);
        m_actCopy->setVisible(true);
    } else if (isCameraNodeKind(kind)) {
        const bool gige = kind == NodeGigECamera;
        m_actAdd->setVisible(false);
        m_actMulticast->setVisible(gige);
        m_actCopy->setVisible(true);
        m_actConnect->setVisible(true);
        m_actGrabbing->setVisible(true);
        if (!QCameraTaskList::GetInstance())
            return;
        const int state = registryTaskState(node.height());
        // The state decides both texts and what may be clicked. With 0 or kNotConnected the camera
        // can be connected but not started; with 1 it can be disconnected or started; with 2 it
        // can be stopped, and the multicast setting is locked while images are being acquired.
        if (state == kNotConnected || state == 0) {
            m_actConnect->setText(tr("Connect"));
            m_actGrabbing->setText(tr("Start Acquisition"));
            m_actConnect->setEnabled(true);
            m_actGrabbing->setEnabled(false);
            m_actMulticast->setEnabled(true);
        } else if (state == 1) {
            m_actConnect->setText(tr("Disconnect"));
            m_actGrabbing->setText(tr("Start Acquisition"));
            m_actConnect->setEnabled(true);
            m_actGrabbing->setEnabled(true);
            m_actMulticast->setEnabled(true);
        } else if (state == 2) {
            m_actConnect->setText(tr("Disconnect"));
            m_actGrabbing->setText(tr("Stop Acquisition"));
            m_actConnect->setEnabled(true);
            m_actGrabbing->setEnabled(true);
            m_actMulticast->setEnabled(false);
        }
        // Comes after the state branches because they enable the multicast entry without looking
        // at the camera type.
        if (!gige)
            m_actMulticast->setEnabled(false);
    } else {
        return;  // the roots have no menu
    }
    // Blocks until the menu closes. The slots of the actions do not receive the item found above;
    // they read the tree's current item themselves.
    m_menu->exec(QCursor::pos());
}

void QDevListWidget::OnActionConnect()
{
    const QSize node = currentNodeData();
    // Only a camera node names a camera: a root's or an adapter's id is no device id.
    if (!isCameraNodeKind(node.width()) || !QCameraTaskList::GetInstance())
        return;
    // The same test as for the menu text, so the action does what the text says: Connect for 0 and
    // kNotConnected, Disconnect for other states. The state is read anew, as it may have changed
    // while the menu was open.
    const int state = registryTaskState(node.height());
    if (state != kNotConnected && state != 0)
        emit SigOnCloseCamera(node.height());
    else
        emit SigOnOpenCamera(node.height());
}

void QDevListWidget::OnActionGrabbing()
{
    const QSize node = currentNodeData();
    if (!isCameraNodeKind(node.width()))
        return;
    // Only states 1 and 2 lead to a signal. In any other state the action does nothing, whatever
    // the menu showed when it was opened.
    const int state = registryTaskState(node.height());
    if (state == 1)
        emit SigOnStartGrabbing(node.height());
    else if (state == 2)
        emit SigOnStopGrabbing(node.height());
}

void QDevListWidget::OnActionCopy()
{
    QTreeWidgetItem* item = currentItem();
    QClipboard* clipboard = QApplication::clipboard();
    if (!item || !clipboard)
        return;
    clipboard->setText(item->toolTip(0));
}

// ---- Open and close bookkeeping -------------------------------------------------------------

void QDevListWidget::OnCameraOpened(int id)
{
    // Changes only the picture. Both the node and the record must exist, since the record's
    // transport layer and last reported state select the new icon.
    QTreeWidgetItem* item = FindCameraItem(id);
    StructDeviceInfo record;
    if (!item || !GetDeviceInfo(id, record))
        return;
    const quint32 state = record.deviceState;
    quint32 shown = 0;
    // Example: a GigE record with state 2 gets the CameraUsed picture and one with state 5 the
    // MulticastConnected picture; state 4 leaves shown at 0, so the icon stays as it is.
    if (record.transportLayer == TransportGigE) {
        if (state >= 1 && state <= 3)
            shown = quint32(DeviceState::CameraUsed);
        else if (state == 5)
            shown = quint32(DeviceState::MulticastConnected);
    } else if (record.transportLayer == TransportUSB3) {
        if (state == 7 || state == 8)
            shown = quint32(DeviceState::USBConnected);
        else if (state == 11 || state == 12)
            shown = quint32(DeviceState::USB2Connected);
    }
    if (shown == 0)
        return;
    setIconPath(item, deviceStateIconPath(shown));  // the stored state stays
}

// Unlike OnCameraOpened, this also writes the new state into the stored record, so later readers
// such as GetMulticastInfo see the camera as closed.
void QDevListWidget::OnCameraClosed(int id)
{
    QTreeWidgetItem* item = FindCameraItem(id);
    if (!item)
        return;
    item->setFont(0, m_normalFont);
    StructDeviceInfo record;
    if (!GetDeviceInfo(id, record))
        return;
    if (record.transportLayer == TransportGigE) {
        // A camera that received another client's stream goes back to the multicast picture, since
        // closing it here does not stop that stream. multicastEntry creates a default entry when
        // the id has none.
        record.deviceState = multicastEntry(id).role == MulticastDataReceiver
                                 ? quint32(DeviceState::MulticastDisConnect)
                                 : quint32(DeviceState::CameraFree);
    } else if (record.transportLayer == TransportUSB3) {
        record.deviceState = (record.deviceState == 12 || record.deviceState == 13)
                                 ? quint32(DeviceState::USB2DisConnect)
                                 : quint32(DeviceState::USBDisConnect);
    } else {
        return;
    }
    // The record is a copy from GetDeviceInfo; without the UpdateDeviceInfo call after the icon
    // the new state would be lost.
    SetStateIcon(item, record.deviceState);
    UpdateDeviceInfo(record);
}

// DeleteCameraItem accepts null, so an unknown id is harmless. It leaves the multicast entry
// alone, which is why that is removed here separately.
void QDevListWidget::RemoveCameraNode(int id)
{
    if (!m_tree)
        return;
    DeleteCameraItem(FindCameraItem(id));
    m_multicast.remove(id);
}

// ---- Records for the shell -----------------------------------------------------------------

bool QDevListWidget::GetCurrentItemData(QVariant& out) const
{
    // Without a current item, out keeps the caller's value and the result is false.
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return false;
    out = item->data(0, kDeviceTreeDataRole);
    return true;
}

// Copies the record while the lock is held, so the caller works on a snapshot. Changes to it reach
// the list only through UpdateDeviceInfo. For an unknown id, out is left untouched.
bool QDevListWidget::GetDeviceInfo(int id, StructDeviceInfo& out) const
{
    QMutexLocker lock(&m_deviceLock);
    for (const StructDeviceInfo& record : m_devices) {
        if (record.deviceId == id) {
            out = record;
            return true;
        }
    }
    return false;
}

QVector<StructDeviceInfo> QDevListWidget::GetDeviceInfoList() const
{
    // The returned copy is made before the lock is released, so the caller can walk it without
    // locking.
    QMutexLocker lock(&m_deviceLock);
    return m_devices;
}

QVector<StructNetWork> QDevListWidget::GetNetworkList() const
{
    QMutexLocker lock(&m_adapterLock);
    return m_adapters;
}

QString QDevListWidget::GetCameraName(int id) const
{
    QTreeWidgetItem* item = FindCameraItem(id);
    return item ? item->text(0) : QString();
}

int QDevListWidget::GetDeviceIdBySerial(const QString& serial) const
{
    // Linear search; the first record with this serial number wins, and -1 means none has it.
    // Records of a layer other than GigE are read through the USB fields.
    QMutexLocker lock(&m_deviceLock);
    for (const StructDeviceInfo& record : m_devices) {
        const CameraInfoView view(record.cameraInfo);
        const QString own =
            record.transportLayer == TransportGigE ? view.gigeSerialNumber("UTF-8") : view.usbSerialNumber("UTF-8");
        if (own == serial)
            return record.deviceId;
    }
    return -1;
}

// ---- Multicast -----------------------------------------------------------------------------

MulticastInfo& QDevListWidget::multicastEntry(int id)
{
    // Creates a default entry on first use, so callers need no check for a missing id. The
    // reference points into the container: do not keep it across another insertion or removal.
    auto it = m_multicast.find(id);
    if (it == m_multicast.end())
        it = m_multicast.insert(id, MulticastInfo());
    return it.value();
}

// Starts from the stored entry and corrects it by what the device last reported and by whether it
// is open here. Example: a camera not open here whose state is MulticastDisConnect comes back
// enabled, as data receiver, with the group address and port from its record, even if the stored
// entry was a default one. Each correction is stored as well, so the next call starts from it.
void QDevListWidget::GetMulticastInfo(int id, MulticastInfo& info)
{
    MulticastInfo& entry = multicastEntry(id);
    info = entry;
    StructDeviceInfo record;
    if (!GetDeviceInfo(id, record))
        return;
    if (!QCameraTaskList::GetInstance())
        return;
    const bool connected = registryTaskState(id) > 0;
    if (record.deviceState == quint32(DeviceState::MulticastDisConnect)) {
        if (connected)
            return;  // the stored entry stands while this client has it open
    } else {
        // Any role other than data receiver was chosen in this client and does not depend on
        // another client's stream, so the stored entry is returned unchanged.
        if (info.role != MulticastDataReceiver)
            return;
        if (!connected) {
            // Nothing to receive from: the device does not stream and is not open here.
            info = MulticastInfo();
            entry = info;
            return;
        }
    }
    // Data receiver of what the device streams.
    info.role = MulticastDataReceiver;
    info.enabled = true;
    info.groupAddress = record.multicastIp;
    info.port = record.multicastPort;
    entry = info;
}

// Stores the setting without sending it to the camera; an existing entry is replaced.
void QDevListWidget::SetMulticastInfo(int id, const MulticastInfo& info)
{
    m_multicast[id] = info;
}

void QDevListWidget::MakeTransmissionInfo(WOX_TRANSMISSION_TYPE& out, const MulticastInfo& info)
{
    // Zeroes the whole structure first, so fields that are not set below reach the library as 0.
    std::memset(&out, 0, sizeof out);
    out.nDestIp = info.groupAddress;
    // Keeps the low 16 bits: 1042 stays 1042, while 65537 would become 1.
    out.nDestPort = quint16(info.port & 0xFFFFu);
    if (!info.enabled) {
        out.enTransmissionType = kTransUnicast;
        return;
    }
    // A data receiver gets the same type as a controller that also receives, because both take in
    // the group's images. An enabled entry with an unknown role falls back to unicast.
    switch (info.role) {
    case MulticastControllerAndReceiver: out.enTransmissionType = kTransMulticast; break;
    case MulticastController: out.enTransmissionType = kTransMulticastWithoutReceive; break;
    case MulticastDataReceiver: out.enTransmissionType = kTransMulticast; break;
    default: out.enTransmissionType = kTransUnicast; break;
    }
}

void QDevListWidget::OnActionMulticast()
{
    const QSize node = currentNodeData();
    if (node.width() != NodeGigECamera)
        return;
    // Taken once before the dialog runs. The selection may move while it is open, and the setting
    // still has to go to the camera it was opened for.
    const int id = node.height();
    MulticastInfo info;
    GetMulticastInfo(id, info);

    QMulitcastSettingDlg dialog(this, kDialogStyle);
    if (!dialog.Init()) {
        dialog.DestroyChildren();
        return;
    }
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return;
    // For an open camera the setting goes to the device at once and is stored only when the device
    // accepts it with status 0. After a failure the stored entry still describes what the camera
    // uses.
    if (registryTaskState(id) > 0) {
        dialog.SetMulticastInfo(true, info);
        if (dialog.exec() != QDialog::Accepted)
            return;
        dialog.GetMulticastInfo(info);
        WOX_TRANSMISSION_TYPE transmission;
        MakeTransmissionInfo(transmission, info);
        // The camera may have gone while the dialog was open.
        QCameraTask* task = nullptr;
        // A successful hold has to be paired with ReleaseCameraTask. It is given back right after
        // the call and before the message box, which runs its own event loop and could keep the
        // hold for as long as it is shown.
        QCameraBasicTask* entry = registry->HoldCameraTask(id, &task);
        if (!entry)
            return;
        const int status = task->SetTransmissionType(transmission);
        entry->ReleaseCameraTask();
        if (status == 0)
            m_multicast[id] = info;
        else
            QFunction::ShowMessageBox(this, tr("Failed to set multicast."), errorDetail(status), QString(),
                                      kOperationFailureIcon);
        return;
    }
    // Nothing is sent here, since the camera is not open; the stored entry waits for the next
    // opening.
    dialog.SetMulticastInfo(false, info);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.GetMulticastInfo(info);
    m_multicast[id] = info;
    // Opening follows only for the two controller roles. A disabled entry or a data receiver is
    // just stored.
    if (info.enabled && info.role != MulticastDataReceiver)
        emit SigOnOpenCamera(id);  // open it with the new setting
}

// ---- Add remote camera -----------------------------------------------------------------------

void QDevListWidget::OnActionAdd()
{
    QAddCameraWidget dialog(this, kDialogStyle);
    if (!dialog.Init()) {
        dialog.ReleaseWidgets();
        return;
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = dialog.GetIPAddress();
    if (text.isEmpty())
        return;

    StructDeviceInfo record;
    record.transportLayer = TransportGigE;
    record.deviceState = quint32(DeviceState::CameraFree);
    record.cameraInfo.nTLayerType = TransportGigE;
    // The dialog accepts only a text that passed the IPv4 check, so the conversion gets a
    // well-formed address. It is the one camera field filled in besides the layer type.
    record.cameraInfo.SpecialInfo.stGigEInfo.nCurrentIp = ZELInterface::strIP2IntIP(text);
    // With a camera or a root selected, the adapter MAC keeps its default value and the finder
    // gets no adapter to go by.
    const QSize node = currentNodeData();
    StructNetWork adapter;
    if (node.width() == NodeNetWork && GetNetWorkInfo(quint32(node.height()), adapter))
        record.netInfo.adapterMac = adapter.mac;  // look for it behind that adapter

    if (!m_finder)
        return;
    // A negative result means failure; otherwise it is the id under which the node can be found.
    const long id = m_finder->AddRemoteDevice(record);
    if (id < 0) {
        QFunction::ShowMessageBox(this,
                                  tr("Failed to add the camera. Make sure the\n camera has been connected to the "
                                     "network.."),
                                  QString(), QString(), kOperationFailureIcon);
        return;
    }
    // Selects the camera if the tree has its node by now; otherwise the selection stays where it
    // was.
    if (QTreeWidgetItem* item = FindCameraItem(id))
        m_tree->setCurrentItem(item);
}

// ---- Modify IP address -----------------------------------------------------------------------

void QDevListWidget::ModifyIp(int id)
{
    // Works on a copy of the record taken before the dialog opens; it supplies the addresses shown
    // there and, if needed, the data of a temporary registry entry.
    StructDeviceInfo record;
    if (!GetDeviceInfo(id, record))
        return;
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return;
    // ForceIP is a call of a registry entry, so a camera that was never opened needs one for the
    // time of the dialog.
    if (!registry->GetCamera(id)) {
        QCameraBasicTask* entry = registry->AddCamera(id);
        if (!entry)
            return;
        entry->SetDeviceInfo(id, record);
        entry->SetCameraName(GetCameraName(id));
    }

    {
        // The inner block ends the dialog's life before the registry entry is removed below.
        QForceIPWidget dialog(this, kDialogStyle);
        if (!dialog.Init()) {
            dialog.DestroyChildren();
        } else {
            const CameraInfoView view(record.cameraInfo);
            dialog.SetAddresses(view.gigeIp(), view.gigeHostIp());
            if (dialog.exec() == QDialog::Accepted) {
                quint32 ip = 0;
                quint32 mask = 0;
                quint32 gateway = 0;
                dialog.GetAddresses(ip, mask, gateway);
                // Looked up again: the entry may have gone while the dialog was open.
                if (QCameraBasicTask* entry = registry->GetCamera(id)) {
                    const int status = entry->ForceIP(ip, mask, gateway);
                    if (status != 0)
                        QFunction::ShowMessageBox(this, tr("Failed to edit IP address. The device may be \nin use."),
                                                  errorDetail(status), QString(), kOperationFailureIcon);
                }
                // Runs after a failed ForceIP too, so the tree shows the address the camera really
                // has.
                refresh();  // the finder reports the camera at its new address
            }
            dialog.DestroyChildren();
        }
    }
    // The entry only served the force IP; a camera that is open in the meantime stays.
    if (registryTaskState(id) <= 0)
        registry->RemoveCamera(id);
}
