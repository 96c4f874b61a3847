/*
 * Builds the tabs of the page, shows the camera's image features in rows of title, control, value
 * and switch or selector, and writes the user's changes back through CFeatureAccessor. Values
 * arrive from QImageDisplayThread by signals, queued when a pass runs on the worker thread and
 * direct when this page calls a group method itself. Successful writes set m_featureChanged; the
 * status timer sees it and starts a new pass, whose end clears it. Slots that fill widgets silence
 * the controls and selectors first, so that a value just read is not written back as user input.
 * Refresh() starts the cycle and needs m_thread to exist.
 */
#include "QImageDisplayWidget.h"

#include "CFeatureAccessor.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomDrawRect.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomLabel.h"
#include "JUXCustomObject.h"
#include "JUXCustomPropertyComboBox.h"
#include "QFunction.h"
#include "QImageDisplayThread.h"
#include "QSliderSpinCtrl.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kRowHeight = 35;
constexpr int kSelectorHeight = 25;
constexpr int kPassPollMs = 10;
const char kEnableBoxSheet[] = "color:black;font-size:14px;width:60;font-family: Segoe UI;";
const char kTabBarSheet[] = ":/CtlKit/QSS/CustomTabBar.qss";
// The exposure title carries its unit outside the translation.
const char kExposureUnit[] = " (\u03bcs)";

CFeatureAccessor* displayAccessor() { return CFeatureAccessor::GetInstance(); }

// Drops the fraction, so 12.9 gives 12, and maps NaN and infinity to 0, which have no integer
// value. The step through int64_t is needed because converting a negative floating-point number
// straight to an unsigned type is undefined; this way it wraps modulo 2^32, and -1.0 gives
// 4294967295.
uint32_t truncToU32(float value)
{
    if (!std::isfinite(value))
        return 0;
    return uint32_t(int64_t(std::trunc(double(value))));
}
}  // namespace

QImageDisplayWidget::QImageDisplayWidget(QWidget* parent)
    : QWidget(parent)
{
    // Needed for the white Window colour to be painted; a plain child widget otherwise lets its
    // parent's background show through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_tabs = new QTabWidget(this);
    // The tab pages are created without a parent; addTab() gives them to the tab widget, which
    // then deletes them. Their titles stay blank until RetranslateUi().
    m_basicTab = new QWidget;
    m_aoiTab = new QWidget;
    m_bayerTab = new QWidget;
    m_tabs->addTab(m_basicTab, QString());
    m_tabs->addTab(m_aoiTab, QString());
    m_tabs->addTab(m_bayerTab, QString());
    if (!BuildBasicTab() || !BuildAoiTab() || !BuildBayerTab())
        return;
    // Must follow all three builds, since it uses labels and boxes from each tab without testing
    // them.
    RetranslateUi();

    // Without the tab-bar look the page stays empty rather than half built.
    QFile sheet(kTabBarSheet);
    if (!sheet.open(QIODevice::ReadOnly))
        return;
    setStyleSheet(QString::fromUtf8(sheet.readAll()));

    // Created only once the tabs and the sheet are in place. Refresh(), OnTabChanged() and
    // OnRefreshStatus() test m_thread, so a page that returned early above ignores them instead of
    // polling. Neither object gets a parent, so the destructor deletes both.
    m_thread = new QImageDisplayThread;
    m_statusTimer = new QTimer;
    if (!Connect())
        return;
    // Reached only when every earlier step succeeded; until here the tabs belong to no layout.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

QImageDisplayWidget::~QImageDisplayWidget()
{
    // The tab widget is a child and is deleted only after this body, when m_thread is already
    // gone. A currentChanged sent while its pages are removed could otherwise still reach
    // OnTabChanged() and use the deleted thread.
    if (m_tabs)
        disconnect(m_tabs, &QTabWidget::currentChanged, this, &QImageDisplayWidget::OnTabChanged);
    if (m_statusTimer) {
        m_statusTimer->stop();
        delete m_statusTimer;
    }
    // The thread's destructor waits for a running pass; its queued signals die with the page.
    delete m_thread;
}

// ---- Construction ---------------------------------------------------------------------------

JUXCustomLabel* QImageDisplayWidget::MakeTitleLabel()
{
    auto* label = new JUXCustomLabel;
    label->cSetFontSize(14);
    label->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontStrong));
    return label;
}

JUXCustomLabel* QImageDisplayWidget::MakeValueLabel()
{
    auto* label = new JUXCustomLabel(QStringLiteral("0"));
    label->cSetFontSize(12);
    label->cSetFontColor(Qt::gray);
    label->setFixedHeight(kRowHeight);
    return label;
}

// The object name must be the enable node's name, because HideMissingSwitch() finds the box of a
// missing switch by comparing the two.
JUXCustomCheckBox* QImageDisplayWidget::MakeEnableBox(const char* objectName)
{
    auto* box = new JUXCustomCheckBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->setFixedHeight(kRowHeight);
    box->setStyleSheet(QString::fromLatin1(kEnableBoxSheet));
    return box;
}

// The node name set here is what RefillSelectors() later uses to fill the box. The object name
// starts out the same but may be changed without effect on that, as the AOI selector does.
JUXCustomPropertyComboBox* QImageDisplayWidget::MakeSelector(const char* node)
{
    auto* box = new JUXCustomPropertyComboBox;
    box->setObjectName(QString::fromLatin1(node));
    box->SetNodeName(QString::fromLatin1(node));
    box->setFixedHeight(kSelectorHeight);
    return box;
}

