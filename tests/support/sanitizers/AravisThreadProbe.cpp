// The ThreadSanitizer setup of the tests (tsan.supp, ThreadSanitizerOptions.cpp) on the threads
// Aravis and GLib run our code on: a race of our code there is reported, and a camera handled as
// the SDK handles one is quiet.
//
//   aravis_thread_probe <camera> <case>
//
// camera: `fake`, Aravis's fake camera, in this process alone; or `usb3`, the tests' USB3
// Vision camera behind libusb (Usb3TestCamera.h, preloaded), streaming on Aravis's USB3
// receiving thread. Neither sends anything to any network.
// case, each a race of a plain count our code writes on that thread while the main thread
// reads it:
//   signal    the new-buffer handler (called through GObject's signal on Aravis's receiving
//             thread) counts frames
//   callback  the stream's own callback (called by Aravis directly) does the same
//   access    the device class's register and memory access, replaced as the control gate
//             replaces it, counts the accesses Aravis's feature reads make on a GLib thread
//   lost      the "control-lost" handler counts the losses a GLib thread reports, as Aravis's
//             heartbeat thread does
//   clean     all of that as the SDK does it: frames queued under a lock, their pixels read on
//             the main thread and the buffers given back; each access carried out on a thread
//             of our own and counted under a lock; the handlers' hand-overs marked
//             (ThreadOrder.h); the GLib thread's own results read once it was joined
// Exits 0 once every count got where it should; ThreadSanitizer's report (and exit status)
// tells the rest.
#include "ThreadOrder.h"
#include "Usb3TestCamera.h"

#include <arv.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr unsigned kFrames = 20;
constexpr unsigned kAccesses = 20;
constexpr unsigned kLosses = 5;
constexpr auto kGiveUp = std::chrono::minutes(2);

enum class Case { Signal, Callback, Access, Lost, Clean };

// What the handlers and the access share with the main thread.
struct Receiver {
    Case race = Case::Clean;
    // The races: written on Aravis's or GLib's thread, read on the main thread.
    unsigned signalCount = 0;
    unsigned callbackCount = 0;
    unsigned accessCount = 0;
    unsigned lostCount = 0;
    std::mutex lock;  // protects the fields below
    std::condition_variable arrived;
    std::deque<ArvBuffer*> frames;
    unsigned count = 0;
    unsigned accesses = 0;
    unsigned losses = 0;
};

Receiver* g_receiver = nullptr;  // set before any thread that reaches it starts

// The place of the control gate: our code between Aravis's GenICam engine (and every other
// register or memory access of the device) and the device class's own access, which a thread
// of our own carries out while the caller waits.
class Gate
{
public:
    Gate() : m_thread([this] { run(); }) {}
    ~Gate()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ending = true;
        }
        m_queued.notify_all();
        m_thread.join();
    }

    void carryOut(std::function<void()> access)
    {
        auto carried = std::make_shared<Access>();
        carried->run = std::move(access);
        std::unique_lock<std::mutex> lock(m_lock);
        m_accesses.push_back(carried);
        m_queued.notify_all();
        m_finished.wait(lock, [&] { return carried->finished; });
    }

private:
    struct Access {
        std::function<void()> run;
        bool finished = false;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_queued.wait(lock, [&] { return m_ending || !m_accesses.empty(); });
            if (m_accesses.empty())
                return;
            std::shared_ptr<Access> access = std::move(m_accesses.front());
            m_accesses.pop_front();
            lock.unlock();
            access->run();
            lock.lock();
            access->finished = true;
            m_finished.notify_all();
        }
    }

    std::mutex m_lock;  // protects everything below
    std::condition_variable m_queued;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Access>> m_accesses;
    bool m_ending = false;
    std::thread m_thread;
};

Gate* g_gate = nullptr;

gboolean (*g_ownReadMemory)(ArvDevice*, guint64, guint32, void*, GError**) = nullptr;
gboolean (*g_ownReadRegister)(ArvDevice*, guint64, guint32*, GError**) = nullptr;

void counted()
{
    Receiver* receiver = g_receiver;
    if (receiver->race == Case::Access) {
        ++receiver->accessCount;
        return;
    }
    std::lock_guard<std::mutex> lock(receiver->lock);
    ++receiver->accesses;
}

gboolean gatedReadMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    counted();
    gboolean done = FALSE;
    g_gate->carryOut([&] { done = g_ownReadMemory(device, address, size, buffer, error); });
    return done;
}

gboolean gatedReadRegister(ArvDevice* device, guint64 address, guint32* value, GError** error)
{
    counted();
    gboolean done = FALSE;
    g_gate->carryOut([&] { done = g_ownReadRegister(device, address, value, error); });
    return done;
}

// Before the first device of the class exists, as ControlGate::install() does.
void installGate(GType type)
{
    auto* device = static_cast<ArvDeviceClass*>(g_type_class_ref(type));
    g_ownReadMemory = device->read_memory;
    g_ownReadRegister = device->read_register;
    device->read_memory = gatedReadMemory;
    device->read_register = gatedReadRegister;
}

