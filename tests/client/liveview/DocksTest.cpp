// The live view's docks and monitors: the "Status" table and the per-camera event monitor,
// with events fired by the simulated cameras.
#include "JUXCustomBrowserBtn.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"
#include "JUXCustomTestResponder.h"
#include "LiveViewFixture.h"
#include "ZELCollectionWidget.h"
#include "ZELEventLogTextEdit.h"
#include "ZELEventLogWidget.h"
#include "ZELInterface.h"

#include <QFile>
#include <QHeaderView>
#include <QTextBlock>
#include <QTextDocument>

namespace {

using liveviewtest::LiveViewTest;

// ---- Status table -------------------------------------------------------------------------

TEST_F(LiveViewTest, StatusTableRowsFollowTheCameras)
{
    ZELCollectionWidget collection;
    // The COMMONINTERFACE calls below go to the registered widget, so this local one takes the
    // place of the fixture's table until the end of the test.
    COMMONINTERFACE::setCollectionWidget(&collection);
    JUXCustomTableWidget* t = collection.Table();
    EXPECT_EQ(t->columnCount(), 8);
    EXPECT_EQ(t->horizontalHeaderItem(6)->text(), "Packets Lost");
    EXPECT_GE(t->columnWidth(4), 90);  // wider where its caption needs it

    // A value for a camera without a row is lost; an unknown camera gets no row.
    COMMONINTERFACE::setCollectionCell(1, 1, QStringLiteral("30fps"));
    // Camera 1 is not open yet, so this call must not make a row.
    COMMONINTERFACE::addCollectionCamera(1);
    EXPECT_EQ(t->rowCount(), 0);

    ASSERT_NE(openCamera(1, gige, QStringLiteral("Left")), nullptr);
    ASSERT_NE(openCamera(2, usb, QStringLiteral("Right")), nullptr);
    COMMONINTERFACE::addCollectionCamera(1);
    COMMONINTERFACE::addCollectionCamera(2);
    COMMONINTERFACE::addCollectionCamera(1);  // twice: one row
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(0, 0)->text(), "Left");
    // The first column's item carries the camera id under Qt::UserRole + 1 beside the visible
    // name, so a row can be matched to its camera even after rows have moved.
    EXPECT_EQ(t->item(1, 0)->data(Qt::UserRole + 1).toInt(), 2);
    EXPECT_EQ(t->item(1, 3)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(t->item(0, 1)->text(), "") << "the early value was lost";

    // Column 7 is the last of the eight; 8 and -1 lie just outside on either side and must be
    // ignored.
    COMMONINTERFACE::setCollectionCell(2, 7, QStringLiteral("25fps"));
    COMMONINTERFACE::setCollectionCell(2, 8, QStringLiteral("nowhere"));
    COMMONINTERFACE::setCollectionCell(2, -1, QStringLiteral("nowhere"));
    EXPECT_EQ(t->item(1, 7)->text(), "25fps");

    // Removing a camera without a row changes nothing; removing the render cell drops the row.
    COMMONINTERFACE::removeCollectionCamera(9);
    EXPECT_EQ(t->rowCount(), 2);
    COMMONINTERFACE::getRenderWidget(1);
    COMMONINTERFACE::removeRenderWidget(1);
    // Camera 2 moves up from row 1 to row 0, so a row number is not a lasting key for a camera.
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, 0)->text(), "Right");
    COMMONINTERFACE::removeCollectionCamera(2);
    EXPECT_EQ(t->rowCount(), 0);
    // Hands the registration back before collection goes out of scope; otherwise later calls would
    // reach a destroyed widget.
    COMMONINTERFACE::setCollectionWidget(&table);
}

// ---- Event monitor ------------------------------------------------------------------------

