/*
 * Draws the whole bar itself instead of leaving it to the widget style: the track first, then over
 * it the part whose width FilledWidth works out from the bar's value and maximum.
 */
#include "ZELFileAccessProgress.h"

#include <QPainter>

ZELFileAccessProgress::ZELFileAccessProgress(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
}

ZELFileAccessProgress::~ZELFileAccessProgress() = default;

int ZELFileAccessProgress::FilledWidth(qint64 value, qint64 maximum, int width)
{
    // An unset maximum ends here, which also keeps the division below from dividing by zero.
    // Otherwise 3,000,000 of 4,000,000 on 330 pixels fills 247, and a value past the maximum fills
    // the full width.
    if (maximum <= 0 || value <= 0 || width <= 0)
        return 0;
    // 64-bit: value times width overflows an int for transfers of a few megabytes.
    return int(qMin(value, maximum) * width / maximum);
}

void ZELFileAccessProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0xE5, 0xE5, 0xE5));
    if (maximum() > 0)
        painter.fillRect(QRect(0, 0, FilledWidth(value(), maximum(), width()), height()), QColor(119, 119, 112));
}

#include "moc_ZELFileAccessProgress.cpp"
