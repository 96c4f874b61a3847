#include "DITUpdateStatusThread.h"
#include "JUXCustomLabels.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "QMainWidget.h"
#include "TestClock.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class DriverInstallWindowTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        settings.driverFolder = tempPath("DORV");
        settings.gigeDevice = tempPath("dev/JuxGEVFilter");
        settings.usbInstalled = tempPath("rules/90-dorv-u3v.rules");
        QDir().mkpath(tempPath("dev"));
        QDir().mkpath(tempPath("rules"));
    }
    static void touch(const QString& path, const QByteArray& content = QByteArray(), bool executable = false)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (executable) {
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
    }
    // A driver program that "installs" the GigE driver by creating its device, or does nothing.
    void installScript(const QString& relative, const QString& creates)
    {
        QByteArray body = "#!/bin/sh\n";
        if (!creates.isEmpty()) {
            body += "touch '" + creates.toUtf8() + "'\n";
        }
        touch(settings.driverFolder + relative, body, true);
    }
    // Builds the window and waits for the status of its first look at the drivers.
    std::unique_ptr<QMainWidget> makeWindow()
    {
        auto window = std::make_unique<QMainWidget>(settings);
        window->setClock([this] { return clock.nowMs(); });
        window->setSettleMs(0);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return window->gigeStatus()->text() != "Error"; }, 5000));
        return window;
    }
    static bool enabled(QMainWidget& w, int op) { return w.button(op)->isEnabled(); }

    DriverInstallSettings settings;
    dorvtest::TestClock clock;
    JUXCustomTestResponder responder;
};

TEST_F(DriverInstallWindowTest, ShowsEachDriversStateAndOffersTheMatchingButton)
{
    {
        auto window = makeWindow();
        EXPECT_EQ(window->TitleText(), QStringLiteral("Driver Installation Tool"));
        EXPECT_EQ(window->size(), QSize(480, 300));
        EXPECT_EQ(window->refreshTimer()->interval(), 20000);
        EXPECT_TRUE(window->refreshTimer()->isActive());
        EXPECT_EQ(window->gigeStatus()->text(), QStringLiteral("Uninstalled"));
        EXPECT_EQ(window->usbStatus()->text(), QStringLiteral("Uninstalled"));
        EXPECT_TRUE(enabled(*window, QMainWidget::InstallGige));
        EXPECT_FALSE(enabled(*window, QMainWidget::UninstallGige));
        EXPECT_TRUE(enabled(*window, QMainWidget::InstallUsb));
        EXPECT_FALSE(enabled(*window, QMainWidget::UninstallUsb));
    }
    touch(settings.gigeDevice);
    touch(settings.usbInstalled);
    auto window = makeWindow();
    EXPECT_EQ(window->gigeStatus()->text(), QStringLiteral("Installed"));
    EXPECT_EQ(window->usbStatus()->text(), QStringLiteral("Installed"));
    EXPECT_FALSE(enabled(*window, QMainWidget::InstallGige));
    EXPECT_TRUE(enabled(*window, QMainWidget::UninstallGige));
    EXPECT_FALSE(enabled(*window, QMainWidget::InstallUsb));
    EXPECT_TRUE(enabled(*window, QMainWidget::UninstallUsb));
}

TEST_F(DriverInstallWindowTest, MissingOrUnrunnableProgramIsReportedAndNothingWaits)
{
    auto window = makeWindow();
    window->button(QMainWidget::InstallGige)->click();
    ASSERT_EQ(responder.count(), 1);
    // The box names the missing file.
    EXPECT_EQ(responder.last().text, QStringLiteral("File doesn't exist.\n") +
                                         QFileInfo(window->scriptPath(QMainWidget::InstallGige)).absoluteFilePath());
    EXPECT_EQ(responder.last().title, QStringLiteral("Prompt"));
    EXPECT_EQ(window->pendingOperation(), QMainWidget::None);
    EXPECT_FALSE(window->loadingDialog()->isVisible());
    EXPECT_TRUE(enabled(*window, QMainWidget::InstallGige));
    EXPECT_FALSE(enabled(*window, QMainWidget::UninstallGige));

    // Present but not a program this system can start.
    touch(window->scriptPath(QMainWidget::InstallUsb), "@echo off\r\npnputil /add-driver dorvu3v.inf\r\n");
    window->button(QMainWidget::InstallUsb)->click();
    ASSERT_EQ(responder.count(), 2);
    EXPECT_TRUE(responder.last().text.startsWith(QStringLiteral("The driver program cannot be run")));
    EXPECT_EQ(window->pendingOperation(), QMainWidget::None);
    EXPECT_FALSE(window->loadingDialog()->isVisible());
}

