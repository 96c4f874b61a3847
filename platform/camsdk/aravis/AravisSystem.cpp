#include "AravisSystem.h"

#include "AravisCamera.h"
#include "CameraTextFields.h"
#include "ControlGate.h"
#include "GenicamNodeMap.h"
#include "Gvcp.h"
#include "Usb3Memory.h"

#include <arv.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace wox {
namespace aravis {
namespace {

using Clock = std::chrono::steady_clock;

// How long discovery listens for answers: cameras may hold theirs back a little so that
// many cameras do not answer a broadcast at once.
constexpr int kDiscoveryMs = 500;
constexpr int kDiscoveryRepeatMs = 100;  // a second request for an answer lost on the way
constexpr int kMonitorTickMs = 50;
constexpr unsigned kProbesOfASilentCamera = 2;  // unanswered, before the silence means a lost camera
// A GigE camera that left its checks unanswered this long, twice Aravis's wait for an answer,
// is quiet: its calls fail at once (see AravisCamera::setQuietSince()).
constexpr unsigned kProbesOfAQuietCamera = 2;
constexpr auto kQuietAfter = std::chrono::milliseconds(1000);
// What a USB3 camera's liveness check reads: the GenCP version, the first register of the
// technology-agnostic bootstrap registers every USB3 Vision camera has.
constexpr uint64_t kUsbCheckAddress = 0x0000;
// What a GigE camera whose calls fail at once is read at before they go to it again: the
// version of its bootstrap registers, with a memory read as the GenICam engine's reads are,
// waited for as long as Aravis waits for an answer.
constexpr uint32_t kCommandCheckAddress = 0x0000;
constexpr int kCommandCheckMs = 500;

// A GigE camera is known by its MAC; one that answers without any (Aravis's fake camera
// on the loopback adapter) by its serial number.
std::string gigeKey(const CameraDeviceInfo& info)
{
    const uint64_t mac = (uint64_t(info.nMacAddrHigh & 0xFFFF) << 32) | info.nMacAddrLow;
    if (mac != 0)
        return "mac:" + std::to_string(mac);
    const WOX_GIGE_DEVICE_INFO& g = info.SpecialInfo.stGigEInfo;
    return "serial:" + fieldText(g.chSerialNumber, sizeof g.chSerialNumber);
}

void copyText(char* field, size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// A camera's text as the record carries it (CameraTextFields.h).
void cameraText(char* field, size_t width, const std::string& text, bool userName = false)
{
    cameraTextField(field, width, text.c_str(), text.size() + 1, userName);
}

CameraDeviceInfo gigeRecord(const DiscoveryAckPayload& d, const HostAdapter& adapter)
{
    CameraDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    info.nMajorVer = d.specMajor;
    info.nMinorVer = d.specMinor;
    info.nMacAddrHigh = d.macHigh;
    info.nMacAddrLow = d.macLow;
    info.nTLayerType = WOX_GIGE_DEVICE;
    WOX_GIGE_DEVICE_INFO& g = info.SpecialInfo.stGigEInfo;
    constexpr uint32_t kIpBits = WOX_IP_CFG_BIT_STATIC | WOX_IP_CFG_BIT_DHCP | WOX_IP_CFG_BIT_LLA;
    g.nIpCfgOption = d.ipConfigOptions & kIpBits;
    g.nIpCfgCurrent = d.ipConfigCurrent & kIpBits;
    g.nCurrentIp = d.currentIp;
    g.nCurrentSubNetMask = d.subnetMask;
    g.nDefultGateWay = d.defaultGateway;
    const auto copy = [](auto& field, const auto& sent, bool userName) {
        cameraTextField(field, sizeof field, sent, sizeof sent, userName);
    };
    copy(g.chManufacturerName, d.manufacturerName, false);
    copy(g.chModelName, d.modelName, false);
    copy(g.chDeviceVersion, d.deviceVersion, false);
    copy(g.chManufacturerSpecificInfo, d.manufacturerInfo, false);
    copy(g.chSerialNumber, d.serialNumber, false);
    copy(g.chUserDefinedName, d.userDefinedName, true);
    g.nNetExport = adapter.ip;
    return info;
}

const char* text(const char* value)
{
    return value ? value : "";
}

}  // namespace

AravisSystem::AravisSystem()
{
    // Before any camera is opened: the control gates stand before the cameras, and the node
    // maps see what Aravis reads for them on the caller's thread, before a gate hands the read
    // to its own thread.
    ControlGate::install();
    genicam::GenicamNodeMap::watchRealCameraReads();
}

AravisSystem& AravisSystem::instance()
{
    static AravisSystem* system = new AravisSystem;  // lives until exit, as its threads do
    return *system;
}

void AravisSystem::enumerate(unsigned tlMask, std::vector<CameraDeviceInfo>& out)
{
    if (tlMask & WOX_GIGE_DEVICE)
        discoverGige(out);
    if (tlMask & WOX_USB_DEVICE)
        discoverUsb(out);
}

void AravisSystem::discoverGige(std::vector<CameraDeviceInfo>& out)
{
    const std::vector<HostAdapter> adapters = hostAdapters();
    UdpSocket socket;
    if (!socket.bind(0, 0) || !socket.enableBroadcast())
        return;
    const uint16_t id = nextRequestId();
    const std::vector<uint8_t> request = discoveryCommand(id);
    auto sendAll = [&] {
        for (const HostAdapter& a : adapters)
            socket.sendTo(0xFFFFFFFFu, kGvcpPort, request, a.index, a.ip);
    };
    sendAll();

    struct Answer {
        DiscoveryAckPayload payload;
        const HostAdapter* adapter;
    };
    std::map<std::string, Answer> answers;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(kDiscoveryMs);
    bool repeated = false;
    uint8_t buffer[1500];
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        if (!repeated && now >= start + std::chrono::milliseconds(kDiscoveryRepeatMs)) {
            repeated = true;
            sendAll();
        }
        const auto until = repeated ? deadline : start + std::chrono::milliseconds(kDiscoveryRepeatMs);
        const int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
        int ifIndex = 0;
        const int n = socket.receive(buffer, sizeof buffer, std::max(1, wait), nullptr, nullptr, &ifIndex);
        if (n < 0)
            break;
        GvcpAckHeader header;
        DiscoveryAckPayload payload;
        if (n == 0 || !parseAckHeader(buffer, size_t(n), header) || header.ackId != id ||
            !parseDiscoveryAck(buffer, size_t(n), payload))
            continue;
        // The adapter it answered through; of its addresses, the one whose subnet holds the camera.
        const HostAdapter* adapter = nullptr;
        for (const HostAdapter& a : adapters) {
            if (a.index != ifIndex)
                continue;
            if (!adapter || (payload.currentIp & a.mask) == (a.ip & a.mask))
                adapter = &a;
        }
        if (!adapter)
            continue;
        answers.emplace(gigeKey(gigeRecord(payload, *adapter)), Answer{payload, adapter});
    }

