#include "Heartbeat.h"

#include "ControlGate.h"
#include "Gvcp.h"
#include "ThreadOrder.h"

#include <arv.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>

namespace wox {
namespace aravis {
namespace {

// Neither of these set in the camera's control privilege register: the camera no longer takes
// us for its controller.
constexpr uint32_t kControlBits = kPrivilegeExclusive | kPrivilegeControl;
// The heartbeat time-outs a camera may give; a longer one than kLongestTimeoutMs is nonsense
// (the default is taken), a shorter one than kShortestTimeoutMs is taken as that.
constexpr uint32_t kShortestTimeoutMs = 100;
constexpr uint32_t kLongestTimeoutMs = 600000;
// The longest time between two heartbeats, whatever the time-out.
constexpr uint32_t kLongestPeriodMs = kDefaultHeartbeatMs / 3;
// How soon a recheck that could not go (the gate closed) is tried again.
constexpr auto kRecheckRetry = std::chrono::milliseconds(100);

// This thread is sending a heartbeat: an access it makes through the device on the way (a
// device class whose register read goes through its memory read) is part of it.
thread_local bool t_beating = false;

GQuark heartbeatQuark()
{
    static const GQuark quark = g_quark_from_static_string("dorv-heartbeat");
    return quark;
}

}  // namespace

struct Heartbeat::State {
    State(std::shared_ptr<ControlGate> g, std::function<void()> l, Followed f, Regained r)
        : gate(std::move(g)), lost(std::move(l)), followed(std::move(f)), regained(std::move(r))
    {
    }

    Clock::duration period() const { return Clock::duration(periodTicks.load()); }
    Clock::time_point lastSent() const { return Clock::time_point(Clock::duration(sentTicks.load())); }
    bool due(Clock::time_point now) const { return rechecking.load() || now - lastSent() >= period(); }

    // Sends the heartbeat if it is due; a heartbeat on its way is waited for instead. One on its
    // way counts as sent from before it waits for the channel: a call that went ahead of it
    // there (a slow flash write) would leave the camera without one for as long as that call
    // takes, on top of the period, so a call waits for it to have gone.
    void beatIfDue(ArvDevice* device)
    {
        if (stopped.load() || (!due(Clock::now()) && !onItsWay.load()))
            return;
        std::lock_guard<std::mutex> one(sending);
        const Clock::time_point now = Clock::now();
        // Counted from before the request waits for the channel: the camera hears it no
        // earlier, so the next one is never late for that wait.
        if (stopped.load() || !due(now) || gate->closed())
            return;
        const bool recheck = rechecking.load();
        sentTicks = now.time_since_epoch().count();
        uint32_t privilege = 0;
        t_beating = true;
        onItsWay = true;
        const ControlGate::Read read = ControlGate::readPast(device, kRegControlPrivilege, privilege);
        onItsWay = false;
        t_beating = false;
        // Silent for all of Aravis's tries: as after a call that timed out, calls fail at once
        // until the liveness monitor hears the camera again (a call waiting for this heartbeat
        // does not wait as long again).
        if (read == ControlGate::Read::Unanswered && !stopped.load())
            gate->close(now);
        if (read == ControlGate::Read::Unanswered)
            return;  // a recheck waits for the next heartbeat
        const bool granted = read == ControlGate::Read::Read && (privilege & kControlBits) != 0;
        // A refused read is no verdict of its own; after Aravis gave up, it is the camera
        // refusing its privilege to a host that no longer holds it.
        const bool refused = read == ControlGate::Read::Refused;
        if (!recheck && (granted || refused))
            return;
        std::lock_guard<std::mutex> reporting(reportLock);
        if (stopped.load())
            return;
        if (!granted)
            lost();
        if (!granted || !regained || regained(privilege))
            rechecking = false;
    }

