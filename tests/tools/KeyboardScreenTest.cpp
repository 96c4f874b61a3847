// The tools' dialogs with their own button rows used from the keyboard alone, on a real X
// server under a window manager: Enter gives the dialog's main answer from a field, Enter on
// a focused button presses that button, Escape cancels.
#include "CtlKitPlace.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomLineEdit.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomRadioButton.h"
#include "JUXCustomSpinBox.h"
#include "KeyboardUse.h"
#include "QBatchSettingDlg.h"
#include "QMainWidget.h"
#include "ScreenTest.h"
#include "StoreNicSystem.h"
#include "TestEnvironment.h"
#include "ToolWindowLayout.h"
#include "WindowManager.h"

#include <QCursor>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using dorvtest::type;

const QString kNicKey = QStringLiteral("{4d36e972-e325-11ce-bfc1-08002be10318}\\0001");

class ToolKeyboardScreenTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        QCursor::setPos(0, 0);  // no button drawn hovered
    }

    // The batch address dialog for a camera at 10.0.3.7: the start address is proposed as
    // "10.0.3.".
    static std::unique_ptr<QDialog> batchDialog()
    {
        auto dialog = std::make_unique<QBatchSettingDlg>();
        WOX_GIGE_DEVICE_INFO info{};
        info.nNetExport = 0x0A000307;
        dialog->SetDeviceInfo(info);
        return dialog;
    }
    // The start address completed in its field, as the user types it.
    static void typeAddress(QDialog* d)
    {
        auto* dialog = static_cast<QBatchSettingDlg*>(d);
        dialog->staticRadio()->click();
        dialog->startIpEdit()->setFocus();
        dialog->startIpEdit()->end(false);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20"));
    }
    static void addressTyped(QDialog* d)
    {
        EXPECT_EQ(static_cast<QBatchSettingDlg*>(d)->startIpEdit()->text(), QStringLiteral("10.0.3.20"));
    }

    // The network adapter tool over one adapter held in memory.
    std::unique_ptr<QDialog> nicDialog()
    {
        auto owned = std::make_unique<StoreNicSystem>();
        store = owned.get();
        store->addAdapter("PCI", "Intel Gigabit CT", kNicKey.toLatin1(), "PCI\\VEN_8086&DEV_10D3\\1");
        store->addDriver(kNicKey, "1514", {"1514", "9014"}, 256, 512);
        return std::make_unique<QMainWidget>(std::move(owned));
    }
    // 1024 receive buffers typed into their field.
    static void typeBuffers(QDialog* d)
    {
        QAbstractSpinBox* box = static_cast<QMainWidget*>(d)->receiveBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1024"));
    }
    bool buffersWritten() const
    {
        for (const StoreNicSystem::Write& w : store->writes)
            if (w.name == QLatin1String("*ReceiveBuffers") && w.value == "1024")
                return true;
        return false;
    }

    StoreNicSystem* store = nullptr;
};

TEST_F(ToolKeyboardScreenTest, DialogsAnswerEnterAndEscape)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<void(QDialog*)> use;  // types into the open dialog
        int expected;
        std::function<void(QDialog*)> check;  // afterwards
    };
    const auto noBuffers = [this](QDialog*) { EXPECT_FALSE(buffersWritten()) << "the value was applied"; };
    const std::vector<Case> cases = {
        {"batch: Enter in the address field is OK", batchDialog,
         [](QDialog* d) {
             typeAddress(d);
             type(Qt::Key_Return);
         },
         QDialog::Accepted, addressTyped},
        {"batch: Escape cancels", batchDialog,
         [](QDialog* d) {
             typeAddress(d);
             type(Qt::Key_Escape);
         },
         QDialog::Rejected, addressTyped},
        {"batch: Enter on the focused Cancel cancels", batchDialog,
         [](QDialog* d) {
             typeAddress(d);
             static_cast<QBatchSettingDlg*>(d)->cancelButton()->setFocus();
             type(Qt::Key_Return);
         },
         QDialog::Rejected, addressTyped},
        {"batch: keypad Enter on the focused OK", batchDialog,
         [](QDialog* d) {
             typeAddress(d);
             static_cast<QBatchSettingDlg*>(d)->okButton()->setFocus();
             type(Qt::Key_Enter);
         },
         QDialog::Accepted, addressTyped},
        {"adapters: Enter in the buffers field applies, Escape then closes", [this] { return nicDialog(); },
         [](QDialog* d) {
             typeBuffers(d);
             type(Qt::Key_Return);
             type(Qt::Key_Escape);
         },
         QDialog::Rejected,
         [this](QDialog*) {
             EXPECT_TRUE(buffersWritten()) << "Enter did not apply the value";
             EXPECT_FALSE(store->stateChanges.isEmpty()) << "the adapter was not restarted";
         }},
        {"adapters: Enter on the focused Close closes without applying", [this] { return nicDialog(); },
         [](QDialog* d) {
             typeBuffers(d);
             static_cast<QMainWidget*>(d)->closeButton()->setFocus();
             type(Qt::Key_Return);
         },
         QDialog::Rejected, noBuffers},
        {"adapters: Escape closes without applying", [this] { return nicDialog(); },
         [](QDialog* d) {
             typeBuffers(d);
             type(Qt::Key_Escape);
         },
         QDialog::Rejected, noBuffers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        bool typed = false;
        const int answer = dorvtest::runWithKeys([&] { return dialog->exec(); }, c.use, &typed);
        ASSERT_TRUE(typed) << "the dialog never came up active with the keyboard focus";
        EXPECT_EQ(answer, c.expected);
        c.check(dialog.get());
    }
}

