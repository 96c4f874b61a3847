#include "SimCamera.h"

#include "FrameRender.h"
#include "SimModels.h"
#include "SimSystem.h"

#include <QFile>
#include <QHostAddress>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wox {
namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// Bits of ChunkEnable_Reg and FrameSpecInfo_Reg.
enum ChunkBit : uint32_t {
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
const EventKind kEvents[] = {
    {"ExposureEnd", 0x9001}, {"FrameStart", 0x9002}, {"AcquisitionStart", 0x9003}, {"AcquisitionEnd", 0x9004}};

QByteArray readResource(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void copyText(char* field, size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

std::string textOf(const char* field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

void putU32(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// One frame of the stream; pixels are produced when the receiver takes it.
class SimFrame : public Frame
{
public:
    SimFrame(const GrabFrameInfo& info, std::shared_ptr<const FramePattern> pattern, uint64_t patternFrame,
             std::vector<unsigned char> head, std::shared_ptr<const std::vector<unsigned char>> jpeg)
        : m_info(info), m_pattern(std::move(pattern)), m_patternFrame(patternFrame), m_head(std::move(head)),
          m_jpeg(std::move(jpeg))
    {
    }
    const GrabFrameInfo& info() const override { return m_info; }
    void render(unsigned char* dst) const override
    {
        if (m_jpeg) {
            std::memcpy(dst, m_jpeg->data(), m_jpeg->size());
            return;
        }
        m_pattern->render(m_patternFrame, dst);
        // Frame-specific information overwrites the first bytes of the image.
        std::memcpy(dst, m_head.data(), std::min<size_t>(m_head.size(), m_info.nFrameLen));
    }

private:
    GrabFrameInfo m_info;
    std::shared_ptr<const FramePattern> m_pattern;
    uint64_t m_patternFrame;
    std::vector<unsigned char> m_head;
    std::shared_ptr<const std::vector<unsigned char>> m_jpeg;
};

}  // namespace

SimCamera::SimCamera(const SimCameraConfig& config) : m_config(config)
{
    m_version = m_config.model->version;
    m_inUseElsewhere = config.inUseElsewhere;
    m_registers.assign(0x20000, 0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        loadNodeMapLocked();
    }
    m_worker = std::thread(&SimCamera::workerLoop, this);
}

SimCamera::~SimCamera()
{
    shutDown();
}

void SimCamera::shutDown()
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_lost)
            loseLocked(lock);
    }
    {
        std::lock_guard<std::mutex> lock(m_jobsLock);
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

// ------------------------------------------------------------------ registers

void SimCamera::loadNodeMapLocked()
{
    const QByteArray xml = readResource(m_config.model->xmlResource);
    m_xml.assign(xml.constData(), static_cast<size_t>(xml.size()));
    m_nodeMap = GenicamNodeMap::load(m_xml, this);
    if (!m_nodeMap)
        return;
    // Register image at power-up.
    QString defaultsPath = QString::fromLatin1(m_config.model->xmlResource);
    defaultsPath.replace(".xml", ".defaults");
    const QStringList lines = QString::fromUtf8(readResource(defaultsPath.toLatin1().constData())).split('\n');
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(' ');
        if (parts.size() < 3)
            continue;
        bool ok = false;
        const uint64_t address = parts[0].toULongLong(&ok, 16);
        const uint32_t length = parts[1].toUInt();
        if (!ok || address + length > m_registers.size())
            continue;
        unsigned char* p = m_registers.data() + address;
        const QString value = parts.mid(3).join(' ');
        if (parts[2] == "i") {
            const int64_t v = value.toLongLong();
            std::memcpy(p, &v, std::min<uint32_t>(length, 8));
        } else if (parts[2] == "f") {
            const double v = value.toDouble();
            std::memcpy(p, &v, std::min<uint32_t>(length, 8));
        } else {
            const QByteArray text = value.toLatin1();
            std::memcpy(p, text.constData(), std::min<size_t>(length, static_cast<size_t>(text.size())));
        }
    }
    for (const char* name :
         {"AcquisitionStart", "AcquisitionStop", "TriggerSoftware", "UserSetLoad", "UserSetSave", "DeviceReset",
          "GevTimestampControlLatch", "GevTimestampControlReset", "DeviceTemperature", "GevTimestampValue",
          "DeviceUserID", "GevCurrentIPConfigurationDHCP", "GevCurrentIPConfigurationPersistentIP", "FileSize",
          "FileOperationExecute", "LineStatus", "TLParamsLocked"})
        m_addr[name] = m_nodeMap->registerAddress(name);
    writeIdentityLocked();
    m_defaults = m_registers;
}

void SimCamera::pokeRegister(const char* name, const void* data, size_t size)
{
    const uint64_t address = m_nodeMap ? m_nodeMap->registerAddress(name) : 0;
    if (address == 0 || address + size > m_registers.size())
        return;
    std::memcpy(m_registers.data() + address, data, size);
}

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

void SimCamera::pokeInt(const char* name, int64_t value)
{
    pokeRegister(name, &value, 4);
}

void SimCamera::writeIdentityLocked()
{
    pokeString("DeviceVendorName", kSimVendor);
    pokeString("DeviceModelName", m_config.model->modelName);
    pokeString("DeviceVersion", m_version);
    pokeString("DeviceFirmwareVersion", m_config.model->firmware);
    pokeString("DeviceSerialNumber", m_config.serial);
    pokeString("DeviceUserID", m_config.userId);
    if (m_config.model->transport == WOX_GIGE_DEVICE) {
        pokeInt("GevMACAddrHigh_Reg", static_cast<int64_t>(m_config.mac >> 32));
        pokeInt("GevMACAddrLow_Reg", static_cast<int64_t>(m_config.mac & 0xFFFFFFFF));
        pokeInt("GevCurrentIPAddress", m_config.ip);
        pokeInt("GevCurrentSubnetMask", m_config.mask);
        pokeInt("GevCurrentDefaultGateway", m_config.gateway);
        pokeInt("GevPersistentIPAddress", m_config.ip);
        pokeInt("GevPersistentSubnetMask", m_config.mask);
        pokeInt("GevPersistentDefaultGateway", m_config.gateway);
        pokeInt("GevCurrentIPConfigurationDHCP", (m_ipConfigBits & WOX_IP_CFG_BIT_DHCP) ? 1 : 0);
        pokeInt("GevCurrentIPConfigurationPersistentIP", (m_ipConfigBits & WOX_IP_CFG_BIT_STATIC) ? 1 : 0);
    }
}

bool SimCamera::readRegisters(uint64_t address, uint32_t size, void* buffer)
{
    if (address + size > m_registers.size() || address + size < address)
        return false;
    if (address == m_addr["DeviceTemperature"] && address != 0) {
        // Warms up slowly while the camera runs.
        const double minutes = std::chrono::duration<double>(Clock::now() - m_powerUp).count() / 60.0;
        const double t = 41.5 + 6.0 * (1.0 - std::exp(-minutes / 10.0)) + (m_acquiring ? 1.5 : 0.0);
        std::memcpy(m_registers.data() + address, &t, 8);
    } else if (address == m_addr["FileSize"] && address != 0) {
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
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (!m_nodeMap)
        return static_cast<int>(WOX_E_GC_GENERIC);
    pollUpgradeLocked();
    m_pendingWrites.clear();
    const int status = op(*m_nodeMap);
    afterWritesLocked();
    return status;
}

void SimCamera::afterWritesLocked()
{
    std::vector<uint64_t> writes;
    writes.swap(m_pendingWrites);
    auto is = [&](const char* name, uint64_t address) { return address != 0 && address == m_addr[name]; };
    auto clearCommand = [&](uint64_t address) { std::memset(m_registers.data() + address, 0, 4); };
    for (uint64_t address : writes) {
        if (is("AcquisitionStart", address)) {
            clearCommand(address);
            startAcquisitionLocked();
        } else if (is("AcquisitionStop", address)) {
            clearCommand(address);
            stopAcquisitionLocked();
        } else if (is("TriggerSoftware", address)) {
            clearCommand(address);
            if (m_acquiring && m_settings.triggered && m_settings.softwareSource) {
                ++m_pendingTriggers;
                m_streamWake.notify_all();
            }
        } else if (is("UserSetLoad", address)) {
            clearCommand(address);
            int64_t set = 0;
            m_nodeMap->readInt("UserSetSelector", set);
            userSetLoadLocked(set);
        } else if (is("UserSetSave", address)) {
            clearCommand(address);
            int64_t set = 0;
            m_nodeMap->readInt("UserSetSelector", set);
            userSetSaveLocked(set);
        } else if (is("GevTimestampControlLatch", address)) {
            clearCommand(address);
            const int64_t ticks = static_cast<int64_t>(ticksLocked());
            pokeRegister("GevTimestampValue", &ticks, 8);
        } else if (is("GevTimestampControlReset", address)) {
            clearCommand(address);
            m_timestampOffset += static_cast<int64_t>(ticksLocked());
        } else if (is("DeviceReset", address)) {
            clearCommand(address);
            post([this] {
                pullCable();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                plugCable();
            });
        } else if (is("DeviceUserID", address)) {
            std::string value;
            int64_t maxLength = 0;
            if (m_nodeMap->getString("DeviceUserID", value, maxLength) == WOX_OK)
                m_config.userId = value;
        } else if (is("GevCurrentIPConfigurationDHCP", address) ||
                   is("GevCurrentIPConfigurationPersistentIP", address)) {
            bool dhcp = false, persistent = false;
            m_nodeMap->readBool("GevCurrentIPConfigurationDHCP", dhcp);
            m_nodeMap->readBool("GevCurrentIPConfigurationPersistentIP", persistent);
            m_ipConfigBits = WOX_IP_CFG_BIT_LLA | (dhcp ? WOX_IP_CFG_BIT_DHCP : 0u) |
                             (persistent ? WOX_IP_CFG_BIT_STATIC : 0u);
        } else if (is("FileOperationExecute", address)) {
            clearCommand(address);
            // Register-level file operations are not offered: the SDK's file calls are the way in.
            const int64_t failure = 1;
            pokeRegister("FileOperationStatus", &failure, 4);
        }
        m_settingsDirty = true;
    }
}

uint64_t SimCamera::ticksLocked() const
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_powerUp).count();
    return static_cast<uint64_t>(ns - m_timestampOffset);
}

void SimCamera::userSetSaveLocked(int64_t set)
{
    if (set > 0)
        m_userSets[set] = m_registers;
}

void SimCamera::userSetLoadLocked(int64_t set)
{
    const std::vector<unsigned char>* image = &m_defaults;
    auto it = m_userSets.find(set);
    if (set > 0 && it != m_userSets.end())
        image = &it->second;
    // Only the features a user set holds are restored: registers that UserSetLoad invalidates.
    const std::vector<unsigned char> identity = m_registers;
    m_registers = *image;
    m_inCameraWrite = true;
    for (const char* keep : {"DeviceUserID", "GevCurrentIPAddress", "GevCurrentSubnetMask", "GevCurrentDefaultGateway",
                             "GevPersistentIPAddress", "GevPersistentSubnetMask", "GevPersistentDefaultGateway",
                             "GevCurrentIPConfigurationDHCP", "GevCurrentIPConfigurationPersistentIP",
                             "UserSetSelector", "UserSetDefault", "TLParamsLocked", "GevSCDA"}) {
        const uint64_t address = m_nodeMap->registerAddress(keep);
        if (address != 0)
            std::memcpy(m_registers.data() + address, identity.data() + address,
                        std::min<size_t>(64, m_registers.size() - address));
    }
    m_inCameraWrite = false;
    writeIdentityLocked();
}

// ------------------------------------------------------------------ identity and access

CameraDeviceInfo SimCamera::deviceInfo() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    CameraDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    info.nMajorVer = 1;
    info.nMinorVer = 2;
    info.nMacAddrHigh = static_cast<uint32_t>(m_config.mac >> 32) & 0xFFFF;
    info.nMacAddrLow = static_cast<uint32_t>(m_config.mac & 0xFFFFFFFF);
    info.nTLayerType = m_config.model->transport;
    if (info.nTLayerType == WOX_GIGE_DEVICE) {
        WOX_GIGE_DEVICE_INFO& g = info.SpecialInfo.stGigEInfo;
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
        u.nDeviceAddress = 2 + m_config.deviceNumber;
    }
    return info;
}