bool QImageDisplayWidget::BuildBasicTab()
{
    // Describes one row: which control it gets and whether it has a switch or a selector. No row
    // has both, since the two share the last grid column.
    struct Spec {
        RowId row;
        const char* control;
        bool isFloat;
        const char* enableNode;
        const char* selectorNode;
    };
    const Spec specs[] = {
        {RowFrameRate, "AcquisitionFrameRate", true, "AcquisitionFrameRateEnable", nullptr},
        {RowExposure, "ExposureTime", true, nullptr, "ExposureAuto"},
        {RowGain, "Gain", true, nullptr, "GainAuto"},
        {RowGamma, "Gamma", true, nullptr, "GammaSelector"},
        {RowBrightness, "Brightness", false, nullptr, nullptr},
        {RowSharpness, "Sharpness", false, "SharpnessEnable", nullptr},
        {RowHue, "Hue", false, "HueEnable", nullptr},
        {RowSaturation, "Saturation", false, "SaturationEnable", nullptr},
        {RowWbRed, "W.B(Red)", false, nullptr, "BalanceWhiteAuto"},
        {RowWbGreen, "W.B(Green)", false, nullptr, nullptr},
        {RowWbBlue, "W.B(Blue)", false, nullptr, nullptr},
    };
    for (const Spec& s : specs) {
        // The enable and selector pointers are set only for rows that have them, so code that
        // walks over all rows must test both for null. The rows that Connect() names directly need
        // theirs, or the connection fails.
        Row& r = m_rows[s.row];
        r.isFloat = s.isFloat;
        r.title = MakeTitleLabel();
        r.control = new QSliderSpinCtrl(nullptr, s.isFloat ? QSliderSpinCtrl::FloatMode : QSliderSpinCtrl::IntegerMode);
        r.control->setObjectName(QString::fromLatin1(s.control));
        r.value = MakeValueLabel();
        if (s.enableNode)
            r.enable = MakeEnableBox(s.enableNode);
        if (s.selectorNode)
            r.selector = MakeSelector(s.selectorNode);
    }

    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    // Column 1 holds no widget and acts as a gap between title and control. The shares add up to
    // 12, so the control column gets about 7/12 of the width as far as minimum sizes allow.
    const int stretches[] = {1, 1, 7, 1, 2};
    for (int c = 0; c < 5; ++c)
        grid->setColumnStretch(c, stretches[c]);
    // The row id serves as the grid line too, so the order of the ids is the order on screen.
    for (int i = RowFrameRate; i <= RowSaturation; ++i) {
        Row& r = m_rows[size_t(i)];
        grid->addWidget(r.title, i, 0);
        grid->addWidget(r.control, i, 2);
        grid->addWidget(r.value, i, 3);
        if (r.enable)
            grid->addWidget(r.enable, i, 4);
        if (r.selector)
            grid->addWidget(r.selector, i, 4);
    }

    m_wbGroup = new JUXCustomGroupBox;
    auto* wbGrid = new QGridLayout(m_wbGroup);
    wbGrid->setSpacing(0);
    const int wbStretches[] = {1, 1, 11, 1, 3};
    for (int c = 0; c < 5; ++c)
        wbGrid->setColumnStretch(c, wbStretches[c]);
    for (int i = RowWbRed; i <= RowWbBlue; ++i) {
        Row& r = m_rows[size_t(i)];
        const int line = i - RowWbRed;
        wbGrid->addWidget(r.title, line, 0);
        wbGrid->addWidget(r.control, line, 2);
        wbGrid->addWidget(r.value, line, 3);
        if (r.selector)
            wbGrid->addWidget(r.selector, line, 4);
    }
    // Spans all five columns. The line number must stay greater than RowSaturation, or the group
    // would overlap a single row.
    grid->addWidget(m_wbGroup, 8, 0, 1, 5);

    auto* outer = new QVBoxLayout(m_basicTab);
    outer->addLayout(grid);
    outer->addStretch();
    return true;
}

bool QImageDisplayWidget::BuildAoiTab()
{
    m_aoiRect = new JUXCustomDrawRect(10000, 10000);
    m_aoiRect->setFixedSize(400, 280);
    m_aoiOptionLabel = MakeTitleLabel();
    m_aoiSelector = MakeSelector("AutoFunctionAOISelector");
    // Replaces only the object name given by MakeSelector(); the node name stays
    // AutoFunctionAOISelector, so the box is still filled from that node.
    m_aoiSelector->setObjectName(QStringLiteral("AOI Option"));
    m_aoiUsageIntensity = new JUXCustomCheckBox;
    m_aoiUsageIntensity->setObjectName(QStringLiteral("AOI Usage Intensity"));
    m_aoiUsageWb = new JUXCustomCheckBox;
    m_aoiUsageWb->setObjectName(QStringLiteral("AOI Usage White Balance"));
    m_aoiGroup = new JUXCustomGroupBox;
    // Indexed like m_aoiLabels and m_aoiControls, so the order must match the Aoi constants used
    // to place and connect the controls.
    const char* names[AoiCount] = {"AOI Width", "AOI Height", "AOI Offset X", "AOI Offset Y"};
    for (int i = 0; i < AoiCount; ++i) {
        m_aoiLabels[size_t(i)] = MakeTitleLabel();
        m_aoiControls[size_t(i)] = new QSliderSpinCtrl(nullptr, QSliderSpinCtrl::IntegerMode);
        m_aoiControls[size_t(i)]->setObjectName(QString::fromLatin1(names[i]));
    }

    auto* layout = new QVBoxLayout(m_aoiTab);
    layout->setSpacing(20);
    // The small stretch above and the large one at the end share the spare height 1 to 20, which
    // keeps the contents near the top of the tab.
    layout->addStretch(1);
    auto* rectRow = new QHBoxLayout;
    rectRow->addStretch();
    rectRow->addWidget(m_aoiRect);
    rectRow->addStretch();
    layout->addLayout(rectRow);
    auto* optionRow = new QHBoxLayout;
    optionRow->addWidget(m_aoiOptionLabel);
    optionRow->addWidget(m_aoiSelector);
    optionRow->addStretch();
    layout->addLayout(optionRow);
    auto* usageRow = new QHBoxLayout;
    usageRow->addWidget(m_aoiUsageIntensity);
    usageRow->addWidget(m_aoiUsageWb);
    usageRow->addStretch();
    layout->addLayout(usageRow);
    auto* grid = new QGridLayout(m_aoiGroup);
    const int stretches[] = {1, 2, 1, 2};
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, stretches[c]);
    grid->addWidget(m_aoiLabels[AoiWidth], 0, 0);
    grid->addWidget(m_aoiControls[AoiWidth], 0, 1);
    grid->addWidget(m_aoiLabels[AoiHeight], 0, 2);
    grid->addWidget(m_aoiControls[AoiHeight], 0, 3);
    grid->addWidget(m_aoiLabels[AoiOffsetX], 1, 0);
    grid->addWidget(m_aoiControls[AoiOffsetX], 1, 1);
    grid->addWidget(m_aoiLabels[AoiOffsetY], 1, 2);
    grid->addWidget(m_aoiControls[AoiOffsetY], 1, 3);
    layout->addWidget(m_aoiGroup);
    layout->addStretch(20);
    return true;
}

