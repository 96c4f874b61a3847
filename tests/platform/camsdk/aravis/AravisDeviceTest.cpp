// Real cameras through the SDK: discovery, the choice of backends, access modes, the
// camera's features with their checks, register access and feature files, on Aravis's
// fake GigE Vision camera; the camera's adapter pulled out of the computer.
#include "AravisFixture.h"
#include "CameraBehindAdapter.h"

#include "WOXSim.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Adds nothing to AravisTest; the name of its own puts these tests into a separate suite, so that
// a filter such as AravisDeviceTest.* picks just them.
class AravisDeviceTest : public AravisTest
{
};

// Register of the fake camera that holds TestBoolean (321 on, 123 off), big-endian.
constexpr int64_t kTestRegister = 0x1F0;

}  // namespace

TEST_F(AravisDeviceTest, DiscoveryListsTheFakeCameraOnTheLoopbackAdapter)
{
    // An ASSERT rather than an EXPECT: m_fakeInfo is read right below, and without a running
    // camera each later check would only repeat the same failure.
    ASSERT_TRUE(startFakeCamera());
    const CameraDeviceInfo& d = m_fakeInfo;
    const WOX_GIGE_DEVICE_INFO& g = d.SpecialInfo.stGigEInfo;
    EXPECT_EQ(d.nTLayerType, unsigned(WOX_GIGE_DEVICE));
    EXPECT_STREQ(g.chManufacturerName, "Aravis");
    EXPECT_STREQ(g.chModelName, "Fake");
    EXPECT_STREQ(g.chSerialNumber, "GV01");
    // The version's text is left open and only has to be non-empty. strnlen stops at the end of
    // the array, so a field without a terminating zero is not read past.
    EXPECT_GT(strnlen(g.chDeviceVersion, sizeof g.chDeviceVersion), 0u);
    // Addresses are compared as plain numbers with the first part in the highest byte: 127 is 0x7F
    // at the top and 1 is at the bottom, which gives 0x7F000001. The mask further down reads the
    // same way, 0xFF000000 covering the first part alone.
    EXPECT_EQ(g.nCurrentIp, 0x7F000001u);
    EXPECT_EQ(g.nNetExport, 0x7F000001u) << "seen on the loopback adapter";

    // The adapter it was seen on is listed, with what a user needs of it.
    WOX_CC_INTERFACE_INFO_LIST adapters;
    ASSERT_EQ(WOX_CC_EnumInterfaces(&adapters), 0);
    ASSERT_EQ(adapters.nInterfaceNum, 1u);
    EXPECT_STREQ(adapters.stInterfaceInfo[0].chName, "lo");
    EXPECT_EQ(adapters.stInterfaceInfo[0].nIp, 0x7F000001u);
    EXPECT_EQ(adapters.stInterfaceInfo[0].nSubNetMask, 0xFF000000u);
    // Only a lower bound, since the loopback's MTU is a setting of the host and not of the SDK.
    EXPECT_GE(adapters.stInterfaceInfo[0].nMtu, 1500u);

    EXPECT_TRUE(WOX_CC_IsDeviceAccessible(&d, WOX_ACCESS_CONTROL));
    EXPECT_TRUE(WOX_CC_IsDeviceAccessible(&d, WOX_ACCESS_MONITOR));

    // Gone from the list once it no longer answers; its adapter stays, as a host's adapter
    // does when a camera is pulled from it (the device tree would otherwise close a camera
    // still open there as a removed adapter's, before its loss is told).
    stopFakeCamera();
    // A fresh structure, so that the search cannot seem to succeed on what discovery filled in
    // earlier.
    CameraDeviceInfo again;
    EXPECT_FALSE(findCamera("GV01", again));
    ASSERT_EQ(WOX_CC_EnumInterfaces(&adapters), 0);
    ASSERT_EQ(adapters.nInterfaceNum, 1u);
    EXPECT_STREQ(adapters.stInterfaceInfo[0].chName, "lo");
}

