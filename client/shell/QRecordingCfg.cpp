/*
 * Builds the page for the saving folder, for video recording and for continuous picture capture,
 * and moves its values between the controls and the settings object QLocalCfg. Construction runs
 * build, which creates, lays out and wires the controls and measures the page, and then load,
 * which fills them with the slots already connected. The slots keep the page consistent: they show
 * or hide rows by mode and format, enable dependent fields, and tie the quality presets to the
 * quality controls. On OK the dialog first asks CheckSavingPath and then has SaveToCfg copy the
 * controls back. The slots test the shared control record for null, since destroyChildren empties
 * it.
 */
#include "QRecordingCfg.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomFolderSelectWidget.h"
#include "JUXCustomLineEdit.h"
#include "JUXCustomRadioButton.h"
#include "JUXCustomSpinBox.h"
#include "QFunction.h"
#include "QIntegerParamSetCtrl.h"
#include "QLocalCfg.h"
#include "ZELInterface.h"

#include <QButtonGroup>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <new>

namespace {

// Item data of the format combos.
constexpr int kVideoAvi = 0;
// Item data is what SaveToCfg stores, so renumbering a format changes the meaning of settings
// already saved.
constexpr int kVideoMp4 = 1;
constexpr int kVideoRaw = 2;
// These numbers are not rows: the picture combo lists BMP, RAW, JPG, so its row 1 carries the
// value 2.
constexpr int kImageBmp = 0;
constexpr int kImageJpg = 1;
constexpr int kImageRaw = 2;

// Quality presets and the value each stands for; a value picks the preset of its band.
constexpr int kPresetNormal = 0;
constexpr int kPresetBetter = 1;
constexpr int kPresetBest = 2;
// Indexed by the preset constants, which therefore have to stay 0, 1, 2. Each entry is also the
// upper edge of its band in presetForValue, so a preset's own value maps back to that preset: 70
// gives Better again.
constexpr int kPresetValues[] = {40, 70, 100};
constexpr int kQualityMin = 1;
constexpr int kQualityMax = 100;

constexpr int kPlaybackOriginal = 0;
constexpr int kPlaybackCustom = 1;
// Button ids of the capture group; SaveToCfg stores the checked one as the capture mode.
constexpr int kCaptureByFrame = 0;
constexpr int kCaptureByTime = 1;
constexpr int kNamingDateTime = 0;
constexpr int kNamingNumber = 1;
// Units start at 1, so the 0 that currentData gives for an empty selection matches no unit.
constexpr int kUnitSecond = 1;
constexpr int kUnitMinute = 2;
constexpr int kUnitHour = 3;

constexpr int kFrameRateMin = 1;
constexpr int kFrameIntervalMax = 10000;
constexpr int kFrameCountMax = 100000;
// Limits the number whatever the unit is: up to 60 seconds, 60 minutes or 60 hours.
constexpr int kTimeMax = 60;
constexpr int kFieldHeight = 26;
constexpr int kGridSpacing = 15;
// Compared with the state a check box reports, so a partially checked box counts as not checked.
constexpr int kCheckedState = Qt::Checked;
constexpr int kPathMissingIcon = 3;

const char* const kLabelStyleA = "QLabel{color:#333333; font-size:14px; font-family: Segoe UI;}";
const char* const kLabelStyleB = "QLabel{color:#666666; font-size:14px; font-family: Segoe UI;}";
const char* const kLabelStyleC = "QLabel{color:#666666; font-size:14px; font-family: Segoe UI; font-weight:bold;}";

// The bands are 1 to 40, 41 to 70 and 71 to 100: 40 gives Normal, 41 gives Better, 71 gives Best.
// Values outside 1 to 100, such as 0 or 101, give -1, which callers must test before using the
// result as a preset.
int presetForValue(int value)
{
    if (value >= kQualityMin && value <= kPresetValues[kPresetNormal])
        return kPresetNormal;
    if (value > kPresetValues[kPresetNormal] && value <= kPresetValues[kPresetBetter])
        return kPresetBetter;
    if (value > kPresetValues[kPresetBetter] && value <= kQualityMax)
        return kPresetBest;
    return -1;
}

// With no item selected the data is an invalid QVariant and the result is 0, the same number as
// AVI, BMP, Normal or Date and Time.
int currentData(const JUXCustomComboBox* combo)
{
    return combo->currentData().toInt();
}

// Takes no null pointers, so callers make sure first that the controls exist. A hidden widget
// gives up its room in the grid, which is how unused rows close up.
void showAll(std::initializer_list<QWidget*> widgets, bool shown)
{
    for (QWidget* widget : widgets)
        widget->setVisible(shown);
}

// Needs existing controls as showAll does. Enabling is independent of visibility: a field hidden
// by a mode change keeps its enabled state for when it is shown again.
void enableAll(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

}  // namespace

// Virtual calls made in a constructor reach this class's own versions, so both steps have to be
// defined here. A std::bad_alloc from build leaves the constructor, and the dialog's build catches
// it.
QRecordingCfg::QRecordingCfg(QWidget* parent) : QOptionsPage(parent)
{
    build();
    load();
}

// Leaves either a complete page or, after an exception, no children and an empty control record.
// Measuring comes last because it needs the finished layout and calls slots that touch controls
// from the whole page.
void QRecordingCfg::build()
{
    try {
        createControls();
        layOut();
        // A failed connection takes the same way out as a failed allocation, so callers have one
        // exception to handle; Init turns it into false.
        if (!wire())
            throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        // Needed when Init rebuilds an existing page: the page object outlives the failure, and
        // the slots and SaveToCfg must then find null pointers instead of half a page.
        destroyChildren();
        throw;
    }
    // The widest the page gets in either mode, every row of the mode shown. Afterwards
    // every row is shown again; loading then shows what the stored values ask for.
    const QList<QWidget*> rows = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Layouts cache their size hints. Rows have been shown or hidden just before, so both caches
    // are dropped, or the second mode could be given the width of the first.
    auto minimumWidth = [this] {
        m_ui.grid->invalidate();
        m_ui.page->invalidate();
        return m_ui.page->minimumSize().width();
    };
    // The slot is called directly, so measuring checks no radio button.
    OnRadioSaveMode(SaveModeRecording);
    showVideoDetailRows(true);
    m_widestMode = minimumWidth();
    OnRadioSaveMode(SaveModeContinuous);
    // The picture combo still stands on its first item, BMP, for which the slot hides the quality
    // row; it is shown here so that the width covers JPG too.
    showImageQualityRows(true);
    showFrameRows(true);
    showTimeRows(true);
    m_widestMode = std::max(m_widestMode, minimumWidth());
    for (QWidget* row : rows)
        row->setVisible(true);
}

// The dialog takes its fixed size from the size hints once, while it is built, so the width has to
// cover the mode that is not showing. If the visible rows need 500 and the wider mode needs 640,
// the result is 640. The height follows the visible rows alone.
QSize QRecordingCfg::minimumSizeHint() const
{
    const QSize shown = QWidget::minimumSizeHint();
    return QSize(std::max(shown.width(), m_widestMode), shown.height());
}

// Resetting the width as well makes minimumSizeHint fall back to the plain widget hint until build
// has measured again.
void QRecordingCfg::forgetControls()
{
    m_ui = Controls{};
    m_widestMode = 0;
}

// Widgets get the page as parent when they are constructed, so if a later allocation throws,
// destroyChildren finds and deletes those already made. The slots are not connected yet, so
// filling the combos here triggers none of them. Creation order also gives the default Tab order.
void QRecordingCfg::createControls()
{
    Controls& c = m_ui;
    auto label = [this](const QString& text, const char* style) {
        auto* l = new QLabel(text, this);
        l->setStyleSheet(QString::fromLatin1(style));
        return l;
    };
    // The number stored with an item is what the slots, load and SaveToCfg work with, so neither
    // the translated text nor the row matters to them.
    auto combo = [this](std::initializer_list<std::pair<QString, int>> items) {
        auto* box = new JUXCustomComboBox(this, 1);
        box->setFixedHeight(kFieldHeight);
        for (const auto& item : items)
            box->addItem(item.first, item.second);
        return box;
    };
    auto spin = [this](int minimum, int maximum) {
        auto* box = new JUXCustomSpinBox(this);
        box->setFixedHeight(kFieldHeight);
        box->setMinimum(minimum);
        if (maximum > 0)
            box->setMaximum(maximum);
        return box;
    };
    // The range matches the bands of presetForValue, so a value within it finds a preset.
    auto quality = [this]() {
        auto* control = new QIntegerParamSetCtrl(this);
        control->SetRange(kQualityMin, kQualityMax);
        control->SetIncrement(1);
        return control;
    };
    auto separator = [this]() {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return line;
    };
    // Both lists live until the function returns, and each fills two combos.
    const auto presets = {std::make_pair(tr("Normal"), kPresetNormal), std::make_pair(tr("Better"), kPresetBetter),
                          std::make_pair(tr("Best"), kPresetBest)};
    const auto units = {std::make_pair(tr("Second(s)"), kUnitSecond), std::make_pair(tr("Minute(s)"), kUnitMinute),
                        std::make_pair(tr("Hour(s)"), kUnitHour)};

    c.pathLabel = label(tr("Saving Path:"), kLabelStyleA);
    c.folder = new JUXCustomFolderSelectWidget(this);
    c.folder->setFixedHeight(kFieldHeight);
    c.separator = separator();
    c.recording = new JUXCustomRadioButton(tr("Recording"), this, 2);
    c.continuous = new JUXCustomRadioButton(tr("Continuous Capturing"), this, 2);
    c.saveModeGroup = new QButtonGroup(this);

    c.videoFormatLabel = label(tr("Video Format:"), kLabelStyleA);
    c.videoFormat = combo({{QStringLiteral("AVI"), kVideoAvi}, {QStringLiteral("RAW"), kVideoRaw}});
    c.videoQualityLabel = label(tr("Video Quality:"), kLabelStyleA);
    c.videoPreset = combo(presets);
    c.videoQuality = quality();
    c.playbackLabel = label(tr("Playback Speed:"), kLabelStyleA);
    c.originalRate = new JUXCustomRadioButton(tr("Original Frame Rate"), this, 1);
    c.customRate = new JUXCustomRadioButton(tr("Custom"), this, 1);
    c.playbackGroup = new QButtonGroup(this);
    c.frameRate = spin(kFrameRateMin, 0);  // the spin box's own maximum stays
    c.fpsLabel = label(tr("fps"), kLabelStyleB);

    c.imgFormatLabel = label(tr("Picture Format:"), kLabelStyleA);
    c.imgFormat = combo({{QStringLiteral("BMP"), kImageBmp}, {QStringLiteral("RAW"), kImageRaw},
                         {QStringLiteral("JPG"), kImageJpg}});
    c.imgQualityLabel = label(tr("Image Quality:"), kLabelStyleA);
    c.imgPreset = combo(presets);
    c.imgQuality = quality();
    c.namingLabel = label(tr("File Naming Rule:"), kLabelStyleA);
    c.prefixLabel = label(tr("Prefix:"), kLabelStyleB);
    // A starting text; load replaces it with the stored prefix.
    c.prefix = new JUXCustomLineEdit(QStringLiteral("Image_"), this);
    // The pattern is taken from QLocalCfg, so the rule for prefixes is kept in one place. The line
    // edit owns the validator, which is deleted with it.
    c.prefix->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(QLocalCfg::PicturePrefixPattern())), c.prefix));
    c.namingFormatLabel = label(tr("Format:"), kLabelStyleB);
    c.namingFormat = combo({{tr("Date and Time"), kNamingDateTime}, {tr("Increasing No."), kNamingNumber}});
    c.modeHeading = label(tr("Capturing Mode"), kLabelStyleC);
    c.modeSeparator = separator();

    c.byFrame = new JUXCustomRadioButton(tr("Capture by Frame"), this, 0);
    c.frameIntervalLabel = label(tr("Capture Every"), kLabelStyleB);
    c.frameInterval = spin(1, kFrameIntervalMax);
    c.frameIntervalUnit = label(tr("Frame(s)"), kLabelStyleB);
    c.frameStop = new JUXCustomCheckBox(tr("Stop Capturing after"), this);
    c.frameCount = spin(1, kFrameCountMax);
    c.frameCountUnit = label(tr(" Frame(s)"), kLabelStyleB);
    c.byTime = new JUXCustomRadioButton(tr("Capture by Time"), this, 0);
    c.timeIntervalLabel = label(tr("Capture Every"), kLabelStyleB);
    c.timeInterval = spin(1, kTimeMax);
    c.timeIntervalUnit = combo(units);
    c.timeIntervalSpacer = label(QStringLiteral(" "), kLabelStyleB);
    c.timeStop = new JUXCustomCheckBox(tr("Stop Capturing after"), this);
    c.timeSpan = spin(1, kTimeMax);
    c.timeSpanUnit = combo(units);
    c.timeSpanSpacer = label(QStringLiteral("  "), kLabelStyleB);
    c.captureGroup = new QButtonGroup(this);

    // The radio buttons share one parent, and without groups Qt would treat them as a single
    // exclusive set, so choosing a capture mode would clear the save mode. The ids given here are
    // what idClicked passes to the slots and what checkedId returns to SaveToCfg.
    c.saveModeGroup->addButton(c.recording, SaveModeRecording);
    c.saveModeGroup->addButton(c.continuous, SaveModeContinuous);
    c.playbackGroup->addButton(c.originalRate, kPlaybackOriginal);
    c.playbackGroup->addButton(c.customRate, kPlaybackCustom);
    c.captureGroup->addButton(c.byFrame, kCaptureByFrame);
    c.captureGroup->addButton(c.byTime, kCaptureByTime);

    const std::pair<QObject*, const char*> names[] = {
        {c.folder, "folder"},
        {c.recording, "recording"},
        {c.continuous, "continuous"},
        {c.videoFormat, "videoFormat"},
        {c.videoPreset, "videoPreset"},
        {c.videoQuality, "videoQuality"},
        {c.originalRate, "originalRate"},
        {c.customRate, "customRate"},
        {c.frameRate, "frameRate"},
        {c.fpsLabel, "fps"},
        {c.imgFormat, "imgFormat"},
        {c.imgPreset, "imgPreset"},
        {c.imgQuality, "imgQuality"},
        {c.prefix, "prefix"},
        {c.namingFormat, "namingFormat"},
        {c.byFrame, "byFrame"},
        {c.frameInterval, "frameInterval"},
        {c.frameStop, "frameStop"},
        {c.frameCount, "frameCount"},
        {c.frameCountUnit, "frameCountUnit"},
        {c.byTime, "byTime"},
        {c.timeInterval, "timeInterval"},
        {c.timeIntervalUnit, "timeIntervalUnit"},
        {c.timeStop, "timeStop"},
        {c.timeSpan, "timeSpan"},
        {c.timeSpanUnit, "timeSpanUnit"},
        {c.timeSpanSpacer, "timeSpanSpacer"},
    };
    for (const auto& [object, name] : names)
        object->setObjectName(QString::fromLatin1(name));
}

