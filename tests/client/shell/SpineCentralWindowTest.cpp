// The central window against the simulated cameras: the docks and their stored mask, the
// stored window state, the selection reaching the feature dock and the tool bars, the
// message relays, the listener bus, the tool bar's trip through full screen, and the
// translations.
#include "ShellFixture.h"

#include "JUXCustomDockTitleBar.h"
#include "JUXCustomPushButton.h"
#include "LogCapture.h"
#include "QFeaturesWidget.h"
#include "QRenderWidget.h"
#include "QZelToolBar.h"
#include "ZELCollectionWidget.h"
#include "ZELMultiRenderWidget.h"

#include <QAction>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QTableWidget>
#include <QThread>

#include <thread>

namespace {

using shelltest::kKindGigECamera;

bool isOpen(QDockWidget* dock) { return dock && dock->toggleViewAction()->isChecked(); }

class SpineCentralWindowTest : public shelltest::ShellTest
{
protected:
    int storedMask() const { return QLocalCfg::GetInstance()->GetViewShowFlage(); }

    // Writes the settings file with the given lines and loads it again.
    void reloadSettings(const QString& iniText)
    {
        QLocalCfg::ReleaseInstance();
        QFile file(QLocalCfg::FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(iniText.toUtf8());
        file.close();
        ASSERT_NE(QLocalCfg::GetInstance(), nullptr);
    }
};

TEST_F(SpineCentralWindowTest, FirstStartShowsDeviceAndFeaturesAndStoresTheLogWhenShown)
{
    ASSERT_TRUE(buildCentralWindow());
    EXPECT_TRUE(isOpen(dock("Device")));
    EXPECT_TRUE(isOpen(dock("Features")));
    EXPECT_FALSE(isOpen(dock("Log")));
    EXPECT_FALSE(isOpen(dock("Status")));
    EXPECT_FALSE(isOpen(dock("EmbeddedInformation")));
    EXPECT_EQ(storedMask(), 3);

    dock("Log")->toggleViewAction()->trigger();
    EXPECT_TRUE(isOpen(dock("Log")));
    EXPECT_EQ(storedMask(), 1 | 2 | 4);

    dock("Status")->toggleViewAction()->trigger();
    dock("EmbeddedInformation")->toggleViewAction()->trigger();
    EXPECT_EQ(storedMask(), 31);
    dock("Log")->toggleViewAction()->trigger();
    EXPECT_EQ(storedMask(), 1 | 8 | 16);
}

TEST_F(SpineCentralWindowTest, StoredMaskDecidesWhichDocksOpen)
{
    struct Case {
        int mask;
        bool features, log, embedded, status;
    };
    const Case cases[] = {
        {3, true, false, false, false},
        {1 | 2, true, false, false, false},  // the Log needs both of its bits
        {1 | 4, true, false, false, false},
        {2 | 4 | 8, false, true, true, false},
        {16, false, false, false, true},
        {0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // A first start with that mask: no window state of an earlier run applies.
        reloadSettings(QStringLiteral("[Common]\nFirstStartClient=1\n[View]\nViewShowFlage=%1\n").arg(c.mask));
        ASSERT_TRUE(buildCentralWindow(false));
        EXPECT_TRUE(isOpen(dock("Device")));
        EXPECT_EQ(isOpen(dock("Features")), c.features);
        EXPECT_EQ(isOpen(dock("Log")), c.log);
        EXPECT_EQ(isOpen(dock("EmbeddedInformation")), c.embedded);
        EXPECT_EQ(isOpen(dock("Status")), c.status);
        destroyWindows();
    }
}

TEST_F(SpineCentralWindowTest, SwitchingTabsOrClosingTheWindowKeepsTheDocks)
{
    QLocalCfg::GetInstance()->SetViewShowFlage(31);
    ASSERT_TRUE(buildCentralWindow());
    // Device, Status and Log share one tab group: only one of them is in front at a time.
    for (const char* front : {"Status", "Log", "Device"}) {
        dock(front)->raise();
        QCoreApplication::processEvents();
        EXPECT_EQ(storedMask(), 31) << front;
    }
    // The window goes away as at exit: hidden first, destroyed later, the settings written.
    central()->close();
    destroyWindows();
    QLocalCfg::ReleaseInstance();
    EXPECT_EQ(storedMask(), 31);

    // The next start (no longer the first) opens the same docks.
    ASSERT_FALSE(QLocalCfg::GetInstance()->GetFirstStartClient());
    ASSERT_TRUE(buildCentralWindow());
    for (const char* name : {"Device", "Features", "Log", "Status", "EmbeddedInformation"})
        EXPECT_TRUE(isOpen(dock(name))) << name;
}

TEST_F(SpineCentralWindowTest, DockLayoutAndObjectNames)
{
    ASSERT_TRUE(buildCentralWindow());
    EXPECT_EQ(central()->dockWidgetArea(dock("Device")), Qt::LeftDockWidgetArea);
    EXPECT_EQ(central()->dockWidgetArea(dock("Features")), Qt::LeftDockWidgetArea);
    EXPECT_EQ(central()->dockWidgetArea(dock("EmbeddedInformation")), Qt::RightDockWidgetArea);
    EXPECT_EQ(central()->dockWidgetArea(dock("Status")), Qt::LeftDockWidgetArea);
    const QList<QDockWidget*> tabbed = central()->tabifiedDockWidgets(dock("Device"));
    EXPECT_TRUE(tabbed.contains(dock("Status")));
    EXPECT_TRUE(tabbed.contains(dock("Log")));
    EXPECT_FALSE(tabbed.contains(dock("Features")));
    for (const char* name : {"ZELToolBar", "ZELDeviceTreeWidget", "ZELMessageLogWidget", "ZELMultiRenderWidget",
                             "ZELStatusCollectWidget", "ZELEmbeddededImgInfoWidget", "ZELCrossHelperEditor"})
        EXPECT_NE(central()->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // The kit's tab-bar look is applied to the window.
    EXPECT_TRUE(central()->styleSheet().contains(QStringLiteral("QTabBar")));
    // The control tool bar exists but is never placed in the window.
    ASSERT_NE(central()->GetToolBar(), nullptr);
    EXPECT_FALSE(central()->GetToolBar()->isVisible());
    EXPECT_EQ(central()->toolBarArea(static_cast<QToolBar*>(central()->GetToolBar())), Qt::NoToolBarArea);
}

TEST_F(SpineCentralWindowTest, WindowStateComesBackUnlessItIsTheFirstStart)
{
    ASSERT_TRUE(buildCentralWindow());
    central()->resize(900, 640);
    dock("EmbeddedInformation")->setFloating(true);
    destroyWindows();
    QLocalCfg::ReleaseInstance();  // as at exit

    ASSERT_FALSE(QLocalCfg::GetInstance()->GetFirstStartClient());
    ASSERT_TRUE(buildCentralWindow());
    EXPECT_EQ(central()->size(), QSize(900, 640));
    EXPECT_TRUE(dock("EmbeddedInformation")->isFloating());
    destroyWindows();

    // A settings file that says first start: the stored window state is left alone.
    reloadSettings(QStringLiteral("[Common]\nFirstStartClient=1\n"));
    ASSERT_TRUE(buildCentralWindow());
    EXPECT_EQ(central()->size(), QSize(1280, 800));
    EXPECT_FALSE(dock("EmbeddedInformation")->isFloating());
}

TEST_F(SpineCentralWindowTest, SelectionMovesTheFeatureDockAndTheToolBars)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    ASSERT_GE(gige.deviceId, 0);
    ASSERT_GE(usb.deviceId, 0);
    ASSERT_TRUE(openInRegistry(gige));
    ASSERT_TRUE(openInRegistry(usb));
    QSignalSpy menus(central(), &QZelCentralWindow::SigUpdateMenuBarActions);

    ASSERT_TRUE(selectCamera(gige.deviceId));
    EXPECT_EQ(central()->CurrentCameraId(), gige.deviceId);
    auto* gigePanel = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(gigePanel, nullptr);
    EXPECT_EQ(gigePanel->GetCameraID(), gige.deviceId);
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.last().at(0).toInt(), kKindGigECamera);
    EXPECT_EQ(menus.last().at(1).toInt(), gige.deviceId);
    // An open camera: the hidden tool bar already offers "Disconnect Camera".
    auto* bar = static_cast<QZelToolBar*>(central()->GetToolBar());
    EXPECT_TRUE(bar->IsConnectState());

    // The same camera again: the title bar is kept.
    QWidget* title = dock("Features")->titleBarWidget();
    int kind = kKindGigECamera;
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SELECTION_CHANGED, &kind);
    EXPECT_EQ(dock("Features")->titleBarWidget(), title);

