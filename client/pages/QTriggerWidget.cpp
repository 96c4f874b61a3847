/*
 * Shows the camera's trigger and line settings and writes each edit to the camera at once through
 * CFeatureAccessor. Refresh reads the settings into the controls with their change signals muted,
 * so that a read does not turn into a write. User edits arrive in the Set...Changed slots, which
 * write one node and, on success, read the page or its software trigger part again, because one
 * setting can change what the others offer. The fixed interval for software triggering takes its
 * own path: it is held in m_interval and handed to the accessor when the check box changes state.
 */
#include "QTriggerWidget.h"

#include "CFeatureAccessor.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomPropertyComboBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSpinBox.h"
#include "QSliderSpinCtrl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>

namespace {
// In the unit of the "ms" label; it fits a signed 32-bit int, which the spin box needs.
constexpr int kIntervalMax = 1000000000;
constexpr uint32_t kTriggerOff = 0;
constexpr uint32_t kTriggerOn = 1;
const char kTriggerCaptionSheet[] = "color:#666666;font-size:14px;font-family:Segoe UI;";
const char kTriggerValueSheet[] = "color:#333333;font-size:14px;font-family:Segoe UI;";

struct TriggerBoxSpec {
    const char* objectName;
    const char* node;
};
// Indexed with the same Box numbers as m_boxes and m_groups, so the order here must match that
// enumeration. It also sets the page: the first three entries form the top row, the last three the
// second.
const TriggerBoxSpec kTriggerBoxes[] = {
    {"Trigger Option", "TriggerSelector"}, {"Trigger Mode", "TriggerMode"},
    {"Trigger Source", "TriggerSource"},   {"Trigger Activation", "TriggerActivation"},
    {"Line Option", "LineSelector"},       {"Line Mode", "LineMode"},
};

// Can yield null as far as the callers are concerned; each of them tests the result before use.
CFeatureAccessor* triggerAccessor() { return CFeatureAccessor::GetInstance(); }
}  // namespace

QTriggerWidget::QTriggerWidget(QWidget* parent)
    : QWidget(parent)
{
    // Without auto-fill a plain child widget does not paint its Window colour, and the white set
    // below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    for (int i = 0; i < BoxCount; ++i) {
        m_groups[i] = new JUXCustomGroupBox(this);
        m_boxes[i] = new JUXCustomPropertyComboBox(this);
        m_boxes[i]->setObjectName(QString::fromLatin1(kTriggerBoxes[i].objectName));
        m_boxes[i]->SetNodeName(QString::fromLatin1(kTriggerBoxes[i].node));
    }
    m_delayGroup = new JUXCustomGroupBox(this);
    // Created without a parent; it becomes a child of m_delayGroup when Layout adds its row to
    // that group's layout.
    m_delay = new QSliderSpinCtrl(nullptr, QSliderSpinCtrl::IntegerMode);
    m_delayUnit = new QLabel(QString::fromUtf8("\u03bcs"), this);
    m_minCaption = new QLabel(this);
    m_minValue = new QLabel(this);
    m_maxCaption = new QLabel(this);
    m_maxValue = new QLabel(this);
    m_softwareButton = new JUXCustomPushButton(this, JUXCustomPushButton::StylePrimary);
    m_softwareButton->setObjectName(QStringLiteral("Software Triggering"));
    m_softwareButton->setFixedHeight(30);
    m_fixedInterval = new JUXCustomCheckBox(this);
    m_fixedInterval->setObjectName(QStringLiteral("Fixed Interval"));
    m_intervalSpin = new JUXCustomSpinBox(this);
    m_intervalSpin->setObjectName(QStringLiteral("AutoTime"));
    m_intervalSpin->setFixedHeight(20);
    m_msLabel = new QLabel(this);
    for (QLabel* l : {m_minCaption, m_maxCaption})
        l->setStyleSheet(QString::fromLatin1(kTriggerCaptionSheet));
    for (QLabel* l : {m_minValue, m_maxValue, m_msLabel})
        l->setStyleSheet(QString::fromLatin1(kTriggerValueSheet));

    // On failure the page stays without layout and texts, and m_built stays false, which keeps
    // changeEvent from translating it.
    if (!Connect())
        return;
    Layout();
    RetranslateUi();
    m_built = true;
    // A QSpinBox stops at 99 by default, so without this an interval of 500 would be shown, and
    // stored back in m_interval, as 99.
    m_intervalSpin->setRange(0, kIntervalMax);
}

