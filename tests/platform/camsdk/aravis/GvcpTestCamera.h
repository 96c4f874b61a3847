// A GigE Vision camera of the tests' own, in process: it answers GVCP on the test's
// private network (discovery, FORCEIP, ACTION_CMD, register and memory access, the control
// privilege), serves a small GenICam description (plain or zipped) with the standard file
// access features and a working file store, restarts on DeviceReset, and records every
// command it receives, so that a test sees the bytes on the wire. It streams only the
// frames a test hands it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// What the test camera tells about itself, and the action command keys it answers to.
struct GvcpIdentity {
    uint64_t mac = 0x0250C2000042ull;
    uint32_t ip = 0x7F000005;  // 127.0.0.5: local, on the loopback adapter's subnet
    uint32_t mask = 0xFF000000;
    uint32_t gateway = 0;
    uint32_t ipConfigCurrent = 0x5;  // persistent IP and link-local
    uint32_t ipConfigOptions = 0x7;
    QByteArray vendor = "DORV Test";
    QByteArray model = "GVCP-Test";
    QByteArray version = "1.2.3";
    QByteArray info = "test responder";
    QByteArray serial = "TST0001";
    QByteArray userName = "Bench";
    uint32_t deviceKey = 0x11223344;
    uint32_t groupKey = 0x00000007;
    uint32_t groupMask = 0x00000003;
};

class GvcpTestCamera
{
public:
    using Identity = GvcpIdentity;
    struct Received {
        uint16_t command = 0;
        uint8_t flags = 0;
        QByteArray bytes;  // the whole packet as it arrived
        uint32_t from = 0;
        uint16_t fromPort = 0;
        std::chrono::steady_clock::time_point arrived;  // when it reached the camera's socket
    };

    // `beside`: another test camera holds the GVCP port for every address; this one listens
    // on its own address and on the broadcast address alone.
    explicit GvcpTestCamera(const Identity& identity = Identity(), bool zippedXml = false, bool beside = false);
    ~GvcpTestCamera();
    GvcpTestCamera(const GvcpTestCamera&) = delete;
    GvcpTestCamera& operator=(const GvcpTestCamera&) = delete;

    // Listening on the GVCP port; false when the port could not be had.
    bool running() const { return m_fd >= 0; }
    QString xml() const;

    // Commands received with the code given, oldest first.
    std::vector<Received> received(uint16_t command) const;
    // The addresses of every register and memory write received, in the order they came.
    std::vector<uint32_t> writtenAddresses() const;
    Identity identity() const;
    // Another host takes (or gives up) the control privilege.
    void holdByAnotherHost(bool hold);
    uint32_t registerValue(uint32_t address) const;
    // As the camera's firmware sets a register (a command register cleared once carried out).
    void setRegister(uint32_t address, uint32_t value);
    QByteArray file(int index) const;
    void setFile(int index, const QByteArray& bytes);

    // Sends one frame on the stream channel as the host set it up (its port and address
    // registers): a leader, the payload in packets, a trailer, in GVSP's standard format.
    // The leader of an image (payload type 1, or 0x4001 with chunks appended) tells the
    // geometry; that of chunk data alone (4) only the time stamp. False before the host set up
    // the channel. A frame with extended ids carries a 64-bit block id (GigE Vision 2); one
    // without has the low 16 bits of it.
    struct StreamFrame {
        uint64_t blockId = 1;
        bool extendedIds = false;
        uint16_t payloadType = 1;
        uint64_t timestamp = 0;
        uint32_t pixelFormat = 0x01080001;  // Mono8
        uint32_t width = 0, height = 0;
        QByteArray payload;
        int packetBytes = 0;                // payload bytes of a data packet; 0: as the host set the packet size
        std::vector<uint32_t> lostPackets;  // packet ids lost on the way (the leader is 0)
        // Packet ids in the order they reach the host, as over a link that reorders them (a
        // switch's queues, bonded ports); ids left out follow in their own order. Empty: in order.
        std::vector<uint32_t> arrivalOrder;
    };
    bool sendFrame(const StreamFrame& frame);
    // Sends these frames back to back, every packet made before the first leaves.
    bool sendFrames(const std::vector<StreamFrame>& frames);
    // The longest pause between two packets of one sendFrame or sendFrames, or before a
    // packet asked again went out, since the last call of this, which starts again. A camera
    // sends a frame at the speed of its link; the test's thread may lose the processor midway
    // on a loaded machine, and a frame whose packets pause for the host's frame retention is
    // rightly finished incomplete.
    std::chrono::microseconds takeLongestPause();
    // Payload bytes of a data packet of the packet size the host set (which counts the IP,
    // UDP and GVSP headers, as on the wire).
    int dataBytesPerPacket(bool extendedIds = false) const;

