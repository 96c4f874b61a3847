// The client's dialogs with their own button rows used from the keyboard alone, on a real X
// server under a window manager: Enter gives the dialog's main answer from a field, Enter on
// a focused button presses that button, Escape cancels, and Tab goes through the dialog in
// reading order.
#include "JUXCustomPushButton.h"
#include "JUXCustomSpinBox.h"
#include "KeyboardUse.h"
#include "QBufferCfg.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QOptionsWidget.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QAbstractSpinBox>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

using dorvtest::type;

class KeyboardDialogsScreenTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        QCursor::setPos(0, 0);  // no button drawn hovered
    }
    void TearDown() override
    {
        QLocalCfg::ReleaseInstance();
        QFunction::ReleaseInstance();
        dorvtest::IsolatedTest::TearDown();
    }
};

JUXCustomPushButton* buttonOf(QWidget* dialog, const char* text)
{
    for (JUXCustomPushButton* b : dialog->findChildren<JUXCustomPushButton*>())
        if (b->text() == QLatin1String(text) && b->isVisibleTo(dialog))
            return b;
    return nullptr;
}

// Presses Tab until `done` holds for the focus widget (at most `limit` times); true when it did.
bool tabUntil(const std::function<bool(QWidget*)>& done, int limit = 40)
{
    for (int i = 0; i < limit; ++i) {
        if (done(QApplication::focusWidget()))
            return true;
        type(Qt::Key_Tab);
    }
    return done(QApplication::focusWidget());
}

TEST_F(KeyboardDialogsScreenTest, OptionsDialogAnswersEnterEscapeAndTab)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    struct Case {
        const char* name;
        // Types into the open dialog; the Buffer page is shown.
        std::function<void(QOptionsWidget*)> use;
        int expected;
        int storedBuffers;  // the buffer count in the settings afterwards
    };
    const auto spin = [](QOptionsWidget* d) { return d->findChild<JUXCustomSpinBox*>(QStringLiteral("sdkBuffers")); };
    const auto typeBuffers = [spin](QOptionsWidget* d) {
        spin(d)->setFocus();
        spin(d)->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    };
    const std::vector<Case> cases = {
        {"a number typed, Enter in its field is OK",
         [&](QOptionsWidget* d) {
             typeBuffers(d);
             type(Qt::Key_Return);
         },
         QDialog::Accepted, 7},
        {"a number typed, keypad Enter", [&](QOptionsWidget* d) {
             typeBuffers(d);
             type(Qt::Key_Enter);
         },
         QDialog::Accepted, 7},
        {"Enter in the page list is OK",
         [&](QOptionsWidget* d) {
             d->findChild<QListWidget*>()->setFocus();
             type(Qt::Key_Return);
         },
         QDialog::Accepted, 1},
        {"a number typed, Escape cancels",
         [&](QOptionsWidget* d) {
             typeBuffers(d);
             type(Qt::Key_Escape);
         },
         QDialog::Rejected, 1},
        {"a number typed, Tab to Cancel, Enter cancels",
         [&](QOptionsWidget* d) {
             typeBuffers(d);
             QWidget* cancel = buttonOf(d, "Cancel");
             if (tabUntil([&](QWidget* w) { return w == cancel; }))
                 type(Qt::Key_Return);
         },
         QDialog::Rejected, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalCfg::ReleaseInstance();
        QFile::remove(QLocalCfg::FilePath());
        QOptionsWidget dialog(nullptr, 0);
        ASSERT_TRUE(dialog.Init(-1, QOptionsWidget::PageBuffer, false));
        bool typed = false;
        const int answer = dorvtest::runWithKeys(
            [&] { return dialog.exec(); }, [&](QDialog*) { c.use(&dialog); }, &typed);
        ASSERT_TRUE(typed) << "the dialog never came up active with the keyboard focus";
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(QLocalCfg::GetInstance()->GetSDKBufferSize(), c.storedBuffers);
    }
}

// Tab goes the way the dialog reads: the page list, the shown page's controls, OK, Cancel,
// and round to the list again.
TEST_F(KeyboardDialogsScreenTest, OptionsDialogTabGoesListPageOkCancel)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    for (int page = 0; page < QOptionsWidget::PageCount; ++page) {
        SCOPED_TRACE(page);
        QOptionsWidget dialog(nullptr, 0);
        ASSERT_TRUE(dialog.Init(-1, page, false));
        auto* list = dialog.findChild<QListWidget*>();
        auto* stack = dialog.findChild<QStackedWidget*>();
        QList<QWidget*> visited;
        bool typed = false;
        dorvtest::runWithKeys(
            [&] { return dialog.exec(); },
            [&](QDialog*) {
                list->setFocus();
                visited << QApplication::focusWidget();
                for (int i = 0; i < 60; ++i) {
                    type(Qt::Key_Tab);
                    visited << QApplication::focusWidget();
                    if (visited.last() == list)
                        break;
                }
                dialog.reject();
            },
            &typed);
        ASSERT_TRUE(typed);
        ASSERT_GE(visited.size(), 4);
        EXPECT_EQ(visited.first(), list);
        EXPECT_EQ(visited.last(), list) << "Tab did not come round to the page list";
        const int n = visited.size();
        EXPECT_EQ(visited.at(n - 3), buttonOf(&dialog, "OK"));
        EXPECT_EQ(visited.at(n - 2), buttonOf(&dialog, "Cancel"));
        int onPage = 0;
        for (int i = 1; i < n - 3; ++i) {
            const bool inPage = stack->currentWidget()->isAncestorOf(visited.at(i));
            EXPECT_TRUE(inPage) << "step " << i << " left the page: "
                                << visited.at(i)->metaObject()->className();
            onPage += inPage;
        }
        // Every page has at least one control the keyboard reaches.
        EXPECT_GE(onPage, 1);
    }
}

}  // namespace
