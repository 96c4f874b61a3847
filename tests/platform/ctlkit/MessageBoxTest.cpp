// Message boxes: every form records exactly what it shows and answers through the responder;
// without one, a box runs its own modal loop.
#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

// Opens boxes through the static functions of JUXCustomMessageBox and compares the record each
// leaves in a JUXCustomTestResponder, and the answer that comes back, with what was asked for. The
// responder must exist before the box appears, so a test or table row makes its own first. Answers
// come from the box's default, from setReply, or from a handler that can click the real buttons.
// The forms simple, information and ask return the answer itself, while custom and newMessageBox
// return a box that is recorded only at show().
TEST(JUXCustomMessageBoxTest, SimpleRecordsWhatItShows)
{
    QWidget owner;
    JUXCustomTestResponder responder;
    EXPECT_EQ(JUXCustomMessageBox::simple(&owner, QStringLiteral("Failed to connect camera."),
                                          QStringLiteral("Timeout"), QStringLiteral("Prompt"), 3),
              1);
    ASSERT_EQ(responder.count(), 1);
    const JUXCustomBoxRecord r = responder.last();
    EXPECT_EQ(r.kind, JUXCustomBoxRecord::Simple);
    EXPECT_EQ(r.parent, &owner);
    EXPECT_EQ(r.text, QStringLiteral("Failed to connect camera."));
    EXPECT_EQ(r.detail, QStringLiteral("Timeout"));
    EXPECT_EQ(r.title, QStringLiteral("Prompt"));
    // The plain 3 passed as the last argument comes back as this enumerator.
    EXPECT_EQ(r.iconStyle, JUXCustomAdaptiveStringWidget::HintFailure);
    EXPECT_EQ(r.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(r.className, QStringLiteral("JUXCustomMessageBox"));
}

TEST(JUXCustomMessageBoxTest, EmptyTitleShowsTheProductWord)
{
    JUXCustomTestResponder responder;
    // simple takes the detail before the title, so both are empty here; information and ask take
    // the title straight after the text.
    JUXCustomMessageBox::simple(nullptr, QStringLiteral("a"), QString(), QString(), 1);
    JUXCustomMessageBox::information(nullptr, QStringLiteral("b"), QString(), 5);
    JUXCustomMessageBox::ask(nullptr, QStringLiteral("c"), QString(), 7);
    ASSERT_EQ(responder.count(), 3);
    for (const JUXCustomBoxRecord& r : responder.records())
        EXPECT_EQ(r.title, QStringLiteral("DORV")) << r.text.toStdString();
    EXPECT_EQ(responder.records().at(0).parent, nullptr);
}

TEST(JUXCustomMessageBoxTest, ButtonStylesAndTheirAnswers)
{
    struct Case {
        const char* name;
        // Deferred, so that the box opens only after the loop has installed this row's responder
        // and handler.
        std::function<int()> call;
        QStringList buttons;
        int buttonStyle;
        int clicked;  // index of the button the user clicks
        int expected;
    };
    // The lambdas below capture this by reference, so it must live as long as the table.
    const QString text = QStringLiteral("Exit the client?");
    const std::vector<Case> cases = {
        {"ask yes", [&] { return JUXCustomMessageBox::ask(nullptr, text, QStringLiteral("Prompt"), 7); },
         {"Yes", "No"}, 7, 0, 1},
        {"ask no", [&] { return JUXCustomMessageBox::ask(nullptr, text, QStringLiteral("Prompt"), 7); },
         {"Yes", "No"}, 7, 1, 0},
        {"ask own texts",
         [&] {
             return JUXCustomMessageBox::ask(nullptr, text, QStringLiteral("Ask"), 7, QStringLiteral("Save"),
                                             QStringLiteral("Discard"));
         },
         {"Save", "Discard"}, 7, 0, 1},
        {"information ok", [&] { return JUXCustomMessageBox::information(nullptr, text, QStringLiteral("P"), 5); },
         {"OK"}, 5, 0, 1},
        {"information 100", [&] { return JUXCustomMessageBox::information(nullptr, text, QStringLiteral("P"), 100); },
         {"OK"}, 100, 0, 1},
        {"information cancel",
         [&] { return JUXCustomMessageBox::information(nullptr, text, QStringLiteral("P"), 6); }, {"OK", "Cancel"},
         6, 1, 0},
    };
    for (const Case& c : cases) {
        JUXCustomTestResponder responder;
        // Clicking the real button runs the box's own path from button to answer, and result()
        // then holds what that button gave: in "ask no", index 1 is clicked and 0 comes back.
        // Returning a constant would test the responder alone. The cast relies on every row
        // opening a JUXCustomMessageBox.
        responder.setHandler([&c](const JUXCustomBoxRecord&, QDialog* box) {
            static_cast<JUXCustomMessageBox*>(box)->buttons().at(c.clicked)->click();
            return box->result();
        });
        EXPECT_EQ(c.call(), c.expected) << c.name;
        ASSERT_EQ(responder.count(), 1) << c.name;
        EXPECT_EQ(responder.last().buttons, c.buttons) << c.name;
        EXPECT_EQ(responder.last().buttonStyle, c.buttonStyle) << c.name;
        EXPECT_EQ(responder.last().answer, c.expected) << c.name;
    }
}

TEST(JUXCustomMessageBoxTest, DefaultAnswerIsTheAffirmativeButton)
{
    // With no reply set, the first question is answered 1, its Yes. setReply(0) then overrides
    // that for the second one.
    JUXCustomTestResponder responder;
    EXPECT_EQ(JUXCustomMessageBox::ask(nullptr, QStringLiteral("Clear the log?"), QStringLiteral("Prompt"), 7), 1);
    responder.setReply(0);
    EXPECT_EQ(JUXCustomMessageBox::ask(nullptr, QStringLiteral("Clear the log?"), QStringLiteral("Prompt"), 7), 0);
}

// A question whose Yes could do harm suggests No: No carries the accent, is the button Enter
// presses, and is what the box answers when nobody chooses; the buttons keep their places. An
// answer no button gives leaves the first one suggested. (The keys themselves: the screen test.)
TEST(JUXCustomMessageBoxTest, AskCanSuggestTheOtherAnswer)
{
    const struct {
        const char* name;
        // An answer value, not a button index: 0 suggests No, which sits at index 1, and 5 matches
        // neither answer, so Yes at index 0 stays suggested.
        int suggested;
        int button;  // the suggested one
    } cases[] = {
        {"Yes", 1, 0},
        {"No", 0, 1},
        {"an answer no button gives", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JUXCustomTestResponder responder;
        QStringList texts;
        QList<bool> primary;
        QList<bool> isDefault;
        // ask() hands back only an int, so the buttons have to be read in here, while the box
        // exists.
        responder.setHandler([&](const JUXCustomBoxRecord& record, QDialog* dialog) {
            auto* box = qobject_cast<JUXCustomMessageBox*>(dialog);
            for (JUXCustomPushButton* b : box->buttons()) {
                texts << b->text();
                primary << (b->buttonStyle() == JUXCustomPushButton::StylePrimary);
                isDefault << b->isDefault();
            }
            // Stands for a user who chooses nothing: the box's own default becomes the answer.
            return record.defaultAnswer;
        });
        const int answer = JUXCustomMessageBox::ask(nullptr, QStringLiteral("Use 192.168.1.7 anyway?"),
                                                    QStringLiteral("Prompt"), JUXCustomMessageBox::BtnYesNo,
                                                    QString(), QString(), c.suggested);
        // Turns the button index back into an answer: index 0 is Yes and gives 1, index 1 is No
        // and gives 0.
        EXPECT_EQ(answer, c.button == 0 ? 1 : 0);
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        EXPECT_EQ(primary, (QList<bool>{c.button == 0, c.button == 1}));
        EXPECT_EQ(isDefault, (QList<bool>{c.button == 0, c.button == 1}));
    }
}

TEST(JUXCustomMessageBoxTest, CustomBoxReportsTheClickedButtonAndDeletesItself)
{
    QWidget owner;
    JUXCustomTestResponder responder;
    // For a custom box the reply is a button index, so 1 means the second button, Adjust. For
    // ask() the same 1 would mean Yes, the first button.
    responder.setReply(1);
    // A QPointer turns null when its object is destroyed, so the box's deletion of itself can be
    // observed without touching freed memory.
    QPointer<JUXCustomMessageBox> box =
        JUXCustomMessageBox::custom(&owner, {QStringLiteral("Ignore"), QStringLiteral("Adjust")}, 1,
                                    QStringLiteral("The network is slow."), QStringLiteral("Prompt"), true, QString());
    ASSERT_TRUE(box);
    // Connected before show(), so that no click can come before the spy listens.
    QSignalSpy clicked(box.data(), &JUXCustomMessageBox::BtnClicked);
    EXPECT_EQ(responder.count(), 0);  // recorded when it appears
    box->show();
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().kind, JUXCustomBoxRecord::Custom);
    EXPECT_EQ(responder.last().buttons, (QStringList{QStringLiteral("Ignore"), QStringLiteral("Adjust")}));
    EXPECT_EQ(responder.last().text, QStringLiteral("The network is slow."));
    EXPECT_EQ(responder.last().iconStyle, 1);
    // show() does not block, so the responder's click and the deletion after it may need further
    // turns of the event loop; each gets its own wait.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return clicked.count() == 1; }, 2000));
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("Adjust"));
    EXPECT_TRUE(dorvtest::waitUntil([&] { return box.isNull(); }, 2000));
}

