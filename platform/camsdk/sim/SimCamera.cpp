/*
 * Plays a GigE or USB3 camera in software on top of a register image, which a GenICam node map
 * reads and writes through readRegisters and writeRegisters. Client feature calls go through
 * featureOp: it runs the node-map operation under m_lock, then afterWritesLocked acts on the
 * addresses written and settingsChangedLocked renews the stream's snapshot of settings. A stream
 * thread paces frames from that snapshot and pushes them to receiving handles, while a worker
 * thread runs posted jobs such as callbacks and restarts. Functions ending in Locked expect m_lock
 * held; controlChannelLocked and loseLocked release it for a while, so state read before them may
 * have changed.
 */
#include "SimCamera.h"

#include "FeatureFile.h"
#include "FrameRender.h"
#include "SimModels.h"
#include "SimSystem.h"
#include "SdkHooks.h"
#include "SdkLog.h"

#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <mutex>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <pthread.h>

namespace wox {
namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// What a call of a camera silent on its control channel costs before it times out: a real
// camera's GVCP time-out with its retries, shortened for the simulated cameras.
constexpr auto kSilentCallTimeout = std::chrono::milliseconds(500);
// The heartbeat time of a camera that tells none, and the range a camera's own is taken in.
constexpr int64_t kDefaultHeartbeatMs = 3000;
// With the lower bound a heartbeat register of 0 still leaves silenceWatchLoop 500 * 2 / 3 = 333
// ms before it declares the camera lost.
constexpr int64_t kShortestHeartbeatMs = 500;
constexpr int64_t kLongestHeartbeatMs = 60000;

// Bits of ChunkEnable_Reg and FrameSpecInfo_Reg.
enum ChunkBit : uint32_t {
    // These positions are tested against chunkMask alone. The frame-specific mask is tested in
    // emitFrameLocked with literals of its own, where bit 0 is the timestamp and bit 1 the gain.
    kChunkTimestamp = 1u << 1,
    kChunkGain = 1u << 2,
    kChunkExposure = 1u << 3,
    kChunkBrightness = 1u << 4,
    kChunkFrameCounter = 1u << 5,
    kChunkTriggerCount = 1u << 6,
    kChunkLines = 1u << 7,
    kChunkWhiteBalance = 1u << 20,
    kChunkRoi = 1u << 21,
};

// Device events by EventSelector value: name and GigE Vision event id.
struct EventKind {
    const char* name;
    uint16_t id;
};
// The index is both the EventSelector value and the bit in eventMask, so the order is fixed:
// emitFrameLocked fires entries 0 and 1 with a frame and entry 3 at the end of a bounded
// acquisition, startAcquisitionLocked fires entry 2.
const EventKind kEvents[] = {
    {"ExposureEnd", 0x9001}, {"FrameStart", 0x9002}, {"AcquisitionStart", 0x9003}, {"AcquisitionEnd", 0x9004}};

// A resource that cannot be opened gives the same empty array as an empty one, so the caller
// cannot tell them apart.
QByteArray readResource(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The field is zeroed first, so a shorter text ends in a NUL and no old bytes stay behind it. A
// text of `width` characters or more is cut and fills the field without a NUL, so readers have to
// bound themselves by the width as textOf does.
void copyText(char* field, size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Ends at the first NUL or at the width, whichever comes first, so a field filled to its last byte
// can be read as well.
std::string textOf(const char* field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

// Writes in the host's byte order; memcpy lets p be unaligned.
void putU32(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// One frame of the stream; pixels are produced when a receiver takes it. A JPEG frame is
// compressed on first use, on the receiver's thread, never under the camera's lock.
class SimFrame : public Frame
{
public:
    SimFrame(const GrabFrameInfo& info, std::shared_ptr<const FramePattern> pattern, const SceneTime& scene,
             std::vector<unsigned char> head, bool jpegColour, Clock::duration late,
             std::shared_ptr<std::atomic<uint64_t>> jpegBytes = nullptr)
        : m_info(info), m_pattern(std::move(pattern)), m_scene(scene), m_head(std::move(head)),
          m_jpegColour(jpegColour), m_late(late), m_jpegBytes(std::move(jpegBytes))
    {
    }
    Clock::duration handedOverLate() const override { return m_late; }
    // The length of a JPEG is known only after encoding, so the first call does it and call_once
    // makes other receivers of the same shared frame wait for that one result. An encoding that
    // fails shows as a length of 0, not as an error.
    const GrabFrameInfo& info() const override
    {
        if (m_info.enPixelType == WOX_PIXEL_JPEG) {
            std::call_once(m_encoded, [this] {
                if (!encodeJpeg(*m_pattern, m_scene, m_jpegColour, m_jpeg))
                    m_jpeg.clear();
                m_info.nFrameLen = static_cast<uint32_t>(m_jpeg.size());
                if (m_jpegBytes)
                    m_jpegBytes->store(m_jpeg.size());  // the camera paces its link by it
            });
        }
        return m_info;
    }
    // dst has to hold info().nFrameLen bytes. A JPEG whose encoding failed writes nothing to it.
    void render(unsigned char* dst) const override
    {
        // Asks info() instead of m_info, so the encoding has run before m_jpeg is used.
        if (info().enPixelType == WOX_PIXEL_JPEG) {
            if (!m_jpeg.empty())
                std::memcpy(dst, m_jpeg.data(), m_jpeg.size());
            return;
        }
        m_pattern->render(m_scene, dst);
        // Frame-specific information overwrites the first bytes of the image.
        if (!m_head.empty())
            std::memcpy(dst, m_head.data(), std::min<size_t>(m_head.size(), m_info.nFrameLen));
    }

private:
    // Changed only inside call_once and read after it, so the mutable members need no lock of
    // their own.
    mutable GrabFrameInfo m_info;
    std::shared_ptr<const FramePattern> m_pattern;  // the JPEG source for a JPEG frame
    SceneTime m_scene;
    // Laid over the start of the image after rendering. emitFrameLocked leaves it empty for a
    // JPEG, whose first bytes are needed to decode it.
    std::vector<unsigned char> m_head;
    bool m_jpegColour;
    Clock::duration m_late;
    // Shared with the camera instead of pointing into it, so a frame that a receiver still keeps
    // can store its size after the camera is gone.
    std::shared_ptr<std::atomic<uint64_t>> m_jpegBytes;
    mutable std::once_flag m_encoded;
    mutable std::vector<unsigned char> m_jpeg;
};

}  // namespace

// Names match without regard to case. Both outputs are written on a match and left untouched
// otherwise; "None" is a match too and gives 0 for both.
bool simLinkOf(const std::string& name, uint64_t& capacity, uint32_t& speedMbps)
{
    // Payload a second after the protocol's headers and gaps.
    struct Link {
        const char* name;
        // Bytes a second: a 1000 Mbps link moves 125,000,000 raw, of which 115,000,000 count as
        // payload.
        uint64_t capacity;
        uint32_t speedMbps;
    };
    static const Link kLinks[] = {{"GigE", 115000000, 1000},
                                  {"USB3", 380000000, 5000},
                                  {"10GigE", 1150000000, 10000},
                                  {"None", 0, 0}};
    for (const Link& link : kLinks) {
        if (QString::fromStdString(name).compare(QLatin1String(link.name), Qt::CaseInsensitive) == 0) {
            capacity = link.capacity;
            speedMbps = link.speedMbps;
            return true;
        }
    }
    return false;
}

SimCamera::SimCamera(const SimCameraConfig& config) : m_config(config)
{
    // Kept apart from the model, because a firmware upgrade or another program's record can
    // replace it while the model's text stays.
    m_version = m_config.model->version;
    m_inUseElsewhere = config.inUseElsewhere;
    // These 131072 bytes also fix the size of a user set: applyShared and fileWrite accept an
    // image of exactly this length and no other.
    m_registers.assign(0x20000, 0);
    // A persistent address of 0 means none was configured. Address, mask and gateway are then
    // taken over together, so the three stay one consistent set.
    if (m_config.persistentIp == 0) {
        m_config.persistentIp = m_config.ip;
        m_config.persistentMask = m_config.mask;
        m_config.persistentGateway = m_config.gateway;
    }
    if (m_config.store)
        m_hold.attach(m_config.store->openCameraLock(m_config.serial));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        loadNodeMapLocked();
        // The baseline that publishLocked compares with. It is taken after the defaults are
        // loaded, so merely constructing a camera publishes nothing.
        m_shared = sharedRecordLocked();
    }
    // Started last, so that jobs find the registers, the identity and the shared record complete.
    m_worker = std::thread(&SimCamera::workerLoop, this);
}

SimCamera::~SimCamera()
{
    shutDown();
}

// Ends the threads one after another: loseLocked joins the stream and queues the disconnect
// callbacks, the silence watch follows, and the worker goes last so that it can still run those
// callbacks. A second call finds the camera lost and no thread left to join.
void SimCamera::shutDown()
{
    std::thread silenceWatch;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Set before the loss, because loseLocked releases m_lock on the way: plugCable refuses
        // once this is true, so a restart queued by DeviceReset cannot bring the camera back.
        m_shutDown = true;
        if (!m_lost)
            loseLocked(lock);
        m_hold.release();
        m_controlChanged.notify_all();
        // Moved out to be joined without m_lock, which silenceWatchLoop has to take again before
        // it can end.
        silenceWatch = std::move(m_silenceWatch);
    }
    // A thread cannot join itself, so a call that arrives on the watch's own thread detaches it
    // instead.
    if (silenceWatch.joinable() && silenceWatch.get_id() != std::this_thread::get_id())
        silenceWatch.join();
    else if (silenceWatch.joinable())
        silenceWatch.detach();
    {
        std::lock_guard<std::mutex> lock(m_jobsLock);
        // Jobs queued up to here still run, since workerLoop ends only with an empty queue; post
        // drops later ones.
        m_workerStop = true;
    }
    m_jobsReady.notify_all();
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

std::string SimCamera::serial() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_config.serial;
}

CameraKeys SimCamera::storeKeys() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return storeKeysLocked();
}

CameraKeys SimCamera::storeKeysLocked() const
{
    return CameraKeys{m_config.serial, m_config.olderSerial};
}

// ------------------------------------------------------------------ registers

void SimCamera::loadNodeMapLocked()
{
    const QByteArray xml = readResource(m_config.model->xmlResource);
    m_xml.assign(xml.constData(), static_cast<size_t>(xml.size()));
    m_nodeMap = GenicamNodeMap::load(m_xml, this);
    // Without a node map the rest is skipped, and featureOp answers WOX_E_GC_GENERIC to client
    // calls.
    if (!m_nodeMap)
        return;
    // Register image at power-up.
    QString defaultsPath = QString::fromLatin1(m_config.model->xmlResource);
    // The defaults lie beside the XML under the same name, so cam.xml is paired with cam.defaults.
    defaultsPath.replace(".xml", ".defaults");
    const QStringList lines = QString::fromUtf8(readResource(defaultsPath.toLatin1().constData())).split('\n');
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // A line holds a hexadecimal address, a decimal length, a type letter and the value: "200
        // 4 I 640" writes 640 into the four bytes at 0x200 and makes them part of the user sets.
        const QStringList parts = line.split(' ');
        // Three parts are enough. A missing value then reads as 0 for the numeric types and copies
        // nothing for a text.
        if (parts.size() < 3)
            continue;
        bool ok = false;
        const uint64_t address = parts[0].toULongLong(&ok, 16);
        const uint32_t length = parts[1].toUInt();
        if (!ok || address + length > m_registers.size())
            continue;
        unsigned char* p = m_registers.data() + address;
        // Joined again, because a text value may itself contain spaces.
        const QString value = parts.mid(3).join(' ');
        // Capital letters mark the registers a user set holds; userSetLoadLocked restores just
        // these ranges.
        if (parts[2] == "I" || parts[2] == "F")
            m_userSetRanges.emplace_back(address, length);
        if (parts[2] == "i" || parts[2] == "I") {
            const int64_t v = value.toLongLong();
            // Relies on a little-endian host: for a length of 4 the first four bytes of the 64-bit
            // value are its low half.
            std::memcpy(p, &v, std::min<uint32_t>(length, 8));
        } else if (parts[2] == "f" || parts[2] == "F") {
            // Float registers hold 8-byte doubles, the width that writeFloatInside and
            // setFeatureInside write too.
            const double v = value.toDouble();
            std::memcpy(p, &v, std::min<uint32_t>(length, 8));
        } else {
            const QByteArray text = value.toLatin1();
            std::memcpy(p, text.constData(), std::min<size_t>(length, static_cast<size_t>(text.size())));
        }
    }
    // Looked up once, so that readRegisters and afterWritesLocked can compare plain numbers on
    // each access. Both take an address of 0 for a feature the model does not have.
    for (const char* name :
         {"AcquisitionStart", "AcquisitionStop", "TriggerSoftware", "UserSetLoad", "UserSetSave", "DeviceReset",
          "GevTimestampControlLatch", "GevTimestampControlReset", "DeviceTemperature", "GevTimestampValue",
          "DeviceUserID", "GevCurrentIPConfigurationDHCP", "GevCurrentIPConfigurationPersistentIP", "FileSize",
          "FileOperationExecute", "LineStatus", "TLParamsLocked"})
        m_addr[name] = m_nodeMap->registerAddress(name);
    writeIdentityLocked();
    // Taken after the identity is written, so that a restart in plugCable begins with a complete
    // image.
    m_defaults = m_registers;
}

// Changes the image directly and leaves no entry in m_pendingWrites, so afterWritesLocked does not
// react to it as to a client's write. A feature without an address, or a value that would run past
// the image, is silently left out.
void SimCamera::pokeRegister(const char* name, const void* data, size_t size)
{
    const uint64_t address = m_nodeMap ? m_nodeMap->registerAddress(name) : 0;
    if (address == 0 || address + size > m_registers.size())
        return;
    std::memcpy(m_registers.data() + address, data, size);
}

