// Writes the fuzz targets' seed corpora (tests/fuzz/corpus/<target>) with the project's own
// writers: curve files, favourites, settings, feature sets and project blocks, firmware
// packages, and frames, JPEG pictures and frame headers of the simulated cameras. Each
// seed is laid out as its target reads its input (FuzzSupport's Input). Run by hand when a
// target's input layout changes:  fuzz_make_seeds tests/fuzz/corpus
#include "Binfold.h"
#include "COMMONINTERFACE.h"
#include "ImgCodec.h"
#include "LutCurveFile.h"
#include "QImageCodecProc.h"
#include "QLocalCfg.h"
#include "TestEnvironment.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"
#include "ZELFeatureImExThread.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The counterpart of dorvfuzz::Input: what each call appends, Input reads back.
class Seed
{
public:
    Seed& byte(uint8_t v) { m_bytes.append(char(v)); return *this; }
    // Low byte first, so 0x0102 is appended as 02 01. u32 builds on this, and 0xC0A80102 becomes
    // 02 01 A8 C0.
    Seed& u16(uint16_t v) { return byte(uint8_t(v)).byte(uint8_t(v >> 8)); }
    Seed& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Seed& flag(bool v) { return byte(v ? 1 : 0); }
    // Stores the distance from low in four bytes, so range(-2, 16) appends 18. The difference is
    // taken in 64 bits because it can exceed an int. low has to be the bound the target uses for
    // the same value, or the target reads a shifted number.
    Seed& range(int low, int value) { return u32(uint32_t(int64_t(value) - low)); }
    Seed& bytes(const QByteArray& v) { m_bytes.append(v); return *this; }
    // The closing zero byte is the delimiter the targets pass to until('\0'), so a text with a
    // zero byte inside would end early there.
    Seed& until(const QByteArray& v) { m_bytes.append(v); m_bytes.append('\0'); return *this; }
    // Appends two bytes for each UTF-16 unit, with neither a count nor an end mark. Callers
    // therefore write the count with range just before it, as in range(0,
    // 4).units(kChinese.left(4)).
    Seed& units(const QString& v)
    {
        for (const QChar c : v)
            u16(c.unicode());
        return *this;
    }
    const QByteArray& data() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Absolute path of the corpus root. main sets it before the first seed is written, and write makes
// one folder per target below it.
QString g_corpus;

// Saves one seed under the SHA-1 of its bytes, so equal seeds of a target share one file.
void write(const char* target, const QByteArray& bytes)
{
    // A target's seeds are written afresh: frames and folders differ from run to run.
    static QSet<QString> started;
    const QString folder = g_corpus + QLatin1Char('/') + QLatin1String(target);
    // Only the first seed of a target in a run clears its folder; clearing again later would
    // remove the seeds just written. A target that gets no seed in a run keeps its old folder.
    if (!started.contains(folder)) {
        QDir(folder).removeRecursively();
        started.insert(folder);
    }
    QDir().mkpath(folder);
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile file(folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void write(const char* target, const Seed& seed)
{
    write(target, seed.data());
}

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Six characters of three UTF-8 bytes each, 18 bytes in all. The escapes keep the text independent
// of the encoding of the source file.
const QString kChinese = QString::fromUtf8("\xe5\xb7\xa5\xe4\xb8\x9a\xe7\x9b\xb8\xe6\x9c\xba\xe6\xb5\x8b\xe8\xaf\x95");

// ---- Texts and files ---------------------------------------------------------------------

void conversions()
{
    const struct {
        int codec;
        int len;
        QString text;
    } fields[] = {{0, 16, kChinese}, {0, 15, kChinese}, {1, 16, kChinese}, {1, 32, QStringLiteral("DV-GC2010C")},
                  {2, 8, QStringLiteral("User ") + kChinese}, {3, 4, QStringLiteral("caf\u00e9")},
                  {0, 16, QStringLiteral("  ")}};
    for (const auto& f : fields) {
        const QByteArray utf8 = f.text.toUtf8();
        // The first flag is false for text seeds and true for number seeds. After the length, the
        // second flag is true when the text follows as UTF-8 with its byte count (18 for kChinese,
        // not 6) and false when it follows as UTF-16 units. Lengths count from -2, so 16 is stored
        // as 18.
        write("conversions", Seed().flag(false).range(0, f.codec).range(-2, f.len).flag(true)
                                 .range(0, utf8.size()).bytes(utf8));
    }
    write("conversions", Seed().flag(false).range(0, 0).range(-2, 5).flag(false).range(0, 4).units(kChinese.left(4)));
    const struct {
        const char* text;
        uint32_t ip;
    } numbers[] = {{"0x1A", 0xC0A80102u}, {" 12 ", 0xFFFFFFFFu}, {"192.168.1.2", 0}};
    for (const auto& n : numbers)
        write("conversions", Seed().flag(true).range(0, int(strlen(n.text))).bytes(n.text).u32(26).u32(0)
                                 .range(-1, 4).u32(n.ip));
}

// Callers reuse these names: curve.lut, package.bin and features.txt are overwritten by the next
// case, so each file has to be read into a seed before the next one is written.
QString scratch(const char* name)
{
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(name);
}

void lutCurves()
{
    QVector<QVector<QPoint>> curves;
    curves.append({QPoint(0, 0), QPoint(320, 320)});
    QVector<QPoint> gamma;
    // Seventeen points, 20 apart. The ends stay fixed at (0, 0) and (320, 320), while the low part
    // is lifted: x = 20 gives 320 * 0.0625^0.45, about 91.9, rounded to 92.
    for (int x = 0; x <= 320; x += 20)
        gamma.append(QPoint(x, int(std::lround(320.0 * std::pow(x / 320.0, 0.45)))));
    curves.append(gamma);
    QVector<QPoint> full;
    // The longest curve the lut_curve target accepts after a read. It falls by one at each point,
    // starting from the largest coordinate.
    for (int i = 0; i < LutCurveFile::kMaxPoints; ++i)
        full.append(QPoint(i, LutCurveFile::kMaxCoordinate - i));
    curves.append(full);
    for (const QVector<QPoint>& curve : curves) {
        LutCurveFile::Write(scratch("curve.lut"), curve);
        write("lut_curve", readFile(scratch("curve.lut")));
    }
}

void favorites()
{
    QMap<QString, QString>& map = COMMONINTERFACE::getFavoritesMap();
    // The assignment goes through the reference to the shared map, replacing whatever it held, so
    // that saveFavoritesXml writes these three entries. The last text contains characters that XML
    // has to escape.
    map = {{QStringLiteral("ExposureTime"), QStringLiteral("Exposure Time")},
           {QStringLiteral("Gain"), kChinese},
           {QStringLiteral("DeviceUserID"), QStringLiteral("User <ID> & name")}};
    COMMONINTERFACE::saveFavoritesXml();
    write("favorites", Seed().flag(true).bytes(readFile(COMMONINTERFACE::favoritesFilePath())));
    Seed made;
    // Two entries, each a name followed by its text. The first has a text equal to its name, the
    // second a text outside ASCII.
    made.flag(false).range(0, 2).until("Width").until("Width").until("PixelFormat").until(kChinese.toUtf8());
    write("favorites", made);
}

void localSettings()
{
    // With no file left from before, the first instance starts from the defaults instead of stored
    // values.
    QFile::remove(QLocalCfg::FilePath());
    QLocalCfg* settings = QLocalCfg::GetInstance();
    QLocalCfg::ReleaseInstance();  // the defaults, written
    write("local_settings", Seed().flag(false).until(readFile(QLocalCfg::FilePath())));
    // ReleaseInstance ended the first instance, so the pointer has to be fetched again before a
    // setter is called.
    settings = QLocalCfg::GetInstance();
    settings->SetOutputFolder(QDir::homePath() + QStringLiteral("/") + kChinese + QStringLiteral(" pictures"));
    settings->SetImgSavePreFileName(QStringLiteral("\"Image\";=,"));
    settings->SetFixedPlaybackSpeed(30);
    settings->SetEnableSetFixedPlaybackSpeed(true);
    settings->SetCrossColor(QStringLiteral("#00FF00"));
    // The file is read only after this call, because releasing the instance is what writes the
    // settings.
    QLocalCfg::ReleaseInstance();
    write("local_settings", Seed().flag(false).until(readFile(QLocalCfg::FilePath())));
    // The other layout: the last settings file up to a zero byte, then separate texts. The escaped
    // text is five units long: a space, a, one backslash, b and a space.
    write("local_settings", Seed().flag(true).until(readFile(QLocalCfg::FilePath())).range(0, 5).units(QStringLiteral(" a\\b "))
                                .until(" Image_ ").until("192.168.1.10").bytes("@Variant(red)"));
}

// A feature set as the client's export writes it.
QString featureSet(unsigned transport, const QString& model, const QVector<FeatureSetItem>& items)
{
    QString text = ZELFeatureImExThread::FormatHead(transport, model);
    for (const FeatureSetItem& item : items)
        text += ZELFeatureImExThread::FormatFeatureElement(item.name, item.type, item.value);
    // The tail is added for an empty item list too, so the seed with transport 8 is a head
    // directly followed by a tail.
    return text + ZELFeatureImExThread::FormatTail();
}

// Callers cut this list by position: mid(2) starts at ExposureTime and mid(3) at Gain, so an entry
// inserted near the front changes those seeds. The DeviceUserID value carries markup characters
// and a line break, which the writer has to bring into the file intact.
const QVector<FeatureSetItem> kItems = {
    {QStringLiteral("BalanceWhiteAuto"), QStringLiteral("Enumeration"), QStringLiteral("0")},
    {QStringLiteral("DeviceUserID"), QStringLiteral("StringReg"), QStringLiteral("Line 3 <left> & \r\n")},
    {QStringLiteral("ExposureTime"), QStringLiteral("Float"), QStringLiteral("10000.000000")},
    {QStringLiteral("Gain"), QStringLiteral("Float"), QStringLiteral("6.500000")},
    {QStringLiteral("ReverseX"), QStringLiteral("Boolean"), QStringLiteral("1")},
    {QStringLiteral("Width"), QStringLiteral("Integer"), QStringLiteral("1280")},
};

void featureSets()
{
    write("feature_set", Seed().flag(true).bytes(featureSet(1, QStringLiteral("DV-GC2010C"), kItems).toUtf8()));
    write("feature_set", Seed().flag(true).bytes(featureSet(4, QStringLiteral("DV-UC2010C"), kItems.mid(2)).toUtf8()));
    write("feature_set", Seed().flag(true).bytes(featureSet(8, QString(), {}).toUtf8()));
    Seed made;
    // Each count has to equal the number of units after it: 10 for the model name, 3 for the
    // blanks and 8 for "6.500000". The 2 at the end is the number of features that follow.
    made.flag(false).range(0, 10).units(QStringLiteral("DV-GC2010C")).range(0, 2);
    made.until("DeviceUserID").until("StringReg").range(0, 3).units(QStringLiteral("   "));
    made.until("Gain").until("Float").range(0, 8).units(QStringLiteral("6.500000"));
    write("feature_set", made);
}

void projects()
{
    const QString a = featureSet(1, QStringLiteral("DV-GC2010C"), kItems);
    const QString b = featureSet(4, QStringLiteral("DV-UC2010C"), kItems.mid(3));
    // A project file is its blocks one after the other, here one for each of two cameras with
    // different transports.
    const QString project = ZELFeatureImExThread::FormatProjectBlock(QStringLiteral("GC2010C0001"), a) +
                            ZELFeatureImExThread::FormatProjectBlock(QStringLiteral("UC2010C0002"), b);
    write("project_file", Seed().flag(true).bytes(project.toUtf8()));
    write("project_file", Seed().flag(true).bytes(ZELFeatureImExThread::FormatProjectBlock(
                                                     QStringLiteral("GM1310M0003"),
                                                     featureSet(1, QStringLiteral("DV-GM1310M"), {})).toUtf8()));
    Seed made;
    // The false flag selects the target's path that builds blocks itself, and the count of two
    // cameras is stored as 1, since the range starts at 1.
    made.flag(false).range(1, 2);
    // In the order ProjectFileFuzz reads it: model length and units, the flag that gives transport
    // 1, one feature with its name, value length and value, then the serial number. There is no
    // feature type here, unlike in the feature_set seed, because that target sets the type itself.
    made.range(0, 10).units(QStringLiteral("DV-GC2010C")).flag(true).range(0, 1).until("DeviceUserID").range(0, 2)
        .units(QStringLiteral("\r\n")).until("GC2010C0001");
    // A model of three characters, transport 4 from the false flag, no features, and the serial
    // number.
    made.range(0, 3).units(kChinese.left(3)).flag(false).range(0, 0).until("UC2010C0002");
    write("project_file", made);

    Seed args;
    // ProjectArgumentFuzz makes project.yvcfg from the first text, reads a count of one argument
    // to put before it, and takes the remaining bytes as arguments after it. The last text needs
    // no zero byte, because the end of the input ends it.
    args.until("project").range(0, 1).until("--language=Zh_cn").bytes(QByteArray("other.yvcfg"));
    write("project_arguments", args);
    write("project_arguments", Seed().until(kChinese.toUtf8()).range(0, 0));
}

void firmware()
{
    QVector<BinfoldPart> parts;
    const struct {
        uint32_t board;
        const char* model;
        const char* version;
    } boards[] = {{0x2010C, "DV-GC2010C", "FW 2.7.0"}, {0x1310D, "DV-GM1310M", "FW 2.7.0"},
                  {0x3010C, "DV-UC2010C", "FW 3.2.0"}};
    for (const auto& b : boards) {
        // Zeroed first, so that the strncpy below, which leaves out the last byte of chVersion,
        // still gives a terminated text.
        WOX_FIRMWARE_HEADER header{};
        std::memcpy(header.chMagic, WOX_FIRMWARE_MAGIC, 8);
        header.nBoardType = b.board;
        const QByteArray body(48, char(0xA5));
        // Counts the 48 bytes of the body only; the header placed in front of it in part.image is
        // not included.
        header.nImageSize = uint32_t(body.size());
        std::strncpy(header.chVersion, b.version, sizeof header.chVersion - 1);
        BinfoldPart part;
        part.boardType = b.board;
        part.modelName = QString::fromLatin1(b.model);
        part.image = QByteArray(reinterpret_cast<const char*>(&header), sizeof header) + body;
        parts.append(part);
    }
    binfoldPack(scratch("package.bin"), parts);
    write("firmware_package", Seed().flag(false).bytes(readFile(scratch("package.bin"))));
    // The same package file again, now with only the first board in it.
    binfoldPack(scratch("package.bin"), parts.mid(0, 1));
    write("firmware_package", Seed().flag(false).bytes(readFile(scratch("package.bin"))));
    Seed made;
    // Two parts given field by field: board, model name, image length and image bytes. Both carry
    // board 0x2010C, so this seed also covers a repeated board number; their images are 4 and 2
    // bytes long.
    made.flag(true).range(1, 2).u32(0x2010C).until("DV-GC2010C").range(1, 4).bytes("WOXF").u32(0x2010C)
        .until(kChinese.toUtf8()).range(1, 2).bytes("\x01\x02");
    write("firmware_package", made);
}

// ---- Frames of the simulated cameras -----------------------------------------------------

struct Camera {
    WOX_HANDLE handle = nullptr;
    // Kept because WOXSIM_SetFeature addresses the simulated camera by serial number, while the
    // other camera calls take the handle.
    QByteArray serial;
};

// Opens the first listed device with this model name. A failure to create or open it gives false
// without trying a later device of the same model.
bool openModel(const char* model, Camera& camera)
{
    auto list = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
    std::memset(list.get(), 0, sizeof *list);
    if (WOX_CC_EnumDevices(WOX_GIGE_DEVICE | WOX_USB_DEVICE, list.get()) != WOX_OK)
        return false;
    // Bounded by the array size as well as by the reported count, so that a larger count can't
    // lead past stDeviceInfo.
    for (uint32_t i = 0; i < list->nDeviceNum && i < WOX_MAX_DEVICE_NUM; ++i) {
        const CameraDeviceInfo& info = list->stDeviceInfo[i];
        // Name and serial number are kept in a different SpecialInfo member for USB than for GigE,
        // so the transport has to be known before either is read.
        const bool usb = info.nTLayerType == WOX_USB_DEVICE;
        const char* name = usb ? info.SpecialInfo.stUsb3VInfo.chModelName : info.SpecialInfo.stGigEInfo.chModelName;
        if (std::strncmp(name, model, 32) != 0)
            continue;
        const char* serial = usb ? info.SpecialInfo.stUsb3VInfo.chSerialNumber : info.SpecialInfo.stGigEInfo.chSerialNumber;
        // strnlen stops after 16 characters, so a field filled to its end without a zero byte is
        // not read beyond that.
        camera.serial = QByteArray(serial, int(strnlen(serial, 16)));
        return WOX_CC_CreateHandle(&camera.handle, &info) == WOX_OK &&
               WOX_CC_OpenDevice(camera.handle, WOX_ACCESS_EXCLUSIVE, 0) == WOX_OK;
    }
    return false;
}

// Closes the device while its handle still exists, then destroys the handle and clears it, so that
// the camera no longer refers to it.
void closeCamera(Camera& camera)
{
    WOX_CC_CloseDevice(camera.handle);
    WOX_CC_DestroyHandle(camera.handle);
    camera.handle = nullptr;
}

// One frame in the camera's current settings; empty when none came.
QByteArray grab(Camera& camera, GrabFrameInfo& info)
{
    if (WOX_CC_StartGrabbing(camera.handle) != WOX_OK)
        return QByteArray();
    // 8 MiB, or 8388608 bytes, far more than the small frames requested in this program need.
    std::vector<unsigned char> buffer(8 << 20);
    std::memset(&info, 0, sizeof info);
    const int status = WOX_CC_GetOneFrameTimeout(camera.handle, buffer.data(), unsigned(buffer.size()), &info, 5000);
    // Stopped before the status is looked at, so that a failed grab doesn't leave the camera
    // grabbing while frames goes on to change its settings.
    WOX_CC_StopGrabbing(camera.handle);
    if (status != WOX_OK)
        return QByteArray();
    // Copies just the nFrameLen bytes received; the large buffer ends with this function.
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), int(info.nFrameLen));
}

WOX_IC_HANDLE codec()
{
    static WOX_IC_HANDLE handle = WOX_IC_CreateHandle();
    return handle;
}

// The frame as the codec's JPEG encoder makes a picture of it.
QByteArray jpegOf(uint32_t codecType, const QByteArray& frame, uint16_t width, uint16_t height)
{
    // The codec names the buffer size to provide. The picture itself is usually shorter, so only
    // outLength bytes are returned below.
    const uint32_t size = WOX_IC_GetSaveBufferSize(codecType, width, height, WOX_IC_IMAGE_JPEG);
    std::vector<uint8_t> out(size);
    WOX_IC_SaveImageParam p{};
    p.srcPixelType = codecType;
    p.srcData = reinterpret_cast<const uint8_t*>(frame.constData());
    p.srcLength = uint32_t(frame.size());
    p.width = width;
    p.height = height;
    p.imageType = WOX_IC_IMAGE_JPEG;
    p.outData = out.data();
    p.outBufferSize = size;
    p.jpegQuality = 80;
    p.bayerMethod = WOX_IC_BAYER_BILINEAR;
    // A format the encoder refuses gives an empty array, and frames then writes no JPEG seed for
    // it.
    if (WOX_IC_SaveImage(codec(), &p) != WOX_IC_OK)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(p.outLength));
}

