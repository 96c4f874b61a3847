// The message log panel: lines reach it through the message service, the newest on top,
// at most 50 kept with at most 50 entry widgets ever made; sorting, copying and clearing
// from an entry's menu; lines from another thread; a language switch.
#include "JUXCustomComboBoxes.h"
#include "StarTranslator.h"
#include "QFunction.h"
#include "QMessageLogMngWidget.h"
#include "QMessageLogWidget.h"
#include "TestClock.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QThread>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

namespace {

using dorvtest::StarTranslator;

// Counts the entry widgets of the whole process, shown or hidden, with or without a parent. A
// widget released with deleteLater still counts until its deferred delete is delivered, so flush
// those events before checking an exact number.
int liveEntryWidgets()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        count += qobject_cast<QMessageLogWidget*>(widget) ? 1 : 0;
    return count;
}

// The caption must match exactly, so "Copy" does not pick up "Copy All". It is compared as
// currently translated: after a language switch, pass the translated text. The result is null when
// nothing matches, so tests assert on it before triggering.
QAction* actionOf(QMessageLogWidget* entry, const QString& text)
{
    for (QAction* action : entry->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

class DialogsMessageLogTest : public dorvtest::IsolatedTest
{
protected:
    // A fatal failure here makes gtest skip the test body but still run TearDown, which copes with
    // a panel that was never made.
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        ASSERT_NE(QFunction::GetInstance(), nullptr);
        log = std::make_unique<QMessageLogMngWidget>();
        log->resize(400, 600);
        // Each reading moves the clock on by one second before returning it. From a start of
        // 09:05:03.042 the first line is stamped 09:05:04.042, the second 09:05:05.042. The
        // expected times hold only while the panel reads the clock once per line.
        log->SetClock([this] {
            clock.advanceMs(1000);
            return clock.now();
        });
        log->show();
    }
    // The panel goes first, while the message service still exists. The deferred deletes are
    // flushed next, so that no entry widget of this test is counted by the following one.
    void TearDown() override
    {
        log.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFunction::ReleaseInstance();
        dorvtest::IsolatedTest::TearDown();
    }

    // Goes through the message service, not straight to the panel. From the panel's own thread the
    // line is there on return, so tests check it without running an event loop. Levels 0, 1 and 2
    // read "Message", "Critical" and "Warning".
    void post(int level, const QString& source, const QString& text)
    {
        QFunction::GetInstance()->ShowMessage(level, source, text);
    }
    // The messages of the entries on screen, top first.
    QStringList shownMessages() const
    {
        QStringList texts;
        for (QMessageLogWidget* entry : log->Entries())
            texts << entry->MessageText();
        return texts;
    }
    // The messages of the records, last (top) first: must always match the screen.
    QStringList recordMessages() const
    {
        QStringList texts;
        // Records are stored bottom line first, so they are walked backwards to compare with the
        // entries.
        for (int i = log->Records().size() - 1; i >= 0; --i)
            texts << log->Records().at(i).message;
        return texts;
    }
    // Looks the item up by its data, which does not depend on the language. A failed assertion
    // here leaves only this helper, and the calling test runs on.
    void sortBy(int key)
    {
        const int index = log->SortCombo()->findData(key);
        ASSERT_GE(index, 0);
        log->SortCombo()->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for the user's
        // choice. Emitting it by hand also covers choosing the current item again, where
        // setCurrentIndex changes nothing.
        emit log->SortCombo()->activated(index);
        // Entry widgets replaced by the sort may still await deletion; flushed here, they no
        // longer add to a later count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before the panel and so destroyed after it, because the panel's clock function
    // reads this member. The date is built and shown in local time, so the expected texts do not
    // depend on the time zone.
    dorvtest::TestClock clock{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3, 42)).toMSecsSinceEpoch()};
    std::unique_ptr<QMessageLogMngWidget> log;
};