    // Another camera: its panel comes in with a new title bar; the first panel is only lent.
    ASSERT_TRUE(selectCamera(usb.deviceId));
    auto* usbPanel = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(usbPanel, nullptr);
    EXPECT_EQ(usbPanel->GetCameraID(), usb.deviceId);
    EXPECT_NE(dock("Features")->titleBarWidget(), title);
    auto* newTitle = qobject_cast<JUXCustomDockTitleBar*>(dock("Features")->titleBarWidget());
    ASSERT_NE(newTitle, nullptr);
    EXPECT_EQ(newTitle->TitleText(), QStringLiteral("Features"));
    EXPECT_TRUE(newTitle->isDrawHeightMinus());
    ASSERT_TRUE(COMMONINTERFACE::hasFeatureTreeWidget(gige.deviceId));
    EXPECT_EQ(COMMONINTERFACE::getFeatureTreeWidget(gige.deviceId), gigePanel);
    EXPECT_EQ(gigePanel->parent(), nullptr);

    // A node that is not a camera: no current camera, the shared panel.
    selectRootNode();
    EXPECT_EQ(central()->CurrentCameraId(), -1);
    auto* shared = qobject_cast<QFeaturesWidget*>(dock("Features")->widget());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetCameraID(), -1);
    EXPECT_FALSE(bar->Button(30)->isEnabled());
}

