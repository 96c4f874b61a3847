// Throughput of one saving path of a camera task (AVI recording, MP4 recording or
// continuous JPEG capture) on a simulated 1920x1080 colour camera:
//  1. ten seconds at 30 frames per second: frames grabbed, frames dropped by the frame
//     queue, frames in the file as FFmpeg's reader sees them (or pictures written);
//  2. the highest camera rate (of a rising series, three seconds each) at which the
//     queue still drops nothing, against the 30 fps goal and against the rate the camera
//     delivers with nothing saving, both measured in this run.
// Usage: bench_save_<path> [seconds of the first run]
#include "QCameraTask.h"
#include "QLocalCfg.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef SAVE_BENCH_PATH
#define SAVE_BENCH_PATH "avi"
#endif

namespace {

const std::string kPath = SAVE_BENCH_PATH;

int packetsIn(const QString& file)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(file).constData(), nullptr, nullptr) < 0)
        return -1;
    int packets = 0;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        ++packets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return packets;
}

struct Run {
    double seconds = 0;
    uint32_t grabbed = 0;   // frames the grab thread received while saving was on
    uint32_t dropped = 0;   // frames the frame queue overwrote
    int saved = 0;          // frames in the file, or pictures written
};

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool setRate(QCameraTask& task, float rate)
{
    return task.SetBoolNodeValue(QStringLiteral("AcquisitionFrameRateEnable"), true) &&
           task.SetFloatNodeValue(QStringLiteral("AcquisitionFrameRate"), rate);
}

// Frames per second the camera delivers through the grab thread with nothing saving.
double deliveredRate(QCameraTask& task, double seconds)
{
    const uint32_t first = task.GetFrameCount();
    const auto t0 = std::chrono::steady_clock::now();
    sleepSeconds(seconds);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return (task.GetFrameCount() - first) / elapsed;
}

