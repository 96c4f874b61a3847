#include "ControlGate.h"

#include "BootstrapWrites.h"
#include "Gvcp.h"
#include "Heartbeat.h"
#include "SdkLog.h"
#include "ThreadOrder.h"

#include <arv.h>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace wox {
namespace aravis {
namespace {

// This thread is a gate's own: an access of Aravis's that comes back through the device class
// (a register read made of a memory read) belongs to the one carried out.
thread_local bool t_onChannel = false;

// The writes this thread's caller watches, if any.
thread_local ControlGate::Writes* t_writes = nullptr;

// Aravis's own register and memory access of its GigE Vision and USB3 Vision devices. Every
// access of a device's control channel from outside Aravis goes through these four (the
// GenICam engine's port, our direct register accesses); they are taken once per class,
// before the first device exists, and the device classes call ours in their place.
struct AravisAccess {
    gboolean (*readMemory)(ArvDevice*, guint64, guint32, void*, GError**) = nullptr;
    gboolean (*writeMemory)(ArvDevice*, guint64, guint32, void*, GError**) = nullptr;
    gboolean (*readRegister)(ArvDevice*, guint64, guint32*, GError**) = nullptr;
    gboolean (*writeRegister)(ArvDevice*, guint64, guint32, GError**) = nullptr;
};
AravisAccess g_gige;  // written once by install(), before any device is made
AravisAccess g_usb;

GQuark gateQuark()
{
    static const GQuark quark = g_quark_from_static_string("dorv-control-gate");
    return quark;
}

// The device's data hands the gate's holder from thread to thread under GLib's lock: the copy
// made under it comes before the holder's deletion on whichever thread detaches the gate.
gpointer copyGate(gpointer held, gpointer)
{
    takingOver(held);
    auto* copy = held ? new std::shared_ptr<ControlGate>(*static_cast<std::shared_ptr<ControlGate>*>(held)) : nullptr;
    handingOver(held);
    return copy;
}

void dropGate(gpointer held)
{
    takingOver(held);
    delete static_cast<std::shared_ptr<ControlGate>*>(held);
}

// The device's gate, copied under the device's data lock: a detach may run meanwhile.
std::shared_ptr<ControlGate> gateOf(ArvDevice* device)
{
    auto* held = static_cast<std::shared_ptr<ControlGate>*>(
        g_object_dup_qdata(G_OBJECT(device), gateQuark(), copyGate, nullptr));
    if (held == nullptr)
        return nullptr;
    std::shared_ptr<ControlGate> gate = *held;
    delete held;
    return gate;
}

// A failure that says the camera did not answer: Aravis's time-out, and on USB a transfer of
// the control endpoint that failed (a camera unplugged, an endpoint that stalls). A refusal
// (an address, an access) is an answer.
bool unanswered(const GError* error, bool usb)
{
    return error != nullptr && error->domain == ARV_DEVICE_ERROR &&
           (error->code == ARV_DEVICE_ERROR_TIMEOUT ||
            (usb && (error->code == ARV_DEVICE_ERROR_TRANSFER_ERROR || error->code == ARV_DEVICE_ERROR_NOT_CONNECTED)));
}

void setSilentError(GError** error)
{
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_TIMEOUT, "the camera does not answer on its control channel");
}

// What one access through a camera's gate hands to the gate's thread, and what comes back.
struct CarriedAccess {
    std::vector<uint8_t> bytes;  // read or written: the caller may be gone when it runs
    gboolean done = FALSE;
    GError* error = nullptr;
    ~CarriedAccess() { g_clear_error(&error); }
};

// One access through the gate: refused at once while it is closed, and one the camera did
// not answer closes it. `access` reads or writes the `size` bytes at `buffer`; it is carried
// out on the gate's thread with a copy of them, which a read copies back.
// `silent`: set when the access went to the camera and was not answered.
// `readBack`: for a write whose read-back may prove it applied; when the camera answered none
// of its tries, it is read back once, in the write's place on the channel, and the write is
// done when the camera holds exactly what was written (`heldOnReadBack` set). Nothing is
// written again. Only through a gate: a device without one is being opened or let go.
template <typename Access>
gboolean gated(ArvDevice* device, bool usb, GError** error, void* buffer, size_t size, bool read, Access access,
               bool* silent = nullptr, const std::function<bool()>& readBack = nullptr, bool* heldOnReadBack = nullptr)
{
    const std::shared_ptr<ControlGate> gate = t_onChannel ? nullptr : gateOf(device);
    if (!gate) {
        const gboolean done = access(buffer, error);
        if (silent != nullptr)
            *silent = !done && error != nullptr && unanswered(*error, usb);
        return done;
    }
    // A GigE camera's heartbeat that is due goes first; one it did not answer closes the gate.
    if (!usb && !gate->closed())
        Heartbeat::beforeCall(device);
    if (gate->closed()) {
        setSilentError(error);
        return FALSE;
    }
    const ControlGate::Clock::time_point began = ControlGate::Clock::now();
    auto carried = std::make_shared<CarriedAccess>();
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    carried->bytes.assign(bytes, bytes + size);
    if (!gate->carryOut(device, [carried, access] { carried->done = access(carried->bytes.data(), &carried->error); })) {
        // Abandoned: the camera is lost, or out of reach.
        setSilentError(error);
        return FALSE;
    }
    gboolean done = carried->done;
    GError* local = carried->error;
    carried->error = nullptr;
    if (done && read)
        std::memcpy(buffer, carried->bytes.data(), size);
    if (!done && !usb && unanswered(local, usb) && readBack) {
        // The camera's heartbeat may be due after the write's tries; then the read, on the
        // gate's thread, which holds what it compares itself (an abandoned gate no longer
        // waits for it).
        Heartbeat::beforeCall(device);
        auto held = std::make_shared<std::atomic<bool>>(false);
        if (!gate->closed() && gate->carryOut(device, [held, readBack] { *held = readBack(); }) && *held) {
            *heldOnReadBack = true;
            g_clear_error(&local);
            done = TRUE;
        }
    }
    if (!done && unanswered(local, usb)) {
        if (silent != nullptr)
            *silent = true;
        gate->close(began);
        // The caller sees the time-out whatever the transfer's own error was.
        if (local->code != ARV_DEVICE_ERROR_TIMEOUT) {
            g_clear_error(&local);
            setSilentError(&local);
        }
    }
    if (local != nullptr)
        g_propagate_error(error, local);
    return done;
}

void logHeldOnReadBack(ArvDevice* device, uint64_t address, size_t size)
{
    const std::shared_ptr<ControlGate> gate = gateOf(device);
    sdkLog("Real camera %s: no acknowledgement of the write of %zu bytes at 0x%04llx arrived; read back, the camera "
           "holds what was written",
           gate ? gate->camera().c_str() : "?", size, static_cast<unsigned long long>(address));
}

// A write that went out, for the writes this thread watches.
void noteWrite(uint64_t address, bool isRegister, const void* buffer, size_t size, bool acknowledged, bool silent)
{
    if (t_writes == nullptr || t_onChannel || !(acknowledged || silent))
        return;
    ControlGate::Writes::Write write;
    write.address = address;
    write.isRegister = isRegister;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    write.bytes.assign(bytes, bytes + size);
    write.acknowledged = acknowledged;
    write.unanswered = silent;
    t_writes->note(std::move(write));
}

// How long the read-back of a write that went unanswered waits for its one try: the camera
// has just left all of Aravis's tries of the write unanswered, and a camera whose commands
// hang would cost Aravis's whole time-out again.
constexpr int kReadBackMs = 1000;

// What the read-back of a write (`written`, as on the wire) found.
enum class ReadBackFound {
    Held,      // exactly what was written
    NotHeld,   // something else, or no answer
    Refused,   // the camera refused the read of another socket (held exclusively): Aravis's read tells
};

// The read-back of a GigE camera's bootstrap write that went unanswered: one read of the
// bytes from a socket of our own, and right after it one of the control privilege register.
// A camera answers its requests in order: one that answers the second and leaves ours
// unanswered passed ours over (its command handling hangs while its network stack answers),
// and nothing more is waited for.
ReadBackFound readBackOnce(ArvDevice* device, uint64_t address, const std::vector<uint8_t>& written)
{
    auto* camera = G_INET_SOCKET_ADDRESS(arv_gv_device_get_device_address(ARV_GV_DEVICE(device)));
    GInetAddress* inet = camera != nullptr ? g_inet_socket_address_get_address(camera) : nullptr;
    if (inet == nullptr || g_inet_address_get_native_size(inet) != 4 || written.size() > kReadMemChunk ||
        address > 0xFFFFFFFFu)
        return ReadBackFound::Refused;
    const auto* b = g_inet_address_to_bytes(inet);
    const uint32_t ip = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    UdpSocket socket;
    const uint16_t id = nextRequestId();
    const uint16_t after = nextRequestId();
    if (!socket.bind(0, 0) ||
        !socket.sendTo(ip, kGvcpPort,
                       readMemoryCommand(id, static_cast<uint32_t>(address), static_cast<uint16_t>(written.size()))) ||
        !socket.sendTo(ip, kGvcpPort, readRegisterCommand(after, kRegControlPrivilege)))
        return ReadBackFound::Refused;
    uint8_t buffer[sizeof(GvcpAckHeader) + 4 + kReadMemChunk];
    const auto first = std::chrono::steady_clock::now();
    auto deadline = first + std::chrono::milliseconds(kReadBackMs);
    bool pending = false;  // the camera said it works on ours
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return ReadBackFound::NotHeld;
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const int n = socket.receive(buffer, sizeof buffer, static_cast<int>(left), &from, &fromPort);
        if (n < 0)
            return ReadBackFound::NotHeld;
        GvcpAckHeader header;
        if (n > 0 && isCameraAnswer(buffer, size_t(n), from, fromPort, ip, after, header) && !pending)
            return ReadBackFound::NotHeld;
        if (n == 0 || !isCameraAnswer(buffer, size_t(n), from, fromPort, ip, id, header))
            continue;
        if (header.answer == kPendingAck && header.length >= 4) {
            pending = true;
            deadline = std::min(first + std::chrono::milliseconds(kReadMemLongestWaitMs),
                                std::chrono::steady_clock::now() + std::chrono::milliseconds(uint16_t(buffer[sizeof header + 2]) << 8 |
                                                                          buffer[sizeof header + 3]));
            continue;
        }
        if (header.answer != kReadMemAck)
            continue;
        if (header.status == kStatusAccessDenied)
            return ReadBackFound::Refused;
        const size_t bytes = sizeof header + 4 + written.size();
        return header.status == kStatusSuccess && header.length >= 4 + written.size() && size_t(n) >= bytes &&
                       std::equal(written.begin(), written.end(), buffer + sizeof header + 4)
                   ? ReadBackFound::Held
                   : ReadBackFound::NotHeld;
    }
}

