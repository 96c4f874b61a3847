// One simulated camera: its identity, a register space with its GenICam node map,
// the stream it generates, its callbacks, file storage and firmware.
#pragma once

#include "CameraBackend.h"
#include "FrameRender.h"
#include "GenicamNodeMap.h"
#include "SimShared.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace wox {
namespace sim {

using genicam::GenicamNodeMap;
using genicam::RegisterSpace;

struct SimModel;
class FramePattern;

struct SimCameraConfig {
    const SimModel* model = nullptr;
    std::string serial;
    std::string olderSerial;  // the serial as older builds kept it, where that differs (see CameraKeys)
    std::string userId;
    uint32_t ip = 0, mask = 0, gateway = 0;
    uint32_t persistentIp = 0, persistentMask = 0, persistentGateway = 0;
    uint32_t hostIp = 0;       // the simulated adapter the camera is wired to
    uint32_t hostMask = 0xFFFFFF00;
    uint32_t hostMtu = 1500;
    uint64_t mac = 0;
    uint32_t deviceNumber = 0;
    bool inUseElsewhere = false;
    // The link: payload bytes a second it carries (0: no limit) and its speed in Mbps.
    uint64_t linkCapacity = 0;
    uint32_t linkSpeedMbps = 0;
    // The state shared with the suite's other programs, and the camera's description it grows from.
    std::shared_ptr<SharedStore> store;
    std::string base;
};

// The links a simulated camera can have, by their SimCameras.ini name ("GigE", "USB3", "10GigE",
// "None"); false for an unknown name.
bool simLinkOf(const std::string& name, uint64_t& capacity, uint32_t& speedMbps);

class SimCamera : public Device, private RegisterSpace
{
public:
    explicit SimCamera(const SimCameraConfig& config);
    ~SimCamera() override;

    // Stops every thread and loses every handle; the camera is gone afterwards.
    void shutDown();
    std::string serial() const;
    // What the camera's shared record is filed under.
    CameraKeys storeKeys() const;

    // Test control.
    void setScriptedXml(const std::string* xml, unsigned failStatus, bool reportLength);
    int setFeatureInside(const char* name, const char* value);
    void setLossRate(unsigned packetPermille, unsigned framePermille);
    void pullCable();
    void plugCable();
    // The camera stops answering on its control channel (or answers again): its stream goes on.
    void setControlFault(bool on);
    // Control calls that waited out the time-out of the silent channel.
    unsigned controlTimeouts() const;
    void fireEvent(const char* name, unsigned short id);
    void pulseLine(unsigned line);
    // The stream thread's next free-running wake comes `periods` frame periods late.
    void wakeStreamLate(unsigned periods);
    void setInUseElsewhere(bool inUse);
    // Takes the state another program of the suite gave the camera.
    // `powerUp`: the camera's first look at its state in this program, as a camera powering up
    // reads its flash; it then also loads the user set chosen by UserSetDefault.
    void applyShared(const SharedCamera& record, bool powerUp = false);
    // Action command: true when the camera's keys match (status: 0 or its refusal).
    bool acceptAction(const WOX_ACTION_CMD_INFO& cmd, int& status);

    // Device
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
    // The status open() would give this access now; m_lock held.
    int admissionLocked(unsigned accessMode, bool forUpgrade) const;
    struct Owner {
        unsigned access = 0;
        bool receiving = false;      // StartGrabbing made on this handle
        bool throwAbnormal = true;
        bool resend = false;
        unsigned resendPercent = 10;
        unsigned resendTimeoutMs = 50;
        uint32_t multicastGroup = 0;  // group a monitor joined
        WOX_MATCH_INFO_NET_DETECT stats{};
    };
    struct Callbacks {
        WOX_ExceptionCallBack exception = nullptr;
        void* exceptionUser = nullptr;
        WOX_EventCallBack event = nullptr;
        void* eventUser = nullptr;
    };
    // What the stream needs of the features, read when acquisition starts or a feature changes.
    struct StreamSettings {
        uint32_t width = 0, height = 0, offsetX = 0, offsetY = 0, pixelFormat = 0;
        bool jpeg = false;
        bool colour = false;
        double frameRate = 10;  // frames per second while free running
        double linkThroughput = 0;  // payload bytes a second the link carries; 0: no limit
        double linkFrameBytes = 0;  // bytes a frame puts on the link
        bool triggered = false;
        bool softwareSource = false;
        unsigned lineSource = 0;
        unsigned acquisitionMode = 2;  // 0 single, 1 multi, 2 continuous
        int64_t frameCount = 1;
        double exposure = 0, gain = 0;
        double balance[3] = {1, 1, 1};
        SensorGeometry geometry;
        SensorResponse response;
        // Automatic functions: 0 off, 1 once, 2 continuous; their areas in sensor pixels.
        int exposureAuto = 0, gainAuto = 0, balanceAuto = 0;
        double brightnessTarget = 64;
        uint32_t intensityArea[4] = {};  // x, y, width, height
        uint32_t balanceArea[4] = {};
        FloatFeature exposureRange, gainRange;
        bool chunkActive = false;
        uint32_t chunkMask = 0;
        uint32_t frameSpecMask = 0;
        uint32_t eventMask = 0;  // bit per EventSelector value with notification on
        uint32_t packetSize = 1500;
        std::shared_ptr<const FramePattern> pattern;
        std::shared_ptr<const FramePattern> jpegSource;
    };

