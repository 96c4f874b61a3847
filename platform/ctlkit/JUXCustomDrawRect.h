// Rectangle editor over the sensor: the full sensor (maximum width x height in camera
// pixels) is scaled onto the widget, separately in x and y; the user draws a rectangle
// with the mouse. Rectangles are in camera pixels; getCurrentRect is inclusive (its right
// and bottom are the last pixels inside). SigCurrentRectChange reports user drawing only.
#pragma once

#include "JUXCustomObject.h"

#include <QRect>
#include <QWidget>

class CTLKIT_EXPORT JUXCustomDrawRect : public QWidget, public JUXCustomObject
{
    Q_OBJECT
public:
    JUXCustomDrawRect(int maxWidth, int maxHeight, QWidget* parent = nullptr);

    void setMaxValue(int maxWidth, int maxHeight);
    int maxWidth() const { return m_maxWidth; }
    int maxHeight() const { return m_maxHeight; }

    // Offset and size in camera pixels, clipped to the sensor.
    void setCurrentRect(int x, int y, int width, int height);
    void setCurrentXOffset(int x);
    void setCurrentYOffset(int y);
    void setCurrentWidth(int width);
    void setCurrentHeight(int height);
    QRect getCurrentRect() const { return m_rect; }

    // The sensor area inside the widget (the drawing surface).
    QRect sensorArea() const;

signals:
    void SigCurrentRectChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setRect(QRect rect);
    QRect toCamera(const QPoint& a, const QPoint& b) const;
    QRectF toWidget(const QRect& camera) const;

    int m_maxWidth = 0;
    int m_maxHeight = 0;
    QRect m_rect;  // camera pixels; empty = none
    bool m_drawing = false;
    QPoint m_anchor;
    QPoint m_cursor;
};
