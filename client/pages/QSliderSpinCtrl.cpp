#include "QSliderSpinCtrl.h"

#include "JUXCustomLineEdit.h"
#include "JUXCustomSlider.h"

#include <QHBoxLayout>

#include <cmath>

namespace {
constexpr int kControlHeight = 32;
constexpr int kEditHeight = 20;
constexpr int kFloatScale = 100;
constexpr int kFloatDefaultMax = 10000;
constexpr int kIntegerDefaultMax = 100;

int truncToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(std::trunc(v));
}
}  // namespace

QSliderSpinCtrl::QSliderSpinCtrl(QWidget* parent, int mode)
    : QWidget(parent)
{
    setFixedHeight(kControlHeight);
    if (!Build())
        return;
    m_valueMode = (mode == FloatMode) ? FloatMode : IntegerMode;
    m_sliderMin = 0;
    m_sliderMax = (m_valueMode == FloatMode) ? kFloatDefaultMax : kIntegerDefaultMax;
    m_slider->setRange(m_sliderMin, m_sliderMax);
    SetValue(0);
}

bool QSliderSpinCtrl::Build()
{
    m_slider = new JUXCustomSlider(Qt::Horizontal, this);
    m_edit = new JUXCustomLineEdit(this);
    m_edit->setFixedHeight(kEditHeight);
    m_layout = new QHBoxLayout;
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
    double lo = minimum;
    double hi = maximum;
    if (m_valueMode == FloatMode) {
        lo *= kFloatScale;
        hi *= kFloatScale;
    }
    m_sliderMin = truncToInt(lo);
    m_sliderMax = truncToInt(hi);
    m_slider->setRange(m_sliderMin, m_sliderMax);
}

void QSliderSpinCtrl::SetMaximum(int maximum)
{
    if (!m_slider)
        return;
    m_slider->setMaximum(maximum);
    m_sliderMax = maximum;
}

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
    const long long offset = static_cast<long long>(n) - m_sliderMin;
    if (offset % m_increment == 0)
        return n;
    return int(offset / m_increment * m_increment + m_sliderMin);
}

void QSliderSpinCtrl::SetValue(float value)
{
    if (!m_slider || !m_edit)
        return;
    float emitted = value;
    if (m_valueMode == FloatMode) {
        double x = value;
        if (x * kFloatScale > m_sliderMax)
            x = double(m_sliderMax) / kFloatScale;
        else if (x * kFloatScale < m_sliderMin)
            x = double(m_sliderMin) / kFloatScale;
        m_slider->setValue(truncToInt(x * kFloatScale));
        m_edit->setText(QString::asprintf("%.2f", x));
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
        double y = value * kFloatScale;
        if (y < m_sliderMin)
            y = m_sliderMin;
        if (y > m_sliderMax)
            y = m_sliderMax;
        m_edit->setText(QString::asprintf("%.2f", y / kFloatScale));
        m_slider->setValue(truncToInt(y));
    } else {
        if (value < m_sliderMin)
            value = m_sliderMin;
        if (value > m_sliderMax)
            value = m_sliderMax;
        const int n = SnapToGrid(truncToInt(value));
        m_edit->setText(QString::asprintf("%d", n));
        m_slider->setValue(n);
    }
}
