// Node names and tooltips of the device tree, from records filled byte by byte.
#include "DeviceRecordValues.h"
#include "DeviceTexts.h"
#include "ZELInterface.h"

#include <QIcon>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills a fixed-size record field the way a camera does: N is deduced from the array, the rest of
// the field is zero, and a text of N bytes leaves no terminator. A length of size_t(-1) means
// "measure with strlen". An explicit length must not exceed the bytes behind text, since memcpy
// reads that many.
template <size_t N>
void put(char (&field)[N], const char* text, size_t length = size_t(-1))
{
    // Needed when a field is filled twice. Putting "S" over "SER0001" without clearing would still
    // read "SER0001".
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(N, length == size_t(-1) ? std::strlen(text) : length));
}

// Uses the client's own parser, so the stored numbers have the byte order that the tooltips turn
// back into text.
quint32 ip(const char* text) { return ZELInterface::strIP2IntIP(QString::fromLatin1(text)); }

// Leaves chUserDefinedName unset; the node text cases put their own user name in.
StructDeviceInfo gigeRecord()
{
    StructDeviceInfo r;
    r.deviceId = 3;
    r.transportLayer = TransportGigE;
    auto& g = r.cameraInfo.SpecialInfo.stGigEInfo;
    // The transport layer is held twice, in the outer record and in the camera info, and both must
    // agree.
    r.cameraInfo.nTLayerType = TransportGigE;
    // The high word carries the first two MAC bytes and the low word the other four: 0x0A1B and
    // 0x2C3D4E5F read as 0A:1B:2C:3D:4E:5F in the tooltip.
    r.cameraInfo.nMacAddrHigh = 0x00000A1B;
    r.cameraInfo.nMacAddrLow = 0x2C3D4E5F;
    put(g.chManufacturerName, "DORV");
    put(g.chModelName, "DV-GC2010C");
    put(g.chDeviceVersion, "V1.2");
    put(g.chSerialNumber, "SER0001");
    g.nCurrentIp = ip("192.168.10.11");
    g.nCurrentSubNetMask = ip("255.255.255.0");
    g.nDefultGateWay = ip("192.168.10.254");
    // The host-side address, which the tooltip falls back to when the adapter block is not valid.
    g.nNetExport = ip("192.168.10.1");
    return r;
}

StructDeviceInfo usbRecord()
{
    StructDeviceInfo r;
    r.deviceId = 9;
    r.transportLayer = TransportUSB3;
    auto& u = r.cameraInfo.SpecialInfo.stUsb3VInfo;
    r.cameraInfo.nTLayerType = TransportUSB3;
    put(u.chManufacturerName, "DORV");
    put(u.chModelName, "DV-UC2010C");
    put(u.chDeviceVersion, "V2.0");
    put(u.chSerialNumber, "USB0001");
    // Shown in the USB tooltip, where a GigE camera has its MAC and IP lines.
    put(u.chDeviceGUID, "GUID-1234");
    return r;
}

