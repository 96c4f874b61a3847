/*
 * Talks to a filter driver through one request path: send() wraps the buffers in a
 * GevFilterRequest, picks the code for the client's open mode and passes it to the replaceable
 * transport or to ioctl. A client is created with its three events, given address, port and packet
 * size, then started; starting opens the device, registers the stream and launches a heartbeat
 * thread. Stopping reverses this: the thread is joined, the stream unregistered, the device
 * closed. The device path and transport are shared by the whole process and copied out under one
 * mutex before use.
 */
#include "GevFilterClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr size_t kMaxDevicePathChars = 63;
constexpr uint16_t kStreamKind = 3;
// Ten ticks of 100 ms put about one second between heartbeats, while a stop is noticed after about
// one tick instead of a full second.
constexpr int kHeartbeatTicks = 10;
constexpr auto kHeartbeatTick = std::chrono::milliseconds(100);

// Guards the device path and the transport: set on the GUI thread, read by the status
// thread's probe and by heartbeat threads.
std::mutex g_settingsLock;
std::string g_devicePath;  // none: no such driver exists for this system
// Empty means that requests go to ioctl.
GevFilterTransport g_transport;

bool ioctlTransport(int fd, uint32_t code, GevFilterRequest& request)
{
    // Only 0 counts as success; a positive ioctl result is treated as a failure too.
    return ::ioctl(fd, static_cast<unsigned long>(code), &request) == 0;
}

}  // namespace

struct GevFilterClient
{
    // Address and port are kept in host order and converted when a block is built.
    uint32_t address = 0;
    uint16_t port = 0;
    uint32_t packetSize = 0;
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    int fd = -1;
    int mode = kGevFilterModeReadWrite;
    // -1 marks an event not created, which lets destroyGevFilterClient() clean up a half-built
    // client.
    int events[3] = {-1, -1, -1};
    // Answers land here first and reach the caller's buffer only once they are complete.
    unsigned char status[kGevFilterStatusBytes] = {};
    unsigned char info[kGevFilterInfoBytes] = {};
    std::thread heartbeat;
    // Atomic because start and stop write it while the heartbeat thread reads it.
    std::atomic<bool> running{false};
};

namespace {

bool openDevice(GevFilterClient* c)
{
    // The path is copied so that the lock is not held during open(), which may take time.
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_settingsLock);
        path = g_devicePath;
    }
    if (path.empty()) {
        return false;  // nothing to look for: no made-up device path is ever probed
    }
    c->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (c->fd >= 0) {
        c->mode = kGevFilterModeReadWrite;
        return true;
    }
    // Other errors, such as ENOENT for a missing device, fall through to failure.
    if (errno == EACCES || errno == EPERM) {
        // Present but refusing access: an open without access rights still tells that the
        // driver is there, and requests go through the second set of codes.
        c->fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (c->fd >= 0) {
            c->mode = kGevFilterModeNoAccess;
            return true;
        }
    }
    return false;
}

void closeDevice(GevFilterClient* c)
{
    if (c->fd >= 0) {
        ::close(c->fd);
    }
    c->fd = -1;
    c->mode = kGevFilterModeReadWrite;
}

GevFilterAddressBlock addressBlock(const GevFilterClient* c)
{
    GevFilterAddressBlock block;
    // Port 3956 is 0x0F74, so htons() makes its bytes lie in memory as 0F 74 whatever the host's
    // byte order.
    block.address = htonl(c->address);
    block.port = htons(c->port);
    return block;
}

