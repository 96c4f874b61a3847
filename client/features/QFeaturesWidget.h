// QFeaturesWidget: the content of the "Features" dock for one open camera: the camera's
// GenICam features in a two-column tree filtered by user level, with search, favourites, a
// description box and a refresh button. Its two loading threads read the camera; writes go
// through the camera's task on the GUI thread.
#pragma once

#include "CFeatureDependency.h"
#include "IZELListen.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <QVariant>
#include <QWidget>

class CTreeItem;
class JUXCustomLineEdit;
class JUXCustomLoadingDialog;
class JUXCustomMessageBox;
class JUXCustomPropertyComboBox;
class JUXCustomPushButton;
class JUXCustomSearchWidget;
class QAction;
class QGetFeaturesThread;
class QLabel;
class QMenu;
class QSplitter;
class QTextEdit;
class QTimer;
class ZELFeatureImExThread;
class ZELPropertyTreeDelegate;
class ZELPropertyTreeModel;

// The panel's tree view: tells the delegate which editor each edit request opened.
class ZELFeatureTreeView : public QTreeView
{
public:
    using QTreeView::QTreeView;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
};

class QFeaturesWidget : public QWidget, public IZELListen
{
    Q_OBJECT

public:
    // Timings of the panel's timers.
    static constexpr int kNoCachePollMs = 2000;
    static constexpr int kInvalidatorDelayMs = 100;
    static constexpr int kRefreshButtonPauseMs = 10;
    // How far a packet size may stray from the optimal one before a recommendation is shown.
    static constexpr int kPacketSizeTolerance = 500;
    // How long "TriggerMode" on settles before the display learns of it.
    static constexpr int kTriggerModeSettleMs = 500;
    // The name column's narrowest width, and the room the value column keeps in the dock.
    static constexpr int kNameColumnWidth = 180;
    static constexpr int kValueColumnMinWidth = 100;

    // Throws std::bad_alloc when a part cannot be built.
    QFeaturesWidget(int cameraId, QWidget* parent = nullptr);
    ~QFeaturesWidget() override;

    // ---- Operations of the client ------------------------------------------------------
    void InitCameraFeatures(int multicastRole);
    void OnCameraStartGrabbing();
    void OnCameraStopGrabbing();
    void StopFeatureThreads(bool stop);
    void CloseEditor(bool commit, bool wait);
    void SyncUserLevel();
    void UpdateRootName();
    // Invokable by name: the feature pages, which do not link the panel, ask for re-reads so.
    Q_INVOKABLE void RequestFeatureUpdate(int request, const QString& feature, int flags);
    CTreeItem* FindTreeItem(const QString& nodeName) const;
    int GetCameraID() const { return m_cameraId; }
    void LoadFeatures(bool fromProject, const QString& featureText);
    void SaveFeatures(bool toProject, const QString& path);
    void OnNotify(int event, void* data) override;

    // ---- Favourites --------------------------------------------------------------------
    bool RebuildFavorites();
    void NotifyFavoritesChanged();

    // ---- Writing (GUI thread); each returns true when the camera took the value ----------
    bool OnBooleanNodeValueChanged(const QString& name, int value);
    bool OnCommandNodeBtnClicked(const QString& name);
    bool OnIntegerNodeValueChanged(const QString& name, int64_t value);
    bool OnEnumerationNodeValueChanged(const QString& name, uint32_t value);
    bool OnFloatNodeValueChanged(const QString& name, float value);
    bool OnStringRegNodeValueChanged(const QString& name, const QString& value);

    // The panel's one non-modal message box; a new one replaces the last.
    void ShowMessageBox(QWidget* parent, const QString& text, const QString& detail, const QString& title,
                        int icon);
    // The same box with `text` as its main line and `reason` on the line below.
    void ShowFailureBox(QWidget* parent, const QString& text, const QString& reason);
    // A notice that the camera is going away. The panel goes with the camera; the notice
    // stays until the user closes it: it replaces the last box but is not remembered as one,
    // so neither a later box nor the panel's end removes it.
    void ShowLastingNotice(const QString& text, int icon);
    // Why the last feature file did not load, in the user's words; empty when unknown.
    QString ImportFailureReason() const;

    // Forwarders of the model's notices, callable from a loading thread.
    void ForwardItemVisible(int row, const QModelIndex& parentIndex, bool shown);
    void ForwardItemExpanded(const QModelIndex& index, bool expanded);

