// One real GigE Vision or USB3 Vision camera, reached through Aravis. The camera's Aravis
// device exists while a controlling handle has it open, holding the camera's control
// privilege; every handle of this process shares it. Monitors of a GigE camera with no
// controller in this program read it with GVCP reads of their own instead, and never ask for
// control. Features go through the shared GenICam node map with the same checks as the
// simulated cameras.
#pragma once

#include "AravisStream.h"
#include "CameraBackend.h"
#include "ControlGate.h"
#include "GenicamNodeMap.h"
#include "Heartbeat.h"
#include "HostNetwork.h"
#include "MulticastStream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

typedef struct _ArvDevice ArvDevice;

namespace wox {
namespace aravis {

class AravisSystem;
class MonitorRegisters;
class UdpSocket;

class AravisCamera : public Device, public std::enable_shared_from_this<AravisCamera>
{
public:
    // A GigE Vision camera that answered discovery on `adapter`.
    AravisCamera(AravisSystem& system, const CameraDeviceInfo& info, const HostAdapter& adapter);
    // A USB3 Vision camera of Aravis's USB3 interface, by its Aravis device id.
    AravisCamera(AravisSystem& system, const CameraDeviceInfo& info, const std::string& usbId);
    ~AravisCamera() override;

    // The camera answered discovery again: its record is refreshed and a lost camera is back.
    void seen(const CameraDeviceInfo& info, const HostAdapter* adapter);
    bool isGige() const { return m_gige; }
    uint32_t currentIp() const;
    std::string adapterName() const;
    uint32_t adapterIp() const;

    // The liveness monitor's verdict on the open session `session`: the camera stopped answering
    // (`why`, for the log).
    void lose(uint64_t session, const std::string& why);
    // Before the verdict: the calls of session `session` on their way to the camera, which hold
    // the camera's lock while they wait, fail at once, and so do later ones (the gate closes).
    void abandonCalls(uint64_t session) { m_gate->abandon(session); }
    // Aravis reported that the control privilege (or the USB device) is gone.
    void signalControlLost() { m_controlLost = true; }
    // Aravis's "control-lost" signal of `device`, on Aravis's thread: a USB3 device gone, or
    // a GigE camera whose privilege Aravis's heartbeat could not read for a while, which
    // our heartbeat asks first.
    void aravisLostControl(ArvDevice* device);
    bool takeControlLost() { return m_controlLost.exchange(false); }
    // An operation of ours holds the camera's control channel now; `answeredAt`: when the
    // last one the camera answered let it go (one that timed out heard nothing). A camera
    // serves one command at a time: while it works on ours, any other check of it waits for
    // its answer.
    bool channelBusy(std::chrono::steady_clock::time_point& answeredAt) const;
    // Calls fail at once (WOX_E_GC_TIMEOUT) since one timed out, and when that began.
    bool controlSilent() const { return m_gate->closed(); }
    ControlGate::Clock::time_point controlSilentSince() const { return m_gate->closedAt(); }
    // The liveness monitor heard the camera after its calls began to fail: they go to it again.
    void controlAnswered()
    {
        m_quietSince = 0;
        m_gate->reopen();
    }
    // The liveness monitor asks the camera, which answered its checks after its calls began to
    // fail at once, whether it serves calls again; what came of it.
    void commandCheckBegins() { m_gate->checkBegins(); }
    // The camera answered a liveness check.
    void answeredMonitor() { m_gate->heard(); }
    void commandCheckEnded(bool served) { m_gate->checkEnded(served); }
    // The liveness monitor has had no answer to its checks of a GigE camera since `since`,
    // for a while, with the control channel free; a default time point: it answers. A call
    // while the camera is quiet, with none answered since, would wait out Aravis's time-out,
    // and first Aravis's own heartbeat read of the silent camera, which holds the channel as
    // long: it fails at once, as after a time-out.
    void setQuietSince(std::chrono::steady_clock::time_point since)
    {
        m_quietSince = since.time_since_epoch().count();
    }

