// The ThreadSanitizer setup of the tests (tsan.supp) on Aravis's threads: a race of our code
// that Aravis's receiving thread runs is reported, and a stream handled as the SDK handles one
// (buffers announced on that thread, read on another, given back) is quiet.
// Aravis's fake camera lives in this process alone: nothing goes to any network.
//   signal    the new-buffer handler (called through GObject's signal) counts frames in a
//             plain variable the main thread reads
//   callback  the stream's own callback (called by Aravis directly) does the same
//   clean     the handler queues the frames under a lock; the main thread reads their pixels
//             and gives the buffers back
// Exits 0 once 20 frames were seen; ThreadSanitizer's report (and exit status) tells the rest.
#include "ThreadOrder.h"

#include <arv.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr unsigned kFrames = 20;

enum class Mode { Signal, Callback, Clean };

struct Receiver {
    Mode mode = Mode::Clean;
    // The races: written on Aravis's thread, read on the main thread.
    unsigned signalCount = 0;
    unsigned callbackCount = 0;
    std::mutex lock;          // protects the fields below
    std::condition_variable arrived;
    std::deque<ArvBuffer*> frames;
    unsigned count = 0;
};

void newBuffer(ArvStream* stream, void* user)
{
    auto* receiver = static_cast<Receiver*>(user);
    wox::takingOver(receiver);
    ArvBuffer* buffer = arv_stream_try_pop_buffer(stream);
    if (buffer == nullptr)
        return;
    if (receiver->mode != Mode::Clean) {
        ++receiver->signalCount;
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
    if (type == ARV_STREAM_CALLBACK_TYPE_BUFFER_DONE && receiver->mode == Mode::Callback)
        ++receiver->callbackCount;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    auto* receiver = new Receiver;
    receiver->mode = std::strcmp(mode, "signal") == 0     ? Mode::Signal
                     : std::strcmp(mode, "callback") == 0 ? Mode::Callback
                                                          : Mode::Clean;
    // The stream's thread starts with the stream and calls back from then on.
    wox::handingOver(receiver);
    GError* error = nullptr;
    ArvDevice* device = ARV_DEVICE(arv_fake_device_new("ProbeCamera", &error));
    if (device == nullptr) {
        std::fprintf(stderr, "no fake camera: %s\n", error ? error->message : "no reason given");
        return 2;
    }
    ArvStream* stream = arv_device_create_stream(device, streamEvent, receiver, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "no stream: %s\n", error ? error->message : "no reason given");
        return 2;
    }
    const gint64 payload = arv_device_get_integer_feature_value(device, "PayloadSize", nullptr);
    for (int i = 0; i < 4; ++i)
        arv_stream_push_buffer(stream, arv_buffer_new_allocate(size_t(payload)));
    g_signal_connect(stream, "new-buffer", G_CALLBACK(newBuffer), receiver);
    g_object_set(stream, "emit-signals", TRUE, nullptr);
    arv_device_set_float_feature_value(device, "AcquisitionFrameRate", 200.0, nullptr);
    arv_device_execute_command(device, "AcquisitionStart", nullptr);

    unsigned seen = 0;
    unsigned long checksum = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (seen < kFrames && std::chrono::steady_clock::now() < giveUp) {
        if (receiver->mode != Mode::Clean) {
            seen = receiver->mode == Mode::Signal ? receiver->signalCount : receiver->callbackCount;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ArvBuffer* buffer = nullptr;
        {
            std::unique_lock<std::mutex> lock(receiver->lock);
            receiver->arrived.wait_for(lock, std::chrono::milliseconds(100), [&] { return !receiver->frames.empty(); });
            if (receiver->frames.empty())
                continue;
            buffer = receiver->frames.front();
            receiver->frames.pop_front();
            seen = receiver->count;
        }
        size_t size = 0;
        const auto* data = static_cast<const unsigned char*>(arv_buffer_get_data(buffer, &size));
        for (size_t i = 0; i < size; i += 64)
            checksum += data[i];
        arv_stream_push_buffer(stream, buffer);
    }
    arv_device_execute_command(device, "AcquisitionStop", nullptr);
    g_object_set(stream, "emit-signals", FALSE, nullptr);
    g_object_unref(stream);
    g_object_unref(device);
    {
        std::lock_guard<std::mutex> lock(receiver->lock);
        for (ArvBuffer* buffer : receiver->frames)
            g_object_unref(buffer);
    }
    delete receiver;
    std::printf("%u frames (checksum %lu)\n", seen, checksum);
    return seen >= kFrames ? 0 : 1;
}
