// The real-camera backend against what cameras in the field do to it, on the tests' own
// GVCP camera: a GenICam description that no evaluation of could end, one with features the
// GenICam engine cannot evaluate, a corrupt zipped description, a read that keeps
// the control channel busy for seconds, a network path that carries only packets up
// to some size, frames that carry chunk data after the image, packets lost on the way to a
// camera that does not resend and to one that does, two cameras on a lossy link at once,
// stream packets too big for the path, block ids of 64 bits (and a packet of the other form
// first), a stop while Aravis still holds frames, and a camera that stops answering
// on its control channel (all of it, or all but the liveness checks) and answers again, or whose
// liveness checks get answers that are not its own.
#include "../HostileDescriptions.h"
#include "AravisFixture.h"
#include "GvcpTestCamera.h"
#include "StreamingDescription.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

constexpr uint32_t kWidthRegister = 0x20100;
constexpr uint32_t kControlPrivilege = 0x0A00;
constexpr uint32_t kAcquisitionStart = 0x20300;  // of the streaming descriptions below
constexpr int kFrameBytes = 128 * 128;           // of the frames that lose a packet

unsigned frameWaitMs()
{
    return unsigned(5000 * dorvtest::waitScale());
}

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
    }

    void TearDown() override
    {
        AravisTest::TearDown();
        m_camera.reset();
    }

    // Reads of the control privilege the camera answered (the liveness checks among them).
    size_t privilegeReads() const
    {
        size_t n = 0;
        for (const GvcpTestCamera::Received& r : m_camera->received(0x0080))
            n += r.bytes.size() >= 12 && r.bytes.mid(8, 4) == QByteArray("\x00\x00\x0A\x00", 4);
        return n;
    }

    // After a start: the camera was told to stream, and the stream takes what it sends. With
    // the raw-socket capability Aravis opens its packet socket on its own thread, which the
    // start waits for; the tests' camera sends only the frames a test hands it.
    ::testing::AssertionResult streamReady() const
    {
        if (!dorvtest::waitUntil([&] { return m_camera->registerValue(0x20300) == 1; }))
            return ::testing::AssertionFailure() << "the camera was not told to start";
        if (!dorvtest::packetSocketRefused() && !dorvtest::waitUntil(packetSocketBound))
            return ::testing::AssertionFailure() << "no packet socket receives";
        return ::testing::AssertionSuccess();
    }

    // Starts a stream's frames: whole frames of `width` x `height` pixels with new block ids,
    // from `firstBlock`, until one of them arrives whole; it is taken. A first frame can come
    // while the stream's socket begins to take packets, in part, and Aravis then throws later
    // copies of that block away as late ones, for as long as the process may be held off the
    // processor: each try is a block of its own. The frame number of the block that arrived
    // and the next block id to send; block 0 when none arrived. With `extendedIds` the blocks
    // carry 64-bit ids.
    std::pair<uint32_t, uint64_t> startFrames(WOX_HANDLE h, uint32_t width, uint32_t height,
                                              GvcpTestCamera& camera, uint64_t firstBlock = 1,
                                              bool extendedIds = false) const
    {
        std::vector<unsigned char> pixels(size_t(width) * height);
        // A guard against a stream that never starts, long enough for a machine that holds
        // this process up for seconds at a time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * frameWaitMs());
        uint64_t block = firstBlock;
        do {
            GvcpTestCamera::StreamFrame frame = wholeFrame(0, width, height);
            frame.blockId = block;
            frame.extendedIds = extendedIds;
            frame.payload = framePixels(block, int(pixels.size()));
            if (!camera.sendFrame(frame))
                return {0, 0};
            // A try before this one may still come, late: the frames of this try are waited for.
            GrabFrameInfo info{};
            while (WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, 500) == 0) {
                if (QByteArray(reinterpret_cast<const char*>(pixels.data()), int(pixels.size())) == frame.payload)
                    return {info.nFrameNum, block + 1};
            }
            ++block;
        } while (std::chrono::steady_clock::now() < until);
        return {0, 0};
    }

    // Ends the stream and the handle; the camera, told to stop, is free again.
    void stopAndRelease(WOX_HANDLE h)
    {
        EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        m_camera->setRegister(kAcquisitionStart, 0);
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
    }

    // Whether run `run` is to be made again: the test's camera paused for Aravis's frame
    // retention (100 ms) between two packets since the last call, its thread held off the
    // processor on a loaded machine. Aravis then rightly finishes the frame incomplete, and
    // the run lost packets no camera lost. The fifth run is judged whatever happened.
    bool runAgainAfterAPause(int run)
    {
        const auto pause = m_camera->takeLongestPause();
        if (pause < std::chrono::milliseconds(100) || run >= 5)
            return false;
        std::printf("The test's camera paused %lld ms in a frame: the run is made again\n",
                    static_cast<long long>(pause.count() / 1000));
        return true;
    }

    // A handle of the test's camera streaming with resend at `percent` and `timeoutMs`,
    // incomplete frames handed over (one shows what it lacks), in packets of Ethernet's size:
    // a dozen to a frame of PayloadSize. Null, with a failure, when it does not stream.
    WOX_HANDLE startResendingStream(unsigned percent, unsigned timeoutMs, unsigned buffers = 0)
    {
        WOX_HANDLE h = openCamera(m_info);
        if (h == nullptr)
            return nullptr;
        const unsigned char packetSize[4] = {0, 0, 1500 >> 8, 1500 & 0xFF};
        const bool started = WOX_CC_SetThrowAbnormalImage(h, false) == 0 &&
                             (buffers == 0 || WOX_CC_SetImageNodeNum(h, buffers) == 0) &&
                             WOX_GIGE_SetResend(h, 1, percent, timeoutMs) == 0 &&
                             WOX_CC_PortWrite(WOX_CC_GetTlProxy(h), 0x0D04, packetSize, 4) == 0 &&
                             WOX_CC_StartGrabbing(h) == 0;
        EXPECT_TRUE(started) << "the stream does not start";
        const ::testing::AssertionResult ready = started ? streamReady() : ::testing::AssertionFailure();
        EXPECT_TRUE(!started || ready) << ready.message();
        const bool packets = m_camera->dataBytesPerPacket() == 1500 - 20 - 8 - 8;
        EXPECT_TRUE(packets) << m_camera->dataBytesPerPacket() << " bytes of data to a packet";
        return started && ready && packets ? h : nullptr;
    }

    // Whether run `run` of a camera that resends is to be made again: this process (the
    // test's camera is part of it) waited for the processor as long as a tenth of a second
    // (half the frame retention of the default packet time-out), or the camera paused. A
    // packet asked again then rightly comes too late. The fifth run is judged whatever happened.
    // Judged once the camera has answered what the stream asked of it since the stream's
    // statistics `asked` (the camera's counts then: `before`) up to `after`: a request the
    // camera's thread got to late is answered late, and that pause counts too.
    bool runAgainAfterAHoldUp(int run, ProcessorPauseWatch& pauses, GvcpTestCamera& camera,
                              const GvcpTestCamera::StreamCounts& before, const WOX_MATCH_INFO_NET_DETECT& asked,
                              const WOX_MATCH_INFO_NET_DETECT& after, bool* heldUp = nullptr)
    {
        const uint64_t requested =
            before.requested + uint64_t(std::max<int64_t>(0, after.nRequestResendPacketCount - asked.nRequestResendPacketCount));
        dorvtest::waitUntil([&] { return camera.answeredRequests(requested); });
        const auto held = pauses.takeLongest();
        const auto paused = camera.takeLongestPause();
        const bool late = held >= std::chrono::milliseconds(50) || paused >= std::chrono::milliseconds(50);
        if (heldUp)
            *heldUp = *heldUp || late;
        if (!late || run >= 5)
            return false;
        std::printf("This process waited %lld ms for the processor, the test's camera paused %lld ms: the run is "
                    "made again\n",
                    static_cast<long long>(held.count()), static_cast<long long>(paused.count() / 1000));
        return true;
    }

    // Whether a packet socket of this network namespace is bound to an adapter.
    static bool packetSocketBound() { return packetSocketsBound() > 0; }
    // Packet sockets of this network namespace bound to an adapter: one for each stream.
    static int packetSocketsBound()
    {
        QFile sockets(QStringLiteral("/proc/net/packet"));
        if (!sockets.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> lines = sockets.readAll().split('\n');
        int bound = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            bound += fields.size() > 5 && fields[4] != "0" && fields[5] == "1";
        }
        return bound;
    }

    std::unique_ptr<GvcpTestCamera> m_camera;
    CameraDeviceInfo m_info{};
};

// The text of the first element of this name in the description a client gets
// (WOX_XML_GetGenICamXML), as the client's XML reader reads it; why not, in parentheses.
QString clientElementText(WOX_HANDLE h, const char* element)
{
    unsigned int length = 0;
    if (unsigned(WOX_XML_GetGenICamXML(h, nullptr, 0, &length)) != WOX_E_BUFOVER)
        return QStringLiteral("(no length)");
    QByteArray text(int(length), '\0');
    if (WOX_XML_GetGenICamXML(h, reinterpret_cast<unsigned char*>(text.data()), length, &length) != 0)
        return QStringLiteral("(no text)");
    text.truncate(int(qstrnlen(text.constData(), uint(text.size()))));
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String(element)) {
            const QString value = reader.readElementText();
            return reader.hasError() ? QStringLiteral("(%1)").arg(reader.errorString()) : value;
        }
    }
    return reader.hasError() ? QStringLiteral("(%1)").arg(reader.errorString()) : QStringLiteral("(none)");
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

// Forty formulas, each reading the next one twice: 2^40 evaluations for `top`.
QByteArray fanOutNodes(const char* top)
{
    return QByteArray::fromStdString(dorvtest::fanningFormulas(top, 40, 2, "L40") +
                                     "<Integer Name=\"L40\"><Value>1</Value></Integer>\n");
}

std::atomic<int> g_losses{0};
// When the first loss since countLosses() reached the owner's callback (steady clock ticks):
// the moment the user's program hears of it, whenever the test's thread gets to look.
std::atomic<std::chrono::steady_clock::rep> g_firstLossAt{0};

void countLoss(unsigned int type, void*)
{
    if (type != WOX_EXCEPTION_DEV_DISCONNECT)
        return;
    std::chrono::steady_clock::rep none = 0;
    g_firstLossAt.compare_exchange_strong(none, std::chrono::steady_clock::now().time_since_epoch().count());
    ++g_losses;
}

}  // namespace

TEST_F(AravisCameraFaultTest, ADescriptionThatCannotBeEvaluatedIsRefusedAtOpenWithItsReason)
{
    const struct {
        const char* what;
        QByteArray xml;
        const char* reason;
    } cases[] = {
        // Aravis reads its stream's packet size itself, through the camera's own engine: a
        // cycle there would end the program, a register of no bytes give it any size.
        {"a cycle behind the transport features", transportCycleDescription(), "lead back to it"},
        {"a register of no bytes behind the stream's packet size",
         description("  <Integer Name=\"F\"><pValue>GevSCPSPacketSize</pValue></Integer>\n"
                     "  <Integer Name=\"GevSCPSPacketSize\"><pValue>FReg</pValue></Integer>\n" +
                     intReg("FReg", "0x20100", 0, "Device", "RW")),
         "the IntReg FReg is 0 bytes long (and GevSCPSPacketSize is read by the camera's own engine)"},
        {"a fan-out behind a chunk",
         description("  <Integer Name=\"F\"><pValue>ChunkWidth</pValue></Integer>\n" + fanOutNodes("ChunkWidth")),
         "steps"},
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

TEST_F(AravisCameraFaultTest, HostileDescriptionsOpenAndOnlyTheFeatureAtFaultFails)
{
    // Each case: F is at fault in its own way; W is the camera's width register (640), which
    // works. The camera opens, F gives the status of its case read and written, and neither
    // the SDK nor Aravis crashes, hangs or reads memory it should not.
    std::vector<dorvtest::HostileDescription> cases =
        dorvtest::hostileDescriptions({"F", "WReg", "0x20104", "BigEndian"});
    cases.push_back({"an integer register of no bytes",
                     "<Integer Name=\"F\"><pValue>FReg</pValue></Integer>" +
                         intReg("FReg", "0x20104", 0, "Device", "RW").toStdString(),
                     WOX_E_GC_ACCESS, 2, WOX_E_GC_ACCESS});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->setRegister(kWidthRegister, 640);
        m_camera->serveDescription(description(QByteArray::fromStdString(c.nodes) + R"(
  <Integer Name="W"><pValue>WReg</pValue></Integer>
)" + intReg("WReg", "0x20100", 4, "Device", "RW")));
        WOX_HANDLE h = nullptr;
        ASSERT_TRUE(returnsWithin([&] { h = openCamera(m_info); }, 10000));
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        WOX_CC_INTVALUE integer{};
        WOX_CC_FLOATVALUE real{};
        WOX_CC_ENUMVALUE choice{};
        WOX_CC_STRINGVALUE text{};
        int read = -1;
        int write = -1;
        ASSERT_TRUE(returnsWithin(
            [&] {
                switch (c.kind) {
                case 'i':
                    read = WOX_CC_GetIntValue(h, "F", &integer);
                    write = WOX_CC_SetIntValue(h, "F", unsigned(c.written));
                    break;
                case 'f':
                    read = WOX_CC_GetFloatValue(h, "F", &real);
                    write = WOX_CC_SetFloatValue(h, "F", float(c.written));
                    break;
                case 'e':
                    read = WOX_CC_GetEnumValue(h, "F", &choice);
                    write = WOX_CC_SetEnumValue(h, "F", unsigned(c.written));
                    break;
                default:
                    read = WOX_CC_GetStringValue(h, "F", &text);
                    write = WOX_CC_SetStringValue(h, "F", std::string(size_t(c.written), 'x').c_str());
                    break;
                }
            },
            10000));
        EXPECT_EQ(unsigned(read), c.read) << "read as " << integer.nCurValue << " / " << real.fCurValue;
        EXPECT_EQ(unsigned(write), c.write);
        if (c.read == WOX_E_GC_ACCESS) {
            WOX_XML_AccessMode mode = WOX_AM_RW;
            EXPECT_EQ(WOX_XML_GetNodeAccessMode(h, "F", &mode), 0);
            EXPECT_EQ(mode, WOX_AM_NA);
        }
        // The rest of the camera works.
        WOX_CC_INTVALUE width{};
        EXPECT_EQ(WOX_CC_GetIntValue(h, "W", &width), 0);
        EXPECT_EQ(width.nCurValue, 640u);
        EXPECT_EQ(WOX_CC_SetIntValue(h, "W", 320), 0);
        EXPECT_EQ(m_camera->registerValue(kWidthRegister), 320u);
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
    }
    m_camera->setRegister(kWidthRegister, 640);
}

TEST_F(AravisCameraFaultTest, ARegisterThatChangesBetweenTwoReadsOfOneFeatureIsReadAgainNeverMixed)
{
    // A camera's counter register read twice by one feature (its two bytes as two bit fields):
    // one that changed between the two reads is read again, so the feature is made of one
    // reading; one that changes whenever it is read gives no value, and the SDK log says why.
    constexpr uint32_t kCounter = 0x20104;
    m_camera->serveDescription(description(R"(  <IntSwissKnife Name="F"><pVariable Name="H">Hi</pVariable><pVariable Name="L">Lo</pVariable><Formula>(H &lt;&lt; 8) | L</Formula></IntSwissKnife>
  <MaskedIntReg Name="Hi"><Address>0x20104</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable><LSB>23</LSB><MSB>16</MSB><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></MaskedIntReg>
  <MaskedIntReg Name="Lo"><Address>0x20104</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable><LSB>31</LSB><MSB>24</MSB><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></MaskedIntReg>
)"));
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
    // 0x12FF: a read between the two of a feature makes it 0x1300, and H and L read apart give
    // 0x1300 | 0xFF or 0x1200 | 0x00 (whichever comes first), not what the camera held.
    m_camera->setRegister(kCounter, 0x12FF);
    m_camera->changeWhenRead(kCounter, 1);
    WOX_CC_INTVALUE value{};
    ASSERT_EQ(WOX_CC_GetIntValue(h, "F", &value), 0);
    EXPECT_EQ(value.nCurValue, 0x1300u);
    EXPECT_EQ(m_camera->timesChangingRegisterRead(), 4) << "two reads, again";
    // Always changing: never one reading.
    m_camera->setRegister(kCounter, 0x12FF);
    m_camera->changeWhenRead(kCounter, -1);
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "F", &value)), WOX_E_GC_GENERIC) << "read as " << value.nCurValue;
    EXPECT_EQ(m_camera->timesChangingRegisterRead(), 6);
    const QByteArray log = sdkLogText();
    EXPECT_TRUE(log.contains("the register at 0x20104 read ")) << log.toStdString();
    EXPECT_TRUE(log.contains("within one reading of F, on each of 3 tries")) << log.toStdString();
    // Holding again, it reads.
    m_camera->changeWhenRead(0, 0);
    m_camera->setRegister(kCounter, 0x4321);
    ASSERT_EQ(WOX_CC_GetIntValue(h, "F", &value), 0);
    EXPECT_EQ(value.nCurValue, 0x4321u);
}

TEST_F(AravisCameraFaultTest, FeaturesReadingANodeTheDescriptionLacksAreUnavailableAndTheCameraWorks)
{
    // F reads a node that is not there (which the GenICam engine reads as 0), G reads F, and
    // W is the camera's width register.
    m_camera->serveDescription(description(R"(  <Integer Name="F"><pValue>Missing</pValue></Integer>
  <IntSwissKnife Name="G"><pVariable Name="X">F</pVariable><Formula>X*2</Formula></IntSwissKnife>
  <Integer Name="W"><pValue>WReg</pValue></Integer>
)" + intReg("WReg", "0x20100", 4, "Device", "RW")));
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
    for (const char* name : {"F", "G"}) {
        SCOPED_TRACE(name);
        WOX_CC_INTVALUE value{};
        EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, name, &value)), WOX_E_GC_ACCESS) << "read as " << value.nCurValue;
        EXPECT_NE(WOX_CC_SetIntValue(h, name, 4), 0);
        WOX_XML_AccessMode mode = WOX_AM_RW;
        EXPECT_EQ(WOX_XML_GetNodeAccessMode(h, name, &mode), 0);
        EXPECT_EQ(mode, WOX_AM_NA);
    }
    WOX_CC_INTVALUE width{};
    EXPECT_EQ(WOX_CC_GetIntValue(h, "W", &width), 0);
    EXPECT_EQ(width.nCurValue, 640u);
    const QByteArray log = sdkLogText();
    EXPECT_TRUE(log.contains("2 features of its GenICam description read nodes the description lacks")) << log.toStdString();
    EXPECT_TRUE(log.contains("F (reads \"Missing\")")) << log.toStdString();
}

TEST_F(AravisCameraFaultTest, AReadThatHoldsTheControlChannelForSecondsIsNoLostCamera)
{
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    g_losses = 0;
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(h, countLoss, nullptr), 0);

    // The camera answers nothing else meanwhile. Longer than the silence after which a
    // camera counts as lost (two thirds of its three-second heartbeat time), telling the
    // controller to wait; and late, but within one of Aravis's tries (500 ms), without a word
    // before its answer.
    const struct {
        const char* what;
        int ms;
        bool pending;
    } cases[] = {{"3 s, the controller told to wait", 3000, true}, {"300 ms, nothing said before", 300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->slowDownReads(kWidthRegister, c.ms, c.pending);
        WOX_CC_INTVALUE width{};
        EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
        EXPECT_EQ(width.nCurValue, 640u);
        m_camera->slowDownReads(0, 0);

        // The checks of the camera that waited behind the read have their answers now, and
        // some more after them: a verdict on the busy time would have been given by then.
        const size_t reads = privilegeReads();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0 || privilegeReads() >= reads + 4; }, 10000));
        EXPECT_EQ(g_losses, 0);
        EXPECT_FALSE(sdkLogText().contains("does not answer on its control channel")) << "a call timed out";
        EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);
        EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
    }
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

TEST_F(AravisCameraFaultTest, FramesWithChunksArriveWithTheirValuesAndTheImageAlone)
{
    // The description as it is, and with a Latin-1 "µs" up front in a text that says it is
    // UTF-8: Aravis's own reading of that stops at the byte, before the chunk features.
    QByteArray latin1 = chunkCameraDescription(8, 4, 32 + kChunkBytes);
    latin1.insert(latin1.indexOf("<Port Name=\"ChunkPort\">"),
                  "<Integer Name=\"Unit\"><ToolTip>in \xb5s</ToolTip><Value>1</Value></Integer>\n");
    for (const QByteArray& described : {chunkCameraDescription(8, 4, 32 + kChunkBytes), latin1}) {
        SCOPED_TRACE(described == latin1 ? "Latin-1" : "UTF-8");
        m_camera->serveDescription(described);
        // A camera counting 125 million ticks a second: its chunk time stamp is in those ticks.
        m_camera->setTimestampTickFrequency(125000000);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(WOX_CC_SetBoolValue(h, "ChunkModeActive", true), 0);
        ASSERT_EQ(m_camera->registerValue(0x20308), 1u);
        ASSERT_EQ(WOX_CC_StartGrabbing(h), 0) << sdkLogText().toStdString();
        ASSERT_TRUE(streamReady());
        // The stream runs with an image frame without chunks; the chunk frames follow it.
        const std::pair<uint32_t, uint64_t> started = startFrames(h, 8, 4, *m_camera);
        ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
        const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);

        uint16_t block = 0;
        for (const ChunkLayout& c : kChunkLayouts) {
            SCOPED_TRACE(c.name);
            ++block;
            const GvcpTestCamera::StreamFrame frame =
                chunkFrame(uint16_t(started.second + block - 1), block, c.payloadType, 8, 4);
            ASSERT_EQ(frame.payload.size(), 104);
            const QByteArray image = frame.payload.left(32);
            ASSERT_TRUE(m_camera->sendFrame(frame));

            std::vector<unsigned char> pixels(128, 0xEE);
            GrabFrameInfo info{};
            ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()), 0);
            EXPECT_EQ(info.nWidth, 8);
            EXPECT_EQ(info.nHeight, 4);
            EXPECT_EQ(info.nFrameLen, 32u);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pixels.data()), 32), image);
            EXPECT_EQ(pixels[32], 0xEE) << "more than the image was copied";
            expectChunkValues(info, block, 8, 4);
            EXPECT_EQ(info.nFrameNum, started.first + block);
        }
        const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
        EXPECT_EQ(net.nLostFrameCount, before.nLostFrameCount);
        EXPECT_EQ(net.nNetRecvFrameCount, before.nNetRecvFrameCount + 2u);
        stopAndRelease(h);
        m_camera->setRegister(0x20308, 0);
    }
}