void newBuffer(ArvStream* stream, void* user)
{
    auto* receiver = static_cast<Receiver*>(user);
    wox::takingOver(receiver);
    ArvBuffer* buffer = arv_stream_try_pop_buffer(stream);
    if (buffer == nullptr)
        return;
    if (arv_buffer_get_status(buffer) != ARV_BUFFER_STATUS_SUCCESS) {
        arv_stream_push_buffer(stream, buffer);
        return;
    }
    if (receiver->race == Case::Signal) {
        ++receiver->signalCount;
        arv_stream_push_buffer(stream, buffer);
        return;
    }
    if (receiver->race != Case::Clean) {
        arv_stream_push_buffer(stream, buffer);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(receiver->lock);
        receiver->frames.push_back(buffer);
        ++receiver->count;
    }
    receiver->arrived.notify_one();
}

void streamEvent(void* user, ArvStreamCallbackType type, ArvBuffer*)
{
    auto* receiver = static_cast<Receiver*>(user);
    wox::takingOver(receiver);
    if (type == ARV_STREAM_CALLBACK_TYPE_BUFFER_DONE && receiver->race == Case::Callback)
        ++receiver->callbackCount;
}

void controlLost(ArvDevice*, void* user)
{
    auto* receiver = static_cast<Receiver*>(user);
    wox::takingOver(receiver);
    if (receiver->race == Case::Lost) {
        ++receiver->lostCount;
        return;
    }
    std::lock_guard<std::mutex> lock(receiver->lock);
    ++receiver->losses;
}

// What a GLib thread does to the device: Aravis's feature reads, each through the device
// class's access, and the losses Aravis's heartbeat thread would report.
struct DeviceWork {
    ArvDevice* device = nullptr;
    bool access = false;
    bool lose = false;
    // Written on the GLib thread, read by the main thread once it joined it.
    unsigned reads = 0;
    gint64 lastWidth = 0;
};

gpointer workOnDevice(gpointer data)
{
    auto* work = static_cast<DeviceWork*>(data);
    for (unsigned i = 0; work->access && i < kAccesses; ++i) {
        GError* error = nullptr;
        work->lastWidth = arv_device_get_integer_feature_value(work->device, "Width", &error);
        if (error == nullptr)
            ++work->reads;
        g_clear_error(&error);
    }
    for (unsigned i = 0; work->lose && i < kLosses; ++i)
        g_signal_emit_by_name(work->device, "control-lost");
    return nullptr;
}

// The tests' USB3 Vision camera, as the preloaded library defines it.
ArvDevice* openUsb3Camera(std::string& why)
{
    const auto add = reinterpret_cast<decltype(&dorv_usb3_add_camera)>(dlsym(RTLD_DEFAULT, "dorv_usb3_add_camera"));
    const auto rate =
        reinterpret_cast<decltype(&dorv_usb3_set_frame_rate)>(dlsym(RTLD_DEFAULT, "dorv_usb3_set_frame_rate"));
    if (add == nullptr || rate == nullptr) {
        why = "the USB3 test cameras' library is not preloaded";
        return nullptr;
    }
    if (!add("U3VPROBE1", "U3V-Probe", "Probe") || !rate("U3VPROBE1", 200)) {
        why = "the USB3 test camera does not come";
        return nullptr;
    }
    ArvInterface* usb = arv_uv_interface_get_instance();
    arv_interface_update_device_list(usb);
    if (arv_interface_get_n_devices(usb) == 0) {
        why = "Aravis lists no USB3 Vision camera";
        return nullptr;
    }
    GError* error = nullptr;
    ArvDevice* device = arv_interface_open_device(usb, arv_interface_get_device_id(usb, 0), &error);
    if (device == nullptr)
        why = error ? error->message : "no reason given";
    g_clear_error(&error);
    return device;
}

