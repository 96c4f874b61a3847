// The driver installation tool's window over a machine folder of the test's own: the real
// state of each camera kind with what is in place and what is missing, Install and Uninstall
// through the administrator step, and what the user is told when that step cannot run or
// fails. No test touches the machine's own /etc.
#include "DITUpdateStatusThread.h"
#include "HostSetupFixture.h"
#include "JUXCustomLabels.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "QMainWidget.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

// Each test builds its window with makeWindow(), clicks a button and then turns the event loop
// until idle() holds. The click reaches the elevator set here, which changes the machine folder in
// this process and reports through done; the window then rereads the state and drops its pending
// operation. The steps counter tells how often that elevator ran, stepExitCode replaces its work
// by a refusal, and boxes() holds what the user was told. The elevator captures the fixture, so a
// window must not outlive the test body.
class DriverInstallWindowTest : public HostSetupTest
{
protected:
    // The window over the test's machine, with an administrator step that runs the operation
    // on it in this process, as the real step does on the machine.
    std::unique_ptr<QMainWidget> makeWindow(bool canElevate = true)
    {
        // The client is a program only the administrator can change: the capability step goes
        // ahead (the stand-in setcap runs nothing).
        auto window = std::make_unique<QMainWidget>(setup(kClient));
        window->setSettleMs(0);
        if (canElevate) {
            // The operation itself runs inside this call, but done is posted through a zero timer.
            // The window therefore hears the result from the event loop, after the click has
            // returned, which lets a test look at the pending state and the loading dialog in
            // between.
            window->setElevator([this](CameraHostSetup::Operation operation,
                                       std::function<void(int, const QString&)> done) {
                // Counted before the refusal is considered, so a refused step counts as well as
                // one that ran.
                ++steps;
                if (stepExitCode >= 0) {
                    // The code is read from the fixture when the timer fires, not when it is set,
                    // so a test must leave stepExitCode alone until the window is idle.
                    QTimer::singleShot(0, [done, this] { done(stepExitCode, QStringLiteral("refused")); });
                    return;
                }
                // A fresh setup over the same folder, separate from the one the window was given:
                // what the window shows afterwards has to come from reading the machine again, not
                // from an object shared with the step.
                CameraHostSetup machine = setup(kClient);
                QString errors;
                const bool ok = machine.apply(operation, &errors);
                // The callback, result and error text are captured by value, because these locals
                // are gone by the time the timer fires.
                QTimer::singleShot(0, [done, ok, errors] { done(ok ? 0 : QMainWidget::kStepFailed, errors); });
            });
        } else {
            window->setElevator(QMainWidget::Elevator());
        }
        // The status reads "Error" until the first look at the machine has come back, so tests
        // start from a known state. EXPECT rather than ASSERT, since a function that returns a
        // value cannot use ASSERT; after a timeout the window is still returned and the test goes
        // on.
        EXPECT_TRUE(dorvtest::waitUntil([&] { return window->gigeStatus()->text() != "Error"; }, 5000));
        return window;
    }
    static bool enabled(QMainWidget& w, int op) { return w.button(op)->isEnabled(); }
    // The message boxes shown so far (the loading dialog is recorded too).
    QList<JUXCustomBoxRecord> boxes() const
    {
        // The list is built anew on each call, so a size or a last entry belongs to that moment.
        // Asking again inside waitUntil is what lets a wait see a box that arrives later.
        QList<JUXCustomBoxRecord> list;
        for (const JUXCustomBoxRecord& r : responder.records())
            if (r.kind == JUXCustomBoxRecord::Information)
                list << r;
        return list;
    }
    // The usual end of a wait. A click sets the pending operation before it returns, so idle()
    // cannot be true merely because the step has not begun.
    static bool idle(QMainWidget& w) { return w.pendingOperation() == QMainWidget::None; }
    static constexpr const char* kClient = "/usr/bin/env";

    int steps = 0;
    int stepExitCode = -1;  // >= 0: the step ends with this code instead of running
    // Its records add up over the whole test; a loop that expects exactly one box per case has to
    // clear them first.
    JUXCustomTestResponder responder;
};

