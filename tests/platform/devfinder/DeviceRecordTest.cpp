// The finder's records: defaults, the camera block's fields read through the view, the
// bounded text reader, value semantics and the trip through QVariant.
#include "CameraInfoView.h"
#include "StructDeviceInfo.h"

#include <QTextCodec>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The offset counts from base, which the tests set to the whole record and not to its camera
// block. memcpy puts no alignment demand on the target and writes the host's byte order. Nothing
// checks the range, so offset plus four must stay inside the record.
void putU32(void* base, int offset, quint32 value) { std::memcpy(static_cast<char*>(base) + offset, &value, sizeof value); }

// Copies just the bytes given and adds no terminator, so a field can be filled to its last byte;
// offset plus size must stay inside the record.
void putBytes(void* base, int offset, const QByteArray& bytes)
{
    std::memcpy(static_cast<char*>(base) + offset, bytes.constData(), size_t(bytes.size()));
}

TEST(DeviceRecord, DefaultsMatchTheRecordTable)
{
    const StructDeviceInfo record;
    EXPECT_EQ(record.deviceId, -1);
    EXPECT_EQ(record.transportLayer, 1u);
    EXPECT_EQ(record.deviceState, 0u);
    // The comparison is by bytes, so any padding in the block has to be zero as well, not only its
    // named fields.
    const QByteArray zeros(int(sizeof record.cameraInfo), '\0');
    EXPECT_EQ(std::memcmp(&record.cameraInfo, zeros.constData(), sizeof record.cameraInfo), 0);
    EXPECT_EQ(record.netInfo.valid, 0);
    EXPECT_TRUE(record.netInfo.adapterName.isEmpty());
    EXPECT_TRUE(record.netInfo.adapterDescription.isEmpty());
    EXPECT_TRUE(record.netInfo.adapterMac.isEmpty());
    EXPECT_EQ(record.netInfo.adapterIp, 0xFFFFFFFFu);
    EXPECT_EQ(record.netInfo.adapterMask, 0xFFFFFFFFu);
    EXPECT_EQ(record.netInfo.adapterGateway, 0xFFFFFFFFu);
    EXPECT_EQ(record.flag, 0);
    EXPECT_EQ(record.multicastIp, 0u);
    EXPECT_EQ(record.multicastPort, 0u);

    const StructNetWork adapter;
    EXPECT_TRUE(adapter.name.isEmpty() && adapter.description.isEmpty() && adapter.mac.isEmpty());
    EXPECT_TRUE(adapter.addresses.isEmpty());
    const StructNetWorkAddress address;
    EXPECT_EQ(address.ip, 0xFFFFFFFFu);
    EXPECT_EQ(address.mask, 0xFFFFFFFFu);
    EXPECT_EQ(address.gateway, 0xFFFFFFFFu);
}

TEST(CameraInfoViewTest, NumbersAreReadAtTheirOffsets)
{
    struct Case {
        int recordOffset;
        // A pointer to the reader lets one loop check every field against its offset.
        quint32 (CameraInfoView::*read)() const;
    };
    const Case cases[] = {
        {16, &CameraInfoView::macHigh},     {20, &CameraInfoView::macLow},    {24, &CameraInfoView::transportType},
        {48, &CameraInfoView::gigeIpConfig}, {52, &CameraInfoView::gigeIp},   {56, &CameraInfoView::gigeMask},
        {60, &CameraInfoView::gigeGateway}, {240, &CameraInfoView::gigeHostIp},
    };
    StructDeviceInfo record;
    // Each field gets its own number, from 0x01020304 at offset 16 up to 0x0102030B at offset 240,
    // so a reader that looks at a neighbor's offset returns a wrong value. The reading loop must
    // start from the same number and keep the same order.
    quint32 value = 0x01020304;
    for (const Case& c : cases)
        putU32(&record, c.recordOffset, value++);
    const CameraInfoView view(record.cameraInfo);
    value = 0x01020304;
    for (const Case& c : cases)
        EXPECT_EQ((view.*c.read)(), value++) << "record offset " << c.recordOffset;
}

