// Simple controls as the suite's pages use them: commit gestures, user-only signals, the
// search button, the loading dialog and the saved-file hint.
#include "JUXCustomButtons.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomContainers.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLabels.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomAdaptiveStringWidget.h"
#include "CtlKitDesktopOpen.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "JUXCustomTestResponder.h"
#include "JUXCustomValueControls.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <string>

namespace {

// Turns the wheel over the widget's middle. The angle delta counts eighths of a degree, so 120 is
// one notch of 15 degrees; a positive value turns away from the user and steps a value up.
void wheel(QWidget* w, int delta)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(at, w->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// Delivers the event directly, so the test needs neither an active window nor a second widget to
// take the focus.
void focusOut(QWidget* w)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &event);
}

}  // namespace

TEST(JUXCustomSpinBoxTest, SaveParamOnEachCommitGestureOnly)
{
    // One gesture on a fresh spin box and the number of SigSaveParam signals it may cause; the
    // gesture's name is printed when the count is wrong.
    struct Case {
        const char* gesture;
        std::function<void(JUXCustomSpinBox&)> act;
        int expected;
    };
    // The rule behind the counts: a user gesture that changes or confirms the value saves once; a
    // value set by code, an arrow that cannot move and a focus loss without typing save nothing.
    const std::vector<Case> cases = {
        {"value set by code", [](JUXCustomSpinBox& s) { s.setValue(42); }, 0},
        {"arrow key", [](JUXCustomSpinBox& s) { QTest::keyClick(&s, Qt::Key_Up); }, 1},
        {"page key", [](JUXCustomSpinBox& s) { QTest::keyClick(&s, Qt::Key_PageDown); }, 1},
        {"wheel", [](JUXCustomSpinBox& s) { wheel(&s, 120); }, 1},
        {"return", [](JUXCustomSpinBox& s) { QTest::keyClick(&s, Qt::Key_Return); }, 1},
        {"typed then focus lost",
         [](JUXCustomSpinBox& s) {
             // End puts the cursor behind the 10, so the digit makes 107, still within the range.
             // Typing alone does not commit; the lost focus does.
             QTest::keyClick(&s, Qt::Key_End);
             QTest::keyClick(&s, Qt::Key_7);
             focusOut(&s);
         },
         1},
        {"typed then return",
         [](JUXCustomSpinBox& s) {
             // Return commits what was typed, so the focus loss after it must not count a second
             // time: 1 is expected, not 2.
             QTest::keyClick(&s, Qt::Key_7);
             QTest::keyClick(&s, Qt::Key_Return);
             focusOut(&s);  // already committed: leaving adds nothing
         },
         1},
        {"focus lost without edit", [](JUXCustomSpinBox& s) { focusOut(&s); }, 0},
        {"arrow at the maximum", [](JUXCustomSpinBox& s) {
             // Up has nowhere to go from the maximum, and setting the maximum by code is no
             // gesture either, so the count stays 0.
             s.setValue(s.maximum());
             QTest::keyClick(&s, Qt::Key_Up);
         }, 0},
    };
    for (const Case& c : cases) {
        JUXCustomSpinBox spin;
        spin.setRange(0, 1000);
        // From 10, Page Down by ten default steps of 1 reaches 0, so that gesture still changes
        // the value inside the range.
        spin.setValue(10);
        spin.show();
        // The spy is attached after range and value are set, so the preparation cannot add to the
        // count.
        QSignalSpy saved(&spin, &JUXCustomSpinBox::SigSaveParam);
        c.act(spin);
        EXPECT_EQ(saved.count(), c.expected) << c.gesture;
    }
}

