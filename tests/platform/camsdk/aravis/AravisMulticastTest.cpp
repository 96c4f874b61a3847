// A real camera streaming to a multicast group, on the tests' own GVCP camera: the controller
// that chose multicast with receiving and a monitor on another handle both get every frame
// with the same record as a unicast stream; on a lossy link the monitor counts incomplete
// frames and goes on; hostile packets sent to the group are loss, never a crash; a camera
// that streams from another of its interfaces is received; the monitor's stream ends cleanly
// when the controller stops and when the camera is lost; a monitor in a second program (this
// test program started again) receives the same frames; the device finder offers the camera
// as a multicast stream to join.
#include "AravisFixture.h"
#include "FinderRecorder.h"
#include "GvcpTestCamera.h"
#include "StreamingDescription.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGroup = 0xEFC00101;  // 239.192.1.1, the default group
constexpr uint16_t kPort = 1042;
constexpr uint32_t kWidth = 128, kHeight = 128;
constexpr int kFrameBytes = int(kWidth * kHeight);
constexpr uint32_t kStreamDestination = 0x0D18;
constexpr uint32_t kStreamPort = 0x0D00;
constexpr uint32_t kAcquisitionStart = 0x20300;
constexpr uint32_t kStreamPacketSize = 0x0D04;
constexpr uint32_t kControlPrivilege = 0x0A00;

// How often the camera's control privilege register was written: each request for control,
// and each release of it.
size_t privilegeWrites(const GvcpTestCamera& camera)
{
    const std::vector<uint32_t> writes = camera.writtenAddresses();
    return size_t(std::count(writes.begin(), writes.end(), kControlPrivilege));
}

unsigned frameWaitMs()
{
    return unsigned(5000 * dorvtest::waitScale());
}

constexpr uint16_t kGvcpPort = 3956;
constexpr uint16_t kReadReg = 0x0080, kReadMem = 0x0084;

uint32_t word(const QByteArray& bytes, int at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t requestIdOf(const GvcpTestCamera::Received& r)
{
    return uint16_t(uint8_t(r.bytes[6]) << 8 | uint8_t(r.bytes[7]));
}

// The first address a read command asks for.
uint32_t readAddressOf(const GvcpTestCamera::Received& r)
{
    return r.bytes.size() >= 12 ? word(r.bytes, 8) : 0;
}

// Whether a UDP socket of this network namespace is bound to `port`.
bool udpPortBound(uint16_t port)
{
    QFile table(QStringLiteral("/proc/self/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && (fields[1] + ' ').endsWith(local))
            return true;
    }
    return false;
}

// Sends one datagram to `port` of this host's loopback from `fromIp`:`fromPort` (0: any port),
// sharing a port another socket holds as the test camera shares its own.
bool sendFrom(uint32_t fromIp, uint16_t fromPort, uint32_t toIp, uint16_t toPort, const QByteArray& datagram)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(fromIp);
    source.sin_port = htons(fromPort);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(toIp);
    to.sin_port = htons(toPort);
    const bool sent = ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
                      ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to) == datagram.size();
    ::close(fd);
    return sent;
}

// A camera's answer to a read of one word of its memory.
QByteArray readMemoryAnswer(uint16_t ackId, uint32_t address, uint32_t value)
{
    QByteArray a;
    bigEndian(a, 0, 2);       // success
    bigEndian(a, 0x0085, 2);  // READMEM_ACK
    bigEndian(a, 8, 2);
    bigEndian(a, ackId, 2);
    bigEndian(a, address, 4);
    bigEndian(a, value, 4);
    return a;
}

// A frame read from a handle with its pixels.
struct Received {
    GrabFrameInfo info{};
    QByteArray pixels;
};

// Sends datagrams to the group as any host on the link could.
class GroupSender
{
public:
    // Sends from `from` (host order), an address of the loopback adapter: the camera's own
    // address by default, as a host that forges the camera's packets would.
    explicit GroupSender(uint32_t from = GvcpIdentity{}.ip)
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        // Out of the loopback adapter, where the group's members are.
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(from);
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~GroupSender()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    GroupSender(const GroupSender&) = delete;
    GroupSender& operator=(const GroupSender&) = delete;

    bool send(const QByteArray& packet) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(kGroup);
        to.sin_port = htons(kPort);
        return ::sendto(m_fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == packet.size();
    }
    // A whole Mono8 image of the tests' size as block `block`: its leader, its pixels in
    // packets of `stride` bytes, its trailer.
    bool sendImage(uint16_t block, const QByteArray& pixels, int stride) const;

private:
    int m_fd;
};

// A GVSP packet with the standard header: `format` 1 leader, 2 trailer, 3 data.
QByteArray gvspPacket(uint16_t block, uint8_t format, uint32_t packetId, const QByteArray& body)
{
    QByteArray p;
    bigEndian(p, 0, 2);
    bigEndian(p, block, 2);
    bigEndian(p, (uint32_t(format) << 24) | (packetId & 0xFFFFFF), 4);
    return p + body;
}

QByteArray imageLeader(uint32_t width, uint32_t height)
{
    QByteArray b;
    bigEndian(b, 1, 4);           // flags, payload type: an image
    bigEndian(b, 0, 8);           // time stamp
    bigEndian(b, 0x01080001, 4);  // Mono8
    bigEndian(b, width, 4);
    bigEndian(b, height, 4);
    bigEndian(b, 0, 8);           // offsets
    bigEndian(b, 0, 4);           // padding
    return b;
}

bool GroupSender::sendImage(uint16_t block, const QByteArray& pixels, int stride) const
{
    uint32_t id = 0;
    bool sent = send(gvspPacket(block, 1, id++, imageLeader(kWidth, kHeight)));
    for (int at = 0; at < pixels.size(); at += stride)
        sent = send(gvspPacket(block, 3, id++, pixels.mid(at, stride))) && sent;
    return send(gvspPacket(block, 2, id, QByteArray(8, char(0)))) && sent;
}

class AravisMulticastTest : public AravisTest
{
protected:
    void SetUp() override
    {
        AravisTest::SetUp();
        if (IsSkipped())
            return;
        m_camera = std::make_unique<GvcpTestCamera>();
        ASSERT_TRUE(m_camera->running()) << "the GVCP port is taken";
        m_camera->serveDescription(streamingDescription(int(kWidth), int(kHeight), kFrameBytes));
        m_camera->setTimestampTickFrequency(1000000000ull);
        // The stream's packets as on an Ethernet link without jumbo frames: a dozen a frame.
        m_camera->setRegister(kStreamPacketSize, 1500);
        ASSERT_TRUE(waitForCamera("TST0001", m_info));
    }

    void TearDown() override
    {
        AravisTest::TearDown();
        m_camera.reset();
    }

    // The controller, streaming to the default group and receiving it there.
    WOX_HANDLE startController(unsigned queue = 32)
    {
        WOX_HANDLE h = openCamera(m_info);
        if (h == nullptr)
            return nullptr;
        WOX_TRANSMISSION_TYPE type{};
        type.enTransmissionType = WOX_TRANSTYPE_MULTICAST;
        type.nDestIp = kGroup;
        type.nDestPort = kPort;
        EXPECT_EQ(WOX_GIGE_SetTransmissionType(h, &type), 0);
        EXPECT_EQ(WOX_CC_SetImageNodeNum(h, queue), 0);
        const int status = WOX_CC_StartGrabbing(h);
        EXPECT_EQ(status, 0) << std::hex << status;
        return status == 0 ? h : nullptr;
    }

    // A monitor on a handle of its own, receiving what the camera streams.
    // A controller and a monitor that drops incomplete frames, both receiving; `stride`: the
    // data bytes of the camera's packets.
    void startControllerAndMonitor(WOX_HANDLE& control, WOX_HANDLE& monitor, int& stride)
    {
        control = startController();
        ASSERT_NE(control, nullptr);
        monitor = startMonitor(true);
        ASSERT_NE(monitor, nullptr);
        stride = m_camera->dataBytesPerPacket();
        ASSERT_GT(stride, 0);
    }

    WOX_HANDLE startMonitor(bool dropIncomplete = true, unsigned queue = 32)
    {
        WOX_HANDLE h = openCamera(m_info, WOX_ACCESS_MONITOR);
        if (h == nullptr)
            return nullptr;
        EXPECT_EQ(WOX_CC_SetImageNodeNum(h, queue), 0);
        EXPECT_EQ(WOX_CC_SetThrowAbnormalImage(h, dropIncomplete), 0);
        const int status = WOX_CC_StartGrabbing(h);
        EXPECT_EQ(status, 0) << std::hex << status;
        return status == 0 ? h : nullptr;
    }

