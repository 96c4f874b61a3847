// The Recording page of the options dialog: which controls each save mode shows, how the
// quality presets and values follow each other, the stop conditions, the file-name prefix
// the page accepts, the check of the saving folder, and that every key goes back to the
// settings whether its control is shown or not.
#include "OptionsTestSupport.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomFolderSelectWidget.h"
#include "JUXCustomLineEdit.h"
#include "JUXCustomRadioButton.h"
#include "JUXCustomSpinBox.h"
#include "QRecordingCfg.h"

#include <QDir>
#include <QLabel>
#include <QValidator>

#include <memory>

namespace {

using optionstest::named;

// Object names of the controls, grouped by the rows that appear and disappear together; a test
// builds the expected set by adding groups. A name belongs to one group only: shown walks
// kAllControls, so a name listed twice would be reported twice and no longer match a single
// expected entry.
const QStringList kBase = {"folder", "recording", "continuous"};
const QStringList kVideoRows = {"videoPreset", "videoQuality", "originalRate", "customRate", "frameRate", "fps"};
const QStringList kPictureRows = {"imgFormat", "prefix", "namingFormat", "byFrame", "byTime"};
// Kept apart from kPictureRows because a capture can show its picture rows without these: BMP and
// RAW go without them, JPG has them.
const QStringList kImageQualityRows = {"imgPreset", "imgQuality"};
const QStringList kFrameRows = {"frameInterval", "frameStop", "frameCount", "frameCountUnit"};
const QStringList kTimeRows = {"timeInterval", "timeIntervalUnit", "timeStop", "timeSpan", "timeSpanUnit",
                               "timeSpanSpacer"};
// Built from the lists above, so it has to stay below them: objects of one source file are
// initialized from top to bottom. A control whose name is not in here escapes expectShown, even
// when it is wrongly visible.
const QStringList kAllControls = kBase + QStringList{"videoFormat"} + kVideoRows + kPictureRows + kImageQualityRows +
                                 kFrameRows + kTimeRows;
// Labels that come and go with a control of their row.
const std::pair<const char*, const char*> kLabelOfControl[] = {
    {"Saving Path:", "folder"},        {"Video Format:", "videoFormat"},   {"Video Quality:", "videoPreset"},
    {"Playback Speed:", "originalRate"}, {"Picture Format:", "imgFormat"}, {"Image Quality:", "imgPreset"},
    {"File Naming Rule:", "prefix"},   {"Capturing Mode", "prefix"},       {"Prefix:", "prefix"},
    {"Format:", "namingFormat"},       {"Frame(s)", "frameInterval"},
};

// A test writes its settings through cfg() first and builds the page afterwards, since the page
// takes up the stored values while it is constructed. To see other stored values a test builds
// another page.
class RecordingPage : public optionstest::OptionsTest
{
protected:
    // The page has no parent and is not shown on screen; the returned pointer is its owner, and it
    // goes at the end of the scope that holds it.
    std::unique_ptr<QRecordingCfg> build()
    {
        auto page = std::make_unique<QRecordingCfg>();
        return page;
    }

    // The controls of the page that would show with it.
    static QStringList shown(QRecordingCfg* page)
    {
        // The page itself is not on screen, so isVisible would be false for all its controls;
        // isVisibleTo tells whether a control would appear if the page did. A name without a
        // control is skipped here and shows up as a difference in expectShown when the control was
        // expected.
        QStringList names;
        for (const QString& name : kAllControls) {
            auto* control = page->findChild<QWidget*>(name);
            if (control && control->isVisibleTo(page))
                names << name;
        }
        return names;
    }

    // Finds a label by its exact text, because the labels are not looked up by object name. A
    // missing one marks the test as failed but does not stop it, so the caller has to check for
    // null.
    static QLabel* label(QRecordingCfg* page, const QString& text)
    {
        for (QLabel* l : page->findChildren<QLabel*>()) {
            if (l->text() == text)
                return l;
        }
        ADD_FAILURE() << "no label " << text.toStdString();
        return nullptr;
    }

