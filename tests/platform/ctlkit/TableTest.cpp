// Kit table and headers as the camera tools use them: check boxes with and without
// notification, the header box driving the rows, sorting requests, progress bars, tips.
#include "JUXCustomTableWidget.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QtTest/QTest>

#include <functional>

namespace {

// The camera tools' table: 9 columns, camera rows first, then placeholder rows without items.
struct ToolTable
{
    ToolTable(int cameraRows, int placeholders = 2)
    {
        table.setColumnCount(4);
        table.setRowCount(cameraRows + placeholders);
        header = new JUXCustomCheckHeaderView(Qt::Horizontal, &table);
        table.setHorizontalHeader(header);
        table.setHorizontalHeaderLabels({QString(), QStringLiteral("Model Name"), QStringLiteral("Serial Number"),
                                         QStringLiteral("Update Status")});
        header->setCheckBoxVisible(0, true);
        header->setSectionResizeMode(QHeaderView::Fixed);
        table.setColumnWidth(0, 28);
        for (int c = 1; c < 4; ++c)
            table.setColumnWidth(c, 110);
        for (int r = 0; r < cameraRows; ++r) {
            for (int c = 0; c < 4; ++c)
                table.setItem(r, c, new QTableWidgetItem(c == 0 ? QString() : QStringLiteral("cam%1-%2").arg(r).arg(c)));
            table.setCheckBoxVisible(r, 0, true);
        }
        table.resize(500, 300);
        table.show();
    }
    QPoint cellCentre(int row, int column) const
    {
        return table.visualRect(table.model()->index(row, column)).center();
    }
    JUXCustomTableWidget table;
    JUXCustomCheckHeaderView* header = nullptr;
};

}  // namespace

TEST(JUXCustomTableWidgetTest, CheckStatesWithAndWithoutNotification)
{
    ToolTable t(3);
    QSignalSpy changed(&t.table, &JUXCustomTableWidget::SigCellCheckStateChanged);
    EXPECT_TRUE(t.table.IsHaveCheckBox(1, 0));
    EXPECT_FALSE(t.table.IsHaveCheckBox(1, 1));
    EXPECT_FALSE(t.table.IsHaveCheckBox(3, 0));  // placeholder row

    EXPECT_TRUE(t.table.setCellCheckState(1, 0, Qt::Checked, false));
    EXPECT_EQ(t.table.cellCheckState(1, 0), Qt::Checked);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(t.table.setCellCheckState(2, 0, Qt::Checked, true));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(changed.at(0).at(1).toInt(), 0);

    // No box: nothing to set, nothing announced, no item created for a placeholder row.
    EXPECT_FALSE(t.table.setCellCheckState(3, 0, Qt::Checked, true));
    EXPECT_EQ(changed.count(), 1);
    t.table.setCheckBoxVisible(3, 0, false);
    EXPECT_EQ(t.table.item(3, 0), nullptr);
    EXPECT_EQ(t.table.cellCheckState(3, 0), Qt::Unchecked);
    EXPECT_FALSE(t.table.cellCheckEnable(3, 0));
}

TEST(JUXCustomTableWidgetTest, DisabledBoxCanBeClearedButNotChecked)
{
    ToolTable t(2);
    t.table.setCellCheckState(0, 0, Qt::Checked, false);
    t.table.setCheckBoxEnable(0, 0, false);  // the camera went "In Use"
    t.table.setCheckBoxEnable(1, 0, false);
    EXPECT_FALSE(t.table.cellCheckEnable(0, 0));
    EXPECT_EQ(t.table.cellCheckState(0, 0), Qt::Checked);  // disabling keeps the state
    EXPECT_FALSE(t.table.setCellCheckState(1, 0, Qt::Checked, true));
    EXPECT_EQ(t.table.cellCheckState(1, 0), Qt::Unchecked);
    EXPECT_TRUE(t.table.setCellCheckState(0, 0, Qt::Unchecked, false));
    EXPECT_EQ(t.table.cellCheckState(0, 0), Qt::Unchecked);
}

TEST(JUXCustomTableWidgetTest, UserClickTogglesEnabledBoxesOnly)
{
    ToolTable t(2);
    t.table.setCheckBoxEnable(1, 0, false);
    QSignalSpy changed(&t.table, &JUXCustomTableWidget::SigCellCheckStateChanged);
    QTest::mouseClick(t.table.viewport(), Qt::LeftButton, Qt::NoModifier, t.cellCentre(0, 0));
    EXPECT_EQ(t.table.cellCheckState(0, 0), Qt::Checked);
    ASSERT_EQ(changed.count(), 1);
    QTest::mouseClick(t.table.viewport(), Qt::LeftButton, Qt::NoModifier, t.cellCentre(0, 0));
    EXPECT_EQ(t.table.cellCheckState(0, 0), Qt::Unchecked);
    QTest::mouseClick(t.table.viewport(), Qt::LeftButton, Qt::NoModifier, t.cellCentre(1, 0));
    EXPECT_EQ(t.table.cellCheckState(1, 0), Qt::Unchecked);
    QTest::mouseClick(t.table.viewport(), Qt::LeftButton, Qt::NoModifier, t.cellCentre(0, 2));  // a text cell
    EXPECT_EQ(changed.count(), 2);
}

