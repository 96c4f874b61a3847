/*
 * Shows one camera's GenICam features in a two-column tree and keeps that tree in step with the
 * camera. The constructor builds the widgets and threads; InitCameraFeatures then turns the
 * camera's XML into node map, tree and dependencies and hands these to two loading threads.
 * Re-reads go through RequestFeatureUpdate, which picks the thread, and OnGetThreadEnd takes up
 * the end of a run. Row visibility and expansion come back as signals, so the view is touched in
 * slots of the panel. A row shows only if both the user level and the search text admit it, and
 * texts shared with the threads are accessed under CTreeItem::TreeLock().
 */
#include "QFeaturesWidget.h"

#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "COMMONINTERFACE.h"
#include "Evlog.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QGetFeaturesThread.h"
#include "QLocalCfg.h"
#include "ZELFeatureImExThread.h"
#include "ZELPropertyTreeDelegate.h"
#include "ZELPropertyTreeModel.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace {
const char kLabelStyle[] = "QLabel{color:#666666; font-size:14px; font-family: Segoe UI;}";
// The 10 pixel left border has the background's colour, so it works as an indent for the header
// text.
const char kHeaderStyle[] =
    "QHeaderView{background:#f2f2f2;}"
    "QHeaderView::section{background:#f2f2f2; font-size:14px; color:#666666; font-family: Segoe UI;"
    "border-top:1px solid #f2f2f2; border-left:10px solid #f2f2f2; border-right:1px solid white;"
    "border-bottom:1px solid #f2f2f2; height:24px;}";

// Returns false and leaves the text untouched when the resource cannot be opened. Build treats
// that as a failed construction.
bool readResource(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// The parent owns the bar. A plain QWidget paints its Window colour only with autoFillBackground
// on, so the palette alone would have no visible effect.
QWidget* colouredBar(QWidget* parent, int height, const QColor& colour)
{
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(height);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, colour);
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
    return bar;
}
}  // namespace

// ---- ZELFeatureTreeView ----------------------------------------------------------------

bool ZELFeatureTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The base class must run first: the editor widget exists, and indexWidget can find it, only
    // after the edit request has been carried out.
    const bool opened = QTreeView::edit(index, trigger, event);
    auto* delegate = qobject_cast<ZELPropertyTreeDelegate*>(itemDelegate());
    if (!delegate)
        return false;
    // A request that opens nothing clears the delegate's record, so it does not go on pointing at
    // an earlier editor.
    if (opened)
        delegate->SetCurrentEditor(index, indexWidget(index));
    else
        delegate->SetCurrentEditor(QModelIndex(), nullptr);
    return opened;
}

// ---- Construction and teardown -------------------------------------------------------------

QFeaturesWidget::QFeaturesWidget(int cameraId, QWidget* parent)
    : QWidget(parent), m_cameraId(cameraId)
{
    // SigSetItemVisible and SigSetItemExpended can be emitted from a loading thread and then
    // travel queued, which needs their argument types known to Qt's meta-type system.
    qRegisterMetaType<QModelIndex>("QModelIndex");
    COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this);
    // The destructor does not run when a constructor throws, so the listener registration made
    // above has to be undone here, or the list would keep a pointer to a dead panel. The thread
    // pointers are still null if Build failed before creating them, and deleting null does
    // nothing.
    if (!Build()) {
        COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this);
        delete m_thread1;
        delete m_thread2;
        m_thread1 = m_thread2 = nullptr;
        throw std::bad_alloc();
    }
}

