/*
 * Mirrors the camera's HDR nodes in a checkable group with a gain and a shutter control per image,
 * and writes edits back. Because the images share their value nodes, reads and writes first put
 * the image index into "HDRSelector"; Refresh steps through all the images, so a later write
 * cannot rely on where the selector stands. Control signals reach WriteGain or WriteShutter
 * through one small slot per control. Controls are filled with their signals muted, since an
 * unmuted fill would write to the camera and, for a gain, start Refresh again.
 */
#include "QHDRWidget.h"

#include "CFeatureAccessor.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomLabel.h"
#include "JUXCustomObject.h"
#include "QSliderSpinCtrl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Callers try this name first and fall back to kShutterAlt when it fails, for availability,
// reading and writing alike.
const char kShutter[] = "HDRShutter";
const char kShutterAlt[] = "HDRShuter";
const char* const kImageTitles[] = {
    QT_TRANSLATE_NOOP("QHDRWidget", "HDR Image 1"),
    QT_TRANSLATE_NOOP("QHDRWidget", "HDR Image 2"),
    QT_TRANSLATE_NOOP("QHDRWidget", "HDR Image 3"),
    QT_TRANSLATE_NOOP("QHDRWidget", "HDR Image 4"),
};

CFeatureAccessor* hdrAccessor() { return CFeatureAccessor::GetInstance(); }

// Controls deliver floats but the shutter node takes an integer: 12.9 becomes 12. Negative values,
// NaN and infinity become 0, since converting them directly to an unsigned integer would be
// undefined.
uint32_t hdrTruncToU32(float v) { return std::isfinite(v) && v > 0 ? uint32_t(std::trunc(double(v))) : 0; }

// Puts a camera value into a control without sending it back. The range goes in before the value,
// so that the value meets its own limits and not those of an earlier camera. The mute flag is
// restored rather than cleared, which keeps a caller's own mute in force.
void fillSuppressed(QSliderSpinCtrl* c, float minimum, float maximum, float value)
{
    const bool before = c->GetNoSignal();
    c->SetNoSignal(true);
    c->SetRange(minimum, maximum);
    c->SetValue(value);
    c->SetNoSignal(before);
}

// Used when a value could not be read; the control keeps its old range.
void zeroSuppressed(QSliderSpinCtrl* c)
{
    const bool before = c->GetNoSignal();
    c->SetNoSignal(true);
    c->SetValue(0);
    c->SetNoSignal(before);
}
}  // namespace

QHDRWidget::QHDRWidget(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_group = new JUXCustomGroupBox(this);
    m_group->setObjectName(QStringLiteral("HDREnable"));
    m_group->setCheckable(true);
    // Unticked before toggled is connected, so building the page sends nothing to the camera.
    m_group->setChecked(false);
    for (int i = 0; i < kImageCount; ++i) {
        m_titles[i] = new JUXCustomLabel;
        m_titles[i]->cSetFontSize(14);
        m_titles[i]->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontStrong));
        m_gainCaptions[i] = new JUXCustomLabel;
        m_shutterCaptions[i] = new JUXCustomLabel;
        for (JUXCustomLabel* l : {m_gainCaptions[i], m_shutterCaptions[i]}) {
            l->cSetFontSize(14);
            l->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontSecondary));
        }
        m_gains[i] = new QSliderSpinCtrl(nullptr, QSliderSpinCtrl::FloatMode);
        m_gains[i]->setObjectName(QString("Gain%1").arg(i + 1));
        m_shutters[i] = new QSliderSpinCtrl(nullptr, QSliderSpinCtrl::IntegerMode);
        m_shutters[i]->setObjectName(QString("Shutter%1").arg(i + 1));
    }

    using W = QHDRWidget;
    using Slot = bool (W::*)(float);
    // A slot receives just the value, so the image index has to come from which slot is connected.
    // Both arrays must stay in image order.
    const Slot gainSlots[] = {&W::SetHDR1Gain, &W::SetHDR2Gain, &W::SetHDR3Gain, &W::SetHDR4Gain};
    const Slot shutterSlots[] = {&W::SetHDR1Shuter, &W::SetHDR2Shuter, &W::SetHDR3Shuter, &W::SetHDR4Shuter};
    if (!connect(m_group, &QGroupBox::toggled, this, &W::SetHDREnable))
        return;
    for (int i = 0; i < kImageCount; ++i) {
        if (!connect(m_gains[i], &QSliderSpinCtrl::SigChanged, this, gainSlots[i]) ||
            !connect(m_shutters[i], &QSliderSpinCtrl::SigChanged, this, shutterSlots[i]))
            return;
    }

    // Shown instead of the group on a camera without HDR, so that the page does not stay blank.
    m_noHdrNote = new JUXCustomLabel(this);
    m_noHdrNote->setObjectName(QStringLiteral("NoHdrNote"));
    m_noHdrNote->cSetFontSize(14);
    m_noHdrNote->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontSecondary));
    m_noHdrNote->setAlignment(Qt::AlignCenter);
    m_noHdrNote->setWordWrap(true);
    m_noHdrNote->hide();

    auto* page = new QHBoxLayout(this);
    page->addWidget(m_group);
    page->addWidget(m_noHdrNote);
    // The titles, captions and controls were created without a parent; they become children of
    // m_group through this layout, so they are also disabled with it.
    auto* inner = new QVBoxLayout(m_group);
    inner->setSpacing(10);
    for (int i = 0; i < kImageCount; ++i) {
        inner->addWidget(m_titles[i]);
        auto* row = new QHBoxLayout;
        auto* captions = new QVBoxLayout;
        captions->setSpacing(0);
        captions->addWidget(m_gainCaptions[i]);
        captions->addWidget(m_shutterCaptions[i]);
        auto* controls = new QVBoxLayout;
        controls->setSpacing(0);
        controls->addWidget(m_gains[i]);
        controls->addWidget(m_shutters[i]);
        row->addLayout(captions, 1);
        row->addLayout(controls, 4);
        inner->addLayout(row);
    }
    inner->addStretch();
    RetranslateUi();
    // Reached only if all connects succeeded; until then Refresh and changeEvent leave the page
    // alone.
    m_built = true;
}

