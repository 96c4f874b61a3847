#include "QZelCentralWindow.h"

#include "ActionId.h"
#include "COMMONINTERFACE.h"
#include "Evlog.h"
#include "JUXCustomDockTitleBar.h"
#include "JUXCustomDockWidget.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QClassifiedFeaturesWidget.h"
#include "QDevListToolBar.h"
#include "QDevListWidget.h"
#include "QEmbededdedImgInfoWidget.h"
#include "QFeaturesWidget.h"
#include "QLocalCfg.h"
#include "QMessageLogMngWidget.h"
#include "QRenderWidget.h"
#include "QZelToolBar.h"
#include "WindowRemoval.h"
#include "ZELCollectionWidget.h"
#include "ZELCrossLine.h"
#include "ZELCrossHelperWidget.h"
#include "ZELDragTreeWidget.h"
#include "ZELInterface.h"
#include "ZELMultiRenderWidget.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <QTranslator>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>


namespace {
constexpr int kKindGigECamera = 5;
constexpr int kKindUsbCamera = 6;

// Dock mask bits.
constexpr int kMaskFeatures = 1;
constexpr int kMaskLog = 2 | 4;
constexpr int kMaskEmbedded = 8;
constexpr int kMaskStatus = 16;

// The docks, in the window's dock order: the name the stored layout knows each by, its title
// (in the window's translation context), the mask bits that open it (none: always open), where
// it may be docked and where it is first added.
struct DockEntry {
    const char* objectName;
    const char* title;
    int mask;
    Qt::DockWidgetAreas allowed;
    Qt::DockWidgetArea start;
};
const DockEntry kDocks[] = {
    {"Device", QT_TRANSLATE_NOOP("QZelCentralWindow", "Device"), 0, Qt::LeftDockWidgetArea, Qt::LeftDockWidgetArea},
    {"Features", QT_TRANSLATE_NOOP("QZelCentralWindow", "Features"), kMaskFeatures, Qt::LeftDockWidgetArea,
     Qt::LeftDockWidgetArea},
    {"Log", QT_TRANSLATE_NOOP("QZelCentralWindow", "Log"), kMaskLog, Qt::LeftDockWidgetArea, Qt::LeftDockWidgetArea},
    {"EmbeddedInformation", QT_TRANSLATE_NOOP("QZelCentralWindow", "Embedded Information"), kMaskEmbedded,
     Qt::RightDockWidgetArea, Qt::RightDockWidgetArea},
    // Added on the right, then put behind the device dock's tab.
    {"Status", QT_TRANSLATE_NOOP("QZelCentralWindow", "Status"), kMaskStatus, Qt::LeftDockWidgetArea,
     Qt::RightDockWidgetArea},
};

QString dockTitle(int index)
{
    return QZelCentralWindow::tr(kDocks[index].title);
}

const char* const kSettingsOrganisation = "DORV";
const char* const kSettingsApplication = "DORV_CAPTURE";
const char* const kTranslationFiles[3] = {"DORV_zh_CN.qm", "qt_zh_CN.qm", "CtlKit_zh_CN.qm"};

QString& translationFolder()
{
    static QString folder;
    return folder;
}

bool isCameraKind(int kind) { return kind == kKindGigECamera || kind == kKindUsbCamera; }

// The stored key of the user's choice for a dock: "deviceClosed", "embeddedInformationClosed", ...
QString closedKey(const QDockWidget* dock)
{
    QString name = dock->objectName();
    if (!name.isEmpty())
        name[0] = name[0].toLower();
    return name + QStringLiteral("Closed");
}

// Whether the dock is the one its tab group shows (a dock without tabs is). The window's tab
// bars name each tab's dock in its data.
bool inFrontOfItsTabs(QMainWindow* window, QDockWidget* dock)
{
    if (window->tabifiedDockWidgets(dock).isEmpty())
        return true;
    for (const QTabBar* bar : window->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int current = bar->currentIndex();
        if (current >= 0 && bar->tabData(current).value<quintptr>() == quintptr(dock))
            return true;
    }
    return false;
}

QFeaturesWidget* existingPanel(int cameraId)
{
    if (!COMMONINTERFACE::hasFeatureTreeWidget(cameraId))
        return nullptr;
    return qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(cameraId));
}

QCameraTask* taskOf(int cameraId)
{
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    QCameraBasicTask* entry = list ? list->GetCamera(cameraId) : nullptr;
    return entry ? entry->GetCameraTask() : nullptr;
}
}  // namespace

QZelCentralWindow::QZelCentralWindow(QWidget* parent)
    : QMainWindow(parent)
{
    for (QTranslator*& t : m_translators)
        t = new QTranslator;
    COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this);
    COMMONINTERFACE::loadFavoritesXml();
}

QZelCentralWindow::~QZelCentralWindow()
{
    // Children die after this body; none of their signals may reach this half-destroyed window.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    Release();
    // The full-screen frame hands the tool bar back without a parent; take it down here.
    delete m_toolBar;
    m_toolBar = nullptr;
    for (QTranslator*& t : m_translators) {
        QCoreApplication::removeTranslator(t);
        delete t;
        t = nullptr;
    }
}

