/*
 * Keeps a slider and a line edit showing the same number, with the slider's int position as the
 * common unit: the value itself in integer mode, hundredths in float mode. A value set by code
 * enters through SetValue, a typed one through OnEditValueChanged, and both are limited to the
 * range before they reach the slider. Slider movement comes back through OnSliderValueChanged,
 * which rewrites the text and emits SigChanged unless signals are switched off. Set the range
 * before the value, because the value is clamped to whatever range is in force.
 */
#include "QSliderSpinCtrl.h"

#include "JUXCustomLineEdit.h"
#include "JUXCustomSlider.h"
#include "WidgetFit.h"

#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kControlHeight = 32;
constexpr int kEditHeight = 20;
constexpr int kFloatScale = 100;
constexpr int kFloatDefaultMax = 10000;
constexpr int kIntegerDefaultMax = 100;

int truncToInt(double v)
{
    // Only NaN differs from itself. It would pass both comparisons below and reach the int cast,
    // which is undefined for it.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int literal.
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(std::trunc(v));
}

// Float values travel in hundredths. Most two-decimal numbers have no exact binary form
// (1.15 x 100 = 114.99...), so they are rounded to the nearest hundredth, never cut.
int toHundredths(double v)
{
    if (!(v == v))
        return 0;
    return truncToInt(std::round(v));
}

// The ends of a camera's float range in hundredths: rounded inwards, but a float that only
// misses a hundredth by its own precision counts as that hundredth.
int rangeEnd(double v, bool upper)
{
    // A minimum of 0.1f times 100 is 10.00000015, which a bare ceil would turn into 11; less the
    // slack of 0.001 it gives 10. Above 1000 units the relative part takes over, as float error
    // grows with the value.
    const double slack = std::max(1e-3, std::fabs(v) * 1e-6);
    return truncToInt(upper ? std::floor(v + slack) : std::ceil(v - slack));
}
}  // namespace

QSliderSpinCtrl::QSliderSpinCtrl(QWidget* parent, int mode)
    : QWidget(parent)
{
    setFixedHeight(kControlHeight);
    if (!Build())
        return;
    // Anything other than FloatMode counts as integer mode.
    m_valueMode = (mode == FloatMode) ? FloatMode : IntegerMode;
    m_sliderMin = 0;
    m_sliderMax = (m_valueMode == FloatMode) ? kFloatDefaultMax : kIntegerDefaultMax;
    m_slider->setRange(m_sliderMin, m_sliderMax);
    FitEdit();
    // The slider already stands at 0 and reports no change, so this call is what puts the first
    // text into the edit.
    SetValue(0);
}

bool QSliderSpinCtrl::Build()
{
    m_slider = new JUXCustomSlider(Qt::Horizontal, this);
    m_edit = new JUXCustomLineEdit(this);
    m_edit->setFixedHeight(kEditHeight);
    m_layout = new QHBoxLayout;
    // String-based connects are checked at run time, hence the test of each result.
    if (!connect(m_slider, SIGNAL(valueChanged(int)), this, SLOT(OnSliderValueChanged(int))))
        return false;
    if (!connect(m_edit, SIGNAL(editingFinished()), this, SLOT(OnEditValueChanged())))
        return false;
    if (!connect(m_slider, SIGNAL(SigSaveParam()), this, SLOT(OnEditValueChanged())))
        return false;
    m_layout->addWidget(m_slider, 3);
    m_layout->addWidget(m_edit, 1);
    setLayout(m_layout);
    return true;
}

void QSliderSpinCtrl::SetRange(float minimum, float maximum)
{
    if (!m_slider)
        return;
    if (m_valueMode == FloatMode) {
        m_sliderMin = rangeEnd(double(minimum) * kFloatScale, false);
        m_sliderMax = rangeEnd(double(maximum) * kFloatScale, true);
    } else {
        m_sliderMin = truncToInt(minimum);
        m_sliderMax = truncToInt(maximum);
    }
    m_slider->setRange(m_sliderMin, m_sliderMax);
    FitEdit();
}

// Takes slider units even in float mode, where 250 means 2.50. The minimum stays as it was.
void QSliderSpinCtrl::SetMaximum(int maximum)
{
    if (!m_slider)
        return;
    m_slider->setMaximum(maximum);
    m_sliderMax = maximum;
    FitEdit();
}

