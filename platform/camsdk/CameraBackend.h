// The SDK's internal backend interface. The C API in WOXCameraControl.cpp checks
// handles and arguments and forwards to a Device found through a Backend: the
// simulated cameras (sim/) and real GigE Vision and USB3 Vision cameras through
// Aravis (aravis/). DORV_CAMERA_BACKENDS ("sim", "aravis", or both separated by a
// comma; both when unset) chooses which are in use.
#pragma once

#include "WOXCameraControl.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wox {

// One frame as the device hands it to a receiving handle. The pixels are produced
// by render() into the caller's buffer, so a frame costs nothing until it is taken.
class Frame
{
public:
    virtual ~Frame() = default;
    virtual const GrabFrameInfo& info() const = 0;  // nFrameLen is the exact length
    // Writes exactly info().nFrameLen bytes; the caller guarantees the room.
    virtual void render(unsigned char* dst) const = 0;
    // How long after the frame was complete the device handed it over. A real device hands
    // a frame over as it completes; a simulated camera's thread that wakes late hands over
    // the frames it owes at once, each late by its own time.
    virtual std::chrono::steady_clock::duration handedOverLate() const { return {}; }
};

// A handle that receives a device's stream and callbacks.
class Receiver
{
public:
    virtual ~Receiver() = default;
    virtual void pushFrame(const std::shared_ptr<const Frame>& frame) = 0;
    // The device was lost: wake every waiter; the receiver fails from now on.
    virtual void deviceLost() = 0;
};

// A transmission request every GigE backend takes the same way: unicast, or multicast to
// a group address (224.0.0.0/4). WOX_OK, or WOX_E_PARAMETER.
inline int checkTransmission(const WOX_TRANSMISSION_TYPE& type, bool* multicast)
{
    const uint32_t t = type.enTransmissionType;
    *multicast = t == WOX_TRANSTYPE_MULTICAST || t == WOX_TRANSTYPE_MULTICAST_WITHOUT_RECV;
    if (!*multicast && t != WOX_TRANSTYPE_UNICAST)
        return static_cast<int>(WOX_E_PARAMETER);
    if (*multicast && (type.nDestIp >> 28) != 0xE)
        return static_cast<int>(WOX_E_PARAMETER);  // not a multicast group
    return WOX_OK;
}

enum class FeatureKind { Integer, Float, Enumeration, Boolean, String, Command, Register, Category, Other };

struct IntFeature {
    int64_t value = 0, min = 0, max = 0, inc = 1;
};
struct FloatFeature {
    double value = 0, min = 0, max = 0;
};
struct EnumFeature {
    int64_t value = 0;
    std::vector<int64_t> available;  // entries available now, in XML order
};

// One camera. Every operation is safe from any thread.
class Device
{
public:
    virtual ~Device() = default;

    virtual CameraDeviceInfo deviceInfo() const = 0;
    virtual bool isLost() const = 0;

    // Opens for `owner` (a receiver). Statuses: in use elsewhere, lost, ...
    virtual int open(Receiver* owner, unsigned accessMode, bool forUpgrade) = 0;
    virtual void close(Receiver* owner) = 0;
    // Whether open() with this access would be admitted now; takes no ownership, so an
    // enumeration pass asking it never stands in the way of a user's open.
    virtual bool accessible(unsigned accessMode) = 0;

    virtual int genicamXml(std::string& xml, bool& reportLength) = 0;

    virtual int accessMode(const char* name, bool writableHandle, WOX_XML_AccessMode& mode) = 0;
    virtual int getInt(const char* name, IntFeature& out) = 0;
    virtual int setInt(const char* name, int64_t value) = 0;
    virtual int getFloat(const char* name, FloatFeature& out) = 0;
    virtual int setFloat(const char* name, double value) = 0;
    virtual int getEnum(const char* name, EnumFeature& out) = 0;
    virtual int setEnum(const char* name, int64_t value) = 0;
    virtual int setEnumByString(const char* name, const char* entry) = 0;
    virtual int getBool(const char* name, bool& out) = 0;
    virtual int setBool(const char* name, bool value) = 0;
    virtual int getString(const char* name, std::string& out, int64_t& maxLength) = 0;
    virtual int setString(const char* name, const char* value) = 0;
    virtual int execute(const char* name) = 0;
    virtual int readPort(uint64_t address, void* buffer, uint64_t length) = 0;
    virtual int writePort(uint64_t address, const void* buffer, uint64_t length) = 0;

    virtual int featureSave(const std::string& path) = 0;
    virtual int featureLoad(const std::string& path) = 0;

    // Acquisition for the controlling receiver; a monitor receiver joins the multicast stream.
    virtual int startGrabbing(Receiver* who) = 0;
    virtual int stopGrabbing(Receiver* who) = 0;
    virtual void setThrowAbnormal(Receiver* who, bool dropIncomplete) = 0;
    // The handle keeps `count` frames queued; a backend with buffers of its own sizes them to it.
    virtual int setImageNodeNum(Receiver* who, unsigned count) { return WOX_OK; }
    virtual int netDetect(Receiver* who, WOX_MATCH_INFO_NET_DETECT& out) = 0;

    // Callbacks run on a device thread; null unregisters.
    virtual int setExceptionCallback(Receiver* who, WOX_ExceptionCallBack cb, void* user) = 0;
    virtual int setEventCallback(Receiver* who, WOX_EventCallBack cb, void* user) = 0;

    virtual int optimalPacketSize() = 0;
    virtual bool driverWorking() = 0;
    virtual int setTransmission(Receiver* who, const WOX_TRANSMISSION_TYPE& type) = 0;
    virtual int setResend(Receiver* who, bool enable, unsigned percent, unsigned timeoutMs) = 0;
    virtual int forceIp(uint32_t ip, uint32_t mask, uint32_t gateway) = 0;
    virtual int setIpConfig(unsigned type) = 0;

    virtual int fileRead(const std::string& entry, const std::string& localPath) = 0;
    virtual int fileWrite(const std::string& entry, const std::string& localPath) = 0;
    virtual int fileProgress(int64_t& completed, int64_t& total) = 0;

    virtual int readDebugInfo(unsigned type, unsigned char* buffer, unsigned size) = 0;
    virtual int boardType(uint32_t& type) = 0;
    virtual int localUpgrade(const std::string& path) = 0;
    virtual int upgradeProgress(unsigned& percent) = 0;
};

// A source of devices.
class Backend
{
public:
    virtual ~Backend() = default;
    virtual void enumerate(unsigned tlMask, std::vector<CameraDeviceInfo>& out) = 0;
    virtual void interfaces(std::vector<WOX_CC_INTERFACE_INFO>& out) = 0;
    // The device a device-information block names (GigE by MAC, USB3 by serial), or null.
    virtual std::shared_ptr<Device> find(const CameraDeviceInfo& info) = 0;
    virtual int actionCommand(const WOX_ACTION_CMD_INFO& cmd, std::vector<WOX_ACTION_CMD_RESULT>& results) = 0;
};

// The backends in use, in order of preference: DORV_CAMERA_BACKENDS, read on each call.
std::vector<Backend*> backends();

}  // namespace wox
