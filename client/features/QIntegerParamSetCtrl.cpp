/*
 * Keeps a slider and a number field on one integer and reports it once the user settles on a
 * value. The slider holds the live value and the field mirrors each move, while m_lastValue holds
 * the committed one. A typed number is put on the slider first, so both inputs end in
 * OnSliderReleased, the one place that snaps, stores and announces. Set the range before the
 * value, because the slider clamps to it.
 */
#include "QIntegerParamSetCtrl.h"

#include "JUXCustomValueControls.h"
#include "QPropertyLineEdit.h"
#include "WidgetFit.h"

#include <QHBoxLayout>
#include <QPalette>

#include <algorithm>
#include <new>

namespace {
constexpr int kNumberFieldWidth = 60;
constexpr int kSpacing = 10;
}  // namespace

QIntegerParamSetCtrl::QIntegerParamSetCtrl(QWidget* parent)
    : QWidget(parent)
{
    m_slider = new JUXCustomSlider(Qt::Horizontal, this);
    m_edit = new QPropertyLineEdit(this);
    m_edit->setFixedWidth(kNumberFieldWidth);
    m_edit->SetValueText(QStringLiteral("0"), PROPERTY_EDIT_INT64);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kSpacing);
    m_layout->addWidget(m_slider);
    m_layout->addWidget(m_edit);

    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(QStringLiteral("#FFFFFF")));
    setPalette(palette);
    setAutoFillBackground(true);

    const bool wired = connect(m_slider, &QSlider::valueChanged, this, &QIntegerParamSetCtrl::OnValueChanged)
        && connect(m_slider, &QSlider::sliderReleased, this, &QIntegerParamSetCtrl::OnSliderReleased)
        && connect(m_slider, &JUXCustomSlider::SigSaveParam, this, &QIntegerParamSetCtrl::OnSliderReleased)
        && connect(m_edit, &QLineEdit::editingFinished, this, &QIntegerParamSetCtrl::OnIntegerPropertyChanged);
    if (!wired) {
        delete m_layout;
        delete m_edit;
        delete m_slider;
        throw std::bad_alloc();
    }
}

void QIntegerParamSetCtrl::SetRange(int minimum, int maximum)
{
    m_slider->setRange(minimum, maximum);
    m_minimum = minimum;
    m_maximum = maximum;
    m_slider->setToolTip(tr("Range:%1 to %2").arg(minimum).arg(maximum));
    m_edit->SetIntRange(maximum, minimum);
    // The number field shows the range's longest value whole (a packet size of 9000, say).
    m_edit->setFixedWidth(std::max(kNumberFieldWidth,
                                   std::max(WidgetFit::LineEditWidthFor(m_edit, QString::number(minimum)),
                                            WidgetFit::LineEditWidthFor(m_edit, QString::number(maximum)))));
}

void QIntegerParamSetCtrl::SetIncrement(int step)
{
    m_slider->setTickInterval(step);
    m_slider->setSingleStep(step);
    m_slider->setPageStep(step);
    m_increment = step;
}

// The slider's own value is read back instead of the argument, since the slider clamps: with a
// range of 0 to 100, 150 is shown and committed as 100.
void QIntegerParamSetCtrl::SetValue(int value)
{
    m_slider->setValue(value);
    m_edit->SetValueText(QString::number(m_slider->value()), PROPERTY_EDIT_INT64);
    m_lastValue = m_slider->value();
}

int QIntegerParamSetCtrl::GetValue() const
{
    return m_slider ? m_slider->value() : 0;
}

// Moving the slider only refreshes the field. SetValueText also resets the field's comparison
// text, so leaving the field afterwards commits nothing.
void QIntegerParamSetCtrl::OnValueChanged(int value)
{
    m_edit->SetValueText(QString::number(value), PROPERTY_EDIT_INT64);
}

void QIntegerParamSetCtrl::OnSliderReleased()
{
    const int v = m_slider->value();
    if (v == m_lastValue)
        return;
    m_lastValue = v;
    if (m_increment > 1) {
        // The grid starts at the minimum: with minimum 3 and step 4, 13 leaves a remainder of 2
        // and becomes 11. The 64-bit subtraction cannot overflow when the two ends lie far apart.
        const int remainder = int((int64_t(v) - m_minimum) % m_increment);
        if (remainder != 0)
            m_lastValue = v - remainder;
    }
    m_slider->setValue(m_lastValue);
    m_edit->SetValueText(QString::number(m_lastValue), PROPERTY_EDIT_INT64);
    emit SigValueChanged(m_lastValue);
}

void QIntegerParamSetCtrl::OnIntegerPropertyChanged()
{
    QVariant value;
    if (!m_edit->GetValue(value))
        return;
    // The cast loses nothing, because GetValue has clamped the number to limits that SetRange
    // passed as ints.
    m_slider->setValue(int(value.toLongLong()));
    OnSliderReleased();
}
