// The real-camera backend against what cameras in the field do to it, on the tests' own
// GVCP camera: a GenICam description that no evaluation of could end, a read that keeps
// the control channel busy for seconds, a network path that carries only packets up
// to some size, and frames that carry chunk data after the image.
#include "AravisFixture.h"
#include "GvcpTestCamera.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

namespace {

constexpr uint32_t kWidthRegister = 0x20100;
constexpr uint32_t kControlPrivilege = 0x0A00;

class AravisCameraFaultTest : public AravisTest
{
protected:
    void SetUp() override
    {
        AravisTest::SetUp();
        if (IsSkipped())
            return;
        m_camera = std::make_unique<GvcpTestCamera>();
        ASSERT_TRUE(m_camera->running()) << "the GVCP port is taken";
        ASSERT_TRUE(waitForCamera("TST0001", m_info));
        m_logFolder = homePath() + "/DORV/SdkLog";
        ASSERT_EQ(WOX_CC_SetSDKLogPath(m_logFolder.toLocal8Bit().constData()), 0);
    }

    void TearDown() override
    {
        AravisTest::TearDown();
        m_camera.reset();
    }

    QByteArray sdkLogText() const
    {
        QFile log(m_logFolder + "/WOXCameraControl_" + QDate::currentDate().toString("yyyyMMdd") + ".log");
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Reads of the control privilege the camera answered (the liveness checks among them).
    size_t privilegeReads() const
    {
        size_t n = 0;
        for (const GvcpTestCamera::Received& r : m_camera->received(0x0080))
            n += r.bytes.size() >= 12 && r.bytes.mid(8, 4) == QByteArray("\x00\x00\x0A\x00", 4);
        return n;
    }

    std::unique_ptr<GvcpTestCamera> m_camera;
    CameraDeviceInfo m_info{};
    QString m_logFolder;
};

// Runs `call` and tells whether it came back within the time; a call that never does ends
// the test program, as nothing else could (it holds the camera).
bool returnsWithin(const std::function<void()>& call, int ms)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([call, done] {
        call();
        done->set_value();
    }).detach();
    if (finished.wait_for(std::chrono::milliseconds(ms * dorvtest::waitScale())) == std::future_status::ready)
        return true;
    ADD_FAILURE() << "the call never returned: the SDK froze";
    std::fflush(nullptr);
    std::_Exit(1);
}

QByteArray description(const QByteArray& nodes)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="GVCP-Test" VendorName="DORV Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
    SubMinorVersion="0" ProductGuid="0" VersionGuid="0" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root" NameSpace="Standard"><pFeature>F</pFeature></Category>
)" + nodes + R"(  <Port Name="Device" NameSpace="Standard"></Port>
</RegisterDescription>
)";
}

// F's value reads A, whose value reads B, whose value reads A again.
QByteArray cycleDescription()
{
    return description(R"(  <Integer Name="F"><pValue>A</pValue></Integer>
  <Integer Name="A"><pValue>B</pValue></Integer>
  <Integer Name="B"><pValue>A</pValue></Integer>
)");
}

// The cycle behind features Aravis itself reads of every GigE Vision camera.
QByteArray transportCycleDescription()
{
    return description(R"(  <Integer Name="F"><pValue>GevSCPSPacketSize</pValue></Integer>
  <Integer Name="GevSCPSPacketSize"><pValue>A</pValue></Integer>
  <Integer Name="GevHeartbeatTimeout"><pValue>A</pValue></Integer>
  <Integer Name="PayloadSize"><pValue>A</pValue></Integer>
  <Integer Name="A"><pValue>B</pValue></Integer>
  <Integer Name="B"><pValue>A</pValue></Integer>
)");
}

// Forty formulas, each reading the next one twice: 2^40 evaluations for F.
QByteArray fanOutDescription()
{
    QByteArray nodes = "  <Integer Name=\"F\"><pValue>L0</pValue></Integer>\n";
    for (int level = 0; level < 40; ++level) {
        const QByteArray next = "L" + QByteArray::number(level + 1);
        nodes += "  <IntSwissKnife Name=\"L" + QByteArray::number(level) + "\"><pVariable Name=\"X\">" + next +
                 "</pVariable><pVariable Name=\"Y\">" + next + "</pVariable><Formula>X+Y</Formula></IntSwissKnife>\n";
    }
    nodes += "  <Integer Name=\"L40\"><Value>1</Value></Integer>\n";
    return description(nodes);
}

std::atomic<int> g_losses{0};

void countLoss(unsigned int type, void*)
{
    g_losses += type == WOX_EXCEPTION_DEV_DISCONNECT;
}

}  // namespace

