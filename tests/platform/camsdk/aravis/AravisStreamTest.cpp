// Streaming from a real camera through the SDK: frames with their records in every pixel
// format of the fake camera, statistics, incomplete frames dropped or handed over, and the
// loss of a camera that stops answering mid-stream.
#include "AravisFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

class AravisStreamTest : public AravisTest
{
protected:
    // How long a frame that must come may take: stretched with the harness's other waits.
    static unsigned frameWaitMs() { return 5000u * unsigned(dorvtest::waitScale()); }

    // A small, fast stream of the fake camera.
    static void smallFastStream(WOX_HANDLE h, unsigned width, unsigned height)
    {
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", width), 0);
        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Height", height), 0);
        ASSERT_EQ(WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", 100.0f), 0);
        ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 64), 0);
    }
};

std::atomic<int> g_lostReports{0};
std::atomic<void*> g_lostUser{nullptr};

void onException(unsigned int type, void* user)
{
    if (type == WOX_EXCEPTION_DEV_DISCONNECT) {
        g_lostUser = user;
        ++g_lostReports;
    }
}

}  // namespace

TEST_F(AravisStreamTest, HundredsOfFramesWithTheirRecordsInEveryPixelFormat)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    const unsigned width = 320, height = 240;
    smallFastStream(h, width, height);
    struct Format {
        const char* name;
        uint32_t code;
        unsigned bytesPerPixel;
    };
    const Format formats[] = {{"Mono8", WOX_PIXEL_Mono8, 1}, {"Mono16", 0x01100007u, 2},
                              {"BayerRG8", WOX_PIXEL_BayerRG8, 1}, {"RGB8", WOX_PIXEL_RGB8_Packed, 3}};
    std::vector<unsigned char> buffer(width * height * 3);
    // The fake camera gives our control up when it has heard nothing from us for its heartbeat
    // time (3 s), which only a process held off the processor that long (the sanitizers on a
    // loaded machine) brings about: our heartbeat goes every second. The SDK then reports the
    // camera lost and says why; the format is run again on a new open, twice at most, so that
    // a heartbeat that really stops still fails here.
    const QByteArray controlGivenUp = "it no longer grants this computer control";
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        for (int attempt = 1;; ++attempt) {
            const int givenUpBefore = sdkLogText().count(controlGivenUp);
            ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "PixelFormat", f.name), 0);
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            const unsigned frames = f.code == WOX_PIXEL_Mono8 ? 300 : 30;
            uint32_t last = 0;
            uint64_t lastStamp = 0;
            int status = 0;
            unsigned n = 0;
            for (; n < frames; ++n) {
                GrabFrameInfo info{};
                status = WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, frameWaitMs());
                if (status != 0)
                    break;
                ASSERT_EQ(info.nWidth, width);
                ASSERT_EQ(info.nHeight, height);
                ASSERT_EQ(info.enPixelType, f.code);
                ASSERT_EQ(info.nFrameLen, width * height * f.bytesPerPixel);
                ASSERT_EQ(info.nLostPacket, 0u);
                ASSERT_GT(info.nFrameNum, last) << "frame numbers rise";
                const uint64_t stamp = (uint64_t(info.nDevTimeStampHigh) << 32) | info.nDevTimeStampLow;
                ASSERT_GE(stamp, lastStamp);
                ASSERT_GT(info.nHostTimeStamp, 0);
                last = info.nFrameNum;
                lastStamp = stamp;
            }
            if (status != 0 && attempt < 3 && sdkLogText().count(controlGivenUp) > givenUpBefore) {
                std::printf("%s: the camera gave our control up at frame %u: run again on a new open\n", f.name, n);
                destroy(h);
                ASSERT_TRUE(waitForCamera("GV01", m_fakeInfo));
                h = openCamera(m_fakeInfo);
                ASSERT_NE(h, nullptr);
                smallFastStream(h, width, height);
                continue;
            }
            ASSERT_EQ(status, 0) << std::hex << status << std::dec << " at frame " << n << "; "
                                 << describe(netStatistics(h));
            if (f.code == WOX_PIXEL_Mono8) {
                // The camera's picture itself: its diagonal ramp spans the grey scale.
                const auto range = std::minmax_element(buffer.begin(), buffer.begin() + width * height);
                EXPECT_GT(*range.second - *range.first, 200) << "the pixels arrive as the camera sent them";
            }
            ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
            const WOX_MATCH_INFO_NET_DETECT s = netStatistics(h);
            EXPECT_GE(s.nNetRecvFrameCount, frames);
            EXPECT_GE(uint64_t(s.nReceiveDataSize), uint64_t(frames) * width * height * f.bytesPerPixel);
            break;
        }
    }

    // A buffer too small for the frame gets its length and nothing else.
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    GrabFrameInfo info{};
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(h, buffer.data(), 16, &info, frameWaitMs())), WOX_E_BUFOVER);
    EXPECT_EQ(info.nFrameLen, width * height * 3);
}