TEST(JUXCustomSliderTest, SaveParamOnEachCommitGestureOnly)
{
    struct Case {
        const char* gesture;
        std::function<void(JUXCustomSlider&)> act;
        int expected;
    };
    // The same rule as for the spin box, plus the mouse: a drag counts once at its end however
    // many values it passes, and a press that moves nothing does not count.
    const std::vector<Case> cases = {
        {"value set by code", [](JUXCustomSlider& s) { s.setValue(80); }, 0},
        {"arrow key", [](JUXCustomSlider& s) { QTest::keyClick(&s, Qt::Key_Right); }, 1},
        {"wheel", [](JUXCustomSlider& s) { wheel(&s, 120); }, 1},
        {"drag released elsewhere",
         [](JUXCustomSlider& s) {
             // At value 50 of 0 to 100 the handle sits in the middle of the slider, so a press at
             // the centre takes hold of the handle and not of the groove.
             const QPoint handle(s.width() / 2, s.height() / 2);
             QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, handle);
             // The held left button makes this a drag; the 60 pixels to the right are enough to
             // change the value on a slider 200 pixels wide.
             QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(60, 0)), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
             QApplication::sendEvent(&s, &move);
             QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, handle + QPoint(60, 0));
         },
         1},
        {"handle clicked without moving",
         [](JUXCustomSlider& s) { QTest::mouseClick(&s, Qt::LeftButton, Qt::NoModifier, QPoint(s.width() / 2, s.height() / 2)); },
         0},
    };
    for (const Case& c : cases) {
        JUXCustomSlider slider(Qt::Horizontal);
        slider.setRange(0, 100);
        // The drag and click cases count on this value, which centres the handle under their
        // press.
        slider.setValue(50);
        slider.resize(200, 24);
        slider.show();
        QSignalSpy saved(&slider, &JUXCustomSlider::SigSaveParam);
        c.act(slider);
        EXPECT_EQ(saved.count(), c.expected) << c.gesture;
    }
}

TEST(JUXCustomPropertyComboBoxTest, ReportsUserPicksOnlyAndHonoursTheNoSignalFlag)
{
    JUXCustomPropertyComboBox box;
    box.SetNodeName(QStringLiteral("TriggerMode"));
    box.AddItem(QStringLiteral("Off"), 0);
    box.AddItem(QStringLiteral("On"), 1);
    box.AddItem(QStringLiteral("Far"), 1000);
    box.show();
    QSignalSpy changed(&box, &JUXCustomPropertyComboBox::SigPropertyChanged);

    // The selection goes by the item's value, not by its index: 1000 is the third item.
    EXPECT_TRUE(box.SetCurrentSel(1000));
    EXPECT_EQ(box.currentText(), QStringLiteral("Far"));
    // A value that no item has is refused, and the selection stays on 1000.
    EXPECT_FALSE(box.SetCurrentSel(7));
    EXPECT_EQ(box.GetCurrentValue(), 1000);
    EXPECT_EQ(changed.count(), 0);

    box.setFocus();
    // One step up from the third item reaches the second, whose value is 1.
    QTest::keyClick(&box, Qt::Key_Up);  // the user steps to "On"
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the node name, the new value and the box itself, so one slot can serve
    // many boxes.
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("TriggerMode"));
    EXPECT_EQ(changed.at(0).at(1).toInt(), 1);
    EXPECT_EQ(changed.at(0).at(2).value<JUXCustomPropertyComboBox*>(), &box);

    // The flag silences the signal and nothing else: the selection still moves from 1 to 0 while
    // the count stays at 1.
    box.SetNoSigChangedFlage(true);
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(box.GetCurrentValue(), 0);
    EXPECT_EQ(changed.count(), 1);
    box.SetNoSigChangedFlage(false);
    // A notch towards the user steps down the list, from Off to On, and is reported again now that
    // the flag is off.
    wheel(&box, -120);
    EXPECT_EQ(changed.count(), 2);

    // An empty box has no value and answers -1.
    box.clear();
    EXPECT_EQ(box.GetCurrentValue(), -1);
}

