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

// Makes the SDK see one simulated colour GigE camera and nothing else, whatever the user's
// configuration says; the camera set is written into `folder`. The camera has no link limit,
// so that the benchmarks measure the suite and not the wire, and shares nothing with the
// user's running programs (its runtime folder is in `folder` too). False when it cannot be.
inline bool useOneColourCamera(const QString& folder)
{
    const QString ini = folder + QStringLiteral("/SimCameras.ini");
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("[Cameras]\nCount=1\n[Camera1]\nModel=GigEColor\nLink=None\n");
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
    return true;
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