TEST_F(AravisStreamTest, AMonitorReadsWhileTheControllerStreams)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE control = openCamera(m_fakeInfo);
    ASSERT_NE(control, nullptr);
    smallFastStream(control, 256, 128);
    WOX_HANDLE monitor = openCamera(m_fakeInfo, WOX_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(WOX_CC_StartGrabbing(control), 0);
    std::vector<unsigned char> buffer(256 * 128);
    for (int n = 0; n < 20; ++n) {
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(control, buffer.data(), unsigned(buffer.size()), &info, frameWaitMs()), 0);
        WOX_CC_INTVALUE_EX width{};
        ASSERT_EQ(WOX_CC_GetIntValueEx(monitor, "Width", &width), 0);
        ASSERT_EQ(width.nCurValue, 256);
    }
    // The camera streams to this host alone: a monitor receives only a multicast group.
    EXPECT_EQ(unsigned(WOX_CC_StartGrabbing(monitor)), WOX_E_GC_ACCESS);
    EXPECT_EQ(WOX_CC_StopGrabbing(control), 0);
}

TEST_F(AravisStreamTest, AravisFakeCameraStreamingToAGroupReachesTheControllerAndAMonitor)
{
    // Another camera's GVSP than the tests' own: both handles receive the group's frames,
    // the same frames by their time stamps, with the same pixels.
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE control = openCamera(m_fakeInfo);
    ASSERT_NE(control, nullptr);
    smallFastStream(control, 256, 128);
    WOX_TRANSMISSION_TYPE type{};
    type.enTransmissionType = WOX_TRANSTYPE_MULTICAST;
    type.nDestIp = 0xEFC00101;  // 239.192.1.1
    type.nDestPort = 1042;
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(control, &type), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(control), 0);
    WOX_HANDLE monitor = openCamera(m_fakeInfo, WOX_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(WOX_CC_SetImageNodeNum(monitor, 64), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(monitor), 0);
    // The controller's queue holds what came before the monitor started (a loaded machine
    // takes its time opening one): each turn takes whatever waits in both queues, then waits
    // for the controller's next frame, until the monitor has thirty frames the controller
    // has too. Frames either loses on a loaded machine only take more turns.
    std::map<uint64_t, QByteArray> byStamp[2];
    std::vector<unsigned char> buffer(256 * 128);
    uint32_t lastNumber[2] = {0, 0};
    auto take = [&](WOX_HANDLE h, unsigned waitMs) {
        GrabFrameInfo info{};
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, waitMs) != 0)
            return false;
        const int at = h == control ? 0 : 1;
        EXPECT_EQ(info.nWidth, 256);
        EXPECT_EQ(info.nHeight, 128);
        EXPECT_EQ(info.nFrameLen, 256u * 128u);
        EXPECT_GT(info.nFrameNum, lastNumber[at]);
        lastNumber[at] = info.nFrameNum;
        byStamp[at][uint64_t(info.nDevTimeStampHigh) << 32 | info.nDevTimeStampLow] =
            QByteArray(reinterpret_cast<const char*>(buffer.data()), int(std::min(info.nFrameLen, 256u * 128u)));
        return true;
    };
    int same = 0;
    // A thousand frames of the controller's, ten seconds of the stream, are far more than needed.
    for (int turn = 0; turn < 1000 && same < 30; ++turn) {
        // At most a queue's worth each: a machine slower at taking frames than the camera at
        // sending them still comes to the wait.
        for (int n = 0; n < 64 && take(control, 0); ++n) {
        }
        for (int n = 0; n < 64 && take(monitor, 0); ++n) {
        }
        ASSERT_TRUE(take(control, frameWaitMs())) << describe(netStatistics(control));
        same = 0;
        for (const auto& frame : byStamp[1])
            same += byStamp[0].count(frame.first) != 0;
    }
    for (const auto& frame : byStamp[1]) {
        auto it = byStamp[0].find(frame.first);
        if (it != byStamp[0].end()) {
            EXPECT_EQ(it->second, frame.second);
        }
    }
    EXPECT_GE(same, 30) << "the monitor received frames the controller did";
    EXPECT_EQ(WOX_CC_StopGrabbing(monitor), 0);
    EXPECT_EQ(WOX_CC_StopGrabbing(control), 0);
}