TEST_F(AravisDeviceTest, TheBackendsInUseFollowTheEnvironment)
{
    ASSERT_TRUE(startFakeCamera());
    // A camera list with a count of zero: naming it in DORV_SIM_CAMERAS empties the simulated side
    // without switching its backend off, so the rows that use it show the real camera alone.
    const QString noSimulated = tempPath(QStringLiteral("NoSimulated.ini"));
    QFile file(noSimulated);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Cameras]\nCount=0\n");
    file.close();

    struct Case {
        const char* backends;  // null: unset
        bool hideSimulated;
        size_t simulated;
        bool real;
    };
    // Each row gives the variable's value, whether the simulated cameras are hidden, and what must
    // then be listed. An unset variable gives both kinds, and the row " Aravis , SIM " shows that
    // case and blanks around a name do not matter. The "nonsense" row shows that an unknown name
    // still leaves the real camera listed; as it hides the simulated ones, its count of 0 does not
    // tell whether their backend is on.
    const Case cases[] = {
        {"sim", false, 3, false},         {"aravis", false, 0, true},  {"sim,aravis", false, 3, true},
        {nullptr, false, 3, true},        {" Aravis , SIM ", false, 3, true},
        {"sim,aravis", true, 0, true},    {"nonsense", true, 0, true},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; the null of the unset row is replaced by text
        // because it cannot be printed as a string.
        SCOPED_TRACE(c.backends ? c.backends : "(unset)");
        if (c.backends)
            qputenv("DORV_CAMERA_BACKENDS", c.backends);
        else
            qunsetenv("DORV_CAMERA_BACKENDS");
        if (c.hideSimulated)
            qputenv("DORV_SIM_CAMERAS", noSimulated.toLocal8Bit());
        else
            qunsetenv("DORV_SIM_CAMERAS");
        // The reset follows the changes to the environment and comes before the enumeration, so
        // that no row is judged by the state the previous one left.
        WOXSIM_Reset();
        size_t simulated = 0;
        bool real = false;
        // GV01 is the fake camera's serial number; whatever else is listed counts as simulated. A
        // row expecting 3 therefore fails on a missing camera and on a surplus one alike.
        for (const CameraDeviceInfo& d : devices(WOX_GIGE_DEVICE | WOX_USB_DEVICE)) {
            if (serialOf(d) == "GV01")
                real = true;
            else
                ++simulated;
        }
        EXPECT_EQ(simulated, c.simulated);
        EXPECT_EQ(real, c.real);
    }
    // The last rows left the variable naming this test's temporary file. It is cleared before the
    // final reset, so that the simulated cameras do not go on depending on that file.
    qunsetenv("DORV_SIM_CAMERAS");
    WOXSIM_Reset();
}