// Creates the parts in order of dependency and connects them last, so setting initial values here
// triggers none of the panel's slots. Returns false if a style sheet cannot be read or a
// connection fails; the constructor turns that into std::bad_alloc.
bool QFeaturesWidget::Build()
{
    m_tree = new ZELFeatureTreeView(this);
    m_userLevelLabel = new QLabel(this);
    m_userLevelLabel->setStyleSheet(QString::fromLatin1(kLabelStyle));
    QFont labelFont(QStringLiteral("Segoe UI"));
    labelFont.setPixelSize(13);
    m_userLevelLabel->setFont(labelFont);
    m_userLevelCombo = new JUXCustomPropertyComboBox(this);
    // GenICam's own names of the visibility levels, the words the cameras' descriptions use:
    // not translated.
    m_userLevelCombo->addItem(QStringLiteral("Guru"), 0);
    m_userLevelCombo->addItem(QStringLiteral("Expert"), 1);
    m_userLevelCombo->addItem(QStringLiteral("Beginner"), 2);
    // 80 pixels, or what the longest level needs with this system's fonts.
    m_userLevelCombo->setFixedWidth(qMax(80, m_userLevelCombo->sizeHint().width()));
    // The setting holds the level stored as item data, not a combo index, so findData translates
    // it. OnUserLevelChanged is not connected yet, so restoring the level starts no loading pass.
    if (QLocalCfg* settings = QLocalCfg::GetInstance())
        m_userLevelCombo->setCurrentIndex(m_userLevelCombo->findData(settings->GetUserLevel()));
    m_refreshButton = new JUXCustomPushButton(this);
    m_refreshButton->setFixedSize(20, 20);
    m_refreshButton->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(:/ZEL/function btn/refresh.png);}"
        "QPushButton:hover{border-image:url(:/ZEL/function btn/refresh_hov.png);}"
        "QPushButton:pressed{border-image:url(:/ZEL/function btn/refresh_sel.png);}"
        "QPushButton:disabled{border-image:url(:/ZEL/function btn/refresh_dis.png);}"));
    m_searchEdit = new JUXCustomLineEdit(this);
    m_searchEdit->setFixedHeight(26);
    m_searchButton = new JUXCustomSearchWidget(this, m_searchEdit);
    m_searchButton->setFixedSize(24, 24);
    // Stays disabled until InitCameraFeatures has built a tree to search.
    m_searchButton->setEnabled(false);
    m_imexThread = new ZELFeatureImExThread(m_cameraId, this);
    m_noCacheTimer = new QTimer(this);
    m_invalidatorTimer = new QTimer(this);
    m_refreshTimer = new QTimer(this);
    m_captionLabel = new QLabel(this);
    m_captionLabel->setStyleSheet(QString::fromLatin1(kLabelStyle));
    m_description = new QTextEdit(this);
    m_description->setReadOnly(true);
    QString scrollBarStyle;
    QString treeStyle;
    if (!readResource(QStringLiteral(":/CtlKit/QSS/CustomScrollBar.qss"), scrollBarStyle)
        || !readResource(QStringLiteral(":/CtlKit/QSS/CustomTreeWidget.qss"), treeStyle))
        return false;
    m_description->setStyleSheet(scrollBarStyle);
    m_upperPane = new QWidget(this);
    m_lowerPane = new QWidget(this);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_thread1 = new QGetFeaturesThread(this);
    m_thread2 = new QGetFeaturesThread(this);
    m_loadingDialog = new JUXCustomLoadingDialog(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(218, 226, 230));
    setPalette(palette);
    setAutoFillBackground(true);

    // Tree.
    m_tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setStyleSheet(treeStyle + scrollBarStyle);
    m_tree->header()->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // CurrentChanged opens an editor as soon as the current cell moves, so a single press or an
    // arrow key is enough to start editing.
    m_tree->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                            | QAbstractItemView::SelectedClicked);
    m_model = new ZELPropertyTreeModel(this, m_tree);
    m_delegate = new ZELPropertyTreeDelegate(m_tree);
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(m_delegate);
    // Has to follow setModel: without a model the header has no sections, and the width would be
    // lost.
    m_tree->setColumnWidth(0, kNameColumnWidth);
    // The name column follows the dock's width.
    m_tree->viewport()->installEventFilter(this);

    // Layout.
    QWidget* levelBar = colouredBar(m_lowerPane, 24, QColor(236, 244, 244));
    auto* levelLayout = new QHBoxLayout(levelBar);
    levelLayout->setContentsMargins(0, 0, 0, 0);
    levelLayout->addSpacing(10);
    levelLayout->addWidget(m_userLevelLabel);
    levelLayout->addWidget(m_userLevelCombo);
    levelLayout->addStretch();
    levelLayout->addWidget(m_refreshButton);
    levelLayout->addSpacing(10);
    m_searchBar = colouredBar(m_upperPane, 30, Qt::white);
    auto* searchLayout = new QHBoxLayout(m_searchBar);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addSpacing(10);
    searchLayout->addWidget(m_searchEdit);
    searchLayout->addSpacing(10);
    auto* upperLayout = new QVBoxLayout(m_upperPane);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(0);
    upperLayout->addSpacing(3);
    upperLayout->addWidget(m_searchBar);
    upperLayout->addWidget(m_tree);
    auto* captionBar = new QWidget(m_lowerPane);
    captionBar->setFixedHeight(24);
    captionBar->setStyleSheet(QStringLiteral("QWidget{background-color:#f2f2f2}"));
    auto* captionLayout = new QHBoxLayout(captionBar);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    captionLayout->addSpacing(10);
    captionLayout->addWidget(m_captionLabel);
    auto* lowerLayout = new QVBoxLayout(m_lowerPane);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lowerLayout->addWidget(captionBar);
    // The only stretching widget of the lower pane: the description takes the height left over by
    // the two 24 pixel bars.
    lowerLayout->addWidget(m_description, 1);
    lowerLayout->addWidget(levelBar);
    m_splitter->addWidget(m_upperPane);
    m_splitter->addWidget(m_lowerPane);
    // Extra height is shared 85 to 15 between the tree pane and the description pane.
    m_splitter->setStretchFactor(0, 85);
    m_splitter->setStretchFactor(1, 15);
    auto* panelLayout = new QVBoxLayout(this);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addSpacing(8);
    panelLayout->addWidget(m_splitter);

    // Context menu.
    m_menu = new QMenu(this);
    m_actionAdd = m_menu->addAction(QString());
    m_actionRemove = m_menu->addAction(QString());
    m_actionRemoveAll = m_menu->addAction(QString());
    // Needs the labels, the buttons, the model and the three actions, so it can run only once all
    // of them exist.
    RetranslateTexts();
    m_actionRemove->setText(tr("Remove from Favorites"));

    // The chain stops at the first connection that fails and makes Build return false.
    // OnGetThreadEnd serves both loading threads and tells them apart by sender().
    return connect(m_refreshButton, &QPushButton::clicked, this, &QFeaturesWidget::OnBtnRefresh)
        && connect(m_thread1, &QGetFeaturesThread::sigThreadEnd, this, &QFeaturesWidget::OnGetThreadEnd)
        && connect(m_thread2, &QGetFeaturesThread::sigThreadEnd, this, &QFeaturesWidget::OnGetThreadEnd)
        && connect(m_userLevelCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   &QFeaturesWidget::OnUserLevelChanged)
        && connect(m_tree, &QTreeView::pressed, this, &QFeaturesWidget::OnChangeItem)
        && connect(m_tree, &QTreeView::expanded, this, &QFeaturesWidget::FitNameColumn)
        && connect(m_tree, &QTreeView::collapsed, this, &QFeaturesWidget::FitNameColumn)
        && connect(m_tree, &QWidget::customContextMenuRequested, this,
                   &QFeaturesWidget::OnTreeFeaturesCustomContextMenuRequested)
        && connect(m_actionAdd, &QAction::triggered, this, &QFeaturesWidget::OnActionFavoriteAdd)
        && connect(m_actionRemove, &QAction::triggered, this, &QFeaturesWidget::OnActionFavoriteRemove)
        && connect(m_actionRemoveAll, &QAction::triggered, this, &QFeaturesWidget::OnActionFavoriteRemoveAll)
        && connect(m_searchEdit, &QLineEdit::textChanged, this, &QFeaturesWidget::OnFeaturesSearch)
        && connect(m_searchButton, &QPushButton::clicked, this, &QFeaturesWidget::OnBtnSearch)
        && connect(m_noCacheTimer, &QTimer::timeout, this, &QFeaturesWidget::OnTimerFeatureNoCache)
        && connect(m_invalidatorTimer, &QTimer::timeout, this, &QFeaturesWidget::OnTimeInvalidaterFeaturesUpdate)
        && connect(m_refreshTimer, &QTimer::timeout, this, &QFeaturesWidget::OnTimerRefreshFinished)
        && connect(this, &QFeaturesWidget::SigSetItemVisible, this, &QFeaturesWidget::OnSetItemVisible)
        && connect(this, &QFeaturesWidget::SigSetItemExpended, this, &QFeaturesWidget::OnSetItemExpended)
        && connect(m_imexThread, &ZELFeatureImExThread::SigEndFeatureImExThread, this,
                   &QFeaturesWidget::OnEndFeatureImExThread);
}

