// Render cells against simulated cameras: the placeholder cell, the status refresh into the
// status bar and the "Status" table, display modes and the overview, layouts, the status item
// chooser and the title bar.
#include "JUXCustomCheckBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomStatusLabel.h"
#include "LiveViewFixture.h"
#include "QLocalCfg.h"
#include "QPrevStatusBar.h"
#include "QPrevTitleBar.h"
#include "QPreviewWidget.h"
#include "QStatusItemSelectWidget.h"
#include "QSubPrevWidget.h"

#include <QLabel>
#include <QTimer>

namespace {

using liveviewtest::LiveViewTest;
using Info = ZELCaptureInfoThread::CCaptureInfo;

constexpr int kId = 5;

// Calls the slot by name, as a signal connection would. The name and the QVariant argument type
// are checked only at run time, so after renaming the slot this still compiles but no longer
// delivers anything.
void deliver(QRenderWidget* cell, const Info& info)
{
    QMetaObject::invokeMethod(cell, "OnUpdateCaptureInfo", Q_ARG(QVariant, QVariant::fromValue(info)));
}

// Runs one tick of the status timer at once, so a test need not wait for the timer. The record
// must be delivered first, because the tick works with the last one the cell received.
void refresh(QRenderWidget* cell)
{
    QMetaObject::invokeMethod(cell, "OnTimerUpdateFrameInfo");
}

// The layout is stored before the listeners are told: the notification carries a null pointer, so
// a listener has to read the new layout from COMMONINTERFACE.
void notifyLayout(int layout)
{
    COMMONINTERFACE::setRenderLayout(layout);
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_RENDER_LAYOUT_CHANGED, nullptr);
}

// The id -1 stands for a cell without a camera. StartShow() on it still runs the capture thread,
// which delivers one reset record and ends, while the status timer and the preview stay off.
TEST_F(LiveViewTest, PlaceholderCellStartsNothingButOneDefaultRecord)
{
    QRenderWidget* cell = cellOf(-1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->objectName(), "ZELRenderWidget");
    cell->resize(640, 480);
    cell->show();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return cell->isVisible(); }));
    EXPECT_TRUE(cell->TitleBar()->isHidden());
    EXPECT_TRUE(cell->StatusBar()->isHidden());

    cell->StartShow();
    // Both conditions are needed: the thread can have finished before its record has reached the
    // cell. "--" marks the reset record, since a default-constructed one has empty texts.
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        return cell->CaptureThread()->isFinished() && cell->LastCaptureInfo().strAcquisitionRate == "--";
    }));
    EXPECT_EQ(cell->LastCaptureInfo().strErrors, "0");
    EXPECT_FALSE(cell->StatusTimer()->isActive());
    EXPECT_FALSE(cell->PreviewWidget()->IsStarted());
    EXPECT_TRUE(table.cells.isEmpty());
}