TEST_F(AravisCameraFaultTest, APayloadSizeNoStreamCanHoldGivesNoStreamAndSaysWhy)
{
    // A broken formula or register in the camera's description: the start is refused with the
    // reason, the camera is never told to stream, and it stays open and usable.
    const struct {
        const char* what;
        qint64 payload;
        unsigned status;
        const char* reason;
    } cases[] = {
        {"a petabyte", qint64(1) << 50, WOX_E_RESOURCE, "more than half of this computer's"},
        {"negative", -512, WOX_E_GC_GENERIC, "reports no PayloadSize"},
        {"zero", 0, WOX_E_GC_GENERIC, "reports no PayloadSize"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->serveDescription(streamingDescription(128, 128, c.payload));
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(unsigned(WOX_CC_StartGrabbing(h)), c.status);
        const QByteArray log = sdkLogText();
        EXPECT_TRUE(log.contains(c.reason)) << log.toStdString();
        EXPECT_EQ(m_camera->registerValue(kAcquisitionStart), 0u) << "the camera was told to stream";
        WOX_CC_INTVALUE width{};
        EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
        EXPECT_EQ(width.nCurValue, 128u);
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
    }
}

TEST_F(AravisCameraFaultTest, AnIncompleteFrameOfACameraWithoutResendHoldsBackNoNewerOne)
{
    // 128x128 Mono8 frames in several data packets; the camera declares no packet resend,
    // the client asks for it (its default). The second frame loses its first data packet.
    m_camera->serveDescription(streamingDescription(128, 128, kFrameBytes));
    const struct {
        const char* what;
        bool handOver;
    } cases[] = {{"incomplete frames dropped (the default)", false}, {"incomplete frames handed over", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        if (c.handOver) {
            ASSERT_EQ(WOX_CC_SetThrowAbnormalImage(h, false), 0);
        }
        const size_t resendRequests = m_camera->received(0x0040).size();
        ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
        ASSERT_TRUE(streamReady());
        // The stream runs; then three frames by their place after the one that started it,
        // the first of them incomplete.
        const std::pair<uint32_t, uint64_t> started = startFrames(h, 128, 128, *m_camera);
        ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
        const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
        auto blockAt = [&](uint32_t place) { return uint16_t(started.second - 1 + place); };
        for (uint32_t place = 1; place <= 3; ++place) {
            GvcpTestCamera::StreamFrame frame = wholeFrame(blockAt(place), 128, 128);
            if (place == 1)
                frame.lostPackets = {1};
            ASSERT_TRUE(m_camera->sendFrame(frame));
        }
        const int firstPacket = m_camera->dataBytesPerPacket();
        ASSERT_GT(firstPacket, 0);
        ASSERT_LT(firstPacket, kFrameBytes);
        const std::vector<uint32_t> expected = c.handOver ? std::vector<uint32_t>{1, 2, 3} : std::vector<uint32_t>{2, 3};
        std::vector<unsigned char> pixels(kFrameBytes);
        for (uint32_t place : expected) {
            GrabFrameInfo info{};
            ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()), 0)
                << "frame " << place << " after the start does not come";
            EXPECT_EQ(info.nFrameNum, started.first + place);
            EXPECT_EQ(info.nWidth, 128);
            EXPECT_EQ(info.nHeight, 128);
            const QByteArray got(reinterpret_cast<const char*>(pixels.data()), kFrameBytes);
            if (place == 1) {
                EXPECT_GT(info.nLostPacket, 0u);
                // The packets that came are in their places.
                EXPECT_TRUE(got.mid(firstPacket) == framePixels(blockAt(1), kFrameBytes).mid(firstPacket));
            } else {
                EXPECT_EQ(info.nLostPacket, 0u);
                EXPECT_TRUE(got == framePixels(blockAt(place), kFrameBytes)) << "frame " << place;
            }
        }
        EXPECT_EQ(m_camera->received(0x0040).size(), resendRequests)
            << "a camera that declares no resend was asked to resend";
        const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
        EXPECT_EQ(net.nNetRecvFrameCount - before.nNetRecvFrameCount, expected.size());
        EXPECT_EQ(net.nLostFrameCount - before.nLostFrameCount, 3u - expected.size());
        EXPECT_GT(net.nLostPacketCount, 0);
        EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        m_camera->setRegister(kAcquisitionStart, 0);
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
    }
}

namespace {

// A frame of `width` x `height` Mono8 pixels sent with these packets lost on their first way:
// packets by their ids (the leader is 0, the first data packet 1), and if asked the last data
// packet and the trailer.
GvcpTestCamera::StreamFrame lossyFrame(uint16_t block, uint32_t width, uint32_t height, int dataBytes,
                                       const std::vector<uint32_t>& lostData, bool loseLastData, bool loseTrailer)
{
    GvcpTestCamera::StreamFrame frame = wholeFrame(block, width, height);
    const uint32_t dataPackets = uint32_t((frame.payload.size() + dataBytes - 1) / dataBytes);
    frame.lostPackets = lostData;
    if (loseLastData)
        frame.lostPackets.push_back(dataPackets);
    if (loseTrailer)
        frame.lostPackets.push_back(dataPackets + 1);
    return frame;
}

}  // namespace

TEST_F(AravisCameraFaultTest, AFrameWhoseLeaderIsLostReachesTheCallerWhenAravisGivesItUpNotWithTheNextFrame)
{
    // A frame's leader is lost on the way, its data packets arrive (and its trailer, or not).
    // Aravis gives the frame up once its frame retention runs out, or for the next frame
    // where the camera does not resend, without a block id: it learns that from the leader
    // alone. A triggered camera sends nothing more until the next trigger: the caller hears
    // of the frame, handed over incomplete or counted lost, while nothing follows it. A
    // free-running camera's next frame follows at once: the caller gets both in the camera's
    // order. Either way the next frame numbers on and no frame is counted twice. A frame
    // whose leader Aravis does not take (a payload type it has no use for) is given up the
    // same way, and counted lost: it is no picture of the stream's image. The stream's first
    // frame too: it is frame 1. And a frame in a buffer that held an earlier frame, which
    // Aravis leaves with that frame's block id when no leader tells it another.
    m_camera->serveDescription(streamingDescription(128, 128, kFrameBytes));
    const struct {
        const char* what;
        bool declaresResend;  // and never answers a request
        bool handOver;        // incomplete frames handed over
        bool loseTrailer;
        bool nextAtOnce;      // free-running: the next frame follows at once
        uint16_t payloadType = 1;  // other than an image's (1): the leader arrives, Aravis does not take it
        bool first = false;        // the stream's first frame
        int framesBefore = 0;      // whole frames the stream takes first: every buffer held one
    } cases[] = {
        {"triggered, a camera without resend, incomplete frames handed over", false, true, false, false},
        {"triggered, a camera without resend, incomplete frames dropped (the default)", false, false, false, false},
        {"triggered, the leader and the trailer lost", false, true, true, false},
        {"triggered, a camera that declares resend and never resends", true, true, false, false},
        {"triggered, a camera that declares resend, the trailer lost too, incomplete frames dropped", true, false,
         true, false},
        {"free-running, a camera without resend", false, true, false, true},
        {"free-running, a camera that declares resend and never resends", true, true, false, true},
        {"triggered, a file's leader, incomplete frames handed over", false, true, false, false, 3},
        {"triggered, the stream's first frame, incomplete frames handed over", false, true, false, false, 1, true},
        {"triggered, the stream's first frame, a camera that declares resend, incomplete frames dropped", true,
         false, false, false, 1, true},
        {"triggered, every buffer of the stream used before, incomplete frames handed over", false, true, false,
         false, 1, false, 24},
        {"free-running, every buffer of the stream used before, incomplete frames dropped", false, false, false,
         true, 1, false, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->declarePacketResend(c.declaresResend);
        for (int run = 1;; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            WOX_HANDLE h = openCamera(m_info);
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(WOX_CC_SetThrowAbnormalImage(h, !c.handOver), 0);
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            ASSERT_TRUE(streamReady());
            std::pair<uint32_t, uint64_t> started =
                c.first ? std::pair<uint32_t, uint64_t>(0, 1) : startFrames(h, 128, 128, *m_camera);
            ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
            for (int i = 0; i < c.framesBefore; ++i, ++started.first, ++started.second) {
                std::vector<unsigned char> pixels(kFrameBytes);
                GrabFrameInfo info{};
                ASSERT_TRUE(m_camera->sendFrame(wholeFrame(uint16_t(started.second), 128, 128)));
                ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()), 0);
            }
            const int dataBytes = m_camera->dataBytesPerPacket();
            ASSERT_GT(dataBytes, 0);
            ASSERT_LT(dataBytes, kFrameBytes);
            const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
            const uint16_t block = uint16_t(started.second);
            GvcpTestCamera::StreamFrame lossy = lossyFrame(block, 128, 128, dataBytes, {}, false, c.loseTrailer);
            lossy.payloadType = c.payloadType;
            if (c.payloadType == 1)
                lossy.lostPackets.push_back(0);
            const bool shown = c.handOver && c.payloadType == 1;
            const GvcpTestCamera::StreamFrame next = wholeFrame(uint16_t(block + 1), 128, 128);
            m_camera->takeLongestPause();
            ASSERT_TRUE(c.nextAtOnce ? m_camera->sendFrames({lossy, next}) : m_camera->sendFrame(lossy));

            std::vector<unsigned char> pixels(kFrameBytes);
            GrabFrameInfo info{};
            bool heard = false;
            QByteArray got;
            if (shown) {
                heard = WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()) == 0;
                got = QByteArray(reinterpret_cast<const char*>(pixels.data()), kFrameBytes);
            } else {
                heard = dorvtest::waitUntil(
                    [&] { return netStatistics(h).nLostFrameCount > before.nLostFrameCount; }, 5000);
            }
            const WOX_MATCH_INFO_NET_DETECT decided = netStatistics(h);
            const bool nextSent = c.nextAtOnce || m_camera->sendFrame(next);
            GrabFrameInfo nextInfo{};
            const bool nextCame =
                WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &nextInfo, frameWaitMs()) == 0;
            const WOX_MATCH_INFO_NET_DETECT after = netStatistics(h);
            ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
            // A pause of the test's camera within the frame gives Aravis the frame in two
            // parts, the second too late: the packets that came are no longer all there.
            if (runAgainAfterAPause(run))
                continue;
            ASSERT_TRUE(heard) << "the frame was neither handed over nor counted lost"
                               << (c.nextAtOnce ? "" : " while nothing followed it") << "; " << describe(decided);
            if (shown) {
                EXPECT_EQ(info.nFrameNum, started.first + 1);
                EXPECT_GT(info.nLostPacket, 0u);
                EXPECT_EQ(info.nWidth, 128);
                EXPECT_EQ(info.nHeight, 128);
                EXPECT_TRUE(got == framePixels(block, kFrameBytes)) << "every data packet came, in its place";
            }
            if (!c.nextAtOnce) {
                EXPECT_EQ(decided.nNetRecvFrameCount, before.nNetRecvFrameCount + (shown ? 1 : 0)) << describe(decided);
                EXPECT_EQ(decided.nLostFrameCount, before.nLostFrameCount + (shown ? 0 : 1)) << describe(decided);
                EXPECT_GT(decided.nLostPacketCount, before.nLostPacketCount) << describe(decided);
            }
            ASSERT_TRUE(nextSent);
            ASSERT_TRUE(nextCame) << describe(after);
            EXPECT_EQ(nextInfo.nFrameNum, started.first + 2);
            EXPECT_EQ(nextInfo.nLostPacket, 0u);
            EXPECT_EQ(after.nNetRecvFrameCount, before.nNetRecvFrameCount + (shown ? 2 : 1)) << describe(after);
            EXPECT_EQ(after.nLostFrameCount, before.nLostFrameCount + (shown ? 0 : 1)) << describe(after);
            break;
        }
    }
}

namespace {

// Frames of another camera's stream to another port of this computer, where that stream's
// socket takes them, crossing the adapter until the end of the object: whole frames with
// leader and trailer, and data packets of frames without them, under block ids far from any
// the tests' camera sends.
class OtherStream
{
public:
    OtherStream()
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), m_receiver(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(0x7F000001);
        at.sin_port = htons(kPort);
        ::bind(m_receiver, reinterpret_cast<const sockaddr*>(&at), sizeof at);
        m_thread = std::thread([this] {
            uint16_t block = 0x7000;
            while (!m_stop) {
                QByteArray leader;
                bigEndian(leader, 1, 4);           // flags, payload type: an image
                bigEndian(leader, 0, 8);           // time stamp
                bigEndian(leader, 0x01080001, 4);  // Mono8
                bigEndian(leader, 8, 4);           // 8 x 8 pixels
                bigEndian(leader, 8, 4);
                bigEndian(leader, 0, 8);           // offsets
                bigEndian(leader, 0, 4);           // padding
                send(packet(block, 1, 0, leader));
                send(packet(block, 3, 1, framePixels(block, 64)));
                send(packet(block, 2, 2, QByteArray(8, char(0))));
                send(packet(uint16_t(block + 1), 3, 1, framePixels(block + 1, 64)));
                block = uint16_t(block + 2 < 0x7F00 ? block + 2 : 0x7000);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~OtherStream()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : {m_fd, m_receiver}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    OtherStream(const OtherStream&) = delete;
    OtherStream& operator=(const OtherStream&) = delete;

private:
    static constexpr uint16_t kPort = 50123;
    static QByteArray packet(uint16_t block, uint8_t format, uint32_t id, const QByteArray& body)
    {
        QByteArray p;
        bigEndian(p, 0, 2);
        bigEndian(p, block, 2);
        bigEndian(p, (uint32_t(format) << 24) | id, 4);
        return p + body;
    }
    void send(const QByteArray& packet) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0x7F000001);
        to.sin_port = htons(kPort);
        ::sendto(m_fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    int m_fd;
    int m_receiver;  // the other stream's socket: what it is sent is neither refused nor read
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Mono8 frames 128 pixels high whose width the caller sets (at kWidthRegister): the payload
// follows it, and a wider image starts the stream again.
QByteArray widthFollowingDescription()
{
    return description("  <Integer Name=\"F\"><Value>1</Value></Integer>\n"
                       "  <Integer Name=\"Height\"><Value>128</Value></Integer>\n"
                       "  <Integer Name=\"PixelFormat\"><Value>17301505</Value></Integer>\n"
                       "  <IntSwissKnife Name=\"PayloadSize\"><pVariable Name=\"W\">Width</pVariable>"
                       "<Formula>W*128</Formula></IntSwissKnife>\n"
                       "  <Command Name=\"AcquisitionStart\"><pValue>AcquisitionStartReg</pValue>"
                       "<CommandValue>1</CommandValue></Command>\n"
                       "  <Command Name=\"AcquisitionStop\"><pValue>AcquisitionStopReg</pValue>"
                       "<CommandValue>1</CommandValue></Command>\n" +
                       intReg("Width", "0x20100", 4, "Device", "RW") +
                       intReg("AcquisitionStartReg", "0x20300", 4, "Device", "RW") +
                       intReg("AcquisitionStopReg", "0x20304", 4, "Device", "RW"));
}

}  // namespace

TEST_F(AravisCameraFaultTest, AStreamsFirstFrameThatLosesItsLeaderIsCountedLostOnceAtEveryStart)
{
    // Every start of the acquisition is a stream of its own, counted from nothing: its first
    // frame loses its leader (or its trailer) on the way and the next frame arrives whole. The
    // first is counted lost once, with the one packet it lost, and never handed over
    // (incomplete frames dropped, the default), the next is frame 2, and nothing else reaches
    // the caller: on the stream right after the camera was opened too, whether the camera
    // begins its block ids anew at every start or goes on with them, whether they wrap (16
    // bits, 0 left out) right after the first frame, and after the image grew while
    // streaming, which starts the stream again, its numbers going on. With the raw-socket
    // capability the stream receives on a packet socket, which takes whatever crosses the
    // adapters until its filter is set: frames of another camera's stream to another port
    // meanwhile are no frames of this camera, neither handed over nor counted. Without it
    // (a UDP socket) the counts are the same.
    constexpr uint32_t kSide = 128;
    m_camera->serveDescription(widthFollowingDescription());
    enum class Start { Again, Wider };  // a stop and a start; the image made wider while streaming
    const struct {
        const char* what;
        std::vector<uint16_t> firstBlocks;  // of each start's first frame
        std::vector<Start> starts;          // how each start after the first comes
        bool otherTraffic = false;
        bool loseTrailer = false;  // the first frame's trailer rather than its leader
    } cases[] = {
        {"block ids begun anew at every start", {1, 1, 1}, {Start::Again, Start::Again}},
        {"block ids going on from the last start's", {1, 3, 5}, {Start::Again, Start::Again}},
        {"16-bit block ids wrapping after the first frame", {0xFFFF, 0xFFFF}, {Start::Again}},
        {"the image made wider while streaming", {1, 3, 5}, {Start::Wider, Start::Wider}},
        {"another camera's stream crossing the adapter while the stream starts", {1, 1, 3},
         {Start::Again, Start::Wider}, true},
        {"the first frame's trailer lost", {1, 1}, {Start::Again}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int run = 1;; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            m_camera->setRegister(kWidthRegister, kSide);
            WOX_HANDLE h = openCamera(m_info);
            ASSERT_NE(h, nullptr);
            bool paused = false;
            uint32_t width = kSide;
            uint32_t numberBase = 0;  // frames of the earlier streams of this start
            WOX_MATCH_INFO_NET_DETECT before{};
            for (size_t i = 0; i < c.firstBlocks.size() && !paused; ++i) {
                SCOPED_TRACE("stream " + std::to_string(i + 1));
                {
                    std::unique_ptr<OtherStream> other(c.otherTraffic ? new OtherStream : nullptr);
                    if (i == 0 || c.starts[i - 1] == Start::Again) {
                        if (i > 0) {
                            ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
                        }
                        ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
                        numberBase = 0;
                        before = WOX_MATCH_INFO_NET_DETECT{};
                    } else {
                        // The payload grows past the stream's buffers: the stream starts again.
                        width += 16;
                        ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", width), 0);
                        numberBase += 2;
                        before = netStatistics(h);
                    }
                }
                // The first frame goes out as the start returns, as a camera triggered right
                // then sends it: the stream takes it whole (but its leader).
                ASSERT_EQ(m_camera->registerValue(kAcquisitionStart), 1u);
                const uint16_t block = c.firstBlocks[i];
                const int dataBytes = m_camera->dataBytesPerPacket();
                ASSERT_GT(dataBytes, 0);
                GvcpTestCamera::StreamFrame first =
                    lossyFrame(block, width, kSide, dataBytes, {}, false, c.loseTrailer);
                if (!c.loseTrailer)
                    first.lostPackets.push_back(0);
                const GvcpTestCamera::StreamFrame next = wholeFrame(uint16_t(block == 0xFFFF ? 1 : block + 1), width, kSide);
                m_camera->takeLongestPause();
                ASSERT_TRUE(m_camera->sendFrames({first, next}));

                std::vector<unsigned char> pixels(width * kSide);
                GrabFrameInfo info{};
                const int got =
                    WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs());
                const WOX_MATCH_INFO_NET_DETECT after = netStatistics(h);
                // Aravis gives up a frame whose packets pause as long as its frame retention.
                if (runAgainAfterAPause(run)) {
                    paused = true;
                    break;
                }
                ASSERT_EQ(got, 0) << "the whole frame after the first does not come; " << describe(after);
                EXPECT_EQ(info.nFrameNum, numberBase + 2) << "the first frame is frame 1";
                EXPECT_EQ(info.nWidth, width);
                EXPECT_EQ(info.nLostPacket, 0u);
                EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(pixels.data()), int(pixels.size())) == next.payload)
                    << "the caller got another frame than the camera's second";
                EXPECT_EQ(after.nNetRecvFrameCount - before.nNetRecvFrameCount, 1u) << describe(after);
                EXPECT_EQ(after.nLostFrameCount - before.nLostFrameCount, 1u) << describe(after);
                EXPECT_EQ(after.nLostPacketCount - before.nLostPacketCount, 1) << "its leader (or trailer); " << describe(after);
                // Aravis puts its frames out in the order it began them: any other frame would
                // be waiting by now.
                EXPECT_NE(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, 0), 0)
                    << "frame " << info.nFrameNum << " of " << info.nWidth << "x" << info.nHeight << " reached the caller";
            }
            ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
            if (!paused)
                break;
        }
    }
}

TEST_F(AravisCameraFaultTest, AFrameStillHeldAtAStopIsCountedLostOnceAndOneOfWhichNothingCameIsNot)
{
    // The user stops while Aravis still holds the stream's last frames, waiting for packets
    // lost on the way (a resend time-out of a second: it would wait four). Every frame of which
    // packets came and that never reached the caller is counted lost at the stop, with the
    // packets it lost: one whose trailer, leader and trailer, or every data packet was lost,
    // and the whole frames a camera that resends had held behind an incomplete one. A frame
    // of which nothing came is not counted: it has not arrived. A stop of the stream within
    // the acquisition (the image made wider) counts the frame once, and the next frame
    // numbers on after it. On a UDP socket and on a packet socket alike.
    constexpr uint32_t kSide = 128;
    constexpr uint32_t kTrailer = 0x10000, kEveryData = 0x10001;  // stand for those packets
    m_camera->serveDescription(widthFollowingDescription());
    enum class End { Stop, Wider };
    const struct {
        const char* what;
        bool declaresResend;         // and never resends
        std::vector<uint32_t> lost;  // of the last frame: packet ids (the leader is 0), kTrailer, kEveryData
        int wholeBehind;             // whole frames sent after it
        End end;
    } cases[] = {
        {"the trailer lost, a camera without resend", false, {kTrailer}, 0, End::Stop},
        {"the trailer lost, a camera that resends", true, {kTrailer}, 0, End::Stop},
        {"the leader and the trailer lost", true, {0, kTrailer}, 0, End::Stop},
        {"the leader alone came, a camera without resend", false, {kEveryData, kTrailer}, 0, End::Stop},
        {"a data packet lost, two whole frames held behind it", true, {2}, 2, End::Stop},
        {"nothing came", true, {0, kEveryData, kTrailer}, 0, End::Stop},
        {"the trailer lost, then the image made wider", true, {kTrailer}, 0, End::Wider},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->declarePacketResend(c.declaresResend);
        for (int run = 1;; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            m_camera->setRegister(kWidthRegister, kSide);
            WOX_HANDLE h = openCamera(m_info);
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(WOX_GIGE_SetResend(h, 1, 10, 1000), 0);
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            ASSERT_TRUE(streamReady());
            const std::pair<uint32_t, uint64_t> started = startFrames(h, kSide, kSide, *m_camera);
            ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
            const int dataBytes = m_camera->dataBytesPerPacket();
            ASSERT_GT(dataBytes, 0);
            const uint32_t dataPackets = uint32_t((kSide * kSide + uint32_t(dataBytes) - 1) / uint32_t(dataBytes));
            GvcpTestCamera::StreamFrame last = wholeFrame(uint16_t(started.second), kSide, kSide);
            for (uint32_t id : c.lost) {
                for (uint32_t d = 1; id == kEveryData && d <= dataPackets; ++d)
                    last.lostPackets.push_back(d);
                if (id != kEveryData)
                    last.lostPackets.push_back(id == kTrailer ? dataPackets + 1 : id);
            }
            std::vector<GvcpTestCamera::StreamFrame> frames{last};
            for (int i = 1; i <= c.wholeBehind; ++i)
                frames.push_back(wholeFrame(uint16_t(started.second + uint64_t(i)), kSide, kSide));
            const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
            const uint64_t bytesBefore = m_camera->streamCounts().arrivingBytes;
            ASSERT_TRUE(m_camera->sendFrames(frames));
            const uint64_t arriving = m_camera->streamCounts().arrivingBytes - bytesBefore;
            // Aravis has taken every packet that came.
            ASSERT_TRUE(dorvtest::waitUntil(
                [&] { return uint64_t(netStatistics(h).nReceiveDataSize - before.nReceiveDataSize) >= arriving; },
                frameWaitMs()))
                << describe(netStatistics(h));
            const WOX_MATCH_INFO_NET_DETECT held = netStatistics(h);
            const uint32_t lostFrames = arriving == 0 ? 0u : uint32_t(1 + c.wholeBehind);
            const int64_t lostPackets = arriving == 0 ? 0 : int64_t(last.lostPackets.size());
            WOX_MATCH_INFO_NET_DETECT after{};
            GrabFrameInfo next{};
            if (c.end == End::Wider) {
                // The payload grows past the stream's buffers: the stream starts again, its
                // counts and numbers going on, and the camera's next frame is of the new width.
                ASSERT_EQ(WOX_CC_SetIntValueEx(h, "Width", kSide + 16), 0);
                ASSERT_TRUE(streamReady());
                const uint64_t block = started.second + 1 + uint64_t(c.wholeBehind);
                ASSERT_TRUE(m_camera->sendFrame(wholeFrame(uint16_t(block), kSide + 16, kSide)));
                std::vector<unsigned char> pixels((kSide + 16) * kSide);
                ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &next, frameWaitMs()), 0)
                    << describe(netStatistics(h));
            }
            ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
            after = netStatistics(h);
            m_camera->setRegister(kAcquisitionStart, 0);
            destroy(h);
            ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
            // The test held up past Aravis's wait for the packets: it gave the frames up itself.
            if (held.nLostFrameCount != before.nLostFrameCount && run < 5) {
                std::printf("Aravis gave the frames up before the stop (%s): the run is made again\n",
                            describe(held).c_str());
                continue;
            }
            const uint32_t received = c.end == End::Wider ? 1u : 0u;
            EXPECT_EQ(after.nNetRecvFrameCount - before.nNetRecvFrameCount, received) << describe(after);
            EXPECT_EQ(after.nLostFrameCount - before.nLostFrameCount, lostFrames) << describe(after);
            EXPECT_EQ(after.nLostPacketCount - before.nLostPacketCount, lostPackets) << describe(after);
            if (c.end == End::Wider) {
                EXPECT_EQ(next.nFrameNum, started.first + 2 + uint32_t(c.wholeBehind)) << "the held frame is frame "
                                                                                       << started.first + 1;
                EXPECT_EQ(next.nWidth, kSide + 16);
            }
            break;
        }
    }
}