    // Compares the visible controls with the expected ones as sorted lists, so the order in which
    // a test adds its groups does not matter. Then it checks that the labels follow their
    // controls: "Capturing Mode" and "Prefix:", for example, are both visible exactly when the
    // prefix field is.
    static void expectShown(QRecordingCfg* page, QStringList expected)
    {
        QStringList actual = shown(page);
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);
        for (const auto& [text, control] : kLabelOfControl) {
            QLabel* l = label(page, QString::fromUtf8(text));
            if (l) {
                EXPECT_EQ(l->isVisibleTo(page), page->findChild<QWidget*>(control)->isVisibleTo(page)) << text;
            }
        }
    }

    // Selects an entry by its text, so the tests do not depend on list positions. The ASSERT
    // leaves only this helper; the test that called it runs on with the old entry. Choosing the
    // entry that is already current emits no index change, so a test has to start from another
    // one.
    static void choose(JUXCustomComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    }
};

TEST_F(RecordingPage, EachSaveModeShowsOnlyItsControls)
{
    // Values outside the known ones hide nothing. Capture mode 5 shows the frame rows and the time
    // rows together, and save mode 3 shows every control although its capture mode is 0 and would
    // hide the time rows in a normal capture.
    const struct {
        const char* name;
        int saveMode, videoFormat, imgFormat, captureMode;
        QStringList visible;
    } cases[] = {
        {"recording RAW", 0, 2, 1, 0, kBase + QStringList{"videoFormat"}},
        {"recording AVI", 0, 0, 1, 0, kBase + QStringList{"videoFormat"} + kVideoRows},
        {"capturing BMP by frame", 1, 0, 0, 0, kBase + kPictureRows + kFrameRows},
        {"capturing JPG by time", 1, 0, 1, 1, kBase + kPictureRows + kImageQualityRows + kTimeRows},
        {"capturing RAW, no capture mode", 1, 0, 2, 5, kBase + kPictureRows + kFrameRows + kTimeRows},
        {"unknown save mode", 3, 0, 1, 0, kAllControls},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cfg()->SetSaveMode(c.saveMode);
        cfg()->SetRecdingVedioFormat(c.videoFormat);
        cfg()->SetImgFormat(c.imgFormat);
        cfg()->SetImgSaveMode(c.captureMode);
        auto page = build();
        expectShown(page.get(), c.visible);
        // For save mode 3 both comparisons are false, so neither button may be checked.
        EXPECT_EQ(named<JUXCustomRadioButton>(page.get(), "recording")->isChecked(), c.saveMode == 0);
        EXPECT_EQ(named<JUXCustomRadioButton>(page.get(), "continuous")->isChecked(), c.saveMode == 1);
    }
}

// One page goes through all the steps and is not rebuilt, so each expectation also depends on the
// choices before it. This covers the updates made by signals, where the previous test covers the
// state after loading.
TEST_F(RecordingPage, ChoosingFormatsAndModesShowsTheirRowsAtOnce)
{
    // The starting values are RAW video, BMP pictures and capture by frame, so that the first
    // choice of AVI, JPG and by time is a real change each time.
    cfg()->SetSaveMode(0);
    cfg()->SetRecdingVedioFormat(2);
    cfg()->SetImgFormat(0);
    cfg()->SetImgSaveMode(0);
    auto page = build();
    QRecordingCfg* p = page.get();

    choose(named<JUXCustomComboBox>(p, "videoFormat"), "AVI");
    expectShown(p, kBase + QStringList{"videoFormat"} + kVideoRows);

    named<JUXCustomRadioButton>(p, "continuous")->click();
    expectShown(p, kBase + kPictureRows + kFrameRows);
    choose(named<JUXCustomComboBox>(p, "imgFormat"), "JPG");
    expectShown(p, kBase + kPictureRows + kImageQualityRows + kFrameRows);
    named<JUXCustomRadioButton>(p, "byTime")->click();
    expectShown(p, kBase + kPictureRows + kImageQualityRows + kTimeRows);
    // Only the image quality rows go; the time rows stay because by time is still chosen.
    choose(named<JUXCustomComboBox>(p, "imgFormat"), "RAW");
    expectShown(p, kBase + kPictureRows + kTimeRows);

    // The video format was left at AVI before the switch to capturing, so the quality and playback
    // rows come back with the recording mode.
    named<JUXCustomRadioButton>(p, "recording")->click();
    expectShown(p, kBase + QStringList{"videoFormat"} + kVideoRows);
    choose(named<JUXCustomComboBox>(p, "videoFormat"), "RAW");
    expectShown(p, kBase + QStringList{"videoFormat"});
}