// Tab in the batch address dialog goes the way it reads, top to bottom: the choice of static
// addresses with its start address, mask and gateway, the other choices, OK and Cancel, and
// round again; Shift+Tab goes back the same way. As in any group of radio buttons, Tab stops
// at the checked choice only (the arrow keys move between them), and fields and buttons that
// are off are passed over.
TEST_F(ToolKeyboardScreenTest, BatchDialogTabFollowsTheFieldsInReadingOrder)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    enum Field { Static, Start, Mask, Gateway, Dhcp, Lla, Ok, Cancel };
    struct Case {
        const char* name;
        Field choice;  // clicked before the keys
        Qt::Key key;
        QList<Field> expected;  // from the checked choice round to it again
    };
    const Case cases[] = {
        {"static, Tab", Static, Qt::Key_Tab, {Static, Start, Mask, Gateway, Ok, Cancel, Static}},
        {"static, Shift+Tab", Static, Qt::Key_Backtab, {Static, Cancel, Ok, Gateway, Mask, Start, Static}},
        {"DHCP, Tab", Dhcp, Qt::Key_Tab, {Dhcp, Ok, Cancel, Dhcp}},
        {"LLA, Shift+Tab", Lla, Qt::Key_Backtab, {Lla, Cancel, Ok, Lla}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> owned = batchDialog();
        auto* dialog = static_cast<QBatchSettingDlg*>(owned.get());
        const QList<QWidget*> fields = {dialog->staticRadio(), dialog->startIpEdit(), dialog->maskEdit(),
                                        dialog->gatewayEdit(), dialog->dhcpRadio(),   dialog->llaRadio(),
                                        dialog->okButton(),    dialog->cancelButton()};
        QList<Field> visited;
        bool typed = false;
        dorvtest::runWithKeys(
            [&] { return dialog->exec(); },
            [&](QDialog*) {
                typeAddress(dialog);
                static_cast<QAbstractButton*>(fields.at(c.choice))->click();
                fields.at(c.choice)->setFocus();
                visited << Field(fields.indexOf(QApplication::focusWidget()));
                for (int i = 0; i < 20; ++i) {
                    type(c.key);
                    visited << Field(fields.indexOf(QApplication::focusWidget()));
                    if (visited.last() == c.choice || visited.last() < 0)
                        break;
                }
                dialog->reject();
            },
            &typed);
        ASSERT_TRUE(typed) << "the dialog never came up active with the keyboard focus";
        EXPECT_EQ(visited, c.expected);
    }
}

