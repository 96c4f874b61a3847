// Frames per second and CPU time per frame from Aravis's fake GigE Vision camera over the
// loopback adapter, as a user without the raw-socket capability receives them (a UDP socket,
// no network administration, normal scheduling priority), beside Aravis's own tools in the
// same network namespace and run.
//
// 1. CPU per frame in steady state, for the same time, geometry, packet size, socket buffer
//    and number of Aravis buffers: through our SDK (WOX_CC_GetOneFrameTimeout, one copy into
//    the caller's buffer) and through a bare Aravis stream popped on the caller's thread
//    (arv_stream_timeout_pop_buffer, with and without the same copy). Both have the same
//    threads at work: Aravis's receiving thread, which hands each frame over, and the caller,
//    woken once a frame. Several rounds; in each the runs follow each other, in alternating
//    order, so that a change of the machine's load falls on both. Each figure is split by
//    thread (Aravis's receiving thread, the caller, the rest). Goals: at least 0.95x the rate
//    and at most 1.1x the CPU per frame of the bare loop with the copy, as the median of the
//    rounds' ratios.
// 2. At the client's defaults (the handle's queue of 8, resend as the client asks it):
//    64x64 at 25 fps and 1024x768 at 200 fps deliver at least 99 % of the frames the camera
//    sent; at 0.2 % packet loss, 1024x768 at 200 fps deliver at least as many frames a second
//    as arv-camera-test-0.8 completes, and the lost count is the frames not delivered. Where
//    frames are lost, the figures say where: datagrams the kernel dropped for a full socket
//    buffer (the receiving thread was held up longer than net.core.rmem_max holds), packets
//    the camera never sent, or frames lost inside this process; and the SDK log's lines.
//    Beside them a bare Aravis loop with the same socket buffer and Aravis buffers: where it
//    loses as many, the machine held the receiving thread up, not our SDK.
//
// Real-camera discovery broadcasts on every adapter: the program first moves into a
// network namespace of its own with only loopback up, and stops when it cannot.
//
// Usage: camsdk_aravis_grab_bench [--cpu | --defaults] [seconds per run, default 10] [width] [height]
//                                 [frames per second] [rounds, default 5]
// (--cpu runs the first measurement alone, --defaults the second; the geometry, rate and rounds
// are the first measurement's). The rate defaults to 200 fps, which the
// fake camera (rendering every frame in software) keeps up on a quiet machine; on a loaded one
// both runs of a round get what it manages, and CPU per frame is what tells them apart.
// Aravis (glib) before Qt: Qt's keyword macros clash with glib's field names.
#include <arv.h>

#include "FakeGigeCamera.h"
#include "PrivateNetwork.h"
#include "WOXCameraControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kPacketSize = 8192;  // loopback carries it whole; both runs use the same
constexpr unsigned kQueue = 32;         // the SDK handle's queue in the CPU runs
// Aravis buffers of both runs: what the SDK gives a stream for that queue (three more, in
// flight inside the stream while the queue is full).
constexpr unsigned kBuffers = kQueue + 3;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// CPU used by this process's threads (the fake camera is a child process: not counted):
// Aravis's receiving thread, the caller (the main thread) and the rest; and how often the
// receiving thread went to sleep and was woken again. A thread that waits for every packet
// costs more a frame than one that finds several at each wake.
struct Cpu {
    double receiving = 0, caller = 0, total = 0;
    double receivingWakes = 0;
    double rest() const { return total - receiving - caller; }
};

struct ThreadCounts {
    double seconds = 0;  // on the processor, exactly (schedstat), unlike the tick-based counts
    double wakes = 0;    // voluntary context switches
    bool receiving = false;
};
using Snapshot = std::map<QString, ThreadCounts>;  // by thread id

Snapshot threadsNow()
{
    Snapshot now;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadCounts& t = now[tid];
        t.seconds = readFile(tasks + tid + QStringLiteral("/schedstat")).split(' ').value(0).toDouble() / 1e9;
        t.receiving = readFile(tasks + tid + QStringLiteral("/comm")).startsWith("arv_gv_stream");
        const QByteArray status = readFile(tasks + tid + QStringLiteral("/status"));
        const QByteArray key = "\nvoluntary_ctxt_switches:";
        const int at = status.indexOf(key);
        if (at >= 0)
            t.wakes = status.mid(at + key.size(), status.indexOf('\n', at + 1) - at - key.size()).trimmed().toDouble();
    }
    return now;
}

