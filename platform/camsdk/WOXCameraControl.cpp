// The C API: handle bookkeeping, argument checks, the per-handle call lock and the
// frame queue of each handle; everything a camera does is in its backend's Device.
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include "AravisSystem.h"
#include "CameraBackend.h"
#include "SdkHooks.h"
#include "SdkLog.h"
#include "SimSystem.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace {

using wox::Device;
using wox::Frame;
using Clock = std::chrono::steady_clock;

constexpr unsigned kSdkVersion = 0x03010000;
// The queue length of a new handle, in frames, which stays until WOX_CC_SetImageNodeNum changes
// it.
constexpr size_t kDefaultNodeNum = 8;
// WOX_CC_SetImageNodeNum takes 1 to this many. 0 has to stay refused: with a capacity of 0 each
// frame pushed into the empty queue would be the one that gives way to itself, at once.
constexpr size_t kMaxNodeNum = 256;
// Packet resend when the caller leaves its share or its time-out unset (0).
constexpr unsigned kDefaultResendPercent = 10;
constexpr unsigned kDefaultResendTimeoutMs = 50;

// One SDK handle.
class Session : public wox::Receiver
{
public:
    // Each handle gets a Session of its own, also when two handles name the same camera. The
    // device tells them apart by the Receiver pointer that open, startGrabbing and the callback
    // setters are given.
    Session(std::shared_ptr<Device> dev, bool withLog) : device(std::move(dev)), log(withLog) {}

    // Called by the device for each frame. It takes queueLock and not `call`, so a frame can come
    // in while another call on the handle, a slow feature read for example, is still holding
    // `call`.
    void pushFrame(const std::shared_ptr<const Frame>& frame) override
    {
        {
            // The block ends before notify_all, so that a caller woken by it does not run straight
            // into a lock still held here.
            std::lock_guard<std::mutex> lock(queueLock);
            // A frame that comes after a stop is dropped without being counted in queueDrops.
            if (!receiving)
                return;
            // A caller already waiting gets the frame as it comes, as into the buffer it waits
            // with: the frame takes no place in the queue, so a second one arriving before that
            // caller is back on a core pushes nothing out.
            if (Waiter* waiting = waiterWithoutFrame()) {
                // This cannot overtake an older frame: a caller lists itself only when the queue
                // is empty, and frames enter the queue only when no listed caller lacks one. The
                // Waiter lies on the blocked caller's stack; it is valid here because that caller
                // takes it off the list under the same lock before it returns.
                waiting->frame = frame;
            } else {
                const auto now = Clock::now();
                const Clock::duration late = frame->handedOverLate();
                // The new frame goes in first and the limit is applied afterwards, so the queue
                // may hold more than `capacity` entries until those pushed out have gone. The
                // maximum time point means that nothing has pushed this frame out yet.
                queue.push_back(Queued{frame, late, Clock::time_point::max()});
                // The frame `capacity` places before this one gives way to it: at once when it
                // was handed over no later than this one; otherwise it keeps the difference,
                // the time it would have waited for the caller had both come as they completed.
                if (queue.size() > capacity) {
                    // With capacity 2 and A, B queued, pushing C makes the size 3, and index 3 - 1
                    // - 2 = 0 is A. If A is still there when D comes, the size is 4 and index 1 is
                    // B, so each push picks the next older frame.
                    Queued& older = queue[queue.size() - 1 - capacity];
                    // Say C came 10 ms late. If A came 30 ms late it stays 20 ms more; if A came 5
                    // ms late the difference is negative, becomes zero, and A goes now. A time
                    // already set is kept: after the capacity was raised, a later push can land on
                    // a frame that was marked before.
                    if (older.givesWayAt == Clock::time_point::max())
                        older.givesWayAt = now + std::max(Clock::duration::zero(), older.late - late);
                }
                // Uses the same `now` as the marking above, so a frame that gives way at once
                // satisfies givesWayAt <= now and leaves in this very call.
                dropGivenWay(now);
            }
        }
        // Wakes all waiting callers, since the frame may have been handed to one of them in
        // particular. notify_one could wake another, which would go back to sleep while the owner
        // of the frame slept on.
        queueReady.notify_all();
    }

    // Called by the device when the camera is gone. Blocked callers wake and return
    // WOX_E_PRECONDITION, as do later ones, until openDevice succeeds again and clears `lost`.
    // `receiving` is left as it was.
    void deviceLost() override
    {
        {
            std::lock_guard<std::mutex> lock(queueLock);
            lost = true;
            dropUndelivered();
        }
        queueReady.notify_all();
    }

