// Shared fixture of the feature panel tests that need a camera: a simulated camera opened
// through the registry (optionally with a scripted GenICam XML), panels made by the panel
// map, and a model built from a camera's XML.
#pragma once

#include "COMMONINTERFACE.h"
#include "CFeatureDependency.h"
#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QFeaturesWidget.h"
#include "QFunction.h"
#include "QGetFeaturesThread.h"
#include "ZELPropertyTreeModel.h"

#include "SimCameraFixture.h"

#include <QDomDocument>

namespace featuretest {

class FeatureCameraTest : public enginetest::SimCameraTest
{
protected:
    void SetUp() override
    {
        enginetest::SimCameraTest::SetUp();
        COMMONINTERFACE::setCameraLookup([](int id) {
            QCameraTaskList* registry = QCameraTaskList::GetInstance();
            return registry && registry->GetCamera(id) != nullptr;
        });
        COMMONINTERFACE::setFeatureTreeWidgetFactory([](int id) -> QWidget* { return new QFeaturesWidget(id); });
        COMMONINTERFACE::getFavoritesMap().clear();
    }

    void TearDown() override
    {
        COMMONINTERFACE::deleteAllFeatureTreeWidgets();
        COMMONINTERFACE::setFeatureTreeWidgetFactory({});
        COMMONINTERFACE::setCameraLookup({});
        COMMONINTERFACE::getFavoritesMap().clear();
        QCameraTaskList::DestroyInstance();
        QFunction::ReleaseInstance();
        enginetest::SimCameraTest::TearDown();
    }

    // Opens the camera as camera `index`; a scripted XML replaces the one it serves.
    QCameraTask* open(int index, const CameraDeviceInfo& info, const char* scriptedXml = nullptr)
    {
        if (scriptedXml) {
            const QByteArray serial = enginetest::serialOf(info);
            EXPECT_EQ(WOXSIM_SetScriptedXml(serial.constData(), scriptedXml, strlen(scriptedXml), 0, true), WOX_OK);
        }
        QCameraBasicTask* entry = QCameraTaskList::GetInstance()->AddCamera(index);
        if (!entry)
            return nullptr;
        entry->SetDeviceInfo(index, info);
        if (entry->_ConnectCamera(0) != 0)
            return nullptr;
        return entry->GetCameraTask();
    }

    // The panel of an open camera from the panel map, bound to its camera, first pass done.
    QFeaturesWidget* boundPanel(int index, int multicastRole = 0)
    {
        auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(index));
        if (!panel)
            return nullptr;
        panel->InitCameraFeatures(multicastRole);
        EXPECT_TRUE(waitIdle(panel));
        return panel;
    }

    static bool waitIdle(QFeaturesWidget* panel)
    {
        return dorvtest::waitUntil([panel] {
            return !panel->LoadingThread(0)->isRunning() && !panel->LoadingThread(1)->isRunning();
        });
    }
};

// A model of a camera's XML without a panel, with its node map.
struct BuiltModel {
    explicit BuiltModel(QCameraTask* task)
    {
        task->GetGenICamXml(document);
        CFeatureDependency::BuildNodeMap(document.documentElement(), nodes);
        model.BuildTree(document, nodes);
    }
    QObject owner;
    QDomDocument document;
    QMap<QString, QDomElement> nodes;
    ZELPropertyTreeModel model{&owner};
};

template <typename Holder>
Holder* holderOf(CTreeItem* item)
{
    return item ? dynamic_cast<Holder*>(item->GetItemValue()) : nullptr;
}

}  // namespace featuretest