// Begins with a machine where nothing is set up, then puts the USB parts in place by hand, without
// the Install button, to show that the status comes from the files and not from a memory of what
// the tool did.
TEST_F(DriverInstallWindowTest, ShowsTheMachinesRealStateAndWhatIsMissing)
{
    auto window = makeWindow();
    EXPECT_EQ(window->TitleText(), QStringLiteral("Driver Installation Tool"));
    EXPECT_EQ(window->refreshTimer()->interval(), 20000);
    EXPECT_TRUE(window->refreshTimer()->isActive());
    EXPECT_EQ(window->gigeStatus()->text(), QStringLiteral("Uninstalled"));
    EXPECT_EQ(window->usbStatus()->text(), QStringLiteral("Uninstalled"));
    EXPECT_TRUE(enabled(*window, QMainWidget::InstallGige));
    EXPECT_FALSE(enabled(*window, QMainWidget::UninstallGige));
    EXPECT_TRUE(enabled(*window, QMainWidget::InstallUsb));
    EXPECT_FALSE(enabled(*window, QMainWidget::UninstallUsb));
    const QString gige = window->gigeDetails()->text();
    // 33554432 bytes is 32 x 1024 x 1024, the 32 MiB that the explanation further down in the same
    // text speaks of.
    EXPECT_TRUE(gige.contains("net.core.rmem_max): 212992 bytes, 33554432 needed.")) << gige.toStdString();
    EXPECT_TRUE(gige.contains(root + "/etc/sysctl.d/60-dorv-gige-vision.conf: absent.")) << gige.toStdString();
    EXPECT_TRUE(gige.contains("Why 32 MiB")) << gige.toStdString();
    const QString usb = window->usbDetails()->text();
    EXPECT_TRUE(usb.contains(root + "/etc/udev/rules.d/70-dorv-usb3-vision.rules: absent.")) << usb.toStdString();
    EXPECT_TRUE(usb.contains("(usbfs_memory_mb): 16 MB, 1000 MB needed.")) << usb.toStdString();
    EXPECT_TRUE(window->filterDriverNote()->text().startsWith("GigE Vision filter driver: not available on this system."));

    // Set up by hand, the machine reads as installed.
    write("/etc/udev/rules.d/70-dorv-usb3-vision.rules", CameraHostSetup::udevRuleContent(16, false));
    // Zero stands for no limit, so it meets the need for 1000 MB although the number is smaller. A
    // plain comparison would call this machine short of memory.
    write("/sys/module/usbcore/parameters/usbfs_memory_mb", "0\n");
    // Called directly because the timer's interval is 20 seconds, longer than the 5 seconds waited
    // below.
    window->OnTimerRefresh();
    // Needs both changes above: a rule whose limit is not known to suffice reads as "Partly
    // installed", as the half-done case further down shows.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return window->usbStatus()->text() == "Installed"; }, 5000));
    EXPECT_TRUE(window->usbDetails()->text().contains("(usbfs_memory_mb): no limit"));
    EXPECT_FALSE(enabled(*window, QMainWidget::InstallUsb));
    EXPECT_TRUE(enabled(*window, QMainWidget::UninstallUsb));
}

// Follows one operation from click to end, twice. The status is compared right after idle() turns
// true, with no further wait, so the window must show the new state before it clears the pending
// operation.
TEST_F(DriverInstallWindowTest, InstallAndUninstallRunTheAdministratorStepAndEndWhenTheStateShows)
{
    auto window = makeWindow();
    window->button(QMainWidget::InstallUsb)->click();
    // Checked before the event loop runs again: the posted result cannot have arrived yet, so the
    // operation is still pending and the dialog still up.
    EXPECT_EQ(window->pendingOperation(), QMainWidget::InstallUsb);
    EXPECT_TRUE(window->loadingDialog()->isVisible());
    EXPECT_EQ(window->loadingDialog()->LabelText(), QStringLiteral("Installing USB Driver..."));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window); }, 5000));
    EXPECT_FALSE(window->loadingDialog()->isVisible());
    EXPECT_EQ(window->usbStatus()->text(), QStringLiteral("Installed"));
    EXPECT_TRUE(boxes().isEmpty()) << "nothing to report";
    EXPECT_EQ(read("/etc/udev/rules.d/70-dorv-usb3-vision.rules"), CameraHostSetup::udevRuleContent(16, false));

    window->button(QMainWidget::UninstallUsb)->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window); }, 5000));
    EXPECT_EQ(window->usbStatus()->text(), QStringLiteral("Uninstalled"));
    EXPECT_FALSE(QFile::exists(root + "/etc/udev/rules.d/70-dorv-usb3-vision.rules"));
    EXPECT_EQ(steps, 2);
}