Run runOnce(QCameraTask& task, const QString& folder, double seconds, int index)
{
    Run run;
    const bool capture = kPath == "jpeg";
    const QString video = QStringLiteral("%1/run%2.%3").arg(folder).arg(index).arg(QString::fromStdString(kPath));
    if (capture) {
        if (task.SetSaveImageEnable(true) != 0)
            return run;
    } else if (task.StartRecord(video, kPath == "avi" ? 0 : 1) != 0) {
        std::fprintf(stderr, "StartRecord failed\n");
        return run;
    }
    const uint32_t first = task.GetFrameCount();
    const auto t0 = std::chrono::steady_clock::now();
    sleepSeconds(seconds);
    // What is still queued is written before the stop reads the figures; frames that
    // arrive meanwhile are saved too, so they count as grabbed.
    uint32_t fill = 100;
    uint32_t taken = 0;
    for (int i = 0; i < 200 && fill > 0; ++i) {
        task.GetSaveBufferStatus(fill, taken, run.dropped);
        sleepSeconds(0.005);
    }
    task.GetSaveBufferStatus(fill, taken, run.dropped);
    run.grabbed = task.GetFrameCount() - first;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (capture) {
        run.saved = task.SetSaveImageEnable(false);
        QDir(folder + QStringLiteral("/bench")).removeRecursively();
    } else {
        task.StopRecord();
        run.saved = packetsIn(video);
        QFile::remove(video);
    }
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Settings and pictures stay in a private folder.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    QCoreApplication app(argc, argv);

    const QString ini = home.path() + QStringLiteral("/SimCameras.ini");
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("[Cameras]\nCount=1\n[Camera1]\nModel=GigEColor\n");
    file.close();
    qputenv("DORV_SIM_CAMERAS", QFile::encodeName(ini));
    WOXSIM_Reset();

    const double firstSeconds = argc > 1 ? std::stod(argv[1]) : 10.0;
    const QString folder = home.path() + QStringLiteral("/out");
    QDir().mkpath(folder);
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return 1;
    settings->SetOutputFolder(folder);
    settings->SetImgFormat(1);
    settings->SetImgSaveMode(0);
    settings->SetImgSaveSpanFrames(1);
    settings->SetImgSaveFixedFrames(false);
    settings->SetImgSaveFileNameIndex(1);
    settings->SetImgSavePreFileName(QStringLiteral("b"));
    settings->SetEnableSetFixedPlaybackSpeed(false);

    std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
    if (WOX_CC_EnumDevices(WOX_GIGE_DEVICE, list.data()) != 0 || list[0].nDeviceNum != 1) {
        std::fprintf(stderr, "no simulated camera\n");
        return 1;
    }
    auto task = std::make_unique<QCameraTask>(0, list[0].stDeviceInfo[0]);
    task->SetCameraName(QStringLiteral("bench"));
    if (task->ConnectCamera(3) != 0) {
        std::fprintf(stderr, "connect failed\n");
        return 1;
    }
    task->SetIntegerNodeValue(QStringLiteral("OffsetX"), 0);
    task->SetIntegerNodeValue(QStringLiteral("OffsetY"), 0);
    task->SetIntegerNodeValue(QStringLiteral("Width"), 1920);
    task->SetIntegerNodeValue(QStringLiteral("Height"), 1080);
    task->SetFloatNodeValue(QStringLiteral("ExposureTime"), 20.0f);

    std::printf("path %s, simulated camera 1920x1080 BayerRG8\n", kPath.c_str());

    // Reference: what the camera delivers at 30 fps and unthrottled, nothing saving.
    if (!setRate(*task, 30.0f) || task->StartGrabbing() != 0) {
        std::fprintf(stderr, "start failed\n");
        return 1;
    }
    sleepSeconds(1.2);
    const double delivered30 = deliveredRate(*task, 2.0);
    std::printf("reference: camera delivers %.1f fps at a 30 fps setting with nothing saving\n", delivered30);

    const Run goal = runOnce(*task, folder, firstSeconds, 0);
    std::printf("%.0f s at 30 fps: %u frames grabbed, %u dropped by the frame queue, %d %s "
                "(goal: none dropped, about %.0f frames)\n",
                firstSeconds, goal.grabbed, goal.dropped, goal.saved,
                kPath == "jpeg" ? "pictures written" : "frames read back by FFmpeg", firstSeconds * 30.0);
    task->StopGrabbing();

    // Rising rates, three seconds each, until the queue drops a frame; the 30 fps run
    // above is the first step of the series.
    const auto keptUp = [](const Run& run) { return run.dropped == 0 && run.saved >= int(run.grabbed) - 1; };
    const float rates[] = {40, 50, 60, 75, 90, 120, 180, 240, 360, 480, 720, 1000};
    float highest = keptUp(goal) ? 30.0f : 0.0f;
    double highestDelivered = keptUp(goal) ? delivered30 : 0.0;
    int index = 1;
    for (const float rate : rates) {
        if (!setRate(*task, rate) || task->StartGrabbing() != 0)
            break;
        sleepSeconds(1.2);
        const double delivered = deliveredRate(*task, 1.0);
        const Run run = runOnce(*task, folder, 3.0, index++);
        task->StopGrabbing();
        const double savedRate = run.saved / run.seconds;
        std::printf("  setting %5.0f fps: camera %6.1f fps, %u grabbed, %u dropped, %d saved (%.1f per second)\n",
                    rate, delivered, run.grabbed, run.dropped, run.saved, savedRate);
        if (!keptUp(run))
            break;
        highest = rate;
        highestDelivered = delivered;
    }
    std::printf("highest rate with nothing dropped: setting %.0f fps, camera %.1f fps = %.2f x the 30 fps goal, "
                "%.2f x the reference rate\n",
                highest, highestDelivered, highestDelivered / 30.0,
                delivered30 > 0 ? highestDelivered / delivered30 : 0.0);

    task->DisConnectCamera();
    task.reset();
    QLocalCfg::ReleaseInstance();
    return 0;
}