    // Turns frame delivery on or off; called with `call` held. Either way what was not yet taken
    // is thrown away, so a new acquisition never delivers a frame of the one before. Switching off
    // also wakes blocked callers, which then return WOX_E_CALLORDER.
    void setReceiving(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(queueLock);
            receiving = on;
            dropUndelivered();
            // Reset at a start and not at a stop, so the losses of an acquisition can still be
            // read after it was stopped.
            if (on)
                queueDrops = 0;
        }
        queueReady.notify_all();
    }

    // Lock order: `call` first, then queueLock, never the other way round. pushFrame, deviceLost
    // and WOX_CC_GetOneFrameTimeout take queueLock alone.
    std::mutex call;  // serialises the handle's calls; never held while waiting for a frame
    // Set once and const, so it may be used without `call`, as WOX_CC_GetFileAccessProgress does
    // while a copy is running.
    const std::shared_ptr<Device> device;
    const bool log;
    bool isOpen = false;      // under `call`
    // The access mode of the last successful open, 0 once closed. Whether the handle is open is
    // told by isOpen, not by this.
    unsigned access = 0;      // under `call`

    // A caller blocked in WOX_CC_GetOneFrameTimeout, listed while it waits.
    struct Waiter {
        std::shared_ptr<const Frame> frame;  // handed over by pushFrame
    };

    // The first waiting caller no frame was handed to yet (queueLock held).
    Waiter* waiterWithoutFrame() const
    {
        // Going through the list from the oldest serves the callers in the order in which they
        // began to wait.
        for (Waiter* waiter : waiters)
            if (!waiter->frame)
                return waiter;
        return nullptr;
    }

    // Frames whose time to give way has come leave the queue, lost (queueLock held).
    void dropGivenWay(Clock::time_point now)
    {
        // The whole queue is searched, not just its front, because frames need not fall due in
        // their order: an older one that was handed over very late can outlast a newer, punctual
        // one. remove_if keeps the order of the rest, and a frame nobody pushed out has the
        // maximum time and stays.
        const auto kept = std::remove_if(queue.begin(), queue.end(),
                                         [now](const Queued& q) { return q.givesWayAt <= now; });
        // Everything from `kept` to the end was pushed out and counts as lost. The count has to
        // come before the erase, which invalidates the iterator.
        queueDrops += uint64_t(queue.end() - kept);
        queue.erase(kept, queue.end());
    }

    // A stop or a lost camera: frames not yet taken by a caller go (queueLock held).
    void dropUndelivered()
    {
        // These frames are not added to queueDrops, which counts only what a full queue pushed
        // out.
        queue.clear();
        // A frame handed to a caller that has not woken yet is taken back too. The Waiter itself
        // stays listed; its caller removes it on waking.
        for (Waiter* waiter : waiters)
            waiter->frame.reset();
    }

    std::mutex queueLock;  // protects the fields below
    // One condition for all reasons to wake: a frame, a stop and a lost camera. The waiting caller
    // works out which it was from the fields.
    std::condition_variable queueReady;
    // A frame waiting for a caller: how late the device handed it over, and when it gives way
    // to a newer one (the time point's maximum until one has pushed it out).
    struct Queued {
        std::shared_ptr<const Frame> frame;
        Clock::duration late;
        Clock::time_point givesWayAt;
    };
    // Oldest first. It holds `capacity` frames, and besides them, for a moment, frames that
    // were pushed out and still keep the time a late hand-over took from them.
    std::deque<Queued> queue;
    // Pointers to objects on the stacks of blocked callers. Each caller adds and removes its own
    // entry while it holds queueLock.
    std::vector<Waiter*> waiters;  // oldest first
    // Belongs to the handle, not to one acquisition: stopping, closing and opening again leave it
    // unchanged.
    size_t capacity = kDefaultNodeNum;
    // Frames the device handed over that the caller never got, pushed out of the full queue
    // since the acquisition started: lost like those that never arrived.
    uint64_t queueDrops = 0;
    // Changed only by setReceiving, that is with both `call` and queueLock held; either lock is
    // therefore enough to read a steady value.
    bool receiving = false;
    bool lost = false;
};

// The handles there are. Never destroyed: a program may end with exit() while its threads are
// still in SDK calls (a lost X connection makes Qt call it), and static objects go before them.
struct HandleTable {
    std::mutex lock;  // protects the fields below
    std::map<uintptr_t, std::shared_ptr<Session>> sessions;
    // Handles are keys counted up from here, not addresses, and are never dereferenced. The first
    // three are 0x10000, 0x10010 and 0x10020. A number is not given out again after a destroy, so
    // a stale handle is not found instead of reaching somebody else's session.
    uintptr_t next = 0x10000;
};

HandleTable& handles()
{
    // The language makes this first initialisation safe against several threads calling at once.
    static HandleTable* table = new HandleTable;
    return *table;
}

// Returns a shared owner, so the session stays alive to the end of the call even when another
// thread destroys the handle meanwhile. The table lock covers just the search and never a camera
// operation. Null for an unknown handle.
std::shared_ptr<Session> lookup(WOX_HANDLE handle)
{
    HandleTable& table = handles();
    std::lock_guard<std::mutex> lock(table.lock);
    auto it = table.sessions.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.sessions.end() ? nullptr : it->second;
}

// Asks the backends in the order of wox::backends() and takes the first that knows the camera;
// null when none does.
std::shared_ptr<Device> findDevice(const CameraDeviceInfo& info)
{
    for (wox::Backend* backend : wox::backends())
        if (auto device = backend->find(info))
            return device;
    return nullptr;
}

// Looks at the access mode only and says nothing about whether the handle is open, so callers
// check isOpen as well.
bool writable(const Session& s)
{
    return s.access != WOX_ACCESS_MONITOR;
}

// Runs `op` on a known handle under its call lock, open or not.
template <typename Op>
int onHandle(const char* function, WOX_HANDLE handle, Op op)
{
    // enterCall is told the name of each API function that runs; a non-zero answer becomes the
    // result of the call before the handle is even looked up.
    if (unsigned injected = wox::enterCall(function))
        return static_cast<int>(injected);
    auto s = lookup(handle);
    if (!s)
        return static_cast<int>(WOX_E_HANDLE);
    // Not a recursive lock: whatever `op` runs on this thread must not call an API function that
    // locks the same handle again. A call that waited here while WOX_CC_DestroyHandle closed the
    // session finds isOpen false, so onOpen answers WOX_E_CALLORDER.
    std::lock_guard<std::mutex> lock(s->call);
    return op(*s);
}

// Runs `op` on an open handle under its call lock.
template <typename Op>
int onOpen(const char* function, WOX_HANDLE handle, Op op)
{
    return onHandle(function, handle, [&](Session& s) -> int {
        if (!s.isOpen)
            return static_cast<int>(WOX_E_CALLORDER);
        return op(s);
    });
}

// Runs `op` on an open handle that may change the camera.
template <typename Op>
int onWritable(const char* function, WOX_HANDLE handle, Op op)
{
    // The helpers nest, which fixes the order of the answers: injected result, unknown handle, not
    // open, no write access. An `op` given here can rely on all four.
    return onOpen(function, handle, [&](Session& s) -> int {
        if (!writable(s))
            return static_cast<int>(WOX_E_GC_ACCESS);
        return op(s);
    });
}

bool validName(const char* name)
{
    return name != nullptr && name[0] != '\0';
}