// The adapter tool's help, the tooltip of each "?" beside a section's title, is for keyboard
// users too: Tab stops at every "?", rings it in the kit's focus blue where the focus is (the
// darker picture alone could hardly be told from the others) and shows its help under it,
// until the focus moves on.
TEST_F(ToolKeyboardScreenTest, AdapterHelpIsReachedByTabAndShown)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    std::unique_ptr<QDialog> dialog = nicDialog();
    const QList<QLabel*> icons = dialog->findChildren<QLabel*>(QStringLiteral("helpIcon"));
    ASSERT_EQ(icons.size(), 5);
    // Where the screen shows an icon: the toolkit's own idea of its window's place may be where
    // it asked the window to go, not where the window manager put it.
    const auto onScreen = [](const QWidget* icon) {
        return QRect(CtlKitPlace::contentsPosition(icon->window()) + icon->mapTo(icon->window(), QPoint(0, 0)),
                     icon->size());
    };
    // The help's own window (which is where it asked to be) while it shows, else null.
    const auto helpShown = []() -> const QLabel* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("helpText") && top->isVisible())
                return qobject_cast<const QLabel*>(top);
        return nullptr;
    };
    // The kit's focus blue on the screen along an icon's edges.
    const auto ringBlue = [&](const QLabel* icon) {
        QApplication::processEvents();
        const QImage drawn = dorvtest::grabScreen(onScreen(icon));
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                const bool edge = x < 3 || y < 3 || x >= drawn.width() - 3 || y >= drawn.height() - 3;
                count += edge && std::abs(c.red() - 0x2C) < 40 && std::abs(c.green() - 0x88) < 40 &&
                                 std::abs(c.blue() - 0xE5) < 40
                             ? 1
                             : 0;
            }
        return count;
    };
    QList<QLabel*> shown;
    QStringList missing;
    QStringList unringed;
    bool typed = false;
    dorvtest::runWithKeys([&] { return dialog->exec(); }, [&](QDialog* d) {
        for (int i = 0; i < 20 && shown.size() + missing.size() < icons.size(); ++i) {
            type(Qt::Key_Tab);
            auto* icon = qobject_cast<QLabel*>(QApplication::focusWidget());
            if (!icons.contains(icon) || shown.contains(icon))
                continue;
            if (!dorvtest::waitUntil([&] { return ringBlue(icon) >= icon->width(); }, 3000))
                unringed << icon->toolTip().left(30);
            for (const QLabel* other : icons) {
                if (other != icon) {
                    EXPECT_TRUE(dorvtest::waitUntil([&] { return ringBlue(other) == 0; }, 3000))
                        << "a ring without the focus: " << other->toolTip().left(30).toStdString();
                }
            }
            if (dorvtest::waitUntil([&] { return helpShown() && helpShown()->text() == icon->toolTip(); }, 3000)) {
                shown << icon;
                // Under the icon, beside its left edge: not somewhere else on the screen.
                const QRect at = onScreen(icon);
                const QRect help = helpShown()->geometry();
                EXPECT_TRUE(help.top() >= at.bottom() - 4 && help.top() <= at.bottom() + 40 &&
                            std::abs(help.left() - at.left()) <= 40)
                    << "the help of " << icon->toolTip().left(30).toStdString() << " at " << dorvtest::describe(help)
                    << ", its icon at " << dorvtest::describe(at);
                if (shown.size() == 1) {
                    // Another window of the program closing meanwhile (one never shown here,
                    // which takes no focus) leaves it there; a tooltip would close with it and
                    // not come back.
                    QWidget other;
                    other.close();
                    QApplication::processEvents();
                    EXPECT_TRUE(helpShown() != nullptr) << "the help went as another window closed";
                }
            } else {
                missing << icon->toolTip().left(30);
            }
        }
        type(Qt::Key_Tab);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return helpShown() == nullptr; }, 3000)) << "the help stays after Tab";
        d->reject();
    }, &typed);
    ASSERT_TRUE(typed) << "the tool never came up active with the keyboard focus";
    EXPECT_EQ(shown.size(), icons.size()) << "not shown: " << missing.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(unringed.isEmpty()) << "no ring with the focus: " << unringed.join(QStringLiteral(" | ")).toStdString();
}

// The adapter tool opens where the screen shows it, and the toolkit knows it: the list of
// adapters drops down (Alt+Down) over its box and the help under its mark. The window manager
// once chose the place and the toolkit never heard of it, so both opened some 600 pixels away.
TEST_F(ToolKeyboardScreenTest, AdapterListDropsDownAtItsBox)
{
    DORV_REQUIRE_SCREEN();
    DORV_REQUIRE_WINDOW_MANAGER();
    std::unique_ptr<QDialog> dialog = nicDialog();
    QRect box;
    QRect list;
    bool typed = false;
    dorvtest::runWithKeys([&] { return dialog->exec(); }, [&](QDialog* d) {
        QWidget* adapters = static_cast<QMainWidget*>(d)->adapterBox();
        adapters->setFocus(Qt::TabFocusReason);
        box = QRect(CtlKitPlace::contentsPosition(d) + adapters->mapTo(d, QPoint(0, 0)), adapters->size());
        QTest::keyClick(adapters, Qt::Key_Down, Qt::AltModifier);
        if (dorvtest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000)) {
            list = QApplication::activePopupWidget()->geometry();  // a popup is where it asked to be
            type(Qt::Key_Escape);
        }
        d->reject();
    }, &typed);
    ASSERT_TRUE(typed) << "the tool never came up active with the keyboard focus";
    ASSERT_FALSE(list.isEmpty()) << "Alt+Down opened no list";
    EXPECT_LE(std::abs(list.left() - box.left()), 4) << "the list at " << dorvtest::describe(list) << ", its box at "
                                                      << dorvtest::describe(box);
    EXPECT_TRUE(list.top() >= box.top() - 4 && list.top() <= box.bottom() + 4)
        << "the list at " << dorvtest::describe(list) << ", its box at " << dorvtest::describe(box);
}

}  // namespace

