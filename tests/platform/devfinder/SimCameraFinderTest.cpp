// The finder over the simulated cameras of the camera SDK: each adapter and camera
// reported once, states worked out from what the SDK shows, ids kept across passes.
#include "CameraInfoView.h"
#include "FinderRecorder.h"
#include "HostAdapters.h"
#include "QDevFinder.h"
#include "TestEnvironment.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"
#include "ZELInterface.h"

#include <QFile>
#include <QSet>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// These tests run the finder pass by pass against the simulated SDK and check which reports each
// pass adds. The fixture gives each test a reset simulator, a finder and a recorder listening to
// it. A test usually takes a camera from the first pass, changes something through an SDK handle,
// a simulator call or the simulator's settings file, then runs another pass and reads the
// difference. Since the finder remembers cameras between passes, a later pass reports changes
// only, and the counts rely on that.
QString gigeSerial(const StructDeviceInfo& record) { return CameraInfoView(record.cameraInfo).gigeSerialNumber("UTF-8"); }

class SimCameraFinderTest : public dorvtest::IsolatedTest
{
protected:
    // The simulator is reset before the finder exists, so no pass can see cameras or settings left
    // by an earlier test. The recorder is built on the finder and so comes second.
    void SetUp() override
    {
        IsolatedTest::SetUp();
        WOXSIM_Reset();
        finder = std::make_unique<QDevFinder>();
        recorder = std::make_unique<FinderRecorder>(*finder);
    }
    void TearDown() override
    {
        // Handles a test left open would keep their cameras in use, so they go before the
        // simulator is reset.
        for (WOX_HANDLE handle : handles)
            WOX_CC_DestroyHandle(handle);
        // Released before the finder it was built on.
        recorder.reset();
        finder.reset();
        WOXSIM_Reset();
        IsolatedTest::TearDown();
    }

    // One complete pass; the reports of just that pass stay in the recorder.
    void pass()
    {
        recorder->clear();
        finder->Refresh();
        // Waits for the end report and for the finder to be idle, so that the next Refresh()
        // starts from a finished pass. A failed ASSERT leaves only this helper: the calling test
        // carries on with whatever was recorded.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return recorder->count("end") == 1 && !finder->isRefreshing(); }, kPassTimeoutMs));
    }

    // The first GigE (or USB3) camera the finder reported in the last pass.
    StructDeviceInfo firstReported(quint32 transport) const
    {
        // Looks at newDev reports alone, so it finds a camera only after a pass in which that
        // camera was new; one already known gives no match.
        for (const FinderReport& report : recorder->of("newDev")) {
            if (report.device().transportLayer == transport)
                return report.device();
        }
        // With no match the default record is returned; callers recognise it by its negative
        // deviceId.
        return StructDeviceInfo();
    }

    // Creates a handle for the reported camera and opens it with the given access; access 0
    // creates it without opening. The handle is kept for TearDown even if opening fails, so tests
    // may close it but must not destroy it.
    WOX_HANDLE openHandle(const StructDeviceInfo& record, unsigned int access)
    {
        WOX_HANDLE handle = nullptr;
        EXPECT_EQ(WOX_CC_CreateHandle(&handle, &record.cameraInfo), WOX_OK);
        if (handle)
            handles.append(handle);
        if (access != 0) {
            EXPECT_EQ(WOX_CC_OpenDevice(handle, access, 0), WOX_OK);
        }
        return handle;
    }

    std::unique_ptr<QDevFinder> finder;
    std::unique_ptr<FinderRecorder> recorder;
    QVector<WOX_HANDLE> handles;
};