TEST(EventLogTest, TimePrefix)
{
    struct Case {
        qint64 ms;
        const char* prefix;
    };
    // The prefix is seconds within the hour in four digits, milliseconds in three, then four
    // spaces. 3599999 ms is still 3599.999, while 3600001 ms is one hour and 1 ms and starts again
    // at 0000.001.
    const Case cases[] = {
        {5123, "0005.123    "}, {45, "0000.045    "}, {0, "0000.000    "},
        {3600001, "0000.001    "}, {3599999, "3599.999    "}, {123456, "0123.456    "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZELEventLogTextEdit::TimePrefix(c.ms), QString::fromLatin1(c.prefix)) << c.ms;
}

TEST(EventLogTest, EventLine)
{
    WOX_EVENT_OUT_INFO record{};
    qstrncpy(record.EventName, "ExposureEnd", sizeof record.EventName);
    record.nEventID = 0x10;
    record.nStreamChannel = 3;
    // The two halves form one hexadecimal number, the low one padded to eight digits: 1 and 0x2A
    // give 1 followed by 0000002A.
    record.nTimestampHigh = 1;
    record.nTimestampLow = 0x2A;
    EXPECT_EQ(ZELEventLogWidget::EventLine(record), "ExposureEnd[ID:0x0010] ChannelID:3 Timestamp:0x10000002A");
    // A time stamp of zero leaves no digits at all after the 0x.
    record.nTimestampHigh = 0;
    record.nTimestampLow = 0;
    EXPECT_EQ(ZELEventLogWidget::EventLine(record), "ExposureEnd[ID:0x0010] ChannelID:3 Timestamp:0x");
    // A name with place markers of its own stays as the camera sent it.
    qstrncpy(record.EventName, "Odd%3%4", sizeof record.EventName);
    // Filling in the values one after another would let a later one replace the %3 or %4 inside
    // the name.
    EXPECT_EQ(ZELEventLogWidget::EventLine(record), "Odd%3%4[ID:0x0010] ChannelID:3 Timestamp:0x");
}

TEST(EventLogTest, ViewTrimsToItsNewestLines)
{
    ZELEventLogTextEdit view;
    for (int i = 1; i <= 9999; ++i)
        view.AddLog(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(view.LineCount(), 9999);
    view.AddLog(QStringLiteral("line 10000"));
    EXPECT_EQ(view.LineCount(), 8000);
    // LineCount is compared with the document's own block count, so the counter cannot drift from
    // the text unnoticed.
    EXPECT_EQ(view.document()->blockCount(), 8000);
    EXPECT_TRUE(view.document()->lastBlock().text().endsWith("line 10000"));
    EXPECT_TRUE(view.document()->firstBlock().text().endsWith("line 2001"));
    // 8000 + 1999 = 9999, one line short of the next trim.
    for (int i = 0; i < 1999; ++i)
        view.AddLog(QStringLiteral("more"));
    EXPECT_EQ(view.LineCount(), 9999) << "the next trim comes 2000 lines later";
    view.ClearLog();
    EXPECT_EQ(view.LineCount(), 0);
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

// Monitors are kept per camera id outside the fixture and would outlive a test. TearDown destroys
// them and clears the lookup before the base class cleans up.
class EventMonitorTest : public LiveViewTest
{
protected:
    void TearDown() override
    {
        ZELEventLogWidget::DestroyInstance(kId);
        ZELEventLogWidget::DestroyInstance(kId + 1);
        ZELEventLogWidget::DestroyInstance(kId + 2);
        ZELEventMonitors::SetLookup(nullptr);
        LiveViewTest::TearDown();
    }
    // The tests open cameras 4 and 5. TearDown covers ids up to kId + 2, so a test using a higher
    // one must extend it.
    static constexpr int kId = 4;
};

TEST_F(EventMonitorTest, CameraEventsAreLoggedOnlyWhileTicked)
{
    EXPECT_EQ(ZELEventLogWidget::GetInstance(kId, nullptr), nullptr) << "no camera, no monitor";
    ASSERT_NE(openCamera(kId, gige, QStringLiteral("Gate")), nullptr);
    ZELEventLogWidget* monitor = ZELEventLogWidget::GetInstance(kId, nullptr);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(ZELEventLogWidget::GetInstance(kId, nullptr), monitor);
    EXPECT_EQ(monitor->windowTitle(), "Event Monitor--Gate");
    EXPECT_EQ(monitor->TitleText(), "Event Monitor--Gate") << "the title bar the user sees";
    const QByteArray serial = enginetest::serialOf(gige);

    // Unticked: neither shown nor written.
    ASSERT_EQ(WOXSIM_FireEvent(serial.constData(), "ExposureEnd", 0x10), WOX_OK);
    // Gives an event that is still queued the chance to arrive; without this the empty view would
    // prove nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(monitor->TextView()->toPlainText().isEmpty());

    monitor->LogCheckBox()->click();
    ASSERT_TRUE(monitor->IsLogging());
    ASSERT_EQ(WOXSIM_FireEvent(serial.constData(), "ExposureEnd", 0x10), WOX_OK);
    // The event does not reach the view within the fire call, so the test waits for the text.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !monitor->TextView()->toPlainText().isEmpty(); }));
    EXPECT_TRUE(monitor->TextView()->toPlainText().contains("ExposureEnd[ID:0x0010] ChannelID:"));

    // Closing the camera's monitor: later events find none.
    ZELEventLogWidget::DestroyInstance(kId);
    EXPECT_EQ(ZELEventLogWidget::FindInstance(kId), nullptr);
    ASSERT_EQ(WOXSIM_FireEvent(serial.constData(), "ExposureEnd", 0x10), WOX_OK);
    QCoreApplication::processEvents();
    EXPECT_EQ(ZELEventLogWidget::FindInstance(kId), nullptr) << "an event never creates a monitor";
}

TEST_F(EventMonitorTest, AutoSaveAppendsToTheLogFile)
{
    ASSERT_NE(openCamera(kId, gige), nullptr);
    ZELEventLogWidget* monitor = ZELEventLogWidget::GetInstance(kId, nullptr);
    ASSERT_NE(monitor, nullptr);
    // The default file name carries the camera id, here EventLog_4.txt, which keeps the logs of
    // two cameras apart.
    const QString path = ZELInterface::userDataPath() + QStringLiteral("/EventLog_%1.txt").arg(kId);
    EXPECT_EQ(monitor->TextView()->LogFile(), path);
    {
        // Older content shows whether saving appends or overwrites. The inner scope closes the
        // file before the monitor writes to it.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("earlier\r\n");
    }
    // Logging has to be ticked as well as saving, since an unticked monitor drops the events.
    monitor->LogCheckBox()->click();
    monitor->SaveCheckBox()->click();
    // The target file cannot be changed while saving is on; unticking it below frees the button
    // again.
    EXPECT_FALSE(monitor->FileButton()->isEnabled());
    WOX_EVENT_OUT_INFO record{};
    qstrncpy(record.EventName, "FrameStart", sizeof record.EventName);
    record.nEventID = 7;
    monitor->AddEventLog(&record);
    monitor->SaveCheckBox()->click();
    EXPECT_TRUE(monitor->FileButton()->isEnabled());
    monitor->AddEventLog(&record);  // shown, not written

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    EXPECT_TRUE(content.startsWith("earlier\r\n"));
    // Two records were added but only the first while saving was ticked: one match in the file,
    // two blocks in the view. Event id 7 is padded to 0x0007.
    EXPECT_EQ(content.count("FrameStart[ID:0x0007] ChannelID:0 Timestamp:0x"), 1);
    EXPECT_EQ(monitor->TextView()->document()->blockCount(), 2);

    // Choosing another file; cancelling the dialog changes nothing.
    ZELInterface::setFileDialogHook([](const ZELInterface::FileDialogRequest&, QString*) { return QString(); });
    monitor->on_changeFile();
    EXPECT_EQ(monitor->TextView()->LogFile(), path);
    const QString other = tempPath(QStringLiteral("events.txt"));
    ZELInterface::setFileDialogHook([other](const ZELInterface::FileDialogRequest&, QString*) { return other; });
    monitor->on_changeFile();
    EXPECT_EQ(monitor->TextView()->LogFile(), other);
    EXPECT_EQ(monitor->FileButton()->text(), other);
    // The hook is static, so it is removed before another test opens a file dialog.
    ZELInterface::setFileDialogHook(nullptr);
}

TEST_F(EventMonitorTest, ClearAsksFirstAndMonitorsDoNotStack)
{
    ASSERT_NE(openCamera(kId, gige), nullptr);
    ASSERT_NE(openCamera(kId + 1, usb), nullptr);
    ZELEventLogWidget* monitor = ZELEventLogWidget::GetInstance(kId, nullptr);
    monitor->LogCheckBox()->click();
    WOX_EVENT_OUT_INFO record{};
    monitor->AddEventLog(&record);
    // Answers the message box in the user's place, so it must exist before the first click. Reply
    // 0 declines and keeps the log, reply 1 confirms.
    JUXCustomTestResponder responder;
    responder.setReply(0);
    monitor->ClearButton()->click();
    EXPECT_EQ(responder.last().text, "Clear the log?");
    EXPECT_FALSE(monitor->TextView()->toPlainText().isEmpty());
    responder.setReply(1);
    monitor->ClearButton()->click();
    EXPECT_TRUE(monitor->TextView()->toPlainText().isEmpty());

    ZELEventLogWidget::ShowMonitor(kId);
    ZELEventLogWidget::ShowMonitor(kId + 1);
    ZELEventLogWidget* second = ZELEventLogWidget::FindInstance(kId + 1);
    ASSERT_NE(second, nullptr);
    // The second monitor must open at another position, or it would cover the first.
    EXPECT_NE(second->pos(), monitor->pos());
    ZELEventLogWidget::ShowMonitor(99);  // unknown camera: nothing
    EXPECT_EQ(ZELEventLogWidget::FindInstance(99), nullptr);
}

}  // namespace