TEST(JUXCustomComboBoxTest, SetCurrentIndexByData)
{
    JUXCustomComboBox combo(nullptr, 1);
    // Index and data differ on purpose: data 1 belongs to the third item, so a lookup that
    // confused the two would select RAW.
    combo.addItem(QStringLiteral("BMP"), 0);
    combo.addItem(QStringLiteral("RAW"), 2);
    combo.addItem(QStringLiteral("JPG"), 1);
    EXPECT_TRUE(combo.SetCurrentIndexByData(1));
    EXPECT_EQ(combo.currentText(), QStringLiteral("JPG"));
    // Data that no item has leaves the selection where it was.
    EXPECT_FALSE(combo.SetCurrentIndexByData(9));
    EXPECT_EQ(combo.currentText(), QStringLiteral("JPG"));
}

TEST(JUXCustomSearchWidgetTest, SitsInTheLineEditAndReturnSearches)
{
    QWidget panel;
    auto* edit = new QLineEdit(&panel);
    edit->resize(200, 26);
    // The widget is created with the panel as parent but ends up as a child of the line edit, so
    // its geometry below is in the edit's coordinates.
    auto* search = new JUXCustomSearchWidget(&panel, edit);
    panel.show();
    EXPECT_EQ(search->parentWidget(), edit);
    EXPECT_TRUE(edit->rect().contains(search->geometry()));
    QSignalSpy clicked(search, &QAbstractButton::clicked);
    search->setEnabled(false);  // the feature panel keeps it off until features are bound
    // Return is pressed in the edit, yet it counts as a click on the search button, and so a
    // disabled button has to block it.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 0);
    search->setEnabled(true);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(JUXCustomLoadingDialogTest, InsideTextReadsBackExactly)
{
    JUXCustomLoadingDialog dialog;
    // The last text has blanks and a line break at its ends: nothing may be trimmed, since owners
    // compare the text they read back.
    for (const QString& text : {QString(), QStringLiteral("0"), QStringLiteral("failed"), QStringLiteral(" 1 \n")}) {
        dialog.setInsideText(text);
        EXPECT_EQ(dialog.insideText(), text);
    }
    dialog.SetLabelText(QStringLiteral("Saving..."));
    EXPECT_EQ(dialog.LabelText(), QStringLiteral("Saving..."));
}

TEST(JUXCustomLoadingDialogTest, ModalRunLastsUntilTheOwnerClosesIt)
{
    QWidget owner;
    JUXCustomLoadingDialog dialog(&owner);
    dialog.SetLabelText(QStringLiteral("Opening the project file..."));
    dialog.setInsideText(QStringLiteral("0"));
    JUXCustomTestResponder responder;
    int ticks = 0;
    QTimer work;
    // The timer plays the owner's work: each tick is delivered by the event loop that exec() runs,
    // and the third one stops the timer, leaves a result and closes the dialog.
    QObject::connect(&work, &QTimer::timeout, [&] {
        if (++ticks == 3) {  // the owner's work ends and closes the dialog
            work.stop();     // no further tick can land before exec() returns
            dialog.setInsideText(QStringLiteral("1"));
            dialog.close();
        }
    });
    // Started before exec(), which does not return until the dialog is closed.
    work.start(5);
    dialog.exec();
    // Three ticks show that exec() really ran until the close and that the responder did not cut
    // it short.
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.insideText(), QStringLiteral("1"));
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().kind, JUXCustomBoxRecord::Loading);
    // The record holds the label's text, not the inside text that carries the result.
    EXPECT_EQ(responder.last().text, QStringLiteral("Opening the project file..."));
    EXPECT_EQ(responder.last().parent, &owner);
}

