// A GigE camera of the tests' own behind an adapter of the test program's own (a veth pair,
// the camera in a network namespace of its own), when the link goes bad while a call is on
// its way: the adapter pulled out or taken down while the camera holds an answer back.
#include "AravisFixture.h"
#include "CameraBehindAdapter.h"
#include "GvcpTestCamera.h"
#include "StreamingDescription.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Aravis's whole wait for an answer: five tries of half a second.
constexpr auto kControlTimeOut = std::chrono::milliseconds(2500);
constexpr uint32_t kWidthRegister = 0x20100;

std::atomic<int> g_losses{0};

void countLoss(unsigned int type, void*)
{
    g_losses += type == WOX_EXCEPTION_DEV_DISCONNECT;
}

long long msBetween(Clock::time_point from, Clock::time_point to)
{
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

class AravisLinkFaultTest : public AravisTest
{
protected:
    void SetUp() override
    {
        AravisTest::SetUp();
        if (IsSkipped())
            return;
        const QString why = m_network.startNetwork();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        GvcpIdentity identity;
        identity.ip = 0x0AD50702;  // 10.213.7.2, behind the adapter
        identity.mask = 0xFFFFFF00;
        ASSERT_TRUE(m_network.inCameraNetwork([&] { m_camera = std::make_unique<GvcpTestCamera>(identity); }));
        ASSERT_TRUE(m_camera && m_camera->running()) << "the GVCP port is taken";
        ASSERT_TRUE(waitForCamera("TST0001", m_info));
    }

    void TearDown() override
    {
        AravisTest::TearDown();
        m_camera.reset();
        m_network.stop();
    }

    // Packets of calls the hung camera left unanswered: those of the controller's socket
    // (Aravis's device: a call, the heartbeat a call sends first, Aravis's own read of the
    // control privilege, each of which a call waits for), and a monitor's reads.
    size_t unansweredOfCalls() const
    {
        const uint16_t controller = controllerPort();
        size_t n = 0;
        for (uint16_t command : {uint16_t(0x0080), uint16_t(0x0082), uint16_t(0x0084), uint16_t(0x0086)}) {
            for (const GvcpTestCamera::Received& r : m_camera->unanswered(command))
                n += r.fromPort == controller || !GvcpTestCamera::isCheck(r);
        }
        return n;
    }

    // The port of Aravis's device's socket, which asked the camera for control; 0: none did.
    uint16_t controllerPort() const
    {
        uint16_t controller = 0;
        for (const GvcpTestCamera::Received& r : m_camera->received(0x0082)) {
            if (r.bytes.mid(8, 4) == QByteArray("\x00\x00\x0A\x00", 4))
                controller = r.fromPort;
        }
        return controller;
    }

    // Runs `call` on a thread of its own, and waits until it is on its way: the camera has been
    // sent a packet of a call since it began. False when it never was.
    bool startCallOnItsWay(std::thread& thread, const std::function<void()>& call)
    {
        std::atomic<bool> entered{false};
        std::atomic<size_t> before{0};
        thread = std::thread([this, call, &entered, &before] {
            before = unansweredOfCalls();
            entered = true;
            call();
        });
        return dorvtest::waitUntil([&] { return entered && unansweredOfCalls() > before; }, 20000);
    }

    // The device of the lost session is let go, away from any caller, once its release to the
    // camera has had its answer or time-out (before the program may end).
    ::testing::AssertionResult lostDeviceLetGo() const
    {
        if (dorvtest::waitUntil([&] { return sdkLogText().contains("the device of its earlier session is let go"); },
                                20000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the lost session's device is never let go";
    }

    dorvtest::CameraBehindAdapter m_network;
    std::unique_ptr<GvcpTestCamera> m_camera;
    CameraDeviceInfo m_info{};
};

}  // namespace

// The camera holds its answer back (it hangs, or its answers are lost) and the adapter goes
// while a feature read waits for it. The camera is lost at once, and the read ends with an
// error as soon as the adapter is known gone, not when Aravis's tries for it are over: the
// window of the client that asked would stay frozen meanwhile, with the camera already shown
// lost. Later calls fail at once; the close succeeds at once.
TEST_F(AravisLinkFaultTest, ACallOnItsWayWhenTheAdapterGoesEndsAtOnceAndLaterCallsFailAtOnce)
{
    struct Case {
        const char* what;
        std::function<QString(dorvtest::CameraBehindAdapter&)> fault;
        unsigned access;
    };
    const auto pull = [](dorvtest::CameraBehindAdapter& n) { return n.pullAdapterOut(); };
    // Its address stays, and what is sent to the camera goes out through the office network.
    const auto takeDown = [](dorvtest::CameraBehindAdapter& n) { return n.takeAdapterDown(); };
    const Case cases[] = {
        {"the adapter pulled out", pull, WOX_ACCESS_CONTROL},
        {"the adapter taken down", takeDown, WOX_ACCESS_CONTROL},
        // A monitor reads over a socket of its own, and asks for no control.
        {"the adapter taken down under a monitor", takeDown, WOX_ACCESS_MONITOR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) {
            // A new network and camera for each case.
            TearDown();
            SetUp();
        }
        WOX_HANDLE h = openCamera(m_info, c.access);
        ASSERT_NE(h, nullptr);
        g_losses = 0;
        ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(h, countLoss, nullptr), 0);
        WOX_CC_INTVALUE width{};
        ASSERT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);

        m_camera->hang();
        std::atomic<int> status{-1};
        std::atomic<Clock::rep> returnedAt{0};
        std::thread reader;
        // The read is on its way to the camera, which keeps the answer.
        const bool asked = startCallOnItsWay(reader, [&] {
            WOX_CC_INTVALUE read{};
            status = WOX_CC_GetIntValue(h, "Width", &read);
            returnedAt = Clock::now().time_since_epoch().count();
        });
        const Clock::time_point faultAt = Clock::now();
        const QString why = c.fault(m_network);
        const bool returned = returnsWithin([&] { reader.join(); }, 30000);
        ASSERT_TRUE(asked) << "the read never went to the camera";
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        ASSERT_TRUE(returned);
        const Clock::time_point readEnded{Clock::duration(returnedAt.load())};
        std::printf("%s: the read on its way ended %lld ms after it\n", c.what, msBetween(faultAt, readEnded));
        EXPECT_TRUE(unsigned(status) == WOX_E_GC_TIMEOUT || unsigned(status) == WOX_E_PRECONDITION)
            << std::hex << status;
        // The camera already held the read when the adapter went: had the read waited out
        // Aravis's tries, it would end nearly the whole time-out after the fault. The rest of
        // the time-out is left for a loaded machine to get to the read's thread.
        EXPECT_LT(readEnded - faultAt, kControlTimeOut * 4 / 5) << "the read waited out Aravis's tries\n"
                                                                << sdkLogText().toStdString();

        ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0; }, 20000)) << sdkLogText().toStdString();
        EXPECT_TRUE(sdkLogText().contains("it was reached through is gone")) << sdkLogText().toStdString();
        // Every later call, as a client retries, and the end of the session, at once.
        const struct {
            const char* what;
            std::function<int()> call;
            unsigned expected;
        } later[] = {
            {"read", [&] { return WOX_CC_GetIntValue(h, "Width", &width); }, WOX_E_PRECONDITION},
            {"write", [&] { return WOX_CC_SetIntValue(h, "Width", 320); },
             c.access == WOX_ACCESS_MONITOR ? WOX_E_GC_ACCESS : WOX_E_PRECONDITION},
            {"read again", [&] { return WOX_CC_GetIntValue(h, "Width", &width); }, WOX_E_PRECONDITION},
            {"close", [&] { return WOX_CC_CloseDevice(h); }, WOX_OK},
        };
        for (const auto& call : later) {
            const Clock::time_point began = Clock::now();
            EXPECT_EQ(unsigned(call.call()), call.expected) << call.what;
            EXPECT_LT(Clock::now() - began, kControlTimeOut / 2) << call.what;
        }
        EXPECT_EQ(g_losses, 1);
        EXPECT_NE(m_camera->registerValue(kWidthRegister), 320u);
        if (c.access != WOX_ACCESS_MONITOR) {
            EXPECT_TRUE(lostDeviceLetGo());
        }
    }
}

