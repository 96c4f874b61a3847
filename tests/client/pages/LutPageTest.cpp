// The Lookup Table page: the column and write-list arithmetic, curve files, and the page
// against a simulated camera's 1024-entry table (read, apply, load, import, export).
#include "LutCurveFile.h"
#include "QLUTDrawWidget.h"
#include "QLUTThread.h"
#include "QLUTWidget.h"

#include "JUXCustomComboBox.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomPropertyComboBox.h"
#include "JUXCustomPushButton.h"
#include "PagesFixture.h"
#include "ZELInterface.h"

#include <QFile>
#include <QSignalSpy>

using namespace pagestest;

namespace {

// One point for each of the 320 plot columns, with a height equal to the column number. The Clear
// button leaves this same curve in the editor, so the expected values after Clear can be worked
// out from it.
QVector<QPoint> diagonal()
{
    QVector<QPoint> points;
    for (int k = 0; k < 320; ++k)
        points.append(QPoint(k, k));
    return points;
}

// Gives each test its own page. SetUp makes no camera current, so a test that needs a table calls
// open() and then refresh(), while tests of the editor and the curve files work without either.
class LutPageTest : public PageCameraTest
{
protected:
    void SetUp() override
    {
        PageCameraTest::SetUp();
        page = std::make_unique<QLUTWidget>();
    }
    void TearDown() override
    {
        // The hook is static and outlives the page, so it is removed here to keep one test's path
        // from answering the dialogs of the next.
        ZELInterface::setFileDialogHook(nullptr);
        // The page goes before the base TearDown, which destroys the accessor, the task list and
        // the other singletons the page works with.
        page.reset();
        PageCameraTest::TearDown();
    }
    JUXCustomPushButton* button(const char* name) { return page->findChild<JUXCustomPushButton*>(name); }
    void waitIdle()
    {
        // A fatal assertion in a helper returns from the helper only. After a timeout the calling
        // test still runs on, with the failure recorded.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !page->lutThread()->isRunning(); }, 20000));
        // Signals sent from the worker thread to objects of this thread wait in the event queue.
        // One more round after the thread has stopped delivers them before the test looks at the
        // page.
        QCoreApplication::processEvents();
    }
    void refresh()
    {
        page->Refresh();
        waitIdle();
    }
    int64_t tableValue(int index)
    {
        // Reading an entry takes two steps, because LUTValue gives the value of whichever entry
        // LUTIndex selects. This moves the camera's index, so call it only when the page's thread
        // is idle.
        EXPECT_TRUE(accessor()->SetIntValue("LUTIndex", uint32_t(index), false));
        return intValue("LUTValue");
    }
    // The dialogs answer with `path`.
    void answerDialogs(const QString& path)
    {
        // The path is captured by value because the hook is called after this function has
        // returned.
        ZELInterface::setFileDialogHook([path](const ZELInterface::FileDialogRequest&, QString*) { return path; });
    }
    QVector<QPoint> editorCurve()
    {
        QVector<QPoint> points;
        page->editor()->GetCurvePoints(points);
        return points;
    }

    std::unique_ptr<QLUTWidget> page;
};

}  // namespace

TEST(LutArithmetic, ColumnsTakeTheFirstIndexThatFallsOnThem)
{
    const QVector<int> large = QLUTThread::ColumnIndices(1023);
    ASSERT_EQ(large.size(), 320);
    // An index i falls on column i * 320 / 1023, rounded down. Index 3 gives 0.94 and stays on
    // column 0, index 4 gives 1.25 and is the first on column 1, and index 7 gives 2.19 and is the
    // first on column 2.
    EXPECT_EQ(large.mid(0, 6), (QVector<int>{0, 4, 7, 10, 13, 16}));
    EXPECT_EQ(large.last(), 1020);
    // A table smaller than the plot still gives a point for every column.
    const QVector<int> small = QLUTThread::ColumnIndices(255);
    ASSERT_EQ(small.size(), 320);
    EXPECT_EQ(small.first(), 0);
    // Index 254 falls at 254 * 320 / 255 = 318.7, so no index below the maximum reaches column
    // 319. The last column then takes 254, the highest index allowed.
    EXPECT_EQ(small.last(), 254);
    for (int c = 1; c < small.size(); ++c)
        EXPECT_GE(small[c], small[c - 1]);
    EXPECT_TRUE(QLUTThread::ColumnIndices(0).isEmpty());
}

