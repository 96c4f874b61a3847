// QDevListWidget: the widget, its enumeration wiring and the tree's content. The
// camera-level flows and the shell's services are in QDevListOperations.cpp.
#include "QDevListWidget.h"

#include "CameraInfoView.h"
#include "COMMONINTERFACE.h"
#include "DevicePass.h"
#include "DeviceTexts.h"
#include "Evlog.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomMenu.h"
#include "JUXCustomPushButton.h"
#include "QCameraBasicTask.h"
#include "QCameraTaskList.h"
#include "QDevFinder.h"
#include "QLocalCfg.h"
#include "RegistryState.h"
#include "ZELDragTreeWidget.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <new>

namespace {

// The transport layers are single bits, so the finder is asked for both kinds in one pass.
constexpr unsigned int kEnumTypes = TransportGigE | TransportUSB3;
constexpr int kAutoRefreshMs = 30000;
constexpr int kIconSize = 24;
constexpr int kSmallButton = 20;
constexpr int kBottomHeight = 24;
constexpr int kFontPixels = 13;

const char* const kRefreshImages[] = {":/ZEL/function btn/refresh.png", ":/ZEL/function btn/refresh_hov.png",
                                      ":/ZEL/function btn/refresh_sel.png", ":/ZEL/function btn/refresh_dis.png"};
const char* const kCopyImages[] = {":/ZEL/function btn/copy.png", ":/ZEL/function btn/copy_hov.png",
                                   ":/ZEL/function btn/copy_sel.png", ":/ZEL/function btn/copy_dis.png"};
const char* const kAddImages[] = {":/ZEL/function btn/add.png", ":/ZEL/function btn/add_hov.png",
                                  ":/ZEL/function btn/add_sel.png", ":/ZEL/function btn/add_dis.png"};

// The index in images is the button's state number. The parameter is a plain pointer despite its
// [4], so an array with fewer than four paths would be read past its end.
JUXCustomPushButton* smallButton(QWidget* parent, const char* const images[4])
{
    auto* button = new JUXCustomPushButton(parent, JUXCustomPushButton::StylePlain);
    button->setFixedSize(kSmallButton, kSmallButton);
    for (int state = 0; state < 4; ++state)
        button->cSetBackgroundImage(QString::fromUtf8(images[state]), state);
    return button;
}

// Width is the node kind, height the camera id or adapter index. A missing item gives (-1, -1),
// which is no camera kind, so callers can test the kind without a null check first.
QSize nodeData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kDeviceTreeDataRole).toSize() : QSize(-1, -1);
}

// Turns a failed connection into an exception, so the constructor does not end with a tree that
// misses some of the finder's reports.
void check(bool connected)
{
    if (!connected)
        throw std::bad_alloc();
}

}  // namespace

QDevListWidget::QDevListWidget(QWidget* parent) : QWidget(parent)
{
    // The pictures and the meta types for the finder's records are registered before any node is
    // made or any finder signal connected.
    initDeviceIcons();
    registerDevFinderMetaTypes();
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        throw std::bad_alloc();

    createWidgets();
    createLayouts();
    createConnections();

    // The first pass starts only after createConnections; started earlier, its reports of adapters
    // and cameras could be lost.
    refresh();
    // The connections exist: a stored "on" starts the timer through OnCheckAutoScan.
    m_autoRefresh->setChecked(settings->GetAutoScanNewDev());
    m_hint->hide();
    // Comes last because OnNotify uses the copy and add buttons, so they have to exist before the
    // first notice arrives.
    COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this);
}

QDevListWidget::~QDevListWidget()
{
    // Unregistering first keeps selection notices away from a widget that is being taken down.
    COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this);
    if (m_timer)
        m_timer->stop();
    if (m_finder) {
        // Disconnected before the reset: while a running pass is being joined, its reports must
        // not reach this object any more.
        m_finder->disconnect(this);
        m_finder.reset();  // stops and joins a running pass
    }
}

