/*
 * Checks the settings object against its INI file in both directions: text planted in the file is
 * read through the getters, and values given to the setters are looked up in the file afterwards.
 * QLocalCfg is a singleton, so the order of steps decides what a test sees: write the file, call
 * GetInstance, check, and call ReleaseInstance before new text is to be picked up. Qt's QSettings
 * serves as a second, independent reader of the same file.
 */
#include "QLocalCfg.h"
#include "TestEnvironment.h"
#include "ZELInterface.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

class LocalCfg : public dorvtest::IsolatedTest
{
protected:
    // The instance goes first, while the environment of the base fixture still stands, because
    // releasing it may still touch the settings file.
    void TearDown() override
    {
        QLocalCfg::ReleaseInstance();
        dorvtest::IsolatedTest::TearDown();
    }

    // The tests call this while no instance exists, so that the next GetInstance reads the new
    // text. The QFile destructor closes the file on return, which makes the text visible to that
    // reader.
    static void writeFile(const QByteArray& text)
    {
        QFile file(QLocalCfg::FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    static QByteArray readFile()
    {
        QFile file(QLocalCfg::FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Every key in the order it is written, with its value in a fresh file.
const char* const kFreshFile =
    "[AddCamera]\n"
    "IP=0.0.0.0\n"
    "\n"
    "[General]\n"
    "UserLevel=0\n"
    "AutoScanNewDev=true\n"
    "\n"
    "[Recording]\n"
    "SaveMode=0\n"
    "OutputFolder=%1\n"
    "RecdingVedioFormat=0\n"
    "VideoQualityType=0\n"
    "VideoQuality=40\n"
    "EnableSetFixedPlaybackSpeed=false\n"
    "FixedPlaybackSpeed=25\n"
    "ImgFormat=1\n"
    "ImgQualityType=0\n"
    "ImgQuality=40\n"
    "ImgSaveMode=0\n"
    "ImgSaveSpanFrames=1\n"
    "ImgSaveFixedFrames=false\n"
    "ImgSaveFixedFramesNum=1000\n"
    "ImgSaveSpanTime=1\n"
    "ImgSaveSpanTimeUnit=1\n"
    "ImgSaveFixedTime=false\n"
    "ImgSaveFixedTimeNum=5\n"
    "ImgSaveFixedTimeUnit=2\n"
    "ImgSavePreFileName=Image_\n"
    "ImgSaveFileNameIndex=0\n"
    "\n"
    "[NetWorkCfg]\n"
    "AutoCheckNetwork=true\n"
    "AutoLostPacketConfig=true\n"
    "\n"
    "[Buffers]\n"
    "SDKBufferSize=1\n"
    "ImgSaveBufferSize=3\n"
    "\n"
    "[View]\n"
    "ViewShowFlage=3\n"
    "StatusShowFlage=159\n"
    "FrameShowFlage=0\n"
    "\n"
    "[Common]\n"
    "FirstStartClient=false\n"
    "RenderEngine=1\n"
    "\n"
    "[ResendPackage]\n"
    "IsChecked=true\n"
    "Percent=10\n"
    "Time=50\n"
    "\n"
    "[CrossHelperEditor]\n"
    "WidthPercent=5\n"
    "HeightPercent=5\n"
    "XOffset=0\n"
    "YOffset=0\n"
    "CrossColor=#E60404\n"
    "CrossThickness=1\n";

}  // namespace

// The first instance is made with no file present, the case in which the output folder defaults to
// the Data folder and that folder is created.
TEST_F(LocalCfg, firstRunCreatesTheDataFolderAndWritesEveryKeyInGroupOrder)
{
    EXPECT_FALSE(QFile::exists(QLocalCfg::FilePath()));
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    ASSERT_NE(cfg, nullptr);
    const QString data = ZELInterface::userDataPath() + "/Data";
    EXPECT_EQ(cfg->GetOutputFolder(), data);
    EXPECT_TRUE(QDir(data).exists());
    EXPECT_TRUE(cfg->GetFirstStartClient());
    EXPECT_EQ(cfg->GetImgSavePreFileName(), "Image_");
    EXPECT_EQ(cfg->GetCrossColor(), "#E60404");
    EXPECT_EQ(cfg->GetResendPercent(), 10);

    QLocalCfg::ReleaseInstance();
    // The template has a single %1, the output folder, since that path depends on the environment.
    // The comparison is exact, so a new key, a changed order or a lost blank line fails here and
    // calls for an edit of kFreshFile.
    const QString expected = QString::fromLatin1(kFreshFile).arg(data);
    EXPECT_EQ(QString::fromLatin1(readFile()), expected);
    // The whole file reads back through Qt's own INI reader.
    QSettings settings(QLocalCfg::FilePath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("Recording/OutputFolder").toString(), data);
    EXPECT_EQ(settings.value("CrossHelperEditor/CrossColor").toString(), "#E60404");

    // This instance finds the file the first one left. The flag read true in memory during the
    // first run, but the file already stored false, so the first start is now over.
    cfg = QLocalCfg::GetInstance();
    ASSERT_NE(cfg, nullptr);
    EXPECT_FALSE(cfg->GetFirstStartClient());
}

// Two sets of defaults exist, and this pins the one for a file that is present but lacks a key.
// VideoQuality still falls back to 40, as in a fresh file, but ResendPercent gives 0 instead of 10
// and CrossColor an empty text instead of #E60404.
TEST_F(LocalCfg, partialFileReadsTheDefaultsOfAFileThatLacksTheKey)
{
    writeFile("[General]\nUserLevel=2\n");
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetUserLevel(), 2);
    EXPECT_TRUE(cfg->GetAutoScanNewDev());
    EXPECT_TRUE(cfg->GetFirstStartClient());
    EXPECT_EQ(cfg->GetRenderEngine(), 1);
    EXPECT_EQ(cfg->GetAddCameraIP(), "0.0.0.0");
    EXPECT_EQ(cfg->GetOutputFolder(), "");  // the Data folder is only for a missing file
    EXPECT_EQ(cfg->GetImgSavePreFileName(), "");
    EXPECT_EQ(cfg->GetCrossColor(), "");
    EXPECT_FALSE(cfg->GetResendIsChecked());
    EXPECT_EQ(cfg->GetResendPercent(), 0);
    EXPECT_EQ(cfg->GetResendTime(), 0);
    EXPECT_EQ(cfg->GetCrossWidthPercent(), 0);
    EXPECT_EQ(cfg->GetCrossHeightPercent(), 0);
    EXPECT_EQ(cfg->GetCrossThickness(), 0);
    EXPECT_EQ(cfg->GetVideoQuality(), 40);
    EXPECT_EQ(cfg->GetFixedPlaybackSpeed(), 25);
    EXPECT_EQ(cfg->GetImgFormat(), 1);
    EXPECT_EQ(cfg->GetImgSaveFixedFramesNum(), 1000);
    EXPECT_EQ(cfg->GetImgSaveFixedTimeUnit(), 2);
    EXPECT_EQ(cfg->GetImgSaveBufferSize(), 3);
    EXPECT_EQ(cfg->GetViewShowFlage(), 3);
    EXPECT_EQ(cfg->GetStatusShowFlage(), 159);
    EXPECT_TRUE(cfg->GetAutoCheckNetwork());
    EXPECT_TRUE(cfg->GetAutoLostPacketConfig());
}

// Unreadable text does not bring back the default: VideoQuality=abc gives 0, not 40. A fraction is
// cut, so 29.97 gives 29, and a flag accepts 1 as true while an unknown word such as maybe is
// false.
TEST_F(LocalCfg, oddValuesInTheFile)
{
    writeFile("[Recording]\nFixedPlaybackSpeed=29.97\nVideoQuality=abc\nOutputFolder=\n"
              "EnableSetFixedPlaybackSpeed=maybe\nImgSaveFixedFrames=1\n"
              "[%General]\nUserLevel=1\n");
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetFixedPlaybackSpeed(), 29);
    EXPECT_EQ(cfg->GetVideoQuality(), 0);
    EXPECT_EQ(cfg->GetOutputFolder(), "");
    EXPECT_FALSE(cfg->GetEnableSetFixedPlaybackSpeed());
    EXPECT_TRUE(cfg->GetImgSaveFixedFrames());
    EXPECT_EQ(cfg->GetUserLevel(), 1);  // the group as Qt writes it for "General/..."

    // A set value replaces the odd text in the file: 29.97 is gone after Save, and 30 is stored as
    // a plain whole number.
    cfg->SetFixedPlaybackSpeed(30);
    cfg->Save();
    QSettings settings(QLocalCfg::FilePath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("Recording/FixedPlaybackSpeed").toString(), "30");
}

// Below the range gives the minimum and above it the maximum, inf included. A nan compares false
// with both limits, so a clamp by comparison alone would let it through; it gets the default
// instead. Inside the range the fraction is dropped: 99.9 gives 99.
TEST_F(LocalCfg, playbackSpeedOutsideItsRangeIsBroughtIntoIt)
{
    // Converting a number beyond int's range to int is undefined: the getter must clamp first.
    const struct {
        const char* stored;
        int speed;
    } cases[] = {
        {"1e20", QLocalCfg::kMaxFixedPlaybackSpeed},  {"-1e20", QLocalCfg::kMinFixedPlaybackSpeed},
        {"nan", QLocalCfg::kDefaultFixedPlaybackSpeed}, {"inf", QLocalCfg::kMaxFixedPlaybackSpeed},
        {"500", QLocalCfg::kMaxFixedPlaybackSpeed},   {"0", QLocalCfg::kMinFixedPlaybackSpeed},
        {"99.9", 99},                                 {"1", 1},
    };
    for (const auto& c : cases) {
        writeFile(QByteArray("[Recording]\nFixedPlaybackSpeed=") + c.stored + "\n");
        QLocalCfg* cfg = QLocalCfg::GetInstance();
        ASSERT_NE(cfg, nullptr);
        EXPECT_EQ(cfg->GetFixedPlaybackSpeed(), c.speed) << c.stored;
        // Without this the next round would still get the instance made for the previous text.
        // Released before the next writeFile, it also cannot overwrite the new case.
        QLocalCfg::ReleaseInstance();
    }
}

// A prefix edited in the file is read without what a picture name may not hold: no path
// separators, dots or blanks reach a picture's name.
TEST_F(LocalCfg, storedPicturePrefixIsReadCleaned)
{
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"../../up_", "up_"},
        {"a/b\\\\c", "abc"},
        {"/etc/passwd", "etcpasswd"},
        {"x.y z", "xyz"},
        {"\xe5\x9b\xbe\xe5\x83\x8f_7", "\xe5\x9b\xbe\xe5\x83\x8f_7"},  // letters of any script stay
        {"..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        QLocalCfg::ReleaseInstance();
        // The quotes make the INI reader take the value as one text, in which a backslash is an
        // escape: the four in the C++ literal of the second case are two in the file and one in
        // the value, which the cleaning then removes.
        writeFile(QByteArray("[Recording]\nImgSavePreFileName=\"") + c.stored + "\"\n");
        QLocalCfg* cfg = QLocalCfg::GetInstance();
        ASSERT_NE(cfg, nullptr);
        EXPECT_EQ(cfg->GetImgSavePreFileName(), QString::fromUtf8(c.read));
    }
}

// Each value set here differs from the one in a fresh file, so a setting that is not stored or not
// read back shows up as a mismatch. A new setting needs a line in both lists, again with a value
// other than its default.
TEST_F(LocalCfg, everySettingRoundTripsThroughTheFile)
{
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    ASSERT_NE(cfg, nullptr);
    // Texts that need escaping: separators, quotes, backslashes, outer blanks, a leading @,
    // characters beyond ASCII.
    const QString folder = QString::fromUtf8(" /data/相机, \"one\"; a=b\\c @x ");
    // Text that starts with @Variant( is Qt's notation for a serialized value in INI files. If the
    // leading @ were written unescaped, QSettings would try to decode it instead of returning the
    // text.
    const QString prefix = QStringLiteral("@Variant(1)");
    const QString ip = QStringLiteral("10.0.0.7");
    const QString colour = QStringLiteral("#00ff7f");

    cfg->SetRenderEngine(0);
    cfg->SetAddCameraIP(ip);
    cfg->SetUserLevel(2);
    cfg->SetAutoScanNewDev(false);
    cfg->SetSaveMode(1);
    cfg->SetOutputFolder(folder);
    cfg->SetRecdingVedioFormat(2);
    cfg->SetVideoQualityType(1);
    cfg->SetVideoQuality(77);
    cfg->SetEnableSetFixedPlaybackSpeed(true);
    cfg->SetFixedPlaybackSpeed(60);
    cfg->SetImgFormat(2);
    cfg->SetImgQualityType(2);
    cfg->SetImgQuality(90);
    cfg->SetImgSaveMode(1);
    cfg->SetImgSaveSpanFrames(7);
    cfg->SetImgSaveFixedFrames(true);
    cfg->SetImgSaveFixedFramesNum(12345);
    cfg->SetImgSaveSpanTime(9);
    cfg->SetImgSaveSpanTimeUnit(3);
    cfg->SetImgSaveFixedTime(true);
    cfg->SetImgSaveFixedTimeNum(17);
    cfg->SetImgSaveFixedTimeUnit(1);
    cfg->SetImgSavePreFileName(prefix);
    cfg->SetImgSaveFileNameIndex(1);
    cfg->SetAutoCheckNetwork(false);
    cfg->SetAutoLostPacketConfig(false);
    cfg->SetSDKBufferSize(8);
    cfg->SetImgSaveBufferSize(11);
    cfg->SetViewShowFlage(1);
    cfg->SetStatusShowFlage(8191);
    cfg->SetFrameShowFlage(2);
    cfg->SetResendIsChecked(false);
    cfg->SetResendPercent(33);
    cfg->SetResendTime(250);
    cfg->SetCrossWidthPercent(40);
    cfg->SetCrossHeightPercent(60);
    cfg->SetCrossXOffset(-12);
    cfg->SetCrossYOffset(34);
    cfg->SetCrossColor(colour);
    cfg->SetCrossThickness(3);
    // No Save comes before this: the values must be in the file once the instance has been
    // released.
    QLocalCfg::ReleaseInstance();

    cfg = QLocalCfg::GetInstance();
    ASSERT_NE(cfg, nullptr);
    EXPECT_FALSE(cfg->GetFirstStartClient());
    EXPECT_EQ(cfg->GetRenderEngine(), 0);
    EXPECT_EQ(cfg->GetAddCameraIP(), ip);
    EXPECT_EQ(cfg->GetUserLevel(), 2);
    EXPECT_FALSE(cfg->GetAutoScanNewDev());
    EXPECT_EQ(cfg->GetSaveMode(), 1);
    EXPECT_EQ(cfg->GetOutputFolder(), folder);
    EXPECT_EQ(cfg->GetRecdingVedioFormat(), 2);
    EXPECT_EQ(cfg->GetVideoQualityType(), 1);
    EXPECT_EQ(cfg->GetVideoQuality(), 77);
    EXPECT_TRUE(cfg->GetEnableSetFixedPlaybackSpeed());
    EXPECT_EQ(cfg->GetFixedPlaybackSpeed(), 60);
    EXPECT_EQ(cfg->GetImgFormat(), 2);
    EXPECT_EQ(cfg->GetImgQualityType(), 2);
    EXPECT_EQ(cfg->GetImgQuality(), 90);
    EXPECT_EQ(cfg->GetImgSaveMode(), 1);
    EXPECT_EQ(cfg->GetImgSaveSpanFrames(), 7);
    EXPECT_TRUE(cfg->GetImgSaveFixedFrames());
    EXPECT_EQ(cfg->GetImgSaveFixedFramesNum(), 12345);
    EXPECT_EQ(cfg->GetImgSaveSpanTime(), 9);
    EXPECT_EQ(cfg->GetImgSaveSpanTimeUnit(), 3);
    EXPECT_TRUE(cfg->GetImgSaveFixedTime());
    EXPECT_EQ(cfg->GetImgSaveFixedTimeNum(), 17);
    EXPECT_EQ(cfg->GetImgSaveFixedTimeUnit(), 1);
    EXPECT_EQ(cfg->GetImgSavePreFileName(), QStringLiteral("Variant1"));  // read as a picture name allows
    EXPECT_EQ(cfg->GetImgSaveFileNameIndex(), 1);
    EXPECT_FALSE(cfg->GetAutoCheckNetwork());
    EXPECT_FALSE(cfg->GetAutoLostPacketConfig());
    EXPECT_EQ(cfg->GetSDKBufferSize(), 8);
    EXPECT_EQ(cfg->GetImgSaveBufferSize(), 11);
    EXPECT_EQ(cfg->GetViewShowFlage(), 1);
    EXPECT_EQ(cfg->GetStatusShowFlage(), 8191);
    EXPECT_EQ(cfg->GetFrameShowFlage(), 2);
    EXPECT_FALSE(cfg->GetResendIsChecked());
    EXPECT_EQ(cfg->GetResendPercent(), 33);
    EXPECT_EQ(cfg->GetResendTime(), 250);
    EXPECT_EQ(cfg->GetCrossWidthPercent(), 40);
    EXPECT_EQ(cfg->GetCrossHeightPercent(), 60);
    EXPECT_EQ(cfg->GetCrossXOffset(), -12);
    EXPECT_EQ(cfg->GetCrossYOffset(), 34);
    EXPECT_EQ(cfg->GetCrossColor(), colour);
    EXPECT_EQ(cfg->GetCrossThickness(), 3);

    // Qt's own reader agrees on the escaped texts.
    QSettings settings(QLocalCfg::FilePath(), QSettings::IniFormat);
    // QSettings in Qt 5 reads INI files as Latin-1 unless a codec is set, and the folder name
    // holds characters beyond that. The codec has to be set before the first value is read.
    settings.setIniCodec("UTF-8");
    EXPECT_EQ(settings.value("Recording/OutputFolder").toString(), folder);
    // The file keeps the prefix as it was set; the getter above returned Variant1 because the
    // cleaning happens on reading.
    EXPECT_EQ(settings.value("Recording/ImgSavePreFileName").toString(), prefix);
}

TEST_F(LocalCfg, saveKeepsTheObjectAndWritesTheCurrentValues)
{
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    ASSERT_NE(cfg, nullptr);
    cfg->SetCrossThickness(4);
    cfg->Save();
    EXPECT_EQ(QLocalCfg::GetInstance(), cfg);
    // The line breaks on both sides make this a whole-line match, so a value such as 40 would not
    // pass for 4.
    EXPECT_TRUE(readFile().contains("\nCrossThickness=4\n"));
    EXPECT_TRUE(readFile().contains("\nFirstStartClient=false\n"));
    EXPECT_TRUE(cfg->GetFirstStartClient());  // stays true in memory for the whole first run
}