// The present string is read just for its maximum length. Writing a zero-filled buffer of that
// size wipes the tail of a longer earlier value, and a value that is too long is cut.
void SimCamera::pokeString(const char* name, const std::string& value)
{
    int64_t maxLength = 0;
    std::string current;
    if (!m_nodeMap || m_nodeMap->getString(name, current, maxLength) != WOX_OK)
        return;
    std::vector<char> buffer(static_cast<size_t>(maxLength), 0);
    std::memcpy(buffer.data(), value.data(), std::min(buffer.size(), value.size()));
    pokeRegister(name, buffer.data(), buffer.size());
}

// Stores the first 4 of the value's 8 bytes, its low half on a little-endian host, so the
// registers named here have to be 4 bytes wide.
void SimCamera::pokeInt(const char* name, int64_t value)
{
    pokeRegister(name, &value, 4);
}

// Carries m_config, m_version and m_ipConfigBits into the registers, the opposite way to the
// read-back in afterWritesLocked. It has to follow each replacement of the image or of these
// members, or clients would read another identity than deviceInfo reports.
void SimCamera::writeIdentityLocked()
{
    pokeString("DeviceVendorName", kSimVendor);
    pokeString("DeviceModelName", m_config.model->modelName);
    pokeString("DeviceVersion", m_version);
    pokeString("DeviceFirmwareVersion", m_config.model->firmware);
    pokeString("DeviceSerialNumber", m_config.serial);
    pokeString("DeviceUserID", m_config.userId);
    pokeInt("LinkCapacity_Reg", static_cast<int64_t>(m_config.linkCapacity));
    // With a speed of 0 both registers keep what the defaults file gave them.
    if (m_config.linkSpeedMbps != 0) {
        pokeInt("DeviceLinkSpeed", m_config.linkSpeedMbps);
        pokeInt("GevLinkSpeed", m_config.linkSpeedMbps);
    }
    if (m_config.model->transport == WOX_GIGE_DEVICE) {
        // The high register takes the bits from 32 up, the low one bits 0 to 31.
        pokeInt("GevMACAddrHigh_Reg", static_cast<int64_t>(m_config.mac >> 32));
        pokeInt("GevMACAddrLow_Reg", static_cast<int64_t>(m_config.mac & 0xFFFFFFFF));
        pokeInt("GevCurrentIPAddress", m_config.ip);
        pokeInt("GevCurrentSubnetMask", m_config.mask);
        pokeInt("GevCurrentDefaultGateway", m_config.gateway);
        pokeInt("GevPersistentIPAddress", m_config.persistentIp);
        pokeInt("GevPersistentSubnetMask", m_config.persistentMask);
        pokeInt("GevPersistentDefaultGateway", m_config.persistentGateway);
        pokeInt("GevCurrentIPConfigurationDHCP", (m_ipConfigBits & WOX_IP_CFG_BIT_DHCP) ? 1 : 0);
        pokeInt("GevCurrentIPConfigurationPersistentIP", (m_ipConfigBits & WOX_IP_CFG_BIT_STATIC) ? 1 : 0);
    }
}

// The node map's way to read. Temperature and file size are worked out at the moment of reading
// and put into the image first, so the copy at the end serves them like stored values. This
// happens just for a read that starts exactly at their address.
bool SimCamera::readRegisters(uint64_t address, uint32_t size, void* buffer)
{
    // The second test catches a sum that wraps: address 0xFFFFFFFFFFFFFFFF with size 4 gives 3,
    // which the first test alone would let pass.
    if (address + size > m_registers.size() || address + size < address)
        return false;
    if (address == m_addr["DeviceTemperature"] && address != 0) {
        // Warms up slowly while the camera runs.
        const double minutes = std::chrono::duration<double>(Clock::now() - m_powerUp).count() / 60.0;
        // Climbs from 41.5 towards 47.5 with a time constant of ten minutes, plus 1.5 while
        // acquiring: after ten idle minutes it is 41.5 + 6 * 0.632 = 45.3.
        const double t = 41.5 + 6.0 * (1.0 - std::exp(-minutes / 10.0)) + (m_acquiring ? 1.5 : 0.0);
        std::memcpy(m_registers.data() + address, &t, 8);
    } else if (address == m_addr["FileSize"] && address != 0) {
        // A stored file reports its own size. A user set reports the size of the image even if it
        // was not saved yet, because fileRead then delivers the defaults, and other entries
        // without content report 0.
        const std::string entry = m_nodeMap->readEnumEntry("FileSelector");
        int64_t bytes = 0;
        auto it = m_files.find(entry);
        if (it != m_files.end())
            bytes = static_cast<int64_t>(it->second.size());
        else if (entry.rfind("UserSet", 0) == 0)
            bytes = static_cast<int64_t>(m_registers.size());
        std::memcpy(m_registers.data() + address, &bytes, 4);
    }
    std::memcpy(buffer, m_registers.data() + address, size);
    return true;
}

// The node map's way to write. The address of a client's write is just noted here;
// afterWritesLocked acts on it once the operation is over, so a command does not run in the middle
// of a node-map call.
bool SimCamera::writeRegisters(uint64_t address, uint32_t size, const void* buffer)
{
    if (address + size > m_registers.size() || address + size < address)
        return false;
    std::memcpy(m_registers.data() + address, buffer, size);
    if (!m_inCameraWrite)
        m_pendingWrites.push_back(address);
    return true;
}

// Runs a feature operation of a client and then the camera's reactions to its writes.
template <typename Op>
int SimCamera::featureOp(Op op)
{
    // The checks go from loss to control channel to node map. controlChannelLocked may wait with
    // the lock released, and it tests for a loss again itself before it lets the call go on.
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (const int status = controlChannelLocked(lock); status != WOX_OK)
        return status;
    if (!m_nodeMap)
        return static_cast<int>(WOX_E_GC_GENERIC);
    // An upgrade has no thread of its own, so one that has come due is completed here and the
    // operation already sees the new version.
    pollUpgradeLocked();
    // Addresses left from elsewhere are dropped, so the reactions below belong to this operation's
    // writes alone.
    m_pendingWrites.clear();
    const int status = op(*m_nodeMap);
    // Runs even when the operation failed, since registers written before the failure keep their
    // new values. The operation's own error is the one returned if both fail.
    const int reaction = afterWritesLocked();
    return status == WOX_OK ? reaction : status;
}

int SimCamera::afterWritesLocked()
{
    int status = WOX_OK;
    // The list is taken over as a whole, so the loop walks a fixed one and the member is empty
    // again for the next operation.
    std::vector<uint64_t> writes;
    writes.swap(m_pendingWrites);
    auto is = [&](const char* name, uint64_t address) { return address != 0 && address == m_addr[name]; };
    // A command acts when its command value is written; a 0 written to its register does nothing.
    auto isCommand = [&](const char* name, uint64_t address) {
        uint32_t value = 0;
        if (!is(name, address))
            return false;
        std::memcpy(&value, m_registers.data() + address, 4);
        return value != 0;
    };
    // Back to 0 at once, so a client that polls the command register reads it as done.
    auto clearCommand = [&](uint64_t address) { std::memset(m_registers.data() + address, 0, 4); };
    for (uint64_t address : writes) {
        if (isCommand("AcquisitionStart", address)) {
            clearCommand(address);
            startAcquisitionLocked();
        } else if (isCommand("AcquisitionStop", address)) {
            clearCommand(address);
            stopAcquisitionLocked();
        } else if (isCommand("TriggerSoftware", address)) {
            clearCommand(address);
            // Counts only while an acquisition triggered by software is running; at other times
            // the command is cleared and has no effect.
            if (m_acquiring && m_settings.triggered && m_settings.softwareSource) {
                takeTriggerLocked();
                m_streamWake.notify_all();
            }
        } else if (isCommand("UserSetLoad", address)) {
            clearCommand(address);
            int64_t set = 0;
            m_nodeMap->readInt("UserSetSelector", set);
            userSetLoadLocked(set);
        } else if (isCommand("UserSetSave", address)) {
            clearCommand(address);
            int64_t set = 0;
            m_nodeMap->readInt("UserSetSelector", set);
            // A set that could not be stored becomes the status of the client's call, while the
            // remaining writes are still worked through.
            if (!userSetSaveLocked(set))
                status = static_cast<int>(WOX_E_RESOURCE);
        } else if (isCommand("GevTimestampControlLatch", address)) {
            clearCommand(address);
            // The time is frozen into the register here, so reads give the same value until the
            // next latch.
            const int64_t ticks = static_cast<int64_t>(ticksLocked());
            pokeRegister("GevTimestampValue", &ticks, 8);
        } else if (isCommand("GevTimestampControlReset", address)) {
            clearCommand(address);
            // Adding the ticks counted so far makes the clock start again from 0: after 5 s with
            // no earlier reset the offset grows by 5,000,000,000.
            m_timestampOffset += static_cast<int64_t>(ticksLocked());
        } else if (isCommand("DeviceReset", address)) {
            clearCommand(address);
            // Lost at once (its exception callbacks are queued first), back after a restart.
            post([this] {
                // Left to the worker because pullCable takes m_lock, which is held here. The
                // restart is posted as a second job to put it behind the callbacks that the loss
                // has queued.
                pullCable();
                post([this] {
                    // The worker itself sleeps, so other queued jobs and their callbacks wait
                    // these 300 ms as well.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    plugCable();
                });
            });
        } else if (is("DeviceUserID", address)) {
            // deviceInfo and the shared record take the name from m_config, so it has to be
            // brought back from the register.
            std::string value;
            int64_t maxLength = 0;
            if (m_nodeMap->getString("DeviceUserID", value, maxLength) == WOX_OK)
                m_config.userId = value;
        } else if (is("GevCurrentIPConfigurationDHCP", address) ||
                   is("GevCurrentIPConfigurationPersistentIP", address)) {
            bool dhcp = false, persistent = false;
            m_nodeMap->readBool("GevCurrentIPConfigurationDHCP", dhcp);
            m_nodeMap->readBool("GevCurrentIPConfigurationPersistentIP", persistent);
            // Link-local stays on whatever the client writes. DHCP on and persistent off, for
            // example, gives LLA and DHCP.
            m_ipConfigBits = WOX_IP_CFG_BIT_LLA | (dhcp ? WOX_IP_CFG_BIT_DHCP : 0u) |
                             (persistent ? WOX_IP_CFG_BIT_STATIC : 0u);
        } else if (isCommand("FileOperationExecute", address)) {
            clearCommand(address);
            // Register-level file operations are not offered: the SDK's file calls are the way in.
            const int64_t failure = 1;
            pokeRegister("FileOperationStatus", &failure, 4);
        }
    }
    // A call that wrote nothing ends here, so plain reads neither publish nor disturb the stream.
    if (writes.empty())
        return status;
    if (m_config.model->transport == WOX_GIGE_DEVICE) {
        // m_config follows the registers, or the next writeIdentityLocked would put the previous
        // persistent address back.
        int64_t v = 0;
        if (m_nodeMap->readInt("GevPersistentIPAddress", v))
            m_config.persistentIp = static_cast<uint32_t>(v);
        if (m_nodeMap->readInt("GevPersistentSubnetMask", v))
            m_config.persistentMask = static_cast<uint32_t>(v);
        if (m_nodeMap->readInt("GevPersistentDefaultGateway", v))
            m_config.persistentGateway = static_cast<uint32_t>(v);
    }
    // Compares with the last record first, so writes that do not touch the persistent state cost
    // no access to the store.
    publishLocked();
    settingsChangedLocked();
    return status;
}

// A feature changed: a running stream takes it from its next frame on, and a stream thread
// waiting for a trigger or for its next frame looks again.
void SimCamera::settingsChangedLocked()
{
    m_settingsDirty = true;
    // An idle camera needs no new snapshot now, because startAcquisitionLocked reads the settings
    // afresh.
    if (!m_acquiring) {
        m_streamWake.notify_all();
        return;
    }
    const bool wasTriggered = m_settings.triggered;
    readSettingsLocked();
    if (wasTriggered != m_settings.triggered) {
        // Free running starts at once; a trigger given before trigger mode was on is not kept.
        m_pendingTriggers = 0;
        m_scheduledTriggers.clear();
        m_frameDue = Clock::now();
    } else if (!m_settings.triggered && m_framesInAcquisition > 0) {
        // Counted from the last exposure, not from now, so frequent changes cannot keep pushing
        // the frame back: going from 10 to 20 frames a second makes it due 50 ms after the last
        // one instead of 100 ms.
        m_frameDue = m_lastExposed + framePeriodLocked();  // a new frame rate applies to the next frame
    }
    m_streamWake.notify_all();
}

uint64_t SimCamera::ticksLocked() const
{
    return ticksAtLocked(Clock::now());
}

uint64_t SimCamera::ticksAtLocked(std::chrono::steady_clock::time_point when) const
{
    // The cameras were powered up with the host: their clocks count from the host's boot.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    // One tick is one nanosecond, which emitFrameLocked and acceptAction rely on when they take
    // 1,000,000,000 ticks for a second.
    return static_cast<uint64_t>(ns - m_timestampOffset);
}

bool SimCamera::userSetSaveLocked(int64_t set)
{
    // Set 0 and negative numbers have no storage: the save reports success and stores nothing.
    return set <= 0 || userSetReplacedLocked(set, m_registers);
}

bool SimCamera::userSetReplacedLocked(int64_t set, std::vector<unsigned char> image)
{
    const auto before = m_userSets.find(set);
    const bool had = before != m_userSets.end();
    std::vector<unsigned char> previous;
    if (had)
        previous.swap(before->second);
    // Put in place before it is stored, because userSetStoredLocked writes what m_userSets holds
    // under this number.
    m_userSets[set] = std::move(image);
    if (userSetStoredLocked(set))
        return true;
    // As a camera whose flash refused the write: the set saved before is still the one it has.
    if (had)
        m_userSets[set] = std::move(previous);
    else
        m_userSets.erase(set);
    return false;
}

bool SimCamera::userSetStoredLocked(int64_t set)
{
    // Without a store the sets live in memory alone, which counts as saved.
    if (!m_config.store)
        return true;
    if (!m_config.store->saveUserSet(m_config.serial, set, m_userSets[set])) {
        sdkLog("Simulated camera %s: user set %lld could not be saved in %s: %s", m_config.serial.c_str(),
               static_cast<long long>(set), m_config.store->folder().c_str(), std::strerror(errno));
        return false;
    }
    // The shared record carries this count instead of the images; a count that differs makes
    // applyShared load the files again. It rises after the file is written, so other programs are
    // not sent to a save that failed.
    ++m_userSetSaves;
    publishLocked();
    return true;
}

