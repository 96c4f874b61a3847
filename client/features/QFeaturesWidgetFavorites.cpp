// Favourites in the panel's tree and feature files of the panel's camera.
#include "QFeaturesWidget.h"

#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "COMMONINTERFACE.h"
#include "Evlog.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "QCameraBasicTask.h"
#include "QCameraTaskList.h"
#include "QFunction.h"
#include "WindowRemoval.h"
#include "ZELFeatureImExThread.h"
#include "ZELInterface.h"
#include "ZELPropertyTreeModel.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <algorithm>

// ---- Favourites ------------------------------------------------------------------------------

void QFeaturesWidget::OnTreeFeaturesCustomContextMenuRequested(QPoint pos)
{
    if (!m_tree || !m_menu || !m_actionAdd || !m_actionRemove || !m_actionRemoveAll)
        return;
    const QModelIndex index = m_tree->indexAt(pos);
    // The cast holds only while the view's own model stores a CTreeItem in each index's internal
    // pointer; a proxy model put between them would hand back something else.
    auto* item = index.isValid() ? static_cast<CTreeItem*>(index.internalPointer()) : nullptr;
    if (!item || !item->GetItemValue())
        return;
    const WindowRemoval::ModalScope scope(this);
    // All three actions share one menu and keep their visibility between openings, so each opening
    // hides them before the clicked kind shows its own.
    m_actionAdd->setVisible(false);
    m_actionRemove->setVisible(false);
    m_actionRemoveAll->setVisible(false);
    // m_contextItem is set only for the kinds whose action works on one item. The favourites root
    // needs none, since removing all goes by the model, and a category shows the add action greyed
    // out.
    switch (item->GetKind()) {
    case TREE_ITEM_FAVORITE_COPY:
        m_actionRemove->setVisible(true);
        m_actionRemove->setEnabled(true);
        m_contextItem = item;
        break;
    case TREE_ITEM_FAVORITES:
        m_actionRemoveAll->setVisible(true);
        break;
    case TREE_ITEM_FEATURE:
        m_actionAdd->setVisible(true);
        // The favourites map is keyed by node name, so a feature already in it gets the action
        // greyed out instead of a second copy in the tree.
        m_actionAdd->setEnabled(!COMMONINTERFACE::getFavoritesMap().contains(item->GetItemValue()->name));
        m_contextItem = item;
        break;
    case TREE_ITEM_CATEGORY:
        m_actionAdd->setVisible(true);
        m_actionAdd->setEnabled(false);
        break;
    }
    // exec() runs its own event loop and the chosen action fires before it returns, so
    // m_contextItem has to be in place by now.
    m_menu->exec(QCursor::pos());
}

void QFeaturesWidget::OnActionFavoriteAdd()
{
    if (!m_contextItem || !m_contextItem->GetItemValue() || !m_model || m_contextItem->GetItemValue()->name.isEmpty())
        return;
    m_model->AddFavorite(m_contextItem);
    const CTreeItemValue* holder = m_contextItem->GetItemValue();
    COMMONINTERFACE::getFavoritesMap().insert(holder->name, holder->displayName);
    NotifyFavoritesChanged();
}

void QFeaturesWidget::OnActionFavoriteRemove()
{
    if (!m_contextItem || !m_contextItem->GetItemValue() || !m_model)
        return;
    CTreeItem* copy = m_contextItem;
    // The name is read from the copy itself, so the map entry has to go before the copy can be
    // deleted below.
    COMMONINTERFACE::getFavoritesMap().remove(copy->GetItemValue()->name);
    m_model->RemoveFavorite(copy);
    // Only a detached copy is ours to destroy; anything else still belongs to the tree.
    if (copy->IsCopy() && !copy->Parent())
        delete copy;
    m_contextItem = nullptr;
    NotifyFavoritesChanged();
}

void QFeaturesWidget::OnActionFavoriteRemoveAll()
{
    if (!m_model)
        return;
    COMMONINTERFACE::getFavoritesMap().clear();
    // Removing all takes the copies out of the tree, so a pointer to one is dropped while IsCopy()
    // can still be asked. A pointer to an ordinary feature item is kept.
    if (m_contextItem && m_contextItem->IsCopy())
        m_contextItem = nullptr;
    m_model->RemoveAllFavorites();
    NotifyFavoritesChanged();
}