void QDevListWidget::createWidgets()
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(kFontPixels);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(218, 226, 230));
    setPalette(palette);
    setAutoFillBackground(true);

    m_tree = new ZELDragTreeWidget(this);
    m_hint = new QLabel(QStringLiteral("Tip: Double-click the camera name to connect it."), this);
    m_autoRefresh = new JUXCustomCheckBox(this);
    m_autoRefresh->cSetFontColor(QColor(102, 102, 102));
    m_refresh = smallButton(this, kRefreshImages);
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // Held by a unique_ptr and not by a Qt parent, so the destructor decides when it goes, before
    // the widgets its reports would change.
    m_finder = std::make_unique<QDevFinder>();
    m_timer = new QTimer(this);

    m_menu = new JUXCustomMenu(this);
    // The actions stay without text here; the context menu handler fills them in each time before
    // it shows the menu.
    m_actConnect = m_menu->addAction(QString());
    m_actGrabbing = m_menu->addAction(QString());
    m_actMulticast = m_menu->addAction(QString());
    m_actAdd = m_menu->addAction(QString());
    m_menu->addSeparator();
    m_actCopy = m_menu->addAction(QString());

    m_bottom = new QWidget(this);
    QPalette bottomPalette = m_bottom->palette();
    bottomPalette.setColor(QPalette::Window, QColor(0xDF, 0xE0, 0xE2));
    m_bottom->setPalette(bottomPalette);
    m_bottom->setAutoFillBackground(true);
    m_bottom->setFixedHeight(kBottomHeight);
    m_copy = smallButton(m_bottom, kCopyImages);
    m_add = smallButton(m_bottom, kAddImages);

    m_tree->clear();
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    // Names fit the panel's width; a long one loses its middle, so that the serial number at
    // its end still tells two cameras of one model apart (the tool tip has it all).
    m_tree->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setTextElideMode(Qt::ElideMiddle);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIconSize(QSize(kIconSize, kIconSize));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the tree's key presses before the tree handles them.
    m_tree->installEventFilter(this);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The tree's own font is kept so that OnCameraClosed can give it back to a camera node; the
    // two roots use the bold variant.
    m_normalFont = m_tree->font();
    m_boldFont = m_normalFont;
    m_boldFont.setWeight(QFont::Bold);

    // The roots carry id 0 and stay for the widget's lifetime. Adapters hang below the GigE root
    // and hold their cameras; a GigE camera without a matching adapter hangs directly below the
    // root, as USB cameras do below theirs.
    m_gigeRoot = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("GigE")));
    m_gigeRoot->setData(0, kDeviceTreeDataRole, deviceTreeNodeData(NodeGigERoot, 0));
    m_gigeRoot->setFont(0, m_boldFont);
    m_usbRoot = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("USB")));
    m_usbRoot->setData(0, kDeviceTreeDataRole, deviceTreeNodeData(NodeUSBRoot, 0));
    m_usbRoot->setFont(0, m_boldFont);
    m_gigeRoot->setExpanded(true);
    m_usbRoot->setExpanded(true);
    // Done before the selection signal is connected, so this first choice sends no notice to the
    // other listeners.
    m_tree->setCurrentItem(m_gigeRoot);
    retranslate();
}

void QDevListWidget::createLayouts()
{
    m_bottomLayout = new QHBoxLayout(m_bottom);
    m_bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_bottomLayout->addSpacing(6);
    m_bottomLayout->addWidget(m_copy);
    m_bottomLayout->addSpacing(12);
    m_bottomLayout->addWidget(m_add);
    m_bottomLayout->addSpacing(12);
    m_bottomLayout->addWidget(m_hint);
    // The stretch keeps copy, add and the hint at the left edge and pushes auto-refresh and
    // refresh to the right.
    m_bottomLayout->addStretch();
    m_bottomLayout->addWidget(m_autoRefresh);
    m_bottomLayout->addSpacing(18);
    m_bottomLayout->addWidget(m_refresh);
    m_bottomLayout->addSpacing(6);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_tree);
    m_layout->addWidget(m_bottom);
}