// ---- Construction ----------------------------------------------------------------------------

bool QZelCentralWindow::Init()
{
    if (!LoadTranslators())
        return false;
    if (!InitUI() || !InitConnect()) {
        Release();
        return false;
    }
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (cfg && !cfg->GetFirstStartClient())
        RestoreWindowSettings();
    // A dock without a stored choice (a first start, settings of an older client): as the
    // start shows it, from the stored mask and layout. The window is not shown yet: a dock
    // to be shown with it is one not hidden.
    for (JUXCustomDockWidget* dock : m_docks) {
        if (!m_dockClosed.contains(dock->objectName()))
            m_dockClosed.insert(dock->objectName(), dock->isHidden());
    }
    ApplyUserDockChoices();
    SetObjectNames();
    m_initDone = true;
    return true;
}

void QZelCentralWindow::SetTranslationFolder(const QString& folder)
{
    translationFolder() = folder;
}

bool QZelCentralWindow::LoadTranslators()
{
    if (ZELInterface::language() == QLatin1String("En")) {
        for (QTranslator* t : m_translators)
            QCoreApplication::removeTranslator(t);
        return true;
    }
    // A missing file leaves that part untranslated; the client still starts.
    const QString folder =
        translationFolder().isEmpty() ? QCoreApplication::applicationDirPath() : translationFolder();
    for (int i = 0; i < 3; ++i) {
        const QString file = folder + QLatin1Char('/') + QLatin1String(kTranslationFiles[i]);
        if (m_translators[i] && m_translators[i]->load(file)) {
            QCoreApplication::installTranslator(m_translators[i]);
        } else {
            EVLOG_AT(EVLOG_ERROR, "ZEL", "QZelCentralWindow::LoadTranslators", "cannot load translation %s",
                     qUtf8Printable(file));
        }
    }
    return true;
}

bool QZelCentralWindow::AddDocks(QWidget* sharedPanel)
{
    static_assert(std::size(kDocks) == DockCount, "one table entry per dock");
    QWidget* const contents[DockCount] = {m_devList, sharedPanel, m_messageLog, m_embeddedInfo, m_collection};
    for (int i = 0; i < DockCount; ++i) {
        const DockEntry& entry = kDocks[i];
        auto* dock = new (std::nothrow) JUXCustomDockWidget;
        if (!dock)
            return false;
        JUXCustomDockTitleBar* title = nullptr;
        if (i != DockDevice) {
            title = new (std::nothrow) JUXCustomDockTitleBar(dockTitle(i));
            if (!title) {
                delete dock;
                return false;
            }
        }
        m_docks[i] = dock;
        m_dockTitles[i] = title;
        // Its close button, or the window manager's for a floating dock, closes it by the
        // user's hand; a floating one is kept above this window as it shows (eventFilter).
        dock->installEventFilter(this);
        dock->setObjectName(QLatin1String(entry.objectName));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        dock->setAllowedAreas(entry.allowed);
        dock->setWidget(contents[i]);
        dock->setWindowTitle(dockTitle(i));
        if (i == DockDevice) {
            m_devListToolBar->setFixedHeight(34);
            dock->setTitleBarWidget(m_devListToolBar);
            dock->setMinimumWidth(300);
        } else {
            if (i == DockFeatures)
                title->SetDrawHeightMinus(true);
            dock->setTitleBarWidget(title);
        }
        if (i == DockFeatures) {
            dock->setMinimumWidth(300);
            dock->resize(300, 100);
        }
        addDockWidget(entry.start, dock);
    }
    return true;
}

bool QZelCentralWindow::InitUI()
{
    try {
        m_toolBar = new QZelToolBar(this);
        m_toolBar->hide();
        m_devList = new QDevListWidget;
        m_devListToolBar = new QDevListToolBar;
        m_messageLog = new QMessageLogMngWidget(nullptr);
        m_renderGrid = new ZELMultiRenderWidget(this);
        m_collection = new ZELCollectionWidget;
        m_embeddedInfo = new QEmbededdedImgInfoWidget;
    } catch (const std::bad_alloc&) {
        EVLOG_AT(EVLOG_ERROR, "ZEL", "QZelCentralWindow::InitUI", "a child of the window cannot be built");
        return false;
    }
    if (!AddDocks(COMMONINTERFACE::getFeatureTreeWidget(-1)))
        return false;
    m_loadingDialog = new (std::nothrow) JUXCustomLoadingDialog(this);
    m_stopTimer = new (std::nothrow) QTimer;
    if (!m_loadingDialog || !m_stopTimer)
        return false;

    m_horCrossLine = new (std::nothrow) ZELCrossLine(m_renderGrid);
    m_verCrossLine = new (std::nothrow) ZELCrossLine(m_renderGrid);
    if (!m_horCrossLine || !m_verCrossLine)
        return false;
    m_horCrossLine->hide();
    m_verCrossLine->hide();
    m_crossHelper = new (std::nothrow) ZELCrossHelperWidget(m_renderGrid);
    if (!m_crossHelper)
        return false;
    m_crossHelper->hide();

    auto* sharedCell = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(-1));
    if (!sharedCell)
        return false;
    m_renderGrid->addRenderWidget(0, 0, sharedCell);
    m_currentRenderWidget = sharedCell;
    m_renderGrid->installEventFilter(this);

    COMMONINTERFACE::setCollectionWidget(m_collection);

    resizeDocks({m_docks[DockDevice], m_docks[DockFeatures]}, {1, 1}, Qt::Vertical);
    tabifyDockWidget(m_docks[DockDevice], m_docks[DockStatus]);
    tabifyDockWidget(m_docks[DockStatus], m_docks[DockLog]);
    m_docks[DockDevice]->raise();
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    LoadTabBarStyle();

    auto* central = new (std::nothrow) QWidget(this);
    auto* layout = central ? new (std::nothrow) QHBoxLayout(central) : nullptr;
    if (!layout)
        return false;
    layout->setContentsMargins(0, 0, 0, 0);
    m_renderGrid->setMinimumSize(50, 50);
    layout->addWidget(m_renderGrid);
    setCentralWidget(central);

    ApplyViewSettings();
    return true;
}

