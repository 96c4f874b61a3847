/*
 * Builds and reads GVCP packets byte by byte and carries them over UDP to and from cameras. The
 * builders start from command(), which lays down the header and a zeroed payload, then write
 * big-endian fields at the offsets of the host-order records; the parsers check header and length
 * first and then do the reverse. A register or memory read takes a fresh request id, sends its
 * command on a bound socket and passes over datagrams until isCameraAnswer() accepts one or the
 * time is up. What a parser filled in counts only when it returned true.
 */
#include "Gvcp.h"

#include "WOXCameraControl.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>

namespace wox {
namespace aravis {
namespace {

// Shifts instead of copying the integer give the same bytes on a host of either byte order, and
// `p` needs no alignment: 0x0102 is stored as 01 02.
void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint16_t get16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t get32(const uint8_t* p)
{
    // Widened before the shift: a plain uint8_t is promoted to int, where a first byte of 0x80 or
    // more shifted by 24 would run into the sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The zero fill matters: builders write only the fields they know, so reserved bytes go out as 0.
// The length field counts the payload without the header and has 16 bits, so `payload` must stay
// below 65536. A FORCEIP command is 64 bytes long and carries the length 56.
std::vector<uint8_t> command(uint8_t flags, uint16_t code, uint16_t requestId, size_t payload)
{
    std::vector<uint8_t> packet(sizeof(GvcpCommandHeader) + payload, 0);
    packet[0] = kGvcpKey;
    packet[1] = flags;
    put16(&packet[2], code);
    put16(&packet[4], static_cast<uint16_t>(payload));
    put16(&packet[6], requestId);
    return packet;
}

// Takes host order and converts here, once; callers must not swap the bytes beforehand. An `ip` or
// `port` of 0 stays 0, which bind() relies on for "any".
sockaddr_in socketAddress(uint32_t ip, uint16_t port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

}  // namespace

std::vector<uint8_t> discoveryCommand(uint16_t requestId)
{
    // Broadcast answers too: a camera on another subnet often has no route back to us.
    return command(kFlagAckRequired | kFlagAllowBroadcastAck, kDiscoveryCmd, requestId, 0);
}

std::vector<uint8_t> forceIpCommand(uint16_t requestId, uint64_t mac, uint32_t ip, uint32_t mask, uint32_t gateway)
{
    std::vector<uint8_t> packet =
        command(kFlagAckRequired | kFlagAllowBroadcastAck, kForceIpCmd, requestId, sizeof(ForceIpPayload));
    uint8_t* p = packet.data() + sizeof(GvcpCommandHeader);
    // The MAC sits in the low 48 bits of `mac`: 0x001122334455 becomes 0x0011 here and 0x22334455
    // below. The casts drop whatever stands above bit 47.
    put16(p + offsetof(ForceIpPayload, macHigh), static_cast<uint16_t>(mac >> 32));
    put32(p + offsetof(ForceIpPayload, macLow), static_cast<uint32_t>(mac));
    put32(p + offsetof(ForceIpPayload, staticIp), ip);
    put32(p + offsetof(ForceIpPayload, subnetMask), mask);
    put32(p + offsetof(ForceIpPayload, defaultGateway), gateway);
    return packet;
}

std::vector<uint8_t> actionCommand(uint16_t requestId, bool ackRequired, uint32_t deviceKey, uint32_t groupKey,
                                   uint32_t groupMask, bool scheduled, uint64_t actionTime)
{
    // The flag and the payload's size must agree: parseActionPayload() goes by the flag to decide
    // whether a time follows, and refuses a flagged packet without room for one. Scheduled, the
    // payload has 20 bytes, else 12.
    const uint8_t flags = static_cast<uint8_t>((ackRequired ? kFlagAckRequired : 0) | (scheduled ? kFlagScheduledAction : 0));
    std::vector<uint8_t> packet =
        command(flags, kActionCmd, requestId, scheduled ? sizeof(ActionPayload) : kActionPayloadUnscheduled);
    uint8_t* p = packet.data() + sizeof(GvcpCommandHeader);
    put32(p + offsetof(ActionPayload, deviceKey), deviceKey);
    put32(p + offsetof(ActionPayload, groupKey), groupKey);
    put32(p + offsetof(ActionPayload, groupMask), groupMask);
    if (scheduled) {
        put32(p + offsetof(ActionPayload, actionTimeHigh), static_cast<uint32_t>(actionTime >> 32));
        put32(p + offsetof(ActionPayload, actionTimeLow), static_cast<uint32_t>(actionTime));
    }
    return packet;
}

std::vector<uint8_t> readRegisterCommand(uint16_t requestId, uint32_t address)
{
    std::vector<uint8_t> packet = command(kFlagAckRequired, kReadRegCmd, requestId, 4);
    put32(packet.data() + sizeof(GvcpCommandHeader), address);
    return packet;
}

// Payload: the address in bytes 0 to 3, two reserved bytes left at 0, the count in bytes 6 and 7.
// The count goes out as given; readMemory() rounds it up to whole words beforehand.
std::vector<uint8_t> readMemoryCommand(uint16_t requestId, uint32_t address, uint16_t count)
{
    std::vector<uint8_t> packet = command(kFlagAckRequired, kReadMemCmd, requestId, 8);
    put32(packet.data() + sizeof(GvcpCommandHeader), address);
    put16(packet.data() + sizeof(GvcpCommandHeader) + 6, count);
    return packet;
}

bool parseCommandHeader(const uint8_t* data, size_t size, GvcpCommandHeader& header)
{
    // The size is tested first, so data[0] is not touched in a datagram that is empty or too
    // short.
    if (size < sizeof header || data[0] != kGvcpKey)
        return false;
    header.key = data[0];
    header.flags = data[1];
    header.command = get16(data + 2);
    header.length = get16(data + 4);
    header.requestId = get16(data + 6);
    // Bytes beyond the announced length are tolerated, missing ones are not. `header` is already
    // filled when this fails.
    return size >= sizeof header + header.length;
}

// An acknowledge has no key byte to recognise it by: eight bytes with a length that fits are
// enough to pass. Callers therefore have to check the answer code, and the sender or request id
// where it matters. On success the `header.length` payload bytes are known to be in the buffer.
bool parseAckHeader(const uint8_t* data, size_t size, GvcpAckHeader& header)
{
    if (size < sizeof header)
        return false;
    header.status = get16(data);
    header.answer = get16(data + 2);
    header.length = get16(data + 4);
    header.ackId = get16(data + 6);
    return size >= sizeof header + header.length;
}

bool isCameraAnswer(const uint8_t* data, size_t size, uint32_t from, uint16_t fromPort, uint32_t cameraIp,
                    GvcpAckHeader& header)
{
    // Sender before content: a datagram from elsewhere is turned away before parsing and leaves
    // `header` as it was.
    return from == cameraIp && fromPort == kGvcpPort && parseAckHeader(data, size, header);
}

bool isCameraAnswer(const uint8_t* data, size_t size, uint32_t from, uint16_t fromPort, uint32_t cameraIp,
                    uint16_t requestId, GvcpAckHeader& header)
{
    // An answer to another request is refused only after `header` was overwritten with it, so
    // `header` means something only after true.
    return isCameraAnswer(data, size, from, fromPort, cameraIp, header) && header.ackId == requestId;
}

bool parseDiscoveryAck(const uint8_t* data, size_t size, DiscoveryAckPayload& d)
{
    GvcpAckHeader header;
    if (!parseAckHeader(data, size, header) || header.answer != kDiscoveryAck || header.status != kStatusSuccess ||
        header.length < sizeof(DiscoveryAckPayload))
        return false;
    const uint8_t* p = data + sizeof header;
    // Reserved fields are not read from the packet; clearing the record first gives them a defined
    // value.
    std::memset(&d, 0, sizeof d);
    d.specMajor = get16(p + offsetof(DiscoveryAckPayload, specMajor));
    d.specMinor = get16(p + offsetof(DiscoveryAckPayload, specMinor));
    d.deviceMode = get32(p + offsetof(DiscoveryAckPayload, deviceMode));
    d.macHigh = get16(p + offsetof(DiscoveryAckPayload, macHigh));
    d.macLow = get32(p + offsetof(DiscoveryAckPayload, macLow));
    d.ipConfigOptions = get32(p + offsetof(DiscoveryAckPayload, ipConfigOptions));
    d.ipConfigCurrent = get32(p + offsetof(DiscoveryAckPayload, ipConfigCurrent));
    d.currentIp = get32(p + offsetof(DiscoveryAckPayload, currentIp));
    d.subnetMask = get32(p + offsetof(DiscoveryAckPayload, subnetMask));
    d.defaultGateway = get32(p + offsetof(DiscoveryAckPayload, defaultGateway));
    const size_t textStart = offsetof(DiscoveryAckPayload, manufacturerName);
    // The six text fields lie one after another from offset 72 to the record's end, 176 bytes
    // without byte order, so one copy takes them all. They may lack a closing NUL; read them with
    // fieldText().
    std::memcpy(d.manufacturerName, p + textStart, sizeof d - textStart);
    return true;
}

bool parseForceIpPayload(const uint8_t* data, size_t size, ForceIpPayload& f)
{
    GvcpCommandHeader header;
    if (!parseCommandHeader(data, size, header) || header.command != kForceIpCmd || header.length < sizeof f)
        return false;
    const uint8_t* p = data + sizeof header;
    std::memset(&f, 0, sizeof f);
    f.macHigh = get16(p + offsetof(ForceIpPayload, macHigh));
    f.macLow = get32(p + offsetof(ForceIpPayload, macLow));
    f.staticIp = get32(p + offsetof(ForceIpPayload, staticIp));
    f.subnetMask = get32(p + offsetof(ForceIpPayload, subnetMask));
    f.defaultGateway = get32(p + offsetof(ForceIpPayload, defaultGateway));
    return true;
}

// The flag, not the length, decides whether there is a time: 20 bytes without the flag leave both
// time fields at 0, while 12 bytes with it are refused.
bool parseActionPayload(const uint8_t* data, size_t size, ActionPayload& a, bool& scheduled)
{
    GvcpCommandHeader header;
    if (!parseCommandHeader(data, size, header) || header.command != kActionCmd ||
        header.length < kActionPayloadUnscheduled)
        return false;
    scheduled = (header.flags & kFlagScheduledAction) != 0;
    if (scheduled && header.length < sizeof a)
        return false;
    const uint8_t* p = data + sizeof header;
    std::memset(&a, 0, sizeof a);
    a.deviceKey = get32(p + offsetof(ActionPayload, deviceKey));
    a.groupKey = get32(p + offsetof(ActionPayload, groupKey));
    a.groupMask = get32(p + offsetof(ActionPayload, groupMask));
    if (scheduled) {
        a.actionTimeHigh = get32(p + offsetof(ActionPayload, actionTimeHigh));
        a.actionTimeLow = get32(p + offsetof(ActionPayload, actionTimeLow));
    }
    return true;
}

// Not reversible: a bad address and a bad alignment share one SDK code, and kStatusError, like any
// status not listed, ends up as WOX_E_PACKET.
int sdkStatusOf(uint16_t gvcpStatus)
{
    switch (gvcpStatus) {
    case kStatusSuccess: return WOX_OK;
    case kStatusNotImplemented: return static_cast<int>(WOX_E_NOT_SUPPORT);
    case kStatusInvalidParameter: return static_cast<int>(WOX_E_PARAMETER);
    case kStatusInvalidAddress:
    case kStatusBadAlignment: return static_cast<int>(WOX_E_INVALID_ADDRESS);
    case kStatusWriteProtect: return static_cast<int>(WOX_E_WRITE_PROTECT);
    case kStatusAccessDenied: return static_cast<int>(WOX_E_ACCESS_DENIED);
    case kStatusBusy: return static_cast<int>(WOX_E_BUSY);
    default: return static_cast<int>(WOX_E_PACKET);
    }
}

std::string fieldText(const char* field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

// ------------------------------------------------------------------ UdpSocket

UdpSocket::UdpSocket()
{
    // A failure throws nothing and leaves `m_fd` negative; the methods below test for that and
    // fail in turn. SOCK_CLOEXEC keeps the socket from programs this process starts.
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_fd >= 0)
        enablePacketInfo();
}

UdpSocket::~UdpSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UdpSocket::bind(uint32_t ip, uint16_t port)
{
    const sockaddr_in a = socketAddress(ip, port);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        return false;
    // With port 0 the kernel chooses, so the real port has to be asked for. Should that fail, the
    // socket is bound all the same: the result is true and `m_port` keeps its former value.
    sockaddr_in bound;
    socklen_t length = sizeof bound;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
        m_port = ntohs(bound.sin_port);
    return true;
}

bool UdpSocket::enableBroadcast()
{
    const int on = 1;
    return m_fd >= 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool UdpSocket::enablePacketInfo()
{
    const int on = 1;
    return m_fd >= 0 && ::setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0;
}

bool UdpSocket::sendTo(uint32_t ip, uint16_t port, const std::vector<uint8_t>& data, int ifIndex, uint32_t sourceIp)
{
    if (m_fd < 0)
        return false;
    sockaddr_in to = socketAddress(ip, port);
    iovec iov;
    iov.iov_base = const_cast<uint8_t*>(data.data());
    iov.iov_len = data.size();
    msghdr msg;
    // Cleared so that without an `ifIndex` there is no control data and the routes alone decide;
    // `sourceIp` is then not used at all.
    std::memset(&msg, 0, sizeof msg);
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // The adapter to leave through, for broadcasts that the routes alone would send elsewhere.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    if (ifIndex > 0) {
        std::memset(control, 0, sizeof control);
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info;
        std::memset(&info, 0, sizeof info);
        info.ipi_ifindex = ifIndex;
        // A `sourceIp` of 0 leaves the choice of the sender address to the kernel.
        info.ipi_spec_dst.s_addr = htonl(sourceIp);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    const ssize_t sent = ::sendmsg(m_fd, &msg, MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(data.size());
}

// A result of 0 does not prove that the time is up: an empty datagram, one too large for the
// buffer and one that vanished after poll() give 0 as well. Callers that wait for a certain packet
// keep their own deadline and call again with what is left of it.
int UdpSocket::receive(uint8_t* buffer, size_t size, int timeoutMs, uint32_t* fromIp, uint16_t* fromPort,
                       int* ifIndex)
{
    if (m_fd < 0)
        return -1;
    pollfd p;
    p.fd = m_fd;
    p.events = POLLIN;
    p.revents = 0;
    int ready = 0;
    do {
        // poll() takes a negative time-out as "wait for ever"; here it means a look without
        // waiting. A signal (EINTR) is no error, so the wait is taken up again.
        ready = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return ready < 0 ? -1 : 0;
    sockaddr_in from;
    iovec iov;
    iov.iov_base = buffer;
    iov.iov_len = size;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // MSG_DONTWAIT because readiness is no promise: Linux may drop a datagram with a bad checksum
    // after poll() announced it, and a blocking call would then hang past the time-out.
    const ssize_t n = ::recvmsg(m_fd, &msg, MSG_DONTWAIT);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    if (fromIp)
        *fromIp = ntohl(from.sin_addr.s_addr);
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    // Stays 0, which is no valid interface index, when the datagram brought no packet info.
    if (ifIndex) {
        *ifIndex = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                *ifIndex = info.ipi_ifindex;
            }
        }
    }
    // A datagram too large for the buffer is no packet of ours.
    return (msg.msg_flags & MSG_TRUNC) ? 0 : static_cast<int>(n);
}

uint16_t nextRequestId()
{
    // Setting the lowest bit keeps the first id from being 0. The atomic counter lets several
    // threads draw ids at once.
    static std::atomic<uint16_t> next{static_cast<uint16_t>(std::random_device()() | 1)};
    const uint16_t id = next++;
    // The counter wraps after 65535: the call that draws 0 throws it away and draws again, giving
    // 1.
    return id == 0 ? next++ : id;
}

// True means that the camera answered, not that the read succeeded: look at `status` before
// `value`, which is 0 after a refusal just as for a register that holds 0.
bool probeRegister(uint32_t cameraIp, uint32_t address, int timeoutMs, uint32_t& value, uint16_t& status)
{
    UdpSocket socket;
    if (!socket.bind(0, 0))
        return false;
    const uint16_t id = nextRequestId();
    if (!socket.sendTo(cameraIp, kGvcpPort, readRegisterCommand(id, address)))
        return false;
    // An answer with one register takes 12 bytes. Anything above 64 is dropped by receive() and
    // the wait goes on.
    uint8_t buffer[64];
    GvcpAckHeader header;
    if (!receiveWanted(socket, buffer, sizeof buffer, timeoutMs, [&](size_t n, uint32_t from, uint16_t fromPort) {
            return isCameraAnswer(buffer, n, from, fromPort, cameraIp, id, header) && header.answer == kReadRegAck;
        }))
        return false;
    status = header.status;
    value = header.status == kStatusSuccess && header.length >= 4 ? get32(buffer + sizeof header) : 0;
    return true;
}

// Asks for one piece after another, the size of `out` marking how far it got. On failure `out` may
// still hold the pieces read before, so use it only after true. `silent` stays false when the
// socket failed or the camera refused.
bool readMemory(uint32_t cameraIp, uint32_t address, uint32_t size, int timeoutMs, std::vector<uint8_t>& out,
                bool* silent, UdpSocket* kept)
{
    if (silent)
        *silent = false;
    constexpr int kTries = 3;
    out.clear();
    std::unique_ptr<UdpSocket> own;
    if (kept == nullptr) {
        own = std::make_unique<UdpSocket>();
        if (!own->bind(0, 0))
            return false;
    }
    UdpSocket& socket = kept != nullptr ? *kept : *own;
    // Room for the header, the address that precedes the data, and a full piece: 524 bytes.
    uint8_t buffer[sizeof(GvcpAckHeader) + 4 + kReadMemChunk];
    while (out.size() < size) {
        const uint32_t at = address + static_cast<uint32_t>(out.size());
        const uint32_t wanted = std::min<uint32_t>(kReadMemChunk, size - static_cast<uint32_t>(out.size()));
        // For 514 bytes the first piece asks for 512; the second wants 2 and asks for (2 + 3) & ~3
        // = 4, of which only 2 are kept.
        const uint16_t count = static_cast<uint16_t>((wanted + 3) & ~3u);
        bool answered = false;
        GvcpAckHeader header;
        size_t length = 0;
        // One id for every try: the answer to an earlier try that comes late is as good.
        const uint16_t id = nextRequestId();
        const auto first = std::chrono::steady_clock::now();
        // One limit for the whole piece, all tries and pending answers included; each deadline
        // below is cut to it.
        const auto latest = first + std::chrono::milliseconds(kReadMemLongestWaitMs);
        for (int attempt = 0; attempt < kTries && !answered; ++attempt) {
            if (!socket.sendTo(cameraIp, kGvcpPort, readMemoryCommand(id, at, count)))
                return false;
            auto deadline = std::min(latest, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
            for (;;) {
                const auto now = std::chrono::steady_clock::now();
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
                // `left` is in whole milliseconds, so a rest of less than one ends this try
                // instead of spinning with a time-out of 0.
                if (left <= 0)
                    break;
                uint32_t from = 0;
                uint16_t fromPort = 0;
                const int n = socket.receive(buffer, sizeof buffer, static_cast<int>(left), &from, &fromPort);
                if (n < 0)
                    return false;
                if (n <= 0 || !isCameraAnswer(buffer, size_t(n), from, fromPort, cameraIp, id, header))
                    continue;
                if (header.answer == kPendingAck && header.length >= 4) {
                    // The camera is still at it: the wait starts again with the time it names.
                    const int more = get16(buffer + sizeof header + 2);
                    // Replaces the deadline rather than adding to it: with 200 ms per try, a
                    // pending answer after 150 ms that names 5000 moves the end to 5150 ms; one
                    // that names 12000 is cut to 10000 ms after the first try.
                    deadline = std::min(latest, std::chrono::steady_clock::now() + std::chrono::milliseconds(more));
                    continue;
                }
                // A refusal that comes as READMEM_ACK ends the tries too, as asking again is only
                // for silence; its status is judged after the loop.
                if (header.answer == kReadMemAck) {
                    length = size_t(n);
                    answered = true;
                    break;
                }
            }
            if (std::chrono::steady_clock::now() >= latest)
                break;
        }
        if (!answered && silent)
            *silent = true;
        // `answered` has to be tested first: without an answer `header` may be unset or hold that
        // of another packet. An answer shorter than what was asked for fails the whole read.
        if (!answered || header.status != kStatusSuccess || header.length < 4 + wanted ||
            length < sizeof header + 4 + wanted)
            return false;
        // Skips the four address bytes in front of the data and leaves out the bytes that were
        // asked for only to fill the last word.
        out.insert(out.end(), buffer + sizeof header + 4, buffer + sizeof header + 4 + wanted);
    }
    return true;
}

}  // namespace aravis
}  // namespace wox