// What the threads alive at `after` used since `before`.
Cpu usedBetween(const Snapshot& before, const Snapshot& after)
{
    Cpu c;
    const QString self = QString::number(getpid());
    for (const auto& entry : after) {
        const auto it = before.find(entry.first);
        const ThreadCounts zero;
        const ThreadCounts& was = it != before.end() ? it->second : zero;
        const double seconds = entry.second.seconds - was.seconds;
        c.total += seconds;
        if (entry.first == self) {
            c.caller += seconds;
        } else if (entry.second.receiving) {
            c.receiving += seconds;
            c.receivingWakes += entry.second.wakes - was.wakes;
        }
    }
    return c;
}

struct Figures {
    unsigned frames = 0;
    unsigned gaps = 0;       // frames missing between two the caller got, by frame number
    double seconds = 0;
    Cpu cpu;                 // used during the run
    uint64_t lost = 0;       // SDK only: its count of frames lost on the way (network, buffers, queue)
    uint64_t kernelDrops = 0;  // datagrams dropped for a full socket buffer, from the start of the stream
    double fps() const { return seconds > 0 ? frames / seconds : 0; }
    double msPerFrame(double cpuSeconds) const { return frames ? cpuSeconds * 1000.0 / frames : 0; }
    double cpuMsPerFrame() const { return msPerFrame(cpu.total); }
};

// Starts the measured part of a run: from the second round of the buffers on, in both runs,
// each buffer has been filled once, whoever allocated it.
struct Span {
    Snapshot threads0 = threadsNow();
    Clock::time_point t0 = Clock::now();
    void end(Figures& f) const
    {
        f.cpu = usedBetween(threads0, threadsNow());
        f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

// The kernel's count of UDP datagrams dropped in this network namespace because the
// receiving socket's buffer was full.
uint64_t udpBufferDrops()
{
    const QList<QByteArray> lines = readFile(QStringLiteral("/proc/net/snmp")).split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("Udp:") || !lines[i + 1].startsWith("Udp:"))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        const int at = names.indexOf("RcvbufErrors");
        return at >= 0 ? values.value(at).toULongLong() : 0;
    }
    return 0;
}

QString loadAverage()
{
    return QString::fromLatin1(readFile(QStringLiteral("/proc/loadavg"))).section(QLatin1Char(' '), 0, 2);
}

bool findFake(CameraDeviceInfo& out)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    auto list = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
    while (Clock::now() < deadline) {
        if (WOX_CC_EnumDevices(WOX_GIGE_DEVICE, list.get()) == 0) {
            for (unsigned i = 0; i < list->nDeviceNum; ++i) {
                if (std::strncmp(list->stDeviceInfo[i].SpecialInfo.stGigEInfo.chSerialNumber, "GV01", 16) == 0) {
                    out = list->stDeviceInfo[i];
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The fake camera through our SDK, opened and set to this geometry; null when it fails.
WOX_HANDLE openFake(unsigned width, unsigned height)
{
    CameraDeviceInfo info{};
    if (!findFake(info)) {
        std::fprintf(stderr, "our SDK does not find the fake camera\n");
        return nullptr;
    }
    WOX_HANDLE h = nullptr;
    if (WOX_CC_CreateHandle(&h, &info) != 0 || WOX_CC_OpenDevice(h, WOX_ACCESS_EXCLUSIVE, 0) != 0) {
        std::fprintf(stderr, "our SDK cannot open the fake camera\n");
        return nullptr;
    }
    WOX_CC_SetIntValueEx(h, "Width", width);
    WOX_CC_SetIntValueEx(h, "Height", height);
    return h;
}

WOX_MATCH_INFO_NET_DETECT statistics(WOX_HANDLE h)
{
    WOX_MATCH_INFO_NET_DETECT stats{};
    WOX_ALL_MATCH_INFO request{};
    request.nType = WOX_MATCH_TYPE_NET_DETECT;
    request.pInfo = &stats;
    request.nInfoSize = sizeof stats;
    WOX_CC_GetAllMatchInfo(h, &request);
    return stats;
}

// `rate` is the frame rate asked for; on return the camera's own limit when that is lower.
bool throughSdk(double seconds, unsigned width, unsigned height, double& rate, Figures& f)
{
    WOX_HANDLE h = openFake(width, height);
    if (h == nullptr)
        return false;
    WOX_CC_FLOATVALUE bounds{};
    WOX_CC_GetFloatValue(h, "AcquisitionFrameRate", &bounds);
    if (rate <= 0 || rate > bounds.fMax)
        rate = bounds.fMax;
    WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", float(rate));
    WOX_CC_SetIntValueEx(h, "GevSCPSPacketSize", kPacketSize);
    WOX_CC_SetImageNodeNum(h, kQueue);
    std::vector<unsigned char> buffer(size_t(width) * height * 4);
    GrabFrameInfo frame{};
    const uint64_t drops0 = udpBufferDrops();
    if (WOX_CC_StartGrabbing(h) != 0 ||
        WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 5000) != 0) {
        std::fprintf(stderr, "no frame through our SDK\n");
        return false;
    }
    for (unsigned i = 0; i < kBuffers; ++i)
        WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 1000);
    uint32_t last = frame.nFrameNum;
    const Span span;
    const auto end = span.t0 + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 1000) != 0)
            continue;
        f.gaps += frame.nFrameNum - last - 1;
        last = frame.nFrameNum;
        ++f.frames;
    }
    span.end(f);
    f.kernelDrops = udpBufferDrops() - drops0;
    const WOX_MATCH_INFO_NET_DETECT stats = statistics(h);
    f.lost = uint64_t(stats.nLostFrameCount);
    WOX_CC_StopGrabbing(h);
    WOX_CC_CloseDevice(h);
    WOX_CC_DestroyHandle(h);
    return true;
}