TEST(CameraInfoViewTest, TextsAreReadAtTheirOffsetsAndWidths)
{
    struct Case {
        int recordOffset;
        int width;
        // Default arguments do not carry over to a member pointer, so the loop has to pass the
        // code page itself.
        QString (CameraInfoView::*read)(const char*) const;
    };
    const Case gige[] = {
        {64, 32, &CameraInfoView::gigeManufacturer}, {96, 32, &CameraInfoView::gigeModelName},
        {128, 32, &CameraInfoView::gigeDeviceVersion}, {208, 16, &CameraInfoView::gigeSerialNumber},
        {224, 16, &CameraInfoView::gigeUserName},
    };
    const Case usb[] = {
        {56, 64, &CameraInfoView::usbGuid},          {184, 64, &CameraInfoView::usbModelName},
        {312, 64, &CameraInfoView::usbDeviceVersion}, {376, 64, &CameraInfoView::usbManufacturer},
        {440, 64, &CameraInfoView::usbSerialNumber}, {504, 64, &CameraInfoView::usbUserName},
    };
    // Every field completely filled with its own letter: each reads exactly its width,
    // never running on into the next field.
    for (const auto& table : {QVector<Case>(std::begin(gige), std::end(gige)), QVector<Case>(std::begin(usb), std::end(usb))}) {
        // The two tables need separate records because their fields overlap: the USB GUID covers
        // offsets 56 to 119 and the GigE manufacturer starts at 64, so filling both in one record
        // would overwrite letters.
        StructDeviceInfo record;
        char letter = 'A';
        for (const Case& c : table)
            putBytes(&record, c.recordOffset, QByteArray(c.width, letter++));
        const CameraInfoView view(record.cameraInfo);
        letter = 'A';
        for (const Case& c : table)
            EXPECT_EQ((view.*c.read)("UTF-8"), QString(c.width, QLatin1Char(letter++))) << "record offset " << c.recordOffset;
    }
}

TEST(CameraInfoViewTest, FullSerialNumberReadsSixteenCharacters)
{
    StructDeviceInfo record;
    // The 16 bytes fill offsets 208 to 223 and the user name begins at 224, so a reader that
    // looked for a terminator would return the serial number with NameAfter attached.
    putBytes(&record, 208, QByteArray("0123456789ABCDEF"));  // no terminator
    putBytes(&record, 224, QByteArray("NameAfter"));
    const CameraInfoView view(record.cameraInfo);
    EXPECT_EQ(view.gigeSerialNumber(), QStringLiteral("0123456789ABCDEF"));
    EXPECT_EQ(view.gigeUserName(), QStringLiteral("NameAfter"));

    // The size 11 is given because the one-argument constructor would stop at the embedded null.
    // The view made earlier is used again, so it has to read the record's current bytes, and the
    // record must outlive it.
    putBytes(&record, 208, QByteArray("SN1\0garbage", 11));
    EXPECT_EQ(view.gigeSerialNumber(), QStringLiteral("SN1"));
}

TEST(CameraInfoViewTest, TextsAreDecodedFromTheirCodePage)
{
    const QString name = QString::fromUtf8("线阵相机");
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    // The codec is dereferenced below, so a Qt build without GBK has to end the test here.
    ASSERT_NE(gbk, nullptr);
    StructDeviceInfo record;
    putBytes(&record, 224, gbk->fromUnicode(name));
    // Both texts fit in one record although the USB model name field, 184 to 247, spans the GigE
    // user name at 224: the four characters take 12 bytes in UTF-8, and the zero at 196 ends the
    // model name before the GBK bytes.
    putBytes(&record, 184, name.toUtf8());
    const CameraInfoView view(record.cameraInfo);
    EXPECT_EQ(view.gigeUserName("GBK"), name);
    EXPECT_EQ(view.usbModelName("UTF-8"), name);

    // A GBK field cut in the middle of a character by its width stays inside the field.
    QByteArray cut = gbk->fromUnicode(QString(8, QChar(0x76F8)));  // 16 bytes
    putBytes(&record, 224, cut);
    EXPECT_EQ(view.gigeUserName("GBK"), QString(8, QChar(0x76F8)));
    // 15 bytes hold seven whole characters of two bytes each and the first half of the eighth.
    // What the codec makes of that half is left open, so only the first seven are compared.
    EXPECT_EQ(readFixedText(cut.constData(), 15, "GBK").left(7), QString(7, QChar(0x76F8)));
    // A null pointer gives an empty text even with a width of 16, so the pointer has to be tested
    // before any byte is read.
    EXPECT_TRUE(readFixedText(nullptr, 16, "GBK").isEmpty());
}

TEST(CameraInfoViewTest, MacTextTakesTheTwoPartsInOrder)
{
    StructDeviceInfo record;
    putU32(&record, 16, 0xFFFF0A1B);  // only the low 16 bits count
    // The most significant byte comes first: 0x2C3D4E5F supplies 2C:3D:4E:5F, after 0A:1B from the
    // high part.
    putU32(&record, 20, 0x2C3D4E5F);
    EXPECT_EQ(CameraInfoView(record.cameraInfo).macText(), QStringLiteral("0A:1B:2C:3D:4E:5F"));
}

