// The libusb-1.0 functions Aravis and the SDK call, over USB3 Vision cameras simulated in
// this process (Usb3TestCamera.h). Every device, handle, transfer and camera is under one
// lock; a transfer waits on one condition for anything to change (an answer queued, a frame
// due, a cable pulled).
#include "Usb3TestCamera.h"

#include <libusb.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdarg>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ------------------------------------------------------------------ the wire

constexpr uint32_t kCommandPrefix = 0x43563355;  // "U3VC"
constexpr uint32_t kLeaderMagic = 0x4C563355;    // "U3VL"
constexpr uint32_t kTrailerMagic = 0x54563355;   // "U3VT"
// A command without this bit is still carried out, but serveCommand() queues nothing for it, not
// even an error.
constexpr uint16_t kFlagRequestAck = 0x4000;
constexpr uint16_t kReadMem = 0x0800;
constexpr uint16_t kReadMemAck = 0x0801;
constexpr uint16_t kWriteMem = 0x0802;
constexpr uint16_t kWriteMemAck = 0x0803;
// Announces that the real answer to the same request id comes later. serveCommand() sends it for
// the writes listed in Camera::slowWrites.
constexpr uint16_t kPendingAck = 0x0805;
// Refusals travel in the answer's status field with an empty body. A command serveCommand() does
// not know, a READMEM whose body is not 12 bytes and a WRITEMEM with a body under 8 bytes all fall
// through to the first of them.
constexpr uint16_t kStatusNotImplemented = 0x8001;
constexpr uint16_t kStatusInvalidParameter = 0x8002;
constexpr uint16_t kStatusInvalidAddress = 0x8003;
constexpr uint16_t kStatusWriteProtect = 0x8004;
constexpr uint16_t kStatusAccessDenied = 0x8006;

#pragma pack(push, 1)
// These records are copied to and from the wire as they lie in memory, so their fields must stay
// in wire order, packed, on a little-endian host. put() and get() do not depend on the host's byte
// order; append() and the memcpy() calls do.
struct CommandHeader {
    uint32_t prefix;
    uint16_t flags;
    uint16_t command;
    uint16_t length;  // of what follows the header
    uint16_t requestId;
};
struct AckHeader {
    uint32_t prefix;
    uint16_t status;
    uint16_t command;
    uint16_t length;
    uint16_t requestId;
};
struct ReadMemCommand {
    uint64_t address;
    uint16_t reserved;
    uint16_t count;
};
// `written` counts the data bytes alone, without the 8 address bytes that precede them in the
// command.
struct WriteMemAck {
    uint16_t reserved;
    uint16_t written;
};
// The time the host is told to go on waiting: the write's delay plus kResponseMs.
struct PendingAck {
    uint16_t reserved;
    uint16_t timeoutMs;
};
// Goes out as one transfer ahead of the pixels. It gives the full geometry even for a frame that
// is then cut, so the loss shows only in the trailer and in the bytes received.
struct ImageLeader {
    uint32_t magic;
    uint16_t reserved0;
    uint16_t size;
    uint64_t blockId;
    uint16_t reserved1;
    uint16_t payloadType;
    uint64_t timestamp;
    uint32_t pixelFormat;
    uint32_t width;
    uint32_t height;
    uint32_t offsetX;
    uint32_t offsetY;
    uint16_t paddingX;
    uint16_t reserved2;
};
// Goes out as the last transfer of a frame. `validPayloadSize` holds the bytes really queued,
// which can be fewer than width x height.
struct ImageTrailer {
    uint32_t magic;
    uint16_t reserved0;
    uint16_t size;
    uint64_t blockId;
    uint16_t status;
    uint16_t reserved1;
    uint64_t validPayloadSize;
    uint32_t height;
};
// The class-specific descriptor of the control interface: where the camera's texts are.
struct DeviceInfoDescriptor {
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint8_t bDescriptorSubtype;
    uint32_t genCpVersion;
    uint32_t u3vVersion;
    uint8_t iDeviceGuid;
    uint8_t iVendorName;
    uint8_t iModelName;
    uint8_t iFamilyName;
    uint8_t iDeviceVersion;
    uint8_t iManufacturerInfo;
    uint8_t iSerialNumber;
    uint8_t iUserDefinedName;
    uint8_t bmSpeedSupport;
};
struct InterfaceAssociation {
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint8_t bFirstInterface;
    uint8_t bInterfaceCount;
    uint8_t bFunctionClass;
    uint8_t bFunctionSubClass;
    uint8_t bFunctionProtocol;
    uint8_t iFunction;
};
#pragma pack(pop)
// The checks pin the layouts that packing gives. Without it ReadMemCommand would grow from 12 to
// 16 bytes, and the leader's timestamp would move from offset 20 to 24, and the host would read
// the wrong fields.
static_assert(sizeof(CommandHeader) == 12 && offsetof(CommandHeader, command) == 6 &&
                  offsetof(CommandHeader, requestId) == 10,
              "GenCP command header");
static_assert(sizeof(AckHeader) == 12 && offsetof(AckHeader, status) == 4 && offsetof(AckHeader, length) == 8,
              "GenCP answer header");
static_assert(sizeof(ReadMemCommand) == 12 && offsetof(ReadMemCommand, count) == 10, "READMEM");
static_assert(sizeof(WriteMemAck) == 4 && sizeof(PendingAck) == 4, "answers");
static_assert(sizeof(ImageLeader) == 52 && offsetof(ImageLeader, blockId) == 8 &&
                  offsetof(ImageLeader, payloadType) == 18 && offsetof(ImageLeader, timestamp) == 20 &&
                  offsetof(ImageLeader, pixelFormat) == 28 && offsetof(ImageLeader, width) == 32 &&
                  offsetof(ImageLeader, paddingX) == 48,
              "image leader");
static_assert(sizeof(ImageTrailer) == 32 && offsetof(ImageTrailer, status) == 16 &&
                  offsetof(ImageTrailer, validPayloadSize) == 20 && offsetof(ImageTrailer, height) == 28,
              "image trailer");
static_assert(sizeof(DeviceInfoDescriptor) == 20 && offsetof(DeviceInfoDescriptor, iDeviceGuid) == 11 &&
                  offsetof(DeviceInfoDescriptor, iUserDefinedName) == 18,
              "device info descriptor");
static_assert(sizeof(InterfaceAssociation) == 8, "interface association descriptor");

// The camera's memory: the bootstrap registers, those of USB3 Vision and of its streaming
// interface, the manifest, the description and the features' registers.
constexpr uint64_t kAbrmManufacturer = 0x0004;
constexpr uint64_t kAbrmModel = 0x0044;
constexpr uint64_t kAbrmFamily = 0x0084;
constexpr uint64_t kAbrmDeviceVersion = 0x00C4;
constexpr uint64_t kAbrmSerial = 0x0144;
constexpr uint64_t kAbrmUserName = 0x0184;
constexpr uint64_t kAbrmCapability = 0x01C4;
constexpr uint64_t kAbrmResponseTime = 0x01CC;
constexpr uint64_t kAbrmManifest = 0x01D0;
constexpr uint64_t kAbrmSbrm = 0x01D8;
constexpr uint64_t kAbrmHeartbeat = 0x01E8;
constexpr uint64_t kAbrmProtocolEndianness = 0x0208;
constexpr uint64_t kSbrm = 0x1000;
// The host finds this block by following pointers: kAbrmSbrm holds kSbrm, and the register at
// kSbrm + 0x20 holds kSirm. powerUp() writes both, so moving a block means changing its constant
// alone.
constexpr uint64_t kSirm = 0x1100;
constexpr uint64_t kSirmLength = 0x2C;
// Bit 0 turns the streaming interface on. Camera::streaming() needs it for frames to flow, and
// serveCommand() refuses to change the region while it is set.
constexpr uint64_t kSiControl = kSirm + 0x04;
constexpr uint64_t kSiRequiredPayload = kSirm + 0x08;
constexpr uint64_t kSiRequiredLeader = kSirm + 0x10;
constexpr uint64_t kSiRequiredTrailer = kSirm + 0x14;
// The host writes these four to say how it will read a payload: so many transfers of one size,
// then up to two last ones. queueFrame() splits the pixels by them, and they are zero after
// power-up.
constexpr uint64_t kSiTransferSize = kSirm + 0x1C;
constexpr uint64_t kSiTransferCount = kSirm + 0x20;
constexpr uint64_t kSiFinal1 = kSirm + 0x24;
constexpr uint64_t kSiFinal2 = kSirm + 0x28;
constexpr uint64_t kManifest = 0x1200;
// The description file has the room up to kFeatures, 0x10000 - 0x2000 = 57344 bytes.
// dorv_usb3_serve_description() refuses a larger one, which would run into the feature registers.
constexpr uint64_t kDescription = 0x2000;
// The description text repeats these addresses as literals, 0x10008 for kPixelFormatRegister for
// instance, so a register that moves must be changed in both places.
constexpr uint64_t kFeatures = 0x10000;
constexpr uint64_t kPixelFormatRegister = kFeatures + 0x08;
constexpr uint64_t kPayloadRegister = kFeatures + 0x0C;
constexpr uint64_t kAcquisitionStopRegister = kFeatures + 0x14;
constexpr uint64_t kMemoryBytes = kFeatures + 0x100;
constexpr uint32_t kMaxTransfer = 1024;  // largest command and answer
// Published in the bootstrap registers as the longest time an answer takes, and added to the delay
// that a pending answer announces.
constexpr uint32_t kResponseMs = 200;
// The same value as the 17301505 of the PixelFormat entry in the description text; the two must
// agree, as the register is read through that enumeration.
constexpr uint32_t kMono8 = 0x01080001;

// Endpoints: control out and in, event in, streaming in.
constexpr uint8_t kControlOut = 0x01;
constexpr uint8_t kControlIn = 0x81;
constexpr uint8_t kEventIn = 0x82;
constexpr uint8_t kStreamIn = 0x83;
// String descriptor indexes.
enum : uint8_t { kStrVendor = 1, kStrModel, kStrSerial, kStrGuid, kStrFamily, kStrVersion, kStrInfo, kStrUserName };