void QZelCentralWindow::LoadTabBarStyle()
{
    QFile file(QStringLiteral(":CtlKit/QSS/CustomTabBar.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

// ---- The docks the user closed -----------------------------------------------------------------

bool QZelCentralWindow::DockChangeIsUsers() const
{
    const QGuiApplication* app = qGuiApp;
    return m_initDone && !m_releasing && !m_closing && !m_reshowingDocks && isVisible() &&
           !(app && app->isSavingSession());
}

void QZelCentralWindow::SetDockChoice(QDockWidget* dock, bool closed)
{
    // The stored mask changes with a choice only (its Log has two bits that start apart).
    const auto known = m_dockClosed.constFind(dock->objectName());
    if (known != m_dockClosed.constEnd() && *known == closed)
        return;
    m_dockClosed.insert(dock->objectName(), closed);
    m_dockMask = DockMaskFromChoices();
    if (QLocalCfg* cfg = QLocalCfg::GetInstance())
        cfg->SetViewShowFlage(m_dockMask);
}

void QZelCentralWindow::ApplyUserDockChoices()
{
    for (JUXCustomDockWidget* dock : m_docks) {
        const auto choice = m_dockClosed.constFind(dock->objectName());
        if (choice == m_dockClosed.constEnd())
            continue;
        if (*choice && !dock->isHidden())
            dock->hide();
        else if (!*choice && dock->isHidden())
            dock->show();
    }
}

int QZelCentralWindow::DockMaskFromChoices() const
{
    const auto open = [this](const QDockWidget* dock) { return !m_dockClosed.value(dock->objectName(), true); };
    int mask = 0;
    for (int i = 0; i < DockCount; ++i) {
        if (open(m_docks[i]))
            mask |= kDocks[i].mask;
    }
    return mask;
}

void QZelCentralWindow::ApplyViewSettings()
{
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (!cfg)
        return;
    const int mask = cfg->GetViewShowFlage();
    for (int i = 0; i < DockCount; ++i) {
        // Each of a dock's bits must be set for it to open.
        if ((mask & kDocks[i].mask) != kDocks[i].mask)
            m_docks[i]->hide();
    }
    m_dockMask = mask;

    const int division = cfg->GetFrameShowFlage();
    COMMONINTERFACE::setRenderLayout(division);
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_RENDER_LAYOUT_CHANGED, nullptr);
    if (division == 0 && m_currentRenderWidget)
        m_renderGrid->addRenderWidget(0, 0, m_currentRenderWidget);
}

bool QZelCentralWindow::InitConnect()
{
    const struct {
        QObject* sender;
        const char* signal;
        QObject* receiver;
        const char* slot;
    } wiring[] = {
        {m_toolBar, SIGNAL(SigToolBarBtnClicked(int)), this, SLOT(OnToolBarBtnClicked(int))},
        {m_devList, SIGNAL(SigOnOpenCamera(long)), this, SLOT(OnOpenCamera(long))},
        {m_devList, SIGNAL(SigOnCloseCamera(long)), this, SLOT(OnCloseCamera(long))},
        {m_devList, SIGNAL(SigOnStartGrabbing(long)), this, SLOT(OnStartGrabbing(long))},
        {m_devList, SIGNAL(SigOnStopGrabbing(long)), this, SLOT(OnStopGrabbing(long))},
        {this, SIGNAL(SigCameraDisconnect(long)), this, SLOT(OnCameraDisconnect(long))},
        {m_devList, SIGNAL(SigCameraOffline(long)), this, SLOT(OnCameraDisconnect(long))},
        {this, SIGNAL(SigShowMsg(QString, QString, QPixmap*)), this, SLOT(OnSigShowMsg(QString, QString, QPixmap*))},
        {this, SIGNAL(SigAdjustShowMsg(QString, QString)), this, SLOT(OnSigShowAdjustMsg(QString, QString))},
        {this, SIGNAL(SigShowSaveMsg(QString, QString)), this, SLOT(OnSigShowSaveMsg(QString, QString))},
        {m_stopTimer, SIGNAL(timeout()), this, SLOT(OnSingleStopRander())},
        {this, SIGNAL(SigStopRecording(long, bool, bool)), this, SLOT(OnSigStopRecording(long, bool, bool))},
        {m_renderGrid, SIGNAL(SigStartOrPauseRender(long)), this, SLOT(OnMultiRenderContinousShot(long))},
        {m_crossHelper, SIGNAL(SigCrossParameterChange()), this, SLOT(OnSetCrossLineStyle())},
        {m_devList, SIGNAL(SigUpdatePreTitle(long)), this, SLOT(OnUpdatePreTitle(long))},
        {this, SIGNAL(SigLoadingDlgShow(bool, QString)), this, SLOT(OnLoadingDlgShow(bool, QString))},
        {m_devList->GetDeviceTree(), SIGNAL(SigEndDrag()), m_renderGrid, SLOT(on_endDrag())},
        {m_devListToolBar, SIGNAL(SigToolBarBtnClicked(int)), this, SLOT(OnToolBarBtnClicked(int))},
    };
    for (const auto& w : wiring) {
        if (!w.sender || !connect(w.sender, w.signal, w.receiver, w.slot)) {
            EVLOG_AT(EVLOG_ERROR, "ZEL", "QZelCentralWindow::InitConnect", "connection failed: %s", w.signal + 1);
            return false;
        }
    }
    // The stored dock mask follows the user's choices made here and in eventFilter, not the
    // docks' visibility: a dock is also hidden behind another's tab, with the window at exit
    // and by the desktop session's end.
    for (JUXCustomDockWidget* dock : m_docks) {
        QAction* toggle = dock->toggleViewAction();
        // The dock's entry of the View menu: the user opens or closes it.
        connect(toggle, &QAction::triggered, this, [this, dock](bool open) {
            if (m_initDone && !m_releasing)
                SetDockChoice(dock, !open);
        });
        // However a dock comes to be shown, it is open (the early docks' second showing
        // changes nothing).
        connect(toggle, &QAction::toggled, this, [this, dock](bool open) {
            if (open && m_initDone && !m_releasing && !m_reshowingDocks)
                SetDockChoice(dock, false);
        });
    }
    return true;
}

void QZelCentralWindow::ConnectCameraSignals(int cameraId, bool connect)
{
    auto* cell = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(cameraId));
    QFeaturesWidget* panel = existingPanel(cameraId);
    if (connect) {
        const auto unique = Qt::UniqueConnection;
        if (cell) {
            QObject::connect(cell, &QRenderWidget::SigLostPacketSerious, this, &QZelCentralWindow::OnLossPacketSerious,
                             unique);
            QObject::connect(this, &QZelCentralWindow::SigDisplayModeChanged, cell, &QRenderWidget::OnDispalyModeChanged,
                             unique);
        }
        if (panel) {
            if (m_embeddedInfo)
                QObject::connect(panel, &QFeaturesWidget::SigCompressionModeChanged, m_embeddedInfo,
                                 &QEmbededdedImgInfoWidget::UpdateItemVisibility, unique);
            QObject::connect(panel, &QFeaturesWidget::SigFirstEndUpdateFeature, this,
                             &QZelCentralWindow::OnEndUpdateFeature, unique);
            QObject::connect(panel, &QFeaturesWidget::SigEndExportFeature, this,
                             &QZelCentralWindow::OnEndFeatureExport, unique);
            QObject::connect(panel, &QFeaturesWidget::SigEndImportFeature, this,
                             &QZelCentralWindow::OnEndFeatureImport, unique);
        }
        return;
    }
    if (cell) {
        QObject::disconnect(cell, &QRenderWidget::SigLostPacketSerious, this, &QZelCentralWindow::OnLossPacketSerious);
        QObject::disconnect(this, &QZelCentralWindow::SigDisplayModeChanged, cell, &QRenderWidget::OnDispalyModeChanged);
    }
    if (panel) {
        if (m_embeddedInfo)
            QObject::disconnect(panel, &QFeaturesWidget::SigCompressionModeChanged, m_embeddedInfo,
                                &QEmbededdedImgInfoWidget::UpdateItemVisibility);
        QObject::disconnect(panel, &QFeaturesWidget::SigFirstEndUpdateFeature, this,
                            &QZelCentralWindow::OnEndUpdateFeature);
        QObject::disconnect(panel, &QFeaturesWidget::SigEndExportFeature, this, &QZelCentralWindow::OnEndFeatureExport);
        QObject::disconnect(panel, &QFeaturesWidget::SigEndImportFeature, this, &QZelCentralWindow::OnEndFeatureImport);
    }
}

void QZelCentralWindow::SetObjectNames()
{
    const struct {
        QObject* object;
        const char* name;
    } names[] = {
        {m_toolBar, "ZELToolBar"},
        {m_devList, "ZELDeviceTreeWidget"},
        {m_messageLog, "ZELMessageLogWidget"},
        {m_renderGrid, "ZELMultiRenderWidget"},
        {m_collection, "ZELStatusCollectWidget"},
        {m_embeddedInfo, "ZELEmbeddededImgInfoWidget"},
    };
    for (const auto& n : names) {
        if (n.object)
            n.object->setObjectName(QLatin1String(n.name));
    }
    if (m_horCrossLine)
        m_horCrossLine->setObjectName(QStringLiteral("ZELHorCrossLine"));
    if (m_verCrossLine)
        m_verCrossLine->setObjectName(QStringLiteral("ZELVerCrossLine"));
    if (m_crossHelper)
        m_crossHelper->setObjectName(QStringLiteral("ZELCrossHelperEditor"));
}

// ---- Window settings -------------------------------------------------------------------------

void QZelCentralWindow::RestoreWindowSettings()
{
    QSettings store{QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication)};
    store.beginGroup(QStringLiteral("mainWindow"));
    restoreGeometry(store.value(QStringLiteral("geometry")).toByteArray());
    const QByteArray state = store.value(QStringLiteral("state")).toByteArray();
    restoreState(state, 0);
    m_pendingSize = store.value(QStringLiteral("size")).toSize();
    m_pendingMaximized = store.value(QStringLiteral("maximized"), false).toBool();
    m_pendingState = m_pendingSize.isValid() ? state : QByteArray();
    m_storedDockSizes.clear();
    for (const QVariant& size : store.value(QStringLiteral("dockSizes")).toList())
        m_storedDockSizes.append(size.toSize());
    for (const JUXCustomDockWidget* dock : m_docks) {
        const QString key = closedKey(dock);
        if (store.contains(key))
            m_dockClosed.insert(dock->objectName(), store.value(key).toBool());
    }
    store.endGroup();
}