// The order matters. The editor is closed without committing and the threads are stopped while the
// model still exists, because they were given its item map; only then is the model cleared.
// Setting the camera id to -1 makes OnNotify ignore notices that arrive before the listener is
// removed at the end.
QFeaturesWidget::~QFeaturesWidget()
{
    CloseEditor(false, true);
    if (m_thread1)
        m_thread1->Stop(true, true);
    if (m_thread2)
        m_thread2->Stop(true, true);
    // Comes before the import/export thread is deleted, since it reads that thread's mode and
    // reports an interrupted run as failed.
    StopImExThread();
    m_noCacheTimer->stop();
    m_invalidatorTimer->stop();
    m_refreshTimer->stop();
    m_model->Clear();
    m_cameraId = -1;
    m_searchButton->setEnabled(false);
    m_searchText.clear();
    m_description->clear();
    delete m_imexThread;
    m_imexThread = nullptr;
    delete m_thread1;
    delete m_thread2;
    m_thread1 = m_thread2 = nullptr;
    // The QPointer is null if the box has already been destroyed, for instance together with its
    // parent, so this cannot delete it twice.
    delete m_lastBox.data();
    m_dependency.Clear();
    m_nodeMap.clear();
    COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this);
}

// Does nothing unless a run is in progress. An interrupted run is reported as failed straight away
// through OnEndFeatureImExThread, and the counter makes sure that the thread's own queued notice
// is not reported a second time.
void QFeaturesWidget::StopImExThread()
{
    if (m_imexThread && m_imexThread->isRunning()) {
        // Read before Stop, while the run it describes is still the current one.
        const int mode = m_imexThread->GetMode();
        m_imexThread->Stop();
        // The run has ended and its own end notice is queued; report the stop once, here.
        ++m_swallowImExEnds;
        OnEndFeatureImExThread(mode, false);
    }
}