TEST_F(SimCameraFinderTest, FirstPassReportsTheSimulatedAdapterAndEachCameraOnce)
{
    // The SDK's own enumeration supplies the expected camera count, so the test does not depend on
    // how many cameras are simulated.
    auto sdkList = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
    std::memset(sdkList.get(), 0, sizeof *sdkList);
    ASSERT_EQ(WOX_CC_EnumDevices(WOX_GIGE_DEVICE | WOX_USB_DEVICE, sdkList.get()), WOX_OK);
    ASSERT_GT(sdkList->nDeviceNum, 0u) << "the simulated camera set is empty";

    pass();
    EXPECT_EQ(recorder->reports.last().kind, QStringLiteral("end"));

    // Adapters: the host's and one simulated adapter, each once.
    QSet<QString> hostMacs;
    // Adapters of the host are told apart by MAC; what remains after taking them out must be the
    // single simulated adapter.
    for (const devfinder::AdapterSnapshot& host : devfinder::hostAdapters())
        hostMacs.insert(host.record.mac);
    QSet<quint32> indexes;
    QVector<StructNetWork> simulated;
    for (const FinderReport& report : recorder->of("newNet")) {
        indexes.insert(report.adapter().index);
        if (!hostMacs.contains(report.adapter().mac))
            simulated.append(report.adapter());
    }
    // A repeated index would make the set smaller than the number of reports: indexes 1, 2, 2
    // leave two entries for three reports.
    EXPECT_EQ(indexes.size(), recorder->count("newNet"));
    ASSERT_EQ(simulated.size(), 1);
    ASSERT_FALSE(simulated.first().addresses.isEmpty());

    // Cameras: every camera of the SDK once, under distinct ids.
    EXPECT_EQ(recorder->count("newDev"), int(sdkList->nDeviceNum));
    QSet<qint32> ids;
    for (const FinderReport& report : recorder->of("newDev")) {
        const StructDeviceInfo record = report.device();
        ids.insert(record.deviceId);
        EXPECT_GE(record.deviceId, 0);
        if (record.transportLayer == TransportGigE) {
            EXPECT_EQ(record.deviceState, quint32(DeviceState::CameraFree)) << gigeSerial(record).toStdString();
            EXPECT_EQ(record.netInfo.valid, 1);
            EXPECT_EQ(record.netInfo.adapterMac, simulated.first().mac);
            EXPECT_EQ(record.netInfo.adapterName, simulated.first().name);
            // The adapter address noted for the camera must be one of the simulated adapter's
            // subnet, and the raw SDK record must name the same host address.
            EXPECT_TRUE(devfinder::inAdapterSubnet(simulated.first(), record.netInfo.adapterIp));
            EXPECT_EQ(CameraInfoView(record.cameraInfo).gigeHostIp(), record.netInfo.adapterIp);
        } else {
            ASSERT_EQ(record.transportLayer, quint32(TransportUSB3));
            // Either idle USB state will do here, as the simulated set may hold cameras of both
            // kinds.
            EXPECT_TRUE(record.deviceState == quint32(DeviceState::USBDisConnect)
                        || record.deviceState == quint32(DeviceState::USB2DisConnect))
                << record.deviceState;
        }
    }
    EXPECT_EQ(ids.size(), int(sdkList->nDeviceNum));

    // Nothing changed: the next pass reports only its end.
    pass();
    // The single report is the end itself, so unchanged adapters and cameras give no updates
    // either.
    EXPECT_EQ(recorder->reports.size(), 1);
}