// The grid sits in a column above a stretch, which takes up the height that hidden rows release,
// so the visible rows stay together at the top. Rows 3 to 6 belong to Recording in row 2, rows 8
// to 17 to Continuous Capturing in row 7. Indentation is done with columns: details start in
// column 1, the fields of a capture mode in column 2.
void QRecordingCfg::layOut()
{
    Controls& c = m_ui;
    c.page = new QVBoxLayout(this);
    c.grid = new QGridLayout;
    c.page->addLayout(c.grid);
    c.page->addStretch();
    QGridLayout* g = c.grid;
    g->setSpacing(kGridSpacing);

    g->addWidget(c.pathLabel, 0, 0, 1, 3);
    g->addWidget(c.folder, 0, 3, 1, 7);
    g->addWidget(c.separator, 1, 0, 1, 10);
    g->addWidget(c.recording, 2, 0, 1, 3);
    g->addWidget(c.videoFormatLabel, 3, 1, 1, 2);
    g->addWidget(c.videoFormat, 3, 3, 1, 1);
    g->addWidget(c.videoQualityLabel, 4, 1, 1, 2);
    g->addWidget(c.videoPreset, 4, 3, 1, 1);
    g->addWidget(c.videoQuality, 4, 4, 1, 4);
    g->addWidget(c.playbackLabel, 5, 1, 1, 2);
    g->addWidget(c.originalRate, 5, 3, 1, 1);
    g->addWidget(c.customRate, 6, 3, 1, 1);
    g->addWidget(c.frameRate, 6, 4, 1, 1);
    g->addWidget(c.fpsLabel, 6, 5, 1, 1);
    g->addWidget(c.continuous, 7, 0, 1, 3);
    g->addWidget(c.imgFormatLabel, 8, 1, 1, 2);
    g->addWidget(c.imgFormat, 8, 3, 1, 2);
    g->addWidget(c.imgQualityLabel, 9, 1, 1, 2);
    g->addWidget(c.imgPreset, 9, 3, 1, 2);
    g->addWidget(c.imgQuality, 9, 5, 1, 4);
    g->addWidget(c.namingLabel, 10, 1, 1, 2);
    g->addWidget(c.prefixLabel, 10, 3, 1, 1);
    g->addWidget(c.prefix, 10, 4, 1, 2);
    g->addWidget(c.namingFormatLabel, 10, 6, 1, 1);
    g->addWidget(c.namingFormat, 10, 7, 1, 2);
    g->addWidget(c.modeHeading, 11, 1, 1, 2);
    g->addWidget(c.modeSeparator, 11, 3, 1, 6);
    g->addWidget(c.byFrame, 12, 1, 1, 3);
    g->addWidget(c.byTime, 15, 1, 1, 3);

    // English texts are longer: the label cells get more columns.
    const bool english = ZELInterface::language() == QLatin1String("En");
    // In English a label covers columns 2 to 4, the value 5 and 6, and the unit starts in 7;
    // otherwise the label has column 2, the value 3 and 4, and the unit starts in 5. Change these
    // numbers together, or cells overlap. The language is read while laying out, so another choice
    // takes a new build.
    const int firstSpan = english ? 3 : 1;
    const int valueColumn = english ? 5 : 3;
    const int unitColumn = english ? 7 : 5;
    const int unitLabelSpan = english ? 2 : 3;
    const int spacerColumn = english ? 8 : 6;
    g->addWidget(c.frameIntervalLabel, 13, 2, 1, firstSpan);
    g->addWidget(c.frameInterval, 13, valueColumn, 1, 2);
    g->addWidget(c.frameIntervalUnit, 13, unitColumn, 1, unitLabelSpan);
    g->addWidget(c.frameStop, 14, 2, 1, firstSpan);
    g->addWidget(c.frameCount, 14, valueColumn, 1, 2);
    g->addWidget(c.frameCountUnit, 14, unitColumn, 1, unitLabelSpan);
    g->addWidget(c.timeIntervalLabel, 16, 2, 1, firstSpan);
    g->addWidget(c.timeInterval, 16, valueColumn, 1, 2);
    g->addWidget(c.timeIntervalUnit, 16, unitColumn, 1, 1);
    g->addWidget(c.timeIntervalSpacer, 16, spacerColumn, 1, 2);
    g->addWidget(c.timeStop, 17, 2, 1, firstSpan);
    g->addWidget(c.timeSpan, 17, valueColumn, 1, 2);
    g->addWidget(c.timeSpanUnit, 17, unitColumn, 1, 1);
    g->addWidget(c.timeSpanSpacer, 17, spacerColumn, 1, 2);
}