TEST_F(DialogsMessageLogTest, NewestLineOnTopAndTheFiftyFirstPushesTheBottomOneOut)
{
    post(QFunction::LevelWarning, "Cam A", "first");
    ASSERT_EQ(log->Entries().size(), 1);
    QMessageLogWidget* first = log->Entries().first();
    EXPECT_EQ(first->LevelText(), "Warning");
    EXPECT_EQ(first->SourceText(), "Cam A");
    EXPECT_EQ(first->MessageText(), "first");
    EXPECT_EQ(first->TimeText(), "2024-03-07 09:05:04.042");
    EXPECT_EQ(first->toolTip(), "first");
    // One entry is 135 pixels high and the list is exactly as high as its entries, so 50 entries
    // give 6750.
    EXPECT_EQ(log->ListWidget()->height(), 135);

    for (int i = 2; i <= 51; ++i)
        post(QFunction::LevelMessage, "Cam A", QString("line %1").arg(i));

    ASSERT_EQ(log->Entries().size(), 50);
    EXPECT_EQ(log->Records().size(), 50);
    EXPECT_EQ(shownMessages().first(), "line 51");
    EXPECT_EQ(shownMessages().last(), "line 2");
    EXPECT_EQ(shownMessages(), recordMessages());
    EXPECT_EQ(log->ListWidget()->height(), 50 * 135);
    EXPECT_EQ(liveEntryWidgets(), 50);

    // Many more lines reuse the same widgets.
    for (int i = 52; i <= 130; ++i)
        post(QFunction::LevelMessage, "Cam A", QString("line %1").arg(i));
    EXPECT_EQ(shownMessages().first(), "line 130");
    // The newest 50 of 130 lines are 81 to 130.
    EXPECT_EQ(shownMessages().last(), "line 81");
    EXPECT_EQ(shownMessages(), recordMessages());
    EXPECT_EQ(liveEntryWidgets(), 50);
}

TEST_F(DialogsMessageLogTest, LinesWithoutSourceOrTextAreIgnored)
{
    const struct {
        const char* source;
        const char* text;
    } cases[] = {{"", "text"}, {"Cam", ""}, {"", ""}};
    for (const auto& c : cases)
        post(QFunction::LevelCritical, c.source, c.text);
    // Calls the panel directly, past the service, and with a null string where the cases above
    // pass empty ones.
    log->InsertMsgLog(0, QString(), "text");
    EXPECT_TRUE(log->Entries().isEmpty());
    EXPECT_TRUE(log->Records().isEmpty());
    EXPECT_EQ(log->ListWidget()->height(), 0);
}

TEST_F(DialogsMessageLogTest, SortingOrdersScreenAndRecordsAlike)
{
    // level, source, text
    post(2, "b", "m2");
    post(0, "B", "m0");
    post(1, "a", "m1");
    post(0, "c", "m3");

    sortBy(QMessageLogMngWidget::SortLevel);
    EXPECT_EQ(shownMessages(), recordMessages());
    ASSERT_EQ(shownMessages().size(), 4);
    // Highest level on top. The two lines of level 0 tie, so only their level is checked here, not
    // which of them comes first.
    EXPECT_EQ(log->Entries().at(0)->LevelText(), "Warning");
    EXPECT_EQ(log->Entries().at(1)->LevelText(), "Critical");
    EXPECT_EQ(log->Entries().at(2)->LevelText(), "Message");
    EXPECT_EQ(log->Entries().at(3)->LevelText(), "Message");

    // Code-unit order, case-sensitive: 'B' < 'a' < 'b' < 'c'; the largest on top.
    sortBy(QMessageLogMngWidget::SortSource);
    EXPECT_EQ(shownMessages(), (QStringList{"m3", "m2", "m1", "m0"}));
    EXPECT_EQ(shownMessages(), recordMessages());

    sortBy(QMessageLogMngWidget::SortInformation);
    EXPECT_EQ(shownMessages(), (QStringList{"m3", "m2", "m1", "m0"}));

    // Time restores arrival order, newest on top, with each entry keeping its own time.
    sortBy(QMessageLogMngWidget::SortTime);
    // The lines arrived as m2, m0, m1, m3, so newest first is the reverse of that.
    EXPECT_EQ(shownMessages(), (QStringList{"m3", "m1", "m0", "m2"}));
    // The bottom line is m2, the first one posted; its stamp has survived three other sorts.
    EXPECT_EQ(log->Entries().last()->TimeText(), "2024-03-07 09:05:04.042");
    EXPECT_EQ(shownMessages(), recordMessages());
    EXPECT_EQ(log->ListWidget()->height(), 4 * 135);

    // Each sort replaces the shown widgets; the pool never grows past 50.
    for (int round = 0; round < 20; ++round)
        sortBy(round % 4);
    // The twenty rounds run through the four sort keys five times, and sortBy flushes the replaced
    // widgets each time, so widgets left behind by a sort would show up here.
    EXPECT_LE(liveEntryWidgets(), 50);
    EXPECT_EQ(log->Entries().size(), 4);
}