TEST_F(AravisCameraFaultTest, ADescriptionNoEvaluationCouldEndIsRefusedAtOpenWithItsReason)
{
    const struct {
        const char* what;
        QByteArray xml;
        const char* reason;
    } cases[] = {
        {"a pValue cycle", cycleDescription(), "lead back to it"},
        {"a cycle behind the transport features", transportCycleDescription(), "lead back to it"},
        {"a forty-level formula fan-out", fanOutDescription(), "steps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->serveDescription(c.xml);
        WOX_HANDLE h = handleFor(m_info);
        ASSERT_NE(h, nullptr);
        int opened = 0;
        int read = 0;
        WOX_CC_INTVALUE value{};
        ASSERT_TRUE(returnsWithin(
            [&] {
                opened = WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0);
                read = WOX_CC_GetIntValue(h, "F", &value);
            },
            10000));
        EXPECT_EQ(unsigned(opened), WOX_E_GC_GENERIC);
        EXPECT_NE(read, 0);
        const QByteArray log = sdkLogText();
        EXPECT_TRUE(log.contains("description is refused")) << log.toStdString();
        EXPECT_TRUE(log.contains(c.reason)) << log.toStdString();
        destroy(h);

        // The camera was let go: free for the next open.
        EXPECT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
    }

    // Its own description again: the same camera opens and reads.
    m_camera->serveDescription(m_camera->xml().toUtf8());
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    WOX_CC_INTVALUE width{};
    EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 640u);
}

TEST_F(AravisCameraFaultTest, AReadThatHoldsTheControlChannelForSecondsIsNoLostCamera)
{
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    g_losses = 0;
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(h, countLoss, nullptr), 0);

    // Longer than the silence after which a camera counts as lost (two thirds of its
    // three-second heartbeat time); the camera answers nothing else meanwhile.
    m_camera->slowDownReads(kWidthRegister, 3000);
    WOX_CC_INTVALUE width{};
    EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 640u);
    m_camera->slowDownReads(0, 0);

    // The checks of the camera that waited behind the read have their answers now, and
    // some more after them: a verdict on the busy time would have been given by then.
    const size_t reads = privilegeReads();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0 || privilegeReads() >= reads + 4; }, 10000));
    EXPECT_EQ(g_losses, 0);
    EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);
    EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
}

TEST_F(AravisCameraFaultTest, TheOptimalPacketSizeIsTheLargestTestPacketThatArrives)
{
    // The loopback adapter carries any size: the path decides.
    const struct {
        const char* path;
        uint32_t largest;
        int expected;
    } cases[] = {
        {"jumbo frames all the way", 0xFFFF, 9000},
        {"a switch without jumbo frames", 1500, 1500},
        {"a path of 4000 bytes", 4000, 4000},
        {"a tunnel below the Ethernet size", 1400, 1400},
        {"a camera that sends no test packet", 0, 1500},
    };
    // The stream channel as a client left it: the measurement puts it back so.
    const struct {
        uint64_t address;
        uint32_t value;
    } channel[] = {{0x0D00, 50000}, {0x0D04, 1400}, {0x0D18, 0x7F000001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_camera->limitTestPackets(c.largest);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        void* port = WOX_CC_GetTlProxy(h);
        ASSERT_NE(port, nullptr);
        for (const auto& r : channel) {
            const unsigned char bytes[4] = {uint8_t(r.value >> 24), uint8_t(r.value >> 16), uint8_t(r.value >> 8),
                                            uint8_t(r.value)};
            ASSERT_EQ(WOX_CC_PortWrite(port, r.address, bytes, 4), 0);
        }

        EXPECT_EQ(WOX_CC_GetOptimalPacketSize(h), c.expected);
        for (const auto& r : channel)
            EXPECT_EQ(m_camera->registerValue(uint32_t(r.address)), r.value) << std::hex << r.address;
        // Asked again while the camera stays open: the measurement stands, nothing is sent.
        const size_t writes = m_camera->received(0x0082).size();
        EXPECT_EQ(WOX_CC_GetOptimalPacketSize(h), c.expected);
        EXPECT_EQ(m_camera->received(0x0082).size(), writes);
        destroy(h);
    }
}

namespace {

// A camera streaming 8x4 Mono8 frames with chunks: the frame id, its geometry and the
// exposure time, in one chunk after the image's.
QByteArray chunkCameraDescription()
{
    auto reg = [](const char* name, const char* address, int length, const char* port, const char* access) {
        return QByteArray("  <IntReg Name=\"") + name + "\"><Address>" + address + "</Address><Length>" +
               QByteArray::number(length) + "</Length><AccessMode>" + access + "</AccessMode><pPort>" + port +
               "</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
    };
    return description(R"(  <Integer Name="F"><Value>1</Value></Integer>
  <Integer Name="Width"><Value>8</Value></Integer>
  <Integer Name="Height"><Value>4</Value></Integer>
  <Integer Name="PixelFormat"><Value>17301505</Value></Integer>
  <Integer Name="PayloadSize"><Value>72</Value></Integer>
  <Command Name="AcquisitionStart"><pValue>AcquisitionStartReg</pValue><CommandValue>1</CommandValue></Command>
  <Command Name="AcquisitionStop"><pValue>AcquisitionStopReg</pValue><CommandValue>1</CommandValue></Command>
  <Boolean Name="ChunkModeActive"><pValue>ChunkModeReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
  <FloatReg Name="ChunkExposureTime"><Address>16</Address><Length>8</Length><AccessMode>RO</AccessMode>
    <pPort>ChunkPort</pPort><Endianess>BigEndian</Endianess></FloatReg>
  <Port Name="ChunkPort"><ChunkID>5A</ChunkID></Port>
)" + reg("AcquisitionStartReg", "0x20300", 4, "Device", "RW") +
                       reg("AcquisitionStopReg", "0x20304", 4, "Device", "RW") +
                       reg("ChunkModeReg", "0x20308", 4, "Device", "RW") + reg("ChunkFrameID", "0", 8, "ChunkPort", "RO") +
                       reg("ChunkWidth", "8", 4, "ChunkPort", "RO") + reg("ChunkHeight", "12", 4, "ChunkPort", "RO"));
}

}  // namespace

