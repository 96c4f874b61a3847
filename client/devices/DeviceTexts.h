// The texts the device tree shows for its records: camera node names and the tooltips
// of cameras and adapters (which "Copy Information" also puts on the clipboard).
#pragma once

#include "StructDeviceInfo.h"

#include <QString>

namespace DeviceTexts {

// "%1 (%2)" from user-defined name and serial number, or "%1 %2 (%3)" from manufacturer,
// model and serial when the user-defined name is empty. A newly found GigE camera has
// all four fields decoded from GBK; an updated one and every USB3 camera only the
// user-defined name (the rest as UTF-8).
QString gigeNodeText(const StructDeviceInfo& record, bool newNode);
QString usbNodeText(const StructDeviceInfo& record);

// Tooltips; lines end with "\r\n", the last one without.
QString gigeToolTip(const StructDeviceInfo& record, const QString& name);
QString usbToolTip(const StructDeviceInfo& record, const QString& name);
QString adapterToolTip(const StructNetWork& adapter);

}  // namespace DeviceTexts

// Registers the icon bundle of the device tree (safe to call repeatedly).
void initDeviceIcons();