void QFeaturesWidget::RetranslateTexts()
{
    m_userLevelLabel->setText(tr("User Level:"));
    m_refreshButton->setToolTip(tr("Refresh"));
    m_searchButton->setToolTip(tr("Search"));
    m_captionLabel->setText(tr("Feature Description"));
    m_actionAdd->setText(tr("Add to Favorites"));
    m_actionRemove->setText(tr("Remove"));
    m_actionRemoveAll->setText(tr("Remove All"));
    m_model->SetHeaders({tr("Feature"), tr("Value")});
    // Emitted so that the header view reads the titles of columns 0 and 1 again.
    m_model->headerDataChanged(Qt::Horizontal, 0, 1);
}

void QFeaturesWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The pointers start as null and Qt can deliver change events while Build is still running, so
    // the parts are checked before RetranslateTexts uses them.
    if (event->type() == QEvent::LanguageChange && m_userLevelLabel && m_userLevelCombo && m_refreshButton
        && m_searchButton && m_captionLabel && m_menu && m_model)
        RetranslateTexts();
}

// ---- Binding and requests -------------------------------------------------------------------

QCameraTask* QFeaturesWidget::Task() const
{
    // Looked up afresh on each call instead of being kept, so the result follows the registry. It
    // is null without a registry, an entry or a task, and callers have to test for that.
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    QCameraBasicTask* entry = registry ? registry->GetCamera(m_cameraId) : nullptr;
    return entry ? entry->GetCameraTask() : nullptr;
}

// Runs once per tree: a model that already has a root category makes it return. If the camera has
// no task yet, nothing has been changed and a later call can still succeed.
void QFeaturesWidget::InitCameraFeatures(int multicastRole)
{
    if (!m_model || m_model->GetRootCategory())
        return;
    QCameraTask* task = Task();
    if (!task)
        return;
    task->GetGenICamXml(m_xml);
    // The node map comes first because both the dependency data and the tree are built from it.
    CFeatureDependency::BuildNodeMap(m_xml.documentElement(), m_nodeMap);
    m_dependency.SetNodeMap(m_nodeMap);
    m_model->BuildTree(m_xml, m_nodeMap);
    if (CTreeItem* root = m_model->GetRootCategory())
        root->SetExpanded(true);
    // Has to follow BuildTree, which supplies the item map passed here.
    m_dependency.Analyse(m_xml, m_model->GetItemMap());
    m_searchButton->setEnabled(true);
    m_searchText.clear();
    // With signals blocked, clearing the edit does not run OnFeaturesSearch through textChanged.
    m_searchEdit->blockSignals(true);
    m_searchEdit->clear();
    m_searchEdit->blockSignals(false);
    m_description->clear();
    // Only this thread is given the locked items, which is why RequestFeatureUpdate must send
    // FEATURE_REFRESH_LOCKED to it. The second thread gets an empty list in that place.
    m_thread1->SetCameraData(m_cameraId, m_nodeMap, m_model->GetItemMap(), m_dependency.LockedItems(),
                             m_dependency.NoCacheItems());
    m_thread2->SetCameraData(m_cameraId, m_nodeMap, m_model->GetItemMap(), QStringList(),
                             m_dependency.NoCacheItems());
    // Set before the request, so that the end of this first full pass is recognised in
    // OnGetThreadEnd and announced by SigFirstEndUpdateFeature.
    m_firstLoad = true;
    RequestFeatureUpdate(FEATURE_REFRESH_ALL, QString(), 13);
    UpdateRootName();
    RebuildFavorites();
    m_noCacheTimer->start(kNoCachePollMs);
    // Role 2 makes the whole tree read-only; OnChangeItem then skips its re-read as well.
    if (multicastRole == 2)
        m_model->SetEditable(false);
}

// Full and no-cache requests go to the second thread, list and locked requests to the first, so a
// targeted re-read need not wait for a full pass. The feature name is widened to the list of
// features to read with it; callers asking for a whole group pass an empty name.
void QFeaturesWidget::RequestFeatureUpdate(int request, const QString& feature, int flags)
{
    if (!m_thread1 || !m_thread2)
        return;
    const QStringList list = m_dependency.GetUpdateList(feature);
    QGetFeaturesThread* thread =
        request == FEATURE_REFRESH_ALL || request == FEATURE_REFRESH_NO_CACHE ? m_thread2 : m_thread1;
    // The thread is started only if PrepareRun asks for it by returning true.
    if (thread->PrepareRun(uint32_t(request), list, uint32_t(flags)))
        thread->start(QThread::InheritPriority);
}