// Qt picks the connection type at each emission: a finder signal sent from another thread is
// queued to this widget's thread, so the slots can work on the tree items.
void QDevListWidget::createConnections()
{
    QDevFinder* finder = m_finder.get();
    check(connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QDevListWidget::OnTreeItemDoubleClicked));
    check(connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &QDevListWidget::OnTreeSelectesChanged));
    check(connect(m_autoRefresh, &QCheckBox::stateChanged, this, &QDevListWidget::OnCheckAutoScan));
    check(connect(m_refresh, &QPushButton::clicked, this, &QDevListWidget::OnBtnRefresh));
    check(connect(finder, &QDevFinder::SigNewNetWork, this, &QDevListWidget::OnNewNetWork));
    check(connect(finder, &QDevFinder::SigDeleteNetWork, this, &QDevListWidget::OnDeleteNetWork));
    check(connect(finder, &QDevFinder::SigUpdateNetWorkInfo, this, &QDevListWidget::OnUpdateNetWork));
    check(connect(finder, &QDevFinder::SigNewDevice, this, &QDevListWidget::OnNewCamera));
    check(connect(finder, &QDevFinder::SigDeleteDevice, this, &QDevListWidget::OnDeleteCamera));
    check(connect(finder, &QDevFinder::SigUpdateDeviceInfo, this, &QDevListWidget::OnUpdateCamera));
    check(connect(m_timer, &QTimer::timeout, this, &QDevListWidget::OnTimerDetect));
    check(connect(m_actConnect, &QAction::triggered, this, &QDevListWidget::OnActionConnect));
    check(connect(m_actGrabbing, &QAction::triggered, this, &QDevListWidget::OnActionGrabbing));
    check(connect(m_actMulticast, &QAction::triggered, this, &QDevListWidget::OnActionMulticast));
    check(connect(m_actAdd, &QAction::triggered, this, &QDevListWidget::OnActionAdd));
    check(connect(m_actCopy, &QAction::triggered, this, &QDevListWidget::OnActionCopy));
    check(connect(m_tree, &QWidget::customContextMenuRequested, this,
                  &QDevListWidget::OnDevListCunstomContextMenuRequested));
    check(connect(m_copy, &QPushButton::clicked, this, &QDevListWidget::OnActionCopy));
    check(connect(m_add, &QPushButton::clicked, this, &QDevListWidget::OnActionAdd));
    // Needed for the first pass only; OnEndEnumThread removes this connection when it runs.
    check(connect(finder, &QDevFinder::SigEndEnumThread, this, &QDevListWidget::OnEndEnumThread));
}

void QDevListWidget::retranslate()
{
    m_autoRefresh->setText(tr("Auto-Refresh"));
    m_refresh->setToolTip(tr("Refresh"));
    m_copy->setToolTip(tr("Copy Information"));
    m_add->setToolTip(tr("Add Remote Camera"));
}

void QDevListWidget::changeEvent(QEvent* event)
{
    // The pointer test covers a language change that arrives before createWidgets has made the
    // controls.
    if (event->type() == QEvent::LanguageChange && m_autoRefresh)
        retranslate();
    QWidget::changeEvent(event);
}

// ---- Enumeration -------------------------------------------------------------------------

void QDevListWidget::refresh()
{
    // The button, the timer, the constructor and ModifyIp all come through here, so each pass asks
    // for the same device types.
    if (!m_finder)
        return;
    m_finder->setEnumDeviceType(kEnumTypes);
    m_finder->Refresh();
}

void QDevListWidget::OnBtnRefresh() { refresh(); }
void QDevListWidget::OnTimerDetect() { refresh(); }

// The one place that starts or stops the timer: a checked box means a pass every 30000 ms, that is
// 30 seconds. The choice is saved at once. When the constructor or ReloadAutoScan sets the box,
// the value just read is written back unchanged.
void QDevListWidget::OnCheckAutoScan(int state)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return;
    if (state == Qt::Checked)
        m_timer->start(kAutoRefreshMs);
    else
        m_timer->stop();
    settings->SetAutoScanNewDev(state == Qt::Checked);
}

// Setting the box emits stateChanged only when its state really changes, so an unchanged setting
// does not restart the running timer.
void QDevListWidget::ReloadAutoScan()
{
    if (QLocalCfg* settings = QLocalCfg::GetInstance())
        m_autoRefresh->setChecked(settings->GetAutoScanNewDev());
}

void QDevListWidget::OnEndEnumThread()
{
    // Records that one pass is complete and then drops the connection, so the ends of later passes
    // do not come here.
    m_firstPassDone = true;
    disconnect(m_finder.get(), &QDevFinder::SigEndEnumThread, this, &QDevListWidget::OnEndEnumThread);
}

// ---- Adapters ------------------------------------------------------------------------------

