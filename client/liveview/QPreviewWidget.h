// QPreviewWidget: the image view of a render cell. The camera's display engine draws live
// frames into its native child window (the video window); the view owns the geometry of the
// display: the visible part of the frame (pushed to the camera task), where the video window
// sits, the zoom step and panning. It paints only placeholders: a background without a camera,
// a no-video picture before the first frame, the frozen last frame of an idle grid cell.
#pragma once

#include "LiveViewTypes.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

class QHBoxLayout;
class QTimer;

class QPreviewWidget : public QWidget
{
    Q_OBJECT

public:
    // Throws std::bad_alloc when a part cannot be built.
    QPreviewWidget(int cameraId, QWidget* parent = nullptr);
    ~QPreviewWidget() override;

    int GetCameraID() const { return m_cameraId; }

    void ResetForCamera();
    void StartShow();
    void StopShow();
    bool IsStarted() const { return m_started; }

    void ZoomIn();
    void ZoomOut();
    void ZoomActualSize();
    void FitWindow(bool notify);
    // One zoom step at an anchor given as fractions of the view (in for delta > 0).
    void ZoomStepAt(int delta, double anchorX, double anchorY);

    void SetVisibleRect(const VisibleRect& rect);
    void GetDisplayRect(VisibleRect& visible, PlacementRect& placement) const;
    WId GetVideoWinId();
    QWidget* GetVideoWindow() const { return m_videoWindow; }
    // View point to frame pixel; false outside the video window.
    bool MapToImage(const QPoint& point, int& x, int& y) const;
    void SwapImageSize();
    void RepaintIfFrozen();
    void SetVideoRepaintEnabled(bool enabled);
    void UpdateZoomInfo();
    void PaintFrozenImage(QPaintDevice* device);

    // State read by the cell and the tests.
    int GetZoomStep() const { return m_zoomStep; }
    bool IsFitMode() const { return m_fitMode; }
    QSize GetFrameSize() const { return QSize(m_frameWidth, m_frameHeight); }
    QSize GetDisplayedSize() const { return QSize(m_displayedWidth, m_displayedHeight); }
    const ZoomTable& GetZoomTable() const { return m_zoomTable; }

    // The frozen frame file of a camera (the render grid writes it, the view paints it).
    static QString FrozenFramePath(int cameraId);
    // The folder of the frozen frame files, below the user data folder.
    static QString FrozenFrameFolder();

    // Grab thread: hands the frame size to the view on the GUI thread.
    static void OnFrameSizeCallBack(int width, int height, void* user);

signals:
    void SigMousePos(QPoint qPoint);
    void SigUpdateVideoDisplay();
    void SigZoomInfo(QString strInfo);
    void SigAutoFunctionAOI(int nWidth, int nHeight, int nOffSetX, int nOffSetY);
    void SigFrameSizeChanged(int nWidth, int nHeight);
    void SigResizeEvent();
    void SigSetDisplayRect();

public slots:
    void OnTimerUpdateShowVideo();
    void OnTimerUpdatePixelInfo();
    void OnSetDisplayRect();
    // GUI thread side of the frame-size callback.
    void OnImageSizeChanged(int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool InitWidgets();
    bool InitConnections();
    bool InitLayout();
    // The no-video picture, and the no-camera picture of the grid's empty cells, of the
    // current language.
    void LoadNoVideoPixmap();
    void ZoomAt(double anchorX, double anchorY);
    bool FrameOverflowsView() const;
    void ZoomInStep();
    void RelayoutVideoWindow();
    void PanBy(const QPoint& position);
    void TrackSelection(const QPoint& position);
    // Letterboxes a frame of the size into the view: B and the video window's rectangle.
    void LetterboxInto(int frameWidth, int frameHeight);
    QPixmap GetFrozenImage(const QPixmap& pixmap) const;
    void PaintBackground(QPainter& painter);

    bool m_started = false;
    bool m_firstPaint = false;
    bool m_dragging = false;
    bool m_controlHeld = false;
    bool m_resizePending = false;
    bool m_fitMode = false;
    bool m_cursorInside = false;
    bool m_rotationSwapped = false;
    int m_displayedWidth = 0;
    int m_displayedHeight = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_zoomStep = ZoomTable::kActualSizeStep;
    const int m_cameraId;
    QPoint m_pressPoint;
    QPoint m_selectionEnd;
    QPoint m_anchorPoint;
    QTimer* m_pixelTimer = nullptr;    // child
    QWidget* m_videoWindow = nullptr;  // child
    QHBoxLayout* m_layout = nullptr;   // owned by the view
    QSize m_viewSize{-1, -1};
    QImage m_background;
    QPixmap m_noVideo;
    QPixmap m_noCamera;
    ZoomTable m_zoomTable;
    VisibleRect m_visible{0.0f, 1.0f, 0.0f, 1.0f};
    PlacementRect m_placement{0.0f, 1.0f, 0.0f, 1.0f};
};
