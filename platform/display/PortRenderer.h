// Makes the picture one port shows: a window-sized image holding the port's display rectangle
// of the frame, turned and scaled into its target rectangle. Only the frame pixels the picture
// samples are read, so a frame kept raw is converted only where it is shown and at the size it
// is shown.
#pragma once

#include "DisplayTypes.h"
#include "FrameConverter.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>

class QPainter;

namespace dorvdisplay {

// Draws overlays on top of the frame; `picture` is the target rectangle in window pixels.
using OverlayPainter = std::function<void(QPainter& painter, const QRectF& picture)>;

// How a port samples frames of one size into pictures of one geometry; kept between pictures.
struct SamplePlan;

// The result is `pixels` large (Format_RGB32, device pixel ratio `ratio`), black outside the
// target rectangle; a null image when memory runs out. `canvas`, when it is an image of that
// size that nobody else holds, is drawn into instead of a new image. `plan`, when given, holds
// the sampling worked out for an earlier picture: used when frame size and geometry are the
// same, else replaced.
//
// Nearest and Linear sample the frame at the centre of every picture pixel, mapped back through
// the rotation and scaling (Linear interpolates the four nearest frame pixels, within the
// display rectangle); the picture is the upright sampled picture turned pixel for pixel.
QImage renderPort(const SourceFrame& frame, const PortView& view, const QSize& pixels, qreal ratio,
                  const OverlayPainter& overlay, QImage canvas = QImage(),
                  std::shared_ptr<SamplePlan>* plan = nullptr);

}  // namespace dorvdisplay