    std::lock_guard<std::mutex> lock(m_lock);
    m_lastIp.clear();
    for (const auto& entry : answers) {
        const CameraDeviceInfo info = gigeRecord(entry.second.payload, *entry.second.adapter);
        auto& camera = m_gige[entry.first];
        if (!camera)
            camera = std::make_shared<AravisCamera>(*this, info, *entry.second.adapter);
        else
            camera->seen(info, entry.second.adapter);
        m_lastIp[entry.first] = info.SpecialInfo.stGigEInfo.nCurrentIp;
        // From then on it is listed as a host's adapter is, also while no camera answers
        // there: a camera pulled from it leaves the adapter, and its loss is the camera's.
        m_loopbackCameras = m_loopbackCameras || entry.second.adapter->loopback;
        out.push_back(camera->deviceInfo());
    }
}

void AravisSystem::discoverUsb(std::vector<CameraDeviceInfo>& out)
{
    std::vector<std::pair<CameraDeviceInfo, std::string>> found;
    {
        std::lock_guard<std::mutex> usbLock(m_usbLock);
        ArvInterface* iface = arv_uv_interface_get_instance();
        if (iface == nullptr)
            return;
        arv_interface_update_device_list(iface);
        const unsigned count = arv_interface_get_n_devices(iface);
        for (unsigned i = 0; i < count; ++i) {
            const char* id = arv_interface_get_device_id(iface, i);
            if (id == nullptr)
                continue;
            CameraDeviceInfo info;
            std::memset(&info, 0, sizeof info);
            info.nMajorVer = 1;
            info.nTLayerType = WOX_USB_DEVICE;
            WOX_USB3_DEVICE_INFO& u = info.SpecialInfo.stUsb3VInfo;
            // Aravis lists a USB3 Vision device only while its firmware runs (a boot loader is
            // no USB3 Vision device): the control channel is there.
            u.CrtlInEndPoint = 1;
            u.nDeviceNumber = i;
            u.nbcdUSB = 0x0300;
            cameraText(u.chDeviceGUID, sizeof u.chDeviceGUID, id);
            cameraText(u.chVendorName, sizeof u.chVendorName, text(arv_interface_get_device_vendor(iface, i)));
            cameraText(u.chManufacturerName, sizeof u.chManufacturerName,
                     text(arv_interface_get_device_vendor(iface, i)));
            cameraText(u.chModelName, sizeof u.chModelName, text(arv_interface_get_device_model(iface, i)));
            cameraText(u.chFamilyName, sizeof u.chFamilyName,
                     text(arv_interface_get_device_manufacturer_info(iface, i)));
            cameraText(u.chSerialNumber, sizeof u.chSerialNumber, text(arv_interface_get_device_serial_nbr(iface, i)));
            found.emplace_back(info, id);
        }
    }
    // Aravis's list has no user-defined names: the cameras' descriptors give them.
    if (!found.empty()) {
        const std::map<std::string, std::string> names =
            usb3UserNames(int(sizeof found.front().first.SpecialInfo.stUsb3VInfo.chUserDefinedName) - 1);
        for (auto& entry : found) {
            WOX_USB3_DEVICE_INFO& u = entry.first.SpecialInfo.stUsb3VInfo;
            const auto name = names.find(fieldText(u.chSerialNumber, sizeof u.chSerialNumber));
            if (name != names.end())
                cameraText(u.chUserDefinedName, sizeof u.chUserDefinedName, name->second, true);
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& entry : found) {
        const std::string serial = fieldText(entry.first.SpecialInfo.stUsb3VInfo.chSerialNumber, 64);
        auto& camera = m_usb[serial.empty() ? entry.second : serial];
        if (!camera)
            camera = std::make_shared<AravisCamera>(*this, entry.first, entry.second);
        else
            camera->seen(entry.first, nullptr);
        out.push_back(camera->deviceInfo());
    }
}

ArvDevice* AravisSystem::openUsb(const std::string& id, std::string& why)
{
    std::lock_guard<std::mutex> usbLock(m_usbLock);
    ArvInterface* iface = arv_uv_interface_get_instance();
    GError* error = nullptr;
    ArvDevice* device = iface ? arv_interface_open_device(iface, id.c_str(), &error) : nullptr;
    if (device == nullptr) {
        why = error && error->message ? error->message : "not found";
        g_clear_error(&error);
    }
    return device;
}

void AravisSystem::interfaces(std::vector<WOX_CC_INTERFACE_INFO>& out)
{
    bool loopback = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        loopback = m_loopbackCameras;
    }
    for (const HostAdapter& a : hostAdapters()) {
        // The loopback adapter only carries cameras in a test set-up (Aravis's fake camera).
        if (a.loopback && !loopback)
            continue;
        WOX_CC_INTERFACE_INFO info;
        std::memset(&info, 0, sizeof info);
        info.nTLayerType = WOX_GIGE_DEVICE;
        info.nIp = a.ip;
        info.nSubNetMask = a.mask;
        info.nDefultGateWay = a.gateway;
        info.nMtu = a.mtu;
        std::memcpy(info.chMac, a.mac, sizeof info.chMac);
        copyText(info.chName, sizeof info.chName - 1, a.name);
        copyText(info.chDescription, sizeof info.chDescription - 1, a.description);
        out.push_back(info);
    }
}

std::shared_ptr<Device> AravisSystem::find(const CameraDeviceInfo& info)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (info.nTLayerType == WOX_GIGE_DEVICE) {
        auto it = m_gige.find(gigeKey(info));
        return it == m_gige.end() ? nullptr : it->second;
    }
    if (info.nTLayerType == WOX_USB_DEVICE) {
        auto it = m_usb.find(fieldText(info.SpecialInfo.stUsb3VInfo.chSerialNumber, 64));
        if (it == m_usb.end())
            it = m_usb.find(fieldText(info.SpecialInfo.stUsb3VInfo.chDeviceGUID, 64));
        return it == m_usb.end() ? nullptr : it->second;
    }
    return nullptr;
}