TEST_F(SpineCentralWindowTest, RelaysShowOneBoxOfAKindAtATime)
{
    ASSERT_TRUE(buildCentralWindow());
    responder->clear();
    central()->EmitAdjustShowMsg(QStringLiteral("Prompt"), QStringLiteral("packets lost"));
    central()->EmitAdjustShowMsg(QStringLiteral("Prompt"), QStringLiteral("packets lost again"));
    ASSERT_EQ(responder->count(), 1);
    EXPECT_EQ(responder->last().kind, JUXCustomBoxRecord::Custom);
    EXPECT_EQ(responder->last().buttons, QStringList({QStringLiteral("Ignore"), QStringLiteral("Adjust")}));
    EXPECT_EQ(responder->last().text, QStringLiteral("packets lost"));

    // A save hint closed another way than by its link leaves later hints shown.
    responder->clear();
    responder->setReply(0);
    central()->EmitShowSaveMsg(QStringLiteral("Saved."), QStringLiteral("/tmp"));
    central()->EmitShowSaveMsg(QStringLiteral("Saved."), QStringLiteral("/tmp"));
    EXPECT_EQ(responder->count(), 2);

    // An information box answered with OK lets the next one through; its empty title reads "DORV".
    responder->clear();
    responder->setReply(1);
    central()->EmitShowMsg(QString(), QStringLiteral("one"), nullptr);
    central()->EmitShowMsg(QString(), QStringLiteral("two"), nullptr);
    ASSERT_EQ(responder->count(), 2);
    EXPECT_EQ(responder->last().kind, JUXCustomBoxRecord::Information);
    EXPECT_EQ(responder->last().title, QStringLiteral("DORV"));
}