// Space acts on the row the keyboard is on, whichever of its cells is current: the current
// cell's own box, else the row's first box as the columns are shown; a row without a box or
// with a disabled one is left as it is.
TEST(JUXCustomTableWidgetTest, SpaceTogglesTheCurrentRowsBoxFromAnyColumn)
{
    struct Case {
        const char* name;
        int row;
        int column;  // current cell
        std::function<void(ToolTable&)> setUp;
        int toggledColumn;  // -1: nothing changes
    };
    const Case cases[] = {
        {"the box's own cell", 1, 0, nullptr, 0},
        {"a text cell of the row", 1, 2, nullptr, 0},
        {"the row's last cell", 0, 3, nullptr, 0},
        {"a second box, current", 1, 3, [](ToolTable& t) { t.table.setCheckBoxVisible(1, 3, true); }, 3},
        {"a second box, elsewhere in the row", 1, 2, [](ToolTable& t) { t.table.setCheckBoxVisible(1, 3, true); }, 0},
        {"columns moved: the first box shown", 1, 1,
         [](ToolTable& t) {
             t.table.setCheckBoxVisible(1, 3, true);
             t.header->moveSection(3, 0);
         },
         3},
        {"the box's column hidden", 1, 2,
         [](ToolTable& t) {
             t.table.setCheckBoxVisible(1, 3, true);
             t.table.setColumnHidden(0, true);
         },
         3},
        {"a disabled box", 1, 2, [](ToolTable& t) { t.table.setCheckBoxEnable(1, 0, false); }, -1},
        {"a placeholder row", 3, 2, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolTable t(3);
        if (c.setUp)
            c.setUp(t);
        t.table.setCurrentCell(c.row, c.column);
        QSignalSpy changed(&t.table, &JUXCustomTableWidget::SigCellCheckStateChanged);
        QTest::keyClick(&t.table, Qt::Key_Space);
        for (int column = 0; column < t.table.columnCount(); ++column)
            EXPECT_EQ(t.table.cellCheckState(c.row, column), column == c.toggledColumn ? Qt::Checked : Qt::Unchecked)
                << "column " << column;
        for (int row = 0; row < t.table.rowCount(); ++row) {
            if (row != c.row) {
                EXPECT_EQ(t.table.cellCheckState(row, 0), Qt::Unchecked) << "another row changed: " << row;
            }
        }
        if (c.toggledColumn < 0) {
            EXPECT_EQ(changed.count(), 0);
            continue;
        }
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toInt(), c.row);
        EXPECT_EQ(changed.at(0).at(1).toInt(), c.toggledColumn);
        // Space again clears it, and the current cell stays where it was.
        QTest::keyClick(&t.table, Qt::Key_Space);
        EXPECT_EQ(t.table.cellCheckState(c.row, c.toggledColumn), Qt::Unchecked);
        EXPECT_EQ(t.table.currentColumn(), c.column);
    }
}

