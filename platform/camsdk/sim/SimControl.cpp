// The test-control API (WOXSim.h) and the SDK's entry hook it drives.
#include "WOXSim.h"

#include "SdkHooks.h"
#include "SimCamera.h"
#include "SimSystem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace wox {
namespace {

// The calls recorded and the failures queued. Never destroyed: the SDK's threads may still
// call in while a program ends with exit(), after static objects are gone.
struct Hooks {
    std::mutex lock;  // protects the fields below
    std::map<std::string, std::deque<unsigned>> failures;
    std::string calls;
};

Hooks& hooks()
{
    static Hooks* value = new Hooks;
    return *value;
}
// Calls are recorded, and failures handed out, once a test uses the call list or queues a
// failure: a program of the suite never does, and its SDK keeps no list that grows with every
// call (a frame grab is one) nor takes a process-wide lock for it.
std::atomic<bool> g_hooked{false};
// The list keeps at least this much of the newest calls; past twice as much, the older half goes.
constexpr size_t kKeptCallBytes = size_t(1) << 20;
std::atomic<unsigned> g_upgradeMs{3000};
// Where upgrades stall at start and after a reset: DORV_SIM_UPGRADE_STALL_AT, so that a
// program of the suite can be tried with a hanging camera; 100 (never) when unset.
unsigned stallFromEnvironment()
{
    const char* value = std::getenv("DORV_SIM_UPGRADE_STALL_AT");
    char* end = nullptr;
    const unsigned long percent = value ? std::strtoul(value, &end, 10) : 100;
    return value && end != value && *end == '\0' && percent < 100 ? unsigned(percent) : 100u;
}
std::atomic<unsigned> g_upgradeStall{stallFromEnvironment()};
std::atomic<unsigned> g_fileHold{100};

std::shared_ptr<sim::SimCamera> cameraOf(const char* serial)
{
    return serial ? sim::SimSystem::instance().camera(serial) : nullptr;
}

}  // namespace

unsigned enterCall(const char* function)
{
    if (!g_hooked.load(std::memory_order_acquire))
        return 0;
    Hooks& h = hooks();
    std::lock_guard<std::mutex> lock(h.lock);
    h.calls += function;
    h.calls += '\n';
    if (h.calls.size() > 2 * kKeptCallBytes) {
        // Whole lines go: the list starts at the line after the cut.
        const size_t cut = h.calls.rfind('\n', h.calls.size() - kKeptCallBytes - 1);
        if (cut != std::string::npos)
            h.calls.erase(0, cut + 1);
    }
    auto it = h.failures.find(function);
    if (it == h.failures.end() || it->second.empty())
        return 0;
    const unsigned status = it->second.front();
    it->second.pop_front();
    return status;
}

unsigned simUpgradeDurationMs()
{
    return g_upgradeMs.load();
}

unsigned simUpgradeStallPercent()
{
    return g_upgradeStall.load();
}

unsigned simFileHoldPercent()
{
    return g_fileHold.load();
}

}  // namespace wox

extern "C" {

void WOXSIM_Reset(void)
{
    wox::g_hooked = true;
    {
        std::lock_guard<std::mutex> lock(wox::hooks().lock);
        wox::hooks().failures.clear();
        wox::hooks().calls.clear();
    }
    wox::g_upgradeMs = 3000;
    wox::g_upgradeStall = wox::stallFromEnvironment();
    wox::g_fileHold = 100;
    wox::sim::SimSystem::instance().reset();
    wox::sim::SimSystem::instance().forgetShared();
}

void WOXSIM_Restart(void)
{
    wox::sim::SimSystem::instance().reset();
}

void WOXSIM_StopRecordingCalls(void)
{
    std::lock_guard<std::mutex> lock(wox::hooks().lock);
    wox::g_hooked = false;
    wox::hooks().failures.clear();
    wox::hooks().calls.clear();
    wox::hooks().calls.shrink_to_fit();
}

void WOXSIM_FailNextCall(const char* strFunction, unsigned int nStatus)
{
    if (strFunction == nullptr)
        return;
    wox::g_hooked = true;
    std::lock_guard<std::mutex> lock(wox::hooks().lock);
    wox::hooks().failures[strFunction].push_back(nStatus);
}

int WOXSIM_SetScriptedXml(const char* strSerial, const void* pData, size_t nLength, unsigned int nFailStatus,
                          bool bReportLength)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera)
        return static_cast<int>(WOX_E_PARAMETER);
    if (pData == nullptr && nFailStatus == 0) {
        camera->setScriptedXml(nullptr, 0, true);
        return WOX_OK;
    }
    const std::string xml(pData ? static_cast<const char*>(pData) : "", pData ? nLength : 0);
    camera->setScriptedXml(&xml, nFailStatus, bReportLength);
    return WOX_OK;
}

