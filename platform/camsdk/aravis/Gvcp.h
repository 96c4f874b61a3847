// GigE Vision control protocol (GVCP) as far as the real-camera backend speaks it itself:
// discovery with the complete device record, FORCEIP, ACTION_CMD and register reads for
// the liveness probe. Aravis carries everything else (register and memory access of an
// open camera, streaming). Packets are big-endian on the wire; the records below hold
// host-order values and are converted by encode/decode.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wox {
namespace aravis {

constexpr uint16_t kGvcpPort = 3956;
constexpr uint8_t kGvcpKey = 0x42;

// Command flags.
constexpr uint8_t kFlagAckRequired = 0x01;
constexpr uint8_t kFlagAllowBroadcastAck = 0x10;  // DISCOVERY_CMD, FORCEIP_CMD
constexpr uint8_t kFlagScheduledAction = 0x80;    // ACTION_CMD with an action time

enum GvcpCommand : uint16_t {
    kDiscoveryCmd = 0x0002,
    kDiscoveryAck = 0x0003,
    kForceIpCmd = 0x0004,
    kForceIpAck = 0x0005,
    kReadRegCmd = 0x0080,
    kReadRegAck = 0x0081,
    kWriteRegCmd = 0x0082,
    kWriteRegAck = 0x0083,
    kReadMemCmd = 0x0084,
    kReadMemAck = 0x0085,
    kWriteMemCmd = 0x0086,
    kWriteMemAck = 0x0087,
    kPendingAck = 0x0089,  // the camera needs longer: the time it names, in ms, after the header's 2 reserved bytes
    kActionCmd = 0x0100,
    kActionAck = 0x0101,
};

enum GvcpStatus : uint16_t {
    kStatusSuccess = 0x0000,
    kStatusNotImplemented = 0x8001,
    kStatusInvalidParameter = 0x8002,
    kStatusInvalidAddress = 0x8003,
    kStatusWriteProtect = 0x8004,
    kStatusBadAlignment = 0x8005,
    kStatusAccessDenied = 0x8006,
    kStatusBusy = 0x8007,
    kStatusError = 0x8FFF,
};

// Bootstrap registers the backend reads or writes itself.
constexpr uint32_t kRegIpConfigOptions = 0x0010;
constexpr uint32_t kRegIpConfigCurrent = 0x0014;
constexpr uint32_t kRegHeartbeatTimeout = 0x0938;
constexpr uint32_t kRegControlPrivilege = 0x0A00;
// The first network interface's persistent address, mask and gateway.
constexpr uint32_t kRegPersistentIp = 0x064C;
constexpr uint32_t kRegPersistentMask = 0x065C;
constexpr uint32_t kRegPersistentGateway = 0x066C;
// The first stream channel's port (with its network interface in the bits above it) and
// destination, and its packet size register: the size in the low half (IP and UDP headers
// included), "do not fragment" and the request for one test packet of that size above.
constexpr uint32_t kRegStreamHostPort = 0x0D00;
constexpr uint32_t kRegStreamPacketSize = 0x0D04;
constexpr uint32_t kRegStreamDestination = 0x0D18;
constexpr uint32_t kFireTestPacket = 0x80000000u;
constexpr uint32_t kPrivilegeExclusive = 0x1;
constexpr uint32_t kPrivilegeControl = 0x2;
// The heartbeat time-out a camera starts with, and ours for one that tells none.
constexpr unsigned kDefaultHeartbeatMs = 3000;

struct GvcpCommandHeader {
    uint8_t key;
    uint8_t flags;
    uint16_t command;
    uint16_t length;  // payload bytes
    uint16_t requestId;
};
static_assert(sizeof(GvcpCommandHeader) == 8, "GVCP command header layout");
static_assert(offsetof(GvcpCommandHeader, command) == 2 && offsetof(GvcpCommandHeader, length) == 4 &&
                  offsetof(GvcpCommandHeader, requestId) == 6,
              "GVCP command header layout");

struct GvcpAckHeader {
    uint16_t status;
    uint16_t answer;
    uint16_t length;
    uint16_t ackId;
};
static_assert(sizeof(GvcpAckHeader) == 8, "GVCP acknowledge header layout");
static_assert(offsetof(GvcpAckHeader, answer) == 2 && offsetof(GvcpAckHeader, length) == 4 &&
                  offsetof(GvcpAckHeader, ackId) == 6,
              "GVCP acknowledge header layout");

// Payload of DISCOVERY_ACK: the device's own record.
struct DiscoveryAckPayload {
    uint16_t specMajor;
    uint16_t specMinor;
    uint32_t deviceMode;
    uint16_t reserved0;
    uint16_t macHigh;
    uint32_t macLow;
    uint32_t ipConfigOptions;
    uint32_t ipConfigCurrent;
    uint32_t reserved1[3];
    uint32_t currentIp;
    uint32_t reserved2[3];
    uint32_t subnetMask;
    uint32_t reserved3[3];
    uint32_t defaultGateway;
    char manufacturerName[32];
    char modelName[32];
    char deviceVersion[32];
    char manufacturerInfo[48];
    char serialNumber[16];
    char userDefinedName[16];
};
static_assert(sizeof(DiscoveryAckPayload) == 248, "DISCOVERY_ACK layout");
static_assert(offsetof(DiscoveryAckPayload, macHigh) == 10 && offsetof(DiscoveryAckPayload, macLow) == 12 &&
                  offsetof(DiscoveryAckPayload, ipConfigOptions) == 16 &&
                  offsetof(DiscoveryAckPayload, ipConfigCurrent) == 20 &&
                  offsetof(DiscoveryAckPayload, currentIp) == 36 && offsetof(DiscoveryAckPayload, subnetMask) == 52 &&
                  offsetof(DiscoveryAckPayload, defaultGateway) == 68 &&
                  offsetof(DiscoveryAckPayload, manufacturerName) == 72 &&
                  offsetof(DiscoveryAckPayload, modelName) == 104 &&
                  offsetof(DiscoveryAckPayload, deviceVersion) == 136 &&
                  offsetof(DiscoveryAckPayload, manufacturerInfo) == 168 &&
                  offsetof(DiscoveryAckPayload, serialNumber) == 216 &&
                  offsetof(DiscoveryAckPayload, userDefinedName) == 232,
              "DISCOVERY_ACK layout");

// Payload of FORCEIP_CMD.
struct ForceIpPayload {
    uint16_t reserved0;
    uint16_t macHigh;
    uint32_t macLow;
    uint32_t reserved1[3];
    uint32_t staticIp;
    uint32_t reserved2[3];
    uint32_t subnetMask;
    uint32_t reserved3[3];
    uint32_t defaultGateway;
};
static_assert(sizeof(ForceIpPayload) == 56, "FORCEIP_CMD layout");
static_assert(offsetof(ForceIpPayload, macHigh) == 2 && offsetof(ForceIpPayload, macLow) == 4 &&
                  offsetof(ForceIpPayload, staticIp) == 20 && offsetof(ForceIpPayload, subnetMask) == 36 &&
                  offsetof(ForceIpPayload, defaultGateway) == 52,
              "FORCEIP_CMD layout");

// Payload of ACTION_CMD; the action time follows only in a scheduled action.
struct ActionPayload {
    uint32_t deviceKey;
    uint32_t groupKey;
    uint32_t groupMask;
    uint32_t actionTimeHigh;
    uint32_t actionTimeLow;
};
static_assert(sizeof(ActionPayload) == 20, "ACTION_CMD layout");
static_assert(offsetof(ActionPayload, groupKey) == 4 && offsetof(ActionPayload, groupMask) == 8 &&
                  offsetof(ActionPayload, actionTimeHigh) == 12 && offsetof(ActionPayload, actionTimeLow) == 16,
              "ACTION_CMD layout");
constexpr size_t kActionPayloadUnscheduled = 12;

// Packet building; every function returns the bytes to send.
std::vector<uint8_t> discoveryCommand(uint16_t requestId);
std::vector<uint8_t> forceIpCommand(uint16_t requestId, uint64_t mac, uint32_t ip, uint32_t mask, uint32_t gateway);
std::vector<uint8_t> actionCommand(uint16_t requestId, bool ackRequired, uint32_t deviceKey, uint32_t groupKey,
                                   uint32_t groupMask, bool scheduled, uint64_t actionTime);
std::vector<uint8_t> readRegisterCommand(uint16_t requestId, uint32_t address);

// Packet reading; false when the bytes are not such a packet.
bool parseCommandHeader(const uint8_t* data, size_t size, GvcpCommandHeader& header);
bool parseAckHeader(const uint8_t* data, size_t size, GvcpAckHeader& header);
// Whether a datagram that came from `from`:`fromPort` is an acknowledge of the camera at
// `cameraIp` (its header in `header`): only what comes from the camera's address and GVCP
// port is, so a packet of another program on that host, or one forged from another port, is
// no answer of the camera. With `requestId`, only the answer to that request is.
bool isCameraAnswer(const uint8_t* data, size_t size, uint32_t from, uint16_t fromPort, uint32_t cameraIp,
                    GvcpAckHeader& header);
bool isCameraAnswer(const uint8_t* data, size_t size, uint32_t from, uint16_t fromPort, uint32_t cameraIp,
                    uint16_t requestId, GvcpAckHeader& header);
bool parseDiscoveryAck(const uint8_t* data, size_t size, DiscoveryAckPayload& payload);
bool parseForceIpPayload(const uint8_t* data, size_t size, ForceIpPayload& payload);
// `scheduled` tells whether the action time was present.
bool parseActionPayload(const uint8_t* data, size_t size, ActionPayload& payload, bool& scheduled);

// The SDK status of a GVCP acknowledge status.
int sdkStatusOf(uint16_t gvcpStatus);

// Text of a fixed-width field (NUL-terminated unless it fills the field).
std::string fieldText(const char* field, size_t width);

// A UDP socket of the backend; host-order addresses.
class UdpSocket
{
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Binds to an address (0: any) and port (0: any); learns where the kernel put it.
    bool bind(uint32_t ip, uint16_t port);
    bool enableBroadcast();
    // Arrival interface of each datagram, for receive(): on by default.
    bool enablePacketInfo();
    // Sends through the adapter with interface index `ifIndex` (0: as the routes say).
    bool sendTo(uint32_t ip, uint16_t port, const std::vector<uint8_t>& data, int ifIndex = 0, uint32_t sourceIp = 0);
    // Waits at most `timeoutMs` for one datagram; its length, 0 on time-out, -1 on error.
    int receive(uint8_t* buffer, size_t size, int timeoutMs, uint32_t* fromIp = nullptr, uint16_t* fromPort = nullptr,
                int* ifIndex = nullptr);
    uint16_t localPort() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// Receives datagrams for `ms` milliseconds at most, until one that `wanted` (its length, its
// sender's address and port) accepts; false when none came or the socket failed.
template <typename Wanted>
bool receiveWanted(UdpSocket& socket, uint8_t* buffer, size_t size, int ms, Wanted wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const int n = socket.receive(buffer, size, static_cast<int>(left), &from, &fromPort);
        if (n < 0)
            return false;
        if (n > 0 && wanted(size_t(n), from, fromPort))
            return true;
    }
}

// The id of a new GVCP request of this process: never 0, and starting at random, so that a
// late answer to a request of an earlier run is not taken for one of ours.
uint16_t nextRequestId();

// Reads one register of a camera with a single GVCP READREG, without retries; false on
// time-out. A camera that refuses the read (another host holds it exclusively) still
// answers: `status` then holds the refusal.
bool probeRegister(uint32_t cameraIp, uint32_t address, int timeoutMs, uint32_t& value, uint16_t& status);

// Reads `size` bytes of a camera's memory with GVCP READMEM, kReadMemChunk at a time (the last
// one rounded up to whole words), each tried a few times; reads need no control privilege.
// Every try of a piece carries the same request id, so a late answer to an earlier try is
// taken; a camera that says it needs longer (PENDING_ACK) is waited for as long as it says,
// up to kReadMemLongestWaitMs a piece. Only an answer from the camera's address and GVCP
// port, to this piece's request id, is taken. False when the camera does not answer or
// refuses a read.
constexpr uint32_t kReadMemChunk = 512;
constexpr int kReadMemLongestWaitMs = 10000;
// `silent`, when given, tells whether it failed because the camera did not answer.
// `socket`: the bound socket the requests go out on, kept by a caller that reads one camera
// again and again; null: a socket of this read's own.
bool readMemory(uint32_t cameraIp, uint32_t address, uint32_t size, int timeoutMs, std::vector<uint8_t>& out,
                bool* silent = nullptr, UdpSocket* socket = nullptr);
std::vector<uint8_t> readMemoryCommand(uint16_t requestId, uint32_t address, uint16_t count);

}  // namespace aravis
}  // namespace wox