// An open editor is closed without committing before the re-read. A task that reports its features
// locked gets a full pass, otherwise only the locked features are read again. OnCameraStopGrabbing
// does the same with the opposite acquisition flag.
void QFeaturesWidget::OnCameraStartGrabbing()
{
    CloseEditor(false, true);
    m_acquisitionStopped = false;
    if (QCameraTask* task = Task())
        RequestFeatureUpdate(task->IsFeatureLocked() ? FEATURE_REFRESH_ALL : FEATURE_REFRESH_LOCKED, QString(), 14);
}

void QFeaturesWidget::OnCameraStopGrabbing()
{
    CloseEditor(false, true);
    m_acquisitionStopped = true;
    if (QCameraTask* task = Task())
        RequestFeatureUpdate(task->IsFeatureLocked() ? FEATURE_REFRESH_ALL : FEATURE_REFRESH_LOCKED, QString(), 14);
}

// The flag is passed on to both loading threads, but an import/export run is ended only when it is
// true; a call with false leaves such a run alone.
void QFeaturesWidget::StopFeatureThreads(bool stop)
{
    if (!m_thread1 || !m_thread2 || !m_imexThread)
        return;
    m_thread1->Stop(stop, true);
    m_thread2->Stop(stop, true);
    if (stop)
        StopImExThread();
}

void QFeaturesWidget::CloseEditor(bool commit, bool wait)
{
    if (!m_tree || !m_delegate)
        return;
    // The editor is looked up at the current index, so indexWidget gives null when no editor is
    // open there.
    const QModelIndex index = m_tree->currentIndex();
    m_delegate->CloseCurrentEditor(index, m_tree->indexWidget(index), commit, wait);
}

// If the stored level differs from the one shown, the combo's signal runs OnUserLevelChanged and
// with it a level pass. An unchanged index emits nothing.
void QFeaturesWidget::SyncUserLevel()
{
    if (QLocalCfg* settings = QLocalCfg::GetInstance())
        m_userLevelCombo->setCurrentIndex(m_userLevelCombo->findData(settings->GetUserLevel()));
}

// The root row carries the camera's name. It is written under the tree lock because loading
// threads share these texts. No repaint is requested here, so the new name appears with the next
// one.
void QFeaturesWidget::UpdateRootName()
{
    CTreeItem* root = m_model ? m_model->GetRootCategory() : nullptr;
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    QCameraBasicTask* entry = registry ? registry->GetCamera(m_cameraId) : nullptr;
    if (!root || !entry)
        return;
    std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
    root->GetItemValue()->displayName = entry->GetCameraName();
}

// Gives null for a name the item map does not hold, and also without a model.
CTreeItem* QFeaturesWidget::FindTreeItem(const QString& nodeName) const
{
    return m_model ? m_model->GetItemMap().value(nodeName) : nullptr;
}

void QFeaturesWidget::OnNotify(int event, void* data)
{
    // Covers a panel being torn down, whose id is -1, and notices without data, which the casts
    // below would dereference.
    if (m_cameraId == -1 || !data)
        return;
    if (event == LISTEN_FAVORITES_CHANGED) {
        // The data is the id of the camera whose panel sent the notice. That panel skips its own
        // notice; the others rebuild their favourites.
        if (*static_cast<int*>(data) != m_cameraId)
            RebuildFavorites();
    } else if (event == LISTEN_FEATURE_CHANGED) {
        const auto* notice = static_cast<FeatureChangedEvent*>(data);
        // The name arrives as a local 8-bit string and may be null, so it is tested before the
        // conversion.
        if (notice->cameraIndex == m_cameraId && notice->nodeName)
            RequestFeatureUpdate(FEATURE_REFRESH_LIST, QString::fromLocal8Bit(notice->nodeName), 14);
    }
}