void QZelCentralWindow::SaveWindowSettings()
{
    QSettings store{QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication)};
    store.beginGroup(QStringLiteral("mainWindow"));
    store.setValue(QStringLiteral("geometry"), saveGeometry());
    store.setValue(QStringLiteral("state"), saveState(0));
    store.setValue(QStringLiteral("size"), size());
    store.setValue(QStringLiteral("maximized"), window() != this && window()->isMaximized());
    QVariantList dockSizes;
    for (const QDockWidget* dock : m_docks)
        dockSizes.append(dock ? dock->size() : QSize());
    store.setValue(QStringLiteral("dockSizes"), dockSizes);
    // The layout holds a dock as closed however it went; these say whether the user closed it.
    for (const QDockWidget* dock : m_docks)
        store.setValue(closedKey(dock), m_dockClosed.value(dock->objectName(), dock->isHidden()));
    store.endGroup();
}

void QZelCentralWindow::ApplyPendingState()
{
    if (m_pendingState.isEmpty() || !isVisible())
        return;
    const bool maximized = window() != this && window()->isMaximized();
    if (size() == m_pendingSize) {
        // Laid out again at the size it was stored at, the layout fits as it was.
        const QByteArray state = m_pendingState;
        m_pendingState.clear();
        restoreState(state, 0);
        ApplyUserDockChoices();
    } else if (!maximized && !m_pendingMaximized) {
        // Shown as a normal window of another size (another screen): no better size comes.
        m_pendingState.clear();
    } else if (!maximized) {
        // Stored maximised: it fits again once the user maximises the window; until then the
        // smaller window gives each dock its share.
        FitDocksToWindow();
    }
}

