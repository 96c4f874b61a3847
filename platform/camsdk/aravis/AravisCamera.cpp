#include "AravisCamera.h"

#include "AravisSystem.h"
#include "BootstrapWrites.h"
#include "ControlGate.h"
#include "DescriptionText.h"
#include "DescriptionArchive.h"
#include "FeatureFile.h"
#include "Gencp.h"
#include "Gvcp.h"
#include "SdkLog.h"
#include "ThreadOrder.h"
#include "Usb3Memory.h"

#include <arv.h>

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

namespace wox {
namespace aravis {
namespace {

// The stream channel's network interface (of up to four) in the bits above the port: the stream leaves from
// that interface's current address.
constexpr unsigned kStreamInterfaceShift = 16;
constexpr uint32_t kStreamInterfaceBits = 0xF;
// The current address of network interface n: the first one's among the device's own
// registers, the others' in blocks of 0x80 bytes from 0x0680 (MAC high at the block's start).
constexpr uint32_t kRegCurrentIp = 0x0024;
constexpr uint32_t kRegOtherCurrentIp = 0x069C;
constexpr uint32_t kRegInterfaceStride = 0x80;
constexpr uint32_t currentIpRegister(uint32_t networkInterface)
{
    return networkInterface == 0 ? kRegCurrentIp : kRegOtherCurrentIp + (networkInterface - 1) * kRegInterfaceStride;
}
static_assert(currentIpRegister(1) == 0x069C && currentIpRegister(3) == 0x079C, "GigE Vision bootstrap layout");
constexpr uint32_t kRegInterfaceCount = 0x0600;
constexpr uint32_t kDoNotFragment = 0x40000000u;
constexpr uint32_t kPacketSizeBits = 0xFFFFu;
constexpr uint32_t kIpUdpHeaders = 28;
constexpr uint32_t kEthernetPacketSize = 1500;
constexpr uint32_t kSmallestPacketSize = 576;  // every IPv4 path carries it
constexpr uint32_t kLargestPacketSize = 9000;  // jumbo frames
constexpr uint32_t kPacketSizeStep = 4;
constexpr int kTestPacketTries = 3;
constexpr int kTestPacketWaitMs = 50;
constexpr uint32_t kRegGvcpCapability = 0x0934;
constexpr uint32_t kRegTickFrequencyHigh = 0x093C;
constexpr uint32_t kRegTickFrequencyLow = 0x0940;
constexpr uint32_t kCapabilityPacketResend = 1u << 2;
constexpr int kForceIpAnswerMs = 1000;
constexpr int kForceIpAttempts = 3;
constexpr uint32_t kRegFirstUrl = 0x0200;  // the description's URL, 512 bytes
constexpr uint32_t kUrlBytes = 512;
constexpr int kDescriptionReadMs = 200;
// How long a monitor waits for each try of a read: with no Aravis device to read the camera
// once its own reads give up, as Aravis waits for a GVCP answer.
constexpr int kMonitorReadMs = 500;
// How long an open waits for the device of an earlier session to be let go: its release asks
// the camera to free its control privilege, which a camera back after a loss answers at once,
// and a silent camera drops by itself once its heartbeat time (3 s) is over.
constexpr auto kReleaseWait = std::chrono::milliseconds(3000);
// How often an open asks again for control the camera still keeps for a lost session, and
// how late a camera may notice that session's heartbeat time is over (many check it on a
// coarse tick).
constexpr auto kControlRetry = std::chrono::milliseconds(250);
constexpr auto kHeartbeatSlack = std::chrono::milliseconds(1000);
// Aravis asks a GigE camera five times, waiting 500 ms for each answer: a request of its own
// (for control, or its release) that took less had an answer, granted or refused.
constexpr auto kAravisUnansweredRequest = std::chrono::milliseconds(5 * 500);
// How long the read of the privilege register after a release that went unanswered waits:
// the camera answered nothing for seconds, and a close is not held up longer.
constexpr int kReleaseReadMs = 300;

// How long the liveness monitor lets a camera of this heartbeat time-out be silent: two
// thirds of it, so that a loss is reported before the camera itself gives our control up.
unsigned silenceFor(unsigned heartbeatMs)
{
    return std::max(300u, heartbeatMs * 2 / 3);
}

GInetAddress* inetAddress(uint32_t ip)
{
    const guint8 bytes[4] = {static_cast<guint8>(ip >> 24), static_cast<guint8>(ip >> 16),
                             static_cast<guint8>(ip >> 8), static_cast<guint8>(ip)};
    return g_inet_address_new_from_bytes(bytes, G_SOCKET_FAMILY_IPV4);
}

constexpr const char* kNoFileOfTheArchive = "the text unpacked from the zip archive is no file of it (size or CRC-32)";

// A GigE camera's zipped description: where it is, and the files its directory lists.
struct ZippedDescription {
    bool zipped = false;
    uint32_t address = 0;
    uint32_t length = 0;
    std::vector<ArchiveFile> files;
};

// Why a GigE camera's zipped description must not reach Aravis, which unpacks it trusting
// the archive's headers, or "": also when the description is not zipped or cannot be read
// (Aravis then says why it cannot open the camera). Only the archive's headers are read
// here, a few pieces of it: Aravis reads the whole archive itself, and what it unpacks is
// held against the sizes and CRC-32s of the directory once it has.
// Where a GigE camera's first URL says its description is in its memory: false when it
// cannot be read or names no place in the camera's memory. `socket`: as readMemory's.
bool localDescription(uint32_t ip, std::string& name, uint64_t& address, uint64_t& length,
                      int timeoutMs = kDescriptionReadMs, UdpSocket* socket = nullptr)
{
    std::vector<uint8_t> bytes;
    if (!readMemory(ip, kRegFirstUrl, kUrlBytes, timeoutMs, bytes, nullptr, socket))
        return false;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    return parseLocalUrl(std::string(text, strnlen(text, bytes.size())), name, address, length);
}

bool isZipName(const std::string& name)
{
    const size_t suffix = std::strlen(".zip");
    return name.size() >= suffix && strcasecmp(name.c_str() + name.size() - suffix, ".zip") == 0;
}

std::string zippedDescriptionFault(uint32_t ip, ZippedDescription& description)
{
    description = ZippedDescription();
    std::string name;
    uint64_t address = 0;
    uint64_t length = 0;
    if (!localDescription(ip, name, address, length) || !isZipName(name))
        return std::string();
    if (length > genicam::GenicamNodeMap::kMaxXmlBytes || address + length > (uint64_t(1) << 32))
        return "its URL names a zipped description of " + std::to_string(length) + " bytes at " +
               std::to_string(address);
    ArchiveSource source;
    source.size = length;
    source.read = [&](uint64_t offset, size_t count, std::vector<uint8_t>& out) {
        // Whole words from a word's address, as a camera's memory is read.
        const uint64_t first = (address + offset) & ~uint64_t(3);
        if (!readMemory(ip, static_cast<uint32_t>(first), static_cast<uint32_t>(address + offset + count - first),
                        kDescriptionReadMs, out) ||
            out.size() < address + offset + count - first)
            return false;
        out.erase(out.begin(), out.begin() + long(address + offset - first));
        out.resize(count);
        return true;
    };
    std::string fault = zipHeadersFault(source, genicam::GenicamNodeMap::kMaxXmlBytes, description.files);
    // Aravis unpacks only an archive whose name ends in ".zip" exactly; any other it takes for
    // the description's text, which it then cannot read, from its first bytes on.
    if (fault.empty() && name.compare(name.size() - 4, 4, ".zip") != 0)
        fault = "its URL names the zip archive \"" + name +
                "\", which Aravis reads as plain text (it unpacks archives whose name ends in \".zip\" only)";
    description.zipped = fault.empty() && !description.files.empty();
    description.address = static_cast<uint32_t>(address);
    description.length = static_cast<uint32_t>(length);
    return fault;
}

// Why the text Aravis unpacked from a zipped description (null device: it found none) is not
// a file of the archive whose headers were checked (the data of a file inflates to less than
// its headers give, and Aravis hands on the rest of its buffer as it was), or "". The whole
// archive is read only then, to say why.
std::string unpackedDescriptionFault(uint32_t ip, ArvDevice* device, const ZippedDescription& description)
{
    size_t size = 0;
    const char* text = device ? arv_device_get_genicam_xml(device, &size) : nullptr;
    if (text != nullptr && isUnpackedFile(reinterpret_cast<const uint8_t*>(text), size, description.files))
        return std::string();
    std::vector<uint8_t> bytes;
    std::string fault;
    if (readMemory(ip, description.address, description.length, kDescriptionReadMs, bytes))
        fault = zipArchiveFault(bytes.data(), bytes.size(), genicam::GenicamNodeMap::kMaxXmlBytes);
    // A sound archive whose file Aravis found no description in: what is wrong with the file.
    std::string unpacked;
    if (fault.empty() && device == nullptr && !bytes.empty() &&
        unpackFirstFile(bytes.data(), bytes.size(), genicam::GenicamNodeMap::kMaxXmlBytes, unpacked))
        fault = genicam::GenicamNodeMap::refusal(unpacked);
    return fault.empty() ? kNoFileOfTheArchive : fault;
}

// Why Aravis found no GenICam description in a GigE camera's text (not zipped): its encoding
// (a text of 16 bits a character that says neither by a byte order mark nor by its declaration
// what it is, one of 32 bits a character, which Aravis's XML reader takes for one of 16 with a
// byte order mark, or for none), or a text that is no well-formed XML or whose root is no
// RegisterDescription. "" otherwise (Aravis's reason stands). The text is read whole only then.
std::string unreadTextFault(uint32_t ip)
{
    std::string name;
    uint64_t address = 0;
    uint64_t length = 0;
    std::vector<uint8_t> bytes;
    if (!localDescription(ip, name, address, length) || isZipName(name) ||
        length > genicam::GenicamNodeMap::kMaxXmlBytes || address + length > (uint64_t(1) << 32) ||
        !readMemory(ip, static_cast<uint32_t>(address), static_cast<uint32_t>(length), kDescriptionReadMs, bytes))
        return std::string();
    std::string how;
    std::string refusal;
    const std::string text(bytes.begin(), bytes.end());
    genicam::utf8Description(text, how, &refusal);
    const std::string wide = genicam::utf32Order(text);
    if (refusal.empty() && !wide.empty())
        refusal = "a text in " + wide + " with a byte order mark, which Aravis cannot read (it reads texts of 8 and "
                  "16 bits a character)";
    // Not XML, or XML of another kind: said as the node map says it of a file.
    if (refusal.empty()) {
        while (!bytes.empty() && bytes.back() == 0)
            bytes.pop_back();
        refusal = genicam::GenicamNodeMap::refusal(std::string(bytes.begin(), bytes.end()));
    }
    return refusal;
}

// Why a USB3 Vision camera's zipped description must not reach Aravis, or "": also when it
// is not zipped, or the camera cannot be read ahead of Aravis (`refusal` says why). Its
// control interface is let go again before Aravis opens the camera.
std::string usb3DescriptionFault(const std::string& serial, std::vector<ArchiveFile>& files, bool& read,
                                 Usb3Memory::Refusal& refusal)
{
    files.clear();
    std::unique_ptr<Usb3Memory> memory = Usb3Memory::open(serial, &refusal);
    read = memory != nullptr;
    if (!memory)
        return std::string();
    return manifestDescriptionFault(
        [&](uint64_t address, size_t length, std::vector<uint8_t>& out) { return memory->read(address, length, out); },
        genicam::GenicamNodeMap::kMaxXmlBytes, files);
}

// The text of a GigE camera's description as a monitor reads it, in the camera's memory as its
// first URL names it (zipped or not), with reads that need no control privilege, on the
// monitor's socket. WOX_E_BUSY when it cannot be read, WOX_E_GC_GENERIC when it is refused;
// `why` says why.
int readDescription(uint32_t ip, UdpSocket& socket, std::string& text, std::string& why)
{
    text.clear();
    std::string name;
    uint64_t address = 0;
    uint64_t length = 0;
    if (!localDescription(ip, name, address, length, kMonitorReadMs, &socket)) {
        why = "its first URL cannot be read or names no description in its memory";
        return static_cast<int>(WOX_E_BUSY);
    }
    if (length == 0 || length > genicam::GenicamNodeMap::kMaxXmlBytes || address + length > (uint64_t(1) << 32)) {
        why = "its URL names a description of " + std::to_string(length) + " bytes at " + std::to_string(address);
        return static_cast<int>(WOX_E_GC_GENERIC);
    }
    std::vector<uint8_t> bytes;
    if (!readMemory(ip, static_cast<uint32_t>(address), static_cast<uint32_t>(length), kMonitorReadMs, bytes, nullptr,
                    &socket) ||
        bytes.size() < length) {
        why = "its description cannot be read";
        return static_cast<int>(WOX_E_BUSY);
    }
    bytes.resize(size_t(length));
    if (isZipName(name)) {
        why = zipArchiveFault(bytes.data(), bytes.size(), genicam::GenicamNodeMap::kMaxXmlBytes);
        if (why.empty() && !unpackFirstFile(bytes.data(), bytes.size(), genicam::GenicamNodeMap::kMaxXmlBytes, text))
            why = "the zip archive holds no file";
        return why.empty() ? static_cast<int>(WOX_OK) : static_cast<int>(WOX_E_GC_GENERIC);
    }
    // A text that ends before its length: the rest is padding.
    while (!bytes.empty() && bytes.back() == 0)
        bytes.pop_back();
    text.assign(bytes.begin(), bytes.end());
    return WOX_OK;
}

}  // namespace

// A GigE camera's registers as a monitor reads them: with GVCP reads of our own, which need
// no control privilege. Aravis asks a camera for control as it opens it (refused while another
// program controls it, taken and given back when none does): a monitor must never ask.
// Nothing is written through these. Every read goes out on one socket, kept for as long as
// the monitors' session and closed with it.
class MonitorRegisters : public genicam::RegisterSpace
{
public:
    MonitorRegisters(uint32_t ip, std::shared_ptr<ControlGate> gate)
        : m_ip(ip), m_gate(std::move(gate)), m_channel(std::make_shared<Channel>())
    {
        m_channel->socket.bind(0, 0);
    }