TEST(DeviceRecord, ACopysEditsLeaveTheSourceUnchanged)
{
    StructDeviceInfo source;
    source.deviceId = 3;
    source.netInfo.adapterMac = QStringLiteral("00:11:22:33:44:55");
    putBytes(&source, 208, QByteArray("SERIAL"));

    StructDeviceInfo copy(source);
    // After the copy both records may share one string buffer; writing through the non-const index
    // makes QString detach first, so the source keeps its leading 0.
    copy.netInfo.adapterMac[0] = QLatin1Char('F');
    copy.netInfo.adapterName = QStringLiteral("changed");
    // Same length as SERIAL, so every letter is replaced and a camera block shared between the
    // records would show in the source.
    putBytes(&copy, 208, QByteArray("OTHER!"));
    copy.multicastPort = 5;
    EXPECT_EQ(source.netInfo.adapterMac, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_TRUE(source.netInfo.adapterName.isEmpty());
    EXPECT_EQ(CameraInfoView(source.cameraInfo).gigeSerialNumber(), QStringLiteral("SERIAL"));
    EXPECT_EQ(source.multicastPort, 0u);

    // Assignment into an existing record is a separate path from the copy constructor above and
    // has to carry the camera block byte for byte.
    StructDeviceInfo assigned;
    assigned = source;
    EXPECT_EQ(assigned.deviceId, 3);
    EXPECT_EQ(std::memcmp(&assigned.cameraInfo, &source.cameraInfo, sizeof source.cameraInfo), 0);

    StructNetWork adapter;
    adapter.name = QStringLiteral("eth0");
    adapter.addresses.append({1, 2, 3});
    StructNetWork adapterCopy = adapter;
    // The edit is inside a list entry, so the copy must own its entries and not just its list.
    adapterCopy.addresses[0].ip = 99;
    adapterCopy.name.append(QLatin1Char('x'));
    EXPECT_EQ(adapter.addresses.at(0).ip, 1u);
    EXPECT_EQ(adapter.name, QStringLiteral("eth0"));
}

TEST(DeviceRecord, OtherTransportLayersAreCarriedLikeAnyOther)
{
    // A default record has layer 1 and id -1, so 2 or 8 together with id 11 can only come out if
    // the variant really carried the record.
    for (quint32 transport : {2u, 8u}) {
        StructDeviceInfo record;
        record.deviceId = 11;
        record.transportLayer = transport;
        const StructDeviceInfo back = QVariant::fromValue(record).value<StructDeviceInfo>();
        EXPECT_EQ(back.transportLayer, transport);
        EXPECT_EQ(back.deviceId, 11);
    }
}

TEST(DeviceRecordVariant, AnotherTypeGivesTheDefaultRecord)
{
    registerDevFinderMetaTypes();
    StructNetWork adapter;
    adapter.index = 4;
    // Nothing, a number, a text and the other record type: none converts to a device record, so
    // value() falls back to a default one, recognized by id -1.
    const QVariant cases[] = {QVariant(), QVariant(42), QVariant(QStringLiteral("text")), QVariant::fromValue(adapter)};
    for (const QVariant& value : cases) {
        EXPECT_EQ(value.value<StructDeviceInfo>().deviceId, -1) << value.typeName();
        EXPECT_TRUE(value.value<StructDeviceInfo>().netInfo.adapterMac.isEmpty());
    }
    StructDeviceInfo record;
    record.deviceId = 8;
    // The other direction falls back as well: the index is the default 0, and nothing of the
    // device record is reinterpreted as an adapter.
    EXPECT_EQ(QVariant::fromValue(record).value<StructNetWork>().index, 0u);
    EXPECT_STREQ(QVariant::fromValue(record).typeName(), "StructDeviceInfo");
    EXPECT_STREQ(QVariant::fromValue(adapter).typeName(), "StructNetWork");
    // The id found by name and the id taken from the type must agree, since Qt uses the name where
    // only text is at hand, as in string-based queued connections.
    EXPECT_EQ(QMetaType::type("StructDeviceInfo"), qMetaTypeId<StructDeviceInfo>());
    EXPECT_EQ(QMetaType::type("StructNetWork"), qMetaTypeId<StructNetWork>());
}

}  // namespace