bool SimCamera::isLost() const
{
    return m_lost.load();
}

int SimCamera::open(Receiver* owner, unsigned accessMode, bool forUpgrade)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
    if (!m_nodeMap && !forUpgrade)
        return static_cast<int>(WOX_E_GC_GENERIC);
    if (m_config.model->transport == WOX_GIGE_DEVICE) {
        // A camera on another subnet cannot be reached until its address is changed.
        const SimAdapter adapter = SimSystem::instance().adapter();
        if ((m_config.ip & adapter.mask) != (adapter.ip & adapter.mask))
            return static_cast<int>(WOX_E_NETER);
    }
    const bool monitor = accessMode == WOX_ACCESS_MONITOR;
    if (m_exclusive || (m_inUseElsewhere && !monitor))
        return static_cast<int>(WOX_E_ACCESS_DENIED);
    if (!monitor) {
        if (m_controller != nullptr)
            return static_cast<int>(WOX_E_ACCESS_DENIED);
        const bool exclusive = accessMode == WOX_ACCESS_EXCLUSIVE || accessMode == WOX_ACCESS_EXCLUSIVE_WITH_SWITCH;
        if (exclusive && !m_owners.empty())
            return static_cast<int>(WOX_E_ACCESS_DENIED);
        m_controller = owner;
        m_exclusive = exclusive;
    } else if (m_config.model->transport != WOX_GIGE_DEVICE) {
        return static_cast<int>(WOX_E_SUPPORT);  // USB3 has no monitor access
    }
    Owner& o = m_owners[owner];
    o = Owner();
    o.access = accessMode;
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
        if (m_controller == owner) {
            m_controller = nullptr;
            m_exclusive = false;
            stopAcquisitionLocked();
            m_inCameraWrite = true;
            pokeInt("TLParamsLocked", 0);
            m_inCameraWrite = false;
            m_transmission = WOX_TRANSTYPE_UNICAST;
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_callbackLock);
    m_callbacks.erase(owner);
}