// The camera falls silent behind an adapter that stays (its power cut, its cable pulled at its
// end) while a read waits for it and a second call of the client (a poller beside the window)
// waits behind that read. Nothing tells the camera lost before the read's own time-out: that
// one wait it costs, and the waiting call none on top; once the camera is lost nothing waits
// and nothing more goes to it.
TEST_F(AravisLinkFaultTest, ACameraFallingSilentBehindItsAdapterCostsOneTimeOutAndNothingWaitsOnceLost)
{
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    g_losses = 0;
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(h, countLoss, nullptr), 0);

    m_camera->hang();
    const Clock::time_point hungAt = Clock::now();
    std::atomic<int> readStatus{-1}, writeStatus{-1};
    std::atomic<Clock::rep> readEnd{0}, writeEnd{0};
    std::thread reader;
    const bool asked = startCallOnItsWay(reader, [&] {
        WOX_CC_INTVALUE width{};
        readStatus = WOX_CC_GetIntValue(h, "Width", &width);
        readEnd = Clock::now().time_since_epoch().count();
    });
    std::thread writer([&] {
        writeStatus = WOX_CC_SetIntValue(h, "Width", 320);
        writeEnd = Clock::now().time_since_epoch().count();
    });
    const bool returned = returnsWithin(
        [&] {
            reader.join();
            writer.join();
        },
        30000);
    ASSERT_TRUE(asked) << "the read never went to the camera";
    ASSERT_TRUE(returned);
    const size_t sent = m_camera->unansweredCalls();
    const Clock::time_point readEnded{Clock::duration(readEnd.load())};
    const Clock::time_point writeEnded{Clock::duration(writeEnd.load())};
    std::printf("the read ended %lld ms after the camera fell silent, the call behind it %lld ms after the read\n",
                msBetween(hungAt, readEnded), msBetween(readEnded, writeEnded));
    EXPECT_EQ(unsigned(readStatus), WOX_E_GC_TIMEOUT);
    EXPECT_TRUE(unsigned(writeStatus) == WOX_E_GC_TIMEOUT || unsigned(writeStatus) == WOX_E_PRECONDITION)
        << std::hex << writeStatus;
    EXPECT_LT(readEnded - hungAt, 2 * kControlTimeOut) << "the read waited more than its own time-out";
    EXPECT_LT(writeEnded - readEnded, kControlTimeOut / 2) << "the call behind it waited a time-out of its own";

    ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0; }, 20000)) << sdkLogText().toStdString();
    WOX_CC_INTVALUE width{};
    const Clock::time_point lostAt = Clock::now();
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "Width", &width)), WOX_E_PRECONDITION);
    EXPECT_EQ(unsigned(WOX_CC_SetIntValue(h, "Width", 320)), WOX_E_PRECONDITION);
    EXPECT_EQ(WOX_CC_CloseDevice(h), 0);
    EXPECT_LT(Clock::now() - lostAt, kControlTimeOut / 2);
    EXPECT_EQ(m_camera->unansweredCalls(), sent) << "calls went to the silent camera";
    EXPECT_EQ(g_losses, 1);
    EXPECT_TRUE(lostDeviceLetGo());
}