bool QTriggerWidget::Connect()
{
    using W = QTriggerWidget;
    using Combo = JUXCustomPropertyComboBox;
    // The && chain stops at the first connection that fails. qOverload is there because
    // valueChanged has more than one signature in Qt 5. The bool results of the slots are dropped
    // when a signal calls them.
    return connect(m_boxes[BoxSelector], &Combo::SigPropertyChanged, this, &W::SetSelectorChanged) &&
           connect(m_boxes[BoxMode], &Combo::SigPropertyChanged, this, &W::SetModeChanged) &&
           connect(m_boxes[BoxSource], &Combo::SigPropertyChanged, this, &W::SetSourceChanged) &&
           connect(m_boxes[BoxActivation], &Combo::SigPropertyChanged, this, &W::SetTriggerActiveChanged) &&
           connect(m_boxes[BoxLineSelector], &Combo::SigPropertyChanged, this, &W::SetLineSelectorChanged) &&
           connect(m_boxes[BoxLineMode], &Combo::SigPropertyChanged, this, &W::SetLineModeChanged) &&
           connect(m_delay, &QSliderSpinCtrl::SigChanged, this, &W::SetTrigDelay) &&
           connect(m_softwareButton, &QPushButton::clicked, this, &W::OnSoftWareBtn) &&
           connect(m_fixedInterval, &QCheckBox::stateChanged, this, &W::OnCheckAutoTimer) &&
           connect(m_intervalSpin, qOverload<int>(&QSpinBox::valueChanged), this, &W::OnTimerSpinChanged);
}

void QTriggerWidget::Layout()
{
    auto* page = new QVBoxLayout(this);
    page->setSpacing(20);
    for (int row = 0; row < 2; ++row) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        // Row 0 takes boxes 0 to 2 and row 1 takes 3 to 5.
        for (int i = row * 3; i < row * 3 + 3; ++i) {
            // The casts give both branches of the conditional one common type; QHBoxLayout* and
            // QVBoxLayout* do not convert to each other.
            QBoxLayout* inner = row == 0 ? static_cast<QBoxLayout*>(new QHBoxLayout(m_groups[i]))
                                         : static_cast<QBoxLayout*>(new QVBoxLayout(m_groups[i]));
            inner->addWidget(m_boxes[i]);
            line->addWidget(m_groups[i]);
        }
        page->addLayout(line);
    }
    auto* delay = new QVBoxLayout(m_delayGroup);
    delay->setSpacing(10);
    auto* first = new QHBoxLayout;
    first->addWidget(m_delay);
    first->addWidget(m_delayUnit);
    delay->addLayout(first);
    auto* second = new QHBoxLayout;
    second->addWidget(m_minCaption);
    second->addWidget(m_minValue);
    second->addWidget(m_maxCaption);
    second->addWidget(m_maxValue);
    delay->addLayout(second);
    auto* third = new QHBoxLayout;
    // The leading stretch pushes the software trigger controls to the right edge.
    third->addStretch();
    third->addWidget(m_softwareButton);
    third->addWidget(m_fixedInterval);
    third->addWidget(m_intervalSpin);
    third->addWidget(m_msLabel);
    delay->addLayout(third);
    auto* row3 = new QHBoxLayout;
    row3->setSpacing(10);
    row3->addWidget(m_delayGroup);
    page->addLayout(row3);
    page->addStretch();
}

// Sets only fixed wording. The minimum and maximum values are camera data and stay as Refresh left
// them. A new caption must be added here, or it will not follow a language change.
void QTriggerWidget::RetranslateUi()
{
    m_groups[BoxSelector]->setTitle(tr("Trigger Option"));
    m_groups[BoxMode]->setTitle(tr("Trigger Mode"));
    m_groups[BoxSource]->setTitle(tr("Trigger Source"));
    m_groups[BoxActivation]->setTitle(tr("Trigger Activation"));
    m_groups[BoxLineSelector]->setTitle(tr("Line Option"));
    m_groups[BoxLineMode]->setTitle(tr("Line Mode"));
    m_delayGroup->setTitle(tr("Trigger Delay"));
    m_minCaption->setText(tr("Min. Trigger Delay:"));
    m_maxCaption->setText(tr("Max. Trigger Delay:"));
    m_softwareButton->setText(tr("Software Triggering"));
    m_fixedInterval->setText(tr("Fixed Interval"));
    m_msLabel->setText(tr("ms"));
}

void QTriggerWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event can also arrive for a page whose construction stopped early, so the texts are set
    // only once the page is built.
    if (event->type() == QEvent::LanguageChange && m_built)
        RetranslateUi();
}

// ---- Reading -------------------------------------------------------------------------------

