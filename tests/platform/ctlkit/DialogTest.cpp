// Kit dialog: OK only does what the dialog using it decides, exec reports acceptance as 1,
// and the test responder answers without a modal loop.
#include "JUXCustomDialog.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "JUXCustomTitleBar.h"
#include "TestEnvironment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

// A dialog in the way the suite's dialogs use the kit: OK accepts only valid input.
class NameDialog : public JUXCustomDialog
{
public:
    // The OK connection is made here because the kit's button does not accept on its own. An empty
    // edit makes the click a no-op and the dialog stays open, while any text, even one blank,
    // leads to accept().
    explicit NameDialog(QWidget* parent) : JUXCustomDialog(StyleOkCancel, parent)
    {
        SetTitleText(QStringLiteral("Name"));
        edit = new QLineEdit(this);
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        SetLayoutEx(row);
        connect(GetOKBtn(), &QAbstractButton::clicked, this, [this] {
            if (!edit->text().isEmpty())
                accept();
        });
    }
    // Owned by the dialog through its Qt parent, and public so that the tests can type into it
    // before clicking OK.
    QLineEdit* edit = nullptr;
};

}  // namespace

TEST(JUXCustomDialogTest, OkButtonDoesNotAcceptByItself)
{
    JUXCustomDialog dialog(JUXCustomDialog::StyleOkCancel);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    // Nothing is connected to this OK button, so the click must leave the dialog open and emit no
    // accepted signal. Cancel below needs no connection to close it.
    dialog.GetOKBtn()->click();
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    dialog.GetCancelBtn()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(JUXCustomDialogTest, StylesDecideTheFooterButtons)
{
    struct Case {
        int style;
        bool ok;
        bool cancel;
    };
    // Style 0 shows neither button, 1 shows OK alone and 2 shows both.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        JUXCustomDialog dialog(c.style);
        // isVisible() is true only once the window itself is shown, so the checks have to follow
        // show().
        dialog.show();
        // Both buttons exist in every style and are merely hidden, so callers may fetch OK even
        // under style 0.
        ASSERT_NE(dialog.GetOKBtn(), nullptr);
        EXPECT_EQ(dialog.GetOKBtn()->isVisible(), c.ok) << "style " << c.style;
        EXPECT_EQ(dialog.GetCancelBtn()->isVisible(), c.cancel) << "style " << c.style;
        EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    }
}

TEST(JUXCustomDialogTest, ExecReturnsOneWhenTheDialogAccepts)
{
    // Declared before the dialog so that it is destroyed after it. In the reverse order the owner
    // would delete its child, a stack object, and the dialog would then be destroyed twice.
    QWidget owner;
    NameDialog dialog(&owner);
    JUXCustomTestResponder responder;
    // The handler stands in for the user while exec runs. "cam-1" is not empty, so the click
    // accepts, result() becomes 1, and that value comes back as the answer from exec.
    responder.setHandler([](const JUXCustomBoxRecord&, QDialog* box) {
        auto* named = static_cast<NameDialog*>(box);
        named->edit->setText(QStringLiteral("cam-1"));
        named->GetOKBtn()->click();
        return box->result();
    });
    EXPECT_EQ(dialog.exec(false), 1);
    // Must hold before last() is read, hence an assertion that ends the test.
    ASSERT_EQ(responder.count(), 1);
    const JUXCustomBoxRecord record = responder.last();
    EXPECT_EQ(record.kind, JUXCustomBoxRecord::Dialog);
    EXPECT_EQ(record.parent, &owner);
    EXPECT_EQ(record.title, QStringLiteral("Name"));
    EXPECT_EQ(record.answer, 1);
}

TEST(JUXCustomDialogTest, InvalidInputKeepsTheDialogUnaccepted)
{
    NameDialog dialog(nullptr);
    JUXCustomTestResponder responder;
    responder.setHandler([](const JUXCustomBoxRecord&, QDialog* box) {
        static_cast<NameDialog*>(box)->GetOKBtn()->click();  // empty name: the dialog refuses
        return box->result();
    });
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // The refused click leaves result() at 0, which the handler passes on as the answer.
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(accepted.count(), 0);
}

