/*
 * Keeps one lookup curve in three editable forms: fold points, smooth control points and a free
 * array with one point per column. The line style picks the form that is drawn, edited and handed
 * out. SetCurve() loads them from a plot curve and ResetCurve() straightens them, but an edit made
 * in one style does not reach the others. The mouse handlers work in plot coordinates, and the
 * drag state set by a press has to last until the release that ends it. GetCurvePoints() hands out
 * the result.
 */
#include "QLUTDrawWidget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>
#include <cstdlib>

namespace {
const QColor kBlue(51, 153, 255);
const QColor kPlotFill(204, 204, 204);
constexpr int kFoldIndices[] = {0, 79, 159, 239, 319};

// Drops the fraction toward zero, so 20.9 gives 20 and -0.5 gives 0. Infinity and NaN become 0,
// because converting them to int is undefined.
int trunc32(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::trunc(v));
}

// Finds the curve point by repeated linear interpolation: first along p-q and q-r, then between
// those two results. t = 0 gives p, and t = 1 would give r.
QPointF bezier(const QPointF& p, const QPointF& q, const QPointF& r, double t)
{
    const QPointF a = p + (q - p) * t;
    const QPointF b = q + (r - q) * t;
    return a + (b - a) * t;
}
}  // namespace

QLUTDrawWidget::QLUTDrawWidget(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(400, 400);
}

QLUTDrawWidget::~QLUTDrawWidget() = default;

void QLUTDrawWidget::SetCurve(int indexMax, int valueMax, const QVector<QPoint>& points, int lineStyle)
{
    m_indexMax = indexMax;
    m_valueMax = valueMax;
    m_lineStyle = lineStyle;
    // A zero range would divide by zero below, so the old rates and curves stay. The zero itself
    // is already stored, which makes DrawBackground() draw nothing.
    if (indexMax == 0 || valueMax == 0)
        return;
    // Plot pixels per camera unit: an indexMax of 1023 gives 320 / 1023, about 0.313 pixels per
    // index.
    m_xRate = float(kPlotSize) / float(indexMax);
    m_yRate = float(kPlotSize) / float(valueMax);
    m_cameraCurve = points;
    for (int k = 0; k < points.size() && k < kCurvePoints; ++k)
        m_freeCurve[size_t(k)] = points[k];
    // The fold and smooth lines sample fixed columns; a shorter curve (a small table or a
    // short file) keeps the previous points rather than inventing missing ones.
    if (points.size() >= kCurvePoints) {
        m_foldPoints.clear();
        for (int i : kFoldIndices)
            m_foldPoints.append(points[i]);
        // With 320 points the control points are columns 0, 160 and 319.
        m_smoothPoints = {points[0], points[points.size() / 2], points[kCurvePoints - 1]};
    }
    update();
}

void QLUTDrawWidget::SetLineStyle(int style)
{
    m_lineStyle = style;
    update();
}

// Puts the diagonal y = x into the stored forms. The fold points are reset in any case, while the
// smooth and free forms follow the length of the last curve given to SetCurve() and stay as they
// are if there was none.
void QLUTDrawWidget::ResetCurve()
{
    const int n = m_cameraCurve.size();
    m_foldPoints.clear();
    for (int i : kFoldIndices)
        m_foldPoints.append(QPoint(i, i));
    if (n != 0)
        m_smoothPoints = {QPoint(0, 0), QPoint(n / 2, n / 2), QPoint(319, 319)};
    for (int k = 0; k < n && k < kCurvePoints; ++k)
        m_freeCurve[size_t(k)] = QPoint(k, k);
    update();
}

QVector<QPointF> QLUTDrawWidget::SmoothSamples(const QVector<QPoint>& control)
{
    QVector<QPointF> samples;
    if (control.size() != 3)
        return samples;
    const int h = kCurvePoints / 2;
    const double step = 1.0 / h;
    const QPointF p0(control[0]);
    const QPointF p1(control[1]);
    const QPointF p2(control[2]);
    // Each inner control point lies halfway in x, so x advances evenly with t, and takes the
    // middle point's height, so both halves meet there with a level tangent. For (0,0), (160,160),
    // (319,319), c0 is (80,160) and sample 80 comes out as (80,120).
    const QPointF c0((p0.x() + p1.x()) / 2.0, p1.y());
    const QPointF c1((p1.x() + p2.x()) / 2.0, p1.y());
    samples.resize(kCurvePoints);
    // t stops one step short of 1. The first half therefore leaves the middle point to sample h,
    // where the second half starts, and it is not produced twice.
    for (int i = 0; i < h; ++i) {
        const double t = i * step;
        samples[i] = bezier(p0, c0, p1, t);
        samples[h + i] = bezier(p1, c1, p2, t);
    }
    return samples;
}

