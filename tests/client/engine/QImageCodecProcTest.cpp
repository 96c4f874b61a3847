// The camera task's codec wrapper: raw and encoded recordings, input after stop, write
// failures, and the camera pixel formats it hands to the codec.
#include "QImageCodecProc.h"
#include "MediaPackets.h"
#include "TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

namespace {

using dorvtest::packetsIn;

// Each test gets a fresh wrapper whose codec handle exists before the body runs, plus a path
// buffer and one grey picture that match what record() describes. The tests then drive the wrapper
// through start, input and stop, and check both the return codes and what ended up on disk.
class CodecProc : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the body, so no test runs without
        // a handle.
        ASSERT_EQ(proc.CreateHandle(), 0);
    }

    // A record as the camera task fills it: path copied into a zero-filled 256-byte buffer.
    WOX_IC_RecordParam record(const QString& file, uint32_t container)
    {
        // The bytes need a named owner, because constData() points into them until the copy below
        // is done.
        const QByteArray utf8 = file.toUtf8();
        std::fill(std::begin(pathBuffer), std::end(pathBuffer), '\0');
        // At most 255 bytes are copied, so the last byte stays zero and the path is terminated; a
        // longer path would be cut.
        std::copy_n(utf8.constData(), std::min<int>(utf8.size(), 255), pathBuffer);
        WOX_IC_RecordParam r{};
        r.pixelType = WOX_IC_PIXEL_MONO8;
        r.width = 32;
        r.height = 24;
        r.frameRate = 20.0f;
        r.bitRate = 1000;
        r.container = container;
        // This points into the fixture, so it stays valid after the return, but the next record()
        // call overwrites the path that earlier params refer to. Start one recording before
        // preparing the next.
        r.filePath = pathBuffer;
        return r;
    }

    QImageCodecProc proc;
    char pathBuffer[256] = {};
    // 768 bytes, exactly one 8-bit picture at the 32 x 24 that record() announces.
    std::vector<unsigned char> frame = std::vector<unsigned char>(32 * 24, 90);
};

TEST_F(CodecProc, RawRecordingWritesTheFramesAsTheyCame)
{
    const QString file = tempPath("rec.raw");
    WOX_IC_RecordParam r = record(file, 0);
    ASSERT_EQ(proc.StartRecord(&r, QImageCodecProc::RecordRaw, file), 0);
    EXPECT_FALSE(proc.IsRecordStopped());
    const unsigned char a[3] = {1, 2, 3};
    const unsigned char b[2] = {4, 5};
    EXPECT_EQ(proc.InputRecordData(a, 3), 0);
    EXPECT_EQ(proc.InputRecordData(b, 2), 0);
    EXPECT_EQ(proc.StopRecord(), 0);
    EXPECT_EQ(proc.InputRecordData(a, 3), 0);  // nothing open: ignored
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The two inputs of 3 and 2 bytes must lie back to back, with no header or padding between
    // them.
    EXPECT_EQ(f.readAll(), QByteArray("\x01\x02\x03\x04\x05", 5));
    EXPECT_EQ(proc.GetRecordPath(), file);
}

TEST_F(CodecProc, RawRecordingReportsAFullDiskAndForgetsTheFile)
{
    const QString file = "/dev/full";
    if (!QFile::exists(file))
        GTEST_SKIP() << "no /dev/full";
    WOX_IC_RecordParam r = record(file, 0);
    ASSERT_EQ(proc.StartRecord(&r, QImageCodecProc::RecordRaw, file), 0);
    // The device opens normally but refuses every write, so the error can only surface here and
    // not in StartRecord.
    EXPECT_EQ(proc.InputRecordData(frame.data(), unsigned(frame.size())), -25);
    // 0 does not mean written: the failed write left no file open, so this input is ignored like
    // input after a stop.
    EXPECT_EQ(proc.InputRecordData(frame.data(), unsigned(frame.size())), 0);
    EXPECT_EQ(proc.StopRecord(), 0);
}

TEST_F(CodecProc, StartWithoutAPathOrAWritableFolderFails)
{
    WOX_IC_RecordParam r = record(QString(), 1);
    EXPECT_EQ(proc.StartRecord(&r, QImageCodecProc::RecordAvi, QString()), -4);
    // A missing parameter block gives the same -4 as an empty path, even though the path argument
    // is usable.
    EXPECT_EQ(proc.StartRecord(nullptr, QImageCodecProc::RecordAvi, tempPath("x.avi")), -4);

    const QString missing = tempPath("no-folder/x.raw");
    WOX_IC_RecordParam raw = record(missing, 0);
    // A raw file that cannot be opened gives the wrapper's own -25, while the encoded start below
    // returns the codec's file error.
    EXPECT_EQ(proc.StartRecord(&raw, QImageCodecProc::RecordRaw, missing), -25);

    const QString avi = tempPath("no-folder/x.avi");
    WOX_IC_RecordParam enc = record(avi, 1);
    EXPECT_EQ(proc.StartRecord(&enc, QImageCodecProc::RecordAvi, avi), WOX_IC_E_FILE_OPEN);
    // The recorder did not start: input stays ignored.
    EXPECT_TRUE(proc.IsRecordStopped());
    EXPECT_EQ(proc.InputRecordData(frame.data(), unsigned(frame.size())), 0);
}

