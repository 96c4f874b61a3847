// Four simulated 1920x1080 BayerRG8 cameras recording MP4 at 30 frames per second at once
// for 10 seconds (or argv[1]), with the render threads drawing all four into windows:
// per camera, frames grabbed, dropped and read back by FFmpeg. Then the same with a
// background load of one busy thread per core at normal priority.
#include "SaveBench.h"

#include "QRenderManager.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

namespace {

using namespace savebench;

// Records from four simulated cameras at once, first undisturbed and then beside busy threads, and
// reports what each lost. The cameras are opened, given a window and started once; both runs use
// the same grabbing tasks. The main thread keeps handling GUI events while it waits, and the
// figures of each run are printed after its files have been read back.
constexpr int kCameras = 4;
constexpr float kRate = 30.0f;

void print(const char* title, const std::vector<Figures>& figures)
{
    std::printf("%s\n", title);
    uint32_t dropped = 0;
    bool allKept = true;
    for (size_t i = 0; i < figures.size(); ++i) {
        const Figures& f = figures[i];
        std::printf("  camera %zu: %4u grabbed (%.1f fps), %u lost before the queue, %u dropped, %4d read back by "
                    "FFmpeg\n",
                    i + 1, f.grabbed, f.grabbed / f.seconds, f.lostBeforeQueue(), f.dropped, f.saved);
        dropped += f.dropped;
        // The verdict leaves out frames lost before the queue: 300 delivered, 298 grabbed and 298
        // saved, with none dropped and the queue drained, still counts as kept up. A queue that
        // did not drain turns it to NO even with no drops.
        allKept = allKept && f.keptUp();
    }
    std::printf("  dropped in all: %u (goal 0); every grabbed frame in its file: %s\n", dropped,
                allKept ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which picks its platform plugin then;
    // offscreen needs no display server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    benchsupport::usePrivateHome(home.path());
    QApplication app(argc, argv);
    if (!benchsupport::useColourCameras(home.path(), kCameras))
        return 1;
    const double seconds = argc > 1 ? std::stod(argv[1]) : 10.0;
    const QString folder = home.path() + QStringLiteral("/out");
    QDir().mkpath(folder);
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return 1;
    settings->SetEnableSetFixedPlaybackSpeed(false);
    settings->SetRenderEngine(QRenderManager::kEngineDirect3D);

    const std::vector<CameraDeviceInfo> cameras = benchsupport::allCameras();
    if (int(cameras.size()) < kCameras) {
        std::fprintf(stderr, "%zu simulated cameras, %d wanted\n", cameras.size(), kCameras);
        return 1;
    }
    std::vector<std::unique_ptr<QCameraTask>> tasks;
    std::vector<std::unique_ptr<QWidget>> windows;
    // Plain pointers for runAll(); tasks owns the objects, and moving a unique_ptr into it leaves
    // their addresses unchanged.
    std::vector<QCameraTask*> all;
    for (int i = 0; i < kCameras; ++i) {
        std::unique_ptr<QCameraTask> task = openCamera(i, cameras[size_t(i)], QStringLiteral("cam%1").arg(i + 1));
        if (!task || !setRate(*task, kRate))
            return 1;
        // A cell of a four-camera grid on a 1920x1080 screen.
        auto window = std::make_unique<QWidget>();
        window->resize(960, 540);
        // Asking for the id makes Qt create the native window, which the task needs as its drawing
        // target.
        window->winId();
        window->show();
        task->SetDisplayWindow(window->winId());
        task->SetDisplayMode(QRenderManager::kDisplayMode30);
        if (task->StartGrabbing() != 0) {
            std::fprintf(stderr, "cannot start camera %d\n", i + 1);
            return 1;
        }
        all.push_back(task.get());
        tasks.push_back(std::move(task));
        windows.push_back(std::move(window));
    }
    // Handles pending events for at most 10 ms and returns sooner when none are left, so the loops
    // around it can check their clocks often.
    const auto pump = [&app] { app.processEvents(QEventLoop::AllEvents, 10); };
    // The first second measures the rate the recordings are made at.
    const auto t0 = Clock::now();
    while (secondsSince(t0) < 1.5)
        pump();

    std::printf("%d simulated cameras 1920x1080 BayerRG8 at %.0f fps recording MP4 (%u kbit/s) for %.0f s, "
                "drawn into %d windows, %u CPUs for this process, %u SDK buffers each\n",
                kCameras, double(kRate), SaveRules::VideoBitRate(settings->GetVideoQuality()), seconds, kCameras,
                imgcodec::usableCpus(), kSdkBuffers);
    for (int i = 0; i < kCameras; ++i)
        std::printf("camera %d delivers %.1f fps\n", i + 1, double(tasks[size_t(i)]->GetFrameRate()));
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    print("nothing else running in this process:", runAll(all, Path::Mp4, folder, QStringLiteral("quiet"), seconds, pump));
    // Declared outside the block so that the figures outlive the load, whose destructor stops and
    // joins its threads at the closing brace.
    std::vector<Figures> busy;
    {
        BusyLoad load;
        // The first load figure is a one-minute average, so it hardly shows the threads just
        // started.
        std::printf("with %zu busy threads at normal priority (load average %s):\n", load.Threads(),
                    qPrintable(loadAverage()));
        // The tag goes into the file names, so this run writes busy-cam0.mp4 beside quiet-cam0.mp4
        // instead of over it.
        busy = runAll(all, Path::Mp4, folder, QStringLiteral("busy"), seconds, pump);
    }
    print("  figures under that load:", busy);
    std::printf("load average after: %s\n", qPrintable(loadAverage()));

    for (auto& task : tasks) {
        task->StopGrabbing();
        task->DisConnectCamera();
    }
    // The tasks go before the windows whose ids they were given to draw into.
    tasks.clear();
    windows.clear();
    QLocalCfg::ReleaseInstance();
    return 0;
}
