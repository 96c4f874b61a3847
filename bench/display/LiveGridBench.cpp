// Live video in the four-cell grid: the client's central window on a private Xvfb with four
// simulated 1920x1080 colour cameras at 60 frames per second, display mode 60 fps, for 10 s
// with each rendering engine. Measured:
//   - pictures put on screen per cell and second (goal: at least 59 of the 60 frames);
//   - GUI-thread CPU per picture put on screen (goal: under 2 ms);
//   - CPU of the display (render) threads per picture, beside one memcpy of a picture of the
//     cell's size measured in the same run.
// The cameras have no link limit (Link=None); their rate is set through their features.
#include "ActionId.h"
#include "ClientBench.h"
#include "DisplayWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace benchsupport;

// Measures a running grid by differences: runEngine opens and starts the cameras, lets them
// settle, notes picture counters and thread CPU times, runs the event loop for the measured time
// and subtracts. main prepares the camera set and the X server, builds the client's window, then
// calls runEngine once per engine on the same window and camera ids. The GUI thread has to stay in
// an event loop while time passes, which is what spin is for. A missed goal is printed but leaves
// the exit status alone; a camera that cannot be set up makes it 1.
constexpr int kCameras = 4;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kRate = 60.0;
constexpr int kWarmUpMs = 3000;
constexpr int kRunMs = 10000;
constexpr double kGuiBudgetMs = 2.0;

// CPU time of every thread of this process with the name, in ms.
double namedThreadsCpuMs(const char* name)
{
    // Sums the threads alive at this moment, so the difference of two calls is CPU time spent only
    // while the same threads live through both.
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        // The kernel ends comm with a newline, so the name matches only once trimmed.
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        // The first field is the time on the CPU: "1500000 200 12" adds 1.5 ms.
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e6;  // ns on CPU
    }
    return total;
}

// Waits in an event loop instead of sleeping, so timers, queued calls and painting go on; the loop
// blocks when idle and adds no polling to the GUI thread's CPU time.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool configureCamera(QCameraTask* task)
{
    WOX_CC_FLOATVALUE exposure{};
    // The chain stops at the first refused setting. Offsets go to 0 first because an offset takes
    // away from the width and height a camera allows, and the exposure drops to its minimum to fit
    // the 16.7 ms a frame has at 60 fps.
    return task->SetIntegerNodeValue(QStringLiteral("OffsetX"), 0) && task->SetIntegerNodeValue(QStringLiteral("OffsetY"), 0) &&
           task->SetIntegerNodeValue(QStringLiteral("Width"), kWidth) &&
           task->SetIntegerNodeValue(QStringLiteral("Height"), kHeight) &&
           task->GetFloatNodeValue(QStringLiteral("ExposureTime"), &exposure) &&
           task->SetFloatNodeValue(QStringLiteral("ExposureTime"), exposure.fMin) &&
           task->SetBoolNodeValue(QStringLiteral("AcquisitionFrameRateEnable"), true) &&
           task->SetFloatNodeValue(QStringLiteral("AcquisitionFrameRate"), float(kRate));
}