    // No socket could be had (the process is out of descriptors).
    bool valid() const { return m_channel->socket.localPort() != 0; }

    // The camera's description, read over the monitors' socket (see readDescription).
    int readDescription(std::string& text, std::string& why)
    {
        std::lock_guard<std::mutex> lock(m_channel->lock);
        return aravis::readDescription(m_ip, m_channel->socket, text, why);
    }

    bool readRegisters(uint64_t address, uint32_t size, void* buffer) override
    {
        // While the camera does not answer, reads fail at once, as through Aravis's device.
        if (m_gate->closed() || address > 0xFFFFFFFFull || size > 0xFFFFFFFFull - address)
            return false;
        struct Read {
            std::vector<uint8_t> bytes;
            bool read = false;
            bool silent = false;
        };
        auto read = std::make_shared<Read>();
        const ControlGate::Clock::time_point began = ControlGate::Clock::now();
        // On the gate's thread, which an abandoned gate (the camera lost, its adapter gone) no
        // longer waits for: the read then ends on its own, with the socket it holds.
        const bool carried = m_gate->carryOut(nullptr, [read, channel = m_channel, ip = m_ip, address, size] {
            std::lock_guard<std::mutex> lock(channel->lock);
            read->read = readMemory(ip, static_cast<uint32_t>(address), size, kMonitorReadMs, read->bytes,
                                    &read->silent, &channel->socket) &&
                         read->bytes.size() >= size;
        });
        if (!carried)
            return false;
        if (!read->read) {
            // A camera that did not answer is asked nothing more until the liveness monitor
            // hears it again, as through an Aravis device.
            if (read->silent)
                m_gate->close(began);
            return false;
        }
        std::memcpy(buffer, read->bytes.data(), size);
        return true;
    }

    bool writeRegisters(uint64_t, uint32_t, const void*) override { return false; }

    // A bootstrap register, in host order.
    bool readRegister(uint32_t address, uint32_t& value)
    {
        uint8_t bytes[4];
        if (!readRegisters(address, 4, bytes))
            return false;
        value = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        return true;
    }

private:
    // What a read on its way holds, past the monitors' session if it was abandoned.
    struct Channel {
        std::mutex lock;  // protects socket: one request and its answer at a time
        UdpSocket socket;
    };

    const uint32_t m_ip;
    const std::shared_ptr<ControlGate> m_gate;
    const std::shared_ptr<Channel> m_channel;
};

namespace {

// Opens the camera at `deviceIp` through the adapter at `adapterIp`; Aravis takes the
// control privilege when it is free. Null, with the SDK status, when the camera does not answer.
// `requestAnswered`: the open took too little time for its request for control to have gone
// unanswered (Aravis's own, past the gate, tells nothing of how it went).
ArvDevice* openGige(uint32_t adapterIp, uint32_t deviceIp, int& status, bool& requestAnswered)
{
    ControlGate::install();
    GInetAddress* adapter = inetAddress(adapterIp);
    GInetAddress* camera = inetAddress(deviceIp);
    GError* error = nullptr;
    const auto opening = std::chrono::steady_clock::now();
    ArvDevice* device = arv_gv_device_new(adapter, camera, &error);
    requestAnswered = std::chrono::steady_clock::now() - opening < kAravisUnansweredRequest;
    g_object_unref(adapter);
    g_object_unref(camera);
    if (device == nullptr) {
        const bool noXml = error && error->domain == ARV_DEVICE_ERROR && error->code == ARV_DEVICE_ERROR_GENICAM_NOT_FOUND;
        sdkLog("Real camera at %u.%u.%u.%u cannot be opened: %s", deviceIp >> 24, (deviceIp >> 16) & 0xFF,
               (deviceIp >> 8) & 0xFF, deviceIp & 0xFF, error && error->message ? error->message : "no answer");
        g_clear_error(&error);
        status = static_cast<int>(noXml ? WOX_E_GC_GENERIC : WOX_E_BUSY);
    }
    return device;
}

// Aravis asks a GigE camera for control as it opens it, past our control gate, and keeps its
// own note of whether it holds it, which its stream needs. On a lossy link the request may
// reach the camera while every answer is lost: the camera then takes this computer for its
// controller while Aravis does not, and refuses everyone else (a new open of ours too) for
// its heartbeat time. When the privilege register, read back, holds exactly what Aravis asked
// for, the request goes once more: the camera grants it to its controller, and refuses it to
// anyone else (the register reads the same whoever holds control). A request that had an
// answer was refused: nothing is asked. Whether Aravis holds control now.
bool controlGrantedUnheard(ArvDevice* device, const std::string& model, bool requestAnswered)
{
    if (requestAnswered)
        return false;
    guint32 privilege = 0;
    GError* error = nullptr;
    const bool held = arv_device_read_register(device, kRegControlPrivilege, &privilege, &error) &&
                      privilege == kPrivilegeControl;
    g_clear_error(&error);
    if (!held || !arv_gv_device_take_control(ARV_GV_DEVICE(device), &error)) {
        g_clear_error(&error);
        return false;
    }
    sdkLog("Real camera %s: no answer to the request for its control arrived; read back, the camera holds control, "
           "and grants it to this computer",
           model.c_str());
    return true;
}

// The SDK status of a failed register or memory access of an open camera.
int portStatus(GError*& error)
{
    int status = static_cast<int>(WOX_E_INVALID_ADDRESS);
    if (error->domain == ARV_DEVICE_ERROR) {
        switch (error->code) {
        case ARV_DEVICE_ERROR_TIMEOUT: status = static_cast<int>(WOX_E_GC_TIMEOUT); break;
        case ARV_DEVICE_ERROR_PROTOCOL_ERROR_WRITE_PROTECT: status = static_cast<int>(WOX_E_WRITE_PROTECT); break;
        case ARV_DEVICE_ERROR_NOT_CONTROLLER:
        case ARV_DEVICE_ERROR_PROTOCOL_ERROR_ACCESS_DENIED: status = static_cast<int>(WOX_E_ACCESS_DENIED); break;
        case ARV_DEVICE_ERROR_PROTOCOL_ERROR_BUSY: status = static_cast<int>(WOX_E_BUSY); break;
        default: break;
        }
    }
    g_clear_error(&error);
    return status;
}

void onControlLost(ArvDevice* device, gpointer self)
{
    takingOver(self);
    static_cast<AravisCamera*>(self)->aravisLostControl(device);
}

// Aravis's heartbeat gave up on a camera that still grants this computer control, and Aravis
// forgot that it holds control, without which it opens no stream. It asks for control again,
// which the camera grants its controller; exclusive access, which that request does not ask
// for, is asked for after it. On the gate's thread, behind a call on its way. Whether Aravis
// holds control again.
bool retakeAravisControl(ArvDevice* device, ControlGate& gate, uint32_t privilege, const std::string& model)
{
    struct Outcome {
        std::atomic<bool> taken{false};
        std::atomic<bool> exclusive{true};
    };
    auto outcome = std::make_shared<Outcome>();
    const bool carried = gate.carryOut(device, [device, privilege, outcome] {
        GError* error = nullptr;
        outcome->taken = arv_gv_device_take_control(ARV_GV_DEVICE(device), &error);
        g_clear_error(&error);
        if (outcome->taken && (privilege & kPrivilegeExclusive) != 0)
            outcome->exclusive = arv_device_write_register(device, kRegControlPrivilege, privilege, &error);
        g_clear_error(&error);
    });
    if (!carried || !outcome->taken) {
        sdkLog("Real camera %s still grants this computer control, but did not grant Aravis's request for it: "
               "asked again with the next heartbeat",
               model.c_str());
        return false;
    }
    sdkLog("Real camera %s still grants this computer control: the camera is kept%s", model.c_str(),
           outcome->exclusive ? "" : " (control access instead of exclusive access: the camera refused it again)");
    return true;
}

std::string modelOf(const CameraDeviceInfo& info)
{
    return info.nTLayerType == WOX_GIGE_DEVICE
               ? fieldText(info.SpecialInfo.stGigEInfo.chModelName, sizeof info.SpecialInfo.stGigEInfo.chModelName)
               : fieldText(info.SpecialInfo.stUsb3VInfo.chModelName, sizeof info.SpecialInfo.stUsb3VInfo.chModelName);
}

// A camera answered nonsense for its heartbeat time-out: said, with the time-out taken instead.
void logTimeoutTaken(const std::string& model, uint32_t answered, unsigned takenMs)
{
    if (answered != takenMs)
        sdkLog("Real camera %s answers %u ms for its heartbeat time-out, which no camera has: %u ms taken instead",
               model.c_str(), unsigned(answered), takenMs);
}

// The model, serial number and (GigE) address: tells apart cameras of one model in the log.
std::string cameraName(const CameraDeviceInfo& info)
{
    if (info.nTLayerType != WOX_GIGE_DEVICE)
    {
        const WOX_USB3_DEVICE_INFO& u = info.SpecialInfo.stUsb3VInfo;
        return modelOf(info) + " " + fieldText(u.chSerialNumber, sizeof u.chSerialNumber);
    }
    const WOX_GIGE_DEVICE_INFO& g = info.SpecialInfo.stGigEInfo;
    const uint32_t ip = g.nCurrentIp;
    char address[16];
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return modelOf(info) + " " + fieldText(g.chSerialNumber, sizeof g.chSerialNumber) + " at " + address;
}

}  // namespace

AravisCamera::AravisCamera(AravisSystem& system, const CameraDeviceInfo& info, const HostAdapter& adapter)
    : m_system(system), m_gige(true), m_info(info), m_adapter(adapter),
      m_gate(std::make_shared<ControlGate>(modelOf(info)))
{
}

AravisCamera::AravisCamera(AravisSystem& system, const CameraDeviceInfo& info, const std::string& usbId)
    : m_system(system), m_gige(false), m_info(info), m_usbId(usbId),
      m_gate(std::make_shared<ControlGate>(modelOf(info)))
{
}

AravisCamera::~AravisCamera()
{
    std::lock_guard<std::mutex> lock(m_lock);
    disconnectLocked(false);
}

void AravisCamera::seen(const CameraDeviceInfo& info, const HostAdapter* adapter)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_info = info;
    if (adapter)
        m_adapter = *adapter;
    // Back after a loss: closed, ready for a new open.
    if (m_lost && !connectedLocked())
        m_lost = false;
}

uint32_t AravisCamera::currentIp() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_info.SpecialInfo.stGigEInfo.nCurrentIp;
}

std::string AravisCamera::adapterName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_adapter.name;
}

uint32_t AravisCamera::adapterIp() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_adapter.ip;
}

int AravisCamera::notSupportedLocked(const char* what) const
{
    sdkLog("Real camera %s: %s is not supported through Aravis (status 0x%08x)", modelOf(m_info).c_str(), what,
           unsigned(WOX_E_SUPPORT));
    return static_cast<int>(WOX_E_SUPPORT);
}

int AravisCamera::notSupported(const char* what) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return notSupportedLocked(what);
}

// ------------------------------------------------------------------ identity and access

CameraDeviceInfo AravisCamera::deviceInfo() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_info;
}

bool AravisCamera::isLost() const
{
    return m_lost.load();
}

