// The kit's boxes and dialogs answered from the keyboard alone, on a real X server under a
// window manager: Enter presses the button that has the focus (at first the suggested answer,
// the affirmative one unless the question suggests the other),
// Tab moves the focus to the next button, Escape closes; and the button with the focus can be
// told from the others on the screen.
#include "JUXCustomButtons.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "KeyboardUse.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QButtonGroup>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int kGiveUpMs = 30000;

// What the X server holds of the widget's area in its window's drawable: independent of where
// the toolkit believes the window manager has put the window just now.
QImage drawn(const QWidget* widget)
{
    const QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    QScreen* screen = top->screen();
    if (!screen || !widget->isVisible())
        return QImage();
    return screen->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

using dorvtest::runWithKeys;
using dorvtest::type;

class KeyboardScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pointer away from every box, so that no button is drawn hovered.
        QCursor::setPos(0, 0);
    }
};

TEST_F(KeyboardScreenTest, EnterTabAndEscapeAnswerEveryBox)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    const QString text = QStringLiteral("Exit the client?");
    const auto ask = [&] { return JUXCustomMessageBox::ask(nullptr, text, QStringLiteral("Prompt")); };
    // A question whose Yes could do harm.
    const auto askSuggestingNo = [&] {
        return JUXCustomMessageBox::ask(nullptr, QStringLiteral("Use 192.168.1.7 anyway?"), QStringLiteral("Prompt"),
                                        JUXCustomMessageBox::BtnYesNo, QString(), QString(), 0);
    };
    const auto okCancel = [&] {
        return JUXCustomMessageBox::information(nullptr, text, QStringLiteral("Prompt"),
                                                JUXCustomMessageBox::BtnOkCancel);
    };
    const auto simple = [&] {
        return JUXCustomMessageBox::simple(nullptr, QStringLiteral("Failed to save the file."),
                                           QStringLiteral("/tmp/x.txt"), QStringLiteral("Error"), 3);
    };
    const auto savedHint = [&] {
        JUXCustomSaveDoneHintDlg hint(nullptr, QString(), QString());
        hint.SetMsgText(QStringLiteral("Video files saved."), QStringLiteral("/tmp"));
        return hint.exec();
    };
    struct Case {
        const char* name;
        std::function<int()> show;
        std::vector<Qt::Key> keys;
        int expected;
    };
    const std::vector<Case> cases = {
        {"ask: Enter takes the suggested answer", ask, {Qt::Key_Return}, 1},
        {"ask: Enter on the keypad", ask, {Qt::Key_Enter}, 1},
        {"ask: Tab to No, Enter", ask, {Qt::Key_Tab, Qt::Key_Return}, 0},
        {"ask: Escape", ask, {Qt::Key_Escape}, 0},
        {"ask suggesting No: Enter", askSuggestingNo, {Qt::Key_Return}, 0},
        {"ask suggesting No: Shift+Tab to Yes, Enter", askSuggestingNo, {Qt::Key_Backtab, Qt::Key_Return}, 1},
        {"ask suggesting No: Space", askSuggestingNo, {Qt::Key_Space}, 0},
        {"ok/cancel: Enter", okCancel, {Qt::Key_Return}, 1},
        {"ok/cancel: Tab to Cancel, Enter", okCancel, {Qt::Key_Tab, Qt::Key_Return}, 0},
        {"failure box: Enter", simple, {Qt::Key_Return}, 1},
        {"saved hint: Enter", savedHint, {Qt::Key_Return}, 1},
        {"saved hint: Escape", savedHint, {Qt::Key_Escape}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool typed = false;
        const int answer = runWithKeys(c.show, c.keys, &typed, kGiveUpMs);
        ASSERT_TRUE(typed) << "the box never came up active with the keyboard focus";
        EXPECT_EQ(answer, c.expected);
    }
}

