// Set-up shared by the benchmarks that run on a simulated camera of the SDK stand-in.
// Header-only: a folder without a CMakeLists.txt, added to a benchmark's include path.
#pragma once

#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <vector>

namespace benchsupport {

// Points HOME and the XDG folders into `home`, so settings and pictures stay private to the run.
inline void usePrivateHome(const QString& home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
}

// Makes the SDK see `count` simulated colour GigE cameras and nothing else, whatever the
// user's configuration says; the camera set is written into `folder`. The cameras have no
// link limit, so that the benchmarks measure the suite and not the wire, and share nothing
// with the user's running programs (their runtime folder is in `folder` too). False when
// it cannot be.
inline bool useColourCameras(const QString& folder, int count)
{
    qputenv("DORV_CAMERA_BACKENDS", "sim");
    const QString ini = folder + QStringLiteral("/SimCameras.ini");
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "[Cameras]\nCount=" + QByteArray::number(count) + "\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "[Camera" + n + "]\nModel=GigEColor\nSerial=SIMBENCH00" + n + "\nIp=192.168.10." +
                QByteArray::number(10 + i) + "\nLink=None\n";
    }
    file.write(text);
    file.close();
    const QString runtime = folder + QStringLiteral("/runtime");
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("DORV_SIM_CAMERAS", QFile::encodeName(ini));
    // No real-camera discovery: it would broadcast on the host's adapters.
    qputenv("DORV_CAMERA_BACKENDS", "sim");
    WOXSIM_Reset();
    WOXSIM_StopRecordingCalls();
    return true;
}

inline bool useOneColourCamera(const QString& folder)
{
    return useColourCameras(folder, 1);
}

// Every simulated camera the SDK lists (none: an empty list, with a line on stderr).
inline std::vector<CameraDeviceInfo> allCameras()
{
    std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
    std::vector<CameraDeviceInfo> cameras;
    if (WOX_CC_EnumDevices(WOX_GIGE_DEVICE | WOX_USB_DEVICE, list.data()) == 0) {
        for (unsigned i = 0; i < list[0].nDeviceNum; ++i)
            cameras.push_back(list[0].stDeviceInfo[i]);
    }
    if (cameras.empty())
        std::fprintf(stderr, "no simulated camera\n");
    return cameras;
}

// The first camera on the transport layers of `mask`; false, with a line on stderr, when none.
inline bool firstCamera(unsigned int mask, CameraDeviceInfo& info)
{
    std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
    if (WOX_CC_EnumDevices(mask, list.data()) != 0 || list[0].nDeviceNum < 1) {
        std::fprintf(stderr, "no simulated camera\n");
        return false;
    }
    info = list[0].stDeviceInfo[0];
    return true;
}

}  // namespace benchsupport