int WOXSIM_SetFeature(const char* strSerial, const char* strName, const char* strValue)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera || strName == nullptr || strValue == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    return camera->setFeatureInside(strName, strValue);
}

size_t WOXSIM_GetCallList(char* pBuffer, size_t nSize)
{
    wox::g_hooked = true;
    std::lock_guard<std::mutex> lock(wox::hooks().lock);
    if (pBuffer != nullptr && nSize > 0) {
        const size_t n = std::min(nSize - 1, wox::hooks().calls.size());
        std::memcpy(pBuffer, wox::hooks().calls.data(), n);
        pBuffer[n] = 0;
    }
    return wox::hooks().calls.size();
}

void WOXSIM_ClearCallList(void)
{
    wox::g_hooked = true;
    std::lock_guard<std::mutex> lock(wox::hooks().lock);
    wox::hooks().calls.clear();
}

int WOXSIM_SetLossRate(const char* strSerial, unsigned int nPacketLossPermille, unsigned int nFrameLossPermille)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera)
        return static_cast<int>(WOX_E_PARAMETER);
    camera->setLossRate(nPacketLossPermille, nFrameLossPermille);
    return WOX_OK;
}

int WOXSIM_PullCable(const char* strSerial)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera)
        return static_cast<int>(WOX_E_PARAMETER);
    camera->pullCable();
    return WOX_OK;
}

int WOXSIM_PlugCable(const char* strSerial)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera)
        return static_cast<int>(WOX_E_PARAMETER);
    camera->plugCable();
    return WOX_OK;
}

int WOXSIM_SetControlFault(const char* strSerial, bool bOn)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera)
        return static_cast<int>(WOX_E_PARAMETER);
    camera->setControlFault(bOn);
    return WOX_OK;
}

unsigned int WOXSIM_GetControlTimeouts(const char* strSerial)
{
    auto camera = wox::cameraOf(strSerial);
    return camera ? camera->controlTimeouts() : 0;
}

int WOXSIM_FireEvent(const char* strSerial, const char* strEventName, unsigned short nEventId)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera || strEventName == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    camera->fireEvent(strEventName, nEventId);
    return WOX_OK;
}

int WOXSIM_PulseLine(const char* strSerial, unsigned int nLine)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera)
        return static_cast<int>(WOX_E_PARAMETER);
    camera->pulseLine(nLine);
    return WOX_OK;
}

int WOXSIM_WakeStreamLate(const char* strSerial, unsigned int nFramePeriods)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera)
        return static_cast<int>(WOX_E_PARAMETER);
    camera->wakeStreamLate(nFramePeriods);
    return WOX_OK;
}

int WOXSIM_SetInUseElsewhere(const char* strSerial, bool bInUse)
{
    auto camera = wox::cameraOf(strSerial);
    if (!camera)
        return static_cast<int>(WOX_E_PARAMETER);
    camera->setInUseElsewhere(bInUse);
    return WOX_OK;
}

void WOXSIM_SetUpgradeDuration(unsigned int nMilliseconds)
{
    wox::g_upgradeMs = nMilliseconds;
}

void WOXSIM_StallUpgradeAt(unsigned int nPercent)
{
    wox::g_upgradeStall = nPercent;
}

void WOXSIM_HoldFileAccessAt(unsigned int nPercent)
{
    wox::g_fileHold = nPercent;
}

}  // extern "C"