// Stops at the first connection that fails and returns false; build then deletes the controls, and
// the connections made so far go with them. The button groups report idClicked for clicks but not
// for setChecked, whereas the combos and check boxes also report changes made by the program. That
// is why load calls the radio slots itself.
bool QRecordingCfg::wire()
{
    const Controls& c = m_ui;
    // The signal carries the row, not the item data, so the connected slots look the data up with
    // itemData.
    const auto indexChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    return connect(c.saveModeGroup, &QButtonGroup::idClicked, this, &QRecordingCfg::OnRadioSaveMode)
        && connect(c.videoFormat, indexChanged, this, &QRecordingCfg::OnVideoFormatChanged)
        && connect(c.playbackGroup, &QButtonGroup::idClicked, this, &QRecordingCfg::OnRadioRecordMode)
        && connect(c.videoPreset, indexChanged, this, &QRecordingCfg::OnVideoQualityChanged)
        && connect(c.videoQuality, &QIntegerParamSetCtrl::SigValueChanged, this,
                   &QRecordingCfg::OnVideoQualityCtrlChanged)
        && connect(c.imgFormat, indexChanged, this, &QRecordingCfg::OnImgFormatChanged)
        && connect(c.imgPreset, indexChanged, this, &QRecordingCfg::OnImgQualityChanged)
        && connect(c.imgQuality, &QIntegerParamSetCtrl::SigValueChanged, this, &QRecordingCfg::OnImgQualityCtrlChanged)
        && connect(c.captureGroup, &QButtonGroup::idClicked, this, &QRecordingCfg::OnRadioSavePicMode)
        && connect(c.frameStop, &QCheckBox::stateChanged, this, &QRecordingCfg::OnCheckFixedFrames)
        && connect(c.timeStop, &QCheckBox::stateChanged, this, &QRecordingCfg::OnCheckFixedTime);
}