    // ---- Faults of cameras in the field
    // Serves this GenICam description instead of its own (plain text, at most 64 KiB).
    void serveDescription(const QByteArray& xml);
    // Serves these bytes as the description file of this name (a ".zip" one is a zip archive),
    // whatever they hold.
    void serveDescriptionFile(const QByteArray& fileName, const QByteArray& stored);
    // A zip archive of one deflated file, as a camera stores its description.
    static QByteArray zipped(const QByteArray& fileName, const QByteArray& content);
    // Reads of the register at `address` take `ms` milliseconds, and the camera answers
    // nothing else meanwhile, as a camera does whose firmware does one thing at a time;
    // with `pending`, the controller is told at once to wait (a pending answer). 0: at once again.
    void slowDownReads(uint32_t address, int ms, bool pending = true);
    // Writes of a register from `first` to `last` take `ms` milliseconds each, as a camera
    // writes its flash (persistent settings): the controller is told at once to wait (a
    // pending answer) and nothing else is answered meanwhile. 0: at once again.
    void slowDownWrites(uint32_t first, uint32_t last, int ms);
    // Whether the camera declares packet resend in its GVCP capabilities (it does not unless
    // told); it never answers a resend request. Read by the host as it connects.
    void declarePacketResend(bool declared);
    // The rate of the camera's time stamps, in ticks a second (its bootstrap registers).
    void setTimestampTickFrequency(uint64_t hz);
    // Test packets of the stream channel (fired through its packet size register) reach the
    // host only up to `largest` bytes, as through a switch without jumbo frames; 0: the
    // camera sends none at all.
    void limitTestPackets(uint32_t largest);
    // The register at `address` goes up by one after each of its next `reads` reads (-1: after
    // every read), as a counter or a sensor's value does between two reads of a host; 0: it
    // holds. How often it was read since (0 as the address: none is watched).
    void changeWhenRead(uint32_t address, int reads);
    int timesChangingRegisterRead() const;

