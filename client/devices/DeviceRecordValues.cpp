/*
 * Turns a device state into the name and resource path of its tree icon. The range-checked state
 * indexes a name table, and the path lookup builds on the name lookup, so both reject the same
 * values.
 */
#include "DeviceRecordValues.h"

namespace {

// Order matters: state 1 takes entry 0, "CameraFree", and state 14 takes the last entry,
// "USB2NoReachable".
const char* const kIconNames[] = {
    "CameraFree",     "CameraInUse",    "CameraNoReachable", "CameraUsed",      "MulticastDisConnect",
    "MulticastConnected", "USBDisConnect", "USBInUse",        "USBConnected",    "USBNoReachable",
    "USB2DisConnect", "USB2InUse",      "USB2Connected",     "USB2NoReachable",
};
static_assert(sizeof kIconNames / sizeof kIconNames[0] == kDeviceStateLast, "one icon per device state");

}  // namespace

QString deviceStateIconName(quint32 state)
{
    if (state < kDeviceStateFirst || state > kDeviceStateLast)
        return QString();
    return QString::fromLatin1(kIconNames[state - kDeviceStateFirst]);
}

QString deviceStateIconPath(quint32 state)
{
    const QString name = deviceStateIconName(state);
    return name.isEmpty() ? QString() : QStringLiteral(":/ZEL/tree/") + name + QStringLiteral(".png");
}