int SimCamera::genicamXml(std::string& xml, bool& reportLength)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost)
        return static_cast<int>(WOX_E_PRECONDITION);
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
        if (length > 0xFFFFFFFFu || !readRegisters(address, static_cast<uint32_t>(length), buffer))
            return static_cast<int>(WOX_E_INVALID_ADDRESS);
        return WOX_OK;
    });
}

int SimCamera::writePort(uint64_t address, const void* buffer, uint64_t length)
{
    return featureOp([&](GenicamNodeMap&) -> int {
        if (length > 0xFFFFFFFFu || !writeRegisters(address, static_cast<uint32_t>(length), buffer))
            return static_cast<int>(WOX_E_INVALID_ADDRESS);
        return WOX_OK;
    });
}

// ------------------------------------------------------------------ feature files

std::string SimCamera::featureFileTextLocked()
{
    // Our own format: a header line, the model, then "name=value" for every feature that
    // a user set holds (its register is invalidated by UserSetLoad) and that can be written.
    std::string text = "# DORV camera features\nModel=";
    text += m_config.model->modelName;
    text += "\n";
    for (const std::string& name : m_nodeMap->features()) {
        const FeatureKind kind = m_nodeMap->kind(name.c_str());
        if (kind == FeatureKind::Category || kind == FeatureKind::Command || kind == FeatureKind::Register ||
            kind == FeatureKind::Other)
            continue;
        WOX_XML_AccessMode mode = WOX_AM_NI;
        if (m_nodeMap->accessMode(name.c_str(), true, mode) != WOX_OK || mode != WOX_AM_RW)
            continue;
        if (name == "UserSetSelector" || name == "UserSetDefault" || name == "DeviceUserID" ||
            name.rfind("Gev", 0) == 0 || name.rfind("File", 0) == 0 || name == "LUTIndex")
            continue;
        text += name + "=" + m_nodeMap->valueAsString(name.c_str()) + "\n";
    }
    return text;
}

