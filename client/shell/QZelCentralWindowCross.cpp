// Cross lines of the central window: the horizontal and vertical line over the render grid,
// the configurator that sets their look, and the two tool-bar buttons that follow them.
// Lines exist only while the grid shows a single cell or a cell full screen.
#include "QZelCentralWindow.h"

#include "COMMONINTERFACE.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QRenderWidget.h"
#include "QZelToolBar.h"
#include "ZELCrossLine.h"
#include "ZELCrossHelperWidget.h"
#include "ZELMultiRenderWidget.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// The configurator sits this far below its tool-bar button; after the main window moved
// it is placed a little lower.
constexpr int kEditorBelowButton = 30;
constexpr int kEditorBelowButtonAfterMove = 32;

}  // namespace

bool QZelCentralWindow::CrossLinesAllowed() const
{
    return m_renderGrid && (COMMONINTERFACE::getRenderLayout() == 0 || m_renderGrid->IsFullScreen());
}

void QZelCentralWindow::OnSetCrossLineStyle()
{
    if (!m_renderGrid || !m_crossHelper || !m_horCrossLine || !m_verCrossLine)
        return;
    const bool fullScreen = m_renderGrid->IsFullScreen();
    // The offsets are limited to the usable area before they are read.
    if (!m_crossHelper->isVisible())
        m_crossHelper->SetOffsetRange(CrossLineGeometry::UsableArea(m_renderGrid->size(), fullScreen));

    CrossLineInput input;
    input.gridSize = m_renderGrid->size();
    input.fullScreen = fullScreen;
    input.widthPercent = m_crossHelper->GetWidthPercent();
    input.heightPercent = m_crossHelper->GetHeightPercent();
    input.xOffset = m_crossHelper->GetXOffset();
    input.yOffset = m_crossHelper->GetYOffset();
    input.thickness = m_crossHelper->GetThickness();
    const CrossLineGeometry geometry = CrossLineGeometry::Compute(input);

    // Never beyond the picture area: not over a cell's title or status bar.
    const CrossLineGeometry::Margins m = CrossLineGeometry::MarginsFor(fullScreen);
    const QRect picture(QPoint(m.sides / 2, m.top), geometry.usableArea);
    m_horCrossLine->setGeometry(geometry.horizontal & picture);
    m_verCrossLine->setGeometry(geometry.vertical & picture);
    m_horCrossLine->raise();
    m_verCrossLine->raise();
    const QColor color = m_crossHelper->GetCrossColor();
    m_horCrossLine->SetLineColor(color);
    m_verCrossLine->SetLineColor(color);
}

void QZelCentralWindow::ToggleCrossLines()
{
    if (!m_horCrossLine || !m_verCrossLine || !CrossLinesAllowed())
        return;
    if (m_horCrossLine->isVisible()) {
        if (m_toolBar)
            m_toolBar->SetCrossLineBtnState(false);
        m_horCrossLine->hide();
        m_verCrossLine->hide();
        return;
    }
    OnSetCrossLineStyle();
    m_horCrossLine->show();
    m_verCrossLine->show();
    if (m_toolBar)
        m_toolBar->SetCrossLineBtnState(true);
}

void QZelCentralWindow::ToggleCrossHelper()
{
    if (!m_crossHelper)
        return;
    // Hiding is always allowed: an open configurator must never be stranded.
    const bool shown = !m_crossHelper->isVisible();
    if (shown && !CrossLinesAllowed())
        return;
    m_crossHelper->setVisible(shown);
    if (m_toolBar)
        m_toolBar->SetCrossHelperBtnState(shown);
    PlaceCrossHelperEditor();
}

void QZelCentralWindow::PlaceCrossHelperEditor()
{
    if (!m_crossHelper || !m_crossHelper->isVisible() || !m_renderGrid)
        return;
    m_crossHelper->SetOffsetRange(CrossLineGeometry::UsableArea(m_renderGrid->size(), m_renderGrid->IsFullScreen()));
    if (m_toolBar)
        MoveCrossHelperEditor(m_toolBar->GetCrossHelperEditPos() + QPoint(0, kEditorBelowButton));
}

// Below its button, but wholly on the screen that shows the button.
void QZelCentralWindow::MoveCrossHelperEditor(const QPoint& wanted)
{
    QPoint place = wanted;
    if (const QScreen* screen = QGuiApplication::screenAt(wanted) ? QGuiApplication::screenAt(wanted)
                                                                   : m_crossHelper->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = m_crossHelper->frameGeometry().size().expandedTo(m_crossHelper->sizeHint());
        place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - size.width())));
        place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - size.height())));
    }
    m_crossHelper->move(place);
}

// The lines are children of the grid and move with it; the configurator is a window of its
// own and follows its button.
void QZelCentralWindow::OnMainWindowMoved()
{
    if (m_crossHelper && m_crossHelper->isVisible() && m_toolBar)
        MoveCrossHelperEditor(m_toolBar->GetCrossHelperEditPos() + QPoint(0, kEditorBelowButtonAfterMove));
}

void QZelCentralWindow::UpdateCrossLineButtons()
{
    if (!m_renderGrid)
        return;
    bool enabled = false;
    if (m_renderGrid->IsFullScreen()) {
        enabled = true;
    } else if (COMMONINTERFACE::getRenderLayout() == 0) {
        QRenderWidget* cell = m_renderGrid->GetRenderWidgetAt(0, 0);
        QCameraTaskList* registry = QCameraTaskList::GetInstance();
        if (!cell || !registry)
            return;
        QCameraBasicTask* entry = registry->GetCamera(cell->GetCameraID());
        QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
        // A camera that has shown a frame keeps it on screen after acquisition stops.
        enabled = task && (task->IsGrabbing() || task->HasFrame());
    }
    if (m_toolBar)
        m_toolBar->EnableCrossButtons(enabled);
    if (!enabled)
        HideCrossLines();
}

void QZelCentralWindow::HideCrossLines()
{
    if (m_toolBar) {
        m_toolBar->SetCrossHelperBtnState(false);
        m_toolBar->SetCrossLineBtnState(false);
    }
    if (m_crossHelper)
        m_crossHelper->hide();
    if (m_horCrossLine)
        m_horCrossLine->hide();
    if (m_verCrossLine)
        m_verCrossLine->hide();
}

void QZelCentralWindow::OnFullScreenChanged(bool fullScreen)
{
    // The configurator hangs below its tool-bar button, and the tool bar changes its place
    // and look: it closes, and the user opens it again where the bar is now.
    ShowCrossHelper(false);
    UpdateCrossLineButtons();
    // Hidden and shown again: placed for the new grid geometry.
    if (m_horCrossLine && m_horCrossLine->isVisible()) {
        ToggleCrossLines();
        ToggleCrossLines();
    }
}

void QZelCentralWindow::ShowCrossHelper(bool shown)
{
    if (m_toolBar)
        m_toolBar->SetCrossHelperBtnState(shown);
    if (m_crossHelper)
        m_crossHelper->setVisible(shown);
}

bool QZelCentralWindow::IsCrossHelperVisible()
{
    return m_crossHelper && m_crossHelper->isVisible();
}

bool QZelCentralWindow::IsCrossHelperActive()
{
    return m_crossHelper && m_crossHelper->isActiveWindow();
}