// With `copy`, each frame is copied out as WOX_CC_GetOneFrameTimeout copies it into the
// caller's buffer: the same work, so the difference left is the SDK's own. Measured from the
// second round of the buffers on, or with `fromStart` from the first frame.
bool bareAravis(double seconds, unsigned width, unsigned height, double rate, bool copy, Figures& f,
                unsigned buffers = kBuffers, bool fromStart = false)
{
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GError* error = nullptr;
    ArvDevice* device = arv_gv_device_new(loopback, loopback, &error);
    g_object_unref(loopback);
    ArvCamera* camera = device ? arv_camera_new_with_device(device, &error) : nullptr;
    if (camera == nullptr) {
        std::fprintf(stderr, "Aravis cannot open the fake camera: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        if (device)
            g_object_unref(device);
        return false;
    }
    arv_camera_set_region(camera, 0, 0, gint(width), gint(height), nullptr);
    arv_camera_set_frame_rate(camera, rate, nullptr);
    arv_camera_gv_set_packet_size(camera, kPacketSize, nullptr);
    const guint payload = arv_camera_get_payload(camera, nullptr);
    ArvStream* stream = arv_camera_create_stream(camera, nullptr, nullptr, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "Aravis cannot stream: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        g_object_unref(camera);
        g_object_unref(device);
        return false;
    }
    // The socket buffer our SDK asks for: a quarter of a second of the stream.
    g_object_set(stream, "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_FIXED, "socket-buffer-size",
                 gint(std::min(double(payload) * rate / 4, double(0x7FFFFFFF))), nullptr);
    for (unsigned i = 0; i < buffers; ++i)
        arv_stream_push_buffer(stream, arv_buffer_new(payload, nullptr));
    const uint64_t drops0 = udpBufferDrops();
    arv_camera_start_acquisition(camera, nullptr);
    // The first frame, as the SDK run waits for it too.
    ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 5000000);
    guint64 last = buffer ? arv_buffer_get_frame_id(buffer) : 0;
    if (buffer) {
        f.frames += fromStart && arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS;
        arv_stream_push_buffer(stream, buffer);
    }
    for (unsigned i = 0; i < (fromStart ? 0 : buffers); ++i) {
        if ((buffer = arv_stream_timeout_pop_buffer(stream, 1000000)) == nullptr)
            continue;
        last = arv_buffer_get_frame_id(buffer);
        arv_stream_push_buffer(stream, buffer);
    }
    std::vector<unsigned char> out(size_t(width) * height * 4);
    const Span span;
    const auto end = span.t0 + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        buffer = arv_stream_timeout_pop_buffer(stream, 1000000);
        if (buffer == nullptr)
            continue;
        if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
            if (copy) {
                size_t size = 0;
                const void* data = arv_buffer_get_data(buffer, &size);
                std::memcpy(out.data(), data, std::min(size, out.size()));
            }
            // A GigE Vision 1.x block id has 16 bits and leaves out 0 when it wraps.
            const guint64 id = arv_buffer_get_frame_id(buffer);
            if (id > last)
                f.gaps += unsigned(id - last - 1);
            else if (last <= 0xFFFF)
                f.gaps += unsigned(id + 0xFFFF - last - 1);
            last = id;
            ++f.frames;
        }
        arv_stream_push_buffer(stream, buffer);
    }
    span.end(f);
    f.kernelDrops = udpBufferDrops() - drops0;
    arv_camera_stop_acquisition(camera, nullptr);
    g_object_unref(stream);
    g_object_unref(camera);
    g_object_unref(device);
    return true;
}