    CameraDeviceInfo deviceInfo() const override;
    bool isLost() const override;
    int open(Receiver* owner, unsigned accessMode, bool forUpgrade) override;
    void close(Receiver* owner) override;
    bool accessible(unsigned accessMode) override;
    int genicamXml(std::string& xml, bool& reportLength) override;
    int accessMode(const char* name, bool writableHandle, WOX_XML_AccessMode& mode) override;
    int getInt(const char* name, IntFeature& out) override;
    int setInt(const char* name, int64_t value) override;
    int getFloat(const char* name, FloatFeature& out) override;
    int setFloat(const char* name, double value) override;
    int getEnum(const char* name, EnumFeature& out) override;
    int setEnum(const char* name, int64_t value) override;
    int setEnumByString(const char* name, const char* entry) override;
    int getBool(const char* name, bool& out) override;
    int setBool(const char* name, bool value) override;
    int getString(const char* name, std::string& out, int64_t& maxLength) override;
    int setString(const char* name, const char* value) override;
    int execute(const char* name) override;
    int readPort(uint64_t address, void* buffer, uint64_t length) override;
    int writePort(uint64_t address, const void* buffer, uint64_t length) override;
    int featureSave(const std::string& path) override;
    int featureLoad(const std::string& path) override;
    int startGrabbing(Receiver* who) override;
    int stopGrabbing(Receiver* who) override;
    void setThrowAbnormal(Receiver* who, bool dropIncomplete) override;
    int setImageNodeNum(Receiver* who, unsigned count) override;
    int netDetect(Receiver* who, WOX_MATCH_INFO_NET_DETECT& out) override;
    int setExceptionCallback(Receiver* who, WOX_ExceptionCallBack cb, void* user) override;
    int setEventCallback(Receiver* who, WOX_EventCallBack cb, void* user) override;
    int optimalPacketSize() override;
    bool driverWorking() override;
    int setTransmission(Receiver* who, const WOX_TRANSMISSION_TYPE& type) override;
    int setResend(Receiver* who, bool enable, unsigned percent, unsigned timeoutMs) override;
    int forceIp(uint32_t ip, uint32_t mask, uint32_t gateway) override;
    int setIpConfig(unsigned type) override;
    int fileRead(const std::string& entry, const std::string& localPath) override;
    int fileWrite(const std::string& entry, const std::string& localPath) override;
    int fileProgress(int64_t& completed, int64_t& total) override;
    int readDebugInfo(unsigned type, unsigned char* buffer, unsigned size) override;
    int boardType(uint32_t& type) override;
    int localUpgrade(const std::string& path) override;
    int upgradeProgress(unsigned& percent) override;

private:
    // Marks the control channel in use for its lifetime.
    class ChannelUse
    {
    public:
        explicit ChannelUse(AravisCamera& camera);
        ~ChannelUse();
        ChannelUse(const ChannelUse&) = delete;
        ChannelUse& operator=(const ChannelUse&) = delete;

    private:
        AravisCamera& m_camera;
        // A call while the camera does not answer leaves at once: it holds nothing, and the
        // silence goes on counting.
        const bool m_counts;
        const uint64_t m_closings;  // of the gate as the use began: changed, the use timed out
    };

    struct Owner {
        unsigned access = 0;
        bool receiving = false;
        bool throwAbnormal = true;
        bool resend = true;
        unsigned resendPercent = 10;
        unsigned resendTimeoutMs = 50;
        unsigned buffers = 8;
        // A monitor: the group it asked to receive; 0: whichever the camera streams to.
        uint32_t multicastGroup = 0;
        WOX_MATCH_INFO_NET_DETECT stats{};  // of the last acquisition
    };
    struct Callbacks {
        WOX_ExceptionCallBack exception = nullptr;
        void* exceptionUser = nullptr;
    };