// Runs with the slots connected, so the order matters: a preset before its quality value, and the
// rows to show at the very end. Without a settings object or controls it changes nothing.
void QRecordingCfg::load()
{
    const QLocalCfg* cfg = QLocalCfg::GetInstance();
    Controls& c = m_ui;
    if (!cfg || !c.recording)
        return;

    const int saveMode = cfg->GetSaveMode();
    if (saveMode == SaveModeRecording)
        c.recording->setChecked(true);
    else if (saveMode == SaveModeContinuous)
        c.continuous->setChecked(true);
    c.folder->setText(cfg->GetOutputFolder());

    // Selecting a preset moves its control; the stored value then wins.
    const int videoFormat = cfg->GetRecdingVedioFormat();
    // MP4 is offered by no item, yet the engine records it: a stored MP4 shows as what it
    // is, and stays MP4 on OK unless the user picks another format.
    if (videoFormat == kVideoMp4 && c.videoFormat->findData(kVideoMp4) < 0)
        c.videoFormat->insertItem(c.videoFormat->findData(kVideoRaw), QStringLiteral("MP4"), kVideoMp4);
    // Selects by data because rows shift: RAW is row 1 in the plain list and row 2 once MP4 has
    // been inserted before it.
    c.videoFormat->SetCurrentIndexByData(videoFormat);
    c.videoPreset->SetCurrentIndexByData(cfg->GetVideoQualityType());
    c.videoQuality->SetValue(cfg->GetVideoQuality());

    const bool custom = cfg->GetEnableSetFixedPlaybackSpeed();
    (custom ? c.customRate : c.originalRate)->setChecked(true);
    c.frameRate->setValue(cfg->GetFixedPlaybackSpeed());
    // Checking a radio button from code raises no idClicked, so OnRadioRecordMode does not run and
    // the field is enabled here.
    c.frameRate->setEnabled(custom);

    const int imgFormat = cfg->GetImgFormat();
    c.imgFormat->SetCurrentIndexByData(imgFormat);
    c.imgPreset->SetCurrentIndexByData(cfg->GetImgQualityType());
    c.imgQuality->SetValue(cfg->GetImgQuality());

    const int captureMode = cfg->GetImgSaveMode();
    if (captureMode == kCaptureByFrame)
        c.byFrame->setChecked(true);
    else if (captureMode == kCaptureByTime)
        c.byTime->setChecked(true);

    c.frameInterval->setValue(cfg->GetImgSaveSpanFrames());
    c.frameStop->setChecked(cfg->GetImgSaveFixedFrames());
    c.frameCount->setValue(cfg->GetImgSaveFixedFramesNum());
    c.timeInterval->setValue(cfg->GetImgSaveSpanTime());
    c.timeIntervalUnit->SetCurrentIndexByData(cfg->GetImgSaveSpanTimeUnit());
    c.timeStop->setChecked(cfg->GetImgSaveFixedTime());
    c.timeSpan->setValue(cfg->GetImgSaveFixedTimeNum());
    c.timeSpanUnit->SetCurrentIndexByData(cfg->GetImgSaveFixedTimeUnit());

    c.prefix->setText(cfg->GetImgSavePreFileName());
    c.namingFormat->SetCurrentIndexByData(cfg->GetImgSaveFileNameIndex());

    // A check box set to its current state reports nothing: take the enabled states from
    // the boxes once, whatever is shown.
    applyStopChecks();
    // Must follow the combos. Their slots show rows without looking at the save mode: selecting
    // JPG above shows the picture quality row even when the stored mode is Recording, and this
    // call hides it again.
    OnRadioSaveMode(saveMode);
    if (saveMode == SaveModeContinuous) {
        showImageQualityRows(imgFormat == kImageJpg);
        // Leaves the rows of the stored capture mode showing and hides those of the other.
        OnRadioSavePicMode(captureMode);
    } else {
        showVideoDetailRows(videoFormat != kVideoRaw);
    }
}