TEST(LutArithmetic, WriteListCoversEveryIndexBelowTheMaximum)
{
    QVector<QPoint> curve = diagonal();
    // The top point is raised to the full height of 320 so that the last entry shows what the
    // value scale does at its upper end.
    curve[319].setY(320);
    const float xRate = 320.0f / 1023.0f;
    // Each index below the maximum takes the point at index * xRate, rounded down, and its height
    // is divided by the value rate. For index 4 that is point 1, and 1 / (320 / 4096) = 12.8 is
    // cut to 12.
    QVector<QPoint> list = QLUTWidget::BuildWriteList(curve, 1023, xRate, 320.0f / 4096.0f);
    ASSERT_EQ(list.size(), 1023);
    EXPECT_EQ(list.first(), QPoint(0, 0));
    EXPECT_EQ(list.last().x(), 1022);
    EXPECT_EQ(list.last().y(), 4096);  // height 320
    EXPECT_EQ(list[4], QPoint(4, 12));  // height 1
    EXPECT_EQ(list[3], QPoint(3, 0));   // indices 0 to 3 share point 0

    list = QLUTWidget::BuildWriteList(curve, 1023, xRate, 320.0f / 4095.0f);
    // Height 320 should give 4095 here, but the rate is not exact in single precision. The
    // quotient lands just below 4095 and the cut to an integer makes it 4094.
    EXPECT_EQ(list.last().y(), 4094);
    EXPECT_TRUE(QLUTWidget::BuildWriteList({}, 1023, xRate, 1.0f).isEmpty());
}

TEST(LutCurveFileFormat, ReaderAcceptsOnlyWellFormedCurves)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool ok;
        int points;
    };
    QByteArray full;
    for (int k = 0; k < 320; ++k)
        full += QByteArray::number(k) + "\r\n" + QByteArray::number(k) + "\r\n";
    const Case cases[] = {
        {"full", full, true, 320},
        {"line feeds only", "0\n5\n1\n6\n", true, 2},
        {"no final line break", "3\r\n4", true, 1},
        {"unordered x", "9\r\n1\r\n2\r\n1\r\n", true, 2},
        {"letters", "0\r\n0\r\n1\r\n1\r\nab\r\n2\r\n", false, 0},
        {"missing y", "0\r\n0\r\n1\r\n", false, 0},
        {"321 pairs", full + "0\r\n0\r\n", false, 0},
        {"empty", "", false, 0},
        {"x above 320", "321\r\n0\r\n", false, 0},
        {"negative y", "0\r\n-1\r\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a point that no case contains, so a failed parse that clears or partly fills
        // the output is noticed. On failure the caller's points must stay as they were.
        QVector<QPoint> points{{7, 7}};
        const auto result = LutCurveFile::Parse(c.text, points);
        EXPECT_EQ(result == LutCurveFile::ReadResult::Ok, c.ok);
        if (c.ok)
            EXPECT_EQ(points.size(), c.points);
        else
            EXPECT_EQ(points, (QVector<QPoint>{{7, 7}}));
    }
}

TEST_F(LutPageTest, RefreshReadsTheTableAsACurveWithoutWritingFeatures)
{
    ASSERT_NE(open(kColourGige), nullptr);
    NoticeListener notices;
    QSignalSpy list(page.get(), &QLUTWidget::SigEnableList);
    refresh();
    EXPECT_EQ(page->indexMax(), 1023);
    EXPECT_EQ(page->valueMax(), 4095);
    EXPECT_TRUE(page->enableGroup()->isEnabled());
    // With the table off, the unchecked group holds every control disabled.
    EXPECT_FALSE(page->enableGroup()->isChecked());
    EXPECT_FALSE(button("Apply to Camera")->isEnabled());
    page->findChild<JUXCustomComboBox*>("Line Style")->setCurrentIndex(2);
    const QVector<QPoint> curve = editorCurve();
    ASSERT_EQ(curve.size(), 320);
    // Column 1 stands for index 4, whose value is 16.
    EXPECT_EQ(curve[1], QPoint(1, int(16 * (320.0f / 4095.0f))));
    // The last column stands for index 1020 with value 4080, and 4080 * 320 / 4095 = 318.8 is cut
    // to 318. The curve read back is therefore one below the diagonal here.
    EXPECT_EQ(curve[319], QPoint(319, int(4080 * (320.0f / 4095.0f))));
    EXPECT_TRUE(notices.nodes.empty());
    EXPECT_EQ(list.count(), 0);
}