TEST_F(AravisDeviceTest, ControlAndMonitorHandlesWorkSideBySide)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE control = openCamera(m_fakeInfo, WOX_ACCESS_CONTROL);
    ASSERT_NE(control, nullptr);
    WOX_HANDLE monitor = openCamera(m_fakeInfo, WOX_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);

    // A second controller is refused; the camera reports itself in use for control.
    WOX_HANDLE second = handleFor(m_fakeInfo);
    // Only the open is refused: the handle itself stays valid and is opened for control further
    // down, once the first controller has closed.
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(second, WOX_ACCESS_CONTROL, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_FALSE(WOX_CC_IsDeviceAccessible(&m_fakeInfo, WOX_ACCESS_CONTROL));
    EXPECT_TRUE(WOX_CC_IsDeviceAccessible(&m_fakeInfo, WOX_ACCESS_MONITOR));

    // Both read; only the controller writes.
    ASSERT_EQ(WOX_CC_SetIntValueEx(control, "Width", 320), 0);
    WOX_CC_INTVALUE_EX width{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(monitor, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 320);
    EXPECT_EQ(unsigned(WOX_CC_SetIntValueEx(monitor, "Width", 256)), WOX_E_GC_ACCESS);
    // Starts at a value neither check expects, so a call that succeeds without filling it in would
    // be noticed. The same node then gives two answers, because the access mode depends on the
    // handle's own access as well as on the feature.
    WOX_XML_AccessMode mode = WOX_AM_NI;
    ASSERT_EQ(WOX_XML_GetNodeAccessMode(monitor, "Width", &mode), 0);
    EXPECT_EQ(mode, WOX_AM_RO);
    ASSERT_EQ(WOX_XML_GetNodeAccessMode(control, "Width", &mode), 0);
    EXPECT_EQ(mode, WOX_AM_RW);

    // The controller leaves: the monitor stays open and reads on, and control is free again.
    ASSERT_EQ(WOX_CC_CloseDevice(control), 0);
    ASSERT_EQ(WOX_CC_GetIntValueEx(monitor, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 320);
    EXPECT_EQ(WOX_CC_OpenDevice(second, WOX_ACCESS_CONTROL, 0), 0);
    // A value other than the 320 read before: the monitor must fetch 512 from the camera, and one
    // that merely repeated its last reading would fail here.
    ASSERT_EQ(WOX_CC_SetIntValueEx(second, "Width", 512), 0);
    ASSERT_EQ(WOX_CC_GetIntValueEx(monitor, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 512);
    // Both handles are closed before exclusive access is asked for, since the camera has to be
    // free of them. The monitor handle is closed but kept, and serves again below for the open
    // that must be refused.
    ASSERT_EQ(WOX_CC_CloseDevice(second), 0);
    ASSERT_EQ(WOX_CC_CloseDevice(monitor), 0);

    // Exclusive access keeps monitors out too.
    WOX_HANDLE exclusive = openCamera(m_fakeInfo, WOX_ACCESS_EXCLUSIVE);
    ASSERT_NE(exclusive, nullptr);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(monitor, WOX_ACCESS_MONITOR, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_FALSE(WOX_CC_IsDeviceAccessible(&m_fakeInfo, WOX_ACCESS_MONITOR));
}

TEST_F(AravisDeviceTest, TypedFeaturesGiveTheChecksOfTheSimulatedCameras)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);

    WOX_CC_INTVALUE_EX width{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "Width", &width), 0);
    // The limits the table below relies on: 640 lies within 1 to 2048, and 4096 lies above it.
    EXPECT_EQ(width.nMin, 1);
    EXPECT_EQ(width.nMax, 2048);
    EXPECT_EQ(width.nInc, 1);
    WOX_CC_ENUMVALUE formats{};
    ASSERT_EQ(WOX_CC_GetEnumValue(h, "PixelFormat", &formats), 0);
    EXPECT_EQ(formats.nSupportedNum, 7u);

    // The calls return int while the error codes are compared as unsigned, hence the type of the
    // expected value and the cast in the loop.
    struct Case {
        const char* what;
        std::function<int()> call;
        unsigned expected;
    };
    // The rows run in order on one open camera, and the checks after the loop depend on that.
    // Width is set to 640 before the row that tries 4096, and PixelFormat to Mono16 before the
    // rows with an unknown name and an unknown number, so a refused value that got through would
    // show up at the end.
    const Case cases[] = {
        {"in range", [&] { return WOX_CC_SetIntValueEx(h, "Width", 640); }, WOX_OK},
        {"above the maximum", [&] { return WOX_CC_SetIntValueEx(h, "Width", 4096); }, WOX_E_GC_RANGE},
        {"below the minimum", [&] { return WOX_CC_SetIntValueEx(h, "GainRaw", -1); }, WOX_E_GC_RANGE},
        {"read-only", [&] { return WOX_CC_SetIntValueEx(h, "SensorWidth", 100); }, WOX_E_GC_ACCESS},
        {"unknown feature", [&] { return WOX_CC_SetIntValueEx(h, "NoSuchFeature", 1); }, WOX_E_GC_ARGUMENT},
        {"another type", [&] { return WOX_CC_SetFloatValue(h, "Width", 1.0f); }, WOX_E_GC_PROPERTY},
        {"enumeration entry", [&] { return WOX_CC_SetEnumValueByString(h, "PixelFormat", "Mono16"); }, WOX_OK},
        {"no such entry", [&] { return WOX_CC_SetEnumValueByString(h, "PixelFormat", "Mono99"); }, WOX_E_GC_RANGE},
        {"no such value", [&] { return WOX_CC_SetEnumValue(h, "PixelFormat", 7); }, WOX_E_GC_RANGE},
        {"boolean", [&] { return WOX_CC_SetBoolValue(h, "TestBoolean", true); }, WOX_OK},
        {"command", [&] { return WOX_CC_SetCommandValue(h, "AcquisitionStop"); }, WOX_OK},
        {"command as integer", [&] { return WOX_CC_SetIntValueEx(h, "AcquisitionStop", 1); }, WOX_E_GC_PROPERTY},
    };
    // EXPECT lets the remaining rows run after a failure, and the row's text tells which one it
    // was.
    for (const Case& c : cases)
        EXPECT_EQ(unsigned(c.call()), c.expected) << c.what;

    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 640) << "refused values left the feature alone";
    ASSERT_EQ(WOX_CC_GetEnumValue(h, "PixelFormat", &formats), 0);
    // Set by name in the table and read back as a number, so this also checks that the two forms
    // of the entry belong together.
    EXPECT_EQ(formats.nCurValue, 0x01100007u) << "Mono16";
    bool on = false;
    ASSERT_EQ(WOX_CC_GetBoolValue(h, "TestBoolean", &on), 0);
    EXPECT_TRUE(on);
    WOX_CC_STRINGVALUE vendor{};
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceVendorName", &vendor), 0);
    EXPECT_STREQ(vendor.chCurValue, "Aravis");
    EXPECT_EQ(vendor.nMaxLength, 32);
    // Refused for access and not for type: the feature is a string, as the read above shows, but
    // it cannot be written.
    EXPECT_EQ(unsigned(WOX_CC_SetStringValue(h, "DeviceVendorName", "Other")), WOX_E_GC_ACCESS);
}