void QHDRWidget::RetranslateUi()
{
    m_group->setTitle(tr("Enable"));
    m_noHdrNote->setText(tr("This camera has no high dynamic range (HDR) mode."));
    for (int i = 0; i < kImageCount; ++i) {
        m_titles[i]->setText(tr(kImageTitles[i]));
        m_gainCaptions[i]->setText(tr("Gain"));
        m_shutterCaptions[i]->setText(tr("Shutter"));
    }
}

void QHDRWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_built)
        RetranslateUi();
}

// Works on each control separately, so that Refresh can afterwards disable a single gain or
// shutter that fails to read.
void QHDRWidget::SetImageControlsEnabled(bool enable)
{
    for (int i = 0; i < kImageCount; ++i) {
        m_gainCaptions[i]->setEnabled(enable);
        m_shutterCaptions[i]->setEnabled(enable);
        m_gains[i]->setEnabled(enable);
        m_shutters[i]->setEnabled(enable);
    }
}

bool QHDRWidget::ShutterAvailable()
{
    CFeatureAccessor* a = hdrAccessor();
    return a && (a->IsNodeAvailable(QString::fromLatin1(kShutter)) ||
                 a->IsNodeAvailable(QString::fromLatin1(kShutterAlt)));
}

// Sets the switch, then what is shown, then the values. Without an accessor it hides the group,
// shows the note and stops before the values.
void QHDRWidget::Refresh()
{
    if (!m_built)
        return;
    CFeatureAccessor* a = hdrAccessor();
    const bool usable = a && a->IsNodeAvailable(QStringLiteral("HDREnable")) &&
                        !a->IsNodeLocked(QStringLiteral("HDREnable"));
    // A missing or locked "HDREnable" disables the whole group. The controls inside then stay
    // unusable even if the later call for hdrOn enables them one by one.
    m_group->setEnabled(usable);
    SetImageControlsEnabled(usable);

    int on = 0;
    const bool hdrOn = a && a->GetBoolValue("HDREnable", on) && on == 1;
    {
        // Without the blocker a changed state would run SetHDREnable, which writes the switch back
        // and, when it is on, calls Refresh again.
        const QSignalBlocker blocker(m_group);
        m_group->setChecked(hdrOn);
    }
    // Overrides the earlier call: a usable switch that is off still leaves the image controls
    // disabled.
    SetImageControlsEnabled(hdrOn);

    const bool gainVisible = a && a->IsNodeAvailable(QStringLiteral("HDRGain"));
    const bool shutterVisible = ShutterAvailable();
    for (int i = 0; i < kImageCount; ++i) {
        m_gainCaptions[i]->setVisible(gainVisible);
        m_gains[i]->setVisible(gainVisible);
        m_shutterCaptions[i]->setVisible(shutterVisible);
        m_shutters[i]->setVisible(shutterVisible);
    }
    const bool any = gainVisible || shutterVisible;
    // A camera whose HDR is off offers its image nodes only once HDR is on: its switch stays
    // on show, or the page would be blank and HDR could never be switched on.
    const bool hasHdr = any || (a && a->IsNodeAvailable(QStringLiteral("HDREnable")));
    m_group->setVisible(hasHdr);
    m_noHdrNote->setVisible(!hasHdr);
    for (JUXCustomLabel* t : m_titles)
        t->setVisible(any);
    if (!a)
        return;

    for (int i = 0; i < kImageCount; ++i) {
        float value = 0, maximum = 0, minimum = 0;
        // The selector counts from 0, so i = 2 addresses "HDR Image 3". Note the argument orders:
        // the accessor fills value, maximum, minimum, while fillSuppressed takes minimum, maximum,
        // value.
        if (a->SetIntValue("HDRSelector", uint32_t(i), true) && a->GetFloatValue("HDRGain", value, maximum, minimum)) {
            fillSuppressed(m_gains[i], minimum, maximum, value);
        } else {
            zeroSuppressed(m_gains[i]);
            // Disables just this image's gain, even with HDR on; the other images keep their
            // state.
            m_gainCaptions[i]->setEnabled(false);
            m_gains[i]->setEnabled(false);
        }
        int64_t v = 0, hi = 0, lo = 0;
        // Selected again so that the shutter read does not depend on how the gain half above
        // ended.
        if (a->SetIntValue("HDRSelector", uint32_t(i), true) &&
            (a->GetIntValue(kShutter, v, hi, lo) || a->GetIntValue(kShutterAlt, v, hi, lo))) {
            fillSuppressed(m_shutters[i], float(lo), float(hi), float(v));
        } else {
            zeroSuppressed(m_shutters[i]);
            m_shutterCaptions[i]->setEnabled(false);
            m_shutters[i]->setEnabled(false);
        }
    }
}