int SimCamera::featureSave(const std::string& path)
{
    std::string text;
    const int status = featureOp([&](GenicamNodeMap&) {
        text = featureFileTextLocked();
        return static_cast<int>(WOX_OK);
    });
    if (status != WOX_OK)
        return status;
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return static_cast<int>(WOX_E_PARAMETER);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        return static_cast<int>(WOX_E_RESOURCE);
    return WOX_OK;
}

int SimCamera::applyFeatureTextLocked(const std::string& text)
{
    const QStringList lines = QString::fromUtf8(text.data(), static_cast<int>(text.size())).split('\n');
    if (lines.isEmpty() || !lines[0].startsWith("# DORV camera features"))
        return static_cast<int>(WOX_E_PARAMETER);
    if (lines.size() < 2 || lines[1] != QString("Model=") + m_config.model->modelName)
        return static_cast<int>(WOX_E_VERSION);
    // Two passes, so that a feature whose limits depend on a later one still lands.
    int status = WOX_OK;
    for (int pass = 0; pass < 2; ++pass) {
        status = WOX_OK;
        for (int i = 2; i < lines.size(); ++i) {
            const int eq = lines[i].indexOf('=');
            if (eq <= 0)
                continue;
            const QByteArray name = lines[i].left(eq).toLatin1();
            const QByteArray value = lines[i].mid(eq + 1).toUtf8();
            int s = WOX_OK;
            switch (m_nodeMap->kind(name.constData())) {
            case FeatureKind::Integer: s = m_nodeMap->setInt(name.constData(), value.toLongLong()); break;
            case FeatureKind::Float: s = m_nodeMap->setFloat(name.constData(), value.toDouble()); break;
            case FeatureKind::Enumeration: s = m_nodeMap->setEnum(name.constData(), value.toLongLong()); break;
            case FeatureKind::Boolean: s = m_nodeMap->setBool(name.constData(), value == "1"); break;
            case FeatureKind::String: s = m_nodeMap->setString(name.constData(), value.constData()); break;
            default: s = static_cast<int>(WOX_E_GC_PROPERTY); break;
            }
            if (s != WOX_OK && status == WOX_OK)
                status = s;
        }
    }
    return status;
}

