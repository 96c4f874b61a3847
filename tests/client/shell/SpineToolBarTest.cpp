// The control tool bar: its start state, the enable rule for each camera state of the
// simulated cameras, the batch buttons, the two looks and the language switch.
#include "ShellFixture.h"

#include "ActionId.h"
#include "JUXCustomPushButton.h"
#include "QZelToolBar.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include <cstring>

namespace {

using shelltest::kKindGigECamera;

// Each test gets a fresh tool bar and drives it either through its setters or through
// UpdateButtonsState, then reads back whether buttons are enabled, their tips, images and sizes.
// Where a rule depends on a camera, a simulated GigE camera is opened in the QCameraTaskList
// registry and the bar is left to look up its state there by device id. The rendering engine comes
// from the QLocalCfg singleton, so a test sets it before updating the bar. The bar lives strictly
// inside the base fixture's set-up and tear-down.
class SpineToolBarTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        shelltest::ShellTest::SetUp();
        bar = std::make_unique<QZelToolBar>();
    }
    void TearDown() override
    {
        bar.reset();
        shelltest::ShellTest::TearDown();
    }

    // The helpers below use the returned button without a check, so ids passed to them must belong
    // to the bar.
    JUXCustomPushButton* button(int id) const { return bar->Button(id); }
    bool enabled(int id) const { return button(id)->isEnabled(); }
    QString tip(int id) const { return button(id)->toolTip(); }

    // A simulated GigE camera of the registry (not through a device tree).
    StructDeviceInfo gigeRecord()
    {
        auto list = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
        // Zeroed first, so that a failed enumeration leaves a device count of 0 and the check
        // below reads defined data.
        std::memset(list.get(), 0, sizeof *list);
        EXPECT_EQ(WOX_CC_EnumDevices(WOX_GIGE_DEVICE, list.get()), WOX_OK);
        StructDeviceInfo record;
        // A fixed id chosen by the test; the registry and the bar find the camera by it.
        record.deviceId = 3;
        record.transportLayer = TransportGigE;
        if (list->nDeviceNum > 0)
            record.cameraInfo = list->stDeviceInfo[0];
        return record;
    }

    std::unique_ptr<QZelToolBar> bar;
};

TEST_F(SpineToolBarTest, StartsWithEveryButtonDisabledAndTheDockedLook)
{
    for (int id : {ActionId::Connect, ActionId::Grab, ActionId::StartAll, ActionId::StopAll, ActionId::SaveImage,
                   ActionId::Record, ActionId::RotateLeft, ActionId::RotateRight, ActionId::CrossLines,
                   ActionId::CrossHelper})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(bar->IsFullScreenStyle());
    // Equal minimum and maximum fix the docked height.
    EXPECT_EQ(bar->minimumHeight(), QZelToolBar::kDockedHeight);
    EXPECT_EQ(bar->maximumHeight(), QZelToolBar::kDockedHeight);
    EXPECT_EQ(tip(ActionId::Connect), QStringLiteral("Connect Camera"));
    EXPECT_EQ(bar->objectName(), QStringLiteral("Control Toolbar"));
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Control Toolbar"));
    EXPECT_EQ(bar->allowedAreas(), Qt::TopToolBarArea);
}

TEST_F(SpineToolBarTest, RotateButtonsSayWhyTheGdiEngineCannotRotate)
{
    const QString why = QStringLiteral("Rotation needs the D3D rendering engine (View > Rendering Engine).");
    // Engine 1 is GDI and 0 is D3D. Going from 1 to 0 also proves that the reason is taken out of
    // the tip again, not just added.
    for (const int engine : {1, 0}) {
        SCOPED_TRACE(engine);
        QLocalCfg::GetInstance()->SetRenderEngine(engine);
        bar->EnableRotateButtons(engine != 1);
        for (const int id : {ActionId::RotateLeft, ActionId::RotateRight}) {
            const QString name = id == ActionId::RotateLeft ? QStringLiteral("Rotate Left") : QStringLiteral("Rotate Right");
            // With GDI the tip has two lines, the button's name and then the reason; with D3D it
            // is the name alone.
            EXPECT_EQ(tip(id), engine == 1 ? name + QStringLiteral("\n") + why : name);
            EXPECT_EQ(enabled(id), engine != 1);
        }
    }
}