void QLUTDrawWidget::GetCurvePoints(QVector<QPoint>& points) const
{
    switch (m_lineStyle) {
    case 0:
        if (m_foldPoints.isEmpty())
            return;
        // The first point is added on its own because each segment below starts one column after
        // its left end. Shared ends thus appear once: columns 0, 79, 159, 239 and 319 give 1 + 79
        // + 80 + 80 + 80 = 320 points.
        points.append(m_foldPoints.first());
        for (int k = 1; k < m_foldPoints.size(); ++k) {
            const QPoint a = m_foldPoints[k - 1];
            const QPoint b = m_foldPoints[k];
            if (b.x() == a.x())
                continue;  // a vertical segment adds no column
            const float slope = float(b.y() - a.y()) / float(b.x() - a.x());
            const float intercept = float(a.y()) - float(a.x()) * slope;
            // On a segment from (0,0) to (79,40) the slope is about 0.506, so column 40 gets
            // 20.25, cut to 20.
            for (int x = a.x() + 1; x <= b.x(); ++x)
                points.append(QPoint(x, trunc32(float(x) * slope + intercept)));
        }
        return;
    case 1:
        if (m_smoothPoints.size() != 3)
            return;
        for (const QPointF& s : SmoothSamples(m_smoothPoints))
            points.append(QPoint(trunc32(s.x()), trunc32(s.y())));
        return;
    case 2:
        for (const QPoint& p : m_freeCurve)
            points.append(p);
        return;
    default:
        return;
    }
}

// Gives the draggable points of the current style. Null means that the style has none, which the
// mouse handlers use to tell free drawing from dragging.
QVector<QPoint>* QLUTDrawWidget::grabList()
{
    if (m_lineStyle == 0)
        return &m_foldPoints;
    if (m_lineStyle == 1)
        return &m_smoothPoints;
    return nullptr;
}

void QLUTDrawWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = toPlot(event->pos());
    if (QVector<QPoint>* list = grabList()) {
        for (int i = 0; i < list->size(); ++i) {
            const QPoint& q = (*list)[i];
            // The hit area is a square reaching 9 pixels to each side of the point. The first
            // match in list order wins.
            if (std::abs(p.x() - q.x()) <= kGrabRange && std::abs(p.y() - q.y()) <= kGrabRange) {
                m_dragIndex = i;
                m_freeDrawing = true;
                m_dragging = true;
                // Remembers where the point stood, for the dotted guide that paintEvent() draws
                // during the drag.
                m_dragStart = q;
                break;
            }
        }
    } else if (m_lineStyle == 2) {
        m_freeDrawing = true;
    }
}

void QLUTDrawWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = toPlot(event->pos());
    // Before the page has given ranges the rates are 0: show the plot position instead.
    const int index = m_xRate != 0.0f ? trunc32(p.x() / m_xRate) : p.x();
    // The tooltip shows camera units: with an indexMax of 1023, plot column 160 reads as index
    // 511.
    const int value = m_yRate != 0.0f ? trunc32(p.y() / m_yRate) : p.y();
    QToolTip::showText(event->globalPos(), QString("%1,%2").arg(index).arg(value), this);
    // A dragged point stays put during the move; its new height is taken on release.
    if (grabList()) {
        update();
        return;
    }
    if (m_lineStyle == 2 && m_freeDrawing && inPlot(p)) {
        // A stroke sets seven columns at once, three on each side of the mouse, so that quick
        // moves leave fewer gaps. The bounds check is needed at the edges: inPlot() accepts x =
        // 320, where only columns 317 to 319 exist.
        for (int i = p.x() - kFreeBrush; i <= p.x() + kFreeBrush; ++i) {
            if (i >= 0 && i < kCurvePoints)
                m_freeCurve[size_t(i)] = QPoint(i, p.y());
        }
        update();
    }
}

void QLUTDrawWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = toPlot(event->pos());
    if (QVector<QPoint>* list = grabList()) {
        if (!m_dragging)
            return;
        // The list may have been replaced by SetCurve() since the press, so the index is checked
        // again.
        if (m_dragIndex >= 0 && m_dragIndex < list->size()) {
            QPoint& q = (*list)[m_dragIndex];
            // Only the height changes. The columns stay fixed and in rising order, as
            // GetCurvePoints() needs for its segments. A release outside the plot or more than 4
            // columns away leaves the point as it was.
            if (inPlot(p) && std::abs(p.x() - q.x()) <= kReleaseRange)
                q.setY(p.y());
        }
        m_dragging = false;
        m_freeDrawing = false;
        update();
        return;
    }
    if (m_lineStyle == 2) {
        m_freeDrawing = false;
        update();
    }
}

