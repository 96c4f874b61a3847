// Shared fixture of the client shell's tests: isolated folders and settings, a fresh set of
// simulated cameras, the client's seams installed as the program installs them, the control
// kit's test responder (boxes and modal dialogs answer at once), and the central window
// built, initialised, shown and past the device tree's first enumeration pass.
//
//   class MyTest : public shelltest::ShellTest {};   (buildMainWindow() for the whole client)
//   TEST_F(MyTest, Something) {
//       ASSERT_TRUE(buildCentralWindow());
//       const StructDeviceInfo gige = firstDevice(WOX_GIGE_DEVICE);
//       ASSERT_TRUE(selectCamera(gige.deviceId));
//       ...
//   }
#pragma once

#include "ClientSeams.h"
#include "COMMONINTERFACE.h"
#include "CFeatureAccessor.h"
#include "CFirewallHelper.h"
#include "JUXCustomTestResponder.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QDevFinder.h"
#include "QDevListWidget.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QZelCentralWindow.h"
#include "QZelMainWindow.h"
#include "TestEnvironment.h"
#include "WOXSim.h"
#include "ZELDragTreeWidget.h"
#include "ZELInterface.h"

#include <QApplication>
#include <QDockWidget>
#include <QTreeWidgetItem>

#include <memory>

namespace shelltest {

// Enumeration passes are quick, sanitizer builds on a busy machine are not.
constexpr int kEnumTimeoutMs = 60000;
// Device-tree node kinds of camera nodes.
constexpr int kKindGigECamera = 5;
constexpr int kKindUsbCamera = 6;

class ShellTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        WOXSIM_Reset();
        ZELInterface::setLanguage(QStringLiteral("En"));
        ASSERT_NE(QLocalCfg::GetInstance(), nullptr);
        QFunction::GetInstance();
        COMMONINTERFACE::setCurrentCameraID(-1);
        COMMONINTERFACE::setRenderLayout(0);
        COMMONINTERFACE::setProjectFilePath(QString());
        InstallClientSeams();
        responder = std::make_unique<JUXCustomTestResponder>();
    }

    void TearDown() override
    {
        destroyWindows();
        QCameraTaskList::DestroyInstance();
        COMMONINTERFACE::deleteAllRenderWidgets();
        COMMONINTERFACE::deleteAllFeatureTreeWidgets();
        COMMONINTERFACE::clearCollectionWidget();
        COMMONINTERFACE::setCurrentCameraID(-1);
        COMMONINTERFACE::setRenderLayout(0);
        COMMONINTERFACE::setProjectFilePath(QString());
        RemoveClientSeams();
        // Hooks a test may have left behind when it stopped early.
        ZELInterface::setFileDialogHook(nullptr);
        CFirewallHelper::SetServiceProbe(nullptr);
        CFeatureAccessor::DestroyInstance();
        QFunction::ReleaseInstance();
        QLocalCfg::ReleaseInstance();
        responder.reset();
        WOXSIM_Reset();
        dorvtest::IsolatedTest::TearDown();
    }

    // The central window alone (no main window), initialised, shown, and past the first
    // enumeration pass of its device tree (unless `waitForDevices` is false).
    ::testing::AssertionResult buildCentralWindow(bool waitForDevices = true)
    {
        m_central.reset(new QZelCentralWindow);
        m_central->resize(1280, 800);  // a stored geometry restored by Init wins
        if (!m_central->Init())
            return ::testing::AssertionFailure() << "QZelCentralWindow::Init failed";
        m_central->show();
        return waitForDevices ? waitForFirstPass() : ::testing::AssertionSuccess();
    }

    // The whole client window: the main window with its menus and central window,
    // initialised, shown, and past the first enumeration pass (unless `waitForDevices` is false).
    ::testing::AssertionResult buildMainWindow(bool waitForDevices = true)
    {
        m_main.reset(new QZelMainWindow);
        if (!m_main->Init())
            return ::testing::AssertionFailure() << "QZelMainWindow::Init failed";
        m_main->show();
        return waitForDevices ? waitForFirstPass() : ::testing::AssertionSuccess();
    }

    // Destroys the windows as the program does at exit (camera registry still alive).
    virtual void destroyWindows()
    {
        m_central.reset();
        m_main.reset();
    }

    QZelMainWindow* mainWindow() const { return m_main.get(); }
    QZelCentralWindow* central() const { return m_main ? m_main->CentralWindow() : m_central.get(); }
    QDevListWidget* deviceTree() const { return central() ? central()->findChild<QDevListWidget*>() : nullptr; }
    QDockWidget* dock(const char* objectName) const
    {
        return central() ? central()->findChild<QDockWidget*>(QLatin1String(objectName)) : nullptr;
    }

    ::testing::AssertionResult waitForFirstPass()
    {
        QDevListWidget* tree = deviceTree();
        if (!tree)
            return ::testing::AssertionFailure() << "no device tree";
        if (!dorvtest::waitUntil([&] { return tree->IsFirstEnumFinished(); }, kEnumTimeoutMs))
            return ::testing::AssertionFailure() << "first enumeration pass did not end";
        if (!dorvtest::waitUntil([&] { return !tree->GetDevFinder()->isRefreshing(); }, kEnumTimeoutMs))
            return ::testing::AssertionFailure() << "enumeration still running";
        return ::testing::AssertionSuccess();
    }

    // The first device record of a transport layer (WOX_GIGE_DEVICE, WOX_USB_DEVICE); a
    // record with deviceId -1 when there is none.
    StructDeviceInfo firstDevice(quint32 transport) const
    {
        if (QDevListWidget* tree = deviceTree()) {
            for (const StructDeviceInfo& r : tree->GetDeviceInfoList()) {
                if (r.transportLayer == transport)
                    return r;
            }
        }
        StructDeviceInfo none;
        none.deviceId = -1;
        return none;
    }

    // Makes the camera's node the current node of the device tree, as a click does.
    ::testing::AssertionResult selectCamera(int cameraId)
    {
        QDevListWidget* tree = deviceTree();
        QTreeWidgetItem* item = tree ? tree->FindCameraItem(cameraId) : nullptr;
        if (!item)
            return ::testing::AssertionFailure() << "no node for camera " << cameraId;
        tree->GetDeviceTree()->setCurrentItem(item);
        if (COMMONINTERFACE::getCurrentCameraID() != cameraId)
            return ::testing::AssertionFailure() << "selection did not reach camera " << cameraId;
        return ::testing::AssertionSuccess();
    }

    // Makes a node that is not a camera (the first root node) the current node.
    void selectRootNode()
    {
        if (QDevListWidget* tree = deviceTree()) {
            if (tree->GetDeviceTree()->topLevelItemCount() > 0)
                tree->GetDeviceTree()->setCurrentItem(tree->GetDeviceTree()->topLevelItem(0));
        }
    }

    // Puts the camera into the registry and connects it (state 1), acquiring (state 2) when
    // asked, directly through the registry without the central window's operations.
    ::testing::AssertionResult openInRegistry(const StructDeviceInfo& record, bool acquire = false)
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

    std::unique_ptr<JUXCustomTestResponder> responder;

private:
    std::unique_ptr<QZelCentralWindow> m_central;
    std::unique_ptr<QZelMainWindow> m_main;
};

}  // namespace shelltest