// Fits a 64-bit feature value into the older 32-bit structures: -5 becomes 0 and 0x100000000
// becomes 0xFFFFFFFF, instead of wrapping round to a plausible wrong number.
uint32_t clampU32(int64_t v)
{
    if (v < 0)
        return 0;
    return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

enum class Needs { Open, Writable };

// Rejects a missing or empty name, then makes one Device call with it (and `args`) on an
// open handle, a writable one when the call may change the camera.
template <typename Name, typename... Params, typename... Args>
int callNamed(const char* function, WOX_HANDLE handle, Needs needs, const char* name,
              int (Device::*call)(Name, Params...), Args... args)
{
    // The name is checked before the handle, so an empty name on an unknown handle gives
    // WOX_E_PARAMETER, not WOX_E_HANDLE.
    if (!validName(name))
        return static_cast<int>(WOX_E_PARAMETER);
    // Params and Args are deduced separately, so an argument converts to the type the Device
    // method takes: the unsigned of WOX_CC_SetIntValue and the int64_t of WOX_CC_SetIntValueEx
    // both go to setInt. `args` are copies; a result to be written back needs std::ref.
    auto op = [&](Session& s) { return ((*s.device).*call)(name, args...); };
    return needs == Needs::Writable ? onWritable(function, handle, op) : onOpen(function, handle, op);
}

// Reads a feature into its Feature record, then has `fill` copy it into the caller's
// structure, which is zeroed first and left alone when the read fails.
template <typename Feature, typename Out, typename Fill>
int getFeature(const char* function, WOX_HANDLE handle, const char* key, Out* out,
               int (Device::*get)(const char*, Feature&), Fill fill)
{
    if (!validName(key) || out == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen(function, handle, [&](Session& s) -> int {
        Feature f;
        const int status = ((*s.device).*get)(key, f);
        if (status != WOX_OK)
            return status;
        // Zeroing here, after the read, lets `fill` set only the fields it has values for and
        // start its counters from 0.
        std::memset(out, 0, sizeof *out);
        fill(f, *out);
        return WOX_OK;
    });
}

int createHandle(const char* function, WOX_HANDLE* handle, const CameraDeviceInfo* info, bool withLog)
{
    if (unsigned injected = wox::enterCall(function))
        return static_cast<int>(injected);
    if (handle == nullptr || info == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    *handle = nullptr;
    // *handle is already null at this point, so a caller that ignores the error of an unknown
    // camera holds no usable handle.
    auto device = findDevice(*info);
    if (!device)
        return static_cast<int>(WOX_E_PARAMETER);
    auto session = std::make_shared<Session>(device, withLog);
    HandleTable& table = handles();
    // Held until the return, so no other thread can take the same `next` or see the table half
    // changed.
    std::lock_guard<std::mutex> lock(table.lock);
    const uintptr_t id = table.next;
    table.next += 0x10;
    table.sessions[id] = session;
    *handle = reinterpret_cast<WOX_HANDLE>(id);
    if (withLog)
        wox::sdkLog("CreateHandle %p", *handle);
    return WOX_OK;
}

// Called with `call` held, by the close and the destroy; does nothing on a handle that is not
// open, so destroying a closed handle is fine. Receiving stops before the device closes: blocked
// callers wake at once, and frames still on their way are refused.
void closeSession(Session& s)
{
    if (!s.isOpen)
        return;
    s.setReceiving(false);
    s.device->close(&s);
    s.isOpen = false;
    s.access = 0;
}

int openDevice(const char* function, WOX_HANDLE handle, unsigned access, bool forUpgrade)
{
    return onHandle(function, handle, [&](Session& s) -> int {
        // Rests on the access modes being consecutive numbers from WOX_ACCESS_EXCLUSIVE to
        // WOX_ACCESS_MONITOR.
        if (access < WOX_ACCESS_EXCLUSIVE || access > WOX_ACCESS_MONITOR)
            return static_cast<int>(WOX_E_PARAMETER);
        if (s.isOpen)
            return static_cast<int>(WOX_E_CALLORDER);
        // `open` gets the session as its Receiver; close and the grabbing calls later pass the
        // same pointer.
        const int status = s.device->open(&s, access, forUpgrade);
        if (status == WOX_OK) {
            s.isOpen = true;
            s.access = access;
            // pushFrame, deviceLost and the frame call read or write `lost` without `call`, so
            // clearing it needs queueLock too. After a failed open it stays set, and fetching a
            // frame goes on reporting the lost camera.
            std::lock_guard<std::mutex> qlock(s.queueLock);
            s.lost = false;
        }
        // Logged for failures as well, with the status in hexadecimal.
        if (s.log)
            wox::sdkLog("%s %p access %u: 0x%x", function, handle, access, static_cast<unsigned>(status));
        return status;
    });
}

}  // namespace

namespace wox {

std::vector<Backend*> backends()
{
    // Read on every call, so that a program (a test) may choose before its first SDK call
    // and change its mind. Names that are no backend are ignored; none at all means both.
    bool sim = false, aravis = false;
    // Case and blanks around a name do not matter: " Sim ,other" chooses sim alone. An unset
    // variable yields one empty name, which matches nothing and so ends up as both.
    for (const QByteArray& name : qgetenv("DORV_CAMERA_BACKENDS").split(',')) {
        const QByteArray n = name.trimmed().toLower();
        sim = sim || n == "sim";
        aravis = aravis || n == "aravis";
    }
    if (!sim && !aravis)
        sim = aravis = true;
    // The order is fixed, sim before aravis, however the variable lists them; findDevice and the
    // enumerations follow it. A backend that was not chosen is not even asked for its instance
    // here.
    std::vector<Backend*> out;
    if (sim)
        out.push_back(&sim::SimSystem::instance());
    if (aravis)
        out.push_back(&aravis::AravisSystem::instance());
    return out;
}

}  // namespace wox

extern "C" {

unsigned int WOX_CC_GetSDKVersion(void)
{
    // There is no status to return here, so an injected result has no effect.
    wox::enterCall("WOX_CC_GetSDKVersion");
    return kSdkVersion;
}

int WOX_CC_SetSDKLogPath(const char* pSDKLogPath)
{
    if (unsigned injected = wox::enterCall("WOX_CC_SetSDKLogPath"))
        return static_cast<int>(injected);
    if (!validName(pSDKLogPath))
        return static_cast<int>(WOX_E_PARAMETER);
    if (!wox::setSdkLogFolder(pSDKLogPath))
        return static_cast<int>(WOX_E_RESOURCE);
    // Becomes the first line after the folder was accepted; a rejected folder returns before it.
    wox::sdkLog("SDK version 0x%08x, log started", kSdkVersion);
    return WOX_OK;
}

int WOX_CC_EnumDevices(unsigned int nTLayerType, WOX_CC_DEVICE_INFO_LIST* pstDevList)
{
    if (unsigned injected = wox::enterCall("WOX_CC_EnumDevices"))
        return static_cast<int>(injected);
    if (pstDevList == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    // Collected in a local list first, so the backends need not know the fixed size of the
    // caller's array.
    std::vector<CameraDeviceInfo> found;
    for (wox::Backend* backend : wox::backends())
        backend->enumerate(nTLayerType, found);
    // Only the header and the first nDeviceNum entries are written; those behind them keep
    // whatever the caller had there.
    pstDevList->nDeviceNum = 0;
    pstDevList->nReserved = 0;
    for (const CameraDeviceInfo& info : found) {
        // Cameras beyond the array's size are left out silently and the result is still WOX_OK.
        if (pstDevList->nDeviceNum >= WOX_MAX_DEVICE_NUM)
            break;
        pstDevList->stDeviceInfo[pstDevList->nDeviceNum++] = info;
    }
    return WOX_OK;
}

int WOX_CC_EnumInterfaces(WOX_CC_INTERFACE_INFO_LIST* pstIfList)
{
    if (unsigned injected = wox::enterCall("WOX_CC_EnumInterfaces"))
        return static_cast<int>(injected);
    if (pstIfList == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    std::vector<WOX_CC_INTERFACE_INFO> found;
    for (wox::Backend* backend : wox::backends())
        backend->interfaces(found);
    pstIfList->nInterfaceNum = 0;
    pstIfList->nReserved = 0;
    for (const WOX_CC_INTERFACE_INFO& info : found) {
        // As with the cameras, what does not fit is left out and the call still succeeds.
        if (pstIfList->nInterfaceNum >= WOX_MAX_INTERFACE_NUM)
            break;
        pstIfList->stInterfaceInfo[pstIfList->nInterfaceNum++] = info;
    }
    return WOX_OK;
}

int WOX_CC_IsDeviceAccessible(const CameraDeviceInfo* pstDevInfo, unsigned int nAccessMode)
{
    // This function answers yes or no, so an injected error has no place in its result, and a null
    // argument, an unknown camera and a lost one all read as 0.
    wox::enterCall("WOX_CC_IsDeviceAccessible");
    if (pstDevInfo == nullptr)
        return 0;
    auto device = findDevice(*pstDevInfo);
    if (!device || device->isLost())
        return 0;
    return device->accessible(nAccessMode) ? 1 : 0;
}

int WOX_CC_CreateHandle(WOX_HANDLE* handle, const CameraDeviceInfo* pstDevInfo)
{
    return createHandle("WOX_CC_CreateHandle", handle, pstDevInfo, true);
}

int WOX_CC_CreateHandleWithoutLog(WOX_HANDLE* handle, const CameraDeviceInfo* pstDevInfo)
{
    return createHandle("WOX_CC_CreateHandleWithoutLog", handle, pstDevInfo, false);
}

int WOX_CC_DestroyHandle(WOX_HANDLE handle)
{
    if (unsigned injected = wox::enterCall("WOX_CC_DestroyHandle"))
        return static_cast<int>(injected);
    // Keeps the session alive after it has left the table, until the callbacks below are taken
    // back.
    std::shared_ptr<Session> s;
    {
        HandleTable& table = handles();
        std::lock_guard<std::mutex> lock(table.lock);
        auto it = table.sessions.find(reinterpret_cast<uintptr_t>(handle));
        if (it == table.sessions.end())
            return static_cast<int>(WOX_E_HANDLE);
        s = it->second;
        // Out of the table first, so that new calls fail with WOX_E_HANDLE while those that
        // already hold the session finish.
        table.sessions.erase(it);
    }
    {
        // Waits for the call now running on the handle. A caller blocked in
        // WOX_CC_GetOneFrameTimeout does not hold this lock; closeSession wakes it.
        std::lock_guard<std::mutex> lock(s->call);
        closeSession(*s);
    }
    // Outside the call lock: this waits for a callback of the handle that is running now,
    // and such a callback may still call into the handle (it fails as unknown).
    s->device->setExceptionCallback(s.get(), nullptr, nullptr);
    // The device knows the session by its bare address, so both registrations have to be gone
    // before `s` may free it.
    s->device->setEventCallback(s.get(), nullptr, nullptr);
    if (s->log)
        wox::sdkLog("DestroyHandle %p", handle);
    return WOX_OK;
}

int WOX_CC_OpenDevice(WOX_HANDLE handle, unsigned int nAccessMode, unsigned short)
{
    return openDevice("WOX_CC_OpenDevice", handle, nAccessMode, false);
}

int WOX_CC_OpenDeviceForUpgrade(WOX_HANDLE handle, unsigned int nAccessMode, unsigned short)
{
    return openDevice("WOX_CC_OpenDeviceForUpgrade", handle, nAccessMode, true);
}

int WOX_CC_CloseDevice(WOX_HANDLE handle)
{
    return onOpen("WOX_CC_CloseDevice", handle, [&](Session& s) -> int {
        // Ends the connection but keeps the handle, which may be opened again.
        closeSession(s);
        if (s.log)
            wox::sdkLog("CloseDevice %p", handle);
        return WOX_OK;
    });
}

void* WOX_CC_GetTlProxy(WOX_HANDLE handle)
{
    if (wox::enterCall("WOX_CC_GetTlProxy"))
        return nullptr;
    // Written out instead of using onOpen because the result is a pointer; every failure is a null
    // one.
    auto s = lookup(handle);
    if (!s)
        return nullptr;
    std::lock_guard<std::mutex> lock(s->call);
    // The port is the handle itself: register access goes through the same checks.
    return s->isOpen ? handle : nullptr;
}

int WOX_CC_PortRead(void* pPort, int64_t nAddress, void* pBuffer, int64_t nLength)
{
    // Negative values are refused before the casts below, where -1 would turn into the largest
    // unsigned 64-bit number.
    if (pBuffer == nullptr || nLength < 0 || nAddress < 0)
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_CC_PortRead", pPort, [&](Session& s) {
        return s.device->readPort(static_cast<uint64_t>(nAddress), pBuffer, static_cast<uint64_t>(nLength));
    });
}

int WOX_CC_PortWrite(void* pPort, int64_t nAddress, const void* pBuffer, int64_t nLength)
{
    if (pBuffer == nullptr || nLength < 0 || nAddress < 0)
        return static_cast<int>(WOX_E_PARAMETER);
    return onWritable("WOX_CC_PortWrite", pPort, [&](Session& s) {
        return s.device->writePort(static_cast<uint64_t>(nAddress), pBuffer, static_cast<uint64_t>(nLength));
    });
}

int WOX_XML_GetGenICamXML(WOX_HANDLE handle, unsigned char* pData, unsigned int nBufSize, unsigned int* pnXMLLen)
{
    // A null buffer is allowed with size 0: that is how a caller asks for the length alone.
    if (pnXMLLen == nullptr || (pData == nullptr && nBufSize > 0))
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_XML_GetGenICamXML", handle, [&](Session& s) -> int {
        std::string xml;
        // The device may clear this to have the caller's length left untouched on a failure;
        // otherwise it is set to 0.
        bool reportLength = true;
        const int status = s.device->genicamXml(xml, reportLength);
        if (status != WOX_OK) {
            if (reportLength)
                *pnXMLLen = 0;
            return status;
        }
        // One more for the closing zero byte. An XML of 5000 bytes reports 5001; a buffer of 5000
        // gets WOX_E_BUFOVER and no data, one of 5001 gets everything.
        const size_t needed = xml.size() + 1;
        // Keeps the length within the 32 bits of *pnXMLLen before it is cast.
        if (needed > 0xFFFFFFF0u)
            return static_cast<int>(WOX_E_RESOURCE);
        *pnXMLLen = static_cast<unsigned>(needed);
        // The length is already stored, so the caller can come back with a buffer of the right
        // size. As `needed` is at least 1, a null buffer of size 0 always leaves here and never
        // reaches the copy.
        if (needed > nBufSize)
            return static_cast<int>(WOX_E_BUFOVER);
        std::memcpy(pData, xml.data(), xml.size());
        pData[xml.size()] = 0;
        return WOX_OK;
    });
}

int WOX_XML_GetNodeAccessMode(WOX_HANDLE handle, const char* strName, WOX_XML_AccessMode* penAccessMode)
{
    if (!validName(strName) || penAccessMode == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_XML_GetNodeAccessMode", handle, [&](Session& s) {
        // The device is told whether this handle may write, since the same node can be writable
        // for one handle and read-only for a monitoring one.
        return s.device->accessMode(strName, writable(s), *penAccessMode);
    });
}

