// The computations of the live view that need no window: the zoom table, the display-rate
// cap, the colour conversion, span moves, the elapsed time, the overview geometry and the
// statistics thread's formatting and loss alarm.
#include "LiveViewTypes.h"
#include "QPrevTitleBar.h"
#include "QSubPrevWidget.h"
#include "ZELCaptureInfoThread.h"

#include <gtest/gtest.h>

namespace {

// Steps 47 and 104 are pinned to exactly 1.0 and 16.0, so they are compared with EXPECT_EQ; step 0
// only has to be 0.1 within float rounding.
TEST(ZoomTableTest, AnchorsAndChainedSteps)
{
    const ZoomTable table;
    EXPECT_FLOAT_EQ(table.at(0), 0.1f);
    EXPECT_EQ(table.at(47), 1.0f);
    EXPECT_EQ(table.at(104), 16.0f);
    // The chain goes on from the raw value, not from the exact 1.0 of step 47.
    EXPECT_NEAR(table.at(46), 0.943426, 1e-6);
    // The expected values fit a factor of 1.05 per step: 0.943426 * 1.05 = 0.990597 is the raw
    // value behind step 47, and 0.990597 * 1.05 = 1.040127. Going on from the exact 1.0 would give
    // 1.05 here.
    EXPECT_NEAR(table.at(48), 1.040127, 1e-6);
    // One more factor of 1.05 would give 15.984, so the 16.0 of step 104 is set, not computed.
    EXPECT_NEAR(table.at(103), 15.222922, 1e-5);
    // Strictly rising factors give each scale one place between two steps, which the lookup in the
    // next test depends on.
    for (int i = 1; i < ZoomTable::kSteps; ++i)
        EXPECT_LT(table.at(i - 1), table.at(i)) << "step " << i;
    // Out-of-range steps stay on the table.
    EXPECT_EQ(table.at(-3), table.at(0));
    EXPECT_EQ(table.at(500), 16.0f);
}

// The second argument is the step in use. It comes back unchanged when the scale lies between the
// last two factors, so 15.5 (between 15.22 and 16) with step 40 in use gives 40.
TEST(ZoomTableTest, StepForScale)
{
    const ZoomTable table;
    struct Case {
        float scale;
        int current;
        int expected;
    };
    // Outside the 15.5 row, the current step differs from the expected one, so a lookup that
    // merely returned its second argument would fail.
    const Case cases[] = {
        {1.0f, 3, 47},                // an exact factor
        {0.34f, 3, 25},               // between two factors: the lower one
        {0.05f, 40, 0},               // below the first
        {20.0f, 40, 104},             // above the last
        {15.5f, 40, 40},              // between the last two factors: unchanged
        {table.at(102), 7, 102},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.stepForScale(c.scale, c.current), c.expected) << c.scale;
    // These two checks hold the assumption of the 0.34 row: step 25 is about 0.3386 and step 26
    // about 0.3556. If the table changes, they show that the row needs a new scale.
    EXPECT_LT(table.at(25), 0.34f);
    EXPECT_GT(table.at(26), 0.34f);
}

// The cap works on the text, so a rate within the cap keeps its spelling and "--" passes through.
// A hidden cell overrides both and gives "0".
TEST(DisplayRateTest, CapByModeAndVisibility)
{
    struct Case {
        const char* text;
        int mode;
        bool hidden;
        const char* expected;
    };
    // 30.00005 passes unchanged although it is slightly above 30, so the comparison has a small
    // tolerance; 0.001 with the display off is already too much and becomes "0". The unknown mode
    // 99 is capped at 30 like DISPLAY_MODE_30.
    const Case cases[] = {
        {"45", DISPLAY_MODE_30, false, "30"},     {"30.00005", DISPLAY_MODE_30, false, "30.00005"},
        {"--", DISPLAY_MODE_30, false, "--"},     {"75", DISPLAY_MODE_60, false, "60"},
        {"59", DISPLAY_MODE_60, false, "59"},     {"0.001", DISPLAY_MODE_OFF, false, "0"},
        {"0", DISPLAY_MODE_OFF, false, "0"},      {"45", 99, false, "30"},
        {"12", DISPLAY_MODE_30, true, "0"},       {"--", DISPLAY_MODE_60, true, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(liveview::CapDisplayRateText(QString::fromLatin1(c.text), c.mode, c.hidden),
                  QString::fromLatin1(c.expected))
            << c.text << " mode " << c.mode;
}

// The rows fit the usual weights, with 128 added to U and V. Pure green has Y = 0.587 * 255 =
// 149.685, which gives 149 where rounding would give 150.
TEST(ColourTest, RgbToYuvTruncatesAndClamps)
{
    struct Case {
        int r, g, b, y, u, v;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 128, 128},
        {255, 255, 255, 255, 128, 127},  // V is 127.99999...: truncated, not rounded
        {255, 0, 0, 76, 90, 255},         // V = 284.8 clamps to 255
        {0, 0, 255, 29, 239, 102},
        {0, 255, 0, 149, 54, 0},          // V = -3.3 clamps to 0
    };
    for (const Case& c : cases) {
        const liveview::Yuv yuv = liveview::RgbToYuv(c.r, c.g, c.b);
        EXPECT_EQ(yuv.y, c.y) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(yuv.u, c.u) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(yuv.v, c.v) << c.r << "," << c.g << "," << c.b;
    }
}

// MoveSpan shifts both ends by the same amount and, at a border, shortens the shift instead of the
// span. Moving 0.2..0.5 by -0.5 would start at -0.3, so it becomes 0..0.3.
TEST(SpanTest, MoveKeepsWidthOnTheFrame)
{
    struct Case {
        float low, high, delta, expectedLow, expectedHigh;
    };
    const Case cases[] = {
        {0.2f, 0.5f, 0.1f, 0.3f, 0.6f},
        {0.2f, 0.5f, -0.5f, 0.0f, 0.3f},  // below 0: pinned at 0, width kept
        {0.6f, 0.9f, 0.4f, 0.7f, 1.0f},   // above 1: pinned at 1, width kept
        {0.0f, 1.0f, 0.2f, 0.0f, 1.0f},   // the whole frame cannot move
    };
    for (const Case& c : cases) {
        // MoveSpan changes its first two arguments in place, so each row works on copies and the
        // originals stay available for the failure message.
        float low = c.low;
        float high = c.high;
        liveview::MoveSpan(low, high, c.delta);
        EXPECT_NEAR(low, c.expectedLow, 1e-6) << c.low << "+" << c.delta;
        EXPECT_NEAR(high, c.expectedHigh, 1e-6) << c.low << "+" << c.delta;
    }
}

// Item 3 is stored in bit 4 and item 4 in bit 3; for the other items, index and bit agree. Stored
// masks depend on this mapping, so a straight 1 << item would swap the two settings.
TEST(StatusItemTest, BandwidthAndResolutionBitsAreCrossed)
{
    for (int i = 0; i < STATUS_ITEM_COUNT; ++i) {
        const int expected = i == 3 ? 4 : i == 4 ? 3 : i;
        EXPECT_EQ(StatusBitOfItem(i), expected) << i;
    }
}

// There is no day count: one second after 23:59:59 the display starts again at 00:00:00.
TEST(ElapsedTimeTest, AdvancesAndWrapsAtADay)
{
    struct Case {
        int h, m, s;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, 0, "00:00:01"}, {0, 0, 59, "00:01:00"}, {0, 59, 59, "01:00:00"}, {23, 59, 59, "00:00:00"},
        {9, 8, 7, "09:08:08"},
    };
    for (const Case& c : cases) {
        int h = c.h, m = c.m, s = c.s;
        QPrevTitleBar::AdvanceElapsed(h, m, s);
        EXPECT_EQ(QPrevTitleBar::FormatElapsed(h, m, s), QString::fromLatin1(c.expected));
    }
}

TEST(OverviewGeometryTest, RegionByRotation)
{
    // The four edges and their mirrored values are chosen so that a swapped axis or a missing 1 -
    // x shows up in the result.
    const VisibleRect a{0.1f, 0.4f, 0.2f, 0.6f};  // top, bottom, left, right
    struct Case {
        liveview::Rotation rotation;
        float x0, x1, y0, y1;
    };
    // At 270 degrees, x runs from 1 - bottom to 1 - top (0.6 to 0.9) and y from left to right. At
    // 90 degrees, x runs from top to bottom and y from 1 - right to 1 - left (0.4 to 0.8).
    const Case cases[] = {
        {liveview::ROTATE_NONE, 0.2f, 0.6f, 0.1f, 0.4f},
        {liveview::ROTATE_270, 0.6f, 0.9f, 0.2f, 0.6f},
        {liveview::ROTATE_180, 0.4f, 0.8f, 0.6f, 0.9f},
        {liveview::ROTATE_90, 0.1f, 0.4f, 0.4f, 0.8f},
    };
    for (const Case& c : cases) {
        const QSubPrevWidget::Region r = QSubPrevWidget::RegionOf(a, c.rotation);
        EXPECT_NEAR(r.x0, c.x0, 1e-6) << c.rotation;
        EXPECT_NEAR(r.x1, c.x1, 1e-6) << c.rotation;
        EXPECT_NEAR(r.y0, c.y0, 1e-6) << c.rotation;
        EXPECT_NEAR(r.y1, c.y1, 1e-6) << c.rotation;
    }
}

TEST(OverviewGeometryTest, DragFollowsTheMouseOnScreenAndStaysOnTheFrame)
{
    // A drag to the right moves the outlined region to the right on screen, whatever the rotation.
    for (liveview::Rotation rotation :
         {liveview::ROTATE_NONE, liveview::ROTATE_90, liveview::ROTATE_180, liveview::ROTATE_270}) {
        VisibleRect a{0.3f, 0.5f, 0.3f, 0.5f};
        const float before = QSubPrevWidget::RegionOf(a, rotation).x0;
        // The frame edges may have to move against the mouse. At 180 degrees, left goes from 0.3
        // to 0.2 and right from 0.5 to 0.4, which moves x0 = 1 - right from 0.5 to 0.6.
        QSubPrevWidget::DragVisible(a, 0.1f, 0.0f, rotation);
        EXPECT_NEAR(QSubPrevWidget::RegionOf(a, rotation).x0, before + 0.1f, 1e-5) << rotation;
        EXPECT_NEAR(a.right - a.left, 0.2f, 1e-5);
        EXPECT_NEAR(a.bottom - a.top, 0.2f, 1e-5);
    }
    // Each axis is pinned separately: 0.7..0.9 moved by 0.5 stops at 0.8..1.0, and 0.1..0.4 moved
    // by -0.5 stops at 0..0.3.
    VisibleRect a{0.1f, 0.4f, 0.7f, 0.9f};
    QSubPrevWidget::DragVisible(a, 0.5f, -0.5f, liveview::ROTATE_NONE);
    EXPECT_NEAR(a.left, 0.8f, 1e-5);
    EXPECT_NEAR(a.right, 1.0f, 1e-5);
    EXPECT_NEAR(a.top, 0.0f, 1e-5);
    EXPECT_NEAR(a.bottom, 0.3f, 1e-5);
}

// Counters start at "0" and measured values at "--". The line rate stays empty, which the status
// refresh takes as nothing to show.
TEST(CaptureInfoTest, ResetRecord)
{
    const ZELCaptureInfoThread::CCaptureInfo r = ZELCaptureInfoThread::ResetRecord();
    EXPECT_FALSE(r.bLostPacketSerious);
    EXPECT_EQ(r.strErrors, "0");
    EXPECT_EQ(r.strPacketsLost, "0");
    EXPECT_EQ(r.strImageNumber, "0");
    EXPECT_TRUE(r.strLineRate.isEmpty());
    EXPECT_EQ(r.strAcquisitionRate, "--");
    EXPECT_EQ(r.strBandwidth, "--");
    EXPECT_EQ(r.strDisplayRate, "0");
    EXPECT_EQ(r.strTemperature, QStringLiteral("--") + QChar(0x2103));
}

// The texts show the counts less 100 and never below 0. The alarm compares the packets lost since
// the last round with those received since then, where received packets are bytes / packet size.
TEST(CaptureInfoTest, NetworkStatisticsAndLossAlarm)
{
    struct Case {
        const char* what;
        int status;
        int64_t bytes;
        int64_t lost;
        uint32_t lostFrames;
        int64_t packetSize;
        ZELCaptureInfoThread::LossHistory history;
        bool alarm;
        const char* errors;
        const char* packetsLost;
    };
    // In the 10 % row, 150 - 50 = 100 lost packets stand against 1000000 / 1000 = 1000 received
    // ones. In the last row both sides are differences: 300 - 150 = 150 lost of 2000 - 1000 =
    // 1000. Without a packet size there is no ratio and so no alarm.
    const Case cases[] = {
        {"offsets of 100", 0, 0, 150, 120, 1000, {150, 0}, false, "20", "50"},
        {"below the offset", 0, 0, 80, 10, 1000, {80, 0}, false, "0", "0"},
        {"15 % of new packets lost", 0, 1000 * 1000, 150, 0, 1000, {0, 0}, true, "0", "50"},
        {"exactly 10 % is not above the limit", 0, 1000 * 1000, 150, 0, 1000, {50, 0}, false, "0", "50"},
        {"10.1 % is above it", 0, 1000 * 1000, 151, 0, 1000, {50, 0}, true, "0", "51"},
        {"all lost but only 90 in total", 0, 1000 * 1000, 90, 0, 1000, {0, 0}, false, "0", "0"},
        {"no packet size (USB)", 0, 1000 * 1000, 5000, 0, 0, {0, 0}, false, "0", "4900"},
        {"compared with the last round", 0, 2000 * 1000, 300, 0, 1000, {150, 1000}, true, "0", "200"},
    };
    for (const Case& c : cases) {
        WOX_MATCH_INFO_NET_DETECT stats{};
        stats.nReceiveDataSize = c.bytes;
        stats.nLostPacketCount = c.lost;
        stats.nLostFrameCount = c.lostFrames;
        ZELCaptureInfoThread::LossHistory history = c.history;
        ZELCaptureInfoThread::CCaptureInfo record = ZELCaptureInfoThread::ResetRecord();
        ZELCaptureInfoThread::ApplyNetworkStats(c.status, stats, c.packetSize, history, record);
        EXPECT_EQ(record.bLostPacketSerious, c.alarm) << c.what;
        EXPECT_EQ(record.strErrors, QString::fromLatin1(c.errors)) << c.what;
        EXPECT_EQ(record.strPacketsLost, QString::fromLatin1(c.packetsLost)) << c.what;
        // The history keeps the raw count, without the offset of 100, because the next round
        // subtracts it from another raw count.
        EXPECT_EQ(history.lastLostPackets, c.lost) << c.what;
    }
    // A failed statistics call gives "0" texts and leaves the alarm as it was.
    ZELCaptureInfoThread::CCaptureInfo record = ZELCaptureInfoThread::ResetRecord();
    // Both values differ from the reset record, so the checks can tell a field that was left alone
    // from one that was overwritten.
    record.bLostPacketSerious = true;
    record.strErrors = QStringLiteral("7");
    ZELCaptureInfoThread::LossHistory history;
    ZELCaptureInfoThread::ApplyNetworkStats(-1, WOX_MATCH_INFO_NET_DETECT{}, 1000, history, record);
    EXPECT_TRUE(record.bLostPacketSerious);
    EXPECT_EQ(record.strErrors, "0");
    EXPECT_EQ(record.strPacketsLost, "0");
}

// The acquisition rate is limited by the third argument only when the flag is set: 30.5 becomes
// 30.00 with it and stays 30.50 without it. A negative rate reads "--".
TEST(CaptureInfoTest, RateTexts)
{
    EXPECT_EQ(ZELCaptureInfoThread::AcquisitionRateText(30.5f, true, 30.0f), "30.00");
    EXPECT_EQ(ZELCaptureInfoThread::AcquisitionRateText(29.456f, true, 30.0f), "29.46");
    EXPECT_EQ(ZELCaptureInfoThread::AcquisitionRateText(30.5f, false, 0.0f), "30.50");
    EXPECT_EQ(ZELCaptureInfoThread::AcquisitionRateText(-1.0f, true, 30.0f), "--");

    struct Case {
        float render, frame;
        bool hasFrame, grabbing, enabled;
        const char* expected;
    };
    // The text is the smaller of the two rates, rounded down: min(45, 20.5) = 20.5 gives "20". Any
    // one of the three flags being false gives "0", and so does a negative display rate.
    const Case cases[] = {
        {29.7f, 60.0f, true, true, true, "29"},   // floor of the display rate
        {45.0f, 20.5f, true, true, true, "20"},   // capped by the acquisition rate
        {45.0f, 60.0f, true, false, true, "0"},   // stopped acquisition
        {45.0f, 60.0f, true, true, false, "0"},   // display switched off
        {45.0f, 60.0f, false, true, true, "0"},   // no frame yet
        {-4.0f, 60.0f, true, true, true, "0"},    // no display engine
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZELCaptureInfoThread::DisplayRateText(c.render, c.frame, c.hasFrame, c.grabbing, c.enabled),
                  QString::fromLatin1(c.expected))
            << c.render << " " << c.frame;
}

}  // namespace
