/*
 * Exercises the camera SDK's handle calls against simulated cameras: opening and access modes,
 * fetching the GenICam XML, feature access, logging, the register port and concurrent use. Each
 * test picks a camera by model and gets a handle through the fixture, then checks the status codes
 * of the WOX_ calls. The WOXSIM_ calls act from outside the handle, addressing a camera by serial
 * number or the process-wide call list, so a test can change what an already open handle sees.
 * Most feature calls need an open handle, so the tests open first and treat a refused open as
 * fatal where later steps depend on it.
 */
#include "SimFixture.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>

namespace {

// The client's fetch: a 3 MiB buffer first, then one retry with the reported length.
struct Fetch {
    // Holds the result of the last call made, so a successful retry replaces the status of the
    // first attempt.
    int status = 0;
    int calls = 0;
    std::string text;  // up to the first NUL
};

// The first status is not examined: only the reported length decides whether a second call
// follows. That keeps the two outcomes apart which the tests check through the call count, a
// description too large for the buffer and a plain failure.
Fetch fetchLikeTheClient(WOX_HANDLE h)
{
    Fetch f;
    // Starts at the sentinel so that a call which reports no length can be told from one that
    // does.
    unsigned length = WOX_XML_LENGTH_UNSET;
    std::vector<unsigned char> buffer(0x300000, 0);
    f.status = WOX_XML_GetGenICamXML(h, buffer.data(), static_cast<unsigned>(buffer.size()), &length);
    ++f.calls;
    // The sentinel is ruled out first, because otherwise an untouched length could be taken for a
    // huge size and allocated.
    if (length != WOX_XML_LENGTH_UNSET && length >= 0x300000) {
        buffer.assign(length, 0);
        f.status = WOX_XML_GetGenICamXML(h, buffer.data(), length, &length);
        ++f.calls;
    }
    // The search for the NUL is bounded by the buffer size, so a description that fills the buffer
    // without a terminator is not read past its end.
    f.text = std::string(reinterpret_cast<const char*>(buffer.data()), strnlen(reinterpret_cast<const char*>(
                                                                                    buffer.data()),
                                                                                buffer.size()));
    return f;
}

// Asks for the size first, then copies. The extra byte leaves room for a terminator, which the
// resize drops again. Asking for the list also has a side effect: it turns recording back on after
// WOXSIM_StopRecordingCalls.
std::string callList()
{
    const size_t n = WOXSIM_GetCallList(nullptr, 0);
    std::string out(n + 1, '\0');
    WOXSIM_GetCallList(&out[0], out.size());
    out.resize(n);
    return out;
}

}  // namespace

TEST_F(SimTest, accessibilityChecksNeverStandInTheWayOfAnOpen)
{
    // An enumeration pass asks while the user connects: the answer must never cost the open.
    const CameraDeviceInfo d = deviceOfModel("DV-GC2010C");
    WOX_HANDLE h = handleFor(d);
    std::atomic<bool> stop{false};
    std::thread finder([&] {
        while (!stop.load())
            WOX_CC_IsDeviceAccessible(&d, WOX_ACCESS_CONTROL);
    });
    // Refusals are counted instead of asserted inside the loop: a fatal assertion would return
    // while the finder thread is still joinable, and destroying such a thread ends the program.
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        if (WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0) != 0) {
            // A refused open leaves nothing to close, so the round skips CloseDevice.
            ++refused;
            continue;
        }
        WOX_CC_CloseDevice(h);
    }
    // Must come before the join, since the finder loops until it sees the flag.
    stop = true;
    finder.join();
    EXPECT_EQ(refused, 0);
}