bool runEngine(QZelCentralWindow& central, const QList<int>& ids, int engine, const char* name)
{
    QLocalCfg::GetInstance()->SetRenderEngine(engine);
    for (int id : ids) {
        if (!central.OnOpenCamera(id, false) || !taskOf(id) || !configureCamera(taskOf(id))) {
            std::fprintf(stderr, "camera %d cannot be set up\n", id);
            return false;
        }
        central.OnStartGrabbing(id, true);
        // Whether acquisition runs is asked of the task itself after the window's start call.
        if (!taskOf(id)->IsGrabbing()) {
            std::fprintf(stderr, "camera %d does not acquire\n", id);
            return false;
        }
    }
    spin(kWarmUpMs);

    std::vector<std::uint64_t> before;
    // The counters run on from earlier, so each cell needs its own starting value.
    for (int id : ids)
        before.push_back(dorvdisplay::presentedPictures(videoWindowOf(id)));
    const double guiStart = threadCpuMs();
    const double renderStart = namedThreadsCpuMs("dorv-render");
    const double portStart = namedThreadsCpuMs("dorv-port");
    QElapsedTimer wall;
    wall.start();
    spin(kRunMs);
    // The time really elapsed, as the timer may fire late: 590 pictures in 10.05 s are 58.7 a
    // second, not 59.
    const double seconds = wall.elapsed() / 1000.0;
    const double guiMs = threadCpuMs() - guiStart;
    const double renderMs = namedThreadsCpuMs("dorv-render") - renderStart + namedThreadsCpuMs("dorv-port") - portStart;

    std::uint64_t total = 0;
    // Above any real rate, so the first cell replaces it.
    double slowest = 1e9;
    std::printf("%s engine:\n", name);
    for (int i = 0; i < ids.size(); ++i) {
        QWidget* video = videoWindowOf(ids[i]);
        const std::uint64_t shown = dorvdisplay::presentedPictures(video) - before[size_t(i)];
        total += shown;
        const double perSecond = shown / seconds;
        slowest = std::min(slowest, perSecond);
        std::printf("  cell %d (%dx%d): %.1f pictures on screen per second, camera %.1f fps\n", i + 1,
                    video->width(), video->height(), perSecond, double(taskOf(ids[i])->GetFrameRate()));
    }
    // The first cell's size stands for all four in the reference copy, at 4 bytes a pixel.
    const QSize cellSize = videoWindowOf(ids[0])->size();
    const double reference = memcpyMs(size_t(cellSize.width()) * cellSize.height() * 4);
    // Four cameras at 60 fps for 10 s give 2400 pictures, so 3600 ms of GUI time is 1.5 ms each.
    // With no picture shown the whole time is reported instead of dividing by zero.
    const double guiPerPicture = total ? guiMs / total : guiMs;
    const double renderPerPicture = total ? renderMs / total : renderMs;
    std::printf("  GUI thread: %.3f ms per picture (goal under %.1f ms): %s\n", guiPerPicture, kGuiBudgetMs,
                guiPerPicture < kGuiBudgetMs ? "met" : "MISSED");
    std::printf("  display threads: %.3f ms CPU per picture; one memcpy of a %dx%d picture: %.3f ms (%.1fx)\n",
                renderPerPicture, cellSize.width(), cellSize.height(), reference,
                reference > 0 ? renderPerPicture / reference : 0.0);
    // Judged by the slowest cell, because cells at 60, 60, 60 and 56 would still average 59.
    std::printf("  slowest cell: %.1f of %.0f frames a second (goal at least 59): %s\n", slowest, kRate,
                slowest >= 59.0 ? "met" : "MISSED");

    for (int id : ids)
        central.OnCloseCamera(id);
    // Gives work queued by the closing half a second of event loop before the next engine starts.
    spin(500);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    QByteArray ini = "[Cameras]\nCount=" + QByteArray::number(kCameras) + "\n";
    for (int i = 1; i <= kCameras; ++i)
        ini += "[Camera" + QByteArray::number(i) + "]\nModel=GigEColor\nLink=None\n";
    dorvtest::XvfbServer server;
    if (!useCamerasOnXvfb(home.path(), ini, server, "live_grid_bench"))
        return 1;
    int result = 0;
    {
        // This scope destroys the window, the services and then the application, in that order,
        // before the X server they talk to is stopped.
        QApplication app(argc, argv);
        ClientServices services;
        QZelCentralWindow central;
        QList<int> ids;
        if (!showCentralWindow(central, kCameras, &ids))
            return 1;
        central.OnToolBarBtnClicked(ActionId::Division4);
        central.OnToolBarBtnClicked(ActionId::DisplayMode60);
        std::printf("live_grid_bench: %d simulated %dx%d colour cameras at %.0f fps, four-cell grid, "
                    "display mode 60 fps, %d s per engine\n",
                    kCameras, kWidth, kHeight, kRate, kRunMs / 1000);
        // Engine 1 is GDI and 0 is D3D; a failed first run skips the second.
        const bool ok = runEngine(central, ids, 1, "GDI") && runEngine(central, ids, 0, "D3D");
        result = ok ? 0 : 1;
    }
    server.stop();
    return result;
}