void QDevListWidget::OnNewNetWork(QVariant dataVar)
{
    if (!m_gigeRoot)
        return;
    auto* item = new QTreeWidgetItem(m_gigeRoot);
    item->setExpanded(true);
    const StructNetWork adapter = dataVar.value<StructNetWork>();
    {
        // The block limits the lock to the append. FindParentItem needs both this record and the
        // node's index to match a camera to the adapter.
        QMutexLocker lock(&m_adapterLock);
        m_adapters.append(adapter);
    }
    item->setText(0, adapter.name);
    item->setData(0, kDeviceTreeDataRole, deviceTreeNodeData(NodeNetWork, int(adapter.index)));
    item->setToolTip(0, DeviceTexts::adapterToolTip(adapter));
}

void QDevListWidget::OnDeleteNetWork(QVariant dataVar)
{
    // The record goes first. From then on FindParentItem cannot match this adapter any more, even
    // while its node is still in the tree.
    const StructNetWork adapter = dataVar.value<StructNetWork>();
    RemoveNetWorkInfo(adapter.index);
    if (!m_tree)
        return;
    if (QTreeWidgetItem* item = FindNetWorkItem(adapter.index)) {
        // The ids are collected before the first signal is sent, because a receiver may remove
        // camera nodes and would change the children during the walk.
        QVector<int> open;
        for (int i = 0; i < item->childCount(); ++i) {
            const int id = nodeData(item->child(i)).height();
            if (registryTaskState(id) > 0)
                open.append(id);
        }
        for (int id : open)
            emit SigCameraOffline(id);
    }
    // The shell's handling runs pending events (and may show the saved recording's box): the
    // tree may have changed meanwhile.
    if (QTreeWidgetItem* item = FindNetWorkItem(adapter.index)) {
        // The selection moves to the GigE root before the node is deleted, so the current item
        // does not point to a node that is about to go.
        if (m_tree->currentItem() == item)
            m_tree->setCurrentItem(m_gigeRoot);
        m_tree->removeItemWidget(item, 0);
        // Runs from the last child to the first because DeleteCameraItem removes the node. With
        // three children the order is 2, 1, 0; counting upwards would skip the one that moves into
        // the freed place.
        for (int i = item->childCount() - 1; i >= 0; --i)
            DeleteCameraItem(item->child(i));
        delete item;
    }
    EVLOG_AT(3, "ZEL", "QDevListWidget::OnDeleteNetWork", "%s", adapter.name.toLocal8Bit().constData());
}

void QDevListWidget::OnUpdateNetWork(QVariant dataVar)
{
    // Replaces the stored record first and then renews the node's text, data and tool tip from it.
    // An index without a node changes nothing in the tree.
    const StructNetWork adapter = dataVar.value<StructNetWork>();
    UpdateNetWorkInfo(adapter);
    if (QTreeWidgetItem* item = FindNetWorkItem(adapter.index)) {
        item->setText(0, adapter.name);
        item->setData(0, kDeviceTreeDataRole, deviceTreeNodeData(NodeNetWork, int(adapter.index)));
        item->setToolTip(0, DeviceTexts::adapterToolTip(adapter));
    }
}

// ---- Cameras ---------------------------------------------------------------------------------

void QDevListWidget::OnNewCamera(QVariant dataVar)
{
    const StructDeviceInfo record = dataVar.value<StructDeviceInfo>();
    // Two tests against duplicates: the finder's identity of the camera among the stored records,
    // and the id among the nodes. Either match ends the call.
    if (IsKnownDevice(record) || FindCameraItem(record.deviceId))
        return;
    QTreeWidgetItem* parent = FindParentItem(record);
    if (record.transportLayer == TransportGigE)
        OnNewGigeCamera(record, parent);
    else if (record.transportLayer == TransportUSB3)
        OnNewU3VCamera(record, parent);
    // The record is stored even when no node was made, as for a transport layer without a root, so
    // a later report of the device counts as known.
    appendDeviceInfo(record);
}