TEST_F(SimTest, accessModesDecideWhoMayOpenAndWhatTheyMayDo)
{
    const CameraDeviceInfo d = deviceOfModel("DV-GC2010C");
    // Four handles to one camera, so the access rules are seen between handles and not within one.
    WOX_HANDLE control = handleFor(d), second = handleFor(d), monitor = handleFor(d), exclusive = handleFor(d);
    ASSERT_EQ(WOX_CC_OpenDevice(control, WOX_ACCESS_CONTROL, 0), 0);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(second, WOX_ACCESS_CONTROL, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(exclusive, WOX_ACCESS_EXCLUSIVE, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_FALSE(WOX_CC_IsDeviceAccessible(&d, WOX_ACCESS_CONTROL));
    EXPECT_TRUE(WOX_CC_IsDeviceAccessible(&d, WOX_ACCESS_MONITOR));
    ASSERT_EQ(WOX_CC_OpenDevice(monitor, WOX_ACCESS_MONITOR, 0), 0);

    // A monitor reads but never writes.
    WOX_CC_INTVALUE width{};
    EXPECT_EQ(WOX_CC_GetIntValue(monitor, "Width", &width), 0);
    EXPECT_EQ(unsigned(WOX_CC_SetIntValue(monitor, "Width", 640)), WOX_E_GC_ACCESS);
    EXPECT_EQ(unsigned(WOX_CC_SetCommandValue(monitor, "AcquisitionStart")), WOX_E_GC_ACCESS);
    WOX_XML_AccessMode m;
    ASSERT_EQ(WOX_XML_GetNodeAccessMode(monitor, "Width", &m), 0);
    EXPECT_EQ(m, WOX_AM_RO);
    ASSERT_EQ(WOX_XML_GetNodeAccessMode(control, "Width", &m), 0);
    EXPECT_EQ(m, WOX_AM_RW);
    EXPECT_EQ(unsigned(WOX_CC_StartGrabbing(monitor)), WOX_E_GC_ACCESS) << "no multicast stream to join";

    // After the controller closes, an exclusive open is refused while the monitor stays.
    ASSERT_EQ(WOX_CC_CloseDevice(control), 0);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(exclusive, WOX_ACCESS_EXCLUSIVE, 0)), WOX_E_ACCESS_DENIED);
    ASSERT_EQ(WOX_CC_CloseDevice(monitor), 0);
    // The same handle was refused twice above. A refused open leaves it closed and usable, so it
    // succeeds once the controller and the monitor are both gone.
    ASSERT_EQ(WOX_CC_OpenDevice(exclusive, WOX_ACCESS_EXCLUSIVE, 0), 0);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(monitor, WOX_ACCESS_MONITOR, 0)), WOX_E_ACCESS_DENIED);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(exclusive, WOX_ACCESS_EXCLUSIVE, 0)), WOX_E_CALLORDER) << "already open";
    // Mode 9 is rejected as a parameter even though the exclusive holder would have caused a
    // denial, so the mode is checked before the access rules.
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(second, 9, 0)), WOX_E_PARAMETER);

    // A camera that another host holds.
    const CameraDeviceInfo usb = deviceOfModel("DV-UC2010C");
    ASSERT_EQ(WOXSIM_SetInUseElsewhere(serialOf(usb).c_str(), true), 0);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(handleFor(usb), WOX_ACCESS_CONTROL, 0)), WOX_E_ACCESS_DENIED);
    ASSERT_EQ(WOXSIM_SetInUseElsewhere(serialOf(usb).c_str(), false), 0);
    // Once the other host lets go, the camera can be taken exclusively through the upgrade open.
    WOX_HANDLE upgrade = handleFor(usb);
    EXPECT_EQ(WOX_CC_OpenDeviceForUpgrade(upgrade, WOX_ACCESS_EXCLUSIVE, 0), 0);
}

TEST_F(SimTest, closedHandleRefusesCameraCallsAndCanReopen)
{
    WOX_HANDLE h = handleFor(deviceOfModel("DV-GM1310M"));
    WOX_CC_INTVALUE v{};
    // Before the first open, feature reads and even a close report a call-order error, and there
    // is no port to hand out.
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "Width", &v)), WOX_E_CALLORDER);
    EXPECT_EQ(WOX_CC_GetTlProxy(h), nullptr);
    EXPECT_EQ(unsigned(WOX_CC_CloseDevice(h)), WOX_E_CALLORDER);
    ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);
    EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &v), 0);
    ASSERT_EQ(WOX_CC_CloseDevice(h), 0);
    // Reopening with another mode shows that the handle is not tied to the mode of its first open.
    ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_EXCLUSIVE, 0), 0);
}

