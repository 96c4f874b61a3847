// Read view of the camera SDK's 572-byte device block (CameraDeviceInfo) at the byte
// offsets the finder's records promise. The GigE part and the USB3 part overlay each
// other from offset 32; which one is valid follows the transport layer.
#pragma once

#include "CameraCodePage.h"
#include "DevFinderExport.h"
#include "StructDeviceInfo.h"

#include <QString>

#include <cstddef>

// Offsets and widths within CameraDeviceInfo.
namespace CameraInfoField {
constexpr int MacHigh = 4;             // u32, low 16 bits: the first two MAC bytes
constexpr int MacLow = 8;              // u32, the last four MAC bytes, most significant first
constexpr int TransportType = 12;      // u32, 1 GigE, 4 USB3
// GigE part
constexpr int GigeIpConfig = 36;       // u32 bit set: bit 0 static, bit 1 DHCP
constexpr int GigeIp = 40;             // u32, first octet in the high byte
constexpr int GigeMask = 44;
constexpr int GigeGateway = 48;
constexpr int GigeManufacturer = 52;   constexpr int GigeManufacturerWidth = 32;
constexpr int GigeModelName = 84;      constexpr int GigeModelNameWidth = 32;
constexpr int GigeDeviceVersion = 116; constexpr int GigeDeviceVersionWidth = 32;
constexpr int GigeSerialNumber = 196;  constexpr int GigeSerialNumberWidth = 16;
constexpr int GigeUserName = 212;      constexpr int GigeUserNameWidth = 16;
constexpr int GigeHostIp = 228;        // u32, the host adapter address the camera answers through
// USB3 part
constexpr int UsbGuid = 44;            constexpr int UsbGuidWidth = 64;
constexpr int UsbModelName = 172;      constexpr int UsbModelNameWidth = 64;
constexpr int UsbDeviceVersion = 300;  constexpr int UsbDeviceVersionWidth = 64;
constexpr int UsbManufacturer = 364;   constexpr int UsbManufacturerWidth = 64;
constexpr int UsbSerialNumber = 428;   constexpr int UsbSerialNumberWidth = 64;
constexpr int UsbUserName = 492;       constexpr int UsbUserNameWidth = 64;
}  // namespace CameraInfoField