    // ---- A lossy path, and a camera that resends
    // The next `count` control commands with this code are lost on the way to the camera.
    // With `address`, only those whose first register is at that address.
    void loseNextCommands(uint16_t command, int count, uint32_t address = 0xFFFFFFFFu);
    // The camera carries out the next `count` commands of this code, and their acknowledgements
    // are lost on the way back (`count` tries of one write: the camera applied it, the host
    // never hears so). With `address`, only those of writes (WRITEREG, WRITEMEM) whose first
    // register is at that address.
    void loseNextAcknowledgements(uint16_t command, int count, uint32_t address = kAnyAddress);
    static constexpr uint32_t kAnyAddress = 0xFFFFFFFFu;
    // Declares packet resend and answers the host's requests (PACKETRESEND_CMD) with the
    // packets of the frames it sent last, `delayMs` after each request, as a busy camera
    // does; a packet the frame never had is not answered.
    void answerPacketResend(int delayMs = 0);
    // Every `period`-th stream packet the camera sends the first time is lost on the way,
    // counted across frames from now (0: none); resent packets are not.
    void loseEveryNthPacket(unsigned period);
    // Stream packets, resent ones too, reach the host only up to `largest` bytes with their IP
    // and UDP headers, as through a path with a smaller MTU than the packet size set.
    void limitStreamPackets(uint32_t largest);
    struct StreamCounts {
        uint64_t sent = 0;       // stream packets made, resent ones not counted
        uint64_t lost = 0;       // of those, lost on the way (a test's or the path's)
        uint64_t requested = 0;  // packets the host asked again
        uint64_t resent = 0;     // packets that went out again and arrive
        // Bytes of the packets sent the first time and not lost, as a receiver counts them:
        // what follows the UDP header, GVSP header and all.
        uint64_t arrivingBytes = 0;
    };
    StreamCounts streamCounts() const;
    // Whether the camera has been asked for `packets` packets in all since it started, and has
    // taken every request that reached it and sent out its answers.
    bool answeredRequests(uint64_t packets) const;
    // The camera stops answering (a hung firmware, a switch port down while the link stays
    // up): it takes every packet and answers none, until resume(); as its controller's
    // heartbeat no longer reaches it, it gives the control privilege up once its heartbeat
    // time is over. `answerPrivilegeReads`: reads of the control privilege register alone are
    // still answered (the host's liveness checks and heartbeat), as by a camera whose command
    // handling hangs while its network stack goes on.
    void hang(bool answerPrivilegeReads = false);
    void resume();
    // From now on the camera keeps its controller until it has heard nothing from it for its
    // heartbeat time, hung or not, as a camera whose network stack goes on while its commands
    // hang: the controller's packets that arrive during a hang keep it, though unanswered (a
    // release among them too). Meanwhile it refuses control to anyone else.
    void keepControllerUntilHeartbeatEnds();
    // As keepControllerUntilHeartbeatEnds(), but only the controller's reads of the control
    // privilege register (its heartbeats) keep it, as with Aravis's fake camera; its other
    // commands do not.
    void keepControllerOnlyForHeartbeats();
    // Requests for the control privilege refused since the camera started.
    int controlRefusals() const;
    // What a camera with broken firmware answers to a read (READREG, READMEM) of a register.
    enum class Nonsense {
        None,
        WrongAckId,        // the right answer under another request's id
        ShortAck,          // the answer without the bytes asked for
        AckOfAnotherCommand,  // a write's acknowledge instead of the read's
        ErrorStatus,       // an error status (GEV_STATUS_ERROR) with nothing read
    };
    // Reads of the register at `address` are answered with `kind` from now on; with
    // `othersThanController`, only those that do not come from its controller's socket.
    void answerReadsWithNonsense(uint32_t address, Nonsense kind, bool othersThanController = false);
    // Packets that arrived while the camera did not answer them, by command code, oldest first.
    std::vector<Received> unanswered(uint16_t command) const;
    // Of those, the register and memory accesses of calls: all but the reads that check the
    // camera (of its control privilege: a host's liveness checks and heartbeat; of four bytes
    // at 0, the version of its bootstrap registers: whether it serves calls again).
    size_t unansweredCalls() const;
    // Whether a command is one of those reads that check the camera.
    static bool isCheck(const Received& r);
    // The reads of its bootstrap registers' version unanswered (each tried a few times under
    // one request id, counted once).
    size_t unansweredVersionReads() const;

private:
    // The packets of a frame sent lately, by its block id; index: packet id.
    struct SentFrame {
        uint64_t blockId = 0;
        std::vector<QByteArray> packets;
    };
    struct ResendJob {
        std::chrono::steady_clock::time_point due;
        std::vector<QByteArray> packets;
        uint32_t address = 0;
        uint16_t port = 0;
    };
    // Answers a PACKETRESEND_CMD; the lock held.
    void resendLocked(const uint8_t* data, size_t length, bool extendedId,
                      std::chrono::steady_clock::time_point arrived);
    void runResends();
    // Whether a stream packet of `bytes` (without IP and UDP headers) crosses the path.
    bool crossesPathLocked(int bytes) const { return uint32_t(bytes) + 28 <= m_largestStreamPacket; }

    // Sends the test packet the last write asked for, if any.
    void fireTestPacketIfAskedLocked();
    // A read of the slowed register, or a write of a slowed one: the pending answer now, the
    // wait, with the lock given up; true when it was one.
    bool delaySlowAccessLocked(std::unique_lock<std::mutex>& lock, uint16_t command, const uint8_t* data, size_t length,
                               uint16_t id, uint32_t fromIp, uint16_t fromPort, uint32_t self);

    void run();
    // A camera hung for its heartbeat time has no controller any more.
    void expireControlOfHungCamera();
    // `arrived`: when the packet reached the camera's socket.
    void handle(const uint8_t* data, size_t size, uint32_t fromIp, uint16_t fromPort, uint32_t toIp,
                std::chrono::steady_clock::time_point arrived);
    // Sends from the camera's own address where the loopback adapter allows it.
    bool sendPacket(const QByteArray& packet, uint32_t ip, uint16_t port, uint32_t fromIp);
    void reply(uint16_t status, uint16_t answer, uint16_t id, const QByteArray& payload, uint32_t ip, uint16_t port,
               uint32_t fromIp);
    void writeIdentityLocked();
    uint32_t readWordLocked(uint32_t address);
    void writeWordLocked(uint32_t address, uint32_t value);
    void afterWriteLocked(uint32_t address, uint32_t length);
    bool mayWriteLocked(uint32_t ip, uint16_t port) const;
    // After answering the write of DeviceReset: silent for a while, then back without a controller.
    void restartIfAskedLocked();