TEST_F(AravisStreamTest, IncompleteFramesAreDroppedOrHandedOverAsAsked)
{
    // Two packets in a hundred lost on the way, and no resend: many frames arrive incomplete.
    ASSERT_TRUE(startFakeCamera({QStringLiteral("-r"), QStringLiteral("20")}));
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    smallFastStream(h, 320, 240);
    ASSERT_EQ(WOX_GIGE_SetResend(h, 0, 0, 50), 0);
    std::vector<unsigned char> buffer(320 * 240);

    // Dropped inside the SDK (the default): whatever arrives is whole, the rest is counted.
    // Frames are lost as they go, their packets as the count of packets evens out over the
    // frames after them: both are waited for.
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
            return net.nLostFrameCount >= 5 && net.nLostPacketCount > 0;
        },
        20000))
        << describe(netStatistics(h));
    for (int n = 0; n < 64; ++n) {
        GrabFrameInfo info{};
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 0) != 0)
            break;
        EXPECT_EQ(info.nLostPacket, 0u);
    }
    EXPECT_GT(netStatistics(h).nLostPacketCount, 0) << describe(netStatistics(h));
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);

    // Handed over: incomplete frames come with their lost packets counted.
    ASSERT_EQ(WOX_CC_SetThrowAbnormalImage(h, false), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    GrabFrameInfo incomplete{};
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            GrabFrameInfo info{};
            if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 100) != 0)
                return false;
            if (info.nLostPacket > 0)
                incomplete = info;
            return info.nLostPacket > 0;
        },
        20000));
    EXPECT_EQ(incomplete.nWidth, 320);
    EXPECT_EQ(incomplete.nHeight, 240);
    EXPECT_EQ(incomplete.nFrameLen, 320u * 240u);
}

TEST_F(AravisStreamTest, ACameraThatStopsAnsweringIsReportedLostAndItsHandleStillCloses)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    smallFastStream(h, 320, 240);
    g_lostReports = 0;
    g_lostUser = nullptr;
    int marker = 0;
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(h, &onException, &marker), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(320 * 240);
    GrabFrameInfo info{};
    ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, frameWaitMs()), 0);

    // The camera's process ends mid-stream, as with a pulled cable.
    stopFakeCamera();
    ASSERT_TRUE(dorvtest::waitUntil([] { return g_lostReports > 0; }, 15000));
    EXPECT_EQ(g_lostReports, 1);
    EXPECT_EQ(g_lostUser, &marker);
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 100)),
              WOX_E_PRECONDITION);
    EXPECT_FALSE(WOX_CC_IsDriverWorking(h));
    WOX_CC_INTVALUE_EX width{};
    EXPECT_EQ(unsigned(WOX_CC_GetIntValueEx(h, "Width", &width)), WOX_E_PRECONDITION);

    // Its owner cleans up without waiting for a camera that is gone.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
    EXPECT_EQ(WOX_CC_CloseDevice(h), 0);
    destroy(h);
    const auto cleanup = std::chrono::steady_clock::now() - start;
    RecordProperty("cleanup_ms", int(std::chrono::duration_cast<std::chrono::milliseconds>(cleanup).count()));

    // Back on the network, the camera opens again.
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE again = openCamera(m_fakeInfo);
    ASSERT_NE(again, nullptr);
    smallFastStream(again, 320, 240);
    ASSERT_EQ(WOX_CC_StartGrabbing(again), 0);
    EXPECT_EQ(WOX_CC_GetOneFrameTimeout(again, buffer.data(), unsigned(buffer.size()), &info, frameWaitMs()), 0);
}