template <AravisAccess* Table, bool Usb>
gboolean readMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    return gated(device, Usb, error, buffer, size, true, [device, address, size](void* bytes, GError** e) {
        return Table->readMemory(device, address, size, bytes, e);
    });
}

// Whether a read-back of a GigE camera's bootstrap register may prove the write applied: a
// request for control proves nothing read back unless the device holds control already (the
// register reads the same whichever application holds it).
bool provable(ArvDevice* device, bool usb, ReadBack proof)
{
    if (usb || t_onChannel)
        return false;
    return proof == ReadBack::Proves ||
           (proof == ReadBack::ProvesIfControlling && arv_gv_device_is_controller(ARV_GV_DEVICE(device)));
}

template <AravisAccess* Table, bool Usb>
gboolean writeMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    std::function<bool()> readBack;
    if (provable(device, Usb, bootstrapReadBack(address, buffer, size))) {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        readBack = [device, address, written = std::vector<uint8_t>(bytes, bytes + size)] {
            const ReadBackFound found = readBackOnce(device, address, written);
            if (found != ReadBackFound::Refused)
                return found == ReadBackFound::Held;
            std::vector<uint8_t> held(written.size());
            GError* e = nullptr;
            const bool read = Table->readMemory(device, address, guint32(held.size()), held.data(), &e);
            g_clear_error(&e);
            return read && held == written;
        };
    }
    bool silent = false;
    bool held = false;
    const gboolean done = gated(
        device, Usb, error, buffer, size, false,
        [device, address, size](void* bytes, GError** e) { return Table->writeMemory(device, address, size, bytes, e); },
        &silent, readBack, &held);
    noteWrite(address, false, buffer, size, done, silent);
    if (held)
        logHeldOnReadBack(device, address, size);
    // The camera's heartbeat time-out, as the GenICam engine writes it (four bytes, big-endian),
    // or within a larger block written through the port.
    if (done && !Usb && address <= kRegHeartbeatTimeout && address + size >= kRegHeartbeatTimeout + 4u) {
        const auto* b = static_cast<const guint8*>(buffer) + (kRegHeartbeatTimeout - address);
        Heartbeat::timeoutWritten(device, uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    }
    return done;
}