TEST_F(SimCameraFinderTest, CameraOutsideItsAdaptersSubnetIsReportedUnreachable)
{
    // The simulated adapter is 192.168.10.1/24.
    struct Case {
        const char* what;
        const char* ip;
        const char* mask;
    };
    const Case cases[] = {
        {"moved to another subnet", "10.254.0.5", "255.255.0.0"},
        {"adapter outside the camera's own subnet", "192.168.10.11", "255.255.255.252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString iniPath = ZELInterface::programDataPath() + QStringLiteral("/SimCameras.ini");
        // Each case starts from the default cameras and a new finder; otherwise the second would
        // begin with the address written by the first.
        QFile::remove(iniPath);
        WOXSIM_Reset();
        // The recorder is tied to the finder about to be replaced, so it goes first.
        recorder.reset();
        finder = std::make_unique<QDevFinder>();
        recorder = std::make_unique<FinderRecorder>(*finder);
        pass();
        const StructDeviceInfo camera = firstReported(TransportGigE);
        ASSERT_GE(camera.deviceId, 0);

        // The first simulated camera now answers from the case's address, behind the same adapter.
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Cameras/Count"), 3);
        ini.setValue(QStringLiteral("Camera1/Ip"), QString::fromLatin1(c.ip));
        ini.setValue(QStringLiteral("Camera1/Mask"), QString::fromLatin1(c.mask));
        // Writes the settings to disk before the simulator is reset to take them up.
        ini.sync();
        // Only the simulator starts over. The finder keeps its list, so the moved camera must come
        // out as an update under its old id, not as one deletion and one new camera.
        WOXSIM_Reset();

        pass();
        ASSERT_EQ(recorder->count("updateDev"), 1);
        const StructDeviceInfo moved = recorder->of("updateDev").first().device();
        EXPECT_EQ(moved.deviceId, camera.deviceId);
        EXPECT_EQ(moved.deviceState, quint32(DeviceState::CameraNoReachable));
        EXPECT_EQ(CameraInfoView(moved.cameraInfo).gigeIp(), ZELInterface::strIP2IntIP(QString::fromLatin1(c.ip)));
        EXPECT_EQ(moved.netInfo.adapterMac, camera.netInfo.adapterMac);  // still behind its adapter
        EXPECT_EQ(recorder->count("newDev"), 0);
        EXPECT_EQ(recorder->count("deleteDev"), 0);
    }
}

TEST_F(SimCameraFinderTest, CameraStreamingToAGroupIsOfferedAsMulticast)
{
    pass();
    const StructDeviceInfo camera = firstReported(TransportGigE);
    ASSERT_GE(camera.deviceId, 0);
    // Another client controls the camera and sends its stream to a group.
    WOX_HANDLE controller = openHandle(camera, WOX_ACCESS_CONTROL);
    const quint32 group = ZELInterface::strIP2IntIP(QStringLiteral("239.192.1.5"));
    WOX_TRANSMISSION_TYPE transmission{};
    transmission.enTransmissionType = WOX_TRANSTYPE_MULTICAST;
    // Control alone would make the camera merely in use; it is the group as stream destination
    // that makes the finder offer it as multicast and hand on the address.
    transmission.nDestIp = group;
    transmission.nDestPort = 1042;
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(controller, &transmission), WOX_OK);

    pass();
    ASSERT_EQ(recorder->count("updateDev"), 1);
    const StructDeviceInfo seen = recorder->of("updateDev").first().device();
    EXPECT_EQ(seen.deviceId, camera.deviceId);
    EXPECT_EQ(seen.deviceState, quint32(DeviceState::MulticastDisConnect));
    EXPECT_EQ(seen.multicastIp, group);

    // Back to unicast: the camera is simply in use.
    transmission.enTransmissionType = WOX_TRANSTYPE_UNICAST;
    // The controller keeps its handle open, so the camera goes to in use rather than free, and the
    // group address must be cleared from the record.
    transmission.nDestIp = 0;
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(controller, &transmission), WOX_OK);
    pass();
    ASSERT_EQ(recorder->count("updateDev"), 1);
    EXPECT_EQ(recorder->of("updateDev").first().device().deviceState, quint32(DeviceState::CameraInUse));
    EXPECT_EQ(recorder->of("updateDev").first().device().multicastIp, 0u);
}

TEST_F(SimCameraFinderTest, CameraOpenedElsewhereIsInUseUntilReleased)
{
    pass();
    const StructDeviceInfo gige = firstReported(TransportGigE);
    const StructDeviceInfo usb = firstReported(TransportUSB3);
    ASSERT_GE(gige.deviceId, 0);

    WOX_HANDLE gigeHandle = openHandle(gige, WOX_ACCESS_CONTROL);
    // A USB camera is optional: without one the handle stays null and the USB check below is
    // skipped.
    WOX_HANDLE usbHandle = usb.deviceId >= 0 ? openHandle(usb, WOX_ACCESS_CONTROL) : nullptr;
    pass();
    // Both cameras may change in the same pass, so the states are looked up by id and the order of
    // the reports does not matter.
    QMap<qint32, quint32> states;
    for (const FinderReport& report : recorder->of("updateDev"))
        states.insert(report.device().deviceId, report.device().deviceState);
    EXPECT_EQ(states.value(gige.deviceId), quint32(DeviceState::CameraInUse));
    if (usbHandle) {
        // The busy state keeps the kind seen when idle: USB2DisConnect turns into USB2InUse,
        // USBDisConnect into USBInUse.
        const bool usb2 = usb.deviceState == quint32(DeviceState::USB2DisConnect);
        EXPECT_EQ(states.value(usb.deviceId), quint32(usb2 ? DeviceState::USB2InUse : DeviceState::USBInUse));
    }

    // Closing is enough to free the camera; the handle itself lives on until TearDown.
    EXPECT_EQ(WOX_CC_CloseDevice(gigeHandle), WOX_OK);
    pass();
    // Stays false if the pass has no update for this camera, so a missing report fails as well as
    // a wrong state.
    bool freed = false;
    for (const FinderReport& report : recorder->of("updateDev")) {
        if (report.device().deviceId == gige.deviceId)
            freed = report.device().deviceState == quint32(DeviceState::CameraFree);
    }
    EXPECT_TRUE(freed);

    // Opened by another host: the same state.
    ASSERT_EQ(WOXSIM_SetInUseElsewhere(gigeSerial(gige).toUtf8().constData(), true), WOX_OK);
    pass();
    // Just one update: the USB camera, if there is one, is still held open, and its state was
    // reported in an earlier pass.
    ASSERT_EQ(recorder->count("updateDev"), 1);
    EXPECT_EQ(recorder->of("updateDev").first().device().deviceState, quint32(DeviceState::CameraInUse));
}

