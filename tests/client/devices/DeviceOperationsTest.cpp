// The camera-level side of the device tree: context menu, the signals to the shell,
// open/close bookkeeping, multicast settings and the add-camera and modify-IP flows,
// against simulated cameras.
#include "DeviceTreeFixture.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomDialog.h"
#include "JUXCustomMenu.h"
#include "JUXCustomPushButton.h"
#include "QPingThread.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using devtest::DeviceTreeTest;
using devtest::iconOf;
using devtest::nodeOf;

// Lets the tests write addresses as dotted text and compare them with the integer fields of the
// records and multicast settings.
quint32 ip(const char* text) { return ZELInterface::strIP2IntIP(QString::fromLatin1(text)); }

// The first call passes no buffer and asks for the length; the second fills a buffer one byte
// longer, which leaves room for the terminating zero. Entries come back separated by newlines, and
// empty parts are skipped so a trailing newline adds no entry.
QStringList simCalls()
{
    const size_t length = WOXSIM_GetCallList(nullptr, 0);
    QByteArray text(int(length) + 1, '\0');
    WOXSIM_GetCallList(text.data(), size_t(text.size()));
    return QString::fromLatin1(text.constData()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Gives its tests three cameras to work on: an open idle GigE one, an open acquiring GigE one and
// a USB3 one that SetUp() does not open. Dialogs and message boxes go through the responder, so no
// test waits for a person.
class OperationsTest : public DeviceTreeTest
{
protected:
    void SetUp() override
    {
        DeviceTreeTest::SetUp();
        const QVector<StructDeviceInfo> gige = devices(TransportGigE);
        // Guards the two at() calls below, which need both cameras to be present.
        ASSERT_EQ(gige.size(), 2);
        openGige = gige.at(0);
        acquiringGige = gige.at(1);
        usb = firstDevice(TransportUSB3);
        ASSERT_TRUE(openCamera(openGige));
        ASSERT_TRUE(openCamera(acquiringGige, true));
        // Dialogs are played by `user`; message boxes are answered and collected.
        responder->setHandler([this](const JUXCustomBoxRecord& record, QDialog* box) {
            // Message boxes are recorded and get their default answer. A dialog is handed to
            // `user`, and its result() then decides: `user` has to press OK for it to count as
            // accepted; with no `user` or no press it counts as cancelled.
            if (record.kind != JUXCustomBoxRecord::Dialog) {
                boxes.append(record);
                return record.defaultAnswer;
            }
            dialogs.append(record.title);
            if (user)
                user(box);
            return box->result();
        });
    }

    // Right-clicks the node and returns the menu as it opened ("" when none did): one line
    // per shown action, "text|enabled".
    QString contextMenu(QTreeWidgetItem* item, QPoint where = QPoint())
    {
        ZELDragTreeWidget* view = tree->GetDeviceTree();
        auto* menu = tree->findChild<JUXCustomMenu*>();
        QString seen;
        // Queued before the request because the menu may block in its own event loop; the lambda
        // then runs there, reads the menu and closes it so the emit can return. When no menu
        // opens, processEvents() below runs it and the result stays empty. It captures locals by
        // reference, so it has to run before this function returns.
        QTimer::singleShot(0, menu, [&] {
            if (!menu->isVisible())
                return;
            for (QAction* action : menu->actions()) {
                // The enabled state goes in as a number, so a greyed-out entry reads "Start
                // Acquisition|0".
                if (!action->isSeparator() && action->isVisible())
                    seen += QStringLiteral("%1|%2\n").arg(action->text()).arg(action->isEnabled());
            }
            menu->close();
        });
        // An item overrides `where`; the point counts when the item is null, which is how empty
        // space gets clicked.
        if (item)
            where = view->visualItemRect(item).center();
        emit view->customContextMenuRequested(where);
        QCoreApplication::processEvents();
        return seen;
    }

    // These three are copies taken in SetUp() and do not follow later changes in the tree. Tests
    // use their ids and fetch current values with GetDeviceInfo().
    StructDeviceInfo openGige;
    StructDeviceInfo acquiringGige;
    StructDeviceInfo usb;
    QList<JUXCustomBoxRecord> boxes;
    QStringList dialogs;
    // Tests reassign this between steps. Some of the lambdas capture test locals by reference, so
    // no dialog may open after the test body has returned.
    std::function<void(QDialog*)> user;
};

// The expected text checks order, visibility and enabled state together. A closed camera still
// shows Start Acquisition, but disabled. Multicast Setting appears on the two open GigE cameras
// and is disabled on the one that acquires.
TEST_F(OperationsTest, ContextMenuFollowsTheNodeAndTheCamerasState)
{
    // visualItemRect() needs a laid-out tree to give usable click points. The height of 600 also
    // keeps y = 590 inside the widget but below the last node, for the empty-space check at the
    // end.
    tree->resize(400, 600);
    tree->show();
    QCoreApplication::processEvents();

    struct Case {
        const char* what;
        QTreeWidgetItem* node;
        const char* menu;
    };
    const Case cases[] = {
        {"closed USB3 camera", tree->FindCameraItem(usb.deviceId),
         "Connect|1\nStart Acquisition|0\nCopy Information|1\n"},
        {"open GigE camera", tree->FindCameraItem(openGige.deviceId),
         "Disconnect|1\nStart Acquisition|1\nMulticast Setting|1\nCopy Information|1\n"},
        {"acquiring GigE camera", tree->FindCameraItem(acquiringGige.deviceId),
         "Disconnect|1\nStop Acquisition|1\nMulticast Setting|0\nCopy Information|1\n"},
        {"adapter", tree->FindCameraItem(openGige.deviceId)->parent(),
         "Add Remote Camera|1\nCopy Information|1\n"},
        {"GigE root", root(NodeGigERoot), ""},
        {"USB root", root(NodeUSBRoot), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.node, nullptr);
        EXPECT_EQ(contextMenu(c.node).toStdString(), std::string(c.menu));
    }
    // Empty space below the last node.
    EXPECT_EQ(contextMenu(nullptr, QPoint(5, 590)).toStdString(), std::string());
}

// The actions ask and do not change the camera themselves: the open one yields a close request and
// is still open for the start request that follows.
TEST_F(OperationsTest, ConnectAndAcquisitionActionsAskTheShell)
{
    QSignalSpy open(tree.get(), &QDevListWidget::SigOnOpenCamera);
    QSignalSpy close(tree.get(), &QDevListWidget::SigOnCloseCamera);
    QSignalSpy start(tree.get(), &QDevListWidget::SigOnStartGrabbing);
    QSignalSpy stop(tree.get(), &QDevListWidget::SigOnStopGrabbing);
    // Takes the oldest signal out of the spy and returns its id, or -100 when nothing was emitted.
    // Because the entry is removed, the spies must be empty after the four checks; an open request
    // sent twice would leave one behind and fail the case.
    auto last = [](QSignalSpy& spy) { return spy.isEmpty() ? -100 : spy.takeFirst().at(0).toInt(); };

    struct Case {
        const char* what;
        QTreeWidgetItem* node;
        int opened, closed, started, stopped;  // ids expected from Connect, then Start/Stop Acquisition
    };
    const Case cases[] = {
        {"closed camera", tree->FindCameraItem(usb.deviceId), usb.deviceId, -100, -100, -100},
        {"open camera", tree->FindCameraItem(openGige.deviceId), -100, openGige.deviceId, openGige.deviceId, -100},
        {"acquiring camera", tree->FindCameraItem(acquiringGige.deviceId), -100, acquiringGige.deviceId, -100,
         acquiringGige.deviceId},
        {"root", root(NodeGigERoot), -100, -100, -100, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(c.node);
        tree->OnActionConnect();
        tree->OnActionGrabbing();
        EXPECT_EQ(last(open), c.opened);
        EXPECT_EQ(last(close), c.closed);
        EXPECT_EQ(last(start), c.started);
        EXPECT_EQ(last(stop), c.stopped);
        EXPECT_TRUE(open.isEmpty() && close.isEmpty() && start.isEmpty() && stop.isEmpty());
    }
}

// Closing does not bring back the earlier state. USB3 in use starts at 8, shows icon 9 when opened
// and ends at 7; an unreachable GigE camera goes from 3 to icon 4 and ends at 1. The GigE data
// receiver shows icon 6 and returns to 5. The USB2 camera already at 13 keeps its icon on opening
// and closes to 11.
TEST_F(OperationsTest, OpeningShowsAnIconClosingSetsTheStateTheCameraIsLeftIn)
{
    struct Case {
        const char* what;
        int id;
        quint32 state;
        quint32 role;  // multicast role stored for the device
        quint32 openIcon;  // 0: unchanged
        quint32 closedState;
    };
    const Case cases[] = {
        {"GigE free", openGige.deviceId, 1, MulticastControllerAndReceiver, 4, 1},
        {"GigE unreachable", openGige.deviceId, 3, MulticastController, 4, 1},
        {"GigE streaming to a group, as data receiver", openGige.deviceId, 5, MulticastDataReceiver, 6, 5},
        {"USB3", usb.deviceId, 7, 0, 9, 7},
        {"USB3 in use", usb.deviceId, 8, 0, 9, 7},
        {"USB2 link", usb.deviceId, 12, 0, 13, 11},
        {"USB2 link, shown connected", usb.deviceId, 13, 0, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StructDeviceInfo record;
        // The record is fetched, changed and written back, and the icon is set separately, so each
        // case starts from c.state whatever an earlier case left on the same camera.
        ASSERT_TRUE(tree->GetDeviceInfo(c.id, record));
        record.deviceState = c.state;
        tree->UpdateDeviceInfo(record);
        QTreeWidgetItem* node = tree->FindCameraItem(c.id);
        tree->SetStateIcon(node, c.state);
        tree->SetMulticastInfo(c.id, {c.role, c.role == MulticastDataReceiver, 0, 0});

        tree->OnCameraOpened(c.id);
        EXPECT_EQ(iconOf(node), deviceStateIconPath(c.openIcon ? c.openIcon : c.state));
        ASSERT_TRUE(tree->GetDeviceInfo(c.id, record));
        EXPECT_EQ(record.deviceState, c.state);  // opening changes only the icon

        // Bold is set by hand so that the last check proves closing clears it; on a node that was
        // plain already it would prove nothing.
        QFont bold = node->font(0);
        bold.setBold(true);
        node->setFont(0, bold);
        tree->OnCameraClosed(c.id);
        EXPECT_EQ(iconOf(node), deviceStateIconPath(c.closedState));
        ASSERT_TRUE(tree->GetDeviceInfo(c.id, record));
        EXPECT_EQ(record.deviceState, c.closedState);
        EXPECT_FALSE(node->font(0).bold());
    }
}

TEST_F(OperationsTest, MulticastSettingFollowsWhatTheDeviceStreams)
{
    const MulticastInfo controller{MulticastController, true, ip("239.1.1.9"), 6000};
    const MulticastInfo receiver{MulticastDataReceiver, true, ip("239.1.1.9"), 6000};
    const MulticastInfo fromRecord{MulticastDataReceiver, true, ip("239.7.7.7"), 7070};
    const MulticastInfo byDefault;
    struct Case {
        const char* what;
        int id;
        quint32 state;
        MulticastInfo stored;
        MulticastInfo expected;
    };
    // The USB camera serves as the closed one because SetUp() opened both GigE cameras; states 1
    // and 5 are simply written into its record.
    const Case cases[] = {
        {"closed, not streaming, controller", usb.deviceId, 7, controller, controller},
        {"closed, not streaming, stale data receiver", usb.deviceId, 1, receiver, byDefault},
        {"closed, streaming to a group", usb.deviceId, 5, controller, fromRecord},
        {"open, streaming to a group: the stored entry stands", openGige.deviceId, 5, controller, controller},
        {"open data receiver follows the record", openGige.deviceId, 1, receiver, fromRecord},
        {"open controller", openGige.deviceId, 1, controller, controller},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StructDeviceInfo record;
        ASSERT_TRUE(tree->GetDeviceInfo(c.id, record));
        record.deviceState = c.state;
        record.multicastIp = ip("239.7.7.7");
        record.multicastPort = 7070;
        tree->UpdateDeviceInfo(record);
        tree->SetMulticastInfo(c.id, c.stored);
        for (int read = 0; read < 2; ++read) {  // what was read is also what is stored now
            MulticastInfo info;
            tree->GetMulticastInfo(c.id, info);
            EXPECT_EQ(info.role, c.expected.role);
            EXPECT_EQ(info.enabled, c.expected.enabled);
            EXPECT_EQ(info.groupAddress, c.expected.groupAddress);
            EXPECT_EQ(info.port, c.expected.port);
        }
    }
    // Port 1 is a marker: for an id without an entry the call must overwrite the caller's struct
    // with the defaults, not leave it untouched.
    MulticastInfo unknown;
    unknown.port = 1;
    tree->GetMulticastInfo(4711, unknown);
    EXPECT_EQ(unknown.port, MulticastInfo::kDefaultPort);
}

// The role counts when the setting is enabled. Both disabled entries give unicast, and so does
// role 7, which is none of the named ones; address and port are filled in even then. The last case
// passes port 65616, which comes out as 80, its low 16 bits.
TEST(TransmissionRecord, UnicastWhenOffOtherwiseByRole)
{
    struct Case {
        MulticastInfo info;
        quint32 type;
        quint16 port;
    };
    const Case cases[] = {
        {{MulticastControllerAndReceiver, false, 0xEF010203u, 1042}, WOX_TRANSTYPE_UNICAST, 1042},
        {{MulticastDataReceiver, false, 0xEF010203u, 1042}, WOX_TRANSTYPE_UNICAST, 1042},
        {{MulticastControllerAndReceiver, true, 0xEF010203u, 1042}, WOX_TRANSTYPE_MULTICAST, 1042},
        {{MulticastController, true, 0xEF010203u, 1042}, WOX_TRANSTYPE_MULTICAST_WITHOUT_RECV, 1042},
        {{MulticastDataReceiver, true, 0xEF010203u, 1042}, WOX_TRANSTYPE_MULTICAST, 1042},
        {{7, true, 0xEF010203u, 1042}, WOX_TRANSTYPE_UNICAST, 1042},
        {{MulticastController, true, 0xEF010203u, 65536 + 80}, WOX_TRANSTYPE_MULTICAST_WITHOUT_RECV, 80},
    };
    for (const Case& c : cases) {
        WOX_TRANSMISSION_TYPE out;
        // The struct starts full of 0xAB bytes, so the zero checks on the reserved fields show
        // that MakeTransmissionInfo() clears them itself.
        std::memset(&out, 0xAB, sizeof out);
        QDevListWidget::MakeTransmissionInfo(out, c.info);
        EXPECT_EQ(out.enTransmissionType, c.type) << c.info.role << " " << c.info.enabled;
        EXPECT_EQ(out.nDestIp, 0xEF010203u);
        EXPECT_EQ(out.nDestPort, c.port);
        EXPECT_EQ(out.nReserved0, 0);
        for (uint32_t word : out.nReserved)
            EXPECT_EQ(word, 0u);
    }
}

TEST_F(OperationsTest, MulticastDialogOnAClosedCameraStoresTheSettingAndOpensAController)
{
    QSignalSpy open(tree.get(), &QDevListWidget::SigOnOpenCamera);
    // Copied now and reused at the end of the test, where the state and multicast fields are
    // changed and the record is written back.
    StructDeviceInfo closed;
    ASSERT_TRUE(tree->GetDeviceInfo(openGige.deviceId, closed));
    // SetUp() left this camera open, so it is disconnected on the camera object itself. Otherwise
    // the dialog would take the open-camera path, which applies the setting to the device.
    ASSERT_EQ(QCameraTaskList::GetInstance()->GetCamera(openGige.deviceId)->_DisConnectCamera(), 0);
    select(tree->FindCameraItem(openGige.deviceId));

    struct Case {
        const char* what;
        bool accept;
        int role;
        bool opens;
    };
    const Case cases[] = {
        {"cancelled", false, 1, false},
        {"controller", true, 1, true},
        {"controller and receiver", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the defaults, or a setting stored by the previous case could hide a failed store
        // in this one.
        tree->SetMulticastInfo(openGige.deviceId, MulticastInfo());
        // The combo index equals the role number. The check box is left alone, yet an accepted
        // setting on a closed camera is stored as enabled. The cancelled case makes the same edits
        // without pressing OK, so role 0, disabled and the default group prove that typing alone
        // stores nothing.
        user = [&](QDialog* box) {
            box->findChild<JUXCustomComboBox*>()->setCurrentIndex(c.role);
            box->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("239.10.0.1"));
            if (c.accept)
                static_cast<JUXCustomDialog*>(box)->GetOKBtn()->click();
        };
        tree->OnActionMulticast();
        MulticastInfo info;
        tree->GetMulticastInfo(openGige.deviceId, info);
        // takeFirst() below empties the spy again, so a count of 1 holds for each accepted case on
        // its own.
        EXPECT_EQ(open.count(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(open.takeFirst().at(0).toInt(), openGige.deviceId);
        }
        EXPECT_EQ(info.role, c.accept ? quint32(c.role) : 0u);
        EXPECT_EQ(info.enabled, c.accept);
        EXPECT_EQ(info.groupAddress, c.accept ? ip("239.10.0.1") : MulticastInfo::kDefaultGroup);
    }
    EXPECT_EQ(dialogs.value(0), QStringLiteral("Multicast Setting"));

    // A device seen streaming to a group is offered as data receiver; storing that opens nothing.
    closed.deviceState = quint32(DeviceState::MulticastDisConnect);
    closed.multicastIp = ip("239.7.7.7");
    closed.multicastPort = 7070;
    tree->UpdateDeviceInfo(closed);
    user = [](QDialog* box) { static_cast<JUXCustomDialog*>(box)->GetOKBtn()->click(); };
    tree->OnActionMulticast();
    EXPECT_EQ(open.count(), 0);
    MulticastInfo info;
    tree->GetMulticastInfo(openGige.deviceId, info);
    EXPECT_EQ(info.role, quint32(MulticastDataReceiver));
    EXPECT_EQ(info.groupAddress, ip("239.7.7.7"));
}

TEST_F(OperationsTest, MulticastDialogOnAnOpenCameraAppliesTheSettingOrKeepsTheOldOne)
{
    select(tree->FindCameraItem(openGige.deviceId));
    const MulticastInfo old{MulticastController, false, ip("239.1.1.1"), 1000};
    tree->SetMulticastInfo(openGige.deviceId, old);
    user = [](QDialog* box) {
        auto* dialog = static_cast<JUXCustomDialog*>(box);
        // `old` is disabled, so the box must be ticked for the setting to come out enabled. The
        // line edits are found by position, address first and port second, so reordering them in
        // the dialog breaks this test.
        dialog->findChild<QCheckBox*>()->setChecked(true);
        dialog->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("239.20.0.2"));
        dialog->findChildren<QLineEdit*>().at(1)->setText(QStringLiteral("2000"));
        dialog->GetOKBtn()->click();
    };

    // The camera refuses: a box names the failure, the stored entry stays.
    WOXSIM_FailNextCall("WOX_GIGE_SetTransmissionType", WOX_E_ACCESS_DENIED);
    tree->OnActionMulticast();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).detail, QStringLiteral("Failed to set multicast."));
    EXPECT_FALSE(boxes.at(0).text.isEmpty());
    EXPECT_EQ(boxes.at(0).iconStyle, 3);
    MulticastInfo info;
    tree->GetMulticastInfo(openGige.deviceId, info);
    EXPECT_FALSE(info.enabled);
    EXPECT_EQ(info.groupAddress, old.groupAddress);

    // Empties the list so the check below cannot be met by the call that was refused. The box
    // count staying at 1 shows that the second attempt raised no new message.
    WOXSIM_ClearCallList();
    tree->OnActionMulticast();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(simCalls().contains(QStringLiteral("WOX_GIGE_SetTransmissionType")));
    tree->GetMulticastInfo(openGige.deviceId, info);
    EXPECT_EQ(info.role, quint32(MulticastController));  // an open camera's role cannot change
    EXPECT_TRUE(info.enabled);
    EXPECT_EQ(info.groupAddress, ip("239.20.0.2"));
    EXPECT_EQ(info.port, 2000u);
}

TEST_F(OperationsTest, AddRemoteCameraFindsACameraByAddressOrSaysItFailed)
{
    QTreeWidgetItem* adapterNode = tree->FindCameraItem(openGige.deviceId)->parent();
    ASSERT_NE(adapterNode, nullptr);
    // Taken from the camera's own record, so it is an address that answers behind this adapter.
    const QString cameraIp = ZELInterface::numIP2StrIP(int(CameraInfoView(openGige.cameraInfo).gigeIp()));
    QString typed;
    // `typed` is captured by reference and read when a dialog opens, so one lambda serves all
    // three attempts.
    user = [&](QDialog* box) {
        box->findChild<QLineEdit*>()->setText(typed);
        static_cast<JUXCustomDialog*>(box)->GetOKBtn()->click();
    };

    // Cancelled (an empty text cannot be accepted): nothing happens.
    typed.clear();
    select(root(NodeUSBRoot));
    tree->OnActionAdd();
    EXPECT_EQ(dialogs.value(0), QStringLiteral("Add Remote Camera"));
    EXPECT_EQ(tree->GetDeviceTree()->currentItem(), root(NodeUSBRoot));
    // Drops whatever the empty address produced, so the box checks below count the later attempts
    // alone.
    boxes.clear();

    // The camera answers behind the selected adapter: its node becomes current.
    select(adapterNode);
    typed = cameraIp;
    tree->OnActionAdd();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(tree->GetDeviceTree()->currentItem(), tree->FindCameraItem(openGige.deviceId));
    // The address is remembered on success and, as the last check shows, after a failed attempt
    // too.
    EXPECT_EQ(QLocalCfg::GetInstance()->GetAddCameraIP(), cameraIp);

    // Nothing answers there.
    select(adapterNode);
    typed = QStringLiteral("192.168.10.199");
    tree->OnActionAdd();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).text, QStringLiteral("Failed to add the camera. Make sure the\n camera has been connected to the network.."));
    // A failed attempt leaves the selection on the adapter, ready for another try.
    EXPECT_EQ(tree->GetDeviceTree()->currentItem(), adapterNode);
    EXPECT_EQ(QLocalCfg::GetInstance()->GetAddCameraIP(), QStringLiteral("192.168.10.199"));
}

