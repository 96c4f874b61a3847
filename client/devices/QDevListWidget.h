// The content of the client's "Device" dock: the tree of GigE Vision and USB3 Vision
// cameras and of the host's network adapters, kept current by QDevFinder. It holds the
// authoritative list of device records, keeps the current camera id in step with the
// selection, and tells the client shell by signals what the user wants to do with a
// camera; it never opens or closes a camera itself.
//
// Everything here runs on the GUI thread. The device and adapter lists each have a
// lock so that reads from other threads see whole records.
#pragma once

#include "DeviceRecordValues.h"
#include "IZELListen.h"
#include "StructDeviceInfo.h"
#include "WOXCameraControl.h"

#include <QFont>
#include <QMap>
#include <QMutex>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <memory>

class QAction;
class QHBoxLayout;
class QLabel;
class QTimer;
class QTreeWidgetItem;
class QVBoxLayout;
class QDevFinder;
class JUXCustomCheckBox;
class JUXCustomMenu;
class JUXCustomPushButton;
class ZELDragTreeWidget;

// Role of a node's icon resource path (beside the node data of kDeviceTreeDataRole), so
// that what a node shows can be read back.
constexpr int kDeviceTreeIconRole = 258;

class QDevListWidget : public QWidget, public IZELListen
{
    Q_OBJECT

public:
    // Starts the first enumeration pass. Throws std::bad_alloc when a part cannot be
    // created or connected, or when the settings cannot be loaded.
    explicit QDevListWidget(QWidget* parent = nullptr);
    ~QDevListWidget() override;

    void OnNotify(int event, void* data) override;

    // ---- What the client shell asks of the tree ----------------------------------------
    ZELDragTreeWidget* GetDeviceTree() const { return m_tree; }
    QDevFinder* GetDevFinder() const { return m_finder.get(); }
    // The current node's data, a QSize (node kind, id); false without a current node.
    bool GetCurrentItemData(QVariant& out) const;
    // Copy of the first record with the id; false (out untouched) when there is none.
    bool GetDeviceInfo(int id, StructDeviceInfo& out) const;
    QVector<StructDeviceInfo> GetDeviceInfoList() const;
    QVector<StructNetWork> GetNetworkList() const;
    // Text of the camera's node; empty when it has none.
    QString GetCameraName(int id) const;
    // Id of the first record with exactly that serial number (case-sensitive); -1 when none.
    int GetDeviceIdBySerial(const QString& serial) const;
    // The device's multicast setting; a data receiver's entry follows what the device
    // streams, so this may change the stored entry.
    void GetMulticastInfo(int id, MulticastInfo& info);
    void SetMulticastInfo(int id, const MulticastInfo& info);
    // Unicast when the setting is off, otherwise multicast to its group and port.
    static void MakeTransmissionInfo(WOX_TRANSMISSION_TYPE& out, const MulticastInfo& info);
    // The "Modify IP Address" flow for a GigE device that is not reachable.
    void ModifyIp(int id);
    // Icon (and, after closing, state and font) of a camera the shell opened or closed.
    void OnCameraOpened(int id);
    void OnCameraClosed(int id);
    // Drops a lost device's node, record and multicast setting.
    void RemoveCameraNode(int id);
    bool IsFirstEnumFinished() const { return m_firstPassDone; }
    void ReloadAutoScan();