// ------------------------------------------------------------------ shared state

SharedCamera SimCamera::sharedRecordLocked()
{
    SharedCamera r;
    r.base = m_config.base;
    r.ip = m_config.ip;
    r.mask = m_config.mask;
    r.gateway = m_config.gateway;
    r.persistentIp = m_config.persistentIp;
    r.persistentMask = m_config.persistentMask;
    r.persistentGateway = m_config.persistentGateway;
    r.ipConfig = m_ipConfigBits;
    r.userId = m_config.userId;
    r.version = m_version;
    if (m_nodeMap)
        m_nodeMap->readInt("UserSetDefault", r.userSetDefault);
    r.userSets = m_userSetSaves;
    return r;
}

// Tells the suite's other programs what changed in the camera's persistent state.
void SimCamera::publishLocked()
{
    const SharedCamera r = sharedRecordLocked();
    if (r == m_shared)
        return;
    // Remembered before the write and kept if it fails, so the same record is not tried again
    // until some value in it changes.
    m_shared = r;
    if (m_config.store && !m_config.store->publish(storeKeysLocked(), r))
        sdkLog("Simulated camera %s: its saved values could not be written to %s (%s); the other programs "
               "and the next start see the ones before", m_config.serial.c_str(), m_config.store->folder().c_str(),
               std::strerror(errno));
}

void SimCamera::applyShared(const SharedCamera& r, bool powerUp)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // State that grew from another description of the camera is not this camera's.
    if (r.base != m_config.base || r == m_shared || m_shutDown)
        return;
    m_config.ip = r.ip;
    m_config.mask = r.mask;
    m_config.gateway = r.gateway;
    m_config.persistentIp = r.persistentIp;
    m_config.persistentMask = r.persistentMask;
    m_config.persistentGateway = r.persistentGateway;
    m_ipConfigBits = r.ipConfig;
    m_config.userId = r.userId;
    m_version = r.version;
    // The files are read just when the count of saves differs. An image of another size than the
    // registers is passed over, and the set already in memory stays.
    if (r.userSets != m_userSetSaves && m_config.store) {
        for (int64_t set = 1; set <= 2; ++set) {
            std::vector<unsigned char> image;
            if (m_config.store->loadUserSet(storeKeysLocked(), set, image) && image.size() == m_registers.size())
                m_userSets[set] = std::move(image);
        }
        // Taken over as it is, so the same saves are not loaded a second time.
        m_userSetSaves = r.userSets;
    }
    // The image is brought in line with the members set above. UserSetDefault is written
    // separately because writeIdentityLocked does not cover it.
    if (m_nodeMap) {
        m_inCameraWrite = true;
        writeIdentityLocked();
        pokeInt("UserSetDefault", r.userSetDefault);
        m_inCameraWrite = false;
        // Later changes of another program leave the values this program works with alone.
        if (powerUp) {
            userSetLoadLocked(r.userSetDefault);
            settingsChangedLocked();
        }
    }
    // The record received becomes the baseline, so a later publishLocked does not send the same
    // values back.
    m_shared = r;
}

// Holds the camera for the suite's other programs as this program's handles hold it.
void SimCamera::holdLocked()
{
    using Open = CameraLock::Open;
    // Monitors count as well: one that is open without a controller holds the camera as shared.
    const Open open = m_owners.empty() ? Open::None : m_exclusive ? Open::Exclusive : Open::Shared;
    m_hold.hold(open, m_controller != nullptr);
}

// The copies leave no entry in m_pendingWrites, so the caller has to see to settingsChangedLocked.
// After a UserSetLoad command the write of the command itself leads there, at the end of
// afterWritesLocked.
void SimCamera::userSetLoadLocked(int64_t set)
{
    // Set 0, a negative number or a set that was not saved all load the defaults.
    const std::vector<unsigned char>* image = &m_defaults;
    auto it = m_userSets.find(set);
    if (set > 0 && it != m_userSets.end())
        image = &it->second;
    // Only the registers a user set holds are restored; identity, network and the
    // user-set selection stay as they are.
    for (const auto& range : m_userSetRanges) {
        if (range.first + range.second <= image->size() && range.first + range.second <= m_registers.size())
            std::memcpy(m_registers.data() + range.first, image->data() + range.first, range.second);
    }
}

// ------------------------------------------------------------------ identity and access

CameraDeviceInfo SimCamera::deviceInfo() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    CameraDeviceInfo info;
    // Zeroed so that fields not filled below read as 0 and each text has a defined rest.
    std::memset(&info, 0, sizeof info);
    info.nMajorVer = 1;
    info.nMinorVer = 2;
    info.nMacAddrHigh = static_cast<uint32_t>(m_config.mac >> 32) & 0xFFFF;
    info.nMacAddrLow = static_cast<uint32_t>(m_config.mac & 0xFFFFFFFF);
    info.nTLayerType = m_config.model->transport;
    // SpecialInfo is filled for one transport, so a reader has to look at nTLayerType before
    // choosing a member.
    if (info.nTLayerType == WOX_GIGE_DEVICE) {
        WOX_GIGE_DEVICE_INFO& g = info.SpecialInfo.stGigEInfo;
        // nIpCfgOption lists the ways the camera can be configured, nIpCfgCurrent the ones
        // switched on now.
        g.nIpCfgOption = WOX_IP_CFG_BIT_STATIC | WOX_IP_CFG_BIT_DHCP | WOX_IP_CFG_BIT_LLA;
        g.nIpCfgCurrent = m_ipConfigBits;
        g.nCurrentIp = m_config.ip;
        g.nCurrentSubNetMask = m_config.mask;
        g.nDefultGateWay = m_config.gateway;
        copyText(g.chManufacturerName, sizeof g.chManufacturerName, kSimVendor);
        copyText(g.chModelName, sizeof g.chModelName, m_config.model->modelName);
        copyText(g.chDeviceVersion, sizeof g.chDeviceVersion, m_version);
        copyText(g.chManufacturerSpecificInfo, sizeof g.chManufacturerSpecificInfo, "DORV simulated camera");
        copyText(g.chSerialNumber, sizeof g.chSerialNumber, m_config.serial);
        copyText(g.chUserDefinedName, sizeof g.chUserDefinedName, m_config.userId);
        g.nNetExport = m_config.hostIp;
    } else {
        WOX_USB3_DEVICE_INFO& u = info.SpecialInfo.stUsb3VInfo;
        u.CrtlInEndPoint = 0x81;
        u.CrtlOutEndPoint = 0x01;
        u.StreamEndPoint = 0x82;
        u.EventEndPoint = 0x83;
        u.idVendor = 0x2DF0;
        u.idProduct = 0x0201;
        u.nDeviceNumber = m_config.deviceNumber;
        copyText(u.chDeviceGUID, sizeof u.chDeviceGUID, "DORV-" + m_config.serial);
        copyText(u.chVendorName, sizeof u.chVendorName, kSimVendor);
        copyText(u.chModelName, sizeof u.chModelName, m_config.model->modelName);
        copyText(u.chFamilyName, sizeof u.chFamilyName, "DV-U");
        copyText(u.chDeviceVersion, sizeof u.chDeviceVersion, m_version);
        copyText(u.chManufacturerName, sizeof u.chManufacturerName, kSimVendor);
        copyText(u.chSerialNumber, sizeof u.chSerialNumber, m_config.serial);
        copyText(u.chUserDefinedName, sizeof u.chUserDefinedName, m_config.userId);
        u.nbcdUSB = 0x0300;
        // Follows the device number from 2 on, so cameras with different numbers also differ in
        // their address.
        u.nDeviceAddress = 2 + m_config.deviceNumber;
    }
    return info;
}

bool SimCamera::isLost() const
{
    // m_lost is atomic, so this answers without waiting for m_lock.
    return m_lost.load();
}

// Decides whether a handle may be opened without changing anything; open does the claiming. The
// order settles which error a caller sees: loss, then missing node map, unreachable subnet, and
// last the rivals for access.
int SimCamera::admissionLocked(unsigned accessMode, bool forUpgrade) const
{
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    // An upgrade may open a camera without a node map, since localUpgrade works without one.
    if (!m_nodeMap && !forUpgrade)
        return static_cast<int>(WOX_E_GC_GENERIC);
    if (m_config.model->transport == WOX_GIGE_DEVICE) {
        // A camera on another subnet cannot be reached until its address is changed.
        if ((m_config.ip & m_config.hostMask) != (m_config.hostIp & m_config.hostMask))
            return static_cast<int>(WOX_E_NETER);
    }
    const bool monitor = accessMode == WOX_ACCESS_MONITOR;
    const bool exclusive = accessMode == WOX_ACCESS_EXCLUSIVE || accessMode == WOX_ACCESS_EXCLUSIVE_WITH_SWITCH;
    // An exclusive handle of this program keeps out monitors as well, while m_inUseElsewhere still
    // lets them in.
    if (m_exclusive || (m_inUseElsewhere && !monitor))
        return static_cast<int>(WOX_E_ACCESS_DENIED);
    if (m_hold.heldElsewhere(!monitor, exclusive))
        return static_cast<int>(WOX_E_ACCESS_DENIED);  // another program of the suite has it
    if (!monitor) {
        if (m_controller != nullptr)
            return static_cast<int>(WOX_E_ACCESS_DENIED);
        // A shared controller may join monitors that are already open, but an exclusive one needs
        // the camera to itself.
        if (exclusive && !m_owners.empty())
            return static_cast<int>(WOX_E_ACCESS_DENIED);
    } else if (m_config.model->transport != WOX_GIGE_DEVICE) {
        return static_cast<int>(WOX_E_SUPPORT);  // USB3 has no monitor access
    }
    return WOX_OK;
}

// Does not ask the control channel, so it returns without a wait and can say yes for a silent
// camera on which open would time out.
bool SimCamera::accessible(unsigned accessMode)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return admissionLocked(accessMode, false) == WOX_OK;
}

int SimCamera::open(Receiver* owner, unsigned accessMode, bool forUpgrade)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // For a lost camera the wait is skipped and admissionLocked reports the loss.
    if (!m_lost) {
        if (const int status = controlChannelLocked(lock); status != WOX_OK)
            return status;
    }
    const int admitted = admissionLocked(accessMode, forUpgrade);
    if (admitted != WOX_OK)
        return admitted;
    // Kept to restore the previous state if the lock between programs is refused below.
    const Receiver* controller = m_controller;
    const bool exclusive = m_exclusive;
    if (accessMode != WOX_ACCESS_MONITOR) {
        m_controller = owner;
        m_exclusive = accessMode == WOX_ACCESS_EXCLUSIVE || accessMode == WOX_ACCESS_EXCLUSIVE_WITH_SWITCH;
    }
    Owner& o = m_owners[owner];
    // Starts from a fresh record, so statistics, resend settings and multicast group of an earlier
    // opening do not carry over.
    o = Owner();
    o.access = accessMode;
    using Open = CameraLock::Open;
    if (!m_hold.hold(m_exclusive ? Open::Exclusive : Open::Shared, m_controller != nullptr)) {
        // Another program of the suite took it since the admission.
        m_owners.erase(owner);
        m_controller = const_cast<Receiver*>(controller);
        m_exclusive = exclusive;
        return static_cast<int>(WOX_E_ACCESS_DENIED);
    }
    return WOX_OK;
}

void SimCamera::close(Receiver* owner)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_owners.find(owner);
        if (it == m_owners.end())
            return;
        m_owners.erase(it);
        // Just the controller's leaving ends the acquisition and resets the transmission; when a
        // monitor closes, the stream goes on for the others.
        if (m_controller == owner) {
            m_controller = nullptr;
            m_exclusive = false;
            stopAcquisitionLocked();
            m_inCameraWrite = true;
            pokeInt("TLParamsLocked", 0);
            m_inCameraWrite = false;
            m_transmission = WOX_TRANSTYPE_UNICAST;
        }
        // Last, because it works out the claim from m_owners, m_exclusive and m_controller as they
        // are after the removal.
        holdLocked();
    }
}

int SimCamera::genicamXml(std::string& xml, bool& reportLength)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    // A scripted answer replaces the real XML, and a failure status goes before a scripted text.
    // In the normal case reportLength keeps the value the caller gave it.
    if (m_scriptedXml || m_scriptedStatus != 0) {
        reportLength = m_scriptedReportLength;
        if (m_scriptedStatus != 0)
            return static_cast<int>(m_scriptedStatus);
        xml = *m_scriptedXml;
        return WOX_OK;
    }
    xml = m_xml;
    return WOX_OK;
}

int SimCamera::accessMode(const char* name, bool writableHandle, WOX_XML_AccessMode& mode)
{
    return featureOp([&](GenicamNodeMap& map) { return map.accessMode(name, writableHandle, mode); });
}

int SimCamera::getInt(const char* name, IntFeature& out)
{
    return featureOp([&](GenicamNodeMap& map) { return map.getInt(name, out); });
}

int SimCamera::setInt(const char* name, int64_t value)
{
    return featureOp([&](GenicamNodeMap& map) { return map.setInt(name, value); });
}

int SimCamera::getFloat(const char* name, FloatFeature& out)
{
    return featureOp([&](GenicamNodeMap& map) { return map.getFloat(name, out); });
}

int SimCamera::setFloat(const char* name, double value)
{
    return featureOp([&](GenicamNodeMap& map) { return map.setFloat(name, value); });
}

int SimCamera::getEnum(const char* name, EnumFeature& out)
{
    return featureOp([&](GenicamNodeMap& map) { return map.getEnum(name, out); });
}

int SimCamera::setEnum(const char* name, int64_t value)
{
    return featureOp([&](GenicamNodeMap& map) { return map.setEnum(name, value); });
}

int SimCamera::setEnumByString(const char* name, const char* entry)
{
    return featureOp([&](GenicamNodeMap& map) { return map.setEnumByString(name, entry); });
}