// Follows one record from delivery through the refresh into both displays. The record holds bare
// numbers, and the refresh adds units such as "fps" and "Mbps"; the temperature already carries
// its own.
TEST_F(LiveViewTest, StatusRefreshFillsStatusBarAndTable)
{
    ASSERT_NE(openCamera(kId, gige, QStringLiteral("Line 3 left")), nullptr);
    QRenderWidget* cell = cellOf(kId);
    ASSERT_NE(cell, nullptr);
    cell->resize(800, 600);
    cell->show();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return cell->isVisible(); }));

    // Starting from the reset record leaves the line rate empty, which is the case checked last in
    // the status bar.
    Info info = ZELCaptureInfoThread::ResetRecord();
    info.strImageNumber = QStringLiteral("1234");
    info.strErrors = QStringLiteral("3");
    info.strPacketsLost = QStringLiteral("17");
    info.strAcquisitionRate = QStringLiteral("29.97");
    info.strBandwidth = QStringLiteral("412.5");
    info.strDisplayRate = QStringLiteral("45");
    info.strTemperature = QStringLiteral("41.3") + QChar(0x2103);
    deliver(cell, info);
    refresh(cell);

    QPrevStatusBar* bar = cell->StatusBar();
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_IMAGE_NUMBER), "Image Number: 1234");
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_ERRORS), "Errors: 3");
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_PACKETS_LOST), "Packets Lost: 17");
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_ACQUISITION_RATE), "Acquisition Rate: 29.97fps");
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_BANDWIDTH), "BW: 412.5Mbps");
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_DISPLAY_RATE), "Display Rate: 30fps") << "capped in display mode 14";
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_TEMPERATURE), QStringLiteral("Temperature: 41.3") + QChar(0x2103));
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_LINE_RATE), "Line Rate: --Hz") << "an empty line rate is skipped";

    // The table columns have an order of their own: 0 is the camera name, 4 the resolution and 7
    // the display rate. The display rate is capped here too, from 45 to 30.
    EXPECT_EQ(table.cell(kId, 0), "Line 3 left");
    EXPECT_EQ(table.cell(kId, 1), "29.97fps");
    EXPECT_EQ(table.cell(kId, 2), "1234");
    EXPECT_EQ(table.cell(kId, 3), "412.5Mbps");
    EXPECT_EQ(table.cell(kId, 5), "3");
    EXPECT_EQ(table.cell(kId, 6), "17");
    EXPECT_EQ(table.cell(kId, 7), "30fps");

    // A hidden cell shows no display rate, in the bar and in the table.
    cell->hide();
    // No new record is delivered, so the 0 comes from the visibility at the time of the refresh,
    // not from the stored "45".
    refresh(cell);
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_DISPLAY_RATE), "Display Rate: 0fps");
    EXPECT_EQ(table.cell(kId, 7), "0fps");

    // The resolution comes from the frame size, not from the refresh.
    cell->PreviewWidget()->OnImageSizeChanged(1920, 1200);
    EXPECT_EQ(bar->ItemText(STATUS_ITEM_RESOLUTION), "1920 * 1200");
    EXPECT_EQ(table.cell(kId, 4), "1920 * 1200");

    // A variant that is no record gives the default record.
    QMetaObject::invokeMethod(cell, "OnUpdateCaptureInfo", Q_ARG(QVariant, QVariant(42)));
    // Empty texts tell a default-constructed record from the reset record, whose error count reads
    // "0".
    EXPECT_TRUE(cell->LastCaptureInfo().strErrors.isEmpty());
}

// The signal is sent on each refresh while the flag is set, not just when it changes. Two
// refreshes after one delivery therefore give two alarms, and the delivery itself gives none.
TEST_F(LiveViewTest, LossAlarmIsRaisedWhileTheRecordSaysSo)
{
    ASSERT_NE(openCamera(kId, gige), nullptr);
    QRenderWidget* cell = cellOf(kId);
    int alarms = 0;
    QObject::connect(cell, &QRenderWidget::SigLostPacketSerious, [&] { ++alarms; });
    Info info = ZELCaptureInfoThread::ResetRecord();
    refresh(cell);
    EXPECT_EQ(alarms, 0);
    info.bLostPacketSerious = true;
    deliver(cell, info);
    refresh(cell);
    refresh(cell);
    EXPECT_EQ(alarms, 2);
}

// The overview has three states that must agree: the cell's flag, the mark on the button and the
// visibility of the widget. A click changes the mark first, so a refused click has to take it
// back.
TEST_F(LiveViewTest, DisplayModeOffKeepsTheOverviewClosed)
{
    ASSERT_NE(openCamera(kId, gige), nullptr);
    QRenderWidget* cell = cellOf(kId);
    cell->resize(800, 600);
    cell->show();
    JUXCustomPushButton* button = cell->StatusBar()->SubViewButton();

    // Mode 16: the button's picture flips back and the overview stays closed.
    cell->OnDispalyModeChanged(DISPLAY_MODE_OFF);
    EXPECT_EQ(cell->GetDisplayMode(), DISPLAY_MODE_OFF);
    button->click();
    EXPECT_FALSE(cell->IsSubViewShown());
    EXPECT_FALSE(cell->StatusBar()->IsSubViewMarked());
    EXPECT_TRUE(cell->SubView()->isHidden());

    // Mode 14: it opens; switching to 16 closes it again.
    cell->OnDispalyModeChanged(DISPLAY_MODE_30);
    // One click is enough here because the refused click above left the mark cleared. With a mark
    // left set, this click would close instead of open.
    button->click();
    EXPECT_TRUE(cell->IsSubViewShown());
    EXPECT_FALSE(cell->SubView()->isHidden());
    EXPECT_TRUE(cell->StatusBar()->IsSubViewMarked());
    cell->OnDispalyModeChanged(DISPLAY_MODE_OFF);
    EXPECT_FALSE(cell->IsSubViewShown());
    EXPECT_TRUE(cell->SubView()->isHidden());
    EXPECT_FALSE(cell->StatusBar()->IsSubViewMarked());
}