// One run at the client's defaults: what the camera sent (by frame number), what the caller
// got, and the SDK's lost count once the camera has stopped and the queue is drained; and
// where frames went missing.
struct Field {
    uint64_t sent = 0, got = 0, lost = 0;
    uint32_t first = 0;            // number of the first frame the caller got
    uint64_t kernelDrops = 0;      // datagrams dropped for a full socket buffer
    int64_t lostPackets = 0;       // the SDK's count of packets that never arrived
    int64_t resendRequests = 0, resent = 0;
    double seconds = 0;
    double fps() const { return seconds > 0 ? got / seconds : 0; }
};

bool atClientDefaults(double seconds, unsigned width, unsigned height, double rate, Field& f)
{
    WOX_HANDLE h = openFake(width, height);
    if (h == nullptr)
        return false;
    WOX_CC_SetFloatValue(h, "AcquisitionFrameRate", float(rate));
    WOX_CC_SetIntValueEx(h, "GevSCPSPacketSize", kPacketSize);
    std::vector<unsigned char> buffer(size_t(width) * height);
    GrabFrameInfo frame{};
    const uint64_t drops0 = udpBufferDrops();
    if (WOX_CC_StartGrabbing(h) != 0) {
        std::fprintf(stderr, "no stream through our SDK\n");
        return false;
    }
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    uint32_t last = 0;
    auto take = [&] {
        if (f.got++ == 0)
            f.first = frame.nFrameNum;
        last = std::max(last, frame.nFrameNum);
    };
    while (Clock::now() < end) {
        if (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 1000) == 0)
            take();
    }
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // The camera stops; what is still on the way arrives or is counted lost.
    WOX_CC_SetCommandValue(h, "AcquisitionStop");
    while (WOX_CC_GetOneFrameTimeout(h, buffer.data(), unsigned(buffer.size()), &frame, 1000) == 0)
        take();
    const WOX_MATCH_INFO_NET_DETECT stats = statistics(h);
    f.kernelDrops = udpBufferDrops() - drops0;
    f.lost = stats.nLostFrameCount;
    f.lostPackets = stats.nLostPacketCount;
    f.resendRequests = stats.nRequestResendPacketCount;
    f.resent = stats.nResendPacketCount;
    f.sent = last;  // frame numbers count from 1 at the start
    WOX_CC_StopGrabbing(h);
    WOX_CC_CloseDevice(h);
    WOX_CC_DestroyHandle(h);
    return true;
}

// Aravis buffers the SDK gives a stream for the client's queue of 8 frames: three more, and
// at least a tenth of a second of frames.
unsigned clientBuffers(double rate)
{
    return std::max({8u + 3u, unsigned(std::ceil(rate * 0.1)), 8u});
}

// arv-camera-test-0.8 at its own defaults for the same geometry, rate and packet size: its
// complete frames and failed ones, and its rate of complete frames a second.
struct Reference {
    uint64_t completed = 0, failures = 0;
    uint64_t kernelDrops = 0;
    double fps = 0;
};