void QFeaturesWidget::FitNameColumn()
{
    if (!m_tree || !m_tree->model())
        return;
    // Rows without a value (the camera, its categories, "Favorites") span both columns; the
    // name column is as wide as the feature names on show need, short of the room the
    // values keep in the dock. A name cut short there ends in "..." and is whole in its
    // tooltip and in the description below.
    const int margins = 2 * (m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 1);
    // visualRect gives viewport coordinates, which shift with horizontal scrolling. Subtracting
    // the section's start leaves the true indent: scrolled by 20, a row at x 60 has the start at
    // -20 and thus an indent of 80.
    const int start = m_tree->header()->sectionViewportPosition(0);
    int needed = 0;
    // indexBelow steps through the rows on show only, so names in collapsed branches or hidden
    // rows do not widen the column.
    for (QModelIndex index = m_tree->model()->index(0, 0); index.isValid(); index = m_tree->indexBelow(index)) {
        const auto* item = static_cast<const CTreeItem*>(index.internalPointer());
        const bool feature = item && (item->GetKind() == TREE_ITEM_FEATURE || item->GetKind() == TREE_ITEM_FAVORITE_COPY);
        m_tree->setFirstColumnSpanned(index.row(), index.parent(), !feature);
        if (!feature)
            continue;
        const int indent = m_tree->visualRect(index).x() - start;
        needed = std::max(needed, indent + m_tree->fontMetrics().horizontalAdvance(index.data().toString()) + margins);
    }
    const int room = m_tree->viewport()->width() - kValueColumnMinWidth;
    // With 260 pixels needed, a viewport of 400 leaves room for 300 and the column gets 260. A
    // viewport of 320 leaves 220, so the column is cut to 220. At 250 the room is 150, but the
    // minimum of 180 wins and the values get less than their 100.
    m_tree->setColumnWidth(0, std::max(kNameColumnWidth, std::min(needed, room)));
}

// Only watches: the event is always passed on, so the viewport still handles its own resize.
bool QFeaturesWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (m_tree && watched == m_tree->viewport() && event->type() == QEvent::Resize)
        FitNameColumn();
    return QWidget::eventFilter(watched, event);
}

// Repaints the values and fits the column after a run of either thread. It relies on sender(), so
// it has to be reached through the signal; called directly, it would only repaint and fit.
void QFeaturesWidget::OnGetThreadEnd()
{
    m_tree->viewport()->update();
    FitNameColumn();
    if (sender() == m_thread2 && m_firstLoad) {
        // Cleared before the signal goes out, so the first load is announced once for each
        // InitCameraFeatures.
        m_firstLoad = false;
        emit SigFirstEndUpdateFeature(long(m_cameraId));
    }
    // A pass that decided availability at a level the user has left since (its run met a
    // later level change, or ran beside it) may have had the last word: the level chosen
    // last is applied again.
    auto* thread = qobject_cast<QGetFeaturesThread*>(sender());
    QLocalCfg* settings = QLocalCfg::GetInstance();
    // For example, if a pass ran at level 2 and the user chose 0 meanwhile, the levels differ and
    // a new pass is requested. Once a pass has run at the stored level the test fails, which ends
    // the cycle.
    if (thread && settings && (thread->LastPassFlags() & FEATURE_UPDATE_AVAILABILITY)
        && thread->LastPassUserLevel() != settings->GetUserLevel())
        RequestLevelPass();
}

void QFeaturesWidget::RequestLevelPass()
{
    // Always the full-pass thread: a running full pass there ends with the check above, so
    // no level request is lost while it runs.
    if (!m_thread2)
        return;
    if (m_thread2->PrepareRun(FEATURE_REFRESH_ALL, QStringList(), FEATURE_UPDATE_AVAILABILITY))
        m_thread2->start(QThread::InheritPriority);
}

// Ignores the index argument and takes the level from the current item's data.
void QFeaturesWidget::OnUserLevelChanged(int)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return;
    const int level = m_userLevelCombo->currentData().toInt();
    // Stored before the pass is requested, because passes decide availability at the stored level.
    settings->SetUserLevel(level);
    if (m_thread1 && m_thread2)
        RequestLevelPass();
    // Every panel shows the stored level.
    QList<int> ids{-1};
    if (QCameraTaskList* registry = QCameraTaskList::GetInstance()) {
        for (int i = 0; i < registry->GetCount(); ++i) {
            if (QCameraBasicTask* entry = registry->GetCameraAt(i))
                ids.append(entry->GetIndex());
        }
    }
    // A panel whose combo changes here re-reads its own tree at the new level as well.
    for (int id : ids) {
        // Changing another panel's combo runs this slot there too, and that panel goes through the
        // list in turn. The calls come to an end because setCurrentIndex emits nothing for an
        // index already set. Ids without a feature panel give null and are skipped.
        auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(id));
        if (panel && panel->m_userLevelCombo)
            panel->m_userLevelCombo->setCurrentIndex(panel->m_userLevelCombo->findData(level));
    }
}

// The button is off until OnTimerRefreshFinished, which follows the short timer and does not wait
// for the re-read to end.
void QFeaturesWidget::OnBtnRefresh()
{
    m_refreshButton->setEnabled(false);
    RefreshFeatures();
    m_refreshTimer->start(kRefreshButtonPauseMs);
}

void QFeaturesWidget::OnTimerRefreshFinished()
{
    // A QTimer repeats by default, so it is stopped to act only once per click.
    m_refreshTimer->stop();
    m_refreshButton->setEnabled(true);
}

