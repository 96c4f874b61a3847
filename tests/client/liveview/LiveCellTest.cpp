// A render cell showing a streaming simulated camera: the frame size reaches the view from
// the grab thread, the statistics thread polls the camera and the status refresh writes the
// live values; stopping ends the thread and resets the texts. The overview takes the shape of
// the frame as the display turns it.
#include "JUXCustomPushButton.h"
#include "JUXCustomStatusLabel.h"
#include "LiveViewFixture.h"
#include "QPrevStatusBar.h"
#include "QPrevTitleBar.h"
#include "QPreviewWidget.h"
#include "QStatusItemSelectWidget.h"
#include "QSubPrevWidget.h"

#include <QTimer>

namespace {

using liveviewtest::LiveViewTest;

constexpr int kId = 7;
constexpr uint32_t kMono8 = 0x01080001;

class LiveCellTest : public LiveViewTest
{
protected:
    void SetUp() override
    {
        LiveViewTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every status value polled.
        QLocalCfg::GetInstance()->SetStatusShowFlage(0x1FFF);
        QCameraBasicTask* entry = openCamera(kId, gige, QStringLiteral("Gate camera"));
        ASSERT_NE(entry, nullptr);
        task = entry->GetCameraTask();
        EXPECT_TRUE(task->SetIntegerNodeValue("OffsetX", 0));
        EXPECT_TRUE(task->SetIntegerNodeValue("OffsetY", 0));
        EXPECT_TRUE(task->SetIntegerNodeValue("Width", 640));
        EXPECT_TRUE(task->SetIntegerNodeValue("Height", 480));
        EXPECT_TRUE(task->SetEnumNodeValue("PixelFormat", kMono8));
        EXPECT_TRUE(task->SetBoolNodeValue("AcquisitionFrameRateEnable", true));
        EXPECT_TRUE(task->SetFloatNodeValue("AcquisitionFrameRate", 50.0f));
    }
    void TearDown() override
    {
        if (task && task->IsGrabbing())
            task->StopGrabbing();
        LiveViewTest::TearDown();
    }

    // The cell on screen and bound to the camera, then the camera acquiring: the start's status.
    int ShowAndStart(QRenderWidget* cell)
    {
        cell->resize(900, 700);
        cell->show();
        EXPECT_TRUE(dorvtest::waitUntil([&] { return cell->isVisible(); }));
        cell->ResetForCamera();
        cell->BindDisplayWindow();
        return task->StartGrabbing();
    }

    QCameraTask* task = nullptr;
};

TEST_F(LiveCellTest, StreamingCameraFillsTheCellAndStopResetsIt)
{
    QRenderWidget* cell = cellOf(kId);
    ASSERT_NE(cell, nullptr);
    const int started = ShowAndStart(cell);
    EXPECT_TRUE(task->HasDisplayWindow());
    if (started == int(WOX_E_SUPPORT))
        GTEST_SKIP() << "the simulated cameras do not stream in this build";
    ASSERT_EQ(started, 0);
    cell->OnDispalyModeChanged(DISPLAY_MODE_30);
    cell->StartShow();

    EXPECT_EQ(cell->TitleBar()->GetTitle(), "Gate camera");
    EXPECT_TRUE(cell->StatusTimer()->isActive());
    EXPECT_TRUE(cell->CaptureThread()->isRunning());
    EXPECT_EQ(cell->CaptureThread()->GetFlags(), cell->ItemSelector()->GetStatusFlag());

    QPrevStatusBar* bar = cell->StatusBar();
    // The frame size comes from the grab thread and fits the frame into the view.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return bar->ItemText(STATUS_ITEM_RESOLUTION) == "640 * 480"; }));
    EXPECT_EQ(table.cell(kId, 4), "640 * 480");
    EXPECT_TRUE(cell->PreviewWidget()->IsFitMode());
    EXPECT_EQ(cell->PreviewWidget()->GetFrameSize(), QSize(640, 480));

    // The statistics thread reads the camera; the status refresh shows what it read.
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        const QString rate = table.cell(kId, 1);
        return !rate.isEmpty() && !rate.startsWith("--") && table.cell(kId, 2).toLongLong() > 0;
    }));
    EXPECT_EQ(table.cell(kId, 0), "Gate camera");
    EXPECT_TRUE(bar->ItemText(STATUS_ITEM_ACQUISITION_RATE).startsWith("Acquisition Rate: "));
    EXPECT_TRUE(bar->ItemText(STATUS_ITEM_TEMPERATURE).endsWith(QChar(0x2103)));
    EXPECT_FALSE(bar->Item(STATUS_ITEM_ACQUISITION_RATE)->isHidden());
    EXPECT_FALSE(bar->ItemSelectButton()->isHidden());

    // Mode 16 switches the display off: the polled display rate drops to 0.
    task->SetDisplayMode(DISPLAY_MODE_OFF);
    cell->OnDispalyModeChanged(DISPLAY_MODE_OFF);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return table.cell(kId, 7) == "0fps"; }));

    // Stopping: the thread ends, the texts go back to their defaults, the title is cleared.
    cell->EnableCaptureInfo(false);
    EXPECT_FALSE(cell->CaptureThread()->isRunning());
    ASSERT_EQ(task->StopGrabbing(), 0);
    cell->StopShow();
    EXPECT_FALSE(cell->StatusTimer()->isActive());
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_ACQUISITION_RATE), "Acquisition Rate: --fps");
    EXPECT_TRUE(bar->Item(STATUS_ITEM_ACQUISITION_RATE)->isHidden());
    EXPECT_TRUE(cell->TitleBar()->GetTitle().isEmpty());
    EXPECT_EQ(cell->PreviewWidget()->GetFrameSize(), QSize(0, 0));
}