// A registered camera that was never connected has no camera task. The mode change is then
// ignored, and the cell stays in its initial mode, DISPLAY_MODE_30.
TEST_F(LiveViewTest, DisplayModeNeedsACameraTask)
{
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    // The entry is added by hand because openCamera() would connect it. Being in the registry is
    // enough for the fixture's camera lookup to accept the id.
    QCameraBasicTask* entry = list->AddCamera(kId);
    ASSERT_NE(entry, nullptr);
    entry->SetDeviceInfo(kId, gige);  // in the registry, not connected
    QRenderWidget* cell = cellOf(kId);
    cell->OnDispalyModeChanged(DISPLAY_MODE_60);
    EXPECT_EQ(cell->GetDisplayMode(), DISPLAY_MODE_30);
}

TEST_F(LiveViewTest, LayoutDecidesStatusBarAndTitleStyle)
{
    ASSERT_NE(openCamera(kId, gige), nullptr);
    QRenderWidget* cell = cellOf(kId);
    cell->resize(800, 600);
    cell->show();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return cell->isVisible(); }));
    // isHidden() reports the widget's own state, whereas isVisible() would also depend on its
    // parents being shown.
    EXPECT_FALSE(cell->StatusBar()->isHidden());
    EXPECT_EQ(cell->TitleBar()->height(), 36);
    // Overview and chooser are both opened first, so that the layout change below has something to
    // close.
    cell->StatusBar()->SubViewButton()->click();
    ASSERT_TRUE(cell->IsSubViewShown());
    cell->StatusBar()->ItemSelectButton()->click();
    ASSERT_TRUE(cell->IsItemSelectorShown());

    // Four cells: no status bar, small title, overview and chooser closed.
    notifyLayout(1);
    EXPECT_TRUE(cell->StatusBar()->isHidden());
    EXPECT_FALSE(cell->IsSubViewShown());
    EXPECT_FALSE(cell->IsItemSelectorShown());
    EXPECT_TRUE(cell->ItemSelector()->isHidden());
    // The style is read from the maximum height, which is set directly; the actual height follows
    // only when the layout is worked out again.
    EXPECT_EQ(cell->TitleBar()->maximumHeight(), 30);
    EXPECT_TRUE(cell->TitleBar()->InfoLabel()->isHidden());

    // One press of the item-select button opens the chooser again.
    cell->StatusBar()->ItemSelectButton()->click();
    // A single press suffices only if closing the chooser also reset the button's own state.
    // Otherwise the first press would just switch that state off. The button can be clicked
    // although its bar is hidden.
    EXPECT_TRUE(cell->IsItemSelectorShown());

    // Full screen brings the status bar back when the cell is shown again.
    cell->hide();
    // Full screen is set while the cell is hidden, and the following show() applies it to the
    // status bar. The title bar gets its larger style from the UpdateStyle() call further down.
    cell->SetFullScreen(true);
    cell->show();
    EXPECT_FALSE(cell->StatusBar()->isHidden());
    cell->TitleBar()->UpdateStyle();
    EXPECT_EQ(cell->TitleBar()->maximumHeight(), 36);
}

