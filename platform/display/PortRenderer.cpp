#include "PortRenderer.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace dorvdisplay {
namespace {

// Maps the unit square onto itself turned counter-clockwise on screen (y grows downwards).
QTransform quarterTurn(int turns)
{
    switch (turns & 3) {
    case 1: return QTransform(0, -1, 1, 0, 0, 1);   // (u, v) -> (v, 1 - u)
    case 2: return QTransform(-1, 0, 0, -1, 1, 1);  // (u, v) -> (1 - u, 1 - v)
    case 3: return QTransform(0, 1, -1, 0, 1, 0);   // (u, v) -> (1 - v, u)
    default: return QTransform();
    }
}

// Source rectangle `from` (image pixels) onto `to` (window pixels), turned on the way.
QTransform sourceToWindow(const QRectF& from, const QRectF& to, int turns)
{
    QTransform t = QTransform::fromTranslate(-from.left(), -from.top());
    t *= QTransform::fromScale(1.0 / from.width(), 1.0 / from.height());
    t *= quarterTurn(turns);
    t *= QTransform::fromScale(to.width(), to.height());
    t *= QTransform::fromTranslate(to.left(), to.top());
    return t;
}

}  // namespace

QImage renderPort(const QImage& frame, const PortView& view, const QSize& pixels, qreal ratio,
                  const OverlayPainter& overlay)
{
    QImage out(pixels, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.fill(Qt::black);

    const QRectF picture(view.target.left * pixels.width(), view.target.top * pixels.height(),
                         (view.target.right - view.target.left) * pixels.width(),
                         (view.target.bottom - view.target.top) * pixels.height());
    QRectF source(view.display.left * frame.width(), view.display.top * frame.height(),
                  (view.display.right - view.display.left) * frame.width(),
                  (view.display.bottom - view.display.top) * frame.height());
    if (picture.width() <= 0 || picture.height() <= 0 || source.width() <= 0 ||
        source.height() <= 0) {
        out.setDevicePixelRatio(ratio);
        return out;
    }

    QPainter painter(&out);
    const bool sideways = (view.quarterTurns & 1) != 0;
    // Size the source part ends up at, measured along the source's own axes.
    const qreal endWidth = sideways ? picture.height() : picture.width();
    const qreal endHeight = sideways ? picture.width() : picture.height();

    const QImage* drawn = &frame;
    QImage shrunk;
    if (view.filter == Filter::Area && (endWidth < source.width() || endHeight < source.height())) {
        // Average first, so that every source pixel counts; what is left is a near 1:1 draw.
        const QRect whole = source.toAlignedRect().intersected(frame.rect());
        const QImage part = whole == frame.rect() ? frame : frame.copy(whole);
        shrunk = part.scaled(std::max(1, int(std::lround(std::min(endWidth, source.width())))),
                             std::max(1, int(std::lround(std::min(endHeight, source.height())))),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!shrunk.isNull()) {
            drawn = &shrunk;
            source = QRectF(shrunk.rect());
        }
    }

    painter.setRenderHint(QPainter::SmoothPixmapTransform, view.filter != Filter::Nearest);
    painter.setClipRect(picture);
    painter.setTransform(sourceToWindow(source, picture, view.quarterTurns));
    painter.drawImage(source, *drawn, source);
    painter.resetTransform();
    painter.setClipping(false);
    if (overlay)
        overlay(painter, picture);
    painter.end();
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace dorvdisplay