// Sends one request; `returned` gets the number of output bytes the driver wrote.
bool send(GevFilterClient* c, const GevFilterCodes& codes, const void* input, uint32_t inputSize, void* output,
          uint32_t outputSize, uint32_t* returned)
{
    if (c->fd < 0) {
        return false;
    }
    // Zeroing also clears `returned`, so a transport that never sets it reports no output instead
    // of a random count.
    GevFilterRequest request{};
    request.input = reinterpret_cast<uintptr_t>(input);
    // A null pointer forces its size to 0, so the request never announces bytes that have no
    // address.
    request.inputSize = input ? inputSize : 0;
    request.output = reinterpret_cast<uintptr_t>(output);
    request.outputSize = output ? outputSize : 0;
    const uint32_t code = c->mode == kGevFilterModeNoAccess ? codes.noAccess : codes.readWrite;
    // Called on a copy, outside the lock: a slow request does not hold up other threads, and a
    // transport may itself use the settings functions.
    GevFilterTransport transport;
    {
        std::lock_guard<std::mutex> lock(g_settingsLock);
        transport = g_transport;
    }
    const bool ok = transport ? transport(c->fd, code, request) : ioctlTransport(c->fd, code, request);
    // A count above the buffer's size cannot be true, for instance 9 bytes returned for a 4-byte
    // buffer, and callers rely on it as a length.
    if (!ok || request.returned > request.outputSize) {
        return false;
    }
    if (returned) {
        *returned = request.returned;
    }
    return true;
}

bool sendWithAddress(GevFilterClient* c, const GevFilterCodes& codes, void* output, uint32_t outputSize,
                     uint32_t* returned)
{
    const GevFilterAddressBlock block = addressBlock(c);
    return send(c, codes, &block, sizeof(block), output, outputSize, returned);
}

// Sleeps first, so the first heartbeat follows about one second after the start. A failed
// heartbeat is ignored and the loop goes on.
void heartbeatLoop(GevFilterClient* c)
{
    while (c->running.load()) {
        for (int i = 0; i < kHeartbeatTicks; ++i) {
            if (!c->running.load()) {
                return;
            }
            std::this_thread::sleep_for(kHeartbeatTick);
        }
        sendWithAddress(c, GevFilterRequestCode::Heartbeat, nullptr, 0, nullptr);
    }
}

// A result of 0 stands for a failure as well as for an answer without data.
uint32_t dataRequest(GevFilterClient* c, const GevFilterCodes& codes, void* buffer, uint32_t size)
{
    uint32_t returned = 0;
    if (!c || !buffer || !sendWithAddress(c, codes, buffer, size, &returned)) {
        return 0;
    }
    return returned;
}

// Demands the whole block: 40 bytes of a 48-byte status give RequestFailed. A closed device is
// told apart as BadArgument before anything is sent.
uint32_t blockQuery(GevFilterClient* c, const GevFilterCodes& codes, unsigned char* block, uint32_t blockSize)
{
    if (c->fd < 0) {
        return GevFilterStatus::BadArgument;
    }
    uint32_t returned = 0;
    if (!sendWithAddress(c, codes, block, blockSize, &returned) || returned != blockSize) {
        return GevFilterStatus::RequestFailed;
    }
    return GevFilterStatus::Ok;
}

}  // namespace

bool setGevFilterDevicePath(const std::string& path)
{
    // An embedded NUL would cut the path short at open(), which takes a C string. A refused path
    // leaves the earlier one in place.
    if (path.empty() || path.size() > kMaxDevicePathChars || path.find('\0') != std::string::npos) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_devicePath = path;
    return true;
}

// Affects later opens only; a client whose device is already open keeps its descriptor.
void clearGevFilterDevicePath()
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_devicePath.clear();
}

// Tells whether a path is set, without opening it; probeGevFilterDriver() does the opening.
bool gevFilterAvailable()
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return !g_devicePath.empty();
}

std::string gevFilterDevicePath()
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return g_devicePath;
}

void setGevFilterTransport(GevFilterTransport transport)
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_transport = std::move(transport);
}

// Uses a temporary client without events and sends no request. A device that refuses access still
// gives Ok if the second, rights-free open succeeds.
uint32_t probeGevFilterDriver()
{
    GevFilterClient client;
    if (!openDevice(&client)) {
        return GevFilterStatus::CannotCreate;
    }
    closeDevice(&client);
    return GevFilterStatus::Ok;
}

uint32_t queryGevFilterValue()
{
    GevFilterClient client;
    if (!openDevice(&client)) {
        return 0;
    }
    uint32_t value = 0;
    uint32_t returned = 0;
    if (!send(&client, GevFilterRequestCode::QueryValue, nullptr, 0, &value, sizeof(value), &returned) ||
        returned != sizeof(value)) {
        // A failed or short answer may have written part of the value, so it is discarded. The
        // caller cannot tell this 0 from a genuine value of 0.
        value = 0;
    }
    closeDevice(&client);
    return value;
}