// Changes the settings object and no file; the dialog calls Save after the pages have written
// their values. Values of hidden and disabled controls are copied too, so the picture settings
// survive an OK given in Recording mode. Without settings or controls nothing is written.
void QRecordingCfg::SaveToCfg()
{
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    const Controls& c = m_ui;
    if (!cfg || !c.recording)
        return;
    cfg->SetSaveMode(c.saveModeGroup->checkedId());
    cfg->SetOutputFolder(c.folder->text());
    cfg->SetRecdingVedioFormat(currentData(c.videoFormat));
    cfg->SetVideoQualityType(currentData(c.videoPreset));
    // Stored beside the preset because a value need not equal its preset's: 55 is kept together
    // with Better, whose own value is 70.
    cfg->SetVideoQuality(c.videoQuality->GetValue());
    cfg->SetEnableSetFixedPlaybackSpeed(c.customRate->isChecked());
    cfg->SetFixedPlaybackSpeed(c.frameRate->value());
    cfg->SetImgFormat(currentData(c.imgFormat));
    cfg->SetImgQualityType(currentData(c.imgPreset));
    cfg->SetImgQuality(c.imgQuality->GetValue());
    cfg->SetImgSaveMode(c.captureGroup->checkedId());
    cfg->SetImgSaveSpanFrames(c.frameInterval->value());
    cfg->SetImgSaveFixedFrames(c.frameStop->isChecked());
    cfg->SetImgSaveFixedFramesNum(c.frameCount->value());
    cfg->SetImgSaveSpanTime(c.timeInterval->value());
    cfg->SetImgSaveSpanTimeUnit(currentData(c.timeIntervalUnit));
    cfg->SetImgSaveFixedTime(c.timeStop->isChecked());
    cfg->SetImgSaveFixedTimeNum(c.timeSpan->value());
    cfg->SetImgSaveFixedTimeUnit(currentData(c.timeSpanUnit));
    cfg->SetImgSavePreFileName(c.prefix->text());
    cfg->SetImgSaveFileNameIndex(currentData(c.namingFormat));
}

