// The Device dock's caption bar and the drag data of the tree, with simulated cameras
// closed, open and acquiring in the camera registry.
#include "DeviceTreeFixture.h"
#include "JUXCustomPushButton.h"
#include "QDevListToolBar.h"

#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using devtest::DeviceTreeTest;

// Reaches the view's protected drag hooks, which Qt calls during a drag.
class DragProbe : public ZELDragTreeWidget
{
public:
    // Naming the protected hook through this subclass passes the access check, while the pointer
    // itself belongs to the base class and can be used on an ordinary view. The call is still
    // virtual. The caller owns the returned data.
    static QMimeData* mimeDataOf(ZELDragTreeWidget* view, const QList<QTreeWidgetItem*>& items)
    {
        return (view->*&DragProbe::mimeData)(items);
    }
    static void startDragOn(ZELDragTreeWidget* view, Qt::DropActions actions)
    {
        (view->*&DragProbe::startDrag)(actions);
    }
};

enum class Cam { None, Closed, Open, Acquiring };

// Gives the tests one camera in each state: closed, open and acquiring. The tool bar reads those
// states when UpdateStatus names a node, so the cameras are set up before it is created.
class CaptionBarTest : public DeviceTreeTest
{
protected:
    void SetUp() override
    {
        DeviceTreeTest::SetUp();
        gige = firstDevice(TransportGigE);
        const QVector<StructDeviceInfo> all = devices(TransportGigE);
        // At least two GigE cameras are needed, one to leave open and one to acquire. The check
        // comes before at(1), which must not go past the end.
        ASSERT_GE(all.size(), 2);
        second = all.at(1);
        usb = firstDevice(TransportUSB3);
        // A negative id means that the fixture found no such camera. A failed assertion here also
        // keeps the test body from running.
        ASSERT_GE(gige.deviceId, 0);
        ASSERT_GE(usb.deviceId, 0);
        ASSERT_TRUE(openCamera(gige));
        ASSERT_TRUE(openCamera(second, true));
        bar = std::make_unique<QDevListToolBar>();
    }
    void TearDown() override
    {
        // The bar goes before the base class takes down the cameras and the registry it was set up
        // with.
        bar.reset();
        DeviceTreeTest::TearDown();
    }
    JUXCustomPushButton* button(const char* name) const
    {
        // Looks the button up by object name and returns null for an unknown one, so a renamed
        // button shows up here.
        return bar->findChild<JUXCustomPushButton*>(QString::fromLatin1(name));
    }
    QString enabledButtons() const
    {
        // One digit per button, in the order connect, acquisition, capture, record: "1110" means
        // that all but recording can be used. A failure then shows the whole row at once.
        QString text;
        for (const char* name : {"ZELConnect", "ZELGrabbing", "ZELSaveImg", "ZELRecord"})
            text += button(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return text;
    }

    StructDeviceInfo gige;    // open
    StructDeviceInfo second;  // acquiring
    StructDeviceInfo usb;     // closed
    std::unique_ptr<QDevListToolBar> bar;
};

TEST_F(CaptionBarTest, ButtonsFollowTheSelectedNodeAndTheCamerasState)
{
    ASSERT_NE(button("ZELConnect"), nullptr);
    EXPECT_EQ(bar->objectName(), QStringLiteral("DevList Toolbar"));
    EXPECT_EQ(enabledButtons(), QStringLiteral("0000"));  // nothing selected yet

    struct Case {
        const char* what;
        int kind;
        int id;
        const char* enabled;  // connect, acquisition, capture, record
        const char* connectTip;
        const char* grabTip;
        const char* connectImage;
    };
    // The order matters, as all rows use the same bar. The last three expect the looks left by the
    // unknown id before them; placed after the acquiring camera they would find "Disconnect
    // Camera" instead. An id with no camera counts as closed.
    const Case cases[] = {
        {"closed camera", NodeUSB3Camera, usb.deviceId, "1000", "Connect Camera", "Start Acquisition", "connect"},
        {"open camera", NodeGigECamera, gige.deviceId, "1110", "Disconnect Camera", "Start Acquisition", "disconnect"},
        {"acquiring camera", NodeGigECamera, second.deviceId, "1111", "Disconnect Camera", "Stop Acquisition",
         "disconnect"},
        {"unknown camera id", NodeGigECamera, 4711, "1000", "Connect Camera", "Start Acquisition", "connect"},
        // Roots and adapters disable everything but keep the last looks.
        {"GigE root", NodeGigERoot, 0, "0000", "Connect Camera", "Start Acquisition", "connect"},
        {"adapter", NodeNetWork, 1, "0000", "Connect Camera", "Start Acquisition", "connect"},
        {"USB root", NodeUSBRoot, 0, "0000", "Connect Camera", "Start Acquisition", "connect"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.what);
        bar->UpdateStatus(c.kind, c.id);
        EXPECT_EQ(enabledButtons(), QString::fromLatin1(c.enabled));
        EXPECT_EQ(button("ZELConnect")->toolTip(), QString::fromLatin1(c.connectTip));
        EXPECT_EQ(button("ZELGrabbing")->toolTip(), QString::fromLatin1(c.grabTip));
        EXPECT_EQ(button("ZELConnect")->cBackgroundImage(0),
                  QStringLiteral(":/ZELToolBarBtn/%1.png").arg(QLatin1String(c.connectImage)));
        EXPECT_EQ(button("ZELSaveImg")->toolTip(), QStringLiteral("Capture and Save"));
    }
}

TEST_F(CaptionBarTest, RecordButtonShowsTheRecordingStateOfAnAcquiringCamera)
{
    // Selecting the camera shows its own state: it acquires but saves nothing.
    bar->UpdateStatus(NodeGigECamera, second.deviceId);
    EXPECT_EQ(button("ZELRecord")->toolTip(), QStringLiteral("Start Recording"));
    EXPECT_TRUE(button("ZELRecord")->isEnabled());
    // The state is set directly on the bar; the camera itself records nothing. This tests the look
    // of the button apart from any real recording.
    bar->SetRecordState(true);
    EXPECT_EQ(button("ZELRecord")->toolTip(), QStringLiteral("Stop Recording"));
    EXPECT_EQ(button("ZELRecord")->cBackgroundImage(0), QStringLiteral(":/ZELToolBarBtn/record_sel.png"));
    bar->SetRecordState(false);
    EXPECT_EQ(button("ZELRecord")->toolTip(), QStringLiteral("Start Recording"));
    EXPECT_EQ(button("ZELRecord")->cBackgroundImage(0), QStringLiteral(":/ZELToolBarBtn/record.png"));

    // An open camera that does not acquire cannot be recording.
    bar->SetRecordState(true);
    // The recording look was switched on just before. Selecting a camera that does not acquire has
    // to reset it, and not carry it over from the last selection.
    bar->UpdateStatus(NodeGigECamera, gige.deviceId);
    EXPECT_EQ(button("ZELRecord")->toolTip(), QStringLiteral("Start Recording"));
    EXPECT_FALSE(button("ZELRecord")->isEnabled());
}

TEST_F(CaptionBarTest, ClicksCarryTheActionIdsOfTheMainToolBar)
{
    // An acquiring camera is chosen because all four buttons are enabled for it; a click on a
    // disabled button would send nothing.
    bar->UpdateStatus(NodeGigECamera, second.deviceId);
    QSignalSpy clicks(bar.get(), &QDevListToolBar::SigToolBarBtnClicked);
    button("ZELSaveImg")->click();
    button("ZELRecord")->click();
    button("ZELConnect")->click();
    button("ZELGrabbing")->click();
    // Stops the test on a wrong count, because the lines below index into the recorded signals.
    // They are in click order, so the ids read 34, 35, 30, 31.
    ASSERT_EQ(clicks.count(), 4);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 34);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 35);
    EXPECT_EQ(clicks.at(2).at(0).toInt(), 30);
    EXPECT_EQ(clicks.at(3).at(0).toInt(), 31);

    bar->UpdateStatus(NodeGigERoot, 0);
    button("ZELSaveImg")->click();  // disabled: no signal
    EXPECT_EQ(clicks.count(), 4);
}