// The bands are 1 to 40 for Normal, 41 to 70 for Better and 71 to 100 for Best. The two controls
// drive each other, and the danger is a loop: 55 selects Better, whose own value is 70, and that
// selection must not push the 55 up to 70.
TEST_F(RecordingPage, QualityValueSelectsThePresetOfItsBandAndKeepsItsValue)
{
    const struct {
        int value;
        const char* preset;
    } bands[] = {{1, "Normal"}, {40, "Normal"}, {41, "Better"}, {55, "Better"}, {70, "Better"}, {71, "Best"},
                 {100, "Best"}};
    auto page = build();
    for (const char* kind : {"video", "img"}) {
        // The temporary string behind qPrintable lives until the end of the whole statement, long
        // enough for the lookup.
        auto* preset = named<JUXCustomComboBox>(page.get(), qPrintable(QString::fromLatin1(kind) + "Preset"));
        auto* quality = named<QIntegerParamSetCtrl>(page.get(), qPrintable(QString::fromLatin1(kind) + "Quality"));
        for (const auto& band : bands) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(band.value));
            optionstest::commit(quality, band.value);
            EXPECT_EQ(preset->currentText(), band.preset);
            EXPECT_EQ(quality->GetValue(), band.value);
        }
        // Choosing a preset moves the value to the preset's own.
        choose(preset, "Normal");
        // The loop above ended at 100 with Best selected, so choosing Normal was a real change of
        // entry.
        EXPECT_EQ(quality->GetValue(), 40);
        choose(preset, "Better");
        EXPECT_EQ(quality->GetValue(), 70);
        // Better stays selected with a value that is not its own. The step to Best must still land
        // on 100.
        optionstest::commit(quality, 55);
        choose(preset, "Best");
        EXPECT_EQ(quality->GetValue(), 100);
    }
}

// The stored pairs contradict each other on purpose: 90 lies in the band of Best but is stored
// with Normal, and 12 lies in the band of Normal but is stored with Best. Loading shows both
// numbers as stored and lets neither correct the other.
TEST_F(RecordingPage, StoredQualityWinsOverItsPresetWhenLoaded)
{
    cfg()->SetVideoQualityType(0);
    cfg()->SetVideoQuality(90);
    cfg()->SetImgQualityType(2);
    cfg()->SetImgQuality(12);
    auto page = build();
    EXPECT_EQ(named<JUXCustomComboBox>(page.get(), "videoPreset")->currentText(), "Normal");
    EXPECT_EQ(named<QIntegerParamSetCtrl>(page.get(), "videoQuality")->GetValue(), 90);
    EXPECT_EQ(named<JUXCustomComboBox>(page.get(), "imgPreset")->currentText(), "Best");
    EXPECT_EQ(named<QIntegerParamSetCtrl>(page.get(), "imgQuality")->GetValue(), 12);
}