TEST_F(SpineCentralWindowTest, SaveStoppedEventFromAWorkerArrivesOnTheGuiThread)
{
    ASSERT_TRUE(buildCentralWindow());
    QThread* gui = QThread::currentThread();
    QThread* seenOn = nullptr;
    QSignalSpy stopped(central(), &QZelCentralWindow::SigStopRecording);
    QObject::connect(central(), &QZelCentralWindow::SigStopRecording, central(),
                     [&](long, bool, bool) { seenOn = QThread::currentThread(); }, Qt::DirectConnection);
    std::thread saver([] {
        SaveStoppedEvent event{7, 1, 1};
        COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SAVE_STOPPED, &event);
    });
    saver.join();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return stopped.count() == 1; }));
    EXPECT_EQ(stopped.at(0).at(0).value<long>(), 7);
    EXPECT_TRUE(stopped.at(0).at(1).toBool());
    EXPECT_TRUE(stopped.at(0).at(2).toBool());
    EXPECT_EQ(seenOn, gui);
}

TEST_F(SpineCentralWindowTest, ToolBarReturnsFromFullScreenAndGoesWithTheWindow)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(openInRegistry(gige, true));
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(gige.deviceId)->GetCameraTask();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->HasFrame(); }));
    auto* cell = qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(gige.deviceId));
    ASSERT_NE(cell, nullptr);
    auto* grid = central()->findChild<ZELMultiRenderWidget*>();
    ASSERT_NE(grid, nullptr);
    auto* bar = static_cast<QZelToolBar*>(central()->GetToolBar());

    grid->SwitchFullScreen(cell);
    ASSERT_TRUE(grid->IsFullScreen());
    EXPECT_TRUE(bar->IsFullScreenStyle());
    EXPECT_NE(bar->parent(), central());

    grid->SwitchFullScreen(cell);
    ASSERT_FALSE(grid->IsFullScreen());
    EXPECT_FALSE(bar->IsFullScreenStyle());
    EXPECT_EQ(bar->parent(), central());
    EXPECT_FALSE(bar->isVisible());
    QPointer<QZelToolBar> watch(bar);
    destroyWindows();
    EXPECT_TRUE(watch.isNull());
}

TEST_F(SpineCentralWindowTest, MissingTranslationsAreLoggedAndTheWindowStillBuilds)
{
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));
    QZelCentralWindow::SetTranslationFolder(tempPath(QStringLiteral("no-translations")));
    dorvtest::LogCapture log;
    const bool built = buildCentralWindow();
    QZelCentralWindow::SetTranslationFolder(QString());
    ASSERT_TRUE(built);
    for (const char* file : {"DORV_zh_CN.qm", "qt_zh_CN.qm", "CtlKit_zh_CN.qm"}) {
        bool logged = false;
        for (const dorvtest::CapturedLine& line : log.lines())
            logged = logged || (line.level == 5 && line.text.contains(QLatin1String(file)));
        EXPECT_TRUE(logged) << file;
    }
    EXPECT_EQ(dock("Device")->windowTitle(), QStringLiteral("Device"));
}

// The "Status" table's column captions are shown whole, in English and in Chinese: each
// column holds its caption's text and the header's margins.
TEST_F(SpineCentralWindowTest, StatusCaptionsAreShownWholeInEitherLanguage)
{
    for (const char* language : {"En", "Zh_cn"}) {
        SCOPED_TRACE(language);
        ZELInterface::setLanguage(QLatin1String(language));
        ASSERT_TRUE(buildCentralWindow());
        auto* status = central()->findChild<ZELCollectionWidget*>();
        ASSERT_NE(status, nullptr);
        auto* table = status->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        QHeaderView* header = table->horizontalHeader();
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 0; column < table->columnCount(); ++column) {
            const QString caption = table->horizontalHeaderItem(column)->text();
            EXPECT_GE(header->sectionSize(column), QFontMetrics(header->font()).horizontalAdvance(caption) + margins)
                << caption.toStdString();
        }
        destroyWindows();
    }
}

TEST_F(SpineCentralWindowTest, ChineseDocksWithTheBuiltTranslations)
{
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));
    ASSERT_TRUE(buildCentralWindow());
    EXPECT_EQ(dock("Device")->windowTitle(), QStringLiteral("\u8bbe\u5907"));
    EXPECT_EQ(dock("Log")->windowTitle(), QStringLiteral("\u65e5\u5fd7"));
    // The translators go with the window.
    destroyWindows();
    EXPECT_EQ(QCoreApplication::translate("QZelCentralWindow", "Device"), QStringLiteral("Device"));
}

}  // namespace