// Where the focus is must show: Tab moves it from the suggested answer to the other button,
// and both buttons look different with it than without it.
TEST_F(KeyboardScreenTest, TheFocusedButtonCanBeSeen)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    QPointer<JUXCustomMessageBox> box = JUXCustomMessageBox::custom(
        nullptr, {QStringLiteral("Yes"), QStringLiteral("No")}, 4, QStringLiteral("Exit the client?"),
        QStringLiteral("Prompt"), false);
    box->show();
    ASSERT_TRUE(dorvtest::showOnScreen(box));
    box->activateWindow();
    const QList<JUXCustomPushButton*> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 2);
    JUXCustomPushButton* yes = buttons.at(0);
    JUXCustomPushButton* no = buttons.at(1);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return box->isActiveWindow() && yes->hasFocus(); }, kGiveUpMs))
        << "the box did not come up with the focus on its suggested answer";

    // Drawn as they are now: wait until the button shows more than its background and two
    // grabs in a row agree.
    const auto settled = [](QWidget* w) {
        QImage last;
        QImage now;
        dorvtest::waitUntil([&] {
            last = now;
            now = drawn(w);
            return !now.isNull() && now == last && colours(now) > 2;
        });
        return now;
    };
    const QImage yesFocused = settled(yes);
    const QImage noPlain = settled(no);

    type(Qt::Key_Tab);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return no->hasFocus(); })) << "Tab did not reach the other button";
    EXPECT_TRUE(dorvtest::waitUntil([&] { return drawn(yes) != yesFocused; }))
        << "the suggested answer looks the same with and without the focus";
    EXPECT_TRUE(dorvtest::waitUntil([&] { return drawn(no) != noPlain; }))
        << "the other button does not show that it has the focus";

    // And back: each looks as it did.
    type(Qt::Key_Backtab);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return yes->hasFocus(); }));
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        return drawn(yes) == yesFocused && drawn(no) == noPlain;
    })) << "the buttons did not return to their look when the focus came back";
    delete box;
}

// The saved-files hint's link is reached by Tab or Shift+Tab from OK and selected at once,
// where the user sees it; the next key goes back to OK. (It once took the focus with nothing
// shown selected until a second key, and Shift+Tab never left it.)
TEST_F(KeyboardScreenTest, TabFromTheHintsOkSelectsItsLinkAtOnceAndLeavesIt)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        JUXCustomSaveDoneHintDlg hint(nullptr, QString(), QString());
        hint.SetMsgText(QStringLiteral("Video files saved."), QStringLiteral("/tmp"));
        QList<QWidget*> visited;
        QString selected;
        bool typed = false;
        runWithKeys([&] { return hint.exec(); }, [&](QDialog* d) {
            visited = dorvtest::tabRound(key, 1);
            if (auto* link = qobject_cast<QLabel*>(visited.last()))
                selected = link->selectedText();
            visited << dorvtest::tabRound(key, 1).last();
            d->reject();
        }, &typed);
        ASSERT_TRUE(typed) << "the hint never came up active with the keyboard focus";
        ASSERT_EQ(visited.size(), 3) << dorvtest::focusNames(visited);
        EXPECT_EQ(visited.at(0), hint.GetOKBtn());
        EXPECT_TRUE(qobject_cast<QLabel*>(visited.at(1))) << dorvtest::focusNames(visited);
        EXPECT_EQ(selected, QStringLiteral("Open the folder")) << "the link is not shown selected when reached";
        EXPECT_EQ(visited.at(2), hint.GetOKBtn()) << dorvtest::focusNames(visited);
    }
}

// Among exclusive choices Tab stops at the one checked, also when the program checked it (the
// value in force shown): Space there keeps it. Qt's own buttons keep the stop at the choice the
// focus last visited, so Tab came to "Static" while "DHCP" was in force, and Space changed it.
TEST_F(KeyboardScreenTest, TabStopsAtTheChoiceTheProgramChecked)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "in a button group" : "exclusive by their parent");
        QDialog dialog;
        auto* column = new QVBoxLayout(&dialog);
        auto* field = new QLineEdit(&dialog);
        column->addWidget(field);
        QButtonGroup group;
        QList<JUXCustomRadioButton*> choices;
        for (const char* text : {"Static", "DHCP", "LLA"}) {
            auto* choice = new JUXCustomRadioButton(QString::fromLatin1(text), &dialog);
            column->addWidget(choice);
            if (grouped)
                group.addButton(choice);
            choices << choice;
        }
        auto* ok = new JUXCustomPushButton(QStringLiteral("OK"), &dialog);
        column->addWidget(ok);
        choices[0]->setChecked(true);
        bool typed = false;
        QList<QWidget*> visited;
        runWithKeys([&] { return dialog.exec(); }, [&](QDialog* d) {
            choices[0]->setFocus(Qt::TabFocusReason);  // the user was there
            choices[1]->setChecked(true);              // the camera's mode, shown
            field->setFocus(Qt::TabFocusReason);
            visited = dorvtest::tabRound(Qt::Key_Tab, 2);
            type(Qt::Key_Backtab);
            type(Qt::Key_Space);
            d->reject();
        }, &typed);
        ASSERT_TRUE(typed);
        EXPECT_EQ(visited, (QList<QWidget*>{field, choices[1], ok})) << dorvtest::focusNames(visited);
        EXPECT_TRUE(choices[1]->isChecked()) << "Space changed the choice in force";
    }
}

}  // namespace