// The SDK's own declaration of the block must agree with the offsets above.
#define DEVFINDER_AT(member, offset) \
    static_assert(offsetof(CameraDeviceInfo, member) == (offset), #member " sits at byte " #offset)
DEVFINDER_AT(nMacAddrHigh, CameraInfoField::MacHigh);
DEVFINDER_AT(nMacAddrLow, CameraInfoField::MacLow);
DEVFINDER_AT(nTLayerType, CameraInfoField::TransportType);
DEVFINDER_AT(SpecialInfo.stGigEInfo.nIpCfgCurrent, CameraInfoField::GigeIpConfig);
DEVFINDER_AT(SpecialInfo.stGigEInfo.nCurrentIp, CameraInfoField::GigeIp);
DEVFINDER_AT(SpecialInfo.stGigEInfo.nCurrentSubNetMask, CameraInfoField::GigeMask);
DEVFINDER_AT(SpecialInfo.stGigEInfo.nDefultGateWay, CameraInfoField::GigeGateway);
DEVFINDER_AT(SpecialInfo.stGigEInfo.chManufacturerName, CameraInfoField::GigeManufacturer);
DEVFINDER_AT(SpecialInfo.stGigEInfo.chModelName, CameraInfoField::GigeModelName);
DEVFINDER_AT(SpecialInfo.stGigEInfo.chDeviceVersion, CameraInfoField::GigeDeviceVersion);
DEVFINDER_AT(SpecialInfo.stGigEInfo.chSerialNumber, CameraInfoField::GigeSerialNumber);
DEVFINDER_AT(SpecialInfo.stGigEInfo.chUserDefinedName, CameraInfoField::GigeUserName);
DEVFINDER_AT(SpecialInfo.stGigEInfo.nNetExport, CameraInfoField::GigeHostIp);
DEVFINDER_AT(SpecialInfo.stUsb3VInfo.chDeviceGUID, CameraInfoField::UsbGuid);
DEVFINDER_AT(SpecialInfo.stUsb3VInfo.chModelName, CameraInfoField::UsbModelName);
DEVFINDER_AT(SpecialInfo.stUsb3VInfo.chDeviceVersion, CameraInfoField::UsbDeviceVersion);
DEVFINDER_AT(SpecialInfo.stUsb3VInfo.chManufacturerName, CameraInfoField::UsbManufacturer);
DEVFINDER_AT(SpecialInfo.stUsb3VInfo.chSerialNumber, CameraInfoField::UsbSerialNumber);
DEVFINDER_AT(SpecialInfo.stUsb3VInfo.chUserDefinedName, CameraInfoField::UsbUserName);
#undef DEVFINDER_AT
static_assert(sizeof(CameraDeviceInfo::SpecialInfo.stGigEInfo.chSerialNumber) == CameraInfoField::GigeSerialNumberWidth,
              "GigE serial width");
static_assert(sizeof(CameraDeviceInfo::SpecialInfo.stUsb3VInfo.chSerialNumber) == CameraInfoField::UsbSerialNumberWidth,
              "USB3 serial width");

// The one reader of fixed-width text: up to the first zero byte or `width` bytes,
// whichever comes first, decoded from `codec` (the cameras' code page, "UTF-8", ...). A field that is
// completely filled has no terminator and is read to its width, never past it.
DEVFINDER_EXPORT QString readFixedText(const void* field, int width, const char* codec);

class DEVFINDER_EXPORT CameraInfoView
{
public:
    // The view keeps a reference: the block must outlive it.
    explicit CameraInfoView(const CameraDeviceInfo& info) : m_bytes(reinterpret_cast<const unsigned char*>(&info)) {}

    quint32 macHigh() const { return u32(CameraInfoField::MacHigh); }
    quint32 macLow() const { return u32(CameraInfoField::MacLow); }
    quint32 transportType() const { return u32(CameraInfoField::TransportType); }
    // "%02X:%02X:%02X:%02X:%02X:%02X" from the high part's low 16 bits and the low part.
    QString macText() const;

    quint32 gigeIpConfig() const { return u32(CameraInfoField::GigeIpConfig); }
    quint32 gigeIp() const { return u32(CameraInfoField::GigeIp); }
    quint32 gigeMask() const { return u32(CameraInfoField::GigeMask); }
    quint32 gigeGateway() const { return u32(CameraInfoField::GigeGateway); }
    quint32 gigeHostIp() const { return u32(CameraInfoField::GigeHostIp); }
    QString gigeManufacturer(const char* codec = cameracodepage::kName) const;
    QString gigeModelName(const char* codec = cameracodepage::kName) const;
    QString gigeDeviceVersion(const char* codec = cameracodepage::kName) const;
    QString gigeSerialNumber(const char* codec = cameracodepage::kName) const;
    QString gigeUserName(const char* codec = cameracodepage::kName) const;

    QString usbGuid(const char* codec = "UTF-8") const;
    QString usbModelName(const char* codec = "UTF-8") const;
    QString usbDeviceVersion(const char* codec = "UTF-8") const;
    QString usbManufacturer(const char* codec = "UTF-8") const;
    QString usbSerialNumber(const char* codec = "UTF-8") const;
    QString usbUserName(const char* codec = cameracodepage::kName) const;

    // The camera's own texts from its GigE or its USB3 block, in the cameras' code page.
    QString modelName(bool gige) const { return gige ? gigeModelName() : usbModelName(cameracodepage::kName); }
    QString serialNumber(bool gige) const { return gige ? gigeSerialNumber() : usbSerialNumber(cameracodepage::kName); }
    QString userName(bool gige) const { return gige ? gigeUserName() : usbUserName(); }

private:
    quint32 u32(int offset) const;
    QString text(int offset, int width, const char* codec) const;

    const unsigned char* m_bytes;
};