    // ---- Lookups and list upkeep ------------------------------------------------------------
    QTreeWidgetItem* FindCameraItem(long id) const;
    QTreeWidgetItem* FindNetWorkItem(quint32 index) const;
    // The node a record belongs under: its adapter (by MAC text) or the "GigE" root for
    // GigE, the "USB" root for USB3; null for other transport layers.
    QTreeWidgetItem* FindParentItem(const StructDeviceInfo& record) const;
    bool GetNetWorkInfo(quint32 index, StructNetWork& out) const;
    // The same camera is stored already: GigE by MAC and host-adapter address, USB3 by
    // serial number.
    bool IsKnownDevice(const StructDeviceInfo& record) const;
    void UpdateDeviceInfo(const StructDeviceInfo& record);
    void UpdateNetWorkInfo(const StructNetWork& adapter);
    void RemoveDeviceInfo(long id);
    void RemoveNetWorkInfo(quint32 index);
    void SetStateIcon(QTreeWidgetItem* item, quint32 state);
    // Deletes a camera node with its record; the finder forgets the device, its render
    // cell and feature panel go, and an open camera is disconnected.
    void DeleteCameraItem(QTreeWidgetItem* item);

signals:
    void SigOnOpenCamera(long lCamID);
    void SigOnCloseCamera(long lCamID);
    void SigOnStartGrabbing(long lCamID);
    void SigOnStopGrabbing(long lCamID);
    void SigUpdatePreTitle(long lCamID);
    // An open camera's adapter is gone: the camera is lost with it, and the shell handles it
    // as a lost camera (its recording ended and saved, the user told it is offline) before
    // the adapter's nodes go.
    void SigCameraOffline(long lCamID);

public slots:
    void OnTreeItemDoubleClicked(QTreeWidgetItem* item, int column);
    void OnTreeSelectesChanged();
    void OnCheckAutoScan(int state);
    void OnBtnRefresh();
    void OnNewNetWork(QVariant dataVar);
    void OnDeleteNetWork(QVariant dataVar);
    void OnUpdateNetWork(QVariant dataVar);
    void OnNewCamera(QVariant dataVar);
    void OnDeleteCamera(QVariant dataVar);
    void OnUpdateCamera(QVariant dataVar);
    void OnTimerDetect();
    void OnEndEnumThread();
    void OnActionConnect();
    void OnActionGrabbing();
    void OnActionMulticast();
    void OnActionAdd();
    void OnActionCopy();
    void OnDevListCunstomContextMenuRequested(QPoint pos);

    void OnNewGigeCamera(StructDeviceInfo stDevice, QTreeWidgetItem* pParentItem);
    void OnNewU3VCamera(StructDeviceInfo stDevice, QTreeWidgetItem* pParentItem);
    void OnUpdaterGigeCamera(StructDeviceInfo stDevice);
    void OnUpdaterUSBCamera(StructDeviceInfo stDevice);
    void DeleteUnNormalGigECamera(long lDevID);

protected:
    void changeEvent(QEvent* event) override;
    // Enter on a camera's node opens it, as a double-click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWidgets();
    void createLayouts();
    void createConnections();
    void retranslate();
    void refresh();
    void appendDeviceInfo(const StructDeviceInfo& record);
    QTreeWidgetItem* currentItem() const;
    QSize currentNodeData() const;
    MulticastInfo& multicastEntry(int id);
    void setIconPath(QTreeWidgetItem* item, const QString& path);
    void showFailure(const QString& text, int status);

    bool m_firstPassDone = false;
    bool m_ownNotice = false;  // set while this widget posts listener event 1
    std::unique_ptr<QDevFinder> m_finder;
    QTimer* m_timer = nullptr;
    QFont m_normalFont;
    QFont m_boldFont;

    mutable QMutex m_deviceLock;  // guards m_devices
    QVector<StructDeviceInfo> m_devices;
    mutable QMutex m_adapterLock;  // guards m_adapters
    QVector<StructNetWork> m_adapters;
    QMap<int, MulticastInfo> m_multicast;  // GUI thread only

    ZELDragTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_gigeRoot = nullptr;
    QTreeWidgetItem* m_usbRoot = nullptr;
    QLabel* m_hint = nullptr;
    JUXCustomCheckBox* m_autoRefresh = nullptr;
    JUXCustomPushButton* m_refresh = nullptr;
    JUXCustomMenu* m_menu = nullptr;
    QAction* m_actConnect = nullptr;
    QAction* m_actGrabbing = nullptr;
    QAction* m_actMulticast = nullptr;
    QAction* m_actAdd = nullptr;
    QAction* m_actCopy = nullptr;
    QWidget* m_bottom = nullptr;
    JUXCustomPushButton* m_copy = nullptr;
    JUXCustomPushButton* m_add = nullptr;
    QHBoxLayout* m_bottomLayout = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