// Bit 0 of the mask is the line rate. An area camera hides that box and counts it as unchecked, so
// the stored 0x1FFF is reported as 0x1FFE.
TEST_F(LiveViewTest, LineRateIsOfferedOnlyForLineScanCameras)
{
    // The mask is stored before the cells are created, so their choosers start from it.
    QLocalCfg::GetInstance()->SetStatusShowFlage(0x1FFF);
    // This must come before findModel(), because the default camera set has no line-scan model.
    useFourCameras();
    const CameraDeviceInfo lineScan = liveviewtest::findModel("DV-GL4096M");
    // Stops here when the model is not in the simulated set, rather than going on with a camera
    // description that fits no device.
    ASSERT_EQ(lineScan.nTLayerType, uint32_t(WOX_GIGE_DEVICE)) << "no simulated line-scan camera";
    const CameraDeviceInfo area = liveviewtest::findModel("DV-GM1310M");
    ASSERT_EQ(area.nTLayerType, uint32_t(WOX_GIGE_DEVICE));
    ASSERT_NE(openCamera(1, lineScan), nullptr);
    ASSERT_NE(openCamera(2, area), nullptr);

    QRenderWidget* lineCell = cellOf(1);
    QRenderWidget* areaCell = cellOf(2);
    EXPECT_FALSE(lineCell->ItemSelector()->Box(0)->isHidden());
    EXPECT_TRUE(lineCell->ItemSelector()->IsItemChecked(0));
    EXPECT_EQ(lineCell->ItemSelector()->GetStatusFlag(), 0x1FFF);

    EXPECT_TRUE(areaCell->ItemSelector()->Box(0)->isHidden());
    EXPECT_FALSE(areaCell->ItemSelector()->IsItemChecked(0)) << "whatever the stored mask says";
    EXPECT_EQ(areaCell->ItemSelector()->GetStatusFlag(), 0x1FFE);
    EXPECT_FALSE(areaCell->StatusBar()->IsLineRateAvailable());
}

// A click on a box goes three ways: into the stored mask, to the item in the status bar and out
// through SigStatusChanged. The steps build on each other, each starting from the mask the
// previous one left.
TEST_F(LiveViewTest, ChooserFollowsTheStoredMaskAndStoresClicks)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    settings->SetStatusShowFlage(159);
    ASSERT_NE(openCamera(kId, gige), nullptr);
    QRenderWidget* cell = cellOf(kId);
    QStatusItemSelectWidget* chooser = cell->ItemSelector();
    QPrevStatusBar* bar = cell->StatusBar();

    // 159: acquisition rate, image number, bandwidth, resolution, display rate and line rate,
    // whose box an area camera does not offer.
    EXPECT_TRUE(chooser->Box(STATUS_ITEM_LINE_RATE)->isHidden());
    EXPECT_FALSE(chooser->IsItemChecked(STATUS_ITEM_LINE_RATE));
    // 159 = 128 + 16 + 8 + 4 + 2 + 1, so bits 0 to 4 and 7 are set. Bits 3 and 4 are both set,
    // which hides their crossing here; the single clicks below bring it out.
    const bool expected[14] = {true, true, true, true, true, false, false, true, false, false, false, false, false, false};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(chooser->Box(i)->isChecked(), expected[i]) << "box " << i;

    // -1 is no possible mask, so a signal that never came cannot pass for a stored value.
    int lastMask = -1;
    QObject::connect(chooser, &QStatusItemSelectWidget::SigStatusChanged, [&](int mask) { lastMask = mask; });

    // Unchecking "Resolution" (box 4) clears bit 3 and hides the resolution item.
    bar->Item(STATUS_ITEM_RESOLUTION)->show();
    // The item was shown just before, so finding it hidden afterwards is the work of this click.
    chooser->Box(STATUS_ITEM_RESOLUTION)->click();
    EXPECT_EQ(settings->GetStatusShowFlage() & (1 << 3), 0);
    EXPECT_NE(settings->GetStatusShowFlage() & (1 << 4), 0) << "bandwidth stays";
    EXPECT_TRUE(bar->Item(STATUS_ITEM_RESOLUTION)->isHidden()) << "even with the status bar inactive";
    EXPECT_EQ(lastMask, settings->GetStatusShowFlage());

    // "Bandwidth" (box 3) is bit 4.
    chooser->Box(STATUS_ITEM_BANDWIDTH)->click();
    EXPECT_EQ(settings->GetStatusShowFlage() & (1 << 4), 0);

    // "All" checks the twelve visible boxes of an area camera and shows every item.
    chooser->Box(STATUS_ITEM_ALL)->click();
    EXPECT_TRUE(chooser->Box(STATUS_ITEM_ALL)->isChecked());
    // 0x1FFE is bits 1 to 12; bit 0 stays clear because the line rate box is not offered.
    EXPECT_EQ(settings->GetStatusShowFlage(), 0x1FFE);
    // The temperature was not part of 159, so its item can only have been shown by "All".
    EXPECT_FALSE(bar->Item(STATUS_ITEM_TEMPERATURE)->isHidden());
    // Unchecking one box unchecks "All"; checking it again checks "All" again.
    chooser->Box(STATUS_ITEM_ZOOM)->click();
    EXPECT_FALSE(chooser->Box(STATUS_ITEM_ALL)->isChecked());
    chooser->Box(STATUS_ITEM_ZOOM)->click();
    EXPECT_TRUE(chooser->Box(STATUS_ITEM_ALL)->isChecked());
    // Unchecking "All" hides every item.
    chooser->Box(STATUS_ITEM_ALL)->click();
    EXPECT_EQ(settings->GetStatusShowFlage(), 0);
    for (int i = 0; i < STATUS_ITEM_COUNT; ++i)
        EXPECT_TRUE(bar->Item(i)->isHidden()) << i;
}

