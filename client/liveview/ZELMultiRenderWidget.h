// ZELMultiRenderWidget: the live-video area: a 1-, 4- or 9-cell grid of render cells. It
// follows the window division, keeps its selected cell in step with the current camera,
// drops the cell of a camera whose render cell goes away, accepts cameras dragged from the
// device tree, keeps the last frame of every idle cell on disk so that an idle cell still
// shows a picture, and shows one cell full screen with the control tool bar floating over it.
// The render cells belong to the per-camera map of the shared state; the grid keeps pointers.
#pragma once

#include "IZELListen.h"
#include "JUXCustomMultiSquare.h"

#include <QMap>
#include <QPointer>

class IZELRenderGridOwner;
class JUXCustomRoundRectDialog;
class QRenderWidget;
class QTimer;

class ZELMultiRenderWidget : public JUXCustomMultiSquare, public IZELListen
{
    Q_OBJECT

public:
    // MIME format of a camera dragged from the device tree: one 32-bit int (QDataStream).
    static const char* const kDragFormat;

    // The owner is the parent when it implements IZELRenderGridOwner.
    explicit ZELMultiRenderWidget(QWidget* parent = nullptr);
    ~ZELMultiRenderWidget() override;

    void addRenderWidget(int row, int col, QRenderWidget* cell);
    void removeRenderWidget(int cameraId);
    // 4- and 9-cell layouts: places the cell into the first grid cell, row by row, that holds
    // no camera, and selects it. False when the cell is placed already, every grid cell holds
    // a camera, or the layout has one cell.
    bool PlaceInFreeCell(QRenderWidget* cell);
    QRenderWidget* GetRenderWidgetAt(int row, int col) const;
    int GetRenderWidgetCount() const { return m_cells.size(); }
    QRenderWidget* GetCurrentRenderWidget() const { return m_currentCell; }
    void SetCurrentCell(int row, int col);
    bool IsFullScreen() const { return m_fullScreen; }
    void SwitchFullScreen(QRenderWidget* cell);
    void UpdateCameraState(int cameraId);
    void SaveLastFrame(int cameraId);
    // Applies a given layout value (0, 1, 2) like a window-division change.
    void ApplyLayout(int layout);
    void OnNotify(int event, void* data) override;
    bool IsListening() const { return m_listening; }
    JUXCustomRoundRectDialog* ToolBarDialog() const { return m_toolBarDialog; }
    QTimer* ToolBarTimer() const { return m_toolBarTimer; }

signals:
    void SigStartOrPauseRender(long nCameraID);

public slots:
    void on_endDrag();
    void onActionClicked();
    void on_ToolBarTimer();

protected:
    bool hideCrossHelper() override;
    bool selectCell(QWidget* widget) override;
    bool startOrPauseCell(QWidget* widget) override;
    void stopCellDisplay(QWidget* widget) override;
    void startCellDisplay(QWidget* widget) override;
    void toggleCellFullScreen(QWidget* widget) override;
    void swapCells(SIndex from, SIndex to) override;
    void closeCell(SIndex index) override;

    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    SIndex KeyOf(const QRenderWidget* cell) const;
    void ApplyGridSize(int layout, bool showBackgroundRect);
    void Replace();
    void SelectCurrentCameraCell();
    // Shows or freezes a camera's display by its acquiring state.
    void FollowAcquisition(int cameraId);
    void SwitchFullScreenCell(bool forward);
    void LeaveFullScreen(QRenderWidget* cell);
    // Where the full-screen tool bar floats: centred, at four fifths of the grid's height.
    QRect ToolBarPlace() const;
    void SetAutoFillColour();

    bool m_selecting = false;
    bool m_fullScreen = false;
    bool m_toolBarShownInFullScreen = true;
    bool m_listening = false;
    QTimer* m_toolBarTimer = nullptr;                    // child
    QRenderWidget* m_currentCell = nullptr;
    QPointer<QRenderWidget> m_fullScreenCell;  // the cell on show while full screen
    JUXCustomRoundRectDialog* m_toolBarDialog = nullptr;  // child
    IZELRenderGridOwner* m_owner = nullptr;
    QMap<SIndex, QRenderWidget*> m_cells;
};
