// A camera's user-defined name as the camera keeps it: bytes of the camera's code page in a
// 16-byte field (the device information's, and the DeviceUserID register's). The suite's
// programs fill at most 15 of them, so that a zero byte always ends the name, and cut a name
// only between characters. The simulated cameras take the names of their settings file the
// same way.
#pragma once

#include "CameraCodePage.h"

namespace camerauserid {

constexpr int kFieldBytes = 16;
constexpr int kTextBytes = kFieldBytes - 1;

inline QString fit(const QString& text)
{
    return cameracodepage::fit(text, kTextBytes);
}

inline QByteArray encodeFitted(const QString& text)
{
    return cameracodepage::encodeFitted(text, kTextBytes);
}

}  // namespace camerauserid