bool QImageDisplayWidget::BuildBayerTab()
{
    m_interpolationLabel = MakeTitleLabel();
    m_interpolation = new JUXCustomComboBox(this, 0);
    m_interpolation->setObjectName(QStringLiteral("Interpolation Method"));
    m_interpolation->setFixedHeight(26);
    // The texts are blank here and come from RetranslateUi(), which addresses the entries by
    // index; a fourth entry would need a line there as well. Connect() runs later, so the index
    // change caused by the first item does not reach OnInterpolationChanged().
    for (int i = 0; i < 3; ++i)
        m_interpolation->addItem(QString(), i);
    auto* layout = new QVBoxLayout(m_bayerTab);
    layout->setSpacing(7);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_interpolationLabel);
    row->addWidget(m_interpolation);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    return true;
}

// Joins the thread's signals and the user's input to the slots of this page. The chain stops at
// the first connection that fails, and the constructor then gives up. The default connection type
// matters: a signal sent from run() is queued to the GUI thread, while one sent by a group method
// called from this page arrives before that call returns.
bool QImageDisplayWidget::Connect()
{
    using T = QImageDisplayThread;
    using W = QImageDisplayWidget;
    const QImageDisplayThread* t = m_thread;
    const bool ok =
        connect(t, &T::SigUpdateFrameRate, this, &W::UpdateFrameRate) &&
        connect(t, &T::SigUpdateResultFrameRate, this, &W::UpdateResultFrameRate) &&
        connect(t, &T::SigEnabledFrameRateCtrls, this, &W::EnabledFrameRateCtrls) &&
        connect(t, &T::SigVisbledFrameRateCtrls, this, &W::SetVisableFrameRateCtrls) &&
        connect(t, &T::SigUpdateExposureMode, this, &W::UpdateExposureMode) &&
        connect(t, &T::SigUpdateExposureSelector, this, &W::UpdateExposureSelector) &&
        connect(t, &T::SigUpdateExposure, this, &W::UpdateExposure) &&
        connect(t, &T::SigEnabledExposureCtrls, this, &W::EnabledExposureCtrls) &&
        connect(t, &T::SigVisbledExposureCtrls, this, &W::SetVisableExposureCtrls) &&
        connect(t, &T::SigVisbledExposureCommbox, this, &W::SetVisableExposureCommbox) &&
        connect(t, &T::SigUpdateGainSelector, this, &W::UpdateGainSelector) &&
        connect(t, &T::SigUpdateGain, this, &W::UpdateGain) &&
        connect(t, &T::SigEnabledGainCtrls, this, &W::EnabledGainCtrls) &&
        connect(t, &T::SigVisbledGainCtrls, this, &W::SetVisableGainCtrls) &&
        connect(t, &T::SigVisbledGainCommbox, this, &W::SetVisableGainCommbox) &&
        connect(t, &T::SigUpdateGammaSelector, this, &W::UpdateGammaSelector) &&
        connect(t, &T::SigUpdateGamma, this, &W::UpdateGamma) &&
        connect(t, &T::SigEnabledGammaCtrls, this, &W::EnabledGammaCtrls) &&
        connect(t, &T::SigVisbledGammaCtrls, this, &W::SetVisableGamma) &&
        connect(t, &T::SigVisbledGammaCommbox, this, &W::SetVisableGammaCommbox) &&
        connect(t, &T::SigUpdateBrightness, this, &W::UpdateBrightness) &&
        connect(t, &T::SigEnabledBrightnessCtrls, this, &W::EnabledBrightnessCtrls) &&
        connect(t, &T::SigVisbledBrightnessCtrls, this, &W::SetVisableBrightnessCtrls) &&
        connect(t, &T::SigUpdateSharpness, this, &W::UpdateSharpness) &&
        connect(t, &T::SigEnabledSharpnessCtrls, this, &W::EnabledSharpnessCtrls) &&
        connect(t, &T::SigVisbledSharpnessCtrls, this, &W::SetVisableSharpnessCtrls) &&
        connect(t, &T::SigUpdateHue, this, &W::UpdateHue) &&
        connect(t, &T::SigEnabledHueCtrls, this, &W::EnabledHueCtrls) &&
        connect(t, &T::SigVisbledHueCtrls, this, &W::SetVisableHueCtrls) &&
        connect(t, &T::SigUpdateSaturation, this, &W::UpdateSaturation) &&
        connect(t, &T::SigEnabledSaturationCtrls, this, &W::EnabledSaturationCtrls) &&
        connect(t, &T::SigVisbledSaturationCtrls, this, &W::SetVisableSaturationCtrls) &&
        connect(t, &T::SigEnableSwitchMissing, this, &W::HideMissingSwitch) &&
        connect(t, &T::SigUpdateWbSelector, this, &W::UpdateWbSelector) &&
        connect(t, &T::SigVisbledWbCtrls, this, &W::SetVisbleWbCtrls) &&
        connect(t, &T::SigUpdateWbRed, this, &W::UpdateWbRed) &&
        connect(t, &T::SigEnabledWbRedCtrls, this, &W::EnabledWbRedCtrls) &&
        connect(t, &T::SigUpdateWbGreen, this, &W::UpdateWbGreen) &&
        connect(t, &T::SigEnabledWbGreenCtrls, this, &W::EnabledWbGreenCtrls) &&
        connect(t, &T::SigUpdateWbBlue, this, &W::UpdateWbBlue) &&
        connect(t, &T::SigEnabledWbBlueCtrls, this, &W::EnabledWbBlueCtrls) &&
        connect(t, &T::SigUpdateAOISelector, this, &W::UpdateAOISelector) &&
        connect(t, &T::SigUpdateAOIUsageIntensity, this, &W::UpdateAOIUsageIntensity) &&
        connect(t, &T::SigUpdateAOIUsageWB, this, &W::UpdateAOIUsageWB) &&
        connect(t, &T::SigAOIUsageIntensityVisible, this, &W::SetAOIUsageIntensityVisiable) &&
        connect(t, &T::SigAOIUsageWBVisible, this, &W::SetAOIUsageWBVisiable) &&
        connect(t, &T::SigAOIUsageIntensityEnable, this, &W::EnabledAOIUsageIntensity) &&
        connect(t, &T::SigAOIUsageWBEnable, this, &W::EnabledAOIUsageWB) &&
        connect(t, &T::SigUpdateAOIWidth, this, &W::UpdateAOIWidth) &&
        connect(t, &T::SigUpdateAOIHeight, this, &W::UpdateAOIHeight) &&
        connect(t, &T::SigUpdateAOIOffsetX, this, &W::UpdateAOIOffsetX) &&
        connect(t, &T::SigUpdateAOIOffsetY, this, &W::UpdateAOIOffsetY) &&
        connect(t, &T::SigAOIMaxWidthHeight, this, &W::GetAOIMaxWidthHeight) &&
        connect(t, &T::SigVisbledAOICtrls, this, &W::SetVisbledAOICtrls) &&
        connect(t, &T::SigFinishedThread, this, &W::OnFinishThread) &&
        // User input.
        connect(m_rows[RowFrameRate].control, &QSliderSpinCtrl::SigChanged, this, &W::SetFrameRate) &&
        connect(m_rows[RowExposure].control, &QSliderSpinCtrl::SigChanged, this, &W::SetExposure) &&
        connect(m_rows[RowGain].control, &QSliderSpinCtrl::SigChanged, this, &W::SetGain) &&
        connect(m_rows[RowGamma].control, &QSliderSpinCtrl::SigChanged, this, &W::SetGamma) &&
        connect(m_rows[RowBrightness].control, &QSliderSpinCtrl::SigChanged, this, &W::SetBrightness) &&
        connect(m_rows[RowSharpness].control, &QSliderSpinCtrl::SigChanged, this, &W::SetSharpness) &&
        connect(m_rows[RowHue].control, &QSliderSpinCtrl::SigChanged, this, &W::SetHue) &&
        connect(m_rows[RowSaturation].control, &QSliderSpinCtrl::SigChanged, this, &W::SetSaturation) &&
        connect(m_rows[RowWbRed].control, &QSliderSpinCtrl::SigChanged, this, &W::SetWbRed) &&
        connect(m_rows[RowWbGreen].control, &QSliderSpinCtrl::SigChanged, this, &W::SetWbGreen) &&
        connect(m_rows[RowWbBlue].control, &QSliderSpinCtrl::SigChanged, this, &W::SetWbBlue) &&
        connect(m_rows[RowFrameRate].enable, &QCheckBox::stateChanged, this, &W::SetFrameRateControlEnable) &&
        connect(m_rows[RowSharpness].enable, &QCheckBox::stateChanged, this, &W::SetSharpnessEnable) &&
        connect(m_rows[RowHue].enable, &QCheckBox::stateChanged, this, &W::SetHueEnable) &&
        connect(m_rows[RowSaturation].enable, &QCheckBox::stateChanged, this, &W::SetSaturationEnable) &&
        connect(m_rows[RowExposure].selector, &JUXCustomPropertyComboBox::SigPropertyChanged, this,
                &W::SetExposureSelector) &&
        connect(m_rows[RowGain].selector, &JUXCustomPropertyComboBox::SigPropertyChanged, this, &W::SetGainSelector) &&
        connect(m_rows[RowGamma].selector, &JUXCustomPropertyComboBox::SigPropertyChanged, this,
                &W::SetGammaSelector) &&
        connect(m_rows[RowWbRed].selector, &JUXCustomPropertyComboBox::SigPropertyChanged, this,
                &W::SetWBAutoSelector) &&
        connect(m_aoiSelector, &JUXCustomPropertyComboBox::SigPropertyChanged, this, &W::SetAOISelector) &&
        connect(m_aoiUsageIntensity, &QCheckBox::stateChanged, this, &W::SetAOIUsageIntensity) &&
        connect(m_aoiUsageWb, &QCheckBox::stateChanged, this, &W::SetAOIUsageWB) &&
        connect(m_aoiControls[AoiWidth], &QSliderSpinCtrl::SigChanged, this, &W::SetAOIWitdh) &&
        connect(m_aoiControls[AoiHeight], &QSliderSpinCtrl::SigChanged, this, &W::SetAOIHeight) &&
        connect(m_aoiControls[AoiOffsetX], &QSliderSpinCtrl::SigChanged, this, &W::SetAOIOffsetX) &&
        connect(m_aoiControls[AoiOffsetY], &QSliderSpinCtrl::SigChanged, this, &W::SetAOIOffsetY) &&
        connect(m_aoiRect, &JUXCustomDrawRect::SigCurrentRectChange, this, &W::OnSigDirectDiff) &&
        connect(m_interpolation, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &W::OnInterpolationChanged) &&
        connect(m_tabs, &QTabWidget::currentChanged, this, &W::OnTabChanged) &&
        connect(m_statusTimer, &QTimer::timeout, this, &W::OnRefreshStatus);
    return ok;
}