TEST_F(AravisCameraFaultTest, StatisticsReadWhileFramesArriveNeverTakeALostFrameBack)
{
    // The client shows the counts while the stream runs and weighs the lost frames against
    // the received ones. Read as fast as another thread can while bursts of frames arrive (a
    // camera without resend: each frame is decided on in its order, and one lost on a busy
    // machine stays lost), a frame counted lost is never counted received afterwards, nor a
    // received one taken back: either would have been a frame read midway through its hand-over.
    constexpr uint32_t kSide = 64;
    constexpr int kBursts = 10, kBurstFrames = 20;
    m_camera->serveDescription(streamingDescription(kSide, kSide, kSide * kSide));
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    // Room for two bursts: the caller takes every frame before the next burst, and none is
    // pushed out of its queue (which counts it lost after it was received).
    ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 2 * kBurstFrames), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(streamReady());
    const std::pair<uint32_t, uint64_t> started = startFrames(h, kSide, kSide, *m_camera);
    ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
    const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);

    std::atomic<bool> done{false};
    std::atomic<unsigned> reads{0};
    std::mutex seenLock;
    std::string wentBack;  // the first pair of reads whose counts went back
    std::thread reader([&] {
        WOX_MATCH_INFO_NET_DETECT last = before;
        while (!done.load()) {
            WOX_MATCH_INFO_NET_DETECT now{};
            WOX_ALL_MATCH_INFO request{};
            request.nType = WOX_MATCH_TYPE_NET_DETECT;
            request.pInfo = &now;
            request.nInfoSize = sizeof now;
            if (WOX_CC_GetAllMatchInfo(h, &request) != 0)
                continue;
            ++reads;
            if (now.nLostFrameCount < last.nLostFrameCount || now.nNetRecvFrameCount < last.nNetRecvFrameCount) {
                std::lock_guard<std::mutex> lock(seenLock);
                if (wentBack.empty())
                    wentBack = describe(last) + ", then " + describe(now);
            }
            last = now;
        }
    });
    // A failed assertion below leaves the test with the reader ended too.
    struct Ending {
        std::atomic<bool>& done;
        std::thread& reader;
        ~Ending()
        {
            done = true;
            if (reader.joinable())
                reader.join();
        }
    } ending{done, reader};
    std::vector<unsigned char> pixels(kSide * kSide);
    uint64_t block = started.second;
    for (int burst = 1; burst <= kBursts; ++burst) {
        std::vector<GvcpTestCamera::StreamFrame> frames;
        for (int i = 0; i < kBurstFrames; ++i, ++block)
            frames.push_back(wholeFrame(uint16_t(block), kSide, kSide));
        ASSERT_TRUE(m_camera->sendFrames(frames));
        // Every frame sent so far decided on: received or counted lost. The caller takes them
        // as they come.
        const unsigned sent = unsigned(burst * kBurstFrames);
        EXPECT_TRUE(dorvtest::waitUntil(
            [&] {
                GrabFrameInfo info{};
                while (WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, 0) == 0) {
                }
                const WOX_MATCH_INFO_NET_DETECT s = netStatistics(h);
                return s.nNetRecvFrameCount + s.nLostFrameCount >= before.nNetRecvFrameCount + before.nLostFrameCount + sent;
            },
            frameWaitMs()))
            << "burst " << burst << ": " << describe(netStatistics(h));
    }
    done = true;
    reader.join();
    const WOX_MATCH_INFO_NET_DETECT after = netStatistics(h);
    std::printf("%u reads of the statistics while %d frames arrived: %s\n", reads.load(), kBursts * kBurstFrames,
                describe(after).c_str());
    EXPECT_GT(reads.load(), 0u);
    EXPECT_TRUE(wentBack.empty()) << wentBack;
    EXPECT_EQ(after.nNetRecvFrameCount + after.nLostFrameCount,
              before.nNetRecvFrameCount + before.nLostFrameCount + kBursts * kBurstFrames)
        << describe(after);
    ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
}

TEST_F(AravisCameraFaultTest, LostPacketsAreThePacketsThatNeverCame)
{
    // Frames of a dozen data packets; two lose packets in their middle. Only those count as
    // lost, not every packet after the first gap: the client weighs the lost packets against
    // the packets received to tell a bad link, and three in some seventy is no bad link.
    m_camera->serveDescription(streamingDescription(128, 128, kFrameBytes));
    const struct {
        const char* camera;
        bool resends;  // declared, never answered: the incomplete frames are finished late
    } cases[] = {{"a camera without resend", false}, {"a camera that declares resend", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera);
        m_camera->declarePacketResend(c.resends);
        for (int run = 1;; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            m_camera->takeLongestPause();
            WOX_HANDLE h = openCamera(m_info);
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(WOX_CC_SetThrowAbnormalImage(h, false), 0);
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            ASSERT_TRUE(streamReady());
            const std::pair<uint32_t, uint64_t> started = startFrames(h, 128, 128, *m_camera);
            ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
            const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
            // The frames after the one that started the stream, by the packets each loses.
            const std::vector<std::vector<uint32_t>> lost = {{}, {3, 6}, {}, {}, {4}, {}, {}};
            ASSERT_GT(kFrameBytes / m_camera->dataBytesPerPacket(), 8);
            std::vector<uint32_t> lostInFrames;
            std::vector<unsigned char> pixels(kFrameBytes);
            uint32_t place = 0;
            for (const std::vector<uint32_t>& packets : lost) {
                GvcpTestCamera::StreamFrame frame = wholeFrame(uint16_t(started.second + place), 128, 128);
                ++place;
                frame.lostPackets = packets;
                ASSERT_TRUE(m_camera->sendFrame(frame));
                // One frame at a time once Aravis has the one before: an incomplete frame is
                // finished with the next, or when Aravis stops waiting for its packets.
                if (!packets.empty())
                    continue;
                ASSERT_TRUE(dorvtest::waitUntil(
                    [&] { return netStatistics(h).nNetRecvFrameCount >= before.nNetRecvFrameCount + place; },
                    frameWaitMs()))
                    << "Aravis never had " << place << " frames after the start";
            }
            for (uint32_t n = 0; n < place;) {
                GrabFrameInfo info{};
                ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()), 0);
                if (info.nFrameNum <= started.first)
                    continue;  // a try of the start, late
                ++n;
                if (info.nLostPacket > 0)
                    lostInFrames.push_back(info.nLostPacket);
            }
            const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
            ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
            if (runAgainAfterAPause(run))
                continue;
            EXPECT_EQ(lostInFrames.size(), 2u);
            EXPECT_EQ(net.nLostPacketCount - before.nLostPacketCount, 3) << describe(net);
            EXPECT_EQ(net.nLostFrameCount, before.nLostFrameCount);
            break;
        }
    }
}

TEST_F(AravisCameraFaultTest, FramesAreNumberedByTheirExtendedBlockIdsAndALateIncompleteOneChangesNothing)
{
    // A GigE Vision 2 camera with 64-bit block ids that cross 32 bits, declaring resend but
    // never answering a request: the incomplete frame is finished when Aravis stops waiting
    // for its packet, after the newer frames as a rule.
    m_camera->serveDescription(streamingDescription(128, 128, kFrameBytes));
    m_camera->declarePacketResend(true);
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetThrowAbnormalImage(h, false), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(streamReady());

    // The stream starts a few blocks short of 32 bits; the frames after its first are sent
    // by their steps from the next block id, and numbered by them. The sixth never leaves the
    // camera; the fourth, the first past 32 bits, loses a packet.
    const std::pair<uint32_t, uint64_t> started = startFrames(h, 128, 128, *m_camera, 0xFFFFFFFCull, true);
    ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
    const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
    const uint64_t first = started.second;
    const uint32_t numberOfFirst = started.first + 1;
    const struct {
        uint64_t step;
        bool incomplete;
    } sent[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, false}, {5, false}, {7, false}};
    auto frameOf = [&](uint64_t step, bool incomplete) {
        GvcpTestCamera::StreamFrame frame;
        frame.blockId = first + step;
        frame.extendedIds = true;
        frame.width = 128;
        frame.height = 128;
        frame.payload = framePixels(first + step, kFrameBytes);
        if (incomplete)
            frame.lostPackets = {1};
        return frame;
    };
    auto send = [&](uint64_t step, bool incomplete) { return m_camera->sendFrame(frameOf(step, incomplete)); };
    // One frame at a time once Aravis has the ones before it: a burst could overflow the socket
    // buffer of a busy machine and lose packets of frames meant to arrive whole. The incomplete
    // frame is handed over only when Aravis stops waiting for its packet, so with the next.
    uint32_t handedOver = 0;
    for (const auto& f : sent) {
        ++handedOver;
        ASSERT_TRUE(send(f.step, f.incomplete));
        if (f.incomplete)
            continue;
        ASSERT_TRUE(dorvtest::waitUntil(
            [&] { return netStatistics(h).nNetRecvFrameCount >= before.nNetRecvFrameCount + handedOver; },
            frameWaitMs()))
            << "Aravis never had " << handedOver << " frames after the start";
    }

    std::vector<unsigned char> pixels(kFrameBytes);
    std::set<uint32_t> steps;
    uint32_t newestComplete = 0;
    for (size_t n = 0; n < sizeof sent / sizeof sent[0];) {
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()), 0)
            << "after " << n << " frames";
        if (info.nFrameNum <= started.first)
            continue;  // a try of the start, late
        ++n;
        const uint32_t step = info.nFrameNum - numberOfFirst;
        EXPECT_TRUE(steps.insert(step).second) << "frame number " << info.nFrameNum << " twice";
        if (info.nLostPacket > 0) {
            EXPECT_EQ(step, 3u);
            continue;
        }
        EXPECT_GT(info.nFrameNum, newestComplete) << "complete frames in their order";
        newestComplete = info.nFrameNum;
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(pixels.data()), kFrameBytes) ==
                    framePixels(first + step, kFrameBytes))
            << "frame " << info.nFrameNum;
    }
    EXPECT_EQ(steps, (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 7}));

    // The numbers go on from the newest block id, whatever came late.
    ASSERT_TRUE(send(8, false));
    GrabFrameInfo info{};
    ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()), 0);
    EXPECT_EQ(info.nFrameNum, numberOfFirst + 8);
    EXPECT_EQ(info.nLostPacket, 0u);
    const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
    EXPECT_EQ(net.nNetRecvFrameCount - before.nNetRecvFrameCount, 8u);
    EXPECT_EQ(net.nLostFrameCount - before.nLostFrameCount, 1u) << "the frame that never left the camera";
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
}

TEST_F(AravisCameraFaultTest, APacketWithTheOtherFormOfBlockIdsFirstLeavesTheStreamsFramesWholeAndNumbered)
{
    // Aravis reads each packet's block id in the form the packet declares (16 bits, or 64 with
    // the extended-id flag), not in the form of the first packet the stream took: a packet of
    // the other form reaching the stream before its first frame (an old-format packet, a
    // leftover of another start) leaves every later frame whole and numbered by its own block
    // id, across the 16-bit wrap and past 32 bits. The packet begins a frame of its own, which
    // Aravis gives up, without a leader: it is counted as one lost frame before the others.
    m_camera->serveDescription(streamingDescription(128, 128, kFrameBytes));
    const struct {
        const char* what;
        bool extendedIds;     // the stream's block ids
        uint64_t firstBlock;  // of the stream's first frame
        bool otherFormFirst;  // a packet with the other form of block id comes first
    } cases[] = {
        {"16-bit block ids", false, 0xFFFC, false},
        {"16-bit block ids, an extended-id packet first", false, 0xFFFC, true},
        {"extended block ids", true, 0xFFFFFFFCull, false},
        {"extended block ids, a 16-bit packet first", true, 0xFFFFFFFCull, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
        ASSERT_TRUE(streamReady());
        if (c.otherFormFirst) {
            // One data packet of a frame far from the stream's block ids, the rest of it lost.
            GvcpTestCamera::StreamFrame other = wholeFrame(0, 128, 128);
            other.extendedIds = !c.extendedIds;
            other.blockId = c.extendedIds ? 0x7000 : 0x100007000ull;
            const int dataBytes = m_camera->dataBytesPerPacket(other.extendedIds);
            ASSERT_GT(dataBytes, 0);
            const uint32_t packets = uint32_t((kFrameBytes + dataBytes - 1) / dataBytes) + 2;
            for (uint32_t id = 0; id < packets; ++id) {
                if (id != 1)
                    other.lostPackets.push_back(id);
            }
            ASSERT_TRUE(m_camera->sendFrame(other));
        }
        const std::pair<uint32_t, uint64_t> started =
            startFrames(h, 128, 128, *m_camera, c.firstBlock, c.extendedIds);
        ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
        const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
        // Frames one at a time, across the wrap of 16-bit block ids (0 left out) or past 32 bits.
        std::vector<unsigned char> pixels(kFrameBytes);
        uint64_t block = started.second;
        for (uint32_t place = 1; place <= 6; ++place) {
            if (!c.extendedIds && uint16_t(block) == 0)
                ++block;
            GvcpTestCamera::StreamFrame frame = wholeFrame(0, 128, 128);
            frame.blockId = c.extendedIds ? block : uint16_t(block);
            frame.extendedIds = c.extendedIds;
            frame.payload = framePixels(frame.blockId, kFrameBytes);
            ASSERT_TRUE(m_camera->sendFrame(frame));
            GrabFrameInfo info{};
            ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()), 0)
                << "frame " << place << " after the start; " << describe(netStatistics(h));
            EXPECT_EQ(info.nFrameNum, started.first + place);
            EXPECT_EQ(info.nLostPacket, 0u);
            EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(pixels.data()), kFrameBytes) == frame.payload)
                << "frame " << place << " after the start";
            ++block;
        }
        const WOX_MATCH_INFO_NET_DETECT after = netStatistics(h);
        EXPECT_EQ(after.nNetRecvFrameCount - before.nNetRecvFrameCount, 6u) << describe(after);
        EXPECT_EQ(after.nLostFrameCount, before.nLostFrameCount) << describe(after);
        EXPECT_EQ(after.nLostPacketCount, before.nLostPacketCount) << describe(after);
        if (c.otherFormFirst && started.first == 2) {
            EXPECT_EQ(before.nLostFrameCount, 1u) << "the packet of the other form: " << describe(before);
        }
        ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
    }
}

TEST_F(AravisCameraFaultTest, TheSdkLogTellsOnceOfACappedSocketBufferAndOfANormalPriorityReceivingThread)
{
    // 256 KiB frames at a thousand a second want 64 MiB of socket buffer for a quarter of a
    // second, far past the kernel's usual cap; the frames sent are small ones.
    unsigned long long cap = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> cap;
    if (cap == 0 || cap >= 256ull * 1024 * 1000 / 4)
        GTEST_SKIP() << "net.core.rmem_max is " << cap << " bytes here";
    m_camera->serveDescription(streamingDescription(
        512, 512, 512 * 512, "  <Float Name=\"AcquisitionFrameRate\"><Value>1000</Value></Float>\n"));
    // Two connections of two streams each, each with its frames.
    uint64_t block = 0;
    for (int connection = 0; connection < 2; ++connection) {
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        for (int stream = 0; stream < 2; ++stream) {
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            ASSERT_TRUE(streamReady());
            // The frames only keep the stream running; this test is about the log. A frame
            // can beat the new stream's receiving socket on a busy machine, so one is sent
            // until one arrives.
            std::vector<unsigned char> pixels(64);
            for (int n = 0; n < 3; ++n) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(frameWaitMs());
                int got = -1;
                do {
                    ASSERT_TRUE(m_camera->sendFrame(wholeFrame(++block, 8, 8)));
                    GrabFrameInfo info{};
                    got = WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, 500);
                } while (got != 0 && std::chrono::steady_clock::now() < until);
                ASSERT_EQ(got, 0) << "no frame of connection " << connection << ", stream " << stream;
            }
            ASSERT_EQ(WOX_CC_StopGrabbing(h), 0);
            m_camera->setRegister(kAcquisitionStart, 0);
        }
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
    }

    const QString log = QString::fromUtf8(sdkLogText());
    auto lines = [&](const char* words) {
        return log.split('\n').filter(QString::fromLatin1(words)).size();
    };
    // Without the raw-socket capability frames arrive on a UDP socket, which the cap limits.
    const int capLines = lines("net.core.rmem_max");
    EXPECT_EQ(capLines, dorvtest::packetSocketRefused() ? 1 : 0) << log.toStdString();
    if (capLines > 0) {
        EXPECT_TRUE(log.contains(QStringLiteral("capped at %1 bytes").arg(cap))) << log.toStdString();
    }
    const int priorityLines = lines("keeps normal priority");
    EXPECT_EQ(priorityLines, higherPriorityAllowed() ? 0 : 1) << log.toStdString();
    if (priorityLines > 0) {
        // The advice is a setting that gives exactly the priority the thread asks for.
        EXPECT_TRUE(log.contains(QStringLiteral("- rtprio %1\"").arg(wox::aravis::kReceivingThreadPriority))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("/etc/security/limits.d/"))) << log.toStdString();
    }
}

TEST_F(AravisCameraFaultTest, FramesWaitingForResentPacketsLeaveBuffersForNewerOnesWhateverTheQueue)
{
    // A camera at a thousand frames a second that declares resend but never resends; the
    // caller keeps one frame. Sixty small frames each lose a packet and stay open while their
    // packets are asked for again (a tenth of a second): the whole frame after them still
    // finds a buffer.
    constexpr int kSmall = 64 * 32;  // two data packets
    m_camera->serveDescription(
        streamingDescription(64, 32, kSmall, "  <Float Name=\"AcquisitionFrameRate\"><Value>1000</Value></Float>\n"));
    m_camera->declarePacketResend(true);
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 1), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(streamReady());
    const auto frameOf = [](uint16_t block) { return wholeFrame(block, 64, 32); };
    // The stream runs (its first frame whole, taken by the caller); then the sixty.
    std::vector<unsigned char> pixels(kSmall);
    GrabFrameInfo info{};
    const std::pair<uint32_t, uint64_t> started = startFrames(h, 64, 32, *m_camera);
    ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
    const uint16_t firstLossy = uint16_t(started.second);
    const uint16_t whole = uint16_t(firstLossy + 60);
    for (uint16_t block = firstLossy; block <= whole; ++block) {
        GvcpTestCamera::StreamFrame frame = frameOf(block);
        if (block < whole)
            frame.lostPackets = {1};
        ASSERT_TRUE(m_camera->sendFrame(frame));
    }
    ASSERT_LT(m_camera->dataBytesPerPacket(), kSmall);
    EXPECT_TRUE(dorvtest::waitUntil(
        [&] {
            return WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, 100) == 0 &&
                   info.nFrameNum == started.first + 61;
        },
        int(frameWaitMs())))
        << netStatistics(h).nLostFrameCount << " frames lost";
    EXPECT_EQ(info.nLostPacket, 0u);
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(pixels.data()), kSmall) == framePixels(whole, kSmall));
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
}

namespace {

// The receive buffer of this process's UDP socket bound to `port`, in bytes; 0 when none is.
int receiveBufferOfPort(uint16_t port)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = name.toInt();
        sockaddr_in bound{};
        socklen_t boundSize = sizeof bound;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize) != 0 || bound.sin_family != AF_INET ||
            ntohs(bound.sin_port) != port)
            continue;
        int bytes = 0;
        socklen_t size = sizeof bytes;
        return getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &size) == 0 ? bytes : 0;
    }
    return 0;
}

}  // namespace

TEST_F(AravisCameraFaultTest, TheFirstFrameOfAStreamSentInOneBurstArrivesWhole)
{
    // A megabyte frame as a 10GigE camera sends it, the first of the stream (a trigger right
    // after the start). The socket must hold it before the first packet is in: the system's
    // default buffer holds a fifth of it, and the receiving thread cannot be counted on to
    // take the first packet before the rest come.
    constexpr int kSide = 1024;
    constexpr int kBytes = kSide * kSide;
    std::ifstream capFile("/proc/sys/net/core/rmem_max");
    long long cap = 0;
    if (!(capFile >> cap) || cap < 2 * kBytes)
        GTEST_SKIP() << "net.core.rmem_max (" << cap << ") lets no socket hold a megabyte frame";
    m_camera->serveDescription(streamingDescription(kSide, kSide, kBytes));
    for (int run = 1;; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
        ASSERT_TRUE(streamReady());
        const uint16_t port = uint16_t(m_camera->registerValue(0x0D00));
        EXPECT_GE(receiveBufferOfPort(port), 2 * kBytes) << "the stream's socket, port " << port;

        const GvcpTestCamera::StreamFrame frame = wholeFrame(1, kSide, kSide);
        m_camera->takeLongestPause();
        ASSERT_TRUE(m_camera->sendFrames({frame}));
        if (runAgainAfterAPause(run)) {
            ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
            continue;
        }
        std::vector<unsigned char> pixels(kBytes);
        GrabFrameInfo info{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()), 0)
            << describe(netStatistics(h));
        EXPECT_EQ(info.nFrameNum, 1u);
        EXPECT_EQ(info.nLostPacket, 0u);
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(pixels.data()), kBytes) == framePixels(1, kBytes));
        EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        break;
    }
}

TEST_F(AravisCameraFaultTest, ATenthOfASecondOfFramesSentInOneBurstArrivesWhole)
{
    // A camera at a thousand 16 KiB frames a second sends a tenth of a second of them as fast
    // as the link takes them, as it does while the receiving thread is held up: without the
    // raw-socket capability the socket's buffer alone must hold them all (a quarter of a
    // second of the stream, 4 MB, within the kernel's usual cap).
    m_camera->serveDescription(streamingDescription(
        128, 128, kFrameBytes, "  <Float Name=\"AcquisitionFrameRate\"><Value>1000</Value></Float>\n"));
    for (int run = 1;; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 128), 0);
        ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
        ASSERT_TRUE(streamReady());
        // The stream runs: Aravis sizes the socket's buffer as the first frame comes.
        const auto frameOf = [](uint16_t block) { return wholeFrame(block, 128, 128); };
        std::vector<unsigned char> pixels(kFrameBytes);
        // A frame can beat the new stream's receiving socket on a busy machine: one is sent until
        // one arrives. The burst is what this test is about.
        uint16_t started = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(frameWaitMs());
        int got = -1;
        do {
            ASSERT_TRUE(m_camera->sendFrame(frameOf(++started)));
            // Frames sent before may still come first: the one just sent is waited for.
            GrabFrameInfo first{};
            while ((got = WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &first, 500)) == 0 &&
                   first.nFrameNum != started)
                ASSERT_LT(first.nFrameNum, started);
        } while (got != 0 && std::chrono::steady_clock::now() < until);
        ASSERT_EQ(got, 0) << "no frame of the stream's start arrives";
        const uint16_t frames = started + 100;
        std::vector<GvcpTestCamera::StreamFrame> burst;
        for (uint16_t block = started + 1; block <= frames; ++block)
            burst.push_back(frameOf(block));
        m_camera->takeLongestPause();
        ASSERT_TRUE(m_camera->sendFrames(burst));
        if (runAgainAfterAPause(run)) {
            ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
            continue;
        }
        // Every frame, in its order, whole.
        for (uint32_t number = started + 1u; number <= frames; ++number) {
            GrabFrameInfo info{};
            ASSERT_EQ(WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()), 0)
                << "frame " << number << " does not come; " << netStatistics(h).nLostFrameCount << " lost";
            ASSERT_EQ(info.nFrameNum, number);
            EXPECT_EQ(info.nLostPacket, 0u);
            EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(pixels.data()), kFrameBytes) ==
                        framePixels(number, kFrameBytes))
                << "frame " << number;
        }
        EXPECT_EQ(netStatistics(h).nLostFrameCount, 0u);
        EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        break;
    }
}

