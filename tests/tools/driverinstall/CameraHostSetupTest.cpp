// What "installed" means for GigE Vision and USB3 Vision cameras on Linux, read from a
// machine folder of the test's own, and the administrator steps that put it in place and
// take it away: exactly our two files, the live kernel values, the fixed system programs.
#include "HostSetupFixture.h"

#include <QProcessEnvironment>

namespace {

// The state is worked out from the live kernel values and the files each time it is read. Value
// and file are judged apart, so either can be right without the other.
TEST_F(HostSetupTest, StateIsTheMachinesLiveValuesAndOurFiles)
{
    // The 16 is the usbfs limit from before the install, kept in the rule so that Uninstall can
    // restore it; true makes the rule name the plugdev group.
    const QByteArray rule = CameraHostSetup::udevRuleContent(16, true);
    // USB counts as installed only with our rule and a sufficient limit: the rule with 16 fails,
    // with 1000 or 0 it passes, and 2048 without the rule fails. 0 means no limit, so the
    // unreadable "x" must not be taken for a number: a plain toInt() would make it 0 and pass.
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
        {"rule of a machine without plugdev", "212992", false, "1000", CameraHostSetup::udevRuleContent(16, false),
         false, false, true},
        {"usbfs limit without the rule", "212992", false, "2048", {}, false, false, false},
        {"somebody else's rule in our file", "212992", false, "1000", "SUBSYSTEM==\"usb\", MODE=\"0666\"\n",
         false, false, false},
        {"unreadable kernel values", "", false, "x", rule, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("/proc/sys/net/core/rmem_max", c.rmem);
        write("/sys/module/usbcore/parameters/usbfs_memory_mb", c.usbfs);
        // Files of the row before have to go first, since their presence alone would change the
        // result of this one.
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
    // etc() gives one "path: content" entry per file, so comparing two lists shows added, removed
    // and changed files alike.
    const QStringList before = etc();
    // A client only the administrator can change, whose libraries are the system's.
    const QString client = "/usr/bin/env";
    CameraHostSetup s = setup(client);
    QString errors;
    const QString sysctlFile = root + "/etc/sysctl.d/60-dorv-gige-vision.conf";
    // The setcap step is expected only where the SDK opens packet sockets, so the same test holds
    // for both kinds of build.
    const QStringList setcap = CameraHostSetup::sdkUsesPacketSocket() ? QStringList{"setcap cap_net_raw+ep " + client}
                                                                      : QStringList();

    // GigE Vision: the file, the kernel value through "sysctl -p" on that file alone.
    ASSERT_TRUE(s.apply(CameraHostSetup::InstallGige, &errors)) << errors.toStdString();
    // 212992 is the buffer limit from before the install, written into the file as the value for
    // Uninstall to restore.
    EXPECT_EQ(read("/etc/sysctl.d/60-dorv-gige-vision.conf"), CameraHostSetup::sysctlContent(212992));
    // Qt gives owner, user, group and other one hex digit each, so 0x7777 keeps all the permission
    // bits. The expected set is mode 0644; the User bits repeat the Owner bits because the test's
    // user owns the file.
    EXPECT_EQ(QFileInfo(sysctlFile).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                  QFile::ReadOther);
    EXPECT_EQ(read("/proc/sys/net/core/rmem_max").trimmed(), QByteArray("33554432"));
    // takeCommands() hands over the commands recorded so far and empties the record, so each
    // comparison sees only the steps since the last call. The order counts: sysctl first, then
    // setcap.
    EXPECT_EQ(takeCommands(), QStringList{"sysctl -p " + sysctlFile} + setcap);
    EXPECT_TRUE(s.readState().rmemEnough());
    EXPECT_TRUE(s.readState().sysctlFilePresent);

    // USB3 Vision: the rule, the usbfs limit at once, and udev told about both, for the
    // devices the rule matches alone.
    ASSERT_TRUE(s.apply(CameraHostSetup::InstallUsb, &errors)) << errors.toStdString();
    EXPECT_EQ(read("/etc/udev/rules.d/70-dorv-usb3-vision.rules"), CameraHostSetup::udevRuleContent(16, false));
    EXPECT_FALSE(read("/etc/udev/rules.d/70-dorv-usb3-vision.rules").contains("plugdev\""))
        << "this machine has no plugdev group";
    // No command in the list below sets this limit; the step writes the kernel parameter itself.
    EXPECT_EQ(read("/sys/module/usbcore/parameters/usbfs_memory_mb").trimmed(), QByteArray("1000"));
    // The reload has to come before the trigger, or udev would handle the change events with its
    // old rules. The trigger makes the rule count for cameras already plugged in.
    const QStringList udev{"udevadm control --reload",
                           "udevadm trigger --action=change --subsystem-match=usb "
                           "--property-match=ID_USB_INTERFACES=*:ef05??:*"};
    EXPECT_EQ(takeCommands(), udev);
    EXPECT_TRUE(s.readState().usbInstalled());

    // The expected list is the earlier one plus our two entries, sorted because etc() lists its
    // entries in order.
    QStringList installed = before;
    installed << "/etc/sysctl.d/60-dorv-gige-vision.conf: " + QString::fromUtf8(CameraHostSetup::sysctlContent(212992))
              << "/etc/udev/rules.d/70-dorv-usb3-vision.rules: " +
                     QString::fromUtf8(CameraHostSetup::udevRuleContent(16, false));
    installed.sort();
    EXPECT_EQ(etc(), installed) << "nothing else under /etc";

    // A second Install keeps the values from before the first one.
    s.apply(CameraHostSetup::InstallGige, &errors);
    EXPECT_EQ(read("/etc/sysctl.d/60-dorv-gige-vision.conf"), CameraHostSetup::sysctlContent(212992));
    // The commands of the repeated install are dropped, so that the next check sees those of
    // Uninstall alone.
    takeCommands();

    // Uninstall: the files go, and the values from before come back; no other file of the
    // system is applied again.
    ASSERT_TRUE(s.apply(CameraHostSetup::UninstallGige, &errors)) << errors.toStdString();
    // The value comes from our own file, so it has to be read before the file is removed.
    EXPECT_EQ(takeCommands(), QStringList{"sysctl -w net.core.rmem_max=212992"});
    EXPECT_EQ(read("/proc/sys/net/core/rmem_max").trimmed(), QByteArray("212992"));
    ASSERT_TRUE(s.apply(CameraHostSetup::UninstallUsb, &errors)) << errors.toStdString();
    EXPECT_EQ(read("/sys/module/usbcore/parameters/usbfs_memory_mb").trimmed(), QByteArray("16"));
    // Removing the rule needs the same two udev commands, since udev would otherwise keep using
    // the rule it has already read.
    EXPECT_EQ(takeCommands(), udev);
    EXPECT_EQ(etc(), before);
    EXPECT_FALSE(s.readState().gigeInstalled());
    EXPECT_FALSE(s.readState().usbInstalled());
}

// The seat access rule the package installs is found where udev reads it, and only as udev
// reads it: a file of the same name in an earlier folder overrides it (an empty one, or a link
// to /dev/null, switches it off).
TEST_F(HostSetupTest, ThePackagesSeatAccessRuleCountsWhereUdevReadsIt)
{
    QFile packaged(QStringLiteral(DORV_PACKAGED_SEAT_RULE));
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    const QByteArray rule = packaged.readAll();
    // Checked first, because the tool recognises the rule by this line: if the package's text and
    // the tool's differed, the rows below would fail without showing why.
    ASSERT_TRUE(rule.contains(CameraHostSetup::seatAccessRuleLine())) << "the package's rule as the tool knows it";
    const QString name = "70-dorv-usb3-vision-access.rules";
    // A file of this name counts only if it is the first one in udev's folder order and holds our
    // line. With the package's rule in /usr/lib and an empty file in /etc, the one in /etc wins
    // and no rule is in force; a full copy in /etc wins too, and is then the one reported.
    const struct {
        const char* what;
        const char* folder;       // where the package's rule lies; none: not installed
        const char* override_;    // a file of the same name in this folder ...
        const char* overrideWith; // ... with this content; "->null": a link to /dev/null
        const char* found;        // the folder of the rule in force, or none
    } cases[] = {
        {"not installed", nullptr, nullptr, nullptr, nullptr},
        {"installed by the package", "/usr/lib/udev/rules.d", nullptr, nullptr, "/usr/lib/udev/rules.d"},
        {"installed on a system with /lib apart", "/lib/udev/rules.d", nullptr, nullptr, "/lib/udev/rules.d"},
        {"installed by hand under /usr/local", "/usr/local/lib/udev/rules.d", nullptr, nullptr,
         "/usr/local/lib/udev/rules.d"},
        {"switched off by an empty file", "/usr/lib/udev/rules.d", "/etc/udev/rules.d", "", nullptr},
        {"switched off by a link to /dev/null", "/usr/lib/udev/rules.d", "/etc/udev/rules.d", "->null", nullptr},
        {"replaced by the administrator's copy", "/usr/lib/udev/rules.d", "/etc/udev/rules.d", "copy",
         "/etc/udev/rules.d"},
        {"somebody else's rule of that name", nullptr, "/usr/lib/udev/rules.d", "SUBSYSTEM==\"usb\", MODE=\"0666\"\n",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each folder is cleared for every row, as a leftover in an earlier folder would hide the
        // rule of the next row. For a link, remove() takes away the link and not /dev/null.
        for (const char* folder : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                                   "/usr/lib/udev/rules.d", "/lib/udev/rules.d"})
            QFile::remove(root + folder + "/" + name);
        if (c.folder)
            write(QString(c.folder) + "/" + name, rule);
        if (c.override_) {
            const QString at = QString(c.override_) + "/" + name;
            if (QString(c.overrideWith) == "->null") {
                // QFile::link does not create folders, so the path is made first. The link points
                // to the real /dev/null, outside the test's root.
                QDir().mkpath(root + c.override_);
                ASSERT_TRUE(QFile::link("/dev/null", root + at));
            } else {
                write(at, QString(c.overrideWith) == "copy" ? rule : QByteArray(c.overrideWith));
            }
        }
        const CameraHostState state = setup().readState();
        // The reported path includes the root of the test's machine folder; with no rule in force
        // it is empty.
        EXPECT_EQ(state.seatAccessRule, c.found ? root + c.found + "/" + name : QString());
        EXPECT_EQ(state.usbSeatAccess(), c.found != nullptr);
        // The package's rule is not Install's: nothing for Uninstall to take away, and not whole.
        EXPECT_FALSE(state.usbAnyInPlace());
        EXPECT_FALSE(state.usbInstalled());
    }
}

TEST_F(HostSetupTest, UdevRuleNamesThePlugdevGroupOnlyWhereTheMachineHasOne)
{
    // The group must match by its whole name: "noplugdev" contains the word but is another group,
    // so the rule has to leave plugdev out. An empty group file is treated the same way.
    const struct {
        const char* group;
        bool plugdev;
    } cases[] = {
        {"root:x:0:\nplugdev:x:46:alice\n", true},
        {"root:x:0:\nnoplugdev:x:47:\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        write("/etc/group", c.group);
        CameraHostSetup s = setup("/usr/bin/env");
        QString errors;
        ASSERT_TRUE(s.apply(CameraHostSetup::InstallUsb, &errors)) << errors.toStdString();
        EXPECT_EQ(read("/etc/udev/rules.d/70-dorv-usb3-vision.rules").contains("GROUP=\"plugdev\""), c.plugdev);
        EXPECT_TRUE(s.readState().usbInstalled());
        // Without this the rule would still be in place when the next row installs, and that
        // install would not start from a fresh machine.
        ASSERT_TRUE(s.apply(CameraHostSetup::UninstallUsb, &errors)) << errors.toStdString();
    }
}

TEST_F(HostSetupTest, FailedStepsAreNamedAndTheOthersStillDone)
{
    // Programs named here refuse to run, which makes single steps fail while the file steps still
    // work.
    failing << "sysctl" << "udevadm";
    CameraHostSetup s = setup("/usr/bin/env");
    QString errors;
    // apply() reports failure although the file was written: false means that at least one step
    // failed, not that nothing was done.
    EXPECT_FALSE(s.apply(CameraHostSetup::InstallGige, &errors));
    EXPECT_TRUE(HostProblems::describe(errors).contains(
        "\"sysctl -p " + root + "/etc/sysctl.d/60-dorv-gige-vision.conf\" failed. sysctl: refused"))
        << errors.toStdString();
    EXPECT_TRUE(s.readState().sysctlFilePresent) << "the file is in place for the next start";
    EXPECT_FALSE(s.apply(CameraHostSetup::InstallUsb, &errors));
    EXPECT_TRUE(HostProblems::describe(errors).contains("\"udevadm control --reload\" failed.")) << errors.toStdString();
    EXPECT_TRUE(s.readState().usbInstalled()) << "rule and limit are in place; udev reads the rule when it starts";

    // A place the step cannot write into (a file where the folder should be): nothing is
    // half-written, nothing applied, the reason named.
    QDir(root + "/etc/sysctl.d").removeRecursively();
    write("/etc/sysctl.d", "not a folder");
    // The programs work again from here, so the write is the only step that can fail, and the
    // commands recorded so far are dropped.
    failing.clear();
    takeCommands();
    EXPECT_FALSE(s.apply(CameraHostSetup::InstallGige, &errors));
    // The same string held the earlier failures, so startsWith also shows that each apply() begins
    // with a fresh error text.
    EXPECT_TRUE(HostProblems::describe(errors).startsWith("Cannot write " + root +
                                                          "/etc/sysctl.d/60-dorv-gige-vision.conf"))
        << errors.toStdString();
    // Loading a file that was not written makes no sense, so sysctl must be left out. The filter
    // looks for sysctl alone and says nothing about setcap.
    EXPECT_TRUE(takeCommands().filter("sysctl").isEmpty()) << "nothing to apply";
    EXPECT_EQ(read("/etc/sysctl.d"), QByteArray("not a folder"));
}

TEST_F(HostSetupTest, PacketSocketCapabilityGoesOnlyToAnInstalledClientAndIsCheckedBeforeAnythingIsWritten)
{
    if (!CameraHostSetup::sdkUsesPacketSocket())
        GTEST_SKIP() << "the camera SDK of this build opens no packet socket";
    // The files and the kernel value are noted before the refusals; together with the command
    // record they show that a refused install leaves no trace.
    const QStringList before = etc();
    const QString rmem = QString::fromUtf8(read("/proc/sys/net/core/rmem_max"));
    // write() puts paths below root, so "/../bin" lands beside it, in the test's temporary folder:
    // the same file as tempPath("bin/DORV_CAPTURE").
    write("/../bin/DORV_CAPTURE", "a client anybody here may replace");
    write("/../lib/libDORVCommon.so", "a library anybody here may replace");
    // A capability on a program gives its power to whoever can change the program or a library it
    // loads. So the client, its folder and each library must be the administrator's alone, and a
    // list that cannot be had counts as a refusal.
    const struct {
        const char* name;
        QString client;
        CameraHostSetup::LibraryLister lister;  // empty: the loader's own list
        const char* reason;
    } refused[] = {
        {"a client in a folder of the user's", tempPath("bin/DORV_CAPTURE"), {},
         "users other than the administrator can change it or its folder"},
        {"no client", tempPath("bin/absent"), {}, "was not found"},
        {"an installed client loading a library of the user's", "/usr/bin/env",
         [this](const QString&, QStringList* libraries) {
             *libraries = QStringList{"/usr/lib/x86_64-linux-gnu/libc.so.6", tempPath("lib/libDORVCommon.so")};
             return true;
         },
         "its library"},
        {"libraries that cannot be listed", "/usr/bin/env", [](const QString&, QStringList*) { return false; },
         "its libraries could not be listed"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        CameraHostSetup s = setup(c.client);
        // An empty lister leaves the default in place, so the first two rows go through the real
        // one.
        if (c.lister)
            s.setLibraryLister(c.lister);
        QString errors;
        EXPECT_FALSE(s.apply(CameraHostSetup::InstallGige, &errors));
        EXPECT_TRUE(HostProblems::describe(errors).contains(c.reason)) << errors.toStdString();
        // Not even sysctl may have run: the client is judged before the first step, not when
        // setcap's turn comes.
        EXPECT_EQ(takeCommands(), QStringList()) << "nothing run";
        EXPECT_EQ(etc(), before) << "nothing written";
        EXPECT_EQ(QString::fromUtf8(read("/proc/sys/net/core/rmem_max")), rmem);
    }

    // The loader's list for a program of the system: every library the administrator's only.
    QStringList libraries;
    ASSERT_TRUE(CameraHostSetup::listLibraries("/usr/bin/env", &libraries));
    // Without this an empty list would pass the loop below, as there would be nothing to check.
    EXPECT_FALSE(libraries.filter("libc.so").isEmpty()) << libraries.join(' ').toStdString();
    for (const QString& library : libraries)
        EXPECT_TRUE(CameraHostSetup::isAdministratorOnly(library)) << library.toStdString();
    EXPECT_FALSE(CameraHostSetup::isAdministratorOnly(tempPath("bin/DORV_CAPTURE")));
    QString errors;
    // The same client was refused above with other library listers; with the loader's real list it
    // is accepted.
    EXPECT_TRUE(setup("/usr/bin/env").apply(CameraHostSetup::InstallGige, &errors)) << errors.toStdString();
    EXPECT_EQ(takeCommands(), (QStringList{"sysctl -p " + root + "/etc/sysctl.d/60-dorv-gige-vision.conf",
                                           "setcap cap_net_raw+ep /usr/bin/env"}));
    EXPECT_EQ(setup(tempPath("bin/absent")).readState().packetCapability, CameraHostState::Capability::NoClient);
}

// The record is the one Linux keeps with a file for its capabilities. The right counts only if the
// revision is known, the size fits that revision, the effective flag is set and the permitted set
// holds the bit.
TEST(CapabilityRecord, NetRawCountsWhenPermittedAndEffective)
{
    // Both numbers are stored lowest byte first, whatever the machine: 0x02000001 becomes 01 00 00
    // 02, and the bit for raw sockets, 0x2000, becomes 00 20 00 00 in bytes 4 to 7. The rest stays
    // zero.
    const auto record = [](uint32_t magic, uint32_t permitted, int size) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[i] = char(magic >> (8 * i));
            // The permitted set needs bytes 4 to 7, so a shorter record gets the first number
            // only.
            if (size >= 8)
                bytes[4 + i] = char(permitted >> (8 * i));
        }
        return bytes;
    };
    // CAP_NET_RAW is capability number 13, so its bit is 0x2000.
    const uint32_t netRaw = 1u << 13;
    // The top byte of the first number is the revision and its lowest bit the effective flag. The
    // sizes go with the revision: 12 bytes for 1, 20 for 2 and 24 for 3, so revision 2 in 24 bytes
    // is refused. Other bits beside the wanted one do no harm, as the second row shows.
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
    // Left unset until operationFromWord fills it, which is why the call is asserted before the
    // value is compared.
    CameraHostSetup::Operation operation;
    for (auto each : {CameraHostSetup::InstallGige, CameraHostSetup::UninstallGige, CameraHostSetup::InstallUsb,
                      CameraHostSetup::UninstallUsb}) {
        ASSERT_TRUE(CameraHostSetup::operationFromWord(CameraHostSetup::operationWord(each), &operation));
        EXPECT_EQ(operation, each);
    }
    // The word has to match as a whole: it is not trimmed, its case is not ignored, and neither a
    // part of a word nor a word with more behind it is taken.
    for (const char* word : {"", "install", "INSTALL-GIGE", "install-gige ", "install-gige;reboot"})
        EXPECT_FALSE(CameraHostSetup::operationFromWord(QString::fromLatin1(word), &operation)) << word;
}

TEST_F(HostSetupTest, SystemProgramsAreFoundOnlyInTheSystemsOwnFolders)
{
    // A "sysctl" of the user's, first on the search path, is never the one that runs.
    write("/../fake/sysctl", "#!/bin/sh\nexit 0\n");
    // It must be executable, or a search along PATH would pass over it and the test would prove
    // nothing.
    QFile::setPermissions(tempPath("fake/sysctl"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tempPath("fake").toUtf8() + ":" + path);
    const QString found = CameraHostSetup::systemProgram("sysctl");
    // PATH is put back before the checks, so a failing one cannot leave the changed path to later
    // tests.
    qputenv("PATH", path);
    EXPECT_FALSE(found.startsWith(tempPath(QString()))) << found.toStdString();
    // An empty result is allowed too, since a machine may have no sysctl in these folders.
    EXPECT_TRUE(found.isEmpty() || found.startsWith("/usr/sbin/") || found.startsWith("/usr/bin/") ||
                found.startsWith("/sbin/") || found.startsWith("/bin/"))
        << found.toStdString();
    // Only a bare program name is accepted. Names with a folder, even the right one, the empty
    // name and a name with arguments all give an empty path.
    for (const char* name : {"../tmp/sysctl", "/usr/sbin/sysctl", "", "sysctl --system"})
        EXPECT_TRUE(CameraHostSetup::systemProgram(QString::fromLatin1(name)).isEmpty()) << name;
}

}  // namespace
