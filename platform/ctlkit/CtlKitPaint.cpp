/*
 * Draws the kit's check boxes and progress bars with the caller's painter, and renders its SVG
 * icons. Check boxes go through icon(), which renders each combination of name, size and pixel
 * ratio once and then answers from a cache that drops no entry.
 */
#include "CtlKitPaint.h"

#include "JUXCustomObject.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace CtlKitPaint {

QPixmap icon(const QString& name, const QSize& size, qreal devicePixelRatio)
{
    // Rendered icons never change; the cache lives on the GUI thread.
    static QHash<QString, QPixmap> cache;
    // The ratio is part of the key, as one logical size needs different pixels at each ratio:
    // 16x16 at 2 is rendered as 32x32.
    const QString key = QStringLiteral("%1@%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/CtlKit/icons/") + name + QStringLiteral(".svg"));
    QPainter p(&pixmap);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    cache.insert(key, pixmap);
    return pixmap;
}

void drawCheckBox(QPainter* painter, const QRect& box, Qt::CheckState state, bool enabled)
{
    QString name;
    if (state == Qt::Checked)
        name = enabled ? QStringLiteral("check_on") : QStringLiteral("check_on_disabled");
    else if (state == Qt::PartiallyChecked)
        name = QStringLiteral("check_partial");
    else
        name = enabled ? QStringLiteral("check_off") : QStringLiteral("check_disabled");
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(box, icon(name, box.size(), dpr));
}

void drawProgressBar(QPainter* painter, const QRect& area, int value, int minimum, int maximum)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves a track 14 high, centred: an area 30 high loses 8 above and 8 below.
    const QRectF track = QRectF(area).adjusted(6, area.height() / 2.0 - 7, -6, -(area.height() / 2.0 - 7));
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 3, 3);
    painter->fillPath(trackPath, QColor(0xE6, 0xEB, 0xF1));
    const int span = maximum - minimum;
    // An empty or reversed range counts as 0; otherwise 30 in 20 to 60 gives 10 / 40, shown as
    // 25%.
    const double fraction = span > 0 ? qBound(0.0, double(value - minimum) / span, 1.0) : 0.0;
    if (fraction > 0) {
        QPainterPath done;
        done.addRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, track.height()), 3, 3);
        painter->fillPath(done, JUXCustom::accentColor());
    }
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    const QString text = QStringLiteral("%1%").arg(qRound(fraction * 100));
    // From one half on, the fill reaches the middle of the centred text, so white replaces the
    // body colour.
    painter->setPen(fraction >= 0.5 ? Qt::white : JUXCustom::fontColor(JUXCustom::FontBody));
    painter->drawText(track, Qt::AlignCenter, text);
    painter->restore();
}

}  // namespace CtlKitPaint