int WOX_CC_GetIntValue(WOX_HANDLE handle, const char* strKey, WOX_CC_INTVALUE* pIntValue)
{
    return getFeature("WOX_CC_GetIntValue", handle, strKey, pIntValue, &Device::getInt,
                      [](const wox::IntFeature& f, WOX_CC_INTVALUE& out) {
                          // A value that does not fit shows as 0 or 0xFFFFFFFF here;
                          // WOX_CC_GetIntValueEx gives it in full.
                          out.nCurValue = clampU32(f.value);
                          out.nMax = clampU32(f.max);
                          out.nMin = clampU32(f.min);
                          out.nInc = clampU32(f.inc);
                      });
}

int WOX_CC_SetIntValue(WOX_HANDLE handle, const char* strKey, unsigned int nValue)
{
    return callNamed("WOX_CC_SetIntValue", handle, Needs::Writable, strKey, &Device::setInt, nValue);
}

int WOX_CC_GetIntValueEx(WOX_HANDLE handle, const char* strKey, WOX_CC_INTVALUE_EX* pIntValue)
{
    return getFeature("WOX_CC_GetIntValueEx", handle, strKey, pIntValue, &Device::getInt,
                      [](const wox::IntFeature& f, WOX_CC_INTVALUE_EX& out) {
                          out.nCurValue = f.value;
                          out.nMax = f.max;
                          out.nMin = f.min;
                          out.nInc = f.inc;
                      });
}