// Holds the visible texts in one place so that a language change can set them again on the
// existing widgets. A new label or entry needs its line here, or it stays blank or in the old
// language.
void QImageDisplayWidget::RetranslateUi()
{
    m_tabs->setTabText(0, tr("Basic"));
    m_tabs->setTabText(1, tr("AOI"));
    m_tabs->setTabText(2, tr("Bayer"));
    m_rows[RowFrameRate].title->setText(tr("Frame Rate (fps)"));
    m_rows[RowExposure].title->setText(tr("Exposure Time ") + QString::fromUtf8(kExposureUnit));
    m_rows[RowGain].title->setText(tr("Gain (dB)"));
    m_rows[RowGamma].title->setText(tr("Gamma"));
    m_rows[RowBrightness].title->setText(tr("Brightness"));
    m_rows[RowSharpness].title->setText(tr("Sharpness"));
    m_rows[RowHue].title->setText(tr("Hue"));
    m_rows[RowSaturation].title->setText(tr("Saturation"));
    m_rows[RowWbRed].title->setText(tr("W.B(Red)"));
    m_rows[RowWbGreen].title->setText(tr("W.B(Green)"));
    m_rows[RowWbBlue].title->setText(tr("W.B(Blue)"));
    // Rows without a switch have a null pointer here.
    for (Row& r : m_rows) {
        if (r.enable)
            r.enable->setText(tr("Enable   "));
    }
    m_wbGroup->setTitle(tr("White Balance"));
    m_aoiOptionLabel->setText(tr("AOI Option"));
    m_aoiUsageIntensity->setText(tr("AOI Usage Intensity"));
    m_aoiUsageWb->setText(tr("AOI Usage White Balance"));
    m_aoiLabels[AoiWidth]->setText(tr("AOI Width"));
    m_aoiLabels[AoiHeight]->setText(tr("AOI Height"));
    m_aoiLabels[AoiOffsetX]->setText(tr("AOI Offset X"));
    m_aoiLabels[AoiOffsetY]->setText(tr("AOI Offset Y"));
    m_interpolationLabel->setText(tr("Interpolation Method"));
    m_interpolation->setItemText(0, tr("Nearest Neighbor"));
    m_interpolation->setItemText(1, tr(" Bilinear"));
    m_interpolation->setItemText(2, tr("Optimal"));
}

void QImageDisplayWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A language change may arrive before the page is fully built. m_interpolation is the last of
    // the widgets created by the three builds, so once it is set the others used by
    // RetranslateUi() exist as well.
    if (event->type() == QEvent::LanguageChange && m_tabs && m_interpolation)
        RetranslateUi();
}

// ---- Refresh cycle ----------------------------------------------------------------------------

void QImageDisplayWidget::Refresh()
{
    // Null when construction stopped early; the timer is created right after the thread, so this
    // one test covers both.
    if (!m_thread)
        return;
    // The selectors are filled before the pass starts, because the pass reports only numbers,
    // which SelectValue() then looks up among the entries. Calling OnTabChanged() directly starts
    // a pass even though the tab itself has not changed.
    RefillSelectors();
    OnTabChanged(m_tabs->currentIndex());
    m_statusTimer->start(kStatusIntervalMs);
}

void QImageDisplayWidget::StopStatusTimer()
{
    if (m_statusTimer)
        m_statusTimer->stop();
}

void QImageDisplayWidget::WaitForPass()
{
    // Blocks the GUI thread in steps of kPassPollMs until the pass is over. This ends because the
    // pass does not wait for the page: its signals are queued and handled after control returns to
    // the event loop. A blocking queued connection would make both threads wait for each other
    // here. The caller must have tested m_thread.
    while (m_thread->isRunning())
        QThread::msleep(kPassPollMs);
}

void QImageDisplayWidget::OnTabChanged(int nIndex)
{
    if (!m_thread)
        return;
    m_aoiRect->setCurrentRect(0, 0, 0, 0);
    // QThread::start() does nothing while the thread is still running, so without the wait a
    // change of tab could pass without a read for the new one.
    WaitForPass();
    // Stays off until OnFinishThread(), so the user cannot switch tabs in the middle of a pass.
    m_tabs->setEnabled(false);
    // Must come before start(), because run() decides by this index which groups it reads.
    m_thread->SetMode(nIndex);
    emit SigEnableList(false);
    m_thread->start(QThread::InheritPriority);
    // The Bayer tab has no group in the thread: its pass reads the AOI features, and its own
    // contents are refreshed here.
    if (nIndex == 2)
        RefreshBayerTab();
}

void QImageDisplayWidget::OnRefreshStatus()
{
    // Most ticks end here. A pass starts only after a write has set the flag, so several writes
    // between two ticks lead to a single read. The mode is not set again; the pass covers the tab
    // chosen last.
    if (!m_featureChanged || !m_thread)
        return;
    emit SigEnableList(false);
    RefillSelectors();
    m_thread->start(QThread::InheritPriority);
}

void QImageDisplayWidget::OnFinishThread()
{
    // SigFinishedThread is the last signal of a pass, so it is handled after that pass's value
    // slots. A flag set by those slots when they write a switch back is cleared here too, so a
    // pass does not trigger the next one by itself.
    m_featureChanged = false;
    m_tabs->setEnabled(true);
    emit SigEnableList(true);
}

