// The real-camera backend: GigE Vision cameras found by our own GVCP discovery on every
// adapter (the complete record and the adapter each was seen on), USB3 Vision cameras
// found by Aravis's USB3 interface, and the GigE operations that address no single open
// camera (action commands). Also the two threads all real cameras share: the liveness
// monitor and the release of devices whose camera no longer answers.
#pragma once

#include "CameraBackend.h"
#include "HostNetwork.h"
#include "JobThread.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct _ArvDevice ArvDevice;

namespace wox {
namespace aravis {

class AravisCamera;

class AravisSystem : public Backend
{
public:
    static AravisSystem& instance();

    void enumerate(unsigned tlMask, std::vector<CameraDeviceInfo>& out) override;
    void interfaces(std::vector<WOX_CC_INTERFACE_INFO>& out) override;
    std::shared_ptr<Device> find(const CameraDeviceInfo& info) override;
    int actionCommand(const WOX_ACTION_CMD_INFO& cmd, std::vector<WOX_ACTION_CMD_RESULT>& results) override;

    // Opens a USB3 Vision camera of Aravis's list (one reference); null, with Aravis's reason, on failure.
    ArvDevice* openUsb(const std::string& id, std::string& why);

    // Another camera than `except` answered discovery at `ip`, or an adapter of this host has it.
    bool addressInUse(uint32_t ip, const AravisCamera* except);

    // Runs a release that may block (a device whose camera stopped answering) away from the caller.
    void retire(std::function<void()> release) { m_reaper.post(std::move(release)); }
    // Runs a callback of a camera on the thread that serves the cameras' callbacks.
    void postCallback(std::function<void()> job) { m_callbacks.post(std::move(job)); }

    // The liveness monitor watches an open camera until unwatch(): a GigE camera (`ip`) is
    // probed with a GVCP register read of our own, a USB3 camera (`usbDevice`, its Aravis
    // device) with a register read through its device on a thread of its own; silence for
    // longer than `silenceMs`, or Aravis's own report, makes the camera lost for that session.
    // A GigE camera whose probe goes unanswered while its host adapter (`adapter`) is gone is
    // lost at once: no answer can come through an adapter the host no longer has.
    void watch(const std::shared_ptr<AravisCamera>& camera, uint64_t session, uint32_t ip, unsigned silenceMs,
               ArvDevice* usbDevice = nullptr, const HostAdapter& adapter = HostAdapter());
    void unwatch(const AravisCamera* camera);
    // The camera's heartbeat time-out changed in that session: its silence is judged against
    // `silenceMs` from now on.
    void followSilence(const AravisCamera* camera, uint64_t session, unsigned silenceMs);

private:
    AravisSystem();
    ~AravisSystem() override = default;
    void discoverGige(std::vector<CameraDeviceInfo>& out);
    void discoverUsb(std::vector<CameraDeviceInfo>& out);
    void monitorLoop();
    // A liveness check of a USB3 camera, on m_usbChecks: it waits for the camera as long as Aravis does.
    void checkUsb(std::shared_ptr<AravisCamera> camera, uint64_t session, std::shared_ptr<ArvDevice> device);
    // A GigE camera whose calls fail at once answered a liveness check: whether it serves a
    // memory read again, as its calls need, on m_commandChecks; its calls go to it again if so.
    void checkCommands(std::shared_ptr<AravisCamera> camera, uint64_t session, uint32_t ip);

    std::mutex m_lock;  // protects the maps and m_loopbackCameras
    std::map<std::string, std::shared_ptr<AravisCamera>> m_gige;   // by MAC (or serial without one)
    std::map<std::string, std::shared_ptr<AravisCamera>> m_usb;    // by serial number
    std::map<std::string, uint32_t> m_lastIp;  // current IP of each GigE camera at its last answer
    bool m_loopbackCameras = false;         // a camera has answered on the loopback adapter

    std::mutex m_usbLock;  // Aravis's USB3 interface lists one caller at a time

    struct Watched {
        std::shared_ptr<AravisCamera> camera;
        uint64_t session = 0;
        uint32_t ip = 0;  // of a GigE camera; 0: a USB3 camera, checked through its device
        std::shared_ptr<ArvDevice> usbDevice;  // a USB3 camera's (a reference of its own)
        bool checking = false;                 // a USB3 camera's check is on its way
        bool checkingCommands = false;         // a GigE camera's checkCommands() is on its way
        unsigned silenceMs = 3000;
        HostAdapter adapter;  // a GigE camera's, where it was seen
        std::chrono::steady_clock::time_point lastAnswer;
        std::chrono::steady_clock::time_point lastProbe;
        unsigned unanswered = 0;  // probes sent since the last answer (or since the channel was freed)
        std::chrono::steady_clock::time_point firstUnanswered;  // the first of those
        uint16_t probeId = 0;     // of the latest probe
        // The request ids of the latest probes: a late answer to one of them is an answer too.
        std::array<uint16_t, 8> recentProbes{};
        size_t nextProbeSlot = 0;
        bool probed(uint16_t id) const
        {
            return id != 0 && std::find(recentProbes.begin(), recentProbes.end(), id) != recentProbes.end();
        }
    };
    // The camera's entry of this session; null once unwatched (m_watchLock held).
    Watched* watchedLocked(const std::shared_ptr<AravisCamera>& camera, uint64_t session);
    std::mutex m_watchLock;  // protects m_watched and m_monitor; never held while a camera is called
    std::condition_variable m_watchChanged;
    std::vector<Watched> m_watched;
    std::thread m_monitor;

    JobThread m_callbacks;
    JobThread m_reaper;
    JobThread m_usbChecks;  // the USB3 cameras' liveness checks, one at a time
    JobThread m_commandChecks;  // the GigE cameras' checkCommands(), one at a time
};

}  // namespace aravis
}  // namespace wox