TEST_F(AravisCameraFaultTest, FeaturesWhoseDescriptionTheEngineCannotEvaluateAreUnavailableAndTheCameraWorks)
{
    // Each case: F is at fault (or reads a node that is), PayloadSize reads F; W is the
    // camera's width register. The GenICam engine would read F as 0 and say nothing.
    const struct {
        const char* what;
        QByteArray nodes;
        const char* logged;  // the reason the SDK log gives for F
        int count = 2;       // features not available
    } cases[] = {
        {"a formula that misses an operand", R"(  <IntSwissKnife Name="F"><pVariable Name="X">W</pVariable><Formula>X*</Formula></IntSwissKnife>
)",
         "F (F: the formula \"X*\" cannot be evaluated: Parsing error (missing arguments))"},
        {"a formula reading a variable it does not declare", R"(  <Integer Name="F"><pValue>K</pValue></Integer>
  <IntSwissKnife Name="K"><pVariable Name="X">W</pVariable><Formula>X*Height</Formula></IntSwissKnife>
)",
         "F (K: the formula \"X*Height\" cannot be evaluated: Parsing error (unknown variable))", 3},
        {"an enumeration without entries", R"(  <Enumeration Name="F"><pValue>WReg</pValue></Enumeration>
)",
         "F (F: it has no entries)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->serveDescription(description(c.nodes + R"(  <Integer Name="PayloadSize"><pValue>F</pValue></Integer>
  <Integer Name="W"><pValue>WReg</pValue></Integer>
)" + intReg("WReg", "0x20100", 4, "Device", "RW")));
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        for (const char* name : {"F", "PayloadSize"}) {
            SCOPED_TRACE(name);
            WOX_XML_AccessMode mode = WOX_AM_RW;
            EXPECT_EQ(WOX_XML_GetNodeAccessMode(h, name, &mode), 0);
            EXPECT_EQ(mode, WOX_AM_NA);
        }
        WOX_CC_INTVALUE value{};
        EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "PayloadSize", &value)), WOX_E_GC_ACCESS) << "read as " << value.nCurValue;
        EXPECT_NE(WOX_CC_StartGrabbing(h), 0) << "a stream of made-up frames";
        EXPECT_EQ(m_camera->registerValue(kAcquisitionStart), 0u) << "the camera was told to stream";
        WOX_CC_INTVALUE width{};
        EXPECT_EQ(WOX_CC_GetIntValue(h, "W", &width), 0);
        EXPECT_EQ(width.nCurValue, 640u);
        const QByteArray log = sdkLogText();
        EXPECT_TRUE(log.contains(QByteArray::number(c.count) +
                                 " features of its GenICam description cannot be evaluated and are not available"))
            << log.toStdString();
        EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
        dorvtest::removeSdkLogs(m_logFolder);
    }
}

TEST_F(AravisCameraFaultTest, AFormulaThatDividesByZeroOnTheWayItTakesGivesNoValueAndTheLogSaysWhich)
{
    // Aravis reads such a formula as 0 and reports success: a value the client would show and
    // save. W is the camera's width register (640 here); F is read, and once W is 740 it reads
    // `value`.
    const struct {
        const char* what;
        QByteArray nodes;
        bool real;         // F is a float
        double value;      // what F reads with W = 740
        const char* note;  // what the SDK log names
    } cases[] = {
        {"an integer formula", R"(  <IntSwissKnife Name="F"><pVariable Name="W">WReg</pVariable><Formula>100 / (W - 640)</Formula></IntSwissKnife>
)",
         false, 1, "F divides by zero with W = 640"},
        {"a float formula", R"(  <SwissKnife Name="F"><pVariable Name="W">WReg</pVariable><Formula>1 / (W - 640)</Formula></SwissKnife>
)",
         true, 0.01, "F divides by zero with W = 640"},
        {"a remainder in the branch its condition takes", R"(  <IntSwissKnife Name="F"><pVariable Name="W">WReg</pVariable><Formula>(W &gt;= 640) ? 1000 % (W - 640) : 5</Formula></IntSwissKnife>
)",
         false, 0, "F divides by zero with W = 640"},
        {"a value that reads a formula that reads the dividing one", R"(  <Integer Name="F"><pValue>K</pValue></Integer>
  <IntSwissKnife Name="K"><pVariable Name="D">D</pVariable><Formula>D + 3</Formula></IntSwissKnife>
  <IntSwissKnife Name="D"><pVariable Name="W">WReg</pVariable><Formula>100 / (W - 640)</Formula></IntSwissKnife>
)",
         false, 4, "D divides by zero with W = 640"},
        {"a writable value over a converter", R"(  <Integer Name="F"><pValue>C</pValue></Integer>
  <IntConverter Name="C"><FormulaTo>6400 / FROM + 640</FormulaTo><FormulaFrom>6400 / (TO - 640)</FormulaFrom><pValue>WReg</pValue></IntConverter>
)",
         false, 64, "C divides by zero with TO = 640"},
    };
    const QString saved = homePath() + "/features.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->setRegister(kWidthRegister, 640);
        m_camera->serveDescription(description(c.nodes + intReg("WReg", "0x20100", 4, "Device", "RW")));
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        WOX_CC_INTVALUE integer{};
        WOX_CC_FLOATVALUE real{};
        const auto read = [&] {
            return c.real ? WOX_CC_GetFloatValue(h, "F", &real) : WOX_CC_GetIntValue(h, "F", &integer);
        };
        EXPECT_EQ(unsigned(read()), WOX_E_GC_GENERIC) << "read as " << integer.nCurValue << " / " << real.fCurValue;
        const QByteArray log = sdkLogText();
        EXPECT_TRUE(log.contains(c.note)) << log.toStdString();
        // A feature file saves no made-up value of it.
        ASSERT_EQ(WOX_CC_FeatureSave(h, saved.toLocal8Bit().constData()), 0);
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray features = file.readAll();
        EXPECT_FALSE(features.contains("\nF=")) << features.toStdString();
        file.close();
        // The same camera, its width no longer making the formula divide by zero.
        m_camera->setRegister(kWidthRegister, 740);
        EXPECT_EQ(read(), 0);
        if (c.real)
            EXPECT_FLOAT_EQ(real.fCurValue, float(c.value));
        else
            EXPECT_EQ(integer.nCurValue, unsigned(c.value));
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
        dorvtest::removeSdkLogs(m_logFolder);
    }
    m_camera->setRegister(kWidthRegister, 640);
}

TEST_F(AravisCameraFaultTest, ARegisterAtTheEndOfTheCamerasAddressSpaceGivesAnErrorNotACrash)
{
    // A description may place a register anywhere: one at the last addresses of the camera's
    // 32-bit space is read past its end, and the camera answers with an error.
    m_camera->serveDescription(description(R"(  <StringReg Name="F"><Address>0xFFFFFFF8</Address><Length>16</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></StringReg>
  <Integer Name="W"><pValue>WReg</pValue></Integer>
)" + intReg("WReg", "0x20100", 4, "Device", "RW")));
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
    WOX_CC_STRINGVALUE text{};
    EXPECT_NE(WOX_CC_GetStringValue(h, "F", &text), 0) << "read as \"" << text.chCurValue << "\"";
    WOX_CC_INTVALUE width{};
    EXPECT_EQ(WOX_CC_GetIntValue(h, "W", &width), 0) << "the camera answers still";
    EXPECT_EQ(width.nCurValue, 640u);
}

TEST_F(AravisCameraFaultTest, ACorruptZippedDescriptionIsRefusedAtOpenWithItsReason)
{
    // Aravis unpacks a zipped description trusting the sizes and offsets in its headers: one
    // that points past the archive's end would take the program down.
    const QByteArray zip = GvcpTestCamera::zipped("GvcpTest.xml", m_camera->xml().toUtf8());
    const auto withBytes = [&](QByteArray z, int at, const QByteArray& bytes) {
        z.replace(at, bytes.size(), bytes);
        return z;
    };
    const QByteArray huge("\xff\xff\xff\x7f", 4);
    const int data = 30 + int(std::strlen("GvcpTest.xml"));  // the deflated text, after the local header
    const int central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    const int end = zip.size() - 22;  // the end record
    const struct {
        const char* what;
        QByteArray stored;
        const char* reason;
    } cases[] = {
        {"cut in half", zip.left(zip.size() / 2), "the zip archive has no end record"},
        {"its deflated text garbled", withBytes(zip, data + 16, QByteArray(64, '\xff')),
         "a file of the zip archive does not unpack to the size its headers give"},
        {"a file header's sizes past its length", withBytes(zip, 18, huge + huge),
         "the zip archive's headers disagree on the size of a file"},
        {"every size of the file past its length", withBytes(withBytes(zip, 18, huge + huge), central + 20, huge + huge),
         "a file of the zip archive runs past its end"},
        {"a directory past its end", withBytes(zip, end + 16, QByteArray("\x00\xff\xff\xff", 4)),
         "the zip archive's directory lies outside it"},
        {"no zip at all", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\x5a'), "the zip archive has no end record"},
        // Aravis unpacks it (and checks nothing): the text is held against the headers after.
        {"its text's CRC-32 wrong", withBytes(withBytes(zip, 14, QByteArray(4, '\x5a')), central + 16, QByteArray(4, '\x5a')),
         "a file of the zip archive does not unpack to the text its headers give (its CRC-32 differs)"},
    };
    // A controller's open checks the archive before Aravis unpacks it; a monitor's unpacks it
    // itself, without Aravis, after the same checks.
    for (const unsigned access : {unsigned(WOX_ACCESS_CONTROL), unsigned(WOX_ACCESS_MONITOR)}) {
        SCOPED_TRACE(access == WOX_ACCESS_MONITOR ? "monitor" : "controller");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            m_camera->serveDescriptionFile("GvcpTest.zip", c.stored);
            WOX_HANDLE h = handleFor(m_info);
            ASSERT_NE(h, nullptr);
            int opened = 0;
            ASSERT_TRUE(returnsWithin([&] { opened = WOX_CC_OpenDevice(h, access, 0); }, 10000));
            EXPECT_EQ(unsigned(opened), WOX_E_GC_GENERIC);
            const QByteArray log = sdkLogText();
            EXPECT_TRUE(log.contains(QByteArray("its GenICam description is refused: ") + c.reason))
                << log.toStdString();
            destroy(h);
            EXPECT_EQ(m_camera->registerValue(kControlPrivilege), 0u) << "the camera is held";
        }
        // The archive whole: the camera opens.
        m_camera->serveDescriptionFile("GvcpTest.zip", zip);
        WOX_HANDLE h = openCamera(m_info, access);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        WOX_CC_INTVALUE width{};
        EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
        EXPECT_EQ(width.nCurValue, 640u);
        destroy(h);
    }
}

TEST_F(AravisCameraFaultTest, ACameraSlowToTellWhereItsDescriptionIsIsWaitedForAndItsCorruptArchiveStillRefused)
{
    // A busy camera answers the read of its description's URL later than one try waits, and
    // says so at once (PENDING_ACK). Reading it again under a new request id would throw its
    // late answer away and ask it the same again behind its back; the check of the archive
    // would then be skipped and Aravis left to unpack it trusting its headers.
    const QByteArray zip = GvcpTestCamera::zipped("GvcpTest.xml", m_camera->xml().toUtf8());
    m_camera->serveDescriptionFile("GvcpTest.zip", zip.left(zip.size() / 2));
    constexpr uint32_t kFirstUrl = 0x0200;
    m_camera->slowDownReads(kFirstUrl, 700);  // past three tries of 200 ms
    WOX_HANDLE h = handleFor(m_info);
    ASSERT_NE(h, nullptr);
    int opened = 0;
    ASSERT_TRUE(returnsWithin([&] { opened = WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0); }, 20000));
    m_camera->slowDownReads(0, 0);
    EXPECT_EQ(unsigned(opened), WOX_E_GC_GENERIC);
    const QByteArray log = sdkLogText();
    EXPECT_TRUE(log.contains("its GenICam description is refused: the zip archive has no end record")) << log.toStdString();
    destroy(h);
}

TEST_F(AravisCameraFaultTest, ADescriptionInLatin1OpensWithEveryFeatureAndItsTextsAndFormulasReadAsMeant)
{
    // Made with Windows tools: "µs" and "°C" in Latin-1 bytes, the text saying so or saying
    // nothing. Aravis would stop reading the text that says nothing at the first such byte:
    // before W, PayloadSize and the rest.
    const QByteArray nodes = "  <Integer Name=\"F\"><ToolTip>Exposure in \xb5s</ToolTip>"
                             "<DisplayName>Sensor at 40 \xb0" "C</DisplayName><pValue>WReg</pValue></Integer>\n"
                             "  <Integer Name=\"PayloadSize\"><pValue>WReg</pValue></Integer>\n"
                             // A division its condition rules out, which the engine evaluates as well.
                             "  <IntSwissKnife Name=\"G\"><pVariable Name=\"A\">WReg</pVariable>"
                             "<Formula>(A &gt; 640) ? (1 / (A - 640)) : 5</Formula></IntSwissKnife>\n" +
                             intReg("WReg", "0x20100", 4, "Device", "RW");
    const QByteArray declared = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const QByteArray undeclared = "<?xml version=\"1.0\"?>";
    for (const QByteArray& declaration : {declared, undeclared}) {
        SCOPED_TRACE(declaration.toStdString());
        QByteArray xml = description(nodes);
        xml.replace(0, xml.indexOf('\n'), declaration);
        m_camera->serveDescription(xml);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        WOX_XML_AccessMode mode = WOX_AM_NA;
        EXPECT_EQ(WOX_XML_GetNodeAccessMode(h, "F", &mode), 0);
        EXPECT_EQ(mode, WOX_AM_RW);
        WOX_CC_INTVALUE value{};
        EXPECT_EQ(WOX_CC_GetIntValue(h, "F", &value), 0);
        EXPECT_EQ(value.nCurValue, 640u);
        EXPECT_EQ(WOX_CC_GetIntValue(h, "PayloadSize", &value), 0);
        EXPECT_EQ(value.nCurValue, 640u);
        EXPECT_EQ(WOX_CC_GetIntValue(h, "G", &value), 0);
        EXPECT_EQ(value.nCurValue, 5u);
        EXPECT_EQ(WOX_CC_SetIntValue(h, "F", 320), 0);
        EXPECT_EQ(m_camera->registerValue(kWidthRegister), 320u);

        // The client's text: read as the reader of the client reads it.
        EXPECT_EQ(clientElementText(h, "ToolTip"), QString::fromUtf8("Exposure in \xc2\xb5s"));
        EXPECT_EQ(clientElementText(h, "DisplayName"), QString::fromUtf8("Sensor at 40 \xc2\xb0" "C"));
        EXPECT_TRUE(sdkLogText().contains(declaration == declared ? "a text in ISO-8859-1, read as such"
                                                                  : "does not say its encoding and is not UTF-8"))
            << sdkLogText().toStdString();
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
        m_camera->setRegister(kWidthRegister, 640);
    }
}

TEST_F(AravisCameraFaultTest, ADescriptionInUtf16OpensAsItsByteOrderMarkSaysAndOneThatDoesNotSayIsRefused)
{
    // Made with tools that write UTF-16: "µs" and Chinese in a tool tip, a division its
    // condition rules out. A text that tells its byte order and encoding neither by a mark
    // nor by its declaration is refused with the reason.
    const QString tip = QString::fromUtf8("\xe6\x9b\x9d\xe5\x85\x89 in \xc2\xb5s");
    const QByteArray nodes = "  <Integer Name=\"F\"><ToolTip>" + tip.toUtf8() + "</ToolTip><pValue>WReg</pValue></Integer>\n"
                             "  <Integer Name=\"PayloadSize\"><pValue>WReg</pValue></Integer>\n"
                             "  <IntSwissKnife Name=\"G\"><pVariable Name=\"A\">WReg</pVariable>"
                             "<Formula>(A &gt; 640) ? (1 / (A - 640)) : 5</Formula></IntSwissKnife>\n" +
                             intReg("WReg", "0x20100", 4, "Device", "RW");
    const auto utf16 = [](const QString& text, bool littleEndian, bool marked) {
        QByteArray out;
        if (marked)
            out += littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF);
            const char hi = char(c.unicode() >> 8);
            out += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
        }
        return out;
    };
    QString xml = QString::fromUtf8(description(nodes));
    xml.replace(0, xml.indexOf('\n'), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
    QString undeclared = xml;
    undeclared.remove(0, undeclared.indexOf('\n') + 1);
    const struct {
        const char* what;
        QByteArray stored;
        const char* logged;
        bool opens;
    } cases[] = {
        {"little-endian with a byte order mark", utf16(xml, true, true), "a text in UTF-16LE with a byte order mark, read as such", true},
        {"big-endian with a byte order mark", utf16(xml, false, true), "a text in UTF-16BE with a byte order mark, read as such", true},
        {"big-endian declared, no byte order mark", utf16(xml, false, false), "a text in UTF-16BE, read as such", true},
        {"little-endian with neither", utf16(undeclared, true, false),
         "its GenICam description is refused: a text of 16 bits a character (UTF-16LE by its first character) with "
         "neither a byte order mark nor a declaration saying so", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->serveDescription(c.stored);
        WOX_HANDLE h = handleFor(m_info);
        ASSERT_NE(h, nullptr);
        const int opened = WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0);
        EXPECT_TRUE(sdkLogText().contains(c.logged)) << sdkLogText().toStdString();
        if (!c.opens) {
            EXPECT_EQ(unsigned(opened), WOX_E_GC_GENERIC);
            destroy(h);
            EXPECT_EQ(m_camera->registerValue(kControlPrivilege), 0u) << "the camera is held";
            continue;
        }
        ASSERT_EQ(opened, 0) << sdkLogText().toStdString();
        WOX_CC_INTVALUE value{};
        EXPECT_EQ(WOX_CC_GetIntValue(h, "F", &value), 0);
        EXPECT_EQ(value.nCurValue, 640u);
        EXPECT_EQ(WOX_CC_GetIntValue(h, "G", &value), 0);
        EXPECT_EQ(value.nCurValue, 5u);
        EXPECT_EQ(WOX_CC_SetIntValue(h, "F", 320), 0);
        EXPECT_EQ(m_camera->registerValue(kWidthRegister), 320u);
        // The client's text: UTF-8, read by the reader of the client.
        EXPECT_EQ(clientElementText(h, "ToolTip"), tip);
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }));
        m_camera->setRegister(kWidthRegister, 640);
        dorvtest::removeSdkLogs(m_logFolder);
    }
}

TEST_F(AravisCameraFaultTest, ADescriptionInUtf32IsRefusedAtOpenWithItsReason)
{
    // Aravis's XML reader reads texts of 8 and 16 bits a character: one of 32 it takes for one
    // of 16 (its little-endian byte order mark begins as that one's does), or for none, and
    // opens no camera of it. The SDK says why, not Aravis's "Invalid Genicam data"; one
    // without a byte order mark is refused as the simulated cameras' node map refuses it.
    QString xml = QString::fromUtf8(description(intReg("F", "0x20100", 4, "Device", "RW")));
    xml.replace(0, xml.indexOf('\n'), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-32\"?>"));
    const auto utf32 = [](const QString& text, bool littleEndian, bool marked) {
        QVector<uint> codes = text.toUcs4();
        if (marked)
            codes.prepend(0xFEFF);
        QByteArray out;
        for (const uint code : codes) {
            const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
            for (int i = 0; i < 4; ++i)
                out += bytes[littleEndian ? 3 - i : i];
        }
        return out;
    };
    const struct {
        const char* what;
        QByteArray stored;
        const char* logged;
    } cases[] = {
        {"little-endian with a byte order mark", utf32(xml, true, true),
         "its GenICam description is refused: a text in UTF-32LE with a byte order mark, which Aravis cannot read"},
        {"big-endian with a byte order mark", utf32(xml, false, true),
         "its GenICam description is refused: a text in UTF-32BE with a byte order mark, which Aravis cannot read"},
        {"little-endian without one", utf32(xml, true, false),
         "its GenICam description is refused: a text of 32 bits a character (UTF-32LE by its first character) without "
         "a byte order mark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->serveDescription(c.stored);
        WOX_HANDLE h = handleFor(m_info);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_GC_GENERIC);
        EXPECT_TRUE(sdkLogText().contains(c.logged)) << sdkLogText().toStdString();
        destroy(h);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }))
            << "the camera is held";
    }
    // Its own description again: the same camera opens and reads.
    m_camera->serveDescription(m_camera->xml().toUtf8());
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    WOX_CC_INTVALUE width{};
    EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
}

TEST_F(AravisCameraFaultTest, AZippedDescriptionCrossesTheControlChannelOnceAtOpen)
{
    // Each piece of a camera's memory is a round trip: a description of tens of kilobytes
    // read twice (once for the archive's check, once by Aravis) is hundreds more at every
    // open. The check reads the archive's headers alone; Aravis reads the whole.
    QByteArray noise;
    uint32_t seed = 12345;
    for (int i = 0; i < 48 * 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(seed >> 16) & 63];
    }
    QByteArray xml = m_camera->xml().toUtf8();
    xml.insert(xml.indexOf('\n') + 1, "<!-- " + noise + " -->\n");
    const QByteArray zip = GvcpTestCamera::zipped("GvcpTest.xml", xml);
    ASSERT_GT(zip.size(), 30 * 1024) << "the archive is too small to tell";
    ASSERT_LT(zip.size(), 64 * 1024) << "the test camera's memory holds 64 KiB";
    m_camera->serveDescriptionFile("GvcpTest.zip", zip);

    constexpr uint32_t kArchiveAddress = 0x30000;  // where the test camera keeps it
    const auto archiveReads = [&](size_t& requests) {
        size_t bytes = 0;
        requests = 0;
        for (const GvcpTestCamera::Received& r : m_camera->received(0x0084)) {
            if (r.bytes.size() < 16)
                continue;
            const auto* p = reinterpret_cast<const uint8_t*>(r.bytes.constData());
            const uint32_t address = uint32_t(p[8]) << 24 | uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11];
            const uint32_t count = uint32_t(p[14]) << 8 | p[15];
            if (address >= kArchiveAddress && address < kArchiveAddress + uint32_t(zip.size())) {
                bytes += count;
                ++requests;
            }
        }
        return bytes;
    };
    size_t requestsBefore = 0;
    const size_t bytesBefore = archiveReads(requestsBefore);
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
    size_t requests = 0;
    const size_t bytes = archiveReads(requests) - bytesBefore;
    requests -= requestsBefore;
    std::printf("Open of a camera with a zipped description of %d bytes: %zu GVCP memory reads of the archive, "
                "%zu bytes\n",
                zip.size(), requests, bytes);
    EXPECT_GE(bytes, size_t(zip.size())) << "Aravis read the archive whole";
    EXPECT_LE(bytes, size_t(zip.size()) + 2048) << "the archive crossed the control channel twice";

    // The description reads as the camera's.
    WOX_CC_INTVALUE width{};
    EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 640u);
    unsigned int length = 0;
    ASSERT_EQ(unsigned(WOX_XML_GetGenICamXML(h, nullptr, 0, &length)), WOX_E_BUFOVER);
    EXPECT_EQ(length, unsigned(xml.size() + 1));
}