TEST_F(LutPageTest, ApplyWritesTheEditorsCurveAndReadsItBack)
{
    ASSERT_NE(open(kColourGige), nullptr);
    // Has to come before the refresh: the group takes its check mark from the camera, and while it
    // is unchecked the Apply button is disabled.
    ASSERT_TRUE(accessor()->SetBoolValue("LUTEnable", 1, false));
    refresh();
    ASSERT_TRUE(page->enableGroup()->isChecked());
    ASSERT_TRUE(button("Apply to Camera")->isEnabled());
    button("Clear")->click();
    // The spy starts after the refresh, which may signal the list too, so the two signals counted
    // below belong to Apply alone: disabled at the start, enabled at the end.
    QSignalSpy list(page.get(), &QLUTWidget::SigEnableList);
    responder.clear();
    button("Apply to Camera")->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return responder.count() == 1; }, 20000));
    waitIdle();
    EXPECT_EQ(responder.last().text, "Applied to camera successfully.");
    EXPECT_EQ(responder.last().iconStyle, 5);
    ASSERT_EQ(list.count(), 2);
    EXPECT_FALSE(list.at(0).at(0).toBool());
    EXPECT_TRUE(list.at(1).at(0).toBool());
    EXPECT_EQ(tableValue(0), 0);
    EXPECT_EQ(tableValue(4), 12);
    // Index 1022 falls on column 319, whose height in the cleared curve is 319, so the entry
    // becomes 319 / (320 / 4095) = 4082.2, cut to 4082.
    EXPECT_EQ(tableValue(1022), int64_t(319 / (320.0f / 4095.0f)));
    // The entry at the maximum itself is not part of the write.
    EXPECT_EQ(tableValue(1023), 4092);
    EXPECT_TRUE(button("Load from Camera")->isEnabled());
}

TEST_F(LutPageTest, ApplyReportsSuccessOnlyWhenTheCameraTookEveryEntry)
{
    ASSERT_NE(open(kColourGige), nullptr);
    ASSERT_TRUE(accessor()->SetBoolValue("LUTEnable", 1, false));
    refresh();
    button("Clear")->click();
    const struct {
        const char* name;
        int refused;  // writes the camera refuses, from the first on
        QString text;
        int icon;
    } cases[] = {
        {"every entry taken", 0, QStringLiteral("Applied to camera successfully."), 5},
        {"one write refused", 1, QStringLiteral("Failed to apply the curve to the camera."), 3},
        {"every write refused", 3000, QStringLiteral("Failed to apply the curve to the camera."), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call queues one refusal. 3000 is more than the two writes, index and value, for
        // each of 1023 entries would use, so in the last case no write gets through.
        for (int i = 0; i < c.refused; ++i)
            WOXSIM_FailNextCall("WOX_CC_SetIntValue", 0x80000003u);
        responder.clear();
        button("Apply to Camera")->click();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return responder.count() >= 1; }, 60000));
        waitIdle();
        // Checks the first message and not the last, since refusals still queued may also hit the
        // reads that follow the write.
        EXPECT_EQ(responder.records().first().text, c.text);
        EXPECT_EQ(responder.records().first().iconStyle, c.icon);
        // Refusals the pass did not use up go with the camera's next reads.
        for (int i = 0; i < c.refused; ++i)
            accessor()->SetIntValue("LUTIndex", 0, false);
        refresh();
    }
}

TEST_F(LutPageTest, LoadReportsCompletionEvenWithoutATable)
{
    QSignalSpy list(page.get(), &QLUTWidget::SigEnableList);
    button("Load from Camera")->click();
    // With no camera there is nothing to read, yet the completion message has to come and the list
    // has to be released, or the user would be left waiting.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return responder.count() == 1; }));
    EXPECT_EQ(responder.last().text, "Loading from camera completed.");
    EXPECT_FALSE(page->enableGroup()->isEnabled());
    EXPECT_FALSE(page->enableGroup()->isChecked());
    ASSERT_EQ(list.count(), 2);
}