bool AravisCamera::reachableLocked() const
{
    if (!m_gige)
        return true;
    const WOX_GIGE_DEVICE_INFO& g = m_info.SpecialInfo.stGigEInfo;
    // Both ways: the camera inside the adapter's subnet, and the adapter inside the subnet
    // the camera believes it is in (else its answers go to its gateway).
    return (g.nCurrentIp & m_adapter.mask) == (m_adapter.ip & m_adapter.mask) &&
           (g.nCurrentIp & g.nCurrentSubNetMask) == (m_adapter.ip & g.nCurrentSubNetMask);
}

int AravisCamera::admissionLocked(unsigned accessMode) const
{
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (!reachableLocked())
        return static_cast<int>(WOX_E_NETER);
    const bool monitor = accessMode == WOX_ACCESS_MONITOR;
    if (monitor && !m_gige)
        return static_cast<int>(WOX_E_SUPPORT);  // USB3 has no monitor access
    if (m_exclusive)
        return static_cast<int>(WOX_E_ACCESS_DENIED);
    if (!monitor) {
        if (m_controller != nullptr)
            return static_cast<int>(WOX_E_ACCESS_DENIED);
        const bool exclusive = accessMode == WOX_ACCESS_EXCLUSIVE || accessMode == WOX_ACCESS_EXCLUSIVE_WITH_SWITCH;
        if (exclusive && !m_owners.empty())
            return static_cast<int>(WOX_E_ACCESS_DENIED);
    }
    return WOX_OK;
}

bool AravisCamera::accessible(unsigned accessMode)
{
    uint32_t ip = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (admissionLocked(accessMode) != WOX_OK)
            return false;
        if (!m_gige || m_controlling)
            return true;  // USB3: nothing to ask without opening; ours: admitted above
        ip = m_info.SpecialInfo.stGigEInfo.nCurrentIp;
    }
    // Another host may hold the camera: its control privilege register tells, and needs no privilege to read.
    uint32_t privilege = 0;
    uint16_t status = 0;
    if (!probeRegister(ip, kRegControlPrivilege, 300, privilege, status))
        return false;
    if (status == kStatusAccessDenied)
        return false;  // held exclusively
    return accessMode == WOX_ACCESS_MONITOR || (status == kStatusSuccess && privilege == 0);
}

int AravisCamera::connectLocked(bool control, bool exclusive)
{
    ArvDevice* device = nullptr;
    bool controlling = false;
    // The camera's description is refused for `why`: said once, the device (if any) let go.
    const auto refused = [&](const std::string& why) {
        sdkLog("Real camera %s cannot be opened: its GenICam description is refused: %s (status 0x%08x)",
               modelOf(m_info).c_str(), why.c_str(), unsigned(WOX_E_GC_GENERIC));
        if (device != nullptr)
            g_object_unref(device);
        return static_cast<int>(WOX_E_GC_GENERIC);
    };
    std::unique_ptr<genicam::GenicamNodeMap> nodeMap;
    std::unique_ptr<MonitorRegisters> monitorRegisters;
    std::string refusal;
    if (m_gige && !control) {
        // A monitor: no Aravis device, which would ask the camera for control.
        const uint32_t ip = m_info.SpecialInfo.stGigEInfo.nCurrentIp;
        monitorRegisters = std::make_unique<MonitorRegisters>(ip, m_gate);
        if (!monitorRegisters->valid()) {
            sdkLog("Real camera %s cannot be opened as a monitor: no socket for its reads: %s (status 0x%08x)",
                   modelOf(m_info).c_str(), std::strerror(errno), unsigned(WOX_E_RESOURCE));
            return static_cast<int>(WOX_E_RESOURCE);
        }
        std::string text;
        const int read = monitorRegisters->readDescription(text, refusal);
        if (read == static_cast<int>(WOX_E_GC_GENERIC))
            return refused(refusal);
        if (read != WOX_OK) {
            sdkLog("Real camera %s cannot be opened as a monitor: %s (status 0x%08x)", modelOf(m_info).c_str(),
                   refusal.c_str(), unsigned(read));
            return read;
        }
        nodeMap = genicam::GenicamNodeMap::load(text, monitorRegisters.get(), &refusal);
        if (!nodeMap)
            return refused(refusal);
    } else if (m_gige) {
        const uint32_t ip = m_info.SpecialInfo.stGigEInfo.nCurrentIp;
        ZippedDescription zipped;
        const std::string archiveFault = zippedDescriptionFault(ip, zipped);
        if (!archiveFault.empty())
            return refused(archiveFault);
        int status = WOX_OK;
        bool requestAnswered = false;
        device = openGige(m_adapter.ip, ip, status, requestAnswered);
        // Aravis found no description in what it unpacked: the archive says why.
        if (device == nullptr && zipped.zipped)
            return refused(unpackedDescriptionFault(ip, nullptr, zipped));
        const std::string textFault =
            device == nullptr && status == static_cast<int>(WOX_E_GC_GENERIC) ? unreadTextFault(ip) : std::string();
        if (!textFault.empty())
            return refused(textFault);
        if (device == nullptr)
            return status;
        const std::string unpackedFault = zipped.zipped ? unpackedDescriptionFault(ip, device, zipped) : std::string();
        if (!unpackedFault.empty())
            return refused(unpackedFault);
        controlling = arv_gv_device_is_controller(ARV_GV_DEVICE(device)) ||
                      controlGrantedUnheard(device, modelOf(m_info), requestAnswered);
        if (!controlling) {
            g_object_unref(device);
            return static_cast<int>(WOX_E_ACCESS_DENIED);  // another host controls it
        }
    } else {
        const WOX_USB3_DEVICE_INFO& usb = m_info.SpecialInfo.stUsb3VInfo;
        std::vector<ArchiveFile> files;
        bool read = false;
        Usb3Memory::Refusal unread = Usb3Memory::Refusal::NotFound;
        const std::string archiveFault =
            usb3DescriptionFault(std::string(usb.chSerialNumber, strnlen(usb.chSerialNumber, sizeof usb.chSerialNumber)),
                                 files, read, unread);
        if (!archiveFault.empty())
            return refused(archiveFault);
        // A camera another program has claimed, or whose interfaces this user may not claim,
        // is refused here: Aravis's own attempt would fail the same way, and its failed device
        // joins a thread it never started on the way out (GLib's critical warnings).
        if (!read && unread != Usb3Memory::Refusal::NotFound) {
            const bool inUse = unread == Usb3Memory::Refusal::InUse;
            sdkLog("Real camera %s cannot be opened: %s", modelOf(m_info).c_str(),
                   inUse ? "another program has it open" : "no permission on its USB device");
            return static_cast<int>(WOX_E_ACCESS_DENIED);
        }
        std::string why;
        device = m_system.openUsb(m_usbId, why);
        if (device == nullptr) {
            sdkLog("Real camera %s cannot be opened: %s (in use, or no permission on its USB device)",
                   modelOf(m_info).c_str(), why.c_str());
            return static_cast<int>(WOX_E_ACCESS_DENIED);
        }
        size_t size = 0;
        const char* text = arv_device_get_genicam_xml(device, &size);
        if (!files.empty() && (text == nullptr || !isUnpackedFile(reinterpret_cast<const uint8_t*>(text), size, files)))
            return refused(kNoFileOfTheArchive);
        controlling = true;
    }
    if (device != nullptr) {
        nodeMap = genicam::GenicamNodeMap::attach(device, &refusal);
        if (!nodeMap)
            return refused(refusal);
    }
    // A controller of a camera its monitors have open: its device and node map take over from
    // the monitors' reads; their streams go on.
    m_nodeMap = std::move(nodeMap);
    m_monitorRegisters = std::move(monitorRegisters);
    // Said once per open, with the first few: the rest of the camera works.
    const auto firstFew = [](const std::map<std::string, std::string>& features, const char* before,
                             const char* after) {
        std::string named;
        int shown = 0;
        for (const auto& entry : features) {
            if (shown++ == 8) {
                named += ", ...";
                break;
            }
            named += (named.empty() ? "" : ", ") + entry.first + " (" + before + entry.second + after + ")";
        }
        return named;
    };
    if (!m_nodeMap->textNote().empty())
        sdkLog("Real camera %s: its GenICam description is %s", modelOf(m_info).c_str(), m_nodeMap->textNote().c_str());
    m_nodeMap->setEvaluationLog([model = modelOf(m_info)](const std::string& why) {
        sdkLog("Real camera %s: %s", model.c_str(), why.c_str());
    });
    if (!m_nodeMap->lackingNodes().empty())
        sdkLog("Real camera %s: %zu features of its GenICam description read nodes the description lacks "
               "and are not available: %s",
               modelOf(m_info).c_str(), m_nodeMap->lackingNodes().size(),
               firstFew(m_nodeMap->lackingNodes(), "reads \"", "\"").c_str());
    if (!m_nodeMap->faultyNodes().empty())
        sdkLog("Real camera %s: %zu features of its GenICam description cannot be evaluated and are not "
               "available: %s",
               modelOf(m_info).c_str(), m_nodeMap->faultyNodes().size(),
               firstFew(m_nodeMap->faultyNodes(), "", "").c_str());
    m_device = device;
    m_controlling = controlling;
    m_testedPacketSize = 0;
    ++m_session;
    m_gate->reset(m_session);
    m_quietSince = 0;
    if (device != nullptr)
        ControlGate::attach(device, m_gate);
    m_controlLost = false;
    if (device != nullptr) {
        // Aravis's heartbeat thread reports the loss through GLib's signal lock.
        handingOver(this);
        m_controlLostHandler = g_signal_connect(device, "control-lost", G_CALLBACK(onControlLost), this);
    }
    if (control && exclusive)
        takeControlLocked(true);

    unsigned heartbeatMs = kDefaultHeartbeatMs;
    uint32_t ip = 0;
    if (m_gige) {
        ip = m_info.SpecialInfo.stGigEInfo.nCurrentIp;
        uint32_t answered = 0;
        if (readRegisterLocked(kRegHeartbeatTimeout, answered) == WOX_OK) {
            heartbeatMs = Heartbeat::timeoutTaken(answered);
            logTimeoutTaken(modelOf(m_info), answered, heartbeatMs);
        }
    }
    m_heartbeatMs = heartbeatMs;
    // Our own heartbeat, in step with the camera's time-out, whatever Aravis's does; it and
    // the liveness monitor follow a later write of the time-out.
    if (m_gige && m_controlling && m_device != nullptr)
        m_heartbeat = std::make_shared<Heartbeat>(
            m_device, m_gate, std::chrono::milliseconds(heartbeatMs), [this] { signalControlLost(); },
            [this, session = m_session, model = modelOf(m_info)](uint32_t answered, unsigned takenMs) {
                // On the writing thread, which may hold m_lock.
                m_heartbeatMs = takenMs;
                logTimeoutTaken(model, answered, takenMs);
                m_system.followSilence(this, session, silenceFor(takenMs));
                sdkLog("Real camera %s now gives control up after %u ms without a heartbeat: judged lost after "
                       "%u ms of silence",
                       model.c_str(), takenMs, silenceFor(takenMs));
            },
            // On the heartbeat's thread or a caller's, which may hold m_lock; the heartbeat
            // holds the device meanwhile.
            [device = m_device, gate = m_gate, model = modelOf(m_info)](uint32_t privilege) {
                return retakeAravisControl(device, *gate, privilege, model);
            });
    // Lost once the camera has been silent for two thirds of its heartbeat time: the loss
    // is reported before the camera itself gives our control up.
    // A USB3 camera has no heartbeat: it is judged as a GigE camera of the default one, through
    // its own device.
    m_system.watch(shared_from_this(), m_session, ip, silenceFor(heartbeatMs), m_gige ? nullptr : device,
                   m_gige ? m_adapter : HostAdapter());
    return WOX_OK;
}

void AravisCamera::aravisLostControl(ArvDevice* device)
{
    // On an Aravis thread: only flags, which the liveness monitor and our heartbeat turn into
    // a verdict.
    if (ARV_IS_GV_DEVICE(device) && Heartbeat::recheck(device)) {
        sdkLog("Real camera %s: Aravis's heartbeat had no answer for five seconds and takes control for lost; the "
               "camera is asked",
               m_gate->camera().c_str());
        return;
    }
    signalControlLost();
}

bool AravisCamera::connectedLocked() const
{
    return m_device != nullptr || m_nodeMap != nullptr || m_monitorRegisters != nullptr;
}