bool cameraTest(double seconds, unsigned width, unsigned height, double rate, Reference& r)
{
    QProcess tool;
    tool.setProgram(QStringLiteral("arv-camera-test-0.8"));
    tool.setArguments({QStringLiteral("-w"), QString::number(width), QStringLiteral("-h"), QString::number(height),
                       QStringLiteral("-f"), QString::number(rate), QStringLiteral("-i"),
                       QString::number(kPacketSize)});
    tool.setProcessChannelMode(QProcess::MergedChannels);
    const uint64_t drops0 = udpBufferDrops();
    tool.start();
    if (!tool.waitForStarted(10000)) {
        std::fprintf(stderr, "arv-camera-test-0.8 does not start\n");
        return false;
    }
    // It prints a line a second once it streams; the run lasts `seconds` from the first.
    QByteArray out;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!out.contains("frames/s") && Clock::now() < deadline) {
        tool.waitForReadyRead(200);
        out += tool.readAll();
    }
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        tool.waitForReadyRead(200);
        out += tool.readAll();
    }
    ::kill(pid_t(tool.processId()), SIGINT);
    tool.waitForFinished(20000);
    out += tool.readAll();
    r.kernelDrops = udpBufferDrops() - drops0;
    const QString text = QString::fromLocal8Bit(out);
    auto count = [&](const char* name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1\\s*=\\s*(\\d+)").arg(QLatin1String(name))).match(text);
        return m.hasMatch() ? m.captured(1).toULongLong() : 0ull;
    };
    r.completed = count("n_completed_buffers");
    r.failures = count("n_failures");
    // The rate of its whole seconds: every line but the first, which began mid-second.
    QRegularExpressionMatchIterator lines = QRegularExpression(QStringLiteral("(\\d+) frames/s")).globalMatch(text);
    double sum = 0;
    int n = -1;
    while (lines.hasNext()) {
        const double value = lines.next().captured(1).toDouble();
        if (++n > 0)
            sum += value;
    }
    r.fps = n > 0 ? sum / n : 0;
    return r.completed > 0;
}

void print(const char* name, const Figures& f)
{
    std::printf("  %-12s %6u frames in %.1f s: %6.1f fps, %.3f ms CPU per frame (receiving thread %.3f, caller "
                "%.3f, rest %.3f), receiving thread woken %.1f times a frame, %u missing by number, %llu datagrams "
                "dropped by the kernel\n",
                name, f.frames, f.seconds, f.fps(), f.cpuMsPerFrame(), f.msPerFrame(f.cpu.receiving),
                f.msPerFrame(f.cpu.caller), f.msPerFrame(f.cpu.rest()),
                f.frames ? f.cpu.receivingWakes / f.frames : 0, f.gaps, static_cast<unsigned long long>(f.kernelDrops));
}

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    return s;
}

void printSpread(const char* what, const std::vector<double>& values, const char* goal)
{
    const Spread s = spreadOf(values);
    std::printf("%s: median %.3fx (%.3f to %.3f over %zu rounds; goal %s)\n", what, s.median, s.low, s.high,
                values.size(), goal);
}

// The SDK log's lines about real cameras written since `from` bytes, each indented.
QByteArray sdkLogSince(const QString& folder, qint64& from)
{
    QByteArray all;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name))
        all += readFile(folder + QLatin1Char('/') + name);
    const QByteArray fresh = all.mid(from);
    from = all.size();
    QByteArray out;
    for (const QByteArray& line : fresh.split('\n'))
        if (line.contains("Real camera"))
            out += "  SDK log: " + line + '\n';
    return out;
}