bool AravisSystem::addressInUse(uint32_t ip, const AravisCamera* except)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& entry : m_lastIp) {
            auto camera = m_gige.find(entry.first);
            if (entry.second == ip && camera != m_gige.end() && camera->second.get() != except)
                return true;
        }
    }
    return adapterWithIp(hostAdapters(), ip) != nullptr;
}

int AravisSystem::actionCommand(const WOX_ACTION_CMD_INFO& cmd, std::vector<WOX_ACTION_CMD_RESULT>& results)
{
    in_addr parsed;
    if (inet_pton(AF_INET, cmd.pBroadcastAddress, &parsed) != 1)
        return static_cast<int>(WOX_E_PARAMETER);
    const uint32_t target = ntohl(parsed.s_addr);
    UdpSocket socket;
    if (!socket.bind(0, 0) || !socket.enableBroadcast())
        return static_cast<int>(WOX_E_RESOURCE);
    const uint16_t id = nextRequestId();
    const bool ack = cmd.nTimeOut > 0;
    const std::vector<uint8_t> packet = aravis::actionCommand(
        id, ack, cmd.nDeviceKey, cmd.nGroupKey, cmd.nGroupMask, cmd.bActionTimeEnable != 0,
        static_cast<uint64_t>(cmd.nActionTime));
    // A limited broadcast leaves through every adapter, an adapter's own broadcast address
    // through that adapter, any other address the way the routes say.
    bool sent = false;
    for (const HostAdapter& a : hostAdapters()) {
        if (target == 0xFFFFFFFFu || target == a.broadcast)
            sent = socket.sendTo(target, kGvcpPort, packet, a.index, a.ip) || sent;
    }
    if (target != 0xFFFFFFFFu && !sent)
        sent = socket.sendTo(target, kGvcpPort, packet);
    if (!sent)
        return static_cast<int>(WOX_E_NETER);
    if (!ack)
        return WOX_OK;
    std::vector<uint32_t> answered;
    const auto deadline = Clock::now() + std::chrono::milliseconds(cmd.nTimeOut);
    uint8_t buffer[256];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        uint32_t from = 0;
        const int n = socket.receive(buffer, sizeof buffer, static_cast<int>(left), &from);
        if (n < 0)
            break;
        GvcpAckHeader header;
        if (n == 0 || !parseAckHeader(buffer, size_t(n), header) || header.answer != kActionAck || header.ackId != id)
            continue;
        if (std::find(answered.begin(), answered.end(), from) != answered.end())
            continue;  // heard through two adapters
        answered.push_back(from);
        WOX_ACTION_CMD_RESULT r;
        std::memset(&r, 0, sizeof r);
        in_addr address;
        address.s_addr = htonl(from);
        inet_ntop(AF_INET, &address, r.strDeviceAddress, sizeof r.strDeviceAddress);
        r.nStatus = sdkStatusOf(header.status);
        results.push_back(r);
    }
    return WOX_OK;
}

