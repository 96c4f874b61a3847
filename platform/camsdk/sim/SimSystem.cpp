#include "SimSystem.h"

#include "CameraUserId.h"
#include "SimCamera.h"
#include "SimModels.h"
#include "SdkLog.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTextCodec>

#include <cstring>

namespace wox {
namespace sim {
namespace {

// The serial number's field, in the device information and the DeviceSerialNumber register, is
// 16 bytes; a zero byte always ends the number.
constexpr int kSerialTextBytes = 15;
// Builds before the cameras' code page cut the serial's text to 15 characters and kept it as UTF-8.
constexpr int kOlderSerialCharacters = 15;

uint32_t parseIp(const QString& text, uint32_t fallback)
{
    QHostAddress address;
    if (text.isEmpty() || !address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return fallback;
    return address.toIPv4Address();
}

QString simConfigPath()
{
    const QByteArray env = qgetenv("DORV_SIM_CAMERAS");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString programData =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/DORV/Local/SimCameras.ini";
    return QFileInfo::exists(programData) ? programData : QString();
}

// The code page of the settings file: UTF-8, or GBK (a Chinese editor's) where its bytes are no
// UTF-8 text.
const char* settingsCodecOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "UTF-8";
    const QByteArray bytes = file.read(1 << 20);
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars > 0 ? cameracodepage::kName : "UTF-8";
}

// A camera's name as its bytes read.
QString userIdText(const std::string& bytes)
{
    QTextCodec* codec = cameracodepage::codec();
    const QByteArray name = QByteArray::fromStdString(bytes);
    return codec ? codec->toUnicode(name) : QString::fromLatin1(name);
}

// Default camera i: the models in turn, on the simulated adapter's subnet.
SimCameraConfig defaultConfig(int index, const SimAdapter& adapter)
{
    static const char* const kDefaultModels[] = {"GigEColor", "GigEMono", "USB3Color", "GigELineScan"};
    SimCameraConfig config;
    config.model = findSimModel(kDefaultModels[index % 4]);
    config.serial = QString("SIM%1%2").arg(config.model->modelName + 3).arg(index + 1, 3, 10, QChar('0')).toStdString();
    simLinkOf(config.model->transport == WOX_GIGE_DEVICE ? "GigE" : "USB3", config.linkCapacity,
              config.linkSpeedMbps);
    config.ip = (adapter.ip & adapter.mask) | static_cast<uint32_t>(11 + index);
    config.mask = adapter.mask;
    config.gateway = adapter.gateway;
    return config;
}

}  // namespace

SimSystem& SimSystem::instance()
{
    static SimSystem* system = new SimSystem;  // lives until exit; cameras stop their threads in reset()
    return *system;
}

SimSystem::~SimSystem() = default;

void SimSystem::readSetLocked()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_adapter = SimAdapter();
    m_pending.clear();
    std::vector<SimCameraConfig> configs;
    const QString path = simConfigPath();
    if (path.isEmpty()) {
        // Default set: a colour and a mono GigE camera and a colour USB3 camera.
        for (int i = 0; i < 3; ++i)
            configs.push_back(defaultConfig(i, m_adapter));
    } else {
        QSettings ini(path, QSettings::IniFormat);
        ini.setIniCodec(settingsCodecOf(path));
        ini.beginGroup("Adapter");
        m_adapter.ip = parseIp(ini.value("Ip").toString(), m_adapter.ip);
        m_adapter.mask = parseIp(ini.value("Mask").toString(), m_adapter.mask);
        m_adapter.gateway = parseIp(ini.value("Gateway").toString(), m_adapter.gateway);
        m_adapter.mtu = ini.value("Mtu", m_adapter.mtu).toUInt();
        if (m_adapter.mtu < 576 || m_adapter.mtu > 16000)
            m_adapter.mtu = 1500;
        ini.endGroup();
        const int count = qBound(0, ini.value("Cameras/Count", 3).toInt(), 64);
        for (int i = 0; i < count; ++i) {
            SimCameraConfig config = defaultConfig(i, m_adapter);
            ini.beginGroup(QString("Camera%1").arg(i + 1));
            if (const SimModel* model = findSimModel(ini.value("Model").toString().toStdString())) {
                config.model = model;
                simLinkOf(model->transport == WOX_GIGE_DEVICE ? "GigE" : "USB3", config.linkCapacity,
                          config.linkSpeedMbps);
                config.serial = QString("SIM%1%2").arg(model->modelName + 3).arg(i + 1, 3, 10, QChar('0')).toStdString();
            }
            // Serial number and name kept as a camera keeps them: bytes of the cameras' code page,
            // whole characters within the bytes their fields (and registers) hold.
            const QString serial = ini.value("Serial").toString();
            if (!serial.isEmpty()) {
                config.serial = cameracodepage::encodeFitted(serial, kSerialTextBytes).toStdString();
                // A record an older build saved is filed under the serial as it kept it.
                const std::string older = serial.left(kOlderSerialCharacters).toStdString();
                if (older != config.serial)
                    config.olderSerial = older;
            }
            const QString userId = ini.value("UserID").toString();
            config.userId = camerauserid::encodeFitted(userId).toStdString();
            config.ip = parseIp(ini.value("Ip").toString(), config.ip);
            config.mask = parseIp(ini.value("Mask").toString(), config.mask);
            config.gateway = parseIp(ini.value("Gateway").toString(), config.gateway);
            config.inUseElsewhere = ini.value("InUse", false).toBool();
            const QString link = ini.value("Link").toString();
            if (!link.isEmpty() && !simLinkOf(link.toStdString(), config.linkCapacity, config.linkSpeedMbps))
                sdkLog("SimCameras.ini: unknown link \"%s\" of camera %d", qPrintable(link), i + 1);
            ini.endGroup();
            configs.push_back(config);
        }
    }
    // The cameras' saved values outlast a restart of the computer, in the user's data folder.
    // Where that cannot be had, they are shared as builds before shared them, in the runtime
    // folder, and last until the computer restarts: said once, with the reason.
    std::string why;
    std::string folder = SharedStore::defaultFolder(&why);
    const std::string locks = SharedStore::defaultLockFolder();
    if (folder.empty()) {
        folder = locks;
        static std::atomic<unsigned> said{0};
        if (firstInThisLog(said))
            sdkLog("Simulated cameras: their saved values (user sets, IP configuration, names) cannot be kept "
                   "for good (%s); they are kept in %s until the computer restarts",
                   why.c_str(), locks.empty() ? "this program" : locks.c_str());
    }
    m_store = std::make_shared<SharedStore>(folder, locks);
    // What an earlier build kept in the runtime folder, copied at this build's first start.
    const int adopted = folder != locks ? m_store->adoptOlder(SharedStore::olderFolders()) : 0;
    if (adopted > 0)
        sdkLog("Simulated cameras: the saved values an earlier version kept until the computer restarts are "
               "now kept for good in %s", folder.c_str());
    else if (adopted < 0)
        sdkLog("Simulated cameras: the saved values an earlier version kept until the computer restarts could "
               "not be copied to %s (%s); the cameras start from their descriptions",
               folder.c_str(), std::strerror(errno));
    for (size_t i = 0; i < configs.size(); ++i) {
        SimCameraConfig& c = configs[i];
        c.store = m_store;
        c.base = QString("%1 %2 %3 %4 %5")
                     .arg(QString::fromLatin1(c.model->modelName), QHostAddress(c.ip).toString(),
                          QHostAddress(c.mask).toString(), QHostAddress(c.gateway).toString(),
                          userIdText(c.userId))
                     .toStdString();
        configs[i].mac = 0x02444F000000ull | (static_cast<uint64_t>(i + 1) << 8) |
                         static_cast<uint64_t>(std::hash<std::string>()(configs[i].serial) & 0xFF);
        configs[i].hostIp = m_adapter.ip;
        configs[i].hostMask = m_adapter.mask;
        configs[i].hostMtu = m_adapter.mtu;
        configs[i].deviceNumber = static_cast<uint32_t>(i);
    }
    m_pending = std::move(configs);
}

void SimSystem::loadLocked()
{
    readSetLocked();
    if (m_pending.empty())
        return;
    // Each camera parses its GenICam description and starts its worker here: the costly part,
    // done when the set is first looked at rather than at every reset.
    std::vector<std::shared_ptr<SimCamera>> powered;
    for (const SimCameraConfig& config : m_pending)
        powered.push_back(std::make_shared<SimCamera>(config));
    m_pending.clear();
    // Powered up: each camera takes what its flash keeps, and the user set chosen for power-up,
    // before anybody sees it; what other programs change later reaches it at the next look.
    std::map<std::string, SharedCamera> records;
    if (m_store && m_store->readIfChanged(records)) {
        for (auto& camera : powered) {
            if (const SharedCamera* record = SharedStore::recordOf(records, camera->storeKeys()))
                camera->applyShared(*record, true);
        }
    }
    m_cameras.insert(m_cameras.end(), powered.begin(), powered.end());
}

void SimSystem::reset()
{
    std::vector<std::shared_ptr<SimCamera>> old;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        old.swap(m_cameras);
        m_loaded = false;
        readSetLocked();  // the set as configured now; its cameras are built at the next look
    }
    for (auto& camera : old)
        camera->shutDown();
}