    // RegisterSpace: the node map's register access (m_lock held by the caller).
    bool readRegisters(uint64_t address, uint32_t size, void* buffer) override;
    bool writeRegisters(uint64_t address, uint32_t size, const void* buffer) override;

    void loadNodeMapLocked();
    void pokeRegister(const char* name, const void* data, size_t size);
    void pokeString(const char* name, const std::string& value);
    void pokeInt(const char* name, int64_t value);
    void writeIdentityLocked();
    template <typename Op>
    int featureOp(Op op);
    // Whether a control call may reach the camera now (m_lock held, let go while the call
    // waits): WOX_OK; WOX_E_GC_TIMEOUT after the time-out a call of a silent camera costs,
    // and at once once one has timed out; WOX_E_PRECONDITION when the camera was lost meanwhile.
    int controlChannelLocked(std::unique_lock<std::mutex>& lock);
    // The liveness verdict on a camera silent on its control channel: lost once it has been
    // silent for two thirds of its heartbeat time, unless it answers again first.
    void silenceWatchLoop();
    // WOX_OK, or the status of a command that failed (a user set that could not be stored).
    int afterWritesLocked();
    void settingsChangedLocked();
    void takeTriggerLocked();
    std::chrono::steady_clock::duration framePeriodLocked() const;
    std::chrono::steady_clock::duration linkTimeLocked() const;
    std::chrono::steady_clock::duration stallLocked() const;
    void startAcquisitionLocked();
    void stopAcquisitionLocked();
    void readSettingsLocked();
    void readSensorLocked(StreamSettings& s);
    uint64_t ticksLocked() const;
    uint64_t ticksAtLocked(std::chrono::steady_clock::time_point when) const;
    void streamLoop();
    // `late`: how long after it was complete the frame is handed over.
    SceneTime emitFrameLocked(std::chrono::steady_clock::time_point exposed,
                              std::chrono::steady_clock::duration late = {});
    void autoFunctionsLocked(const SceneTime& t);
    void writeFloatInside(const char* name, double value);
    void writeIntInside(const char* name, int64_t value);
    void loseLocked(std::unique_lock<std::mutex>& lock);
    void post(std::function<void()> job);
    void workerLoop();
    // False (said in the SDK log) when the set could not be stored: the camera keeps the one before.
    bool userSetSaveLocked(int64_t set);
    // Gives user set `set` this image and stores it; false (the set before kept) when refused.
    bool userSetReplacedLocked(int64_t set, std::vector<unsigned char> image);
    bool userSetStoredLocked(int64_t set);
    SharedCamera sharedRecordLocked();
    void publishLocked();
    CameraKeys storeKeysLocked() const;
    void holdLocked();
    void userSetLoadLocked(int64_t set);
    void pollUpgradeLocked();
    std::string featureFileTextLocked();
    int applyFeatureTextLocked(const std::string& text);

    mutable std::mutex m_lock;  // protects everything below that is not atomic or marked otherwise
    SimCameraConfig m_config;
    uint32_t m_ipConfigBits = WOX_IP_CFG_BIT_STATIC | WOX_IP_CFG_BIT_LLA;
    std::string m_version;
    std::vector<unsigned char> m_registers;
    std::vector<unsigned char> m_defaults;  // register image at power-up (user set "Default")
    std::unique_ptr<GenicamNodeMap> m_nodeMap;
    std::string m_xml;
    std::vector<uint64_t> m_pendingWrites;
    bool m_inCameraWrite = false;
    std::map<std::string, uint64_t> m_addr;  // register addresses of the nodes the camera reacts to
    std::map<int64_t, std::vector<unsigned char>> m_userSets;
    std::vector<std::pair<uint64_t, uint32_t>> m_userSetRanges;  // registers a user set holds