    // The next frame of a handle; false when none came in time.
    static bool next(WOX_HANDLE h, Received& out, unsigned waitMs = frameWaitMs())
    {
        std::vector<unsigned char> buffer(kFrameBytes);
        out = Received();
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &out.info, waitMs) != 0)
            return false;
        out.pixels = QByteArray(reinterpret_cast<const char*>(buffer.data()), int(out.info.nFrameLen));
        return true;
    }

    // The camera's frames of blocks `first` to `last` reach handle `h` whole, one after the
    // other, and it counts no loss.
    static void expectWholeFrames(WOX_HANDLE h, uint16_t first, uint16_t last)
    {
        for (uint16_t block = first; block <= last; ++block) {
            Received r;
            ASSERT_TRUE(next(h, r)) << describe(netStatistics(h));
            EXPECT_EQ(r.pixels, framePixels(block, kFrameBytes)) << "frame " << block;
            EXPECT_EQ(r.info.nFrameNum, uint32_t(block));
            EXPECT_EQ(r.info.nLostPacket, 0u);
        }
        const WOX_MATCH_INFO_NET_DETECT net = netStatistics(h);
        EXPECT_EQ(net.nLostFrameCount, 0u) << describe(net);
        EXPECT_EQ(net.nLostPacketCount, 0) << describe(net);
    }

    // The controller and a monitor, each with the camera's first frame (block 1) whole, its
    // record in `first` (the controller's, then the monitor's); false when one is missing.
    bool startBoth(WOX_HANDLE& control, WOX_HANDLE& monitor, std::vector<Received>& first)
    {
        control = startController();
        monitor = control ? startMonitor() : nullptr;
        if (monitor == nullptr || !m_camera->sendFrame(wholeFrame(1, kWidth, kHeight)))
            return false;
        first.clear();
        for (WOX_HANDLE h : {control, monitor}) {
            Received r;
            if (!next(h, r) || r.pixels != framePixels(1, kFrameBytes))
                return false;
            first.push_back(r);
        }
        return true;
    }

    // Whether a run is made again: the test's camera paused as long as a frame may wait for
    // its packets, held off the processor on a loaded machine, and the frame was rightly
    // decided incomplete. The fifth run is judged whatever happened.
    bool runAgainAfterAPause(int run)
    {
        const auto pause = m_camera->takeLongestPause();
        if (pause < std::chrono::milliseconds(200) || run >= 5)
            return false;
        std::printf("The test's camera paused %lld ms in a frame: the run is made again\n",
                    static_cast<long long>(pause.count() / 1000));
        return true;
    }

    void stopAll(std::initializer_list<WOX_HANDLE> handles)
    {
        for (WOX_HANDLE h : handles) {
            EXPECT_EQ(WOX_CC_StopGrabbing(h), 0);
            destroy(h);
        }
        m_camera->setRegister(kAcquisitionStart, 0);
    }

    std::unique_ptr<GvcpTestCamera> m_camera;
    CameraDeviceInfo m_info{};
};

TEST_F(AravisMulticastTest, TheControllerAndAMonitorBothReceiveEveryFrameWholeWithTheSameRecord)
{
    const struct {
        const char* ids;
        bool extended;
        uint64_t firstBlock;
    } cases[] = {{"16-bit block ids across their wrap", false, 0xFFFA}, {"64-bit block ids", true, 0xFFFFFFFAull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids);
        for (int run = 1;; ++run) {
            m_camera->takeLongestPause();
            WOX_HANDLE control = startController();
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(m_camera->registerValue(kStreamDestination), kGroup);
            EXPECT_EQ(m_camera->registerValue(kStreamPort) & 0xFFFF, kPort);
            const size_t writesBefore = m_camera->writtenAddresses().size();
            WOX_HANDLE monitor = startMonitor();
            ASSERT_NE(monitor, nullptr);
            EXPECT_EQ(m_camera->writtenAddresses().size(), writesBefore) << "a monitor only reads the camera";

            const int frames = 10;
            std::vector<GvcpTestCamera::StreamFrame> sent;
            uint64_t block = c.firstBlock;
            for (int i = 0; i < frames; ++i, ++block) {
                if (!c.extended && uint16_t(block) == 0)
                    ++block;  // a 16-bit id leaves 0 out
                GvcpTestCamera::StreamFrame f = wholeFrame(0, kWidth, kHeight);
                f.blockId = c.extended ? block : uint16_t(block);
                f.extendedIds = c.extended;
                f.timestamp = 1000000000ull * 5 + uint64_t(i) * 40000000ull;
                f.payload = framePixels(block, kFrameBytes);
                sent.push_back(f);
            }
            ASSERT_TRUE(m_camera->sendFrames(sent));
            std::vector<Received> got[2];
            for (WOX_HANDLE h : {control, monitor}) {
                std::vector<Received>& list = got[h == control ? 0 : 1];
                Received r;
                while (list.size() < size_t(frames) && next(h, r))
                    list.push_back(r);
            }
            const WOX_MATCH_INFO_NET_DETECT netControl = netStatistics(control);
            const WOX_MATCH_INFO_NET_DETECT netMonitor = netStatistics(monitor);
            stopAll({control, monitor});
            if ((got[0].size() < size_t(frames) || got[1].size() < size_t(frames)) && runAgainAfterAPause(run))
                continue;
            for (int who = 0; who < 2; ++who) {
                SCOPED_TRACE(who == 0 ? "controller" : "monitor");
                ASSERT_EQ(got[who].size(), size_t(frames)) << describe(who == 0 ? netControl : netMonitor);
                for (int i = 0; i < frames; ++i) {
                    const GrabFrameInfo& info = got[who][size_t(i)].info;
                    EXPECT_EQ(got[who][size_t(i)].pixels, sent[size_t(i)].payload) << "frame " << i;
                    EXPECT_EQ(info.nFrameNum, uint32_t(i + 1));
                    EXPECT_EQ(info.nWidth, kWidth);
                    EXPECT_EQ(info.nHeight, kHeight);
                    EXPECT_EQ(info.enPixelType, 0x01080001u);
                    EXPECT_EQ(info.nFrameLen, uint32_t(kFrameBytes));
                    EXPECT_EQ(info.nLostPacket, 0u);
                    const uint64_t stamp = uint64_t(info.nDevTimeStampHigh) << 32 | info.nDevTimeStampLow;
                    EXPECT_EQ(stamp, sent[size_t(i)].timestamp);
                    EXPECT_GT(info.nHostTimeStamp, 0);
                }
            }
            for (const WOX_MATCH_INFO_NET_DETECT& net : {netControl, netMonitor}) {
                EXPECT_EQ(net.nNetRecvFrameCount, uint32_t(frames)) << describe(net);
                EXPECT_EQ(net.nLostFrameCount, 0u) << describe(net);
                EXPECT_EQ(net.nLostPacketCount, 0) << describe(net);
                EXPECT_EQ(net.nReceiveDataSize, int64_t(frames) * kFrameBytes) << describe(net);
            }
            break;
        }
    }
}

TEST_F(AravisMulticastTest, APayloadSizeNoComputerHoldsGivesNoStreamAndSaysWhy)
{
    // A broken formula or register in the camera's description: the receiving side is not
    // made (its buffers would end the program in the allocator), the start says why, and the
    // camera is never told to stream.
    m_camera->serveDescription(streamingDescription(int(kWidth), int(kHeight), qint64(1) << 50));
    WOX_HANDLE h = openCamera(m_info);
    ASSERT_NE(h, nullptr);
    WOX_TRANSMISSION_TYPE type{};
    type.enTransmissionType = WOX_TRANSTYPE_MULTICAST;
    type.nDestIp = kGroup;
    type.nDestPort = kPort;
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(h, &type), 0);
    EXPECT_EQ(unsigned(WOX_CC_StartGrabbing(h)), WOX_E_RESOURCE);
    const QByteArray log = sdkLogText();
    EXPECT_TRUE(log.contains("no multicast stream for a PayloadSize")) << log.toStdString();
    EXPECT_EQ(m_camera->registerValue(kAcquisitionStart), 0u) << "the camera was told to stream";
    destroy(h);
}

