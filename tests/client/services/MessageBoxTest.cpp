/*
 * Checks that message boxes are shown on the GUI thread, whichever thread asks for them, and with
 * the right texts. A request from a worker, made through the service's signal or through
 * ShowMessageBox, stays pending until the GUI thread handles its events. The tests therefore wait
 * for the responder to record a box before they look at its content.
 */
#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomTestResponder.h"
#include "QFunction.h"
#include "TestEnvironment.h"

#include <QThread>
#include <QWidget>

namespace {

// Boxes go to the kit's responder, which also notes the thread each one was shown on.
class MessageBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        responder.setHandler([this](const JUXCustomBoxRecord& record, QDialog*) {
            shownOnGuiThread.append(QThread::currentThread() == qApp->thread());
            return record.defaultAnswer;
        });
    }
    void TearDown() override { QFunction::ReleaseInstance(); }

    // Blocks the calling GUI thread until the work is done without running its event loop, so
    // nothing queued to it is delivered meanwhile; the count of 0 expected afterwards relies on
    // this. After a timeout the ASSERT returns ahead of the delete, because destroying a QThread
    // that still runs aborts the program.
    static void onWorker(const std::function<void()>& work)
    {
        QThread* worker = QThread::create(work);
        worker->start();
        ASSERT_TRUE(worker->wait(5000 * dorvtest::waitScale()));
        delete worker;
    }

    JUXCustomTestResponder responder;
    QList<bool> shownOnGuiThread;
};

}  // namespace

// With a detail given, the two texts change places: the detail becomes the main text and the
// message becomes the detail. Without one the message stays the main text. An empty title becomes
// DORV.
TEST_F(MessageBoxes, showMessageBoxPutsTheDetailFirstAndNamesTheProduct)
{
    struct Case {
        const char* text;
        const char* detail;
        const char* title;
        int iconStyle;
        const char* shownText;
        const char* shownDetail;
        const char* shownTitle;
    } cases[] = {
        {"Failed to connect camera.", "Operation failed.(Error Code : 0x800000ff)", "", 3,
         "Operation failed.(Error Code : 0x800000ff)", "Failed to connect camera.", "DORV"},
        {"Saved.", "", "Save", 5, "Saved.", "", "Save"},
        {"Check the firewall.", "", "", 1, "Check the firewall.", "", "DORV"},
    };
    QWidget owner;
    for (const Case& c : cases) {
        responder.clear();
        QFunction::ShowMessageBox(&owner, c.text, c.detail, c.title, c.iconStyle);
        ASSERT_EQ(responder.count(), 1) << c.text;
        const JUXCustomBoxRecord shown = responder.last();
        EXPECT_EQ(shown.kind, JUXCustomBoxRecord::Simple);
        EXPECT_EQ(shown.parent, &owner);
        EXPECT_EQ(shown.text, c.shownText);
        EXPECT_EQ(shown.detail, c.shownDetail);
        EXPECT_EQ(shown.title, c.shownTitle);
        EXPECT_EQ(shown.iconStyle, c.iconStyle);
    }
}

TEST_F(MessageBoxes, promptFromAWorkerAppearsOnceOnTheGuiThread)
{
    QFunction* service = QFunction::GetInstance();
    ASSERT_NE(service, nullptr);
    QFunction::GetInstance();  // asking again adds no second connection

    onWorker([service] {
        emit service->SigShowPromptByThread(JUXCustomAdaptiveStringWidget::HintFailure,
                                            "Failed to start the Direct3D engine.", "Switched to GDI.");
    });
    EXPECT_EQ(responder.count(), 0);  // not shown on the worker
    ASSERT_TRUE(dorvtest::waitUntil([&] { return responder.count() >= 1; }));
    // A further pass over the queue gives a duplicate prompt the chance to show, so that the count
    // of exactly 1 means something.
    QCoreApplication::processEvents();
    ASSERT_EQ(responder.count(), 1);
    const JUXCustomBoxRecord shown = responder.last();
    EXPECT_EQ(shown.text, "Failed to start the Direct3D engine.");
    EXPECT_EQ(shown.detail, "Switched to GDI.");
    EXPECT_EQ(shown.title, "DORV");
    EXPECT_EQ(shown.iconStyle, JUXCustomAdaptiveStringWidget::HintFailure);
    EXPECT_EQ(shownOnGuiThread, QList<bool>{true});
}

// This test makes no instance on the GUI thread beforehand, and the worker has already ended by
// the time the prompt is delivered, so delivery cannot depend on that thread's event loop.
TEST_F(MessageBoxes, serviceFirstCreatedOnAWorkerStillPromptsOnTheGuiThread)
{
    onWorker([] {
        QFunction* service = QFunction::GetInstance();
        emit service->SigShowPromptByThread(1, "From a worker", "");
    });
    ASSERT_TRUE(dorvtest::waitUntil([&] { return responder.count() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(responder.count(), 1);
    EXPECT_EQ(shownOnGuiThread, QList<bool>{true});
}

TEST_F(MessageBoxes, boxAskedForOnAWorkerIsHandedToTheGuiThread)
{
    auto* owner = new QWidget;
    onWorker([owner] { QFunction::ShowMessageBox(owner, "Disk full.", "", "", 3); });
    EXPECT_EQ(responder.count(), 0);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return responder.count() >= 1; }));
    EXPECT_EQ(responder.last().text, "Disk full.");
    EXPECT_EQ(responder.last().parent, owner);
    EXPECT_EQ(shownOnGuiThread, QList<bool>{true});

    // A parent that is gone by the time the box is shown leaves the box without parent.
    responder.clear();
    onWorker([owner] { QFunction::ShowMessageBox(owner, "Later.", "", "", 1); });
    // The box is still queued here, since the event loop has not run since the worker asked for
    // it. The request must notice the deletion rather than hold a bare pointer.
    delete owner;
    ASSERT_TRUE(dorvtest::waitUntil([&] { return responder.count() >= 1; }));
    EXPECT_EQ(responder.last().parent, nullptr);
}