int SimCamera::getBool(const char* name, bool& out)
{
    return featureOp([&](GenicamNodeMap& map) { return map.getBool(name, out); });
}

int SimCamera::setBool(const char* name, bool value)
{
    return featureOp([&](GenicamNodeMap& map) { return map.setBool(name, value); });
}

int SimCamera::getString(const char* name, std::string& out, int64_t& maxLength)
{
    return featureOp([&](GenicamNodeMap& map) { return map.getString(name, out, maxLength); });
}

int SimCamera::setString(const char* name, const char* value)
{
    return featureOp([&](GenicamNodeMap& map) { return map.setString(name, value); });
}

int SimCamera::execute(const char* name)
{
    return featureOp([&](GenicamNodeMap& map) { return map.execute(name); });
}

int SimCamera::readPort(uint64_t address, void* buffer, uint64_t length)
{
    return featureOp([&](GenicamNodeMap&) -> int {
        // Registers take 32-bit sizes, so longer requests are refused before the cast could
        // shorten them: 0x100000004 would become 4.
        if (length > 0xFFFFFFFFu || !readRegisters(address, static_cast<uint32_t>(length), buffer))
            return static_cast<int>(WOX_E_INVALID_ADDRESS);
        return WOX_OK;
    });
}

int SimCamera::writePort(uint64_t address, const void* buffer, uint64_t length)
{
    return featureOp([&](GenicamNodeMap&) -> int {
        // A raw write is noted like a feature write, so a nonzero value sent to a command's
        // register runs the command. The start address is what counts: a longer block that begins
        // lower and covers the register does not run it.
        if (length > 0xFFFFFFFFu || !writeRegisters(address, static_cast<uint32_t>(length), buffer))
            return static_cast<int>(WOX_E_INVALID_ADDRESS);
        return WOX_OK;
    });
}

// ------------------------------------------------------------------ feature files

std::string SimCamera::featureFileTextLocked()
{
    // Dereferences m_nodeMap, which featureOp has checked by the time it runs this.
    return genicam::featureFileText(*m_nodeMap, m_config.model->modelName);
}

int SimCamera::featureSave(const std::string& path)
{
    std::string text;
    // The text is collected under the lock and written to disk after it, so a slow disk does not
    // hold up the stream.
    const int status = featureOp([&](GenicamNodeMap&) {
        text = featureFileTextLocked();
        return static_cast<int>(WOX_OK);
    });
    if (status != WOX_OK)
        return status;
    // Written beside the target and renamed over it once whole: a failed save keeps the
    // user's earlier file. Unbuffered, so that a write falling short is seen.
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return static_cast<int>(WOX_E_PARAMETER);
    // commit is what replaces the target; returning without it discards the temporary file.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
        return static_cast<int>(WOX_E_RESOURCE);
    return WOX_OK;
}

int SimCamera::applyFeatureTextLocked(const std::string& text)
{
    return genicam::applyFeatureText(*m_nodeMap, text, m_config.model->modelName);
}

int SimCamera::featureLoad(const std::string& path)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return static_cast<int>(WOX_E_PARAMETER);
    // The limit of 4 MiB is applied before the file is read into memory.
    if (file.size() > 4 * 1024 * 1024)
        return static_cast<int>(WOX_E_PARAMETER);
    const QByteArray data = file.readAll();
    // The whole text is applied in one operation, so the camera reacts once at the end instead of
    // after each line.
    return featureOp([&](GenicamNodeMap&) { return applyFeatureTextLocked(data.toStdString()); });
}

// ------------------------------------------------------------------ test control

void SimCamera::setScriptedXml(const std::string* xml, unsigned failStatus, bool reportLength)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A null xml with a failStatus of 0 takes genicamXml back to the camera's real description.
    m_scriptedXml.reset(xml ? new std::string(*xml) : nullptr);
    m_scriptedStatus = failStatus;
    m_scriptedReportLength = reportLength;
}

int SimCamera::setFeatureInside(const char* name, const char* value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_nodeMap || !m_nodeMap->hasNode(name))
        return static_cast<int>(WOX_E_GC_ARGUMENT);
    m_pendingWrites.clear();
    // The camera changes its own registers: no access checks apply.
    const uint64_t address = m_nodeMap->registerAddress(name);
    bool ok = false;
    const FeatureKind kind = m_nodeMap->kind(name);
    if (address != 0 && (kind == FeatureKind::Integer || kind == FeatureKind::Enumeration ||
                         kind == FeatureKind::Boolean)) {
        // Base 0 accepts decimal, 0x and octal numbers.
        const int64_t v = std::strtoll(value, nullptr, 0);
        int64_t parsed = v;
        if (kind == FeatureKind::Enumeration) {
            // The name of an entry goes before a number. A text that is neither leaves the parsed
            // value at 0.
            const int64_t byName = m_nodeMap->enumEntryValue(name, value);
            if (byName >= 0)
                parsed = byName;
        }
        ok = address + 4 <= m_registers.size();
        if (ok)
            std::memcpy(m_registers.data() + address, &parsed, 4);
        // Noted by hand, since the direct copy bypasses writeRegisters; without the entry
        // afterWritesLocked would not react to the change.
        m_pendingWrites.push_back(address);
    } else if (address != 0 && kind == FeatureKind::Float) {
        const double v = std::strtod(value, nullptr);
        ok = address + 8 <= m_registers.size();
        if (ok)
            std::memcpy(m_registers.data() + address, &v, 8);
        m_pendingWrites.push_back(address);
    } else {
        // Strings, other kinds and features without a register address of their own are left to
        // the node map.
        ok = m_nodeMap->writeFromString(name, value);
    }
    const int reaction = afterWritesLocked();
    return !ok ? static_cast<int>(WOX_E_GC_GENERIC) : reaction;
}

void SimCamera::setLossRate(unsigned packetPermille, unsigned framePermille)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // emitFrameLocked compares these with a random number from 0 to 999, so 1000 loses everything
    // and 0 nothing.
    m_packetLoss = std::min(packetPermille, 1000u);
    m_frameLoss = std::min(framePermille, 1000u);
}

void SimCamera::setInUseElsewhere(bool inUse)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_inUseElsewhere = inUse;
}

void SimCamera::pullCable()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_lost)
        loseLocked(lock);
}

// Releases m_lock on the way and holds it again on return, so callers must not rely on what they
// read before. It joins the stream thread and therefore must not be called on it.
void SimCamera::loseLocked(std::unique_lock<std::mutex>& lock)
{
    // Set before the lock is released, so calls that get in during the join fail and no second
    // loss begins.
    m_lost = true;
    m_controlChanged.notify_all();
    m_acquiring = false;
    m_streamStop = true;
    m_streamWake.notify_all();
    // Leaves m_stream without a thread, which is how startAcquisitionLocked knows after a restart
    // that it has to create a new one.
    std::thread stream = std::move(m_stream);
    // Copied, because m_owners can change once the lock is released. The posted job just looks
    // these pointers up in m_callbacks and does not dereference them.
    std::vector<Receiver*> owners;
    for (auto& entry : m_owners)
        owners.push_back(entry.first);
    // Every handle fails at once; the exception callbacks follow on the camera's thread.
    for (Receiver* r : owners)
        r->deviceLost();
    // The stream thread needs m_lock to see m_streamStop, so joining it with the lock held would
    // never end.
    lock.unlock();
    if (stream.joinable())
        stream.join();
    post([this, owners] {
        std::lock_guard<std::recursive_mutex> cbLock(m_callbackLock);
        for (Receiver* r : owners) {
            // Looked up when the job runs, so a handle that has removed its callback by then gets
            // none.
            auto it = m_callbacks.find(r);
            if (it != m_callbacks.end() && it->second.exception)
                it->second.exception(WOX_EXCEPTION_DEV_DISCONNECT, it->second.exceptionUser);
        }
    });
    lock.lock();
}

void SimCamera::plugCable()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Also refuses after shutDown, so a restart still waiting in the queue has no effect.
    if (!m_lost || m_shutDown)
        return;
    // Powered up again: closed, at its persistent settings.
    m_owners.clear();
    m_controller = nullptr;
    m_exclusive = false;
    holdLocked();
    m_transmission = WOX_TRANSTYPE_UNICAST;
    // The user set chosen by UserSetDefault is kept in the camera's flash and loaded at power-up.
    int64_t powerUpSet = 0;
    // Read before the registers are replaced below, which would lose it.
    if (m_nodeMap)
        m_nodeMap->readInt("UserSetDefault", powerUpSet);
    // The order matters: the defaults wipe what clients changed, the power-up set goes over them,
    // and the identity comes after both, because m_defaults still holds the name, addresses and
    // version from construction.
    m_registers = m_defaults;
    m_inCameraWrite = true;
    pokeInt("UserSetDefault", powerUpSet);
    m_inCameraWrite = false;
    if (m_nodeMap)
        userSetLoadLocked(powerUpSet);
    writeIdentityLocked();
    // isLost reads this without the lock, so it falls only when the registers are complete again.
    m_lost = false;
    settingsChangedLocked();
}

// ------------------------------------------------------------------ a silent control channel

void SimCamera::setControlFault(bool on)
{
    // Keeps callers apart to the end, including the join and the plugCable call, which run without
    // m_lock.
    std::lock_guard<std::mutex> control(m_faultControl);
    std::thread ended;
    bool back = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (on == m_controlFault || m_shutDown)
            return;
        m_controlFault = on;
        // The watch of an earlier fault ended with it (or with the loss).
        ended = std::move(m_silenceWatch);
        if (on) {
            m_silentFrom = Clock::now();
            m_silenceWatch = std::thread(&SimCamera::silenceWatchLoop, this);
        } else {
            if (m_controlSilent)
                sdkLog("Simulated camera %s answers on its control channel again", m_config.serial.c_str());
            m_controlSilent = false;
            back = m_lostToSilence;
            m_lostToSilence = false;
        }
        // Wakes the calls waiting in controlChannelLocked and the watch, which test the flags
        // again.
        m_controlChanged.notify_all();
    }
    // Joined after m_lock is released, since the watch needs it to see that its fault is over.
    if (ended.joinable())
        ended.join();
    // A camera lost to its silence answers discovery again: back, closed.
    if (back)
        plugCable();
}

unsigned SimCamera::controlTimeouts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_controlTimeouts;
}

// Without a fault it returns at once. The first calls during a fault wait up to 500 ms with m_lock
// released, and later ones fail immediately because m_controlSilent is set. Whatever the caller
// read earlier has to be looked up again after it.
int SimCamera::controlChannelLocked(std::unique_lock<std::mutex>& lock)
{
    if (!m_controlFault)
        return WOX_OK;
    if (m_controlSilent)
        return static_cast<int>(WOX_E_GC_TIMEOUT);
    // The call waits for an answer; the camera's stream goes on meanwhile. Calls made during
    // the wait end with it, as they would queue behind it.
    ++m_controlWaiters;
    const bool ended = m_controlChanged.wait_for(lock, kSilentCallTimeout,
                                                 [&] { return !m_controlFault || m_controlSilent || m_lost; });
    // While this count is above 0 silenceWatchLoop does not declare the camera lost.
    --m_controlWaiters;
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (!m_controlFault)
        return WOX_OK;  // it answered in time
    // Counts a call that sat out its whole time. One woken because another call had timed out
    // returns the same error but is not counted.
    if (!ended)
        ++m_controlTimeouts;
    if (!m_controlSilent) {
        m_controlSilent = true;
        sdkLog("Simulated camera %s does not answer on its control channel: its calls fail at once (time-out) "
               "until it answers again",
               m_config.serial.c_str());
    }
    // Busy with the call until now: the silence counts from here.
    m_silentFrom = Clock::now();
    // Ends the other waiting calls and lets the watch work out its deadline from the new
    // m_silentFrom.
    m_controlChanged.notify_all();
    return static_cast<int>(WOX_E_GC_TIMEOUT);
}

void SimCamera::silenceWatchLoop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_controlFault && !m_lost && !m_shutDown) {
        // Worked out again on each pass, so a heartbeat time changed meanwhile is taken into
        // account.
        int64_t heartbeatMs = kDefaultHeartbeatMs;
        if (m_nodeMap && m_nodeMap->hasNode("GevHeartbeatTimeout") &&
            m_nodeMap->readInt("GevHeartbeatTimeout", heartbeatMs))
            heartbeatMs = std::min(std::max(heartbeatMs, kShortestHeartbeatMs), kLongestHeartbeatMs);
        else
            heartbeatMs = kDefaultHeartbeatMs;
        // The loss comes after two thirds of the heartbeat time: 3000 ms gives 2000 ms of silence.
        const Clock::time_point due = m_silentFrom + std::chrono::milliseconds(heartbeatMs * 2 / 3);
        if (m_controlWaiters > 0) {
            m_controlChanged.wait(lock);  // busy with a call: its end says when
            continue;
        }
        if (Clock::now() < due) {
            // A notification can end the wait early, so the loop starts over and tests flags,
            // waiting calls and deadline again.
            m_controlChanged.wait_until(lock, due);
            continue;
        }
        sdkLog("Simulated camera %s stopped answering on its control channel: lost", m_config.serial.c_str());
        // Tells setControlFault that it may plug the camera in again; a cable pulled by hand stays
        // out. It has to be set first, because loseLocked releases m_lock and lets setControlFault
        // in.
        m_lostToSilence = true;
        loseLocked(lock);
        return;
    }
}

void SimCamera::fireEvent(const char* name, unsigned short id)
{
    WOX_EVENT_OUT_INFO event;
    std::memset(&event, 0, sizeof event);
    // One byte less than the field, so the zero from memset stays as the terminator.
    std::strncpy(event.EventName, name, sizeof event.EventName - 1);
    event.nEventID = id;
    event.nStreamChannel = 0;
    uint64_t ticks = 0;
    std::vector<Receiver*> owners;  // open handles; a closed one gets no events
    {
        // Takes m_lock itself, which is why functions that already hold it post this call instead
        // of making it.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_lost)
            return;
        // The time at which this job runs, not the frame's own time stamp.
        ticks = ticksLocked();
        for (auto& entry : m_owners)
            owners.push_back(entry.first);
    }
    event.nTimestampHigh = static_cast<uint32_t>(ticks >> 32);
    event.nTimestampLow = static_cast<uint32_t>(ticks);
    // A further job, so the callbacks run without m_lock and may call the camera. It is mutable
    // because they get a pointer to the job's own copy of the event, which the receivers share one
    // after another.
    post([this, event, owners]() mutable {
        std::lock_guard<std::recursive_mutex> cbLock(m_callbackLock);
        for (Receiver* r : owners) {
            // Looked up for each: a callback may unregister itself or another.
            auto it = m_callbacks.find(r);
            if (it != m_callbacks.end() && it->second.event)
                it->second.event(&event, it->second.eventUser);
        }
    });
}

