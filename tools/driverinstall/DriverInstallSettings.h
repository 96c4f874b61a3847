// Where the driver installation tool looks: the driver packages' folder, the GigE Vision
// filter driver's device and the file the USB3 Vision package installs. Read from
// "DriverInstall.ini" in the program-data folder (group "Driver"), each with a default.
#pragma once

#include <QString>

struct DriverInstallSettings
{
    QString driverFolder;   // holds "/Drivers/GigE/..." and "/Drivers/Usb3.0/..."
    QString gigeDevice;     // the filter driver's device
    QString usbInstalled;   // present once the USB3 Vision package is installed

    static DriverInstallSettings load();
    static QString fileName();
};
