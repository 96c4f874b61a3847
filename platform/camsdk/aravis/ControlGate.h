// The control channel of one open GigE Vision or USB3 Vision camera as our calls reach it. A camera that
// stops answering (a hung firmware, a switch port gone down, a cable pulled while the link
// light stays on) would cost every call Aravis's whole GVCP time-out with its retries, one
// after another; a client changing a feature step by step would freeze for minutes before
// the liveness monitor's verdict. So after ONE time-out (on USB also a failed transfer of the
// control endpoint) the gate closes: every register or memory access of the camera's Aravis
// device fails at once with Aravis's time-out error, nothing goes to the camera, until the
// liveness monitor hears the camera again.
//
// A camera's accesses (and a GigE camera's monitors' reads of their own) are carried out on
// the gate's own thread, one at a time as Aravis serves them, while the caller waits for the
// answer: once the camera is known lost or its adapter gone (abandon()), the callers stop
// waiting at once. Aravis has no way to end a request on its way: a GigE camera reached
// through an adapter taken down is asked again and again for its whole time-out, a USB3
// camera unplugged after it asked for time to answer for the rest of that time (up to a
// minute), with the caller's window frozen meanwhile.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _ArvDevice ArvDevice;

namespace wox {
namespace aravis {

class ControlGate
{
public:
    using Clock = std::chrono::steady_clock;

    // `camera` names the camera in the SDK log.
    explicit ControlGate(std::string camera);
    // An access still on its way is carried out without its caller; the thread ends after it.
    ~ControlGate();
    ControlGate(const ControlGate&) = delete;
    ControlGate& operator=(const ControlGate&) = delete;

    // Puts the gate between `device` (a GigE Vision or USB3 Vision device of Aravis) and its
    // control channel until detach(); the device keeps a reference to the gate.
    static void attach(ArvDevice* device, const std::shared_ptr<ControlGate>& gate);
    // Calls of the device reach the camera whatever the gate says (a release that waits
    // for the camera's answers away from any caller).
    static void detach(ArvDevice* device);
    // Makes sure Aravis's GigE Vision and USB3 Vision devices look for a gate; before the
    // first is made.
    static void install();
    // The liveness check of a device Aravis reaches its camera through (USB3 Vision): a read
    // of the four bytes at `address` past the gate; whether the camera answered, a refusal too.
    // Waits for the camera as long as Aravis does.
    static bool check(ArvDevice* device, uint64_t address);
    // A read of the register at `address` past the gate (the heartbeat); waits for the camera
    // as long as Aravis does, or until the gate is abandoned. Read: `value` holds it; Refused:
    // the camera answered with an error; Unanswered: it did not answer at all.
    enum class Read { Read, Refused, Unanswered };
    static Read readPast(ArvDevice* device, uint32_t address, uint32_t& value);

    // The camera's name in the SDK log.
    const std::string& camera() const { return m_camera; }
    // Calls fail at once.
    bool closed() const { return m_closed.load(); }
    // How often the gate closed: a call that saw this change timed out itself.
    uint64_t closings() const { return m_closings.load(); }
    Clock::time_point closedAt() const { return Clock::time_point(Clock::duration(m_closedAt.load())); }
    // A new session (`session`, the camera's count of them): the camera answered its open.
    void reset(uint64_t session);
    // The camera's session changed without a new open (its monitors took over).
    void followSession(uint64_t session);
    // A control access timed out; `waitedSince`: when it began (none: the gate closes for
    // another reason).
    void close(Clock::time_point waitedSince = Clock::time_point());
    // The liveness monitor heard the camera.
    void heard() { m_heardAt = Clock::now().time_since_epoch().count(); }
    // The camera of `session` is lost, or the adapter it is reached through is gone: the gate
    // closes, and every access on its way through it, or waiting for its turn, fails at once
    // with the time-out error, whatever comes of it later. Nothing for another session.
    void abandon(uint64_t session);
    // The camera answered the liveness monitor after the gate closed: calls go to it again.
    void reopen();
    // The liveness monitor heard the camera after the gate closed, and asks it whether it
    // serves calls again; checkEnded() when that is answered or not (before it, reopen() if so).
    void checkBegins();
    void checkEnded(bool served);
    // A call that meets the closed gate: when the access that closed it timed out while the
    // camera answered the liveness monitor, or the monitor is asking the camera whether it
    // serves calls again, and no such check was refused since, waits for the next check's
    // outcome (a little longer than a check takes at most) or an abandon. On a lossy link one
    // access whose every try was lost closes the gate on a camera that is there, and each call
    // meanwhile would fail at once (a whole refresh of the feature tree); a camera whose
    // commands hang while it answers the checks costs one such wait. Whether the gate is open.
    bool waitForCheck();

    // Carries `access` out on the gate's thread, with a reference of its own to `device` (if
    // any), and waits for its end; false when the gate was abandoned first: `access` may
    // still run later, so it holds what it reads or writes itself. On the gate's thread (an
    // access within an access) it runs at once.
    bool carryOut(ArvDevice* device, std::function<void()> access);

    // The register and memory writes this thread makes through any gate while one lives (the
    // innermost): what each wrote, and whether the camera acknowledged it or left it
    // unanswered (every try's acknowledgement lost, or the write itself). One refused at a
    // closed gate never went out and is neither.
    class Writes
    {
    public:
        struct Write {
            uint64_t address = 0;
            bool isRegister = false;     // a register write: `bytes` hold its value as the host's
            std::vector<uint8_t> bytes;  // memory: as written
            bool acknowledged = false;
            bool unanswered = false;
        };
        Writes();
        ~Writes();
        Writes(const Writes&) = delete;
        Writes& operator=(const Writes&) = delete;
        const std::vector<Write>& list() const { return m_writes; }
        // Noted by the gate.
        void note(Write write) { m_writes.push_back(std::move(write)); }

    private:
        Writes* const m_outer;
        std::vector<Write> m_writes;
    };

private:
    struct Channel;

    const std::string m_camera;
    const std::shared_ptr<Channel> m_channel;
    std::atomic<bool> m_closed{false};
    std::atomic<uint64_t> m_closings{0};
    std::atomic<Clock::rep> m_closedAt{0};
    std::atomic<Clock::rep> m_heardAt{0};
};

}  // namespace aravis
}  // namespace wox
