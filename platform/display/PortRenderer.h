// Makes the picture one port shows: a window-sized image holding the port's display rectangle
// of the frame, turned and scaled into its target rectangle.
#pragma once

#include "DisplayTypes.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <functional>

class QPainter;

namespace dorvdisplay {

// Draws overlays on top of the frame; `picture` is the target rectangle in window pixels.
using OverlayPainter = std::function<void(QPainter& painter, const QRectF& picture)>;

// `frame` is Format_RGB32. The result is `pixels` large (Format_RGB32, device pixel ratio
// `ratio`), black outside the target rectangle; a null image when memory runs out.
QImage renderPort(const QImage& frame, const PortView& view, const QSize& pixels, qreal ratio,
                  const OverlayPainter& overlay);

}  // namespace dorvdisplay
