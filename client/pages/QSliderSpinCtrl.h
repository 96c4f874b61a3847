// A slider and a line edit side by side that show one numeric feature and report the
// user's new value by SigChanged. Integer mode snaps to minimum + k * increment; float mode
// keeps two decimals, the slider carrying the value times 100.
#pragma once

#include <QWidget>

class QHBoxLayout;
class JUXCustomSlider;
class JUXCustomLineEdit;

class QSliderSpinCtrl : public QWidget
{
    Q_OBJECT

public:
    enum Mode { IntegerMode = 0, FloatMode = 1 };

    explicit QSliderSpinCtrl(QWidget* parent = nullptr, int mode = IntegerMode);

    // Feature units; float mode carries hundredths (each end rounded inwards), integer mode
    // truncates toward zero.
    void SetRange(float minimum, float maximum);
    void SetMaximum(int maximum);  // slider units
    void SetIncrement(int step);
    void SetValue(float value);
    void SetNoSignal(bool on) { m_noSignal = on; }
    bool GetNoSignal() const { return m_noSignal; }

    int GetMinimum() const { return m_sliderMin; }
    int GetMaximum() const { return m_sliderMax; }
    int GetIncrement() const { return m_increment; }
    bool IsFloatMode() const { return m_valueMode == FloatMode; }

    JUXCustomSlider* slider() const { return m_slider; }
    JUXCustomLineEdit* lineEdit() const { return m_edit; }

signals:
    void SigChanged(float nValue);

private slots:
    void OnSliderValueChanged(int nValue);
    void OnEditValueChanged();

private:
    bool Build();
    // n moved down onto the grid sliderMin + k * increment (division truncating toward zero).
    int SnapToGrid(int n) const;
    // A value in slider units as the line edit shows it.
    QString TextOf(int units) const;
    // The line edit as wide as the range's longest value needs.
    void FitEdit();

    int m_valueMode = IntegerMode;
    JUXCustomSlider* m_slider = nullptr;
    JUXCustomLineEdit* m_edit = nullptr;
    QHBoxLayout* m_layout = nullptr;
    int m_sliderMin = 0;
    int m_sliderMax = 100;
    int m_increment = 1;
    bool m_noSignal = false;
};