// ------------------------------------------------------------------ a camera that stops answering

namespace {

constexpr uint32_t kHeartbeatTimeout = 0x0938;
constexpr int kSilenceMs = 2000;  // two thirds of the test camera's heartbeat time: a lost camera
constexpr uint32_t kAcquisitionStop = 0x20304;  // of the streaming descriptions above

// Counts the camera's losses in g_losses from now on.
::testing::AssertionResult countLosses(WOX_HANDLE h)
{
    g_losses = 0;
    g_firstLossAt = 0;
    if (WOX_CC_RegisterExceptionCallBack(h, countLoss, nullptr) != 0)
        return ::testing::AssertionFailure() << "the exception callback was refused";
    return ::testing::AssertionSuccess();
}

// Lines of the SDK log that say a camera answers on its control channel again.
int answersAgain(const QByteArray& log)
{
    return log.count("answers on its control channel again");
}

}  // namespace

TEST_F(AravisCameraFaultTest, PacketsLostOnTheWayAreAskedAgainAndTheFrameArrivesWhole)
{
    // A camera that resends what it is asked for. Each case: a whole frame, one that loses
    // packets on its way, and a whole one after it, as a stream goes on. The share of packets
    // asked again is of the frame's own packets, at least one, whatever PayloadSize holds
    // beyond the frame; settings that leave the share and time-out unset (0) get the defaults;
    // a frame waits for its packets while a camera that answers late takes its time. A
    // time-out of 200 ms leaves a loaded machine time for the rest.
    // Aravis looks at a frame's gaps only when its receiving thread wakes: for a packet, or
    // after a time-out without any, which every packet starts again. A packet of other
    // traffic (a late copy of an earlier frame's packet) a little before the time-out puts
    // the request off by nearly another time-out, and one after three time-outs wakes the
    // thread again while the answer is still on its way: the frame still waits for it.
    const struct {
        const char* what;
        uint32_t width, height;
        qint64 payload;
        unsigned percent, timeoutMs;
        std::vector<uint32_t> lostData;
        bool loseLastData, loseTrailer;
        int answerMs;  // how long the camera takes to resend
        std::vector<int> otherTrafficMs = {};  // after the lossy frame, a late frame's packets arrive
    } cases[] = {
        {"a frame of PayloadSize, a data packet lost", 128, 128, kFrameBytes, 10, 200, {5}, false, false, 0},
        {"the share and the time-out left unset", 128, 128, kFrameBytes, 0, 0, {5}, false, false, 0},
        {"PayloadSize twice the frame, the trailer lost", 128, 128, 2 * kFrameBytes, 10, 200, {}, false, true, 0},
        {"a frame of one data packet, that packet lost", 16, 16, 256, 10, 200, {}, true, false, 0},
        {"a frame of one data packet in a large PayloadSize, its trailer lost", 16, 16, kFrameBytes, 10, 200, {},
         false, true, 0},
        {"an odd frame size, its last data packet lost", 125, 123, 125 * 123, 10, 200, {}, true, false, 0},
        {"a camera that answers after 300 ms, a time-out of 500 ms", 128, 128, kFrameBytes, 10, 500, {7}, false,
         false, 300},
        {"a camera that answers after 300 ms, past a 200 ms time-out, the request put off by other traffic", 128,
         128, kFrameBytes, 10, 200, {7}, false, false, 300, {150, 620}},
    };
    ProcessorPauseWatch pauses;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->serveDescription(streamingDescription(int(c.width), int(c.height), c.payload));
        m_camera->answerPacketResend(c.answerMs);
        for (int run = 1;; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            WOX_HANDLE h = startResendingStream(c.percent, c.timeoutMs);
            ASSERT_NE(h, nullptr);
            const int bytes = int(c.width * c.height);
            const int dataBytes = m_camera->dataBytesPerPacket();
            const std::pair<uint32_t, uint16_t> started = startFrames(h, c.width, c.height, *m_camera);
            ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
            const uint16_t lossy = started.second;
            const GvcpTestCamera::StreamCounts countsBefore = m_camera->streamCounts();
            const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
            const size_t asked = m_camera->received(0x0040).size();
            m_camera->takeLongestPause();
            pauses.takeLongest();
            const GvcpTestCamera::StreamFrame sent =
                lossyFrame(lossy, c.width, c.height, dataBytes, c.lostData, c.loseLastData, c.loseTrailer);
            ASSERT_TRUE(m_camera->sendFrames({sent, wholeFrame(uint16_t(lossy + 1), c.width, c.height)}));
            const auto lossySent = std::chrono::steady_clock::now();
            for (int ms : c.otherTrafficMs) {
                std::this_thread::sleep_until(lossySent + std::chrono::milliseconds(ms));
                ASSERT_TRUE(m_camera->sendFrame(wholeFrame(uint16_t(lossy - 2), c.width, c.height)));
            }
            // By their place after the frame that started the stream: 1 the lossy frame, 2 the next.
            std::vector<unsigned char> pixels(static_cast<size_t>(bytes));
            std::map<uint32_t, GrabFrameInfo> got;
            std::map<uint32_t, bool> right;
            for (int n = 0; n < 2; ++n) {
                GrabFrameInfo info{};
                if (WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()) != 0)
                    break;
                const uint32_t place = info.nFrameNum - started.first;
                got[place] = info;
                right[place] = QByteArray(reinterpret_cast<const char*>(pixels.data()), bytes) ==
                               framePixels(lossy - 1 + place, bytes);
            }
            const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
            const size_t requests = m_camera->received(0x0040).size() - asked;
            const bool again = runAgainAfterAHoldUp(run, pauses, *m_camera, countsBefore, before, net);
            ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
            if (again)
                continue;
            EXPECT_GT(requests, 0u) << "nothing was asked again; " << describe(net);
            ASSERT_EQ(got.count(1), 1u) << "the lossy frame never came; " << describe(net);
            EXPECT_EQ(got[1].nLostPacket, 0u) << describe(net);
            EXPECT_TRUE(right[1]) << "the lossy frame's pixels";
            EXPECT_EQ(got.count(2), 1u);
            EXPECT_EQ(net.nLostPacketCount, before.nLostPacketCount) << describe(net);
            EXPECT_EQ(net.nLostFrameCount, before.nLostFrameCount) << describe(net);
            EXPECT_GE(net.nResendPacketCount - before.nResendPacketCount,
                      int64_t(c.lostData.size() + c.loseLastData + c.loseTrailer))
                << describe(net);
            break;
        }
    }
}

TEST_F(AravisCameraFaultTest, LostPacketsAreThePacketsNoResendBroughtWhateverCameBetweenWholeFrames)
{
    // A camera that resends, on a link that loses packets: every fifth frame loses a packet,
    // is asked for it again and arrives whole while newer frames arrive around it; two frames
    // lose more of their packets in a row than a tenth and stay incomplete. The resent
    // packets arrive between whole frames and between frames decided on: the lost packets
    // are still those of the two frames. A time-out of 200 ms leaves a loaded machine time
    // for each packet asked again. A camera slower to resend than the time-out is asked
    // for each packet twice and sends it twice, the second copy after its frame is whole
    // (as a receiving thread held up past the time-out asks again): a copy that brought
    // nothing takes no packet off the lost ones.
    m_camera->serveDescription(streamingDescription(128, 128, kFrameBytes));
    const std::set<uint32_t> brokenFrames = {16, 32};
    constexpr uint32_t kBroken = 6;  // packets in a row each of them loses
    constexpr uint32_t kFrames = 40;
    const struct {
        const char* what;
        int answerMs;  // how long the camera takes to resend
    } cases[] = {
        {"a camera that resends at once", 0},
        {"a camera that resends after 300 ms, past the time-out", 300},
    };
    ProcessorPauseWatch pauses;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->answerPacketResend(c.answerMs);
        for (int run = 1;; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            // A dozen packets to a frame, of which the share asks one again.
            WOX_HANDLE h = startResendingStream(10, 200, 64);
            ASSERT_NE(h, nullptr);
            const int dataBytes = m_camera->dataBytesPerPacket();
            const std::pair<uint32_t, uint16_t> started = startFrames(h, 128, 128, *m_camera);
            ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
            const GvcpTestCamera::StreamCounts countsBefore = m_camera->streamCounts();
            const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
            m_camera->takeLongestPause();
            pauses.takeLongest();
            // Frames by their place after the one that started the stream, 1 to kFrames.
            auto blockAt = [&](uint32_t place) { return uint16_t(started.second - 1 + place); };
            std::vector<unsigned char> pixels(kFrameBytes);
            std::map<uint32_t, GrabFrameInfo> got;
            std::map<uint32_t, bool> right;
            auto readUntil = [&](size_t frames) {
                while (got.size() < frames) {
                    GrabFrameInfo info{};
                    if (WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()) != 0)
                        return false;
                    const uint32_t place = info.nFrameNum - started.first;
                    got[place] = info;
                    right[place] = QByteArray(reinterpret_cast<const char*>(pixels.data()), kFrameBytes) ==
                                   framePixels(blockAt(place), kFrameBytes);
                }
                return true;
            };
            // Four frames at a time, as fast as the link takes them.
            for (uint32_t place = 1; place <= kFrames; place += 4) {
                std::vector<GvcpTestCamera::StreamFrame> burst;
                for (uint32_t p = place; p < place + 4 && p <= kFrames; ++p) {
                    std::vector<uint32_t> lost;
                    if (brokenFrames.count(p))
                        for (uint32_t id = 3; id < 3 + kBroken; ++id)
                            lost.push_back(id);
                    else if (p % 5 == 4)
                        lost = {4};
                    burst.push_back(lossyFrame(blockAt(p), 128, 128, dataBytes, lost, false, false));
                }
                ASSERT_TRUE(m_camera->sendFrames(burst));
                ASSERT_TRUE(readUntil(std::min<size_t>(kFrames, place + 3u))) << describe(netStatistics(h));
            }
            const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
            const bool again = runAgainAfterAHoldUp(run, pauses, *m_camera, countsBefore, before, net);
            ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
            if (again)
                continue;
            for (uint32_t place = 1; place <= kFrames; ++place) {
                SCOPED_TRACE("frame " + std::to_string(place));
                ASSERT_EQ(got.count(place), 1u);
                if (brokenFrames.count(place)) {
                    EXPECT_GT(got[place].nLostPacket, 0u);
                } else {
                    EXPECT_EQ(got[place].nLostPacket, 0u);
                    EXPECT_TRUE(right[place]);
                }
            }
            EXPECT_EQ(net.nLostPacketCount - before.nLostPacketCount, int64_t(brokenFrames.size() * kBroken))
                << describe(net);
            EXPECT_EQ(net.nLostFrameCount, before.nLostFrameCount) << describe(net);
            // Every frame that lost one packet came whole: it had that packet resent.
            EXPECT_GE(net.nResendPacketCount - before.nResendPacketCount, int64_t(kFrames / 5)) << describe(net);
            break;
        }
    }
}

TEST_F(AravisCameraFaultTest, PacketsArrivingOutOfOrderGiveWholeFramesAndNoLoss)
{
    // A link that reorders a frame's packets (a switch's queues, bonded ports), at the
    // client's defaults: one SDK buffer, resend on with its defaults. Every frame arrives
    // whole; a packet that comes late is no lost packet, and what Aravis may ask again of a
    // camera that resends arrives twice and is counted once.
    m_camera->serveDescription(streamingDescription(128, 128, kFrameBytes));
    m_camera->answerPacketResend();
    ProcessorPauseWatch pauses;
    for (const bool resends : {true, false}) {
        SCOPED_TRACE(resends ? "a camera that resends" : "a camera without resend");
        m_camera->declarePacketResend(resends);
        for (int run = 1;; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            WOX_HANDLE h = openCamera(m_info);
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 1), 0);
            // Packets of Ethernet's size: a dozen data packets to a frame.
            const unsigned char packetSize[4] = {0, 0, 1500 >> 8, 1500 & 0xFF};
            ASSERT_EQ(WOX_CC_PortWrite(WOX_CC_GetTlProxy(h), 0x0D04, packetSize, 4), 0);
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            ASSERT_TRUE(streamReady());
            const int dataBytes = m_camera->dataBytesPerPacket();
            const uint32_t data = uint32_t((kFrameBytes + dataBytes - 1) / dataBytes);
            ASSERT_GE(data, 8u);
            const uint32_t trailer = data + 1;
            const std::pair<uint32_t, uint64_t> started = startFrames(h, 128, 128, *m_camera);
            ASSERT_GT(started.second, 0u) << "no frame of the stream's start arrives; " << describe(netStatistics(h));
            const GvcpTestCamera::StreamCounts countsBefore = m_camera->streamCounts();
            const WOX_MATCH_INFO_NET_DETECT before = netStatistics(h);
            m_camera->takeLongestPause();
            pauses.takeLongest();
            auto upTo = [](uint32_t from, uint32_t to) {
                std::vector<uint32_t> ids;
                for (uint32_t id = from; id <= to; ++id)
                    ids.push_back(id);
                return ids;
            };
            std::vector<uint32_t> backwards = {0};
            for (uint32_t id = data; id >= 1; --id)
                backwards.push_back(id);
            std::vector<uint32_t> trailerEarly = upTo(0, data - 2);
            trailerEarly.insert(trailerEarly.end(), {trailer, data - 1, data});
            std::vector<uint32_t> trailerBeforeData = {0, trailer};
            std::vector<uint32_t> firstDataLast = upTo(0, 0);
            for (uint32_t id : upTo(2, trailer))
                firstDataLast.push_back(id);
            firstDataLast.push_back(1);
            const struct {
                const char* what;
                std::vector<uint32_t> order;
            } cases[] = {
                {"two data packets swapped", {0, 1, 2, 4, 3}},
                {"the trailer before the last two data packets", trailerEarly},
                {"the trailer right after the leader", trailerBeforeData},
                {"the data packets backwards", backwards},
                {"the leader after the first data packet", {1, 0}},
                {"the first data packet last of all", firstDataLast},
            };
            std::vector<unsigned char> pixels(kFrameBytes);
            std::map<uint32_t, GrabFrameInfo> got;
            std::map<uint32_t, bool> right;
            uint32_t place = 0;
            for (const auto& c : cases) {
                ++place;
                GvcpTestCamera::StreamFrame frame = wholeFrame(uint16_t(started.second - 1 + place), 128, 128);
                frame.arrivalOrder = c.order;
                ASSERT_TRUE(m_camera->sendFrame(frame));
                // One frame at a time, taken as the client takes it.
                while (got.count(place) == 0) {
                    GrabFrameInfo info{};
                    if (WOX_CC_GetOneFrameTimeout(h, pixels.data(), unsigned(pixels.size()), &info, frameWaitMs()) != 0)
                        break;
                    if (info.nFrameNum <= started.first)
                        continue;  // a try of the start, late
                    const uint32_t at = info.nFrameNum - started.first;
                    got[at] = info;
                    right[at] = QByteArray(reinterpret_cast<const char*>(pixels.data()), kFrameBytes) ==
                                framePixels(uint16_t(started.second - 1 + at), kFrameBytes);
                }
            }
            const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
            const bool again = runAgainAfterAHoldUp(run, pauses, *m_camera, countsBefore, before, net);
            ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
            if (again)
                continue;
            place = 0;
            for (const auto& c : cases) {
                ++place;
                SCOPED_TRACE(c.what);
                ASSERT_EQ(got.count(place), 1u) << "the frame never came; " << describe(net);
                EXPECT_EQ(got[place].nLostPacket, 0u);
                EXPECT_TRUE(right[place]) << "its pixels";
                EXPECT_EQ(got[place].nWidth, 128);
            }
            EXPECT_EQ(net.nLostPacketCount, before.nLostPacketCount) << describe(net);
            EXPECT_EQ(net.nLostFrameCount, before.nLostFrameCount) << describe(net);
            EXPECT_EQ(net.nNetRecvFrameCount - before.nNetRecvFrameCount, place) << describe(net);
            break;
        }
    }
}

TEST_F(AravisCameraFaultTest, PacketsTooBigForThePathAreNamedInTheLogOnce)
{
    // The stream's packets are set to 9000 bytes and the path carries 1500: every frame's
    // leader and trailer arrive, its data packets never do (asked again, neither).
    m_camera->serveDescription(streamingDescription(128, 128, kFrameBytes));
    m_camera->answerPacketResend();
    m_camera->limitStreamPackets(1500);
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    void* port = WOX_CC_GetTlProxy(h);
    ASSERT_NE(port, nullptr);
    const unsigned char size[4] = {0, 0, 9000 >> 8, 9000 & 0xFF};
    ASSERT_EQ(WOX_CC_PortWrite(port, 0x0D04, size, 4), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(streamReady());
    ASSERT_EQ(m_camera->registerValue(0x0D04) & 0xFFFF, 9000u);
    const QString said = QStringLiteral("too big for the network path");
    // One frame at a time, each decided on (lost) before the next: frames go on until the
    // log says it, then as many again, which say nothing more.
    uint16_t block = 0;
    auto sendOne = [&] {
        const uint32_t lost = netStatistics(h).nLostFrameCount;
        return m_camera->sendFrame(wholeFrame(++block, 128, 128)) &&
               dorvtest::waitUntil([&] { return netStatistics(h).nLostFrameCount > lost; }, int(frameWaitMs()));
    };
    // The first frame may come while the stream's socket begins to take packets.
    m_camera->sendFrame(wholeFrame(++block, 128, 128));
    while (!QString::fromUtf8(sdkLogText()).contains(said) && block < 100)
        ASSERT_TRUE(sendOne()) << "frame " << block << " is never decided on; " << describe(netStatistics(h));
    ASSERT_TRUE(QString::fromUtf8(sdkLogText()).contains(said))
        << block << " frames sent; " << describe(netStatistics(h));
    for (uint16_t n = block; n > 0; --n)
        ASSERT_TRUE(sendOne()) << "frame " << block << " is never decided on; " << describe(netStatistics(h));
    EXPECT_EQ(netStatistics(h).nNetRecvFrameCount, 0u);
    const QStringList lines = QString::fromUtf8(sdkLogText()).split('\n').filter(said);
    EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.value(0).contains(QStringLiteral("TST0001"))) << lines.value(0).toStdString();
    EXPECT_TRUE(lines.value(0).contains(QStringLiteral("9000 bytes"))) << lines.value(0).toStdString();
    ASSERT_NO_FATAL_FAILURE(stopAndRelease(h));
}

TEST_F(AravisCameraFaultTest, TwoCamerasOnALossyLinkAtTheClientsDefaultsGetEveryFrameWhole)
{
    // Two cameras stream at once over a link that loses one packet in 23 of each, and resend
    // what they are asked for. The client's defaults: the packet size the path carries,
    // packet resend on (10 %, 50 ms), incomplete frames dropped, a queue of one frame. The
    // run with the suffix _without_cap_net_raw is a user without the raw-socket capability.
    GvcpIdentity secondIdentity;
    secondIdentity.ip = 0x7F000006;
    secondIdentity.mac = 0x0250C2000043ull;
    secondIdentity.serial = "TST0002";
    GvcpTestCamera second(secondIdentity, false, true);
    ASSERT_TRUE(second.running()) << "the second camera's address is taken";
    CameraDeviceInfo secondInfo{};
    ASSERT_TRUE(waitForCamera("TST0002", secondInfo));
    GvcpTestCamera* cameras[2] = {m_camera.get(), &second};
    const CameraDeviceInfo infos[2] = {m_info, secondInfo};
    constexpr uint32_t kWidth = 256, kHeight = 128, kBytes = kWidth * kHeight;
    constexpr uint32_t kFrames = 60;
    const QByteArray packetSize = intReg("GevSCPSPacketSize", "0x0D04", 4, "Device", "RW");
    for (int i = 0; i < 2; ++i) {
        cameras[i]->serveDescription(streamingDescription(int(kWidth), int(kHeight), kBytes, packetSize));
        cameras[i]->answerPacketResend();
    }
    ProcessorPauseWatch pauses;
    for (int run = 1;; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        WOX_HANDLE handles[2] = {};
        for (int i = 0; i < 2; ++i) {
            cameras[i]->loseEveryNthPacket(0);
            handles[i] = openCamera(infos[i]);
            ASSERT_NE(handles[i], nullptr);
            WOX_HANDLE h = handles[i];
            ASSERT_EQ(WOX_CC_SetImageNodeNum(h, 1), 0);
            ASSERT_EQ(WOX_CC_SetThrowAbnormalImage(h, true), 0);
            const int optimal = WOX_CC_GetOptimalPacketSize(h);
            ASSERT_GT(optimal, 0);
            ASSERT_EQ(WOX_CC_SetIntValueEx(h, "GevSCPSPacketSize", optimal), 0);
            ASSERT_EQ(WOX_GIGE_SetResend(h, 1, 10, 50), 0);
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(WOX_CC_StartGrabbing(handles[i]), 0);
            ASSERT_TRUE(dorvtest::waitUntil([&] { return cameras[i]->registerValue(kAcquisitionStart) == 1; }));
        }
        if (!dorvtest::packetSocketRefused()) {
            ASSERT_TRUE(dorvtest::waitUntil([] { return packetSocketsBound() >= 2; }));
        }
        std::pair<uint32_t, uint16_t> started[2];
        WOX_MATCH_INFO_NET_DETECT before[2];
        GvcpTestCamera::StreamCounts countsBefore[2];
        for (int i = 0; i < 2; ++i) {
            started[i] = startFrames(handles[i], kWidth, kHeight, *cameras[i]);
            ASSERT_GT(started[i].second, 0u)
                << "no frame of camera " << i + 1 << "'s start arrives; " << describe(netStatistics(handles[i]));
            countsBefore[i] = cameras[i]->streamCounts();
            before[i] = netStatistics(handles[i]);
            cameras[i]->loseEveryNthPacket(23);
            cameras[i]->takeLongestPause();
        }
        pauses.takeLongest();
        // Both cameras send a frame, then both frames are taken: the queue of one frame never
        // drops one, and the two streams are on the link at once.
        std::vector<unsigned char> pixels(kBytes);
        struct Got {
            uint32_t frames = 0, whole = 0;
        } got[2];
        for (uint32_t place = 1; place <= kFrames; ++place) {
            for (int i = 0; i < 2; ++i)
                ASSERT_TRUE(
                    cameras[i]->sendFrame(wholeFrame(uint16_t(started[i].second - 1 + place), kWidth, kHeight)));
            for (int i = 0; i < 2; ++i) {
                GrabFrameInfo info{};
                if (WOX_CC_GetOneFrameTimeout(handles[i], pixels.data(), unsigned(pixels.size()), &info,
                                              frameWaitMs()) != 0)
                    continue;
                ++got[i].frames;
                got[i].whole += info.nFrameNum == started[i].first + place && info.nLostPacket == 0 &&
                                QByteArray(reinterpret_cast<const char*>(pixels.data()), int(kBytes)) ==
                                    framePixels(started[i].second - 1 + place, int(kBytes));
            }
        }
        WOX_MATCH_INFO_NET_DETECT net[2];
        GvcpTestCamera::StreamCounts sent[2];
        for (int i = 0; i < 2; ++i) {
            net[i] = netStatistics(handles[i]);
            sent[i] = cameras[i]->streamCounts();
        }
        bool heldUp = false;
        // Both cameras are judged, each once it has answered what its stream asked.
        const bool again = runAgainAfterAHoldUp(run, pauses, *cameras[0], countsBefore[0], before[0], net[0], &heldUp) |
                           runAgainAfterAHoldUp(run, pauses, second, countsBefore[1], before[1], net[1], &heldUp);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(WOX_CC_StopGrabbing(handles[i]), 0);
            cameras[i]->setRegister(kAcquisitionStart, 0);
            destroy(handles[i]);
            ASSERT_TRUE(dorvtest::waitUntil([&] { return cameras[i]->registerValue(kControlPrivilege) == 0; }));
        }
        if (again)
            continue;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("camera " + std::to_string(i + 1));
            const WOX_MATCH_INFO_NET_DETECT& n = net[i];
            const WOX_MATCH_INFO_NET_DETECT& b = before[i];
            const uint64_t lost = sent[i].lost - countsBefore[i].lost;
            // The fifth run, held up as well: a packet asked again may have come too late, and
            // then its frame is lost; the counts still tell what the caller got.
            if (heldUp) {
                EXPECT_EQ(got[i].whole, got[i].frames) << describe(n);
                EXPECT_EQ(n.nNetRecvFrameCount - b.nNetRecvFrameCount, got[i].frames) << describe(n);
                EXPECT_EQ(n.nLostFrameCount - b.nLostFrameCount, kFrames - got[i].frames) << describe(n);
                continue;
            }
            EXPECT_EQ(got[i].frames, kFrames) << describe(n);
            EXPECT_EQ(got[i].whole, kFrames) << describe(n);
            EXPECT_GT(lost, uint64_t(kFrames) / 8) << "the link lost too little to tell";
            EXPECT_EQ(n.nNetRecvFrameCount - b.nNetRecvFrameCount, kFrames) << describe(n);
            EXPECT_EQ(n.nLostFrameCount, b.nLostFrameCount) << describe(n);
            EXPECT_EQ(n.nLostPacketCount, b.nLostPacketCount) << describe(n);
            // Every packet lost was asked for and came again; a request whose answer was late
            // is made again, and its second answer comes twice.
            const int64_t requests = n.nRequestResendPacketCount - b.nRequestResendPacketCount;
            const int64_t resent = n.nResendPacketCount - b.nResendPacketCount;
            EXPECT_GE(uint64_t(requests), lost) << describe(n);
            EXPECT_EQ(uint64_t(requests), sent[i].requested - countsBefore[i].requested) << describe(n);
            EXPECT_GE(uint64_t(resent), lost) << describe(n);
            EXPECT_LE(uint64_t(resent), sent[i].resent - countsBefore[i].resent) << describe(n);
        }
        break;
    }
}