    const std::shared_ptr<ControlGate> gate;
    const std::function<void()> lost;
    const Followed followed;
    const Regained regained;
    std::atomic<Clock::rep> periodTicks{0};
    std::atomic<Clock::rep> sentTicks{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> onItsWay{false};  // a heartbeat waits for the channel or its answer
    std::atomic<bool> rechecking{false};  // Aravis took control for lost: the camera is asked
    std::mutex sending;     // held while a heartbeat goes
    std::mutex reportLock;  // held while `lost` or `followed` runs, and while stopping
    std::mutex wakeLock;    // with `wake`: the thread's wait
    std::condition_variable wake;
};

Heartbeat::Heartbeat(ArvDevice* device, std::shared_ptr<ControlGate> gate, std::chrono::milliseconds timeout,
                     std::function<void()> lost, Followed followed, Regained regained)
    : m_device(ARV_DEVICE(g_object_ref(device))),
      m_state(std::make_shared<State>(std::move(gate), std::move(lost), std::move(followed), std::move(regained)))
{
    m_state->periodTicks = std::chrono::duration_cast<Clock::duration>(periodFor(timeout)).count();
    // The first one at once: the open may have kept the camera from hearing any for a while
    // (a description read, on a busy machine).
    m_state->sentTicks = (Clock::now() - periodFor(timeout)).time_since_epoch().count();
    // Taken by any thread through the device's data, under GLib's lock: Aravis's too.
    auto* held = new std::shared_ptr<State>(m_state);
    handingOver(held);
    g_object_set_qdata_full(G_OBJECT(device), heartbeatQuark(), held, [](gpointer h) {
        takingOver(h);
        delete static_cast<std::shared_ptr<State>*>(h);
    });
    m_thread = std::thread(&Heartbeat::run, this);
}

Heartbeat::~Heartbeat()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
    g_object_unref(m_device);
}

void Heartbeat::stop()
{
    {
        std::lock_guard<std::mutex> reporting(m_state->reportLock);
        std::lock_guard<std::mutex> waiting(m_state->wakeLock);
        m_state->stopped = true;
    }
    m_state->wake.notify_all();
    // Calls through the device send none from now on (one device, one heartbeat).
    g_object_set_qdata(G_OBJECT(m_device), heartbeatQuark(), nullptr);
}

unsigned Heartbeat::timeoutTaken(uint32_t answeredMs)
{
    if (answeredMs == 0 || answeredMs > kLongestTimeoutMs)
        return kDefaultHeartbeatMs;
    return std::max(answeredMs, kShortestTimeoutMs);
}

std::chrono::milliseconds Heartbeat::periodFor(std::chrono::milliseconds timeout)
{
    const uint32_t ms = timeout.count() < 0 || timeout.count() > kLongestTimeoutMs
                            ? 0u
                            : static_cast<uint32_t>(timeout.count());
    return std::chrono::milliseconds(std::min(timeoutTaken(ms) / 3, kLongestPeriodMs));
}

std::shared_ptr<Heartbeat::State> Heartbeat::stateOf(ArvDevice* device)
{
    auto* held = static_cast<std::shared_ptr<State>*>(g_object_dup_qdata(
        G_OBJECT(device), heartbeatQuark(),
        [](gpointer h, gpointer) -> gpointer {
            takingOver(h);
            return h ? new std::shared_ptr<State>(*static_cast<std::shared_ptr<State>*>(h)) : nullptr;
        },
        nullptr));
    if (held == nullptr)
        return nullptr;
    std::shared_ptr<State> state = *held;
    delete held;
    return state;
}

void Heartbeat::beforeCall(ArvDevice* device)
{
    if (t_beating)
        return;
    if (const std::shared_ptr<State> state = stateOf(device))
        state->beatIfDue(device);
}

void Heartbeat::timeoutWritten(ArvDevice* device, uint32_t ms)
{
    const std::shared_ptr<State> state = stateOf(device);
    if (!state)
        return;
    // What the camera goes by now: past the gate, so that a read-back that times out leaves
    // the write's own outcome as it was; the written value when it does not answer.
    uint32_t answered = ms;
    if (ControlGate::readPast(device, kRegHeartbeatTimeout, answered) != ControlGate::Read::Read)
        answered = ms;
    const unsigned taken = timeoutTaken(answered);
    state->periodTicks =
        std::chrono::duration_cast<Clock::duration>(periodFor(std::chrono::milliseconds(taken))).count();
    {
        // A shorter period may make a heartbeat due before the thread would wake.
        std::lock_guard<std::mutex> waiting(state->wakeLock);
        state->wake.notify_all();
    }
    std::lock_guard<std::mutex> reporting(state->reportLock);
    if (state->followed && !state->stopped.load())
        state->followed(answered, taken);
}

bool Heartbeat::recheck(ArvDevice* device)
{
    const std::shared_ptr<State> state = stateOf(device);
    if (!state || state->stopped.load())
        return false;
    {
        std::lock_guard<std::mutex> waiting(state->wakeLock);
        state->rechecking = true;
    }
    state->wake.notify_all();
    return true;
}

void Heartbeat::run()
{
    // At normal priority: it sleeps nearly always, and the scheduler wakes such a thread
    // soon even beside busy programs; a run of calls sends it itself.
    pthread_setname_np(pthread_self(), "dorv_heartbeat");
    State& state = *m_state;
    Clock::time_point lastTry = Clock::now();
    // Due a period after the last heartbeat, whoever sent it; one that could not go (the
    // camera silent) is tried again a period later. A new time-out wakes the wait, and so does
    // a recheck, which goes at once and is tried again soon while the gate holds it back.
    const auto next = [&] {
        if (state.rechecking.load())
            return std::max(state.lastSent(), lastTry) + std::min<Clock::duration>(state.period(), kRecheckRetry);
        return std::max(state.lastSent(), lastTry) + state.period();
    };
    for (;;) {
        {
            std::unique_lock<std::mutex> waiting(state.wakeLock);
            while (!state.stopped.load() && Clock::now() < next())
                state.wake.wait_until(waiting, next());
            if (state.stopped.load())
                return;
        }
        lastTry = Clock::now();
        state.beatIfDue(m_device);
    }
}

}  // namespace aravis
}  // namespace wox