// The first measurement: CPU per frame through our SDK beside the bare Aravis loops, in
// rounds. False when a run cannot be made.
bool cpuPerFrame(double seconds, unsigned width, unsigned height, double rate, unsigned rounds)
{
    std::printf("CPU per frame: Aravis fake GigE camera on loopback, %ux%u Mono8 at %.0f fps asked, packets of %u "
                "bytes, %u Aravis buffers, %.0f s a run, %u rounds\n",
                width, height, rate, kPacketSize, kBuffers, seconds, rounds);
    // The first acquisitions of the fake camera and of this process are slower than any
    // later one: one of each kind goes unmeasured.
    {
        Figures ignored;
        const double warmUp = std::min(seconds, 3.0);
        if (!throughSdk(warmUp, width, height, rate, ignored) ||
            !bareAravis(warmUp, width, height, rate, true, ignored))
            return false;
    }
    std::vector<double> cpuRatios, rateRatios, bareRatios;
    for (unsigned round = 0; round < rounds; ++round) {
        Figures sdk, bare, bareCopy;
        const bool sdkFirst = round % 2 == 0;
        bool ok = true;
        if (sdkFirst)
            ok = throughSdk(seconds, width, height, rate, sdk);
        ok = ok && bareAravis(seconds, width, height, rate, true, bareCopy) &&
             bareAravis(seconds, width, height, rate, false, bare);
        if (ok && !sdkFirst)
            ok = throughSdk(seconds, width, height, rate, sdk);
        if (!ok)
            return false;
        std::printf("round %u (load average %s)%s\n", round + 1, qPrintable(loadAverage()),
                    sdkFirst ? "" : ", our SDK last");
        print("bare Aravis", bare);
        print("bare + copy", bareCopy);
        print("our SDK", sdk);
        const double cpuRatio = bareCopy.cpuMsPerFrame() > 0 ? sdk.cpuMsPerFrame() / bareCopy.cpuMsPerFrame() : 0;
        const double rateRatio = bareCopy.fps() > 0 ? sdk.fps() / bareCopy.fps() : 0;
        std::printf("  our SDK: %.3fx the CPU per frame of bare + copy (%.3fx bare), %.3fx its rate; %llu frames lost "
                    "from its start by our SDK's count\n",
                    cpuRatio, bare.cpuMsPerFrame() > 0 ? sdk.cpuMsPerFrame() / bare.cpuMsPerFrame() : 0, rateRatio,
                    static_cast<unsigned long long>(sdk.lost));
        cpuRatios.push_back(cpuRatio);
        rateRatios.push_back(rateRatio);
        bareRatios.push_back(bare.cpuMsPerFrame() > 0 ? sdk.cpuMsPerFrame() / bare.cpuMsPerFrame() : 0);
    }
    printSpread("CPU per frame, our SDK against bare Aravis with the same copy", cpuRatios, "<= 1.1");
    printSpread("CPU per frame, our SDK against bare Aravis without the copy", bareRatios, "none, for scale");
    printSpread("rate, our SDK against bare Aravis with the same copy", rateRatios, ">= 0.95");
    return true;
}

