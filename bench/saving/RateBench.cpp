// The highest camera rate one saving path keeps up with, nothing dropped: one simulated
// 1920x1080 BayerRG8 camera, recording AVI (Motion JPEG) or MP4 (H.264), or capturing
// every frame as a JPEG picture, at rising rates (three seconds each) until a frame is lost,
// in the frame queue or before it.
// Beside it, in the same run, the ffmpeg program encoding the same raw frames (recorded
// from the same camera) with the same codec, preset and bit rate.
// Usage: bench_save_<path> [seconds per rate]
#include "SaveBench.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#ifndef SAVE_BENCH_PATH
#define SAVE_BENCH_PATH "avi"
#endif

namespace {

using namespace savebench;

const QString kPathName = QStringLiteral(SAVE_BENCH_PATH);

Path benchPath()
{
    if (kPathName == QLatin1String("avi"))
        return Path::Avi;
    if (kPathName == QLatin1String("mp4"))
        return Path::Mp4;
    return Path::Jpeg;
}

// The frames the ffmpeg program encodes: this many, recorded raw from the camera.
constexpr int kReferenceFrames = 240;
constexpr float kReferenceRate = 60.0f;
// Rates tried: from 20 frames per second up by 15 % a step.
constexpr float kFirstRate = 20.0f;
constexpr float kRateStep = 1.15f;
constexpr float kHighestRate = 2000.0f;
constexpr double kAviGoalFps = 120.0;
constexpr double kFfmpegGoalRatio = 0.9;

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    benchsupport::usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    if (!benchsupport::useOneColourCamera(home.path()))
        return 1;
    const double stepSeconds = argc > 1 ? std::stod(argv[1]) : 3.0;
    const Path path = benchPath();
    const bool video = path != Path::Jpeg;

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
    const uint32_t bitRate = SaveRules::VideoBitRate(settings->GetVideoQuality());

    const std::vector<CameraDeviceInfo> cameras = benchsupport::allCameras();
    if (cameras.empty())
        return 1;
    std::unique_ptr<QCameraTask> task = openCamera(0, cameras[0], QStringLiteral("bench"));
    if (!task)
        return 1;
    std::printf("%s, one simulated camera 1920x1080 BayerRG8, %u SDK buffers, %u CPUs for this process; load average %s\n",
                path == Path::Avi   ? "AVI (Motion JPEG)"
                : path == Path::Mp4 ? "MP4 (H.264)"
                                    : "continuous JPEG pictures",
                kSdkBuffers, imgcodec::usableCpus(), qPrintable(loadAverage()));
    const auto pump = [] { sleepSeconds(0.01); };

    // Reference: the same camera's frames, raw, encoded by the ffmpeg program.
    double reference = 0;
    if (video) {
        if (!setRate(*task, kReferenceRate) || task->StartGrabbing() != 0)
            return 1;
        sleepSeconds(1.2);
        QStringList files;
        runAll({task.get()}, Path::Raw, folder, QStringLiteral("reference"), kReferenceFrames / kReferenceRate + 0.5,
               pump, &files);
        task->StopGrabbing();
        const QString out = QStringLiteral("%1/ffmpeg.%2").arg(folder, QLatin1String(extension(path)));
        // A busy machine may have let the camera lose a few of them.
        const int recorded = int(QFileInfo(files[0]).size() / (qint64(kWidth) * kHeight));
        reference = ffmpegRate(files[0], std::min(recorded, kReferenceFrames), path == Path::Avi, kReferenceRate,
                               bitRate, out);
        QFile::remove(files[0]);
        QFile::remove(out);
        std::printf("reference: the ffmpeg program encodes the camera's frames at %.1f fps (%s, %u kbit/s)\n",
                    reference, path == Path::Avi ? "mjpeg, yuvj420p" : "libx264 superfast, yuv420p", bitRate);
    }

    // Rising rates until a frame is lost.
    float highest = 0;
    double highestDelivered = 0;
    int index = 0;
    for (float rate = kFirstRate; rate <= kHighestRate; rate = std::round(rate * kRateStep)) {
        if (!setRate(*task, rate) || task->StartGrabbing() != 0)
            break;
        sleepSeconds(1.2);
        const double delivered = deliveredRate(*task, 1.0);
        const Figures f =
            runAll({task.get()}, path, folder, QStringLiteral("rate%1").arg(index++), stepSeconds, pump)[0];
        task->StopGrabbing();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const char* missed = f.missed();
        std::printf("  setting %6.0f fps: camera %7.1f fps, %5u grabbed, %u lost before the queue, %u dropped, "
                    "%5d %s%s%s\n",
                    rate, delivered, f.grabbed, f.lostBeforeQueue(), f.dropped, f.saved,
                    video ? "read back by FFmpeg" : "pictures written", missed ? ": " : "", missed ? missed : "");
        // A frame the camera sent and the engine never got is lost as much as one dropped.
        if (missed)
            break;
        highest = rate;
        highestDelivered = delivered;
    }
    std::printf("highest rate with nothing dropped: setting %.0f fps, camera %.1f fps\n", highest, highestDelivered);
    if (video)
        std::printf("  = %.2f x the ffmpeg program's %.1f fps (goal >= %.1f)\n",
                    reference > 0 ? highestDelivered / reference : 0.0, reference, kFfmpegGoalRatio);
    if (path == Path::Avi)
        std::printf("  AVI at 1080p: %.1f fps (goal >= %.0f)\n", highestDelivered, kAviGoalFps);
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));

    task->DisConnectCamera();
    task.reset();
    QLocalCfg::ReleaseInstance();
    return 0;
}