TEST_F(CodecProc, EncodedRecordingIgnoresInputAfterStop)
{
    for (int format : {int(QImageCodecProc::RecordAvi), int(QImageCodecProc::RecordMp4)}) {
        SCOPED_TRACE(format);
        const QString file = tempPath(format == QImageCodecProc::RecordAvi ? "rec.avi" : "rec.mp4");
        WOX_IC_RecordParam r = record(file, format == QImageCodecProc::RecordAvi ? 1 : 0);
        ASSERT_EQ(proc.StartRecord(&r, format, file), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(proc.InputRecordData(frame.data(), unsigned(frame.size())), 0);
        EXPECT_EQ(proc.StopRecord(), 0);
        EXPECT_TRUE(proc.IsRecordStopped());
        EXPECT_EQ(proc.InputRecordData(frame.data(), unsigned(frame.size())), 0);
        // The fourth input also returned 0, so only the packet count proves that it was dropped.
        EXPECT_EQ(packetsIn(file), 3);
    }
}

TEST_F(CodecProc, EncodedInputFailureIsAWriteError)
{
    const QString file = tempPath("rec.avi");
    WOX_IC_RecordParam r = record(file, 1);
    ASSERT_EQ(proc.StartRecord(&r, QImageCodecProc::RecordAvi, file), 0);
    // Half a picture is 384 bytes where the codec was told to expect 768.
    EXPECT_EQ(proc.InputRecordData(frame.data(), unsigned(frame.size() / 2)), -25);
    EXPECT_EQ(proc.StopRecord(), 0);
}

TEST_F(CodecProc, PicturesAndConversionGoThroughTheHandle)
{
    std::vector<unsigned char> out(32 * 24 * 4);
    WOX_IC_PixelConvertParam c{};
    c.width = 32;
    c.height = 24;
    c.srcPixelType = WOX_IC_PIXEL_MONO8;
    c.srcData = frame.data();
    c.srcLength = unsigned(frame.size());
    c.dstPixelType = WOX_IC_PIXEL_RGB8;
    c.dstData = out.data();
    c.dstBufferSize = unsigned(out.size());
    EXPECT_EQ(proc.ConvertPixelType(&c), 0);
    // Byte 302 is the third channel of pixel 100; grey 90 must be repeated in all three channels.
    EXPECT_EQ(out[3 * 100 + 2], 90);
    // Two packed 12-bit pixels share three bytes, so 768 pixels take 1152 bytes.
    EXPECT_EQ(QImageCodecProc::GetPixelSize(WOX_IC_PIXEL_BAYER_RG12_PACKED, 32, 24), 32u * 24 * 3 / 2);

    EXPECT_EQ(proc.DestroyHandle(), 0);
    // The same parameters succeeded above, so the error comes from the missing handle alone.
    // Destroying again is still a success.
    EXPECT_EQ(proc.ConvertPixelType(&c), WOX_IC_E_HANDLE);
    EXPECT_EQ(proc.DestroyHandle(), 0);
}

TEST_F(CodecProc, CameraPixelFormatsMapToCodecValues)
{
    struct Case {
        unsigned int camera;
        int codec;
    };
    // Codec values 0 to 27 appear once each, in order, which makes a gap easy to spot; -1 marks a
    // camera format with no codec value.
    const Case cases[] = {
        {0x01080001, 0},  {0x01100003, 1},  {0x01100005, 2},  {0x010C0004, 3},  {0x010C0006, 4},
        {0x01080008, 5},  {0x01080009, 6},  {0x0108000A, 7},  {0x0108000B, 8},  {0x0110000E, 9},
        {0x010C0028, 10}, {0x0110000F, 11}, {0x010C0029, 12}, {0x0110000D, 13}, {0x010C0027, 14},
        {0x0110000C, 15}, {0x010C0026, 16}, {0x01100012, 17}, {0x010C002C, 18}, {0x01100013, 19},
        {0x010C002D, 20}, {0x01100011, 21}, {0x010C002B, 22}, {0x01100010, 23}, {0x010C002A, 24},
        {0x0210001F, 25}, {0x02100032, 26}, {0x02180014, 27},
        {0x80180001, -1},  // JPEG: decoded by the engine first
        {0x02180015, -1},  // BGR8
        {0x01100007, -1},  // Mono16
        {0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QImageCodecProc::ToCodecPixelType(c.camera), c.codec) << std::hex << c.camera;
}

}  // namespace
