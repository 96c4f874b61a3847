/*
 * Ties the shared state and the embedded-information widgets to the camera list and the feature
 * panels through callbacks. An entry lookup goes from a camera id to its panel, on to the tree
 * item and then to its enumeration value, whose names are copied out; a step that finds nothing
 * returns false and leaves the output untouched. Installing and removing cover the same five
 * hooks.
 */
#include "ClientSeams.h"

#include "COMMONINTERFACE.h"
#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "QCameraTaskList.h"
#include "QEmbeddedWidget.h"
#include "QEmbededdedImgInfoWidget.h"
#include "QFeaturesWidget.h"
#include "QRenderWidget.h"

#include <mutex>

bool PanelEnumEntries(QWidget* panel, const QString& node, QStringList* names)
{
    auto* features = qobject_cast<QFeaturesWidget*>(panel);
    if (!features || !names)
        return false;
    CTreeItem* item = features->FindTreeItem(node);
    if (!item || !item->IsAvailable())
        return false;
    // The loading threads refresh the holders; the entry list is read under the tree lock.
    std::lock_guard<std::recursive_mutex> lock(CTreeItem::TreeLock());
    // The cast gives null both for a node of another kind and for an item without a value.
    auto* value = dynamic_cast<CTreeEnumationItemValue*>(item->GetItemValue());
    if (!value)
        return false;
    *names = value->entryNames;
    return true;
}

bool CameraEnumEntries(int cameraId, const QString& node, QStringList* names)
{
    // Asking must not build a panel for a camera that has none.
    if (!COMMONINTERFACE::hasFeatureTreeWidget(cameraId))
        return false;
    return PanelEnumEntries(COMMONINTERFACE::getFeatureTreeWidget(cameraId), node, names);
}

void InstallClientSeams()
{
    // A negative id is turned down before the camera list is fetched.
    COMMONINTERFACE::setCameraLookup([](int cameraId) {
        if (cameraId < 0)
            return false;
        QCameraTaskList* list = QCameraTaskList::GetInstance();
        return list && list->GetCamera(cameraId) != nullptr;
    });
    COMMONINTERFACE::setFeatureTreeWidgetFactory([](int cameraId) -> QWidget* { return new QFeaturesWidget(cameraId); });
    COMMONINTERFACE::setRenderWidgetFactory([](int cameraId) -> QWidget* { return new QRenderWidget(cameraId); });
    QEmbeddedWidget::SetEntryLookup(&PanelEnumEntries);
    QEmbededdedImgInfoWidget::SetSelectorEntriesLookup(&CameraEnumEntries);
}

void RemoveClientSeams()
{
    // Hooks are cleared in the reverse order of their installation.
    QEmbededdedImgInfoWidget::SetSelectorEntriesLookup(nullptr);
    QEmbeddedWidget::SetEntryLookup(nullptr);
    COMMONINTERFACE::setRenderWidgetFactory(nullptr);
    COMMONINTERFACE::setFeatureTreeWidgetFactory(nullptr);
    COMMONINTERFACE::setCameraLookup(nullptr);
}