// While a camera's display runs, from its first frame until it is closed, the engine menu is
// disabled: the tip says to close the cameras, also once acquisition has stopped.
TEST_F(SpineToolBarTest, RotateTipWhileADisplayRunsSaysToCloseTheCameras)
{
    QLocalCfg::GetInstance()->SetRenderEngine(1);
    const StructDeviceInfo record = gigeRecord();
    // The second argument starts acquisition as well, which the wait for rendering below depends
    // on.
    ASSERT_TRUE(openInRegistry(record, true));
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(record.deviceId)->GetCameraTask();
    // Rendering begins some time after the open, so it is awaited before the tips are checked.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->IsRenderStarted(); }));
    const QString plain = QStringLiteral("Rotate Left\nRotation needs the D3D rendering engine (View > Rendering Engine).");
    const QString close = QStringLiteral("close the cameras first");
    // The order matters: acquisition is stopped in the second pass and not started again. The
    // display counts as running in both passes, so the advice must not depend on the grab state.
    for (const bool acquiring : {true, false}) {
        SCOPED_TRACE(acquiring);
        if (!acquiring) {
            ASSERT_EQ(task->StopGrabbing(), 0);
        }
        bar->SetGrabState(acquiring);
        bar->EnableRotateButtons(false);
        EXPECT_TRUE(tip(ActionId::RotateLeft).contains(close)) << tip(ActionId::RotateLeft).toStdString();
        EXPECT_TRUE(tip(ActionId::RotateRight).contains(close));
        EXPECT_FALSE(QCameraTaskList::GetInstance()->IsNoRenderStarted()) << "the engine menu stays disabled";
    }
    // Closed, the menu can be used again and the tip no longer asks to close anything.
    ASSERT_EQ(QCameraTaskList::GetInstance()->GetCamera(record.deviceId)->_DisConnectCamera(), 0);
    ASSERT_TRUE(QCameraTaskList::GetInstance()->IsNoRenderStarted());
    // The tip is worked out when this is called, so it has to be called again after the camera has
    // closed.
    bar->EnableRotateButtons(false);
    EXPECT_EQ(tip(ActionId::RotateLeft), plain);
}

TEST_F(SpineToolBarTest, ClickEmitsTheButtonsActionId)
{
    QSignalSpy clicked(bar.get(), &QZelToolBar::SigToolBarBtnClicked);
    // click() does nothing on a disabled button, and the bar starts with its buttons disabled.
    bar->EnableMainButtons(true);
    button(ActionId::Grab)->click();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), ActionId::Grab);
}