    std::unique_ptr<std::string> m_scriptedXml;
    unsigned m_scriptedStatus = 0;
    bool m_scriptedReportLength = true;

    std::atomic<bool> m_lost{false};
    bool m_shutDown = false;
    // A silent control channel (a test's fault).
    bool m_controlFault = false;
    bool m_controlSilent = false;   // a call timed out: calls fail at once until the camera answers
    bool m_lostToSilence = false;   // lost by the verdict: back, closed, once it answers
    unsigned m_controlWaiters = 0;  // calls waiting out their time-out (the camera counts as busy)
    unsigned m_controlTimeouts = 0;  // calls that waited it out
    std::chrono::steady_clock::time_point m_silentFrom;  // the silence the verdict counts
    std::condition_variable m_controlChanged;  // with m_lock: a fault's end, a time-out, a loss
    std::thread m_silenceWatch;
    std::mutex m_faultControl;  // one change of the fault at a time; taken before m_lock  // removed from the system: never comes back
    bool m_inUseElsewhere = false;
    std::map<Receiver*, Owner> m_owners;
    CameraLock m_hold;            // what this program holds of the camera, for the suite's other programs
    SharedCamera m_shared;        // the shared state last published or taken
    uint64_t m_userSetSaves = 0;  // generation of the saved user sets
    Receiver* m_controller = nullptr;
    bool m_exclusive = false;
    uint32_t m_transmission = WOX_TRANSTYPE_UNICAST;
    uint32_t m_multicastGroup = 0;
    unsigned m_packetLoss = 0, m_frameLoss = 0;
    std::minstd_rand m_random{12345};

    // Acquisition.
    bool m_acquiring = false;
    bool m_settingsDirty = true;
    StreamSettings m_settings;
    uint64_t m_frameNumber = 0;      // frames sent since acquisition start
    uint64_t m_framesInAcquisition = 0;
    uint64_t m_triggerIndex = 0;
    // Bytes of the last JPEG frame compressed: a frame compresses when a receiver takes it.
    const std::shared_ptr<std::atomic<uint64_t>> m_jpegBytes = std::make_shared<std::atomic<uint64_t>>(0);
    uint64_t m_sceneLines = 0;  // lines a line-scan sensor has read since power-up
    // Frames a "Once" automatic function has run so far: exposure and gain, white balance.
    int m_intensityOnceFrames = 0, m_balanceOnceFrames = 0;
    static constexpr unsigned kHeldTriggers = 16;  // triggers a busy camera holds before it ignores more
    unsigned m_pendingTriggers = 0;
    std::vector<std::chrono::steady_clock::time_point> m_scheduledTriggers;  // action commands still to come
    std::chrono::steady_clock::time_point m_frameDue;      // exposure start of the next free-running frame
    std::chrono::steady_clock::time_point m_lastExposed;   // exposure start of the last frame
    std::chrono::steady_clock::time_point m_lastDelivery;  // when the last frame left the camera
    std::chrono::steady_clock::duration m_wakeLate{};       // added once to the next free-running wait (a test's)
    const std::chrono::steady_clock::time_point m_powerUp = std::chrono::steady_clock::now();
    int64_t m_timestampOffset = 0;
    std::thread m_stream;
    bool m_streamStop = false;
    std::condition_variable m_streamWake;

    // Worker thread for callbacks and delayed jobs.
    std::recursive_mutex m_callbackLock;  // protects m_callbacks; held while a callback runs
    std::map<Receiver*, Callbacks> m_callbacks;
    std::mutex m_jobsLock;  // protects m_jobs and m_workerStop
    std::condition_variable m_jobsReady;
    std::deque<std::function<void()>> m_jobs;
    bool m_workerStop = false;
    std::thread m_worker;

    // File storage.
    std::map<std::string, std::vector<unsigned char>> m_files;
    std::atomic<int64_t> m_fileDone{0};
    std::atomic<int64_t> m_fileTotal{0};
    std::mutex m_fileOpLock;  // one file copy at a time, held for the whole copy

    // Firmware.
    bool m_upgrading = false;
    std::chrono::steady_clock::time_point m_upgradeStart;
    std::string m_upgradeVersion;
    int m_upgradePercent = -1;  // -1 until an upgrade was started
};

}  // namespace sim
}  // namespace wox