TEST_F(RecordingPage, StopConditionEnablesItsCountWithoutHidingIt)
{
    const struct {
        int captureMode;
        const char* check;
        QStringList dependents;
    } cases[] = {
        {0, "frameStop", {"frameCount", "frameCountUnit"}},
        {1, "timeStop", {"timeSpan", "timeSpanUnit", "timeSpanSpacer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        for (bool stored : {false, true}) {
            cfg()->SetSaveMode(1);
            cfg()->SetImgSaveMode(c.captureMode);
            // Both stop flags get the same value, though the page shows only the one that belongs
            // to the capture mode.
            cfg()->SetImgSaveFixedFrames(stored);
            cfg()->SetImgSaveFixedTime(stored);
            auto page = build();
            auto* check = named<JUXCustomCheckBox>(page.get(), c.check);
            EXPECT_EQ(check->isChecked(), stored);
            // The state is checked before each click, so the three rounds see the loaded state,
            // the opposite one and the loaded state again. This covers both directions whichever
            // way the flag was stored.
            for (int click = 0; click < 3; ++click) {
                for (const QString& name : c.dependents) {
                    auto* w = page->findChild<QWidget*>(name);
                    EXPECT_EQ(w->isEnabled(), check->isChecked()) << name.toStdString() << " click " << click;
                    EXPECT_TRUE(w->isVisibleTo(page.get())) << name.toStdString();
                }
                check->click();
            }
        }
    }
}

TEST_F(RecordingPage, PlaybackChoiceEnablesTheFrameRate)
{
    cfg()->SetEnableSetFixedPlaybackSpeed(false);
    auto page = build();
    auto* rate = named<JUXCustomSpinBox>(page.get(), "frameRate");
    auto* fps = named<QLabel>(page.get(), "fps");
    EXPECT_FALSE(rate->isEnabled());
    named<JUXCustomRadioButton>(page.get(), "customRate")->click();
    EXPECT_TRUE(rate->isEnabled());
    EXPECT_TRUE(fps->isEnabled());
    named<JUXCustomRadioButton>(page.get(), "originalRate")->click();
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_FALSE(fps->isEnabled());

    cfg()->SetEnableSetFixedPlaybackSpeed(true);
    // 150 lies above the range of the spin box, which takes the nearest value it allows, 99.
    cfg()->SetFixedPlaybackSpeed(150);
    auto custom = build();
    EXPECT_TRUE(named<JUXCustomSpinBox>(custom.get(), "frameRate")->isEnabled());
    EXPECT_EQ(named<JUXCustomSpinBox>(custom.get(), "frameRate")->value(), 99);
}

TEST_F(RecordingPage, PrefixTakesLettersDigitsMarksAndUnderscoresOnly)
{
    auto page = build();
    auto* prefix = named<JUXCustomLineEdit>(page.get(), "prefix");
    const QValidator* validator = prefix->validator();
    ASSERT_NE(validator, nullptr);
    // The combining accent is a character of its own and neither a letter nor a digit, so that
    // text passes only because marks are allowed. An empty prefix is a complete, valid input too.
    const struct {
        QString text;
        bool accepted;
    } cases[] = {
        {"Image_", true},
        {"", true},
        {"Cam_01", true},
        {QString::fromUtf8("相机_2"), true},
        {QString::fromUtf8("Kamera_Ä"), true},
        {QString::fromUtf8("cafe\u0301"), true},  // e with a combining accent
        {"a b", false},
        {"a.b", false},
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"..", false},
        {"a*", false},
        {"a-b", false},
    };
    for (const auto& c : cases) {
        // validate takes its text by reference and may change it, so it gets a copy. Only
        // Acceptable counts as accepted; an Intermediate result counts as refused.
        QString text = c.text;
        int position = 0;
        EXPECT_EQ(validator->validate(text, position) == QValidator::Acceptable, c.accepted) << text.toStdString();
    }

    // Typing: refused characters do not appear; pasting a refused text changes nothing.
    prefix->clear();
    // The keys arrive one at a time and each is judged by itself: the space, the dot and the slash
    // are dropped, and the typing goes on after them.
    QTest::keyClicks(prefix, QStringLiteral("Line 7./x"));
    EXPECT_EQ(prefix->text(), "Line7x");
    // insert offers the text as one piece, so "../etc" is refused whole and does not leave its
    // letters behind as "Line7xetc".
    prefix->insert(QStringLiteral("../etc"));
    EXPECT_EQ(prefix->text(), "Line7x");
    prefix->insert(QString::fromUtf8("_相机"));
    EXPECT_EQ(prefix->text(), QString::fromUtf8("Line7x_相机"));
}