// The second measurement: the client's defaults beside arv-camera-test-0.8, each case with a
// fake camera of its own. False when a run cannot be made.
bool atDefaults(dorvtest::FakeGigeCamera& fake, double seconds, const QString& logFolder, qint64& logRead)
{
    struct Case {
        const char* name;
        QStringList options;
        unsigned width, height;
        double rate;
        bool lossy;
    };
    const Case cases[] = {{"64x64 at 25 fps", {}, 64, 64, 25, false},
                          {"1024x768 at 200 fps", {}, 1024, 768, 200, false},
                          {"1024x768 at 200 fps, 0.2% of the packets lost", {QStringLiteral("-r"), QStringLiteral("2")},
                           1024, 768, 200, true}};
    const QByteArray rmemMax = readFile(QStringLiteral("/proc/sys/net/core/rmem_max")).trimmed();
    std::printf("\nAt the client's defaults (a queue of 8 frames, resend as the client asks), packets of %u bytes, "
                "%.0f s each\n",
                kPacketSize, seconds);
    for (const Case& c : cases) {
        const QString whyNot = fake.start(QStringLiteral("GV01"), c.options);
        if (!whyNot.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(whyNot));
            return false;
        }
        Field f;
        Reference r;
        Figures bare, ignored;
        // A freshly started fake camera sends its first frames in a burst that no stream's
        // socket buffer holds on a busy machine, whoever receives them: it streams once,
        // unmeasured, before the runs that count.
        if (!bareAravis(std::min(seconds, 2.0), c.width, c.height, c.rate, true, ignored, clientBuffers(c.rate), true) ||
            !atClientDefaults(seconds, c.width, c.height, c.rate, f) ||
            !bareAravis(seconds, c.width, c.height, c.rate, true, bare, clientBuffers(c.rate), true) ||
            !cameraTest(seconds, c.width, c.height, c.rate, r))
            return false;
        fake.stop();
        const double share = f.sent ? double(f.got) / double(f.sent) : 0;
        const size_t frameBytes = size_t(c.width) * c.height;
        std::printf("%s (load average %s)\n  our SDK: %llu of %llu frames sent delivered (%.2f%%), %.1f fps; lost "
                    "count %llu, frames not delivered %llu, first frame number %u\n",
                    c.name, qPrintable(loadAverage()), static_cast<unsigned long long>(f.got),
                    static_cast<unsigned long long>(f.sent), share * 100, f.fps(),
                    static_cast<unsigned long long>(f.lost), static_cast<unsigned long long>(f.sent - f.got),
                    f.first);
        std::printf("  where: %llu datagrams dropped by the kernel for a full socket buffer (net.core.rmem_max %s; "
                    "a quarter second of this stream is %zu bytes); %lld packets missing, %lld resend requests, "
                    "%lld packets resent\n",
                    static_cast<unsigned long long>(f.kernelDrops), rmemMax.constData(),
                    size_t(double(frameBytes) * c.rate / 4), static_cast<long long>(f.lostPackets),
                    static_cast<long long>(f.resendRequests), static_cast<long long>(f.resent));
        const unsigned bareSent = bare.frames + bare.gaps;
        std::printf("  bare Aravis, the same socket buffer and %u buffers, popped and copied on the caller's thread: %u "
                    "of %u frames (%.2f%%), %.1f fps; %llu datagrams dropped by the kernel\n",
                    clientBuffers(c.rate), bare.frames, bareSent, bareSent ? bare.frames * 100.0 / bareSent : 0,
                    bare.fps(), static_cast<unsigned long long>(bare.kernelDrops));
        std::printf("  arv-camera-test-0.8: %llu complete, %llu failed, %.1f complete fps; %llu datagrams dropped by "
                    "the kernel\n",
                    static_cast<unsigned long long>(r.completed), static_cast<unsigned long long>(r.failures), r.fps,
                    static_cast<unsigned long long>(r.kernelDrops));
        if (c.lossy)
            std::printf("  goal: at least arv-camera-test-0.8's complete fps (%s), lost count = frames not delivered "
                        "(%s)\n",
                        f.fps() >= r.fps ? "met" : "missed", f.lost == f.sent - f.got ? "met" : "missed");
        else
            std::printf("  goal: at least 99%% of the frames sent (%s)\n", share >= 0.99 ? "met" : "missed");
        std::printf("%s", sdkLogSince(logFolder, logRead).constData());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything else starts a thread: unshare refuses a threaded process.
    const bool isolated = dorvtest::enterPrivateNetwork();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes, also into a file
    QCoreApplication app(argc, argv);
    const QString refusal = dorvtest::privateNetworkRefusal();
    if (!isolated || !refusal.isEmpty()) {
        std::printf("camsdk_aravis_grab_bench: not run. %s\n", qPrintable(refusal));
        return 0;
    }
    // As a user: no packet socket, no socket buffer past net.core.rmem_max, normal priority.
    if (!dorvtest::dropRawSocketCapability()) {
        std::printf("camsdk_aravis_grab_bench: not run. The raw-socket capability cannot be dropped.\n");
        return 0;
    }
    // --cpu: the first measurement alone; --defaults: the second alone.
    std::vector<std::string> args;
    bool cpuPart = true, defaultsPart = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cpu") == 0)
            defaultsPart = false;
        else if (std::strcmp(argv[i], "--defaults") == 0)
            cpuPart = false;
        else
            args.push_back(argv[i]);
    }
    const double seconds = args.size() > 0 ? std::stod(args[0]) : 10.0;
    const unsigned width = args.size() > 1 ? unsigned(std::stoul(args[1])) : 1024;
    const unsigned height = args.size() > 2 ? unsigned(std::stoul(args[2])) : 768;
    double rate = args.size() > 3 ? std::stod(args[3]) : 200.0;
    const unsigned rounds = args.size() > 4 ? std::max(1ul, std::stoul(args[4])) : 5;
    qputenv("DORV_CAMERA_BACKENDS", "aravis");
    QTemporaryDir logFolder;
    qint64 logRead = 0;
    if (logFolder.isValid())
        WOX_CC_SetSDKLogPath(logFolder.path().toLocal8Bit().constData());

    dorvtest::FakeGigeCamera fake;
    const QString why = fake.start();
    if (!why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    const QByteArray rmemMax = readFile(QStringLiteral("/proc/sys/net/core/rmem_max")).trimmed();
    std::printf("Without the raw-socket capability (UDP socket, net.core.rmem_max %s), load average %s\n",
                rmemMax.constData(), qPrintable(loadAverage()));
    if (cpuPart && !cpuPerFrame(seconds, width, height, rate, rounds))
        return 1;
    std::printf("%s", sdkLogSince(logFolder.path(), logRead).constData());
    fake.stop();
    if (defaultsPart && !atDefaults(fake, seconds, logFolder.path(), logRead))
        return 1;
    return 0;
}