TEST_F(DriverInstallWindowTest, ScriptPathsFollowTheDriverFolder)
{
    auto window = makeWindow();
    EXPECT_EQ(window->scriptPath(QMainWidget::InstallGige), settings.driverFolder + "/Drivers/GigE/install.bat");
    EXPECT_EQ(window->scriptPath(QMainWidget::UninstallGige), settings.driverFolder + "/Drivers/GigE/uninstall.bat");
    EXPECT_EQ(window->scriptPath(QMainWidget::InstallUsb), settings.driverFolder + "/Drivers/Usb3.0/install.bat");
    EXPECT_EQ(window->scriptPath(QMainWidget::UninstallUsb), settings.driverFolder + "/Drivers/Usb3.0/uninstall.exe");
    EXPECT_EQ(window->scriptPath(0), QString());
}

TEST_F(DriverInstallWindowTest, InstallThatTakesEffectIsSettledAtTheNextStatus)
{
    installScript("/Drivers/GigE/install.bat", settings.gigeDevice);
    auto window = makeWindow();
    window->button(QMainWidget::InstallGige)->click();
    EXPECT_EQ(window->pendingOperation(), QMainWidget::InstallGige);
    EXPECT_TRUE(window->loadingDialog()->isVisible());
    EXPECT_TRUE(window->loadingDialog()->isModal());
    EXPECT_EQ(window->loadingDialog()->LabelText(), QStringLiteral("Installing GigE Driver..."));

    ASSERT_TRUE(dorvtest::waitUntil([&] { return QFile::exists(settings.gigeDevice); }, 5000)) << "the program ran";
    window->OnTimerRefresh();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return window->pendingOperation() == QMainWidget::None; }, 5000));
    EXPECT_FALSE(window->loadingDialog()->isVisible());
    EXPECT_EQ(window->gigeStatus()->text(), QStringLiteral("Installed"));
    EXPECT_TRUE(enabled(*window, QMainWidget::UninstallGige));
}

TEST_F(DriverInstallWindowTest, UnchangedStatusKeepsWaitingForFiveMinutes)
{
    touch(settings.usbInstalled);
    installScript("/Drivers/Usb3.0/uninstall.exe", QString());  // does nothing
    auto window = makeWindow();
    window->button(QMainWidget::UninstallUsb)->click();
    ASSERT_EQ(window->pendingOperation(), QMainWidget::UninstallUsb);

    clock.advanceMs(299999);
    window->onUpdateStatus(false, true);
    EXPECT_EQ(window->pendingOperation(), QMainWidget::UninstallUsb);
    EXPECT_TRUE(window->loadingDialog()->isVisible());

    // A change of the other driver is not the one waited for.
    window->onUpdateStatus(true, true);
    EXPECT_EQ(window->pendingOperation(), QMainWidget::UninstallUsb);

    clock.advanceMs(1);
    window->onUpdateStatus(false, true);
    EXPECT_EQ(window->pendingOperation(), QMainWidget::None);
    EXPECT_FALSE(window->loadingDialog()->isVisible());
}

TEST_F(DriverInstallWindowTest, StatusDuringTheSettlingPauseOnlyRefreshesTheLabels)
{
    installScript("/Drivers/GigE/uninstall.bat", QString());
    touch(settings.gigeDevice);
    auto window = makeWindow();
    window->setSettleMs(60000);  // the pause outlasts this test
    window->button(QMainWidget::UninstallGige)->click();
    window->onUpdateStatus(false, false);
    EXPECT_EQ(window->pendingOperation(), QMainWidget::UninstallGige) << "settling, not yet done";
    window->onUpdateStatus(true, false);
    EXPECT_EQ(window->gigeStatus()->text(), QStringLiteral("Installed"));
    EXPECT_EQ(window->pendingOperation(), QMainWidget::UninstallGige);
    EXPECT_TRUE(window->loadingDialog()->isVisible());
}

TEST_F(DriverInstallWindowTest, SettingsComeFromTheProgramDataFolder)
{
    const DriverInstallSettings defaults = DriverInstallSettings::load();
    EXPECT_EQ(defaults.gigeDevice, QStringLiteral("/dev/JuxGEVFilter"));
    EXPECT_EQ(defaults.driverFolder, QStringLiteral("/opt/DORV"));
    {
        QSettings ini(DriverInstallSettings::fileName(), QSettings::IniFormat);
        ini.setValue("Driver/GigEDevicePath", settings.gigeDevice);
        ini.setValue("Driver/DriverFolder", settings.driverFolder);
    }
    const DriverInstallSettings stored = DriverInstallSettings::load();
    EXPECT_EQ(stored.gigeDevice, settings.gigeDevice);
    EXPECT_EQ(stored.driverFolder, settings.driverFolder);
}

}  // namespace