TEST_F(LiveCellTest, ClosingTheCameraWhileTheThreadPollsIsSafe)
{
    QRenderWidget* cell = cellOf(kId);
    cell->resize(640, 480);
    cell->show();
    cell->ResetForCamera();
    cell->BindDisplayWindow();
    const int started = task->StartGrabbing();
    if (started == int(WOX_E_SUPPORT))
        GTEST_SKIP() << "the simulated cameras do not stream in this build";
    ASSERT_EQ(started, 0);
    cell->StartShow();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !table.cell(kId, 2).isEmpty(); }));
    // The camera goes away under the running thread: it ends by itself.
    QCameraTaskList::GetInstance()->RemoveCamera(kId);
    task = nullptr;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return cell->CaptureThread()->isFinished(); }));
    cell->StopShow();
}

TEST_F(LiveCellTest, OverviewOfATurnedFrameIsTurnedToo)
{
    // Only the Direct3D engine turns the picture.
    QLocalCfg::GetInstance()->SetRenderEngine(0);
    QRenderWidget* cell = cellOf(kId);
    ASSERT_NE(cell, nullptr);
    const int started = ShowAndStart(cell);
    if (started == int(WOX_E_SUPPORT))
        GTEST_SKIP() << "the simulated cameras do not stream in this build";
    ASSERT_EQ(started, 0);
    cell->OnDispalyModeChanged(DISPLAY_MODE_30);
    cell->StartShow();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->HasFrame() && task->IsRenderStarted(); }));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return cell->PreviewWidget()->GetFrameSize() == QSize(640, 480); }));

    JUXCustomPushButton* overviewButton = cell->StatusBar()->SubViewButton();
    QSubPrevWidget* overview = cell->SubView();
    // Each quarter turn closes the overview; opened again it has the shape of what the view shows:
    // the 640 x 480 frame, then the same frame standing up, then lying again.
    const struct {
        bool right;
        bool turned;
        QSize overview;
    } turns[] = {{true, true, QSize(150, 200)}, {true, false, QSize(200, 150)}, {false, true, QSize(150, 200)}};
    for (const auto& turn : turns) {
        if (turn.right)
            cell->RotateRight();
        else
            cell->RotateLeft();
        ASSERT_EQ(task->IsRotate90(), turn.turned);
        ASSERT_FALSE(cell->IsSubViewShown());
        overviewButton->click();
        ASSERT_TRUE(cell->IsSubViewShown());
        EXPECT_EQ(overview->size(), turn.overview) << "turned " << turn.turned;
        overviewButton->click();
    }
    ASSERT_EQ(task->StopGrabbing(), 0);
    cell->StopShow();
}

}  // namespace