void QDevListWidget::OnNewGigeCamera(StructDeviceInfo stDevice, QTreeWidgetItem* pParentItem)
{
    if (!pParentItem)
        return;
    auto* item = new QTreeWidgetItem(pParentItem);
    // The flag true marks a newly found camera and selects how the text fields are decoded;
    // updates pass false.
    const QString name = DeviceTexts::gigeNodeText(stDevice, true);
    item->setText(0, name);
    item->setData(0, kDeviceTreeDataRole, deviceTreeNodeData(NodeGigECamera, stDevice.deviceId));
    item->setToolTip(0, DeviceTexts::gigeToolTip(stDevice, name));
    SetStateIcon(item, stDevice.deviceState);
    EVLOG_AT(3, "ZEL", "QDevListWidget::OnNewGigeCamera", "CameraName:%s   To   CameraID:%d",
             name.toLocal8Bit().constData(), stDevice.deviceId);
    // A new node starts with a default multicast setting, replacing an entry still left under the
    // same id.
    m_multicast[stDevice.deviceId] = MulticastInfo();
}

void QDevListWidget::OnNewU3VCamera(StructDeviceInfo stDevice, QTreeWidgetItem* pParentItem)
{
    if (!pParentItem)
        return;
    auto* item = new QTreeWidgetItem(pParentItem);
    // The same call serves updates as well; USB names have no special decoding for new nodes.
    const QString name = DeviceTexts::usbNodeText(stDevice);
    item->setText(0, name);
    item->setData(0, kDeviceTreeDataRole, deviceTreeNodeData(NodeUSB3Camera, stDevice.deviceId));
    item->setToolTip(0, DeviceTexts::usbToolTip(stDevice, name));
    SetStateIcon(item, stDevice.deviceState);
    EVLOG_AT(3, "ZEL", "QDevListWidget::OnNewU3VCamera", "CameraName:%s   To   CameraID:%d",
             name.toLocal8Bit().constData(), stDevice.deviceId);
}

void QDevListWidget::OnUpdateCamera(QVariant dataVar)
{
    const StructDeviceInfo record = dataVar.value<StructDeviceInfo>();
    // An update for a camera that is not stored, such as one whose node was just deleted, is
    // handled as a new one.
    if (!IsKnownDevice(record)) {
        OnNewCamera(dataVar);
        return;
    }
    // Stored before the node is updated, because DeleteUnNormalGigECamera reads the record back to
    // find the camera's present adapter.
    UpdateDeviceInfo(record);
    if (!m_gigeRoot || !m_usbRoot || !FindCameraItem(record.deviceId))
        return;
    if (record.transportLayer == TransportGigE)
        OnUpdaterGigeCamera(record);
    else if (record.transportLayer == TransportUSB3)
        OnUpdaterUSBCamera(record);
    emit SigUpdatePreTitle(record.deviceId);
}

// Name and tool tip are renewed in any case. What follows depends on the registry: an open camera
// gets only its new name, while one that is not open may also get a new icon, new camera data and
// a place under another adapter.
void QDevListWidget::OnUpdaterGigeCamera(StructDeviceInfo stDevice)
{
    QTreeWidgetItem* item = FindCameraItem(stDevice.deviceId);
    if (!m_gigeRoot || !m_usbRoot || !item)
        return;
    const QString name = DeviceTexts::gigeNodeText(stDevice, false);
    item->setText(0, name);
    item->setData(0, kDeviceTreeDataRole, deviceTreeNodeData(NodeGigECamera, stDevice.deviceId));
    item->setToolTip(0, DeviceTexts::gigeToolTip(stDevice, name));

    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return;
    QCameraBasicTask* entry = registry->GetCamera(stDevice.deviceId);
    if (entry && registryTaskState(stDevice.deviceId) > 0) {
        entry->SetCameraName(name);  // an open camera keeps its icon
        return;
    }
    // A camera this client closed a moment ago may still be reported as in use by the
    // connection it just dropped; that report must not paint it busy. Any other state
    // (a forced address that made it reachable, for one) is real and shown.
    if (stDevice.deviceState == quint32(DeviceState::CameraInUse) && registry->IsRecentlyRemoved(stDevice.deviceId))
        return;
    SetStateIcon(item, stDevice.deviceState);
    if (entry)
        entry->UpdateDeviceInfo(stDevice.cameraInfo);
    // Has to be the last step, because it may delete the item used above. Open cameras have
    // returned before this point, so they are not moved while in use.
    DeleteUnNormalGigECamera(stDevice.deviceId);
}