void QImageDisplayWidget::RefillSelectors()
{
    CFeatureAccessor* a = displayAccessor();
    if (!a)
        return;
    JUXCustomPropertyComboBox* boxes[] = {m_rows[RowExposure].selector, m_rows[RowGain].selector,
                                          m_rows[RowGamma].selector, m_rows[RowWbRed].selector, m_aoiSelector};
    // All boxes are silenced before the first is touched and released after the last is filled.
    // Otherwise clearing and filling could look like a choice by the user and end in
    // WriteSelector(), which writes to the camera.
    for (JUXCustomPropertyComboBox* box : boxes)
        box->SetNoSigChangedFlage(true);
    for (JUXCustomPropertyComboBox* box : boxes) {
        // Cleared first so that entries of a camera used earlier do not stay in the list.
        box->clear();
        a->FillPropertyComboBox(box, box->GetNodeName());
    }
    for (JUXCustomPropertyComboBox* box : boxes)
        box->SetNoSigChangedFlage(false);
    // Only 0 and 1 decide about the Y offset control; any other scan type leaves it as it is.
    const int scanType = a->GetDeviceScanType();
    if (scanType == 0)
        m_aoiControls[AoiOffsetY]->setEnabled(true);
    else if (scanType == 1)
        m_aoiControls[AoiOffsetY]->setEnabled(false);
}

// ---- Filling from the polling thread --------------------------------------------------------

void QImageDisplayWidget::FillRow(RowId row, float value, float maximum, float minimum)
{
    // Shared by the float and integer rows. The arguments come as value, maximum, minimum, in the
    // order of the signals, while SetRange() takes the minimum first.
    Row& r = m_rows[row];
    // Without this the control's SigChanged would reach the row's write slot and send the value
    // just read back to the camera.
    r.control->SetNoSignal(true);
    // Set before the value, so the new value meets the new limits and not those of the previous
    // read.
    r.control->SetRange(minimum, maximum);
    r.control->SetValue(value);
    r.control->SetNoSignal(false);
    if (row == RowFrameRate)
        return;  // that label shows the resulting frame rate
    // The label follows the row's type: a gain of 6.5 is shown as 6.50, a brightness of 40 as 40.
    if (r.isFloat)
        r.value->setText(QString::asprintf("%.2f", double(value)));
    else
        r.value->setText(QString::asprintf("%d", int(value)));
}

// Leaves the switch and the selector alone on purpose: they must stay usable on a disabled row, or
// the user could not turn it on again.
void QImageDisplayWidget::SetRowEnabled(RowId row, bool enable)
{
    Row& r = m_rows[row];
    r.title->setEnabled(enable);
    r.control->setEnabled(enable);
    r.value->setEnabled(enable);
}

void QImageDisplayWidget::SetRowVisible(RowId row, bool visible)
{
    Row& r = m_rows[row];
    // The casts give the list one common type, and null entries stand for parts the row does not
    // have.
    for (QWidget* w : {static_cast<QWidget*>(r.title), static_cast<QWidget*>(r.control),
                       static_cast<QWidget*>(r.value), static_cast<QWidget*>(r.enable),
                       static_cast<QWidget*>(r.selector)}) {
        // A switch marked missing stays hidden even when its row is shown. For Hue without
        // HueEnable, the title, control and value appear and the box does not.
        if (w)
            w->setVisible(visible && !(w == r.enable && r.enableMissing));
    }
}

// Undoes HideMissingSwitch() once a camera with the switch is in use. The slots that call it
// handle signals that the thread sends only when the enable node is available.
void QImageDisplayWidget::SwitchPresent(RowId row)
{
    Row& r = m_rows[row];
    if (!r.enableMissing)
        return;
    r.enableMissing = false;
    // isHidden() tells whether the control itself was hidden. isVisible() would also be false
    // while another tab is in front, and the box would then stay hidden.
    r.enable->setVisible(!r.control->isHidden());
}

void QImageDisplayWidget::HideMissingSwitch(const QString& enableNode)
{
    for (int row = 0; row < RowCount; ++row) {
        Row& r = m_rows[row];
        if (!r.enable || r.enable->objectName() != enableNode)
            continue;
        // Remembered in the row, because the next pass calls SetRowVisible() again and would
        // otherwise show the box.
        r.enableMissing = true;
        r.enable->setVisible(false);
        // Without a switch the value applies at all times, so a row left disabled by an earlier
        // camera must become editable again.
        SetRowEnabled(RowId(row), true);
    }
}

// Selects an entry without reporting it as a user's choice. This matters most when WriteSelector()
// polls: the result comes back here during the same call, and a reported change would start
// another write and poll. The earlier flag is restored rather than cleared, so a caller that had
// silenced the box keeps it silent.
void QImageDisplayWidget::SelectValue(JUXCustomPropertyComboBox* box, int value)
{
    const bool before = box->GetNoSigChangedFlage();
    box->SetNoSigChangedFlage(true);
    box->SetCurrentSel(value);
    box->SetNoSigChangedFlage(before);
}