// Each button is an administrator step: the window opens with the keyboard focus on none of
// them, so a stray Space or Enter starts nothing. Tab reaches them, and Enter then presses the
// one that has the focus.
TEST_F(DriverInstallWindowTest, NoStepHasTheFocusAtFirstAndEnterPressesTheFocusedOne)
{
    auto window = makeWindow();
    window->show();
    // Qt names a focus widget only while a window of the application is active; without this and
    // the wait, focusWidget() would be null and the checks below would pass without proving
    // anything.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget* focus = QApplication::focusWidget();
    // Walks the operations as numbers, so the four values must stay consecutive, from InstallGige
    // to UninstallUsb.
    for (int op = QMainWidget::InstallGige; op <= QMainWidget::UninstallUsb; ++op)
        EXPECT_NE(focus, window->button(op)) << "the window opened with the focus on step " << op;
    // The target is looked up again for each key, as a key may move the focus. With no focus
    // widget the key goes to the window, since keyClick needs a widget to send to.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), key);
    // No wait is needed: a click on a step's button would already have set the pending operation
    // and run the elevator.
    EXPECT_TRUE(idle(*window));
    EXPECT_EQ(steps, 0) << "a key started an administrator step";

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
    auto* usb = window->button(QMainWidget::InstallUsb);
    // Tab passes over disabled buttons, so the search below makes sense only while Install is
    // enabled.
    ASSERT_TRUE(usb->isEnabled());
    // At most eight more presses, so a button outside the tab order ends in the failure below and
    // not in an endless loop.
    for (int i = 0; i < 8 && QApplication::focusWidget() != usb; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), usb) << "Tab does not reach Install";
    QTest::keyClick(usb, Qt::Key_Return);
    EXPECT_EQ(window->pendingOperation(), QMainWidget::InstallUsb);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window); }, 5000));
    EXPECT_EQ(steps, 1);
}

// The settings file can be written but the command that loads it fails. The window has to report
// both: the failed command in a box, and a machine that is neither installed nor uninstalled.
TEST_F(DriverInstallWindowTest, WhatTheStepCouldNotDoIsShown)
{
    auto window = makeWindow();
    // Makes the sysctl command fail; the writing of the file before it is not affected, which is
    // why the details still say "present" at the end.
    failing << "sysctl";
    window->button(QMainWidget::InstallGige)->click();
    // Waits for both conditions, so the test does not depend on whether the box or the end of the
    // operation comes first.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window) && boxes().size() == 1; }, 5000));
    EXPECT_TRUE(boxes().last().text.startsWith("Not everything could be done:\n\"sysctl -p " + root +
                                               "/etc/sysctl.d/60-dorv-gige-vision.conf\" failed."))
        << boxes().last().text.toStdString();
    EXPECT_EQ(window->gigeStatus()->text(), QStringLiteral("Partly installed"));
    EXPECT_TRUE(window->gigeDetails()->text().contains("60-dorv-gige-vision.conf: present."));
}

// A file the step cannot write (its folder read-only, for a step that runs without the power to
// override that): the user is told which file and the system's reason, in the window's language
// where Qt has the words for it.
TEST_F(DriverInstallWindowTest, AFileTheStepCannotWriteIsNamedWithTheSystemsReasonInTheWindowsLanguage)
{
    const struct {
        const char* language;
        const char* reason;
    } cases[] = {{"en", "Permission denied"}, {"zh_CN", "\xE6\x9D\x83\xE9\x99\x90\xE8\xA2\xAB\xE6\x8B\x92\xE7\xBB\x9D"}};  // 权限被拒绝
    // Puts the folder in place with an unrelated file in it, so that there is something whose
    // permissions can be taken away below.
    write("/etc/sysctl.d/other.conf", "kept");
    const QString folder = root + "/etc/sysctl.d";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Two catalogues, because the message has two sources: the sentence is the tool's, the
        // system's reason is worded by Qt. They are declared before the window and so are
        // destroyed after it.
        QTranslator tool, qt;
        if (QString::fromLatin1(c.language) == "zh_CN") {
            ASSERT_TRUE(tool.load("DORV_Driver_Installation_Tool_zh_CN.qm", QCoreApplication::applicationDirPath()));
            ASSERT_TRUE(qt.load("qt_zh_CN.qm", QCoreApplication::applicationDirPath()));
            QCoreApplication::installTranslator(&tool);
            QCoreApplication::installTranslator(&qt);
        }
        responder.clear();
        auto window = makeWindow();
        // Read and enter, but no write: the folder can still be listed, while creating a new file
        // in it is denied.
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        {
            // Lasts from the click until the box is there, so the step runs wholly without the
            // override, and ends before the permissions are put back.
            dorvtest::WithoutFileOverride asUser;  // root would write into the read-only folder
            window->button(QMainWidget::InstallGige)->click();
            ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window) && boxes().size() == 1; }, 5000));
        }
        // Restored so that the next language can prepare its own case and the folder can be
        // cleared away afterwards.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString text = boxes().last().text;
        EXPECT_TRUE(text.contains(folder + "/60-dorv-gige-vision.conf")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        QCoreApplication::removeTranslator(&qt);
        QCoreApplication::removeTranslator(&tool);
    }
}