void QTriggerWidget::Refresh()
{
    CFeatureAccessor* a = triggerAccessor();
    if (!a)
        return;
    for (JUXCustomPropertyComboBox* box : m_boxes) {
        // Clearing and filling alter the selection. Unmuted, that could call the slots above,
        // write to the camera and start another Refresh from inside this one.
        box->SetNoSigChangedFlage(true);
        box->clear();
        a->FillPropertyComboBox(box, box->GetNodeName());
        box->SetNoSigChangedFlage(false);
    }
    auto select = [](JUXCustomPropertyComboBox* box, uint32_t value) {
        box->SetNoSigChangedFlage(true);
        box->SetCurrentSel(int(value));
        box->SetNoSigChangedFlage(false);
    };
    // LineMode is left out of this loop because its box also follows the node's lock state and is
    // handled below.
    for (int i = BoxSelector; i <= BoxLineSelector; ++i) {
        uint32_t value = 0;
        // A node that cannot be read leaves its box filled but with no value selected here, and
        // the other boxes are still processed.
        if (!a->GetEnumValue(kTriggerBoxes[i].node, value))
            continue;
        select(m_boxes[i], value);
        if (i == BoxSource)
            RefreshSoftwareTrigger();
    }
    uint32_t lineMode = 0;
    if (a->GetEnumValue("LineMode", lineMode)) {
        m_boxes[BoxLineMode]->setEnabled(!a->IsNodeLocked(QStringLiteral("LineMode")));
        select(m_boxes[BoxLineMode], lineMode);
    }

    m_delay->setEnabled(!a->IsNodeLocked(QStringLiteral("TriggerDelay")));
    float current = 0, maximum = 0, minimum = 0;
    // The limits come back as maximum, then minimum. Cameras differ in the type of this node, so
    // an integer read follows when the float read fails.
    bool ok = a->GetFloatValue("TriggerDelay", current, maximum, minimum);
    if (!ok) {
        int64_t c = 0, hi = 0, lo = 0;
        ok = a->GetIntValue("TriggerDelay", c, hi, lo);
        if (ok) {
            current = float(c);
            maximum = float(hi);
            minimum = float(lo);
        }
    }
    if (ok) {
        // The earlier state is put back afterwards instead of false, so a caller that had already
        // muted the control keeps it muted.
        const bool before = m_delay->GetNoSignal();
        m_delay->SetNoSignal(true);
        // The range must come first, because SetValue clamps: under the default maximum of 100 a
        // delay of 5000 would be shown as 100.
        m_delay->SetRange(minimum, maximum);
        // The control runs in integer mode, so 12.7 appears as 12, while the labels below print
        // the limits with six decimals.
        m_delay->SetValue(current);
        m_delay->SetNoSignal(before);
        m_minValue->setText(QString::asprintf("%f", double(minimum)));
        m_maxValue->setText(QString::asprintf("%f", double(maximum)));
    } else {
        // With no readable value or limits the control is disabled, so the user cannot send a
        // delay based on an old range.
        m_delay->setEnabled(false);
        m_minValue->setText(QStringLiteral("N/A"));
        m_maxValue->setText(QStringLiteral("N/A"));
    }
}

void QTriggerWidget::RefreshSoftwareTrigger()
{
    CFeatureAccessor* a = triggerAccessor();
    if (!a)
        return;
    const QString node = QStringLiteral("TriggerSoftware");
    const bool can = !a->IsNodeLocked(node) && a->IsNodeAvailable(node);
    // These defaults mean "off, 0 ms" and stand if the call below leaves them untouched.
    bool enabled = false;
    uint32_t interval = 0;
    a->GetSoftTriggerTimer(enabled, interval);
    // Must precede setChecked. A change of the check mark runs OnCheckAutoTimer, which sends
    // m_interval to the accessor; set first, it sends back the interval just read and not an older
    // one.
    m_interval = int(interval);
    m_fixedInterval->setChecked(enabled);
    m_intervalSpin->setValue(int(interval));
    // Overrides whatever OnCheckAutoTimer enabled a moment ago: when the node is locked or
    // unavailable, all four controls go grey.
    for (QWidget* w : {static_cast<QWidget*>(m_softwareButton), static_cast<QWidget*>(m_fixedInterval),
                       static_cast<QWidget*>(m_intervalSpin), static_cast<QWidget*>(m_msLabel)})
        w->setEnabled(can);
    if (can) {
        // While the fixed interval runs, the manual button and the interval field are blocked; the
        // user unticks the box to change the interval.
        const bool fixed = m_fixedInterval->isChecked();
        m_softwareButton->setEnabled(!fixed);
        m_intervalSpin->setEnabled(!fixed);
    }
}