TEST(JUXCustomMessageBoxTest, CustomBoxWithoutResponderWaitsForTheUser)
{
    QPointer<JUXCustomMessageBox> box = JUXCustomMessageBox::custom(
        nullptr, {QStringLiteral("Ignore"), QStringLiteral("Adjust")}, 1, QStringLiteral("t"), QString(), false);
    QSignalSpy clicked(box.data(), &JUXCustomMessageBox::BtnClicked);
    box->show();
    QApplication::processEvents();
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    box->buttons().at(0)->click();
    // No wait is needed here: a direct click emits BtnClicked and hides the box before click()
    // returns.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("Ignore"));
    EXPECT_FALSE(box->isVisible());
    // Works whether or not the box has queued its own deletion: destroying an object drops its
    // pending events, and a box already gone would leave the pointer null.
    delete box;
}

TEST(JUXCustomMessageBoxTest, NewMessageBoxIsNonModalAndRecordedWhenShown)
{
    QWidget owner;
    JUXCustomTestResponder responder;
    auto* box = JUXCustomMessageBox::newMessageBox(&owner, QStringLiteral("Failed to save features."),
                                                   QStringLiteral("(2)"), QStringLiteral("DORV"), 3);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->parentWidget(), &owner);
    box->show();
    ASSERT_EQ(responder.count(), 1);
    const JUXCustomBoxRecord r = responder.last();
    EXPECT_EQ(r.kind, JUXCustomBoxRecord::NewMessageBox);
    EXPECT_EQ(r.text, QStringLiteral("Failed to save features."));
    EXPECT_EQ(r.detail, QStringLiteral("(2)"));
    EXPECT_EQ(r.iconStyle, 3);
    // The answer hides this box but leaves it allocated, unlike a custom one. The plain pointer is
    // read here and deleted below, before owner is destroyed, which would otherwise delete its
    // child.
    EXPECT_TRUE(dorvtest::waitUntil([&] { return !box->isVisible(); }, 2000));
    delete box;  // the caller deletes it
}