TEST_F(AravisMulticastTest, AMonitorOnALossyLinkCountsIncompleteFramesAndGoesOn)
{
    // Frames of a dozen data packets and more; some lose packets on the way, one its leader,
    // one its trailer. Nothing is asked again on a group. The monitor's frames that lost a
    // packet are dropped or handed over as its abnormal-image setting says, their packets
    // counted, and the frames after them arrive.
    const std::vector<std::vector<uint32_t>> lost = {{}, {3, 6}, {}, {0}, {}, {4}, {}, {}, {}};
    const uint32_t lostCount = 5;  // every lost list above, and the trailer lost below
    const struct {
        const char* setting;
        bool drop;
    } cases[] = {{"incomplete frames dropped", true}, {"incomplete frames kept", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        for (int run = 1;; ++run) {
            m_camera->takeLongestPause();
            WOX_HANDLE control = startController();
            ASSERT_NE(control, nullptr);
            WOX_HANDLE monitor = startMonitor(c.drop);
            ASSERT_NE(monitor, nullptr);
            std::vector<GvcpTestCamera::StreamFrame> sent;
            for (size_t i = 0; i < lost.size(); ++i) {
                GvcpTestCamera::StreamFrame f = wholeFrame(uint16_t(i + 1), kWidth, kHeight);
                f.lostPackets = lost[i];
                sent.push_back(f);
            }
            // The trailer of the seventh frame: its last packet id.
            const uint32_t packets = uint32_t(2 + (kFrameBytes + m_camera->dataBytesPerPacket() - 1) /
                                                      m_camera->dataBytesPerPacket());
            sent[6].lostPackets = {packets - 1};
            ASSERT_TRUE(m_camera->sendFrames(sent));
            std::vector<Received> frames;
            Received r;
            while (next(monitor, r)) {
                frames.push_back(r);
                if (r.info.nFrameNum == lost.size())
                    break;
            }
            ASSERT_TRUE(dorvtest::waitUntil(
                [&] { return netStatistics(monitor).nLostPacketCount >= int64_t(lostCount); }, 2000));
            const WOX_MATCH_INFO_NET_DETECT net = netStatistics(monitor);
            stopAll({control, monitor});
            if (net.nLostPacketCount != int64_t(lostCount) && runAgainAfterAPause(run))
                continue;
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(frames.back().info.nFrameNum, lost.size()) << "the last frame arrives: " << describe(net);
            EXPECT_EQ(net.nLostPacketCount, int64_t(lostCount)) << describe(net);
            uint32_t incomplete = 0;
            for (const Received& f : frames) {
                const size_t i = f.info.nFrameNum - 1;
                ASSERT_LT(i, lost.size());
                const bool whole = sent[i].lostPackets.empty();
                if (whole) {
                    EXPECT_EQ(f.pixels, sent[i].payload) << "frame " << i;
                    EXPECT_EQ(f.info.nLostPacket, 0u);
                } else {
                    ++incomplete;
                    EXPECT_EQ(f.info.nLostPacket, uint32_t(sent[i].lostPackets.size())) << "frame " << i;
                    // What came is in place; the leader lost leaves the stream's geometry.
                    EXPECT_EQ(f.info.nWidth, kWidth);
                    EXPECT_EQ(f.info.nFrameLen, uint32_t(kFrameBytes));
                    EXPECT_EQ(f.pixels.left(100), sent[i].payload.left(100)) << "frame " << i;
                }
            }
            EXPECT_EQ(incomplete, c.drop ? 0u : 4u);
            EXPECT_EQ(frames.size(), c.drop ? lost.size() - 4 : lost.size());
            EXPECT_EQ(net.nLostFrameCount, c.drop ? 4u : 0u) << describe(net);
            break;
        }
    }
}

TEST_F(AravisMulticastTest, HostilePacketsOnTheGroupAreLossNeverACrash)
{
    // Before a frame of the camera's, a host on the link sends the group packets of its own.
    // The frame they spoil is lost (dropped: the monitor drops incomplete frames), one they do
    // not spoil arrives whole, and the frame after arrives whole on both handles either way.
    WOX_HANDLE control = nullptr, monitor = nullptr;
    int stride = 0;
    ASSERT_NO_FATAL_FAILURE(startControllerAndMonitor(control, monitor, stride));
    const QByteArray junk(stride, char(0x5A));
    struct Case {
        const char* what;
        bool spoils;  // the frame of the block the packets name is lost
        std::function<std::vector<QByteArray>(uint16_t block)> packets;
    };
    const std::vector<Case> cases = {
        {"packets shorter than their header", false,
         [](uint16_t block) {
             std::vector<QByteArray> p;
             const QByteArray whole = gvspPacket(block, 3, 1, QByteArray(8, 'x'));
             for (int n = 0; n < 8; ++n)
                 p.push_back(whole.left(n));
             QByteArray extended = whole.left(12);
             extended[4] = char(0x83);  // the extended header announced, not there
             p.push_back(extended);
             return p;
         }},
        {"a packet of an unknown kind", false, [&](uint16_t block) {
             return std::vector<QByteArray>{gvspPacket(block, 9, 1, junk)};
         }},
        {"a packet of an earlier block", false, [&](uint16_t block) {
             return std::vector<QByteArray>{gvspPacket(uint16_t(block - 1), 3, 1, junk)};
         }},
        {"block id 0", false, [&](uint16_t) { return std::vector<QByteArray>{gvspPacket(0, 3, 1, junk)}; }},
        {"a packet id past any the frame has", true, [&](uint16_t block) {
             return std::vector<QByteArray>{gvspPacket(block, 3, 0xFFFFFF, junk)};
         }},
        {"data past the end of the buffer", true, [&](uint16_t block) {
             return std::vector<QByteArray>{gvspPacket(block, 3, uint32_t(kFrameBytes / stride + 2), junk)};
         }},
        {"a data packet larger than the stream's packets", true, [&](uint16_t block) {
             return std::vector<QByteArray>{gvspPacket(block, 3, 1, QByteArray(stride + 64, char(0x5A)))};
         }},
        {"a leader announcing an absurd image", true, [&](uint16_t block) {
             return std::vector<QByteArray>{gvspPacket(block, 1, 0, imageLeader(0xFFFFFFFF, 0xFFFFFFFF))};
         }},
        {"a leader too short for its fields", true, [&](uint16_t block) {
             return std::vector<QByteArray>{gvspPacket(block, 1, 0, QByteArray(4, char(0)))};
         }},
        {"a trailer claiming the leader's id", true, [&](uint16_t block) {
             return std::vector<QByteArray>{gvspPacket(block, 2, 0, QByteArray(8, char(0)))};
         }},
    };
    GroupSender host;
    uint16_t block = 1;
    uint32_t expectLost = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WOX_MATCH_INFO_NET_DETECT before = netStatistics(monitor);
        const uint16_t spoiled = block;
        for (const QByteArray& p : c.packets(spoiled))
            ASSERT_TRUE(host.send(p));
        ASSERT_TRUE(m_camera->sendFrame(wholeFrame(spoiled, kWidth, kHeight)));
        ASSERT_TRUE(m_camera->sendFrame(wholeFrame(uint16_t(spoiled + 1), kWidth, kHeight)));
        block = uint16_t(block + 2);
        expectLost += c.spoils ? 1 : 0;
        for (WOX_HANDLE h : {control, monitor}) {
            SCOPED_TRACE(h == control ? "controller" : "monitor");
            Received r;
            ASSERT_TRUE(next(h, r));
            if (!c.spoils) {
                EXPECT_EQ(r.pixels, framePixels(spoiled, kFrameBytes));
                ASSERT_TRUE(next(h, r));
            }
            EXPECT_EQ(r.pixels, framePixels(uint16_t(spoiled + 1), kFrameBytes));
            EXPECT_EQ(r.info.nLostPacket, 0u);
        }
        // A spoiled block without its trailer is decided on once nothing more comes for it.
        if (c.spoils) {
            EXPECT_TRUE(dorvtest::waitUntil(
                [&] { return netStatistics(monitor).nLostPacketCount > before.nLostPacketCount; }, 2000));
        }
        const WOX_MATCH_INFO_NET_DETECT after = netStatistics(monitor);
        EXPECT_EQ(after.nLostFrameCount, before.nLostFrameCount + (c.spoils ? 1 : 0)) << describe(after);
        if (!c.spoils) {
            EXPECT_EQ(after.nLostPacketCount, before.nLostPacketCount) << describe(after);
        }
    }
    EXPECT_EQ(netStatistics(control).nLostFrameCount, expectLost);
    stopAll({control, monitor});
}

TEST_F(AravisMulticastTest, WhatAnotherHostSendsToTheGroupIsNoFrameOfTheCameras)
{
    // Anyone on the link can send to a group. Another host sends a whole frame under the block
    // id the camera sends next, and a leader announcing an image no computer holds: neither
    // reaches a handle nor counts as loss; the camera's own frames arrive whole.
    WOX_HANDLE control = nullptr, monitor = nullptr;
    int stride = 0;
    ASSERT_NO_FATAL_FAILURE(startControllerAndMonitor(control, monitor, stride));
    GroupSender stranger(0x7F000009);  // 127.0.0.9
    ASSERT_TRUE(stranger.sendImage(1, QByteArray(kFrameBytes, char(0xA5)), stride));
    ASSERT_TRUE(stranger.send(gvspPacket(2, 1, 0, imageLeader(0xFFFF, 0xFFFF))));
    ASSERT_TRUE(m_camera->sendFrame(wholeFrame(1, kWidth, kHeight)));
    ASSERT_TRUE(m_camera->sendFrame(wholeFrame(2, kWidth, kHeight)));
    for (WOX_HANDLE h : {control, monitor}) {
        SCOPED_TRACE(h == control ? "controller" : "monitor");
        ASSERT_NO_FATAL_FAILURE(expectWholeFrames(h, 1, 2));
    }
    stopAll({control, monitor});
    const QByteArray log = sdkLogText();
    EXPECT_TRUE(log.contains("packets 127.0.0.9 sends to the multicast group are not the camera's")) << log.toStdString();
    EXPECT_FALSE(log.contains("are not received: their")) << log.toStdString();
}

