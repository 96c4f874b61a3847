// Shared fixture of the live-view tests: simulated cameras opened through the registry, the
// render-cell factory of the client, a recording "Status" table, and a clean shared state.
#pragma once

#include "COMMONINTERFACE.h"
#include "IZELCollectionTable.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QFunction.h"
#include "QRenderWidget.h"
#include "SimCameraFixture.h"

#include <QFile>
#include <QMap>
#include <QPair>
#include <QSet>

#include <cstring>

namespace liveviewtest {

// A table that keeps what the cells write into it.
class RecordingTable : public IZELCollectionTable
{
public:
    void AddCamera(int cameraId) override { rows.insert(cameraId); }
    void RemoveCamera(int cameraId) override { rows.remove(cameraId); }
    void SetCellText(int cameraId, int column, const QString& text) override { cells[{cameraId, column}] = text; }
    QString cell(int cameraId, int column) const { return cells.value({cameraId, column}); }

    QSet<int> rows;
    QMap<QPair<int, int>, QString> cells;
};

using enginetest::findModel;

class LiveViewTest : public enginetest::SimCameraTest
{
protected:
    void SetUp() override
    {
        enginetest::SimCameraTest::SetUp();
        COMMONINTERFACE::setRenderLayout(0);
        COMMONINTERFACE::setCurrentCameraID(-1);
        COMMONINTERFACE::setCameraLookup([](int id) {
            QCameraTaskList* list = QCameraTaskList::GetInstance();
            return list && list->GetCamera(id) != nullptr;
        });
        COMMONINTERFACE::setRenderWidgetFactory([](int id) -> QWidget* { return new QRenderWidget(id); });
        COMMONINTERFACE::setCollectionWidget(&table);
        QFunction::GetInstance();
    }
    void TearDown() override
    {
        COMMONINTERFACE::deleteAllRenderWidgets();
        COMMONINTERFACE::clearCollectionWidget();
        COMMONINTERFACE::setRenderWidgetFactory(nullptr);
        COMMONINTERFACE::setCameraLookup(nullptr);
        COMMONINTERFACE::setRenderLayout(0);
        QCameraTaskList::DestroyInstance();
        QFunction::ReleaseInstance();
        if (m_ownCameraSet)
            qunsetenv("DORV_SIM_CAMERAS");
        enginetest::SimCameraTest::TearDown();
    }

    // A camera in the registry, connected; null (with a failure) when that does not work.
    QCameraBasicTask* openCamera(int id, const CameraDeviceInfo& info, const QString& name = QStringLiteral("Cam"))
    {
        QCameraTaskList* list = QCameraTaskList::GetInstance();
        QCameraBasicTask* entry = list ? list->AddCamera(id) : nullptr;
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return nullptr;
        entry->SetDeviceInfo(id, info);
        entry->SetCameraName(name);
        EXPECT_EQ(entry->_ConnectCamera(0), 0);
        return entry->GetCameraTask() ? entry : nullptr;
    }

    // The default set plus the line-scan camera.
    void useFourCameras() { useCameraCount(4); }

    // The default models in turn, `count` cameras.
    void useCameraCount(int count)
    {
        const QString path = tempPath(QStringLiteral("SimCameras.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Cameras]\nCount=") + QByteArray::number(count) + "\n");
        file.close();
        qputenv("DORV_SIM_CAMERAS", path.toLocal8Bit());
        m_ownCameraSet = true;
        WOXSIM_Reset();
    }

    QRenderWidget* cellOf(int id) { return dynamic_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(id)); }

    RecordingTable table;

private:
    bool m_ownCameraSet = false;
};

}  // namespace liveviewtest