void QZelCentralWindow::FitDocksToWindow()
{
    if (size() == m_fittedSize || m_pendingSize.isEmpty() || size().isEmpty())
        return;
    m_fittedSize = size();
    const double across = double(width()) / m_pendingSize.width();
    const double down = double(height()) / m_pendingSize.height();
    QList<QDockWidget*> docks;
    QList<int> widths;
    QList<int> heights;
    int index = 0;
    for (QDockWidget* dock : m_docks) {
        const QSize stored = m_storedDockSizes.value(index++);
        // Only what is laid out: a dock behind another's tab goes with the one shown, and its
        // own size is the stale one it had when it was last in front.
        if (!dock || !dock->isVisible() || dock->isFloating() || stored.isEmpty() || !inFrontOfItsTabs(this, dock))
            continue;
        docks.append(dock);
        widths.append(std::max(dock->minimumWidth(), int(std::lround(stored.width() * across))));
        heights.append(std::max(dock->minimumHeight(), int(std::lround(stored.height() * down))));
    }
    if (docks.isEmpty())
        return;
    resizeDocks(docks, widths, Qt::Horizontal);
    resizeDocks(docks, heights, Qt::Vertical);
}

// ---- Queries used by the main window --------------------------------------------------------

bool QZelCentralWindow::IsFirstEnumFinished() const
{
    return m_devList && m_devList->IsFirstEnumFinished();
}