TEST_F(AravisMulticastTest, AMonitorReceivesACameraThatStreamsFromAnotherOfItsInterfaces)
{
    // Another host controls the camera and has it stream to the group from its second network
    // interface: the stream's packets come from that interface's address, not from the one the
    // camera answers its control channel on. What a stranger sends to the group stays ignored.
    constexpr uint32_t kSecondInterface = 0x7F000006;  // 127.0.0.6
    m_camera->holdByAnotherHost(true);
    m_camera->setRegister(0x0600, 2);                        // two network interfaces
    m_camera->setRegister(0x069C, kSecondInterface);         // the second one's current address
    m_camera->setRegister(0x00A4, 0x7F000009);               // the stranger, in the device version
    m_camera->setRegister(kStreamDestination, kGroup);
    m_camera->setRegister(kStreamPort, (1u << 16) | kPort);  // its stream leaves from the second
    m_camera->setRegister(kStreamPacketSize, 1500);
    WOX_HANDLE monitor = startMonitor();
    ASSERT_NE(monitor, nullptr);
    const int stride = m_camera->dataBytesPerPacket();
    ASSERT_GT(stride, 0);
    GroupSender camera(kSecondInterface), stranger(0x7F000009);
    ASSERT_TRUE(stranger.sendImage(1, QByteArray(kFrameBytes, char(0xA5)), stride));
    ASSERT_TRUE(camera.sendImage(1, framePixels(1, kFrameBytes), stride));
    ASSERT_TRUE(camera.sendImage(2, framePixels(2, kFrameBytes), stride));
    ASSERT_NO_FATAL_FAILURE(expectWholeFrames(monitor, 1, 2));
    EXPECT_EQ(WOX_CC_StopGrabbing(monitor), 0);
    destroy(monitor);
    m_camera->holdByAnotherHost(false);
    const QByteArray log = sdkLogText();
    EXPECT_TRUE(log.contains("sends its stream from its network interface 1, 127.0.0.6")) << log.toStdString();
    EXPECT_TRUE(log.contains("packets 127.0.0.9 sends to the multicast group are not the camera's")) << log.toStdString();
}

TEST_F(AravisMulticastTest, TheMonitorsStreamEndsCleanlyWhenTheControllerStopsAndWhenTheCameraIsLost)
{
    WOX_HANDLE control = startController();
    ASSERT_NE(control, nullptr);
    WOX_HANDLE monitor = startMonitor();
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(m_camera->sendFrame(wholeFrame(700, kWidth, kHeight)));
    Received r;
    ASSERT_TRUE(next(monitor, r));
    EXPECT_EQ(r.pixels, framePixels(700, kFrameBytes));

    // The controller stops, with the first packets of a frame on the way: the monitor's
    // wait ends without a frame, and nothing is left waiting.
    GvcpTestCamera::StreamFrame cut = wholeFrame(701, kWidth, kHeight);
    cut.lostPackets = {3, 4, 5, 6, 7, 8, 9, 10};
    cut.lostPackets.push_back(uint32_t(2 + (kFrameBytes + m_camera->dataBytesPerPacket() - 1) /
                                               m_camera->dataBytesPerPacket()) - 1);
    ASSERT_TRUE(m_camera->sendFrame(cut));
    ASSERT_EQ(WOX_CC_StopGrabbing(control), 0);
    std::vector<unsigned char> buffer(kFrameBytes);
    GrabFrameInfo info{};
    EXPECT_EQ(unsigned(WOX_CC_GetOneFrameTimeout(monitor, buffer.data(), unsigned(buffer.size()), &info, 600)),
              WOX_E_NODATA);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return netStatistics(monitor).nLostFrameCount == 1; }, 2000))
        << "the frame cut short is counted lost: " << describe(netStatistics(monitor));

    // The controller starts again, and the camera numbers its blocks from 1 again: the
    // monitor, still receiving, takes them as the frames after.
    ASSERT_EQ(WOX_CC_StartGrabbing(control), 0);
    ASSERT_TRUE(m_camera->sendFrame(wholeFrame(1, kWidth, kHeight)));
    ASSERT_TRUE(next(monitor, r));
    EXPECT_EQ(r.pixels, framePixels(1, kFrameBytes));
    ASSERT_TRUE(next(control, r));

    // The camera stops answering: both handles are told at once, the monitor's wait fails
    // rather than waiting out its time, and both close.
    m_camera->hang();
    const auto began = std::chrono::steady_clock::now();
    const unsigned status = unsigned(
        WOX_CC_GetOneFrameTimeout(monitor, buffer.data(), unsigned(buffer.size()), &info, 60000 * dorvtest::waitScale()));
    EXPECT_NE(status, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30 * dorvtest::waitScale()));
    EXPECT_EQ(WOX_CC_StopGrabbing(monitor), 0);
    EXPECT_EQ(WOX_CC_StopGrabbing(control), 0);
    destroy(monitor);
    destroy(control);
    m_camera->resume();
}

TEST_F(AravisMulticastTest, AMonitorJoinsTheGroupTheControllerChoseAndNoOtherAndNeverWritesTheCamera)
{
    WOX_HANDLE control = openCamera(m_info);
    ASSERT_NE(control, nullptr);
    WOX_HANDLE monitor = openCamera(m_info, WOX_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    WOX_TRANSMISSION_TYPE unicast{};
    EXPECT_EQ(unsigned(WOX_GIGE_SetTransmissionType(monitor, &unicast)), WOX_E_GC_ACCESS)
        << "a monitor chooses no stream of the camera's";
    size_t writes = m_camera->writtenAddresses().size();
    // The camera streams to this host alone.
    EXPECT_EQ(unsigned(WOX_CC_StartGrabbing(monitor)), WOX_E_GC_ACCESS);
    EXPECT_TRUE(sdkLogText().contains("a monitor receives only a multicast stream"));
    // The controller chooses the group: a monitor wanting another one gets none, one wanting
    // it joins before the stream starts.
    WOX_TRANSMISSION_TYPE group{};
    group.enTransmissionType = WOX_TRANSTYPE_MULTICAST;
    group.nDestIp = kGroup;
    group.nDestPort = kPort;
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(control, &group), 0);
    EXPECT_EQ(m_camera->registerValue(kStreamDestination), kGroup);
    writes = m_camera->writtenAddresses().size();
    WOX_TRANSMISSION_TYPE other = group;
    other.nDestIp = 0xEF010203;
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(monitor, &other), 0);
    EXPECT_EQ(unsigned(WOX_CC_StartGrabbing(monitor)), WOX_E_GC_ACCESS);
    ASSERT_EQ(WOX_GIGE_SetTransmissionType(monitor, &group), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(monitor), 0);
    EXPECT_EQ(m_camera->writtenAddresses().size(), writes) << "a monitor only reads the camera";
    ASSERT_EQ(WOX_CC_SetImageNodeNum(control, 8), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(control), 0);

    // The camera was streaming already to the group when the monitor joined, in the middle
    // of a block: its stream begins with the next whole one.
    GroupSender host;
    GvcpTestCamera::StreamFrame tail = wholeFrame(40, kWidth, kHeight);
    const int stride = m_camera->dataBytesPerPacket();
    for (uint32_t id = 6; id * uint32_t(stride) < uint32_t(kFrameBytes); ++id)
        ASSERT_TRUE(host.send(gvspPacket(40, 3, id, tail.payload.mid(int(id - 1) * stride, stride))));
    ASSERT_TRUE(m_camera->sendFrame(wholeFrame(41, kWidth, kHeight)));
    Received r;
    ASSERT_TRUE(next(monitor, r));
    EXPECT_EQ(r.pixels, framePixels(41, kFrameBytes));
    EXPECT_EQ(r.info.nFrameNum, 1u);
    const WOX_MATCH_INFO_NET_DETECT net = netStatistics(monitor);
    EXPECT_EQ(net.nLostFrameCount, 0u) << describe(net);
    EXPECT_EQ(net.nLostPacketCount, 0) << describe(net);
    stopAll({control, monitor});
}