QString QSliderSpinCtrl::TextOf(int units) const
{
    return m_valueMode == FloatMode ? QString::asprintf("%.2f", double(units) / kFloatScale)
                                    : QString::asprintf("%d", units);
}

// Both ends are measured because a negative minimum can be the longer text, as with -1000 and 50.
void QSliderSpinCtrl::FitEdit()
{
    // The field shows the range's longest value whole (the slider gives way).
    if (m_edit)
        WidgetFit::FitLineEdit(m_edit, {TextOf(m_sliderMin), TextOf(m_sliderMax)});
}

// The present value is not moved onto the new grid. In float mode the step counts hundredths and
// affects only the slider.
void QSliderSpinCtrl::SetIncrement(int step)
{
    m_increment = step;
    if (m_slider)
        m_slider->setSingleStep(step);
}

int QSliderSpinCtrl::SnapToGrid(int n) const
{
    // A step of 0 or less cannot form a grid; the value stays where it is.
    if (m_increment <= 0)
        return n;
    // Widened first, since n - m_sliderMin can overflow an int when the minimum is negative.
    const long long offset = static_cast<long long>(n) - m_sliderMin;
    if (offset % m_increment == 0)
        return n;
    // With minimum 100 and step 8, 125 has offset 25, which becomes 24 and gives 124.
    return int(offset / m_increment * m_increment + m_sliderMin);
}

void QSliderSpinCtrl::SetValue(float value)
{
    if (!m_slider || !m_edit)
        return;
    float emitted = value;
    if (m_valueMode == FloatMode) {
        double x = value;
        int units = toHundredths(x * kFloatScale);
        if (units > m_sliderMax || units < m_sliderMin) {
            // With a maximum of 500 units, 6.00 becomes 500, is shown as "5.00" and is emitted as
            // 5.0.
            units = units > m_sliderMax ? m_sliderMax : m_sliderMin;
            x = double(units) / kFloatScale;
        }
        m_slider->setValue(units);
        m_edit->setText(QString::asprintf("%.2f", double(units) / kFloatScale));
        emitted = float(x);
    } else {
        int n = SnapToGrid(truncToInt(value));
        if (n > m_sliderMax)
            n = m_sliderMax;
        if (n < m_sliderMin)
            n = m_sliderMin;
        m_slider->setValue(n);
        m_edit->setText(QString::asprintf("%d", n));
    }
    if (!m_noSignal)
        emit SigChanged(emitted);
}

void QSliderSpinCtrl::OnSliderValueChanged(int nValue)
{
    if (!m_edit)
        return;
    if (m_valueMode == FloatMode)
        m_edit->setText(QString::asprintf("%.2f", double(nValue) / kFloatScale));
    else
        m_edit->setText(QString::asprintf("%d", nValue));
    if (m_noSignal)
        return;
    if (m_valueMode == FloatMode)
        emit SigChanged(float(double(nValue) / kFloatScale));
    else
        emit SigChanged(float(nValue));
}

void QSliderSpinCtrl::OnEditValueChanged()
{
    if (!m_slider || !m_edit)
        return;
    bool ok = false;
    double value = m_edit->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        value = 0.0;
    if (m_valueMode == FloatMode) {
        int units = toHundredths(value * kFloatScale);
        if (units < m_sliderMin)
            units = m_sliderMin;
        if (units > m_sliderMax)
            units = m_sliderMax;
        m_edit->setText(QString::asprintf("%.2f", double(units) / kFloatScale));
        m_slider->setValue(units);
    } else {
        if (value < m_sliderMin)
            value = m_sliderMin;
        if (value > m_sliderMax)
            value = m_sliderMax;
        // Snapping after clamping keeps the result on the grid: with range 0 to 100 and step 30, a
        // typed 500 becomes 100, then 90.
        const int n = SnapToGrid(truncToInt(value));
        m_edit->setText(QString::asprintf("%d", n));
        // SigChanged comes from the slider's own change signal, so confirming an unchanged value
        // emits nothing. That is also why the text is set separately above.
        m_slider->setValue(n);
    }
}