TEST_F(AravisStreamTest, TheControllerSendsTheStreamToAMulticastGroupItDoesNotReceive)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    smallFastStream(h, 320, 240);
    WOX_TRANSMISSION_TYPE type{};
    type.enTransmissionType = WOX_TRANSTYPE_MULTICAST_WITHOUT_RECV;
    type.nDestIp = 0xEF010203;  // 239.1.2.3
    type.nDestPort = 5000;
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(h, &type), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    // The camera's stream channel points at the group.
    unsigned char destination[4] = {}, port[4] = {};
    void* tl = WOX_CC_GetTlProxy(h);
    ASSERT_EQ(WOX_CC_PortRead(tl, 0x0D18, destination, 4), 0);
    ASSERT_EQ(WOX_CC_PortRead(tl, 0x0D00, port, 4), 0);
    EXPECT_EQ(destination[0], 239);
    EXPECT_EQ(destination[3], 3);
    EXPECT_EQ((port[2] << 8) | port[3], 5000);
    std::vector<unsigned char> buffer(320 * 240);
    GrabFrameInfo info{};
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 300)),
              WOX_E_NODATA);
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);

    // Back to this host alone: frames arrive again.
    type.enTransmissionType = WOX_TRANSTYPE_UNICAST;
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(h, &type), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    EXPECT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, frameWaitMs()), 0);
}

// Under a user's conditions: the client's default queue, no raw-socket capability (the run
// with the suffix _without_cap_net_raw), packet loss, and settings changed while streaming.
namespace {

class AravisFieldTest : public AravisStreamTest
{
protected:
    // Frames read until `count` arrived or a wait for one fails; their frame numbers.
    static std::vector<uint32_t> readFrames(WOX_HANDLE h, unsigned count, std::vector<unsigned char>& buffer)
    {
        std::vector<uint32_t> numbers;
        while (numbers.size() < count) {
            GrabFrameInfo info{};
            if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, frameWaitMs()) != 0)
                break;
            numbers.push_back(info.nFrameNum);
        }
        return numbers;
    }
};

}  // namespace

TEST_F(AravisFieldTest, AtTheClientsDefaultsASlowAndALossyStreamKeepTheirFrames)
{
    struct Case {
        const char* name;
        QStringList cameraOptions;
        float rate;
        double share;  // of the frames the camera sent that must arrive, by frame number
    };
    // Without the raw-socket capability a UDP socket's buffer alone holds what arrives while
    // the receiving thread waits; on a lossy link an incomplete frame must not hold back
    // the newer ones until every buffer is taken. A one-frame socket buffer delivered a few
    // frames in a hundred; half leaves room for a loaded machine under ThreadSanitizer.
    const Case cases[] = {{"64x64 at 25 fps", {}, 25.0f, 0.5},
                          {"64x64 at 100 fps, 2% of the packets lost", {QStringLiteral("-r"), QStringLiteral("20")},
                           100.0f, 0.5}};
    // A run during which this process waited a quarter of a second for the processor (the
    // socket's buffer holds that much of the stream) is made again: frames lost while the
    // machine held the receiving thread up tell nothing of the SDK. The fifth run is judged
    // whatever happened.
    ProcessorPauseWatch pauses;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 1;; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            ASSERT_TRUE(startFakeCamera(c.cameraOptions));
            WOX_HANDLE h = openCamera(m_fakeInfo);
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", 64), 0);
            ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Height", 64), 0);
            ASSERT_EQ(WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", c.rate), 0);
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            std::vector<unsigned char> buffer(64 * 64);
            pauses.takeLongest();
            const std::vector<uint32_t> numbers = readFrames(h, 60, buffer);
            const std::chrono::milliseconds pause = pauses.takeLongest();
            ASSERT_EQ(numbers.size(), 60u) << describe(netStatistics(h));
            const uint32_t sent = numbers.back() - numbers.front() + 1;
            const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
            ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
            destroy(h);
            m_handles.clear();
            stopFakeCamera();
            if (pause >= std::chrono::milliseconds(250) && run < 5) {
                std::printf("This process waited %lld ms for the processor: the run is made again\n",
                            static_cast<long long>(pause.count()));
                continue;
            }
            EXPECT_GE(double(numbers.size()), c.share * sent)
                << numbers.size() << " of " << sent << " frames arrived; " << describe(net)
                << "; this process waited up to " << pause.count() << " ms for the processor";
            EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
            break;
        }
    }
}