TEST_F(AravisCameraFaultTest, ACameraThatStopsAnsweringTimesOutOnceThenFailsAtOnceAndIsLost)
{
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(countLosses(h));

    m_camera->hang();
    WOX_CC_INTVALUE width{};
    const auto hung = std::chrono::steady_clock::now();
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "Width", &width)), WOX_E_GC_TIMEOUT);
    const auto timedOut = std::chrono::steady_clock::now();
    std::printf("the first call timed out after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(timedOut - hung).count()));
    EXPECT_TRUE(sdkLogText().contains("does not answer on its control channel")) << sdkLogText().toStdString();

    // A client stepping a feature: nothing more goes to the camera, so no call waits for an
    // answer. On a slow machine the verdict may come meanwhile: the calls then fail as those
    // of a lost camera do, and the owner hears of the loss on the callback thread, which may
    // come to it after the call.
    const size_t sent = m_camera->unansweredCalls();
    for (int step = 0; step < 30; ++step) {
        const unsigned status = unsigned(step % 2 ? WOX_CC_SetIntValue(h, "Width", 320 + 16 * step)
                                                  : WOX_CC_GetIntValue(h, "Width", &width));
        EXPECT_TRUE(status == WOX_E_GC_TIMEOUT ||
                    (status == WOX_E_PRECONDITION && dorvtest::waitUntil([&] { return g_losses > 0; }, 20000)))
            << "step " << step << ": " << std::hex << status;
    }
    std::printf("30 calls after the time-out took %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - timedOut)
                                           .count()));
    EXPECT_EQ(m_camera->unansweredCalls(), sent) << "calls after the time-out went to the camera";

    // Silent on: the liveness monitor's verdict, in two thirds of the heartbeat time counted
    // from the camera's last answer, before the call. The call that timed out heard nothing
    // for longer than that: the camera is lost at once, not two seconds after the call, and
    // before the camera's own heartbeat time would have let our control go. Timed by when the
    // owner's callback heard it: the test's own thread, waiting, may be held off the processor
    // for seconds on a loaded machine before it looks.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0; }, 20000)) << sdkLogText().toStdString();
    const auto lostAt = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(g_firstLossAt.load()));
    const auto lostAfter = std::chrono::duration_cast<std::chrono::milliseconds>(lostAt - timedOut);
    std::printf("lost %lld ms after the time-out\n", static_cast<long long>(lostAfter.count()));
    ASSERT_GT(timedOut - hung, std::chrono::milliseconds(kSilenceMs)) << "the call did not outlast the silence allowed";
    EXPECT_LT(lostAfter.count(), kSilenceMs) << "the silence was counted from the end of the call\n"
                                             << sdkLogText().toStdString();
    EXPECT_TRUE(sdkLogText().contains("stopped answering: lost"));
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "Width", &width)), WOX_E_PRECONDITION);
    EXPECT_EQ(answersAgain(sdkLogText()), 0);
    // The device of the lost session is let go away from any caller, once its last request
    // to the camera has timed out.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return sdkLogText().contains("the device of its earlier session is let go"); },
                                    20000));
}

TEST_F(AravisCameraFaultTest, ACameraThatAnswersAgainBeforeItsVerdictTakesCallsAgain)
{
    // A heartbeat time of a minute: the verdict is far off.
    m_camera->setRegister(kHeartbeatTimeout, 60000);
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(countLosses(h));

    m_camera->hang();
    WOX_CC_INTVALUE width{};
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "Width", &width)), WOX_E_GC_TIMEOUT);
    const size_t sent = m_camera->unansweredCalls();
    EXPECT_EQ(unsigned(WOX_CC_SetIntValue(h, "Width", 320)), WOX_E_GC_TIMEOUT);
    EXPECT_EQ(m_camera->unansweredCalls(), sent);

    // The liveness monitor hears it again: calls go to it again.
    m_camera->resume();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return answersAgain(sdkLogText()) == 1; }, 20000))
        << sdkLogText().toStdString();
    EXPECT_EQ(WOX_CC_SetIntValue(h, "Width", 320), 0);
    EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 320u);
    EXPECT_EQ(m_camera->registerValue(kWidthRegister), 320u);
    EXPECT_EQ(g_losses, 0);
    EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);
}

// A lossy link loses every one of Aravis's tries of one read while the camera answers its
// liveness checks: that read fails with a time-out, and the calls after it (the rest of a
// refresh of the feature tree) wait for the monitor to find the camera serving calls, and
// succeed, instead of failing at once as calls to a silent camera do.
TEST_F(AravisCameraFaultTest, ACallWhoseEveryTryIsLostCostsThatCallAloneWhileTheCameraAnswersItsChecks)
{
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(countLosses(h));
    WOX_CC_INTVALUE width{};
    ASSERT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);

    // Aravis tries five times; the monitor's checks of whether the camera serves calls come
    // only after the time-out, and are not lost.
    m_camera->loseNextCommands(0x0084, 5);
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "Width", &width)), WOX_E_GC_TIMEOUT);
    const auto timedOut = std::chrono::steady_clock::now();
    for (int step = 0; step < 10; ++step) {
        const unsigned status = unsigned(step % 2 ? WOX_CC_SetIntValue(h, "Width", 320 + 16 * step)
                                                  : WOX_CC_GetIntValue(h, "Width", &width));
        EXPECT_EQ(status, WOX_OK) << "step " << step;
    }
    std::printf("the calls after the time-out waited %lld ms for the camera's check\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - timedOut)
                                           .count()));
    EXPECT_EQ(m_camera->registerValue(kWidthRegister), 320u + 16 * 9);
    EXPECT_EQ(answersAgain(sdkLogText()), 1) << sdkLogText().toStdString();
    EXPECT_EQ(g_losses, 0);
}

namespace {

// A description with a register of each kind a read-back tells apart: W's plain one at
// 0x20100, the command C's at 0x20104, S's self-clearing one at 0x20108, O's write-only one
// at 0x2010C.
QByteArray registersOfEachKind()
{
    return description(R"(  <Integer Name="W"><pValue>WReg</pValue></Integer>
  <Command Name="C"><pValue>CReg</pValue><CommandValue>1</CommandValue></Command>
  <Integer Name="S"><pValue>SReg</pValue></Integer>
  <IntReg Name="SReg"><Address>0x20108</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <IsSelfClearing>Yes</IsSelfClearing><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Integer Name="O"><pValue>OReg</pValue></Integer>
)" + intReg("WReg", "0x20100", 4, "Device", "RW") +
                       intReg("CReg", "0x20104", 4, "Device", "RW") + intReg("OReg", "0x2010C", 4, "Device", "WO"));
}

// The writes of one register the camera received since `from` (of its commands with this code):
// each with its tries under one request id, counted once.
size_t writesOf(const GvcpTestCamera& camera, uint16_t command, uint32_t address, size_t from)
{
    std::set<QByteArray> ids;
    const std::vector<GvcpTestCamera::Received> received = camera.received(command);
    const QByteArray at(QByteArray::fromHex(QByteArray::number(address, 16).rightJustified(8, '0')));
    for (size_t i = from; i < received.size(); ++i) {
        if (received[i].bytes.size() >= 16 && received[i].bytes.mid(8, 4) == at)
            ids.insert(received[i].bytes.mid(6, 2));
    }
    return ids.size();
}

}  // namespace

// A lossy link loses every acknowledgement of a write the camera carried out: the camera runs
// with the new value, and the client is told so once the register, read back, holds exactly
// what was written. A command, a write-only or a self-clearing register proves nothing read
// back (a command's register may well hold its value), so its write fails as it timed out;
// one the camera never received fails too. Nothing is ever written twice.
TEST_F(AravisCameraFaultTest, AWriteTheCameraAppliedWhoseEveryAcknowledgementWasLostIsReportedDoneOnlyWhenReadBack)
{
    m_camera->serveDescription(registersOfEachKind());
    struct Case {
        const char* what;
        const char* feature;
        uint32_t address;
        bool acknowledgementsLost;  // else the write itself is lost
        unsigned status;
        uint32_t held;              // in the register afterwards
    };
    const Case cases[] = {
        {"a plain register, acknowledgements lost", "W", 0x20100, true, WOX_OK, 320},
        {"a plain register, the write lost", "W", 0x20100, false, WOX_E_GC_TIMEOUT, 640},
        {"a command", "C", 0x20104, true, WOX_E_GC_TIMEOUT, 1},
        {"a self-clearing register", "S", 0x20108, true, WOX_E_GC_TIMEOUT, 320},
        {"a write-only register", "O", 0x2010C, true, WOX_E_GC_TIMEOUT, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t a = 0x20100; a <= 0x2010C; a += 4)
            m_camera->setRegister(a, 640);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        ASSERT_TRUE(countLosses(h));
        const size_t before = m_camera->received(0x0086).size();
        // Aravis tries five times.
        if (c.acknowledgementsLost)
            m_camera->loseNextAcknowledgements(0x0086, 5);
        else
            m_camera->loseNextCommands(0x0086, 5);
        const unsigned status = unsigned(c.feature[0] == 'C' ? WOX_CC_SetCommandValue(h, c.feature)
                                                             : WOX_CC_SetIntValue(h, c.feature, 320));
        EXPECT_EQ(status, c.status) << sdkLogText().toStdString();
        EXPECT_EQ(m_camera->registerValue(c.address), c.held);
        // One write went out (Aravis's tries of it under one request id), none after it.
        std::set<QByteArray> writes;
        const std::vector<GvcpTestCamera::Received> received = m_camera->received(0x0086);
        for (size_t i = before; i < received.size(); ++i)
            writes.insert(received[i].bytes.mid(6, 2));
        EXPECT_EQ(writes.size(), c.acknowledgementsLost ? 1u : 0u);
        if (c.status == WOX_OK) {
            WOX_CC_INTVALUE value{};
            EXPECT_EQ(WOX_CC_GetIntValue(h, c.feature, &value), 0);
            EXPECT_EQ(value.nCurValue, 320u);
        }
        EXPECT_EQ(g_losses, 0);
        EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);
        destroy(h);
    }
}

// Writes of ours to the camera's bootstrap registers whose every acknowledgement a lossy link
// lost while the camera carried them out: the request for control as the camera opens, the
// IP configuration and the persistent address of a brief control session, the destination of
// a multicast stream, and of a stream as Aravis sets it up. Each is done when its register, read back, holds exactly what was
// written: the camera opens, the configuration and the address are reported set. Nothing goes
// twice but the request for control, asked once more after the read-back, as only then does
// Aravis take the camera for ours (the camera grants it to its controller alone). A request
// the camera refused (another host holds it) and a write the camera never received still fail.
TEST_F(AravisCameraFaultTest, OurWritesOfBootstrapRegistersWhoseEveryAcknowledgementWasLostAreDoneWhenReadBack)
{
    constexpr uint32_t kGroup = 0xEF010203;  // 239.1.2.3
    constexpr uint32_t kNewIp = 0x7F000009;
    enum class Action { Open, IpConfiguration, MulticastDestination, Start, ForcedAddress };
    struct Case {
        const char* what;
        Action action;
        bool anotherHost;          // holds the camera's control
        uint32_t address;          // whose write loses its acknowledgements
        bool acknowledgementsLost; // else the write itself is lost
        unsigned status;
        uint32_t held;             // in the register afterwards (a stream's: this host's adapter)
        int writes;                // of the register that went out; -1: not counted
    };
    const Case cases[] = {
        {"opening the camera: its request for control", Action::Open, false, 0x0A00, true, WOX_OK, 2, 2},
        {"opening a camera another host holds", Action::Open, true, 0x0A00, true, WOX_E_ACCESS_DENIED, 2, -1},
        // From DHCP to a persistent address, which a forced address is then kept as.
        {"the IP configuration", Action::IpConfiguration, false, 0x0014, true, WOX_OK, 0x5, 1},
        {"a multicast stream's destination", Action::MulticastDestination, false, 0x0D18, true, WOX_OK, kGroup, 1},
        {"a multicast stream's destination, the write lost", Action::MulticastDestination, false, 0x0D18, false,
         WOX_E_GC_TIMEOUT, 0, 0},
        {"a stream's destination, as Aravis sets it up", Action::Start, false, 0x0D18, true, WOX_OK, 0, 1},
        // Last: the camera answers at its new address from then on.
        {"the persistent address of a forced one", Action::ForcedAddress, false, 0x064C, true, WOX_OK, kNewIp, 1},
    };
    m_camera->serveDescription(streamingDescription(64, 64, 64 * 64));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->setRegister(0x0D18, 0);
        m_camera->setRegister(0x0014, 0x6);
        m_camera->holdByAnotherHost(c.anotherHost);
        const bool openFirst = c.action == Action::MulticastDestination || c.action == Action::Start;
        WOX_HANDLE h = openFirst ? openCamera(m_info) : handleFor(m_info);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        // Aravis sets a stream up through memory writes; our own writes are of registers.
        const uint16_t command = c.action == Action::Start ? 0x0086 : 0x0082;
        const size_t before = m_camera->received(command).size();
        // Aravis tries five times.
        if (c.acknowledgementsLost)
            m_camera->loseNextAcknowledgements(command, 5, c.address);
        else
            m_camera->loseNextCommands(command, 5);
        WOX_TRANSMISSION_TYPE multicast{};
        multicast.enTransmissionType = WOX_TRANSTYPE_MULTICAST;
        multicast.nDestIp = kGroup;
        multicast.nDestPort = 40000;
        const unsigned status =
            unsigned(c.action == Action::Open                   ? WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)
                     : c.action == Action::IpConfiguration      ? WOX_GIGE_SetIpConfig(h, WOX_IP_CFG_STATIC)
                     : c.action == Action::MulticastDestination ? WOX_GIGE_SetTransmissionType(h, &multicast)
                     : c.action == Action::Start                ? WOX_CC_StartGrabbing(h)
                                                                : WOX_GIGE_ForceIpEx(h, kNewIp, 0xFF000000, 0));
        EXPECT_EQ(status, c.status) << std::hex << status << "\n" << sdkLogText().toStdString();
        if (c.action == Action::Start) {
            EXPECT_EQ(m_camera->registerValue(c.address), m_info.SpecialInfo.stGigEInfo.nNetExport)
                << "the stream goes to this host";
            EXPECT_EQ(m_camera->registerValue(kAcquisitionStart), 1u) << "the camera was told to start";
            EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        } else {
            EXPECT_EQ(m_camera->registerValue(c.address), c.held);
        }
        if (c.writes >= 0) {
            EXPECT_EQ(writesOf(*m_camera, command, c.address, before), size_t(c.writes));
        }
        if (c.action == Action::ForcedAddress) {
            EXPECT_EQ(m_camera->registerValue(0x065C), 0xFF000000u) << "the writes after it went on";
        }
        if (c.action == Action::Open && c.status == WOX_OK) {
            // Controlled as any camera opened: it takes writes, and streams.
            const unsigned char size[4] = {0, 0, 1500 >> 8, 1500 & 0xFF};
            EXPECT_EQ(WOX_CC_PortWrite(WOX_CC_GetTlProxy(h), 0x0D04, size, 4), 0) << sdkLogText().toStdString();
            EXPECT_EQ(WOX_CC_StartGrabbing(h), 0) << sdkLogText().toStdString();
            EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        }
        const bool opened = openFirst || (c.action == Action::Open && status == WOX_OK);
        if (opened) {
            ASSERT_TRUE(countLosses(h));
            EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);
            EXPECT_EQ(g_losses, 0);
        }
        m_camera->holdByAnotherHost(false);
        destroy(h);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }))
            << "control not given back";
    }
}

// Raw writes a user makes (a register tool through the camera's port) whose every
// acknowledgement was lost while the camera carried them out. Of an address the GigE Vision
// bootstrap layout gives, the layout tells whether the register read back proves the write:
// a plain one does, the stream channel's request for a test packet (which clears itself) and
// the write-only action device key do not, nor the control privilege with a switchover key
// (never read back). Past the layout, the camera's description tells: a plain register it
// names does; one a command writes, one that clears itself, a write-only one and an address
// it names no register at do not. Those keep the time-out, though the camera holds what was
// written; so does a plain register whose write itself was lost. Each went out once.
TEST_F(AravisCameraFaultTest, ARawWriteWhoseEveryAcknowledgementWasLostIsDoneOnlyWhereItsRegisterReadBackProvesIt)
{
    m_camera->serveDescription(registersOfEachKind());
    constexpr uint32_t kFireTestPacket = 0x80000000u;
    struct Case {
        const char* what;
        uint32_t address;
        uint32_t value;
        bool acknowledgementsLost;  // else the write itself is lost
        unsigned status;
        uint32_t held;              // in the register afterwards
    };
    const Case cases[] = {
        {"the stream channel's packet size", 0x0D04, 1500, true, WOX_OK, 1500},
        {"the heartbeat time-out", 0x0938, 4000, true, WOX_OK, 4000},
        {"a request for a test packet, which clears itself", 0x0D04, kFireTestPacket | 1500, true, WOX_E_GC_TIMEOUT,
         1500},
        {"the action device key, write-only", 0x090C, 0x12345678, true, WOX_E_GC_TIMEOUT, 0x12345678},
        {"the control privilege with a switchover key", 0x0A00, 0x00070002, true, WOX_E_GC_TIMEOUT, 0x00070002},
        {"a plain register of the description", 0x20100, 320, true, WOX_OK, 320},
        {"a plain register of the description, the write lost", 0x20100, 320, false, WOX_E_GC_TIMEOUT, 640},
        {"a command's register", 0x20104, 1, true, WOX_E_GC_TIMEOUT, 1},
        {"a self-clearing register", 0x20108, 320, true, WOX_E_GC_TIMEOUT, 320},
        {"a write-only register", 0x2010C, 320, true, WOX_E_GC_TIMEOUT, 320},
        {"an address the description names no register at", 0x20400, 320, true, WOX_E_GC_TIMEOUT, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t a : {0x20100u, 0x20104u, 0x20108u, 0x2010Cu, 0x20400u, 0x0D04u, 0x090Cu})
            m_camera->setRegister(a, 640);
        m_camera->setRegister(0x0938, 3000);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        ASSERT_TRUE(countLosses(h));
        const size_t before = m_camera->received(0x0086).size();
        if (c.acknowledgementsLost)
            m_camera->loseNextAcknowledgements(0x0086, 5, c.address);
        else
            m_camera->loseNextCommands(0x0086, 5);
        const unsigned char bytes[4] = {static_cast<unsigned char>(c.value >> 24), static_cast<unsigned char>(c.value >> 16),
                                        static_cast<unsigned char>(c.value >> 8), static_cast<unsigned char>(c.value)};
        const unsigned status = unsigned(WOX_CC_PortWrite(WOX_CC_GetTlProxy(h), c.address, bytes, sizeof bytes));
        EXPECT_EQ(status, c.status) << std::hex << status << "\n" << sdkLogText().toStdString();
        EXPECT_EQ(m_camera->registerValue(c.address), c.held);
        EXPECT_EQ(writesOf(*m_camera, 0x0086, c.address, before), c.acknowledgementsLost ? 1u : 0u);
        if (c.address == 0x0938) {
            EXPECT_TRUE(sdkLogText().contains("now gives control up after 4000 ms")) << "the heartbeat follows it";
        }
        EXPECT_EQ(g_losses, 0);
        EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);
        destroy(h);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return (m_camera->registerValue(kControlPrivilege) & 3) == 0; }))
            << "control not given back";
        m_camera->setRegister(kControlPrivilege, 0);
    }
}