std::vector<std::shared_ptr<SimCamera>> SimSystem::camerasSnapshot()
{
    std::vector<std::shared_ptr<SimCamera>> cameras;
    std::shared_ptr<SharedStore> store;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        loadLocked();
        cameras = m_cameras;
        store = m_store;
    }
    // Whatever the suite's other programs did to the cameras since the last look.
    std::map<std::string, SharedCamera> records;
    if (store && store->readIfChanged(records)) {
        for (auto& camera : cameras) {
            if (const SharedCamera* record = SharedStore::recordOf(records, camera->storeKeys()))
                camera->applyShared(*record);
        }
    }
    return cameras;
}

void SimSystem::forgetShared()
{
    std::shared_ptr<SharedStore> store;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        readSetLocked();
        store = m_store;
    }
    store->clear();
}

std::shared_ptr<SimCamera> SimSystem::camera(const std::string& serial)
{
    for (auto& camera : camerasSnapshot())
        if (camera->serial() == serial)
            return camera;
    return nullptr;
}

SimAdapter SimSystem::adapter()
{
    std::lock_guard<std::mutex> lock(m_lock);
    readSetLocked();
    return m_adapter;
}

bool SimSystem::addressInUse(uint32_t ip, const SimCamera* except)
{
    for (auto& camera : camerasSnapshot()) {
        if (camera.get() == except || camera->isLost())
            continue;
        const CameraDeviceInfo info = camera->deviceInfo();
        if (info.nTLayerType == WOX_GIGE_DEVICE && info.SpecialInfo.stGigEInfo.nCurrentIp == ip)
            return true;
    }
    return false;
}