    // The camera's subnet and the adapter's agree both ways (m_lock held).
    bool reachableLocked() const;
    int admissionLocked(unsigned accessMode) const;
    // Connects to the camera (m_lock held): a controller through an Aravis device, which holds
    // the control privilege; a GigE camera's monitors, with no controller of this program, with
    // reads of our own that never ask for control.
    int connectLocked(bool control, bool exclusive);
    // An Aravis device or the monitors' reads are there (m_lock held).
    bool connectedLocked() const;
    // A register of the camera, through the device or the monitors' reads (m_lock held).
    int readRegisterLocked(uint32_t address, uint32_t& value);
    int takeControlLocked(bool exclusive);
    void releaseControlLocked();
    // Before the camera is told to stop or let go (m_lock held): when the adapter it was
    // reached through is gone, the gate closes, and nothing waits for an answer that cannot
    // come.
    void closeGateIfAdapterGoneLocked();
    // No heartbeat of a GigE camera we control starts after this (m_lock held); the one on
    // its way is waited for as the device is let go.
    void stopHeartbeatLocked();
    // Hands the device, its node map and a running stream over for release, and forgets them.
    void disconnectLocked(bool cameraGone);
    // The device part of it: the device and its node map (m_lock held).
    void letDeviceGoLocked(bool cameraGone, std::shared_ptr<StreamRun> stream);
    // The controller closed and monitors of this program stay (m_lock held): the device gives
    // the camera up and goes; the monitors read on as a monitors' session of their own, and
    // their streams go on.
    void handOverToMonitorsLocked();
    // A call over the control channel (m_lock held): WOX_E_GC_TIMEOUT at once while the camera
    // does not answer on it; else the status of `op`, WOX_E_GC_TIMEOUT when it timed out itself.
    template <typename Op>
    int controlCall(Op op);
    // What a feature call writes, whose every acknowledgement may be lost while the camera
    // applied it: in the log's words, and whether reading its register back proves it
    // applied (none: nothing does, as of a command).
    struct Written {
        std::string what;
        std::function<bool(genicam::GenicamNodeMap&)> readsBack;
    };
    // A client's write of the feature's value.
    static Written valueOf(const char* feature);
    // A feature call; `written`: what `op` writes.
    template <typename Op>
    int featureOp(Op op, const Written& written = Written());
    template <typename Op>
    int featureWrite(Op op, const Written& written = Written());
    // After `written` timed out (m_lock held): WOX_OK when the camera is heard again and its
    // register, read back, holds exactly what the one write that went unanswered wrote; else
    // WOX_E_GC_TIMEOUT. Nothing is written again.
    int confirmWriteLocked(const Written& written, const ControlGate::Writes& writes);
    // One write of ours within an operation (m_lock held): `write` writes the feature; one
    // that timed out is done when confirmWriteLocked() proves it, and the control call under
    // way goes on as if it had been acknowledged. Whether it is done.
    bool writeOursLocked(const char* feature, const std::function<bool()>& write);
    // Transport parameters stay as they are while the camera streams: TLParamsLocked, where
    // the camera has it (m_lock held). False when its write timed out unproven: the call
    // times out, and the camera is told nothing more.
    bool lockTransportLocked(bool locked);
    int startAcquisitionLocked(Owner& owner, Receiver* who);
    // A monitor receives the group the camera's stream channel sends to (m_lock held).
    int startMonitorLocked(Owner& owner, Receiver* who);
    // The handle's multicast stream, stopped and its counts kept (m_lock held).
    void stopMulticastLocked(Owner& owner, Receiver* who);
    void stopAcquisitionLocked(Owner& owner);
    // After Aravis's release of the camera's control went unanswered (m_lock held): the
    // camera, read back, proves it let us go, or the next open waits for the privilege to
    // run out.
    void confirmReleaseLocked();
    // Waits a while for the devices of earlier sessions to be let go; until when the camera may
    // still hold a lost session's control privilege.
    std::chrono::steady_clock::time_point waitForReleases();
    // One try at an open (m_lock held); `cameraRefused`: the camera refused us its control.
    int openLocked(Receiver* owner, unsigned accessMode, bool& cameraRefused);
    // What the stream needs to know of the camera beyond the owner's settings (m_lock held).
    void describeStreamLocked(const Owner& owner, int64_t payload, StreamSettings& settings);
    // After a write: a running stream follows a PayloadSize that grew past its buffers.
    void followPayload();
    // A GigE control session of one operation, for a camera that no handle of ours controls:
    // Aravis's device behind a gate of its own, and our heartbeat from its first moment, so
    // that a camera slow to carry the operation out (a flash write) keeps granting us control
    // until it is done. The heartbeat stops, then the device goes and gives control back.
    class BriefControl
    {
    public:
        // Takes over the reference to `device`, which holds the camera's control privilege.
        BriefControl(ArvDevice* device, const std::string& model);
        ~BriefControl();
        BriefControl(const BriefControl&) = delete;
        BriefControl& operator=(const BriefControl&) = delete;
        ArvDevice* device() const { return m_device; }