bool parse(const char* text, Case& race)
{
    const struct {
        const char* name;
        Case race;
    } cases[] = {{"signal", Case::Signal},
                 {"callback", Case::Callback},
                 {"access", Case::Access},
                 {"lost", Case::Lost},
                 {"clean", Case::Clean}};
    for (const auto& c : cases) {
        if (std::strcmp(text, c.name) == 0) {
            race = c.race;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    Case race = Case::Clean;
    const bool usb3 = argc > 1 && std::strcmp(argv[1], "usb3") == 0;
    if (argc != 3 || (!usb3 && std::strcmp(argv[1], "fake") != 0) || !parse(argv[2], race)) {
        std::fprintf(stderr, "usage: %s fake|usb3 signal|callback|access|lost|clean\n", argv[0]);
        return 2;
    }
    auto* receiver = new Receiver;
    receiver->race = race;
    g_receiver = receiver;
    g_gate = new Gate;
    installGate(usb3 ? ARV_TYPE_UV_DEVICE : ARV_TYPE_FAKE_DEVICE);

    // The stream's thread starts with the stream and calls back from then on; the GLib thread
    // and the loss handler come after.
    wox::handingOver(receiver);
    std::string why;
    GError* error = nullptr;
    ArvDevice* device = usb3 ? openUsb3Camera(why) : arv_fake_device_new("ProbeCamera", &error);
    if (device == nullptr) {
        std::fprintf(stderr, "no camera: %s\n", error ? error->message : why.c_str());
        return 2;
    }
    g_signal_connect(device, "control-lost", G_CALLBACK(controlLost), receiver);
    const bool streaming = race == Case::Signal || race == Case::Callback || race == Case::Clean;
    ArvStream* stream = nullptr;
    if (streaming) {
        // Small frames: the camera's library composes each one pixel by pixel in view of
        // ThreadSanitizer, whose history of the receiving thread must still hold the handler's
        // access when the main thread's read meets it.
        if (usb3) {
            arv_device_set_integer_feature_value(device, "Width", 64, nullptr);
            arv_device_set_integer_feature_value(device, "Height", 16, nullptr);
        }
        stream = arv_device_create_stream(device, streamEvent, receiver, &error);
        if (stream == nullptr) {
            std::fprintf(stderr, "no stream: %s\n", error ? error->message : "no reason given");
            return 2;
        }
        const gint64 payload = arv_device_get_integer_feature_value(device, "PayloadSize", nullptr);
        for (int i = 0; i < 4; ++i)
            arv_stream_push_buffer(stream, arv_buffer_new_allocate(size_t(payload)));
        g_signal_connect(stream, "new-buffer", G_CALLBACK(newBuffer), receiver);
        g_object_set(stream, "emit-signals", TRUE, nullptr);
        if (!usb3)
            arv_device_set_float_feature_value(device, "AcquisitionFrameRate", 200.0, nullptr);
        arv_device_execute_command(device, "AcquisitionStart", nullptr);
    }
    DeviceWork work;
    work.device = device;
    work.access = race == Case::Access || race == Case::Clean;
    work.lose = race == Case::Lost || race == Case::Clean;
    GThread* worker = g_thread_new("probe-work", workOnDevice, &work);

    unsigned frames = 0, accesses = 0, losses = 0;
    unsigned long checksum = 0;
    // The clean run streams on once the GLib thread is done and joined: nothing but the stream
    // itself then orders the frames' reads and their buffers' next filling.
    bool joined = false;
    unsigned framesAtJoin = 0;
    const auto enough = [&] {
        switch (race) {
        case Case::Signal: return frames >= kFrames;
        case Case::Callback: return frames >= kFrames;
        case Case::Access: return accesses >= kAccesses;
        case Case::Lost: return losses >= kLosses;
        case Case::Clean: return joined && frames >= framesAtJoin + kFrames;
        }
        return false;
    };
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUp;
    while (!enough() && std::chrono::steady_clock::now() < giveUp) {
        if (race != Case::Clean) {
            frames = race == Case::Signal ? receiver->signalCount : race == Case::Callback ? receiver->callbackCount : 0;
            accesses = receiver->accessCount;
            losses = receiver->lostCount;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ArvBuffer* buffer = nullptr;
        {
            std::unique_lock<std::mutex> lock(receiver->lock);
            receiver->arrived.wait_for(lock, std::chrono::milliseconds(100), [&] { return !receiver->frames.empty(); });
            accesses = receiver->accesses;
            losses = receiver->losses;
            if (!receiver->frames.empty()) {
                buffer = receiver->frames.front();
                receiver->frames.pop_front();
                frames = receiver->count;
            }
        }
        if (!joined && accesses >= kAccesses && losses >= kLosses) {
            g_thread_join(worker);
            joined = true;
            framesAtJoin = frames;
        }
        if (buffer == nullptr)
            continue;
        size_t size = 0;
        const auto* data = static_cast<const unsigned char*>(arv_buffer_get_data(buffer, &size));
        for (size_t i = 0; i < size; i += 64)
            checksum += data[i];
        arv_stream_push_buffer(stream, buffer);
    }
    if (!joined)
        g_thread_join(worker);
    const bool workDone = !work.access || work.reads == kAccesses;
    if (stream != nullptr) {
        arv_device_execute_command(device, "AcquisitionStop", nullptr);
        g_object_set(stream, "emit-signals", FALSE, nullptr);
        g_object_unref(stream);
    }
    g_object_unref(device);
    delete g_gate;
    {
        std::lock_guard<std::mutex> lock(receiver->lock);
        for (ArvBuffer* buffer : receiver->frames)
            g_object_unref(buffer);
    }
    delete receiver;
    std::printf("%u frames (checksum %lu), %u accesses, %u losses, %u reads by the GLib thread (width %lld)\n", frames,
                checksum, accesses, losses, work.reads, static_cast<long long>(work.lastWidth));
    return enough() && workDone ? 0 : 1;
}
