// The camera-free rules of saving and recording: formulas, disk check, names, folders
// and the record parameter bytes.
#include "SaveRules.h"

#include "TestEnvironment.h"
#include "ZELInterface.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Out-of-range settings are clamped: -5 must give the row of 0 and 250 the row of 100. The
// in-range rows fit 50 + q * 49 / 100 for JPEG and 128 + q * 8036 / 100 for the bit rate, both cut
// to whole numbers: quality 40 gives 69.6, so 69, and 3342.4, so 3342.
TEST(SaveRules, QualityAndBitRateTables)
{
    struct Case {
        int quality;
        uint32_t jpeg;
        uint32_t bitRate;
    };
    const Case cases[] = {
        {0, 50, 128}, {1, 50, 208}, {40, 69, 3342}, {50, 74, 4146}, {99, 98, 8083}, {100, 99, 8164},
        {-5, 50, 128}, {250, 99, 8164},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveRules::JpegQuality(c.quality), c.jpeg) << "quality " << c.quality;
        EXPECT_EQ(SaveRules::VideoBitRate(c.quality), c.bitRate) << "quality " << c.quality;
    }
}

// Units 1, 2 and 3 are a second, a minute and an hour in milliseconds; other numbers must give 0.
// A span below 1 is raised to 1.
TEST(SaveRules, TimeUnitsAndFrameSpan)
{
    EXPECT_EQ(SaveRules::TimeUnitMs(1), 1000);
    EXPECT_EQ(SaveRules::TimeUnitMs(2), 60000);
    EXPECT_EQ(SaveRules::TimeUnitMs(3), 3600000);
    EXPECT_EQ(SaveRules::TimeUnitMs(0), 0);
    EXPECT_EQ(SaveRules::TimeUnitMs(4), 0);
    EXPECT_EQ(SaveRules::FrameSpan(0), 1u) << "a span of 0 would divide by zero";
    EXPECT_EQ(SaveRules::FrameSpan(-3), 1u);
    EXPECT_EQ(SaveRules::FrameSpan(5), 5u);
}

// The node count is the larger of the setting and two seconds of frames rounded up, then limited
// to the blocks that fit the cap, and at least 1. At 29.97 fps, 59.94 frames become 60. At 500
// fps, 1000 nodes are wanted, but 100 MiB holds only 50 blocks of 2 MiB.
TEST(SaveRules, QueueHoldsTheSettingAndSecondsOfFramesWithinItsMemory)
{
    // 64 bits wide because 4096 * kMiB is 2^32, which would wrap to 0 in 32 bits.
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    constexpr size_t kBlock = 2 * kMiB;
    struct Case {
        int setting;
        double rate;
        uint64_t cap;
        uint32_t nodes;
    };
    // Two seconds of frames (kQueueSeconds).
    const Case cases[] = {
        {3, 30.0, 4096 * kMiB, 60},
        {3, 29.97, 4096 * kMiB, 60},    // a part frame counts whole
        {100, 30.0, 4096 * kMiB, 100},  // the setting asks for more
        {3, 500.0, 4096 * kMiB, 1000},
        {3, -1.0, 4096 * kMiB, 60},     // rate not known yet: 30 fps assumed
        {3, 0.0, 4096 * kMiB, 60},
        {0, 30.0, 4096 * kMiB, 60},
        {3, 500.0, 100 * kMiB, 50},     // within the memory cap
        {200, 30.0, 100 * kMiB, 50},
        {3, 30.0, kMiB, 1},             // never below one node
    };
    // The node counts in the table are worked out for two seconds, so a changed constant stops the
    // test here instead of failing row by row.
    ASSERT_EQ(SaveRules::kQueueSeconds, 2.0);
    for (const Case& c : cases) {
        EXPECT_EQ(SaveRules::QueueNodes(c.setting, kBlock, c.rate, c.cap), c.nodes)
            << "setting " << c.setting << ", rate " << c.rate << ", cap " << c.cap / kMiB << " MiB";
    }
    // The real cap may differ between machines, so only its plausibility is checked: above zero
    // and below 2^50 bytes.
    const uint64_t cap = SaveRules::QueueMemoryCap();
    EXPECT_GT(cap, 0u);
    EXPECT_LT(cap, uint64_t(1) << 50);
}