// Follows the GigE update without the adapter check, since all USB3 cameras share one root and
// have no other parent to move to.
void QDevListWidget::OnUpdaterUSBCamera(StructDeviceInfo stDevice)
{
    QTreeWidgetItem* item = FindCameraItem(stDevice.deviceId);
    if (!m_gigeRoot || !m_usbRoot || !item)
        return;
    const QString name = DeviceTexts::usbNodeText(stDevice);
    item->setText(0, name);
    item->setData(0, kDeviceTreeDataRole, deviceTreeNodeData(NodeUSB3Camera, stDevice.deviceId));
    item->setToolTip(0, DeviceTexts::usbToolTip(stDevice, name));

    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return;
    QCameraBasicTask* entry = registry->GetCamera(stDevice.deviceId);
    if (entry && registryTaskState(stDevice.deviceId) > 0) {
        entry->SetCameraName(name);
    } else {
        SetStateIcon(item, stDevice.deviceState);
        if (entry)
            entry->UpdateDeviceInfo(stDevice.cameraInfo);
    }
    EVLOG_AT(3, "ZEL", "QDevListWidget::OnUpdaterUSBCamera", "CameraName:%s   To   CameraID:%d",
             name.toLocal8Bit().constData(), stDevice.deviceId);
}

void QDevListWidget::DeleteUnNormalGigECamera(long lDevID)
{
    QTreeWidgetItem* item = FindCameraItem(lDevID);
    if (!item || !item->parent())
        return;
    StructDeviceInfo record;
    if (!GetDeviceInfo(int(lDevID), record))
        return;
    // A camera now seen through another adapter leaves; the finder reports it anew.
    QTreeWidgetItem* wanted = FindParentItem(record);
    // Compares kind and index of the two parents. A camera below adapter 3 whose record now
    // carries the MAC of adapter 5 differs in the index and is deleted; one below the GigE root
    // with no matching adapter compares equal and stays.
    if (wanted && nodeData(wanted) != nodeData(item->parent()))
        DeleteCameraItem(item);
}

void QDevListWidget::OnDeleteCamera(QVariant dataVar)
{
    // A copy of its own, so the name can still be logged after the node and the stored record are
    // gone.
    const StructDeviceInfo record = dataVar.value<StructDeviceInfo>();
    if (!QCameraTaskList::GetInstance())
        return;
    if (registryTaskState(record.deviceId) > 0)
        return;  // an open camera keeps its node and record
    if (!m_tree)
        return;
    // A null result, for a camera without a node, is ignored by DeleteCameraItem.
    DeleteCameraItem(FindCameraItem(record.deviceId));
    // The name as the camera keeps it (bytes of the camera code page), written to the log as
    // its text: the log is UTF-8.
    const CameraInfoView view(record.cameraInfo);
    if (record.transportLayer == TransportGigE) {
        EVLOG_AT(3, "ZEL", "QDevListWidget::OnDeleteCamera", "CameraName:%s   To   CameraID:%d",
                 view.gigeUserName(cameracodepage::kName).toLocal8Bit().constData(), record.deviceId);
        m_multicast.remove(record.deviceId);
    } else if (record.transportLayer == TransportUSB3) {
        EVLOG_AT(3, "ZEL", "QDevListWidget::OnDeleteCamera", "CameraName:%s   To   CameraID:%d",
                 view.usbUserName(cameracodepage::kName).toLocal8Bit().constData(), record.deviceId);
    }
}

// Removes a camera everywhere: node, record, finder, its widgets in the other parts, and its
// connection. The multicast entry is left to the caller. After the call the item pointer is
// invalid.
void QDevListWidget::DeleteCameraItem(QTreeWidgetItem* item)
{
    if (!item || !m_tree)
        return;
    // Changing the current item also tells the listeners about the new selection, while the
    // camera's node still exists.
    if (m_tree->currentItem() == item)
        m_tree->setCurrentItem(m_gigeRoot);
    // Read before the delete; the steps after it work with the id alone.
    const int id = nodeData(item).height();
    m_tree->removeItemWidget(item, 0);
    delete item;
    RemoveDeviceInfo(id);
    if (!m_finder)
        return;
    // The finder has to drop the camera too, or it would go on treating it as known and not report
    // it as new when it is seen again.
    m_finder->deleteDevice(id);
    COMMONINTERFACE::removeRenderWidget(id);
    COMMONINTERFACE::removeFeatureTreeWidget(id);
    if (QCameraTaskList* registry = QCameraTaskList::GetInstance()) {
        if (QCameraBasicTask* entry = registry->GetCamera(id))
            entry->_DisConnectCamera();
    }
}