// Two ways to lack the rights: no means of asking at all, which is answered within the click, and
// a request that was turned down, which comes back later as an exit code. Both must leave /etc as
// it was.
TEST_F(DriverInstallWindowTest, WithoutAdministratorRightsTheUserIsToldHowAndNothingChanges)
{
    const QStringList before = etc();
    {
        auto window = makeWindow(false);
        window->button(QMainWidget::InstallGige)->click();
        // Checked without a wait: with no elevator there is nothing to wait for, and the box is
        // shown before click() returns.
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes().last().text.contains("administrator rights")) << boxes().last().text.toStdString();
        EXPECT_TRUE(idle(*window));
        EXPECT_FALSE(window->loadingDialog()->isVisible());
    }
    for (int code : {QMainWidget::kNotAuthorised, QMainWidget::kNoAuthorisation}) {
        SCOPED_TRACE(code);
        responder.clear();
        // Both codes have to be zero or above, otherwise the elevator would carry out the
        // operation. They lead to the same message, since the outcome for the user is the same.
        stepExitCode = code;
        auto window = makeWindow();
        window->button(QMainWidget::InstallUsb)->click();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window) && boxes().size() == 1; }, 5000));
        EXPECT_TRUE(boxes().last().text.startsWith("Administrator rights were not granted, so nothing was changed."));
        EXPECT_FALSE(window->loadingDialog()->isVisible());
        EXPECT_TRUE(enabled(*window, QMainWidget::InstallUsb));
    }
    EXPECT_EQ(etc(), before);
}

// A partial Install must leave both buttons usable, one to finish the work and one to undo it.
// Each case spoils one part, installs, then uninstalls and compares the machine with its state at
// the start.
TEST_F(DriverInstallWindowTest, HalfDoneInstallShowsEachPartAndUninstallTakesAwayWhatWasDone)
{
    const QStringList before = etc();
    // Install raises this live value as well as writing a file, so comparing /etc alone would not
    // show whether Uninstall put it back.
    const QByteArray rmemBefore = read("/proc/sys/net/core/rmem_max");
    const struct {
        const char* name;
        int install, uninstall;
        std::function<void()> spoil;  // what keeps the Install from ending whole
        std::function<JUXCustomStatusLabel*(QMainWidget&)> status;
    } cases[] = {
        {"GigE Vision: settings file written and buffer raised, capability refused", QMainWidget::InstallGige,
         QMainWidget::UninstallGige, [this] { failing = QStringList{"setcap"}; },
         [](QMainWidget& w) { return w.gigeStatus(); }},
        {"USB3 Vision: rule written, usbfs limit unknown", QMainWidget::InstallUsb, QMainWidget::UninstallUsb,
         [this] { QDir(root + "/sys/module/usbcore").removeRecursively(); },
         [](QMainWidget& w) { return w.usbStatus(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.install == QMainWidget::InstallGige && !CameraHostSetup::sdkUsesPacketSocket())
            continue;  // no capability to refuse
        responder.clear();
        // Before the window is made, so that its first reading already sees the spoiled machine.
        c.spoil();
        auto window = makeWindow();
        window->button(c.install)->click();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window) && boxes().size() == 1; }, 5000));
        EXPECT_EQ(c.status(*window)->text(), QStringLiteral("Partly installed"));
        EXPECT_TRUE(enabled(*window, c.install)) << "Install can complete it";
        ASSERT_TRUE(enabled(*window, c.uninstall)) << "Uninstall can take it away";

        // Lets setcap work again for the Uninstall. The USB case has nothing to clear here: its
        // usbcore folder stays away, and Uninstall has to manage without it.
        failing.clear();
        window->button(c.uninstall)->click();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window); }, 5000));
        EXPECT_EQ(c.status(*window)->text(), QStringLiteral("Uninstalled"));
        EXPECT_FALSE(enabled(*window, c.uninstall));
        // Still the one box from the Install; the Uninstall added none.
        EXPECT_EQ(boxes().size(), 1) << "nothing more to report";
        EXPECT_EQ(etc(), before);
        EXPECT_EQ(read("/proc/sys/net/core/rmem_max"), rmemBefore);
    }
}

