// Curve editor of the lookup table: a 320 x 320 plot with axes that shows the table as a
// fold line (five points dragged up or down), a smooth line (three control points) or a
// free line drawn with the mouse. Plot point (x, y) is widget pixel (40 + x, 360 - y).
#pragma once

#include <QPoint>
#include <QPointF>
#include <QVector>
#include <QWidget>

#include <array>

class QPainter;

class QLUTDrawWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPlotSize = 320;
    static constexpr int kCurvePoints = 320;

    explicit QLUTDrawWidget(QWidget* parent = nullptr);
    ~QLUTDrawWidget() override;

    void SetCurve(int indexMax, int valueMax, const QVector<QPoint>& points, int lineStyle);
    void SetLineStyle(int style);
    // Appends the current style's curve to `points`.
    void GetCurvePoints(QVector<QPoint>& points) const;
    void ResetCurve();

    // Two quadratic Bezier segments through the three control points, 320 samples.
    static QVector<QPointF> SmoothSamples(const QVector<QPoint>& control);

    int indexMax() const { return m_indexMax; }
    int valueMax() const { return m_valueMax; }
    int lineStyle() const { return m_lineStyle; }
    const QVector<QPoint>& foldPoints() const { return m_foldPoints; }
    const QVector<QPoint>& smoothPoints() const { return m_smoothPoints; }
    QPoint plotToWidget(const QPoint& p) const { return QPoint(kOriginX + p.x(), kOriginY - p.y()); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static constexpr int kOriginX = 40;
    static constexpr int kOriginY = 360;
    static constexpr int kGrabRange = 9;
    static constexpr int kReleaseRange = 4;
    static constexpr int kFreeBrush = 3;

    QPoint toPlot(const QPoint& widgetPos) const { return QPoint(widgetPos.x() - kOriginX, kOriginY - widgetPos.y()); }
    static bool inPlot(const QPoint& p) { return p.x() >= 0 && p.x() <= kPlotSize && p.y() >= 0 && p.y() <= kPlotSize; }
    void DrawBackground();
    QVector<QPoint>* grabList();

    int m_indexMax = 1023;
    int m_valueMax = 4096;
    float m_xRate = 0.0f;
    float m_yRate = 0.0f;
    int m_lineStyle = 0;
    QPainter* m_painter = nullptr;  // exists only during a paint event
    bool m_dragging = false;
    int m_dragIndex = 0;
    QVector<QPoint> m_cameraCurve;
    std::array<QPoint, kCurvePoints> m_freeCurve{};
    QVector<QPoint> m_foldPoints;
    QVector<QPoint> m_smoothPoints;
    bool m_freeDrawing = false;
    QPoint m_dragStart;
};