// The limit is half a byte per pixel, or two bytes while recording, and a disk exactly at the
// limit counts as full. 2000000 free bytes lie between the two limits, so only the recording row
// is full. A negative free size is not reported as full. The 4 GiB row catches a cut to 32 bits,
// which would turn it into 0 and report a full disk.
TEST(SaveRules, DiskFullTable)
{
    constexpr int64_t kGiB = int64_t(1) << 30;
    struct Case {
        int64_t free;
        bool recording;
        bool full;
    };
    // 1920 x 1080: limit 1036800 bytes, 4147200 while recording.
    const Case cases[] = {
        {-1, false, false},          {0, false, true},           {1036800, false, true},
        {1036801, false, false},     {4147200, true, true},      {4147201, true, false},
        {2000000, true, true},       {2000000, false, false},    {4 * kGiB - 1, false, false},
        {4 * kGiB, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveRules::IsDiskFull(c.free, 1920, 1080, c.recording), c.full)
            << "free " << c.free << " recording " << c.recording;
}

TEST(SaveRules, PictureExtensions)
{
    EXPECT_EQ(SaveRules::PictureExtension(0), QStringLiteral("bmp"));
    EXPECT_EQ(SaveRules::PictureExtension(1), QStringLiteral("jpg"));
    EXPECT_EQ(SaveRules::PictureExtension(2), QStringLiteral("raw"));
    EXPECT_EQ(SaveRules::PictureExtension(9), QStringLiteral("raw"));
}

// Tests that depend on the home or user data folder run on the isolated fixture. They need a suite
// name of their own because GoogleTest does not allow TEST and TEST_F in one suite.
class SaveRulesFiles : public dorvtest::IsolatedTest
{
};

TEST_F(SaveRulesFiles, OutputFolderRules)
{
    EXPECT_EQ(SaveRules::OutputFolder(QString()), ZELInterface::userDataPath() + QStringLiteral("/Data"))
        << "an empty folder must not mean the root of the file system";
    EXPECT_EQ(SaveRules::OutputFolder(QStringLiteral("  ")), ZELInterface::userDataPath() + QStringLiteral("/Data"));
    EXPECT_EQ(SaveRules::OutputFolder(QStringLiteral("/data/pictures/")), QStringLiteral("/data/pictures"));
    EXPECT_EQ(SaveRules::OutputFolder(QStringLiteral("/data/pictures")), QStringLiteral("/data/pictures"));
    // Stripping the trailing slash must spare the root, or the path would become empty.
    EXPECT_EQ(SaveRules::OutputFolder(QStringLiteral("/")), QStringLiteral("/"));
}

TEST_F(SaveRulesFiles, HighestPictureIndexLooksOnlyAtThisPrefix)
{
    const QString folder = QDir::homePath() + QStringLiteral("/pics");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(SaveRules::HighestPictureIndex(folder, QStringLiteral("cam")), 0u);
    // Only cam1, cam12 and cam7 count for "cam". The others have a foreign extension, another
    // prefix, no number, a letter after the number, or a number too large for 32 bits, which must
    // be skipped rather than wrapped.
    for (const char* name : {"cam1.bmp", "cam12.jpg", "cam7.raw", "cam99.txt", "other500.bmp", "cam.bmp",
                             "cam3x.bmp", "cam99999999999.raw"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(SaveRules::HighestPictureIndex(folder, QStringLiteral("cam")), 12u);
    EXPECT_EQ(SaveRules::HighestPictureIndex(folder, QStringLiteral("other")), 500u);
    // Read as a regular expression, "c.m" would match the cam files and give 12.
    EXPECT_EQ(SaveRules::HighestPictureIndex(folder, QStringLiteral("c.m")), 0u) << "the prefix is not a pattern";
    EXPECT_EQ(SaveRules::HighestPictureIndex(folder + QStringLiteral("/missing"), QStringLiteral("cam")), 0u);
}

TEST(SaveRules, RecordParameterBytes)
{
    WOX_IC_RecordParam record;
    char path[SaveRules::kMaxRecordPathBytes + 1];
    // The path buffer is not initialised here, so the zeros checked after its text have to come
    // from FillRecordParam.
    ASSERT_TRUE(SaveRules::FillRecordParam(record, 27, 1920, 1080, 29.5f, 40, 0, QStringLiteral("/v/\u00e9.avi"),
                                           path));
    // Fields are read by byte offset, not by name, so a moved or resized member fails the test
    // even though the code still compiles.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    float f = 0;
    std::memcpy(&u32, bytes + 0, 4);
    EXPECT_EQ(u32, 27u);
    std::memcpy(&u16, bytes + 4, 2);
    EXPECT_EQ(u16, 1920);
    std::memcpy(&u16, bytes + 6, 2);
    EXPECT_EQ(u16, 1080);
    std::memcpy(&f, bytes + 8, 4);
    EXPECT_EQ(f, 29.5f);
    std::memcpy(&u32, bytes + 12, 4);
    EXPECT_EQ(u32, 3342u);
    std::memcpy(&u32, bytes + 16, 4);
    EXPECT_EQ(u32, 1u) << "AVI is container 1";
    const char* pathPointer = nullptr;
    // The record stores the address of the caller's buffer, not a copy of the text, so the buffer
    // must live as long as the record is used. The offsets assume 8-byte pointers: 24 to 31 hold
    // the pointer and the reserved bytes start at 32.
    std::memcpy(&pathPointer, bytes + 24, sizeof pathPointer);
    EXPECT_EQ(pathPointer, path);
    EXPECT_STREQ(path, "/v/\xc3\xa9.avi") << "the path is UTF-8";
    for (size_t i = std::strlen(path); i < sizeof path; ++i)
        ASSERT_EQ(path[i], 0) << "zero-filled at " << i;
    for (size_t i = 32; i < sizeof record; ++i)
        ASSERT_EQ(bytes[i], 0) << "reserved byte " << i;

    // The format argument and the container number run opposite ways: format 0 is container 1,
    // format 1 is container 0. Reusing the record and buffer also shows that a second call
    // replaces the earlier values.
    ASSERT_TRUE(SaveRules::FillRecordParam(record, 0, 640, 480, 30.0f, 100, 1, QStringLiteral("/a.mp4"), path));
    EXPECT_EQ(record.container, 0u) << "MP4 is container 0";
    EXPECT_EQ(record.bitRate, 8164u);
}

// The limit is 255 bytes of UTF-8 plus the terminator, counted after conversion. A slash, 250
// letters and ".avi" make exactly 255; one letter more must be refused, since a shortened path
// would name a different file.
TEST(SaveRules, RecordPathIsRefusedRatherThanCut)
{
    WOX_IC_RecordParam record;
    char path[SaveRules::kMaxRecordPathBytes + 1];
    const QString fits = QStringLiteral("/") + QString(250, QLatin1Char('a')) + QStringLiteral(".avi");
    ASSERT_EQ(fits.toUtf8().size(), 255);
    EXPECT_TRUE(SaveRules::FillRecordParam(record, 0, 64, 48, 30.0f, 40, 0, fits, path));
    EXPECT_EQ(std::strlen(path), 255u);

    const QString tooLong = QStringLiteral("/") + QString(251, QLatin1Char('a')) + QStringLiteral(".avi");
    EXPECT_FALSE(SaveRules::FillRecordParam(record, 0, 64, 48, 30.0f, 40, 0, tooLong, path));
    // Two bytes a character: 128 characters are 256 bytes.
    EXPECT_FALSE(SaveRules::FillRecordParam(record, 0, 64, 48, 30.0f, 40, 0, QString(128, QChar(0xe9)), path));
    // An empty path is refused as well.
    EXPECT_FALSE(SaveRules::FillRecordParam(record, 0, 64, 48, 30.0f, 40, 0, QString(), path));
}

}  // namespace