// ------------------------------------------------------------------ liveness monitor

void AravisSystem::watch(const std::shared_ptr<AravisCamera>& camera, uint64_t session, uint32_t ip,
                         unsigned silenceMs, ArvDevice* usbDevice, const HostAdapter& adapter)
{
    std::lock_guard<std::mutex> lock(m_watchLock);
    m_watched.erase(std::remove_if(m_watched.begin(), m_watched.end(),
                                   [&](const Watched& w) { return w.camera == camera; }),
                    m_watched.end());
    Watched w;
    w.camera = camera;
    w.session = session;
    w.ip = ip;
    w.silenceMs = silenceMs;
    w.adapter = adapter;
    if (usbDevice != nullptr)
        w.usbDevice.reset(ARV_DEVICE(g_object_ref(usbDevice)), [](ArvDevice* d) { g_object_unref(d); });
    w.lastAnswer = Clock::now();
    m_watched.push_back(w);
    if (!m_monitor.joinable())
        m_monitor = std::thread(&AravisSystem::monitorLoop, this);
    // The monitor's verdicts reach the camera's owner through the callback thread: it is up
    // before the first of them.
    m_callbacks.start();
    m_watchChanged.notify_all();
}

void AravisSystem::unwatch(const AravisCamera* camera)
{
    std::lock_guard<std::mutex> lock(m_watchLock);
    m_watched.erase(std::remove_if(m_watched.begin(), m_watched.end(),
                                   [&](const Watched& w) { return w.camera.get() == camera; }),
                    m_watched.end());
}

