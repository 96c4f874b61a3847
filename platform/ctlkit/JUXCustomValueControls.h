// Value controls of the kit. The spin box and the slider emit SigSaveParam() whenever the
// user commits a value (slider released, Return, focus leaving after an edit, wheel and
// arrow keys), never for a value set by code.
#pragma once

#include "JUXCustomObject.h"

#include <QSlider>
#include <QSpinBox>

class CTLKIT_EXPORT JUXCustomSpinBox : public QSpinBox, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomSpinBox(QWidget* parent = nullptr);
    void stepBy(int steps) override;

signals:
    void SigSaveParam();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_edited = false;  // the user typed since the last commit
};

class CTLKIT_EXPORT JUXCustomSlider : public QSlider, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomSlider(QWidget* parent = nullptr);
    explicit JUXCustomSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

signals:
    void SigSaveParam();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int m_pressValue = 0;
};
