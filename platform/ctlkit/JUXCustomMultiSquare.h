// The 1/4/9-cell grid of the live view. Each grid cell is a frame that becomes the parent
// of the widget placed in it. The grid never deletes a placed widget: a widget it lets go
// (replaced, removed, cleared by a reset, or when the grid dies) is hidden and parentless,
// and the caller still owns it; a placed widget deleted elsewhere simply empties its cell.
//
// Gestures and the hooks they call (a subclass overrides the hooks):
//   press on a cell (its badges too) ....... setCurrentIndex, then selectCell(widget or null)
//   double click on a placed widget ........ toggleCellFullScreen(widget)
//   the cell's play/pause badge ............ startOrPauseCell(widget); the badge then offers the
//                                            other action, unless the hook set the cell's state
//   the cell's close badge ................. closeCell(index)
//   drag a cell by its top strip ........... hideCrossHelper(), stopCellDisplay(widget); dropped
//                                            on another cell the two widgets change places on
//                                            screen, then swapCells(from, to); dropped elsewhere
//                                            startCellDisplay(widget)
#pragma once

#include "JUXCustomObject.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class JUXCustomMultiSquareCell;

class CTLKIT_EXPORT JUXCustomMultiSquare : public QWidget, public JUXCustomObject
{
    Q_OBJECT
public:
    struct SIndex
    {
        int row = -1;
        int col = -1;
        SIndex() = default;
        SIndex(int r, int c) : row(r), col(c) {}
        bool isValid() const { return row >= 0 && col >= 0; }
        bool operator==(const SIndex& other) const { return row == other.row && col == other.col; }
        bool operator!=(const SIndex& other) const { return !(*this == other); }
        // Row by row from the top left.
        bool operator<(const SIndex& other) const { return row != other.row ? row < other.row : col < other.col; }
    };

    // The badge of an occupied cell.
    enum LabelState { LabelNone = 0, LabelIdle = 1, LabelAcquiring = 2 };

    explicit JUXCustomMultiSquare(QWidget* parent = nullptr);
    ~JUXCustomMultiSquare() override;

    // Grid size. Cells outside a smaller grid let their widgets go.
    void setRowAndColumn(int rows, int columns);
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // A reset lets every widget go and clears the selection; the grid is laid out again
    // when the reset ends.
    void beginResetFrame();
    void endResetFrame();

    // Places `widget` in the cell (moving it from another cell); false when the index is
    // outside the grid or the widget is null.
    bool setCentralWidget(QWidget* widget, int row, int col, int labelState = LabelNone);
    bool setCentralWidget(QWidget* widget, const SIndex& index, int labelState = LabelNone);
    // Lets the widget go; false when it is in no cell.
    bool removeCentralWidget(QWidget* widget);
    QWidget* centralWidgetAt(const SIndex& index) const;
    QWidget* cellFrame(const SIndex& index) const;

    SIndex indexOf(const QPoint& globalPos) const;
    SIndex indexOf(const QWidget* widget) const;

    void setCurrentIndex(const SIndex& index);
    void setCurrentIndex(int row, int col) { setCurrentIndex(SIndex(row, col)); }
    SIndex currentIndex() const { return m_current; }

    void setIndexState(const SIndex& index, int labelState);
    int indexState(const SIndex& index) const;

    // Background: the picture empty cells show (when allowed), the cell outlines, and per
    // cell whether its frame shows the background around and behind its widget.
    void changeBackgroundImgae(const QString& image);
    QString backgroundImage() const { return m_backgroundPath; }
    void setBackgroundCanDisply(bool can);
    bool backgroundCanDisplay() const { return m_backgroundCanDisplay; }
    void setShowBackgroundRect(bool show);
    bool isBackgroundRectShown() const { return m_showRects; }
    void setBackgroundVisible(const SIndex& index, bool visible);
    bool isBackgroundVisible(const SIndex& index) const;

    void setAllCellWidgetVisible(bool visible);
    // Shows the cell of `widget` over the whole grid (the other cells hidden), or back in place.
    void doFullScreen(QWidget* widget, bool on);
    bool isCellFullScreen() const { return m_fullCell >= 0; }

protected:
    // The grid's hooks, in this order.
    virtual bool hideCrossHelper();
    virtual bool selectCell(QWidget* widget);
    virtual bool startOrPauseCell(QWidget* widget);
    virtual void stopCellDisplay(QWidget* widget);
    virtual void startCellDisplay(QWidget* widget);
    virtual void toggleCellFullScreen(QWidget* widget);
    virtual void swapCells(SIndex from, SIndex to);
    virtual void closeCell(SIndex index);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class JUXCustomMultiSquareCell;
    int cellNumber(const SIndex& index) const;
    JUXCustomMultiSquareCell* cellAt(const SIndex& index) const;
    QRect cellRect(int number) const;
    void relayout();
    void rebuildCells();
    void releaseAll();

    // Gestures reported by the cell frames.
    void cellPressed(JUXCustomMultiSquareCell* cell);
    void cellDoubleClicked(JUXCustomMultiSquareCell* cell);
    void cellDragStarted(JUXCustomMultiSquareCell* cell);
    void cellDragMoved(JUXCustomMultiSquareCell* cell, const QPoint& globalPos);
    void cellDropped(JUXCustomMultiSquareCell* cell, const QPoint& globalPos);
    void cellStartOrPause(JUXCustomMultiSquareCell* cell);
    void cellClose(JUXCustomMultiSquareCell* cell);

    int m_rows = 1;
    int m_columns = 1;
    bool m_resetting = false;
    QList<JUXCustomMultiSquareCell*> m_cells;  // row-major
    SIndex m_current;
    SIndex m_dropTarget;
    int m_fullCell = -1;
    bool m_widgetsVisible = true;
    bool m_backgroundCanDisplay = true;
    bool m_showRects = false;
    QString m_backgroundPath;
    QPixmap m_background;
};

Q_DECLARE_METATYPE(JUXCustomMultiSquare::SIndex)
