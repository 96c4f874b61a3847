/*
 * Builds the path of the ini file and reads three values from it; a missing key, or a missing
 * file, yields the built-in default for that value.
 */
#include "DriverInstallSettings.h"

#include "ZELInterface.h"

#include <QSettings>

QString DriverInstallSettings::fileName()
{
    return ZELInterface::programDataPath() + QStringLiteral("/DriverInstall.ini");
}

DriverInstallSettings DriverInstallSettings::load()
{
    QSettings ini(fileName(), QSettings::IniFormat);
    // The keys below resolve inside this group, so it is opened before the first read.
    ini.beginGroup(QStringLiteral("Driver"));
    DriverInstallSettings s;
    s.driverFolder = ini.value(QStringLiteral("DriverFolder"), QStringLiteral("/opt/DORV")).toString();
    s.gigeDevice = ini.value(QStringLiteral("GigEDevicePath"), QStringLiteral("/dev/JuxGEVFilter")).toString();
    s.usbInstalled =
        ini.value(QStringLiteral("UsbRulesPath"), QStringLiteral("/etc/udev/rules.d/90-dorv-u3v.rules")).toString();
    return s;
}