TEST(JUXCustomLoadingDialogTest, ShownModallyItIsRecordedAndEscapeDoesNotEndIt)
{
    JUXCustomTestResponder responder;
    JUXCustomLoadingDialog dialog;
    dialog.SetLabelText(QStringLiteral("Saving the project file..."));
    dialog.show();
    // A plain show() is enough to make the dialog modal and to have it recorded, without exec().
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(responder.count(), 1);
    // A QDialog is rejected by Escape unless it prevents that; this one must stay until its owner
    // closes it.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(JUXCustomLoadingDialogTest, TimeOutEndsAForgottenDialog)
{
    JUXCustomTestResponder responder;
    // Nothing in this test closes the dialog, so after 50 ms the responder has to; without that
    // exec() would block the whole run.
    responder.setLoadingTimeoutMs(50);
    JUXCustomLoadingDialog dialog;
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_FALSE(dialog.isVisible());
}

// Adds nothing to the base fixture; it groups the tests of the hint and gives them tempPath().
class SaveDoneHintTest : public dorvtest::IsolatedTest
{
};

TEST_F(SaveDoneHintTest, LinkOpensTheFolderOfTheSavedFile)
{
    const QString folder = tempPath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Image_1.bmp");
    // An empty file is enough: it has to exist so that the case naming it differs from the one for
    // gone.bmp.
    QFile(file).open(QIODevice::WriteOnly);
    QString backslashed = file;
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // A back-slash is part of a Linux name: such a folder is itself, not a path of others.
    const QString named = tempPath(QStringLiteral("Line\\3"));
    ASSERT_TRUE(QDir().mkpath(named));

    struct Case {
        QString argument;
        QString folder;
    };
    // The prefix is dropped first. A folder then stands for itself, and a file, present or gone,
    // for the folder around it. The text with the semicolon is thus just the name of a missing
    // file in the folder, never a command. Where that folder does not exist either, the result is
    // empty.
    const std::vector<Case> cases = {
        {QStringLiteral("/select,") + file, folder},
        {QStringLiteral("/select,") + backslashed, folder},
        {folder, folder},
        {file, folder},
        {folder + QStringLiteral("/gone.bmp"), folder},
        {named, named},
        {QStringLiteral("/select,") + named + QStringLiteral("/Image_1.bmp"), named},
        {QStringLiteral("/select,") + folder + QStringLiteral("/x; rm -rf ~"), folder},
        {QString(), QString()},
        {QStringLiteral("/select,"), QString()},
        {QStringLiteral("/no/such/place/file.bmp"), QString()},
    };
    // The opener is told to succeed, so the link texts checked below must not change to the
    // message about a missing program.
    dorvtest::setDesktopOpenerStatus(0);
    for (const Case& c : cases) {
        JUXCustomSaveDoneHintDlg hint(nullptr, QString(), QString());
        hint.SetMsgText(QStringLiteral("Picture saved."), c.argument);
        EXPECT_EQ(hint.LinkFolder(), c.folder) << c.argument.toStdString();
        // Requests add up over the cases, so each one is measured against the count taken before
        // it.
        const int asked = dorvtest::desktopOpenerRequests().size();
        // The result tells whether there was a folder to ask for; how the opener ended is known
        // later.
        EXPECT_EQ(hint.OpenLink(), !c.folder.isEmpty()) << c.argument.toStdString();
        // The opener runs on its own after OpenLink() has returned, so its requests are complete
        // only once it has ended.
        ASSERT_TRUE(dorvtest::waitUntil(dorvtest::desktopOpenersEnded));
        const QStringList requests = dorvtest::desktopOpenerRequests();
        // Without a folder the opener must not be started at all.
        if (c.folder.isEmpty()) {
            EXPECT_EQ(requests.size(), asked) << c.argument.toStdString();
        } else {
            // Asserted because last() needs a list that is not empty.
            ASSERT_EQ(requests.size(), asked + 1) << c.argument.toStdString();
            EXPECT_EQ(requests.last().toStdString(), c.folder.toStdString());
            // Opened: the link stays a link.
            EXPECT_FALSE(hint.LinkLabel()->text().startsWith(QStringLiteral("No program")));
        }
    }
}

// Where no program opens folders (the desktop's opener ends with "none"), a click on the link
// says where the files are instead of doing nothing.
TEST_F(SaveDoneHintTest, LinkWithoutAFileManagerSaysWhereTheFilesAre)
{
    const QString folder = tempPath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    JUXCustomSaveDoneHintDlg hint(nullptr, QString(), QString());
    hint.SetMsgText(QStringLiteral("Picture saved."), folder + QStringLiteral("/Image_1.bmp"));
    QLabel* link = hint.LinkLabel();
    ASSERT_NE(link, nullptr);
    // The folder must not be in the text beforehand, or the wait after the click would succeed
    // without any change.
    ASSERT_FALSE(link->text().contains(folder));
    // Emits the label's own signal, which is what a click on the link does.
    emit link->linkActivated(QStringLiteral("open"));
    // The opener's failure arrives later, so the text is polled; it shows the folder with native
    // separators.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return link->text().contains(QDir::toNativeSeparators(folder)); }))
        << link->text().toStdString();
    EXPECT_EQ(dorvtest::desktopOpenerRequests().join(QLatin1Char('\n')).toStdString(), folder.toStdString());
    EXPECT_TRUE(link->text().startsWith(QStringLiteral("No program on this computer opens the folder")));
    // A new message brings the link back.
    hint.SetMsgText(QStringLiteral("Picture saved."), folder);
    EXPECT_FALSE(link->text().startsWith(QStringLiteral("No program")));
}

// Where the files are stands right under the message, whole: the dialog takes the height of
// the wrapped lines at its own width, with no blank stretched into the message above.
TEST_F(SaveDoneHintTest, WhereTheFilesAreStandsUnderTheMessageWithNoBlank)
{
    const QString folder = tempPath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    JUXCustomSaveDoneHintDlg hint(nullptr, QString(), QString());
    hint.SetMsgText(QStringLiteral("Picture saved."), folder + QStringLiteral("/Image_1.bmp"));
    hint.show();
    auto* message = hint.findChild<JUXCustomAdaptiveStringWidget*>();
    ASSERT_NE(message, nullptr);
    QLabel* link = hint.LinkLabel();
    // The label needs its laid-out width first, because the height of wrapped lines follows from
    // the width.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return link->isVisible() && link->width() > 0; }));
    emit link->linkActivated(QStringLiteral("open"));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return link->text().startsWith(QStringLiteral("No program")); }));
    // The dialog grows after the text has changed, so the height is waited for. Together with the
    // last check it pins the label to exactly the height of its wrapped lines: not cut here, not
    // stretched there.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return link->height() >= link->heightForWidth(link->width()); }))
        << "the lines of where the files are are cut";
    // Spare height would go to the message above the link, so the message may not be taller than
    // its own hint.
    EXPECT_LE(message->height(), message->sizeHint().height())
        << "a blank of " << message->height() - message->sizeHint().height() << " pixels under the message";
    EXPECT_LE(link->height(), link->heightForWidth(link->width())) << "a blank under where the files are";
}