// A machine with the package installed: its rule already lets the user at the seat open USB3
// Vision cameras, and the window says so in either language; Install adds the rest, Uninstall
// takes away only what Install wrote.
TEST_F(DriverInstallWindowTest, ThePackagesSeatAccessRuleIsShownAsInPlace)
{
    // The rule is read from the package's own file, so a change to it that the tool no longer
    // recognises makes this test fail.
    QFile packaged(QStringLiteral(DORV_PACKAGED_SEAT_RULE));
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    write("/usr/lib/udev/rules.d/70-dorv-usb3-vision-access.rules", packaged.readAll());
    const QString packageRule = root + "/usr/lib/udev/rules.d/70-dorv-usb3-vision-access.rules";
    const QString installRule = root + "/etc/udev/rules.d/70-dorv-usb3-vision.rules";
    // The texts are templates: %1 takes the path of a rule and %2 the word for its state, as in
    // "... 70-dorv-usb3-vision.rules: absent." before the Install and "present" after it.
    const struct {
        const char* language;
        const char* partly;
        const char* access;
        const char* installed;
        const char* installRule;
    } cases[] = {
        {"en", "Partly installed", "Access for the user at the seat: given by the package's rule %1.", "Installed",
         "Install's rule (access for the plugdev group, USB memory limit) %1: %2."},
        {"zh_CN", "部分安装", "当前座席用户的访问权限：由软件包的规则 %1 提供。", "已安装",
         "安装写入的规则（plugdev组的访问权限、USB内存上限）%1：%2。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QTranslator tool;
        const bool chinese = QString::fromLatin1(c.language) == "zh_CN";
        if (chinese) {
            ASSERT_TRUE(tool.load("DORV_Driver_Installation_Tool_zh_CN.qm", QCoreApplication::applicationDirPath()));
            QCoreApplication::installTranslator(&tool);
        }
        const QString absent = chinese ? QString::fromUtf8("不存在") : QStringLiteral("absent");
        const QString present = chinese ? QString::fromUtf8("存在") : QStringLiteral("present");
        auto window = makeWindow();
        // (makeWindow waits for the English status alone)
        ASSERT_TRUE(dorvtest::waitUntil([&] { return window->usbStatus()->text() == QString::fromUtf8(c.partly); },
                                        5000))
            << window->usbStatus()->text().toStdString();
        QString usb = window->usbDetails()->text();
        EXPECT_TRUE(usb.contains(QString::fromUtf8(c.access).arg(packageRule))) << usb.toStdString();
        EXPECT_TRUE(usb.contains(QString::fromUtf8(c.installRule).arg(installRule, absent))) << usb.toStdString();
        EXPECT_TRUE(enabled(*window, QMainWidget::InstallUsb));
        // "Partly installed" does not by itself enable Uninstall: here, unlike after a half-done
        // Install, nothing of Install's own is on the machine.
        EXPECT_FALSE(enabled(*window, QMainWidget::UninstallUsb)) << "the package's rule is not Install's to take away";

        window->button(QMainWidget::InstallUsb)->click();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window); }, 5000));
        EXPECT_EQ(window->usbStatus()->text(), QString::fromUtf8(c.installed));
        usb = window->usbDetails()->text();
        EXPECT_TRUE(usb.contains(QString::fromUtf8(c.installRule).arg(installRule, present))) << usb.toStdString();

        window->button(QMainWidget::UninstallUsb)->click();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window); }, 5000));
        // Back to "Partly installed" and not "Uninstalled", because the package's rule still gives
        // its access.
        EXPECT_EQ(window->usbStatus()->text(), QString::fromUtf8(c.partly));
        EXPECT_TRUE(QFile::exists(packageRule));
        // The message is evaluated only when the check fails, so last() is not called on an empty
        // list.
        EXPECT_TRUE(boxes().isEmpty()) << boxes().last().text.toStdString();
        QCoreApplication::removeTranslator(&tool);
    }
}