// A template for ownDescription(), which fills in %MODEL% and can strip the pIsLocked elements
// from Width and Height. TLParamsLocked is a plain register for the host's own use: serveCommand()
// does not consult it, but looks at bit 0 of kSiControl.
const char kDescriptionText[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="%MODEL%" VendorName="DORV Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
    SubMinorVersion="0" ProductGuid="0" VersionGuid="0" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root" NameSpace="Standard">
    <pFeature>DeviceControl</pFeature><pFeature>ImageFormatControl</pFeature><pFeature>AcquisitionControl</pFeature>
  </Category>
  <Category Name="DeviceControl" NameSpace="Standard">
    <pFeature>DeviceVendorName</pFeature><pFeature>DeviceModelName</pFeature><pFeature>DeviceSerialNumber</pFeature>
    <pFeature>DeviceUserID</pFeature>
  </Category>
  <Category Name="ImageFormatControl" NameSpace="Standard">
    <pFeature>Width</pFeature><pFeature>Height</pFeature><pFeature>PixelFormat</pFeature><pFeature>PayloadSize</pFeature>
  </Category>
  <Category Name="AcquisitionControl" NameSpace="Standard">
    <pFeature>AcquisitionMode</pFeature><pFeature>AcquisitionStart</pFeature><pFeature>AcquisitionStop</pFeature>
    <pFeature>Gain</pFeature>
  </Category>
  <StringReg Name="DeviceVendorName" NameSpace="Standard"><Address>0x4</Address><Length>64</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></StringReg>
  <StringReg Name="DeviceModelName" NameSpace="Standard"><Address>0x44</Address><Length>64</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></StringReg>
  <StringReg Name="DeviceSerialNumber" NameSpace="Standard"><Address>0x144</Address><Length>64</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></StringReg>
  <StringReg Name="DeviceUserID" NameSpace="Standard"><Address>0x184</Address><Length>64</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
  <Integer Name="Width" NameSpace="Standard"><pIsLocked>TLParamsLocked</pIsLocked><pValue>WidthReg</pValue><Min>16</Min><Max>640</Max><Inc>16</Inc></Integer>
  <IntReg Name="WidthReg"><Address>0x10000</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Integer Name="Height" NameSpace="Standard"><pIsLocked>TLParamsLocked</pIsLocked><pValue>HeightReg</pValue><Min>2</Min><Max>480</Max><Inc>2</Inc></Integer>
  <IntReg Name="HeightReg"><Address>0x10004</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Enumeration Name="PixelFormat" NameSpace="Standard">
    <EnumEntry Name="Mono8" NameSpace="Standard"><Value>17301505</Value></EnumEntry>
    <pValue>PixelFormatReg</pValue>
  </Enumeration>
  <IntReg Name="PixelFormatReg"><Address>0x10008</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <IntReg Name="PayloadSize" NameSpace="Standard"><Address>0x1000C</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Enumeration Name="AcquisitionMode" NameSpace="Standard">
    <EnumEntry Name="Continuous" NameSpace="Standard"><Value>2</Value></EnumEntry>
    <Value>2</Value>
  </Enumeration>
  <Command Name="AcquisitionStart" NameSpace="Standard"><pValue>AcquisitionStartReg</pValue><CommandValue>1</CommandValue></Command>
  <IntReg Name="AcquisitionStartReg"><Address>0x10010</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Command Name="AcquisitionStop" NameSpace="Standard"><pValue>AcquisitionStopReg</pValue><CommandValue>1</CommandValue></Command>
  <IntReg Name="AcquisitionStopReg"><Address>0x10014</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Integer Name="Gain" NameSpace="Standard"><pValue>GainReg</pValue><Min>0</Min><Max>48</Max><Inc>1</Inc></Integer>
  <IntReg Name="GainReg"><Address>0x10018</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Integer Name="TLParamsLocked" NameSpace="Standard"><Visibility>Invisible</Visibility><pValue>TLParamsLockedReg</pValue><Min>0</Min><Max>1</Max></Integer>
  <IntReg Name="TLParamsLockedReg"><Address>0x1001C</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Port Name="Device" NameSpace="Standard"></Port>
</RegisterDescription>
)";

// Writes the low `bytes` bytes in little-endian order, so put(memory, at, 320, 4) stores 40 01 00
// 00 (hexadecimal). There is no bounds check: `at + bytes` must lie within the memory.
void put(std::vector<uint8_t>& memory, uint64_t at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        memory[at + uint64_t(i)] = uint8_t(value >> (8 * i));
}

// The inverse of put(), with the same precondition: it starts at the highest byte and shifts each
// lower one in.
uint64_t get(const std::vector<uint8_t>& memory, uint64_t at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | memory[at + uint64_t(i)];
    return value;
}

// Fills a register of 64 bytes. The text is cut at 63 bytes and the rest is zeroed, so a
// terminating zero always remains and nothing of a longer, earlier text shows behind it.
void putText(std::vector<uint8_t>& memory, uint64_t at, const std::string& text)
{
    std::memset(memory.data() + at, 0, 64);
    std::memcpy(memory.data() + at, text.data(), std::min<size_t>(63, text.size()));
}

// Appends the record's bytes as they lie in memory, so it is meant for the packed records above;
// padding would go onto the wire too.
template <typename T>
void append(std::vector<uint8_t>& bytes, const T& record)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    bytes.insert(bytes.end(), p, p + sizeof record);
}

// ------------------------------------------------------------------ cameras

struct Answer {
    // The host cannot take the answer before this time. Answers leave strictly in queue order, so
    // a late one also holds back those behind it.
    Clock::time_point ready;
    std::vector<uint8_t> bytes;
};

// One simulated camera, changed only under State::lock. The serial, model, user name, description,
// test settings and totals outlive a power cycle; powerUp() builds the memory, queues, acquisition
// state and claims anew.
struct Camera {
    std::string serial;
    std::string model;
    std::string userId;  // in its flash: kept across power cycles
    std::string description;  // its description file, in its flash as well
    // Only sets the file type in the manifest. The bytes in `description` must already be an
    // archive; nothing here packs them.
    bool zipped = false;
    bool describesItself = true;  // its own description, not one a test gave it
    // Has two effects that belong together: serveCommand() refuses writes to the width and height
    // while the streaming interface is on, and the camera's own description says that they are
    // locked.
    bool regionLocked = true;
    std::vector<uint8_t> memory;
    bool plugged = false;
    unsigned generation = 0;  // the device on the bus: a new one each time it is plugged in
    std::deque<Answer> answers;
    // Delay in milliseconds by address. The key is compared with the first address of a write, so
    // a write that merely covers the register from a lower address is not slowed down.
    std::map<uint64_t, unsigned> slowWrites;
    unsigned frameRate = 50;
    // Frames still to be cut to half their pixels; queueFrame() counts it down.
    unsigned framesToCut = 0;
    // Used up by the next command that asks for an answer, then back to zero.
    unsigned delayNextAnswerMs = 0;
    bool acquiring = false;
    // Counts up across acquisitions and returns to zero at power-up, so the first frame after
    // plugging in has block id 1.
    uint64_t blockId = 0;
    Clock::time_point nextFrame;
    std::deque<std::vector<uint8_t>> streamed;  // the frame on its way: transfers not yet taken
    size_t streamedOffset = 0;                  // of the first of them
    // Raised when the host has taken the last byte of a frame's trailer, not when the frame is
    // queued; a frame dropped halfway is not counted.
    uint64_t framesSent = 0;
    uint64_t commands = 0;
    uint64_t pendingAcks = 0;
    // Not reset at power-up: handles opened before a cable was pulled stay open until
    // libusb_close().
    uint32_t openHandles = 0;
    // Pointers are only compared, never followed, which lets dorv_usb3_hold_elsewhere() store an
    // address that is no handle at all.
    const void* claims[3] = {nullptr, nullptr, nullptr};  // the handle holding each interface

    // Both are needed: the acquisition started through its feature register, and the streaming
    // interface turned on by the host. Either alone sends nothing.
    bool streaming() const { return acquiring && (get(memory, kSiControl, 4) & 1) != 0; }
};

struct Hotplug {
    int handle;
    int events;
    libusb_hotplug_callback_fn callback;
    void* userData;
};

// Holds one reference on its device, taken in queueHotplug() and dropped once the callbacks have
// been told.
struct HotplugEvent {
    libusb_device* device;
    libusb_hotplug_event event;
};

}  // namespace

// libusb leaves this type opaque to its callers, so the simulation can give it contents of its
// own. Callbacks belong to one context, and events wait here until that context's events are
// handled.
struct libusb_context {
    std::vector<Hotplug> hotplugs;
    std::deque<HotplugEvent> events;
};

// Stands for one stay of a camera on the bus as one context sees it. After a replug the camera has
// a higher generation and gets a new object, while the old one is absent for good. `refs` is only
// counted: reaching zero frees nothing.
struct libusb_device {
    Camera* camera;
    unsigned generation;
    libusb_context* context;
    uint8_t address;
    int refs = 0;
};

// Stays tied to the device it was opened on. After a replug it goes on failing with
// LIBUSB_ERROR_NO_DEVICE, and the host must list and open the camera again.
struct libusb_device_handle {
    libusb_device* device;
};

