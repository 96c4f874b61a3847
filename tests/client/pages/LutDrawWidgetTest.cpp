// The lookup-table curve editor: curves derived from a camera curve, the three line
// styles' point lists, grabbing and releasing points with the mouse, free drawing.
#include "QLUTDrawWidget.h"

#include "TestEnvironment.h"

#include <QImage>
#include <QTest>

namespace {

QVector<QPoint> diagonal()
{
    QVector<QPoint> points;
    for (int k = 0; k < 320; ++k)
        points.append(QPoint(k, k));
    return points;
}

class LutDrawWidgetTest : public dorvtest::IsolatedTest
{
protected:
    QVector<QPoint> curve(int style)
    {
        editor.SetLineStyle(style);
        QVector<QPoint> points;
        editor.GetCurvePoints(points);
        return points;
    }
    // Mouse at a plot position.
    void press(QPoint plot) { QTest::mousePress(&editor, Qt::LeftButton, {}, editor.plotToWidget(plot)); }
    void move(QPoint plot) { QTest::mouseMove(&editor, editor.plotToWidget(plot)); }
    void release(QPoint plot) { QTest::mouseRelease(&editor, Qt::LeftButton, {}, editor.plotToWidget(plot)); }
    void drag(QPoint from, QPoint to)
    {
        press(from);
        QMouseEvent moveEvent(QEvent::MouseMove, editor.plotToWidget(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &moveEvent);
        release(to);
    }

    QLUTDrawWidget editor;
};

}  // namespace

TEST_F(LutDrawWidgetTest, BeforeAnyCurveEveryStyleIsEmptyOrFlat)
{
    EXPECT_EQ(editor.size(), QSize(400, 400));
    EXPECT_TRUE(curve(0).isEmpty());
    EXPECT_TRUE(curve(1).isEmpty());
    const QVector<QPoint> free = curve(2);
    ASSERT_EQ(free.size(), 320);
    EXPECT_EQ(free.front(), QPoint(0, 0));
    EXPECT_EQ(free.back(), QPoint(0, 0));
}

TEST_F(LutDrawWidgetTest, CameraCurveGivesFoldSmoothAndFreeLines)
{
    editor.SetCurve(1023, 4096, diagonal(), 0);
    EXPECT_EQ(editor.foldPoints(), (QVector<QPoint>{{0, 0}, {79, 79}, {159, 159}, {239, 239}, {319, 319}}));
    EXPECT_EQ(editor.smoothPoints(), (QVector<QPoint>{{0, 0}, {160, 160}, {319, 319}}));
    EXPECT_EQ(curve(0), diagonal());
    EXPECT_EQ(curve(2), diagonal());

    const QVector<QPoint> smooth = curve(1);
    ASSERT_EQ(smooth.size(), 320);
    EXPECT_EQ(smooth[80], QPoint(80, 120));
    EXPECT_EQ(smooth[159], QPoint(159, 159));
    EXPECT_EQ(smooth[160], QPoint(160, 160));
    EXPECT_EQ(smooth[240], QPoint(239, 199));
    EXPECT_EQ(smooth[319], QPoint(318, 317));
}

TEST_F(LutDrawWidgetTest, ZeroRangesChangeOnlyTheRangesAndStyle)
{
    editor.SetCurve(1023, 4096, diagonal(), 0);
    QVector<QPoint> flat;
    for (int k = 0; k < 320; ++k)
        flat.append(QPoint(k, 0));
    editor.SetCurve(0, 4096, flat, 2);
    EXPECT_EQ(editor.lineStyle(), 2);
    EXPECT_EQ(curve(2), diagonal());
}

TEST_F(LutDrawWidgetTest, ShortCurveKeepsTheEarlierFoldAndSmoothPoints)
{
    editor.SetCurve(1023, 4096, diagonal(), 0);
    editor.SetCurve(255, 4096, QVector<QPoint>{{0, 50}, {1, 60}, {2, 70}, {3, 80}}, 0);
    EXPECT_EQ(editor.foldPoints().size(), 5);
    EXPECT_EQ(editor.foldPoints()[1], QPoint(79, 79));
    const QVector<QPoint> free = curve(2);
    EXPECT_EQ(free[0], QPoint(0, 50));
    EXPECT_EQ(free[3], QPoint(3, 80));
    EXPECT_EQ(free[4], QPoint(4, 4));
}

TEST_F(LutDrawWidgetTest, FoldLineInterpolatesBetweenItsPoints)
{
    editor.SetCurve(1023, 4096, diagonal(), 0);
    // Raise the second point to 200 by a drag.
    drag(QPoint(79, 79), QPoint(79, 200));
    EXPECT_EQ(editor.foldPoints()[1], QPoint(79, 200));
    const QVector<QPoint> points = curve(0);
    ASSERT_EQ(points.size(), 320);
    EXPECT_EQ(points[40], QPoint(40, 101));
    EXPECT_EQ(points[79], QPoint(79, 200));
    EXPECT_EQ(points[319], QPoint(319, 319));
}

TEST_F(LutDrawWidgetTest, GrabAndReleaseDistances)
{
    struct Case {
        QPoint pressAt;
        QPoint releaseAt;
        QPoint expected;  // the fold point at 159 afterwards
    };
    const Case cases[] = {
        {{169, 159}, {159, 250}, {159, 159}},  // 10 to the right: nothing grabbed
        {{168, 159}, {159, 250}, {159, 250}},  // 9: grabbed
        {{159, 150}, {164, 250}, {159, 159}},  // released 5 to the side: stays
        {{159, 150}, {163, 250}, {159, 250}},  // 4: takes the release height
        {{159, 159}, {159, 330}, {159, 159}},  // outside the plot: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressAt.x() << "," << c.pressAt.y());
        editor.SetCurve(1023, 4096, diagonal(), 0);
        drag(c.pressAt, c.releaseAt);
        EXPECT_EQ(editor.foldPoints()[2], c.expected);
    }
}

TEST_F(LutDrawWidgetTest, SmoothControlPointsAreDraggedToo)
{
    editor.SetCurve(1023, 4096, diagonal(), 1);
    drag(QPoint(160, 160), QPoint(160, 300));
    EXPECT_EQ(editor.smoothPoints()[1], QPoint(160, 300));
    EXPECT_EQ(curve(1)[160], QPoint(160, 300));
}

TEST_F(LutDrawWidgetTest, FreeDrawingSetsSevenSamplesClippedAtTheEdges)
{
    editor.SetCurve(1023, 4096, diagonal(), 2);
    drag(QPoint(1, 100), QPoint(1, 100));
    QVector<QPoint> points = curve(2);
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ(points[k], QPoint(k, 100)) << k;
    EXPECT_EQ(points[5], QPoint(5, 5));

    drag(QPoint(318, 40), QPoint(318, 40));
    points = curve(2);
    for (int k = 315; k <= 319; ++k)
        EXPECT_EQ(points[k], QPoint(k, 40)) << k;
    EXPECT_EQ(points[314], QPoint(314, 314));

    // After the release, moves draw nothing.
    move(QPoint(200, 10));
    EXPECT_EQ(curve(2)[200], QPoint(200, 200));
}

TEST_F(LutDrawWidgetTest, ClearResetsFoldAndFreeToTheDiagonal)
{
    editor.SetCurve(1023, 4096, diagonal(), 2);
    drag(QPoint(100, 10), QPoint(100, 10));
    drag(QPoint(1, 1), QPoint(1, 1));
    editor.ResetCurve();
    EXPECT_EQ(curve(2), diagonal());
    EXPECT_EQ(curve(0), diagonal());
    EXPECT_EQ(editor.smoothPoints(), (QVector<QPoint>{{0, 0}, {160, 160}, {319, 319}}));
}

// What is drawn: the grey plot area, and the curve of the current style in blue where the
// style puts it; without ranges no plot area at all.
TEST_F(LutDrawWidgetTest, PaintsTheCurveOfTheCurrentStyleOnThePlotArea)
{
    const QColor plotGrey(204, 204, 204);
    const QColor curveBlue(51, 153, 255);
    // A drawn pixel of the colour within one pixel of the plot point (pens are two wide).
    auto drawnNear = [&](const QImage& shot, QPoint plot, const QColor& colour) {
        const QPoint at = editor.plotToWidget(plot);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (shot.pixelColor(at + QPoint(dx, dy)) == colour)
                    return true;
            }
        }
        return false;
    };
    QVector<QPoint> flat;  // height 100 everywhere
    for (int k = 0; k < 320; ++k)
        flat.append(QPoint(k, 100));
    editor.SetCurve(4095, 4095, flat, 0);
    const struct {
        int style;
        QPoint onCurve;
        QPoint offCurve;
    } cases[] = {
        {0, {200, 100}, {200, 200}},  // fold line through the flat points
        {1, {120, 100}, {120, 200}},  // smooth line, flat as its control points
        {2, {40, 100}, {40, 250}},    // free line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        editor.SetLineStyle(c.style);
        const QImage shot = editor.grab().toImage();
        EXPECT_TRUE(drawnNear(shot, c.onCurve, curveBlue));
        EXPECT_FALSE(drawnNear(shot, c.offCurve, curveBlue));
        EXPECT_EQ(shot.pixelColor(editor.plotToWidget(c.offCurve)), plotGrey);
    }
    // Another style draws nothing of the fold line.
    editor.SetLineStyle(3);
    EXPECT_FALSE(drawnNear(editor.grab().toImage(), {200, 100}, curveBlue));

    // Ranges of 0: neither plot area nor curve.
    editor.SetCurve(0, 0, flat, 0);
    const QImage bare = editor.grab().toImage();
    EXPECT_NE(bare.pixelColor(editor.plotToWidget({200, 200})), plotGrey);
}