TEST_F(AravisMulticastTest, TheFinderOffersACameraStreamingToAGroupAsMulticastByItsRegisters)
{
    // The camera's description names no stream channel features: its bootstrap registers
    // tell the group and port.
    WOX_HANDLE control = startController();
    ASSERT_NE(control, nullptr);
    QDevFinder finder;
    FinderRecorder recorder(finder);
    finder.Refresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return recorder.count("end") == 1 && !finder.isRefreshing(); },
                                    kPassTimeoutMs));
    bool seen = false;
    for (const FinderReport& report : recorder.of("newDev")) {
        const StructDeviceInfo device = report.device();
        if (device.transportLayer != TransportGigE)
            continue;
        seen = true;
        EXPECT_EQ(device.deviceState, quint32(DeviceState::MulticastDisConnect));
        EXPECT_EQ(device.multicastIp, kGroup);
        EXPECT_EQ(device.multicastPort, kPort);
    }
    EXPECT_TRUE(seen) << "the finder reports the camera";
    stopAll({control});
}

namespace {

constexpr uint32_t kWidthRegister = 0x20310;

// The test camera with its Width in a register the controller writes, and its PayloadSize
// following it.
QByteArray widthFollowingDescription()
{
    return description("  <Integer Name=\"F\"><Value>1</Value></Integer>\n" +
                       intReg("Width", "0x20310", 4, "Device", "RW") +
                       "  <Integer Name=\"Height\"><Value>" + QByteArray::number(kHeight) +
                       "</Value></Integer>\n"
                       "  <Integer Name=\"PixelFormat\"><Value>17301505</Value></Integer>\n"
                       "  <IntSwissKnife Name=\"PayloadSize\"><pVariable Name=\"W\">Width</pVariable>"
                       "<pVariable Name=\"H\">Height</pVariable><Formula>W*H</Formula></IntSwissKnife>\n"
                       "  <Command Name=\"AcquisitionStart\"><pValue>AcquisitionStartReg</pValue>"
                       "<CommandValue>1</CommandValue></Command>\n"
                       "  <Command Name=\"AcquisitionStop\"><pValue>AcquisitionStopReg</pValue>"
                       "<CommandValue>1</CommandValue></Command>\n" +
                       intReg("AcquisitionStartReg", "0x20300", 4, "Device", "RW") +
                       intReg("AcquisitionStopReg", "0x20304", 4, "Device", "RW"));
}

// Threads of this process that run above normal programs: a real-time policy or a negative
// nice value.
int raisedThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t id = pid_t(tid.toInt());
        const int policy = sched_getscheduler(id);
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(id));
        if (policy == SCHED_FIFO || policy == SCHED_RR || (errno == 0 && nice < 0))
            ++count;
    }
    return count;
}

}  // namespace

TEST_F(AravisMulticastTest, AnImageWidenedWhileStreamingArrivesWholeAtItsNewSizeAndOneNoComputerHoldsIsRefused)
{
    // The controller widens the image while the camera streams to the group: the controller's
    // own stream and the monitor's, which nobody tells, take the wider frames whole and keep
    // doing so. The first wider frame loses a packet on the way (a lossy link): it is lost,
    // and the one after it is taken whole all the same.
    m_camera->serveDescription(widthFollowingDescription());
    const uint32_t wide = 2 * kWidth + 24;
    const int wideBytes = int(wide * kHeight);
    auto receive = [&](WOX_HANDLE h, std::vector<Received>& list, size_t count) {
        std::vector<unsigned char> buffer(static_cast<size_t>(wideBytes));
        for (size_t i = 0; i < count; ++i) {
            Received r;
            if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &r.info, frameWaitMs()) != 0)
                return;
            r.pixels = QByteArray(reinterpret_cast<const char*>(buffer.data()), int(r.info.nFrameLen));
            list.push_back(r);
        }
    };
    // A leader that tells an image of 64-bit pixels, 65535 on each side (a broken camera, or
    // a host on the link): no computer holds the buffers of such frames. Its frame is lost,
    // the log says why, and the camera's next frame arrives whole.
    QByteArray absurdLeader;
    bigEndian(absurdLeader, 1, 4);
    bigEndian(absurdLeader, 0, 8);
    bigEndian(absurdLeader, 0x02400064, 4);  // 64 bits a pixel
    bigEndian(absurdLeader, 0xFFFF, 4);
    bigEndian(absurdLeader, 0xFFFF, 4);
    bigEndian(absurdLeader, 0, 8);  // offsets
    bigEndian(absurdLeader, 0, 4);  // padding
    for (int run = 1;; ++run) {
        m_camera->takeLongestPause();
        m_camera->setRegister(kWidthRegister, kWidth);
        WOX_HANDLE control = startController();
        ASSERT_NE(control, nullptr);
        WOX_HANDLE monitor = startMonitor();
        ASSERT_NE(monitor, nullptr);
        std::vector<Received> got[2];  // the controller's frames, the monitor's
        uint16_t block = 1;
        std::vector<GvcpTestCamera::StreamFrame> narrow;
        for (int i = 0; i < 2; ++i)
            narrow.push_back(wholeFrame(block++, kWidth, kHeight));
        ASSERT_TRUE(m_camera->sendFrames(narrow));
        for (int who = 0; who < 2; ++who)
            receive(who == 0 ? control : monitor, got[who], 2);

        WOX_CC_INTVALUE_EX payload{};
        ASSERT_EQ(WOX_CC_SetIntValueEx(control, "Width", wide), 0);
        ASSERT_EQ(WOX_CC_GetIntValueEx(control, "PayloadSize", &payload), 0);
        ASSERT_EQ(payload.nCurValue, wideBytes) << "the camera's payload grew";
        std::vector<GvcpTestCamera::StreamFrame> wider;
        for (int i = 0; i < 4; ++i)
            wider.push_back(wholeFrame(block++, wide, kHeight));
        wider[0].lostPackets = {3};
        ASSERT_TRUE(m_camera->sendFrames(wider));
        for (int who = 0; who < 2; ++who)
            receive(who == 0 ? control : monitor, got[who], 3);

        GroupSender host;
        const uint16_t absurd = block++;
        ASSERT_TRUE(host.send(gvspPacket(absurd, 1, 0, absurdLeader)));
        for (uint32_t id = 1; id <= 3; ++id)
            ASSERT_TRUE(host.send(gvspPacket(absurd, 3, id, QByteArray(m_camera->dataBytesPerPacket(), 'x'))));
        const GvcpTestCamera::StreamFrame after = wholeFrame(block++, wide, kHeight);
        ASSERT_TRUE(m_camera->sendFrame(after));
        for (int who = 0; who < 2; ++who)
            receive(who == 0 ? control : monitor, got[who], 1);
        const WOX_MATCH_INFO_NET_DETECT net[2] = {netStatistics(control), netStatistics(monitor)};
        stopAll({control, monitor});
        if ((got[0].size() != 6 || got[1].size() != 6 || net[0].nLostFrameCount != 2 ||
             net[1].nLostFrameCount != 2) &&
            runAgainAfterAPause(run))
            continue;

        for (int who = 0; who < 2; ++who) {
            SCOPED_TRACE(who == 0 ? "controller" : "monitor");
            ASSERT_EQ(got[who].size(), 6u) << describe(net[who]);
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(got[who][i].info.nWidth, kWidth);
                EXPECT_EQ(got[who][i].pixels, narrow[i].payload);
            }
            // The wider frames after the one that lost a packet.
            for (size_t i = 1; i < 4; ++i) {
                const GrabFrameInfo& info = got[who][1 + i].info;
                EXPECT_EQ(info.nFrameNum, uint32_t(3 + i));
                EXPECT_EQ(info.nWidth, wide);
                EXPECT_EQ(info.nHeight, kHeight);
                EXPECT_EQ(info.nFrameLen, uint32_t(wideBytes));
                EXPECT_EQ(info.nLostPacket, 0u);
                EXPECT_EQ(got[who][1 + i].pixels, wider[i].payload) << "wide frame " << i;
            }
            EXPECT_EQ(got[who][5].pixels, after.payload);
            EXPECT_EQ(got[who][5].info.nFrameNum, 8u);
            EXPECT_EQ(net[who].nLostFrameCount, 2u) << describe(net[who]);
        }
        break;
    }
    const QByteArray log = sdkLogText();
    const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
    if (memory / 2 / (double(0xFFFF) * 0xFFFF * 8) < 32) {
        EXPECT_TRUE(log.contains("are not received: their")) << log.toStdString();
    }
    EXPECT_TRUE(log.contains("the stream follows them")) << log.toStdString();
}