// ---- Writing -------------------------------------------------------------------------------

bool QTriggerWidget::WriteEnum(const QString& node, int value)
{
    CFeatureAccessor* a = triggerAccessor();
    // The temporary byte array lives until the end of the full expression, so the pointer is valid
    // for the whole call but must not be kept after it.
    return a && a->SetEnumValue(node.toLocal8Bit().constData(), uint32_t(value), true);
}

// The trigger selector decides which trigger the mode, source, activation and delay nodes refer
// to, so a successful write makes the whole page out of date.
bool QTriggerWidget::SetSelectorChanged(QString node, int value, JUXCustomPropertyComboBox*)
{
    if (!WriteEnum(node, value))
        return false;
    Refresh();
    return true;
}

bool QTriggerWidget::SetModeChanged(QString node, int value, JUXCustomPropertyComboBox*)
{
    CFeatureAccessor* a = triggerAccessor();
    // Checked here as well as in WriteEnum, because the display mode is touched before the write.
    if (!a)
        return false;
    // The display leaves trigger mode before the camera does, so no frame waits for it.
    if (uint32_t(value) == kTriggerOff)
        a->SetDisplayTriggerMode(kTriggerOff);
    if (!WriteEnum(node, value))
        return false;
    if (uint32_t(value) == kTriggerOn) {
        // The opposite order to switching off: the camera enters trigger mode first, and the
        // display follows after the pause. msleep blocks the calling thread, so the window does
        // not react meanwhile.
        QThread::msleep(kTriggerOnSettleMs);
        a->SetDisplayTriggerMode(kTriggerOn);
    }
    RefreshSoftwareTrigger();
    return true;
}

bool QTriggerWidget::SetSourceChanged(QString node, int value, JUXCustomPropertyComboBox*)
{
    if (!WriteEnum(node, value))
        return false;
    // Refresh updates these controls only if TriggerSource can be read back; this direct call
    // covers the case where it cannot.
    RefreshSoftwareTrigger();
    Refresh();
    return true;
}

bool QTriggerWidget::SetTriggerActiveChanged(QString node, int value, JUXCustomPropertyComboBox*)
{
    if (!WriteEnum(node, value))
        return false;
    Refresh();
    return true;
}

// LineMode belongs to the selected line, so it has to be read again after the selection changes.
bool QTriggerWidget::SetLineSelectorChanged(QString node, int value, JUXCustomPropertyComboBox*)
{
    if (!WriteEnum(node, value))
        return false;
    Refresh();
    return true;
}

bool QTriggerWidget::SetLineModeChanged(QString node, int value, JUXCustomPropertyComboBox*)
{
    if (!WriteEnum(node, value))
        return false;
    Refresh();
    return true;
}

// Runs for every SigChanged of the delay control, so dragging the slider can write many times. It
// tries float and then integer, the same order in which Refresh reads.
bool QTriggerWidget::SetTrigDelay(float fValue)
{
    CFeatureAccessor* a = triggerAccessor();
    if (!a)
        return false;
    if (a->SetFloatValue("TriggerDelay", fValue, true))
        return true;
    // 12.7 becomes 12; negative, infinite and NaN values become 0, since converting them to an
    // unsigned integer is undefined.
    const uint32_t truncated = std::isfinite(fValue) && fValue > 0 ? uint32_t(std::trunc(fValue)) : 0;
    return a->SetIntValue("TriggerDelay", truncated, true);
}

void QTriggerWidget::OnSoftWareBtn()
{
    if (CFeatureAccessor* a = triggerAccessor())
        a->ExecuteCommand("TriggerSoftware");
}

// The state argument is ignored and the box is asked directly. Ticking and unticking both send the
// interval along with the new state.
void QTriggerWidget::OnCheckAutoTimer(int)
{
    const bool checked = m_fixedInterval->isChecked();
    m_softwareButton->setEnabled(!checked);
    m_intervalSpin->setEnabled(!checked);
    // A negative value cast to uint32_t would turn into a huge interval, -1 into 4294967295, so it
    // is sent as 0.
    if (CFeatureAccessor* a = triggerAccessor())
        a->SetSoftTriggerTimer(checked, uint32_t(m_interval < 0 ? 0 : m_interval));
}

// Only stores the number. It reaches the accessor with the next change of the check box, and the
// field is disabled while the box is ticked.
void QTriggerWidget::OnTimerSpinChanged(int nValue) { m_interval = nValue; }