TEST_F(LutPageTest, EnableSwitchAndSelectorWriteWithANotice)
{
    ASSERT_NE(open(kColourGige), nullptr);
    refresh();
    NoticeListener notices;
    page->enableGroup()->setChecked(true);
    EXPECT_EQ(boolValue("LUTEnable"), 1);
    auto* selector = page->findChild<JUXCustomPropertyComboBox*>("Option");
    ASSERT_EQ(selector->count(), 1);
    // The selector holds a single entry, so there is no other index to move to. The test emits the
    // signal itself to run the write.
    emit selector->currentIndexChanged(0);
    EXPECT_EQ(notices.nodes, (std::vector<std::string>{"LUTEnable", "LUTSelector"}));
}

TEST_F(LutPageTest, ExportAfterClearWritesTheDiagonalAndImportReadsItBack)
{
    const QString path = tempPath("curve.txt");
    answerDialogs(path);
    button("Clear")->click();
    button("Export to File")->click();
    EXPECT_EQ(responder.last().text, "Exporting to file completed.");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_TRUE(text.startsWith("0\r\n0\r\n1\r\n1\r\n2\r\n2\r\n"));
    EXPECT_TRUE(text.endsWith("319\r\n319\r\n"));
    // 320 points with x and y on separate lines make 640 lines.
    EXPECT_EQ(text.count('\n'), 640);

    // A curve with a raised middle comes back through the import.
    QVector<QPoint> raised = diagonal();
    // One point well off the diagonal tells the imported curve from the one Clear left in the
    // editor.
    raised[159].setY(300);
    ASSERT_TRUE(LutCurveFile::Write(path, raised));
    page->findChild<JUXCustomComboBox*>("Line Style")->setCurrentIndex(2);
    button("Import from File")->click();
    EXPECT_EQ(responder.last().text, "Importing from file completed.");
    EXPECT_EQ(editorCurve(), raised);
    EXPECT_EQ(page->editor()->indexMax(), 20);
}

TEST_F(LutPageTest, ExportTheDiskRefusesKeepsTheEarlierCurveFile)
{
    const QString path = tempPath("curve.txt");
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("0\r\n0\r\n");
    }
    answerDialogs(path);
    button("Clear")->click();
    responder.clear();
    {
        // The cleared curve takes 2980 bytes as text, far over this limit, so the write must fail.
        // The limit ends with the block, before the file is read back.
        dorvtest::FileSizeLimit fullDisk(64);
        button("Export to File")->click();
    }
    // Any other message, or none, is accepted. The count is checked first because last() needs at
    // least one record.
    EXPECT_FALSE(responder.count() > 0 && responder.last().text == "Exporting to file completed.");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("0\r\n0\r\n"));
}

TEST_F(LutPageTest, MalformedImportLeavesTheEditorAndSaysWhy)
{
    const QString path = tempPath("bad.txt");
    answerDialogs(path);
    button("Clear")->click();
    const QVector<QPoint> before = editorCurve();
    // The first text starts with a valid pair, so an import that filled the editor while still
    // parsing would show up as a changed curve. The second is an empty file.
    for (const QByteArray& text : {QByteArray("0\r\n0\r\nab\r\n1\r\n"), QByteArray()}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        responder.clear();
        button("Import from File")->click();
        ASSERT_EQ(responder.count(), 1);
        EXPECT_EQ(responder.last().text, "Failed to import file. Incorrect file format.");
        EXPECT_EQ(responder.last().iconStyle, 3);
        EXPECT_EQ(editorCurve(), before);
    }
    // A cancelled dialog or a missing file says nothing.
    answerDialogs(QString());
    // Cleared once for both attempts, so the final count of zero covers the cancelled dialog and
    // the missing file together.
    responder.clear();
    button("Import from File")->click();
    answerDialogs(tempPath("missing.txt"));
    button("Import from File")->click();
    EXPECT_EQ(responder.count(), 0);
}