void AravisCamera::handOverToMonitorsLocked()
{
    if (m_device == nullptr || !m_gige)
        return;
    // The monitors read on as monitors do, over reads of their own; the controller's device,
    // which no longer holds the camera, goes with its node map. Their multicast streams are
    // no business of the device's, and go on as the camera streams.
    const uint32_t ip = m_info.SpecialInfo.stGigEInfo.nCurrentIp;
    auto registers = std::make_unique<MonitorRegisters>(ip, m_gate);
    std::string refusal = "no socket for its reads";
    std::unique_ptr<genicam::GenicamNodeMap> nodeMap;
    if (registers->valid() && m_nodeMap)
        nodeMap = genicam::GenicamNodeMap::load(m_nodeMap->text(), registers.get(), &refusal);
    releaseControlLocked();
    letDeviceGoLocked(false, std::shared_ptr<StreamRun>(std::move(m_stream)));
    m_controlLost = false;
    m_monitorRegisters = std::move(registers);
    m_nodeMap = std::move(nodeMap);
    if (m_nodeMap) {
        m_nodeMap->setEvaluationLog([model = modelOf(m_info)](const std::string& why) {
            sdkLog("Real camera %s: %s", model.c_str(), why.c_str());
        });
    } else {
        // The streams go on; the features are out of reach until the monitors open again.
        sdkLog("Real camera %s: its monitors read no features once its controller closed: %s",
               modelOf(m_info).c_str(), refusal.c_str());
    }
    // A session of the monitors' own, watched as one that opened as monitors.
    ++m_session;
    m_gate->followSession(m_session);
    m_system.watch(shared_from_this(), m_session, ip,
                   silenceFor(m_heartbeatMs > 0 ? m_heartbeatMs.load() : kDefaultHeartbeatMs), nullptr, m_adapter);
}

int AravisCamera::readRegisterLocked(uint32_t address, uint32_t& value)
{
    if (m_device == nullptr)
        return m_monitorRegisters && m_monitorRegisters->readRegister(address, value)
                   ? static_cast<int>(WOX_OK)
                   : static_cast<int>(WOX_E_GC_TIMEOUT);
    GError* error = nullptr;
    guint32 read = 0;
    if (!arv_device_read_register(m_device, address, &read, &error))
        return portStatus(error);
    value = read;
    return WOX_OK;
}

int AravisCamera::takeControlLocked(bool exclusive)
{
    if (m_gige) {
        GError* error = nullptr;
        if (!m_controlling && !arv_gv_device_take_control(ARV_GV_DEVICE(m_device), &error)) {
            g_clear_error(&error);
            return static_cast<int>(WOX_E_ACCESS_DENIED);
        }
        m_controlling = true;
        if (exclusive && !arv_device_write_register(m_device, kRegControlPrivilege, kPrivilegeExclusive, &error)) {
            // The camera keeps us as its controller; other hosts may still read it.
            sdkLog("Real camera %s refused exclusive access; control access is held instead: %s",
                   modelOf(m_info).c_str(), error && error->message ? error->message : "");
            g_clear_error(&error);
        }
    }
    m_controlling = true;
    return WOX_OK;
}

void AravisCamera::stopHeartbeatLocked()
{
    if (m_heartbeat)
        m_heartbeat->stop();
}

void AravisCamera::closeGateIfAdapterGoneLocked()
{
    if (!m_gige || m_device == nullptr || m_gate->closed() || adapterPresent(m_adapter))
        return;
    sdkLog("Real camera %s: the adapter %s it was reached through is gone", modelOf(m_info).c_str(),
           m_adapter.name.c_str());
    // Our heartbeat may be on its way: it waits no longer.
    m_gate->abandon(m_session);
}

void AravisCamera::releaseControlLocked()
{
    // Our heartbeat ends before the release: once released, its answer would read as a loss.
    stopHeartbeatLocked();
    closeGateIfAdapterGoneLocked();
    // Aravis's release bypasses the gate and waits out all its tries for a camera that does
    // not answer: a silent camera's goes with its device, let go away from the caller.
    if (!m_gige || !m_controlling || m_device == nullptr || m_gate->closed())
        return;
    GError* error = nullptr;
    arv_gv_device_leave_control(ARV_GV_DEVICE(m_device), &error);
    g_clear_error(&error);
    m_controlling = false;
}

void AravisCamera::disconnectLocked(bool cameraGone)
{
    // No frame reaches a handle after this; the stream is released with the device.
    std::shared_ptr<StreamRun> stream(std::move(m_stream));
    if (stream)
        stream->stop();
    // The multicast streams end with the session: a lost camera's monitors get no more frames.
    for (auto& entry : m_multicast)
        entry.second->stop();
    m_multicast.clear();
    if (m_device == nullptr) {
        // A monitors' session: reads of our own alone.
        m_system.unwatch(this);
        m_nodeMap.reset();
        m_monitorRegisters.reset();
        return;
    }
    letDeviceGoLocked(cameraGone, std::move(stream));
}

void AravisCamera::letDeviceGoLocked(bool cameraGone, std::shared_ptr<StreamRun> stream)
{
    const bool controlled = m_gige && m_controlling;
    m_system.unwatch(this);
    // Ended with the device: a heartbeat on its way to a silent camera waits as long as
    // Aravis does, and is waited for where the device is let go.
    stopHeartbeatLocked();
    std::shared_ptr<Heartbeat> beating(std::move(m_heartbeat));
    if (m_controlLostHandler != 0)
        g_signal_handler_disconnect(m_device, m_controlLostHandler);
    m_controlLostHandler = 0;
    std::shared_ptr<genicam::GenicamNodeMap> nodeMap(std::move(m_nodeMap));
    ArvDevice* device = m_device;
    m_device = nullptr;
    m_controlling = false;
    // The release asks the camera to free its control privilege: that goes to the camera even
    // when our calls no longer do, so that the camera is free for the next session.
    ControlGate::detach(device);
    // A device whose camera is gone or silent waits for the camera's answers before it lets go.
    if (cameraGone || m_gate->closed()) {
        const auto heartbeat = std::chrono::milliseconds(m_gige ? m_heartbeatMs.load() : 0u);
        {
            std::lock_guard<std::mutex> releases(m_releases->lock);
            ++m_releases->pending;
            m_releases->heldUntil = std::max(m_releases->heldUntil, std::chrono::steady_clock::now() + heartbeat);
        }
        // The device is let go when its last reference goes, which need not be ours: noted from
        // the end of its finalisation (the data it carries goes last, after its release was sent),
        // on whichever thread that is.
        struct LetGo {
            std::shared_ptr<Releases> releases;
            std::chrono::milliseconds heartbeat;
            std::string model;
        };
        // The last reference may go on any thread (a control channel's, Aravis's), after GLib's
        // own reference counting, which ThreadSanitizer does not follow.
        auto* letGoNote = new LetGo{m_releases, heartbeat, modelOf(m_info)};
        handingOver(letGoNote);
        g_object_set_data_full(G_OBJECT(device), "dorv-let-go", letGoNote,
                               [](gpointer data) {
                                   takingOver(data);
                                   std::unique_ptr<LetGo> letGo(static_cast<LetGo*>(data));
                                   sdkLog("Real camera %s: the device of its earlier session is let go",
                                          letGo->model.c_str());
                                   std::lock_guard<std::mutex> lock(letGo->releases->lock);
                                   --letGo->releases->pending;
                                   // Its release may not have reached the camera: its privilege
                                   // runs out by itself.
                                   letGo->releases->heldUntil =
                                       std::max(letGo->releases->heldUntil,
                                                std::chrono::steady_clock::now() + letGo->heartbeat);
                                   letGo->releases->done.notify_all();
                               });
        // Handed over, not shared: a reference left here would be the last one if the release
        // ran first, and the device would then wait for its silent camera on this thread, with
        // the camera's lock held (a verdict's loss report and every call held up for seconds).
        m_system.retire([stream = std::move(stream), nodeMap = std::move(nodeMap), beating = std::move(beating),
                         device]() mutable {
            stream.reset();
            nodeMap.reset();
            beating.reset();
            g_object_unref(device);
        });
        return;
    }
    stream.reset();
    nodeMap.reset();
    beating.reset();
    // Aravis gives the camera's control privilege back as the device goes, and says nothing
    // of how that went.
    const auto releasing = std::chrono::steady_clock::now();
    g_object_unref(device);
    if (controlled && std::chrono::steady_clock::now() - releasing >= kAravisUnansweredRequest)
        confirmReleaseLocked();
}

void AravisCamera::confirmReleaseLocked()
{
    // No answer to the release arrived. Its acknowledgements may have been lost while the
    // camera let us go; the privilege register, read back 0, proves it did (no one holds the
    // camera). Else it may keep this session's privilege until its heartbeat time is over,
    // and refuse a new open meanwhile: the next open asks again until then.
    const uint32_t ip = m_info.SpecialInfo.stGigEInfo.nCurrentIp;
    uint32_t privilege = 0;
    uint16_t status = 0;
    if (probeRegister(ip, kRegControlPrivilege, kReleaseReadMs, privilege, status) && status == kStatusSuccess &&
        privilege == 0) {
        sdkLog("Real camera %s: no answer to the release of its control arrived; read back, the camera holds no "
               "control",
               modelOf(m_info).c_str());
        return;
    }
    const auto heartbeat = std::chrono::milliseconds(m_heartbeatMs.load());
    {
        std::lock_guard<std::mutex> releases(m_releases->lock);
        m_releases->heldUntil = std::max(m_releases->heldUntil, std::chrono::steady_clock::now() + heartbeat);
    }
    sdkLog("Real camera %s: no answer to the release of its control arrived; it may keep control for this "
           "computer for up to %lld ms",
           modelOf(m_info).c_str(), static_cast<long long>(heartbeat.count()));
}

std::chrono::steady_clock::time_point AravisCamera::waitForReleases()
{
    bool stillPending = false;
    std::chrono::steady_clock::time_point heldUntil;
    {
        std::unique_lock<std::mutex> lock(m_releases->lock);
        stillPending = m_releases->pending > 0 &&
                       !m_releases->done.wait_for(lock, kReleaseWait, [&] { return m_releases->pending == 0; });
        heldUntil = m_releases->heldUntil;
    }
    // The camera's lock comes before the releases' lock (a loss takes both): not inside it.
    if (stillPending)
        sdkLog("Real camera %s: the device of its earlier session is still being let go; opened regardless",
               modelOf(deviceInfo()).c_str());
    return heldUntil;
}

int AravisCamera::open(Receiver* owner, unsigned accessMode, bool)
{
    // A camera back after a loss may still hold the lost session's control privilege, whose
    // release never reached it: it refuses control until that session's heartbeat time is
    // over, and the open tries again until then. Another host's control is refused at once.
    const auto heldUntil = waitForReleases() + kHeartbeatSlack;
    bool said = false;
    for (;;) {
        bool cameraRefused = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // A try that began once the privilege had run out is the last: the camera's
            // refusal then is its own, or another host's.
            const auto began = std::chrono::steady_clock::now();
            const int status = openLocked(owner, accessMode, cameraRefused);
            const auto now = std::chrono::steady_clock::now();
            if (!cameraRefused || began >= heldUntil)
                return status;
            if (!said) {
                sdkLog("Real camera %s refuses control, held by its lost session until its heartbeat time is "
                       "over: tried again for up to %lld ms",
                       modelOf(m_info).c_str(),
                       static_cast<long long>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::max(heldUntil - now, std::chrono::steady_clock::duration::zero()))
                               .count()));
                said = true;
            }
        }
        std::this_thread::sleep_for(kControlRetry);
    }
}

int AravisCamera::openLocked(Receiver* owner, unsigned accessMode, bool& cameraRefused)
{
    const int admitted = admissionLocked(accessMode);
    if (admitted != WOX_OK)
        return admitted;
    const bool monitor = accessMode == WOX_ACCESS_MONITOR;
    const bool exclusive = accessMode == WOX_ACCESS_EXCLUSIVE || accessMode == WOX_ACCESS_EXCLUSIVE_WITH_SWITCH;
    int status = WOX_OK;
    if (!connectedLocked() || (!monitor && m_device == nullptr))
        status = connectLocked(!monitor, exclusive);
    else if (!monitor)
        status = takeControlLocked(exclusive);
    cameraRefused = m_gige && !monitor && status == static_cast<int>(WOX_E_ACCESS_DENIED);
    if (status != WOX_OK)
        return status;
    Owner& o = m_owners[owner];
    o = Owner();
    o.access = accessMode;
    if (!monitor) {
        m_controller = owner;
        m_exclusive = exclusive;
    }
    return WOX_OK;
}

