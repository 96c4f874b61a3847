// Which records the finder takes for the same device from one pass to the next.
#include "DevicePass.h"

#include <gtest/gtest.h>

namespace {

// Fixes the high MAC part, so records differ only in what the caller passes: macLow 0x4F000101
// stands for 02:44:4F:00:01:01. The serial number is not set here, which the test of records
// without a MAC relies on.
StructDeviceInfo gige(quint32 macLow, quint32 hostIp)
{
    StructDeviceInfo record;
    record.transportLayer = TransportGigE;
    record.cameraInfo.nTLayerType = WOX_GIGE_DEVICE;
    record.cameraInfo.nMacAddrHigh = 0x0244;
    record.cameraInfo.nMacAddrLow = macLow;
    record.cameraInfo.SpecialInfo.stGigEInfo.nNetExport = hostIp;
    return record;
}

StructDeviceInfo usb(const char* serial, const char* guid)
{
    StructDeviceInfo record;
    record.transportLayer = TransportUSB3;
    record.cameraInfo.nTLayerType = WOX_USB_DEVICE;
    // qstrncpy writes at most 63 characters and a terminator into the 64 bytes, and an empty
    // argument leaves an empty text, which is how the tests leave out a serial number or GUID.
    qstrncpy(record.cameraInfo.SpecialInfo.stUsb3VInfo.chSerialNumber, serial, 64);
    qstrncpy(record.cameraInfo.SpecialInfo.stUsb3VInfo.chDeviceGUID, guid, 64);
    return record;
}

TEST(DeviceKey, OneCameraBehindTwoAdaptersIsTwoDevices)
{
    const QByteArray first = devfinder::deviceKey(gige(0x4F000101, 0xC0A80A01));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(devfinder::deviceKey(gige(0x4F000101, 0xC0A80A01)), first);
    EXPECT_NE(devfinder::deviceKey(gige(0x4F000101, 0xC0A80B01)), first);  // same camera, other adapter
    EXPECT_NE(devfinder::deviceKey(gige(0x4F000102, 0xC0A80A01)), first);  // other camera
    EXPECT_FALSE(devfinder::deviceKey(gige(0, 0xC0A80A01)).isEmpty());  // the high part still counts
    // Without a MAC a camera is known by its serial number; without either it is no device.
    StructDeviceInfo noMac = gige(0, 0xC0A80A01);
    // With both MAC parts zero and no serial number only the host address is left, and that alone
    // must not make a key.
    noMac.cameraInfo.nMacAddrHigh = 0;
    EXPECT_TRUE(devfinder::deviceKey(noMac).isEmpty());
    qstrncpy(noMac.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber, "GV01", 16);
    const QByteArray bySerial = devfinder::deviceKey(noMac);
    EXPECT_FALSE(bySerial.isEmpty());
    StructDeviceInfo other = noMac;
    qstrncpy(other.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber, "GV02", 16);
    EXPECT_NE(devfinder::deviceKey(other), bySerial);
    // Starting again from noMac restores GV01, so only the adapter differs: the host address
    // counts in the serial number key too.
    other = noMac;
    other.cameraInfo.SpecialInfo.stGigEInfo.nNetExport = 0xC0A80B01;
    EXPECT_NE(devfinder::deviceKey(other), bySerial);
}

TEST(DeviceKey, Usb3CamerasAreKnownBySerialThenGuid)
{
    // Once there is a serial number the GUID is ignored, so G1 and G2 give one key; the GUID
    // decides only when the serial number is empty.
    EXPECT_EQ(devfinder::deviceKey(usb("SN1", "G1")), devfinder::deviceKey(usb("SN1", "G2")));
    EXPECT_NE(devfinder::deviceKey(usb("SN1", "G1")), devfinder::deviceKey(usb("SN2", "G1")));
    EXPECT_EQ(devfinder::deviceKey(usb("", "G1")), devfinder::deviceKey(usb("", "G1")));
    EXPECT_NE(devfinder::deviceKey(usb("", "G1")), devfinder::deviceKey(usb("", "G2")));
    EXPECT_TRUE(devfinder::deviceKey(usb("", "")).isEmpty());
    StructDeviceInfo other;
    other.transportLayer = 8;
    EXPECT_TRUE(devfinder::deviceKey(other).isEmpty());
}

TEST(DeviceKey, AnyFieldChangeIsAnUpdate)
{
    const StructDeviceInfo base = gige(0x4F000101, 0xC0A80A01);
    EXPECT_TRUE(devfinder::sameRecord(base, base));
    StructDeviceInfo changed = base;
    changed.cameraInfo.SpecialInfo.stGigEInfo.chUserDefinedName[0] = 'x';
    EXPECT_FALSE(devfinder::sameRecord(base, changed));
    // Each edit starts from a fresh copy of base, so a difference can only come from the one field
    // under test.
    changed = base;
    changed.netInfo.adapterName = QStringLiteral("eth9");
    EXPECT_FALSE(devfinder::sameRecord(base, changed));
    changed = base;
    changed.multicastPort = 1;
    EXPECT_FALSE(devfinder::sameRecord(base, changed));

    StructNetWork adapter;
    adapter.addresses.append({1, 2, 3});
    StructNetWork moved = adapter;
    // The gateway goes from 3 to 4 while both lists keep one entry, so the comparison has to look
    // into the entries and not just at their number.
    moved.addresses[0].gateway = 4;
    EXPECT_TRUE(devfinder::sameRecord(adapter, adapter));
    EXPECT_FALSE(devfinder::sameRecord(adapter, moved));
}

}  // namespace
