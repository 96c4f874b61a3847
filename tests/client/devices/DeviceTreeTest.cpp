// The device tree over the simulated cameras: what the finder's first pass puts where,
// repeated and changed reports, vanishing adapters and devices, selection and refresh.
#include "DeviceTreeFixture.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomPushButton.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTextCodec>

#include <atomic>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using devtest::DeviceTreeTest;
using devtest::iconOf;
using devtest::nodeOf;

// The tree's slots take a QVariant, so the tests can call them directly with a record and play the
// finder's part.
QVariant wrap(const StructDeviceInfo& r) { return QVariant::fromValue(r); }
QVariant wrap(const StructNetWork& a) { return QVariant::fromValue(a); }

// Adds lookups to the shared fixture. By the time a test body runs, the first pass has ended, so
// the tree already holds the simulated adapter and cameras.
class DeviceTreeContentTest : public DeviceTreeTest
{
protected:
    // Searches the whole widget tree by tooltip text. The result is nullptr when no button has
    // that tip, so callers assert it before use.
    JUXCustomPushButton* buttonWithTip(const char* tip) const
    {
        for (JUXCustomPushButton* b : tree->findChildren<JUXCustomPushButton*>()) {
            if (b->toolTip() == QLatin1String(tip))
                return b;
        }
        return nullptr;
    }
    // The simulated adapter: the one the GigE cameras were found through.
    StructNetWork simAdapter() const
    {
        // The link between camera and adapter is the adapter's MAC in the camera's netInfo block,
        // not an index.
        const StructDeviceInfo camera = firstDevice(TransportGigE);
        for (const StructNetWork& a : tree->GetNetworkList()) {
            if (a.mac == camera.netInfo.adapterMac)
                return a;
        }
        // No match gives a default record; the first test checks for a non-empty MAC to catch
        // this.
        return StructNetWork();
    }
    // Gives an id above those in the tree's list, and at least 1000. It sees stored records only,
    // so a test that prepares several records before reporting them must add its own offsets: with
    // all listed ids below 1000, the cases below get 1000, 1001, 1002 and so on.
    int nextFreeId() const
    {
        int id = 1000;
        for (const StructDeviceInfo& r : tree->GetDeviceInfoList())
            id = std::max(id, r.deviceId + 1);
        return id;
    }
};

TEST_F(DeviceTreeContentTest, FirstPassPlacesEachCameraUnderItsAdapterOrTheUsbRoot)
{
    ZELDragTreeWidget* view = tree->GetDeviceTree();
    // The roots have a fixed order, GigE at 0 and USB at 1.
    ASSERT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(view->topLevelItem(0)->text(0), QStringLiteral("GigE"));
    // A node's data is a QSize used as a pair: the width is the node kind and the height its id,
    // which is 0 for the roots.
    EXPECT_EQ(nodeOf(view->topLevelItem(0)), QSize(NodeGigERoot, 0));
    EXPECT_EQ(view->topLevelItem(1)->text(0), QStringLiteral("USB"));
    EXPECT_EQ(nodeOf(view->topLevelItem(1)), QSize(NodeUSBRoot, 0));
    EXPECT_TRUE(view->topLevelItem(0)->font(0).bold());

    const StructNetWork adapter = simAdapter();
    ASSERT_FALSE(adapter.mac.isEmpty());
    // Adapter nodes are found by the adapter's index, while cameras are matched to them by MAC.
    QTreeWidgetItem* adapterNode = tree->FindNetWorkItem(adapter.index);
    ASSERT_NE(adapterNode, nullptr);
    EXPECT_EQ(adapterNode->parent(), root(NodeGigERoot));
    EXPECT_EQ(adapterNode->text(0), adapter.name);
    EXPECT_TRUE(adapterNode->toolTip(0).startsWith(QStringLiteral("Model: ")));

    const QVector<StructDeviceInfo> all = tree->GetDeviceInfoList();
    ASSERT_EQ(all.size(), 3);  // two GigE cameras and one USB3 camera
    // As many nodes as records, so no camera is placed twice.
    EXPECT_EQ(cameraNodeCount(), 3);
    for (const StructDeviceInfo& r : all) {
        QTreeWidgetItem* node = tree->FindCameraItem(r.deviceId);
        ASSERT_NE(node, nullptr) << r.deviceId;
        const bool gige = r.transportLayer == TransportGigE;
        EXPECT_EQ(nodeOf(node), QSize(gige ? NodeGigECamera : NodeUSB3Camera, r.deviceId));
        EXPECT_EQ(node->parent(), gige ? adapterNode : root(NodeUSBRoot));
        EXPECT_EQ(iconOf(node), deviceStateIconPath(r.deviceState));
        EXPECT_EQ(tree->GetCameraName(r.deviceId), node->text(0));
        // The tooltip's title is the node text itself, so a rename has to refresh both.
        EXPECT_TRUE(node->toolTip(0).startsWith(node->text(0) + QStringLiteral("\r\n\r\nModel: ")));
        const QString serial = gige ? devtest::gigeSerial(r) : devtest::usbSerial(r);
        EXPECT_TRUE(node->text(0).contains(serial));
        EXPECT_EQ(tree->GetDeviceIdBySerial(serial), r.deviceId);
        // The serial lookup is case-sensitive. This check needs a capital letter in the simulated
        // serials, as otherwise toLower would change nothing.
        EXPECT_EQ(tree->GetDeviceIdBySerial(serial.toLower()), -1);
    }
    EXPECT_TRUE(tree->GetCameraName(4711).isEmpty());
    StructDeviceInfo none;
    none.deviceId = 55;
    // A failed lookup returns false and must leave the caller's record as it was; the id 55 set
    // beforehand shows that.
    EXPECT_FALSE(tree->GetDeviceInfo(-1, none));
    EXPECT_EQ(none.deviceId, 55);  // untouched
}

