// Table of the kit: per-cell check boxes, progress bars and detail tips, and the sorting
// and check-box header views that go with it.
#pragma once

#include "JUXCustomObject.h"

#include <QHeaderView>
#include <QMap>
#include <QStyledItemDelegate>
#include <QTableWidget>

class JUXCustomTableWidget;

// Draws and toggles the table's check boxes and progress bars.
class CTLKIT_EXPORT JUXCustomTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit JUXCustomTableDelegate(JUXCustomTableWidget* table);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the check box of a cell is drawn (and can be clicked).
    static QRect checkRect(const QRect& cell, bool hasText);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    JUXCustomTableWidget* m_table;
};

// Check boxes: a cell gets one with setCheckBoxVisible. A user click toggles an enabled box
// and emits SigCellCheckStateChanged; code sets states with setCellCheckState, announcing
// the change only when asked to. A disabled box can be cleared by code but not checked.
class CTLKIT_EXPORT JUXCustomTableWidget : public QTableWidget, public JUXCustomObject
{
    Q_OBJECT
public:
    // Item data roles the table keeps its cell decorations in.
    enum Role {
        CheckVisibleRole = Qt::UserRole + 100,
        CheckEnabledRole,
        CheckStateRole,
        ProgressVisibleRole,
        ProgressValueRole,
        ProgressMinimumRole,
        ProgressMaximumRole,
    };

    explicit JUXCustomTableWidget(QWidget* parent = nullptr);
    JUXCustomTableWidget(int rows, int columns, QWidget* parent = nullptr);

    // A cell without an item gets one when its box is shown; hiding never creates an item.
    void setCheckBoxVisible(int row, int column, bool visible);
    void setCheckBoxEnable(int row, int column, bool enable);
    // False when the cell has no check box, or when checking a disabled box.
    bool setCellCheckState(int row, int column, Qt::CheckState state, bool notify);
    Qt::CheckState cellCheckState(int row, int column) const;
    bool cellCheckEnable(int row, int column) const;
    bool IsHaveCheckBox(int row, int column) const;

    // Detail tip: the full text shown when the mouse rests on the cell.
    void setDetailTip(int row, int column, const QString& text);
    QString detailTip(int row, int column) const;

    void setProgressBarVisible(int row, int column, bool visible, int minimum = 0, int maximum = 100);
    void updateProgressBarValue(int row, int column, int value);
    bool isProgressBarVisible(int row, int column) const;
    int progressBarValue(int row, int column) const;

    // When on, resizing a column repaints the cell decorations and the header check boxes at once.
    void connetSectionResized(bool on);

    // Used by the delegate: the user clicked the box of this cell.
    void userToggled(int row, int column);

signals:
    void SigCellCheckStateChanged(int row, int column);

protected:
    // Space checks or clears the box of the current row, whichever cell of the row is current:
    // the current cell's own box, else the first box of the row. Under a header with a check
    // box, Ctrl+A does what checking that box does, and Ctrl+Shift+A what clearing it does.
    void keyPressEvent(QKeyEvent* event) override;
    // With the focus, a table whose rows are picked frames the current row, so a keyboard user
    // sees which row Space and the arrow keys act on.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void init();
    // The column whose box Space toggles in `row`, -1 when the row has none.
    int keyboardCheckColumn(int row, int column) const;
    QMetaObject::Connection m_resizeConnection;
};

// Horizontal header that reports clicks on sortable sections as SigSortByColumn; the table
// (or its owner) does the sorting.
// The keyboard reaches it too: Tab stops at the header when one of its sections does something
// on a click; the left and right arrows (Home, End) move among those sections, the one the
// keyboard is on is framed, and Space or Enter does what a click on it does.
class CTLKIT_EXPORT JUXCustomSortHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit JUXCustomSortHeaderView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    void enableSort(int column, bool enable);
    bool isSortEnabled(int column) const { return m_sortable.value(column, false); }
    // The width a section needs to show its caption whole: the caption with the style's
    // padding and, where a click sorts by the section, the sort arrow's room beside it.
    int captionWidth(int logicalIndex) const;
    // The section Space and Enter act on while the header has the focus, -1 when none does.
    int keyboardSection() const { return m_keySection; }

signals:
    void SigSortByColumn(int column, bool ascending);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // True when a click at `pos` belongs to something else than sorting (the check box).
    virtual bool isClickTaken(const QPoint& pos) const;
    // Whether a click on the section does something: the keyboard stops only at those.
    virtual bool isActionSection(int logicalIndex) const;
    // What Space or Enter does on the keyboard's section: sorts by it.
    virtual void activateSection(int logicalIndex);
    // Tab stops at the header exactly when a section does something.
    void updateFocusPolicy();

private:
    // Sorts by the section as a click does: ascending first, then the other way each time.
    void requestSort(int section);
    // The section the keyboard moves to from `from` in the columns' shown order: `step` -1 or
    // 1 for the neighbour, 0 for the first, 2 for the last; -1 when there is none.
    int nextActionSection(int from, int step) const;
    void setKeyboardSection(int logicalIndex);

    QMap<int, bool> m_sortable;
    int m_pressedSection = -1;
    int m_keySection = -1;
};

// Sort header with a check box in chosen sections. A click on the box checks it (from
// unchecked or partly checked) or clears it, and emits SigCheckStateChange.
class CTLKIT_EXPORT JUXCustomCheckHeaderView : public JUXCustomSortHeaderView
{
    Q_OBJECT
public:
    explicit JUXCustomCheckHeaderView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    void setCheckBoxVisible(int column, bool visible);
    bool isCheckBoxVisible(int column) const { return m_boxes.contains(column); }
    Qt::CheckState checkState(int column) const { return m_boxes.value(column, Qt::Unchecked); }
    void setCheckState(int column, Qt::CheckState state, bool notify);
    QRect checkBoxRect(int column) const;
    // The first section with a box as the columns are shown, -1 when none has one.
    int firstBoxColumn() const;
    // The user checks (or clears) the first box from the keyboard: set and announced as a
    // click sets it, nothing while the header is disabled. False without a box to act on.
    bool checkFromKeyboard(bool checked);

signals:
    void SigCheckStateChange(int column);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool isClickTaken(const QPoint& pos) const override;
    bool isActionSection(int logicalIndex) const override;
    // On a section with a box, Space and Enter toggle the box as a click on it does.
    void activateSection(int logicalIndex) override;

private:
    int boxAt(const QPoint& pos) const;
    QMap<int, Qt::CheckState> m_boxes;
};
