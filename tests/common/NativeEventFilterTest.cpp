/*
 * Checks how the filter fits a window into a screen area and that it leaves native messages to
 * others. The areas are passed in directly and the window is never shown, so the expected
 * positions are plain arithmetic.
 */
#include "ZELNativeEventFilter.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(NativeEventFilter, centresInsideAnAreaThatDoesNotStartAtTheOrigin)
{
    struct Case {
        QRect area;
        QSize window;
        // Half the space left over, added to the area's corner: for the third case x is 64 + (1856
        // - 1000) / 2 = 492. A window 1200 wide is first cut to 1024, leaving no offset.
        QPoint expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1040), QSize(1280, 800), QPoint(320, 120)},
        {QRect(1920, 0, 1280, 984), QSize(800, 600), QPoint(2160, 192)},  // second screen
        {QRect(64, 32, 1856, 1048), QSize(1000, 500), QPoint(64 + 428, 32 + 274)},  // panels left and top
        // larger than the area: clamped to it first, so it fills the area instead of hanging off it
        {QRect(0, 0, 1024, 768), QSize(1200, 900), QPoint(0, 0)},
        {QRect(10, 20, 1024, 768), QSize(1200, 500), QPoint(10, 20 + 134)},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setGeometry(QRect(QPoint(5, 5), c.window));
        ZELNativeEventFilter filter(&window);
        filter.applyAvailableArea(c.area);
        EXPECT_EQ(window.pos(), c.expected);
        EXPECT_EQ(window.maximumSize(), c.area.size());
        filter.applyAvailableArea(c.area);  // repeated changes give the same result
        EXPECT_EQ(window.pos(), c.expected);
    }
}

TEST(NativeEventFilter, neverConsumesAndToleratesNoWidget)
{
    ZELNativeEventFilter empty(nullptr);
    long result = 77;
    int message = 0x001A;
    EXPECT_FALSE(empty.nativeEventFilter("xcb_generic_event_t", &message, &result));
    EXPECT_EQ(result, 77);
    empty.applyAvailableArea(QRect(0, 0, 100, 100));
    empty.applyCurrentScreen();

    QWidget window;
    window.resize(300, 200);
    {
        ZELNativeEventFilter filter(&window);
        EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", nullptr, &result));
    }
    // Still Qt's default: a null message must not bring in the size limit that applyAvailableArea
    // sets.
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}