// A tree whose camera has left the registry is not refreshed at all. Otherwise the root's name is
// renewed before the full pass is requested.
void QFeaturesWidget::RefreshFeatures()
{
    if (CTreeItem* root = m_model->GetRootCategory()) {
        QCameraTaskList* registry = QCameraTaskList::GetInstance();
        QCameraBasicTask* entry = registry ? registry->GetCamera(m_cameraId) : nullptr;
        if (!entry)
            return;
        {
            // The inner scope releases the lock before the tree is expanded and the pass
            // requested.
            std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
            root->GetItemValue()->displayName = entry->GetCameraName();
        }
        root->SetExpanded(true);
    }
    RequestFeatureUpdate(FEATURE_REFRESH_ALL, QString(), 14);
    // Applies the filter to the tree as it stands now, without waiting for the pass. Rows the pass
    // makes visible later are checked against the search text in OnSetItemVisible.
    if (!m_searchText.isEmpty())
        OnFeaturesSearch(m_searchText);
}

void QFeaturesWidget::OnTimerFeatureNoCache()
{
    // After a reset the timer goes on ticking, but no request reaches the camera's features.
    if (m_resetDone)
        return;
    RequestFeatureUpdate(FEATURE_REFRESH_NO_CACHE, QString(), FEATURE_UPDATE_SHOWN_VALUE);
}

void QFeaturesWidget::OnTimeInvalidaterFeaturesUpdate()
{
    // Stopped first, so that each start of the timer leads to a single re-read of the feature set
    // last and those depending on it.
    m_invalidatorTimer->stop();
    RequestFeatureUpdate(FEATURE_REFRESH_LIST, m_lastSetFeature, 13);
}

// Reads the feature and its update list again, so the tree returns to what the camera reports
// after a refused write.
void QFeaturesWidget::UpdateFeatureOnSetFailed(QString strFeatureName)
{
    RequestFeatureUpdate(FEATURE_REFRESH_LIST, strFeatureName, 14);
}

void QFeaturesWidget::OnChangeItem(QModelIndex index)
{
    auto* item = index.isValid() ? static_cast<CTreeItem*>(index.internalPointer()) : nullptr;
    if (!item || !item->GetItemValue())
        return;
    // A press on the name, or anywhere on a locked row, reads the feature again. A press on an
    // unlocked value does not, nor does one made while the first thread is busy or the tree is
    // read-only.
    if ((index.column() == 0 || item->IsLocked()) && m_model->IsEditable() && !m_thread1->isRunning())
        RequestFeatureUpdate(FEATURE_REFRESH_LIST, item->GetItemValue()->name, FEATURE_UPDATE_SHOWN_VALUE);
    QString tip;
    {
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        // Copied under the lock and inserted after its release, so a loading thread is not held up
        // while the text box lays out the HTML.
        tip = item->GetItemValue()->toolTip;
    }
    // insertHtml adds to the existing text, so the previous description has to go first.
    m_description->clear();
    m_description->insertHtml(tip);
    // Kept as column 0 whichever column was pressed, because OnSetItemVisible compares it with an
    // index of column 0. Being persistent, it follows the row when the model changes.
    m_describedIndex = m_model->index(index.row(), 0, index.parent());
}

// ---- Search and row visibility ------------------------------------------------------------

bool QFeaturesWidget::FilterItem(CTreeItem* item)
{
    // An unavailable item keeps its hidden state whatever the search text is, and counts as not
    // shown for its parent.
    if (!item->IsAvailable())
        return false;
    // The model's root item has no index of its own, so rows directly under it are addressed with
    // an invalid parent index.
    const QModelIndex parentIndex = item->Parent() == m_model->GetRootItem() ? QModelIndex()
                                                                              : m_model->IndexOf(item->Parent());
    const int row = item->Row();
    if (item->ChildCount() == 0) {
        const bool shown = item->Matches(m_searchText);
        m_tree->setRowHidden(row, parentIndex, !shown);
        return shown;
    }
    bool any = false;
    // The recursive call stands on the left of the || on purpose: the other way round, the first
    // match would short-circuit the rest and leave later siblings unfiltered.
    for (int i = 0; i < item->ChildCount(); ++i)
        any = FilterItem(item->Child(i)) || any;
    if (item != m_model->GetRootItem()) {
        // A category stays only while something below it is shown, and is opened so that the match
        // can be seen. Branches opened here are not closed again when the search text changes.
        m_tree->setRowHidden(row, parentIndex, !any);
        if (any)
            m_tree->expand(m_model->IndexOf(item));
    }
    return any;
}

// Runs on each change of the search edit's text as well as from the search button. The text is
// kept because OnSetItemVisible and RefreshFeatures use it later.
void QFeaturesWidget::OnFeaturesSearch(QString strText)
{
    m_searchText = strText;
    if (m_model)
        FilterItem(m_model->GetRootItem());
}