void QImageDisplayWidget::UpdateFrameRate(float v, float hi, float lo) { FillRow(RowFrameRate, v, hi, lo); }
// Fills the label that FillRow() leaves out for this row. With the control set to 30 and a
// resulting rate of 24.5, the row shows 30 in the control and 24.50 beside it.
void QImageDisplayWidget::UpdateResultFrameRate(float v)
{
    m_rows[RowFrameRate].value->setText(QString::asprintf("%.2f", double(v)));
}
void QImageDisplayWidget::UpdateExposure(float v, float hi, float lo) { FillRow(RowExposure, v, hi, lo); }
void QImageDisplayWidget::UpdateGain(float v, float hi, float lo) { FillRow(RowGain, v, hi, lo); }
void QImageDisplayWidget::UpdateGamma(float v, float hi, float lo) { FillRow(RowGamma, v, hi, lo); }
// The integer rows share FillRow() with the float ones, so their values pass through float, which
// holds whole numbers exactly up to 16777216.
void QImageDisplayWidget::UpdateBrightness(int v, int hi, int lo) { FillRow(RowBrightness, float(v), float(hi), float(lo)); }
void QImageDisplayWidget::UpdateSharpness(int v, int hi, int lo) { FillRow(RowSharpness, float(v), float(hi), float(lo)); }
void QImageDisplayWidget::UpdateHue(int v, int hi, int lo) { FillRow(RowHue, float(v), float(hi), float(lo)); }
void QImageDisplayWidget::UpdateSaturation(int v, int hi, int lo) { FillRow(RowSaturation, float(v), float(hi), float(lo)); }
void QImageDisplayWidget::UpdateWbRed(int v, int hi, int lo) { FillRow(RowWbRed, float(v), float(hi), float(lo)); }
void QImageDisplayWidget::UpdateWbGreen(int v, int hi, int lo) { FillRow(RowWbGreen, float(v), float(hi), float(lo)); }
void QImageDisplayWidget::UpdateWbBlue(int v, int hi, int lo) { FillRow(RowWbBlue, float(v), float(hi), float(lo)); }

void QImageDisplayWidget::UpdateExposureSelector(int v) { SelectValue(m_rows[RowExposure].selector, v); }
void QImageDisplayWidget::UpdateGainSelector(int v) { SelectValue(m_rows[RowGain].selector, v); }
void QImageDisplayWidget::UpdateGammaSelector(int v) { SelectValue(m_rows[RowGamma].selector, v); }
void QImageDisplayWidget::UpdateWbSelector(int v) { SelectValue(m_rows[RowWbRed].selector, v); }

void QImageDisplayWidget::UpdateExposureMode(int nMode)
{
    const bool timed = nMode == 1;
    m_rows[RowExposure].selector->setVisible(!timed);
    SetRowEnabled(RowExposure, !timed);
}

void QImageDisplayWidget::EnabledExposureCtrls(bool b) { SetRowEnabled(RowExposure, b); }
void QImageDisplayWidget::EnabledGainCtrls(bool b) { SetRowEnabled(RowGain, b); }
void QImageDisplayWidget::EnabledGammaCtrls(bool b) { SetRowEnabled(RowGamma, b); }
void QImageDisplayWidget::EnabledBrightnessCtrls(bool b) { SetRowEnabled(RowBrightness, b); }
void QImageDisplayWidget::EnabledWbRedCtrls(bool b) { SetRowEnabled(RowWbRed, b); }
void QImageDisplayWidget::EnabledWbGreenCtrls(bool b) { SetRowEnabled(RowWbGreen, b); }
void QImageDisplayWidget::EnabledWbBlueCtrls(bool b) { SetRowEnabled(RowWbBlue, b); }

// The pass sets these boxes with their signal live: a state that differs is written back.
void QImageDisplayWidget::EnabledFrameRateCtrls(bool b)
{
    SwitchPresent(RowFrameRate);
    // setChecked() sends stateChanged only on a real change, so a box that already agrees causes
    // no write. The row is set explicitly afterwards, because without that signal WriteEnable()
    // does not run and would not do it.
    m_rows[RowFrameRate].enable->setChecked(b);
    SetRowEnabled(RowFrameRate, b);
}
void QImageDisplayWidget::EnabledSharpnessCtrls(bool b)
{
    SwitchPresent(RowSharpness);
    m_rows[RowSharpness].enable->setChecked(b);
    SetRowEnabled(RowSharpness, b);
}
void QImageDisplayWidget::EnabledHueCtrls(bool b)
{
    SwitchPresent(RowHue);
    m_rows[RowHue].enable->setChecked(b);
    SetRowEnabled(RowHue, b);
}
void QImageDisplayWidget::EnabledSaturationCtrls(bool b)
{
    SwitchPresent(RowSaturation);
    m_rows[RowSaturation].enable->setChecked(b);
    SetRowEnabled(RowSaturation, b);
}

void QImageDisplayWidget::SetVisableFrameRateCtrls(bool b) { SetRowVisible(RowFrameRate, b); }
void QImageDisplayWidget::SetVisableExposureCtrls(bool b) { SetRowVisible(RowExposure, b); }
void QImageDisplayWidget::SetVisableGainCtrls(bool b) { SetRowVisible(RowGain, b); }
void QImageDisplayWidget::SetVisableGamma(bool b) { SetRowVisible(RowGamma, b); }
void QImageDisplayWidget::SetVisableBrightnessCtrls(bool b) { SetRowVisible(RowBrightness, b); }
void QImageDisplayWidget::SetVisableSharpnessCtrls(bool b) { SetRowVisible(RowSharpness, b); }
void QImageDisplayWidget::SetVisableHueCtrls(bool b) { SetRowVisible(RowHue, b); }
void QImageDisplayWidget::SetVisableSaturationCtrls(bool b) { SetRowVisible(RowSaturation, b); }
void QImageDisplayWidget::SetVisableExposureCommbox(bool b) { m_rows[RowExposure].selector->setVisible(b); }
void QImageDisplayWidget::SetVisableGainCommbox(bool b) { m_rows[RowGain].selector->setVisible(b); }
void QImageDisplayWidget::SetVisableGammaCommbox(bool b) { m_rows[RowGamma].selector->setVisible(b); }

void QImageDisplayWidget::SetVisbleWbCtrls(bool b)
{
    SetRowVisible(RowWbRed, b);
    SetRowVisible(RowWbGreen, b);
    SetRowVisible(RowWbBlue, b);
    // Hidden together with its rows, so that no empty titled frame stays behind.
    m_wbGroup->setVisible(b);
}

// ---- User writes ------------------------------------------------------------------------------