// ---- Selection -----------------------------------------------------------------------------

void QDevListWidget::OnTreeItemDoubleClicked(QTreeWidgetItem* item, int column)
{
    const QSize node = nodeData(item);
    // Roots and adapters do nothing on a double-click, and neither does a camera node with a
    // negative id.
    if (isCameraNodeKind(node.width()) && node.height() >= 0)
        emit SigOnOpenCamera(node.height());
}

bool QDevListWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The keyboard user's double-click: without it a camera can be opened only through the
    // context menu's key.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QTreeWidgetItem* item = m_tree->currentItem();
        // The key is taken only when a camera is current; returning true then keeps it from the
        // tree. On a root or an adapter the key passes on to the tree.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && item && isCameraNodeKind(nodeData(item).width())) {
            OnTreeItemDoubleClicked(item, 0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QDevListWidget::OnTreeSelectesChanged()
{
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    const QSize node = nodeData(item);
    int kind = node.width();
    // Only a camera node gives an id; for a root or an adapter it is -1, so a root's 0 or an
    // adapter's index is not taken for a camera.
    const int id = isCameraNodeKind(kind) ? node.height() : -1;
    // This widget is a listener too, so the notice below comes back to its own OnNotify. The flag
    // lets that call set the buttons but stops it from choosing the current item again.
    m_ownNotice = true;
    // Set before the notice because listeners, OnNotify among them, read the id from there. The
    // notice itself carries only a pointer to the local kind, valid until the call returns.
    COMMONINTERFACE::setCurrentCameraID(id);
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SELECTION_CHANGED, &kind);
    m_ownNotice = false;
}

void QDevListWidget::OnNotify(int event, void* data)
{
    if (event != LISTEN_SELECTION_CHANGED || !data)
        return;
    const int kind = *static_cast<const int*>(data);
    const int currentId = COMMONINTERFACE::getCurrentCameraID();
    bool copyOn = false;
    bool addOn = false;
    // Kinds 0 and 1 and the cameras allow copying only; an adapter also allows adding a camera
    // behind it. Any other kind turns both buttons off.
    if (kind == 0 || kind == 1 || isCameraNodeKind(kind)) {
        copyOn = true;
    } else if (kind == NodeNetWork) {
        copyOn = true;
        addOn = true;
    }
    m_copy->setEnabled(copyOn);
    m_add->setEnabled(addOn);
    if (m_ownNotice || !m_tree)
        return;

    // The fallback when the notice names no camera or one without a node: the selection then goes
    // to the GigE root.
    QTreeWidgetItem* pick = m_gigeRoot;
    if (isCameraNodeKind(kind)) {
        if (QTreeWidgetItem* camera = FindCameraItem(currentId))
            pick = camera;
    }
    // Follow another part's selection without posting it back.
    disconnect(m_tree, &QTreeWidget::itemSelectionChanged, this, &QDevListWidget::OnTreeSelectesChanged);
    m_tree->setCurrentItem(pick);
    // Restores the connection taken away two steps above; without it, later clicks in the tree
    // would not reach the other parts.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &QDevListWidget::OnTreeSelectesChanged);
}

QTreeWidgetItem* QDevListWidget::currentItem() const
{
    return m_tree ? m_tree->currentItem() : nullptr;
}

QSize QDevListWidget::currentNodeData() const
{
    return nodeData(currentItem());
}

// ---- Lookups ---------------------------------------------------------------------------------