namespace {

// A camera's usual features, each in a register of its own, and a command.
QByteArray lossyDescription()
{
    QByteArray nodes = R"(  <StringReg Name="DeviceVendorName" NameSpace="Standard">
    <Address>0x48</Address><Length>32</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceUserID" NameSpace="Standard">
    <Address>0xE8</Address><Length>16</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </StringReg>
  <Integer Name="Width" NameSpace="Standard"><pValue>WidthReg</pValue><Min>16</Min><Max>1024</Max><Inc>16</Inc></Integer>
  <Integer Name="GainRaw" NameSpace="Standard"><pValue>GainReg</pValue><Min>0</Min><Max>255</Max></Integer>
  <FloatReg Name="ExposureTime" NameSpace="Standard">
    <Address>0x20110</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Endianess>BigEndian</Endianess>
  </FloatReg>
  <Enumeration Name="PixelFormat" NameSpace="Standard">
    <EnumEntry Name="Mono8"><Value>17301505</Value></EnumEntry>
    <EnumEntry Name="Mono16"><Value>17825799</Value></EnumEntry>
    <pValue>PixelFormatReg</pValue>
  </Enumeration>
  <Boolean Name="ReverseX" NameSpace="Standard"><pValue>ReverseXReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
  <Command Name="TriggerSoftware" NameSpace="Standard"><pValue>TriggerSoftwareReg</pValue><CommandValue>1</CommandValue></Command>
)";
    const struct {
        const char* name;
        const char* address;
    } registers[] = {{"WidthReg", "0x20100"},    {"Height", "0x20104"},         {"OffsetX", "0x20108"},
                     {"GainReg", "0x2010C"},     {"PixelFormatReg", "0x20114"}, {"ReverseXReg", "0x20118"},
                     {"TriggerSoftwareReg", "0x20400"}};
    for (const auto& r : registers)
        nodes += intReg(r.name, r.address, 4, "Device", "RW");
    return description(nodes);
}