bool QImageDisplayWidget::WriteFloat(const char* node, float value)
{
    // The flag is set only after a successful write; the next timer tick then reads the tab again
    // and shows what the camera made of the value.
    CFeatureAccessor* a = displayAccessor();
    if (!a || !a->SetFloatValue(node, value, true))
        return false;
    m_featureChanged = true;
    return true;
}

bool QImageDisplayWidget::WriteInt(const char* node, float value)
{
    CFeatureAccessor* a = displayAccessor();
    // The controls deliver floats in both modes, so the fraction is cut off here: 40.7 is written
    // as 40.
    if (!a || !a->SetIntValue(node, truncToU32(value), true))
        return false;
    m_featureChanged = true;
    return true;
}

bool QImageDisplayWidget::WriteNumber(const char* standard, float value)
{
    CFeatureAccessor* a = displayAccessor();
    // Writes under the name this camera uses for the standard feature, matching the name the
    // thread reads for the same row. The temporary returned by FeatureName() lives until the end
    // of the whole expression, so the pointer taken from it is valid during the call.
    if (!a || !a->SetNumberValue(a->FeatureName(standard).constData(), value, true))
        return false;
    m_featureChanged = true;
    return true;
}

// Frame rate, exposure and gain go through WriteNumber() because their node names can differ
// between cameras; the rows below use fixed names.
void QImageDisplayWidget::SetFrameRate(float v) { WriteNumber("AcquisitionFrameRate", v); }
void QImageDisplayWidget::SetExposure(float v) { WriteNumber("ExposureTime", v); }
void QImageDisplayWidget::SetGain(float v) { WriteNumber("Gain", v); }
void QImageDisplayWidget::SetGamma(float v) { WriteFloat("Gamma", v); }
void QImageDisplayWidget::SetBrightness(float v) { WriteInt("Brightness", v); }
void QImageDisplayWidget::SetSharpness(float v) { WriteInt("Sharpness", v); }
void QImageDisplayWidget::SetHue(float v) { WriteInt("Hue", v); }
void QImageDisplayWidget::SetSaturation(float v) { WriteInt("Saturation", v); }

// Runs for a click by the user and also when a pass changes the box. In the second case it writes
// the state just read, so row and camera already agree.
void QImageDisplayWidget::WriteEnable(RowId row, const char* node, int state)
{
    CFeatureAccessor* a = displayAccessor();
    // Only Qt::Checked counts as on; a partially checked state would be written as 0.
    const bool checked = state == Qt::Checked;
    if (!a || !a->SetBoolValue(node, checked ? 1 : 0, true))
        return;
    SetRowEnabled(row, checked);
    m_featureChanged = true;
}

void QImageDisplayWidget::SetFrameRateControlEnable(int s) { WriteEnable(RowFrameRate, "AcquisitionFrameRateEnable", s); }
void QImageDisplayWidget::SetSharpnessEnable(int s) { WriteEnable(RowSharpness, "SharpnessEnable", s); }
void QImageDisplayWidget::SetHueEnable(int s) { WriteEnable(RowHue, "HueEnable", s); }
void QImageDisplayWidget::SetSaturationEnable(int s) { WriteEnable(RowSaturation, "SaturationEnable", s); }

// Writes the choice and then calls the group method on the GUI thread, so the row is up to date
// when this returns. Choosing a nonzero GainAuto, for example, makes PollGain report the new value
// and then disable the row. The flag is set whatever the write returned, so the next tick reads
// the whole tab once more.
void QImageDisplayWidget::WriteSelector(const char* node, int value, void (QImageDisplayThread::*poll)(), bool settle)
{
    CFeatureAccessor* a = displayAccessor();
    if (a)
        a->SetEnumValue(node, uint32_t(value), true);
    // The camera's automatic needs a moment before the row shows where it went.
    if (settle)
        QThread::msleep(kAutoSettleMs);
    if (m_thread)
        (m_thread->*poll)();
    m_featureChanged = true;
}

void QImageDisplayWidget::SetExposureSelector(QString, int v, JUXCustomPropertyComboBox*)
{
    WriteSelector("ExposureAuto", v, &QImageDisplayThread::PollExposure, true);
}
void QImageDisplayWidget::SetGainSelector(QString, int v, JUXCustomPropertyComboBox*)
{
    WriteSelector("GainAuto", v, &QImageDisplayThread::PollGain, true);
}
void QImageDisplayWidget::SetGammaSelector(QString, int v, JUXCustomPropertyComboBox*)
{
    // No settling time here: this choice starts no automatic whose result would have to be
    // awaited.
    WriteSelector("GammaSelector", v, &QImageDisplayThread::PollGamma, false);
}
void QImageDisplayWidget::SetWBAutoSelector(QString, int v, JUXCustomPropertyComboBox*)
{
    WriteSelector("BalanceWhiteAuto", v, &QImageDisplayThread::PollWhiteBalance, true);
}

// BalanceRatio refers to the channel selected last, and PollWhiteBalance moves that selector as
// well. The channel is therefore selected anew for each write instead of being remembered.
void QImageDisplayWidget::WriteWbChannel(uint32_t channel, float value)
{
    CFeatureAccessor* a = displayAccessor();
    if (!a)
        return;
    if (!a->SetEnumValue("BalanceRatioSelector", channel, true)) {
        QFunction::ShowMessageBox(this, QString("BalanceRatioSelector : %1").arg(channel), QString(),
                                  tr("Failed to set the feature."), 1);
    }
    if (a->SetIntValue("BalanceRatio", truncToU32(value), true))
        m_featureChanged = true;
}

// The numbers 0, 1 and 2 must match the channel order in PollWhiteBalance, or a row would show one
// colour and write another.
void QImageDisplayWidget::SetWbRed(float v) { WriteWbChannel(0, v); }
void QImageDisplayWidget::SetWbGreen(float v) { WriteWbChannel(1, v); }
void QImageDisplayWidget::SetWbBlue(float v) { WriteWbChannel(2, v); }