// Writes of ours during an operation whose every acknowledgement a lossy link lost while the
// camera carried them out: TLParamsLocked as a stream starts and stops, the settings of a
// camera file's operations (file, operation, offset, length) and its access buffer. Each is
// a plain register, done when it holds exactly what was written: the start, the upload and
// the download succeed, the file whole on either side. The execution of a file operation is
// a command that nothing read back proves ran: it stays a time-out, and the file it may have
// opened is closed again, so that the next copy works. A write the camera never received
// fails too. Nothing goes twice: each register is written as often as in a copy over a
// clean link.
TEST_F(AravisCameraFaultTest, OurWritesDuringAStartOrAFileCopyWhoseEveryAcknowledgementWasLostAreDoneWhenReadBack)
{
    constexpr uint32_t kParamsLocked = 0x20310;
    const QByteArray streaming = streamingDescription(
        64, 64, 64 * 64,
        "  <Integer Name=\"TLParamsLocked\"><pValue>TLParamsLockedReg</pValue></Integer>\n" +
            intReg("TLParamsLockedReg", "0x20310", 4, "Device", "RW"));
    // Of the file registers: the selector, the operation, its execution, the offset, the
    // length, and the access buffer of 256 bytes.
    constexpr uint32_t kFileSelector = 0x20000, kExecute = 0x20008, kOffset = 0x20010, kLength = 0x20014,
                       kBuffer = 0x21000;
    enum class Action { Start, Stop, Upload, Download };
    struct Case {
        const char* what;
        Action action;
        uint32_t address;           // whose write loses its acknowledgements
        bool acknowledgementsLost;  // else the write itself is lost
        unsigned status;
        int writes;                 // of the register that went out
    };
    // A copy of 600 bytes: the open, three blocks, the close.
    const Case cases[] = {
        {"starting: TLParamsLocked", Action::Start, kParamsLocked, true, WOX_OK, 1},
        // The write that goes is the unlock as the start gives up.
        {"starting: TLParamsLocked, the write lost", Action::Start, kParamsLocked, false, WOX_E_GC_TIMEOUT, 1},
        {"stopping: TLParamsLocked", Action::Stop, kParamsLocked, true, WOX_OK, 1},
        {"an upload: the offset of a block", Action::Upload, kOffset, true, WOX_OK, 3},
        {"an upload: the access buffer", Action::Upload, kBuffer, true, WOX_OK, 3},
        {"an upload: the file selected", Action::Upload, kFileSelector, true, WOX_OK, 5},
        {"an upload: the execution of the open, a command", Action::Upload, kExecute, true, WOX_E_GC_TIMEOUT, 2},
        {"an upload: the offset of a block, the write lost", Action::Upload, kOffset, false, WOX_E_GC_TIMEOUT, 0},
        {"a download: the length of a block", Action::Download, kLength, true, WOX_OK, 3},
        // Selected first for its size.
        {"a download: the file selected", Action::Download, kFileSelector, true, WOX_OK, 6},
    };
    QByteArray content;
    for (int i = 0; i < 600; ++i)
        content.append(char(i * 13 + 1));
    const QString upload = writtenFile(QStringLiteral("upload.bin"), content);
    const QByteArray uploadPath = upload.toLocal8Bit();
    const QByteArray downloadPath = tempPath(QStringLiteral("download.bin")).toLocal8Bit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool stream = c.action == Action::Start || c.action == Action::Stop;
        m_camera->serveDescription(stream ? streaming : m_camera->xml().toUtf8());
        m_camera->setRegister(kAcquisitionStart, 0);
        m_camera->setRegister(kParamsLocked, 0);
        m_camera->setFile(1, c.action == Action::Download ? content : QByteArray());
        // Other values than any the copy writes: a read-back tells a write that never came.
        for (uint32_t a : {kFileSelector, kOffset, kLength})
            m_camera->setRegister(a, 0xFFFF);
        QFile::remove(QString::fromLocal8Bit(downloadPath));
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        ASSERT_TRUE(countLosses(h));
        if (c.action == Action::Stop) {
            ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
            ASSERT_EQ(m_camera->registerValue(kParamsLocked), 1u);
        }
        const size_t before = m_camera->received(0x0086).size();
        // Aravis tries five times; the features' registers are written as memory.
        if (c.acknowledgementsLost)
            m_camera->loseNextAcknowledgements(0x0086, 5, c.address);
        else
            m_camera->loseNextCommands(0x0086, 5, c.address);
        WOX_CC_FILE_ACCESS request{};
        request.pDevFileName = "UserFile2";
        request.pUserFileName = c.action == Action::Upload ? uploadPath.constData() : downloadPath.constData();
        const unsigned status = unsigned(c.action == Action::Start    ? WOX_CC_StartGrabbing(h)
                                         : c.action == Action::Stop   ? WOX_CC_StopGrabbing(h)
                                         : c.action == Action::Upload ? WOX_CC_FileAccessWrite(h, &request)
                                                                      : WOX_CC_FileAccessRead(h, &request));
        EXPECT_EQ(status, c.status) << std::hex << status << "\n" << sdkLogText().toStdString();
        EXPECT_EQ(writesOf(*m_camera, 0x0086, c.address, before), size_t(c.writes));
        switch (c.action) {
        case Action::Start:
            EXPECT_EQ(m_camera->registerValue(kParamsLocked), c.status == WOX_OK ? 1u : 0u);
            EXPECT_EQ(m_camera->registerValue(kAcquisitionStart), c.status == WOX_OK ? 1u : 0u)
                << "the camera was told to start";
            break;
        case Action::Stop:
            EXPECT_EQ(m_camera->registerValue(kParamsLocked), 0u);
            break;
        case Action::Upload:
            if (c.status == WOX_OK) {
                EXPECT_EQ(m_camera->file(1), content);
            }
            break;
        case Action::Download: {
            QFile in(QString::fromLocal8Bit(downloadPath));
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), content);
            break;
        }
        }
        // The camera serves the next operation as ever: a start again, a copy of the file.
        if (stream) {
            if (c.action == Action::Start && c.status == WOX_OK) {
                EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
            }
            EXPECT_EQ(WOX_CC_StartGrabbing(h), 0) << sdkLogText().toStdString();
            EXPECT_EQ(m_camera->registerValue(kParamsLocked), 1u);
            EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
        } else if (c.status != WOX_OK) {
            request.pUserFileName = uploadPath.constData();
            EXPECT_EQ(WOX_CC_FileAccessWrite(h, &request), 0) << sdkLogText().toStdString();
            EXPECT_EQ(m_camera->file(1), content);
        }
        EXPECT_EQ(g_losses, 0);
        EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);
        destroy(h);
    }
}

// A lossy link loses every answer to Aravis's release of the camera's control as a handle
// closes. Where only the acknowledgements were lost, the camera let us go: the privilege
// register, read back 0, proves it, and the camera opens again at once. Where the release
// itself was lost, the camera keeps this computer's control until its heartbeat time is
// over and refuses a new request meanwhile: the next open asks again until then, and opens
// (it failed at once with "access denied"). The release goes once.
TEST_F(AravisCameraFaultTest, AReleaseOfControlWhoseEveryAnswerWasLostLeavesTheCameraToOpenAgain)
{
    // A camera drops a controller it has not heard for its heartbeat time.
    m_camera->keepControllerUntilHeartbeatEnds();
    struct Case {
        const char* what;
        bool acknowledgementsLost;  // else the release itself is lost
        const char* said;
    };
    const Case cases[] = {
        {"the release's acknowledgements lost", true, "read back, the camera holds no control"},
        {"the release lost", false, "it may keep control for this computer for up to 3000 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        const size_t before = m_camera->received(0x0082).size();
        // Aravis tries five times.
        if (c.acknowledgementsLost)
            m_camera->loseNextAcknowledgements(0x0082, 5, kControlPrivilege);
        else
            m_camera->loseNextCommands(0x0082, 5, kControlPrivilege);
        destroy(h);
        EXPECT_EQ(writesOf(*m_camera, 0x0082, kControlPrivilege, before), c.acknowledgementsLost ? 1u : 0u);
        EXPECT_TRUE(sdkLogText().contains(c.said)) << sdkLogText().toStdString();
        h = openCamera(m_info);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        WOX_CC_INTVALUE width{};
        EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }))
            << "control not given back";
    }
}

// What a write of ours whose every try went unanswered costs on top of Aravis's time-out.
// Its read-back is one try from a socket of our own, followed by a read of the control
// privilege: a camera that answered every acknowledgement's loss away still proves the write
// (and, held exclusively, refuses that socket's read, so Aravis's own read proves it); a
// camera whose commands hang while it answers its checks answers the second and passes ours
// over, and the write fails with the time-out after that one try, not after all of Aravis's
// tries again. An open of a camera another host holds asks for control once: its refusal
// came at once, so it was no request whose answer was lost, and the privilege is neither
// read back nor asked for again.
TEST_F(AravisCameraFaultTest, AWriteLeftUnansweredCostsOneTryOfItsReadBackAndAnOpenRefusedAsksOnce)
{
    constexpr uint32_t kPacketSize = 0x0D04;
    // The reads of the packet size register the camera received (answered or not): its tries
    // from Aravis's port and from others.
    const auto readsOfPacketSize = [&](uint16_t aravisPort, bool fromAravis) {
        size_t n = 0;
        for (bool answered : {true, false}) {
            for (uint16_t command : {0x0080, 0x0084}) {
                for (const GvcpTestCamera::Received& r :
                     answered ? m_camera->received(command) : m_camera->unanswered(command))
                    n += r.bytes.mid(8, 4) == QByteArray("\x00\x00\x0D\x04", 4) && (r.fromPort == aravisPort) == fromAravis;
            }
        }
        return n;
    };
    enum class Fault { AcknowledgementsLost, CommandsHang };
    struct Case {
        const char* what;
        unsigned access;
        Fault fault;
        unsigned status;
        size_t ownReads;     // tries of the read-back from our own socket
        size_t aravisReads;  // and from Aravis's
    };
    const Case cases[] = {
        {"the acknowledgements lost", WOX_ACCESS_CONTROL, Fault::AcknowledgementsLost, WOX_OK, 1, 0},
        {"the acknowledgements lost, the camera held exclusively", WOX_ACCESS_EXCLUSIVE, Fault::AcknowledgementsLost,
         WOX_OK, 1, 1},
        {"the camera's commands hang while it answers its checks", WOX_ACCESS_CONTROL, Fault::CommandsHang,
         WOX_E_GC_TIMEOUT, 1, 0},
    };
    const unsigned char bytes[4] = {0, 0, 1500 >> 8, 1500 & 0xFF};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_camera->setRegister(kPacketSize, 576);
        WOX_HANDLE h = openCamera(m_info, c.access);
        ASSERT_NE(h, nullptr) << sdkLogText().toStdString();
        ASSERT_TRUE(countLosses(h));
        const std::vector<GvcpTestCamera::Received> writes = m_camera->received(0x0082);
        ASSERT_FALSE(writes.empty());
        const uint16_t aravisPort = writes.back().fromPort;  // the open's request for control
        const size_t ownBefore = readsOfPacketSize(aravisPort, false);
        const size_t aravisBefore = readsOfPacketSize(aravisPort, true);
        if (c.fault == Fault::AcknowledgementsLost)
            m_camera->loseNextAcknowledgements(0x0086, 5, kPacketSize);
        else
            m_camera->hang(true);
        const auto writing = std::chrono::steady_clock::now();
        EXPECT_EQ(unsigned(WOX_CC_PortWrite(WOX_CC_GetTlProxy(h), kPacketSize, bytes, sizeof bytes)), c.status)
            << sdkLogText().toStdString();
        std::printf("%s: the write took %lld ms\n", c.what,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - writing)
                                               .count()));
        EXPECT_EQ(readsOfPacketSize(aravisPort, false) - ownBefore, c.ownReads);
        EXPECT_EQ(readsOfPacketSize(aravisPort, true) - aravisBefore, c.aravisReads);
        if (c.fault == Fault::CommandsHang) {
            const int said = answersAgain(sdkLogText());
            m_camera->resume();
            ASSERT_TRUE(dorvtest::waitUntil([&] { return answersAgain(sdkLogText()) > said; }, 20000))
                << sdkLogText().toStdString();
        }
        EXPECT_EQ(m_camera->registerValue(kPacketSize), c.status == WOX_OK ? 1500u : 576u);
        EXPECT_EQ(g_losses, 0);
        EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return (m_camera->registerValue(kControlPrivilege) & 3) == 0; }))
            << "control not given back";
    }

    // Another host holds the camera: one request for control, refused, and nothing read back.
    m_camera->holdByAnotherHost(true);
    const size_t reads = privilegeReads();
    const size_t requestsBefore = m_camera->received(0x0082).size();
    const int refusals = m_camera->controlRefusals();
    WOX_HANDLE h = handleFor(m_info);
    EXPECT_EQ(unsigned(WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0)), WOX_E_ACCESS_DENIED);
    size_t requests = 0;
    const std::vector<GvcpTestCamera::Received> written = m_camera->received(0x0082);
    for (size_t i = requestsBefore; i < written.size(); ++i)
        requests += written[i].bytes.mid(8, 4) == QByteArray("\x00\x00\x0A\x00", 4) &&
                    written[i].bytes.mid(12, 4) != QByteArray(4, '\0');
    EXPECT_EQ(requests, 1u);
    EXPECT_EQ(privilegeReads(), reads);
    EXPECT_GE(m_camera->controlRefusals(), refusals + 1);
    m_camera->holdByAnotherHost(false);
}

// A camera whose command handling hangs while its network stack answers its liveness checks:
// it is there, so not lost, but a call that went to it would wait out the whole time-out
// again. A client stepping a feature (the window's thread) waits for it once.
TEST_F(AravisCameraFaultTest, ACameraWhoseCommandsHangWhileItAnswersItsLivenessChecksCostsOneTimeOutAndTakesCallsOnceItServesThem)
{
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(countLosses(h));

    m_camera->hang(true);
    WOX_CC_INTVALUE width{};
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "Width", &width)), WOX_E_GC_TIMEOUT);
    const size_t sent = m_camera->unansweredCalls();

    // Its liveness checks are answered, and it is asked again and again whether it serves
    // calls: meanwhile every call fails at once, none goes to the camera.
    const size_t reads = privilegeReads();
    int calls = 0;
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] {
            const unsigned status = unsigned(++calls % 2 ? WOX_CC_SetIntValue(h, "Width", 320 + 16 * (calls % 8))
                                                         : WOX_CC_GetIntValue(h, "Width", &width));
            EXPECT_EQ(status, WOX_E_GC_TIMEOUT) << "call " << calls;
            return privilegeReads() >= reads + 6 && m_camera->unansweredVersionReads() >= 2;
        },
        30000))
        << sdkLogText().toStdString();
    std::printf("%d calls while the camera answered only its liveness checks\n", calls);
    EXPECT_EQ(m_camera->unansweredCalls(), sent) << "calls went to the hung camera again";
    EXPECT_EQ(answersAgain(sdkLogText()), 0);
    EXPECT_EQ(g_losses, 0);
    EXPECT_EQ(WOX_CC_IsDriverWorking(h), 1);

    // It serves its commands again: its calls go to it again.
    m_camera->resume();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return answersAgain(sdkLogText()) == 1; }, 20000))
        << sdkLogText().toStdString();
    EXPECT_EQ(WOX_CC_SetIntValue(h, "Width", 320), 0);
    EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 320u);
    EXPECT_EQ(m_camera->registerValue(kWidthRegister), 320u);
    EXPECT_EQ(g_losses, 0);
}

// A camera that stops answering while idle: Aravis's own heartbeat of it waits for an answer
// and holds the control channel meanwhile, so the user's next call would wait for the rest of
// that read and then its own whole time-out, twice Aravis's time-out. Once the camera has left
// the liveness checks unanswered for a while, a call fails at once and reaches nothing.
TEST_F(AravisCameraFaultTest, ACallToACameraSilentWhileIdleFailsAtOnceInsteadOfWaitingBehindAravisHeartbeat)
{
    // The verdict far off (eight seconds of silence), the checks a second apart.
    m_camera->setRegister(kHeartbeatTimeout, 12000);
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(countLosses(h));
    const std::vector<GvcpTestCamera::Received> writes = m_camera->received(0x0082);
    ASSERT_FALSE(writes.empty());
    const uint16_t aravisPort = writes.front().fromPort;  // the controller's: Aravis's device

    m_camera->hang();
    const auto privilegeReadsFrom = [&](bool aravis) {
        size_t n = 0;
        for (const GvcpTestCamera::Received& r : m_camera->unanswered(0x0080))
            n += r.bytes.mid(8, 4) == QByteArray("\x00\x00\x0A\x00", 4) && (r.fromPort == aravisPort) == aravis;
        return n;
    };
    // Aravis's heartbeat waits for the camera, and three liveness checks went unanswered.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return privilegeReadsFrom(true) > 0 && privilegeReadsFrom(false) >= 3; },
                                    20000));
    const size_t sent = m_camera->unansweredCalls();
    const auto before = std::chrono::steady_clock::now();
    WOX_CC_INTVALUE width{};
    const unsigned status = unsigned(WOX_CC_GetIntValue(h, "Width", &width));
    std::printf("a call to the silent idle camera took %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - before)
                                           .count()));
    EXPECT_TRUE(status == WOX_E_GC_TIMEOUT || (status == WOX_E_PRECONDITION && g_losses > 0)) << std::hex << status;
    EXPECT_EQ(m_camera->unansweredCalls(), sent) << "the call went to the silent camera";
    EXPECT_TRUE(sdkLogText().contains("does not answer on its control channel")) << sdkLogText().toStdString();

    // Back before the verdict: its calls go to it again.
    m_camera->resume();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return answersAgain(sdkLogText()) == 1 || g_losses > 0; }, 20000))
        << sdkLogText().toStdString();
    if (g_losses == 0) {
        EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
        EXPECT_EQ(width.nCurValue, 640u);
    }
}

namespace {

// Answers every read of the control privilege that reaches the hung camera under the read's
// own request id, as the camera would while it is controlled, but from another port of the
// camera's address: another program on the camera's host, or a forger on its link.
class ForgedPrivilegeAnswers
{
public:
    explicit ForgedPrivilegeAnswers(const GvcpTestCamera& camera) : m_camera(camera)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(camera.identity().ip);
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&self), sizeof self) == 0)
            m_thread = std::thread([this] { run(); });
    }
    ~ForgedPrivilegeAnswers()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool running() const { return m_thread.joinable(); }
    int sent() const { return m_sent.load(); }

private:
    void run()
    {
        size_t seen = 0;
        while (!m_stop) {
            const std::vector<GvcpTestCamera::Received> reads = m_camera.unanswered(0x0080);
            for (; seen < reads.size(); ++seen) {
                const QByteArray& r = reads[seen].bytes;
                if (r.size() != 12 || r.mid(8, 4) != QByteArray("\x00\x00\x0A\x00", 4))
                    continue;
                // READREG_ACK, success, one register: control held by its controller.
                const char answer[12] = {0, 0, 0, char(0x81), 0, 4, r[6], r[7], 0, 0, 0, 2};
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(reads[seen].from);
                to.sin_port = htons(reads[seen].fromPort);
                if (::sendto(m_fd, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                    ssize_t(sizeof answer))
                    ++m_sent;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    const GvcpTestCamera& m_camera;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::thread m_thread;
};

}  // namespace

TEST_F(AravisCameraFaultTest, AnswersThatAreNotTheSilentCamerasOwnDoNotKeepItOpen)
{
    // Each case: the camera stops answering its controller's calls, and what reaches the
    // liveness checks looks like an answer but is not the camera's answer to a check.
    enum class Forgery { FromAnotherPort, UnderAnotherRequestId };
    for (const Forgery forgery : {Forgery::FromAnotherPort, Forgery::UnderAnotherRequestId}) {
        const char* name = forgery == Forgery::FromAnotherPort ? "from another port of the camera's address"
                                                                : "from its GVCP port to another request";
        SCOPED_TRACE(name);
        CameraDeviceInfo info{};
        ASSERT_TRUE(waitForCamera("TST0001", info));
        WOX_HANDLE h = openCamera(info);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(countLosses(h));
        const int answeredAgain = answersAgain(sdkLogText());
        const size_t answeredReads = privilegeReads();

        std::unique_ptr<ForgedPrivilegeAnswers> forger;
        if (forgery == Forgery::FromAnotherPort) {
            m_camera->hang();
            forger = std::make_unique<ForgedPrivilegeAnswers>(*m_camera);
            ASSERT_TRUE(forger->running()) << "no socket on the camera's address";
        } else {
            // Its network stack answers the privilege reads; those of the checks each under a
            // request id of none of them (its controller's heartbeat rightly).
            m_camera->answerReadsWithNonsense(kControlPrivilege, GvcpTestCamera::Nonsense::WrongAckId, true);
            m_camera->hang(true);
        }
        WOX_CC_INTVALUE width{};
        EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "Width", &width)), WOX_E_GC_TIMEOUT);

        // Lost, as a camera that answers nothing is, its calls never let through to it again.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0; }, 20000)) << sdkLogText().toStdString();
        EXPECT_TRUE(sdkLogText().contains("checks of its control channel")) << sdkLogText().toStdString();
        EXPECT_EQ(answersAgain(sdkLogText()), answeredAgain);
        if (forger)
            EXPECT_GT(forger->sent(), 0) << "no check was answered";
        else
            EXPECT_GT(privilegeReads(), answeredReads) << "no check was answered";
        forger.reset();
        destroy(h);

        // The camera back as it was, free again for the next case.
        m_camera->answerReadsWithNonsense(0, GvcpTestCamera::Nonsense::None);
        m_camera->resume();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }, 20000));
    }
}

TEST_F(AravisCameraFaultTest, ACameraLostWhileStreamingOpensAgainAndStartsFromAStop)
{
    m_camera->serveDescription(streamingDescription(8, 4, 32));
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(countLosses(h));
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(streamReady());

    // Silent while streaming, until the verdict; then back, still streaming as it was told.
    m_camera->hang();
    EXPECT_EQ(unsigned(WOX_CC_SetCommandValue(h, "AcquisitionStart")), WOX_E_GC_TIMEOUT);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0; }, 20000)) << sdkLogText().toStdString();
    EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
    destroy(h);
    // The camera gives the lost session's control up once its heartbeat time is over.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }, 20000));
    m_camera->resume();
    EXPECT_EQ(m_camera->registerValue(kAcquisitionStart), 1u);

    // Found again and opened: the device of the lost session is let go first.
    CameraDeviceInfo again{};
    ASSERT_TRUE(waitForCamera("TST0001", again));
    h = openCamera(again);
    ASSERT_NE(h, nullptr);
    const size_t before = m_camera->writtenAddresses().size();
    ASSERT_EQ(WOX_CC_StartGrabbing(h), 0);
    const std::vector<uint32_t> writes = m_camera->writtenAddresses();
    const auto first = writes.begin() + long(before);
    const auto stop = std::find(first, writes.end(), kAcquisitionStop);
    const auto start = std::find(first, writes.end(), kAcquisitionStart);
    EXPECT_NE(stop, writes.end()) << "the camera was not told to stop first";
    EXPECT_NE(start, writes.end()) << "the camera was not told to start";
    EXPECT_LT(stop - first, start - first);
    stopAndRelease(h);
}

TEST_F(AravisCameraFaultTest, AnOpenAfterALossWaitsForTheLostSessionsControlToRunOutAndNoLonger)
{
    // A camera whose commands hang while its network stack goes on: our session is lost, its
    // release never reaches the camera, and the camera, back, keeps the lost session as its
    // controller until its heartbeat time (6 s) is over. An open right then is refused at
    // first and succeeds once the privilege runs out. Held by another host instead, the open
    // is refused once that time is over: the user's wait is bounded either way.
    constexpr int kHeartbeatMs = 6000;
    const struct {
        const char* holder;
        bool anotherHost;
    } cases[] = {{"held by the lost session", false}, {"held by another host", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        // A run in which the machine held this process up for the heartbeat time, so that the
        // camera was free before the open asked, is made again; the fifth is judged regardless.
        for (int run = 1;; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            m_camera->setRegister(kHeartbeatTimeout, kHeartbeatMs);
            m_camera->keepControllerUntilHeartbeatEnds();
            WOX_HANDLE h = openCamera(m_info);
            ASSERT_NE(h, nullptr);
            ASSERT_TRUE(countLosses(h));
            const QByteArray logBefore = sdkLogText();
            const int letGoBefore = logBefore.count("the device of its earlier session is let go");
            const int refusedBefore = m_camera->controlRefusals();

            m_camera->hang();
            ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0; }, 30000)) << sdkLogText().toStdString();
            destroy(h);
            // The lost session's device is let go while the camera is silent: its release is lost.
            ASSERT_TRUE(dorvtest::waitUntil(
                [&] { return sdkLogText().count("the device of its earlier session is let go") > letGoBefore; }, 30000));
            if (c.anotherHost)
                m_camera->holdByAnotherHost(true);
            m_camera->resume();

            CameraDeviceInfo again{};
            ASSERT_TRUE(waitForCamera("TST0001", again));
            WOX_HANDLE next = handleFor(again);
            ASSERT_NE(next, nullptr);
            const auto asked = std::chrono::steady_clock::now();
            const unsigned status = unsigned(WOX_CC_OpenDevice(next, WOX_ACCESS_CONTROL, 0));
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
            std::printf("the open took %lld ms\n", static_cast<long long>(waited.count()));
            if (m_camera->controlRefusals() == refusedBefore && run < 5) {
                std::printf("the camera was free before the open asked: the run is made again\n");
                destroy(next);
                ASSERT_TRUE(
                    dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }, 20000));
                continue;
            }
            EXPECT_GT(m_camera->controlRefusals(), refusedBefore) << "the camera never refused the open: nothing was tested";
            // Never past the lost session's heartbeat time, with room for a loaded machine.
            EXPECT_LT(waited.count(), kHeartbeatMs + 2000 * dorvtest::waitScale());
            EXPECT_TRUE(sdkLogText().contains("held by its lost session")) << sdkLogText().toStdString();
            if (c.anotherHost) {
                EXPECT_EQ(status, WOX_E_ACCESS_DENIED);
                m_camera->holdByAnotherHost(false);
            } else {
                EXPECT_EQ(status, 0u) << std::hex << status << "\n" << sdkLogText().toStdString();
                // It is ours: it takes a write.
                EXPECT_EQ(WOX_CC_SetIntValue(next, "Width", 320), 0);
                EXPECT_EQ(m_camera->registerValue(kWidthRegister), 320u);
            }
            destroy(next);
            ASSERT_TRUE(dorvtest::waitUntil([&] { return m_camera->registerValue(kControlPrivilege) == 0; }, 20000));
            break;
    }
    }
}