// The display converter's layout of a camera format (see the fuzz target's list); -1 for none.
int displayLayout(uint32_t codecType)
{
    // The numbers are positions in the display_convert target's own list and go into its seeds as
    // they are, so the two have to change together. Formats without a case here, such as the Bayer
    // ones, get no display seed.
    switch (codecType) {
    case WOX_IC_PIXEL_MONO8: return 0;
    case WOX_IC_PIXEL_MONO10: return 1;
    case WOX_IC_PIXEL_MONO12: return 2;
    case WOX_IC_PIXEL_MONO10_PACKED: return 3;
    case WOX_IC_PIXEL_MONO12_PACKED: return 4;
    case WOX_IC_PIXEL_YUV422_UYVY: return 5;
    case WOX_IC_PIXEL_YUV422_YUYV: return 6;
    case WOX_IC_PIXEL_RGB8: return 7;
    default: return -1;
    }
}

void frames()
{
    Camera camera;
    // Without this camera the rest of the function is skipped, including the JPEG camera at its
    // end. The seeds of the other functions have been written by then.
    if (!openModel("DV-GC2010C", camera)) {
        std::fprintf(stderr, "no simulated colour camera\n");
        return;
    }
    // 40 by 18 pixels keep the seeds small: a Mono8 frame has 720 bytes.
    WOX_CC_SetIntValue(camera.handle, "Width", 40);
    WOX_CC_SetIntValue(camera.handle, "Height", 18);
    const char* formats[] = {"Mono8", "BayerRG8", "BayerGR10", "BayerGB12Packed", "BayerBG10Packed", "RGB8Packed",
                             "BGR8Packed", "YUV422Packed", "YUV422_YUYV_Packed"};
    for (const char* format : formats) {
        // A format the camera refuses is skipped, as otherwise the previous format would be
        // grabbed a second time.
        if (WOX_CC_SetEnumValueByString(camera.handle, "PixelFormat", format) != WOX_OK)
            continue;
        GrabFrameInfo info;
        const QByteArray frame = grab(camera, info);
        const int type = QImageCodecProc::ToCodecPixelType(info.enPixelType);
        if (frame.isEmpty() || type < 0)
            continue;
        // As grabbed, then the same bytes read as an odd size.
        write("pixel_convert", Seed().range(0, type).range(0, 1).range(0, 1).range(1, info.nWidth)
                                   .range(1, info.nHeight).flag(true).range(0, 1).range(1, 80).bytes(frame));
        // Read by PixelConvertFuzz as target 3 (DISPLAY32), Bayer method 2, 13 by 7 pixels, saving
        // on, picture type 0 and quality 90. 13 * 7 * 4 = 364 bytes allow four bytes for each
        // pixel; left returns the whole frame if it is shorter.
        write("pixel_convert", Seed().range(0, type).range(0, 3).range(0, 2).range(1, 13).range(1, 7).flag(true)
                                   .range(0, 0).range(1, 90).bytes(frame.left(13 * 7 * 4)));
        const int layout = displayLayout(uint32_t(type));
        if (layout >= 0) {
            write("display_convert", Seed().range(0, layout).range(1, info.nWidth).range(1, info.nHeight)
                                         .flag(true).bytes(frame));
            // Here the whole frame follows the smaller size, so there are bytes left over: 13 by 7
            // pixels of Mono8 need 91 of the 720.
            write("display_convert", Seed().range(0, layout).range(1, 13).range(1, 7).flag(true).bytes(frame));
        }
        const QByteArray jpeg = jpegOf(uint32_t(type), frame, info.nWidth, info.nHeight);
        // Mono8, which is layout 0, gets 3 as its first number and the other formats get 1. The
        // second number allows four bytes per pixel, 4 * 40 * 18 = 2880 for this frame size.
        if (!jpeg.isEmpty())
            write("jpeg_decode", Seed().range(0, layout == 0 ? 3 : 1).range(1, 4 * info.nWidth * info.nHeight)
                                     .bytes(jpeg));
    }

    // Frame-specific information over the first bytes, and the chunk values of the record.
    WOX_CC_SetEnumValueByString(camera.handle, "PixelFormat", "Mono8");
    // 511 is 0x1FF, the same nine bits that the seed below gives as its first number.
    WOXSIM_SetFeature(camera.serial.constData(), "FrameSpecInfo_Reg", "511");
    GrabFrameInfo info;
    QByteArray frame = grab(camera, info);
    // The frame record is stored as raw memory, so these seeds depend on the layout of
    // GrabFrameInfo and have to be made again when it changes.
    if (!frame.isEmpty())
        write("embedded_info", Seed().u32(0x1FF).bytes(QByteArray(reinterpret_cast<const char*>(&info), sizeof info))
                                   .bytes(frame.left(64)));
    // Cleared again, so that the next frame is grabbed with chunk mode on and this setting off.
    WOXSIM_SetFeature(camera.serial.constData(), "FrameSpecInfo_Reg", "0");
    WOX_CC_SetBoolValue(camera.handle, "ChunkModeActive", true);
    frame = grab(camera, info);
    if (!frame.isEmpty())
        write("embedded_info", Seed().u32(0x121).bytes(QByteArray(reinterpret_cast<const char*>(&info), sizeof info))
                                   .bytes(frame.left(12)));
    // The SDK's own feature file, as it saves it, before and after a few changes.
    const QByteArray saved = QFile::encodeName(scratch("features.txt"));
    // The file is read only after a successful save; otherwise a missing or earlier file could
    // become the seed.
    if (WOX_CC_FeatureSave(camera.handle, saved.constData()) == WOX_OK)
        write("sdk_feature_file", readFile(scratch("features.txt")));
    // The second save overwrites features.txt, whose first contents are already in the corpus.
    WOX_CC_SetIntValue(camera.handle, "Width", 1024);
    WOX_CC_SetFloatValue(camera.handle, "ExposureTime", 4321.0f);
    WOX_CC_SetEnumValueByString(camera.handle, "PixelFormat", "BayerRG12");
    if (WOX_CC_FeatureSave(camera.handle, saved.constData()) == WOX_OK)
        write("sdk_feature_file", readFile(scratch("features.txt")));
    closeCamera(camera);

    // A camera that sends JPEG frames.
    if (openModel("DV-UC2010C", camera)) {
        WOX_CC_SetIntValue(camera.handle, "Width", 56);
        WOX_CC_SetIntValue(camera.handle, "Height", 30);
        // Only a camera that accepted JPEG mode is grabbed from, since the seed stores the frame
        // as it comes, without a pass through jpegOf.
        if (WOX_CC_SetEnumValueByString(camera.handle, "ImageCompressionMode", "JPEG") == WOX_OK) {
            frame = grab(camera, info);
            if (!frame.isEmpty())
                write("jpeg_decode", Seed().range(0, 2).range(1, 4 * 56 * 30).bytes(frame));
        }
        closeCamera(camera);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Resolved against the current folder before the environment is changed, so a relative
    // argument means the folder the caller meant.
    g_corpus = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Has to come before the seed functions: localSettings deletes the settings file, favorites
    // overwrites the favourites, and scratch files go into the home folder.
    dorvtest::isolateProcessEnvironment();
    // Set before openModel first lists devices, so that the choice is in place when the cameras
    // are looked up.
    qputenv("DORV_CAMERA_BACKENDS", "sim");
    QCoreApplication app(argc, argv);
    conversions();
    lutCurves();
    favorites();
    localSettings();
    featureSets();
    projects();
    firmware();
    frames();
    return 0;
}