TEST_F(AravisCameraFaultTest, FramesWithChunksArriveWithTheirValuesAndTheImageAlone)
{
    m_camera->serveDescription(chunkCameraDescription());
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetBoolValue(h, "ChunkModeActive", true), 0);
    ASSERT_EQ(m_camera->registerValue(0x20308), 1u);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(0x20300) == 1; }, 5000));

    auto be = [](QByteArray& b, uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            b.append(char(v >> (8 * i)));
    };
    const struct {
        const char* layout;
        uint16_t payloadType;
    } cases[] = {
        {"an image with chunks appended", 0x4001},
        {"chunk data alone, the image the first chunk", 0x0004},
    };
    uint16_t block = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        ++block;
        QByteArray image;
        for (int i = 0; i < 32; ++i)
            image.append(char(block * 64 + i));
        // Each chunk is followed by its id and its length.
        QByteArray payload = image;
        be(payload, 1, 4);
        be(payload, 32, 4);
        be(payload, 1000 + block, 8);
        be(payload, 8, 4);
        be(payload, 4, 4);
        double exposure = 1234.5 * block;
        uint64_t bits = 0;
        std::memcpy(&bits, &exposure, sizeof bits);
        be(payload, bits, 8);
        be(payload, 0x5A, 4);
        be(payload, 24, 4);
        ASSERT_EQ(payload.size(), 72);

        GvcpTestCamera::StreamFrame frame;
        frame.blockId = block;
        frame.payloadType = c.payloadType;
        frame.timestamp = 5000000000ull * block;
        frame.width = 8;
        frame.height = 4;
        frame.payload = payload;
        ASSERT_TRUE(m_camera->sendFrame(frame));

        std::vector<unsigned char> pixels(64, 0xEE);
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info,
                                            unsigned(3000 * dorvtest::waitScale())),
                  0);
        EXPECT_EQ(info.nWidth, 8);
        EXPECT_EQ(info.nHeight, 4);
        EXPECT_EQ(info.nFrameLen, 32u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pixels.data()), 32), image);
        EXPECT_EQ(pixels[32], 0xEE) << "more than the image was copied";
        EXPECT_EQ(info.nFrameCounter, 1000u + block);
        EXPECT_EQ(info.nChunkWidth, 8);
        EXPECT_EQ(info.nChunkHeight, 4);
        EXPECT_FLOAT_EQ(info.fExposureTime, float(exposure));
    }
    WOX_ALL_MATCH_INFO request{};
    WOX_MATCH_INFO_NET_DETECT net{};
    request.nType = WOX_MATCH_TYPE_NET_DETECT;
    request.pInfo = &net;
    request.nInfoSize = sizeof net;
    ASSERT_EQ(WOX_CC_GetAllMatchInfo(h, &request), 0);
    EXPECT_EQ(net.nLostFrameCount, 0u);
    EXPECT_EQ(net.nNetRecvFrameCount, 2u);
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
}