void AravisCamera::close(Receiver* owner)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_staleOwners.erase(owner) > 0)
        return;
    auto it = m_owners.find(owner);
    if (it == m_owners.end())
        return;
    Owner o = it->second;
    m_owners.erase(it);
    if (owner == m_controller) {
        stopAcquisitionLocked(o);
        m_controller = nullptr;
        m_exclusive = false;
        m_transmission = WOX_TRANSTYPE_UNICAST;
        // Monitors of a GigE camera stay: they go on with reads of their own.
        if (!m_owners.empty())
            handOverToMonitorsLocked();
    } else {
        stopMulticastLocked(o, owner);
    }
    if (m_owners.empty())
        disconnectLocked(false);
}

void AravisCamera::lose(uint64_t session, const std::string& why)
{
    std::vector<Receiver*> owners;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (session != m_session || !connectedLocked() || m_lost)
            return;
        m_lost = true;
        sdkLog("Real camera %s stopped answering: lost (%s)", modelOf(m_info).c_str(), why.c_str());
        for (auto& entry : m_owners) {
            owners.push_back(entry.first);
            m_staleOwners.insert(entry.first);
        }
        m_owners.clear();
        m_controller = nullptr;
        m_exclusive = false;
        m_transmission = WOX_TRANSTYPE_UNICAST;
        m_sendingMulticast = false;
        // Frames stop at once; stream and device are released away from here, as they wait
        // for answers that will not come.
        disconnectLocked(true);
        for (Receiver* r : owners)
            r->deviceLost();
    }
    // The exception callbacks follow on the callback thread.
    std::shared_ptr<AravisCamera> self = shared_from_this();
    m_system.postCallback([self, owners] {
        std::lock_guard<std::recursive_mutex> cbLock(self->m_callbackLock);
        for (Receiver* r : owners) {
            auto it = self->m_callbacks.find(r);
            if (it != self->m_callbacks.end() && it->second.exception)
                it->second.exception(WOX_EXCEPTION_DEV_DISCONNECT, it->second.exceptionUser);
        }
    });
}

// ------------------------------------------------------------------ the control channel

AravisCamera::ChannelUse::ChannelUse(AravisCamera& camera)
    : m_camera(camera), m_counts(!camera.m_gate->closed()), m_closings(camera.m_gate->closings())
{
    if (m_counts)
        ++m_camera.m_channelUsers;
}

AravisCamera::ChannelUse::~ChannelUse()
{
    if (!m_counts)
        return;
    // The time first: a check that sees the channel free also sees when the camera last
    // answered on it. A use that timed out heard nothing from the camera: its silence goes on
    // from before the use.
    if (m_camera.m_gate->closings() == m_closings)
        m_camera.m_channelAnsweredAt = std::chrono::steady_clock::now().time_since_epoch().count();
    --m_camera.m_channelUsers;
}

bool AravisCamera::channelBusy(std::chrono::steady_clock::time_point& answeredAt) const
{
    const bool busy = m_channelUsers.load() > 0;
    answeredAt = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_channelAnsweredAt.load()));
    return busy;
}

// ------------------------------------------------------------------ features

template <typename Op>
int AravisCamera::controlCall(Op op)
{
    if (m_gate->closed() && !m_gate->waitForCheck())
        return static_cast<int>(WOX_E_GC_TIMEOUT);
    const auto quietSince = m_quietSince.load();
    if (quietSince != 0 && quietSince > m_channelAnsweredAt.load()) {
        m_gate->close();
        return static_cast<int>(WOX_E_GC_TIMEOUT);
    }
    // The GenICam engine reports some failed reads as its own errors: a time-out of any
    // access on the way is the call's status.
    m_callClosings = m_gate->closings();
    int status = WOX_OK;
    {
        ChannelUse channel(*this);
        status = op();
    }
    return m_gate->closings() != m_callClosings ? static_cast<int>(WOX_E_GC_TIMEOUT) : status;
}

bool AravisCamera::writeOursLocked(const char* feature, const std::function<bool()>& write)
{
    ControlGate::Writes writes;
    const uint64_t closings = m_gate->closings();
    if (write())
        return true;
    if (m_gate->closings() == closings || m_device == nullptr || !m_nodeMap ||
        confirmWriteLocked(valueOf(feature), writes) != WOX_OK)
        return false;
    m_callClosings = m_gate->closings();
    return true;
}

bool AravisCamera::lockTransportLocked(bool locked)
{
    // A camera that refuses it streams all the same.
    const uint64_t closings = m_gate->closings();
    return !m_nodeMap->hasNode("TLParamsLocked") ||
           writeOursLocked("TLParamsLocked", [&] { return m_nodeMap->writeInt("TLParamsLocked", locked ? 1 : 0); }) ||
           m_gate->closings() == closings;
}

AravisCamera::Written AravisCamera::valueOf(const char* feature)
{
    const std::string name(feature);
    return Written{name, [name](genicam::GenicamNodeMap& map) { return map.writeReadsBack(name.c_str()); }};
}

template <typename Op>
int AravisCamera::featureOp(Op op, const Written& written)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (!m_nodeMap)
        return static_cast<int>(WOX_E_CALLORDER);
    ControlGate::Writes writes;
    const int status = controlCall([&] { return op(*m_nodeMap); });
    // On a lossy link every acknowledgement of a write may be lost while the write itself
    // reached the camera, which then runs with the new value: the client must not be told
    // it failed.
    if (written.readsBack && status == static_cast<int>(WOX_E_GC_TIMEOUT) && m_device != nullptr)
        return confirmWriteLocked(written, writes);
    return status;
}

// A write may change the payload (Width, PixelFormat, chunks, a user set): a running stream
// follows it at once, as Aravis drops a frame larger than its buffer without a word.
template <typename Op>
int AravisCamera::featureWrite(Op op, const Written& written)
{
    const int status = featureOp(op, written);
    if (status == WOX_OK)
        followPayload();
    return status;
}

int AravisCamera::confirmWriteLocked(const Written& written, const ControlGate::Writes& writes)
{
    const int timedOut = static_cast<int>(WOX_E_GC_TIMEOUT);
    // The write that timed out is the last that went out, every one before it acknowledged:
    // the rest of the feature's write is done.
    const std::vector<ControlGate::Writes::Write>& list = writes.list();
    if (list.empty() || !list.back().unanswered)
        return timedOut;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        if (!list[i].acknowledged)
            return timedOut;
    }
    const ControlGate::Writes::Write& write = list.back();
    if (!written.readsBack(*m_nodeMap))
        return timedOut;
    // The liveness monitor heard the camera meanwhile and finds it serving calls again.
    if (!m_gate->waitForCheck())
        return timedOut;
    std::vector<uint8_t> held(write.bytes.size());
    const uint64_t closings = m_gate->closings();
    bool read = false;
    {
        ChannelUse channel(*this);
        GError* error = nullptr;
        if (write.isRegister) {
            guint32 value = 0;
            read = arv_device_read_register(m_device, write.address, &value, &error);
            std::memcpy(held.data(), &value, sizeof value);
        } else {
            read = arv_device_read_memory(m_device, write.address, static_cast<guint32>(held.size()), held.data(),
                                          &error);
        }
        g_clear_error(&error);
    }
    if (!read || m_gate->closings() != closings || held != write.bytes)
        return timedOut;
    sdkLog("Real camera %s: no acknowledgement of the write of %s arrived; read back, the camera holds what was "
           "written",
           modelOf(m_info).c_str(), written.what.c_str());
    return WOX_OK;
}

int AravisCamera::genicamXml(std::string& xml, bool& reportLength)
{
    reportLength = true;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (!connectedLocked())
        return static_cast<int>(WOX_E_CALLORDER);
    // Aravis has already unpacked a zipped description; the node map holds it as UTF-8.
    if (!m_nodeMap || m_nodeMap->text().empty())
        return static_cast<int>(WOX_E_GC_GENERIC);
    xml = m_nodeMap->text();
    return WOX_OK;
}

int AravisCamera::accessMode(const char* name, bool writableHandle, WOX_XML_AccessMode& mode)
{
    return featureOp([&](genicam::GenicamNodeMap& map) { return map.accessMode(name, writableHandle, mode); });
}

int AravisCamera::getInt(const char* name, IntFeature& out)
{
    return featureOp([&](genicam::GenicamNodeMap& map) { return map.getInt(name, out); });
}

int AravisCamera::setInt(const char* name, int64_t value)
{
    return featureWrite([&](genicam::GenicamNodeMap& map) { return map.setInt(name, value); }, valueOf(name));
}

int AravisCamera::getFloat(const char* name, FloatFeature& out)
{
    return featureOp([&](genicam::GenicamNodeMap& map) { return map.getFloat(name, out); });
}

int AravisCamera::setFloat(const char* name, double value)
{
    return featureWrite([&](genicam::GenicamNodeMap& map) { return map.setFloat(name, value); }, valueOf(name));
}

int AravisCamera::getEnum(const char* name, EnumFeature& out)
{
    return featureOp([&](genicam::GenicamNodeMap& map) { return map.getEnum(name, out); });
}

int AravisCamera::setEnum(const char* name, int64_t value)
{
    return featureWrite([&](genicam::GenicamNodeMap& map) { return map.setEnum(name, value); }, valueOf(name));
}

int AravisCamera::setEnumByString(const char* name, const char* entry)
{
    return featureWrite([&](genicam::GenicamNodeMap& map) { return map.setEnumByString(name, entry); }, valueOf(name));
}

int AravisCamera::getBool(const char* name, bool& out)
{
    return featureOp([&](genicam::GenicamNodeMap& map) { return map.getBool(name, out); });
}

int AravisCamera::setBool(const char* name, bool value)
{
    return featureWrite([&](genicam::GenicamNodeMap& map) { return map.setBool(name, value); }, valueOf(name));
}

int AravisCamera::getString(const char* name, std::string& out, int64_t& maxLength)
{
    return featureOp([&](genicam::GenicamNodeMap& map) { return map.getString(name, out, maxLength); });
}

int AravisCamera::setString(const char* name, const char* value)
{
    return featureWrite([&](genicam::GenicamNodeMap& map) { return map.setString(name, value); }, valueOf(name));
}

int AravisCamera::execute(const char* name)
{
    return featureWrite([&](genicam::GenicamNodeMap& map) { return map.execute(name); });
}

int AravisCamera::readPort(uint64_t address, void* buffer, uint64_t length)
{
    return featureOp([&](genicam::GenicamNodeMap&) -> int {
        if (length > 0xFFFFFFFFu || address > 0xFFFFFFFFFFFFull - length)
            return static_cast<int>(WOX_E_INVALID_ADDRESS);
        if (length == 0)
            return WOX_OK;
        if (m_device == nullptr)
            return m_monitorRegisters && m_monitorRegisters->readRegisters(address, static_cast<uint32_t>(length), buffer)
                       ? static_cast<int>(WOX_OK)
                       : static_cast<int>(WOX_E_GC_TIMEOUT);
        GError* error = nullptr;
        if (!arv_device_read_memory(m_device, address, static_cast<guint32>(length), buffer, &error))
            return portStatus(error);
        return WOX_OK;
    });
}

int AravisCamera::writePort(uint64_t address, const void* buffer, uint64_t length)
{
    // Of an address the bootstrap layout gives, the control gate knows what a read-back
    // proves; of the manufacturer's own registers, what the camera's description says of them.
    char what[64];
    std::snprintf(what, sizeof what, "%llu bytes at 0x%llx", static_cast<unsigned long long>(length),
                  static_cast<unsigned long long>(address));
    const Written written{what, [address, length](genicam::GenicamNodeMap& map) {
                              return address >= kManufacturerRegisters && map.portWriteReadsBack(address, length);
                          }};
    return featureWrite([&](genicam::GenicamNodeMap&) -> int {
        if (length > 0xFFFFFFFFu || address > 0xFFFFFFFFFFFFull - length)
            return static_cast<int>(WOX_E_INVALID_ADDRESS);
        if (length == 0)
            return WOX_OK;
        if (m_device == nullptr)
            return static_cast<int>(WOX_E_ACCESS_DENIED);  // a monitor writes nothing
        // Aravis takes a writable buffer but only reads from it.
        std::vector<unsigned char> copy(static_cast<const unsigned char*>(buffer),
                                        static_cast<const unsigned char*>(buffer) + length);
        GError* error = nullptr;
        if (!arv_device_write_memory(m_device, address, static_cast<guint32>(length), copy.data(), &error))
            return portStatus(error);
        return WOX_OK;
    }, written);
}

int AravisCamera::featureSave(const std::string& path)
{
    std::string text;
    const int status = featureOp([&](genicam::GenicamNodeMap& map) {
        text = genicam::featureFileText(map, modelOf(m_info));
        return static_cast<int>(WOX_OK);
    });
    if (status != WOX_OK)
        return status;
    // Written aside and renamed over the target: a failed save keeps the earlier file.
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly))
        return static_cast<int>(WOX_E_PARAMETER);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
        return static_cast<int>(WOX_E_RESOURCE);
    return WOX_OK;
}