TEST_F(DialogsMessageLogTest, EqualTimesStillSortInArrivalOrder)
{
    // With equal stamps the time alone cannot restore the order. The sort by source has also
    // shuffled the positions, so arrival order has to be remembered apart from both.
    log->SetClock([this] { return clock.now(); });  // every line in the same millisecond
    for (const char* source : {"d", "a", "c", "b"})
        post(0, source, QString("from %1").arg(source));
    sortBy(QMessageLogMngWidget::SortSource);
    EXPECT_EQ(shownMessages(), (QStringList{"from d", "from c", "from b", "from a"}));
    sortBy(QMessageLogMngWidget::SortTime);
    EXPECT_EQ(shownMessages(), (QStringList{"from b", "from c", "from a", "from d"}));
}

TEST_F(DialogsMessageLogTest, AfterSortingANewLineGoesOnTopAndTheBottomOneOfTheSortedListDrops)
{
    post(0, "Cam", "oldest message");
    for (int i = 1; i < 50; ++i)
        post(2, "Cam", QString("warning %1").arg(i));
    sortBy(QMessageLogMngWidget::SortLevel);
    // The oldest line, level 0, is now at the bottom; the warnings above it.
    ASSERT_EQ(shownMessages().last(), "oldest message");
    // The warnings share one level, so the text of the last but one (index 48 of 50) is read from
    // the screen instead of being assumed.
    const QString secondLast = shownMessages().at(48);

    // A new line is not sorted in: it goes on top despite having the lowest level, and the line at
    // the bottom of the sorted list makes room.
    post(0, "Cam", "new message");
    EXPECT_EQ(shownMessages().first(), "new message");
    EXPECT_EQ(log->Records().size(), 50);
    EXPECT_FALSE(shownMessages().contains("oldest message"));
    EXPECT_EQ(shownMessages().last(), secondLast);
    EXPECT_EQ(shownMessages(), recordMessages());

    // Choosing the current item again sorts again.
    sortBy(QMessageLogMngWidget::SortLevel);
    // Now the only line of level 0, it sinks below the 49 warnings.
    EXPECT_EQ(shownMessages().last(), "new message");
    EXPECT_EQ(liveEntryWidgets(), 50);
}

TEST_F(DialogsMessageLogTest, CopyAllAndCopyOneEntry)
{
    post(0, "Cam A", "one");
    post(1, "Cam B", "two");
    post(2, "Cam C", "three");
    QMessageLogWidget* top = log->Entries().first();

    QAction* copyAll = actionOf(top, "Copy All");
    ASSERT_NE(copyAll, nullptr);
    copyAll->trigger();
    // Top entry first, one line for each, ending in CR LF. The times follow from the one-second
    // steps of the clock.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Level: Warning    Source: Cam C    Time: 2024-03-07 09:05:06.042    Message: three\r\n"
              "Level: Critical    Source: Cam B    Time: 2024-03-07 09:05:05.042    Message: two\r\n"
              "Level: Message    Source: Cam A    Time: 2024-03-07 09:05:04.042    Message: one\r\n");

    QAction* copy = actionOf(log->Entries().at(1), "Copy");
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    // The text of a single entry has four spaces before its line end, which the lines of Copy All
    // do not.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Level: Critical    Source: Cam B    Time: 2024-03-07 09:05:05.042    Message: two    \r\n");

    log->OnClearMsgLog();
    log->OnCopyAllLog();
    // Copying an empty log replaces what the clipboard held, here the line of "two", with empty
    // text.
    EXPECT_EQ(QApplication::clipboard()->text(), "");
}