void SimSystem::enumerate(unsigned tlMask, std::vector<CameraDeviceInfo>& out)
{
    for (auto& camera : camerasSnapshot()) {
        if (camera->isLost())
            continue;
        const CameraDeviceInfo info = camera->deviceInfo();
        if (info.nTLayerType & tlMask)
            out.push_back(info);
    }
}

void SimSystem::interfaces(std::vector<WOX_CC_INTERFACE_INFO>& out)
{
    const SimAdapter a = adapter();
    WOX_CC_INTERFACE_INFO info;
    std::memset(&info, 0, sizeof info);
    info.nTLayerType = WOX_GIGE_DEVICE;
    info.nIp = a.ip;
    info.nSubNetMask = a.mask;
    info.nDefultGateWay = a.gateway;
    info.nMtu = a.mtu;
    std::memcpy(info.chMac, a.mac, sizeof info.chMac);
    std::strncpy(info.chName, a.name.c_str(), sizeof info.chName - 1);
    std::strncpy(info.chDescription, a.description.c_str(), sizeof info.chDescription - 1);
    out.push_back(info);
}

std::shared_ptr<Device> SimSystem::find(const CameraDeviceInfo& info)
{
    for (auto& camera : camerasSnapshot()) {
        const CameraDeviceInfo own = camera->deviceInfo();
        if (own.nTLayerType != info.nTLayerType)
            continue;
        if (own.nTLayerType == WOX_GIGE_DEVICE) {
            if (own.nMacAddrHigh == info.nMacAddrHigh && own.nMacAddrLow == info.nMacAddrLow)
                return camera;
        } else if (std::strncmp(own.SpecialInfo.stUsb3VInfo.chSerialNumber, info.SpecialInfo.stUsb3VInfo.chSerialNumber,
                                sizeof own.SpecialInfo.stUsb3VInfo.chSerialNumber) == 0) {
            return camera;
        }
    }
    return nullptr;
}

int SimSystem::actionCommand(const WOX_ACTION_CMD_INFO& cmd, std::vector<WOX_ACTION_CMD_RESULT>& results)
{
    const uint32_t target = parseIp(QString::fromLatin1(cmd.pBroadcastAddress), 0);
    if (target == 0)
        return static_cast<int>(WOX_E_PARAMETER);
    const SimAdapter a = adapter();
    // The command leaves through the simulated adapter: a limited broadcast, the
    // adapter's subnet broadcast or a camera's own address reaches its cameras.
    const bool broadcast = target == 0xFFFFFFFFu || (target | a.mask) == 0xFFFFFFFFu;
    if (broadcast && target != 0xFFFFFFFFu && (target & a.mask) != (a.ip & a.mask))
        return WOX_OK;  // another subnet: nobody answers
    for (auto& camera : camerasSnapshot()) {
        if (camera->isLost())
            continue;
        const CameraDeviceInfo info = camera->deviceInfo();
        if (info.nTLayerType != WOX_GIGE_DEVICE)
            continue;
        const uint32_t ip = info.SpecialInfo.stGigEInfo.nCurrentIp;
        if (!broadcast && ip != target)
            continue;
        if ((ip & a.mask) != (a.ip & a.mask))
            continue;  // a camera on another subnet does not hear the adapter
        int status = 0;
        if (!camera->acceptAction(cmd, status))
            continue;
        if (cmd.nTimeOut == 0)
            continue;  // no acknowledgement asked for
        WOX_ACTION_CMD_RESULT r;
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.strDeviceAddress, QHostAddress(ip).toString().toLatin1().constData(),
                     sizeof r.strDeviceAddress - 1);
        r.nStatus = status;
        results.push_back(r);
    }
    return WOX_OK;
}

}  // namespace sim
}  // namespace wox