QTreeWidgetItem* QDevListWidget::FindCameraItem(long id) const
{
    if (!m_tree)
        return nullptr;
    // Walks every level, since cameras hang at different depths. The kind is tested along with the
    // number because roots and adapters have numbers too: camera id 0 would otherwise match the
    // GigE root, which comes first.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QSize node = nodeData(*it);
        if (isCameraNodeKind(node.width()) && node.height() == id)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem* QDevListWidget::FindNetWorkItem(quint32 index) const
{
    if (!m_tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QSize node = nodeData(*it);
        // The index was stored as an int and is cast back for the comparison, so values above the
        // int range match as well: 4294967295 is kept as -1 and becomes 4294967295 again.
        if (node.width() == NodeNetWork && quint32(node.height()) == index)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem* QDevListWidget::FindParentItem(const StructDeviceInfo& record) const
{
    if (!m_tree)
        return nullptr;
    if (record.transportLayer == TransportUSB3)
        return m_usbRoot;
    if (record.transportLayer != TransportGigE)
        return nullptr;  // 2 and 8 have no root
    // Looks for the first adapter node whose record has the MAC the camera was seen through. The
    // node holds only the index, so the MAC comes from the adapter list.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QSize node = nodeData(*it);
        if (node.width() != NodeNetWork)
            continue;
        StructNetWork adapter;
        if (GetNetWorkInfo(quint32(node.height()), adapter) && adapter.mac == record.netInfo.adapterMac)
            return *it;
    }
    // No adapter matches, for example because it was removed or not reported yet; the camera then
    // goes directly below the root.
    return m_gigeRoot;
}

// Copies the record under the lock and leaves out untouched when the index is unknown.
bool QDevListWidget::GetNetWorkInfo(quint32 index, StructNetWork& out) const
{
    QMutexLocker lock(&m_adapterLock);
    for (const StructNetWork& adapter : m_adapters) {
        if (adapter.index == index) {
            out = adapter;
            return true;
        }
    }
    return false;
}

bool QDevListWidget::IsKnownDevice(const StructDeviceInfo& record) const
{
    // The device finder's own identity of a camera: GigE by MAC and host adapter, USB3 by
    // serial number or, for a camera that reports none, by its GUID.
    const QByteArray key = devfinder::deviceKey(record);
    // A record without an identity counts as unknown. OnUpdateCamera then passes it to
    // OnNewCamera, where the test by id still prevents a second node.
    if (key.isEmpty())
        return false;
    QMutexLocker lock(&m_deviceLock);
    for (const StructDeviceInfo& known : m_devices) {
        if (devfinder::deviceKey(known) == key)
            return true;
    }
    return false;
}

// Does not look for duplicates; OnNewCamera does that before it calls this.
void QDevListWidget::appendDeviceInfo(const StructDeviceInfo& record)
{
    QMutexLocker lock(&m_deviceLock);
    m_devices.append(record);
}

// Replaces the whole record with the same id. An unknown id changes nothing and adds nothing.
void QDevListWidget::UpdateDeviceInfo(const StructDeviceInfo& record)
{
    QMutexLocker lock(&m_deviceLock);
    for (StructDeviceInfo& known : m_devices) {
        if (known.deviceId == record.deviceId)
            known = record;
    }
}

// Matches by index, so a changed name or MAC is taken over; an unknown index is not added.
void QDevListWidget::UpdateNetWorkInfo(const StructNetWork& adapter)
{
    QMutexLocker lock(&m_adapterLock);
    for (StructNetWork& known : m_adapters) {
        if (known.index == adapter.index)
            known = adapter;
    }
}

void QDevListWidget::RemoveDeviceInfo(long id)
{
    QMutexLocker lock(&m_deviceLock);
    // Stops at the first match. The return directly after the removal means the shifted positions
    // are not used.
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].deviceId == id) {
            m_devices.remove(i);
            return;
        }
    }
}

void QDevListWidget::RemoveNetWorkInfo(quint32 index)
{
    QMutexLocker lock(&m_adapterLock);
    // Counts down so that a removal does not move entries still to be checked: after removing
    // position 2 of 4, the next one looked at is 1, which has not moved.
    for (int i = m_adapters.size() - 1; i >= 0; --i) {
        if (m_adapters[i].index == index)
            m_adapters.remove(i);
    }
}

void QDevListWidget::setIconPath(QTreeWidgetItem* item, const QString& path)
{
    item->setIcon(0, QIcon(path));
    // The path is stored next to the icon because a QIcon does not give back the file it was made
    // from.
    item->setData(0, kDeviceTreeIconRole, path);
}

void QDevListWidget::SetStateIcon(QTreeWidgetItem* item, quint32 state)
{
    // A state without a picture gives an empty path and leaves the present icon in place. The null
    // test has to come before setIconPath, which uses the item unchecked.
    const QString path = deviceStateIconPath(state);
    if (!item || path.isEmpty())
        return;
    setIconPath(item, path);
}