void SimCamera::pulseLine(unsigned line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A pulse on another line, or while no line-triggered acquisition runs, is lost and not kept
    // for later.
    if (m_acquiring && m_settings.triggered && !m_settings.softwareSource && m_settings.lineSource == line) {
        takeTriggerLocked();
        m_streamWake.notify_all();
    }
}

void SimCamera::wakeStreamLate(unsigned periods)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Applies to one free-running frame, after which streamLoop sets it back to zero. Three
    // periods at 10 frames a second deliver that frame 300 ms late with its scheduled time stamp,
    // since this is still under the 400 ms that stallLocked allows.
    m_wakeLate = periods * framePeriodLocked();
    m_streamWake.notify_all();
}

// False means that the keys do not match and the command is not for this camera. True means it was
// received, with the outcome in status, even if the camera was not waiting for a trigger.
bool SimCamera::acceptAction(const WOX_ACTION_CMD_INFO& cmd, int& status)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The simulated cameras hold device key 0, group key 0 and group mask 0xFFFFFFFF.
    const uint32_t deviceKey = 0, groupKey = 0, groupMask = 0xFFFFFFFFu;
    if (cmd.nDeviceKey != deviceKey || cmd.nGroupKey != groupKey || (cmd.nGroupMask & groupMask) == 0)
        return false;
    status = 0;
    const uint64_t now = ticksLocked();
    const uint64_t at = static_cast<uint64_t>(std::max<int64_t>(cmd.nActionTime, 0));
    // The second is added to the action time instead of taken from now, which is unsigned and
    // would wrap during the clock's first second.
    if (cmd.bActionTimeEnable && at + 1000000000ull < now) {
        status = static_cast<int>(WOX_E_PARAMETER);  // scheduled more than a second in the past
        return true;
    }
    if (!m_acquiring || !m_settings.triggered)
        return true;
    if (cmd.bActionTimeEnable && at > now) {
        // Acts when the camera's clock reaches the action time (at most ten seconds ahead).
        const uint64_t delay = std::min<uint64_t>(at - now, 10000000000ull);
        // Kept as a point of the steady clock, so a later timestamp reset does not move it.
        m_scheduledTriggers.push_back(Clock::now() + std::chrono::nanoseconds(delay));
    } else {
        takeTriggerLocked();
    }
    m_streamWake.notify_all();
    return true;
}

// ------------------------------------------------------------------ acquisition

int SimCamera::startGrabbing(Receiver* who)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (const int status = controlChannelLocked(lock); status != WOX_OK)
        return status;
    // Looked up after controlChannelLocked, which may have released the lock while handles were
    // opened or closed.
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(WOX_E_CALLORDER);
    Owner& o = it->second;
    // A monitor that set no group has 0 here and takes whatever group the controller uses. It
    // starts no acquisition of its own.
    if (o.access == WOX_ACCESS_MONITOR) {
        // A monitor joins the multicast stream that the controller set up.
        if (m_transmission == WOX_TRANSTYPE_UNICAST ||
            (o.multicastGroup != 0 && o.multicastGroup != m_multicastGroup))
            return static_cast<int>(WOX_E_GC_ACCESS);
        o.receiving = true;
        o.stats = WOX_MATCH_INFO_NET_DETECT{};
        return WOX_OK;
    }
    if (who != m_controller)
        return static_cast<int>(WOX_E_GC_ACCESS);
    if (m_upgrading)
        return static_cast<int>(WOX_E_PRECONDITION);
    o.receiving = true;
    o.stats = WOX_MATCH_INFO_NET_DETECT{};
    // Does nothing if an AcquisitionStart command already started the stream; this handle then
    // simply receives from the next frame on.
    startAcquisitionLocked();
    return WOX_OK;
}

int SimCamera::stopGrabbing(Receiver* who)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(m_lost ? WOX_E_PRECONDITION : WOX_E_CALLORDER);
    it->second.receiving = false;
    // A monitor that stops leaves the stream running for the others.
    if (who == m_controller)
        stopAcquisitionLocked();
    return WOX_OK;
}

void SimCamera::setThrowAbnormal(Receiver* who, bool dropIncomplete)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_owners.find(who);
    if (it != m_owners.end())
        it->second.throwAbnormal = dropIncomplete;
}

int SimCamera::netDetect(Receiver* who, WOX_MATCH_INFO_NET_DETECT& out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(WOX_E_CALLORDER);
    // Copied under the lock, so the counters belong to the same moment. startGrabbing sets them
    // back to zero.
    out = it->second.stats;
    return WOX_OK;
}

void SimCamera::startAcquisitionLocked()
{
    if (m_acquiring || m_lost || !m_nodeMap)
        return;
    // Read first, since the event mask used below comes from the new snapshot.
    readSettingsLocked();
    m_acquiring = true;
    // Frame numbers begin again with each acquisition, while m_triggerIndex and m_sceneLines run
    // on.
    m_frameNumber = 0;
    m_framesInAcquisition = 0;
    m_pendingTriggers = 0;
    m_scheduledTriggers.clear();
    m_frameDue = Clock::now();
    // The zero point of the clock: the link counts as free, so the last frame of an earlier
    // acquisition does not hold back the first of this one.
    m_lastDelivery = Clock::time_point();
    m_wakeLate = Clock::duration::zero();
    // The thread outlives an acquisition and waits between them. A new one is needed for the first
    // start and after a loss, which took the old one away.
    if (!m_stream.joinable()) {
        m_streamStop = false;
        m_stream = std::thread(&SimCamera::streamLoop, this);
    }
    if (m_settings.eventMask & (1u << 2))
        post([this] { fireEvent(kEvents[2].name, kEvents[2].id); });
    m_streamWake.notify_all();
}

// Leaves the stream thread alive; it goes back to waiting for the next start.
void SimCamera::stopAcquisitionLocked()
{
    if (!m_acquiring)
        return;
    m_acquiring = false;
    m_streamWake.notify_all();
}

// Reads one feature while a selector points at `index`; the selector is restored.
template <typename Read>
static void atSelector(GenicamNodeMap& map, std::vector<unsigned char>& registers, const char* selector,
                       int64_t index, Read read)
{
    // The selector is changed directly in the image, so no reaction of the camera follows. m_lock
    // has to be held throughout, because until the value is restored the registers show a selector
    // the client did not choose.
    const uint64_t address = map.registerAddress(selector);
    // A model without this selector has its feature read as it stands.
    if (address == 0 || address + 4 > registers.size()) {
        read();
        return;
    }
    uint32_t saved = 0;
    std::memcpy(&saved, registers.data() + address, 4);
    const uint32_t wanted = static_cast<uint32_t>(index);
    std::memcpy(registers.data() + address, &wanted, 4);
    read();
    std::memcpy(registers.data() + address, &saved, 4);
}

// Builds a complete new snapshot and assigns it at the end, so m_settings still holds the previous
// patterns for comparison. It needs m_nodeMap and is run under m_lock.
void SimCamera::readSettingsLocked()
{
    m_settingsDirty = false;
    GenicamNodeMap& map = *m_nodeMap;
    StreamSettings s;
    int64_t v = 0;
    map.readInt("Width", v);
    s.width = static_cast<uint32_t>(v);
    map.readInt("Height", v);
    s.height = static_cast<uint32_t>(v);
    map.readInt("OffsetX", v);
    s.offsetX = static_cast<uint32_t>(v);
    map.readInt("OffsetY", v);
    s.offsetY = static_cast<uint32_t>(v);
    map.readInt("PixelFormat", v);
    s.pixelFormat = static_cast<uint32_t>(v);
    double throughput = 0;
    // Accepted as a pair, because the time a frame takes on the link needs both the rate and the
    // bytes.
    if (map.readFloat("LinkThroughput", throughput) && throughput > 0 && map.readInt("LinkFrameBytes", v) && v > 0) {
        s.linkThroughput = throughput;
        s.linkFrameBytes = static_cast<double>(v);
    }
    // The presence of the BalanceRatio feature is what makes a camera a colour camera here.
    s.colour = map.hasNode("BalanceRatio");
    s.jpeg = map.readEnumEntry("ImageCompressionMode") == "JPEG";
    double rate = 10;
    if (map.readFloat("ResultingFrameRate", rate) && rate > 0)
        s.frameRate = rate;
    // Source 7 is the software trigger; other values are the line numbers that pulseLine compares
    // with.
    int64_t mode = 0, source = 7;
    atSelector(map, m_registers, "TriggerSelector", 0, [&] {
        map.readInt("TriggerMode", mode);
        map.readInt("TriggerSource", source);
    });
    s.triggered = mode == 1;
    s.softwareSource = source == 7;
    s.lineSource = static_cast<unsigned>(source);
    map.readInt("AcquisitionMode", v);
    s.acquisitionMode = static_cast<unsigned>(v);
    map.readInt("AcquisitionFrameCount", s.frameCount);
    map.readFloat("ExposureTime", s.exposure);
    map.readFloat("Gain", s.gain);
    for (int c = 0; c < 3 && s.colour; ++c) {
        atSelector(map, m_registers, "BalanceRatioSelector", c, [&] {
            int64_t ratio = 1024;
            map.readInt("BalanceRatio", ratio);
            // 1024 stands for a ratio of 1.0, so a register of 1400 gives 1.367.
            s.balance[c] = ratio / 1024.0;
        });
    }
    bool chunk = false;
    s.chunkActive = map.readBool("ChunkModeActive", chunk) && chunk;
    if (map.readInt("ChunkEnable_Reg", v))
        s.chunkMask = static_cast<uint32_t>(v);
    // Keeps bits 0 to 8, the nine that emitFrameLocked can write into the image.
    if (map.readInt("FrameSpecInfo_Reg", v))
        s.frameSpecMask = static_cast<uint32_t>(v) & 0x1FF;
    for (int e = 0; e < 4; ++e) {
        atSelector(map, m_registers, "EventSelector", e, [&] {
            int64_t on = 0;
            if (map.readInt("EventNotification", on) && on == 1)
                s.eventMask |= 1u << e;
        });
    }
    // The second name is tried when the first cannot be read. The floor of 576 also keeps the
    // divisor of the packet count in emitFrameLocked above 0.
    if (map.readInt("GevSCPSPacketSize", v) || map.readInt("DeviceStreamChannelPacketSize", v))
        s.packetSize = static_cast<uint32_t>(std::max<int64_t>(v, 576));
    // Comes after the offsets, colour, exposure, gain and balance, which it copies from s into the
    // geometry and the response.
    readSensorLocked(s);
    // A pattern computes its rows when it is built, so the old one is kept as long as format,
    // size, geometry and response are equal, and a change of trigger mode costs nothing. Frames
    // already handed out hold their own reference to an earlier pattern.
    auto patternFor = [&](const std::shared_ptr<const FramePattern>& old, uint32_t format) {
        const bool same = old && old->pixelFormat() == format && old->width() == s.width &&
                          old->height() == s.height && old->geometry() == s.geometry &&
                          old->response() == s.response;
        return same ? old
                    : std::make_shared<const FramePattern>(format, s.width, s.height, s.geometry, s.response);
    };
    s.pattern = patternFor(m_settings.pattern, s.pixelFormat);
    // The encoder takes 8-bit grey or RGB, so a JPEG needs a pattern of its own beside the one in
    // the camera's pixel format.
    if (s.jpeg)
        s.jpegSource = patternFor(m_settings.jpegSource, s.colour ? WOX_PIXEL_RGB8_Packed : WOX_PIXEL_Mono8);
    m_settings = s;
}