TEST(JUXCustomCheckHeaderViewTest, HeaderBoxTogglesEveryEnabledRow)
{
    ToolTable t(5);
    t.table.setCheckBoxEnable(2, 0, false);
    // The tools' answer to the header: set every row's box to the header's state.
    QObject::connect(t.header, &JUXCustomCheckHeaderView::SigCheckStateChange, &t.table, [&t](int column) {
        const Qt::CheckState state = t.header->checkState(column);
        if (state == Qt::PartiallyChecked)
            return;
        for (int r = 0; r < t.table.rowCount(); ++r)
            t.table.setCellCheckState(r, column, state, false);
    });
    QSignalSpy headerChanged(t.header, &JUXCustomCheckHeaderView::SigCheckStateChange);
    QSignalSpy sorted(t.header, &JUXCustomSortHeaderView::SigSortByColumn);
    t.header->enableSort(0, true);  // even then, the box takes the click

    t.header->setCheckState(0, Qt::PartiallyChecked, false);
    EXPECT_EQ(headerChanged.count(), 0);
    const QPoint box = t.header->checkBoxRect(0).center();
    QTest::mouseClick(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    ASSERT_EQ(headerChanged.count(), 1);
    EXPECT_EQ(headerChanged.at(0).at(0).toInt(), 0);
    EXPECT_EQ(t.header->checkState(0), Qt::Checked);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(t.table.cellCheckState(r, 0), r == 2 ? Qt::Unchecked : Qt::Checked) << "row " << r;

    QTest::mouseClick(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(t.header->checkState(0), Qt::Unchecked);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(t.table.cellCheckState(r, 0), Qt::Unchecked) << "row " << r;
    EXPECT_EQ(sorted.count(), 0);

    t.header->setCheckState(0, Qt::Checked, true);
    EXPECT_EQ(headerChanged.count(), 3);
    t.header->setCheckBoxVisible(0, false);
    t.header->setCheckState(0, Qt::Unchecked, true);  // no box: ignored
    EXPECT_EQ(headerChanged.count(), 3);
}

TEST(JUXCustomSortHeaderViewTest, ClicksOnSortableSectionsAskForSorting)
{
    ToolTable t(3);
    t.header->enableSort(1, true);
    QSignalSpy sorted(t.header, &JUXCustomSortHeaderView::SigSortByColumn);
    auto clickSection = [&](int section) {
        const QPoint at(t.header->sectionViewportPosition(section) + t.header->sectionSize(section) / 2,
                        t.header->height() / 2);
        QTest::mouseClick(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    clickSection(1);
    clickSection(1);
    clickSection(2);  // not sortable
    ASSERT_EQ(sorted.count(), 2);
    EXPECT_EQ(sorted.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(sorted.at(0).at(1).toBool());
    EXPECT_FALSE(sorted.at(1).at(1).toBool());
}

// The header from the keyboard: Tab reaches it only when a section does something; the arrows
// move among those sections (the box's, the sortable ones) in the order shown, and Space or
// Enter does what a click there does. Keys that would move the table's rows stay in the header.
TEST(JUXCustomSortHeaderViewTest, KeysMoveAmongTheActiveSectionsAndActOnThem)
{
    ToolTable t(3);
    EXPECT_EQ(t.header->focusPolicy(), Qt::TabFocus) << "the header's box is a reason to stop there";
    t.header->setCheckBoxVisible(0, false);
    EXPECT_EQ(t.header->focusPolicy(), Qt::NoFocus) << "nothing in the header to act on";
    t.header->setCheckBoxVisible(0, true);
    t.header->enableSort(1, true);
    t.header->enableSort(3, true);  // column 2 does nothing on a click
    t.table.setCurrentCell(1, 1);
    QSignalSpy sorted(t.header, &JUXCustomSortHeaderView::SigSortByColumn);
    QSignalSpy boxed(t.header, &JUXCustomCheckHeaderView::SigCheckStateChange);

    struct Step {
        Qt::Key key;
        int section;  // the keyboard's section afterwards
        int sortedBy;  // -1: no sort asked
        bool ascending;
        Qt::CheckState box;
    };
    const Step steps[] = {
        {Qt::Key_Home, 0, -1, false, Qt::Unchecked},
        {Qt::Key_Space, 0, -1, false, Qt::Checked},
        {Qt::Key_Left, 0, -1, false, Qt::Checked},  // the first one stays
        {Qt::Key_Right, 1, -1, false, Qt::Checked},
        {Qt::Key_Return, 1, 1, true, Qt::Checked},
        {Qt::Key_Enter, 1, 1, false, Qt::Checked},
        {Qt::Key_Right, 3, -1, false, Qt::Checked},  // over the column that does nothing
        {Qt::Key_Right, 3, -1, false, Qt::Checked},
        {Qt::Key_Space, 3, 3, true, Qt::Checked},
        {Qt::Key_Down, 3, -1, false, Qt::Checked},
        {Qt::Key_C, 3, -1, false, Qt::Checked},
        {Qt::Key_Home, 0, -1, false, Qt::Checked},
        {Qt::Key_Return, 0, -1, false, Qt::Unchecked},
        {Qt::Key_End, 3, -1, false, Qt::Unchecked},
    };
    int boxChanges = 0;
    Qt::CheckState box = Qt::Unchecked;
    for (const Step& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        sorted.clear();
        QTest::keyClick(t.header, s.key);
        EXPECT_EQ(t.header->keyboardSection(), s.section);
        if (s.sortedBy < 0) {
            EXPECT_EQ(sorted.count(), 0);
        } else {
            ASSERT_EQ(sorted.count(), 1);
            EXPECT_EQ(sorted.at(0).at(0).toInt(), s.sortedBy);
            EXPECT_EQ(sorted.at(0).at(1).toBool(), s.ascending);
            EXPECT_EQ(t.header->sortIndicatorSection(), s.sortedBy);
        }
        EXPECT_EQ(t.header->checkState(0), s.box);
        boxChanges += s.box != box ? 1 : 0;
        box = s.box;
        EXPECT_EQ(boxed.count(), boxChanges);
        EXPECT_EQ(t.table.currentRow(), 1) << "a key moved the table's row";
    }
}

// Ctrl+A in the rows does what checking the header's box does, Ctrl+Shift+A what clearing it
// does; not while the header is disabled (an operation runs), and a table whose header has no
// box leaves the keys to the table.
TEST(JUXCustomTableWidgetTest, CtrlAChecksAndCtrlShiftAClearsTheHeadersBox)
{
    struct Case {
        const char* name;
        std::function<void(ToolTable&)> setUp;
        QVector<Qt::CheckState> states;  // after Ctrl+A, then after Ctrl+Shift+A
        int announced;
    };
    const Case cases[] = {
        {"the header's box", nullptr, {Qt::Checked, Qt::Unchecked}, 2},
        {"partly checked before", [](ToolTable& t) { t.header->setCheckState(0, Qt::PartiallyChecked, false); },
         {Qt::Checked, Qt::Unchecked}, 2},
        {"the header disabled", [](ToolTable& t) { t.header->setEnabled(false); }, {Qt::Unchecked, Qt::Unchecked}, 0},
        {"no box in the header", [](ToolTable& t) { t.header->setCheckBoxVisible(0, false); },
         {Qt::Unchecked, Qt::Unchecked}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolTable t(3);
        if (c.setUp)
            c.setUp(t);
        t.table.setCurrentCell(0, 1);
        QSignalSpy announced(t.header, &JUXCustomCheckHeaderView::SigCheckStateChange);
        QTest::keyClick(&t.table, Qt::Key_A, Qt::ControlModifier);
        if (t.header->isCheckBoxVisible(0)) {
            EXPECT_EQ(t.header->checkState(0), c.states[0]) << "after Ctrl+A";
        }
        QTest::keyClick(&t.table, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        if (t.header->isCheckBoxVisible(0)) {
            EXPECT_EQ(t.header->checkState(0), c.states[1]) << "after Ctrl+Shift+A";
        }
        EXPECT_EQ(announced.count(), c.announced);
        // The rows' own boxes are the window's to set, on the header's signal.
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(t.table.cellCheckState(r, 0), Qt::Unchecked);
    }
}

TEST(JUXCustomTableWidgetTest, DecorationsTravelWithTheirRowWhenSorted)
{
    ToolTable t(3);
    t.table.item(0, 1)->setText(QStringLiteral("c"));
    t.table.item(1, 1)->setText(QStringLiteral("a"));
    t.table.item(2, 1)->setText(QStringLiteral("b"));
    t.table.setCellCheckState(1, 0, Qt::Checked, false);
    t.table.setProgressBarVisible(1, 3, true, 0, 100);
    t.table.updateProgressBarValue(1, 3, 40);
    t.table.setDetailTip(1, 3, QStringLiteral("The Reasons of failure :\r\ntimeout"));
    t.table.sortItems(1, Qt::AscendingOrder);
    EXPECT_EQ(t.table.item(0, 1)->text(), QStringLiteral("a"));
    EXPECT_EQ(t.table.cellCheckState(0, 0), Qt::Checked);
    EXPECT_TRUE(t.table.isProgressBarVisible(0, 3));
    EXPECT_EQ(t.table.progressBarValue(0, 3), 40);
    EXPECT_EQ(t.table.detailTip(0, 3), QStringLiteral("The Reasons of failure :\r\ntimeout"));
    EXPECT_EQ(t.table.cellCheckState(1, 0), Qt::Unchecked);
}

TEST(JUXCustomTableWidgetTest, ProgressBarValuesStayInRange)
{
    ToolTable t(1);
    EXPECT_FALSE(t.table.isProgressBarVisible(0, 3));
    t.table.setProgressBarVisible(0, 3, true, 0, 100);
    struct Case {
        int given;
        int kept;
    };
    for (const Case& c : {Case{0, 0}, Case{57, 57}, Case{100, 100}, Case{150, 100}, Case{-5, 0}}) {
        t.table.updateProgressBarValue(0, 3, c.given);
        EXPECT_EQ(t.table.progressBarValue(0, 3), c.kept) << c.given;
    }
    t.table.setProgressBarVisible(0, 3, false);
    EXPECT_FALSE(t.table.isProgressBarVisible(0, 3));
    t.table.viewport()->grab();  // paints every decoration once
    t.table.setProgressBarVisible(1, 3, false);  // placeholder row: no item appears
    EXPECT_EQ(t.table.item(1, 3), nullptr);
    t.table.setDetailTip(1, 3, QString());
    EXPECT_EQ(t.table.item(1, 3), nullptr);
}