// Writes of the command's register that reached the camera, and under how many request ids.
std::pair<size_t, size_t> commandWrites(const GvcpTestCamera& camera)
{
    size_t writes = 0;
    std::set<QByteArray> ids;
    for (uint16_t command : {uint16_t(0x0082), uint16_t(0x0086)}) {
        for (const GvcpTestCamera::Received& r : camera.received(command)) {
            if (r.bytes.mid(8, 4) == QByteArray("\x00\x02\x04\x00", 4)) {
                ++writes;
                ids.insert(r.bytes.mid(6, 2));
            }
        }
    }
    return {writes, ids.size()};
}

}  // namespace

// The control channel loses packets both ways, at the client's defaults, as a user without
// the raw-socket capability may run it: the feature tree reads every feature again and again
// and writes some, and a command is executed again and again. At 5 % every read and write
// succeeds through Aravis's tries. At 20 % a call now and then loses every try, and fails
// alone. At either loss, a command reported done reached the camera, and one sent again
// because its acknowledge was lost goes under its first request id, so that the camera can
// tell it from a second command; what a read gives is the camera's value. Once the link is
// good again the camera answers calls again, unlost.
TEST_F(AravisLinkFaultTest, ALossyControlChannelReadsEveryFeatureAndSendsACommandOnceUnderOneId)
{
    m_camera->serveDescription(lossyDescription());
    m_camera->setRegister(0x20104, 480);
    m_camera->setRegister(0x20114, 17301505);
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    g_losses = 0;
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(h, countLoss, nullptr), 0);
    const struct {
        int percent;
        int rounds;
        bool allSucceed;
    } losses[] = {{5, 10, true}, {20, 4, false}};
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.percent);
        const QString why = m_network.loseOnLink(loss.percent);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        int reads = 0, failedReads = 0, writes = 0, failedWrites = 0;
        for (int round = 0; round < loss.rounds; ++round) {
            WOX_CC_INTVALUE_EX i{};
            WOX_CC_FLOATVALUE f{};
            WOX_CC_ENUMVALUE e{};
            WOX_CC_STRINGVALUE s{};
            bool b = false;
            const struct {
                const char* name;
                std::function<int()> read;
                std::function<bool()> right;
            } features[] = {
                {"DeviceVendorName", [&] { return WOX_CC_GetStringValue(h, "DeviceVendorName", &s); },
                 [&] { return QByteArray(s.chCurValue) == "DORV Test"; }},
                {"DeviceUserID", [&] { return WOX_CC_GetStringValue(h, "DeviceUserID", &s); },
                 [&] { return QByteArray(s.chCurValue) == "Bench"; }},
                {"Width", [&] { return WOX_CC_GetIntValueEx(h, "Width", &i); }, [&] { return i.nCurValue >= 16; }},
                {"Height", [&] { return WOX_CC_GetIntValueEx(h, "Height", &i); }, [&] { return i.nCurValue == 480; }},
                {"OffsetX", [&] { return WOX_CC_GetIntValueEx(h, "OffsetX", &i); }, [&] { return i.nCurValue == 0; }},
                {"GainRaw", [&] { return WOX_CC_GetIntValueEx(h, "GainRaw", &i); }, [&] { return i.nCurValue == 0; }},
                {"ExposureTime", [&] { return WOX_CC_GetFloatValue(h, "ExposureTime", &f); },
                 [&] { return f.fCurValue == 0.0f; }},
                {"PixelFormat", [&] { return WOX_CC_GetEnumValue(h, "PixelFormat", &e); },
                 [&] { return e.nCurValue == 17301505u && e.nSupportedNum == 2; }},
                {"ReverseX", [&] { return WOX_CC_GetBoolValue(h, "ReverseX", &b); }, [&] { return !b; }},
            };
            for (const auto& feature : features) {
                WOX_XML_AccessMode mode = WOX_AM_NI;
                ++reads;
                if (WOX_XML_GetNodeAccessMode(h, feature.name, &mode) != 0 || feature.read() != 0)
                    ++failedReads;
                else
                    EXPECT_TRUE(feature.right()) << feature.name;
            }
            const uint32_t width = 320 + 16 * uint32_t(round % 8);
            ++writes;
            if (WOX_CC_SetIntValueEx(h, "Width", width) != 0)
                ++failedWrites;
            else
                EXPECT_EQ(m_camera->registerValue(kWidthRegister), width);
        }
        const std::pair<size_t, size_t> before = commandWrites(*m_camera);
        int executed = 0;
        for (int k = 0; k < 20; ++k)
            executed += WOX_CC_SetCommandValue(h, "TriggerSoftware") == 0;
        const std::pair<size_t, size_t> after = commandWrites(*m_camera);
        const size_t commandIds = after.second - before.second;
        std::printf("%d %% lost: %d of %d reads and %d of %d writes failed; %d of 20 commands reported done, sent "
                    "%zu times under %zu ids; %d time-outs\n",
                    loss.percent, failedReads, reads, failedWrites, writes, executed, after.first - before.first,
                    commandIds, int(sdkLogText().count("does not answer on its control channel")));
        EXPECT_LE(size_t(executed), commandIds) << "a command reported done never reached the camera";
        EXPECT_LE(commandIds, 20u) << "a command went to the camera under two request ids";
        if (loss.allSucceed) {
            EXPECT_EQ(failedReads, 0);
            EXPECT_EQ(failedWrites, 0);
            EXPECT_EQ(executed, 20);
        }
    }

    ASSERT_TRUE(m_network.loseOnLink(0).isEmpty());
    WOX_CC_INTVALUE_EX width{};
    ASSERT_TRUE(dorvtest::waitUntil([&] { return WOX_CC_GetIntValueEx(h, "Width", &width) == 0; }, 20000))
        << sdkLogText().toStdString();
    EXPECT_EQ(WOX_CC_SetIntValueEx(h, "Width", 640), 0);
    EXPECT_EQ(m_camera->registerValue(kWidthRegister), 640u);
    EXPECT_EQ(g_losses, 0) << sdkLogText().toStdString();
}