TEST(JUXCustomDialogTest, ReplyFinishesTheDialogOnce)
{
    JUXCustomDialog dialog(JUXCustomDialog::StyleOk);
    JUXCustomTestResponder responder;
    responder.setReply(1);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy finished(&dialog, &QDialog::finished);
    EXPECT_EQ(dialog.exec(), 1);
    // A canned reply of 1 must go through the dialog's normal ending, with each signal emitted
    // exactly once.
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    // The same dialog runs again, so its earlier result of 1 must not carry over.
    responder.clearReply();
    EXPECT_EQ(dialog.exec(), 0);  // a dialog's own default answer: closed
}

TEST(JUXCustomDialogTest, WithoutResponderExecRunsARealModalLoop)
{
    // An active responder would answer exec itself, and the modal loop would go untested.
    ASSERT_EQ(JUXCustomTestResponder::current(), nullptr);
    NameDialog dialog(nullptr);
    // Queued before exec because exec blocks. The timer fires only once the modal loop processes
    // events.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.edit->setText(QStringLiteral("x"));
        dialog.GetOKBtn()->click();
    });
    EXPECT_EQ(dialog.exec(), 1);
}

TEST(JUXCustomDialogTest, EscapeAndTheCloseButtonReject)
{
    JUXCustomDialog dialog(JUXCustomDialog::StyleOkCancel);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    dialog.GetCloseBtn()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Set while the dialog is hidden, so the close button must stay hidden through the next
    // show().
    dialog.SetCloseBtnVisible(false);
    dialog.show();
    EXPECT_FALSE(dialog.GetCloseBtn()->isVisible());
}

TEST(JUXCustomDialogTest, SetLayoutExReplacesTheBody)
{
    JUXCustomDialog dialog;
    auto* first = new QVBoxLayout;
    // Created without a parent. Installing the layout makes the body widget its parent.
    auto* label = new QLabel(QStringLiteral("one"));
    first->addWidget(label);
    dialog.SetLayoutEx(first);
    EXPECT_EQ(dialog.BodyWidget()->layout(), first);
    EXPECT_EQ(label->parentWidget(), dialog.BodyWidget());

    // QWidget::setLayout refuses a second layout while one is installed, so this checks that
    // SetLayoutEx removes the old one first.
    auto* second = new QHBoxLayout;
    dialog.SetLayoutEx(second);
    EXPECT_EQ(dialog.BodyWidget()->layout(), second);
    EXPECT_EQ(label->parentWidget(), dialog.BodyWidget());  // widgets stay with the dialog
    // A null layout is ignored and the current body stays.
    dialog.SetLayoutEx(nullptr);
    EXPECT_EQ(dialog.BodyWidget()->layout(), second);
}

TEST(JUXCustomDialogTest, TitleTextIsAlsoTheWindowTitle)
{
    JUXCustomDialog dialog;
    dialog.SetTitleText(QStringLiteral("Add Remote Camera"));
    EXPECT_EQ(dialog.TitleText(), QStringLiteral("Add Remote Camera"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Remote Camera"));
}

TEST(JUXCustomTestResponderTest, NestedRespondersRestoreTheOuterOne)
{
    JUXCustomTestResponder outer;
    {
        // Takes over from the outer responder until the end of this block, where its destruction
        // makes the outer one current again.
        JUXCustomTestResponder inner;
        EXPECT_EQ(JUXCustomTestResponder::current(), &inner);
        JUXCustomDialog dialog;
        // Recorded by the inner responder alone, so the outer count stays 0.
        dialog.exec();
        EXPECT_EQ(inner.count(), 1);
    }
    EXPECT_EQ(JUXCustomTestResponder::current(), &outer);
    EXPECT_EQ(outer.count(), 0);
}