namespace {

// A transfer between libusb_submit_transfer() and its callback. The timeout runs from `submitted`,
// and the list keeps the order of submission, which decides who gets data first.
struct Submitted {
    libusb_transfer* transfer;
    Clock::time_point submitted;
    // Cancelling only sets this mark; the transfer stays listed until events are handled and its
    // callback runs.
    bool cancelled = false;
};

// Everything shared by the libusb functions and the test controls. The lock is not recursive, so
// it must be released before a callback, which may call libusb again.
struct State {
    std::mutex lock;
    // Waiters look at everything again after each wake-up, so one condition serves transfers and
    // event handling alike. Whoever queues an answer or changes what is plugged in has to notify
    // it.
    std::condition_variable changed;
    std::vector<std::unique_ptr<Camera>> cameras;
    std::vector<std::unique_ptr<libusb_context>> contexts;  // kept: a late call names a valid one
    std::vector<std::unique_ptr<libusb_device>> devices;    // every device ever listed, kept
    std::list<Submitted> submitted;
    libusb_context defaultContext;
    int nextHotplug = 1;
    bool hotplugOffered = true;
    uint8_t nextAddress = 2;
    bool trace = std::getenv("DORV_USB3_TEST_TRACE") != nullptr;
};

// Made at first use, since camerasOfTheEnvironment() may need it before main() begins, when the
// order in which globals are constructed would matter.
State& state()
{
    static State* s = new State;  // lives until exit: threads of Aravis may call at the end
    return *s;
}

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...)
{
    // The flag is set once with the state and not changed later, so trace() takes no lock and may
    // be called with the lock held or not.
    if (!state().trace)
        return;
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "[usb3 test] ");
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    va_end(args);
}

// libusb lets callers pass a null context for the default one. Functions that compare contexts or
// use their queues go through this first, so null and the default context are the same.
libusb_context* contextOf(libusb_context* context)
{
    return context ? context : &state().defaultContext;
}

// False for an unplugged camera and also for a device from before a replug: a device of generation
// 1 stays absent when its camera comes back as generation 2. The lock must be held.
bool present(const libusb_device* device)
{
    return device->camera->plugged && device->camera->generation == device->generation;
}

// The lock must be held. Removed cameras stay in the list under a changed serial number, so they
// are not found here; a null serial finds nothing.
Camera* cameraNamed(const char* serial)
{
    for (auto& camera : state().cameras) {
        if (serial && camera->serial == serial)
            return camera.get();
    }
    return nullptr;
}

// The device object of the camera's current presence on the bus, as this context knows it.
libusb_device* deviceFor(Camera* camera, libusb_context* context)
{
    // The lock must be held. One stay on the bus gives the same pointer each time it is asked for,
    // so the host can match the device of a departure with the one that arrived.
    State& s = state();
    for (auto& device : s.devices) {
        if (device->camera == camera && device->generation == camera->generation && device->context == context)
            return device.get();
    }
    // A new object starts with no references; its address on the bus is the next unused number.
    s.devices.push_back(std::unique_ptr<libusb_device>(
        new libusb_device{camera, camera->generation, context, s.nextAddress++}));
    return s.devices.back().get();
}

// The manifest of one file, the description, and the file itself.
void putDescription(Camera& c)
{
    // The manifest is a count, then one entry 8 bytes on: version at +8, type at +12, address at
    // +16, size at +24. A zip gives the type word 0x01010400. The file area is not cleared first,
    // so a caller replacing a longer description must do that.
    put(c.memory, kManifest, 1, 8);
    put(c.memory, kManifest + 8, 0x01000000, 4);  // file version 1.0.0
    // Schema 1.1; the file's type (bits 10 to 15): 0 uncompressed, 1 zip.
    put(c.memory, kManifest + 12, (1u << 24) | (1u << 16) | ((c.zipped ? 1u : 0u) << 10), 4);
    put(c.memory, kManifest + 16, kDescription, 8);
    put(c.memory, kManifest + 24, c.description.size(), 8);
    std::memcpy(c.memory.data() + kDescription, c.description.data(), c.description.size());
}

// The camera's own description: its region locked while it streams, or not.
std::string ownDescription(const Camera& c)
{
    std::string text = kDescriptionText;
    // The 7 is the length of "%MODEL%". The placeholder has to stay in the text: if find() failed,
    // replace() would throw std::out_of_range.
    text.replace(text.find("%MODEL%"), 7, c.model);
    const std::string lock = "<pIsLocked>TLParamsLocked</pIsLocked>";
    // With the region locked the condition fails at once and the text stays whole. Otherwise each
    // pass removes one occurrence and searches again, until those of Width and Height are both
    // gone.
    for (size_t at = text.find(lock); !c.regionLocked && at != std::string::npos; at = text.find(lock))
        text.erase(at, lock.size());
    return text;
}

// Brings the camera to the state it has after being plugged in. The user name comes back from
// `userId`, where applyWrite() saved it; the size, gain and stream settings the host wrote are
// lost.
void powerUp(Camera& c)
{
    // Zeroing the whole memory also switches the streaming interface off and clears its transfer
    // sizes, so no frame can flow before the host sets it up again.
    c.memory.assign(kMemoryBytes, 0);
    put(c.memory, 0x0000, 0x00010000, 4);  // GenCP 1.0
    putText(c.memory, kAbrmManufacturer, "DORV Test");
    putText(c.memory, kAbrmModel, c.model);
    putText(c.memory, kAbrmFamily, "U3V-Test");
    putText(c.memory, kAbrmDeviceVersion, "1.0");
    putText(c.memory, 0x0104, "simulated on the libusb boundary");
    putText(c.memory, kAbrmSerial, c.serial);
    putText(c.memory, kAbrmUserName, c.userId);
    put(c.memory, kAbrmCapability, 0x301, 8);  // user-defined name, family name, SBRM
    put(c.memory, kAbrmResponseTime, kResponseMs, 4);
    put(c.memory, kAbrmManifest, kManifest, 8);
    put(c.memory, kAbrmSbrm, kSbrm, 8);
    put(c.memory, kAbrmHeartbeat, 3000, 4);
    put(c.memory, kAbrmProtocolEndianness, 0xFFFFFFFF, 4);
    put(c.memory, kSbrm + 0x00, 0x00010000, 4);   // USB3 Vision 1.0
    put(c.memory, kSbrm + 0x04, 0x1, 8);          // its streaming interface's registers exist
    put(c.memory, kSbrm + 0x14, kMaxTransfer, 4);  // largest command
    put(c.memory, kSbrm + 0x18, kMaxTransfer, 4);  // largest answer
    put(c.memory, kSbrm + 0x1C, 1, 4);             // stream channels
    put(c.memory, kSbrm + 0x20, kSirm, 8);
    put(c.memory, kSbrm + 0x28, kSirmLength, 4);
    put(c.memory, kSbrm + 0x40, 0x8, 4);  // SuperSpeed
    put(c.memory, kSirm + 0x00, 0, 4);    // any alignment
    // Composed anew for each power-up from the model and the lock setting. A description given by
    // a test is kept and only written back into the memory.
    if (c.describesItself)
        c.description = ownDescription(c);
    putDescription(c);
    // Width, height, pixel format and both payload registers must agree from the start: 320 x 240
    // Mono8 gives 76800 bytes. Later applyWrite() keeps the payload in step.
    put(c.memory, kUsb3TestWidthRegister, 320, 4);
    put(c.memory, kUsb3TestHeightRegister, 240, 4);
    put(c.memory, kPixelFormatRegister, kMono8, 4);
    put(c.memory, kPayloadRegister, 320 * 240, 4);
    put(c.memory, kSiRequiredPayload, 320 * 240, 8);
    put(c.memory, kSiRequiredLeader, sizeof(ImageLeader), 4);
    put(c.memory, kSiRequiredTrailer, sizeof(ImageTrailer), 4);
    // Answers and frame pieces of the previous stay must not reach a handle opened after the
    // replug.
    c.answers.clear();
    c.streamed.clear();
    c.streamedOffset = 0;
    c.acquiring = false;
    c.blockId = 0;
    // A handle from before the replug can no longer release its interfaces, so its claims are
    // dropped here; otherwise the new handle would find them busy.
    std::fill(std::begin(c.claims), std::end(c.claims), nullptr);
}

// Whether the host may write `length` bytes at `address`.
bool writable(uint64_t address, size_t length)
{
    // The whole write must fit one range. Eight bytes at kFeatures cover width and height and
    // pass; eight bytes at kFeatures + 4 reach the pixel format and fail. The sum cannot overflow,
    // because serveCommand() has already held the address against the memory's size.
    const auto within = [&](uint64_t first, uint64_t bytes) {
        return address >= first && address + length <= first + bytes;
    };
    // Leaves out the eight bytes at kFeatures + 0x08, the pixel format and the payload size, which
    // the description declares read-only as well.
    return within(kAbrmUserName, 64) || within(kSirm + 0x04, kSirmLength - 0x04 + 4) ||
           within(kFeatures, 8) || within(kFeatures + 0x10, 16);
}

// What a write does beyond the memory: registers that follow others, acquisition.
void applyWrite(Camera& c, uint64_t address, size_t length)
{
    // Tests for overlap, not for the exact address, so a write to part of the name counts too. The
    // copy in `userId` is what survives a power cycle.
    if (address < kAbrmUserName + 64 && address + length > kAbrmUserName)
        c.userId = reinterpret_cast<const char*>(c.memory.data() + kAbrmUserName);
    // Done after each write, whatever it touched. After a change to 640 x 480 both registers read
    // 307200, and the host sizes its buffers by them.
    const uint32_t payload = uint32_t(get(c.memory, kUsb3TestWidthRegister, 4) * get(c.memory, kUsb3TestHeightRegister, 4));
    put(c.memory, kPayloadRegister, payload, 4);
    put(c.memory, kSiRequiredPayload, payload, 8);
    // The command registers act when they are not zero and are cleared at once, so the next write
    // of 1 is seen as a new command and an unrelated write does not repeat the old one.
    if (get(c.memory, kUsb3TestAcquisitionStartRegister, 4) != 0) {
        put(c.memory, kUsb3TestAcquisitionStartRegister, 0, 4);
        // A second start during an acquisition leaves the frame clock alone; a fresh start makes
        // the first frame due immediately.
        if (!c.acquiring)
            c.nextFrame = Clock::now();
        c.acquiring = true;
    }
    // Looked at after the start register, so if one write sets both, the stop wins.
    if (get(c.memory, kAcquisitionStopRegister, 4) != 0) {
        put(c.memory, kAcquisitionStopRegister, 0, 4);
        c.acquiring = false;
    }
    // Stopping either the acquisition or the streaming interface drops the rest of a half-read
    // frame, so the next stream begins with a leader. The offset belongs to the dropped front
    // piece and must go with it.
    if (!c.streaming()) {
        c.streamed.clear();
        c.streamedOffset = 0;
    }
}