    int m_fd = -1;
    int m_broadcastFd = -1;  // beside another camera: the broadcast address's own socket
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_handling{0};  // packets being taken from the socket and handled
    std::thread m_thread;

    mutable std::mutex m_lock;  // protects everything below
    Identity m_identity;
    std::vector<uint8_t> m_memory;
    QByteArray m_xml;
    std::vector<Received> m_received;
    uint32_t m_controllerIp = 0;
    uint16_t m_controllerPort = 0;
    std::map<int, QByteArray> m_files;
    bool m_fileOpen = false;
    bool m_restarting = false;  // a device reset answers its write first
    std::chrono::steady_clock::time_point m_silentUntil;

    // Faults of cameras in the field
    uint32_t m_slowAddress = 0;
    int m_slowMs = 0;
    bool m_slowPending = true;
    uint32_t m_slowWriteFirst = 0;
    uint32_t m_slowWriteLast = 0;
    int m_slowWriteMs = 0;
    uint32_t m_largestTestPacket = 0xFFFF;
    uint32_t m_changingAddress = 0;
    int m_changesLeft = 0;  // -1: every read
    int m_changingReads = 0;
    // After a read of these bytes: the changing register, if among them, changes.
    void changeIfReadLocked(uint32_t address, uint32_t count);
    std::chrono::steady_clock::duration m_longestPause{};

    // A lossy path, and packet resend
    bool m_answerResend = false;
    int m_resendDelayMs = 0;
    unsigned m_losePeriod = 0;
    uint64_t m_sinceLoss = 0;
    uint32_t m_largestStreamPacket = 0xFFFF;
    StreamCounts m_counts;
    std::deque<SentFrame> m_sentFrames;
    std::deque<ResendJob> m_resendJobs;
    int m_resending = 0;  // answers taken off the queue and still going out
    std::condition_variable m_resendWake;
    std::thread m_resender;
    enum class Hang { None, Everything, AllButPrivilegeReads };
    Hang m_hang = Hang::None;
    bool m_heartbeatKeepsControl = false;
    bool m_onlyHeartbeatsKeepControl = false;
    uint16_t m_commandToLose = 0;
    int m_commandsToLose = 0;
    uint32_t m_commandAddress = 0xFFFFFFFFu;  // of the commands to lose; all ones: any
    std::atomic<uint16_t> m_acknowledgementToLose{0};  // the answer's code
    std::atomic<int> m_acknowledgementsToLose{0};
    std::atomic<uint32_t> m_acknowledgementAddress{kAnyAddress};
    uint32_t m_handlingAddress = kAnyAddress;  // the first register of the write being answered (the camera's thread)
    uint32_t m_nonsenseAddress = 0;
    Nonsense m_nonsense = Nonsense::None;
    bool m_nonsenseToOthers = false;  // not to the controller's socket
    // A read of `address` from `ip`:`port` is answered with nonsense.
    bool nonsenseReadLocked(uint32_t address, uint32_t ip, uint16_t port) const
    {
        return m_nonsense != Nonsense::None && address == m_nonsenseAddress &&
               !(m_nonsenseToOthers && mayWriteLocked(ip, port));
    }
    // Sends the answer to a read, nonsense if it reads the register with nonsense answers.
    void replyToRead(bool hit, uint16_t status, uint16_t answer, uint16_t id, QByteArray payload, uint32_t ip,
                     uint16_t port, uint32_t fromIp, Nonsense kind);
    std::chrono::steady_clock::time_point m_heardController;
    int m_controlRefusals = 0;
    // Drops a controller silent for the heartbeat time at `at`; the lock held.
    void expireSilentControllerLocked(std::chrono::steady_clock::time_point at);
    std::chrono::steady_clock::time_point m_hungSince;
    std::vector<Received> m_unanswered;
};