// The first argument chooses between recording (true) and capture (false), the second starts or
// stops it. Recording runs three timers and counts time; capture shows a fixed text with a steady
// dot and needs only the buffer timer.
TEST_F(LiveViewTest, TitleBarRecordingStates)
{
    ASSERT_NE(openCamera(kId, gige), nullptr);
    QRenderWidget* cell = cellOf(kId);
    cell->resize(900, 600);
    cell->show();
    QPrevTitleBar* title = cell->TitleBar();
    const QString zeroLine = QStringLiteral("Recorded frames 0, Buffer usage 0%, Dropped frames 0");

    cell->SetRecordingState(true, true);
    EXPECT_TRUE(title->ElapsedTimer()->isActive());
    EXPECT_TRUE(title->BlinkTimer()->isActive());
    EXPECT_TRUE(title->BufferTimer()->isActive());
    EXPECT_EQ(title->ElapsedLabel()->text(), "00:00:00");
    EXPECT_FALSE(title->DotLabel()->isHidden());
    EXPECT_EQ(title->InfoLabel()->text(), zeroLine);
    // Each direct call stands for one second of the elapsed timer, so the test does not have to
    // wait for real time.
    title->OnTimerOut();
    title->OnTimerOut();
    EXPECT_EQ(title->ElapsedLabel()->text(), "00:00:02");
    title->OnImgTimerOut();
    // Blinking removes the picture and leaves the label shown, so a hidden label always means that
    // nothing is running.
    EXPECT_TRUE(title->DotLabel()->pixmap(Qt::ReturnByValue).isNull()) << "the dot blinks";
    title->OnBufInfoTimerOut();
    EXPECT_EQ(title->InfoLabel()->text(), zeroLine) << "a camera that saves nothing";

    cell->SetRecordingState(true, false);
    EXPECT_FALSE(title->ElapsedTimer()->isActive());
    EXPECT_FALSE(title->BlinkTimer()->isActive());
    EXPECT_FALSE(title->BufferTimer()->isActive());
    EXPECT_TRUE(title->DotLabel()->isHidden());
    EXPECT_TRUE(title->InfoLabel()->text().isEmpty());

    // The elapsed time restarts from 0 after a stop.
    cell->SetRecordingState(true, true);
    title->OnTimerOut();
    // One tick after the restart reads 00:00:01; without the reset the count would go on from 2 to
    // 00:00:03.
    EXPECT_EQ(title->ElapsedLabel()->text(), "00:00:01");
    cell->SetRecordingState(true, false);

    cell->SetRecordingState(false, true);
    EXPECT_EQ(title->ElapsedLabel()->text(), "Capturing...");
    EXPECT_FALSE(title->BlinkTimer()->isActive()) << "a steady dot";
    EXPECT_TRUE(title->BufferTimer()->isActive());
    EXPECT_FALSE(title->DotLabel()->isHidden());
    cell->SetRecordingState(false, false);
    EXPECT_FALSE(title->BufferTimer()->isActive());
    EXPECT_TRUE(title->ElapsedLabel()->isHidden());

    // In a four-cell layout the buffer line stays hidden and is not updated.
    notifyLayout(1);
    cell->SetRecordingState(false, true);
    // The marker text shows whether the slot writes at all: a skipped update leaves "old" in
    // place.
    title->InfoLabel()->setText(QStringLiteral("old"));
    title->OnBufInfoTimerOut();
    EXPECT_EQ(title->InfoLabel()->text(), "old");
    EXPECT_TRUE(title->InfoLabel()->isHidden());
}

