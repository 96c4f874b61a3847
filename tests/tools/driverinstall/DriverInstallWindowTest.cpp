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

#include <QTimer>

#include <memory>

namespace {

class DriverInstallWindowTest : public HostSetupTest
{
protected:
    // The window over the test's machine, with an administrator step that runs the operation
    // on it in this process, as the real step does on the machine.
    std::unique_ptr<QMainWidget> makeWindow(bool canElevate = true)
    {
        auto window = std::make_unique<QMainWidget>(setup());
        window->setSettleMs(0);
        if (canElevate) {
            window->setElevator([this](CameraHostSetup::Operation operation,
                                       std::function<void(int, const QString&)> done) {
                ++steps;
                if (stepExitCode >= 0) {
                    QTimer::singleShot(0, [done, this] { done(stepExitCode, QStringLiteral("refused")); });
                    return;
                }
                CameraHostSetup machine = setup();
                QString errors;
                const bool ok = machine.apply(operation, &errors);
                QTimer::singleShot(0, [done, ok, errors] { done(ok ? 0 : QMainWidget::kStepFailed, errors); });
            });
        } else {
            window->setElevator(QMainWidget::Elevator());
        }
        EXPECT_TRUE(dorvtest::waitUntil([&] { return window->gigeStatus()->text() != "Error"; }, 5000));
        return window;
    }
    static bool enabled(QMainWidget& w, int op) { return w.button(op)->isEnabled(); }
    // The message boxes shown so far (the loading dialog is recorded too).
    QList<JUXCustomBoxRecord> boxes() const
    {
        QList<JUXCustomBoxRecord> list;
        for (const JUXCustomBoxRecord& r : responder.records())
            if (r.kind == JUXCustomBoxRecord::Information)
                list << r;
        return list;
    }
    static bool idle(QMainWidget& w) { return w.pendingOperation() == QMainWidget::None; }

    int steps = 0;
    int stepExitCode = -1;  // >= 0: the step ends with this code instead of running
    JUXCustomTestResponder responder;
};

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
    EXPECT_TRUE(gige.contains("net.core.rmem_max): 212992 bytes, 33554432 needed.")) << gige.toStdString();
    EXPECT_TRUE(gige.contains(root + "/etc/sysctl.d/60-dorv-gige-vision.conf: absent.")) << gige.toStdString();
    EXPECT_TRUE(gige.contains("Why 32 MiB")) << gige.toStdString();
    const QString usb = window->usbDetails()->text();
    EXPECT_TRUE(usb.contains(root + "/etc/udev/rules.d/70-dorv-usb3-vision.rules: absent.")) << usb.toStdString();
    EXPECT_TRUE(usb.contains("(usbfs_memory_mb): 16 MB, 1000 MB needed.")) << usb.toStdString();
    EXPECT_TRUE(window->filterDriverNote()->text().startsWith("GigE Vision filter driver: not available on this system."));

    // Set up by hand, the machine reads as installed.
    write("/etc/udev/rules.d/70-dorv-usb3-vision.rules", CameraHostSetup::udevRuleContent(16));
    write("/sys/module/usbcore/parameters/usbfs_memory_mb", "0\n");
    window->OnTimerRefresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return window->usbStatus()->text() == "Installed"; }, 5000));
    EXPECT_TRUE(window->usbDetails()->text().contains("(usbfs_memory_mb): no limit"));
    EXPECT_FALSE(enabled(*window, QMainWidget::InstallUsb));
    EXPECT_TRUE(enabled(*window, QMainWidget::UninstallUsb));
}

TEST_F(DriverInstallWindowTest, InstallAndUninstallRunTheAdministratorStepAndEndWhenTheStateShows)
{
    auto window = makeWindow();
    window->button(QMainWidget::InstallUsb)->click();
    EXPECT_EQ(window->pendingOperation(), QMainWidget::InstallUsb);
    EXPECT_TRUE(window->loadingDialog()->isVisible());
    EXPECT_EQ(window->loadingDialog()->LabelText(), QStringLiteral("Installing USB Driver..."));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window); }, 5000));
    EXPECT_FALSE(window->loadingDialog()->isVisible());
    EXPECT_EQ(window->usbStatus()->text(), QStringLiteral("Installed"));
    EXPECT_TRUE(boxes().isEmpty()) << "nothing to report";
    EXPECT_EQ(read("/etc/udev/rules.d/70-dorv-usb3-vision.rules"), CameraHostSetup::udevRuleContent(16));

    window->button(QMainWidget::UninstallUsb)->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window); }, 5000));
    EXPECT_EQ(window->usbStatus()->text(), QStringLiteral("Uninstalled"));
    EXPECT_FALSE(QFile::exists(root + "/etc/udev/rules.d/70-dorv-usb3-vision.rules"));
    EXPECT_EQ(steps, 2);
}

TEST_F(DriverInstallWindowTest, WhatTheStepCouldNotDoIsShown)
{
    auto window = makeWindow();
    failing << "sysctl";
    window->button(QMainWidget::InstallGige)->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return idle(*window) && boxes().size() == 1; }, 5000));
    EXPECT_TRUE(boxes().last().text.startsWith("Not everything could be done:\n\"sysctl --system\" failed."))
        << boxes().last().text.toStdString();
    EXPECT_EQ(window->gigeStatus()->text(), QStringLiteral("Uninstalled"));
    EXPECT_TRUE(window->gigeDetails()->text().contains("60-dorv-gige-vision.conf: present."));
}

TEST_F(DriverInstallWindowTest, WithoutAdministratorRightsTheUserIsToldHowAndNothingChanges)
{
    const QStringList before = etc();
    {
        auto window = makeWindow(false);
        window->button(QMainWidget::InstallGige)->click();
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes().last().text.contains("need administrator rights")) << boxes().last().text.toStdString();
        EXPECT_TRUE(boxes().last().text.contains("sudo "));
        EXPECT_TRUE(idle(*window));
        EXPECT_FALSE(window->loadingDialog()->isVisible());
    }
    for (int code : {QMainWidget::kNotAuthorised, QMainWidget::kNoAuthorisation}) {
        SCOPED_TRACE(code);
        responder.clear();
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

}  // namespace