TEST(JUXCustomMessageBoxTest, WithoutResponderSimpleRunsItsOwnLoop)
{
    // A responder still alive from elsewhere would answer the box itself, and the modal loop under
    // test would not run.
    ASSERT_EQ(JUXCustomTestResponder::current(), nullptr);
    // Queued before simple() blocks. The timer can fire only once the box's nested event loop
    // runs, and by then the box is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<JUXCustomMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Picture saved."));
        box->buttons().first()->click();
    });
    EXPECT_EQ(JUXCustomMessageBox::simple(nullptr, QStringLiteral("Picture saved."), QString(), QString(), 5), 1);
}

TEST(JUXCustomMessageBoxTest, ParentDeletedWhileTheBoxIsOpenIsSurvived)
{
    auto* owner = new QWidget;
    JUXCustomTestResponder responder;
    responder.setHandler([owner](const JUXCustomBoxRecord&, QDialog*) {
        delete owner;  // e.g. the camera window closes while its box is up
        return 1;
    });
    // The handler's 1 is discarded: once the owner is gone the call returns 0, so a caller cannot
    // take the vanished box for a confirmed one. The record's parent reads null instead of
    // dangling.
    EXPECT_EQ(JUXCustomMessageBox::simple(owner, QStringLiteral("x"), QString(), QString(), 0), 0);
    EXPECT_EQ(responder.last().parent, nullptr);
}