TEST_F(SimTest, genicamXmlFetchPaths)
{
    const CameraDeviceInfo d = deviceOfModel("DV-GM1310M");
    const std::string serial = serialOf(d);
    WOX_HANDLE h = handleFor(d);
    ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0);

    Fetch own = fetchLikeTheClient(h);
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.calls, 1);
    EXPECT_NE(own.text.find("<RegisterDescription"), std::string::npos);
    EXPECT_NE(own.text.find("</RegisterDescription>"), std::string::npos);

    // A buffer too small gets the needed length and no bytes.
    unsigned length = WOX_XML_LENGTH_UNSET;
    // The 0xAB fill makes an untouched buffer recognisable, which zeros would not.
    std::vector<unsigned char> small(100, 0xAB);
    EXPECT_EQ(unsigned(WOX_XML_GetGenICamXML(h, small.data(), 100, &length)), WOX_E_BUFOVER);
    // The reported length counts the terminating NUL, hence one more than the text.
    EXPECT_EQ(length, own.text.size() + 1);
    EXPECT_EQ(small[0], 0xAB);

    // A description of 0x300000 bytes or more takes the second fetch.
    std::string big = "<?xml version=\"1.0\"?><!--" + std::string(0x300010, 'x') + "--><RegisterDescription/>";
    ASSERT_EQ(WOXSIM_SetScriptedXml(serial.c_str(), big.data(), big.size(), 0, true), 0);
    Fetch large = fetchLikeTheClient(h);
    EXPECT_EQ(large.status, 0);
    EXPECT_EQ(large.calls, 2);
    EXPECT_EQ(large.text, big);

    // A failure without a length: no second fetch, the failure is returned.
    ASSERT_EQ(WOXSIM_SetScriptedXml(serial.c_str(), nullptr, 0, WOX_E_GC_GENERIC, false), 0);
    Fetch failed = fetchLikeTheClient(h);
    EXPECT_EQ(unsigned(failed.status), WOX_E_GC_GENERIC);
    EXPECT_EQ(failed.calls, 1);

    // Bytes after an embedded NUL are not text.
    const char withNul[] = "<RegisterDescription/>\0tail bytes";
    // sizeof passes 34 bytes: 22 of markup, the embedded NUL, 10 of tail and the literal's own
    // terminator. Only the first 22 come back as text.
    ASSERT_EQ(WOXSIM_SetScriptedXml(serial.c_str(), withNul, sizeof withNul, 0, true), 0);
    Fetch nul = fetchLikeTheClient(h);
    EXPECT_EQ(nul.status, 0);
    EXPECT_EQ(nul.text, "<RegisterDescription/>");

    // Null data with status 0 removes the script, and the camera's own description is served
    // again.
    ASSERT_EQ(WOXSIM_SetScriptedXml(serial.c_str(), nullptr, 0, 0, true), 0);
    EXPECT_EQ(fetchLikeTheClient(h).text, own.text);
}

TEST_F(SimTest, testControlInjectsFailuresChangesFeaturesAndListsCalls)
{
    const CameraDeviceInfo d = deviceOfModel("DV-GC2010C");
    WOX_HANDLE h = handleFor(d);
    // The injected failure waits for the next call of that name, so the open below fails once and
    // the repeat goes through.
    WOXSIM_FailNextCall("WOX_CC_OpenDevice", WOX_E_BUSY);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_BUSY);
    ASSERT_EQ(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0), 0) << "each injected failure is used once";

    ASSERT_EQ(WOXSIM_SetFeature(serialOf(d).c_str(), "ExposureAuto", "Continuous"), 0);
    WOX_CC_ENUMVALUE e{};
    ASSERT_EQ(WOX_CC_GetEnumValue(h, "ExposureAuto", &e), 0);
    EXPECT_EQ(e.nCurValue, 2u);
    ASSERT_EQ(WOXSIM_SetFeature(serialOf(d).c_str(), "DeviceTemperature", "71.5"), 0);
    ASSERT_EQ(WOXSIM_SetFeature(serialOf(d).c_str(), "Gain", "6.5"), 0);
    WOX_CC_FLOATVALUE gain{};
    ASSERT_EQ(WOX_CC_GetFloatValue(h, "Gain", &gain), 0);
    EXPECT_FLOAT_EQ(gain.fCurValue, 6.5f);

    // Drops the calls made so far, so that the exact comparison below sees just the next two.
    WOXSIM_ClearCallList();
    WOX_CC_INTVALUE v{};
    WOX_CC_GetIntValue(h, "Width", &v);
    WOX_CC_SetIntValue(h, "Width", 640);
    EXPECT_EQ(callList(), "WOX_CC_GetIntValue\nWOX_CC_SetIntValue\n");

    // A program that grabs for hours never clears the list: it keeps the newest calls, whole
    // lines of them, in bounded memory.
    const std::string line = "WOX_CC_GetOneFrameTimeout\n";
    // A line is 26 bytes, so this makes 120989 calls, nearly 3 MiB of text. That exceeds the 2 MiB
    // upper bound checked below and forces old lines out.
    const size_t calls = 3 * (size_t(1) << 20) / line.size();
    GrabFrameInfo info{};
    for (size_t i = 0; i < calls; ++i)
        WOX_CC_GetOneFrameTimeout(nullptr, nullptr, 0, &info, 0);
    WOX_CC_GetIntValue(h, "Width", &v);
    const std::string kept = callList();
    EXPECT_GE(kept.size(), size_t(1) << 20);
    EXPECT_LE(kept.size(), size_t(2) << 20);
    EXPECT_EQ(kept.compare(0, line.size(), line), 0) << "the list starts with a whole line";
    const std::string last = "WOX_CC_GetIntValue\n";
    EXPECT_EQ(kept.compare(kept.size() - last.size(), last.size(), last), 0) << "the newest call is kept";

    // A benchmark resets the cameras and then measures the SDK as the programs use it: no list
    // and no injected failure, until a test asks for them again.
    WOXSIM_FailNextCall("WOX_CC_GetIntValue", WOX_E_BUSY);
    WOXSIM_StopRecordingCalls();
    EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &v), 0) << "a failure queued before is dropped";
    // This size query is itself a request for the list, so it finds nothing yet starts recording
    // for the call that follows.
    EXPECT_EQ(WOXSIM_GetCallList(nullptr, 0), 0u) << "nothing was recorded";
    WOX_CC_GetIntValue(h, "Width", &v);
    EXPECT_EQ(callList(), "WOX_CC_GetIntValue\n") << "asking for the list records again";
}

