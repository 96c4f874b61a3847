// The cross-line widgets and the placement of the two lines over the render grid.
#include "ZELCrossLine.h"

#include "TestEnvironment.h"

#include <QColor>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// One row of the geometry table. The two rectangles are compared unclipped, so they may reach
// outside the grid.
struct GeometryCase {
    const char* name;
    CrossLineInput input;
    QRect horizontal;
    QRect vertical;
    // Grid size less the margins, such as 800 - 4 by 600 - 65; a grid 50 high gives height 0, not
    // -15.
    QSize usableArea;
};

// The last five parameters are all int, so swapped arguments would still compile.
CrossLineInput input(QSize grid, bool fullScreen, int widthPercent, int heightPercent, int xOffset,
                     int yOffset, int thickness)
{
    CrossLineInput in;
    in.gridSize = grid;
    in.fullScreen = fullScreen;
    in.widthPercent = widthPercent;
    in.heightPercent = heightPercent;
    in.xOffset = xOffset;
    in.yOffset = yOffset;
    in.thickness = thickness;
    return in;
}

TEST(CrossLineGeometryTest, PlacesBothLinesInsideTheUsableArea)
{
    // Row one: 50% of 796 is 398, so the horizontal line starts at 399 - 199 = 200, and thickness
    // 2 lifts it to 305 - 1 = 304. Each line is held at the margins only along its own length:
    // with x offset -500 the horizontal one stops at 2 while the vertical one goes to 399 - 500 -
    // 1 = -102.
    const GeometryCase cases[] = {
        // 800 x 600: usable 796 x 535, crossing point (399, 305).
        {"centred lines of half length", input({800, 600}, false, 50, 50, 0, 0, 2),
         QRect(200, 304, 398, 2), QRect(398, 172, 2, 267), QSize(796, 535)},
        // The full-width line is pushed back to end at the right margin, not shortened.
        {"full width moved right is pushed back", input({800, 600}, false, 100, 10, 50, 0, 1),
         QRect(2, 305, 796, 1), QRect(449, 279, 1, 53), QSize(796, 535)},
        {"left end held at the left margin", input({800, 600}, false, 50, 50, -500, 0, 3),
         QRect(2, 304, 398, 3), QRect(-102, 172, 3, 267), QSize(796, 535)},
        {"bottom end held at the bottom margin", input({800, 600}, false, 50, 50, 0, 300, 1),
         QRect(200, 605, 398, 1), QRect(399, 306, 1, 267), QSize(796, 535)},
        // Full screen: margins 36 / 6 / 25.
        {"full screen, full length", input({1920, 1080}, true, 100, 100, 0, 0, 1),
         QRect(3, 545, 1914, 1), QRect(959, 36, 1, 1019), QSize(1914, 1019)},
        // Thickness 1 starts the line on the crossing point (1 / 2 = 0).
        {"thin line starts on the crossing point", input({640, 480}, false, 10, 10, 0, 0, 1),
         QRect(288, 245, 63, 1), QRect(319, 225, 1, 41), QSize(636, 415)},
        {"grid lower than its margins", input({50, 50}, false, 50, 50, 0, 0, 1),
         QRect(13, 30, 23, 1), QRect(24, 38, 1, 0), QSize(46, 0)},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CrossLineGeometry g = CrossLineGeometry::Compute(c.input);
        EXPECT_EQ(g.horizontal, c.horizontal);
        EXPECT_EQ(g.vertical, c.vertical);
        EXPECT_EQ(g.usableArea, c.usableArea);
    }
}

class CrossLineWidgetTest : public dorvtest::IsolatedTest
{
};

TEST_F(CrossLineWidgetTest, IsAChildOfTheGridThatEscapeCannotClose)
{
    QWidget grid;
    // Declared after its parent so that it is destroyed first; otherwise the grid would delete a
    // stack object.
    ZELCrossLine line(&grid);
    EXPECT_FALSE(line.isWindow());
    EXPECT_EQ(line.parentWidget(), &grid);
    EXPECT_FALSE(line.isVisible());
    // A child counts as visible only while its parent is shown, so the grid comes first.
    grid.show();
    line.show();

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Delivery is synchronous and needs no focus, so the result can be checked at once.
    QCoreApplication::sendEvent(&line, &escape);
    EXPECT_TRUE(line.isVisible());

    line.SetLineColor(QColor(0xE6, 0x04, 0x04));
    // The text must match exactly, including lower-case hex digits.
    EXPECT_EQ(line.styleSheet(), QStringLiteral("QWidget{background-color:#e60404}"));
}

}  // namespace
