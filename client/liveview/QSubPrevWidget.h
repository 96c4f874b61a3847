// QSubPrevWidget: the overview window over a render cell. The camera's display engine draws the
// whole frame into its inner window through a second display port and outlines the part the
// image view shows; dragging that outline moves the shown part, the wheel zooms the image view.
#pragma once

#include "LiveViewTypes.h"

#include <QPoint>
#include <QWidget>

class QGridLayout;

class QSubPrevWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDisplayPort = 1;

    // Throws std::bad_alloc when a part cannot be built.
    explicit QSubPrevWidget(QWidget* parent = nullptr);

    void AddSubPort(int cameraId);
    void DelSubPort();
    void SetVideoUpdatesEnabled(bool enabled);
    void SetSubDisplayRect(int width, int height);
    QWidget* InnerWindow() const { return m_inner; }
    bool IsDragging() const { return m_dragging; }

    // The shown region in overview fractions for a rotation: x start/end, y start/end.
    struct Region {
        float x0;
        float x1;
        float y0;
        float y1;
    };
    static Region RegionOf(const VisibleRect& visible, liveview::Rotation rotation);
    // Moves the visible rectangle by a mouse move (fractions of the overview) under a rotation,
    // keeping its size and keeping it on the frame.
    static void DragVisible(VisibleRect& visible, float mx, float my, liveview::Rotation rotation);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool RefreshVisible();

    int m_cameraId = -1;
    int m_displayPort = kDisplayPort;
    WId m_windowId = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_lastPoint;
    VisibleRect m_visible{0.0f, 1.0f, 0.0f, 1.0f};
    QWidget* m_inner = nullptr;        // child
    QGridLayout* m_layout = nullptr;   // owned by the widget
};