void QFeaturesWidget::OnEditSearchTextChanged(QString strText)
{
    if (strText.isEmpty())
        m_searchText.clear();
}

void QFeaturesWidget::OnBtnSearch()
{
    OnFeaturesSearch(m_searchEdit->text());
}

void QFeaturesWidget::ForwardItemVisible(int row, const QModelIndex& parentIndex, bool shown)
{
    // Changes the argument order and inverts the sense: the caller says shown, the signal says
    // hidden. Emitted from a loading thread, it is queued and the slot touches the view on the GUI
    // thread.
    emit SigSetItemVisible(parentIndex, row, !shown);
}

void QFeaturesWidget::ForwardItemExpanded(const QModelIndex& index, bool expanded)
{
    emit SigSetItemExpended(index, expanded);
}

void QFeaturesWidget::OnSetItemVisible(QModelIndex parentIndex, int nRow, bool bHidden)
{
    // A queued notice can arrive after the tree has changed, so the row is checked against the
    // current model before an index is made from it.
    if (!m_model || nRow < 0 || nRow >= m_model->rowCount(parentIndex))
        return;
    const QModelIndex index = m_model->index(nRow, 0, parentIndex);
    auto* item = static_cast<CTreeItem*>(index.internalPointer());
    // Only leaves are set directly; a category's visibility follows from its children in the loop
    // below.
    if (!item || item->ChildCount() > 0)
        return;
    bool hidden = bHidden;
    // A row the user level admits stays hidden if it does not match the search. The search can
    // hide more rows but never shows one that the level excludes.
    if (!hidden && !m_searchText.isEmpty())
        hidden = !item->Matches(m_searchText);
    m_tree->setRowHidden(nRow, parentIndex, hidden);
    // A feature the user level no longer shows is not described below the tree either.
    if (bHidden && m_describedIndex == index) {
        m_description->clear();
        m_describedIndex = QPersistentModelIndex();
    }
    // Works upwards from the parent, since each ancestor's state depends on the row states just
    // set beneath it. If the last shown feature of a category is hidden, the category goes too,
    // and its own parent is then judged without it.
    for (QModelIndex ancestor = parentIndex; ancestor.isValid(); ancestor = ancestor.parent()) {
        bool anyShown = false;
        const int rows = m_model->rowCount(ancestor);
        for (int r = 0; r < rows && !anyShown; ++r)
            anyShown = !m_tree->isRowHidden(r, ancestor);
        m_tree->setRowHidden(ancestor.row(), ancestor.parent(), !anyShown);
    }
}

void QFeaturesWidget::OnSetItemExpended(QModelIndex index, bool bExpended)
{
    m_tree->setExpanded(index, bExpended);
}

// ---- Message box ------------------------------------------------------------------------

void QFeaturesWidget::ShowFailureBox(QWidget* parent, const QString& text, const QString& reason)
{
    // The old box goes even if the new one cannot be created, and the QPointer is then null.
    // Deleting null is harmless when no box is left.
    delete m_lastBox.data();
    JUXCustomMessageBox* box = JUXCustomMessageBox::newMessageBox(parent, text, reason, QStringLiteral("DORV"), 3);
    if (!box)
        return;
    box->show();
    m_lastBox = box;
}

void QFeaturesWidget::ShowLastingNotice(const QString& text, int icon)
{
    // Deleting the old box also nulls m_lastBox. The notice is not stored there, so the destructor
    // and later boxes leave it alone.
    delete m_lastBox.data();
    // It belongs to the window that holds the panel, which outlives the panel; to the panel
    // itself while no window holds it.
    QWidget* owner = parentWidget() ? parentWidget() : static_cast<QWidget*>(this);
    JUXCustomMessageBox* box = JUXCustomMessageBox::newMessageBox(owner, text, QString(), QStringLiteral("DORV"), icon);
    if (!box)
        return;
    // Closed by the user, it goes once its click has returned.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void QFeaturesWidget::ShowMessageBox(QWidget* parent, const QString& text, const QString& detail,
                                     const QString& title, int icon)
{
    delete m_lastBox.data();
    const QString shownTitle = title.isEmpty() ? QStringLiteral("DORV") : title;
    // With a detail, the two texts change places: the detail becomes the main line and the text
    // goes on the line below. Text "A" with detail "B" thus shows "B" above "A". ShowFailureBox
    // keeps the order as given.
    JUXCustomMessageBox* box = detail.isEmpty()
        ? JUXCustomMessageBox::newMessageBox(parent, text, QString(), shownTitle, icon)
        : JUXCustomMessageBox::newMessageBox(parent, detail, text, shownTitle, icon);
    if (!box)
        return;
    box->show();
    m_lastBox = box;
}
