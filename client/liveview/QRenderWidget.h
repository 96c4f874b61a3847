// QRenderWidget: the render cell, the client's view of one camera: title bar, image view and
// status bar, with the overview window and the status item chooser floating over the image.
// It owns the camera's statistics thread and a 250 ms timer that turns the thread's last
// record into status bar texts and "Status" table cells. One cell per camera id; -1 is the
// shared placeholder cell.
#pragma once

#include "IZELListen.h"
#include "LiveViewTypes.h"
#include "ZELCaptureInfoThread.h"

#include <QPoint>
#include <QVariant>
#include <QWidget>

class QGridLayout;
class QPaintDevice;
class QPrevStatusBar;
class QPrevTitleBar;
class QPreviewWidget;
class QStatusItemSelectWidget;
class QSubPrevWidget;
class QTimer;
class QVBoxLayout;

class QRenderWidget : public QWidget, public IZELListen
{
    Q_OBJECT

public:
    static constexpr int kStatusTimerMs = 250;

    // Throws std::bad_alloc when the cell cannot be built.
    explicit QRenderWidget(int cameraId);
    ~QRenderWidget() override;

    int GetCameraID() const { return m_cameraId; }
    void ResetForCamera();
    void UpdateTitle();
    void StartShow();
    void StopShow();
    void EnableCaptureInfo(bool on);
    void SetRecordingState(bool recording, bool active);
    void ZoomIn();
    void ZoomOut();
    void ZoomActualSize();
    void FitWindow();
    void RotateLeft();
    void RotateRight();
    void HideSubView();
    void HideItemSelector();
    void BindDisplayWindow();
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return m_fullScreen; }
    void UpdatePreview();
    void OnNotify(int event, void* data) override;
    void PaintFrozenImage(QPaintDevice* device);

    // For the overview and the status bar.
    void GetDisplayRect(VisibleRect& visible);
    void SetVisibleRect(const VisibleRect& visible);
    void ZoomAtPoint(int delta, double anchorX, double anchorY);
    bool IsItemChecked(int index) const;

    // State and parts, for the render grid and the tests.
    int GetDisplayMode() const { return m_displayMode; }
    bool IsSubViewShown() const { return m_subViewShown; }
    bool IsItemSelectorShown() const { return m_itemSelectorShown; }
    const ZELCaptureInfoThread::CCaptureInfo& LastCaptureInfo() const { return m_captureInfo; }
    QPreviewWidget* PreviewWidget() const { return m_preview; }
    QPrevStatusBar* StatusBar() const { return m_statusBar; }
    QPrevTitleBar* TitleBar() const { return m_titleBar; }
    QSubPrevWidget* SubView() const { return m_subView; }
    QStatusItemSelectWidget* ItemSelector() const { return m_itemSelector; }
    ZELCaptureInfoThread* CaptureThread() const { return m_captureThread; }
    QTimer* StatusTimer() const { return m_statusTimer; }

public slots:
    void OnDispalyModeChanged(int nMode);
    void RefreshWidgetInfo();

signals:
    void SigLostPacketSerious();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void OnPreviewWidgetMouseMove(QPoint point);
    void OnPreviewWidgetZoomInfo(QString info);
    void OnFrameSizeChanged(int nWidth, int nHeight);
    void OnUpdateDisplayRect();
    void OnTimerUpdateFrameInfo();
    void OnItemSelectBtnPressed();
    void OnSubViewBtnPressed();
    void OnStatusChanged(int nFlage);
    void OnUpdateCaptureInfo(QVariant info);

private:
    bool Init();
    bool InitWidgets();
    bool InitLayout();
    bool InitConnections();
    void Release();
    void ApplyLayoutState();
    void EnableWidgetPaint(bool enabled);
    void SetStatusActive(bool on);
    void UpdateLineRateItem();
    void CloseSubView();
    // Shapes the overview like the frame as it is shown (turned by the display's rotation).
    void FitOverviewToFrame();

    bool m_subViewShown = false;
    bool m_itemSelectorShown = false;
    bool m_fullScreen = false;
    const int m_cameraId;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    QTimer* m_statusTimer = nullptr;
    int m_displayMode = DISPLAY_MODE_30;
    ZELCaptureInfoThread* m_captureThread = nullptr;
    ZELCaptureInfoThread::CCaptureInfo m_captureInfo;
    QPreviewWidget* m_preview = nullptr;
    QPrevStatusBar* m_statusBar = nullptr;
    QPrevTitleBar* m_titleBar = nullptr;
    QSubPrevWidget* m_subView = nullptr;
    QStatusItemSelectWidget* m_itemSelector = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QVBoxLayout* m_boxLayout = nullptr;
};