// Reports go in one after the other on the same tree, so the order of the cases matters: the
// repeated "GUID-ONE" is refused because the case before it was stored.
TEST_F(DeviceTreeContentTest, RepeatedAndOddReportsAreStoredWithoutExtraNodes)
{
    const StructDeviceInfo camera = firstDevice(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    StructNetWork other;
    other.index = 9001;
    other.name = QStringLiteral("second adapter");
    other.mac = QStringLiteral("02:00:00:00:00:99");
    // This adapter needs its node before the loop, or the second-path camera would find no parent
    // with its MAC.
    tree->OnNewNetWork(wrap(other));

    struct Case {
        const char* what;
        StructDeviceInfo record;
        // Storing a record and showing a node are separate outcomes: transport layer 2 is stored
        // but gets no node.
        bool stored;
        int parentKind;  // 0: no node
    };
    QVector<Case> cases;
    StructDeviceInfo sameCamera = camera;  // the same camera through the same adapter, new id
    sameCamera.deviceId = nextFreeId();
    cases.append({"same GigE camera, same adapter", sameCamera, false, 0});
    StructDeviceInfo secondPath = camera;  // the same camera seen through a second adapter
    secondPath.deviceId = nextFreeId() + 1;
    // A second path differs in both the host address and the adapter's MAC. The serial stays the
    // same, so one physical camera then has two nodes.
    secondPath.cameraInfo.SpecialInfo.stGigEInfo.nNetExport = ZELInterface::strIP2IntIP(QStringLiteral("10.9.9.1"));
    secondPath.netInfo.adapterMac = other.mac;
    cases.append({"same GigE camera, second adapter", secondPath, true, NodeNetWork});
    StructDeviceInfo sameUsb = usb;
    sameUsb.deviceId = nextFreeId() + 2;
    cases.append({"same USB3 serial", sameUsb, false, 0});
    // USB3 cameras that report no serial number are told apart by their GUID, as the device
    // finder does.
    auto noSerial = [&](int id, const char* guid) {
        StructDeviceInfo r = usb;
        r.deviceId = id;
        std::memset(r.cameraInfo.SpecialInfo.stUsb3VInfo.chSerialNumber, 0,
                    sizeof r.cameraInfo.SpecialInfo.stUsb3VInfo.chSerialNumber);
        std::memset(r.cameraInfo.SpecialInfo.stUsb3VInfo.chDeviceGUID, 0,
                    sizeof r.cameraInfo.SpecialInfo.stUsb3VInfo.chDeviceGUID);
        std::strcpy(reinterpret_cast<char*>(r.cameraInfo.SpecialInfo.stUsb3VInfo.chDeviceGUID), guid);
        return r;
    };
    cases.append({"USB3 without serial", noSerial(nextFreeId() + 5, "GUID-ONE"), true, NodeUSBRoot});
    cases.append({"USB3 without serial, same GUID", noSerial(nextFreeId() + 6, "GUID-ONE"), false, 0});
    cases.append({"second USB3 without serial", noSerial(nextFreeId() + 7, "GUID-TWO"), true, NodeUSBRoot});
    StructDeviceInfo lost = camera;  // adapter MAC that no adapter node has
    lost.deviceId = nextFreeId() + 3;
    // Flipping the last MAC byte (0x5F would become 0xA0) makes this a different camera, so it is
    // not taken for a repeat of the first one.
    lost.cameraInfo.nMacAddrLow ^= 0xFFu;
    lost.netInfo.adapterMac = QStringLiteral("02:00:00:00:00:01");
    cases.append({"GigE camera behind an unknown adapter", lost, true, NodeGigERoot});
    StructDeviceInfo other2 = camera;
    other2.deviceId = nextFreeId() + 4;
    // Neither GigE nor USB3, so the tree has no root to put it under.
    other2.transportLayer = 2;
    cases.append({"transport layer 2", other2, true, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each case, because earlier cases have added nodes and records.
        const int nodes = cameraNodeCount();
        const int records = tree->GetDeviceInfoList().size();
        tree->OnNewCamera(wrap(c.record));
        EXPECT_EQ(tree->GetDeviceInfoList().size(), records + (c.stored ? 1 : 0));
        QTreeWidgetItem* node = tree->FindCameraItem(c.record.deviceId);
        if (c.parentKind == 0) {
            EXPECT_EQ(node, nullptr);
            EXPECT_EQ(cameraNodeCount(), nodes);
        } else {
            ASSERT_NE(node, nullptr);
            // An unknown adapter MAC does not lose the camera: it goes directly under the GigE
            // root.
            EXPECT_EQ(nodeOf(node->parent()).width(), c.parentKind);
        }
    }
    // A report under an id that already has a node adds nothing either.
    const int records = tree->GetDeviceInfoList().size();
    StructDeviceInfo sameId = usb;
    // The new serial rules out a match by serial, so the id already in use is what stops this
    // report.
    std::memset(sameId.cameraInfo.SpecialInfo.stUsb3VInfo.chSerialNumber, 'Z', 8);
    tree->OnNewCamera(wrap(sameId));
    EXPECT_EQ(tree->GetDeviceInfoList().size(), records);
}

TEST_F(DeviceTreeContentTest, AdapterChangesRenameItsNodeOrOnlyTheListWhenItHasNone)
{
    // Starts from the stored record and keeps its index, by which the update finds the node.
    StructNetWork adapter = simAdapter();
    adapter.name = QStringLiteral("renamed adapter");
    adapter.description = QStringLiteral("new driver");
    tree->OnUpdateNetWork(wrap(adapter));
    QTreeWidgetItem* node = tree->FindNetWorkItem(adapter.index);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("renamed adapter"));
    EXPECT_TRUE(node->toolTip(0).startsWith(QStringLiteral("Model: new driver\r\n")));
    StructNetWork stored;
    // The list must change together with the node, since other callers read the adapter from the
    // list.
    ASSERT_TRUE(tree->GetNetWorkInfo(adapter.index, stored));
    EXPECT_EQ(stored.name, adapter.name);

    // Without a node only the list is touched; with no record nothing at all.
    StructNetWork orphan = adapter;
    // Name and MAC stay those of the real adapter, so the unknown index alone keeps this update
    // from matching. An update must not create an entry.
    orphan.index = 9100;
    tree->OnUpdateNetWork(wrap(orphan));
    EXPECT_FALSE(tree->GetNetWorkInfo(orphan.index, stored));
    EXPECT_EQ(tree->FindNetWorkItem(orphan.index), nullptr);
}

// Removing an adapter removes the cameras below it even while one is open, unlike a report that a
// single camera is gone.
TEST_F(DeviceTreeContentTest, AdapterGoneTakesItsCamerasOpenOrNot)
{
    const QVector<StructDeviceInfo> gige = devices(TransportGigE);
    ASSERT_EQ(gige.size(), 2);
    // One camera is open and the other closed, so both ways of removal are covered.
    ASSERT_TRUE(openCamera(gige.at(0)));
    const StructNetWork adapter = simAdapter();
    // QPointer turns null when its widget is deleted, which lets the test look at the widgets
    // afterwards without touching freed memory.
    QPointer<QWidget> cell = COMMONINTERFACE::getRenderWidget(gige.at(0).deviceId);
    QPointer<QWidget> panel = COMMONINTERFACE::getFeatureTreeWidget(gige.at(0).deviceId);
    // Id -1 stands for no camera. Comparing with its widgets proves that the open camera has a
    // cell and a panel of its own.
    ASSERT_TRUE(cell && cell != COMMONINTERFACE::getRenderWidget(-1));
    ASSERT_TRUE(panel && panel != COMMONINTERFACE::getFeatureTreeWidget(-1));
    // Makes a node that is about to vanish the current one, so the selection has to move; it is
    // expected on the GigE root.
    select(tree->FindCameraItem(gige.at(1).deviceId));

    // Capturing has to start before the removal, whose log line is checked below.
    dorvtest::LogCapture log;
    tree->OnDeleteNetWork(wrap(adapter));
    EXPECT_EQ(tree->FindNetWorkItem(adapter.index), nullptr);
    for (const StructDeviceInfo& r : gige) {
        EXPECT_EQ(tree->FindCameraItem(r.deviceId), nullptr);
        StructDeviceInfo out;
        EXPECT_FALSE(tree->GetDeviceInfo(r.deviceId, out));
    }
    for (const StructNetWork& a : tree->GetNetworkList())
        EXPECT_NE(a.index, adapter.index);
    EXPECT_EQ(tree->GetDeviceTree()->currentItem(), root(NodeGigERoot));
    // The USB camera does not hang on the adapter and has to stay.
    EXPECT_EQ(devices(TransportUSB3).size(), 1);
    // The open camera was disconnected; its entry stays for the shell.
    ASSERT_NE(QCameraTaskList::GetInstance()->GetCamera(gige.at(0).deviceId), nullptr);
    // openCamera left the task in state 1 (connected); 0 or less means that the connection is
    // closed.
    EXPECT_LE(registryTaskState(gige.at(0).deviceId), 0);
    EXPECT_TRUE(cell.isNull());
    // The panel goes on return to the event loop (a box of it may be up).
    EXPECT_TRUE(panel && panel->isHidden());
    // The test does not return to the event loop by itself, so the pending deleteLater of the
    // panel is carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("QDevListWidget::OnDeleteNetWork>,") + adapter.name))
        << (log.lines().empty() ? std::string() : log.lines().back().text.toStdString());

    // The finder forgot both cameras: the next pass reports them again.
    pass();
    // If the finder still remembered the cameras, it would not report them as new and they would
    // stay missing from the tree.
    for (const StructDeviceInfo& r : gige)
        EXPECT_NE(tree->FindCameraItem(r.deviceId), nullptr);
}

// A closed camera loses its node, record and multicast settings, while for an open one the report
// is ignored.
TEST_F(DeviceTreeContentTest, DeviceGoneRemovesAClosedCameraOnly)
{
    const QVector<StructDeviceInfo> gige = devices(TransportGigE);
    ASSERT_TRUE(openCamera(gige.at(0)));
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    // Set on a camera that is about to go, to show that its settings do not outlive it.
    tree->SetMulticastInfo(gige.at(1).deviceId, {MulticastController, true, 0xEF000001u, 7});

    tree->OnDeleteCamera(wrap(gige.at(0)));  // open: changes nothing
    EXPECT_NE(tree->FindCameraItem(gige.at(0).deviceId), nullptr);

    // One GigE and one USB3 camera, both closed, so removal is tested under both roots.
    for (const StructDeviceInfo& r : {gige.at(1), usb}) {
        tree->OnDeleteCamera(wrap(r));
        EXPECT_EQ(tree->FindCameraItem(r.deviceId), nullptr);
        StructDeviceInfo out;
        EXPECT_FALSE(tree->GetDeviceInfo(r.deviceId, out));
    }
    MulticastInfo info;
    tree->GetMulticastInfo(gige.at(1).deviceId, info);
    EXPECT_FALSE(info.enabled);
    EXPECT_EQ(info.role, 0u);
    // Of three cameras two were removed; the open one is left.
    EXPECT_EQ(cameraNodeCount(), 1);
}

// A camera's user-defined name as the record carries it (bytes of the camera code page, which
// a camera may fill with anything): the tree shows it as text, and every line the tree writes
// of the camera (found, renamed, gone) is valid UTF-8 in the log file, the name's text in it.
TEST_F(DeviceTreeContentTest, CameraNamesReachTheTreeAsTextAndTheLogFileAsUtf8)
{
    QTextCodec* gbk = QTextCodec::codecForName(cameracodepage::kName);
    // Qt may be built without this codec. Stopping here gives a clear failure instead of a null
    // pointer in the loop.
    ASSERT_NE(gbk, nullptr);
    struct Case {
        const char* what;
        QByteArray name;  // up to 16 bytes, the whole field
    };
    const Case cases[] = {
        {"GBK", QByteArray("\xB9\xA4\xCE\xBB 4")},                            // "工位 4"
        {"no text of the code page", QByteArray("\xFF\xFE\x80Z\xC0\xAF")},
        {"the whole field, no zero after it", QByteArray("\xB9\xA4\xCE\xBB").repeated(4)},
    };
    const QVector<StructDeviceInfo> gige = devices(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    for (const Case& c : cases) {
        // Both transports run, because the user name sits in a different structure for each.
        for (const bool isUsb : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (isUsb ? ", USB3" : ", GigE"));
            StructDeviceInfo named = isUsb ? usb : gige.at(1);
            char* field = isUsb ? named.cameraInfo.SpecialInfo.stUsb3VInfo.chUserDefinedName
                                : named.cameraInfo.SpecialInfo.stGigEInfo.chUserDefinedName;
            // Clears the 16 bytes first, so a shorter name is followed by zeros; the third case (4
            // bytes, four times) fills them all and has no terminator.
            std::memset(field, 0, 16);
            std::memcpy(field, c.name.constData(), size_t(c.name.size()));
            // The expected text comes from the same codec, so bytes that are no valid GBK are
            // compared by what the decoder puts in their place.
            const QString name = gbk->toUnicode(c.name);
            // Update, delete and new are called in this order so that the log gets the three kinds
            // of line. The last call also puts the node back, which the next case needs for its
            // own update.
            tree->OnUpdateCamera(wrap(named));
            QTreeWidgetItem* node = tree->FindCameraItem(named.deviceId);
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(node->text(0).startsWith(name + QStringLiteral(" ("))) << node->text(0).toStdString();
            tree->OnDeleteCamera(wrap(named));
            EXPECT_EQ(tree->FindCameraItem(named.deviceId), nullptr);
            tree->OnNewCamera(wrap(named));
            ASSERT_NE(tree->FindCameraItem(named.deviceId), nullptr);

            const QDir folder(homePath() + QStringLiteral("/DORV/Log"));
            const QStringList files = folder.entryList({QStringLiteral("ZEL_*.log")}, QDir::Files);
            // Exactly one log file is expected, so the lines looked for cannot be in another one.
            ASSERT_EQ(files.size(), 1) << folder.path().toStdString();
            QFile file(folder.filePath(files.front()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray log = file.readAll();
            QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
            // A round trip as a validity test: a byte that is not UTF-8 decodes to U+FFFD, which
            // is written back as EF BF BD, so the result would differ from the file.
            EXPECT_EQ(utf8->fromUnicode(utf8->toUnicode(log)), log) << "the log file is not valid UTF-8";
            // The name must appear in the raw file bytes as UTF-8, not as the GBK bytes the record
            // carried.
            const QByteArray deleted = QByteArray("CameraName:") + name.toUtf8() + "   To   CameraID:" +
                                       QByteArray::number(named.deviceId);
            EXPECT_TRUE(log.contains("<QDevListWidget::OnDeleteCamera>," + deleted)) << log.constData();
        }
    }
}

TEST_F(DeviceTreeContentTest, UpdatesRenameCamerasAndDropOnesThatMovedToAnotherAdapter)
{
    const QVector<StructDeviceInfo> gige = devices(TransportGigE);
    ASSERT_TRUE(openCamera(gige.at(0)));
    // Created after the camera was opened, so it counts the title changes of the updates alone.
    QSignalSpy titles(tree.get(), &QDevListWidget::SigUpdatePreTitle);

    // Renamed while closed: new text, new state icon.
    StructDeviceInfo renamed = gige.at(1);
    std::strcpy(renamed.cameraInfo.SpecialInfo.stGigEInfo.chUserDefinedName, "Right");
    // A closed camera reported as in use is held by someone else, so its icon must follow the
    // report.
    renamed.deviceState = quint32(DeviceState::CameraInUse);
    tree->OnUpdateCamera(wrap(renamed));
    QTreeWidgetItem* node = tree->FindCameraItem(renamed.deviceId);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("Right (%1)").arg(devtest::gigeSerial(renamed)));
    // 2 is the value of CameraInUse, as the stored state below confirms.
    EXPECT_EQ(iconOf(node), deviceStateIconPath(2));
    StructDeviceInfo stored;
    ASSERT_TRUE(tree->GetDeviceInfo(renamed.deviceId, stored));
    EXPECT_EQ(stored.deviceState, 2u);
    ASSERT_EQ(titles.count(), 1);
    // The signal's first argument is the camera id, sent as a 64-bit number.
    EXPECT_EQ(titles.at(0).at(0).toLongLong(), renamed.deviceId);

    // Renamed while open: the registry takes the name, the icon stays.
    tree->OnCameraOpened(gige.at(0).deviceId);
    StructDeviceInfo openRenamed = gige.at(0);
    std::strcpy(openRenamed.cameraInfo.SpecialInfo.stGigEInfo.chUserDefinedName, "Left");
    // For a camera this client has open, "in use" merely describes its own connection, so the icon
    // set on opening (state 4) has to stay.
    openRenamed.deviceState = quint32(DeviceState::CameraInUse);
    tree->OnUpdateCamera(wrap(openRenamed));
    // The registry keeps its own copy of the name, which must not drift from the node text.
    EXPECT_EQ(QCameraTaskList::GetInstance()->GetCamera(openRenamed.deviceId)->GetCameraName(),
              tree->GetCameraName(openRenamed.deviceId));
    EXPECT_TRUE(tree->GetCameraName(openRenamed.deviceId).startsWith(QStringLiteral("Left (")));
    EXPECT_EQ(iconOf(tree->FindCameraItem(openRenamed.deviceId)), deviceStateIconPath(4));

    // Seen behind another adapter: the node and record go, the finder reports it anew.
    StructNetWork second;
    second.index = 9002;
    second.name = QStringLiteral("second adapter");
    second.mac = QStringLiteral("02:00:00:00:00:42");
    tree->OnNewNetWork(wrap(second));
    // Based on the last accepted record, so the adapter's MAC is the one thing that differs.
    StructDeviceInfo moved = renamed;
    moved.netInfo.adapterMac = second.mac;
    tree->OnUpdateCamera(wrap(moved));
    // The node is not moved to the second adapter, although that one is in the tree; it is
    // dropped.
    EXPECT_EQ(tree->FindCameraItem(moved.deviceId), nullptr);
    EXPECT_FALSE(tree->GetDeviceInfo(moved.deviceId, stored));
}

// For a short time after closing, a late "in use" report can still describe this client's own
// connection, so the tree holds it back.
TEST_F(DeviceTreeContentTest, CameraJustClosedIsNotPaintedBusyByItsOwnLastReport)
{
    std::atomic<int64_t> nowMs{1000};
    // A hand-driven clock replaces waiting: the test sets the time that the registry sees.
    QCameraTaskList::GetInstance()->SetClock([&] { return nowMs.load(); });
    const StructDeviceInfo camera = firstDevice(TransportGigE);
    ASSERT_TRUE(openCamera(camera));
    tree->OnCameraOpened(camera.deviceId);
    // The registry entry goes first, at clock time 1000, and the tree is told afterwards.
    QCameraTaskList::GetInstance()->RemoveCamera(camera.deviceId);
    tree->OnCameraClosed(camera.deviceId);
    QTreeWidgetItem* node = tree->FindCameraItem(camera.deviceId);
    ASSERT_EQ(iconOf(node), deviceStateIconPath(1));

    StructDeviceInfo report = camera;
    report.deviceState = quint32(DeviceState::CameraInUse);
    // Now 1200, 200 ms after closing, which is still inside the quiet time.
    nowMs += 200;
    tree->OnUpdateCamera(wrap(report));
    EXPECT_EQ(iconOf(node), deviceStateIconPath(1));  // still its own connection

    // The quiet time covers "in use" alone; other states pass through even within it.
    report.deviceState = quint32(DeviceState::CameraNoReachable);  // real news is shown at once
    tree->OnUpdateCamera(wrap(report));
    EXPECT_EQ(iconOf(node), deviceStateIconPath(3));

    // Now 1600, 600 ms after closing. The quiet time must have ended somewhere between 200 and 600
    // ms.
    nowMs += 400;
    report.deviceState = quint32(DeviceState::CameraInUse);  // another host has it now
    tree->OnUpdateCamera(wrap(report));
    EXPECT_EQ(iconOf(node), deviceStateIconPath(2));
}

TEST_F(DeviceTreeContentTest, AutoRefreshRunsEveryThirtySecondsAndIsRemembered)
{
    // Found by type without a name, which works as long as the check box and the timer wanted are
    // the first of their type in the widget.
    auto* check = tree->findChild<JUXCustomCheckBox*>();
    auto* timer = tree->findChild<QTimer*>();
    ASSERT_TRUE(check && timer);
    EXPECT_EQ(check->text(), QStringLiteral("Auto-Refresh"));
    // On by default: the tree re-enumerates from the start.
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(timer->isActive());
    // In milliseconds, thus 30 seconds.
    EXPECT_EQ(timer->interval(), 30000);

    check->setChecked(false);
    EXPECT_FALSE(timer->isActive());
    // The box writes the setting at once, without waiting for the tree to be closed.
    EXPECT_FALSE(QLocalCfg::GetInstance()->GetAutoScanNewDev());
    // A tree built while the setting is off leaves the timer stopped.
    {
        // A second tree reads the setting while it is being built, so this has to come after the
        // box was cleared.
        QDevListWidget another;
        EXPECT_FALSE(another.findChild<QTimer*>()->isActive());
        EXPECT_FALSE(another.findChild<JUXCustomCheckBox*>()->isChecked());
        // Lets this tree finish its first pass before the scope ends and destroys it.
        dorvtest::waitUntil([&] { return another.IsFirstEnumFinished(); }, devtest::kPassTimeoutMs);
    }

    check->setChecked(true);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(QLocalCfg::GetInstance()->GetAutoScanNewDev());

    check->setChecked(false);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(QLocalCfg::GetInstance()->GetAutoScanNewDev());

    // Changes the setting behind the widget's back. The box and timer take it over when
    // ReloadAutoScan is called.
    QLocalCfg::GetInstance()->SetAutoScanNewDev(true);
    tree->ReloadAutoScan();
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(timer->isActive());
    QLocalCfg::GetInstance()->SetAutoScanNewDev(false);
    tree->ReloadAutoScan();
    // Reloading has to work in both directions, stopping the timer as well as starting it.
    EXPECT_FALSE(timer->isActive());
}

TEST_F(DeviceTreeContentTest, SelectionSetsTheCurrentCameraAndTheButtons)
{
    // Listens on the same bus as the tree, so it records the events the tree posts and those the
    // test posts itself.
    devtest::SelectionListener listener;
    JUXCustomPushButton* copy = buttonWithTip("Copy Information");
    JUXCustomPushButton* add = buttonWithTip("Add Remote Camera");
    ASSERT_TRUE(copy && add);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    const StructDeviceInfo gige = firstDevice(TransportGigE);

    struct Case {
        const char* what;
        QTreeWidgetItem* node;
        int kind;
        int currentId;
        bool copyOn;
        bool addOn;
    };
    // Neighbouring cases name different nodes, because setCurrentItem on the node already current
    // emits no change. Copying needs an adapter or a camera, adding a remote camera needs an
    // adapter, and the roots offer neither.
    const Case cases[] = {
        {"USB root", root(NodeUSBRoot), NodeUSBRoot, -1, false, false},
        {"adapter", tree->FindNetWorkItem(simAdapter().index), NodeNetWork, -1, true, true},
        {"GigE camera", tree->FindCameraItem(gige.deviceId), NodeGigECamera, gige.deviceId, true, false},
        {"USB3 camera", tree->FindCameraItem(usb.deviceId), NodeUSB3Camera, usb.deviceId, true, false},
        {"GigE root", root(NodeGigERoot), NodeGigERoot, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.kinds.clear();
        select(c.node);
        // Exactly one event per selection, carrying the kind of the node.
        EXPECT_EQ(listener.kinds, QVector<int>{c.kind});
        // Roots and adapters reset the current camera to -1, so no earlier camera stays current.
        EXPECT_EQ(COMMONINTERFACE::getCurrentCameraID(), c.currentId);
        EXPECT_EQ(copy->isEnabled(), c.copyOn);
        EXPECT_EQ(add->isEnabled(), c.addOn);
        QVariant data;
        ASSERT_TRUE(tree->GetCurrentItemData(data));
        EXPECT_EQ(data.toSize().width(), c.kind);
    }

    // Another part (the render grid) selects a camera: the tree follows without posting again.
    listener.kinds.clear();
    // The id must be set before the event is sent, as the event carries just a node kind and the
    // tree has to look the camera up by the current id.
    COMMONINTERFACE::setCurrentCameraID(usb.deviceId);
    // The kind says GigE while the id belongs to the USB3 camera; the tree is expected to go by
    // the id.
    int kind = NodeGigECamera;
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SELECTION_CHANGED, &kind);
    // One entry, the test's own. A second one would mean that the tree answered the event with
    // another, which could go round in a loop.
    EXPECT_EQ(listener.kinds, QVector<int>{NodeGigECamera});
    EXPECT_EQ(tree->GetDeviceTree()->currentItem(), tree->FindCameraItem(usb.deviceId));
    // An empty cell: the GigE root.
    COMMONINTERFACE::setCurrentCameraID(-1);
    kind = NodeGigERoot;
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SELECTION_CHANGED, &kind);
    EXPECT_EQ(tree->GetDeviceTree()->currentItem(), root(NodeGigERoot));
    // The two events posted here and none from the tree.
    EXPECT_EQ(listener.kinds.size(), 2);
}

// Emits the view's signal directly, so no window or mouse position is needed.
TEST_F(DeviceTreeContentTest, DoubleClickAsksToOpenCamerasOnly)
{
    QSignalSpy open(tree.get(), &QDevListWidget::SigOnOpenCamera);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    emit tree->GetDeviceTree()->itemDoubleClicked(root(NodeGigERoot), 0);
    emit tree->GetDeviceTree()->itemDoubleClicked(tree->FindNetWorkItem(simAdapter().index), 0);
    // Checked before the camera is clicked, so a wrong request from a root or adapter cannot be
    // mistaken for the right one.
    EXPECT_EQ(open.count(), 0);
    emit tree->GetDeviceTree()->itemDoubleClicked(tree->FindCameraItem(usb.deviceId), 0);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toLongLong(), usb.deviceId);
}

}  // namespace