// The dialog asks this before any page writes its values, so a false result leaves the settings as
// they were and the dialog open. Once the controls are gone the answer is false as well.
bool QRecordingCfg::CheckSavingPath()
{
    if (!m_ui.folder)
        return false;
    // An empty path names the working folder, which exists.
    if (QDir(m_ui.folder->text()).exists())
        return true;
    // The message names the tab because another page may be showing when OK is pressed.
    QFunction::ShowMessageBox(this, tr("The saving path in Recording tab doesn't exist. Please reselect saving path."),
                              QString(), QString(), kPathMissingIcon);
    return false;
}

// These rows apply to AVI and MP4 and are hidden for RAW. The format row itself is not among them,
// so the user can switch back.
void QRecordingCfg::showVideoDetailRows(bool shown)
{
    const Controls& c = m_ui;
    showAll({c.videoQualityLabel, c.videoPreset, c.videoQuality, c.playbackLabel, c.originalRate, c.customRate,
              c.frameRate, c.fpsLabel},
             shown);
}

// Shown for JPG; BMP and RAW hide it.
void QRecordingCfg::showImageQualityRows(bool shown)
{
    showAll({m_ui.imgQualityLabel, m_ui.imgPreset, m_ui.imgQuality}, shown);
}

void QRecordingCfg::showFrameRows(bool shown)
{
    const Controls& c = m_ui;
    showAll({c.frameIntervalLabel, c.frameInterval, c.frameIntervalUnit, c.frameStop, c.frameCount, c.frameCountUnit},
             shown);
}