TEST_F(DialogsMessageLogTest, ClearFromAnEntryEmptiesTheLog)
{
    for (int i = 0; i < 50; ++i)
        post(0, "Cam", QString("line %1").arg(i));
    // The action belongs to one of the entries that the clearing removes, so the panel is changed
    // from within a signal of its own child.
    QAction* clear = actionOf(log->Entries().at(20), "Clear Log");
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_TRUE(log->Entries().isEmpty());
    EXPECT_TRUE(log->Records().isEmpty());
    EXPECT_EQ(log->ListWidget()->height(), 0);
    // Without this flush, entry widgets still awaiting deletion would be counted along with the
    // fresh ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The pool keeps fresh idle widgets; no more than 50 exist.
    EXPECT_EQ(liveEntryWidgets(), 50);

    post(1, "Cam", "after clear");
    EXPECT_EQ(shownMessages(), QStringList{"after clear"});
    EXPECT_EQ(log->ListWidget()->height(), 135);
    EXPECT_EQ(liveEntryWidgets(), 50);

    // The entry's own clear action still reaches the panel once.
    QAction* again = actionOf(log->Entries().first(), "Clear Log");
    ASSERT_NE(again, nullptr);
    again->trigger();
    EXPECT_TRUE(log->Records().isEmpty());
}

TEST_F(DialogsMessageLogTest, LinesFromAnotherThreadArriveInOrder)
{
    constexpr int kLines = 300;
    QThread* sender = QThread::create([] {
        for (int i = 0; i < kLines; ++i)
            QFunction::GetInstance()->ShowMessage(i % 3, QStringLiteral("worker"), QString::number(i));
    });
    sender->start();
    // This wait blocks the panel's thread without running its event loop, so lines queued for the
    // panel are delivered only in the waitUntil below.
    ASSERT_TRUE(sender->wait(20000 * dorvtest::waitScale()));
    delete sender;
    ASSERT_TRUE(dorvtest::waitUntil(
        [&] { return !log->Records().isEmpty() && log->Records().last().message == QString::number(kLines - 1); },
        10000));
    ASSERT_EQ(log->Records().size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(log->Records().at(i).message, QString::number(kLines - 50 + i));
    EXPECT_EQ(shownMessages(), recordMessages());
}

// An entry's captions and the sort selector are shown whole, in English and in Chinese, at
// the width of the log; a source or message longer than the card ends in "..." and is whole
// in its tooltip.
TEST_F(DialogsMessageLogTest, EntryCaptionsAreShownWholeInEitherLanguage)
{
    QList<QTranslator*> chinese;
    for (const char* file : {"DORV_zh_CN.qm", "qt_zh_CN.qm", "CtlKit_zh_CN.qm"}) {
        auto* translator = new QTranslator;
        ASSERT_TRUE(translator->load(QString::fromLatin1(file), QCoreApplication::applicationDirPath())) << file;
        chinese.append(translator);
    }
    // English comes first because the translators, once installed, stay in place until the end of
    // the test.
    for (bool inChinese : {false, true}) {
        SCOPED_TRACE(inChinese ? "Chinese" : "English");
        if (inChinese) {
            for (QTranslator* translator : chinese)
                QCoreApplication::installTranslator(translator);
        }
        post(1, QStringLiteral("Camera"), QStringLiteral("A line."));
        // Lets the language change and the new layout reach the widgets before anything is
        // measured.
        QCoreApplication::processEvents();
        QMessageLogWidget* entry = log->Entries().first();
        int captions = 0;
        for (QLabel* label : entry->findChildren<QLabel*>()) {
            // Captions are recognised by their final colon, either the plain one or the full-width
            // U+FF1A used in Chinese.
            if (label->text().endsWith(QLatin1Char(':')) || label->text().endsWith(QChar(0xFF1A))) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                ++captions;
            }
        }
        // Level, source, time and message. The count keeps the loop from passing because it found
        // no caption at all.
        EXPECT_EQ(captions, 4);

        // The sort selector's entry.
        QStyleOptionComboBox option;
        option.initFrom(log->SortCombo());
        option.editable = false;
        // The style gives the part of the selector left for text, without the arrow; each item's
        // text has to fit into that.
        const QRect field = log->SortCombo()->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                     QStyle::SC_ComboBoxEditField, log->SortCombo());
        for (int i = 0; i < log->SortCombo()->count(); ++i)
            EXPECT_GE(field.width(), QFontMetrics(log->SortCombo()->font()).horizontalAdvance(log->SortCombo()->itemText(i)))
                << log->SortCombo()->itemText(i).toStdString();
    }
    const QString source = QStringLiteral("DORV DV-GC2010C (SIMGC2010C001) on a long adapter name");
    const QString message = QStringLiteral("DORV DV-GC2010C (SIMGC2010C001) is connected, and this line goes on.");
    post(0, source, message);
    QCoreApplication::processEvents();
    QMessageLogWidget* entry = log->Entries().first();
    // The accessors return the full text; only the labels are shortened.
    EXPECT_EQ(entry->SourceText(), source);
    EXPECT_EQ(entry->MessageText(), message);
    bool sourceShown = false;
    bool messageShown = false;
    for (QLabel* label : entry->findChildren<QLabel*>()) {
        // Source and message begin with the same eight characters, so the prefix test alone would
        // match both labels; the tooltip tells the source apart.
        const bool isSource = label->toolTip() == source;
        if (!isSource && !message.startsWith(label->text().left(8)))
            continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
        // The cut is marked by the single character U+2026, not by three dots.
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        (isSource ? sourceShown : messageShown) = true;
    }
    EXPECT_TRUE(sourceShown);
    EXPECT_TRUE(messageShown);
    EXPECT_EQ(entry->toolTip(), message);
    for (QTranslator* translator : chinese) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QCoreApplication::processEvents();
}