// The administrator step through pkexec (a stand-in that runs the command as a user without
// rights) and the real helper, which refuses: its reason reaches the user in the window's
// language, though the helper runs with no translation.
TEST_F(DriverInstallWindowTest, TheHelpersReasonsAreShownInTheWindowsLanguage)
{
    const QString pkexec = tempPath("pkexec");
    const QString argsFile = tempPath("pkexec-arguments");
    // The script notes its arguments one per line, then runs them as a command. When the tests run
    // as root it first drops to user and group 65534, because the helper would otherwise have the
    // rights whose absence is tested. The path climbs out of the machine folder, to where
    // tempPath() looks for the script.
    write("/../pkexec", ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile +
                         "'\nif [ \"$(id -u)\" = 0 ]; then exec setpriv --reuid=65534 --regid=65534 --clear-groups "
                         "\"$@\"; fi\nexec \"$@\"\n")
                            .toUtf8());
    // Execute permission is what lets the script be started as a program; it is given once the
    // file is written.
    QFile::setPermissions(pkexec, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther);
    const QString helper = QStringLiteral(DORV_HOST_HELPER);
    const struct {
        const char* language;
        const char* reason;
    } cases[] = {{"en", "Not everything could be done:\nThis step needs administrator rights."},
                 {"zh_CN", "部分操作未能完成：\n此步骤需要管理员权限。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QTranslator tool, shared;
        if (QString::fromLatin1(c.language) == "zh_CN") {
            ASSERT_TRUE(tool.load("DORV_Driver_Installation_Tool_zh_CN.qm", QCoreApplication::applicationDirPath()));
            QCoreApplication::installTranslator(&tool);
        }
        responder.clear();
        auto window = makeWindow();
        // An installed copy: the helper and this program count as the administrator's own.
        window->setStepSetup({helper, pkexec, QCoreApplication::applicationFilePath(), false,
                              [](const QString&) { return true; }});
        window->button(QMainWidget::InstallUsb)->click();
        // Longer than the other waits, as real processes are started here: the shell script and
        // the helper.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window) && boxes().size() == 1; }, 20000));
        EXPECT_EQ(boxes().last().text, QString::fromUtf8(c.reason));
        QFile args(argsFile);
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        // Two lines, the helper's path and the operation's word: nothing else from the window
        // reaches the command that would run with administrator rights.
        EXPECT_EQ(args.readAll(), (helper + "\ninstall-usb\n").toUtf8()) << "pkexec runs the helper with one fixed word";
        QCoreApplication::removeTranslator(&tool);
    }
}

// The check on who may change a program is replaced by one that accepts any path but this
// program's own. The window must then start no step and give the user a command to type instead.
TEST_F(DriverInstallWindowTest, ACopyThatIsNotInstalledRefusesAndGivesTheSudoCommandOfTheInstalledHelper)
{
    const QStringList before = etc();
    auto window = makeWindow();
    const QString self = QCoreApplication::applicationFilePath();
    // The installed helper is there, this copy is not installed.
    window->setStepSetup({PrivilegedStep::installedHelper(), "/usr/bin/pkexec", self, false,
                          [self](const QString& path) { return path != self; }});
    // Nothing is installed, so the button is disabled and click() would do nothing; it is enabled
    // by hand to reach the refusal.
    window->button(QMainWidget::UninstallUsb)->setEnabled(true);
    window->button(QMainWidget::UninstallUsb)->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().last().text.endsWith("\nsudo " + PrivilegedStep::installedHelper() + " uninstall-usb"))
        << boxes().last().text.toStdString();
    // Pinned as a literal because the check above takes the path from the same function and would
    // follow any change to it.
    EXPECT_EQ(PrivilegedStep::installedHelper(), QStringLiteral("/usr/libexec/dorv-capture/dorv-host-helper"));
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(idle(*window));
    EXPECT_EQ(etc(), before);
}

}  // namespace
