// QIntegerParamSetCtrl: a slider with a number field for one integer in a range. Releasing
// the slider or confirming a typed number commits the value, snapped down onto the step
// grid that starts at the minimum, and announces it.
#pragma once

#include <QWidget>

class JUXCustomSlider;
class QHBoxLayout;
class QPropertyLineEdit;

class QIntegerParamSetCtrl : public QWidget
{
    Q_OBJECT

public:
    // Throws std::bad_alloc when a child cannot be created or wired.
    explicit QIntegerParamSetCtrl(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    void SetIncrement(int step);
    // Shows the value and makes it the committed one without announcing it.
    void SetValue(int value);
    int GetValue() const;

    // Test access to the parts the user works.
    JUXCustomSlider* Slider() const { return m_slider; }
    QPropertyLineEdit* NumberField() const { return m_edit; }

signals:
    void SigValueChanged(int nValue);

public slots:
    void OnValueChanged(int value);
    void OnSliderReleased();
    void OnIntegerPropertyChanged();

private:
    int m_lastValue = -1;
    int m_increment = 1;
    int m_minimum = 0;
    int m_maximum = 0;
    JUXCustomSlider* m_slider = nullptr;
    QPropertyLineEdit* m_edit = nullptr;
    QHBoxLayout* m_layout = nullptr;
};