// Brings the favourites branch into line with the map: old copies go, then each stored name the
// model knows is added again in display order. The map itself is left alone and no listener is
// told, unlike in the three action handlers.
bool QFeaturesWidget::RebuildFavorites()
{
    if (!m_model)
        return false;
    if (m_contextItem && m_contextItem->IsCopy())
        m_contextItem = nullptr;
    m_model->RemoveAllFavorites();
    const QMap<QString, QString>& favorites = COMMONINTERFACE::getFavoritesMap();
    QList<QPair<QString, QString>> ordered;  // display name, node name
    for (auto it = favorites.constBegin(); it != favorites.constEnd(); ++it)
        ordered.append({it.value(), it.key()});
    // QMap hands out entries by node name and the sort is stable, so display names that differ
    // only in case keep that order: node "A" shown as "gain" stays before node "B" shown as
    // "Gain".
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& favorite : ordered) {
        // value() gives null for a name this camera does not have; the favourite is then left out
        // of the tree but remains in the map.
        if (CTreeItem* item = m_model->GetItemMap().value(favorite.second))
            m_model->AddFavorite(item);
    }
    return true;
}

void QFeaturesWidget::NotifyFavoritesChanged()
{
    int cameraId = m_cameraId;
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_FAVORITES_CHANGED, &cameraId);
}

// ---- Feature files --------------------------------------------------------------------------------

void QFeaturesWidget::LoadFeatures(bool fromProject, const QString& featureText)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!m_imexThread || !registry || !registry->GetCamera(m_cameraId))
        return;
    const WindowRemoval::ModalScope scope(this);
    // Only one job runs at a time. A user's request is refused with a box, while a project's
    // request waits for the job to finish, blocking the calling thread meanwhile.
    if (m_imexThread->isRunning()) {
        if (!fromProject) {
            ShowMessageBox(parentWidget(), tr("Thread is running."), QString(), QString(), 3);
            return;
        }
        m_imexThread->quit();
        m_imexThread->wait();
    }
    int mode = FEATURE_IMEX_IMPORT_TEXT;
    QString source = featureText;
    if (!fromProject) {
        source = ZELInterface::getOpenFileName(this, tr("Load Features"), QString(), tr("Feature Stream(*.yvt)"));
        if (source.isEmpty())
            return;
        m_lastFeatureFile = source;
        mode = FEATURE_IMEX_IMPORT_FILE;
    }
    m_imexThread->SetTask(mode, source);
    m_imexThread->start(QThread::InheritPriority);
    // Only a user's load shows the dialog; exec() holds here until OnEndFeatureImExThread calls
    // done(). A project's load returns at once and reports through SigEndImportFeature.
    if (!fromProject) {
        m_loadingDialog->SetLabelText(tr("Loading Features..."));
        m_loadingDialog->exec();
    }
}

// Works in two ways like LoadFeatures: for a project, path is the target and the end is reported
// by signal; otherwise path is ignored and the user picks the file.
void QFeaturesWidget::SaveFeatures(bool toProject, const QString& path)
{
    if (!m_imexThread)
        return;
    const WindowRemoval::ModalScope scope(this);
    if (m_imexThread->isRunning()) {
        if (!toProject) {
            ShowMessageBox(parentWidget(), tr("Thread is running."), QString(), QString(), 3);
            return;
        }
        m_imexThread->quit();
        m_imexThread->wait();
    }
    int mode = FEATURE_IMEX_EXPORT_PROJECT;
    QString target = path;
    if (!toProject) {
        QCameraTaskList* registry = QCameraTaskList::GetInstance();
        QCameraBasicTask* entry = registry ? registry->GetCamera(m_cameraId) : nullptr;
        if (!entry)
            return;
        const QString proposed = QStringLiteral("%1_%2.yvt").arg(entry->GetModelName(), entry->GetSerialNumber());
        target = ZELInterface::getSaveFileName(this, tr("Save Features"), QString(), proposed,
                                               tr("Feature Stream(*.yvt)"));
        if (target.isEmpty())
            return;
        m_lastFeatureFile = target;
        mode = FEATURE_IMEX_EXPORT_FILE;
    }
    // The features a user set restores, as the camera's XML declares them.
    QMap<QString, QDomElement> exportSet;
    for (const QString& name : m_dependency.GetUpdateList(QStringLiteral("UserSetLoad"))) {
        const QDomElement element = m_nodeMap.value(name);
        if (!element.isNull())
            exportSet.insert(name, element);
    }
    if (exportSet.isEmpty())
        return;
    m_imexThread->SetNodeMap(exportSet);
    m_imexThread->SetTask(mode, target);
    m_imexThread->start(QThread::InheritPriority);
    if (!toProject) {
        m_loadingDialog->SetLabelText(tr("Saving Features..."));
        m_loadingDialog->exec();
    }
}

