// The camera table's header from the keyboard alone, the same in every camera tool, on the
// test's X server: Shift+Tab from the rows reaches the header, whose section the keyboard is on
// shows framed; Space on the box checks every camera and clears them again, the arrows move to a
// caption and Enter sorts by it, one way and then the other; in the rows Ctrl+A checks every
// camera and Ctrl+Shift+A clears them.
#pragma once

#include "CameraToolWindow.h"
#include "JUXCustomTableWidget.h"
#include "KeyboardUse.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTableWidgetItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace dorvtest {

// The kit's focus blue, as the screen shows it.
inline bool isKeyboardBlue(const QColor& c)
{
    return std::abs(c.red() - 0x2C) < 40 && std::abs(c.green() - 0x88) < 40 && std::abs(c.blue() - 0xE5) < 40;
}

// The blue pixels along the top edge of a header section on the screen (a checked box is blue
// too, but it keeps off the edge).
inline int sectionFrameBlue(const JUXCustomSortHeaderView* header, int section)
{
    QApplication::processEvents();
    const int left = header->sectionViewportPosition(section);
    const QRect edge(left, 0, header->sectionSize(section), 4);
    const QRect shown = edge.intersected(header->viewport()->rect());
    if (shown.isEmpty())
        return 0;
    const QImage image = grabScreen(QRect(header->viewport()->mapToGlobal(shown.topLeft()), shown.size()));
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isKeyboardBlue(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

constexpr int kSerialColumn = 3;

// The serial numbers of the camera rows, top to bottom.
inline QStringList serialColumn(const CameraToolWindow& window)
{
    QStringList serials;
    for (int r = 0; r < window.table()->rowCount(); ++r)
        if (window.table()->IsHaveCheckBox(r, 0) && window.table()->item(r, kSerialColumn))
            serials << window.table()->item(r, kSerialColumn)->text();
    return serials;
}

// `window` is on screen and active with its cameras listed (at least two, none checked, as many as the tool lets the user check) and the keyboard in its camera table.
inline void expectTheHeaderFromTheKeyboard(CameraToolWindow& window)
{
    JUXCustomTableWidget* table = window.table();
    JUXCustomCheckHeaderView* header = window.header();
    const int cameras = window.CountRowsWithCheckBox();
    ASSERT_GE(cameras, 2);
    ASSERT_EQ(window.CountCheckedRows(), 0);
    ASSERT_EQ(QApplication::focusWidget(), table) << focusName(QApplication::focusWidget());
    const auto framed = [&](int section) {
        return sectionFrameBlue(header, section) >= header->sectionSize(section) / 2;
    };

    // Up from the rows to the header, on its box.
    type(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), header) << "Shift+Tab from the rows: " << focusName(QApplication::focusWidget());
    EXPECT_EQ(header->keyboardSection(), 0);
    EXPECT_TRUE(waitUntil([&] { return framed(0); }, 5000))
        << "the box's section is not framed: " << sectionFrameBlue(header, 0) << " blue pixels";
    type(Qt::Key_Space);
    EXPECT_EQ(window.CountCheckedRows(), cameras) << "Space on the header's box";
    EXPECT_EQ(header->checkState(0), Qt::Checked);
    type(Qt::Key_Space);
    EXPECT_EQ(window.CountCheckedRows(), 0) << "Space again on the header's box";
    EXPECT_EQ(header->checkState(0), Qt::Unchecked);

    // Over to the serial number: Enter sorts by it, then the other way, and so does Space.
    for (int section = 1; section <= kSerialColumn; ++section) {
        type(Qt::Key_Right);
        EXPECT_EQ(header->keyboardSection(), section);
    }
    EXPECT_TRUE(waitUntil([&] { return framed(kSerialColumn) && sectionFrameBlue(header, 0) == 0; }, 5000))
        << "the frame did not move to the serial number: " << sectionFrameBlue(header, kSerialColumn) << " and "
        << sectionFrameBlue(header, 0) << " blue pixels";
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Return, Qt::Key_Space}) {
        const bool ascending = !header->isSortIndicatorShown() || header->sortIndicatorSection() != kSerialColumn ||
                               header->sortIndicatorOrder() == Qt::DescendingOrder;
        type(key);
        QStringList expected = serialColumn(window);
        std::sort(expected.begin(), expected.end());
        if (!ascending)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(serialColumn(window), expected) << (ascending ? "ascending" : "descending");
        EXPECT_EQ(header->sortIndicatorSection(), kSerialColumn);
        EXPECT_EQ(header->sortIndicatorOrder(), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // Home goes back to the box; the keys stay in the header.
    type(Qt::Key_Home);
    EXPECT_EQ(header->keyboardSection(), 0);
    type(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), header);

    // Back in the rows the header's frame goes; Ctrl+A and Ctrl+Shift+A check and clear every camera.
    type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), table) << "Tab from the header: " << focusName(QApplication::focusWidget());
    EXPECT_TRUE(waitUntil([&] { return sectionFrameBlue(header, 0) == 0; }, 5000))
        << "the header's frame stays without the focus";
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window.CountCheckedRows(), cameras) << "Ctrl+A in the rows";
    EXPECT_EQ(header->checkState(0), Qt::Checked);
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.CountCheckedRows(), 0) << "Ctrl+Shift+A in the rows";
    EXPECT_EQ(header->checkState(0), Qt::Unchecked);
}

}  // namespace dorvtest
