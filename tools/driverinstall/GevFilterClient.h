// Client of the GigE Vision filter driver. The driver installation tool uses only the probe
// (can the driver's device be opened?); the rest registers a camera stream with the driver,
// keeps it alive with a heartbeat and reads what the driver collected.
// No such driver exists for Linux (camera streams go through the kernel's own network
// stack), so there is no device to open: the client reports "not available" without looking
// for one. Its requests are ioctls carrying a GevFilterRequest on a character device whose
// path only a test gives it; the three driver events are eventfds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct GevFilterClient;

namespace GevFilterStatus {
constexpr uint32_t Ok = 0;
constexpr uint32_t NoClient = 0x80000000u;
constexpr uint32_t BadArgument = 0x80000001u;      // also: device not open
constexpr uint32_t CannotCreate = 0x80000002u;     // object, device, event or thread
constexpr uint32_t EventMissing = 0x80000003u;
constexpr uint32_t RequestFailed = 0x800000FFu;    // or the answer had the wrong size
}  // namespace GevFilterStatus

// Open modes: 1 read and write access, 2 opened without access rights.
constexpr int kGevFilterModeReadWrite = 1;
constexpr int kGevFilterModeNoAccess = 2;

// Address block: IPv4 address and port, both in network byte order.
#pragma pack(push, 1)
struct GevFilterAddressBlock
{
    uint32_t address;
    uint16_t port;
};
#pragma pack(pop)
static_assert(sizeof(GevFilterAddressBlock) == 6, "address block layout");
static_assert(offsetof(GevFilterAddressBlock, port) == 4, "address block layout");

struct GevFilterRegistrationBlock
{
    uint32_t packetSize;   // host order
    uint32_t address;      // network order
    uint16_t port;         // network order
    uint16_t streamKind;   // always 3
    uint32_t param1;
    uint32_t param2;
    uint32_t events[3];    // the three event handles
    uint32_t reserved;     // zero
};
static_assert(sizeof(GevFilterRegistrationBlock) == 36, "registration block layout");
static_assert(offsetof(GevFilterRegistrationBlock, port) == 8, "registration block layout");
static_assert(offsetof(GevFilterRegistrationBlock, streamKind) == 10, "registration block layout");
static_assert(offsetof(GevFilterRegistrationBlock, param1) == 12, "registration block layout");
static_assert(offsetof(GevFilterRegistrationBlock, events) == 20, "registration block layout");
static_assert(offsetof(GevFilterRegistrationBlock, reserved) == 32, "registration block layout");

// One driver request as the device receives it (the ioctl argument).
struct GevFilterRequest
{
    uint64_t input;       // address of the input bytes, 0 for none
    uint32_t inputSize;
    uint32_t reserved;
    uint64_t output;      // address of the output bytes, 0 for none
    uint32_t outputSize;
    uint32_t returned;    // filled by the driver: output bytes written
};
static_assert(sizeof(GevFilterRequest) == 32, "request layout");
static_assert(offsetof(GevFilterRequest, output) == 16, "request layout");
static_assert(offsetof(GevFilterRequest, returned) == 28, "request layout");

// Request codes, first for open mode 1, second for open mode 2.
struct GevFilterCodes
{
    uint32_t readWrite;
    uint32_t noAccess;
};
namespace GevFilterRequestCode {
constexpr GevFilterCodes Register{0x12C808, 0x120C08};
constexpr GevFilterCodes QueryStatus{0x12C81C, 0x120C1C};
constexpr GevFilterCodes QueryInfo{0x12C820, 0x120C20};
constexpr GevFilterCodes QueryValue{0x12C824, 0x120C24};
constexpr GevFilterCodes ReadData{0, 0x120C28};  // mode 1 reads the device itself
constexpr GevFilterCodes Data1{0x12C82C, 0x120C2C};
constexpr GevFilterCodes Data2{0x12C830, 0x120C30};
constexpr GevFilterCodes Unregister{0x12C834, 0x120C34};
constexpr GevFilterCodes Heartbeat{0x12C838, 0x120C38};
}  // namespace GevFilterRequestCode

constexpr int kGevFilterStatusBytes = 48;
constexpr int kGevFilterInfoBytes = 64;
constexpr uint32_t kGevFilterMinPacket = 64;
constexpr uint32_t kGevFilterMaxPacket = 10240;

// Whether a filter driver exists here: false on this system.
bool gevFilterAvailable();
// The device path every client opens (at most 63 characters; longer paths are refused);
// none unless set, for tests with a stand-in device.
bool setGevFilterDevicePath(const std::string& path);
void clearGevFilterDevicePath();
std::string gevFilterDevicePath();

// How a request reaches the driver: ioctl on the open device unless replaced. Returns
// whether the driver took it. Replaced only where no driver exists (tests).
using GevFilterTransport = std::function<bool(int fd, uint32_t code, GevFilterRequest& request)>;
void setGevFilterTransport(GevFilterTransport transport);

uint32_t probeGevFilterDriver();
uint32_t queryGevFilterValue();

uint32_t createGevFilterClient(GevFilterClient** out);
uint32_t destroyGevFilterClient(GevFilterClient* client);
uint32_t setGevFilterAddress(GevFilterClient* client, uint32_t address);
uint32_t setGevFilterPort(GevFilterClient* client, uint16_t port);
uint32_t setGevFilterPacketSize(GevFilterClient* client, uint32_t size);
uint32_t setGevFilterParams(GevFilterClient* client, uint32_t p1, uint32_t p2);
uint32_t startGevFilterStream(GevFilterClient* client);
uint32_t stopGevFilterStream(GevFilterClient* client);
uint32_t waitGevFilterEvents(GevFilterClient* client, uint32_t milliseconds);
uint32_t readGevFilterData(GevFilterClient* client, void* buffer, uint32_t size);
uint32_t getGevFilterData1(GevFilterClient* client, void* buffer, uint32_t size);
uint32_t getGevFilterData2(GevFilterClient* client, void* buffer, uint32_t size);
uint32_t queryGevFilterStatus(GevFilterClient* client, void* out);
uint32_t queryGevFilterInfo(GevFilterClient* client, void* out, uint32_t size);
uint32_t getGevFilterMode(GevFilterClient* client);

// The registration block a start sends; 0 without a client.
uint32_t buildGevFilterRegistration(GevFilterClient* client, GevFilterRegistrationBlock* out);
