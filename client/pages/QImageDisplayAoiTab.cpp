// The "AOI" and "Bayer" tabs of the Image Display page.
#include "QImageDisplayWidget.h"

#include "CFeatureAccessor.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomDrawRect.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomLabel.h"
#include "JUXCustomPropertyComboBox.h"
#include "QImageDisplayThread.h"
#include "QSliderSpinCtrl.h"

#include <QTabWidget>

#include <cmath>

namespace {
// Wide limit for the rectangle editor just after a selector change, until GetAOIMaxWidthHeight
// sets the limits again.
constexpr int kRectEditorRange = 10000;

CFeatureAccessor* aoiAccessor() { return CFeatureAccessor::GetInstance(); }

// v rounded down to a multiple of step; a step of 0 or less leaves v as it is.
int floorToStep(int v, int step)
{
    if (step <= 0)
        return v;
    // 37 with a step of 8 gives 32. Floor also rounds negatives down, so -3 gives -8, where
    // integer division would give 0.
    return int(std::floor(double(v) / step) * step);
}
}  // namespace

void QImageDisplayWidget::SetVisbledAOICtrls(bool bVisible)
{
    // A QTabWidget shows its current page and hides the others, so the page itself is touched only
    // while it is current; showing it at another time would put it over the selected tab. The
    // controls inside are switched either way.
    if (m_tabs->currentWidget() == m_aoiTab)
        m_aoiTab->setVisible(bVisible);
    QWidget* widgets[] = {m_aoiGroup, m_aoiOptionLabel, m_aoiSelector, m_aoiUsageIntensity, m_aoiUsageWb};
    for (QWidget* w : widgets)
        w->setVisible(bVisible);
    for (int i = 0; i < AoiCount; ++i) {
        m_aoiLabels[size_t(i)]->setVisible(bVisible);
        m_aoiControls[size_t(i)]->setVisible(bVisible);
    }
}

void QImageDisplayWidget::UpdateAOISelector(int nValue) { SelectValue(m_aoiSelector, nValue); }
void QImageDisplayWidget::SetAOIUsageIntensityVisiable(bool b) { m_aoiUsageIntensity->setVisible(b); }
void QImageDisplayWidget::SetAOIUsageWBVisiable(bool b) { m_aoiUsageWb->setVisible(b); }
void QImageDisplayWidget::EnabledAOIUsageIntensity(bool b) { m_aoiUsageIntensity->setEnabled(b); }
void QImageDisplayWidget::EnabledAOIUsageWB(bool b) { m_aoiUsageWb->setEnabled(b); }
// Not shielded: a state that differs from the box is written back, as a click would.
void QImageDisplayWidget::UpdateAOIUsageIntensity(int v) { m_aoiUsageIntensity->setChecked(v != 0); }
void QImageDisplayWidget::UpdateAOIUsageWB(int v) { m_aoiUsageWb->setChecked(v != 0); }

// These limits are also what EnterAoi and OnSigDirectDiff calculate with. EnterAoi treats a
// maximum of 0 as not known yet.
void QImageDisplayWidget::GetAOIMaxWidthHeight(int nMaxWidth, int nMaxHeight)
{
    m_aoiMaxWidth = nMaxWidth;
    m_aoiMaxHeight = nMaxHeight;
    m_aoiRect->setMaxValue(nMaxWidth, nMaxHeight);
}

// Takes a value from the camera into the cache, the control and the rectangle editor. The control
// is muted because its signal leads to EnterAoi, which would write the value straight back. The
// mute is cleared at the end, not restored, so a caller cannot keep its own mute on this control
// across the call.
void QImageDisplayWidget::FillAoi(AoiValue which, int value, int maximum, int minimum, int increment)
{
    m_aoiValues[which] = value;
    QSliderSpinCtrl* c = m_aoiControls[which];
    c->SetNoSignal(true);
    c->SetRange(float(minimum), float(maximum));
    c->SetIncrement(increment);
    c->SetValue(float(value));
    c->SetNoSignal(false);
    switch (which) {
    case AoiWidth: m_aoiRect->setCurrentWidth(value); break;
    case AoiHeight: m_aoiRect->setCurrentHeight(value); break;
    case AoiOffsetX: m_aoiRect->setCurrentXOffset(value); break;
    case AoiOffsetY: m_aoiRect->setCurrentYOffset(value); break;
    default: break;
    }
}