QString QFeaturesWidget::ImportFailureReason() const
{
    if (!m_imexThread)
        return QString();
    using Failure = ZELFeatureImExThread::ImportFailure;
    const Failure failure = m_imexThread->LastImportFailure();
    switch (failure.kind) {
    case Failure::Unreadable:
        return tr("The file cannot be read.");
    case Failure::TooLarge:
        // Shifting by 20 divides by 1048576, so a limit of 16777216 bytes would read as 16.
        return tr("The file is larger than %1 MB.").arg(ZELFeatureImExThread::kMaxFileBytes >> 20);
    case Failure::Empty:
        return tr("The file is empty.");
    case Failure::NotXml:
        return tr("The file is damaged at line %1: %2").arg(failure.line).arg(failure.text);
    case Failure::NoModel:
        return tr("The file holds no features.");
    case Failure::WrongModel:
        // Here text carries the model named in the file; in other cases the same field holds the
        // parser's message or the feature's name.
        return tr("The file is for the camera model \"%1\"; this camera is a \"%2\".")
            .arg(failure.text, failure.cameraModel);
    case Failure::NoCamera:
        return tr("The camera is no longer connected.");
    case Failure::Refused: {
        const int code = QFunction::SdkToAppError(failure.status);
        return tr("The camera did not take \"%1\": %2 %3")
            .arg(failure.text, QFunction::GetErrorText(code), QFunction::GetErrorCodeText(code));
    }
    case Failure::None:
        break;
    }
    return QString();
}

void QFeaturesWidget::OnEndFeatureImExThread(int nThreadType, bool bResult)
{
    // m_swallowImExEnds counts end signals still to be ignored. Only signals from the panel's own
    // thread use it up; a plain call has a null sender, which the second test keeps from matching
    // a null thread.
    if (sender() == m_imexThread && m_imexThread && m_swallowImExEnds > 0) {
        --m_swallowImExEnds;
        return;
    }
    // Ends the exec() that LoadFeatures or SaveFeatures is waiting in, before any result box opens
    // over it.
    if (m_loadingDialog)
        m_loadingDialog->done(0);
    QString cameraName;
    if (QCameraTaskList* registry = QCameraTaskList::GetInstance()) {
        if (QCameraBasicTask* entry = registry->GetCamera(m_cameraId))
            cameraName = entry->GetCameraName();
    }
    switch (nThreadType) {
    case FEATURE_IMEX_EXPORT_FILE: {
        QFunction* messages = QFunction::GetInstance();
        if (!messages)
            return;
        if (bResult) {
            const WindowRemoval::ModalScope scope(this);
            // The dialog is a child of the panel and may be destroyed with it while exec() runs;
            // the QPointer is then null and the delete does nothing.
            QPointer<JUXCustomSaveDoneHintDlg> hint = new JUXCustomSaveDoneHintDlg(this);
            hint->SetMsgText(tr("Save features succeed."), QStringLiteral("/select,%1").arg(m_lastFeatureFile));
            hint->exec();
            delete hint.data();
        } else {
            EVLOG_AT(5, "ZEL", "QFeaturesWidget::OnEndFeatureImExThread", "OnFeaturesSaveRst failed.");
            messages->ShowMessage(1, cameraName, tr("Failed to save features."));
            ShowMessageBox(parentWidget(), tr("Failed to save features."), QString(), QString(), 3);
        }
        break;
    }
    case FEATURE_IMEX_IMPORT_FILE: {
        QFunction* messages = QFunction::GetInstance();
        if (!messages)
            return;
        if (bResult) {
            messages->ShowMessage(0, cameraName, tr("Loading features completed."));
            ShowMessageBox(parentWidget(), tr("Loading features completed."), QString(), QStringLiteral("DORV"), 5);
        } else {
            EVLOG_AT(5, "ZEL", "QFeaturesWidget::OnEndFeatureImExThread", "OnFeaturesLoadRst failed.");
            messages->ShowMessage(1, cameraName, tr("Failed to load features."));
            ShowFailureBox(parentWidget(), tr("Failed to load features."), ImportFailureReason());
        }
        // Runs after a failure too, since the camera may have taken some features before refusing
        // one.
        OnBtnRefresh();
        break;
    }
    case FEATURE_IMEX_EXPORT_PROJECT:
        emit SigEndExportFeature(bResult);
        break;
    case FEATURE_IMEX_IMPORT_TEXT:
        emit SigEndImportFeature(bResult);
        OnBtnRefresh();
        break;
    default:
        break;
    }
}