TEST_F(SimTest, sdkLogVersionAndTransportLayerPort)
{
    // The top byte of the version number is the major version.
    EXPECT_EQ(WOX_CC_GetSDKVersion() >> 24, 3u);
    const QString folder = homePath() + "/DORV/SdkLog";
    // The log folder is set before the camera is opened, so the open appears in the log read
    // below.
    ASSERT_EQ(WOX_CC_SetSDKLogPath(folder.toLocal8Bit().constData()), 0);
    EXPECT_EQ(unsigned(WOX_CC_SetSDKLogPath("")), WOX_E_PARAMETER);

    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(dorvtest::sdkLogText(folder).contains("WOX_CC_OpenDevice"));

    // The port reaches the registers behind the node map: DeviceUserID written through it.
    void* port = WOX_CC_GetTlProxy(h);
    ASSERT_NE(port, nullptr);
    WOX_CC_STRINGVALUE before{};
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceUserID", &before), 0);
    std::vector<unsigned char> xmlBuffer(0x300000);
    unsigned length = 0;
    ASSERT_EQ(WOX_XML_GetGenICamXML(h, xmlBuffer.data(), 0x300000, &length), 0);
    const std::string xml(reinterpret_cast<const char*>(xmlBuffer.data()));
    const size_t node = xml.find("<StringReg Name=\"DeviceUserID\"");
    ASSERT_NE(node, std::string::npos);
    // The 9 skips the tag "<Address>" itself, and the text up to the next '<' is parsed as
    // hexadecimal.
    const size_t at = xml.find("<Address>", node) + 9;
    const int64_t address = std::stoll(xml.substr(at, xml.find('<', at) - at), nullptr, 16);
    // All 16 bytes are written, 7 characters and 9 zeros, so no tail of a longer earlier name
    // survives in them.
    const char name[16] = "ViaPort";
    ASSERT_EQ(WOX_CC_PortWrite(port, address, name, sizeof name), 0);
    WOX_CC_STRINGVALUE after{};
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceUserID", &after), 0);
    EXPECT_STREQ(after.chCurValue, "ViaPort");
    char back[16] = {};
    ASSERT_EQ(WOX_CC_PortRead(port, address, back, sizeof back), 0);
    EXPECT_STREQ(back, "ViaPort");
    EXPECT_EQ(unsigned(WOX_CC_PortRead(port, 0x7FFFFFFF, back, sizeof back)), WOX_E_INVALID_ADDRESS);
}

// Eight threads read and write features of one handle; under ThreadSanitizer this
// shows that the SDK serialises the handle's calls.
TEST_F(SimTest, eightThreadsShareOneHandle)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    // A fixed amount of work per thread (every call below 16 times), started together so
    // that the threads overlap however slow the machine is.
    constexpr unsigned kRounds = 96;
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop changes it while threads start.
        // The rest is shared by reference and outlives the threads, which are joined before the
        // test returns.
        threads.emplace_back([&, t] {
            ++ready;
            // The 8 must match the number of threads started, or this wait would not end.
            while (ready.load() < 8)
                std::this_thread::yield();
            for (unsigned n = 1; n <= kRounds; ++n) {
                WOX_CC_INTVALUE iv{};
                WOX_CC_FLOATVALUE fv{};
                WOX_CC_ENUMVALUE ev{};
                bool bv = false;
                // Adding the thread number staggers the cases: in round 1 thread 0 sets the
                // exposure while thread 1 reads the pixel format, so reads and writes meet on the
                // handle.
                switch ((t + n) % 6) {
                case 0:
                    failures += WOX_CC_GetIntValue(h, "PayloadSize", &iv) != 0;
                    break;
                case 1:
                    failures += WOX_CC_SetFloatValue(h, "ExposureTime", 1000.0f + float(n % 100)) != 0;
                    break;
                case 2:
                    failures += WOX_CC_GetEnumValue(h, "PixelFormat", &ev) != 0;
                    break;
                case 3:
                    failures += WOX_CC_SetBoolValue(h, "GammaEnable", n % 2 == 0) != 0;
                    break;
                case 4:
                    failures += WOX_CC_GetFloatValue(h, "ResultingFrameRate", &fv) != 0;
                    break;
                default:
                    failures += WOX_CC_GetBoolValue(h, "HDREnable", &bv) != 0;
                    failures += WOX_CC_SetIntValue(h, "Brightness", n % 200) != 0;
                    break;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}