// `length` is the size of the body, which the caller appends afterwards; it must match what is
// appended, and is 0 for refusals.
std::vector<uint8_t> answerHeader(uint16_t status, uint16_t command, uint16_t length, uint16_t requestId)
{
    std::vector<uint8_t> bytes;
    append(bytes, AckHeader{kCommandPrefix, status, command, length, requestId});
    return bytes;
}

// One command from the host: its answers queued on the control endpoint.
void serveCommand(Camera& c, const uint8_t* data, size_t size)
{
    // Counted before any check, so malformed commands are included.
    ++c.commands;
    const auto now = Clock::now();
    CommandHeader header{};
    if (size < sizeof header)
        return;  // not GenCP: no answer
    std::memcpy(&header, data, sizeof header);
    // Bytes that are not a whole command get no answer, so the host runs into its own timeout.
    // Data beyond the declared length is ignored.
    if (header.prefix != kCommandPrefix || size < sizeof header + header.length)
        return;
    const uint8_t* body = data + sizeof header;
    const bool ack = (header.flags & kFlagRequestAck) != 0;
    std::vector<uint8_t> out;
    Clock::time_point ready = now;
    if (header.command == kReadMem && header.length == sizeof(ReadMemCommand)) {
        ReadMemCommand read{};
        std::memcpy(&read, body, sizeof read);
        // An answer with its header must fit kMaxTransfer, so one read gives at most 1024 - 12 =
        // 1012 bytes; the host has to fetch longer areas in pieces.
        if (read.count > kMaxTransfer - sizeof(AckHeader)) {
            out = answerHeader(kStatusInvalidParameter, kReadMemAck, 0, header.requestId);
        } else if (read.address > c.memory.size() || read.count > c.memory.size() - read.address) {
            // The check before compares the count with what is left after the address instead of
            // adding the two, as a sum with an address near 2^64 would wrap around and pass.
            out = answerHeader(kStatusInvalidAddress, kReadMemAck, 0, header.requestId);
        } else {
            out = answerHeader(0, kReadMemAck, read.count, header.requestId);
            out.insert(out.end(), c.memory.begin() + long(read.address), c.memory.begin() + long(read.address + read.count));
        }
        trace("%s READMEM %#llx %u id %u", c.serial.c_str(), (unsigned long long)read.address, read.count,
              header.requestId);
    } else if (header.command == kWriteMem && header.length >= 8) {
        uint64_t address = 0;
        std::memcpy(&address, body, 8);
        // The body is the 8-byte address followed by the data; the branch's condition keeps this
        // subtraction from going below zero.
        const size_t length = header.length - 8u;
        if (address > c.memory.size() || length > c.memory.size() - address) {
            out = answerHeader(kStatusInvalidAddress, kWriteMemAck, 0, header.requestId);
        } else if (!writable(address, length)) {
            out = answerHeader(kStatusWriteProtect, kWriteMemAck, 0, header.requestId);
        } else if (c.regionLocked && (get(c.memory, kSiControl, 4) & 1) != 0 && address < kFeatures + 8 &&
                   address + length > kFeatures) {
            // The payload's geometry is fixed while the streaming interface is on: the host set
            // its transfers up for it.
            out = answerHeader(kStatusAccessDenied, kWriteMemAck, 0, header.requestId);
        } else {
            // The bytes go in first, because applyWrite() reads the registers back from the memory
            // to see what the write means.
            std::memcpy(c.memory.data() + address, body + 8, length);
            applyWrite(c, address, length);
            out = answerHeader(0, kWriteMemAck, sizeof(WriteMemAck), header.requestId);
            append(out, WriteMemAck{0, uint16_t(length)});
            // A slow write takes effect at once; only its answer is late. With a delay of 500 ms a
            // pending answer leaves immediately and announces 700 ms, and the real one follows
            // after 500 ms. Without a requested answer there is nothing to delay.
            const auto slow = c.slowWrites.find(address);
            if (slow != c.slowWrites.end() && ack) {
                std::vector<uint8_t> pending = answerHeader(0, kPendingAck, sizeof(PendingAck), header.requestId);
                append(pending, PendingAck{0, uint16_t(slow->second + kResponseMs)});
                // Must be queued before the real answer, which is pushed at the end of the
                // function, as the queue is emptied in order.
                c.answers.push_back(Answer{now, pending});
                ++c.pendingAcks;
                ready = now + std::chrono::milliseconds(slow->second);
            }
        }
        trace("%s WRITEMEM %#llx %zu id %u", c.serial.c_str(), (unsigned long long)address, length, header.requestId);
    } else {
        // An answer's command number is that of the command plus one, as READMEM 0x0800 and its
        // answer 0x0801 show.
        out = answerHeader(kStatusNotImplemented, uint16_t(header.command + 1), 0, header.requestId);
    }
    // Added on top of a slow write's delay, and to the real answer alone: a pending answer is
    // already queued. A command that asks for no answer leaves the delay for the next one.
    if (ack && c.delayNextAnswerMs > 0) {
        ready += std::chrono::milliseconds(c.delayNextAnswerMs);
        c.delayNextAnswerMs = 0;
    }
    if (ack)
        c.answers.push_back(Answer{ready, out});
}

// The next frame's transfers, as the host set the streaming interface up.
void queueFrame(Camera& c, Clock::time_point now)
{
    // Reads the geometry at the moment the frame is made. With the region unlocked the host may
    // have changed it since the last frame, and leader and pixels then follow together.
    const uint32_t width = uint32_t(get(c.memory, kUsb3TestWidthRegister, 4));
    const uint32_t height = uint32_t(get(c.memory, kUsb3TestHeightRegister, 4));
    const uint64_t payload = uint64_t(width) * height;
    const uint64_t block = ++c.blockId;
    std::vector<uint8_t> leader;
    // The time stamp is the steady clock in nanoseconds, so differences between frames are
    // meaningful but not the date.
    append(leader, ImageLeader{kLeaderMagic, 0, uint16_t(sizeof(ImageLeader)), block, 0, 1,
                               uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count()),
                               kMono8, width, height, 0, 0, 0, 0});
    c.streamed.push_back(leader);
    // The pixels tell their frame: byte i is block * 7 + i.
    std::vector<uint8_t> pixels(payload);
    // A cut frame keeps the first half of its pixels: 38400 of 76800 bytes. The leader has already
    // been queued with the full size.
    const bool cut = c.framesToCut > 0;
    if (cut) {
        --c.framesToCut;
        pixels.resize(payload / 2);
    }
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(block * 7 + i);
    const uint64_t transferSize = get(c.memory, kSiTransferSize, 4);
    const uint64_t transferCount = get(c.memory, kSiTransferCount, 4);
    const uint64_t sizes[] = {get(c.memory, kSiFinal1, 4), get(c.memory, kSiFinal2, 4)};
    size_t at = 0;
    // For 76800 bytes, one transfer of 65536 and a first final one of 11264 give two pieces. The
    // loop also ends when the pixels run out, so a cut frame of 38400 bytes gives a single short
    // piece. A transfer size of zero, as before the host's setup, gives none.
    for (uint64_t i = 0; i < transferCount && transferSize > 0 && at < pixels.size(); ++i) {
        const size_t n = std::min<size_t>(transferSize, pixels.size() - at);
        c.streamed.emplace_back(pixels.begin() + long(at), pixels.begin() + long(at + n));
        at += n;
    }
    // A size of zero means that the host does not use this final transfer. Pixels that none of the
    // host's transfers has room for are not sent, and the trailer then reports fewer valid bytes.
    for (uint64_t size : sizes) {
        if (size == 0 || at >= pixels.size())
            continue;
        const size_t n = std::min<size_t>(size, pixels.size() - at);
        c.streamed.emplace_back(pixels.begin() + long(at), pixels.begin() + long(at + n));
        at += n;
    }
    std::vector<uint8_t> trailer;
    // A frame whose data the camera lost says so: "data discarded".
    append(trailer, ImageTrailer{kTrailerMagic, 0, uint16_t(sizeof(ImageTrailer)), block, uint16_t(cut ? 0xA101 : 0),
                                 0, uint64_t(at), height});
    c.streamed.push_back(trailer);
    // Counted from the time this frame was due, not from now, so a reader that comes slightly late
    // does not lower the average rate. At 50 frames a second the step is 20000 microseconds.
    c.nextFrame += std::chrono::microseconds(1000000 / std::max(1u, c.frameRate));
    if (c.nextFrame < now - std::chrono::seconds(1))
        c.nextFrame = now;  // a host that did not read for long gets no burst of old frames
}