void AravisSystem::followSilence(const AravisCamera* camera, uint64_t session, unsigned silenceMs)
{
    std::lock_guard<std::mutex> lock(m_watchLock);
    for (Watched& w : m_watched) {
        if (w.camera.get() == camera && w.session == session)
            w.silenceMs = silenceMs;
    }
    // A shorter silence may be over before the monitor's next look.
    m_watchChanged.notify_all();
}

void AravisSystem::monitorLoop()
{
    UdpSocket socket;
    socket.bind(0, 0);
    // Takes the answers of the probes until `until`; those already in the socket at once.
    const auto takeAnswers = [&](Clock::time_point until) {
        uint8_t buffer[64];
        // Past `until`, only what is already waiting, and never more than a socket's worth:
        // a peer that keeps sending cannot keep the cameras from being judged.
        int waitingLeft = 1024;
        for (;;) {
            const auto left = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
            if (left == 0 && --waitingLeft < 0)
                return;
            uint32_t from = 0;
            uint16_t fromPort = 0;
            const int n = socket.receive(buffer, sizeof buffer, static_cast<int>(left), &from, &fromPort);
            if (n < 0 || (n == 0 && left == 0))
                return;
            if (n == 0)
                continue;
            // Any answer of the camera to a probe, a refusal too, shows the camera is there;
            // nothing else does (a packet from another port of its address, an answer to
            // another request).
            std::vector<std::pair<std::shared_ptr<AravisCamera>, uint64_t>> heard;
            {
                std::lock_guard<std::mutex> lock(m_watchLock);
                // A late answer to an earlier probe counts as well.
                for (Watched& w : m_watched) {
                    GvcpAckHeader header;
                    if (w.ip == 0 || !isCameraAnswer(buffer, size_t(n), from, fromPort, w.ip, header) ||
                        header.answer != kReadRegAck || !w.probed(header.ackId))
                        continue;
                    w.lastAnswer = Clock::now();
                    w.unanswered = 0;
                    w.camera->setQuietSince(Clock::time_point());
                    w.camera->answeredMonitor();
                    // The answer to a check sent after the camera's calls began to fail at once:
                    // it is there. A camera whose network stack answers while its command
                    // handling hangs would make every call that goes to it wait out the time-out
                    // again, so its calls go to it again only once it serves a read as they need.
                    if (header.ackId == w.probeId && w.camera->controlSilent() &&
                        w.lastProbe > w.camera->controlSilentSince() && !w.checkingCommands) {
                        w.checkingCommands = true;
                        heard.emplace_back(w.camera, w.session);
                    }
                }
            }
            for (const auto& camera : heard) {
                camera.first->commandCheckBegins();
                m_commandChecks.post([this, camera = camera.first, session = camera.second, ip = from] {
                    checkCommands(camera, session, ip);
                });
            }
        }
    };
    for (;;) {
        // Answers that came while this thread was held off the processor (a loaded machine)
        // are taken before any camera is judged: else the probes they answer would count as
        // unanswered, and a camera that answered every one of them would be lost.
        takeAnswers(Clock::now());
        std::vector<std::pair<std::shared_ptr<AravisCamera>, uint64_t>> lost;
        std::vector<std::string> why;
        {
            std::unique_lock<std::mutex> lock(m_watchLock);
            m_watchChanged.wait(lock, [&] { return !m_watched.empty(); });
            const auto now = Clock::now();
            for (auto it = m_watched.begin(); it != m_watched.end();) {
                // A camera busy with an operation of ours answers no check until it is done:
                // no verdict while it works, and an operation it answered is an answer. One
                // that timed out heard nothing either: the camera is judged on its silence
                // since it last answered, the operation's time included, as an idle camera.
                Clock::time_point answeredAt;
                const bool busy = it->camera->channelBusy(answeredAt);
                if (answeredAt > it->lastAnswer) {
                    it->lastAnswer = answeredAt;
                    it->unanswered = 0;
                }
                // Several probes within the allowed silence: one lost packet is no lost camera.
                const auto period = std::chrono::milliseconds(std::max(100u, it->silenceMs / 8));
                // Silence is judged by probes that went out and had their time to be answered,
                // not by the clock alone: this thread kept off the processor for longer than the
                // allowed silence (a loaded machine) sent no probe in that time.
                const bool probed = it->ip != 0 || it->usbDevice;
                const bool silent = !busy && probed &&
                                    now - it->lastAnswer > std::chrono::milliseconds(it->silenceMs) &&
                                    it->unanswered >= kProbesOfASilentCamera && now - it->lastProbe >= period;
                const bool controlLost = it->camera->takeControlLost();
                // Asked only of a camera that owes an answer, to a check or to a call on its way:
                // one that answers is reachable.
                const bool adapterGone = it->ip != 0 && (it->unanswered > 0 || busy) && !adapterPresent(it->adapter);
                if (controlLost || silent || adapterGone) {
                    lost.emplace_back(it->camera, it->session);
                    const long long quietMs =
                        std::chrono::duration_cast<std::chrono::milliseconds>(now - it->lastAnswer).count();
                    // Aravis tells of a USB3 camera's loss when its device leaves the bus or
                    // its transfers find it gone; there is no control privilege to lose.
                    if (controlLost && it->usbDevice)
                        why.push_back("its USB connection is gone");
                    else if (controlLost)
                        why.push_back("it no longer grants this computer control");
                    else if (adapterGone)
                        why.push_back("the adapter " + it->adapter.name + " it was reached through is gone");
                    else
                        why.push_back("no answer to " + std::to_string(it->unanswered) +
                                      " checks of its control channel in " + std::to_string(quietMs) + " ms");
                    it = m_watched.erase(it);
                    continue;
                }
                if (it->ip != 0 && now - it->lastProbe >= period) {
                    it->probeId = nextRequestId();
                    it->recentProbes[it->nextProbeSlot] = it->probeId;
                    it->nextProbeSlot = (it->nextProbeSlot + 1) % it->recentProbes.size();
                    it->lastProbe = now;
                    if (it->unanswered++ == 0)
                        it->firstUnanswered = now;
                    socket.sendTo(it->ip, kGvcpPort, readRegisterCommand(it->probeId, kRegControlPrivilege));
                }
                if (it->ip != 0) {
                    const bool quiet = !busy && it->unanswered >= kProbesOfAQuietCamera &&
                                       now - it->firstUnanswered >= kQuietAfter;
                    it->camera->setQuietSince(quiet ? it->firstUnanswered : Clock::time_point());
                } else if (it->usbDevice && !busy && !it->checking && now - it->lastProbe >= period) {
                    // Counted once it goes to the camera: a check held up behind another
                    // camera's is no silence of this one.
                    it->checking = true;
                    m_usbChecks.post([this, camera = it->camera, session = it->session, device = it->usbDevice] {
                        checkUsb(camera, session, device);
                    });
                }
                ++it;
            }
        }
        // A call on its way to a camera judged lost (its adapter gone while it waited) would
        // hold the camera and this thread for the rest of Aravis's time-out: it ends first.
        for (size_t i = 0; i < lost.size(); ++i) {
            lost[i].first->abandonCalls(lost[i].second);
            lost[i].first->lose(lost[i].second, why[i]);
        }
        // Answers of the probes, until the next tick.
        takeAnswers(Clock::now() + std::chrono::milliseconds(kMonitorTickMs));
    }
}