TEST_F(DialogsMessageLogTest, LanguageSwitchRetranslatesCaptionsButNotWrittenLevels)
{
    post(2, "Cam", "before");
    // Marks each listed text with a star, so a caption that was not retranslated stands out.
    // "Level:" is the caption on the entry, while "Level: " with a space is the separate text used
    // when copying.
    StarTranslator translator(
        {"Sort by", "Time", "Level", "Source", "Information", "Level:", "Source:", "Time:", "Message:", "Copy",
         "Copy All", "Clear Log", "Warning", "Level: "});
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();

    EXPECT_EQ(log->SortLabel()->text(), "Sort by*");
    EXPECT_EQ(log->SortCombo()->itemText(0), "Time*");
    EXPECT_EQ(log->SortCombo()->itemText(3), "Information*");
    // The item data stays the same while the text changes, which is what lets sortBy find its key
    // in any language.
    EXPECT_EQ(log->SortCombo()->itemData(3).toInt(), 3);
    QMessageLogWidget* entry = log->Entries().first();
    QStringList captions;
    for (QLabel* label : entry->findChildren<QLabel*>())
        captions << label->text();
    EXPECT_TRUE(captions.contains("Level:*"));
    EXPECT_TRUE(captions.contains("Message:*"));
    EXPECT_NE(actionOf(entry, "Clear Log*"), nullptr);
    // The level's name is translated when the line is written and kept as text, so this older line
    // stays "Warning" while the next one reads "Warning*".
    EXPECT_EQ(entry->LevelText(), "Warning");

    post(2, "Cam", "after");
    EXPECT_EQ(log->Entries().first()->LevelText(), "Warning*");
    log->OnCopyAllLog();
    // The newest line is copied first: the translated prefix "Level: *" followed by its stored
    // level "Warning*".
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Level: *Warning*"));

    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
}

}  // namespace