// The desktop's opener answers once: with how xdg-open ended when it ends within the wait, and
// as "opened" when it still runs after it (it waits for the browser or file manager it started);
// what it ends with after that is the browser's business, not the opening's.
TEST_F(SaveDoneHintTest, OpenerStillRunningAfterTheWaitCountsAsOpened)
{
    struct Case {
        const char* name;
        const char* waitMs;  // DORV_DESKTOP_OPEN_WAIT_MS
        bool held;           // the opener stays running until released
        int status;          // what it ends with
        // A list and not a single bool, so that an opener answering twice shows up as two entries.
        QList<bool> answers;
    };
    // A wait of 120000 lets the opener end first, so its status decides: 0 gives true, 3 gives
    // false. With 50 or 0 the wait runs out while the opener is held, which counts as opened, and
    // the later status 1 must not turn that into a failure.
    const Case cases[] = {
        {"ends with 0 within the wait", "120000", false, 0, {true}},
        {"ends with 3 (nothing opens it) within the wait", "120000", false, 3, {false}},
        {"still running after the wait, later ends with 1", "50", true, 1, {true}},
        {"still running after the wait, later ends with 0", "0", true, 0, {true}},
    };
    const QString folder = tempPath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before open() is called, so that this case's wait applies to it.
        qputenv("DORV_DESKTOP_OPEN_WAIT_MS", c.waitMs);
        // A held opener gets its status when it is released; the others have to know it before
        // they start.
        if (c.held)
            dorvtest::holdDesktopOpener();
        else
            dorvtest::setDesktopOpenerStatus(c.status);
        const int asked = dorvtest::desktopOpenerRequests().size();
        QObject context;
        QList<bool> answers;
        // The call returns before the answer; the lambda adds each answer to the list of this
        // round.
        CtlKitDesktopOpen::open(QUrl::fromLocalFile(folder), &context, [&](bool opened) { answers << opened; });
        if (c.held) {
            // The opener is still held here, so an answer can come only from the wait running out.
            ASSERT_TRUE(dorvtest::waitUntil([&] { return !answers.isEmpty(); })) << "no answer while it runs";
            // With a wait of 0 the answer may be there before the opener has noted its request, so
            // the request is waited for as well.
            ASSERT_TRUE(dorvtest::waitUntil([&] { return dorvtest::desktopOpenerRequests().size() == asked + 1; }));
            // Running out of time must not stop the opener, which may be the user's browser.
            EXPECT_FALSE(dorvtest::desktopOpenersEnded()) << "the opener was stopped";
            dorvtest::releaseDesktopOpener(c.status);
        }
        ASSERT_TRUE(dorvtest::waitUntil(dorvtest::desktopOpenersEnded)) << "the opener never ended";
        // Whatever its end could still send has been delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The call above sends the deferred deletions, which processEvents() leaves alone outside
        // a running event loop; this one delivers the rest, so a late second answer would be in
        // the list before it is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(dorvtest::desktopOpenerRequests().size(), asked + 1);
    }
}