// The camera's answers to the controller's reads of its control privilege are lost for a
// while, everything else arriving: on a lossy link, a run of them lost. Aravis's own heartbeat
// reads that privilege once a second, and once its reads have failed for five seconds (its
// waits behind our requests counted) it reports control lost and forgets that it holds it,
// though the camera never gave it up. The camera is not lost for that: once the answers come
// again, calls go to it, and a stream starts, which Aravis opens only while it holds control;
// exclusive access stays exclusive.
TEST_F(AravisLinkFaultTest, AravisHeartbeatGivingUpLosesNoCameraThatStillGrantsControl)
{
    constexpr int kFrameBytes = 128 * 128;
    const struct {
        const char* what;
        unsigned access;
        uint32_t privilege;  // the camera's register, as the session holds it
    } cases[] = {{"control access", WOX_ACCESS_CONTROL, 2}, {"exclusive access", WOX_ACCESS_EXCLUSIVE, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        m_camera->serveDescription(streamingDescription(128, 128, kFrameBytes));
        WOX_HANDLE h = openCamera(m_info, c.access);
        ASSERT_NE(h, nullptr);
        g_losses = 0;
        ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(h, countLoss, nullptr), 0);
        ASSERT_EQ(m_camera->registerValue(0x0A00), c.privilege);
        const uint16_t controller = controllerPort();
        ASSERT_NE(controller, 0);
        const QString why = m_network.loseAnswers(controller, 0x0081);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        const bool gaveUp = dorvtest::waitUntil(
            [&] { return sdkLogText().contains("Aravis's heartbeat had no answer") || g_losses > 0; }, 20000);
        ASSERT_TRUE(m_network.loseOnLink(0).isEmpty());
        ASSERT_TRUE(gaveUp) << "Aravis's heartbeat never gave up\n" << sdkLogText().toStdString();

        WOX_CC_INTVALUE_EX width{};
        ASSERT_TRUE(dorvtest::waitUntil([&] { return WOX_CC_GetIntValueEx(h, "Width", &width) == 0; }, 20000))
            << sdkLogText().toStdString();
        EXPECT_EQ(width.nCurValue, 128);
        EXPECT_TRUE(dorvtest::waitUntil(
            [&] { return sdkLogText().contains("still grants this computer control: the camera is kept"); }, 20000))
            << sdkLogText().toStdString();
        EXPECT_EQ(m_camera->registerValue(0x0A00), c.privilege);
        EXPECT_EQ(WOX_CC_StartGrabbing(h), 0) << sdkLogText().toStdString();
        EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        EXPECT_EQ(g_losses, 0) << sdkLogText().toStdString();
        EXPECT_EQ(WOX_CC_CloseDevice(h), 0);
    }
}