void SimCamera::readSensorLocked(StreamSettings& s)
{
    GenicamNodeMap& map = *m_nodeMap;
    int64_t v = 0;
    SensorGeometry& g = s.geometry;
    if (map.readInt("SensorWidth", v))
        g.sensorWidth = static_cast<uint32_t>(v);
    if (map.readInt("SensorHeight", v))
        g.sensorHeight = static_cast<uint32_t>(v);
    g.lineScan = map.readInt("DeviceScanType", v) && v == 1;
    g.colour = s.colour;
    g.offsetX = s.offsetX;
    g.offsetY = s.offsetY;
    // A missing or zero factor leaves the binning at 1.
    if (map.readInt("BinningHorizontal", v) && v > 0)
        g.binX = static_cast<uint32_t>(v);
    if (map.readInt("BinningVertical", v) && v > 0)
        g.binY = static_cast<uint32_t>(v);

    SensorResponse& r = s.response;
    r.exposureUs = s.exposure;
    r.fullScaleExposureUs = m_config.model->fullScaleExposureUs;
    r.gainDb = s.gain;
    map.readFloat("BlackLevel", r.blackLevel);
    if (s.colour) {
        // The colour pixels' sensitivities to the scene's white: the default balance ratios make it white.
        const double sensitivity[3] = {1024.0 / 1400.0, 1.0, 1024.0 / 1650.0};
        // For red, 1024 / 1400 times a ratio of 1400 / 1024 is 1, so a register of 1400 levels red
        // with green; for blue it is 1650.
        for (int c = 0; c < 3; ++c) {
            r.sensitivity[c] = sensitivity[c];
            r.balance[c] = s.balance[c];
        }
    }
    bool on = false;
    if (map.readBool("GammaEnable", on) && on) {
        map.readInt("GammaSelector", v);
        // Selector value 2 means sRGB, other values the number in Gamma.
        r.gammaMode = v == 2 ? 2 : 1;
        map.readFloat("Gamma", r.gamma);
    }
    if (map.readBool("LUTEnable", on) && on) {
        uint64_t address = 0;
        // LUTValue is addressed through LUTIndex, so its address at index 0 is the start of the
        // table, whose entries lie 4 bytes apart.
        atSelector(map, m_registers, "LUTIndex", 0, [&] { address = map.registerAddress("LUTValue"); });
        if (address != 0 && address + 1024 * 4 <= m_registers.size()) {
            r.lut.resize(1024);
            for (size_t i = 0; i < 1024; ++i) {
                uint32_t entry = 0;
                std::memcpy(&entry, m_registers.data() + address + i * 4, 4);
                // The table holds 12-bit values, so larger entries are cut to 4095.
                r.lut[i] = static_cast<uint16_t>(std::min<uint32_t>(entry, 4095));
            }
        }
    }

    // Automatic functions and the areas they measure (the first area used for each).
    s.exposureAuto = map.readInt("ExposureAuto", v) ? static_cast<int>(v) : 0;
    s.gainAuto = map.readInt("GainAuto", v) ? static_cast<int>(v) : 0;
    s.balanceAuto = s.colour && map.readInt("BalanceWhiteAuto", v) ? static_cast<int>(v) : 0;
    if (map.readInt("Brightness", v))
        s.brightnessTarget = static_cast<double>(v);
    // getFloat brings the limits along with the value; autoFunctionsLocked clamps to them.
    map.getFloat("ExposureTime", s.exposureRange);
    map.getFloat("Gain", s.gainRange);
    int64_t widthMax = g.sensorWidth, heightMax = g.sensorHeight;
    map.readInt("WidthMax", widthMax);
    map.readInt("HeightMax", heightMax);
    const uint32_t whole[4] = {0, 0, static_cast<uint32_t>(widthMax), static_cast<uint32_t>(heightMax)};
    // The whole image is the fallback for a use to which no area is assigned.
    std::copy(whole, whole + 4, s.intensityArea);
    std::copy(whole, whole + 4, s.balanceArea);
    bool intensityFound = false, balanceFound = false;
    for (int a = 0; a < 2; ++a) {
        atSelector(map, m_registers, "AutoFunctionAOISelector", a, [&] {
            int64_t x = 0, y = 0, w = 0, h = 0;
            bool intensity = false, balance = false;
            map.readBool("AutoFunctionAOIUsageIntensity", intensity);
            map.readBool("AutoFunctionAOIUsageWhiteBalance", balance);
            // An area that is incomplete or has no size is passed over, whatever uses are switched
            // on for it.
            if (!map.readInt("AutoFunctionAOIOffsetX", x) || !map.readInt("AutoFunctionAOIOffsetY", y) ||
                !map.readInt("AutoFunctionAOIWidth", w) || !map.readInt("AutoFunctionAOIHeight", h) || w <= 0 ||
                h <= 0)
                return;
            const uint32_t area[4] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                                      static_cast<uint32_t>(h)};
            if (intensity && !intensityFound) {
                intensityFound = true;
                std::copy(area, area + 4, s.intensityArea);
            }
            if (balance && !balanceFound) {
                balanceFound = true;
                std::copy(area, area + 4, s.balanceArea);
            }
        });
    }
}

void SimCamera::streamLoop()
{
    // Linux allows 15 characters for a thread name; this one has 11.
    pthread_setname_np(pthread_self(), "dorv-simcam");  // the camera, apart from the client's threads
    // Held except while waiting, so frames are numbered and pushed under the lock. Producing the
    // pixels is left to the receivers, or it would block the feature calls.
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_streamStop) {
        if (!m_acquiring) {
            // Each wait in this loop is followed by a fresh pass, so a spurious wake or a changed
            // setting just repeats the tests.
            m_streamWake.wait(lock);
            continue;
        }
        if (m_settingsDirty)
            readSettingsLocked();
        if (m_settings.triggered) {
            const auto now = Clock::now();
            for (auto it = m_scheduledTriggers.begin(); it != m_scheduledTriggers.end();) {
                if (*it <= now) {
                    // Goes through the same limit as other triggers, so scheduled ones beyond
                    // kHeldTriggers are dropped too.
                    takeTriggerLocked();
                    it = m_scheduledTriggers.erase(it);
                } else {
                    ++it;
                }
            }
            if (m_pendingTriggers == 0) {
                if (m_scheduledTriggers.empty())
                    m_streamWake.wait(lock);
                else
                    m_streamWake.wait_until(
                        lock, *std::min_element(m_scheduledTriggers.begin(), m_scheduledTriggers.end()));
                continue;
            }
            // The link carries a triggered frame no faster than a free-running one.
            const auto deliverAt = m_lastDelivery + linkTimeLocked();
            if (now < deliverAt) {
                m_streamWake.wait_until(lock, deliverAt);
                continue;
            }
            --m_pendingTriggers;
            // Counts the triggers that were taken up for a frame, not the ones dropped while the
            // camera was busy.
            ++m_triggerIndex;
            m_lastExposed = Clock::now();
            m_lastDelivery = m_lastExposed;
            // Runs after the frame has gone out, so a new exposure or gain shows from the next
            // frame on.
            autoFunctionsLocked(emitFrameLocked(m_lastExposed));
            continue;
        }
        // Free running: the next frame is due one frame period after the last one, at the rate
        // the settings give now; the link takes a frame's bytes no faster than it carries them.
        const auto now = Clock::now();
        const auto stall = stallLocked();
        if (m_frameDue + stall < now)
            m_frameDue = now;  // after a long stall the sensor's schedule starts again from now
        // The later of the sensor's schedule and the link being free again: due at 100 ms with the
        // link busy until 120 ms gives 120 ms.
        const auto deliverAt = std::max(m_frameDue, m_lastDelivery + linkTimeLocked());
        if (now < deliverAt + m_wakeLate) {
            m_streamWake.wait_until(lock, deliverAt + m_wakeLate);
            continue;
        }
        m_wakeLate = Clock::duration::zero();
        // Stamped with its scheduled time: the sensor's pace does not depend on this thread's.
        // Frames this thread was late for still come, as a driver's ring hands over what it held,
        // each marked with how late it comes: the receiver gives it the time it would have had.
        const auto exposed = m_frameDue;
        const SceneTime scene = emitFrameLocked(exposed, now - deliverAt);
        m_lastExposed = exposed;
        // The link sent the frame when it was due; a late wake of this thread does not slow it.
        m_lastDelivery = deliverAt + stall < now ? now : deliverAt;
        // Counted from the scheduled time, so delays do not add up: at 10 frames a second a frame
        // due at 100 ms and sent at 103 ms is followed by one due at 200 ms.
        m_frameDue = exposed + framePeriodLocked();
        autoFunctionsLocked(scene);
    }
}

// A camera still busy with the frames of the triggers it holds ignores more of them, as a sensor
// can take a trigger only when it is ready to expose: triggers faster than the link carries
// frames do not pile up into frames owed long after they stop.
void SimCamera::takeTriggerLocked()
{
    if (m_pendingTriggers < kHeldTriggers)
        ++m_pendingTriggers;
}

Clock::duration SimCamera::framePeriodLocked() const
{
    // The floor of 0.01 frames a second limits the period to 100 s and keeps the divisor above 0.
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(0.01, m_settings.frameRate)));
}

// A stream thread held up longer than this (100 ms, or four frame periods where that is
// longer) hands over no frames it owes: the schedule starts again.
Clock::duration SimCamera::stallLocked() const
{
    // At 10 frames a second the four periods give 400 ms; at 100 a second they are just 40 ms and
    // the 100 ms hold.
    return std::max<Clock::duration>(std::chrono::milliseconds(100), 4 * framePeriodLocked());
}

Clock::duration SimCamera::linkTimeLocked() const
{
    // Without a known throughput the link does not slow the frames.
    if (m_settings.linkThroughput <= 0)
        return Clock::duration::zero();
    // A JPEG frame takes what it is: the last one's size when it was bigger than the estimate.
    double bytes = m_settings.linkFrameBytes;
    if (m_settings.jpeg)
        bytes = std::max(bytes, static_cast<double>(m_jpegBytes->load()));
    // A frame of 1,150,000 bytes on a link of 115,000,000 bytes a second takes 10 ms.
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(bytes / m_settings.linkThroughput));
}

// Numbers one frame, fills in what the camera reports with it, plays the losses for each receiver
// and pushes it. The pixels are not made here. It returns the scene so that the automatic
// functions judge the same moment; without a usable pattern the scene has frame number 0.
SceneTime SimCamera::emitFrameLocked(std::chrono::steady_clock::time_point exposed, Clock::duration late)
{
    const StreamSettings& s = m_settings;
    SceneTime scene;
    // Counted from power-up, so the movement in the scene does not start over with each
    // acquisition.
    scene.seconds = std::chrono::duration<double>(exposed - m_powerUp).count();
    if (!s.pattern || s.pattern->bytes() == 0)
        return scene;
    ++m_frameNumber;
    ++m_framesInAcquisition;
    scene.frameNumber = m_frameNumber;
    // Lines run on from frame to frame, so a line-scan picture continues without a seam: frames of
    // 1000 lines start at 0, 1000 and 2000.
    scene.firstLine = m_sceneLines;
    m_sceneLines += s.height;
    const uint64_t ticks = ticksAtLocked(exposed);

    GrabFrameInfo info;
    std::memset(&info, 0, sizeof info);
    info.nWidth = static_cast<uint16_t>(s.width);
    info.nHeight = static_cast<uint16_t>(s.height);
    info.enPixelType = s.jpeg ? WOX_PIXEL_JPEG : s.pixelFormat;
    info.nFrameNum = static_cast<uint32_t>(m_frameNumber);
    info.nDevTimeStampHigh = static_cast<uint32_t>(ticks >> 32);
    info.nDevTimeStampLow = static_cast<uint32_t>(ticks);
    // Wall-clock time of this call, while the device stamp is the exposure time; for a late frame
    // the two drift apart by the delay.
    info.nHostTimeStamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();

    // Values the camera can report with a frame.
    const uint32_t seconds = static_cast<uint32_t>(ticks / 1000000000ull);
    // With ticks of 1,000,250,007 the seconds are 1, the cycles 2 and the offset 7.
    const uint32_t cycles = static_cast<uint32_t>((ticks % 1000000000ull) / 125000ull);  // 8000 a second
    const uint32_t cycleOffset = static_cast<uint32_t>(ticks % 125000ull) & 0x3FFF;
    // Measured just when a chunk or the frame information asks for it, since this runs for each
    // frame under the lock.
    const bool wantsBrightness = (s.chunkActive && (s.chunkMask & kChunkBrightness)) || (s.frameSpecMask & 0x008);
    const uint32_t brightness =
        wantsBrightness ? static_cast<uint32_t>(std::lround(
                              measureRegion(s.geometry, s.response, scene, s.offsetX, s.geometry.lineScan ? 0 : s.offsetY,
                                            s.width, s.height)
                                  .meanGrey))
                        : 0;
    // Here 128 stands for a ratio of 1.0, so a balance register of 1400 reports 175.
    const uint32_t rgb[3] = {static_cast<uint32_t>(128 * s.balance[0]), static_cast<uint32_t>(128 * s.balance[1]),
                             static_cast<uint32_t>(128 * s.balance[2])};
    const uint32_t inputs = 0, outputs = 0;

    // Fields whose chunk is off keep the 0 from memset.
    if (s.chunkActive) {
        const uint32_t m = s.chunkMask;
        if (m & kChunkTimestamp) {
            info.nSecondCount = seconds;
            info.nCycleCount = cycles;
            info.nCycleOffset = cycleOffset;
        }
        if (m & kChunkGain)
            info.fGain = static_cast<float>(s.gain);
        if (m & kChunkExposure)
            info.fExposureTime = static_cast<float>(s.exposure);
        if (m & kChunkBrightness)
            info.nAverageBrightness = brightness;
        if (m & kChunkWhiteBalance) {
            info.nRed = rgb[0];
            info.nGreen = rgb[1];
            info.nBlue = rgb[2];
        }
        if (m & kChunkFrameCounter)
            info.nFrameCounter = static_cast<uint32_t>(m_frameNumber);
        if (m & kChunkTriggerCount)
            info.nTriggerIndex = static_cast<uint32_t>(m_triggerIndex);
        if (m & kChunkLines) {
            info.nInput = inputs;
            info.nOutput = outputs;
        }
        if (m & kChunkRoi) {
            info.nOffsetX = static_cast<uint16_t>(s.offsetX);
            info.nOffsetY = static_cast<uint16_t>(s.offsetY);
            info.nChunkWidth = static_cast<uint16_t>(s.width);
            info.nChunkHeight = static_cast<uint16_t>(s.height);
        }
    }

    // Frame-specific information: the first bytes of the image, in mask-bit order.
    std::vector<unsigned char> head;
    // A value that is switched off leaves no gap, so a reader needs the mask to find the others:
    // with bits 0 and 3 on, the brightness is in bytes 4 to 7.
    if (s.frameSpecMask != 0 && !s.jpeg) {
        auto word = [&](uint32_t w) {
            unsigned char b[4];
            putU32(b, w);
            head.insert(head.end(), b, b + 4);
        };
        const uint32_t m = s.frameSpecMask;
        // Packs 5 bits of seconds, 13 of cycles and 14 of offset into 32, so the seconds start
        // again after 31.
        if (m & 0x001)
            word(((seconds & 0x1F) << 27) | ((cycles & 0x1FFF) << 14) | cycleOffset);
        // In thousandths of a decibel: 6.5 dB is written as 6500.
        if (m & 0x002)
            word(static_cast<uint32_t>(static_cast<int32_t>(std::lround(s.gain * 1000.0))));
        if (m & 0x004)
            word(static_cast<uint32_t>(static_cast<int32_t>(std::lround(s.exposure))));
        if (m & 0x008)
            word(brightness);
        if (m & 0x010) {
            // Low byte first, with two bytes each for red and green and four for blue.
            const unsigned char wb[8] = {static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[0] >> 8),
                                         static_cast<unsigned char>(rgb[1]), static_cast<unsigned char>(rgb[1] >> 8),
                                         static_cast<unsigned char>(rgb[2]), static_cast<unsigned char>(rgb[2] >> 8),
                                         static_cast<unsigned char>(rgb[2] >> 16),
                                         static_cast<unsigned char>(rgb[2] >> 24)};
            head.insert(head.end(), wb, wb + 8);
        }
        if (m & 0x020)
            word(static_cast<uint32_t>(m_frameNumber));
        if (m & 0x040)
            word(static_cast<uint32_t>(m_triggerIndex));
        if (m & 0x080)
            word(inputs | (outputs << 8));
        if (m & 0x100) {
            // Even offsets and sizes, flagged by bit 0 of the first byte.
            const unsigned char roi[8] = {
                static_cast<unsigned char>((s.offsetX & 0xFE) | 1), static_cast<unsigned char>(s.offsetX >> 8),
                static_cast<unsigned char>(s.offsetY), static_cast<unsigned char>(s.offsetY >> 8),
                static_cast<unsigned char>(s.width & 0xFE), static_cast<unsigned char>(s.width >> 8),
                static_cast<unsigned char>(s.height), static_cast<unsigned char>(s.height >> 8)};
            head.insert(head.end(), roi, roi + 8);
        }
    }

    // A JPEG frame's length is known once it is compressed; the payload size bounds the statistics.
    const std::shared_ptr<const FramePattern> pattern = s.jpeg ? s.jpegSource : s.pattern;
    if (!pattern)
        return scene;
    info.nFrameLen = static_cast<uint32_t>(s.pattern->bytes());
    // Rounded up: 1,000,000 bytes in packets of 1500 are 667 packets.
    const uint64_t packets = (info.nFrameLen + s.packetSize - 1) / s.packetSize;
    // One object is shared by the receivers that lost nothing, so a JPEG is encoded once for them
    // together.
    std::shared_ptr<const Frame> complete;
    for (auto& entry : m_owners) {
        Owner& o = entry.second;
        if (!o.receiving)
            continue;
        // Unicast feeds the controller alone and multicast the monitors too; the type without
        // reception leaves out the controller.
        const bool controller = entry.first == m_controller;
        if (controller && m_transmission == WOX_TRANSTYPE_MULTICAST_WITHOUT_RECV)
            continue;
        if (!controller && m_transmission == WOX_TRANSTYPE_UNICAST)
            continue;
        // The frame number is already used up, so the receiver sees a gap besides the raised
        // counter.
        if (m_frameLoss > 0 && m_random() % 1000 < m_frameLoss) {
            ++o.stats.nLostFrameCount;
            continue;
        }
        uint64_t lost = 0;
        if (m_packetLoss > 0) {
            for (uint64_t p = 0; p < packets; ++p)
                lost += (m_random() % 1000) < m_packetLoss;
            if (lost > 0 && o.resend) {
                // Resend recovers up to its share of the frame's packets.
                const uint64_t recoverable = packets * o.resendPercent / 100;
                // Of 667 packets a share of 10 percent allows 66 to be recovered; with 70 lost, 4
                // stay missing.
                const uint64_t recovered = std::min(lost, recoverable);
                o.stats.nRequestResendPacketCount += static_cast<int64_t>(lost);
                o.stats.nResendPacketCount += static_cast<int64_t>(recovered);
                lost -= recovered;
            }
        }
        o.stats.nReceiveDataSize += info.nFrameLen;
        if (lost > 0) {
            o.stats.nLostPacketCount += static_cast<int64_t>(lost);
            // With throwAbnormal set the receiver does not get the damaged frame, which then
            // counts as lost. Otherwise it gets a frame object of its own, because the number of
            // lost packets differs between receivers.
            if (o.throwAbnormal) {
                ++o.stats.nLostFrameCount;
                continue;
            }
            GrabFrameInfo incomplete = info;
            incomplete.nLostPacket = static_cast<uint32_t>(lost);
            ++o.stats.nNetRecvFrameCount;
            entry.first->pushFrame(
                std::make_shared<const SimFrame>(incomplete, pattern, scene, head, s.colour, late, m_jpegBytes));
            continue;
        }
        ++o.stats.nNetRecvFrameCount;
        if (!complete)
            complete = std::make_shared<const SimFrame>(info, pattern, scene, head, s.colour, late, m_jpegBytes);
        // Called under m_lock, which is not recursive, so pushFrame must not call back into the
        // camera.
        entry.first->pushFrame(complete);
    }

    for (int e = 0; e < 2; ++e)
        if (s.eventMask & (1u << e))
            post([this, e] { fireEvent(kEvents[e].name, kEvents[e].id); });
    // Mode 0 takes one frame, mode 1 AcquisitionFrameCount frames but at least one, and other
    // modes run until stopped. Frames lost on the way to a receiver count too.
    const bool bounded = s.acquisitionMode == 0 || s.acquisitionMode == 1;
    const uint64_t limit = s.acquisitionMode == 0 ? 1 : static_cast<uint64_t>(std::max<int64_t>(1, s.frameCount));
    if (bounded && m_framesInAcquisition >= limit) {
        // The handles stay marked as receiving, so a later AcquisitionStart command delivers to
        // them without another startGrabbing.
        m_acquiring = false;
        if (s.eventMask & (1u << 3))
            post([this] { fireEvent(kEvents[3].name, kEvents[3].id); });
    }
    return scene;
}