int WOX_CC_SetIntValueEx(WOX_HANDLE handle, const char* strKey, int64_t nValue)
{
    return callNamed("WOX_CC_SetIntValueEx", handle, Needs::Writable, strKey, &Device::setInt, nValue);
}

int WOX_CC_GetEnumValue(WOX_HANDLE handle, const char* strKey, WOX_CC_ENUMVALUE* pEnumValue)
{
    return getFeature("WOX_CC_GetEnumValue", handle, strKey, pEnumValue, &Device::getEnum,
                      [](const wox::EnumFeature& f, WOX_CC_ENUMVALUE& out) {
                          out.nCurValue = static_cast<uint32_t>(f.value);
                          for (int64_t v : f.available) {
                              // nSupportedNum starts at 0 because getFeature zeroed the structure.
                              // Entries beyond the array are left out.
                              if (out.nSupportedNum >= WOX_MAX_ENUM_ENTRIES)
                                  break;
                              out.nSupportValue[out.nSupportedNum++] = static_cast<uint32_t>(v);
                          }
                      });
}

int WOX_CC_SetEnumValue(WOX_HANDLE handle, const char* strKey, unsigned int nValue)
{
    return callNamed("WOX_CC_SetEnumValue", handle, Needs::Writable, strKey, &Device::setEnum, nValue);
}

int WOX_CC_SetEnumValueByString(WOX_HANDLE handle, const char* strKey, const char* strValue)
{
    // callNamed checks only the key, so the value has to be checked here.
    if (!validName(strValue))
        return static_cast<int>(WOX_E_PARAMETER);
    return callNamed("WOX_CC_SetEnumValueByString", handle, Needs::Writable, strKey, &Device::setEnumByString,
                     strValue);
}

int WOX_CC_GetFloatValue(WOX_HANDLE handle, const char* strKey, WOX_CC_FLOATVALUE* pFloatValue)
{
    return getFeature("WOX_CC_GetFloatValue", handle, strKey, pFloatValue, &Device::getFloat,
                      [](const wox::FloatFeature& f, WOX_CC_FLOATVALUE& out) {
                          out.fCurValue = static_cast<float>(f.value);
                          out.fMax = static_cast<float>(f.max);
                          out.fMin = static_cast<float>(f.min);
                      });
}

int WOX_CC_SetFloatValue(WOX_HANDLE handle, const char* strKey, float fValue)
{
    return callNamed("WOX_CC_SetFloatValue", handle, Needs::Writable, strKey, &Device::setFloat, fValue);
}