template <AravisAccess* Table, bool Usb>
gboolean readRegister(ArvDevice* device, guint64 address, guint32* value, GError** error)
{
    return gated(device, Usb, error, value, sizeof *value, true, [device, address](void* read, GError** e) {
        return Table->readRegister(device, address, static_cast<guint32*>(read), e);
    });
}

template <AravisAccess* Table, bool Usb>
gboolean writeRegister(ArvDevice* device, guint64 address, guint32 value, GError** error)
{
    std::function<bool()> readBack;
    if (provable(device, Usb, bootstrapReadBack(address, value))) {
        readBack = [device, address, value] {
            const ReadBackFound found = readBackOnce(
                device, address,
                {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
            if (found != ReadBackFound::Refused)
                return found == ReadBackFound::Held;
            guint32 held = 0;
            GError* e = nullptr;
            const bool read = Table->readRegister(device, address, &held, &e);
            g_clear_error(&e);
            return read && held == value;
        };
    }
    bool silent = false;
    bool held = false;
    const gboolean done = gated(
        device, Usb, error, nullptr, 0, false,
        [device, address, value](void*, GError** e) { return Table->writeRegister(device, address, value, e); }, &silent,
        readBack, &held);
    noteWrite(address, true, &value, sizeof value, done, silent);
    if (held)
        logHeldOnReadBack(device, address, sizeof value);
    if (done && !Usb && address == kRegHeartbeatTimeout)
        Heartbeat::timeoutWritten(device, value);
    return done;
}

template <AravisAccess* Table, bool Usb>
void takeOver(GType type)
{
    // The class lives as long as the program: the reference is never given back.
    auto* device = static_cast<ArvDeviceClass*>(g_type_class_ref(type));
    Table->readMemory = device->read_memory;
    Table->writeMemory = device->write_memory;
    Table->readRegister = device->read_register;
    Table->writeRegister = device->write_register;
    device->read_memory = readMemory<Table, Usb>;
    device->write_memory = writeMemory<Table, Usb>;
    device->read_register = readRegister<Table, Usb>;
    device->write_register = writeRegister<Table, Usb>;
}

}  // namespace

void ControlGate::install()
{
    static const bool installed = [] {
        takeOver<&g_gige, false>(ARV_TYPE_GV_DEVICE);
        takeOver<&g_usb, true>(ARV_TYPE_UV_DEVICE);
        return true;
    }();
    (void)installed;
}

bool ControlGate::check(ArvDevice* device, uint64_t address)
{
    const bool usb = ARV_IS_UV_DEVICE(device);
    const AravisAccess& aravis = usb ? g_usb : g_gige;
    if (aravis.readMemory == nullptr)
        return false;
    // The class's own memory read goes to the camera itself; its register read might come back
    // through the class, and so through the gate.
    GError* error = nullptr;
    guint32 value = 0;
    const bool answered = aravis.readMemory(device, address, sizeof value, &value, &error) || !unanswered(error, usb);
    g_clear_error(&error);
    return answered;
}

ControlGate::Read ControlGate::readPast(ArvDevice* device, uint32_t address, uint32_t& value)
{
    const bool usb = ARV_IS_UV_DEVICE(device);
    const AravisAccess& aravis = usb ? g_usb : g_gige;
    if (aravis.readRegister == nullptr)
        return Read::Refused;
    struct Past {
        guint32 read = 0;
        bool done = false;
        bool silent = false;
    };
    auto past = std::make_shared<Past>();
    const auto access = [device, address, usb, past, readRegister = aravis.readRegister] {
        GError* error = nullptr;
        past->done = readRegister(device, address, &past->read, &error);
        past->silent = !past->done && unanswered(error, usb);
        g_clear_error(&error);
    };
    // A GigE camera's through its gate's thread, which an abandoned gate no longer waits for.
    const std::shared_ptr<ControlGate> gate = usb || t_onChannel ? nullptr : gateOf(device);
    if (gate && !gate->carryOut(device, access))
        return Read::Unanswered;
    if (!gate)
        access();
    if (past->done)
        value = past->read;
    return past->done ? Read::Read : past->silent ? Read::Unanswered : Read::Refused;
}

ControlGate::Writes::Writes() : m_outer(t_writes)
{
    t_writes = this;
}

ControlGate::Writes::~Writes()
{
    t_writes = m_outer;
}

void ControlGate::attach(ArvDevice* device, const std::shared_ptr<ControlGate>& gate)
{
    auto* held = new std::shared_ptr<ControlGate>(gate);
    handingOver(held);
    g_object_set_qdata_full(G_OBJECT(device), gateQuark(), held, dropGate);
}

void ControlGate::detach(ArvDevice* device)
{
    g_object_set_qdata(G_OBJECT(device), gateQuark(), nullptr);
}

// The accesses of one gate, carried out one at a time on a thread of their own. The thread
// lives as long as the gate, and past it for as long as an access still on its way takes.
struct ControlGate::Channel {
    struct Access {
        ArvDevice* device = nullptr;  // a reference of its own until carried out or dropped
        std::function<void()> run;
        bool finished = false;
        bool givenUp = false;  // its caller no longer waits: it is dropped if not yet begun
    };

    std::mutex lock;  // protects everything below
    std::condition_variable queued;    // the thread's wait: an access or the end
    std::condition_variable finished;  // the callers': their access carried out, or abandoned
    std::deque<std::shared_ptr<Access>> accesses;
    bool running = false;  // the thread is up
    bool ending = false;   // the gate is gone
    uint64_t abandons = 0;
    uint64_t session = 0;
    bool checking = false;      // the monitor asks the camera whether it serves calls again
    uint64_t checksEnded = 0;
    // The gate's closings when a check last found the camera serving no calls, or a call
    // waited for a check in vain; none: ~0.
    uint64_t refusedAt = ~uint64_t(0);
    // The gate's closings when an access timed out while the monitor heard the camera.
    uint64_t heardWhileWaitingAt = ~uint64_t(0);

    static void run(std::shared_ptr<Channel> channel)
    {
        pthread_setname_np(pthread_self(), "dorv_control");
        t_onChannel = true;
        std::unique_lock<std::mutex> locked(channel->lock);
        for (;;) {
            channel->queued.wait(locked, [&] { return channel->ending || !channel->accesses.empty(); });
            if (channel->accesses.empty())
                return;
            std::shared_ptr<Access> access = std::move(channel->accesses.front());
            channel->accesses.pop_front();
            const bool wanted = !access->givenUp;
            locked.unlock();
            if (wanted)
                access->run();
            // The last reference to a device let go meanwhile: it goes here, after its camera's
            // answer or time-out, away from every caller.
            if (access->device != nullptr)
                g_object_unref(access->device);
            locked.lock();
            access->finished = true;
            channel->finished.notify_all();
        }
    }
};

ControlGate::ControlGate(std::string camera) : m_camera(std::move(camera)), m_channel(std::make_shared<Channel>()) {}

ControlGate::~ControlGate()
{
    std::lock_guard<std::mutex> lock(m_channel->lock);
    m_channel->ending = true;
    m_channel->queued.notify_all();
}

bool ControlGate::carryOut(ArvDevice* device, std::function<void()> access)
{
    if (t_onChannel) {
        access();
        return true;
    }
    auto carried = std::make_shared<Channel::Access>();
    carried->device = device != nullptr ? ARV_DEVICE(g_object_ref(device)) : nullptr;
    carried->run = std::move(access);
    Channel& channel = *m_channel;
    std::unique_lock<std::mutex> lock(channel.lock);
    const uint64_t abandons = channel.abandons;
    channel.accesses.push_back(carried);
    if (!channel.running) {
        channel.running = true;
        std::thread(&Channel::run, m_channel).detach();
    }
    channel.queued.notify_one();
    channel.finished.wait(lock, [&] { return carried->finished || channel.abandons != abandons; });
    carried->givenUp = !carried->finished;
    return carried->finished;
}

void ControlGate::reset(uint64_t session)
{
    {
        std::lock_guard<std::mutex> lock(m_channel->lock);
        m_channel->session = session;
    }
    m_closed = false;
}

void ControlGate::followSession(uint64_t session)
{
    std::lock_guard<std::mutex> lock(m_channel->lock);
    m_channel->session = session;
}

void ControlGate::abandon(uint64_t session)
{
    std::lock_guard<std::mutex> lock(m_channel->lock);
    if (session != m_channel->session)
        return;
    // Closed before the callers wake: each of them sees its call timed out.
    close();
    ++m_channel->abandons;
    m_channel->finished.notify_all();
}

void ControlGate::checkBegins()
{
    std::lock_guard<std::mutex> lock(m_channel->lock);
    m_channel->checking = true;
}

void ControlGate::checkEnded(bool served)
{
    std::lock_guard<std::mutex> lock(m_channel->lock);
    m_channel->checking = false;
    ++m_channel->checksEnded;
    if (!served)
        m_channel->refusedAt = m_closings.load();
    m_channel->finished.notify_all();
}

bool ControlGate::waitForCheck()
{
    // The monitor's next check of a camera it hears: its next look, then a memory read of
    // three tries.
    constexpr auto kLongestCheck = std::chrono::milliseconds(2000);
    Channel& channel = *m_channel;
    std::unique_lock<std::mutex> lock(channel.lock);
    const uint64_t closing = m_closings.load();
    if (!closed())
        return true;
    if (channel.refusedAt == closing || (!channel.checking && channel.heardWhileWaitingAt != closing))
        return false;
    // The check on its way, or the next one.
    const uint64_t ended = channel.checksEnded;
    const uint64_t abandons = channel.abandons;
    const bool checked = channel.finished.wait_for(lock, kLongestCheck, [&] {
        return channel.checksEnded > ended || !closed() || channel.abandons != abandons ||
               channel.refusedAt == closing;
    });
    if (!checked && channel.refusedAt != closing && m_closings.load() == closing) {
        channel.refusedAt = closing;
        sdkLog("Real camera %s was not found serving calls again in %lld ms: its calls fail at once", m_camera.c_str(),
               static_cast<long long>(kLongestCheck.count()));
    }
    return !closed();
}

void ControlGate::close(Clock::time_point waitedSince)
{
    m_closedAt = Clock::now().time_since_epoch().count();
    const uint64_t closing = ++m_closings;
    // The camera answered the liveness monitor while the access waited in vain: the link lost
    // the access's packets, and calls wait for the monitor's check rather than fail at once.
    if (waitedSince != Clock::time_point() && Clock::time_point(Clock::duration(m_heardAt.load())) > waitedSince) {
        std::lock_guard<std::mutex> lock(m_channel->lock);
        m_channel->heardWhileWaitingAt = closing;
    }
    if (!m_closed.exchange(true))
        sdkLog("Real camera %s does not answer on its control channel: its calls fail at once (time-out) until "
               "it answers again",
               m_camera.c_str());
}

void ControlGate::reopen()
{
    if (m_closed.exchange(false))
        sdkLog("Real camera %s answers on its control channel again", m_camera.c_str());
}

}  // namespace aravis
}  // namespace wox