int AravisCamera::featureLoad(const std::string& path)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return static_cast<int>(WOX_E_PARAMETER);
    if (file.size() > 4 * 1024 * 1024)
        return static_cast<int>(WOX_E_PARAMETER);
    const QByteArray data = file.readAll();
    return featureWrite([&](genicam::GenicamNodeMap& map) {
        return genicam::applyFeatureText(map, data.toStdString(), modelOf(m_info));
    });
}

// ------------------------------------------------------------------ acquisition

int AravisCamera::startGrabbing(Receiver* who)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(WOX_E_CALLORDER);
    Owner& o = it->second;
    if (o.access == WOX_ACCESS_MONITOR) {
        if (!m_nodeMap)
            return static_cast<int>(WOX_E_GC_ACCESS);
        if (o.receiving)
            return WOX_OK;
        return controlCall([&] { return startMonitorLocked(o, who); });
    }
    if (who != m_controller || !m_nodeMap)
        return static_cast<int>(WOX_E_GC_ACCESS);
    return controlCall([&] { return startAcquisitionLocked(o, who); });
}

int AravisCamera::startAcquisitionLocked(Owner& o, Receiver* who)
{
    // A camera left streaming (by a session of ours that lost it, or by another program)
    // starts cleanly only from a stop; a camera that does not stream takes it as nothing.
    m_nodeMap->execute("AcquisitionStop");
    if (m_transmission == WOX_TRANSTYPE_MULTICAST_WITHOUT_RECV) {
        // The camera streams to the group; nothing of ours receives it.
        GError* error = nullptr;
        if (!arv_device_write_register(m_device, kRegStreamDestination, m_multicastGroup, &error) ||
            !arv_device_write_register(m_device, kRegStreamHostPort, m_multicastPort, &error))
            return portStatus(error);
        const int status = m_nodeMap->execute("AcquisitionStart");
        if (status != WOX_OK)
            return status;
        m_sendingMulticast = true;
        o.receiving = true;
        return WOX_OK;
    }
    int64_t payload = 0;
    if (!m_nodeMap->readInt("PayloadSize", payload) || payload <= 0) {
        sdkLog("Real camera %s reports no PayloadSize: no stream", modelOf(m_info).c_str());
        return static_cast<int>(WOX_E_GC_GENERIC);
    }
    StreamSettings settings;
    describeStreamLocked(o, payload, settings);
    int status = WOX_OK;
    if (m_transmission == WOX_TRANSTYPE_MULTICAST) {
        // The camera streams to the group, and this handle receives it there as every other
        // member does: Aravis's stream would set the channel to this host alone.
        GError* error = nullptr;
        // A camera with no packet size of its own gets the largest that reaches this host, as
        // Aravis gives a unicast stream's.
        if (settings.packetSize < kSmallestPacketSize) {
            const uint32_t size = m_testedPacketSize > 0 ? m_testedPacketSize : negotiatePacketSizeLocked();
            guint32 setting = 0;
            if (!arv_device_read_register(m_device, kRegStreamPacketSize, &setting, &error) ||
                !arv_device_write_register(m_device, kRegStreamPacketSize,
                                           (setting & ~(kFireTestPacket | kPacketSizeBits)) | size, &error))
                return portStatus(error);
            settings.packetSize = size;
        }
        if (!arv_device_write_register(m_device, kRegStreamDestination, m_multicastGroup, &error) ||
            !arv_device_write_register(m_device, kRegStreamHostPort, m_multicastPort, &error))
            return portStatus(error);
        MulticastSettings multicast;
        multicast.stream = settings;
        multicast.group = m_multicastGroup;
        multicast.port = m_multicastPort;
        multicast.adapterIp = m_adapter.ip;
        multicast.cameraIp = m_info.SpecialInfo.stGigEInfo.nCurrentIp;
        multicast.description = m_nodeMap->text();
        // Joined before the camera starts, so that its first frame is received whole.
        std::unique_ptr<MulticastStream> stream = MulticastStream::start(multicast, who, status);
        if (!stream)
            return status;
        status = lockTransportLocked(true) ? m_nodeMap->execute("AcquisitionStart")
                                           : static_cast<int>(WOX_E_GC_TIMEOUT);
        if (status != WOX_OK) {
            stream->stop();
            lockTransportLocked(false);
            return status;
        }
        m_multicast[who] = std::move(stream);
        m_sendingMulticast = true;
        o.receiving = true;
        o.stats = WOX_MATCH_INFO_NET_DETECT{};
        return WOX_OK;
    }
    m_stream = StreamRun::start(m_device, settings, who, status);
    if (!m_stream)
        return status;
    status = lockTransportLocked(true) ? m_nodeMap->execute("AcquisitionStart") : static_cast<int>(WOX_E_GC_TIMEOUT);
    if (status != WOX_OK) {
        m_stream->stop();
        m_stream.reset();
        lockTransportLocked(false);
        return status;
    }
    o.receiving = true;
    o.stats = WOX_MATCH_INFO_NET_DETECT{};
    return WOX_OK;
}

int AravisCamera::startMonitorLocked(Owner& o, Receiver* who)
{
    // The stream channel as the camera's controller (of this program or another) set it up;
    // a monitor only reads it.
    uint32_t destination = 0, hostPort = 0;
    if (const int status = readRegisterLocked(kRegStreamDestination, destination); status != WOX_OK)
        return status;
    if (const int status = readRegisterLocked(kRegStreamHostPort, hostPort); status != WOX_OK)
        return status;
    const uint16_t port = static_cast<uint16_t>(hostPort & kPacketSizeBits);
    if ((destination >> 28) != 0xE || port == 0) {
        sdkLog("Real camera %s: a monitor receives only a multicast stream, and the camera streams to no group "
               "(its stream channel sends to %u.%u.%u.%u port %u) (status 0x%08x)",
               modelOf(m_info).c_str(), destination >> 24, (destination >> 16) & 0xFF, (destination >> 8) & 0xFF,
               destination & 0xFF, unsigned(port), unsigned(WOX_E_GC_ACCESS));
        return static_cast<int>(WOX_E_GC_ACCESS);
    }
    if (o.multicastGroup != 0 && o.multicastGroup != destination) {
        sdkLog("Real camera %s streams to another multicast group than the monitor asked for (status 0x%08x)",
               modelOf(m_info).c_str(), unsigned(WOX_E_GC_ACCESS));
        return static_cast<int>(WOX_E_GC_ACCESS);
    }
    int64_t payload = 0;
    if (!m_nodeMap->readInt("PayloadSize", payload) || payload <= 0) {
        sdkLog("Real camera %s reports no PayloadSize: no stream", modelOf(m_info).c_str());
        return static_cast<int>(WOX_E_GC_GENERIC);
    }
    MulticastSettings multicast;
    describeStreamLocked(o, payload, multicast.stream);
    multicast.group = destination;
    multicast.port = port;
    multicast.adapterIp = m_adapter.ip;
    multicast.cameraIp = m_info.SpecialInfo.stGigEInfo.nCurrentIp;
    // The controller (of another host, maybe) may have the stream sent from another of the
    // camera's interfaces, whose address is then the stream's source.
    const uint32_t streamInterface = (hostPort >> kStreamInterfaceShift) & kStreamInterfaceBits;
    uint32_t interfaces = 0, sourceIp = 0;
    if (streamInterface != 0 && readRegisterLocked(kRegInterfaceCount, interfaces) == WOX_OK &&
        streamInterface < interfaces &&
        readRegisterLocked(currentIpRegister(streamInterface), sourceIp) == WOX_OK &&
        sourceIp != 0 && sourceIp != multicast.cameraIp) {
        multicast.streamSourceIp = sourceIp;
        sdkLog("Real camera %s sends its stream from its network interface %u, %u.%u.%u.%u",
               modelOf(m_info).c_str(), unsigned(streamInterface), sourceIp >> 24, (sourceIp >> 16) & 0xFF,
               (sourceIp >> 8) & 0xFF, sourceIp & 0xFF);
    }
    multicast.description = m_nodeMap->text();
    int status = WOX_OK;
    std::unique_ptr<MulticastStream> stream = MulticastStream::start(multicast, who, status);
    if (!stream)
        return status;
    m_multicast[who] = std::move(stream);
    o.receiving = true;
    o.stats = WOX_MATCH_INFO_NET_DETECT{};
    return WOX_OK;
}

void AravisCamera::stopMulticastLocked(Owner& o, Receiver* who)
{
    auto it = m_multicast.find(who);
    if (it == m_multicast.end())
        return;
    it->second->stop();
    o.stats = it->second->statistics();
    m_multicast.erase(it);
}

void AravisCamera::describeStreamLocked(const Owner& o, int64_t payload, StreamSettings& settings)
{
    settings.payload = static_cast<size_t>(payload);
    int64_t value = 0;
    if (m_nodeMap->readInt("Width", value))
        settings.geometry.width = static_cast<uint32_t>(value);
    if (m_nodeMap->readInt("Height", value))
        settings.geometry.height = static_cast<uint32_t>(value);
    if (m_nodeMap->readInt("PixelFormat", value))
        settings.geometry.pixelFormat = static_cast<uint32_t>(value);
    settings.buffers = o.buffers;
    if (!m_nodeMap->textNote().empty())
        settings.description = m_nodeMap->text();
    settings.throwAbnormal = o.throwAbnormal;
    settings.resend = o.resend;
    settings.resendPercent = o.resendPercent;
    settings.resendTimeoutMs = o.resendTimeoutMs;
    settings.camera = cameraName(m_info);
    // The rate the camera streams at sizes the buffers; the one it reaches where it tells.
    for (const char* name : {"ResultingFrameRate", "AcquisitionFrameRate", "AcquisitionFrameRateAbs"}) {
        double rate = 0;
        if (m_nodeMap->hasNode(name) && m_nodeMap->readFloat(name, rate) && rate > 0) {
            settings.frameRate = rate;
            break;
        }
    }
    if (m_gige && m_device == nullptr) {
        // A monitor: the bootstrap registers, as Aravis reads them.
        uint32_t value = 0, low = 0;
        if (readRegisterLocked(kRegGvcpCapability, value) == WOX_OK)
            settings.cameraResends = (value & kCapabilityPacketResend) != 0;
        if (readRegisterLocked(kRegTickFrequencyHigh, value) == WOX_OK &&
            readRegisterLocked(kRegTickFrequencyLow, low) == WOX_OK)
            settings.tickFrequency = uint64_t(value) << 32 | low;
        int64_t size = 0;
        if (m_nodeMap->hasNode("GevSCPSPacketSize") && m_nodeMap->readInt("GevSCPSPacketSize", size) && size > 0)
            settings.packetSize = static_cast<uint32_t>(size);
        else if (readRegisterLocked(kRegStreamPacketSize, value) == WOX_OK)
            settings.packetSize = value & kPacketSizeBits;
    } else if (m_gige) {
        // The GVCP capability register tells whether the camera resends packets.
        guint32 capability = 0;
        GError* error = nullptr;
        if (arv_device_read_register(m_device, kRegGvcpCapability, &capability, &error))
            settings.cameraResends = (capability & kCapabilityPacketResend) != 0;
        g_clear_error(&error);
        settings.tickFrequency = arv_gv_device_get_timestamp_tick_frequency(ARV_GV_DEVICE(m_device), &error);
        g_clear_error(&error);
        settings.packetSize = arv_gv_device_get_packet_size(ARV_GV_DEVICE(m_device), &error);
        g_clear_error(&error);
        // A description without the feature: the stream channel's own register tells it.
        guint32 setting = 0;
        if (settings.packetSize == 0 && arv_device_read_register(m_device, kRegStreamPacketSize, &setting, &error))
            settings.packetSize = setting & kPacketSizeBits;
        g_clear_error(&error);
    }
}

void AravisCamera::followPayload()
{
    std::lock_guard<std::mutex> lock(m_lock);
    int64_t payload = 0;
    if (!m_stream || !m_nodeMap || m_lost || !m_nodeMap->readInt("PayloadSize", payload) || payload <= 0)
        return;
    // Aravis ignores every packet past the end of its buffer, so a larger frame never comes
    // out. A USB3 Vision camera's transfers are set up for the payload as the stream starts
    // (its streaming interface's registers): a frame of another size, a smaller one too, leaves
    // Aravis's stream waiting for transfers that never come, and no frame comes out again.
    const size_t size = static_cast<size_t>(payload);
    if (m_gige ? size <= m_stream->payload() : size == m_stream->payload())
        return;
    auto it = m_owners.find(m_controller);
    if (it == m_owners.end())
        return;
    // The acquisition starts again with buffers for the new payload; its frame numbers and
    // counts go on from the earlier stream's.
    m_nodeMap->execute("AcquisitionStop");
    m_stream->stop();
    StreamSettings settings;
    describeStreamLocked(it->second, payload, settings);
    settings.before = m_stream->statistics();
    settings.numberBase = m_stream->framesSent();
    m_stream.reset();
    int status = WOX_OK;
    m_stream = StreamRun::start(m_device, settings, m_controller, status);
    if (m_stream)
        status = m_nodeMap->execute("AcquisitionStart");
    if (status != WOX_OK)
        sdkLog("Real camera %s: the stream does not start again for the new payload (%lld bytes): 0x%x",
               modelOf(m_info).c_str(), static_cast<long long>(payload), static_cast<unsigned>(status));
}