TEST_F(RecordingPage, SavingFolderCheckAcceptsOnlyAFolderThatExists)
{
    ASSERT_TRUE(QDir().mkpath(tempPath("videos")));
    {
        // The inner scope closes the file before the page looks at it. It exists, but as a file
        // and not a folder, so a check for mere existence would let it pass.
        QFile file(tempPath("plain.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        QString folder;
        bool passes;
    } cases[] = {
        {tempPath("videos"), true},
        {QString(), true},  // the working folder
        {tempPath("missing"), false},
        {tempPath("plain.txt"), false},
        {tempPath("missing/deeper"), false},
    };
    auto page = build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The counts below are per case, so the box of the previous case has to go first.
        responder.clear();
        named<JUXCustomFolderSelectWidget>(page.get(), "folder")->setText(c.folder);
        EXPECT_EQ(page->CheckSavingPath(), c.passes);
        if (c.passes) {
            EXPECT_EQ(responder.count(), 0);
        } else {
            // An ASSERT, because the lines below read the last record and need one to be there.
            ASSERT_EQ(responder.count(), 1);
            EXPECT_EQ(responder.last().text,
                      "The saving path in Recording tab doesn't exist. Please reselect saving path.");
            EXPECT_EQ(responder.last().title, "DORV");
            EXPECT_EQ(responder.last().iconStyle, 3);
        }
    }
}

// Sends the settings through the page and compares the stored group before and after. The first
// case captures BMP by time, so the video, image quality and frame rows are hidden; the second
// records AVI, so the picture rows are hidden. Their values must survive all the same.
TEST_F(RecordingPage, EveryKeyIsStoredBackWhetherItsControlIsShownOrNot)
{
    ASSERT_TRUE(QDir().mkpath(tempPath("out")));
    // The second case pairs video preset 2 with quality 3, which lies in the band of preset 0, so
    // a page that derived one from the other on the way back would be caught.
    const struct {
        int saveMode, videoFormat, videoPreset, videoQuality;
        bool customRate;
        int frameRate, imgFormat, imgPreset, imgQuality, captureMode, spanFrames;
        bool fixedFrames;
        int framesNum, spanTime, spanTimeUnit;
        bool fixedTime;
        int timeNum, timeUnit;
        const char* prefix;
        int naming;
    } cases[] = {
        {1, 2, 1, 66, true, 30, 0, 2, 77, 1, 5, true, 500, 7, 3, true, 9, 1, "Line_A", 1},
        {0, 0, 2, 3, false, 12, 2, 1, 50, 0, 10000, false, 100000, 60, 2, false, 60, 3, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saveMode);
        // Valid only until the instance is released below; after that the test calls cfg() again.
        QLocalCfg* stored = cfg();
        stored->SetSaveMode(c.saveMode);
        stored->SetOutputFolder(tempPath("out"));
        stored->SetRecdingVedioFormat(c.videoFormat);
        stored->SetVideoQualityType(c.videoPreset);
        stored->SetVideoQuality(c.videoQuality);
        stored->SetEnableSetFixedPlaybackSpeed(c.customRate);
        stored->SetFixedPlaybackSpeed(c.frameRate);
        stored->SetImgFormat(c.imgFormat);
        stored->SetImgQualityType(c.imgPreset);
        stored->SetImgQuality(c.imgQuality);
        stored->SetImgSaveMode(c.captureMode);
        stored->SetImgSaveSpanFrames(c.spanFrames);
        stored->SetImgSaveFixedFrames(c.fixedFrames);
        stored->SetImgSaveFixedFramesNum(c.framesNum);
        stored->SetImgSaveSpanTime(c.spanTime);
        stored->SetImgSaveSpanTimeUnit(c.spanTimeUnit);
        stored->SetImgSaveFixedTime(c.fixedTime);
        stored->SetImgSaveFixedTimeNum(c.timeNum);
        stored->SetImgSaveFixedTimeUnit(c.timeUnit);
        stored->SetImgSavePreFileName(QString::fromLatin1(c.prefix));
        stored->SetImgSaveFileNameIndex(c.naming);
        stored->Save();
        // Read from the file rather than from the object, so it has to follow the Save.
        const QVariantMap expected = optionstest::storedGroup("Recording");
        auto page = build();

        // Fresh settings with their defaults; the page writes its controls into them.
        QLocalCfg::ReleaseInstance();
        // Without this the new instance would read the old values back from the file, and the
        // comparison at the end would succeed without the page.
        ASSERT_TRUE(QFile::remove(QLocalCfg::FilePath()));
        cfg()->Save();
        // Proves that the defaults differ from the case. If they were equal, a page that stored
        // nothing would pass.
        ASSERT_NE(optionstest::storedGroup("Recording"), expected);
        page->SaveToCfg();
        cfg()->Save();
        EXPECT_EQ(optionstest::storedGroup("Recording"), expected);
        QLocalCfg::ReleaseInstance();
    }
}

TEST_F(RecordingPage, UnknownSaveModeChecksNeitherButtonAndStaysUnknownUntilChosen)
{
    cfg()->SetSaveMode(3);
    auto page = build();
    EXPECT_FALSE(named<JUXCustomRadioButton>(page.get(), "recording")->isChecked());
    EXPECT_FALSE(named<JUXCustomRadioButton>(page.get(), "continuous")->isChecked());
    page->SaveToCfg();
    // With neither button checked the page stores -1, not the 3 it was loaded with. Code that
    // reads the mode has to treat any number besides 0 and 1 as unknown.
    EXPECT_EQ(cfg()->GetSaveMode(), -1);
    named<JUXCustomRadioButton>(page.get(), "continuous")->click();
    page->SaveToCfg();
    EXPECT_EQ(cfg()->GetSaveMode(), 1);
}

}  // namespace