TEST_F(AravisDeviceTest, PortAccessReachesTheCameraRegisters)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    // The port functions take this proxy in place of the camera handle, and each handle gives its
    // own; the monitor below therefore asks for another.
    void* port = WOX_CC_GetTlProxy(h);
    ASSERT_NE(port, nullptr);

    // One byte more than is read: the last one stays zero and ends the string even if the camera
    // fills all 32.
    char vendor[33] = {};
    ASSERT_EQ(WOX_CC_PortRead(port, 0x48, vendor, 32), 0);
    EXPECT_STREQ(vendor, "Aravis");

    // The boolean feature sees a value written to its register, and the other way round.
    const unsigned char on[4] = {0, 0, 0x01, 0x41};  // 321, big-endian
    // The feature has not been touched through its own name yet, so the true read next can only
    // come from the register.
    ASSERT_EQ(WOX_CC_PortWrite(port, kTestRegister, on, 4), 0);
    bool value = false;
    ASSERT_EQ(WOX_CC_GetBoolValue(h, "TestBoolean", &value), 0);
    EXPECT_TRUE(value);
    ASSERT_EQ(WOX_CC_SetBoolValue(h, "TestBoolean", false), 0);
    unsigned char back[4] = {};
    ASSERT_EQ(WOX_CC_PortRead(port, kTestRegister, back, 4), 0);
    // Puts the two low bytes of the big-endian register together: 123 is 0x7B, so back[2] is 0,
    // back[3] is 0x7B, and (0 << 8) | 0x7B is 123.
    EXPECT_EQ((back[2] << 8) | back[3], 123);

    // A monitor reads registers but writes none.
    WOX_HANDLE monitor = openCamera(m_fakeInfo, WOX_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    void* monitorPort = WOX_CC_GetTlProxy(monitor);
    ASSERT_EQ(WOX_CC_PortRead(monitorPort, kTestRegister, back, 4), 0);
    EXPECT_EQ(unsigned(WOX_CC_PortWrite(monitorPort, kTestRegister, on, 4)), WOX_E_GC_ACCESS);
}

TEST_F(AravisDeviceTest, FeatureFilesRoundTripAndRefuseAnotherModel)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", 320), 0);
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "BinningHorizontal", 2), 0);
    const QString path = tempPath(QStringLiteral("fake.dfs"));
    ASSERT_EQ(WOX_CC_FeatureSave(h, path.toLocal8Bit().constData()), 0);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    // Guards the two indexed lines below. The header and the model have fixed places at the top,
    // while the features are looked for anywhere, so their order in the file is free.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("# DORV camera features"));
    EXPECT_EQ(lines[1], QByteArray("Model=Fake"));
    EXPECT_TRUE(lines.contains("Width=320"));
    EXPECT_TRUE(lines.contains("BinningHorizontal=2"));

    // Both features are moved away from the saved values, 320 to 512 and 2 to 1; otherwise the
    // checks after the load would pass even if it did nothing.
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", 512), 0);
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "BinningHorizontal", 1), 0);
    ASSERT_EQ(WOX_CC_FeatureLoad(h, path.toLocal8Bit().constData()), 0);
    WOX_CC_INTVALUE_EX value{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "Width", &value), 0);
    EXPECT_EQ(value.nCurValue, 320);
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "BinningHorizontal", &value), 0);
    EXPECT_EQ(value.nCurValue, 2);

    const QString other = tempPath(QStringLiteral("other.dfs"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header is the right one and a Width of 64 would be within range, so the model is what
    // gets the file refused. Width still being 320 afterwards shows that nothing of the file was
    // applied.
    file.write("# DORV camera features\nModel=DV-GC2010C\nWidth=64\n");
    file.close();
    EXPECT_EQ(unsigned(WOX_CC_FeatureLoad(h, other.toLocal8Bit().constData())), WOX_E_VERSION);
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "Width", &value), 0);
    EXPECT_EQ(value.nCurValue, 320);
}