void AravisCamera::stopAcquisitionLocked(Owner& o)
{
    if (!o.receiving)
        return;
    closeGateIfAdapterGoneLocked();
    ChannelUse channel(*this);
    o.receiving = false;
    if (m_nodeMap) {
        m_nodeMap->execute("AcquisitionStop");
        lockTransportLocked(false);
    }
    if (m_stream) {
        m_stream->stop();
        o.stats = m_stream->statistics();
        m_stream.reset();
    }
    stopMulticastLocked(o, m_controller);
    m_sendingMulticast = false;
}

int AravisCamera::stopGrabbing(Receiver* who)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_staleOwners.count(who))
        return WOX_OK;  // the camera is lost: nothing left to stop
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(m_lost ? WOX_E_PRECONDITION : WOX_E_CALLORDER);
    if (who == m_controller)
        stopAcquisitionLocked(it->second);
    else
        stopMulticastLocked(it->second, who);
    it->second.receiving = false;
    return WOX_OK;
}

void AravisCamera::setThrowAbnormal(Receiver* who, bool dropIncomplete)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return;
    it->second.throwAbnormal = dropIncomplete;
    if (who == m_controller && m_stream)
        m_stream->setThrowAbnormal(dropIncomplete);
    if (auto m = m_multicast.find(who); m != m_multicast.end())
        m->second->setThrowAbnormal(dropIncomplete);
}

int AravisCamera::setImageNodeNum(Receiver* who, unsigned count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return WOX_OK;
    it->second.buffers = count;
    if (who == m_controller && m_stream)
        m_stream->setBufferCount(count);
    if (auto m = m_multicast.find(who); m != m_multicast.end())
        m->second->setBufferCount(count);
    return WOX_OK;
}

int AravisCamera::netDetect(Receiver* who, WOX_MATCH_INFO_NET_DETECT& out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(WOX_E_CALLORDER);
    if (auto m = m_multicast.find(who); m != m_multicast.end())
        out = m->second->statistics();
    else
        out = (who == m_controller && m_stream) ? m_stream->statistics() : it->second.stats;
    return WOX_OK;
}

// ------------------------------------------------------------------ callbacks

int AravisCamera::setExceptionCallback(Receiver* who, WOX_ExceptionCallBack cb, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(m_callbackLock);
    if (cb == nullptr) {
        m_callbacks.erase(who);
        return WOX_OK;
    }
    Callbacks& c = m_callbacks[who];
    c.exception = cb;
    c.exceptionUser = user;
    return WOX_OK;
}

int AravisCamera::setEventCallback(Receiver*, WOX_EventCallBack cb, void*)
{
    if (cb == nullptr)
        return WOX_OK;
    return notSupported("delivering device events");
}

// ------------------------------------------------------------------ network

int AravisCamera::optimalPacketSize()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_gige)
        return static_cast<int>(WOX_E_SUPPORT);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    // Measured once a connection: the path stays as it is while the camera is open, and a
    // measurement where little arrives takes a while. The test turns the stream channel to
    // us for a moment: only its controller may, and not while the camera streams.
    if (m_testedPacketSize > 0)
        return static_cast<int>(m_testedPacketSize);
    if (m_device == nullptr || !m_controlling || m_stream || m_sendingMulticast)
        return static_cast<int>(kEthernetPacketSize);
    ChannelUse channel(*this);
    const uint64_t closings = m_gate->closings();
    const uint32_t size = negotiatePacketSizeLocked();
    // A camera that did not answer measured nothing: asked again once it does.
    if (!m_gate->closed() && m_gate->closings() == closings)
        m_testedPacketSize = size;
    return static_cast<int>(size);
}

uint32_t AravisCamera::testPacketLocked(UdpSocket& socket, uint32_t setting, uint32_t size)
{
    GError* error = nullptr;
    guint32 actual = 0;
    // The camera may round the size; what it took is what it sends.
    if (!arv_device_write_register(m_device, kRegStreamPacketSize, setting | size, &error) ||
        !arv_device_read_register(m_device, kRegStreamPacketSize, &actual, &error)) {
        g_clear_error(&error);
        return 0;
    }
    actual &= kPacketSizeBits;
    if (actual <= kIpUdpHeaders)
        return 0;
    std::vector<uint8_t> buffer(kPacketSizeBits + 1);
    for (int attempt = 0; attempt < kTestPacketTries; ++attempt) {
        if (!arv_device_write_register(m_device, kRegStreamPacketSize, setting | actual | kFireTestPacket, &error)) {
            g_clear_error(&error);
            return 0;
        }
        // A late packet of an earlier size has another length.
        if (receiveWanted(socket, buffer.data(), buffer.size(), kTestPacketWaitMs,
                          [&](size_t n, uint32_t, uint16_t) { return n == actual - kIpUdpHeaders; }))
            return actual;
    }
    return 0;
}

uint32_t AravisCamera::negotiatePacketSizeLocked()
{
    UdpSocket socket;
    GError* error = nullptr;
    guint32 setting = 0, hostPort = 0, destination = 0;
    if (!socket.bind(m_adapter.ip, 0) ||
        !arv_device_read_register(m_device, kRegStreamPacketSize, &setting, &error) ||
        !arv_device_read_register(m_device, kRegStreamHostPort, &hostPort, &error) ||
        !arv_device_read_register(m_device, kRegStreamDestination, &destination, &error) ||
        !arv_device_write_register(m_device, kRegStreamDestination, m_adapter.ip, &error) ||
        !arv_device_write_register(m_device, kRegStreamHostPort, (hostPort & ~kPacketSizeBits) | socket.localPort(),
                                   &error)) {
        g_clear_error(&error);
        return kEthernetPacketSize;
    }
    const uint32_t flags = (setting & ~(kFireTestPacket | kPacketSizeBits)) | kDoNotFragment;
    auto arrives = [&](uint32_t size) { return testPacketLocked(socket, flags, size); };

    // The largest size first (most paths carry what the adapter does), then the common
    // Ethernet size, then halves between the largest that arrived and the smallest that did not.
    const uint32_t top =
        std::min(kLargestPacketSize, std::max(m_adapter.mtu, kSmallestPacketSize)) / kPacketSizeStep * kPacketSizeStep;
    uint32_t best = arrives(top);
    if (best == 0) {
        uint32_t below = 0;  // asked for and arrived
        uint32_t above = top;  // asked for and did not
        if (top > kEthernetPacketSize) {
            if (const uint32_t got = arrives(kEthernetPacketSize)) {
                best = got;
                below = kEthernetPacketSize;
            } else {
                above = kEthernetPacketSize;
            }
        }
        if (below == 0) {
            if (const uint32_t got = arrives(kSmallestPacketSize)) {
                best = got;
                below = kSmallestPacketSize;
            }
        }
        while (below != 0 && above - below > kPacketSizeStep) {
            const uint32_t middle = (below + (above - below) / 2) / kPacketSizeStep * kPacketSizeStep;
            if (const uint32_t got = arrives(middle)) {
                best = std::max(best, got);
                below = middle;
            } else {
                above = middle;
            }
        }
    }

    // The stream channel as it was.
    if (!arv_device_write_register(m_device, kRegStreamPacketSize, setting & ~kFireTestPacket, &error) ||
        !arv_device_write_register(m_device, kRegStreamHostPort, hostPort, &error) ||
        !arv_device_write_register(m_device, kRegStreamDestination, destination, &error))
        g_clear_error(&error);
    if (best == 0) {
        sdkLog("Real camera %s sent no test packet of any size; %u bytes assumed", modelOf(m_info).c_str(),
               kEthernetPacketSize);
        return kEthernetPacketSize;
    }
    sdkLog("Real camera %s: test packets arrive up to %u bytes", modelOf(m_info).c_str(), best);
    return best;
}

bool AravisCamera::driverWorking()
{
    return !m_lost;
}

int AravisCamera::setTransmission(Receiver* who, const WOX_TRANSMISSION_TYPE& type)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (!m_gige)
        return static_cast<int>(WOX_E_SUPPORT);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(WOX_E_CALLORDER);
    const uint32_t t = type.enTransmissionType;
    bool multicast = false;
    if (const int status = checkTransmission(type, &multicast); status != WOX_OK)
        return status;
    if (it->second.receiving)
        return static_cast<int>(WOX_E_CALLORDER);
    if (it->second.access == WOX_ACCESS_MONITOR) {
        // A monitor only chooses which group it wants: the controller sets the camera up.
        if (!multicast)
            return static_cast<int>(WOX_E_GC_ACCESS);
        it->second.multicastGroup = type.nDestIp;
        return WOX_OK;
    }
    if (who != m_controller)
        return static_cast<int>(WOX_E_GC_ACCESS);
    if (multicast && m_device != nullptr) {
        // The stream channel points at the group from now on, so that a monitor (of this
        // program or another) may join before the stream starts.
        const int status = controlCall([&] {
            GError* error = nullptr;
            if (!arv_device_write_register(m_device, kRegStreamDestination, type.nDestIp, &error) ||
                !arv_device_write_register(m_device, kRegStreamHostPort, type.nDestPort, &error))
                return portStatus(error);
            return static_cast<int>(WOX_OK);
        });
        if (status != WOX_OK)
            return status;
    }
    m_transmission = t;
    m_multicastGroup = multicast ? type.nDestIp : 0;
    m_multicastPort = multicast ? type.nDestPort : 0;
    return WOX_OK;
}

int AravisCamera::setResend(Receiver* who, bool enable, unsigned percent, unsigned timeoutMs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_gige)
        return static_cast<int>(WOX_E_SUPPORT);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(WOX_E_CALLORDER);
    it->second.resend = enable;
    it->second.resendPercent = percent;
    it->second.resendTimeoutMs = timeoutMs;
    if (who == m_controller && m_stream)
        m_stream->setResend(enable, percent, timeoutMs);
    return WOX_OK;
}

AravisCamera::BriefControl::BriefControl(ArvDevice* device, const std::string& model)
    : m_device(device), m_gate(std::make_shared<ControlGate>(model))
{
    ControlGate::attach(m_device, m_gate);
    unsigned heartbeatMs = kDefaultHeartbeatMs;
    GError* error = nullptr;
    guint32 answered = 0;
    if (arv_device_read_register(m_device, kRegHeartbeatTimeout, &answered, &error)) {
        heartbeatMs = Heartbeat::timeoutTaken(answered);
        logTimeoutTaken(model, answered, heartbeatMs);
    }
    g_clear_error(&error);
    // Control lost meanwhile shows in the operation's own refusal: said here too.
    m_heartbeat = std::make_unique<Heartbeat>(m_device, m_gate, std::chrono::milliseconds(heartbeatMs), [model] {
        sdkLog("Real camera %s no longer grants this computer control during a brief operation", model.c_str());
    });
}

AravisCamera::BriefControl::~BriefControl()
{
    // Stopped, and a heartbeat on its way waited for, before the release: once released, its
    // answer would read as a loss.
    m_heartbeat.reset();
    ControlGate::detach(m_device);
    g_object_unref(m_device);
}

std::unique_ptr<AravisCamera::BriefControl> AravisCamera::temporaryControlLocked(uint32_t deviceIp, int& status)
{
    bool requestAnswered = false;
    ArvDevice* device = openGige(m_adapter.ip, deviceIp, status, requestAnswered);
    if (device == nullptr)
        return nullptr;
    if (!arv_gv_device_is_controller(ARV_GV_DEVICE(device)) &&
        !controlGrantedUnheard(device, modelOf(m_info), requestAnswered)) {
        g_object_unref(device);
        status = static_cast<int>(WOX_E_ACCESS_DENIED);
        return nullptr;
    }
    status = WOX_OK;
    return std::make_unique<BriefControl>(device, modelOf(m_info));
}