// Takes what the endpoint has for a transfer of `length` bytes at once: the bytes read, or
// -1 when nothing is there yet (when it will be: `due`). A bulk transfer ends with the short
// packet that ends what the camera sends, or when its buffer is full.
int takeNow(libusb_device* device, uint8_t endpoint, uint8_t* data, int length, Clock::time_point now,
            Clock::time_point& due)
{
    Camera& c = *device->camera;
    // Means that no time will bring data by itself, only a change announced through
    // State::changed. The caller must hold the lock and have checked that the device is present.
    due = Clock::time_point::max();
    if (endpoint == kControlIn) {
        // An empty queue leaves `due` at its maximum: an answer comes only after a command, and
        // sending one notifies the waiters.
        if (c.answers.empty())
            return -1;
        if (c.answers.front().ready > now) {
            due = c.answers.front().ready;
            return -1;
        }
        std::vector<uint8_t> answer = std::move(c.answers.front().bytes);
        c.answers.pop_front();
        const int n = std::min<int>(length, int(answer.size()));  // the rest is lost: overflow
        std::memcpy(data, answer.data(), size_t(n));
        return n;
    }
    // The event endpoint has no data at all, so its transfers wait until they time out, are
    // cancelled or lose the device. The streaming endpoint behaves the same while no stream runs.
    if (endpoint != kStreamIn || !c.streaming())
        return -1;
    // Frames are made only when the host reads and the last one is used up, so a host that does
    // not read leaves no growing queue behind.
    if (c.streamed.empty()) {
        if (c.nextFrame > now) {
            due = c.nextFrame;
            return -1;
        }
        queueFrame(c, now);
    }
    std::vector<uint8_t>& front = c.streamed.front();
    // One call takes from one piece only and does not join pieces: a leader of 52 bytes ends the
    // transfer, however large its buffer. A buffer smaller than the piece leaves the rest for the
    // next call, unlike an answer on the control endpoint.
    const int n = std::min<int>(length, int(front.size() - c.streamedOffset));
    std::memcpy(data, front.data() + c.streamedOffset, size_t(n));
    c.streamedOffset += size_t(n);
    if (c.streamedOffset == front.size()) {
        c.streamed.pop_front();
        c.streamedOffset = 0;
        if (c.streamed.empty())
            ++c.framesSent;
    }
    return n;
}

// The lock must be held. Call it for a departure while the generation is still the old one, and
// for an arrival after the new one is set, as deviceFor() picks the device by generation.
void queueHotplug(Camera* camera, libusb_hotplug_event event)
{
    State& s = state();
    std::vector<libusb_context*> contexts{&s.defaultContext};
    for (auto& context : s.contexts)
        contexts.push_back(context.get());
    for (libusb_context* context : contexts) {
        // Queued once per context if at least one of its callbacks asks for this kind of event.
        // Which callbacks are told is decided when the event is delivered.
        bool wanted = false;
        for (const Hotplug& h : context->hotplugs)
            wanted = wanted || (h.events & event) != 0;
        if (wanted) {
            libusb_device* device = deviceFor(camera, context);
            // Keeps the count balanced until the event is handled, which drops this reference
            // after the callbacks.
            ++device->refs;
            context->events.push_back(HotplugEvent{device, event});
        }
    }
}

// Follows the order of the interfaces in the configuration descriptor: control 0, event 1,
// streaming 2. Both control endpoints share interface 0.
uint8_t interfaceOf(uint8_t endpoint)
{
    return endpoint == kStreamIn ? 2 : endpoint == kEventIn ? 1 : 0;
}

constexpr uint16_t kLanguage = 0x0409;

// The text of a string descriptor; false when the camera has none of that index.
bool stringOf(const Camera& c, uint8_t index, std::string& text)
{
    // The indexes are those that the device descriptor and DeviceInfoDescriptor hand out; an index
    // added there needs its text here. The texts are UTF-8.
    switch (index) {
    case kStrVendor: text = "DORV Test"; return true;
    case kStrModel: text = c.model; return true;
    case kStrSerial: text = c.serial; return true;
    case kStrGuid: text = "DORV" + c.serial; return true;
    case kStrFamily: text = "U3V-Test"; return true;
    case kStrVersion: text = "1.0"; return true;
    case kStrInfo: text = "simulated on the libusb boundary"; return true;
    case kStrUserName: text = c.userId; return true;
    default: return false;
    }
}

// UTF-8 as UTF-16 code units, as a USB string carries text.
std::u16string utf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow, and 0x3F shifted right by that number masks
        // its own bits. The bytes C2 B5 give one more byte, 0x02 from the first, then (0x02 << 6)
        // | 0x35 = 0xB5.
        const int more = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        uint32_t code = more == 0 ? byte : byte & (0x3F >> more);
        // The bound on the text's size keeps a sequence cut off at the end from being read past
        // it.
        for (int k = 1; k <= more && i + size_t(k) < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        i += size_t(more) + 1;
        // Beyond 0xFFFF a character takes a surrogate pair: 0x1F600 leaves 0xF600 after the
        // subtraction and becomes D83D DE00.
        if (code >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
    }
    return out;
}

// Runs `change` on the camera of this serial number under the lock; false when there is none.
template <typename Change>
bool onCamera(const char* serial, Change change)
{
    // `change` runs with the lock held and must not call a function that takes it. Waiting
    // transfers are not notified, so this suits settings that take effect at the next command or
    // frame.
    std::lock_guard<std::mutex> lock(state().lock);
    Camera* c = cameraNamed(serial);
    if (c == nullptr)
        return false;
    change(*c);
    return true;
}

}  // namespace

// ------------------------------------------------------------------ test control