TEST_F(AravisFieldTest, LostFramesAreTheFramesTheCallerNeverGotAndNumbersFollowTheBlockIds)
{
    // Two packets in a hundred lost, incomplete frames handed over: every frame the camera
    // sends is known by its block id, and its fate is counted once.
    ASSERT_TRUE(startFakeCamera({QStringLiteral("-r"), QStringLiteral("20")}));
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", 64), 0);
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Height", 64), 0);
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "TriggerMode", "On"), 0);
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "TriggerSource", "Software"), 0);
    ASSERT_EQ(WOX_CC_SetThrowAbnormalImage(h, false), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(64 * 64);
    unsigned got = 0, incomplete = 0;
    uint32_t newest = 0;
    auto take = [&] {
        GrabFrameInfo info{};
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 0) != 0)
            return false;
        ++got;
        incomplete += info.nLostPacket > 0;
        EXPECT_GE(info.nFrameNum, 1u);
        EXPECT_LT(info.nFrameNum, newest + 100u) << "frame numbers jump";
        newest = std::max(newest, info.nFrameNum);
        return true;
    };
    // Frames the SDK has decided on: handed over, or counted lost.
    auto fates = [&] {
        const WOX_MATCH_INFO_NET_DETECT s = netStatistics(h);
        return s.nNetRecvFrameCount + s.nLostFrameCount;
    };
    // Each trigger waits until the SDK is done with its frame: the camera takes a trigger
    // while it sends a frame as no new one. A frame whose leader was lost comes back from
    // Aravis without a block id when Aravis gives it up, and is decided then; a frame is done
    // with once its missing packets are counted. Now and then a trigger leaves no trace until
    // the next frame comes (its frame never sent, or every packet of it lost): one with no
    // trace after a second is given again, as the next frame settles what the last one left
    // open; the counts below hold whatever number of frames the camera sent.
    auto trigger = [&](bool read) {
        const unsigned before = fates();
        const int64_t missing = netStatistics(h).nLostPacketCount;
        bool traced = false;
        for (int tries = 0; tries < 5 && !traced; ++tries) {
            ASSERT_EQ(WOX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
            traced = dorvtest::waitUntil(
                [&] {
                    while (read && take()) {
                    }
                    return fates() > before || netStatistics(h).nLostPacketCount > missing;
                },
                1000);
        }
        ASSERT_TRUE(traced) << "five triggers in a row left no trace; " << describe(netStatistics(h));
    };
    // What the camera sent, by its block ids, is what the caller got and what is counted lost.
    auto settled = [&] {
        return dorvtest::waitUntil(
            [&] {
                while (take()) {
                }
                return newest > 0 && got + netStatistics(h).nLostFrameCount == newest;
            },
            20000);
    };
    // The caller takes each frame as it comes, at least 60 and until one came incomplete: a
    // frame loses a packet about one time in twenty, so sixty alone gave none now and then.
    for (int n = 0; n < 60 || (incomplete == 0 && n < 1000); ++n)
        trigger(true);
    EXPECT_TRUE(settled()) << got << " frames got, the newest numbered " << newest << "; " << describe(netStatistics(h));
    EXPECT_GT(incomplete, 0u) << "the lossy link gave no incomplete frame";

    // The caller looks away: the handle's queue keeps its newest eight, the rest are lost.
    const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
    for (int n = 0; n < 20; ++n)
        trigger(false);
    // A frame on its way into the full queue counts as received a moment before the oldest
    // one it pushes out counts as lost.
    WOX_MATCH_INFO_NET_DETECT after{};
    EXPECT_TRUE(dorvtest::waitUntil(
        [&] {
            after = netStatistics(h);
            return after.nLostFrameCount - before.nLostFrameCount + 8 >=
                   after.nNetRecvFrameCount - before.nNetRecvFrameCount;
        },
        5000))
        << describe(after);
    EXPECT_TRUE(settled()) << got << " frames got, the newest numbered " << newest << "; " << describe(netStatistics(h));
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
}