void QZelCentralWindow::CloseFeatureEditor()
{
    if (QFeaturesWidget* panel = existingPanel(m_currentCameraId))
        panel->CloseEditor(false, true);
}

// ---- Listener bus -----------------------------------------------------------------------------

void QZelCentralWindow::OnNotify(int event, void* data)
{
    if (!data)
        return;
    if (event == LISTEN_SELECTION_CHANGED) {
        const int kind = *static_cast<int*>(data);
        OnClickedDeviceTreeItem(kind, COMMONINTERFACE::getCurrentCameraID());
        const int camera = isCameraKind(kind) ? COMMONINTERFACE::getCurrentCameraID() : -1;
        m_currentCameraId = camera;
        m_currentRenderWidget = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(camera));
        if (m_embeddedInfo) {
            m_embeddedInfo->SetCamera(camera);
            changeFeatureWidget(camera);
            UpdateClassifiedFeatures(camera);
        }
        return;
    }
    if (event == LISTEN_SAVE_STOPPED) {
        // Only a signal here: the poster may be a camera's save thread.
        const auto* stopped = static_cast<const SaveStoppedEvent*>(data);
        emit SigStopRecording(stopped->cameraIndex, stopped->finished != 0, stopped->recording != 0);
    }
}

void QZelCentralWindow::OnClickedDeviceTreeItem(int nType, int nCameraID)
{
    if (m_toolBar) {
        m_toolBar->UpdateButtonsState(nType, nCameraID);
        if (m_devListToolBar)
            m_devListToolBar->UpdateStatus(nType, nCameraID);
    }
    emit SigUpdateMenuBarActions(nType, nCameraID);
}

void QZelCentralWindow::changeFeatureWidget(int cameraId)
{
    EVLOG_AT(EVLOG_INFO, "ZEL", "QZelCentralWindow::changeFeatureWidget", "change Feature Widget [CameraID : %d]",
             cameraId);
    JUXCustomDockWidget* dock = m_docks[DockFeatures];
    if (!dock)
        return;
    QWidget* panel = COMMONINTERFACE::getFeatureTreeWidget(cameraId);
    QWidget* shown = dock->widget();
    if (!panel || panel == shown)
        return;
    if (auto* shownPanel = qobject_cast<QFeaturesWidget*>(shown))
        shownPanel->CloseEditor(false, true);
    // The panels belong to the shared panel map: the dock only borrows them.
    if (shown) {
        shown->hide();
        shown->setParent(nullptr);
    }
    dock->setWidget(panel);
    panel->show();
    QWidget* oldTitle = dock->titleBarWidget();
    auto* title = new (std::nothrow) JUXCustomDockTitleBar(dockTitle(DockFeatures));
    if (!title)
        return;
    title->SetDrawHeightMinus(true);
    dock->setTitleBarWidget(title);
    m_dockTitles[DockFeatures] = title;
    delete oldTitle;
}

// The dialog exists only while the user has it open (closing deletes it): it follows the
// current camera, and hides while that camera cannot show it.
void QZelCentralWindow::UpdateClassifiedFeatures(int cameraId)
{
    if (!m_classifiedFeatures)
        return;
    QCameraTask* task = taskOf(cameraId);
    if (task && task->IsConnected() && !task->IsFeatureLocked()) {
        MulticastInfo multicast;
        multicast.role = 0;
        if (m_devList)
            m_devList->GetMulticastInfo(m_currentCameraId, multicast);
        m_classifiedFeatures->SetCamera(cameraId, int(multicast.role));
        m_classifiedFeatures->setObjectName(QStringLiteral("ZELClassfiedFeaturesWidget"));
        m_classifiedFeatures->RefreshPage(-1);
        m_classifiedFeatures->show();
        return;
    }
    m_classifiedFeatures->hide();
}

// ---- Slots of the window itself ---------------------------------------------------------------

void QZelCentralWindow::OnEndUpdateFeature(long lCameraID)
{
    if (m_embeddedInfo && m_embeddedInfo->GetCameraID() == lCameraID)
        m_embeddedInfo->SetCamera(int(lCameraID));
    if (m_classifiedFeatures && m_classifiedFeatures->isVisible())
        m_classifiedFeatures->RefreshPage(5);
}

void QZelCentralWindow::OnUpdatePreTitle(long lCameraID)
{
    if (auto* cell = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(int(lCameraID))))
        cell->UpdateTitle();
    if (QFeaturesWidget* panel = existingPanel(int(lCameraID)))
        panel->UpdateRootName();
}

void QZelCentralWindow::OnTabCurrentChange(int nIndex)
{
    CloseFeatureEditor();
}

void QZelCentralWindow::OnLoadingDlgShow(bool bShow, QString strText)
{
    if (!m_loadingDialog)
        return;
    if (bShow) {
        m_loadingDialog->SetLabelText(strText);
        m_loadingDialog->show();
    } else {
        m_loadingDialog->close();
    }
}