TEST_F(SimCameraFinderTest, RemovedCameraIsReportedDeletedAndReturnsUnderItsId)
{
    pass();
    const StructDeviceInfo camera = firstReported(TransportGigE);
    ASSERT_GE(camera.deviceId, 0);
    // Taken while the camera is still listed, because the simulator's cable calls pick the camera
    // by serial number.
    const QByteArray serial = gigeSerial(camera).toUtf8();

    ASSERT_EQ(WOXSIM_PullCable(serial.constData()), WOX_OK);
    pass();
    ASSERT_EQ(recorder->count("deleteDev"), 1);
    EXPECT_EQ(recorder->of("deleteDev").first().device().deviceId, camera.deviceId);
    EXPECT_EQ(recorder->count("newDev"), 0);

    pass();  // gone stays gone, and is not reported twice
    EXPECT_EQ(recorder->reports.size(), 1);

    ASSERT_EQ(WOXSIM_PlugCable(serial.constData()), WOX_OK);
    pass();
    ASSERT_EQ(recorder->count("newDev"), 1);
    // The id must outlast the deletion, so that whoever stored it finds the same camera again
    // after it is plugged back in.
    EXPECT_EQ(recorder->of("newDev").first().device().deviceId, camera.deviceId);
}

TEST_F(SimCameraFinderTest, DeletedDeviceIsReportedAgainUnderItsId)
{
    pass();
    const StructDeviceInfo camera = firstReported(TransportGigE);
    ASSERT_GE(camera.deviceId, 0);
    // Makes the finder drop the camera although the SDK still shows it, so the next pass meets it
    // as new. pass() clears the recorder first, so the counts below cover that pass alone.
    finder->deleteDevice(camera.deviceId);
    finder->deleteDevice(987654);  // unknown: nothing happens
    pass();
    ASSERT_EQ(recorder->count("newDev"), 1);
    EXPECT_EQ(recorder->of("newDev").first().device().deviceId, camera.deviceId);
    EXPECT_EQ(recorder->count("deleteDev"), 0);
}

TEST_F(SimCameraFinderTest, EnumerationTypeSelectsTheTransportLayers)
{
    finder->setEnumDeviceType(TransportGigE);
    pass();
    ASSERT_GT(recorder->count("newDev"), 0);
    for (const FinderReport& report : recorder->of("newDev"))
        EXPECT_EQ(report.device().transportLayer, quint32(TransportGigE));
    if (firstReported(TransportGigE).deviceId < 0)
        return;

    // The types are flags that combine. Widening the selection must add the USB cameras only,
    // since the GigE ones are already known, and must not drop those.
    finder->setEnumDeviceType(TransportGigE | TransportUSB3);
    pass();
    // Without a USB camera there is nothing new and the loop checks nothing.
    for (const FinderReport& report : recorder->of("newDev"))
        EXPECT_EQ(report.device().transportLayer, quint32(TransportUSB3));
    EXPECT_EQ(recorder->count("deleteDev"), 0);
}