AravisSystem::Watched* AravisSystem::watchedLocked(const std::shared_ptr<AravisCamera>& camera, uint64_t session)
{
    auto it = std::find_if(m_watched.begin(), m_watched.end(),
                           [&](const Watched& w) { return w.camera == camera && w.session == session; });
    return it == m_watched.end() ? nullptr : &*it;
}

void AravisSystem::checkCommands(std::shared_ptr<AravisCamera> camera, uint64_t session, uint32_t ip)
{
    const auto sent = Clock::now();
    std::vector<uint8_t> version;
    bool silent = false;
    // A refusal is an answer as well.
    readMemory(ip, kCommandCheckAddress, 4, kCommandCheckMs, version, &silent);
    {
        std::lock_guard<std::mutex> lock(m_watchLock);
        Watched* it = watchedLocked(camera, session);
        if (it == nullptr) {
            camera->commandCheckEnded(false);  // unwatched meanwhile
            return;
        }
        it->checkingCommands = false;
        if (!silent) {
            it->lastAnswer = std::max(it->lastAnswer, Clock::now());
            it->unanswered = 0;
        }
    }
    const bool served = !silent && camera->controlSilent() && sent > camera->controlSilentSince();
    if (served)
        camera->controlAnswered();
    camera->commandCheckEnded(served || !camera->controlSilent());
}

void AravisSystem::checkUsb(std::shared_ptr<AravisCamera> camera, uint64_t session, std::shared_ptr<ArvDevice> device)
{
    const auto sent = Clock::now();
    {
        std::lock_guard<std::mutex> lock(m_watchLock);
        Watched* it = watchedLocked(camera, session);
        if (it == nullptr)
            return;  // unwatched meanwhile
        it->lastProbe = sent;
        ++it->unanswered;
    }
    // Past the gate: the check is what opens it again. Aravis's device serves one transfer at
    // a time, so a call of ours in progress is finished first.
    const bool answered = ControlGate::check(device.get(), kUsbCheckAddress);
    bool heard = false;
    {
        std::lock_guard<std::mutex> lock(m_watchLock);
        Watched* it = watchedLocked(camera, session);
        if (it == nullptr)
            return;
        it->checking = false;
        if (answered) {
            it->lastAnswer = Clock::now();
            it->unanswered = 0;
            // The answer to a check sent after the camera's calls began to fail at once.
            heard = camera->controlSilent() && sent > camera->controlSilentSince();
        }
    }
    if (heard)
        camera->controlAnswered();
}

}  // namespace aravis
}  // namespace wox