// The parameters run value, maximum, minimum, increment; SetRange in FillAoi takes the minimum
// first.
void QImageDisplayWidget::UpdateAOIWidth(int v, int hi, int lo, int inc) { FillAoi(AoiWidth, v, hi, lo, inc); }
void QImageDisplayWidget::UpdateAOIHeight(int v, int hi, int lo, int inc) { FillAoi(AoiHeight, v, hi, lo, inc); }
void QImageDisplayWidget::UpdateAOIOffsetX(int v, int hi, int lo, int inc) { FillAoi(AoiOffsetX, v, hi, lo, inc); }
void QImageDisplayWidget::UpdateAOIOffsetY(int v, int hi, int lo, int inc) { FillAoi(AoiOffsetY, v, hi, lo, inc); }

void QImageDisplayWidget::SetAOISelector(QString, int nSelect, JUXCustomPropertyComboBox*)
{
    CFeatureAccessor* a = aoiAccessor();
    if (a && a->SetEnumValue("AutoFunctionAOISelector", uint32_t(nSelect), true)) {
        // The old rectangle and limits belong to the region selected before, so they are cleared
        // once the camera has accepted the new one.
        m_aoiRect->setMaxValue(kRectEditorRange, kRectEditorRange);
        m_aoiRect->setCurrentRect(0, 0, 0, 0);
    }
    // Polls after a refused selection as well.
    if (m_thread)
        m_thread->PollAOI();
}

// Qt reports a check state, not a bool, so anything but Qt::Checked is sent as 0. A poll follows
// only when there is no accessor or the write fails.
void QImageDisplayWidget::SetAOIUsageIntensity(int nState)
{
    CFeatureAccessor* a = aoiAccessor();
    if ((!a || !a->SetBoolValue("AutoFunctionAOIUsageIntensity", nState == Qt::Checked ? 1 : 0, true)) && m_thread)
        m_thread->PollAOI();
}

void QImageDisplayWidget::SetAOIUsageWB(int nState)
{
    CFeatureAccessor* a = aoiAccessor();
    if ((!a || !a->SetBoolValue("AutoFunctionAOIUsageWhiteBalance", nState == Qt::Checked ? 1 : 0, true)) && m_thread)
        m_thread->PollAOI();
}

// Handles a value entered in one of the four controls: caches it, limits the partner control,
// updates the rectangle editor and writes the node. NaN and infinity count as 0, and fractions are
// cut off.
void QImageDisplayWidget::EnterAoi(AoiValue which, float value)
{
    const int v = std::isfinite(value) ? int(std::trunc(value)) : 0;
    m_aoiValues[which] = v;
    // Indexed by AoiValue, so the names must follow the enum's order.
    static const char* const nodes[AoiCount] = {"AutoFunctionAOIWidth", "AutoFunctionAOIHeight",
                                                "AutoFunctionAOIOffsetX", "AutoFunctionAOIOffsetY"};
    const bool horizontal = which == AoiWidth || which == AoiOffsetX;
    const int maximum = horizontal ? m_aoiMaxWidth : m_aoiMaxHeight;
    // With the sensor size unknown, the partner limit and the rectangle are left alone, but the
    // value still goes to the camera.
    if (maximum != 0) {
        // The partner control may only reach the sensor's edge.
        const AoiValue partner = which == AoiWidth    ? AoiOffsetX
                                 : which == AoiHeight ? AoiOffsetY
                                 : which == AoiOffsetX ? AoiWidth
                                                       : AoiHeight;
        QSliderSpinCtrl* p = m_aoiControls[partner];
        // Muted because a lower maximum may move the partner's own value, and that must not become
        // a second write from here. The earlier state is restored, since the caller may have muted
        // the partner.
        const bool before = p->GetNoSignal();
        p->SetNoSignal(true);
        // On a sensor 1920 wide, an offset X of 300 leaves a width of at most 1620; a width of
        // 1620 in turn limits the offset to 300.
        p->SetMaximum(maximum - v);
        p->SetNoSignal(before);
        switch (which) {
        case AoiWidth: m_aoiRect->setCurrentWidth(v); break;
        case AoiHeight: m_aoiRect->setCurrentHeight(v); break;
        case AoiOffsetX: m_aoiRect->setCurrentXOffset(v); break;
        case AoiOffsetY: m_aoiRect->setCurrentYOffset(v); break;
        default: break;
        }
    }
    CFeatureAccessor* a = aoiAccessor();
    if (a)
        a->SetIntValue(nodes[which], uint32_t(v), true);
}