    // ---- Parts, for the client shell and for tests ------------------------------------
    ZELPropertyTreeModel* Model() const { return m_model; }
    ZELFeatureTreeView* TreeView() const { return m_tree; }
    ZELPropertyTreeDelegate* Delegate() const { return m_delegate; }
    QGetFeaturesThread* LoadingThread(int which) const { return which == 0 ? m_thread1 : m_thread2; }
    const CFeatureDependency& Dependencies() const { return m_dependency; }
    const QMap<QString, QDomElement>& NodeMap() const { return m_nodeMap; }
    JUXCustomLineEdit* SearchEdit() const { return m_searchEdit; }
    JUXCustomPropertyComboBox* UserLevelCombo() const { return m_userLevelCombo; }
    QMenu* ContextMenu() const { return m_menu; }
    QAction* AddAction() const { return m_actionAdd; }
    QAction* RemoveAction() const { return m_actionRemove; }
    QAction* RemoveAllAction() const { return m_actionRemoveAll; }
    QTextEdit* DescriptionBox() const { return m_description; }
    QString LastSetFeature() const { return m_lastSetFeature; }
    bool IsAcquisitionStopped() const { return m_acquisitionStopped; }
    QTimer* NoCacheTimer() const { return m_noCacheTimer; }
    QTimer* InvalidatorTimer() const { return m_invalidatorTimer; }
    // Sets the context item as a context menu on this item would (for the menu actions).
    void SetContextItem(CTreeItem* item) { m_contextItem = item; }
    CTreeItem* ContextItem() const { return m_contextItem; }

signals:
    void SigCompressionModeChanged();
    void SigSetItemVisible(QModelIndex parentIndex, int nRow, bool bHidden);
    void SigSetItemExpended(QModelIndex index, bool bExpended);
    void SigFirstEndUpdateFeature(long cameraId);
    void SigEndExportFeature(bool bExportSuccess);
    void SigEndImportFeature(bool bExportSuccess);

public slots:
    void OnUserLevelChanged(int index);
    void OnBtnRefresh();
    void RefreshFeatures();
    void OnChangeItem(QModelIndex index);
    void OnTreeFeaturesCustomContextMenuRequested(QPoint pos);
    void OnActionFavoriteRemove();
    void OnActionFavoriteRemoveAll();
    void OnActionFavoriteAdd();
    void OnFeaturesSearch(QString strText);
    void OnEditSearchTextChanged(QString strText);
    void OnBtnSearch();
    void OnTimerFeatureNoCache();
    void OnTimeInvalidaterFeaturesUpdate();
    void OnTimerRefreshFinished();
    void OnGetThreadEnd();
    void OnSetItemVisible(QModelIndex parentIndex, int nRow, bool bHidden);
    void OnSetItemExpended(QModelIndex index, bool bExpended);
    void UpdateFeatureOnSetFailed(QString strFeatureName);
    void OnEndFeatureImExThread(int nThreadType, bool bResult);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Build();
    void Release();
    void RetranslateTexts();
    bool FilterItem(CTreeItem* item);
    // The camera task of the panel's camera, or null.
    class QCameraTask* Task() const;
    // Steps shared by the write handlers after the setter ran.
    bool FinishWrite(bool ok, const QString& name, const QString& detail, bool showBox);
    void StopImExThread();
    // A pass that decides every item's availability at the stored user level.
    void RequestLevelPass();
    // The name column as wide as the feature names on show need, short of the values' room.
    void FitNameColumn();

    bool m_firstLoad = false;
    bool m_acquisitionStopped = false;
    int m_cameraId = -1;
    CTreeItem* m_contextItem = nullptr;
    QString m_searchText;
    QDomDocument m_xml;
    QMap<QString, QDomElement> m_nodeMap;
    CFeatureDependency m_dependency;

    JUXCustomLineEdit* m_searchEdit = nullptr;
    JUXCustomSearchWidget* m_searchButton = nullptr;
    QWidget* m_searchBar = nullptr;
    QLabel* m_captionLabel = nullptr;
    QTextEdit* m_description = nullptr;
    QPersistentModelIndex m_describedIndex;  // the feature the description box describes
    QLabel* m_userLevelLabel = nullptr;
    JUXCustomPropertyComboBox* m_userLevelCombo = nullptr;
    JUXCustomPushButton* m_refreshButton = nullptr;
    QWidget* m_upperPane = nullptr;
    QWidget* m_lowerPane = nullptr;
    QSplitter* m_splitter = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_actionAdd = nullptr;
    QAction* m_actionRemove = nullptr;
    QAction* m_actionRemoveAll = nullptr;
    QTimer* m_noCacheTimer = nullptr;
    QTimer* m_invalidatorTimer = nullptr;
    QTimer* m_refreshTimer = nullptr;
    ZELFeatureTreeView* m_tree = nullptr;
    ZELPropertyTreeModel* m_model = nullptr;
    ZELPropertyTreeDelegate* m_delegate = nullptr;
    ZELFeatureImExThread* m_imexThread = nullptr;
    JUXCustomLoadingDialog* m_loadingDialog = nullptr;
    QString m_lastSetFeature;
    QGetFeaturesThread* m_thread1 = nullptr;  // targeted re-reads
    QGetFeaturesThread* m_thread2 = nullptr;  // full passes and no-cache polling
    QPointer<JUXCustomMessageBox> m_lastBox;
    QString m_lastFeatureFile;
    bool m_resetDone = false;  // the camera was reset from the tree: no more polling
    // Ends of stopped import/export runs already reported as failures; the thread's own
    // queued end of such a run is dropped when it arrives.
    int m_swallowImExEnds = 0;
};

// Writes an edited value to the panel's camera, dispatched by the node type.
bool SetFeatureValue(QFeaturesWidget* panel, const QString& type, const QString& name, const QVariant& value);