int WOX_CC_GetBoolValue(WOX_HANDLE handle, const char* strKey, bool* pBoolValue)
{
    if (pBoolValue == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    // callNamed copies its arguments; std::ref makes getBool write into the caller's variable and
    // not into a copy.
    return callNamed("WOX_CC_GetBoolValue", handle, Needs::Open, strKey, &Device::getBool, std::ref(*pBoolValue));
}

int WOX_CC_SetBoolValue(WOX_HANDLE handle, const char* strKey, bool bValue)
{
    return callNamed("WOX_CC_SetBoolValue", handle, Needs::Writable, strKey, &Device::setBool, bValue);
}

int WOX_CC_GetStringValue(WOX_HANDLE handle, const char* strKey, WOX_CC_STRINGVALUE* pStringValue)
{
    if (!validName(strKey) || pStringValue == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_CC_GetStringValue", handle, [&](Session& s) -> int {
        std::string value;
        int64_t maxLength = 0;
        const int status = s.device->getString(strKey, value, maxLength);
        if (status != WOX_OK)
            return status;
        std::memset(pStringValue, 0, sizeof *pStringValue);
        // One byte less than the array, so the zero left by the memset always ends the text; a
        // longer value is cut.
        const size_t n = std::min(value.size(), sizeof pStringValue->chCurValue - 1);
        std::memcpy(pStringValue->chCurValue, value.data(), n);
        pStringValue->nMaxLength = maxLength;
        return WOX_OK;
    });
}

int WOX_CC_SetStringValue(WOX_HANDLE handle, const char* strKey, const char* strValue)
{
    // Unlike the name of an enum entry, an empty text is a valid value here.
    if (strValue == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    return callNamed("WOX_CC_SetStringValue", handle, Needs::Writable, strKey, &Device::setString, strValue);
}

int WOX_CC_SetCommandValue(WOX_HANDLE handle, const char* strKey)
{
    return callNamed("WOX_CC_SetCommandValue", handle, Needs::Writable, strKey, &Device::execute);
}

int WOX_CC_FeatureSave(WOX_HANDLE handle, const char* pFileName)
{
    // Saving needs an open handle only, so a monitoring one can do it; WOX_CC_FeatureLoad asks for
    // write access.
    return callNamed("WOX_CC_FeatureSave", handle, Needs::Open, pFileName, &Device::featureSave);
}

int WOX_CC_FeatureLoad(WOX_HANDLE handle, const char* pFileName)
{
    return callNamed("WOX_CC_FeatureLoad", handle, Needs::Writable, pFileName, &Device::featureLoad);
}

int WOX_CC_StartGrabbing(WOX_HANDLE handle)
{
    return onOpen("WOX_CC_StartGrabbing", handle, [&](Session& s) -> int {
        {
            // The block gives queueLock back before setReceiving takes it again, which would
            // otherwise deadlock. `receiving` cannot change in between, as only calls holding
            // `call` change it.
            std::lock_guard<std::mutex> lock(s.queueLock);
            if (s.receiving)
                return static_cast<int>(WOX_E_CALLORDER);
        }
        // Before the device starts: a first frame that arrives during startGrabbing would be
        // dropped otherwise. A failed start is undone below, which also throws away what came in
        // meanwhile.
        s.setReceiving(true);
        const int status = s.device->startGrabbing(&s);
        if (status != WOX_OK)
            s.setReceiving(false);
        if (s.log)
            wox::sdkLog("StartGrabbing %p: 0x%x", handle, static_cast<unsigned>(status));
        return status;
    });
}

int WOX_CC_StopGrabbing(WOX_HANDLE handle)
{
    return onOpen("WOX_CC_StopGrabbing", handle, [&](Session& s) -> int {
        {
            std::lock_guard<std::mutex> lock(s.queueLock);
            if (!s.receiving)
                return static_cast<int>(WOX_E_CALLORDER);
        }
        // Before the device stops, so blocked callers return at once and frames still arriving are
        // ignored. Receiving stays off even when stopGrabbing reports an error.
        s.setReceiving(false);
        const int status = s.device->stopGrabbing(&s);
        if (s.log)
            wox::sdkLog("StopGrabbing %p: 0x%x", handle, static_cast<unsigned>(status));
        return status;
    });
}

int WOX_CC_GetOneFrameTimeout(WOX_HANDLE handle, unsigned char* pData, unsigned int nDataSize,
                              GrabFrameInfo* pFrameInfo, unsigned int nMsec)
{
    if (unsigned injected = wox::enterCall("WOX_CC_GetOneFrameTimeout"))
        return static_cast<int>(injected);
    if (pFrameInfo == nullptr || (pData == nullptr && nDataSize > 0))
        return static_cast<int>(WOX_E_PARAMETER);
    // Not through onOpen, which would hold `call` during the whole wait and keep another thread
    // from stopping the acquisition.
    auto s = lookup(handle);
    if (!s)
        return static_cast<int>(WOX_E_HANDLE);
    std::shared_ptr<const Frame> frame;
    {
        // Waits under the queue lock only: the handle's other calls go on meanwhile.
        std::unique_lock<std::mutex> lock(s->queueLock);
        // Checked before `receiving`, so that a lost camera is reported as such whether or not the
        // acquisition was started.
        if (s->lost)
            return static_cast<int>(WOX_E_PRECONDITION);
        if (!s->receiving)
            return static_cast<int>(WOX_E_CALLORDER);
        // Frames stay past their time until somebody looks; without this the caller could get one
        // that should have given way already.
        s->dropGivenWay(Clock::now());
        if (s->queue.empty()) {
            Session::Waiter waiting;
            s->waiters.push_back(&waiting);
            // The condition guards against spurious wake-ups. With nMsec 0 it is checked without
            // any real waiting, which makes the call a poll.
            s->queueReady.wait_for(lock, std::chrono::milliseconds(nMsec), [&] {
                return waiting.frame || !s->queue.empty() || s->lost || !s->receiving;
            });
            // wait_for holds queueLock again here. This has to come before every return below, or
            // pushFrame would write into a stack frame that no longer exists.
            s->waiters.erase(std::find(s->waiters.begin(), s->waiters.end(), &waiting));
            frame = std::move(waiting.frame);
        }
        if (s->lost)
            return static_cast<int>(WOX_E_PRECONDITION);
        // No frame was handed over directly: either the queue held one on entry, or the wait ended
        // by time-out or stop.
        if (!frame) {
            s->dropGivenWay(Clock::now());
            // An empty queue while still receiving means the time ran out: WOX_E_NODATA. After a
            // stop it is WOX_E_CALLORDER, the same as for a caller that comes later.
            if (s->queue.empty())
                return static_cast<int>(s->receiving ? WOX_E_NODATA : WOX_E_CALLORDER);
            frame = std::move(s->queue.front().frame);
            s->queue.pop_front();
        }
    }
    *pFrameInfo = frame->info();
    // The frame's info is already stored, so the caller learns the size it needs from nFrameLen.
    // The frame has left the queue and is not put back; the next call returns a later one.
    if (pFrameInfo->nFrameLen > nDataSize)
        return static_cast<int>(WOX_E_BUFOVER);
    // Rendered after queueLock was released, so a large picture does not hold up the device's next
    // pushFrame. The shared pointer keeps the frame alive.
    frame->render(pData);
    return WOX_OK;
}

unsigned int WOXSIM_GetWaitingCallers(WOX_HANDLE handle)
{
    auto s = lookup(handle);
    if (!s)
        return 0;
    std::lock_guard<std::mutex> lock(s->queueLock);
    // Includes callers that were handed a frame but have not woken yet, as they are still listed.
    return static_cast<unsigned int>(s->waiters.size());
}

int WOX_CC_SetImageNodeNum(WOX_HANDLE handle, unsigned int nNum)
{
    if (nNum < 1 || nNum > kMaxNodeNum)
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_CC_SetImageNodeNum", handle, [&](Session& s) -> int {
        {
            std::lock_guard<std::mutex> lock(s.queueLock);
            s.capacity = nNum;
            // Shrinking takes effect at once, without the extra time pushFrame may grant: with
            // five frames queued and a new length of 3, the two oldest go and queueDrops grows by
            // 2.
            while (s.queue.size() > s.capacity) {
                s.queue.pop_front();
                ++s.queueDrops;
            }
        }
        return s.device->setImageNodeNum(&s, nNum);
    });
}