TEST_F(AravisMulticastTest, FramesWithChunksArriveWithTheirValuesOnTheControllerAndTheMonitor)
{
    // The controller turns chunks on while the camera streams: its frames grow by their
    // chunks, and both handles read the values each frame carries, as a unicast stream does.
    // Its PayloadSize is the image's alone: the chunks come as the controller turns them on.
    m_camera->serveDescription(chunkCameraDescription(int(kWidth), int(kHeight), kFrameBytes));
    m_camera->setTimestampTickFrequency(125000000);  // the chunk time stamp counts ticks of 8 ns
    // Chunks that do not add up (a length past the frame's start): the frame arrives, its
    // chunk values are not read.
    GvcpTestCamera::StreamFrame broken = wholeFrame(4, kWidth, kHeight);
    broken.payloadType = 0x4001;
    bigEndian(broken.payload, 0x5A, 4);
    bigEndian(broken.payload, 0xFFFFFFF0u, 4);
    for (int run = 1;; ++run) {
        m_camera->takeLongestPause();
        m_camera->setRegister(0x20308, 0);
        WOX_HANDLE control = nullptr, monitor = nullptr;
        std::vector<Received> got[2];  // the controller's frames, the monitor's
        ASSERT_TRUE(startBoth(control, monitor, got[0]));
        got[1].push_back(got[0].back());
        got[0].pop_back();
        ASSERT_EQ(WOX_CC_SetBoolValue(control, "ChunkModeActive", true), 0);
        ASSERT_EQ(m_camera->registerValue(0x20308), 1u);
        std::vector<GvcpTestCamera::StreamFrame> sent;
        uint16_t block = 1;
        for (const ChunkLayout& c : kChunkLayouts) {
            ++block;
            sent.push_back(chunkFrame(block, block, c.payloadType, kWidth, kHeight));
        }
        sent.push_back(broken);
        for (const GvcpTestCamera::StreamFrame& frame : sent) {
            ASSERT_TRUE(m_camera->sendFrame(frame));
            for (int who = 0; who < 2; ++who) {
                Received r;
                if (next(who == 0 ? control : monitor, r))
                    got[who].push_back(r);
            }
        }
        const WOX_MATCH_INFO_NET_DETECT net[2] = {netStatistics(control), netStatistics(monitor)};
        stopAll({control, monitor});
        if ((got[0].size() != 4 || got[1].size() != 4) && runAgainAfterAPause(run))
            continue;

        for (int who = 0; who < 2; ++who) {
            SCOPED_TRACE(who == 0 ? "controller" : "monitor");
            ASSERT_EQ(got[who].size(), 4u) << describe(net[who]);
            EXPECT_EQ(got[who][0].info.nFrameCounter, 0u) << "a frame without chunks has no chunk values";
            for (size_t i = 0; i < 2; ++i) {
                SCOPED_TRACE(kChunkLayouts[i].name);
                const GrabFrameInfo& info = got[who][1 + i].info;
                EXPECT_EQ(got[who][1 + i].pixels, sent[i].payload.left(kFrameBytes)) << "the image alone";
                EXPECT_EQ(info.nFrameLen, uint32_t(kFrameBytes));
                expectChunkValues(info, uint16_t(2 + i), kWidth, kHeight);
                EXPECT_EQ(info.nLostPacket, 0u);
            }
            EXPECT_EQ(got[who][3].info.nFrameCounter, 0u) << "chunks that do not add up are not read";
            EXPECT_EQ(got[who][3].pixels, broken.payload.left(kFrameBytes));
            EXPECT_EQ(net[who].nLostFrameCount, 0u) << describe(net[who]);
        }
        break;
    }
    m_camera->setRegister(0x20308, 0);
}

TEST_F(AravisMulticastTest, ChunksFarPastTheImageLoseTheirFrameAndTheLogSaysSoOnceAStream)
{
    // A frame's chunks reach more than a mebibyte past its image, beyond what a frame may grow
    // to while its PayloadSize is unknown to the receiver (only the leader and the last packets
    // cross the lossy link). Each such frame is lost on the controller's stream and the
    // monitor's, each stream says so once in the log, and the next frame arrives whole.
    constexpr int kChunkRoom = 1 << 20;
    const QByteArray line = "chunk data more than " + QByteArray::number(kChunkRoom) + " bytes past its image";
    for (int run = 1;; ++run) {
        const int linesBefore = sdkLogText().count(line);
        m_camera->takeLongestPause();
        WOX_HANDLE control = nullptr, monitor = nullptr;
        std::vector<Received> first;
        ASSERT_TRUE(startBoth(control, monitor, first));
        const int stride = m_camera->dataBytesPerPacket();
        std::vector<GvcpTestCamera::StreamFrame> sent;
        for (uint16_t block = 2; block <= 3; ++block) {
            GvcpTestCamera::StreamFrame f = wholeFrame(block, kWidth, kHeight);
            f.payloadType = 0x4001;  // an image with chunks appended
            f.payload += QByteArray(kChunkRoom + 64 * 1024, char(0xC3));
            const uint32_t dataPackets = uint32_t((f.payload.size() + stride - 1) / stride);
            for (uint32_t id = 3; id + 3 <= dataPackets; ++id)
                f.lostPackets.push_back(id);
            sent.push_back(f);
        }
        sent.push_back(wholeFrame(4, kWidth, kHeight));
        ASSERT_TRUE(m_camera->sendFrames(sent));
        Received got[2];
        for (int who = 0; who < 2; ++who)
            next(who == 0 ? control : monitor, got[who]);
        const WOX_MATCH_INFO_NET_DETECT net[2] = {netStatistics(control), netStatistics(monitor)};
        stopAll({control, monitor});
        const int lines = sdkLogText().count(line) - linesBefore;
        if ((lines != 2 || net[0].nLostFrameCount != 2 || net[1].nLostFrameCount != 2) && runAgainAfterAPause(run))
            continue;
        for (int who = 0; who < 2; ++who) {
            SCOPED_TRACE(who == 0 ? "controller" : "monitor");
            EXPECT_EQ(got[who].pixels, framePixels(4, kFrameBytes)) << describe(net[who]);
            EXPECT_EQ(got[who].info.nFrameNum, 4u);
            EXPECT_EQ(net[who].nLostFrameCount, 2u) << describe(net[who]);
        }
        EXPECT_EQ(lines, 2) << "once for each stream: " << sdkLogText().toStdString();
        break;
    }
}

TEST_F(AravisMulticastTest, TheReceivingThreadsRunAboveNormalProgramsWhereTheSystemAllowsIt)
{
    // Where a thread may be raised without asking anyone, each multicast stream's receiving
    // thread is; elsewhere (a user without the capability or an rtprio limit) the streams run
    // as they are and the log says once how to allow it.
    const int before = raisedThreads();
    WOX_HANDLE control = nullptr, monitor = nullptr;
    std::vector<Received> first;
    ASSERT_TRUE(startBoth(control, monitor, first));
    const bool allowed = higherPriorityAllowed();
    EXPECT_EQ(raisedThreads(), before + (allowed ? 2 : 0));
    const QString log = QString::fromUtf8(sdkLogText());
    EXPECT_EQ(log.split('\n').filter(QStringLiteral("keeps normal priority")).size(), allowed ? 0 : 1)
        << log.toStdString();
    stopAll({control, monitor});
}

