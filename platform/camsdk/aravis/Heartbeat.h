// The heartbeat of a GigE Vision camera we control. The camera gives its control privilege up
// once it has heard nothing from its controller for its heartbeat time-out (its
// GevHeartbeatTimeout register: 3 s by default, 500 ms to 1 s on some models), and stops
// streaming to us. Aravis's device reads the control privilege once a second whatever that
// time-out is, and its heartbeat thread takes the device's control channel (one request and
// its answer at a time) like any call: that lock goes to whichever thread takes it first, not
// to the one that waited, so on a busy processor a run of our calls takes it back after each
// request before the woken heartbeat thread runs, and no heartbeat goes for as long as the
// calls come.
//
// This heartbeat reads the control privilege register from the device's own socket (the
// controller's) every third of the camera's time-out (at least once a second), follows a
// later write of that time-out, and goes ahead of our calls: a call through the device that
// finds it due, or on its way, waits for the one on its way or sends it itself. A
// heartbeat whose answer says the camera no longer grants us control reports it; one the
// camera does not answer closes its gate, as a call that timed out does. While the gate is
// closed none goes: the liveness monitor judges the camera then.
//
// Aravis's own heartbeat takes control for lost once its reads of the privilege have failed
// for five seconds, its waits behind our requests counted: on a lossy link, a request of ours
// whose tries were all lost and one of its own are enough, while the camera still grants us
// control. It then forgets that it holds control, and opens no stream. Its verdict is only
// a question to the camera: our next heartbeat goes at once and its answer decides (recheck()).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

typedef struct _ArvDevice ArvDevice;

namespace wox {
namespace aravis {

class ControlGate;

class Heartbeat
{
public:
    using Clock = std::chrono::steady_clock;

    // A later write of the camera's time-out register, on the writing thread (whose locks it
    // must not take again): what the camera answers for the register afterwards and the time-out
    // taken from it (timeoutTaken()).
    using Followed = std::function<void(uint32_t answered, unsigned takenMs)>;
    // After a recheck(), the camera answered that it still grants us control (`privilege`, the
    // register's value): Aravis is to hold control again. Whether it does; if not, the next
    // heartbeat asks again.
    using Regained = std::function<bool(uint32_t privilege)>;

    // Starts beating `device`, whose camera gives control up after `timeout` of silence (as
    // timeoutTaken() gives it). `lost` runs on the heartbeat's thread (or a caller's) when the
    // camera answers that it no longer grants us control; `followed` (may be empty) after a
    // write of the time-out; `regained` (may be empty) as a recheck() finds control granted;
    // none of them after stop().
    Heartbeat(ArvDevice* device, std::shared_ptr<ControlGate> gate, std::chrono::milliseconds timeout,
              std::function<void()> lost, Followed followed = Followed(), Regained regained = Regained());
    // Stops, then waits for a heartbeat on its way (as long as a request to a silent camera).
    ~Heartbeat();
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    // No heartbeat starts after this and `lost` no longer runs; returns at once.
    void stop();

    // The heartbeat time-out we go by for what a camera answers for its register. A camera
    // gives no time-out of 0 nor above ten minutes (a register it lacks reads as 0 or all
    // ones): the standard one of 3 s is taken. Below 100 ms it is taken as 100 ms, which
    // the liveness monitor still tells from a lost packet. Else the answer itself.
    static unsigned timeoutTaken(uint32_t answeredMs);
    // The time between two heartbeats for a camera's heartbeat time-out: a third of it, and
    // never longer than a second, so that a camera that answers more than it goes by (its
    // register lies, or it holds a larger value than it uses) still hears one in time.
    static std::chrono::milliseconds periodFor(std::chrono::milliseconds timeout);

    // Before a call of ours through `device`: a heartbeat that is due goes first.
    static void beforeCall(ArvDevice* device);
    // A write of the heartbeat time-out register through `device` that the camera took: the
    // register is read back (a camera may keep another value than written), the heartbeat
    // follows what it answers and `followed` is told.
    static void timeoutWritten(ArvDevice* device, uint32_t ms);
    // Aravis took control of `device` for lost (its own heartbeat gave up): the next heartbeat
    // goes at once (as soon as the gate lets it) and decides: the camera grants us control
    // (`regained`), grants it no more or refuses the read (`lost`); unanswered, the question
    // stays for the heartbeat after it. False when the device has no heartbeat of ours.
    static bool recheck(ArvDevice* device);

private:
    struct State;
    static std::shared_ptr<State> stateOf(ArvDevice* device);
    void run();

    ArvDevice* const m_device;  // a reference of its own until the thread has ended
    const std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace aravis
}  // namespace wox
