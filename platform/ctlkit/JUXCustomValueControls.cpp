/*
 * Turns user input on a spin box and a slider into commits, telling a real change by comparing the
 * value before and after Qt's own handler runs. In the spin box m_edited links the handlers:
 * typing sets it, stepping or Return clears it, and focus loss commits only while it is set.
 */
#include "JUXCustomValueControls.h"

#include <QKeyEvent>
#include <QLineEdit>

JUXCustomSpinBox::JUXCustomSpinBox(QWidget* parent) : QSpinBox(parent), JUXCustomObject(this)
{
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("SpinBox")));
}

void JUXCustomSpinBox::stepBy(int steps)
{
    // Arrow keys, Page keys, the wheel and the arrow buttons all step: each step commits.
    const int before = value();
    QSpinBox::stepBy(steps);
    if (value() != before) {
        // Cleared before the signal, so a slot that moves the focus away does not make
        // focusOutEvent() commit a second time.
        m_edited = false;
        emit SigSaveParam();
    }
}

void JUXCustomSpinBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QSpinBox::keyPressEvent(event);  // interprets the text first
        m_edited = false;
        // Return commits even when the value is unchanged, unlike a step.
        emit SigSaveParam();
        return;
    }
    const QString before = lineEdit()->text();
    QSpinBox::keyPressEvent(event);
    // The arrow and page keys reach stepBy(), which has already committed; marking their text
    // change as an edit would commit it again on focus loss.
    if (lineEdit()->text() != before && key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp &&
        key != Qt::Key_PageDown)
        m_edited = true;
}

void JUXCustomSpinBox::focusOutEvent(QFocusEvent* event)
{
    QSpinBox::focusOutEvent(event);  // interprets the text first
    if (m_edited) {
        m_edited = false;
        emit SigSaveParam();
    }
}

JUXCustomSlider::JUXCustomSlider(QWidget* parent) : JUXCustomSlider(Qt::Horizontal, parent) {}

JUXCustomSlider::JUXCustomSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent), JUXCustomObject(this)
{
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("Slider")));
}

void JUXCustomSlider::mousePressEvent(QMouseEvent* event)
{
    // Taken before the base handler, because a groove click can already move the value during the
    // press.
    m_pressValue = value();
    QSlider::mousePressEvent(event);
}

void JUXCustomSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging the handle or clicking the groove both end here; commit once, when it moved.
    QSlider::mouseReleaseEvent(event);
    // With tracking off, the base handler applies the dragged position only on release, so the
    // value is compared after it. A drag from 20 to 50 emits once, one that returns to 20 emits
    // nothing.
    if (value() != m_pressValue)
        emit SigSaveParam();
}

void JUXCustomSlider::keyPressEvent(QKeyEvent* event)
{
    const int before = value();
    QSlider::keyPressEvent(event);
    if (value() != before)
        emit SigSaveParam();
}

void JUXCustomSlider::wheelEvent(QWheelEvent* event)
{
    const int before = value();
    QSlider::wheelEvent(event);
    if (value() != before)
        emit SigSaveParam();
}
