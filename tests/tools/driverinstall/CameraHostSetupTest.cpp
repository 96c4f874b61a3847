// What "installed" means for GigE Vision and USB3 Vision cameras on Linux, read from a
// machine folder of the test's own, and the administrator steps that put it in place and
// take it away: exactly our two files, the live kernel values, the fixed system programs.
#include "HostSetupFixture.h"

#include <QProcessEnvironment>

namespace {

TEST_F(HostSetupTest, StateIsTheMachinesLiveValuesAndOurFiles)
{
    const QByteArray rule = CameraHostSetup::udevRuleContent(16);
    const struct {
        const char* name;
        const char* rmem;
        bool sysctlFile;
        const char* usbfs;
        QByteArray udevRule;  // empty: no file
        bool rmemEnough, gigeFileOk, usbInstalled;
    } cases[] = {
        {"a fresh machine", "212992", false, "16", {}, false, false, false},
        {"buffer raised by hand, not for good", "33554432", false, "16", {}, true, false, false},
        {"our file, not yet applied", "212992", true, "16", {}, false, true, false},
        {"our file applied", "67108864", true, "16", {}, true, true, false},
        {"rule, but the usbfs limit still low", "212992", false, "16", rule, false, false, false},
        {"rule and usbfs limit", "212992", false, "1000", rule, false, false, true},
        {"rule and no usbfs limit at all", "212992", false, "0", rule, false, false, true},
        {"usbfs limit without the rule", "212992", false, "2048", {}, false, false, false},
        {"somebody else's rule in our file", "212992", false, "1000", "SUBSYSTEM==\"usb\", MODE=\"0666\"\n",
         false, false, false},
        {"unreadable kernel values", "", false, "x", rule, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("/proc/sys/net/core/rmem_max", c.rmem);
        write("/sys/module/usbcore/parameters/usbfs_memory_mb", c.usbfs);
        QFile::remove(root + "/etc/sysctl.d/60-dorv-gige-vision.conf");
        QFile::remove(root + "/etc/udev/rules.d/70-dorv-usb3-vision.rules");
        if (c.sysctlFile)
            write("/etc/sysctl.d/60-dorv-gige-vision.conf", CameraHostSetup::sysctlContent(212992));
        if (!c.udevRule.isEmpty())
            write("/etc/udev/rules.d/70-dorv-usb3-vision.rules", c.udevRule);
        const CameraHostState state = setup().readState();
        EXPECT_EQ(state.rmemEnough(), c.rmemEnough);
        EXPECT_EQ(state.sysctlFilePresent, c.gigeFileOk);
        EXPECT_EQ(state.usbInstalled(), c.usbInstalled);
        // The client of this test has no capability (and cannot get one without root).
        EXPECT_EQ(state.gigeInstalled(),
                  c.rmemEnough && c.gigeFileOk && !CameraHostSetup::sdkUsesPacketSocket());
    }
}

TEST_F(HostSetupTest, InstallAndUninstallWriteAndRemoveExactlyOurFilesAndApplyThem)
{
    const QStringList before = etc();
    CameraHostSetup s = setup();
    QString errors;

    // GigE Vision: the file, the kernel value through "sysctl --system".
    const bool gigeDone = s.apply(CameraHostSetup::InstallGige, &errors);
    EXPECT_EQ(gigeDone, !CameraHostSetup::sdkUsesPacketSocket()) << errors.toStdString();
    EXPECT_EQ(read("/etc/sysctl.d/60-dorv-gige-vision.conf"), CameraHostSetup::sysctlContent(212992));
    EXPECT_EQ(QFileInfo(root + "/etc/sysctl.d/60-dorv-gige-vision.conf").permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                  QFile::ReadOther);
    EXPECT_EQ(read("/proc/sys/net/core/rmem_max").trimmed(), QByteArray("33554432"));
    EXPECT_EQ(takeCommands(), QStringList{"sysctl --system"});
    EXPECT_TRUE(s.readState().rmemEnough());
    EXPECT_TRUE(s.readState().sysctlFilePresent);

    // USB3 Vision: the rule, the usbfs limit at once, and udev told about both.
    ASSERT_TRUE(s.apply(CameraHostSetup::InstallUsb, &errors)) << errors.toStdString();
    EXPECT_EQ(read("/etc/udev/rules.d/70-dorv-usb3-vision.rules"), CameraHostSetup::udevRuleContent(16));
    EXPECT_EQ(read("/sys/module/usbcore/parameters/usbfs_memory_mb").trimmed(), QByteArray("1000"));
    EXPECT_EQ(takeCommands(), (QStringList{"udevadm control --reload",
                                           "udevadm trigger --action=change --subsystem-match=usb"}));
    EXPECT_TRUE(s.readState().usbInstalled());

    QStringList installed = before;
    installed << "/etc/sysctl.d/60-dorv-gige-vision.conf: " + QString::fromUtf8(CameraHostSetup::sysctlContent(212992))
              << "/etc/udev/rules.d/70-dorv-usb3-vision.rules: " + QString::fromUtf8(CameraHostSetup::udevRuleContent(16));
    installed.sort();
    EXPECT_EQ(etc(), installed) << "nothing else under /etc";

    // A second Install keeps the values from before the first one.
    s.apply(CameraHostSetup::InstallGige, &errors);
    EXPECT_EQ(read("/etc/sysctl.d/60-dorv-gige-vision.conf"), CameraHostSetup::sysctlContent(212992));
    takeCommands();

    // Uninstall: the files go, and the values from before come back.
    ASSERT_TRUE(s.apply(CameraHostSetup::UninstallGige, &errors)) << errors.toStdString();
    EXPECT_EQ(takeCommands(), (QStringList{"sysctl -w net.core.rmem_max=212992", "sysctl --system"}));
    EXPECT_EQ(read("/proc/sys/net/core/rmem_max").trimmed(), QByteArray("212992"));
    ASSERT_TRUE(s.apply(CameraHostSetup::UninstallUsb, &errors)) << errors.toStdString();
    EXPECT_EQ(read("/sys/module/usbcore/parameters/usbfs_memory_mb").trimmed(), QByteArray("16"));
    EXPECT_EQ(takeCommands(), (QStringList{"udevadm control --reload",
                                           "udevadm trigger --action=change --subsystem-match=usb"}));
    EXPECT_EQ(etc(), before);
    EXPECT_FALSE(s.readState().gigeInstalled());
    EXPECT_FALSE(s.readState().usbInstalled());
}

TEST_F(HostSetupTest, FailedStepsAreNamedAndTheOthersStillDone)
{
    failing << "sysctl" << "udevadm";
    CameraHostSetup s = setup();
    QString errors;
    EXPECT_FALSE(s.apply(CameraHostSetup::InstallGige, &errors));
    EXPECT_TRUE(errors.contains("\"sysctl --system\" failed. sysctl: refused")) << errors.toStdString();
    EXPECT_TRUE(s.readState().sysctlFilePresent) << "the file is in place for the next start";
    EXPECT_FALSE(s.apply(CameraHostSetup::InstallUsb, &errors));
    EXPECT_TRUE(errors.contains("\"udevadm control --reload\" failed.")) << errors.toStdString();
    EXPECT_TRUE(s.readState().usbInstalled()) << "rule and limit are in place; udev reads the rule when it starts";

    // A place the step cannot write into (a file where the folder should be): nothing is
    // half-written, nothing applied, the reason named.
    QDir(root + "/etc/sysctl.d").removeRecursively();
    write("/etc/sysctl.d", "not a folder");
    failing.clear();
    takeCommands();
    EXPECT_FALSE(s.apply(CameraHostSetup::InstallGige, &errors));
    EXPECT_TRUE(errors.startsWith("Cannot write " + root + "/etc/sysctl.d/60-dorv-gige-vision.conf"))
        << errors.toStdString();
    EXPECT_FALSE(takeCommands().contains("sysctl --system")) << "nothing to apply";
    EXPECT_EQ(read("/etc/sysctl.d"), QByteArray("not a folder"));
}

TEST_F(HostSetupTest, PacketSocketCapabilityGoesOnlyToAClientOnlyTheAdministratorCanChange)
{
    if (!CameraHostSetup::sdkUsesPacketSocket())
        GTEST_SKIP() << "the camera SDK of this build opens no packet socket";
    write("/../bin/DORV_CAPTURE", "a client anybody here may replace");
    QString errors;
    EXPECT_FALSE(setup().apply(CameraHostSetup::InstallGige, &errors));
    EXPECT_TRUE(errors.contains("users other than the administrator can change it")) << errors.toStdString();
    EXPECT_EQ(takeCommands(), QStringList{"sysctl --system"}) << "no setcap";
    EXPECT_EQ(setup().readState().packetCapability, CameraHostState::Capability::Missing);

    // A program of the system itself is the administrator's only: the capability is asked for
    // (the stand-in runs nothing).
    const QString systemProgram = "/usr/bin/env";
    ASSERT_TRUE(CameraHostSetup::isAdministratorOnly(systemProgram));
    EXPECT_FALSE(CameraHostSetup::isAdministratorOnly(tempPath("bin/DORV_CAPTURE")));
    setup(systemProgram).apply(CameraHostSetup::InstallGige, &errors);
    EXPECT_EQ(takeCommands(), (QStringList{"sysctl --system", "setcap cap_net_raw+ep /usr/bin/env"}));
    EXPECT_EQ(setup(tempPath("bin/absent")).readState().packetCapability, CameraHostState::Capability::NoClient);
}

TEST(CapabilityRecord, NetRawCountsWhenPermittedAndEffective)
{
    const auto record = [](uint32_t magic, uint32_t permitted, int size) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[i] = char(magic >> (8 * i));
            if (size >= 8)
                bytes[4 + i] = char(permitted >> (8 * i));
        }
        return bytes;
    };
    const uint32_t netRaw = 1u << 13;
    const struct {
        const char* name;
        QByteArray bytes;
        bool granted;
    } cases[] = {
        {"revision 2, effective", record(0x02000001, netRaw, 20), true},
        {"revision 3, effective", record(0x03000001, netRaw | 1u << 12, 24), true},
        {"revision 1, effective", record(0x01000001, netRaw, 12), true},
        {"not effective", record(0x02000000, netRaw, 20), false},
        {"another capability", record(0x02000001, 1u << 12, 20), false},
        {"size of another revision", record(0x02000001, netRaw, 24), false},
        {"unknown revision", record(0x04000001, netRaw, 24), false},
        {"too short", record(0x02000001, netRaw, 8), false},
        {"no record", QByteArray(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CameraHostSetup::grantsNetRaw(c.bytes), c.granted) << c.name;
}

TEST_F(HostSetupTest, OnlyTheFourOperationWordsAreAccepted)
{
    CameraHostSetup::Operation operation;
    for (auto each : {CameraHostSetup::InstallGige, CameraHostSetup::UninstallGige, CameraHostSetup::InstallUsb,
                      CameraHostSetup::UninstallUsb}) {
        ASSERT_TRUE(CameraHostSetup::operationFromWord(CameraHostSetup::operationWord(each), &operation));
        EXPECT_EQ(operation, each);
    }
    for (const char* word : {"", "install", "INSTALL-GIGE", "install-gige ", "install-gige;reboot"})
        EXPECT_FALSE(CameraHostSetup::operationFromWord(QString::fromLatin1(word), &operation)) << word;
}

TEST_F(HostSetupTest, SystemProgramsAreFoundOnlyInTheSystemsOwnFolders)
{
    // A "sysctl" of the user's, first on the search path, is never the one that runs.
    write("/../fake/sysctl", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(tempPath("fake/sysctl"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tempPath("fake").toUtf8() + ":" + path);
    const QString found = CameraHostSetup::systemProgram("sysctl");
    qputenv("PATH", path);
    EXPECT_FALSE(found.startsWith(tempPath(QString()))) << found.toStdString();
    EXPECT_TRUE(found.isEmpty() || found.startsWith("/usr/sbin/") || found.startsWith("/usr/bin/") ||
                found.startsWith("/sbin/") || found.startsWith("/bin/"))
        << found.toStdString();
    for (const char* name : {"../tmp/sysctl", "/usr/sbin/sysctl", "", "sysctl --system"})
        EXPECT_TRUE(CameraHostSetup::systemProgram(QString::fromLatin1(name)).isEmpty()) << name;
}

}  // namespace
