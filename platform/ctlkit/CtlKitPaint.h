// Internal drawing helpers shared by the kit's self-drawn controls.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

namespace CtlKitPaint {

// An SVG icon of the bundle rendered at `size` (cached).
QPixmap icon(const QString& name, const QSize& size, qreal devicePixelRatio);
void drawCheckBox(QPainter* painter, const QRect& box, Qt::CheckState state, bool enabled);
void drawProgressBar(QPainter* painter, const QRect& area, int value, int minimum, int maximum);

}  // namespace CtlKitPaint