TEST_F(OperationsTest, CopyPutsTheNodesInformationOnTheClipboard)
{
    QTreeWidgetItem* node = tree->FindCameraItem(usb.deviceId);
    select(node);
    tree->OnActionCopy();
    // Comparing with the tooltip alone would also pass if both were empty; the serial number check
    // rules that out.
    EXPECT_EQ(QApplication::clipboard()->text(), node->toolTip(0));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Serial Number: ") + devtest::usbSerial(usb)));
}

TEST_F(OperationsTest, RemovingALostCameraDropsItsNodeRecordAndSetting)
{
    // Stored as enabled so that the last check means something: after the removal the lookup falls
    // back to the defaults, where enabled is false.
    tree->SetMulticastInfo(usb.deviceId, {MulticastController, true, ip("239.1.1.1"), 9});
    tree->RemoveCameraNode(usb.deviceId);
    EXPECT_EQ(tree->FindCameraItem(usb.deviceId), nullptr);
    StructDeviceInfo out;
    EXPECT_FALSE(tree->GetDeviceInfo(usb.deviceId, out));
    MulticastInfo info;
    tree->GetMulticastInfo(usb.deviceId, info);
    EXPECT_FALSE(info.enabled);
}

// ---- Modify IP address -----------------------------------------------------------------------------