uint32_t createGevFilterClient(GevFilterClient** out)
{
    if (!out) {
        return GevFilterStatus::BadArgument;
    }
    *out = nullptr;
    auto* client = new GevFilterClient;
    for (int& event : client->events) {
        // Non-blocking, so the read in waitGevFilterEvents() returns at once even if the count has
        // already been taken.
        event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (event < 0) {
            // If the second event fails, the first is closed and the other two, still -1, are
            // skipped; the caller's pointer stays null.
            destroyGevFilterClient(client);
            return GevFilterStatus::CannotCreate;
        }
    }
    *out = client;
    return GevFilterStatus::Ok;
}

uint32_t destroyGevFilterClient(GevFilterClient* client)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    // Must come before the delete: the heartbeat thread uses this client, and destroying a
    // joinable std::thread ends the program.
    const uint32_t result = stopGevFilterStream(client);
    for (int& event : client->events) {
        if (event >= 0) {
            ::close(event);
        }
        event = -1;
    }
    delete client;
    return result;
}

uint32_t setGevFilterAddress(GevFilterClient* client, uint32_t address)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    client->address = address;
    return GevFilterStatus::Ok;
}

uint32_t setGevFilterPort(GevFilterClient* client, uint16_t port)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    client->port = port;
    return GevFilterStatus::Ok;
}

uint32_t setGevFilterPacketSize(GevFilterClient* client, uint32_t size)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    // Any size is accepted here; startGevFilterStream() checks the range.
    client->packetSize = size;
    return GevFilterStatus::Ok;
}

uint32_t setGevFilterParams(GevFilterClient* client, uint32_t p1, uint32_t p2)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    // Both values travel in the registration block, so a change reaches the driver with the next
    // start.
    client->param1 = p1;
    client->param2 = p2;
    return GevFilterStatus::Ok;
}

uint32_t buildGevFilterRegistration(GevFilterClient* client, GevFilterRegistrationBlock* out)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    if (!out) {
        return GevFilterStatus::BadArgument;
    }
    *out = GevFilterRegistrationBlock{};
    out->packetSize = client->packetSize;
    out->address = htonl(client->address);
    out->port = htons(client->port);
    out->streamKind = kStreamKind;
    out->param1 = client->param1;
    out->param2 = client->param2;
    for (int i = 0; i < 3; ++i) {
        out->events[i] = static_cast<uint32_t>(client->events[i]);
    }
    return GevFilterStatus::Ok;
}

uint32_t startGevFilterStream(GevFilterClient* client)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    // Both limits are allowed: 64 and 10240 pass, 63 and 10241 do not.
    if (client->packetSize < kGevFilterMinPacket || client->packetSize > kGevFilterMaxPacket) {
        return GevFilterStatus::BadArgument;
    }
    // A device already open is reused, so a repeated start registers again with the current values
    // and keeps the existing heartbeat thread.
    if (client->fd < 0 && !openDevice(client)) {
        return GevFilterStatus::CannotCreate;
    }
    GevFilterRegistrationBlock block;
    buildGevFilterRegistration(client, &block);
    if (!send(client, GevFilterRequestCode::Register, &block, sizeof(block), nullptr, 0, nullptr)) {
        return GevFilterStatus::RequestFailed;
    }
    // Set before the thread exists, because heartbeatLoop() would otherwise find it false and end
    // at once.
    client->running = true;
    if (!client->heartbeat.joinable()) {
        try {
            client->heartbeat = std::thread(heartbeatLoop, client);
        } catch (const std::system_error&) {
            client->running = false;
            return GevFilterStatus::CannotCreate;
        }
    }
    return GevFilterStatus::Ok;
}

uint32_t stopGevFilterStream(GevFilterClient* client)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    // The order matters: clearing the flag lets the thread end, joining ensures that no heartbeat
    // follows the unregister request, and the descriptor is closed last. Without an open device
    // this still returns Ok, so stopping twice is harmless.
    client->running = false;
    if (client->heartbeat.joinable()) {
        client->heartbeat.join();
    }
    if (client->fd >= 0) {
        sendWithAddress(client, GevFilterRequestCode::Unregister, nullptr, 0, nullptr);
        closeDevice(client);
    }
    return GevFilterStatus::Ok;
}