// Writes all 8 bytes of the double and triggers no reaction; autoFunctionsLocked calls
// settingsChangedLocked itself once its writes are done.
void SimCamera::writeFloatInside(const char* name, double value)
{
    pokeRegister(name, &value, 8);
}

void SimCamera::writeIntInside(const char* name, int64_t value)
{
    pokeInt(name, value);
}

// The automatic functions look at each frame and move exposure, gain and white balance a good
// part of the way to their goal; "Once" turns itself off when it got there, or gives up after
// two seconds of frames. Continuous ones leave the settings alone once they are close enough.
void SimCamera::autoFunctionsLocked(const SceneTime& t)
{
    // Refers to m_settings, which settingsChangedLocked replaces, so that call has to stay at the
    // very end.
    const StreamSettings& s = m_settings;
    if (s.exposureAuto == 0 && s.gainAuto == 0 && s.balanceAuto == 0)
        return;
    // A factor of 4 moves the product of exposure and gain by 4^0.6 = 2.3 and leaves 1.74 for the
    // frames after it, which approaches the goal without overshooting.
    constexpr double kStep = 0.6;        // share of the way a frame goes, in the logarithm
    constexpr double kClose = 0.02;      // relative error that counts as there
    // "Once" gives up after two seconds' worth of frames at the free-running rate: counted in
    // frames, so that a camera whose frames come late (a busy host, a slow trigger) still gets
    // its full number of steps.
    constexpr double kGiveUpSeconds = 2;
    // At 10 frames a second this is 20 frames; at 2 a second the minimum of 10 applies instead of
    // 4.
    const int giveUpFrames = int(std::max(10.0, kGiveUpSeconds * s.frameRate));
    bool changed = false;
    auto turnOff = [&](const char* feature) {
        writeIntInside(feature, 0);
        changed = true;
    };

    if (s.exposureAuto != 0 || s.gainAuto != 0) {
        const uint32_t* a = s.intensityArea;
        const double factor =
            factorForGrey(s.geometry, s.response, t, a[0], a[1], a[2], a[3], s.brightnessTarget);
        // The logarithm treats too dark and too bright alike.
        const bool close = std::fabs(std::log(factor)) < kClose;
        // Decibels become a plain factor, 20 dB being 10, so that exposure and gain can be
        // multiplied.
        const double gainLinear = std::pow(10.0, s.gain / 20.0);
        const double total = s.exposure * gainLinear * std::pow(factor, kStep);
        double exposure = s.exposure, gain = gainLinear;
        const double gainMax = std::pow(10.0, s.gainRange.max / 20.0), gainMin = std::pow(10.0, s.gainRange.min / 20.0);
        // With both functions on, exposure is chosen for the lowest gain and the gain makes up
        // what the limit cuts off: a total of 30000 with a lowest gain of 1 and at most 20000 us
        // gives 20000 us and a gain of 1.5.
        if (s.exposureAuto != 0) {
            // Exposure first, with as little gain as will do.
            exposure = std::min(s.exposureRange.max,
                                std::max(s.exposureRange.min, total / (s.gainAuto != 0 ? gainMin : gainLinear)));
        }
        if (s.gainAuto != 0)
            gain = std::min(gainMax, std::max(gainMin, total / exposure));
        // Nothing moves once the values stand at their limits; the tiny tolerance absorbs
        // rounding. "Once" ends in that case too, since more frames would not help.
        const bool moved = std::fabs(exposure - s.exposure) > 1e-9 * s.exposure ||
                           std::fabs(gain - gainLinear) > 1e-9 * gainLinear;
        if (!close && moved) {
            if (s.exposureAuto != 0)
                writeFloatInside("ExposureTime", exposure);
            if (s.gainAuto != 0)
                writeFloatInside("Gain", 20.0 * std::log10(gain));
            changed = true;
        }
        const bool once = s.exposureAuto == 1 || s.gainAuto == 1;
        // Reset while neither function is set to "Once", so the next one gets its full number of
        // frames.
        if (!once)
            m_intensityOnceFrames = 0;
        else if (close || !moved || ++m_intensityOnceFrames > giveUpFrames) {
            if (s.exposureAuto == 1)
                turnOff("ExposureAuto");
            if (s.gainAuto == 1)
                turnOff("GainAuto");
            m_intensityOnceFrames = 0;
        }
    }

    if (s.balanceAuto != 0) {
        const uint32_t* a = s.balanceArea;
        const RegionStats stats = measureRegion(s.geometry, s.response, t, a[0], a[1], a[2], a[3]);
        bool close = true;
        // Without unsaturated samples, or without any red or blue signal, no error can be worked
        // out. `close` then stays true, and "Once" ends with the ratios as they were.
        if (stats.unsaturated > 0 && stats.meanSignal[0] > 0 && stats.meanSignal[2] > 0) {
            // Grey world: red and blue are brought to green, which keeps its ratio.
            for (int c : {0, 2}) {
                const double error = stats.meanSignal[1] / stats.meanSignal[c];
                if (std::fabs(std::log(error)) < 0.005)
                    continue;
                close = false;
                // In register units, where 1024 is 1.0: with red at half of green the error is 2,
                // and 1024 becomes 1024 * 2^0.6 = 1552.
                const double ratio =
                    std::min(16383.0, std::max(1.0, std::round(s.balance[c] * 1024.0 * std::pow(error, kStep))));
                uint64_t address = 0;
                // The address is found with the selector on this colour and stays usable after the
                // client's selector is restored.
                atSelector(*m_nodeMap, m_registers, "BalanceRatioSelector", c,
                           [&] { address = m_nodeMap->registerAddress("BalanceRatio"); });
                if (address != 0 && address + 4 <= m_registers.size()) {
                    const uint32_t value = static_cast<uint32_t>(ratio);
                    std::memcpy(m_registers.data() + address, &value, 4);
                    changed = true;
                }
            }
        }
        if (s.balanceAuto != 1)
            m_balanceOnceFrames = 0;
        else if (close || ++m_balanceOnceFrames > giveUpFrames) {
            turnOff("BalanceWhiteAuto");
            m_balanceOnceFrames = 0;
        }
    }
    if (changed)
        settingsChangedLocked();
}

// ------------------------------------------------------------------ callbacks

namespace {

// Sets one callback of a receiver, function and user pointer; a receiver left with no
// callback at all is dropped from the map.
template <typename Map, typename Entry, typename Function>
void setCallbackOf(Map& callbacks, Receiver* who, Function Entry::*function, void* Entry::*user, Function cb,
                   void* userData)
{
    // The entry is created first, so removing a callback that was not set makes an empty one,
    // which is erased again below.
    Entry& c = callbacks[who];
    c.*function = cb;
    c.*user = userData;
    if (c.exception == nullptr && c.event == nullptr)
        callbacks.erase(who);
}

}  // namespace

int SimCamera::setExceptionCallback(Receiver* who, WOX_ExceptionCallBack cb, void* user)
{
    // Callbacks run under this lock, so a call from another thread waits until a running one has
    // finished. It is recursive, so a callback can also change registrations itself.
    std::lock_guard<std::recursive_mutex> lock(m_callbackLock);
    setCallbackOf(m_callbacks, who, &Callbacks::exception, &Callbacks::exceptionUser, cb, user);
    return WOX_OK;
}

int SimCamera::setEventCallback(Receiver* who, WOX_EventCallBack cb, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(m_callbackLock);
    setCallbackOf(m_callbacks, who, &Callbacks::event, &Callbacks::eventUser, cb, user);
    return WOX_OK;
}

// ------------------------------------------------------------------ network

int SimCamera::optimalPacketSize()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_config.model->transport != WOX_GIGE_DEVICE)
        return static_cast<int>(WOX_E_SUPPORT);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    const uint32_t mtu = m_config.hostMtu;
    // Kept between 576 and 9000 and rounded down to a multiple of 4: an MTU of 1502 gives 1500.
    return static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(mtu, 576), 9000) / 4 * 4);
}

bool SimCamera::driverWorking()
{
    return !m_lost;
}

int SimCamera::setTransmission(Receiver* who, const WOX_TRANSMISSION_TYPE& type)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (m_config.model->transport != WOX_GIGE_DEVICE)
        return static_cast<int>(WOX_E_SUPPORT);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(WOX_E_CALLORDER);
    const uint32_t t = type.enTransmissionType;
    bool multicast = false;
    if (const int status = checkTransmission(type, &multicast); status != WOX_OK)
        return status;
    // The destination cannot change while this handle is receiving.
    if (it->second.receiving)
        return static_cast<int>(WOX_E_CALLORDER);
    if (it->second.access == WOX_ACCESS_MONITOR) {
        if (!multicast)
            return static_cast<int>(WOX_E_GC_ACCESS);
        // Just remembered for the monitor; startGrabbing compares it with the controller's group.
        it->second.multicastGroup = type.nDestIp;
        return WOX_OK;
    }
    if (who != m_controller)
        return static_cast<int>(WOX_E_GC_ACCESS);
    m_transmission = t;
    m_multicastGroup = multicast ? type.nDestIp : 0;
    // For unicast the registers show the host's own address and port 0.
    const int64_t destination = multicast ? type.nDestIp : m_config.hostIp;
    m_inCameraWrite = true;
    pokeInt("GevSCDA", destination);
    pokeInt("GevSCPHostPort", multicast ? type.nDestPort : 0);
    m_inCameraWrite = false;
    return WOX_OK;
}