bool QHDRWidget::SetHDREnable(bool bFlage)
{
    CFeatureAccessor* a = hdrAccessor();
    if (!a || !a->SetBoolValue("HDREnable", bFlage ? 1 : 0, true))
        return false;
    // Switching on can make the image nodes available, so visibility and values are read again.
    // Switching off needs no such read, since an unticked QGroupBox disables its children by
    // itself.
    if (bFlage)
        Refresh();
    return true;
}

// The selector must be written first: after a full Refresh it stands at 3, so a gain meant for
// image 0 would otherwise land on the fourth image. The refresh afterwards shows the values the
// camera now reports, for all images.
bool QHDRWidget::WriteGain(int image, float value)
{
    CFeatureAccessor* a = hdrAccessor();
    if (!a || !a->SetIntValue("HDRSelector", uint32_t(image), true))
        return false;
    if (!a->SetFloatValue("HDRGain", value, true))
        return false;
    Refresh();
    return true;
}

// Selects the image as WriteGain does, but does not refresh, so the control keeps the number as
// entered: 12.9 is sent as 12.
bool QHDRWidget::WriteShutter(int image, float value)
{
    CFeatureAccessor* a = hdrAccessor();
    if (!a || !a->SetIntValue("HDRSelector", uint32_t(image), true))
        return false;
    return a->SetIntValue(kShutter, hdrTruncToU32(value), true) || a->SetIntValue(kShutterAlt, hdrTruncToU32(value), true);
}

bool QHDRWidget::SetHDR1Gain(float v) { return WriteGain(0, v); }
bool QHDRWidget::SetHDR1Shuter(float v) { return WriteShutter(0, v); }
bool QHDRWidget::SetHDR2Gain(float v) { return WriteGain(1, v); }
bool QHDRWidget::SetHDR2Shuter(float v) { return WriteShutter(1, v); }
bool QHDRWidget::SetHDR3Gain(float v) { return WriteGain(2, v); }
bool QHDRWidget::SetHDR3Shuter(float v) { return WriteShutter(2, v); }
bool QHDRWidget::SetHDR4Gain(float v) { return WriteGain(3, v); }
bool QHDRWidget::SetHDR4Shuter(float v) { return WriteShutter(3, v); }