TEST_F(SaveDoneHintTest, ModalRunIsRecorded)
{
    QWidget owner;
    JUXCustomTestResponder responder;
    JUXCustomSaveDoneHintDlg hint(&owner, QString(), QString());
    hint.SetMsgText(QStringLiteral("Saved."), QStringLiteral("/select,/tmp/a.yvcfg"));
    // With the responder in place exec() returns 1 without anybody closing the dialog.
    EXPECT_EQ(hint.exec(), 1);
    const JUXCustomBoxRecord r = responder.last();
    EXPECT_EQ(r.kind, JUXCustomBoxRecord::SaveDoneHint);
    EXPECT_EQ(r.text, QStringLiteral("Saved."));
    // The record keeps the argument as it was given, prefix included, and not the folder worked
    // out from it.
    EXPECT_EQ(r.detail, QStringLiteral("/select,/tmp/a.yvcfg"));
    EXPECT_EQ(r.title, QStringLiteral("DORV"));
    EXPECT_EQ(r.parent, &owner);
}

TEST(JUXCustomControlsTest, SmallContractsOfTheSimpleControls)
{
    JUXCustomTreeWidget tree;
    tree.setIdentifyString(QStringLiteral("DeviceTree"));
    EXPECT_EQ(tree.identifyString(), QStringLiteral("DeviceTree"));
    // The setter's value is also readable as a Qt property of that name, which is what a style
    // sheet selector can match.
    EXPECT_EQ(tree.property("identifyString").toString(), QStringLiteral("DeviceTree"));

    JUXCustomStatusLabel status(QStringLiteral("Acquisition Rate: 30.0 fps"));
    EXPECT_TRUE(status.isReadOnly());
    // Without a focus policy, neither Tab nor a click moves the keyboard to a label that merely
    // shows text.
    EXPECT_EQ(status.focusPolicy(), Qt::NoFocus);

    EXPECT_EQ(JUXCustomCheckBox::cSuffixString(true), QStringList{QStringLiteral(":checked")});
    EXPECT_EQ(JUXCustomCheckBox::cSuffixString(false), QStringList{QStringLiteral(":unchecked")});
    JUXCustomCheckBox check(QStringLiteral("Enable"));
    // An image is stored for a pair of state and suffix, so setting it for the checked box must
    // leave the unchecked one without a picture.
    check.cSetBackgroundImage(QStringLiteral(":/ZEL/checkbox/checkbox2.png"), 0, JUXCustomCheckBox::cSuffixString(true));
    EXPECT_EQ(check.cBackgroundImage(0, QStringLiteral(":checked")), QStringLiteral(":/ZEL/checkbox/checkbox2.png"));
    EXPECT_EQ(check.cBackgroundImage(0, QStringLiteral(":unchecked")), QString());

    JUXCustomGroupBox group(QStringLiteral("Enable"));
    group.setCheckable(true);
    // Has to follow setCheckable(), which turns a group box on when it becomes checkable.
    group.setChecked(false);
    EXPECT_FALSE(group.isChecked());

    JUXCustomRadioButton radio(QStringLiteral("DHCP"), nullptr, 2);
    EXPECT_EQ(radio.radioStyle(), 2);
}

