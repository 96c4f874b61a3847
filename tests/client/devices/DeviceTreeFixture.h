// Shared fixture of the device tree tests: a fresh simulated camera set, isolated
// folders and settings, a device tree after its first enumeration pass, and helpers to
// open simulated cameras through the camera registry as the client shell does.
#pragma once

#include "CameraInfoView.h"
#include "COMMONINTERFACE.h"
#include "DeviceRecordValues.h"
#include "JUXCustomTestResponder.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QDevFinder.h"
#include "QDevListWidget.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "RegistryState.h"
#include "TestEnvironment.h"
#include "WOXSim.h"
#include "ZELDragTreeWidget.h"
#include "ZELInterface.h"

#include <QSignalSpy>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <cstring>
#include <memory>

namespace devtest {

// A pass over the simulated cameras is quick, but sanitizer builds on a busy machine are not.
constexpr int kPassTimeoutMs = 60000;

inline QString gigeSerial(const StructDeviceInfo& r) { return CameraInfoView(r.cameraInfo).gigeSerialNumber("UTF-8"); }
inline QString usbSerial(const StructDeviceInfo& r) { return CameraInfoView(r.cameraInfo).usbSerialNumber("UTF-8"); }

inline QSize nodeOf(const QTreeWidgetItem* item) { return item->data(0, kDeviceTreeDataRole).toSize(); }
inline QString iconOf(const QTreeWidgetItem* item) { return item->data(0, kDeviceTreeIconRole).toString(); }

// Counts the listener events 1 that reach the bus, with their node kinds.
class SelectionListener : public IZELListen
{
public:
    SelectionListener() { COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this); }
    ~SelectionListener() { COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this); }
    void OnNotify(int event, void* data) override
    {
        if (event == LISTEN_SELECTION_CHANGED && data)
            kinds.append(*static_cast<int*>(data));
    }
    QVector<int> kinds;
};

class SimulatedCamerasTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        WOXSIM_Reset();
        ASSERT_NE(QLocalCfg::GetInstance(), nullptr);
        // As the shell wires it: render cells and feature panels exist for registered cameras.
        COMMONINTERFACE::setCameraLookup(
            [](int id) { return QCameraTaskList::GetInstance()->GetCamera(id) != nullptr; });
    }
    void TearDown() override
    {
        QCameraTaskList::DestroyInstance();
        COMMONINTERFACE::deleteAllRenderWidgets();
        COMMONINTERFACE::deleteAllFeatureTreeWidgets();
        COMMONINTERFACE::setCurrentCameraID(-1);
        COMMONINTERFACE::setCameraLookup(COMMONINTERFACE::CameraLookup());
        QLocalCfg::ReleaseInstance();
        WOXSIM_Reset();
        dorvtest::IsolatedTest::TearDown();
    }

    // Opens the camera as the shell does: a registry entry with the record, connected
    // (state 1), and acquiring (state 2) when asked.
    ::testing::AssertionResult openCamera(const StructDeviceInfo& record, bool acquire = false)
    {
        QCameraBasicTask* entry = QCameraTaskList::GetInstance()->AddCamera(record.deviceId);
        if (!entry)
            return ::testing::AssertionFailure() << "no registry entry for " << record.deviceId;
        entry->SetDeviceInfo(record.deviceId, record);
        const int status = entry->_ConnectCamera(0);
        if (status != 0)
            return ::testing::AssertionFailure() << "connect failed: " << status;
        if (acquire) {
            const int grab = entry->GetCameraTask()->StartGrabbing();
            if (grab != 0)
                return ::testing::AssertionFailure() << "start grabbing failed: " << grab;
        }
        return ::testing::AssertionSuccess();
    }
};

// The device tree after its first pass over the simulated cameras.
class DeviceTreeTest : public SimulatedCamerasTest
{
protected:
    void SetUp() override
    {
        SimulatedCamerasTest::SetUp();
        responder = std::make_unique<JUXCustomTestResponder>();
        tree = std::make_unique<QDevListWidget>();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return tree->IsFirstEnumFinished(); }, kPassTimeoutMs));
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !tree->GetDevFinder()->isRefreshing(); }, kPassTimeoutMs));
    }
    void TearDown() override
    {
        tree.reset();
        responder.reset();
        SimulatedCamerasTest::TearDown();
    }

    // One more complete pass of the tree's finder.
    void pass()
    {
        QSignalSpy end(tree->GetDevFinder(), &QDevFinder::SigEndEnumThread);
        tree->OnBtnRefresh();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return end.count() >= 1 && !tree->GetDevFinder()->isRefreshing(); },
                                        kPassTimeoutMs));
    }

    StructDeviceInfo firstDevice(quint32 transport) const
    {
        for (const StructDeviceInfo& r : tree->GetDeviceInfoList()) {
            if (r.transportLayer == transport)
                return r;
        }
        return StructDeviceInfo();
    }
    QVector<StructDeviceInfo> devices(quint32 transport) const
    {
        QVector<StructDeviceInfo> list;
        for (const StructDeviceInfo& r : tree->GetDeviceInfoList()) {
            if (r.transportLayer == transport)
                list.append(r);
        }
        return list;
    }
    QTreeWidgetItem* root(int kind) const
    {
        for (int i = 0; i < tree->GetDeviceTree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->GetDeviceTree()->topLevelItem(i);
            if (nodeOf(item).width() == kind)
                return item;
        }
        return nullptr;
    }
    int cameraNodeCount() const
    {
        int count = 0;
        for (QTreeWidgetItemIterator it(tree->GetDeviceTree()); *it; ++it)
            count += isCameraNodeKind(nodeOf(*it).width()) ? 1 : 0;
        return count;
    }
    void select(QTreeWidgetItem* item) { tree->GetDeviceTree()->setCurrentItem(item); }

    std::unique_ptr<JUXCustomTestResponder> responder;
    std::unique_ptr<QDevListWidget> tree;
};

}  // namespace devtest