void QRecordingCfg::showTimeRows(bool shown)
{
    const Controls& c = m_ui;
    showAll({c.timeIntervalLabel, c.timeInterval, c.timeIntervalUnit, c.timeIntervalSpacer, c.timeStop, c.timeSpan,
              c.timeSpanUnit, c.timeSpanSpacer},
             shown);
}

// Passes the present states through the two slots, because a check box reports changes only. The
// controls must exist, as both boxes are read without a test.
void QRecordingCfg::applyStopChecks()
{
    OnCheckFixedFrames(m_ui.frameStop->checkState());
    OnCheckFixedTime(m_ui.timeStop->checkState());
}

// Shows the rows of one save mode and hides those of the other; a mode it does not know changes
// nothing. It does not check the radio button, so build can use it for measuring and load for the
// stored mode.
void QRecordingCfg::OnRadioSaveMode(int nSaveMode)
{
    Controls& c = m_ui;
    if (!c.recording)
        return;
    if (nSaveMode == SaveModeRecording) {
        showAll({c.videoFormatLabel, c.videoFormat}, true);
        // The details depend on the format as well, so returning to this mode with RAW selected
        // keeps them hidden.
        showVideoDetailRows(currentData(c.videoFormat) != kVideoRaw);
        showAll({c.imgFormatLabel, c.imgFormat, c.byFrame, c.byTime, c.modeHeading, c.modeSeparator, c.namingLabel,
                  c.prefixLabel, c.prefix, c.namingFormatLabel, c.namingFormat},
                 false);
        showImageQualityRows(false);
        showFrameRows(false);
        showTimeRows(false);
    } else if (nSaveMode == SaveModeContinuous) {
        showAll({c.videoFormatLabel, c.videoFormat}, false);
        showVideoDetailRows(false);
        showAll({c.imgFormatLabel, c.imgFormat}, true);
        showImageQualityRows(currentData(c.imgFormat) == kImageJpg);
        showAll({c.byFrame, c.byTime, c.modeHeading, c.modeSeparator, c.namingLabel, c.prefixLabel, c.prefix,
                  c.namingFormatLabel, c.namingFormat},
                 true);
        const bool frame = c.byFrame->isChecked();
        const bool time = c.byTime->isChecked();
        // With one capture button checked, that mode's rows show and the others hide. With neither
        // checked both conditions are true and both sets show, as happens while build measures the
        // page.
        showFrameRows(frame || !time);
        showTimeRows(time || !frame);
        applyStopChecks();
    }
}

