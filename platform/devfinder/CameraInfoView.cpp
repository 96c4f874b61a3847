/*
 * Decodes numbers and fixed-width texts out of a raw device block. The text accessors pass an
 * offset and width from CameraInfoField through text() to readFixedText(), and the numeric ones go
 * through u32(). None of them checks the transport layer, so the caller must pick the GigE or the
 * USB3 accessors to suit the record.
 */
#include "CameraInfoView.h"

#include "ZELInterface.h"

#include <cstring>

// A free function, so addSdkAdapters() can decode adapter names the same way without a camera
// block.
QString readFixedText(const void* field, int width, const char* codec)
{
    return ZELInterface::char2QString(static_cast<const char*>(field), width, codec);
}

quint32 CameraInfoView::u32(int offset) const
{
    quint32 value = 0;
    // Copying avoids alignment and aliasing trouble with the byte pointer; the offset must leave
    // four bytes inside the block.
    std::memcpy(&value, m_bytes + offset, sizeof value);  // the block is little-endian, as the host
    return value;
}

QString CameraInfoView::text(int offset, int width, const char* codec) const
{
    return readFixedText(m_bytes + offset, width, codec);
}

QString CameraInfoView::macText() const
{
    const quint32 high = macHigh();
    const quint32 low = macLow();
    // High 0x1122 and low 0x33445566 give "11:22:33:44:55:66". deviceKey() builds on this text, so
    // changing the format changes the camera keys.
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", (high >> 8) & 0xFF, high & 0xFF, (low >> 24) & 0xFF,
                             (low >> 16) & 0xFF, (low >> 8) & 0xFF, low & 0xFF);
}

using namespace CameraInfoField;

QString CameraInfoView::gigeManufacturer(const char* codec) const { return text(GigeManufacturer, GigeManufacturerWidth, codec); }
QString CameraInfoView::gigeModelName(const char* codec) const { return text(GigeModelName, GigeModelNameWidth, codec); }
QString CameraInfoView::gigeDeviceVersion(const char* codec) const { return text(GigeDeviceVersion, GigeDeviceVersionWidth, codec); }
QString CameraInfoView::gigeSerialNumber(const char* codec) const { return text(GigeSerialNumber, GigeSerialNumberWidth, codec); }
QString CameraInfoView::gigeUserName(const char* codec) const { return text(GigeUserName, GigeUserNameWidth, codec); }

// On a GigE record these would decode unrelated bytes: the GUID starts at 44, where the GigE part
// keeps its subnet mask.
QString CameraInfoView::usbGuid(const char* codec) const { return text(UsbGuid, UsbGuidWidth, codec); }
QString CameraInfoView::usbModelName(const char* codec) const { return text(UsbModelName, UsbModelNameWidth, codec); }
QString CameraInfoView::usbDeviceVersion(const char* codec) const { return text(UsbDeviceVersion, UsbDeviceVersionWidth, codec); }
QString CameraInfoView::usbManufacturer(const char* codec) const { return text(UsbManufacturer, UsbManufacturerWidth, codec); }
QString CameraInfoView::usbSerialNumber(const char* codec) const { return text(UsbSerialNumber, UsbSerialNumberWidth, codec); }
QString CameraInfoView::usbUserName(const char* codec) const { return text(UsbUserName, UsbUserNameWidth, codec); }