void QImageDisplayWidget::SetAOIWitdh(float v) { EnterAoi(AoiWidth, v); }
void QImageDisplayWidget::SetAOIHeight(float v) { EnterAoi(AoiHeight, v); }
void QImageDisplayWidget::SetAOIOffsetX(float v) { EnterAoi(AoiOffsetX, v); }
void QImageDisplayWidget::SetAOIOffsetY(float v) { EnterAoi(AoiOffsetY, v); }

// Turns the rectangle drawn in the editor into values that fit the controls' steps and minimums,
// then sends them. Sizes are settled before offsets, because how far an offset may go depends on
// the final size.
void QImageDisplayWidget::OnSigDirectDiff()
{
    const QRect r = m_aoiRect->getCurrentRect();
    QSliderSpinCtrl* w = m_aoiControls[AoiWidth];
    QSliderSpinCtrl* h = m_aoiControls[AoiHeight];
    QSliderSpinCtrl* x = m_aoiControls[AoiOffsetX];
    QSliderSpinCtrl* y = m_aoiControls[AoiOffsetY];
    int offX = floorToStep(r.left(), x->GetIncrement());
    int offY = floorToStep(r.top(), y->GetIncrement());
    // QRect's right edge is inclusive, hence the 1: left 10 and right 109 are 100 pixels, which a
    // step of 8 cuts to 96, while the left edge moves to 8.
    int width = floorToStep(r.right() - r.left() + 1, w->GetIncrement());
    int height = floorToStep(r.bottom() - r.top() + 1, h->GetIncrement());
    // Checked after the rounding, which can take a small rectangle below the minimum or even to 0.
    if (width < w->GetMinimum())
        width = w->GetMinimum();
    if (height < h->GetMinimum())
        height = h->GetMinimum();
    // Moves the region back inside rather than shrinking it: with a sensor width of 640 and a
    // width of 96, an offset of 600 becomes 544.
    if (offX > m_aoiMaxWidth - width)
        offX = m_aoiMaxWidth - width;
    if (offY > m_aoiMaxHeight - height)
        offY = m_aoiMaxHeight - height;
    m_aoiValues[AoiWidth] = width;
    m_aoiValues[AoiHeight] = height;
    m_aoiValues[AoiOffsetX] = offX;
    m_aoiValues[AoiOffsetY] = offY;
    // The editor gets the adjusted rectangle, so it shows what is about to be sent and not what
    // was drawn.
    m_aoiRect->setCurrentRect(offX, offY, width, height);
    // Changing the maximums must not send anything yet, as the controls still hold their old
    // values.
    for (QSliderSpinCtrl* c : m_aoiControls)
        c->SetNoSignal(true);
    // Set ahead of the values, since an old, smaller maximum could stand in the way of the new
    // size. In the example above it is 640 - 544 = 96.
    w->SetMaximum(m_aoiMaxWidth - offX);
    h->SetMaximum(m_aoiMaxHeight - offY);
    for (QSliderSpinCtrl* c : m_aoiControls)
        c->SetNoSignal(false);
    // Each value goes to the camera through the control's signal; the sizes go twice so
    // that they land once the offsets have made room for them.
    w->SetValue(float(width));
    h->SetValue(float(height));
    x->SetValue(float(offX));
    y->SetValue(float(offY));
    w->SetValue(float(width));
    h->SetValue(float(height));
}

// ---- Bayer tab ----------------------------------------------------------------------------

void QImageDisplayWidget::RefreshBayerTab()
{
    CFeatureAccessor* a = aoiAccessor();
    // Interpolation applies to Bayer pixel formats, so other formats and a missing accessor
    // disable the choice. With an accessor the method is still shown, even when disabled.
    const bool enable = a && a->IsBayerPixelFormat();
    m_interpolationLabel->setEnabled(enable);
    m_interpolation->setEnabled(enable);
    if (!a)
        return;
    const int method = a->GetInterpolationMethod();
    // A method outside the list clears the selection, and OnInterpolationChanged ignores the
    // resulting -1. Here the method number serves as the list index, while that slot sends the
    // item's data, so each item's data must equal its index for both directions to agree.
    m_interpolation->setCurrentIndex(method >= 0 && method < m_interpolation->count() ? method : -1);
}

void QImageDisplayWidget::OnInterpolationChanged(int nIndex)
{
    // No selection (no camera) is not a method.
    if (nIndex < 0)
        return;
    CFeatureAccessor* a = aoiAccessor();
    if (a)
        a->SetInterpolationMethod(uint32_t(m_interpolation->itemData(nIndex).toInt()));
}