TEST_F(AravisFieldTest, AWiderImageWhileStreamingArrivesWhole)
{
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    smallFastStream(h, 320, 240);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(1024 * 240);
    const std::vector<uint32_t> narrow = readFrames(h, 5, buffer);
    ASSERT_EQ(narrow.size(), 5u);

    // As the feature tree changes it: the payload grows past the buffers the stream began with.
    ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", 1024), 0);
    GrabFrameInfo wide{};
    EXPECT_TRUE(dorvtest::waitUntil(
        [&] {
            GrabFrameInfo info{};
            if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, 100) == 0 &&
                info.nWidth == 1024)
                wide = info;
            return wide.nWidth == 1024;
        },
        20000))
        << describe(netStatistics(h));
    EXPECT_EQ(wide.nHeight, 240);
    EXPECT_EQ(wide.nFrameLen, 1024u * 240u);
    EXPECT_GT(wide.nFrameNum, narrow.back()) << "frame numbers go on";
    // And keeps coming, whole.
    for (int n = 0; n < 10; ++n) {
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &info, frameWaitMs()), 0);
        EXPECT_EQ(info.nWidth, 1024);
    }
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
}

namespace {

// Whether a thread of this process may take a real-time priority.
bool realTimeAllowed()
{
    bool allowed = false;
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

// Threads of this process with a real-time scheduling policy.
int realTimeThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile sched(tasks.filePath(tid + QStringLiteral("/sched")));
        if (!sched.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : sched.readAll().split('\n'))
            if (line.startsWith("policy") && line.split(':').value(1).trimmed() == "1")
                ++count;
    }
    return count;
}

}  // namespace

TEST_F(AravisFieldTest, TheReceivingThreadRunsAtARealTimePriorityWhereTheSystemAllowsIt)
{
    if (!realTimeAllowed())
        GTEST_SKIP() << "this system gives no thread a real-time priority";
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    smallFastStream(h, 64, 64);
    EXPECT_EQ(realTimeThreads(), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buffer(64 * 64);
    ASSERT_EQ(readFrames(h, 5, buffer).size(), 5u);
    EXPECT_EQ(realTimeThreads(), 1) << "Aravis's receiving thread";
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
}

// A user without the capability to raise threads (the group of these tests that runs without
// it) whose login gives the real-time priority limit the SDK log advises: the receiving thread
// then runs at a real-time priority. The limit is the one the log names, read from the log.
TEST_F(AravisFieldTest, TheLimitTheLogAdvisesLetsAUserWithoutPrivilegeRaiseTheReceivingThread)
{
    if (realTimeAllowed())
        GTEST_SKIP() << "this process may raise threads without a limit (the group without capabilities tests it)";
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_RTPRIO, &before), 0);
    // The process's limit as it was, however the test ends.
    struct Restore {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_RTPRIO, &limit); }
    } restore{before};
    ASSERT_TRUE(startFakeCamera());
    WOX_HANDLE h = openCamera(m_fakeInfo);
    ASSERT_NE(h, nullptr);
    smallFastStream(h, 64, 64);
    std::vector<unsigned char> buffer(64 * 64);

    // Without the limit: normal priority, and the log's advice.
    rlimit none{0, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_RTPRIO, &none), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_EQ(readFrames(h, 5, buffer).size(), 5u);
    EXPECT_EQ(realTimeThreads(), 0);
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
    const QRegularExpressionMatch advice =
        QRegularExpression(QStringLiteral("\"<user> - rtprio (\\d+)\"[^\\n]*/etc/security/limits\\.d/"))
            .match(QString::fromUtf8(sdkLogText()));
    ASSERT_TRUE(advice.hasMatch()) << sdkLogText().constData();

    // With the limit the log names, as the login gives it.
    const rlim_t advised = advice.captured(1).toULong();
    // (the hard limit never lowered: the one before must come back)
    rlimit given{advised, before.rlim_max == RLIM_INFINITY ? RLIM_INFINITY : std::max(advised, before.rlim_max)};
    if (setrlimit(RLIMIT_RTPRIO, &given) != 0)
        GTEST_SKIP() << "this process may not raise its own limit as the login does (no CAP_SYS_RESOURCE)";
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_EQ(readFrames(h, 5, buffer).size(), 5u);
    EXPECT_EQ(realTimeThreads(), 1) << "Aravis's receiving thread";
    ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
}