TEST_F(AravisMulticastTest, AMonitorWithoutAControllerNeverAsksTheCameraForControl)
{
    // No program controls the camera: a monitor opens it, reads its features, its description
    // and its memory, and is refused a stream while the camera streams to no group, all without
    // a single write to the camera (a request for control would take it, if only for a moment).
    // A controller of this program then takes the camera as usual, and the monitor receives its
    // group; once the controller closes, the monitor reads on.
    // Counted from here: the release of an earlier test's lost session, sent once its device is
    // let go, may reach this test's camera on the same port after it started.
    const size_t writesBefore = m_camera->writtenAddresses().size();
    const size_t privilegeAtStart = privilegeWrites(*m_camera);
    WOX_HANDLE monitor = openCamera(m_info, WOX_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    WOX_CC_INTVALUE_EX value{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(monitor, "Width", &value), 0);
    EXPECT_EQ(value.nCurValue, int64_t(kWidth));
    ASSERT_EQ(WOX_CC_GetIntValueEx(monitor, "PayloadSize", &value), 0);
    EXPECT_EQ(value.nCurValue, kFrameBytes);
    std::vector<unsigned char> xml(256 * 1024);
    unsigned xmlLength = 0;
    ASSERT_EQ(WOX_XML_GetGenICamXML(monitor, xml.data(), unsigned(xml.size()), &xmlLength), 0);
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(xml.data()), int(xmlLength)).contains("PayloadSize"));
    EXPECT_NE(WOX_CC_SetIntValueEx(monitor, "Width", 64), 0) << "a monitor writes no feature";
    EXPECT_EQ(unsigned(WOX_CC_StartGrabbing(monitor)), WOX_E_GC_ACCESS) << "the camera streams to no group";
    EXPECT_EQ(m_camera->writtenAddresses().size(), writesBefore) << "a monitor wrote the camera";
    EXPECT_EQ(privilegeWrites(*m_camera), privilegeAtStart);
    // Its description and every register it read came over one socket of the monitor's (the
    // checks whether a camera serves calls again have one of their own).
    std::vector<GvcpTestCamera::Received> reads = m_camera->received(kReadMem);
    reads.erase(std::remove_if(reads.begin(), reads.end(), GvcpTestCamera::isCheck), reads.end());
    ASSERT_GT(reads.size(), 3u);
    for (const GvcpTestCamera::Received& r : reads)
        EXPECT_EQ(r.fromPort, reads.front().fromPort);
    EXPECT_TRUE(udpPortBound(reads.front().fromPort));

    WOX_HANDLE control = startController();
    ASSERT_NE(control, nullptr);
    EXPECT_NE(m_camera->registerValue(kControlPrivilege), 0u) << "the controller holds the camera";
    // The controller's device reads for the monitor now: the monitor's socket went.
    const std::vector<GvcpTestCamera::Received> writes = m_camera->received(0x0082);
    ASSERT_FALSE(writes.empty());
    EXPECT_TRUE(writes.back().fromPort == reads.front().fromPort || !udpPortBound(reads.front().fromPort));
    ASSERT_EQ(WOX_CC_SetImageNodeNum(monitor, 8), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(monitor), 0);
    ASSERT_TRUE(m_camera->sendFrame(wholeFrame(1, kWidth, kHeight)));
    for (WOX_HANDLE h : {control, monitor}) {
        Received r;
        ASSERT_TRUE(next(h, r)) << describe(netStatistics(h));
        EXPECT_EQ(r.pixels, framePixels(1, kFrameBytes));
    }
    ASSERT_EQ(WOX_CC_StopGrabbing(control), 0);
    destroy(control);
    ASSERT_EQ(WOX_CC_GetIntValueEx(monitor, "Width", &value), 0);
    EXPECT_EQ(value.nCurValue, int64_t(kWidth));
    EXPECT_EQ(WOX_CC_StopGrabbing(monitor), 0);
    destroy(monitor);
    m_camera->setRegister(kAcquisitionStart, 0);

    // A monitor alone on a camera that stops answering: it is told the camera is lost, and
    // closes.
    const size_t privilegeWritesBefore = privilegeWrites(*m_camera);
    monitor = openCamera(m_info, WOX_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    std::atomic<unsigned> told{0};
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(
                  monitor, [](unsigned type, void* user) { static_cast<std::atomic<unsigned>*>(user)->store(type); },
                  &told),
              0);
    ASSERT_EQ(WOX_CC_GetIntValueEx(monitor, "AcquisitionStartReg", &value), 0) << "a register of the camera's";
    m_camera->hang();
    EXPECT_EQ(unsigned(WOX_CC_GetIntValueEx(monitor, "AcquisitionStartReg", &value)), WOX_E_GC_TIMEOUT);
    EXPECT_TRUE(dorvtest::waitUntil([&] { return told.load() == WOX_EXCEPTION_DEV_DISCONNECT; }, 20000));
    EXPECT_EQ(unsigned(WOX_CC_GetIntValueEx(monitor, "Width", &value)), WOX_E_PRECONDITION);
    destroy(monitor);
    m_camera->resume();
    EXPECT_EQ(privilegeWrites(*m_camera), privilegeWritesBefore);
}

TEST_F(AravisMulticastTest, TwoMonitorsGoOnOnTheirOwnOnceTheirControllerCloses)
{
    // The controller closes while two monitors of this program stream, and the camera streams
    // on, as for a controller of another program. The controller's device goes with it. The
    // monitors read the camera as monitors do: over one socket of their own, never a request
    // for control nor any write; a request lost on the way is sent again; an answer that is
    // not the camera's own to that request is never taken. Their frames arrive whole, and
    // the camera's loss still reaches them.
    WOX_HANDLE control = nullptr, monitors[2] = {nullptr, nullptr};
    int stride = 0;
    ASSERT_NO_FATAL_FAILURE(startControllerAndMonitor(control, monitors[0], stride));
    monitors[1] = startMonitor();
    ASSERT_NE(monitors[1], nullptr);
    // Frames the monitors all get whole from `block` on, a new one after each that a pause of
    // the test's camera (a loaded machine) cut short; the block of the first they all got.
    auto everyoneReceives = [&](std::vector<WOX_HANDLE> handles, uint16_t block) -> uint16_t {
        for (int run = 1;; ++run, ++block) {
            m_camera->takeLongestPause();
            if (!m_camera->sendFrame(wholeFrame(block, kWidth, kHeight)))
                return 0;
            bool all = true;
            for (WOX_HANDLE h : handles) {
                Received r;
                while (next(h, r) && r.pixels != framePixels(block, kFrameBytes)) {
                }
                all = all && r.pixels == framePixels(block, kFrameBytes) && r.info.nLostPacket == 0;
            }
            if (all || !runAgainAfterAPause(run))
                return all ? block : 0;
        }
    };
    ASSERT_NE(everyoneReceives({control, monitors[0], monitors[1]}, 10), 0);

    // The port of the controller's device: its requests for control and writes.
    uint16_t devicePort = 0;
    for (const GvcpTestCamera::Received& r : m_camera->received(0x0082))
        devicePort = r.fromPort;
    ASSERT_NE(devicePort, 0);
    destroy(control);
    EXPECT_EQ(m_camera->registerValue(kControlPrivilege), 0u) << "the controller gave the camera up";
    const size_t writesAfterClose = m_camera->writtenAddresses().size();
    const size_t readRegsAfterClose = m_camera->received(kReadReg).size();
    const size_t readMemsAfterClose = m_camera->received(kReadMem).size();

    // A controller of another program starts the camera again: its blocks count from 1.
    m_camera->setRegister(kAcquisitionStart, 1);
    const uint16_t firstAfter = everyoneReceives({monitors[0], monitors[1]}, 1);
    ASSERT_NE(firstAfter, 0) << "the monitors' frames stopped with the controller";

    // Both monitors read registers, and the stream channel's as they start again.
    WOX_CC_INTVALUE_EX value{};
    for (WOX_HANDLE h : monitors) {
        ASSERT_EQ(WOX_CC_GetIntValueEx(h, "AcquisitionStartReg", &value), 0);
        EXPECT_EQ(value.nCurValue, 1);
    }
    ASSERT_EQ(WOX_CC_StopGrabbing(monitors[1]), 0);
    ASSERT_EQ(WOX_CC_StartGrabbing(monitors[1]), 0);
    const std::vector<GvcpTestCamera::Received> reads = m_camera->received(kReadMem);
    ASSERT_GT(reads.size(), readMemsAfterClose + 2);
    const uint16_t monitorPort = reads.back().fromPort;
    bool streamChannelRead = false;
    for (size_t i = readMemsAfterClose; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].fromPort, monitorPort) << "the monitors' reads go out on one socket";
        streamChannelRead = streamChannelRead || readAddressOf(reads[i]) == kStreamDestination;
    }
    EXPECT_TRUE(streamChannelRead) << "the stream channel is read as the monitors read";
    EXPECT_TRUE(udpPortBound(monitorPort));
    EXPECT_TRUE(monitorPort == devicePort || !udpPortBound(devicePort)) << "the controller's device stays";
    const std::vector<GvcpTestCamera::Received> readRegs = m_camera->received(kReadReg);
    for (size_t i = readRegsAfterClose; i < readRegs.size(); ++i)
        EXPECT_EQ(readAddressOf(readRegs[i]), kControlPrivilege) << "none but the liveness checks read registers";
    EXPECT_EQ(m_camera->writtenAddresses().size(), writesAfterClose) << "a monitor wrote the camera";

    // A read whose first request is lost on the way: the next is answered.
    m_camera->loseNextCommands(kReadMem, 1);
    ASSERT_EQ(WOX_CC_GetIntValueEx(monitors[0], "AcquisitionStartReg", &value), 0) << sdkLogText().toStdString();
    EXPECT_EQ(value.nCurValue, 1);

    // While the camera takes its time over a read, answers that are not its own arrive first:
    // from its address but another port, from another address on its port, from it under
    // another request's id, and one too short for an answer. None is taken.
    const uint32_t cameraIp = GvcpIdentity{}.ip;
    for (int run = 1;; ++run) {
        const size_t before = m_camera->received(kReadMem).size();
        m_camera->slowDownReads(kAcquisitionStart, 500 * dorvtest::waitScale());
        std::atomic<bool> done{false};
        int status = -1;
        std::thread reader([&] {
            WOX_CC_INTVALUE_EX read{};
            status = WOX_CC_GetIntValueEx(monitors[1], "AcquisitionStartReg", &read);
            value = read;
            done = true;
        });
        uint16_t id = 0;
        const bool asked = dorvtest::waitUntil([&] {
            const std::vector<GvcpTestCamera::Received> now = m_camera->received(kReadMem);
            for (size_t i = before; i < now.size(); ++i) {
                if (readAddressOf(now[i]) == kAcquisitionStart)
                    id = requestIdOf(now[i]);
            }
            return id != 0;
        });
        const QByteArray forged = readMemoryAnswer(id, kAcquisitionStart, 0x5A5A5A5A);
        const bool sent = asked && sendFrom(cameraIp, 0, cameraIp, monitorPort, forged) &&
                          sendFrom(0x7F000009, kGvcpPort, cameraIp, monitorPort, forged) &&
                          sendFrom(cameraIp, kGvcpPort, cameraIp, monitorPort,
                                   readMemoryAnswer(uint16_t(id ^ 0x8000), kAcquisitionStart, 0x5A5A5A5A)) &&
                          sendFrom(cameraIp, kGvcpPort, cameraIp, monitorPort, forged.left(10));
        const bool whileWaiting = !done;
        reader.join();
        m_camera->slowDownReads(0, 0);
        ASSERT_TRUE(sent) << (asked ? "an answer could not be sent" : "the read never reached the camera");
        if (!whileWaiting && run < 5)
            continue;  // the test's thread was held off the processor for the camera's whole wait
        EXPECT_TRUE(whileWaiting);
        ASSERT_EQ(status, 0) << std::hex << status;
        EXPECT_EQ(value.nCurValue, 1) << "an answer that is not the camera's was taken";
        break;
    }
    EXPECT_EQ(m_camera->writtenAddresses().size(), writesAfterClose) << "a monitor wrote the camera";

    // The camera stops answering: both monitors are told it is lost.
    std::atomic<unsigned> told[2] = {{0}, {0}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(
                      monitors[i],
                      [](unsigned type, void* user) { static_cast<std::atomic<unsigned>*>(user)->store(type); },
                      &told[i]),
                  0);
    }
    m_camera->hang();
    EXPECT_TRUE(dorvtest::waitUntil(
        [&] {
            return told[0].load() == WOX_EXCEPTION_DEV_DISCONNECT && told[1].load() == WOX_EXCEPTION_DEV_DISCONNECT;
        },
        20000));
    for (WOX_HANDLE h : monitors)
        destroy(h);
    m_camera->resume();
    EXPECT_FALSE(udpPortBound(monitorPort)) << "the monitors' socket outlives them";
    EXPECT_EQ(m_camera->writtenAddresses().size(), writesAfterClose) << "a monitor wrote the camera";
}