int SimCamera::setResend(Receiver* who, bool enable, unsigned percent, unsigned timeoutMs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_config.model->transport != WOX_GIGE_DEVICE)
        return static_cast<int>(WOX_E_SUPPORT);
    auto it = m_owners.find(who);
    if (it == m_owners.end())
        return static_cast<int>(WOX_E_CALLORDER);
    it->second.resend = enable;
    it->second.resendPercent = percent;
    it->second.resendTimeoutMs = timeoutMs;
    return WOX_OK;
}

int SimCamera::forceIp(uint32_t ip, uint32_t mask, uint32_t gateway)
{
    // Asked before the camera's lock is taken: the system's lock is never taken inside it.
    const bool conflict = SimSystem::instance().addressInUse(ip, this);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (m_config.model->transport != WOX_GIGE_DEVICE)
        return static_cast<int>(WOX_E_SUPPORT);
    // The ones of a mask must all stand at the top: for 0xFFFFFF00 the inverse is 0xFF, adding 1
    // gives 0x100, and the two share no bit. For 0xFF00FF00 they share bits, so it is refused.
    const bool contiguous = mask != 0 && ((~mask + 1) & ~mask) == 0;
    const uint32_t host = ip & ~mask;
    // A host part of all zeros names the network and one of all ones is the broadcast address; a
    // first nibble of 0xE or more lies in the multicast and reserved ranges.
    if (!contiguous || ip == 0 || (ip >> 28) >= 0xE || host == 0 || host == ~mask)
        return static_cast<int>(WOX_E_PARAMETER);
    // A gateway of 0 means none; any other has to be in the camera's own subnet.
    if (gateway != 0 && (gateway & mask) != (ip & mask))
        return static_cast<int>(WOX_E_PARAMETER);
    // Open monitors do not prevent the change, but a controller here or in another program does.
    if (m_controller != nullptr || m_hold.heldElsewhere(true, false))
        return static_cast<int>(WOX_E_ACCESS_DENIED);
    if (conflict)
        return static_cast<int>(WOX_E_IP_CONFLICT);
    m_config.ip = ip;
    m_config.mask = mask;
    m_config.gateway = gateway;
    m_inCameraWrite = true;
    pokeInt("GevCurrentIPAddress", ip);
    pokeInt("GevCurrentSubnetMask", mask);
    pokeInt("GevCurrentDefaultGateway", gateway);
    // With a static configuration the forced address also becomes the persistent one; otherwise
    // the persistent values stay.
    if (m_ipConfigBits & WOX_IP_CFG_BIT_STATIC) {
        m_config.persistentIp = ip;
        m_config.persistentMask = mask;
        m_config.persistentGateway = gateway;
        pokeInt("GevPersistentIPAddress", ip);
        pokeInt("GevPersistentSubnetMask", mask);
        pokeInt("GevPersistentDefaultGateway", gateway);
    }
    m_inCameraWrite = false;
    publishLocked();
    return WOX_OK;
}

int SimCamera::setIpConfig(unsigned type)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (m_config.model->transport != WOX_GIGE_DEVICE)
        return static_cast<int>(WOX_E_SUPPORT);
    // Link-local is part of each choice, and an unknown type changes nothing.
    switch (type) {
    case WOX_IP_CFG_LLA: m_ipConfigBits = WOX_IP_CFG_BIT_LLA; break;
    case WOX_IP_CFG_STATIC: m_ipConfigBits = WOX_IP_CFG_BIT_LLA | WOX_IP_CFG_BIT_STATIC; break;
    case WOX_IP_CFG_DHCP: m_ipConfigBits = WOX_IP_CFG_BIT_LLA | WOX_IP_CFG_BIT_DHCP; break;
    default: return static_cast<int>(WOX_E_PARAMETER);
    }
    m_inCameraWrite = true;
    pokeInt("GevCurrentIPConfigurationDHCP", (m_ipConfigBits & WOX_IP_CFG_BIT_DHCP) ? 1 : 0);
    pokeInt("GevCurrentIPConfigurationPersistentIP", (m_ipConfigBits & WOX_IP_CFG_BIT_STATIC) ? 1 : 0);
    m_inCameraWrite = false;
    publishLocked();
    return WOX_OK;
}

// ------------------------------------------------------------------ file storage

namespace {
constexpr size_t kFileBlock = 1024;  // bytes a transfer moves at a time
constexpr auto kFileBlockTime = std::chrono::microseconds(500);

// Waits while a test holds file transfers at the share that has moved (WOXSIM_HoldFileAccessAt);
// the camera lost meanwhile ends the wait.
void waitWhileHeld(const std::atomic<bool>& lost, int64_t done, int64_t total)
{
    for (;;) {
        const int64_t hold = simFileHoldPercent();
        // Compared by multiplying, so no share is lost to integer division: at a hold of 50
        // percent, 4096 bytes stop once 2048 have moved. A hold of 100 or more does not stop a
        // transfer.
        if (lost || hold >= 100 || done * 100 < hold * total)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
}  // namespace

int SimCamera::fileRead(const std::string& entry, const std::string& localPath)
{
    // One transfer at a time, so the progress counters describe a single file. m_lock is taken
    // just to copy the data, and the camera stays usable during the slow part.
    std::lock_guard<std::mutex> op(m_fileOpLock);
    std::vector<unsigned char> data;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_lost)
            return static_cast<int>(WOX_E_PRECONDITION);
        const int64_t index = m_nodeMap ? m_nodeMap->enumEntryValue("FileSelector", entry.c_str()) : -1;
        if (index < 0)
            return static_cast<int>(WOX_E_GC_ARGUMENT);
        if (entry.rfind("UserSet", 0) == 0) {
            // The selector counts its entries from 0 and the user sets are numbered from 1. A set
            // that was not saved reads as the defaults.
            auto it = m_userSets.find(index + 1);
            data = it != m_userSets.end() ? it->second : m_defaults;
        } else {
            data = m_files[entry];
        }
    }
    // Moved over the local file only when the whole transfer is in: a camera lost or a disk
    // full on the way leaves the earlier file as it was.
    QSaveFile file(QString::fromLocal8Bit(localPath.c_str()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return static_cast<int>(WOX_E_PARAMETER);
    m_fileTotal = static_cast<int64_t>(data.size());
    m_fileDone = 0;
    for (size_t at = 0; at < data.size(); at += kFileBlock) {
        // Tested for each block, because m_lock is not held here and the camera can go at any
        // time.
        if (m_lost)
            return static_cast<int>(WOX_E_PRECONDITION);
        const size_t n = std::min(kFileBlock, data.size() - at);
        if (file.write(reinterpret_cast<const char*>(data.data() + at), static_cast<qint64>(n)) !=
            static_cast<qint64>(n))
            return static_cast<int>(WOX_E_RESOURCE);
        // Gives the transfer a visible duration: an image of 131072 bytes is 128 blocks and takes
        // at least 64 ms.
        std::this_thread::sleep_for(kFileBlockTime);
        m_fileDone = static_cast<int64_t>(at + n);
        waitWhileHeld(m_lost, m_fileDone, m_fileTotal);
    }
    return file.commit() ? static_cast<int>(WOX_OK) : static_cast<int>(WOX_E_RESOURCE);
}

int SimCamera::fileWrite(const std::string& entry, const std::string& localPath)
{
    std::lock_guard<std::mutex> op(m_fileOpLock);
    int64_t index = -1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_lost)
            return static_cast<int>(WOX_E_PRECONDITION);
        index = m_nodeMap ? m_nodeMap->enumEntryValue("FileSelector", entry.c_str()) : -1;
    }
    if (index < 0)
        return static_cast<int>(WOX_E_GC_ARGUMENT);
    QFile file(QString::fromLocal8Bit(localPath.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return static_cast<int>(WOX_E_PARAMETER);
    const bool userSet = entry.rfind("UserSet", 0) == 0;
    const uint64_t capacity = userSet ? m_registers.size() : m_config.model->storageBytes;
    if (static_cast<uint64_t>(file.size()) > capacity)
        return static_cast<int>(WOX_E_GC_RANGE);  // larger than the camera's storage
    // A user set is a copy of the whole register image, so a shorter file is refused as well.
    if (userSet && static_cast<uint64_t>(file.size()) != capacity)
        return static_cast<int>(WOX_E_PARAMETER);  // not a user set of this camera
    std::vector<unsigned char> data(static_cast<size_t>(file.size()));
    m_fileTotal = static_cast<int64_t>(data.size());
    m_fileDone = 0;
    for (size_t at = 0; at < data.size(); at += kFileBlock) {
        if (m_lost)
            return static_cast<int>(WOX_E_PRECONDITION);
        const size_t n = std::min(kFileBlock, data.size() - at);
        if (file.read(reinterpret_cast<char*>(data.data() + at), static_cast<qint64>(n)) != static_cast<qint64>(n))
            return static_cast<int>(WOX_E_RESOURCE);
        std::this_thread::sleep_for(kFileBlockTime);
        m_fileDone = static_cast<int64_t>(at + n);
        waitWhileHeld(m_lost, m_fileDone, m_fileTotal);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // Tested again under the lock, since the camera may have been lost after the last block.
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (userSet) {
        // Replaces the stored set but not the values in use; those change with a UserSetLoad or at
        // power-up.
        if (!userSetReplacedLocked(index + 1, std::move(data)))
            return static_cast<int>(WOX_E_RESOURCE);
    } else {
        m_files[entry] = std::move(data);
    }
    return WOX_OK;
}

// Does not take m_fileOpLock, which the running transfer holds to its end. After a transfer the
// last figures remain.
int SimCamera::fileProgress(int64_t& completed, int64_t& total)
{
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    completed = m_fileDone;
    total = m_fileTotal;
    return WOX_OK;
}

// ------------------------------------------------------------------ firmware

int SimCamera::readDebugInfo(unsigned type, unsigned char* buffer, unsigned size)
{
    // Returns the number of bytes written: 36, with the board type in the last four, or 0 for a
    // lost camera, another type or a buffer that is too small.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost || type != WOX_DEBUG_INFO_BOARD_TYPE || size < 36)
        return 0;
    std::memset(buffer, 0, 36);
    std::memcpy(buffer, "XWTQ", 4);
    putU32(buffer + 32, m_config.model->boardType);
    return 36;
}

int SimCamera::boardType(uint32_t& type)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    type = m_config.model->boardType;
    return WOX_OK;
}

int SimCamera::localUpgrade(const std::string& path)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return static_cast<int>(WOX_E_PARAMETER);
    WOX_FIRMWARE_HEADER header;
    // The header is read only if the file can hold it, and the file has to be exactly header plus
    // image long. The sum is made in 64 bits so that a large nImageSize cannot wrap it.
    if (file.size() < static_cast<qint64>(sizeof header) ||
        file.read(reinterpret_cast<char*>(&header), sizeof header) != static_cast<qint64>(sizeof header) ||
        std::memcmp(header.chMagic, WOX_FIRMWARE_MAGIC, 8) != 0 ||
        static_cast<uint64_t>(file.size()) != sizeof header + uint64_t(header.nImageSize))
        return static_cast<int>(WOX_E_PARAMETER);  // not a firmware image
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (header.nBoardType != m_config.model->boardType)
        return static_cast<int>(WOX_E_VERSION);  // built for another board
    if (m_upgrading)
        return static_cast<int>(WOX_E_CALLORDER);
    // Stopped before the upgrade begins; startGrabbing refuses the controller until it is over.
    stopAcquisitionLocked();
    m_upgrading = true;
    // Just the start is noted. pollUpgradeLocked works out the progress from the elapsed time
    // whenever a client asks.
    m_upgradeStart = Clock::now();
    m_upgradeVersion = textOf(header.chVersion, sizeof header.chVersion);
    m_upgradePercent = 0;
    return WOX_OK;
}

void SimCamera::pollUpgradeLocked()
{
    if (!m_upgrading)
        return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_upgradeStart).count();
    // At least 1 ms, because the duration is a divisor below.
    const unsigned duration = std::max(1u, simUpgradeDurationMs());
    const int64_t stall = simUpgradeStallPercent();
    // 1500 of 6000 ms give 25 percent. With a stall of 20 it stays at 20, and the upgrade does not
    // complete while the stall lasts.
    m_upgradePercent = static_cast<int>(std::min<int64_t>({100, elapsed * 100 / duration, stall}));
    if (m_upgradePercent < 100)
        return;
    // Done: the camera restarts with the new firmware.
    m_upgrading = false;
    // m_upgradePercent stays at 100, so upgradeProgress can still report the finished upgrade.
    m_version = m_upgradeVersion;
    m_inCameraWrite = true;
    writeIdentityLocked();
    m_inCameraWrite = false;
    publishLocked();
}

int SimCamera::upgradeProgress(unsigned& percent)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    // A negative value means that no upgrade was started.
    if (m_upgradePercent < 0)
        return static_cast<int>(WOX_E_CALLORDER);
    pollUpgradeLocked();
    percent = static_cast<unsigned>(m_upgradePercent);
    return WOX_OK;
}

// ------------------------------------------------------------------ worker thread

void SimCamera::post(std::function<void()> job)
{
    {
        // Takes just the queue's own lock, so it can be called with m_lock held and from within a
        // job.
        std::lock_guard<std::mutex> lock(m_jobsLock);
        // Once the worker is told to stop, new jobs are dropped without notice.
        if (m_workerStop)
            return;
        m_jobs.push_back(std::move(job));
    }
    m_jobsReady.notify_one();
}

void SimCamera::workerLoop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_jobsLock);
            m_jobsReady.wait(lock, [&] { return m_workerStop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;  // stopped and drained
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Run without the queue's lock, so a job can post others, as fireEvent does. Jobs run one
        // at a time in the order they were posted, so a slow callback delays the ones behind it.
        job();
    }
}

}  // namespace sim
}  // namespace wox