// Walks the table from a closed camera to one that saves pictures, building each state from
// nothing and asking the bar to update itself from it. Connecting stays possible throughout,
// grabbing needs an open camera, and capture and recording need one that delivers frames. Rotation
// also needs a display window and the D3D engine: in the GDI row recording is allowed while
// rotation is not.
TEST_F(SpineToolBarTest, EnableRuleFollowsTheCameraState)
{
    struct Case {
        const char* name;
        int state;  // 0 closed (not in the registry), 1 open, 2 grabbing, 3 grabbing and saving pictures
        bool gdi;
        bool displayWindow;
        bool connect, grab, capture, record, rotate;
        const char* connectTip;
        const char* grabTip;
        const char* recordTip;
    };
    const Case cases[] = {
        {"closed", 0, false, false, true, false, false, false, false, "Connect Camera", "Start Acquisition",
         "Start Recording"},
        {"open, no frame yet", 1, false, true, true, true, false, false, false, "Disconnect Camera",
         "Start Acquisition", "Start Recording"},
        {"grabbing with a display", 2, false, true, true, true, true, true, true, "Disconnect Camera",
         "Stop Acquisition", "Start Recording"},
        {"grabbing, GDI engine", 2, true, true, true, true, true, true, false, "Disconnect Camera",
         "Stop Acquisition", "Start Recording"},
        {"grabbing without a display", 2, false, false, true, true, true, true, false, "Disconnect Camera",
         "Stop Acquisition", "Start Recording"},
        {"grabbing and saving pictures", 3, false, true, true, true, true, true, true, "Disconnect Camera",
         "Stop Acquisition", "Stop Recording"},
    };
    const StructDeviceInfo record = gigeRecord();
    // Shows that the enumeration really delivered a GigE camera; gigeRecord returns a record even
    // when none was found.
    ASSERT_EQ(record.cameraInfo.nTLayerType, uint32_t(WOX_GIGE_DEVICE));
    // Declared outside the loop so that the window handle given to the camera tasks stays valid
    // for every case.
    QWidget display;
    display.resize(64, 48);
    display.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalCfg::GetInstance()->SetRenderEngine(c.gdi ? 1 : 0);
        // State 0 opens nothing, so the bar looks for an id that the registry doesn't hold.
        if (c.state > 0) {
            // States 2 and 3 also start acquisition; state 1 only opens the camera.
            ASSERT_TRUE(openInRegistry(record, c.state >= 2));
            QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(record.deviceId)->GetCameraTask();
            if (c.displayWindow)
                task->SetDisplayWindow(display.winId());
            if (c.state >= 2) {
                // The grabbing rows expect capture and recording to be enabled, which would depend
                // on timing if the first frame hadn't arrived yet.
                ASSERT_TRUE(dorvtest::waitUntil([&] { return task->HasFrame(); }));
            }
            if (c.state == 3) {
                ASSERT_EQ(task->SetSaveImageEnable(true), 0);
            }
        }
        bar->UpdateButtonsState(kKindGigECamera, record.deviceId);
        EXPECT_EQ(enabled(ActionId::Connect), c.connect);
        EXPECT_EQ(enabled(ActionId::Grab), c.grab);
        EXPECT_EQ(enabled(ActionId::SaveImage), c.capture);
        EXPECT_EQ(enabled(ActionId::Record), c.record);
        EXPECT_EQ(enabled(ActionId::RotateLeft), c.rotate);
        EXPECT_EQ(enabled(ActionId::RotateRight), c.rotate);
        EXPECT_EQ(tip(ActionId::Connect), QLatin1String(c.connectTip));
        EXPECT_EQ(tip(ActionId::Grab), QLatin1String(c.grabTip));
        EXPECT_EQ(tip(ActionId::Record), QLatin1String(c.recordTip));
        // Empties the registry so that the next case can open the same id afresh; the task pointer
        // taken above must not be used after this.
        QCameraTaskList::DestroyInstance();
    }
}

// Everything is switched on first, so a button found disabled afterwards was disabled by
// UpdateButtonsState and one still enabled was left alone.
TEST_F(SpineToolBarTest, NonCameraSelectionLeavesBatchAndCrossButtonsAlone)
{
    bar->EnableMainButtons(true);
    bar->EnableRotateButtons(true);
    bar->EnableBatchButtons(true);
    bar->EnableCrossButtons(true);
    bar->SetGrabState(true);
    for (int kind : {0, 1, 2, 3, 4}) {
        // These kinds come with device id -1, as no camera is selected.
        bar->UpdateButtonsState(kind, -1);
        for (int id : {ActionId::Connect, ActionId::Grab, ActionId::SaveImage, ActionId::Record, ActionId::RotateLeft,
                       ActionId::RotateRight})
            EXPECT_FALSE(enabled(id)) << "kind " << kind << " id " << id;
        for (int id : {ActionId::StartAll, ActionId::StopAll, ActionId::CrossLines, ActionId::CrossHelper})
            EXPECT_TRUE(enabled(id)) << "kind " << kind << " id " << id;
        // Looks stay as they were.
        EXPECT_EQ(tip(ActionId::Grab), QStringLiteral("Stop Acquisition"));
    }
}