TEST_F(SimCameraFinderTest, AddRemoteDeviceReturnsTheNewIdAfterItsReport)
{
    // Learn a camera's address from a finder of its own.
    QDevFinder scout;
    FinderRecorder scoutRecorder(scout);
    // Limited to GigE so that the first camera reported has an IP address to ask for. The finder
    // under test has run no pass yet and does not know the camera.
    scout.setEnumDeviceType(TransportGigE);
    scout.Refresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return scoutRecorder.count("end") == 1; }, kPassTimeoutMs));
    ASSERT_GT(scoutRecorder.count("newDev"), 0);
    const StructDeviceInfo seen = scoutRecorder.of("newDev").first().device();

    // Holds only the transport, the address and the adapter's MAC; the finder has to fill in the
    // rest, such as the serial number compared below.
    StructDeviceInfo request;  // what the add-camera dialog builds
    request.transportLayer = TransportGigE;
    request.deviceState = quint32(DeviceState::CameraFree);
    request.cameraInfo.nTLayerType = WOX_GIGE_DEVICE;
    request.cameraInfo.SpecialInfo.stGigEInfo.nCurrentIp = CameraInfoView(seen.cameraInfo).gigeIp();
    request.netInfo.adapterMac = seen.netInfo.adapterMac;

    bool returned = false;
    long reportedId = -1;
    // Sender and context are the same object on this thread, so the lambda runs inside
    // AddRemoteDevice, while returned is still false. A report delivered later would find it true
    // and fail.
    const QMetaObject::Connection watch = QObject::connect(finder.get(), &QDevFinder::SigNewDevice, finder.get(), [&](QVariant data) {
        EXPECT_FALSE(returned) << "the report comes before the id is returned";
        reportedId = data.value<StructDeviceInfo>().deviceId;
    });
    const long id = finder->AddRemoteDevice(request);
    returned = true;
    ASSERT_GE(id, 0);
    EXPECT_EQ(reportedId, id);
    // The request is also an output: the finder writes the id and the camera's data back into it.
    EXPECT_EQ(request.deviceId, id);
    EXPECT_EQ(gigeSerial(request), gigeSerial(seen));

    // Behind another adapter there is no such camera.
    StructDeviceInfo elsewhere = request;
    // The copy already carries the id just given, so it is reset to make this a fresh request that
    // differs in its adapter.
    elsewhere.deviceId = -1;
    elsewhere.netInfo.adapterMac = QStringLiteral("02:00:00:00:00:99");
    EXPECT_LT(finder->AddRemoteDevice(elsewhere), 0);

    // Adding it again gives the same id without a second report.
    reportedId = -1;
    StructDeviceInfo again = request;
    EXPECT_EQ(finder->AddRemoteDevice(again), id);
    // Still the value set before the call, which shows that no report was sent.
    EXPECT_EQ(reportedId, -1);

    // The next pass knows it already: not new, not gone.
    QObject::disconnect(watch);
    pass();
    // Other cameras may well be new in this pass; only the one added by hand must not appear
    // again.
    for (const FinderReport& report : recorder->of("newDev"))
        EXPECT_NE(report.device().deviceId, id);
    EXPECT_EQ(recorder->count("deleteDev"), 0);
}

TEST_F(SimCameraFinderTest, AddRemoteDeviceRefusesWhatItCannotFind)
{
    struct Case {
        const char* what;
        quint32 transport;
        quint32 ip;
        const char* adapterMac;
    };
    // The fourth case repeats the address of the third with another transport. An empty MAC names
    // no adapter. 0xC6336401 has the first part of the address in its highest byte: C6 is 198, 33
    // is 51, 64 is 100, 01 is 1.
    const Case cases[] = {
        {"no address", TransportGigE, 0, ""},
        {"broadcast", TransportGigE, 0xFFFFFFFFu, ""},
        {"nobody there", TransportGigE, 0xC6336401u, ""},  // 198.51.100.1
        {"not GigE", TransportUSB3, 0xC6336401u, ""},
    };
    int reports = 0;
    // Counts reports over all the cases, because a refused request must not announce a device
    // either.
    QObject::connect(finder.get(), &QDevFinder::SigNewDevice, finder.get(), [&] { ++reports; });
    for (const Case& c : cases) {
        StructDeviceInfo request;
        request.transportLayer = c.transport;
        request.cameraInfo.SpecialInfo.stGigEInfo.nCurrentIp = c.ip;
        request.netInfo.adapterMac = QString::fromLatin1(c.adapterMac);
        EXPECT_LT(finder->AddRemoteDevice(request), 0) << c.what;
    }
    EXPECT_EQ(reports, 0);
}

}  // namespace