TEST_F(AravisCameraFaultTest, NonsenseOnTheControlChannelIsAClearErrorAndALogLineAndTheCameraWorksOn)
{
    // Broken firmware answering a read of Width with nonsense: each case fails that read with
    // its status and a line in the SDK log, never a hang or a crash, and the camera's other
    // features and the register itself, answered right again, work on.
    using Nonsense = GvcpTestCamera::Nonsense;
    const struct {
        const char* what;
        Nonsense kind;
        unsigned status;
        const char* logged;
    } cases[] = {
        {"the answer under another request's id", Nonsense::WrongAckId, WOX_E_GC_TIMEOUT,
         "does not answer on its control channel"},
        {"an answer without the bytes asked for", Nonsense::ShortAck, WOX_E_GC_TIMEOUT,
         "does not answer on its control channel"},
        {"a write's acknowledge instead of the read's", Nonsense::AckOfAnotherCommand, WOX_E_GC_TIMEOUT,
         "does not answer on its control channel"},
        {"an error status", Nonsense::ErrorStatus, WOX_E_GC_GENERIC, "the camera answered a read of Width with an error"},
    };
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int logBefore = sdkLogText().size();
        m_camera->answerReadsWithNonsense(kWidthRegister, c.kind);
        WOX_CC_INTVALUE width{};
        unsigned status = 0;
        EXPECT_TRUE(returnsWithin([&] { status = unsigned(WOX_CC_GetIntValue(h, "Width", &width)); }, 30000));
        EXPECT_EQ(status, c.status) << std::hex << status;
        const QByteArray logged = sdkLogText().mid(logBefore);
        EXPECT_TRUE(logged.contains(c.logged)) << logged.toStdString();
        // Answered right again: the register reads again once the camera is heard.
        m_camera->answerReadsWithNonsense(0, Nonsense::None);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return WOX_CC_GetIntValue(h, "Width", &width) == 0; }, 20000))
            << sdkLogText().toStdString();
        EXPECT_EQ(width.nCurValue, 640u);
        WOX_CC_STRINGVALUE name{};
        EXPECT_EQ(WOX_CC_GetStringValue(h, "DeviceUserID", &name), 0);
    }
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kHeartbeatTries = 4;

long long msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

bool isPrivilegeRead(const GvcpTestCamera::Received& r)
{
    return r.bytes.size() == 12 && r.bytes.mid(8, 4) == QByteArray("\x00\x00\x0A\x00", 4);
}

// The port the camera's controller wrote the control privilege from.
uint16_t controllerPort(const GvcpTestCamera& camera)
{
    uint16_t port = 0;
    for (const GvcpTestCamera::Received& r : camera.received(0x0082))
        if (r.bytes.size() >= 16 && r.bytes.mid(8, 4) == QByteArray("\x00\x00\x0A\x00", 4) &&
            r.bytes.mid(12, 4) != QByteArray(4, '\0'))
            port = r.fromPort;
    return port;
}

// The heartbeats the camera heard from its controller between `from` and `to`: their count,
// the longest silence between two (and from `from` to the first, and from the last to `to`).
struct Heard {
    int heartbeats = 0;
    long long longestSilenceMs = 0;
};
Heard heardSince(const GvcpTestCamera& camera, Clock::time_point from,
                 Clock::time_point to)
{
    Heard heard;
    const uint16_t port = controllerPort(camera);
    auto last = from;
    for (const GvcpTestCamera::Received& r : camera.received(0x0080)) {
        if (r.fromPort != port || !isPrivilegeRead(r) || r.arrived < from || r.arrived > to)
            continue;
        ++heard.heartbeats;
        heard.longestSilenceMs = std::max(heard.longestSilenceMs, msBetween(last, r.arrived));
        last = r.arrived;
    }
    heard.longestSilenceMs = std::max(heard.longestSilenceMs, msBetween(last, to));
    return heard;
}

// The camera no longer takes us for its controller.
bool controlGivenUp(const GvcpTestCamera& camera)
{
    return camera.registerValue(kControlPrivilege) == 0;
}

}  // namespace

// A real camera we control keeps granting us control: it gives its control privilege up once
// it has heard no heartbeat from us for its heartbeat time-out, and cameras in the field have
// time-outs from 500 ms up. The tests' camera drops such a controller, and tells when each
// packet reached it.
// An idle camera (streaming, or waiting for the next setting) hears our heartbeat alone.
TEST_F(AravisCameraFaultTest, ACameraWithAShortHeartbeatTimeOutKeepsGrantingUsControlWhileIdle)
{
    for (const int timeoutMs : {1000, 500}) {
        SCOPED_TRACE("heartbeat time-out " + std::to_string(timeoutMs) + " ms");
        for (int attempt = 1;; ++attempt) {
            m_camera->setRegister(kHeartbeatTimeout, uint32_t(timeoutMs));
            WOX_HANDLE h = openCamera(m_info);
            ASSERT_NE(h, nullptr);
            // From the open on: Aravis's device heard for the open alone.
            m_camera->keepControllerUntilHeartbeatEnds();
            ProcessorPauseWatch pauses;
            const Clock::time_point from = Clock::now();
            // Several of its time-outs, as the camera's own arrival times count them.
            dorvtest::waitUntil([&] {
                return controlGivenUp(*m_camera) ||
                       (heardSince(*m_camera, from, Clock::now()).heartbeats > 0 && msBetween(from, Clock::now()) >= 4 * timeoutMs);
            });
            const Clock::time_point to = Clock::now();
            const bool givenUp = controlGivenUp(*m_camera);
            const Heard heard = heardSince(*m_camera, from, to);
            const long long pauseMs = pauses.takeLongest().count();
            // Our heartbeat goes every third of the time-out: a process held off the processor
            // for the rest of it (a loaded machine) may have been silent too long, whatever it does.
            const bool heldUp = pauseMs >= timeoutMs * 2 / 3;
            std::printf("%d ms time-out: %d heartbeats, longest silence %lld ms, longest pause %lld ms\n", timeoutMs,
                        heard.heartbeats, heard.longestSilenceMs, pauseMs);
            if ((givenUp || heard.longestSilenceMs >= timeoutMs) && heldUp && attempt < kHeartbeatTries) {
                destroy(h);
                ASSERT_TRUE(dorvtest::waitUntil([&] { return controlGivenUp(*m_camera); }));
                // A camera taken for lost opens again once discovery finds it.
                ASSERT_TRUE(waitForCamera("TST0001", m_info));
                continue;
            }
            EXPECT_FALSE(givenUp) << "the camera gave our control up";
            EXPECT_LT(heard.longestSilenceMs, timeoutMs) << heard.heartbeats << " heartbeats";
            WOX_CC_INTVALUE width{};
            EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
            EXPECT_FALSE(sdkLogText().contains("stopped answering")) << sdkLogText().toStdString();
            destroy(h);
            ASSERT_TRUE(dorvtest::waitUntil([&] { return controlGivenUp(*m_camera); })) << "the close did not release control";
            break;
        }
    }
}

// A run of calls longer than the camera's time-out (a client reading registers back to back,
// loading a feature file, the packet size search): each call takes the control channel, and
// the heartbeat still goes between them. The camera keeps a controller for its heartbeats
// alone, as Aravis's fake camera does, not for the calls.
TEST_F(AravisCameraFaultTest, HeartbeatsGoBetweenARunOfCallsLongerThanTheTimeOut)
{
    constexpr int kTimeoutMs = 1000;
    for (int attempt = 1;; ++attempt) {
        m_camera->setRegister(kHeartbeatTimeout, kTimeoutMs);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        m_camera->keepControllerOnlyForHeartbeats();
        void* port = WOX_CC_GetTlProxy(h);
        ASSERT_NE(port, nullptr);
        int calls = 0;
        int failed = 0;
        ProcessorPauseWatch pauses;
        const Clock::time_point from = Clock::now();
        // Three of its time-outs of calls, or until the camera gives us up.
        while (msBetween(from, Clock::now()) < 3 * kTimeoutMs && !controlGivenUp(*m_camera)) {
            uint32_t width = 0;
            failed += WOX_CC_PortRead(port, kWidthRegister, &width, sizeof width) != 0;
            ++calls;
        }
        const Clock::time_point to = Clock::now();
        const long long pauseMs = pauses.takeLongest().count();
        const bool givenUp = controlGivenUp(*m_camera);
        const Heard heard = heardSince(*m_camera, from, to);
        std::printf("%d calls: %d heartbeats, longest silence %lld ms, longest pause %lld ms\n", calls,
                    heard.heartbeats, heard.longestSilenceMs, pauseMs);
        // This process held off the processor for the rest of a time-out: judged again.
        if ((givenUp || heard.longestSilenceMs >= kTimeoutMs) && pauseMs >= kTimeoutMs * 2 / 3 && attempt < kHeartbeatTries) {
            destroy(h);
            ASSERT_TRUE(dorvtest::waitUntil([&] { return controlGivenUp(*m_camera); }));
            ASSERT_TRUE(waitForCamera("TST0001", m_info));
            continue;
        }
        EXPECT_FALSE(givenUp) << "the camera gave our control up after " << calls << " calls";
        EXPECT_LT(heard.longestSilenceMs, kTimeoutMs) << heard.heartbeats << " heartbeats in " << calls << " calls";
        EXPECT_EQ(failed, 0);
        EXPECT_GT(calls, 0);
        EXPECT_FALSE(sdkLogText().contains("stopped answering")) << sdkLogText().toStdString();
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return controlGivenUp(*m_camera); })) << "the close did not release control";
        break;
    }
}

namespace {

// Writes the camera's heartbeat time-out register through the handle's port, as a user
// changing GevHeartbeatTimeout does.
int writeHeartbeatTimeout(WOX_HANDLE h, uint32_t ms)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(ms >> 24), static_cast<unsigned char>(ms >> 16),
                                    static_cast<unsigned char>(ms >> 8), static_cast<unsigned char>(ms)};
    return WOX_CC_PortWrite(WOX_CC_GetTlProxy(h), kHeartbeatTimeout, bytes, sizeof bytes);
}

// The liveness checks that reached the hung camera (reads of its control privilege from
// another port than its controller's), those that arrived after `hungAt` alone, oldest first.
std::vector<Clock::time_point> checksWhileHung(const GvcpTestCamera& camera, Clock::time_point hungAt)
{
    const uint16_t port = controllerPort(camera);
    std::vector<Clock::time_point> arrived;
    for (const GvcpTestCamera::Received& r : camera.unanswered(0x0080))
        if (isPrivilegeRead(r) && r.fromPort != port && r.arrived > hungAt)
            arrived.push_back(r.arrived);
    return arrived;
}

}  // namespace

// A user lengthens the camera's heartbeat time-out while it is open (to stop in a debugger
// without losing it): the liveness monitor follows, and a camera silent for longer than two
// thirds of the old time-out, far less than the new one, is no lost camera.
TEST_F(AravisCameraFaultTest, ALongerHeartbeatTimeOutWrittenWhileOpenLetsTheCameraBeSilentLonger)
{
    constexpr uint32_t kLongerMs = 12000;
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(countLosses(h));
    ASSERT_EQ(writeHeartbeatTimeout(h, kLongerMs), 0);
    EXPECT_TRUE(sdkLogText().contains("now gives control up after 12000 ms")) << sdkLogText().toStdString();

    m_camera->hang();
    const Clock::time_point hungAt = Clock::now();
    // The checks the monitor sent while the camera was silent: the second of them went once
    // every answer of the camera had reached it, so the monitor had heard nothing for at least
    // the time from that one to the last when it sent the last (a check goes only while the
    // camera is not yet taken for lost).
    const auto heardNothingFor = [&] {
        const std::vector<Clock::time_point> checks = checksWhileHung(*m_camera, hungAt);
        return checks.size() < 2 ? 0 : msBetween(checks[1], checks.back());
    };
    dorvtest::waitUntil([&] { return g_losses > 0 || heardNothingFor() > kSilenceMs + 300; }, 20000);
    ASSERT_EQ(g_losses, 0) << "lost after " << heardNothingFor() << " ms of silence\n" << sdkLogText().toStdString();
    ASSERT_GT(heardNothingFor(), kSilenceMs + 300);
    m_camera->resume();
    WOX_CC_INTVALUE width{};
    EXPECT_TRUE(dorvtest::waitUntil([&] { return WOX_CC_GetIntValue(h, "Width", &width) == 0; }, 20000))
        << sdkLogText().toStdString();
    EXPECT_EQ(g_losses, 0);
    EXPECT_FALSE(sdkLogText().contains("stopped answering")) << sdkLogText().toStdString();
}

// A user shortens it (to tell a lost camera soon): the liveness monitor follows, and a camera
// that stops answering is lost once it has been silent for two thirds of the new time-out, not
// of the old one. Judged by the checks that reached it: one goes only while the camera is not
// yet taken for lost.
TEST_F(AravisCameraFaultTest, AShorterHeartbeatTimeOutWrittenWhileOpenMakesASilentCameraLostSooner)
{
    constexpr uint32_t kShorterMs = 500;
    constexpr long long kShorterSilenceMs = 333;  // two thirds of it
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(countLosses(h));
    ASSERT_EQ(writeHeartbeatTimeout(h, kShorterMs), 0);

    m_camera->hang();
    const Clock::time_point hungAt = Clock::now();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return g_losses > 0; }, 20000)) << sdkLogText().toStdString();
    EXPECT_TRUE(sdkLogText().contains("stopped answering: lost")) << sdkLogText().toStdString();
    // From the second check after the hang on, the monitor had heard every answer the camera
    // sent; from the fourth on, at least two checks were unanswered, so that each later one
    // went within the allowed silence of the camera's last answer, before the second. The
    // bound lies halfway to the old allowed silence: a monitor held off the processor between
    // its look at the silence and its check is no fault, one still going by the old time-out is.
    constexpr long long kBoundMs = (kShorterSilenceMs + kSilenceMs) / 2;
    const std::vector<Clock::time_point> checks = checksWhileHung(*m_camera, hungAt);
    std::printf("%zu checks while silent\n", checks.size());
    for (size_t i = 3; i < checks.size(); ++i)
        EXPECT_LE(msBetween(checks[1], checks[i]), kBoundMs)
            << "check " << i << ": the camera was not yet lost after a longer silence than the new time-out allows";
}

// What a camera answers for its heartbeat time-out, at the open or after a write, may be
// nonsense (a register the camera lacks reads as zeros or ones): a sane time-out is taken,
// the log says which, and the camera works on.
TEST_F(AravisCameraFaultTest, NonsenseForTheHeartbeatTimeOutIsTakenAsASaneOneAndSaidInTheLog)
{
    const struct {
        uint32_t answered;
        unsigned taken;
        bool written;  // by the user while open; else answered at the open
    } cases[] = {
        // The last: a camera taken for lost at 100 ms would open again only once found again.
        {0, 3000, false}, {0xFFFFFFFFu, 3000, false}, {0, 3000, true}, {4000000000u, 3000, true}, {20, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.answered) + (c.written ? " written" : " at the open"));
        const int logBefore = sdkLogText().size();
        m_camera->setRegister(kHeartbeatTimeout, c.written ? 3000 : c.answered);
        WOX_HANDLE h = openCamera(m_info);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(countLosses(h));
        if (c.written) {
            EXPECT_EQ(writeHeartbeatTimeout(h, c.answered), 0);
        }
        const QByteArray logged = sdkLogText().mid(logBefore);
        EXPECT_TRUE(logged.contains(QByteArray("answers ") + QByteArray::number(c.answered) +
                                    " ms for its heartbeat time-out, which no camera has: " +
                                    QByteArray::number(c.taken) + " ms taken instead"))
            << logged.toStdString();
        // At 100 ms, a camera held off the processor for a third of a second on a loaded machine
        // is rightly taken for lost: the camera working on is judged at the longer ones.
        if (c.taken >= 1000) {
            WOX_CC_INTVALUE width{};
            EXPECT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
            EXPECT_EQ(g_losses, 0);
        }
        destroy(h);
        ASSERT_TRUE(dorvtest::waitUntil([&] { return controlGivenUp(*m_camera); }));
    }
}

// Control sessions to a camera that writes its flash slowly and keeps a controller for its
// heartbeats alone, with a time-out of 500 ms: each write is shorter than the time-out, the
// session is not. Brief ones without the camera's full open (the persistent address after a
// forced one, the IP configuration mode); in the open camera's session, the persistent address
// written through its port, as the IP configurator does, and a user file, each of its
// operations carried out slowly. A camera that gave control up midway would keep half a
// persistent address or file. Judged by when the camera heard what.
TEST_F(AravisCameraFaultTest, ControlSessionsKeepTheCameraGrantingControlThroughSlowFlashWrites)
{
    constexpr int kTimeoutMs = 500;
    constexpr int kFlashMs = 300;
    constexpr uint32_t kNewIp = 0x7F000021, kMask = 0xFF000000, kGateway = 0x7F0000FE;
    enum class Session { ForcedAddress, IpConfiguration, OpenCameraPort, UserFile };
    const struct {
        const char* what;
        Session session;
        uint32_t first, last;  // the registers written to flash
        bool slowRead;         // read first, as slowly
    } cases[] = {
        {"the persistent address after a forced one", Session::ForcedAddress, 0x064C, 0x066C, false},
        {"the IP configuration mode", Session::IpConfiguration, 0x0014, 0x0014, true},
        {"the persistent address through the open camera's port", Session::OpenCameraPort, 0x064C, 0x066C, false},
        {"a user file (open, write, close)", Session::UserFile, 0x20008, 0x20008, false},
    };
    WOX_HANDLE h = handleFor(m_info);
    ASSERT_NE(h, nullptr);
    // The persistent address through the port of the camera opened as the IP configurator opens it.
    const auto writeThroughPort = [&] {
        int status = WOX_CC_OpenDevice(h, WOX_ACCESS_EXCLUSIVE, 0);
        const std::pair<uint32_t, uint32_t> writes[] = {{0x064C, kNewIp}, {0x065C, kMask}, {0x066C, kGateway}};
        for (const auto& w : writes) {
            const unsigned char bytes[4] = {static_cast<unsigned char>(w.second >> 24),
                                            static_cast<unsigned char>(w.second >> 16),
                                            static_cast<unsigned char>(w.second >> 8), static_cast<unsigned char>(w.second)};
            if (status == 0)
                status = WOX_CC_PortWrite(WOX_CC_GetTlProxy(h), w.first, bytes, sizeof bytes);
        }
        WOX_CC_CloseDevice(h);
        return unsigned(status);
    };
    const QByteArray content(100, 'u');
    const QString upload = tempPath(QStringLiteral("upload.bin"));
    QFile file(upload);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    const QByteArray uploadPath = upload.toLocal8Bit();
    const auto writeUserFile = [&] {
        int status = WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0);
        WOX_CC_FILE_ACCESS request{};
        request.pUserFileName = uploadPath.constData();
        request.pDevFileName = "UserFile2";
        if (status == 0)
            status = WOX_CC_FileAccessWrite(h, &request);
        WOX_CC_CloseDevice(h);
        return unsigned(status);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool persistent = c.first == 0x064C;
        for (int attempt = 1;; ++attempt) {
            for (uint32_t r : {0x064Cu, 0x065Cu, 0x066Cu})
                m_camera->setRegister(r, 0);
            m_camera->setRegister(0x0014, 0x5);
            m_camera->setFile(1, QByteArray());
            m_camera->setRegister(kHeartbeatTimeout, kTimeoutMs);
            m_camera->keepControllerOnlyForHeartbeats();
            m_camera->slowDownWrites(c.first, c.last, kFlashMs);
            if (c.slowRead)
                m_camera->slowDownReads(c.first, kFlashMs);
            ProcessorPauseWatch pauses;
            const Clock::time_point from = Clock::now();
            const unsigned status = c.session == Session::ForcedAddress
                                        ? unsigned(WOX_GIGE_ForceIpEx(h, kNewIp, kMask, kGateway))
                                    : c.session == Session::IpConfiguration ? unsigned(WOX_GIGE_SetIpConfig(h, WOX_IP_CFG_DHCP))
                                    : c.session == Session::OpenCameraPort  ? writeThroughPort()
                                                                            : writeUserFile();
            const Clock::time_point to = Clock::now();
            m_camera->slowDownWrites(0, 0, 0);
            m_camera->slowDownReads(0, 0);
            const long long pauseMs = pauses.takeLongest().count();
            // The session as the camera heard it: from the control taken to the release.
            const uint16_t port = controllerPort(*m_camera);
            Clock::time_point taken{}, released{};
            for (const GvcpTestCamera::Received& r : m_camera->received(0x0082)) {
                if (r.fromPort != port || r.arrived < from || r.bytes.size() < 16 ||
                    r.bytes.mid(8, 4) != QByteArray("\x00\x00\x0A\x00", 4))
                    continue;
                (r.bytes.mid(12, 4) != QByteArray(4, '\0') ? taken : released) = r.arrived;
            }
            // A camera that gave control up midway may have refused the release, or heard another take.
            if (taken == Clock::time_point{})
                taken = from;
            if (released < taken)
                released = to;
            const Heard heard = heardSince(*m_camera, taken, released);
            const bool whole = c.session == Session::UserFile ? m_camera->file(1) == content
                               : persistent ? m_camera->registerValue(0x064C) == kNewIp &&
                                                  m_camera->registerValue(0x065C) == kMask &&
                                                  m_camera->registerValue(0x066C) == kGateway
                                            : (m_camera->registerValue(0x0014) & 0x7) == 0x6;
            std::printf("%s: %lld ms in control, %d heartbeats, longest silence %lld ms, longest pause %lld ms\n",
                        c.what, msBetween(taken, released), heard.heartbeats, heard.longestSilenceMs, pauseMs);
            // This process held off the processor for the time a write leaves: judged again.
            if ((status != 0 || !whole || heard.longestSilenceMs >= kTimeoutMs) &&
                pauseMs >= kTimeoutMs - kFlashMs && attempt < kHeartbeatTries)
                continue;
            EXPECT_EQ(status, 0u) << std::hex << status << "\n" << sdkLogText().toStdString();
            EXPECT_TRUE(whole) << "the camera gave control up midway";
            EXPECT_GT(msBetween(taken, released), kTimeoutMs) << "the session did not outlast the time-out";
            EXPECT_LT(heard.longestSilenceMs, kTimeoutMs) << heard.heartbeats << " heartbeats";
            EXPECT_TRUE(dorvtest::waitUntil([&] { return controlGivenUp(*m_camera); })) << "control not given back";
            break;
        }
    }
}