// Looks at the format alone, not at the save mode. MP4 is handled because load may have added it
// to the list.
void QRecordingCfg::OnVideoFormatChanged(int nFormat)
{
    if (!m_ui.videoFormat)
        return;
    const int format = m_ui.videoFormat->itemData(nFormat).toInt();
    if (format == kVideoAvi || format == kVideoMp4)
        showVideoDetailRows(true);
    else if (format == kVideoRaw)
        showVideoDetailRows(false);
}

void QRecordingCfg::OnRadioRecordMode(int nPlayMode)
{
    if (!m_ui.frameRate)
        return;
    if (nPlayMode == kPlaybackOriginal)
        enableAll({m_ui.frameRate, m_ui.fpsLabel}, false);
    else if (nPlayMode == kPlaybackCustom)
        enableAll({m_ui.frameRate, m_ui.fpsLabel}, true);
}

// Moves the quality control to the value of the chosen preset, so Better sets 70. The range test
// keeps the index inside kPresetValues.
void QRecordingCfg::OnVideoQualityChanged(int nQuality)
{
    if (!m_ui.videoPreset)
        return;
    const int preset = m_ui.videoPreset->itemData(nQuality).toInt();
    if (preset >= kPresetNormal && preset <= kPresetBest)
        m_ui.videoQuality->SetValue(kPresetValues[preset]);
}

// Moves the preset to the band of the new value. Going from Normal to 55 selects Better; that
// change runs OnVideoQualityChanged, which sets the control to 70, and the last line puts 55 back.
// Within one band the row stays the same, so the combo reports no change.
void QRecordingCfg::OnVideoQualityCtrlChanged(int nValue)
{
    if (!m_ui.videoPreset)
        return;
    const int preset = presetForValue(nValue);
    if (preset >= 0)
        m_ui.videoPreset->SetCurrentIndexByData(preset);
    // The preset moved the control to its own value: the user's value stands.
    m_ui.videoQuality->SetValue(nValue);
}

void QRecordingCfg::OnImgFormatChanged(int nFormat)
{
    if (!m_ui.imgFormat)
        return;
    showImageQualityRows(m_ui.imgFormat->itemData(nFormat).toInt() == kImageJpg);
}

void QRecordingCfg::OnImgQualityChanged(int nQuality)
{
    if (!m_ui.imgPreset)
        return;
    const int preset = m_ui.imgPreset->itemData(nQuality).toInt();
    if (preset >= kPresetNormal && preset <= kPresetBest)
        m_ui.imgQuality->SetValue(kPresetValues[preset]);
}

// Works as the video pair does: going from Normal to 85 selects Best, whose slot sets 100.
void QRecordingCfg::OnImgQualityCtrlChanged(int nValue)
{
    if (!m_ui.imgPreset)
        return;
    const int preset = presetForValue(nValue);
    if (preset >= 0)
        m_ui.imgPreset->SetCurrentIndexByData(preset);
    // Has to come after the preset change, or the control would stay on the preset's value instead
    // of the one the user set.
    m_ui.imgQuality->SetValue(nValue);
}

// Swaps the frame rows and the time rows. The fields behind the two stop boxes are then enabled or
// disabled again from the boxes; an unknown mode does that part alone.
void QRecordingCfg::OnRadioSavePicMode(int nSavePicMode)
{
    if (!m_ui.byFrame)
        return;
    if (nSavePicMode == kCaptureByFrame) {
        showFrameRows(true);
        showTimeRows(false);
    } else if (nSavePicMode == kCaptureByTime) {
        showFrameRows(false);
        showTimeRows(true);
    }
    applyStopChecks();
}

// The number of frames can be edited only while its stop box is checked; unchecking keeps the
// number, and SaveToCfg still stores it.
void QRecordingCfg::OnCheckFixedFrames(int nState)
{
    if (!m_ui.frameCount)
        return;
    enableAll({m_ui.frameCount, m_ui.frameCountUnit}, nState == kCheckedState);
}

// The counterpart for the time limit, where the unit combo is enabled and disabled together with
// the number.
void QRecordingCfg::OnCheckFixedTime(int nState)
{
    if (!m_ui.timeSpan)
        return;
    enableAll({m_ui.timeSpan, m_ui.timeSpanUnit, m_ui.timeSpanSpacer}, nState == kCheckedState);
}