// The first simulated camera answers from another subnet, behind the simulated adapter.
class ModifyIpTest : public OperationsTest
{
protected:
    // Calls IsolatedTest::SetUp() directly and skips the nearer bases, because the camera settings
    // must be on disk before the simulator is reset and the tree enumerates. As a result openGige,
    // acquiringGige and usb stay unfilled in these tests.
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        const QString iniPath = ZELInterface::programDataPath() + QStringLiteral("/SimCameras.ini");
        {
            // The inner block ends the QSettings object, which writes its values to the file,
            // before SetUpTree() runs.
            QSettings ini(iniPath, QSettings::IniFormat);
            ini.setValue(QStringLiteral("Cameras/Count"), 3);
            ini.setValue(QStringLiteral("Camera1/Ip"), QStringLiteral("10.254.0.5"));
            ini.setValue(QStringLiteral("Camera1/Mask"), QStringLiteral("255.255.0.0"));
        }
        QPingThread::SetRunner([](const QString&, const QStringList&, int, int) { return 1; });  // nobody answers
        SetUpTree();
    }
    void TearDown() override
    {
        // The runner is set through a static call and would outlast this test, so an empty one is
        // put back.
        QPingThread::SetRunner(QPingThread::Runner());
        OperationsTest::TearDown();
    }
    // Repeats the dialog handling of OperationsTest::SetUp(), which is not run here. The reset,
    // the camera lookup and the responder come before the tree, because the tree begins to
    // enumerate without being asked.
    void SetUpTree()
    {
        WOXSIM_Reset();
        ASSERT_NE(QLocalCfg::GetInstance(), nullptr);
        COMMONINTERFACE::setCameraLookup(
            [](int id) { return QCameraTaskList::GetInstance()->GetCamera(id) != nullptr; });
        responder = std::make_unique<JUXCustomTestResponder>();
        tree = std::make_unique<QDevListWidget>();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return tree->IsFirstEnumFinished(); }, devtest::kPassTimeoutMs));
        // The first enumeration being finished and the finder being idle are separate conditions.
        // Both are awaited so that a test waiting for a new pass is not satisfied by this one.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !tree->GetDevFinder()->isRefreshing(); }, devtest::kPassTimeoutMs));
        responder->setHandler([this](const JUXCustomBoxRecord& record, QDialog* box) {
            if (record.kind != JUXCustomBoxRecord::Dialog) {
                boxes.append(record);
                return record.defaultAnswer;
            }
            dialogs.append(record.title);
            if (user)
                user(box);
            return box->result();
        });
        for (const StructDeviceInfo& r : devices(TransportGigE)) {
            if (r.deviceState == quint32(DeviceState::CameraNoReachable))
                unreachable = r;
        }
        // Relies on a record that was not filled in having a negative id. If several cameras are
        // unreachable, the last one is used.
        ASSERT_GE(unreachable.deviceId, 0) << "no unreachable camera";
    }

    // The record as it was before any change. Its id still finds the camera after the address has
    // been modified.
    StructDeviceInfo unreachable;
};