int SimCamera::featureLoad(const std::string& path)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return static_cast<int>(WOX_E_PARAMETER);
    if (file.size() > 4 * 1024 * 1024)
        return static_cast<int>(WOX_E_PARAMETER);
    const QByteArray data = file.readAll();
    return featureOp([&](GenicamNodeMap&) { return applyFeatureTextLocked(data.toStdString()); });
}

// ------------------------------------------------------------------ test control

void SimCamera::setScriptedXml(const std::string* xml, unsigned failStatus, bool reportLength)
{
    std::lock_guard<std::mutex> lock(m_lock);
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
        const int64_t v = std::strtoll(value, nullptr, 0);
        int64_t parsed = v;
        if (kind == FeatureKind::Enumeration) {
            const int64_t byName = m_nodeMap->enumEntryValue(name, value);
            if (byName >= 0)
                parsed = byName;
        }
        ok = address + 4 <= m_registers.size();
        if (ok)
            std::memcpy(m_registers.data() + address, &parsed, 4);
        m_pendingWrites.push_back(address);
    } else if (address != 0 && kind == FeatureKind::Float) {
        const double v = std::strtod(value, nullptr);
        ok = address + 8 <= m_registers.size();
        if (ok)
            std::memcpy(m_registers.data() + address, &v, 8);
        m_pendingWrites.push_back(address);
    } else {
        ok = m_nodeMap->writeFromString(name, value);
    }
    afterWritesLocked();
    return ok ? WOX_OK : static_cast<int>(WOX_E_GC_GENERIC);
}