namespace {

// The entries in list order, so a comparison also fixes where an entry stands.
QStringList itemTexts(const JUXCustomComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

}  // namespace

// The client records MP4 when the settings say so, though the page offers only AVI and RAW:
// a stored MP4 shows as MP4 with its quality rows, and OK keeps it in the file until the
// user picks another format.
TEST_F(RecordingPage, StoredMp4ShowsAsMp4AndStaysMp4UntilAnotherFormatIsChosen)
{
    cfg()->SetSaveMode(0);
    cfg()->SetRecdingVedioFormat(1);
    cfg()->Save();
    QLocalCfg::ReleaseInstance();  // read back from the file, as the client starts

    auto page = build();
    auto* format = named<JUXCustomComboBox>(page.get(), "videoFormat");
    EXPECT_EQ(format->currentText(), QStringLiteral("MP4"));
    // MP4 stands between the two formats on offer and is not appended at the end.
    EXPECT_EQ(itemTexts(format), (QStringList{"AVI", "MP4", "RAW"}));
    expectShown(page.get(), kBase + QStringList{"videoFormat"} + kVideoRows);
    page->SaveToCfg();
    cfg()->Save();
    // The value comes out of the file as text, hence the conversion.
    EXPECT_EQ(optionstest::storedGroup("Recording").value("RecdingVedioFormat").toInt(), 1);

    choose(format, "AVI");
    page->SaveToCfg();
    cfg()->Save();
    EXPECT_EQ(optionstest::storedGroup("Recording").value("RecdingVedioFormat").toInt(), 0);

    // Stored as AVI, the page offers its two formats only.
    auto again = build();
    // In this shorter list RAW is at index 1, while its stored number is 2, so the list position
    // cannot serve as the stored value.
    EXPECT_EQ(itemTexts(named<JUXCustomComboBox>(again.get(), "videoFormat")), (QStringList{"AVI", "RAW"}));
}