int WOX_CC_SetThrowAbnormalImage(WOX_HANDLE handle, bool bThrow)
{
    return onOpen("WOX_CC_SetThrowAbnormalImage", handle, [&](Session& s) -> int {
        s.device->setThrowAbnormal(&s, bThrow);
        return WOX_OK;
    });
}

int WOX_CC_RegisterImageCallBack(WOX_HANDLE handle, WOX_ImageCallBack, void*)
{
    // The handle is still checked, so an unknown or closed one gets its own error before
    // WOX_E_SUPPORT.
    return onOpen("WOX_CC_RegisterImageCallBack", handle, [](Session&) { return static_cast<int>(WOX_E_SUPPORT); });
}

int WOX_CC_Display(WOX_HANDLE handle, void*)
{
    return onOpen("WOX_CC_Display", handle, [](Session&) { return static_cast<int>(WOX_E_SUPPORT); });
}

int WOX_CC_GetAllMatchInfo(WOX_HANDLE handle, WOX_ALL_MATCH_INFO* pstInfo)
{
    if (pstInfo == nullptr || pstInfo->pInfo == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    // The type is checked before the size, because the size needed depends on it.
    if (pstInfo->nType != WOX_MATCH_TYPE_NET_DETECT)
        return static_cast<int>(WOX_E_SUPPORT);
    if (pstInfo->nInfoSize < sizeof(WOX_MATCH_INFO_NET_DETECT))
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_CC_GetAllMatchInfo", handle, [&](Session& s) -> int {
        // Filled locally and copied at the end, so the caller's block stays as it was when the
        // device fails.
        WOX_MATCH_INFO_NET_DETECT block{};
        const int status = s.device->netDetect(&s, block);
        if (status != WOX_OK)
            return status;
        {
            std::lock_guard<std::mutex> lock(s.queueLock);
            // Brings the count up to date: a frame whose time has passed is lost even if nothing
            // has looked at the queue since.
            s.dropGivenWay(Clock::now());
            // The device counts what never reached it whole and the queue what the caller was too
            // slow for: 3 and 2 are reported as 5.
            block.nLostFrameCount += static_cast<uint32_t>(s.queueDrops);
        }
        std::memcpy(pstInfo->pInfo, &block, sizeof block);
        return status;
    });
}

int WOX_CC_RegisterExceptionCallBack(WOX_HANDLE handle, WOX_ExceptionCallBack cbException, void* pUser)
{
    return onOpen("WOX_CC_RegisterExceptionCallBack", handle,
                  [&](Session& s) { return s.device->setExceptionCallback(&s, cbException, pUser); });
}

int WOX_CC_RegisterAllEventCallBack(WOX_HANDLE handle, WOX_EventCallBack cbEvent, void* pUser)
{
    return onOpen("WOX_CC_RegisterAllEventCallBack", handle,
                  [&](Session& s) { return s.device->setEventCallback(&s, cbEvent, pUser); });
}

int WOX_CC_GetOptimalPacketSize(WOX_HANDLE handle)
{
    // Whatever the device returns goes to the caller unchanged, in the same int that carries the
    // error of a failed handle check.
    return onOpen("WOX_CC_GetOptimalPacketSize", handle, [&](Session& s) { return s.device->optimalPacketSize(); });
}

int WOX_CC_IsDriverWorking(WOX_HANDLE handle)
{
    if (wox::enterCall("WOX_CC_IsDriverWorking"))
        return 0;
    auto s = lookup(handle);
    if (!s)
        return 0;
    // The handle need not be open for this question, but it still waits its turn behind the
    // handle's other calls.
    std::lock_guard<std::mutex> lock(s->call);
    return s->device->driverWorking() ? 1 : 0;
}

int WOX_GIGE_SetTransmissionType(WOX_HANDLE handle, const WOX_TRANSMISSION_TYPE* pstTransmissionType)
{
    if (pstTransmissionType == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_GIGE_SetTransmissionType", handle,
                  [&](Session& s) { return s.device->setTransmission(&s, *pstTransmissionType); });
}

int WOX_GIGE_SetResend(WOX_HANDLE handle, unsigned int bEnable, unsigned int nMaxResendPercent,
                       unsigned int nResendTimeout)
{
    if (nMaxResendPercent > 100)
        return static_cast<int>(WOX_E_PARAMETER);
    // A settings file without the values gives 0 for them: the defaults, not a request for
    // no packet at all or a time-out too short for any answer.
    const unsigned percent = nMaxResendPercent == 0 ? kDefaultResendPercent : nMaxResendPercent;
    // WOX_GIGE_SetResend(handle, 1, 0, 0) therefore asks for 10 percent and 50 ms.
    const unsigned timeoutMs = nResendTimeout == 0 ? kDefaultResendTimeoutMs : nResendTimeout;
    return onOpen("WOX_GIGE_SetResend", handle,
                  [&](Session& s) { return s.device->setResend(&s, bEnable != 0, percent, timeoutMs); });
}

