// Set-up shared by the benchmarks that run the client's central window on simulated cameras
// under a private Xvfb, and the thread-CPU measures they print.
// Header-only: a folder without a CMakeLists.txt, added to a benchmark's include path; the
// benchmark also builds tests/support/XvfbServer.cpp and links dorv_shell.
#pragma once

#include "ClientSeams.h"
#include "COMMONINTERFACE.h"
#include "JUXCustomTestResponder.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QDevFinder.h"
#include "QDevListWidget.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QPreviewWidget.h"
#include "QRenderWidget.h"
#include "QZelCentralWindow.h"
#include "SimBench.h"
#include "WOXSim.h"
#include "XvfbServer.h"
#include "ZELInterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace benchsupport {

inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the GUI thread's events until `done` holds; false after `ms` without.
template <typename Pred>
bool spinUntil(Pred done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One memcpy of `bytes` bytes, hot in the cache: ms of thread CPU.
inline double memcpyMs(size_t bytes)
{
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(from.size());
    const int rounds = 200;
    const double start = threadCpuMs();
    for (int i = 0; i < rounds; ++i) {
        from[size_t(i)] = static_cast<unsigned char>(i);
        std::memcpy(to.data(), from.data(), from.size());
    }
    volatile unsigned char sink = to[size_t(rounds / 2)];
    (void)sink;
    return (threadCpuMs() - start) / rounds;
}

inline QCameraTask* taskOf(int id)
{
    QCameraBasicTask* entry = QCameraTaskList::GetInstance()->GetCamera(id);
    return entry ? entry->GetCameraTask() : nullptr;
}

// The video window of the camera's cell in the grid.
inline QWidget* videoWindowOf(int id)
{
    auto* cell = dynamic_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(id));
    return cell ? cell->PreviewWidget()->GetVideoWindow() : nullptr;
}

// The simulated cameras of `ini` (a SimCameras.ini text) in `home`, and a private Xvfb the
// client draws on. False, with a line on stderr, when either cannot be.
inline bool useCamerasOnXvfb(const QString& home, const QByteArray& ini, dorvtest::XvfbServer& server,
                             const char* program)
{
    usePrivateHome(home);
    const QString path = home + QStringLiteral("/SimCameras.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
        return false;
    file.close();
    qputenv("DORV_SIM_CAMERAS", QFile::encodeName(path));
    qputenv("DORV_CAMERA_BACKENDS", "sim");  // no real-camera discovery
    if (!server.start(1920, 1080)) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(server.error()));
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server.display());
    return true;
}

// The client's services for the lifetime of the object (inside the QApplication's).
class ClientServices
{
public:
    ClientServices()
    {
        WOXSIM_Reset();
        WOXSIM_StopRecordingCalls();
        ZELInterface::setLanguage(QStringLiteral("En"));
        QLocalCfg::GetInstance();
        QFunction::GetInstance();
        InstallClientSeams();
    }
    ~ClientServices()
    {
        RemoveClientSeams();
        QCameraTaskList::DestroyInstance();
        COMMONINTERFACE::deleteAllRenderWidgets();
        QFunction::ReleaseInstance();
        QLocalCfg::ReleaseInstance();
    }
    ClientServices(const ClientServices&) = delete;
    ClientServices& operator=(const ClientServices&) = delete;

private:
    JUXCustomTestResponder m_boxes;  // the checks after a GigE open answer themselves
};

// Shows the central window and waits for its device list; `ids` gets the cameras' ids in
// order. False, with a line on stderr, unless it lists `cameras` cameras.
inline bool showCentralWindow(QZelCentralWindow& central, int cameras, QList<int>* ids)
{
    central.resize(1800, 1000);
    if (!central.Init())
        return false;
    central.show();
    QDevListWidget* tree = central.findChild<QDevListWidget*>();
    if (!tree ||
        !spinUntil([&] { return tree->IsFirstEnumFinished() && !tree->GetDevFinder()->isRefreshing(); }, 60000)) {
        std::fprintf(stderr, "no device list\n");
        return false;
    }
    ids->clear();
    for (const StructDeviceInfo& r : tree->GetDeviceInfoList())
        ids->append(r.deviceId);
    std::sort(ids->begin(), ids->end());
    if (ids->size() != cameras) {
        std::fprintf(stderr, "%d cameras instead of %d\n", int(ids->size()), cameras);
        return false;
    }
    return true;
}

}  // namespace benchsupport
