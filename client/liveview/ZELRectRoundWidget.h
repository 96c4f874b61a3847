// ZELRectRoundWidget: the colour swatch of the cross-line configurator: a frame picture with
// a rounded rectangle filled with the chosen colour.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

class ZELRectRoundWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZELRectRoundWidget(QWidget* parent = nullptr);

    // The widget takes the picture's size as its fixed size.
    void SetFramePixmap(const QPixmap& pixmap);
    void SetFillColor(const QColor& color);
    QColor FillColor() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QPixmap m_frame;
    QPainterPath m_path;  // in a 100 x 100 space
};