// A status item keeps the start of its text wherever a row of items leaves it: from its size
// hint on the whole text, narrower the start and an ellipsis, never a text scrolled to its end
// (a line edit scrolls as soon as it lacks the pixel of its cursor).
TEST(JUXCustomControlsTest, StatusLabelShowsTheStartOfItsTextAtEveryWidth)
{
    const QString text = QStringLiteral("Acquisition Rate: 19.98fps");
    JUXCustomStatusLabel roomy(text);
    roomy.ensurePolished();
    const QSize hint = roomy.sizeHint();
    // With 40 pixels to spare the text is certainly drawn whole, so this picture serves as the
    // reference for each width below.
    roomy.resize(hint.width() + 40, hint.height());
    const QImage wide = roomy.grab().toImage();
    // Counts the pixels of the middle row that differ from its first one. With none, the reference
    // would be blank, and comparing blank pictures would prove nothing.
    int lit = 0;
    for (int x = 0; x < wide.width(); ++x)
        lit += wide.pixel(x, wide.height() / 2) != wide.pixel(0, wide.height() / 2) ? 1 : 0;
    ASSERT_GT(lit, 0) << "no text drawn";

    JUXCustomStatusLabel label(text);
    label.ensurePolished();
    // Both labels must agree on their hint, because the widths and columns compared below are
    // derived from it.
    ASSERT_EQ(label.sizeHint(), hint);
    const QFontMetrics metrics = label.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    const int word = metrics.horizontalAdvance(text.section(QLatin1Char(' '), 0, 0));
    const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));
    // The space of the item beside its text, half of it before the text.
    const int chrome = hint.width() - textWidth;
    // Starts where the first word and an ellipsis still fit, with 4 pixels to spare, and ends 4
    // pixels past the size hint. Going pixel by pixel crosses the point where the whole text just
    // fits, which is where a missing cursor pixel would make the text scroll.
    for (int width = chrome + word + ellipsis + 4; width <= hint.width() + 4; ++width) {
        SCOPED_TRACE("width " + std::to_string(width) + ", size hint " + std::to_string(hint.width()));
        label.resize(width, hint.height());
        const QImage shown = label.grab().toImage();
        // The loops below read both pictures at the same coordinates, so their heights must match.
        ASSERT_EQ(shown.height(), wide.height());
        // From the size hint on, all of the text; narrower, the first word, short of any ellipsis.
        const int compared = width >= hint.width() ? hint.width() : chrome / 2 + word;
        // With a chrome of 10 and a word of 60 pixels, a narrow label is compared over 10 / 2 + 60
        // = 65 columns. From the hint on it is the hint's full width, which lies inside both
        // pictures. Not one pixel may differ.
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < compared; ++x)
                differing += shown.pixel(x, y) != wide.pixel(x, y) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << "of the first " << compared << " columns";
    }
}