bool dorv_usb3_add_camera(const char* serial, const char* model, const char* userId)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    // A serial number is taken even while its camera is unplugged; dorv_usb3_remove_all() frees it
    // for another.
    if (serial == nullptr || cameraNamed(serial) != nullptr)
        return false;
    std::unique_ptr<Camera> camera(new Camera);
    camera->serial = serial;
    camera->model = model ? model : "U3V-Test";
    camera->userId = userId ? userId : "";
    camera->plugged = true;
    camera->generation = 1;
    // Done before the arrival is announced, so whoever reacts to the event finds complete
    // registers.
    powerUp(*camera);
    queueHotplug(camera.get(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    // Devices already hold a plain pointer to the camera. It stays valid, because moving the
    // unique_ptr does not move the camera itself.
    s.cameras.push_back(std::move(camera));
    s.changed.notify_all();
    return true;
}

bool dorv_usb3_set_plugged(const char* serial, bool plugged)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    Camera* c = cameraNamed(serial);
    if (c == nullptr)
        return false;
    // Repeating the present state must not count as a replug, which would invalidate open handles.
    // The thread of camerasOfTheEnvironment() relies on this, calling every 100 ms.
    if (c->plugged == plugged)
        return true;
    if (!plugged) {
        // The departure is queued first, while the camera still has the generation its open
        // devices carry. Those devices then fail, and the queues are emptied.
        queueHotplug(c, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
        c->plugged = false;
        c->acquiring = false;
        c->answers.clear();
        c->streamed.clear();
    } else {
        // From here on the devices and handles of the last stay are absent for good, so the host
        // has to find the camera again as with a real cable.
        ++c->generation;
        c->plugged = true;
        powerUp(*c);
        queueHotplug(c, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    }
    trace("%s %s", serial, plugged ? "plugged in" : "unplugged");
    // Wakes blocked reads and event handling, so that they report a pulled cable at once and not
    // at their timeout.
    s.changed.notify_all();
    return true;
}

bool dorv_usb3_slow_down_writes(const char* serial, uint64_t address, unsigned ms)
{
    return onCamera(serial, [&](Camera& c) {
        if (ms == 0)
            c.slowWrites.erase(address);
        else
            c.slowWrites[address] = ms;
    });
}

bool dorv_usb3_serve_description(const char* serial, const char* bytes, unsigned size, bool zipped)
{
    std::lock_guard<std::mutex> lock(state().lock);
    Camera* c = cameraNamed(serial);
    // The description may take the 57344 bytes up to the feature registers; the copy in
    // putDescription() has no check of its own.
    if (c == nullptr || bytes == nullptr || size == 0 || size > kFeatures - kDescription)
        return false;
    c->description.assign(bytes, size);
    // Makes powerUp() and dorv_usb3_lock_region() keep this description and not put the camera's
    // own back.
    c->describesItself = false;
    c->zipped = zipped;
    // Clears what a longer earlier description would leave behind the new one. The manifest and
    // the file then change under one lock, so no command sees half of the change.
    std::fill(c->memory.begin() + long(kDescription), c->memory.begin() + long(kFeatures), 0);
    putDescription(*c);
    return true;
}

unsigned dorv_usb3_description(const char* serial, char* bytes, unsigned size)
{
    std::lock_guard<std::mutex> lock(state().lock);
    Camera* c = cameraNamed(serial);
    if (c == nullptr)
        return 0;
    // Copies at most `size` bytes and adds no terminating zero, while the whole length is
    // returned. A caller can ask with a null buffer first and then with one of the right size.
    if (bytes != nullptr)
        std::memcpy(bytes, c->description.data(), std::min<size_t>(size, c->description.size()));
    return unsigned(c->description.size());
}

bool dorv_usb3_cut_frames(const char* serial, unsigned frames)
{
    // Sets the number of frames still to be cut and does not add to an earlier one; zero ends the
    // cutting.
    return onCamera(serial, [&](Camera& c) { c.framesToCut = frames; });
}

bool dorv_usb3_hold_elsewhere(const char* serial, bool held)
{
    // Its address differs from that of any handle, which is all a claim needs to make other
    // handles find the interface busy.
    static const int anotherProgram = 0;  // stands for its handle
    return onCamera(serial, [&](Camera& c) {
        // Takes only the interfaces that are free and gives back only those it took, so claims of
        // the program under test are left alone. A replug drops this hold too.
        for (const void*& claim : c.claims) {
            if (held && claim == nullptr)
                claim = &anotherProgram;
            else if (!held && claim == &anotherProgram)
                claim = nullptr;
        }
    });
}

bool dorv_usb3_delay_next_answer(const char* serial, unsigned ms)
{
    return onCamera(serial, [&](Camera& c) { c.delayNextAnswerMs = ms; });
}

bool dorv_usb3_lock_region(const char* serial, bool locked)
{
    return onCamera(serial, [&](Camera& c) {
        // Counts for writes at once. The camera's own description is rewritten to match, but a
        // description given by a test stays as it is, whatever it says about locks.
        c.regionLocked = locked;
        if (c.describesItself) {
            std::fill(c.memory.begin() + long(kDescription), c.memory.begin() + long(kFeatures), 0);
            c.description = ownDescription(c);
            putDescription(c);
        }
    });
}

bool dorv_usb3_set_frame_rate(const char* serial, unsigned perSecond)
{
    // Zero is refused, as the frame interval is a division by the rate. The next frame keeps the
    // time already set for it; the new interval applies after that.
    return perSecond > 0 && onCamera(serial, [&](Camera& c) { c.frameRate = perSecond; });
}

bool dorv_usb3_counts(const char* serial, Usb3TestCameraCounts* counts)
{
    State& s = state();
    // All figures are taken under one lock, so they belong to the same moment.
    std::lock_guard<std::mutex> lock(s.lock);
    Camera* c = cameraNamed(serial);
    if (c == nullptr || counts == nullptr)
        return false;
    *counts = Usb3TestCameraCounts{};
    counts->framesSent = c->framesSent;
    counts->commands = c->commands;
    counts->pendingAcks = c->pendingAcks;
    counts->openHandles = c->openHandles;
    // Counts by camera and not by device, so transfers of a handle from before a replug are
    // included until their callbacks have run.
    for (const Submitted& t : s.submitted) {
        if (t.transfer->dev_handle->device->camera == c)
            ++counts->transfersInFlight;
    }
    // Includes interfaces held through dorv_usb3_hold_elsewhere().
    for (const void* claim : c->claims)
        counts->claimedInterfaces += claim != nullptr;
    counts->plugged = c->plugged;
    counts->streaming = c->plugged && c->streaming();
    counts->width = uint32_t(get(c->memory, kUsb3TestWidthRegister, 4));
    counts->height = uint32_t(get(c->memory, kUsb3TestHeightRegister, 4));
    return true;
}

bool dorv_usb3_user_id(const char* serial, char* text, unsigned size)
{
    // snprintf() cuts a long name and always ends it with a zero, for which `size` must be at
    // least 1.
    return size > 0 && onCamera(serial, [&](Camera& c) { std::snprintf(text, size, "%s", c.userId.c_str()); });
}

void dorv_usb3_offer_hotplug(bool offered)
{
    std::lock_guard<std::mutex> lock(state().lock);
    // Affects the capability and later registrations. Callbacks registered before still get their
    // events.
    state().hotplugOffered = offered;
}

void dorv_usb3_remove_all()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    // The cameras are unplugged but not deleted, since devices, handles and queued events still
    // point to them. The changed serial number hides them from cameraNamed() and lets a test add a
    // camera with the same number again.
    for (auto& c : s.cameras) {
        if (c->plugged)
            queueHotplug(c.get(), LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
        c->plugged = false;
        c->serial += "(removed)";
    }
    s.hotplugOffered = true;
    s.changed.notify_all();
}

// ------------------------------------------------------------------ by hand

namespace {

// The cameras named in the environment, and the file that pulls their cables while it exists.
__attribute__((constructor)) void camerasOfTheEnvironment()
{
    // The list has entries separated by ";" with serial, model and user name separated by "/".
    // "A1/M1/left;A2" gives camera A1 of model M1 named "left", and A2 with the default model and
    // no name.
    const char* named = std::getenv("DORV_USB3_TEST_CAMERAS");
    if (named == nullptr)
        return;
    std::vector<std::string> serials;
    std::string list = named;
    // The comparison lets the last entry through: `end` becomes the list's size there, and the
    // next start lies one past it and ends the loop.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string fields[3];
        std::string entry = list.substr(start, end - start);
        for (int f = 0; f < 3; ++f) {
            const size_t slash = entry.find('/');
            fields[f] = entry.substr(0, slash);
            entry = slash == std::string::npos ? std::string() : entry.substr(slash + 1);
        }
        // An entry without a serial number is skipped, as is one whose number is already taken.
        // Only cameras really added go to the thread that pulls the cables.
        if (!fields[0].empty() && dorv_usb3_add_camera(fields[0].c_str(), fields[1].empty() ? nullptr : fields[1].c_str(),
                                                       fields[2].c_str()))
            serials.push_back(fields[0]);
        start = end + 1;
    }
    const char* unplugged = std::getenv("DORV_USB3_TEST_UNPLUGGED");
    if (unplugged == nullptr || serials.empty())
        return;
    // The thread outlives this function, so it gets copies of the path and the serial numbers. It
    // is never joined and runs until the process ends.
    std::thread([path = std::string(unplugged), serials] {
        for (;;) {
            struct stat info;
            // The file's existence is the switch: while it exists the cameras are unplugged, and
            // once it is gone they come back within about 100 ms. Its contents are not read.
            const bool pulled = ::stat(path.c_str(), &info) == 0;
            for (const std::string& serial : serials)
                dorv_usb3_set_plugged(serial.c_str(), !pulled);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }).detach();
}

}  // namespace

// ------------------------------------------------------------------ libusb

extern "C" {

int libusb_init(libusb_context** context)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    // A caller that passes null uses the default context, which is part of the state and needs no
    // setup.
    if (context == nullptr)
        return 0;
    s.contexts.push_back(std::unique_ptr<libusb_context>(new libusb_context));
    *context = s.contexts.back().get();
    trace("init %p", static_cast<void*>(*context));
    return 0;
}

// Keeps the context and its callbacks in the state, so a call that still names it finds a valid
// object.
void libusb_exit(libusb_context* context)
{
    trace("exit %p", static_cast<void*>(context));
}

const char* libusb_error_name(int code)
{
    switch (code) {
    case LIBUSB_SUCCESS: return "LIBUSB_SUCCESS";
    case LIBUSB_ERROR_IO: return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM: return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS: return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE: return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND: return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY: return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT: return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW: return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE: return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INTERRUPTED: return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM: return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "LIBUSB_ERROR_NOT_SUPPORTED";
    default: return "LIBUSB_ERROR_OTHER";
    }
}

int libusb_has_capability(uint32_t capability)
{
    std::lock_guard<std::mutex> lock(state().lock);
    // Tells the host whether it may register for arrivals and departures. It must agree with
    // libusb_hotplug_register_callback(), which refuses under the same switch.
    return capability == LIBUSB_CAP_HAS_CAPABILITY || (capability == LIBUSB_CAP_HAS_HOTPLUG && state().hotplugOffered);
}

ssize_t libusb_get_device_list(libusb_context* context, libusb_device*** list)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    context = contextOf(context);
    std::vector<libusb_device*> found;
    for (auto& camera : s.cameras) {
        if (camera->plugged)
            found.push_back(deviceFor(camera.get(), context));
    }
    // calloc() and the extra element give the null that ends the list and on which
    // libusb_free_device_list() stops. An empty list is thus a valid pointer with a count of 0.
    auto** out = static_cast<libusb_device**>(std::calloc(found.size() + 1, sizeof(libusb_device*)));
    for (size_t i = 0; i < found.size(); ++i) {
        // One reference for each device in the list, which the caller gives back through
        // libusb_free_device_list() with `unref` set, or keeps and drops one by one.
        ++found[i]->refs;
        out[i] = found[i];
    }
    *list = out;
    return ssize_t(found.size());
}

void libusb_free_device_list(libusb_device** list, int unref)
{
    if (list == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(state().lock);
        for (libusb_device** d = list; unref && *d; ++d)
            --(*d)->refs;
    }
    std::free(list);
}

libusb_device* libusb_ref_device(libusb_device* device)
{
    std::lock_guard<std::mutex> lock(state().lock);
    ++device->refs;
    return device;
}

void libusb_unref_device(libusb_device* device)
{
    std::lock_guard<std::mutex> lock(state().lock);
    if (device)
        --device->refs;
}

uint8_t libusb_get_bus_number(libusb_device*)
{
    // All cameras share one bus; their addresses tell them apart.
    return 2;
}

uint8_t libusb_get_device_address(libusb_device* device)
{
    return device->address;
}

int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* d)
{
    // Filled from constants, the same for each camera and without a look at its presence, since
    // libusb too answers this from what it keeps in memory. The texts are given as indexes, read
    // later through a handle.
    std::memset(d, 0, sizeof *d);
    d->bLength = LIBUSB_DT_DEVICE_SIZE;
    d->bDescriptorType = LIBUSB_DT_DEVICE;
    d->bcdUSB = 0x0300;
    d->bDeviceClass = 0xEF;  // miscellaneous, with an interface association
    d->bDeviceSubClass = 0x02;
    d->bDeviceProtocol = 0x01;
    // For USB 3 this is an exponent: 2^9 = 512 bytes.
    d->bMaxPacketSize0 = 9;
    d->idVendor = 0x1209;
    d->idProduct = 0x5533;
    d->bcdDevice = 0x0100;
    d->iManufacturer = kStrVendor;
    d->iProduct = kStrModel;
    d->iSerialNumber = kStrSerial;
    d->bNumConfigurations = 1;
    (void)device;
    return 0;
}