// The info line and the name share the title bar, so a running recording shortens the name.
// Stopping empties the line, and the name must then be fitted again to the regained room.
TEST_F(LiveViewTest, TheWholeNameComesBackWhenARecordingOrCaptureEnds)
{
    const QString name = QStringLiteral("DORV DV-GC2010C (SIMGC2010C001)");
    ASSERT_NE(openCamera(kId, gige, name), nullptr);
    QRenderWidget* cell = cellOf(kId);
    cell->show();
    cell->ResetForCamera();
    QPrevTitleBar* title = cell->TitleBar();
    title->SetTitle(name);
    // Room for the name alone, not for the name beside the recording's line.
    const int width = title->NameLabel()->fontMetrics().horizontalAdvance(name) + 126 + 40;
    cell->resize(width, 400);
    // Waits for the final width and the whole name, so that a shortened name later on can only
    // come from the info line.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return title->width() == width && title->NameLabel()->text() == name; }));

    struct Case {
        bool recording;
        const char* what;
    };
    // The capture round starts from the name restored by the recording round, so the order matters
    // only in that the first one must have ended properly.
    for (const Case& c : {Case{true, "recording"}, Case{false, "capture"}}) {
        cell->SetRecordingState(c.recording, true);
        // This has to be an ASSERT: if the name was never shortened, finding it whole afterwards
        // would prove nothing.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return title->NameLabel()->text() != name; }))
            << c.what << ": the line beside the name takes its room";
        title->OnBufInfoTimerOut();
        cell->SetRecordingState(c.recording, false);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return title->NameLabel()->text() == name; }))
            << c.what << " ended, the name still reads " << title->NameLabel()->text().toStdString();
    }
}

TEST_F(LiveViewTest, LongCameraNamesAreElided)
{
    const QString name = QStringLiteral("A very long camera name that does not fit into a small cell at all, not even close");
    ASSERT_NE(openCamera(kId, gige, name), nullptr);
    QRenderWidget* cell = cellOf(kId);
    cell->resize(300, 300);
    cell->show();
    cell->ResetForCamera();
    // The name is fitted to the current width, so the title is set only once the bar has its 300
    // pixels.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return cell->TitleBar()->width() == 300; }));
    cell->TitleBar()->SetTitle(name);
    const QString shown = cell->TitleBar()->NameLabel()->text();
    // U+2026 is the single ellipsis character that Qt puts in place of the removed text, not three
    // dots.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The name may take up to 300 - 126 = 174 pixels; the + 1 makes exactly 174 acceptable.
    EXPECT_LT(cell->TitleBar()->NameLabel()->fontMetrics().horizontalAdvance(shown), 300 - 126 + 1);
    // Only the label is shortened. The title bar keeps the whole name, which it needs to fit it
    // again when the width changes.
    EXPECT_EQ(cell->TitleBar()->GetTitle(), name);
}

}  // namespace