void QZelCentralWindow::OnAcquisitionModeChanged() {}

// ---- Message relays ----------------------------------------------------------------------------

void QZelCentralWindow::EmitShowMsg(const QString& title, const QString& detail, QPixmap* pixmap)
{
    if (!m_infoBoxShown)
        emit SigShowMsg(title, detail, pixmap);
}

void QZelCentralWindow::EmitAdjustShowMsg(const QString& title, const QString& detail)
{
    if (!m_adjustBoxShown)
        emit SigAdjustShowMsg(title, detail);
}

void QZelCentralWindow::EmitShowSaveMsg(const QString& message, const QString& path)
{
    if (!m_saveHintShown)
        emit SigShowSaveMsg(message, path);
}

// The flags only keep a second box of a kind away while one is up: however a box ends, the
// next request of its kind is shown.
void QZelCentralWindow::OnSigShowMsg(QString strTitle, QString strDetail, QPixmap* pPixmap)
{
    if (strTitle.isEmpty())
        strTitle = QStringLiteral("DORV");
    m_infoBoxShown = true;
    JUXCustomMessageBox::information(this, strDetail, strTitle, 100, QString(), QString());
    m_infoBoxShown = false;
}

void QZelCentralWindow::OnSigShowAdjustMsg(QString strTitle, QString strDetail)
{
    m_adjustBoxShown = true;
    JUXCustomMessageBox* box = JUXCustomMessageBox::custom(this, {tr("Ignore"), tr("Adjust")}, 1, strDetail, strTitle,
                                                           true, QString());
    if (!box) {
        m_adjustBoxShown = false;
        return;
    }
    connect(box, &JUXCustomMessageBox::BtnClicked, this, &QZelCentralWindow::OnSigAdjustMsgBtn);
    // Closed without a click: taken as "Ignore".
    connect(box, &QDialog::finished, this, [this] {
        if (!m_adjustBoxShown)
            return;
        m_adjustBoxShown = false;
        m_packetLossIgnored.insert(m_adjustCameraId);
    });
    box->show();
}

QWidget* QZelCentralWindow::SaveBoxParent()
{
    if (m_renderGrid && m_renderGrid->IsFullScreen())
        return m_renderGrid;
    return this;
}

void QZelCentralWindow::OnSigShowSaveMsg(QString strMsg, QString strSavePath)
{
    auto* hint = new (std::nothrow) JUXCustomSaveDoneHintDlg(SaveBoxParent(), QString(), QString());
    if (!hint)
        return;
    m_saveHintShown = true;
    hint->SetMsgText(strMsg, strSavePath);
    hint->exec();
    m_saveHintShown = false;
    delete hint;
}

// ---- Events -----------------------------------------------------------------------------------

void QZelCentralWindow::RetranslateDocks()
{
    for (int i = 0; i < DockCount; ++i) {
        if (m_docks[i])
            m_docks[i]->setWindowTitle(dockTitle(i));
        if (m_dockTitles[i])
            m_dockTitles[i]->SetTitleText(dockTitle(i));
    }
}

void QZelCentralWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    RetranslateDocks();
}

void QZelCentralWindow::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    // The layout as the user leaves it: once the client quits, the application closes every
    // window, floating docks too, before this window is taken down. Which docks are closed is
    // stored from the user's choices beside it.
    if (m_initDone) {
        SaveWindowSettings();
        m_layoutStored = true;
    }
    CloseAllCameras(QList<int>());
    // One of the dialog's pages may be waiting in a box right now: the dialog goes once that
    // has returned.
    WindowRemoval::Remove(m_classifiedFeatures.data());
    m_classifiedFeatures = nullptr;
}

void QZelCentralWindow::ExitCancelled()
{
    m_closing = false;
    // When the desktop session ends, Qt closes the top-level windows one by one and stops at
    // the first that stays: floating docks it came to before the question are gone, though
    // the user closed none of them. The session goes on, and so do they.
    const QGuiApplication* app = qGuiApp;
    if (m_initDone && !m_releasing && app && app->isSavingSession())
        ApplyUserDockChoices();
}

void QZelCentralWindow::CloseAllCameras(const QList<int>& keep)
{
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    if (!list)
        return;
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        // Closing a camera may change the registry; look it up again for every position.
        list = QCameraTaskList::GetInstance();
        if (!list || i >= list->GetCount())
            continue;
        QCameraBasicTask* entry = list->GetCameraAt(i);
        if (!entry || keep.contains(entry->GetIndex()))
            continue;
        QCameraTask* task = entry->GetCameraTask();
        if (task && task->IsConnected()) {
            OnCloseCamera(entry->GetIndex());
            QCoreApplication::processEvents();
        }
    }
}

void QZelCentralWindow::KeepAboveMainWindow(QDockWidget* dock)
{
    QWindow* own = dock->windowHandle();
    QWindow* top = window()->windowHandle();
    // Named on every showing: the toolkit names the owner only when it makes the dock's native
    // window, and one made before the main window had its own names some other window.
    if (own && top && own != top)
        own->setTransientParent(top);
    if ((!top || !top->isExposed()) && !m_earlyDocks.contains(dock))
        m_earlyDocks.append(dock);
}