int AravisCamera::forceIp(uint32_t ip, uint32_t mask, uint32_t gateway)
{
    // Asked before the camera's lock is taken: the system's lock is never taken inside it.
    const bool conflict = m_system.addressInUse(ip, this);
    uint64_t mac = 0;
    HostAdapter adapter;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_lost)
            return static_cast<int>(WOX_E_PRECONDITION);
        if (!m_gige)
            return static_cast<int>(WOX_E_SUPPORT);
        const bool contiguous = mask != 0 && ((~mask + 1) & ~mask) == 0;
        const uint32_t host = ip & ~mask;
        if (!contiguous || ip == 0 || (ip >> 28) >= 0xE || host == 0 || host == ~mask)
            return static_cast<int>(WOX_E_PARAMETER);
        if (gateway != 0 && (gateway & mask) != (ip & mask))
            return static_cast<int>(WOX_E_PARAMETER);
        if (m_controller != nullptr)
            return static_cast<int>(WOX_E_ACCESS_DENIED);
        if (conflict)
            return static_cast<int>(WOX_E_IP_CONFLICT);
        mac = (uint64_t(m_info.nMacAddrHigh & 0xFFFF) << 32) | m_info.nMacAddrLow;
        adapter = m_adapter;
    }
    // A broadcast through the adapter the camera answered on: its present address may
    // be of another subnet, where nothing else would reach it.
    UdpSocket socket;
    if (!socket.bind(0, 0) || !socket.enableBroadcast())
        return static_cast<int>(WOX_E_RESOURCE);
    const uint16_t id = nextRequestId();
    const std::vector<uint8_t> packet = forceIpCommand(id, mac, ip, mask, gateway);
    bool answered = false;
    uint16_t answer = kStatusError;
    uint8_t buffer[256];
    for (int attempt = 0; attempt < kForceIpAttempts && !answered; ++attempt) {
        if (!socket.sendTo(0xFFFFFFFFu, kGvcpPort, packet, adapter.index, adapter.ip))
            return static_cast<int>(WOX_E_NETER);
        answered = receiveWanted(socket, buffer, sizeof buffer, kForceIpAnswerMs, [&](size_t n, uint32_t, uint16_t fromPort) {
            GvcpAckHeader header;
            // From any address (the camera may answer from its new one), but from the GVCP port.
            if (fromPort != kGvcpPort || !parseAckHeader(buffer, n, header) || header.answer != kForceIpAck ||
                header.ackId != id)
                return false;
            answer = header.status;
            return true;
        });
    }
    if (!answered)
        return static_cast<int>(WOX_E_BUSY);
    if (answer != kStatusSuccess)
        return sdkStatusOf(answer);

    std::lock_guard<std::mutex> lock(m_lock);
    WOX_GIGE_DEVICE_INFO& g = m_info.SpecialInfo.stGigEInfo;
    g.nCurrentIp = ip;
    g.nCurrentSubNetMask = mask;
    g.nDefultGateWay = gateway;
    // A camera on a static address keeps the new one after a restart too.
    if (!(g.nIpCfgCurrent & WOX_IP_CFG_BIT_STATIC))
        return WOX_OK;
    if (!reachableLocked()) {
        sdkLog("Real camera %s now answers at an address this host does not reach; its persistent address "
               "stays as it was until it is reachable",
               modelOf(m_info).c_str());
        return WOX_OK;
    }
    int status = WOX_OK;
    const std::unique_ptr<BriefControl> control = temporaryControlLocked(ip, status);
    if (!control)
        return status;
    GError* error = nullptr;
    if (!arv_device_write_register(control->device(), kRegPersistentIp, ip, &error) ||
        !arv_device_write_register(control->device(), kRegPersistentMask, mask, &error) ||
        !arv_device_write_register(control->device(), kRegPersistentGateway, gateway, &error))
        status = portStatus(error);
    return status;
}

int AravisCamera::setIpConfig(unsigned type)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (!m_gige)
        return static_cast<int>(WOX_E_SUPPORT);
    uint32_t bits = 0;
    switch (type) {
    case WOX_IP_CFG_LLA: bits = WOX_IP_CFG_BIT_LLA; break;
    case WOX_IP_CFG_STATIC: bits = WOX_IP_CFG_BIT_LLA | WOX_IP_CFG_BIT_STATIC; break;
    case WOX_IP_CFG_DHCP: bits = WOX_IP_CFG_BIT_LLA | WOX_IP_CFG_BIT_DHCP; break;
    default: return static_cast<int>(WOX_E_PARAMETER);
    }
    if (!reachableLocked())
        return static_cast<int>(WOX_E_NETER);
    ChannelUse channel(*this);
    int status = WOX_OK;
    std::unique_ptr<BriefControl> brief;
    ArvDevice* device = m_controlling ? m_device : nullptr;
    if (device == nullptr) {
        brief = temporaryControlLocked(m_info.SpecialInfo.stGigEInfo.nCurrentIp, status);
        if (!brief)
            return status;
        device = brief->device();
    }
    // The configuration bits are the low three of the register; the rest stays as it is.
    GError* error = nullptr;
    guint32 value = 0;
    if (!arv_device_read_register(device, kRegIpConfigCurrent, &value, &error) ||
        !arv_device_write_register(device, kRegIpConfigCurrent, (value & ~7u) | bits, &error))
        status = portStatus(error);
    brief.reset();
    if (status == WOX_OK)
        m_info.SpecialInfo.stGigEInfo.nIpCfgCurrent = bits;
    return status;
}

// ------------------------------------------------------------------ camera files

int AravisCamera::fileRead(const std::string& entry, const std::string& localPath)
{
    return fileTransfer(true, entry, localPath);
}

int AravisCamera::fileWrite(const std::string& entry, const std::string& localPath)
{
    return fileTransfer(false, entry, localPath);
}

int AravisCamera::fileTransfer(bool read, const std::string& entry, const std::string& localPath)
{
    std::lock_guard<std::mutex> op(m_fileOpLock);
    // The standard file access features: select, open, read or write block by block through
    // the access buffer, close. Each step is one feature operation; others may run between.
    int64_t block = 0, bufferLength = 0;
    int status = featureOp([&](genicam::GenicamNodeMap& map) -> int {
        for (const char* name : {"FileSelector", "FileOperationSelector", "FileOperationExecute", "FileOpenMode",
                                 "FileAccessOffset", "FileAccessLength", "FileAccessBuffer", "FileOperationStatus",
                                 "FileOperationResult"}) {
            if (!map.hasNode(name))
                return notSupportedLocked("camera file access without the standard file access features");
        }
        if (map.enumEntryValue("FileSelector", entry.c_str()) < 0)
            return static_cast<int>(WOX_E_GC_ARGUMENT);
        bufferLength = map.registerLength("FileAccessBuffer");
        block = bufferLength;
        IntFeature length;
        if (map.getInt("FileAccessLength", length) == WOX_OK && length.max > 0)
            block = std::min(block, length.max);
        return block > 0 ? WOX_OK : static_cast<int>(WOX_E_GC_GENERIC);
    });
    if (status != WOX_OK)
        return status;

    // The settings of an operation and the access buffer are plain registers: a write of one
    // whose every acknowledgement was lost is done where the camera, read back, holds it.
    // The operation's execution is a command, which nothing read back proves ran (the status
    // and result may be the previous operation's): it stays a time-out.
    const auto set = [&](genicam::GenicamNodeMap& map, const char* feature, const char* value) {
        return writeOursLocked(feature, [&] { return map.writeFromString(feature, value); });
    };
    const auto setInt = [&](genicam::GenicamNodeMap& map, const char* feature, int64_t value) {
        return writeOursLocked(feature, [&] { return map.writeInt(feature, value); });
    };
    // One file operation: the operation's settings, then execute and its outcome.
    auto operate = [&](const char* operation, int64_t offset, int64_t length, int64_t& result) {
        return featureOp([&](genicam::GenicamNodeMap& map) -> int {
            if (!set(map, "FileSelector", entry.c_str()) || !set(map, "FileOperationSelector", operation))
                return static_cast<int>(WOX_E_GC_GENERIC);
            if (std::strcmp(operation, "Open") == 0 && !set(map, "FileOpenMode", read ? "Read" : "Write"))
                return static_cast<int>(WOX_E_GC_GENERIC);
            if (length >= 0 &&
                (!setInt(map, "FileAccessOffset", offset) || !setInt(map, "FileAccessLength", length)))
                return static_cast<int>(WOX_E_GC_GENERIC);
            const int executed = map.execute("FileOperationExecute");
            if (executed != WOX_OK)
                return executed;
            if (map.readEnumEntry("FileOperationStatus") != "Success")
                return static_cast<int>(WOX_E_GC_RUNTIME);
            return map.readInt("FileOperationResult", result) ? WOX_OK : static_cast<int>(WOX_E_GC_GENERIC);
        });
    };

    QFile source(QString::fromLocal8Bit(localPath.c_str()));
    QSaveFile target(QString::fromLocal8Bit(localPath.c_str()));
    if (read ? !target.open(QIODevice::WriteOnly) : !source.open(QIODevice::ReadOnly))
        return static_cast<int>(WOX_E_PARAMETER);
    int64_t total = 0;
    if (read) {
        // FileSize is the selected file's.
        status = featureOp([&](genicam::GenicamNodeMap& map) {
            return set(map, "FileSelector", entry.c_str()) && map.readInt("FileSize", total)
                       ? WOX_OK
                       : static_cast<int>(WOX_E_GC_GENERIC);
        });
        if (status != WOX_OK)
            return status;
    } else {
        total = source.size();
    }
    m_fileTotal = total;
    m_fileDone = 0;
    int64_t ignored = 0;
    status = operate("Open", 0, -1, ignored);
    if (status == static_cast<int>(WOX_E_GC_TIMEOUT)) {
        // The camera may have opened the file with every answer lost: left open, it would
        // refuse every later open of the file.
        operate("Close", 0, -1, ignored);
        return status;
    }
    if (status != WOX_OK)
        return status;
    // The access buffer goes whole each way; the operation's length says what counts.
    std::vector<unsigned char> buffer(static_cast<size_t>(bufferLength), 0);
    int64_t done = 0;
    while (status == WOX_OK && done < total) {
        if (m_lost) {
            status = static_cast<int>(WOX_E_PRECONDITION);
            break;
        }
        const int64_t n = std::min<int64_t>(block, total - done);
        int64_t moved = 0;
        if (read) {
            status = operate("Read", done, n, moved);
            if (status == WOX_OK && (moved <= 0 || moved > n))
                status = static_cast<int>(WOX_E_GC_RUNTIME);
            if (status == WOX_OK)
                status = featureOp([&](genicam::GenicamNodeMap& map) {
                    return map.readRegisterBytes("FileAccessBuffer", buffer.data(), buffer.size())
                               ? WOX_OK
                               : static_cast<int>(WOX_E_GC_GENERIC);
                });
            if (status == WOX_OK && target.write(reinterpret_cast<const char*>(buffer.data()), moved) != moved)
                status = static_cast<int>(WOX_E_RESOURCE);
        } else {
            std::fill(buffer.begin(), buffer.end(), 0);
            if (source.read(reinterpret_cast<char*>(buffer.data()), n) != n) {
                status = static_cast<int>(WOX_E_RESOURCE);
                break;
            }
            status = featureOp([&](genicam::GenicamNodeMap& map) {
                return writeOursLocked("FileAccessBuffer",
                                       [&] { return map.writeRegisterBytes("FileAccessBuffer", buffer.data(),
                                                                           buffer.size()); })
                           ? WOX_OK
                           : static_cast<int>(WOX_E_GC_GENERIC);
            });
            if (status == WOX_OK)
                status = operate("Write", done, n, moved);
            if (status == WOX_OK && moved != n)
                status = static_cast<int>(WOX_E_GC_RUNTIME);
        }
        if (status == WOX_OK) {
            done += moved;
            m_fileDone = done;
        }
    }
    const int closed = operate("Close", 0, -1, ignored);
    if (status == WOX_OK)
        status = closed;
    if (status == WOX_OK && read && !target.commit())
        status = static_cast<int>(WOX_E_RESOURCE);
    return status;
}

int AravisCamera::fileProgress(int64_t& completed, int64_t& total)
{
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    completed = m_fileDone;
    total = m_fileTotal;
    return WOX_OK;
}

// ------------------------------------------------------------------ firmware

int AravisCamera::readDebugInfo(unsigned, unsigned char*, unsigned)
{
    notSupported("reading the board type for a firmware upgrade");
    return 0;
}

int AravisCamera::boardType(uint32_t&)
{
    return notSupported("reading the board type for a firmware upgrade");
}

int AravisCamera::localUpgrade(const std::string&)
{
    return notSupported("firmware upgrade (use the camera maker's own tool)");
}

int AravisCamera::upgradeProgress(unsigned&)
{
    return notSupported("firmware upgrade (use the camera maker's own tool)");
}

}  // namespace aravis
}  // namespace wox