TEST_F(AravisDeviceTest, WhatARealCameraCannotDoIsRefusedAsNotSupported)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    const QString logFolder = tempPath(QStringLiteral("sdklog"));
    // Set before the refused calls, because their reasons are looked for in this folder at the
    // end.
    ASSERT_EQ(WOX_CC_SetSDKLogPath(logFolder.toLocal8Bit().constData()), 0);

    WOX_BOARD_DEVICE_TYPE board{};
    unsigned percent = 0;
    unsigned char debug[128] = {};
    const QString image = tempPath(QStringLiteral("firmware.bin"));
    struct Case {
        const char* what;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"firmware upgrade", [&] { return WOX_CC_LocalUpgrade(h, image.toLocal8Bit().constData()); }},
        {"upgrade progress", [&] { return WOX_CC_GetUpgradeProcess(h, &percent); }},
        {"board type", [&] { return WOX_CC_GetBoardDeviceType(h, &board); }},
        {"device events", [&] {
             // A callback that does nothing, but not a null one: null means unregistering, which
             // succeeds, as checked after the loop.
             return WOX_CC_RegisterAllEventCallBack(h, [](WOX_EVENT_OUT_INFO*, void*) {}, nullptr);
         }},
        {"file access without its features", [&] {
             WOX_CC_FILE_ACCESS request{};
             // Both names are filled in, so that the refusal is not one for an incomplete request.
             request.pUserFileName = "/tmp/unused";
             request.pDevFileName = "UserSet1";
             return WOX_CC_FileAccessRead(h, &request);
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unsigned(c.call()), WOX_E_SUPPORT) << c.what;
    // Unlike the board type call in the table, reading the debug information by type is answered
    // with success.
    EXPECT_EQ(WOX_CC_ReadDebugInfo(h, WOX_DEBUG_INFO_BOARD_TYPE, debug, sizeof debug), 0);
    EXPECT_EQ(WOX_CC_RegisterAllEventCallBack(h, nullptr, nullptr), 0) << "unregistering needs nothing";

    // The reasons are in the SDK's log, in words.
    QDir folder(logFolder);
    // Part of the log's name varies, hence the pattern. Exactly one match is required before
    // front() is used, which also shows that all the calls wrote to the same log.
    const QStringList logs = folder.entryList(QStringList{QStringLiteral("WOXCameraControl_*.log")});
    ASSERT_EQ(logs.size(), 1);
    QFile log(folder.filePath(logs.front()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("firmware upgrade (use the camera maker's own tool) is not supported through Aravis"));
    EXPECT_TRUE(text.contains("delivering device events is not supported"));
}

// The adapter a streaming camera is reached through is pulled out of the computer: the camera
// is lost as soon as a check of it goes unanswered, named so in the SDK's log, not after the
// silence a lost camera is judged by; its stop and close then succeed.
TEST_F(AravisDeviceTest, ACameraWhoseAdapterIsPulledOutIsLostForItAndStopsAndCloses)
{
    dorvtest::CameraBehindAdapter network;
    // An empty string means success and any other text is the reason for the failure;
    // pullAdapterOut() below is judged the same way.
    const QString why = network.start(QStringLiteral("GV03"));
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    CameraDeviceInfo info{};
    ASSERT_TRUE(waitForCamera("GV03", info));
    WOX_HANDLE h = openCamera(info);
    ASSERT_NE(h, nullptr);
    // Static, because a lambda passed as a plain function pointer cannot capture; atomic, because
    // the callback may run on another thread than the waiting test.
    static std::atomic<int> losses;
    // A static outlives the test, so the count is cleared for a repeated run in the same process.
    losses = 0;
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(
                  h, [](unsigned int type, void*) { losses += type == WOX_EXCEPTION_DEV_DISCONNECT; }, nullptr),
              0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(16 * 1024 * 1024);
    GrabFrameInfo frame{};
    // A frame has to arrive before the adapter is pulled, which proves that the camera was really
    // streaming through it. The 16 MiB buffer leaves ample room, and the timeout is scaled for
    // slow machines.
    ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 10000u * dorvtest::waitScale()), 0);

    ASSERT_TRUE(network.pullAdapterOut().isEmpty());
    ASSERT_TRUE(dorvtest::waitUntil([&] { return losses > 0; }, 30000)) << "the camera is not lost";
    // Read only after the loss has been reported, so that its reason can be expected in the log.
    const QByteArray log = sdkLogText();
    EXPECT_TRUE(log.contains(QByteArray("stopped answering: lost (the adapter ") +
                             dorvtest::CameraBehindAdapter::kAdapter + " it was reached through is gone)"))
        << log.constData();
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
    EXPECT_EQ(WOX_CC_CloseDevice(h), 0);
    // Checked after stop and close, because the wait above is content with one or more: a second
    // report, made by either of them or in the meantime, would fail here. Only disconnects are
    // counted, as the callback adds 1 for that type and 0 for others.
    EXPECT_EQ(losses, 1);
}