TEST_F(AravisMulticastTest, AControllerClosedWhileTheCameraIsSilentLeavesItsMonitorToHearOfTheLossAndOpenAgain)
{
    // The camera stops answering; a call of the controller times out, and the controller
    // closes while a monitor streams. Its device is let go away from the caller, waiting for
    // answers that do not come. The monitor's calls fail at once, without a frame of the
    // device's, and the loss reaches it. Back, the camera opens again to a controller and a
    // monitor, and both receive.
    WOX_HANDLE control = nullptr, monitor = nullptr;
    int stride = 0;
    ASSERT_NO_FATAL_FAILURE(startControllerAndMonitor(control, monitor, stride));
    std::atomic<unsigned> told{0};
    ASSERT_EQ(WOX_CC_RegisterExceptionCallBack(
                  monitor, [](unsigned type, void* user) { static_cast<std::atomic<unsigned>*>(user)->store(type); },
                  &told),
              0);
    m_camera->hang();
    WOX_CC_INTVALUE_EX value{};
    EXPECT_EQ(unsigned(WOX_CC_GetIntValueEx(control, "AcquisitionStartReg", &value)), WOX_E_GC_TIMEOUT);
    destroy(control);
    const unsigned status = unsigned(WOX_CC_GetIntValueEx(monitor, "AcquisitionStartReg", &value));
    EXPECT_TRUE(status == WOX_E_GC_TIMEOUT || status == WOX_E_PRECONDITION) << std::hex << status;
    EXPECT_TRUE(dorvtest::waitUntil([&] { return told.load() == WOX_EXCEPTION_DEV_DISCONNECT; }, 20000))
        << sdkLogText().toStdString();
    EXPECT_EQ(WOX_CC_StopGrabbing(monitor), 0);
    destroy(monitor);
    m_camera->resume();

    ASSERT_TRUE(waitForCamera("TST0001", m_info));
    ASSERT_NO_FATAL_FAILURE(startControllerAndMonitor(control, monitor, stride));
    for (int run = 1;; ++run) {
        m_camera->takeLongestPause();
        ASSERT_TRUE(m_camera->sendFrame(wholeFrame(uint16_t(run), kWidth, kHeight)));
        Received got[2];
        for (int who = 0; who < 2; ++who)
            next(who == 0 ? control : monitor, got[who]);
        const bool whole = got[0].pixels == framePixels(uint16_t(run), kFrameBytes) &&
                           got[1].pixels == framePixels(uint16_t(run), kFrameBytes);
        if (!whole && runAgainAfterAPause(run))
            continue;
        EXPECT_TRUE(whole) << describe(netStatistics(monitor));
        break;
    }
    stopAll({control, monitor});
}

// The monitor of the second program: this test program started again by the test below, in
// its network namespace. It opens the camera as a monitor, says so, and reads the frames it
// is told to, each whole with the pixels of its block (the blocks count from 1).
class AravisMonitorProgram : public AravisTest
{
};

TEST_F(AravisMonitorProgram, DISABLED_ReceivesAsTheMonitorOfAnotherProgram)
{
    const int frames = qEnvironmentVariableIntValue("DORV_TEST_MONITOR_FRAMES");
    ASSERT_GT(frames, 0) << "started by the test of a monitor in a second program only";
    CameraDeviceInfo info{};
    ASSERT_TRUE(waitForCamera("TST0001", info));
    WOX_HANDLE monitor = openCamera(info, WOX_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(WOX_CC_SetImageNodeNum(monitor, unsigned(frames) + 2), 0);
    // It reads the camera's features as any handle does.
    WOX_CC_INTVALUE_EX width{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(monitor, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, int64_t(kWidth));
    ASSERT_EQ(WOX_CC_StartGrabbing(monitor), 0);
    std::printf("monitor ready\n");
    std::fflush(stdout);
    std::vector<unsigned char> buffer(kFrameBytes);
    for (int i = 1; i <= frames; ++i) {
        GrabFrameInfo frame{};
        ASSERT_EQ(WOX_CC_GetOneFrameTimeout(monitor, buffer.data(), unsigned(buffer.size()), &frame, frameWaitMs()), 0)
            << "frame " << i << ": " << describe(netStatistics(monitor));
        EXPECT_EQ(frame.nFrameNum, uint32_t(i));
        EXPECT_EQ(frame.nLostPacket, 0u);
        ASSERT_EQ(frame.nFrameLen, uint32_t(kFrameBytes));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), kFrameBytes), framePixels(uint64_t(i), kFrameBytes))
            << "frame " << i;
    }
    EXPECT_EQ(WOX_CC_StopGrabbing(monitor), 0);
    std::printf("monitor received %d whole frames\n", frames);
}

TEST_F(AravisMulticastTest, AMonitorInASecondProgramReceivesTheSameFrames)
{
    WOX_HANDLE control = startController();
    ASSERT_NE(control, nullptr);
    // The camera refuses another program control while this one holds it; the monitor
    // never asks for it.
    const size_t privilegeWritesBefore = privilegeWrites(*m_camera);
    const int refusalsBefore = m_camera->controlRefusals();
    const int frames = 8;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DORV_TEST_MONITOR_FRAMES"), QString::number(frames));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=AravisMonitorProgram.DISABLED_ReceivesAsTheMonitorOfAnotherProgram")});
    ASSERT_TRUE(program.waitForStarted(10000 * dorvtest::waitScale()));
    QByteArray output;
    const bool ready = dorvtest::waitUntil(
        [&] {
            output += program.readAll();
            return output.contains("monitor ready") || program.state() == QProcess::NotRunning;
        },
        30000);
    ASSERT_TRUE(ready && output.contains("monitor ready")) << output.toStdString();
    std::vector<GvcpTestCamera::StreamFrame> sent;
    for (int i = 1; i <= frames; ++i)
        sent.push_back(wholeFrame(uint16_t(i), kWidth, kHeight));
    ASSERT_TRUE(m_camera->sendFrames(sent));
    for (int i = 1; i <= frames; ++i) {
        Received r;
        ASSERT_TRUE(next(control, r)) << "frame " << i;
        EXPECT_EQ(r.pixels, sent[size_t(i - 1)].payload);
    }
    const bool ended = dorvtest::waitUntil(
        [&] {
            output += program.readAll();
            return program.state() == QProcess::NotRunning;
        },
        30000);
    if (!ended) {
        program.kill();
        program.waitForFinished(10000 * dorvtest::waitScale());
    }
    output += program.readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("monitor received 8 whole frames")) << output.toStdString();
    EXPECT_EQ(privilegeWrites(*m_camera), privilegeWritesBefore) << "the monitor asked the camera for control";
    EXPECT_EQ(m_camera->controlRefusals(), refusalsBefore);
    stopAll({control});
}

}  // namespace