TEST(DeviceNodeText, UserNameWinsOverMakerAndModel)
{
    struct Case {
        const char* what;
        const char* user;
        // Lengths are explicit so that a case can fill all 16 bytes, or pass 0 for an empty field.
        size_t userLength;
        const char* serial;
        size_t serialLength;
        QString expected;
    };
    // "左" in GBK is D7 F3.
    const Case cases[] = {
        {"maker and model", "", 0, "SER0001", 7, QStringLiteral("DORV DV-GC2010C (SER0001)")},
        {"user-defined name", "Left", 4, "SER0001", 7, QStringLiteral("Left (SER0001)")},
        {"GBK user-defined name", "\xD7\xF3", 2, "SER0001", 7, QString::fromUtf8("\xE5\xB7\xA6 (SER0001)")},
        {"full 16-byte serial stops at the field", "", 0, "ABCDEFGHIJKLMNOP", 16,
         QStringLiteral("DORV DV-GC2010C (ABCDEFGHIJKLMNOP)")},
        {"full 16-byte user name stops at the field", "0123456789abcdef", 16, "S", 1,
         QStringLiteral("0123456789abcdef (S)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record per case keeps one case's names out of the next.
        StructDeviceInfo r = gigeRecord();
        put(r.cameraInfo.SpecialInfo.stGigEInfo.chUserDefinedName, c.user, c.userLength);
        put(r.cameraInfo.SpecialInfo.stGigEInfo.chSerialNumber, c.serial, c.serialLength);
        EXPECT_EQ(DeviceTexts::gigeNodeText(r, true), c.expected);
        // The flag may not matter here: the maker is plain ASCII, which reads the same in GBK and
        // UTF-8, and the user name is expected to be GBK under both values.
        EXPECT_EQ(DeviceTexts::gigeNodeText(r, false), c.expected);
    }

    StructDeviceInfo usb = usbRecord();
    EXPECT_EQ(DeviceTexts::usbNodeText(usb), QStringLiteral("DORV DV-UC2010C (USB0001)"));
    // strlen gives 2 here, as neither GBK byte is zero.
    put(usb.cameraInfo.SpecialInfo.stUsb3VInfo.chUserDefinedName, "\xD7\xF3");
    EXPECT_EQ(DeviceTexts::usbNodeText(usb), QString::fromUtf8("\xE5\xB7\xA6 (USB0001)"));
}

// The second argument of gigeNodeText picks the codec for the maker name: true for a newly found
// camera (GBK), false for an updated one (UTF-8).
TEST(DeviceNodeText, NewGigECameraDecodesItsMakerFromGbkAnUpdatedOneAsUtf8)
{
    StructDeviceInfo r = gigeRecord();
    put(r.cameraInfo.SpecialInfo.stGigEInfo.chManufacturerName, "\xD7\xF3");
    EXPECT_EQ(DeviceTexts::gigeNodeText(r, true), QString::fromUtf8("\xE5\xB7\xA6 DV-GC2010C (SER0001)"));
    // D7 opens a two-byte UTF-8 sequence, but F3 cannot continue it, so the UTF-8 reading must
    // differ. What replaces the bad bytes is left to the decoder, hence no exact text.
    EXPECT_NE(DeviceTexts::gigeNodeText(r, false), DeviceTexts::gigeNodeText(r, true));
}

TEST(DeviceToolTip, GigECameraShowsItsAddressesAndTheAdapterItAnswersThrough)
{
    struct Case {
        const char* what;
        bool adapterBlockValid;
        const char* networkLines;
    };
    const Case cases[] = {
        {"adapter block filled", true, "NetWork Ip Address: 192.168.10.7\r\nNetWork Subnet Mask: 255.255.0.0"},
        {"adapter block empty: the camera's host address and own mask", false,
         "NetWork Ip Address: 192.168.10.1\r\nNetWork Subnet Mask: 255.255.255.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StructDeviceInfo r = gigeRecord();
        // The adapter address and mask are filled in both cases, so the flag alone decides whether
        // they are shown.
        r.netInfo.valid = c.adapterBlockValid ? 1 : 0;
        r.netInfo.adapterIp = ip("192.168.10.7");
        r.netInfo.adapterMask = ip("255.255.0.0");
        // The caller's title comes first, then an empty line. Lines end in CR LF except the last
        // one, the network mask.
        const QString expected = QStringLiteral("Cam\r\n\r\n"
                                                "Model: DV-GC2010C\r\n"
                                                "Serial Number: SER0001\r\n"
                                                "Mac Address: 0A:1B:2C:3D:4E:5F\r\n"
                                                "IP Address: 192.168.10.11\r\n"
                                                "Subnet Mask: 255.255.255.0\r\n"
                                                "Gateway: 192.168.10.254\r\n"
                                                "Version: V1.2\r\n") +
                                 QString::fromLatin1(c.networkLines);
        EXPECT_EQ(DeviceTexts::gigeToolTip(r, QStringLiteral("Cam")), expected);
    }
}

TEST(DeviceToolTip, UsbCameraAndAdapter)
{
    EXPECT_EQ(DeviceTexts::usbToolTip(usbRecord(), QStringLiteral("U")),
              QStringLiteral("U\r\n\r\nModel: DV-UC2010C\r\nSerial Number: USB0001\r\nGUID: GUID-1234\r\nVersion: V2.0"));

    // With no addresses yet, the tooltip stops after the model and MAC lines.
    StructNetWork adapter;
    adapter.description = QStringLiteral("Intel I210");
    adapter.mac = QStringLiteral("00:11:22:33:44:55");
    EXPECT_EQ(DeviceTexts::adapterToolTip(adapter), QStringLiteral("Model: Intel I210\r\nMac Address: 00:11:22:33:44:55\r\n"));
    adapter.addresses = {{ip("192.168.10.1"), ip("255.255.255.0"), ip("0.0.0.0")},
                         {ip("10.0.0.2"), ip("255.0.0.0"), ip("10.0.0.1")}};
    EXPECT_EQ(DeviceTexts::adapterToolTip(adapter),
              QStringLiteral("Model: Intel I210\r\nMac Address: 00:11:22:33:44:55\r\n"
                             "\r\nIP Address: 192.168.10.1\r\nSubnet Mask: 255.255.255.0\r\nGateway: 0.0.0.0\r\n"
                             "\r\nIP Address: 10.0.0.2\r\nSubnet Mask: 255.0.0.0\r\nGateway: 10.0.0.1\r\n"));
}

TEST(DeviceIcons, EveryIconTheTreeAndItsBarsNameCanBeDrawn)
{
    initDeviceIcons();
    QStringList paths;
    // One icon for each of the states 1 to 14.
    for (quint32 state = 1; state <= 14; ++state)
        paths << deviceStateIconPath(state);
    // Three buttons with four looks give 12 paths, such as "copy_hov.png"; the empty suffix is the
    // normal look. The folder name really contains a space.
    for (const char* name : {"refresh", "copy", "add"}) {
        for (const char* suffix : {"", "_hov", "_sel", "_dis"})
            paths << QStringLiteral(":/ZEL/function btn/%1%2.png").arg(QLatin1String(name), QLatin1String(suffix));
    }
    // Written out in full because the sets differ: capture and record have a "_hov" picture, the
    // other four do not.
    for (const char* name : {"connect", "connect_sel", "connect_dis", "disconnect", "disconnect_sel", "disconnect_dis",
                             "play", "play_sel", "play_dis", "stop", "stop_sel", "stop_dis", "capture", "capture_hov",
                             "capture_sel", "capture_dis", "record", "record_hov", "record_sel", "record_dis"})
        paths << QStringLiteral(":/ZELToolBarBtn/%1.png").arg(QLatin1String(name));
    paths << QStringLiteral(":/ZEL/checkbox/checkbox2.png") << QStringLiteral(":/ZEL/checkbox/checkbox2_dis.png");
    // QPixmap raises no error for a missing or unreadable file, it just stays null, so the path is
    // printed to tell which one failed.
    for (const QString& path : paths)
        EXPECT_FALSE(QPixmap(path).isNull()) << path.toStdString();
}

}  // namespace