// The argument alone doesn't decide: true enables the batch buttons with no camera open, while
// false disables them only as long as the registry has no connected camera.
TEST_F(SpineToolBarTest, BatchButtonsFollowTheConnectedCameras)
{
    bar->EnableBatchButtons(true);
    EXPECT_TRUE(enabled(ActionId::StartAll));
    bar->EnableBatchButtons(false);
    EXPECT_FALSE(enabled(ActionId::StartAll));
    EXPECT_FALSE(enabled(ActionId::StopAll));

    ASSERT_TRUE(openInRegistry(gigeRecord()));
    // The same call as before the camera was opened, now with the opposite result.
    bar->EnableBatchButtons(false);
    EXPECT_TRUE(enabled(ActionId::StartAll));
    EXPECT_TRUE(enabled(ActionId::StopAll));
}

TEST_F(SpineToolBarTest, FloatingLookHidesConnectAndBatchAndComesBack)
{
    const QList<QAction*> items = bar->actions();
    // The positions used below index this list, so adding or moving an item on the bar means
    // updating them too.
    ASSERT_EQ(items.size(), 15);
    bar->SetFullScreenStyle(true);
    EXPECT_EQ(bar->size(), QSize(QZelToolBar::kFloatingWidth, QZelToolBar::kFloatingHeight));
    // The floating bar has a fixed size, with minimum and maximum equal.
    EXPECT_EQ(bar->minimumSize(), bar->maximumSize());
    for (int pos = 0; pos < items.size(); ++pos) {
        // Positions 1, 2 and 4 to 6 disappear in the floating look; the other ten items stay
        // visible.
        const bool hidden = pos == 1 || pos == 2 || pos == 4 || pos == 5 || pos == 6;
        EXPECT_EQ(items.at(pos)->isVisible(), !hidden) << pos;
    }
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("border-radius:20px")));

    bar->SetFullScreenStyle(false);
    for (QAction* item : items)
        EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(bar->maximumHeight(), QZelToolBar::kDockedHeight);
    // Qt's value for no limit. The floating look had fixed the width, and without lifting that the
    // docked bar couldn't span the window.
    EXPECT_EQ(bar->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("rgb(119,119,112)")));
}

// Setting the texts anew must not put a running camera's buttons back to their idle look, so both
// the tips and the images are checked after Retranslate.
TEST_F(SpineToolBarTest, LanguageSwitchKeepsTheActiveLooks)
{
    bar->SetGrabState(true);
    bar->SetConnectState(true);
    bar->SetRecordState(true);
    bar->SetCrossLineBtnState(true);
    bar->Retranslate();
    EXPECT_EQ(tip(ActionId::Grab), QStringLiteral("Stop Acquisition"));
    EXPECT_EQ(button(ActionId::Grab)->cBackgroundImage(0), QStringLiteral(":/ZELToolBarBtn/stop.png"));
    EXPECT_EQ(tip(ActionId::Connect), QStringLiteral("Disconnect Camera"));
    EXPECT_EQ(tip(ActionId::Record), QStringLiteral("Stop Recording"));
    EXPECT_EQ(button(ActionId::Record)->cBackgroundImage(0), QStringLiteral(":/ZELToolBarBtn/record_sel.png"));
    // The cross-line buttons start over from their "show" texts.
    EXPECT_EQ(tip(ActionId::CrossLines), QStringLiteral("Show Cross Line"));
}

TEST_F(SpineToolBarTest, EachLookRegistersItsButtonSet)
{
    // Opens the resource path anew on each call, so it returns whichever set is registered at that
    // moment, or an empty array if there is none.
    auto image = [](const char* name) {
        QFile file(QStringLiteral(":/ZELToolBarBtn/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Docked after construction: the blue set is in the resource tree.
    const QByteArray blue = image("more_hov.png");
    ASSERT_FALSE(blue.isEmpty()) << "rcc/ToolBarBtn_Blue.rcc beside the program";
    EXPECT_FALSE(QImage::fromData(blue).isNull());
    bar->SetFullScreenStyle(true);
    const QByteArray dark = image("more_hov.png");
    ASSERT_FALSE(dark.isEmpty());
    // Both looks use the same resource path, so differing bytes prove that the set behind it was
    // exchanged.
    EXPECT_NE(dark, blue);
    bar->SetFullScreenStyle(false);
    // Going back must bring the first set's bytes again, which also shows that the floating set no
    // longer answers for this path.
    EXPECT_EQ(image("more_hov.png"), blue);
}

}  // namespace