int WOX_GIGE_ForceIpEx(WOX_HANDLE handle, unsigned int nIP, unsigned int nSubNetMask, unsigned int nDefaultGateWay)
{
    // Uses onHandle, since the address of a camera may have to be set before it can be opened at
    // all.
    return onHandle("WOX_GIGE_ForceIpEx", handle, [&](Session& s) {
        const int status = s.device->forceIp(nIP, nSubNetMask, nDefaultGateWay);
        if (s.log)
            wox::sdkLog("ForceIpEx %p 0x%08x: 0x%x", handle, nIP, static_cast<unsigned>(status));
        return status;
    });
}

int WOX_GIGE_SetIpConfig(WOX_HANDLE handle, unsigned int nType)
{
    return onHandle("WOX_GIGE_SetIpConfig", handle, [&](Session& s) -> int {
        // A closed handle is let through; only one opened for monitoring is refused.
        if (s.isOpen && !writable(s))
            return static_cast<int>(WOX_E_GC_ACCESS);
        return s.device->setIpConfig(nType);
    });
}

int WOX_GIGE_IssueActionCommand(const WOX_ACTION_CMD_INFO* pstActionCmdInfo,
                                WOX_ACTION_CMD_RESULT_LIST* pstActionCmdResults)
{
    if (unsigned injected = wox::enterCall("WOX_GIGE_IssueActionCommand"))
        return static_cast<int>(injected);
    if (pstActionCmdInfo == nullptr || pstActionCmdResults == nullptr ||
        pstActionCmdInfo->pBroadcastAddress == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    // The result list stays readable until this thread's next call.
    thread_local std::vector<WOX_ACTION_CMD_RESULT> results;
    // Ends the life of the list this thread was given last time: its pResults must not be read any
    // more.
    results.clear();
    for (wox::Backend* backend : wox::backends()) {
        // The backends append to the same list one after the other. The first to fail ends the
        // call, and the caller's structure is then untouched.
        const int status = backend->actionCommand(*pstActionCmdInfo, results);
        if (status != WOX_OK)
            return status;
    }
    if (results.size() > WOX_MAX_ACTION_RESULTS)
        results.resize(WOX_MAX_ACTION_RESULTS);
    pstActionCmdResults->nNumResults = static_cast<uint32_t>(results.size());
    pstActionCmdResults->nReserved0 = 0;
    // Points into the thread's own list, so the caller must not free it; null when nobody
    // answered.
    pstActionCmdResults->pResults = results.empty() ? nullptr : results.data();
    return WOX_OK;
}

int WOX_CC_FileAccessRead(WOX_HANDLE handle, const WOX_CC_FILE_ACCESS* pstFileAccess)
{
    if (pstFileAccess == nullptr || !validName(pstFileAccess->pUserFileName) ||
        !validName(pstFileAccess->pDevFileName))
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_CC_FileAccessRead", handle, [&](Session& s) {
        return s.device->fileRead(pstFileAccess->pDevFileName, pstFileAccess->pUserFileName);
    });
}

int WOX_CC_FileAccessWrite(WOX_HANDLE handle, const WOX_CC_FILE_ACCESS* pstFileAccess)
{
    if (pstFileAccess == nullptr || !validName(pstFileAccess->pUserFileName) ||
        !validName(pstFileAccess->pDevFileName))
        return static_cast<int>(WOX_E_PARAMETER);
    // Writing a file to the camera changes it and needs write access; reading one above needs an
    // open handle only.
    return onWritable("WOX_CC_FileAccessWrite", handle, [&](Session& s) {
        return s.device->fileWrite(pstFileAccess->pDevFileName, pstFileAccess->pUserFileName);
    });
}

int WOX_CC_GetFileAccessProgress(WOX_HANDLE handle, WOX_CC_FILE_ACCESS_PROGRESS* pstFileAccessProgress)
{
    if (unsigned injected = wox::enterCall("WOX_CC_GetFileAccessProgress"))
        return static_cast<int>(injected);
    if (pstFileAccessProgress == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    auto s = lookup(handle);
    if (!s)
        return static_cast<int>(WOX_E_HANDLE);
    // Polled while another thread copies on the same handle: no call lock here.
    int64_t completed = 0, total = 0;
    // fileProgress therefore has to cope with running at the same time as fileRead or fileWrite of
    // the same device.
    const int status = s->device->fileProgress(completed, total);
    if (status == WOX_OK) {
        std::memset(pstFileAccessProgress, 0, sizeof *pstFileAccessProgress);
        pstFileAccessProgress->nCompleted = completed;
        pstFileAccessProgress->nTotal = total;
    }
    return status;
}

int WOX_CC_ReadDebugInfo(WOX_HANDLE handle, unsigned int nType, unsigned char* pBuffer, unsigned int nSize)
{
    if (pBuffer == nullptr)
        return 0;
    const int result = onOpen("WOX_CC_ReadDebugInfo", handle,
                              [&](Session& s) { return s.device->readDebugInfo(nType, pBuffer, nSize); });
    // The result is a count and not a status, so every error, that of an unknown handle included,
    // becomes 0.
    return result < 0 ? 0 : result;
}

int WOX_CC_GetBoardDeviceType(WOX_HANDLE handle, WOX_BOARD_DEVICE_TYPE* pstBoardType)
{
    if (pstBoardType == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_CC_GetBoardDeviceType", handle, [&](Session& s) -> int {
        // Read into a local first, so that a failure leaves the caller's structure alone.
        uint32_t type = 0;
        const int status = s.device->boardType(type);
        if (status == WOX_OK) {
            std::memset(pstBoardType, 0, sizeof *pstBoardType);
            pstBoardType->nBoardType = type;
        }
        return status;
    });
}

int WOX_CC_LocalUpgrade(WOX_HANDLE handle, const char* pFilePathName)
{
    return callNamed("WOX_CC_LocalUpgrade", handle, Needs::Writable, pFilePathName, &Device::localUpgrade);
}

int WOX_CC_GetUpgradeProcess(WOX_HANDLE handle, unsigned int* pnProcess)
{
    if (pnProcess == nullptr)
        return static_cast<int>(WOX_E_PARAMETER);
    return onOpen("WOX_CC_GetUpgradeProcess", handle, [&](Session& s) -> int {
        // The caller's variable changes only when the device knew the progress; on an error it
        // keeps its last value.
        unsigned percent = 0;
        const int status = s.device->upgradeProgress(percent);
        if (status == WOX_OK)
            *pnProcess = percent;
        return status;
    });
}

}  // extern "C"