TEST(DragData, CameraIdIsFourBytesMostSignificantFirst)
{
    // The id fills four bytes with leading zeros. 0x01020304 shows the byte order, and -1 becomes
    // four ff bytes in two's complement.
    EXPECT_EQ(ZELDragTreeWidget::dragData(7), QByteArray::fromHex("00000007"));
    EXPECT_EQ(ZELDragTreeWidget::dragData(0x01020304), QByteArray::fromHex("01020304"));
    EXPECT_EQ(ZELDragTreeWidget::dragData(-1), QByteArray::fromHex("ffffffff"));
    EXPECT_STREQ(kDragTreeFormat, "ZELDragTreeWidgetFormat");
}

TEST_F(CaptionBarTest, OnlyOneOpenCameraNodeCanBeDragged)
{
    ZELDragTreeWidget* view = tree->GetDeviceTree();
    QTreeWidgetItem* open = tree->FindCameraItem(gige.deviceId);
    QTreeWidgetItem* acquiring = tree->FindCameraItem(second.deviceId);
    QTreeWidgetItem* closed = tree->FindCameraItem(usb.deviceId);
    // The nodes are dereferenced below, for instance to reach the adapter through the parent of
    // the open camera.
    ASSERT_TRUE(open && acquiring && closed);

    struct Case {
        const char* what;
        QList<QTreeWidgetItem*> items;
        int expectedId;  // -1: no drag
    };
    // Two cameras that can each be dragged alone give no data together, and neither do roots,
    // adapters, closed cameras or an empty list.
    const Case cases[] = {
        {"open camera", {open}, gige.deviceId},
        {"acquiring camera", {acquiring}, second.deviceId},
        {"closed camera", {closed}, -1},
        {"GigE root", {root(NodeGigERoot)}, -1},
        {"adapter", {open->parent()}, -1},
        {"two open cameras", {open, acquiring}, -1},
        {"nothing", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The view hands over a new object or null; the smart pointer frees it at the end of each
        // round, also when the loop continues early.
        std::unique_ptr<QMimeData> data(DragProbe::mimeDataOf(view, c.items));
        if (c.expectedId < 0) {
            EXPECT_EQ(data, nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr);
        // Exactly one format is allowed, so the data cannot be taken for a text or item drop
        // elsewhere.
        EXPECT_EQ(data->formats(), QStringList(QStringLiteral("ZELDragTreeWidgetFormat")));
        EXPECT_EQ(data->data(QStringLiteral("ZELDragTreeWidgetFormat")), ZELDragTreeWidget::dragData(c.expectedId));
    }
}

TEST_F(CaptionBarTest, EveryDragAttemptEndsWithSigEndDrag)
{
    ZELDragTreeWidget* view = tree->GetDeviceTree();
    QSignalSpy ended(view, &ZELDragTreeWidget::SigEndDrag);
    // Covers a camera that cannot be dragged, one that can and a root, so the signal is expected
    // for refused drags too.
    for (QTreeWidgetItem* item : {tree->FindCameraItem(usb.deviceId), tree->FindCameraItem(gige.deviceId),
                                  root(NodeUSBRoot)}) {
        view->setCurrentItem(item);
        // Counted anew for each node, so a missing signal is reported for the node that caused it
        // and is not hidden by a surplus from another.
        const int before = ended.count();
        DragProbe::startDragOn(view, Qt::CopyAction | Qt::MoveAction);
        EXPECT_EQ(ended.count(), before + 1) << item->text(0).toStdString();
    }
}

}  // namespace