TEST_F(ModifyIpTest, CancelledDialogForcesNothingAndLeavesNoRegistryEntry)
{
    QStringList proposal;
    // OK is not pressed, so the dialog counts as cancelled; the fields are just read, in child
    // order.
    user = [&](QDialog* box) {
        for (QLineEdit* edit : box->findChildren<QLineEdit*>())
            proposal << edit->text();
    };
    WOXSIM_ClearCallList();
    tree->ModifyIp(unreachable.deviceId);
    EXPECT_EQ(dialogs, QStringList(QStringLiteral("Modify IP Address")));
    const QString adapter = ZELInterface::numIP2StrIP(int(CameraInfoView(unreachable.cameraInfo).gigeHostIp()));
    const QString prefix = adapter.left(adapter.lastIndexOf(QLatin1Char('.')) + 1);
    EXPECT_EQ(proposal, (QStringList{prefix, QStringLiteral("255.255.255.0"), prefix + QStringLiteral("254")}));
    EXPECT_FALSE(simCalls().contains(QStringLiteral("WOX_GIGE_ForceIpEx")));
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(unreachable.deviceId), nullptr);
}

TEST_F(ModifyIpTest, AcceptedAddressIsForcedAndTheCameraComesBackReachable)
{
    user = [&](QDialog* box) {
        box->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("192.168.10.77"));
        auto* dialog = static_cast<JUXCustomDialog*>(box);
        dialog->GetOKBtn()->click();
        // The work started by OK goes on after click() returns, so the handler waits until the
        // button is enabled again; returning earlier would report an unfinished result. A timeout
        // is not checked here and would show in the assertions after ModifyIp().
        dorvtest::waitUntil([&] { return dialog->GetOKBtn()->isEnabled(); }, 30000);
    };
    // Created before ModifyIp() so that a quick re-enumeration is counted too. The wait below
    // needs both conditions, since isRefreshing() is also false before the new pass has begun.
    QSignalSpy end(tree->GetDevFinder(), &QDevFinder::SigEndEnumThread);
    tree->ModifyIp(unreachable.deviceId);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(unreachable.deviceId), nullptr);
    // The tree re-enumerated by itself and the finder reports the new address.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return end.count() >= 1 && !tree->GetDevFinder()->isRefreshing(); },
                                    devtest::kPassTimeoutMs));
    StructDeviceInfo now;
    ASSERT_TRUE(tree->GetDeviceInfo(unreachable.deviceId, now));
    EXPECT_EQ(CameraInfoView(now.cameraInfo).gigeIp(), ip("192.168.10.77"));
    EXPECT_EQ(now.deviceState, quint32(DeviceState::CameraFree));
    EXPECT_EQ(iconOf(tree->FindCameraItem(unreachable.deviceId)), deviceStateIconPath(1));
}

// The camera's entry in the task list must be gone after each of the three outcomes tested:
// cancel, success and refusal.
TEST_F(ModifyIpTest, FailedForceIpIsReportedAndTheEntryStillRemoved)
{
    user = [&](QDialog* box) {
        box->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("192.168.10.78"));
        auto* dialog = static_cast<JUXCustomDialog*>(box);
        dialog->GetOKBtn()->click();
        dorvtest::waitUntil([&] { return dialog->GetOKBtn()->isEnabled(); }, 30000);
    };
    // Makes the next force call fail, so the dialog is accepted as in the successful case but the
    // device refuses the address.
    WOXSIM_FailNextCall("WOX_GIGE_ForceIpEx", WOX_E_ACCESS_DENIED);
    tree->ModifyIp(unreachable.deviceId);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).detail, QStringLiteral("Failed to edit IP address. The device may be \nin use."));
    EXPECT_TRUE(boxes.at(0).text.contains(QStringLiteral("\r\n")));
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(unreachable.deviceId), nullptr);
}

}  // namespace