    private:
        ArvDevice* const m_device;
        const std::shared_ptr<ControlGate> m_gate;
        std::unique_ptr<Heartbeat> m_heartbeat;
    };
    // A brief control session at `deviceIp` (m_lock held); null with the status when refused.
    std::unique_ptr<BriefControl> temporaryControlLocked(uint32_t deviceIp, int& status);
    int fileTransfer(bool read, const std::string& entry, const std::string& localPath);
    // The largest stream packet that reaches this host, found with the camera's test
    // packets; the common Ethernet size when none arrives (m_lock held, controlling).
    uint32_t negotiatePacketSizeLocked();
    // The size of the test packet that arrived after asking for one of `size` bytes, else 0.
    uint32_t testPacketLocked(UdpSocket& socket, uint32_t setting, uint32_t size);
    // Logs why the operation cannot be done through Aravis; WOX_E_SUPPORT.
    int notSupported(const char* what) const;
    int notSupportedLocked(const char* what) const;

    AravisSystem& m_system;
    const bool m_gige;

    mutable std::mutex m_lock;  // protects everything below that is not atomic
    CameraDeviceInfo m_info;
    HostAdapter m_adapter;      // GigE: where the camera was seen
    std::string m_usbId;        // USB3: Aravis's device id
    ArvDevice* m_device = nullptr;  // one reference while a controller (or a USB3 handle) is open
    // The monitors' reads while no Aravis device is open; the node map reads through them.
    std::unique_ptr<MonitorRegisters> m_monitorRegisters;
    std::unique_ptr<genicam::GenicamNodeMap> m_nodeMap;
    bool m_controlling = false;  // m_device holds the control privilege
    uint64_t m_session = 0;      // counts connections, so a late loss verdict is told apart
    // The camera's heartbeat time in this connection; a write of it may come without m_lock.
    std::atomic<unsigned> m_heartbeatMs{0};
    // Keeps the camera's control privilege while we hold it (a GigE camera's controller).
    std::shared_ptr<Heartbeat> m_heartbeat;
    std::map<Receiver*, Owner> m_owners;
    std::set<Receiver*> m_staleOwners;  // open when the camera was lost: closing them succeeds
    Receiver* m_controller = nullptr;
    bool m_exclusive = false;
    std::unique_ptr<StreamRun> m_stream;
    // What each handle receiving a multicast stream (the controller's own, a monitor's) has.
    std::map<Receiver*, std::unique_ptr<MulticastStream>> m_multicast;
    uint32_t m_transmission = WOX_TRANSTYPE_UNICAST;
    uint32_t m_multicastGroup = 0;
    uint16_t m_multicastPort = 0;
    bool m_sendingMulticast = false;  // acquisition to a group without a stream of ours

    uint32_t m_testedPacketSize = 0;  // of this connection; 0 until measured

    // The gate's closings when the control call under way began, or when a write of it that
    // timed out was proven done: a later closing is a time-out of the call.
    uint64_t m_callClosings = 0;

    std::atomic<int> m_channelUsers{0};
    std::atomic<std::chrono::steady_clock::rep> m_channelAnsweredAt{0};
    std::atomic<std::chrono::steady_clock::rep> m_quietSince{0};  // 0: not quiet

    const std::shared_ptr<ControlGate> m_gate;  // of every session of a GigE camera

    // Devices of earlier sessions still being let go away from their callers: one whose camera
    // stopped answering holds the camera's control privilege until its release has asked the
    // camera to free it.
    struct Releases {
        std::mutex lock;  // protects pending and heldUntil
        std::condition_variable done;
        int pending = 0;
        // A lost session's privilege runs out on the camera a heartbeat time after the last
        // packet its device may have sent: the camera refuses others control until then.
        std::chrono::steady_clock::time_point heldUntil;
    };
    const std::shared_ptr<Releases> m_releases = std::make_shared<Releases>();

    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_controlLost{false};
    unsigned long m_controlLostHandler = 0;

    std::recursive_mutex m_callbackLock;  // protects m_callbacks; held while a callback runs
    std::map<Receiver*, Callbacks> m_callbacks;

    std::mutex m_fileOpLock;  // one file copy at a time, held for the whole copy
    std::atomic<int64_t> m_fileDone{0};
    std::atomic<int64_t> m_fileTotal{0};
};

}  // namespace aravis
}  // namespace wox
