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
// controller's) every third of the camera's time-out, and goes ahead of our calls: a call
// through the device that finds it due waits for the one on its way or sends it itself. A
// heartbeat whose answer says the camera no longer grants us control reports it; one the
// camera does not answer closes its gate, as a call that timed out does. While the gate is
// closed none goes: the liveness monitor judges the camera then.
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

    // Starts beating `device`, whose camera gives control up after `timeout` of silence.
    // `lost` runs on the heartbeat's thread (or a caller's) when the camera answers that it no
    // longer grants us control, never after stop().
    Heartbeat(ArvDevice* device, std::shared_ptr<ControlGate> gate, std::chrono::milliseconds timeout,
              std::function<void()> lost);
    // Stops, then waits for a heartbeat on its way (as long as a request to a silent camera).
    ~Heartbeat();
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    // No heartbeat starts after this and `lost` no longer runs; returns at once.
    void stop();

    // The time between two heartbeats for a camera's heartbeat time-out.
    static std::chrono::milliseconds periodFor(std::chrono::milliseconds timeout);

    // Before a call of ours through `device`: a heartbeat that is due goes first.
    static void beforeCall(ArvDevice* device);
    // A write of the heartbeat time-out register through `device` that the camera took: the
    // heartbeat follows the new time-out.
    static void timeoutWritten(ArvDevice* device, uint32_t ms);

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