void SimCamera::setLossRate(unsigned packetPermille, unsigned framePermille)
{
    std::lock_guard<std::mutex> lock(m_lock);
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

void SimCamera::loseLocked(std::unique_lock<std::mutex>& lock)
{
    m_lost = true;
    m_acquiring = false;
    m_streamStop = true;
    m_streamWake.notify_all();
    std::thread stream = std::move(m_stream);
    std::vector<Receiver*> owners;
    for (auto& entry : m_owners)
        owners.push_back(entry.first);
    // Every handle fails at once; the exception callbacks follow on the camera's thread.
    for (Receiver* r : owners)
        r->deviceLost();
    lock.unlock();
    if (stream.joinable())
        stream.join();
    post([this, owners] {
        std::lock_guard<std::recursive_mutex> cbLock(m_callbackLock);
        for (Receiver* r : owners) {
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
    if (!m_lost)
        return;
    // Powered up again: closed, at its persistent settings.
    m_owners.clear();
    m_controller = nullptr;
    m_exclusive = false;
    m_transmission = WOX_TRANSTYPE_UNICAST;
    m_registers = m_defaults;
    writeIdentityLocked();
    m_settingsDirty = true;
    m_lost = false;
}

void SimCamera::fireEvent(const char* name, unsigned short id)
{
    WOX_EVENT_OUT_INFO event;
    std::memset(&event, 0, sizeof event);
    std::strncpy(event.EventName, name, sizeof event.EventName - 1);
    event.nEventID = id;
    event.nStreamChannel = 0;
    uint64_t ticks = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_lost)
            return;
        ticks = ticksLocked();
    }
    event.nTimestampHigh = static_cast<uint32_t>(ticks >> 32);
    event.nTimestampLow = static_cast<uint32_t>(ticks);
    post([this, event]() mutable {
        std::lock_guard<std::recursive_mutex> cbLock(m_callbackLock);
        // Copy the table: a callback may unregister itself.
        const std::map<Receiver*, Callbacks> callbacks = m_callbacks;
        for (auto& entry : callbacks)
            if (entry.second.event)
                entry.second.event(&event, entry.second.eventUser);
    });
}

void SimCamera::pulseLine(unsigned line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_acquiring && m_settings.triggered && !m_settings.softwareSource && m_settings.lineSource == line) {
        ++m_pendingTriggers;
        m_streamWake.notify_all();
    }
}

bool SimCamera::acceptAction(const WOX_ACTION_CMD_INFO& cmd, int& status)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The simulated cameras hold device key 0, group key 0 and group mask 0xFFFFFFFF.
    const uint32_t deviceKey = 0, groupKey = 0, groupMask = 0xFFFFFFFFu;
    if (cmd.nDeviceKey != deviceKey || cmd.nGroupKey != groupKey || (cmd.nGroupMask & groupMask) == 0)
        return false;
    status = 0;
    if (cmd.bActionTimeEnable && cmd.nActionTime > 0 &&
        static_cast<uint64_t>(cmd.nActionTime) + 1000000000ull < ticksLocked())
        status = static_cast<int>(WOX_E_PARAMETER);  // scheduled more than a second in the past
    else if (m_acquiring && m_settings.triggered) {
        ++m_pendingTriggers;
        m_streamWake.notify_all();
    }
    return true;
}

// ------------------------------------------------------------------ the rest: part 2

int SimCamera::startGrabbing(Receiver*) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::stopGrabbing(Receiver*) { return static_cast<int>(WOX_E_SUPPORT); }
void SimCamera::setThrowAbnormal(Receiver*, bool) {}
int SimCamera::netDetect(Receiver*, WOX_MATCH_INFO_NET_DETECT&) { return static_cast<int>(WOX_E_SUPPORT); }

int SimCamera::setExceptionCallback(Receiver* who, WOX_ExceptionCallBack cb, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(m_callbackLock);
    Callbacks& c = m_callbacks[who];
    c.exception = cb;
    c.exceptionUser = user;
    if (c.exception == nullptr && c.event == nullptr)
        m_callbacks.erase(who);
    return WOX_OK;
}

int SimCamera::setEventCallback(Receiver* who, WOX_EventCallBack cb, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(m_callbackLock);
    Callbacks& c = m_callbacks[who];
    c.event = cb;
    c.eventUser = user;
    if (c.exception == nullptr && c.event == nullptr)
        m_callbacks.erase(who);
    return WOX_OK;
}

int SimCamera::optimalPacketSize() { return static_cast<int>(WOX_E_SUPPORT); }
bool SimCamera::driverWorking() { return true; }
int SimCamera::setTransmission(Receiver*, const WOX_TRANSMISSION_TYPE&) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::setResend(Receiver*, bool, unsigned, unsigned) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::forceIp(uint32_t, uint32_t, uint32_t) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::setIpConfig(unsigned) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::fileRead(const std::string&, const std::string&) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::fileWrite(const std::string&, const std::string&) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::fileProgress(int64_t&, int64_t&) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::readDebugInfo(unsigned, unsigned char*, unsigned) { return 0; }
int SimCamera::boardType(uint32_t&) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::localUpgrade(const std::string&) { return static_cast<int>(WOX_E_SUPPORT); }
int SimCamera::upgradeProgress(unsigned&) { return static_cast<int>(WOX_E_SUPPORT); }
void SimCamera::startAcquisitionLocked() {}
void SimCamera::stopAcquisitionLocked() {}
void SimCamera::readSettingsLocked() {}
void SimCamera::streamLoop() {}
void SimCamera::emitFrameLocked() {}
bool SimCamera::controllerReceives() const { return false; }
void SimCamera::pollUpgradeLocked() {}

// ------------------------------------------------------------------ worker thread

void SimCamera::post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_jobsLock);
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
        job();
    }
}

}  // namespace sim
}  // namespace wox