int libusb_get_config_descriptor(libusb_device* device, uint8_t index, libusb_config_descriptor** config)
{
    if (index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    // One block: the records, then their endpoints and extra bytes, freed together.
    struct Block {
        // Must stay the first member: libusb_free_config_descriptor() gets a pointer to it and
        // frees the block through it.
        libusb_config_descriptor config;
        libusb_interface interfaces[3];
        libusb_interface_descriptor settings[3];
        libusb_endpoint_descriptor endpoints[4];
        InterfaceAssociation association;
        DeviceInfoDescriptor info;
    };
    // Allocated with calloc() to match that free(). It also leaves each field not set below at
    // zero.
    auto* b = static_cast<Block*>(std::calloc(1, sizeof(Block)));
    // Ties the three interfaces, from number 0 on, together as one function of the device.
    b->association = InterfaceAssociation{8, 0x0B, 0, 3, 0xEF, 0x05, 0x00, 0};
    b->info = DeviceInfoDescriptor{20, 0x24, 0x01, 0x00010000, 0x00010000, kStrGuid, kStrVendor, kStrModel,
                                   kStrFamily, kStrVersion, kStrInfo, kStrSerial, kStrUserName, 0x0F};
    // The order matters: the control interface takes the first two, the event interface the third
    // and the streaming interface the fourth, as the tables below divide them.
    const uint8_t endpointAddresses[4] = {kControlIn, kControlOut, kEventIn, kStreamIn};
    for (int e = 0; e < 4; ++e) {
        libusb_endpoint_descriptor& ep = b->endpoints[e];
        ep.bLength = LIBUSB_DT_ENDPOINT_SIZE;
        ep.bDescriptorType = LIBUSB_DT_ENDPOINT;
        ep.bEndpointAddress = endpointAddresses[e];
        ep.bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
        ep.wMaxPacketSize = 1024;
    }
    const int firstEndpoint[3] = {0, 2, 3};
    const int endpointCount[3] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        libusb_interface_descriptor& d = b->settings[i];
        d.bLength = LIBUSB_DT_INTERFACE_SIZE;
        d.bDescriptorType = LIBUSB_DT_INTERFACE;
        d.bInterfaceNumber = uint8_t(i);
        d.bNumEndpoints = uint8_t(endpointCount[i]);
        d.bInterfaceClass = 0xEF;
        d.bInterfaceSubClass = 0x05;  // USB3 Vision
        d.bInterfaceProtocol = uint8_t(i);  // control, event, streaming
        d.endpoint = &b->endpoints[firstEndpoint[i]];
        b->interfaces[i].altsetting = &b->settings[i];
        b->interfaces[i].num_altsetting = 1;
    }
    // Belongs to the control interface alone; a host reads the camera's string indexes from here
    // before it opens anything.
    b->settings[0].extra = reinterpret_cast<const unsigned char*>(&b->info);
    b->settings[0].extra_length = sizeof b->info;
    libusb_config_descriptor& c = b->config;
    c.bLength = LIBUSB_DT_CONFIG_SIZE;
    c.bDescriptorType = LIBUSB_DT_CONFIG;
    // The length the descriptors would have on the wire, not that of the block: 9 + 8 + 27 + 20 +
    // 28 = 92 bytes.
    c.wTotalLength = uint16_t(LIBUSB_DT_CONFIG_SIZE + sizeof(InterfaceAssociation) + 3 * LIBUSB_DT_INTERFACE_SIZE +
                              sizeof(DeviceInfoDescriptor) + 4 * LIBUSB_DT_ENDPOINT_SIZE);
    c.bNumInterfaces = 3;
    c.bConfigurationValue = 1;
    c.bmAttributes = 0x80;
    c.MaxPower = 112;  // 896 mA in units of 8 mA
    c.interface = b->interfaces;
    // On the wire the association comes ahead of the first interface, so libusb hands it over as
    // extra bytes of the configuration.
    c.extra = reinterpret_cast<const unsigned char*>(&b->association);
    c.extra_length = sizeof b->association;
    *config = &b->config;
    (void)device;
    return 0;
}

int libusb_get_active_config_descriptor(libusb_device* device, libusb_config_descriptor** config)
{
    {
        // Only this variant needs the camera to be plugged in; the call below would answer for an
        // absent one as well.
        std::lock_guard<std::mutex> lock(state().lock);
        if (!present(device))
            return LIBUSB_ERROR_NO_DEVICE;
    }
    return libusb_get_config_descriptor(device, 0, config);
}

void libusb_free_config_descriptor(libusb_config_descriptor* config)
{
    std::free(config);  // the first record of its block
}

int libusb_open(libusb_device* device, libusb_device_handle** handle)
{
    std::lock_guard<std::mutex> lock(state().lock);
    if (!present(device))
        return LIBUSB_ERROR_NO_DEVICE;
    // The handle keeps its own reference until libusb_close(), so the caller may drop the one from
    // the device list at once.
    ++device->refs;
    ++device->camera->openHandles;
    *handle = new libusb_device_handle{device};
    trace("open %s: %p", device->camera->serial.c_str(), static_cast<void*>(*handle));
    return 0;
}

void libusb_close(libusb_device_handle* handle)
{
    if (handle == nullptr)
        return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    // Closing gives up interfaces the program did not release. It works after an unplug too, since
    // the device and its camera are kept.
    for (const void*& claim : handle->device->camera->claims) {
        if (claim == handle)
            claim = nullptr;
    }
    // A program that closes too early is only reported, not stopped: event handling would later
    // follow the transfer to a deleted handle.
    for (const Submitted& t : s.submitted) {
        if (t.transfer->dev_handle == handle)
            std::fprintf(stderr, "[usb3 test] a handle closed with a transfer in flight\n");
    }
    --handle->device->refs;
    --handle->device->camera->openHandles;
    trace("close %p", static_cast<void*>(handle));
    delete handle;
}

libusb_device* libusb_get_device(libusb_device_handle* handle)
{
    // As in libusb, this adds no reference; the device is good for as long as the handle is open.
    return handle->device;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int)
{
    return 0;
}

int libusb_claim_interface(libusb_device_handle* handle, int number)
{
    std::lock_guard<std::mutex> lock(state().lock);
    if (!present(handle->device))
        return LIBUSB_ERROR_NO_DEVICE;
    if (number < 0 || number > 2)
        return LIBUSB_ERROR_NOT_FOUND;
    const void*& claim = handle->device->camera->claims[number];
    // The same handle may claim an interface again without an error; another handle gets busy, as
    // does one facing dorv_usb3_hold_elsewhere().
    if (claim != nullptr && claim != handle)
        return LIBUSB_ERROR_BUSY;
    claim = handle;
    trace("claim %d by %p", number, static_cast<void*>(handle));
    return 0;
}

int libusb_release_interface(libusb_device_handle* handle, int number)
{
    std::lock_guard<std::mutex> lock(state().lock);
    if (number < 0 || number > 2)
        return LIBUSB_ERROR_NOT_FOUND;
    const void*& claim = handle->device->camera->claims[number];
    // A claim held by someone else is left alone. On a departed device nothing changes, since
    // powerUp() clears the claims and they may already belong to a new handle.
    if (claim == handle && present(handle->device))
        claim = nullptr;
    return present(handle->device) ? 0 : LIBUSB_ERROR_NO_DEVICE;
}

int libusb_clear_halt(libusb_device_handle* handle, unsigned char)
{
    std::lock_guard<std::mutex> lock(state().lock);
    // The endpoints do not halt here, so there is nothing to clear beyond telling whether the
    // device is still there.
    return present(handle->device) ? 0 : LIBUSB_ERROR_NO_DEVICE;
}

int libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char* data, uint16_t length, unsigned int)
{
    std::lock_guard<std::mutex> lock(state().lock);
    if (!present(handle->device))
        return LIBUSB_ERROR_NO_DEVICE;
    trace("control transfer %#x %#x %#x %#x %u", requestType, request, value, index, length);
    if ((requestType & LIBUSB_ENDPOINT_IN) == 0)
        return 0;  // clearing a halt, a reset of an endpoint
    if (request == LIBUSB_REQUEST_GET_STATUS && length >= 2) {
        // Two zero bytes: no endpoint is halted.
        data[0] = data[1] = 0;
        return 2;
    }
    // The high byte of `value` is the descriptor's type and the low byte its index, so 0x0303 asks
    // for the serial number. Index 0 asks for the languages instead of a text.
    if (request == LIBUSB_REQUEST_GET_DESCRIPTOR && (value >> 8) == LIBUSB_DT_STRING) {
        std::vector<uint8_t> descriptor{0, LIBUSB_DT_STRING};
        if ((value & 0xFF) == 0) {
            descriptor.push_back(0x09);  // English (United States)
            descriptor.push_back(0x04);
        } else if (index != kLanguage) {
            return LIBUSB_ERROR_PIPE;
        } else {
            std::string text;
            if (!stringOf(*handle->device->camera, uint8_t(value & 0xFF), text))
                return LIBUSB_ERROR_PIPE;  // no such string: the device stalls the request
            // Each code unit goes out low byte first.
            for (char16_t unit : utf16(text)) {
                descriptor.push_back(uint8_t(unit));
                descriptor.push_back(uint8_t(unit >> 8));
            }
        }
        // The first byte is the descriptor's own length, so it stops at 255: a serial "AB" gives 2
        // + 2 x 2 = 6. The host gets no more than it asked for, even if that cuts the text.
        descriptor[0] = uint8_t(std::min<size_t>(descriptor.size(), 255));
        const int n = std::min<int>(length, descriptor[0]);
        std::memcpy(data, descriptor.data(), size_t(n));
        return n;
    }
    return LIBUSB_ERROR_PIPE;
}

// As libusb reads a string: through the request above, a character outside ASCII as "?".
int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data, int length)
{
    // Takes no lock here, because the control transfer takes it; holding it across that call would
    // deadlock.
    unsigned char descriptor[255] = {};
    const int n = libusb_control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                          uint16_t((LIBUSB_DT_STRING << 8) | index), kLanguage, descriptor,
                                          sizeof descriptor, 1000);
    if (n < 0)
        return n;
    if (length <= 0 || n < 2)
        return LIBUSB_ERROR_IO;
    int out = 0;
    // Starts behind the two header bytes and keeps one byte of the buffer for the final zero,
    // which the returned length leaves out. A surrogate pair becomes two question marks.
    for (int i = 2; i + 1 < n && out < length - 1; i += 2) {
        const unsigned unit = descriptor[i] | (descriptor[i + 1] << 8);
        data[out++] = unit < 0x80 ? char(unit) : '?';
    }
    data[out] = 0;
    return out;
}

int libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                         int* transferred, unsigned int timeoutMs)
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.lock);
    if (transferred)
        *transferred = 0;
    libusb_device* device = handle->device;
    trace("bulk transfer on %#x of %d bytes, %u ms", endpoint, length, timeoutMs);
    if (!present(device))
        return LIBUSB_ERROR_NO_DEVICE;
    // Only traced: a transfer on an interface the handle does not hold still goes through.
    if (device->camera->claims[interfaceOf(endpoint & 0x8F)] != handle)
        trace("bulk transfer on %#x of an interface not claimed", endpoint);
    if ((endpoint & LIBUSB_ENDPOINT_IN) == 0) {
        if (endpoint != kControlOut)
            return LIBUSB_ERROR_PIPE;
        // A command is carried out within the call and its answer queued; the host collects that
        // with a read of its own on the control input. Other output endpoints stall.
        serveCommand(*device->camera, data, size_t(length));
        if (transferred)
            *transferred = length;
        // A thread may already be waiting for this answer, or for the frames that this command has
        // just started.
        s.changed.notify_all();
        return 0;
    }
    // In libusb a timeout of 0 means waiting without limit.
    const auto until = timeoutMs ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point::max();
    for (;;) {
        // Tested again in each round, because waiting releases the lock and the cable may be
        // pulled meanwhile.
        if (!present(device)) {
            trace("bulk transfer on %#x: no device", endpoint);
            return LIBUSB_ERROR_NO_DEVICE;
        }
        const auto now = Clock::now();
        Clock::time_point due;
        const int n = takeNow(device, endpoint, data, length, now, due);
        if (n >= 0) {
            if (transferred)
                *transferred = n;
            return 0;
        }
        // Comes after the attempt to read, so data that is there at the deadline is still
        // delivered.
        if (now >= until)
            return LIBUSB_ERROR_TIMEOUT;
        // Wakes for a notification, for the time the next answer or frame is due, or for the
        // deadline, whichever is first. A wake-up without cause only leads to another look.
        s.changed.wait_until(lock, std::min(until, due));
    }
}

libusb_transfer* libusb_alloc_transfer(int isoPackets)
{
    // The packet descriptors lie directly behind the transfer, as libusb's structure requires.
    // Zeroed memory gives callers empty flags and no buffer.
    const size_t size = sizeof(libusb_transfer) + size_t(std::max(0, isoPackets)) * sizeof(libusb_iso_packet_descriptor);
    return static_cast<libusb_transfer*>(std::calloc(1, size));
}

void libusb_free_transfer(libusb_transfer* transfer)
{
    if (transfer == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(state().lock);
        // Reported but not prevented; the list would keep a pointer to freed memory, so a program
        // must wait for the callback first.
        for (const Submitted& t : state().submitted) {
            if (t.transfer == transfer)
                std::fprintf(stderr, "[usb3 test] a transfer freed while in flight\n");
        }
    }
    // The buffer goes along only if the caller asked for it with this flag, and must then come
    // from malloc().
    if (transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER)
        std::free(transfer->buffer);
    std::free(transfer);
}

int libusb_submit_transfer(libusb_transfer* transfer)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!present(transfer->dev_handle->device))
        return LIBUSB_ERROR_NO_DEVICE;
    // A transfer may be submitted again only after it has left the list, which happens just before
    // its callback.
    for (const Submitted& t : s.submitted) {
        if (t.transfer == transfer)
            return LIBUSB_ERROR_BUSY;
    }
    trace("submit on %#x of %d bytes", transfer->endpoint, transfer->length);
    // Nothing is moved yet: even a command to the camera is carried out only when a thread handles
    // the context's events.
    s.submitted.push_back(Submitted{transfer, Clock::now()});
    s.changed.notify_all();
    return 0;
}

int libusb_cancel_transfer(libusb_transfer* transfer)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    for (Submitted& t : s.submitted) {
        if (t.transfer == transfer) {
            // A second cancel gets the same answer as a transfer that has already finished. After
            // a successful one the caller still has to wait for the callback with the cancelled
            // status before it frees the transfer.
            if (t.cancelled)
                return LIBUSB_ERROR_NOT_FOUND;
            t.cancelled = true;
            s.changed.notify_all();
            return 0;
        }
    }
    return LIBUSB_ERROR_NOT_FOUND;
}

int libusb_handle_events_timeout_completed(libusb_context* context, struct timeval* tv, int*)
{
    State& s = state();
    context = contextOf(context);
    // Without a timeout value, or with zero, the function makes one pass over the transfers and
    // returns.
    const auto until = Clock::now() + std::chrono::seconds(tv ? tv->tv_sec : 0) +
                       std::chrono::microseconds(tv ? tv->tv_usec : 0);
    std::unique_lock<std::mutex> lock(s.lock);
    for (;;) {
        const auto now = Clock::now();
        std::vector<libusb_transfer*> done;
        // The earliest moment at which something can change by itself: the caller's limit, a
        // transfer's timeout, or data falling due.
        Clock::time_point wake = until;
        std::vector<uint8_t> busyEndpoints;  // of devices: only the first transfer of an endpoint takes data
        for (auto it = s.submitted.begin(); it != s.submitted.end();) {
            libusb_transfer* t = it->transfer;
            libusb_device* device = t->dev_handle->device;
            bool finished = true;
            t->actual_length = 0;
            if (device->context != context) {
                ++it;
                continue;
            }
            // Checked ahead of everything else, so a cancelled transfer takes no data that a later
            // one should get.
            if (it->cancelled) {
                t->status = LIBUSB_TRANSFER_CANCELLED;
            } else if (!present(device)) {
                t->status = LIBUSB_TRANSFER_NO_DEVICE;
            } else {
                const uint8_t key = t->endpoint;
                // A transfer behind another on the same endpoint gets no data in this pass, even
                // if the one ahead is satisfied. The pieces of a frame thus fill the buffers in
                // the order they were submitted.
                const bool first = std::find(busyEndpoints.begin(), busyEndpoints.end(), key) == busyEndpoints.end();
                busyEndpoints.push_back(key);
                Clock::time_point due = Clock::time_point::max();
                int n = -1;
                if ((t->endpoint & LIBUSB_ENDPOINT_IN) == 0) {
                    serveCommand(*device->camera, t->buffer, size_t(t->length));
                    n = t->length;
                } else if (first) {
                    n = takeNow(device, t->endpoint, t->buffer, t->length, now, due);
                }
                // Counted from the submission, not from this call, so handling events in short
                // slices does not extend it. Zero means no limit.
                const auto expires = t->timeout ? it->submitted + std::chrono::milliseconds(t->timeout)
                                                : Clock::time_point::max();
                // Data wins over a timeout reached in the same pass.
                if (n >= 0) {
                    t->status = LIBUSB_TRANSFER_COMPLETED;
                    t->actual_length = n;
                } else if (now >= expires) {
                    t->status = LIBUSB_TRANSFER_TIMED_OUT;
                } else {
                    finished = false;
                    wake = std::min({wake, due, expires});
                }
            }
            if (finished) {
                // Taken off the list before its callback runs, so that the callback may submit the
                // same transfer again or free it.
                done.push_back(t);
                it = s.submitted.erase(it);
            } else {
                ++it;
            }
        }
        std::deque<HotplugEvent> events;
        // Taken out under the lock, so that two threads handling the same context do not deliver
        // an event twice. The callbacks are copied as well, since one of them may register or
        // deregister while the loop below runs.
        events.swap(context->events);
        std::vector<Hotplug> hotplugs = context->hotplugs;
        if (!done.empty() || !events.empty()) {
            // Callbacks call libusb functions that take this lock, so holding it here would
            // deadlock.
            lock.unlock();
            for (const HotplugEvent& e : events) {
                for (const Hotplug& h : hotplugs) {
                    // libusb lets a hotplug callback end its own registration by returning
                    // something other than zero.
                    if ((h.events & e.event) && h.callback(context, e.device, e.event, h.userData) != 0)
                        libusb_hotplug_deregister_callback(context, h.handle);
                }
                // Gives back the reference queueHotplug() took; a callback that wants to keep the
                // device must have taken one of its own.
                libusb_unref_device(e.device);
            }
            for (libusb_transfer* t : done)
                t->callback(t);
            // Returns after one batch, well before the limit if need be, so the caller can look at
            // what its callbacks changed.
            return 0;
        }
        if (now >= until)
            return 0;
        s.changed.wait_until(lock, wake);
    }
}

int libusb_handle_events_timeout(libusb_context* context, struct timeval* tv)
{
    return libusb_handle_events_timeout_completed(context, tv, nullptr);
}

int libusb_handle_events(libusb_context* context)
{
    // With nothing to do the call returns after a minute, and callers are expected to loop.
    timeval tv{60, 0};
    return libusb_handle_events_timeout_completed(context, &tv, nullptr);
}

int libusb_hotplug_register_callback(libusb_context* context, int events, int flags, int, int, int,
                                     libusb_hotplug_callback_fn callback, void* userData, int* handle)
{
    State& s = state();
    context = contextOf(context);
    std::vector<libusb_device*> present;
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        // The switch of dorv_usb3_offer_hotplug() makes a host fall back on listing the devices
        // itself.
        if (!s.hotplugOffered)
            return LIBUSB_ERROR_NOT_SUPPORTED;
        id = s.nextHotplug++;
        // Registering and collecting the cameras already there happen under one lock. A camera
        // plugged in earlier is in the list, a later one is queued as an event, and none is missed
        // or told twice.
        context->hotplugs.push_back(Hotplug{id, events, callback, userData});
        if ((flags & LIBUSB_HOTPLUG_ENUMERATE) && (events & LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)) {
            for (auto& camera : s.cameras) {
                if (camera->plugged)
                    present.push_back(deviceFor(camera.get(), context));
            }
        }
    }
    // Set before the callbacks below run, so they can already use it.
    if (handle)
        *handle = id;
    // Told directly from this call and without the lock, so the program hears of these cameras
    // before it handles any events.
    for (libusb_device* device : present)
        callback(context, device, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, userData);
    trace("hotplug callback %d registered", id);
    return 0;
}

void libusb_hotplug_deregister_callback(libusb_context* context, int handle)
{
    std::lock_guard<std::mutex> lock(state().lock);
    context = contextOf(context);
    auto& h = context->hotplugs;
    // A handle that is not found removes nothing, so deregistering twice does no harm.
    h.erase(std::remove_if(h.begin(), h.end(), [&](const Hotplug& x) { return x.handle == handle; }), h.end());
}

int libusb_set_option(libusb_context*, enum libusb_option, ...)
{
    // Options are accepted and ignored.
    return 0;
}

}  // extern "C"