// Returns a bit mask, 0 on timeout: events 0 and 2 together give 1 + 4 = 5. Error codes have the
// top bit set and cannot be mistaken for a mask.
uint32_t waitGevFilterEvents(GevFilterClient* client, uint32_t milliseconds)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    pollfd fds[3];
    for (int i = 0; i < 3; ++i) {
        if (client->events[i] < 0) {
            return GevFilterStatus::EventMissing;
        }
        fds[i] = {client->events[i], POLLIN, 0};
    }
    // poll() takes a signed int: 5000 is passed on as it is, while 0x80000000 and above become -1,
    // an endless wait.
    const int timeout = milliseconds > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int>(milliseconds);
    int ready = 0;
    do {
        ready = ::poll(fds, 3, timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        return GevFilterStatus::RequestFailed;
    }
    if (ready == 0) {
        return 0;
    }
    // Every signalled event is reported and, like an automatically reset event, taken.
    uint32_t mask = 0;
    for (int i = 0; i < 3; ++i) {
        if (fds[i].revents & POLLIN) {
            // Reading an eventfd yields 8 bytes and resets its counter, so several signals since
            // the last wait show up as one bit.
            uint64_t count = 0;
            if (::read(client->events[i], &count, sizeof(count)) == static_cast<ssize_t>(sizeof(count))) {
                mask |= 1u << i;
            }
        }
    }
    return mask;
}

uint32_t readGevFilterData(GevFilterClient* client, void* buffer, uint32_t size)
{
    if (!client || !buffer || client->fd < 0) {
        return 0;
    }
    if (client->mode == kGevFilterModeNoAccess) {
        return dataRequest(client, GevFilterRequestCode::ReadData, buffer, size);
    }
    // The buffer must be larger than the 6-byte address block: 6 is refused, 7 is accepted.
    if (size <= sizeof(GevFilterAddressBlock)) {
        return 0;
    }
    // The driver learns from the buffer's head which camera the read is for.
    const GevFilterAddressBlock block = addressBlock(client);
    std::memcpy(buffer, &block, sizeof(block));
    // The data read overwrites the address block at the buffer's head. Errors and end of file both
    // become 0.
    const ssize_t got = ::read(client->fd, buffer, size);
    return got > 0 ? static_cast<uint32_t>(got) : 0;
}

uint32_t getGevFilterData1(GevFilterClient* client, void* buffer, uint32_t size)
{
    return dataRequest(client, GevFilterRequestCode::Data1, buffer, size);
}

uint32_t getGevFilterData2(GevFilterClient* client, void* buffer, uint32_t size)
{
    return dataRequest(client, GevFilterRequestCode::Data2, buffer, size);
}

// No size is passed, so `out` must have room for kGevFilterStatusBytes (48) bytes. It stays
// untouched unless the query succeeds.
uint32_t queryGevFilterStatus(GevFilterClient* client, void* out)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    if (!out) {
        return GevFilterStatus::BadArgument;
    }
    const uint32_t result = blockQuery(client, GevFilterRequestCode::QueryStatus, client->status, kGevFilterStatusBytes);
    if (result == GevFilterStatus::Ok) {
        std::memcpy(out, client->status, kGevFilterStatusBytes);
    }
    return result;
}

uint32_t queryGevFilterInfo(GevFilterClient* client, void* out, uint32_t size)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    // A buffer too small for the block is refused rather than answered with success and
    // left unfilled.
    if (!out || size < static_cast<uint32_t>(kGevFilterInfoBytes)) {
        return GevFilterStatus::BadArgument;
    }
    const uint32_t result = blockQuery(client, GevFilterRequestCode::QueryInfo, client->info, kGevFilterInfoBytes);
    if (result == GevFilterStatus::Ok) {
        // Copies 64 bytes even into a larger buffer, whose remainder is left as it was.
        std::memcpy(out, client->info, kGevFilterInfoBytes);
    }
    return result;
}

uint32_t getGevFilterMode(GevFilterClient* client)
{
    if (!client) {
        return GevFilterStatus::NoClient;
    }
    // With no device open this is 1, the value a new client starts with and closeDevice()
    // restores, so it does not show that a device is open.
    return static_cast<uint32_t>(client->mode);
}