void QZelCentralWindow::ShowEarlyDocksAgain()
{
    const QList<QPointer<QDockWidget>> early = m_earlyDocks;
    m_earlyDocks.clear();
    m_reshowingDocks = true;
    for (QDockWidget* dock : early) {
        if (dock && dock->isFloating() && dock->isVisible()) {
            dock->hide();
            dock->show();
        }
    }
    m_reshowingDocks = false;
}

bool QZelCentralWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        auto* dock = qobject_cast<QDockWidget*>(watched);
        if (dock && m_dockClosed.contains(dock->objectName()) && DockChangeIsUsers())
            SetDockChoice(dock, true);
    }
    if (event->type() == QEvent::Show) {
        for (QDockWidget* dock : m_docks) {
            if (watched == dock && dock->isFloating())
                KeepAboveMainWindow(dock);
        }
    }
    if (watched == m_topWindow && event->type() == QEvent::Expose && m_topWindow->isExposed() &&
        !m_earlyDocks.isEmpty()) {
        // The main window is on the screen; the docks come up after this event is done with.
        QTimer::singleShot(0, this, [this] { ShowEarlyDocksAgain(); });
    }
    if (watched == m_renderGrid && event->type() == QEvent::Resize) {
        if (m_verCrossLine && m_verCrossLine->isVisible())
            OnSetCrossLineStyle();
        PlaceCrossHelperEditor();
    }
    return QMainWindow::eventFilter(watched, event);
}

void QZelCentralWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    ApplyPendingState();
}

void QZelCentralWindow::showEvent(QShowEvent* event)
{
    m_layoutStored = false;
    QWindow* top = window()->windowHandle();
    if (top && top != m_topWindow) {
        m_topWindow = top;
        top->installEventFilter(this);
    }
    QMainWindow::showEvent(event);
    ApplyPendingState();
}

void QZelCentralWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() != (Qt::ShiftModifier | Qt::AltModifier))
        return;
    switch (event->key()) {
    case Qt::Key_F1: OnActionChangeMultiFrame(ActionId::Division1); break;
    case Qt::Key_F4: OnActionChangeMultiFrame(ActionId::Division4); break;
    case Qt::Key_F9: OnActionChangeMultiFrame(ActionId::Division9); break;
    default: break;
    }
}

void QZelCentralWindow::Release()
{
    m_releasing = true;
    // A camera still open when the window goes (closeEvent did not run) must not report its
    // loss to a freed window.
    if (QCameraTaskList* list = QCameraTaskList::GetInstance()) {
        for (int i = 0; i < list->GetCount(); ++i) {
            QCameraBasicTask* entry = list->GetCameraAt(i);
            if (QCameraTask* task = entry ? entry->GetCameraTask() : nullptr)
                task->SetDeviceLostCallBack(nullptr, nullptr);
        }
    }
    if (m_docks[DockFeatures] && m_docks[DockFeatures]->widget()) {
        // The dock must not delete a panel of the shared map.
        QWidget* panel = m_docks[DockFeatures]->widget();
        panel->hide();
        panel->setParent(nullptr);
    }
    COMMONINTERFACE::deleteAllRenderWidgets();
    COMMONINTERFACE::deleteAllFeatureTreeWidgets();
    COMMONINTERFACE::clearCollectionWidget();
    COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this);
    COMMONINTERFACE::saveFavoritesXml();
    // A window that never finished building has no geometry worth keeping.
    if (m_initDone && !m_layoutStored)
        SaveWindowSettings();
    if (m_stopTimer) {
        m_stopTimer->stop();
        delete m_stopTimer;
        m_stopTimer = nullptr;
    }
    m_currentRenderWidget = nullptr;
}

// ---- Render grid owner: the tool bar -------------------------------------------------------------

QWidget* QZelCentralWindow::GetToolBar()
{
    return m_toolBar;
}

void QZelCentralWindow::DetachToolBar(QWidget* toolBar)
{
    if (auto* bar = qobject_cast<QToolBar*>(toolBar)) {
        if (toolBarArea(bar) != Qt::NoToolBarArea)
            removeToolBar(bar);
    }
}

void QZelCentralWindow::SetToolBarFullScreenStyle(bool fullScreen)
{
    if (!m_toolBar)
        return;
    m_toolBar->SetFullScreenStyle(fullScreen);
    // Back from the floating frame, which leaves the bar without a parent: it is ours again.
    if (!fullScreen && m_toolBar->parent() != this) {
        m_toolBar->setParent(this);
        m_toolBar->hide();
    }
}

void QZelCentralWindow::UpdateToolBarsState(int kind, int cameraId)
{
    if (!m_toolBar)
        return;
    m_toolBar->UpdateButtonsState(kind, cameraId);
    if (m_devListToolBar)
        m_devListToolBar->UpdateStatus(kind, cameraId);
}