void QLUTDrawWidget::DrawBackground()
{
    if (!m_painter || m_indexMax == 0 || m_valueMax == 0)
        return;
    QPainter& p = *m_painter;
    p.setBrush(kPlotFill);
    p.drawRect(QRect(QPoint(40, 40), QPoint(359, 359)));
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    p.setFont(QFont("Segoe UI", 10));
    // The input axis's numbers on the line under the plot, its name on the line below them,
    // each ending at the plot's right edge, so that none runs into another.
    const QFontMetrics metrics(p.font());
    const int numbers = 360 + 2 + metrics.ascent();
    const int name = numbers + metrics.height();
    const auto endingAt = [&](int right, int baseline, const QString& text) {
        p.drawText(QPoint(right - metrics.horizontalAdvance(text), baseline), text);
    };
    p.drawText(QPoint(30, 360), "0");
    p.drawText(QPoint(40, numbers), "0");
    endingAt(360, numbers, QString::number(m_indexMax));
    endingAt(360, name, tr("Input"));
    // The label of the middle: a maximum of 1023 gives 1024 / 2 - 1 = 511.
    p.drawText(QPoint(190, numbers), QString::number((m_indexMax + 1) / 2 - 1));
    p.drawText(QPoint(10, 45), QString::asprintf("%d", m_valueMax));
    p.drawText(QPoint(10, 30), tr("Output"));
    p.drawText(QPoint(10, 205), QString::asprintf("%d", (m_valueMax + 1) / 2 - 1));
    p.setPen(Qt::gray);
    for (int v = 120; v <= 360; v += 80) {
        p.drawLine(40, v, 360, v);
        p.drawLine(v, 40, v, 360);
    }
    p.setPen(QPen(Qt::black, 2));
    // The flip comes after the texts, which it would mirror. From here on the painter takes plot
    // coordinates, with y growing upwards, and paintEvent() relies on that for its curves.
    QTransform transform;
    transform.translate(40, 360);
    transform.scale(1, -1);  // rotation by 180 degrees about the X axis
    p.setTransform(transform);
}

void QLUTDrawWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_painter = &painter;
    DrawBackground();
    const QPen red(QColor(Qt::red), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen blue(kBlue, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    if (m_lineStyle == 0) {
        for (int k = 1; k < m_foldPoints.size(); ++k) {
            painter.setPen(red);
            painter.drawPoint(m_foldPoints[k - 1]);
            painter.drawPoint(m_foldPoints[k]);
            painter.setPen(blue);
            painter.drawLine(m_foldPoints[k - 1], m_foldPoints[k]);
        }
    } else if (m_lineStyle == 2) {
        painter.setPen(blue);
        for (int k = 0; k + 1 < kCurvePoints; ++k) {
            const QPoint a = m_freeCurve[size_t(k)];
            const QPoint b = m_freeCurve[size_t(k + 1)];
            // Neighbours that differ by more than one pixel in height are not joined, so a jump at
            // the edge of a stroke shows as a gap rather than a steep line.
            if (std::abs(a.y() - b.y()) <= 1)
                painter.drawLine(a, b);
            else
                painter.drawPoint(a);
        }
    } else if (m_lineStyle == 1 && m_smoothPoints.size() == 3) {
        const QVector<QPointF> s = SmoothSamples(m_smoothPoints);
        painter.setPen(blue);
        // Cuts the samples just as GetCurvePoints() does, so the drawn curve matches the one
        // handed out.
        for (int k = 0; k + 1 < s.size(); ++k)
            painter.drawLine(QPoint(trunc32(s[k].x()), trunc32(s[k].y())),
                             QPoint(trunc32(s[k + 1].x()), trunc32(s[k + 1].y())));
        painter.setPen(red);
        for (const QPoint& c : m_smoothPoints)
            painter.drawPoint(c);
    }
    if (m_dragging) {
        painter.setPen(QPen(kBlue, 2, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(QPoint(m_dragStart.x(), 0), QPoint(m_dragStart.x(), kPlotSize));
    }
    // The painter is a local of this method, so the pointer must not outlive it.
    m_painter = nullptr;
}

void QLUTDrawWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The axis captions are translated at the next paint.
    if (event->type() == QEvent::LanguageChange)
        update();
}
