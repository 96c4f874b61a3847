// The privileged helper and its callers' side: every word of a command line is checked before
// anything reaches the kernel, an adapter change is kept where NetworkManager manages the
// adapter and said to last until a restart elsewhere, and only an installed copy starts the
// helper, through pkexec.
#include "FakeNicHost.h"
#include "HostProblems.h"
#include "LinuxNicSystem.h"
#include "NicHostSetup.h"
#include "PrivilegedStep.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <unistd.h>

namespace {

// Builds a small sysfs tree in the test's folder and a NicHostSetup whose kernel and command
// runner are lambdas of this fixture. They record the adapter's reads and writes and the runs of
// nmcli, and answer from the fields below. A test sets the fields, runs a change, then checks both
// the report and the records.
class NicHostSetupTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        dorvtest::IsolatedTest::SetUp();
        sys = tempPath("sys");
        addInterface("enp3s0", true);
        addInterface("br0", false);  // a bridge: no device of its own
        // Adapters of the host that sysfs shows but that are not this namespace's: one the
        // namespace does not have, one whose name it gives an interface of its own.
        addInterface("hostnic0", true);
        addInterface("moved0", true);
    }
    void addInterface(const QString& name, bool device)
    {
        const QString folder = sys + "/class/net/" + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile type(folder + "/type");
        ASSERT_TRUE(type.open(QIODevice::WriteOnly));
        type.write("1\n");
        QFile index(folder + "/ifindex");
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // The index is the number of interface folders so far, this one included: enp3s0 gets 1,
        // br0 2, hostnic0 3 and moved0 4. The indexes stay distinct as long as no folder is
        // removed.
        index.write(QByteArray::number(QDir(sys + "/class/net").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
        if (device) {
            const QString path = sys + "/devices/pci0000:00/" + name;
            ASSERT_TRUE(QDir().mkpath(sys + "/bus/pci"));
            ASSERT_TRUE(QDir().mkpath(path));
            // In sysfs a device's subsystem link points to its bus, here pci. QFile::link takes
            // the target first, and the device's folder must exist before a link can be made
            // inside it.
            ASSERT_TRUE(QFile::link(sys + "/bus/pci", path + "/subsystem"));
            ASSERT_TRUE(QFile::link(path, folder + "/device"));
        }
    }
    // The lambdas capture the fixture and not the local object, so the returned copy keeps
    // working, and a field changed after this call still takes effect at the next kernel or nmcli
    // request.
    NicHostSetup setup()
    {
        NicHostSetup s(sys);
        NicHostSetup::Kernel kernel;
        kernel.readRings = [this](const QByteArray& name, NicRings* r) {
            // A read is logged under its own word, so a test can let the ring sizes be read and
            // still insist that nothing beginning with "rings" or "mtu" was logged.
            calls << "read " + QString::fromLocal8Bit(name);
            *r = rings;
            return true;
        };
        kernel.writeRings = [this](const QByteArray& name, const NicRings& r) {
            calls << QString("rings %1 %2 %3").arg(QString::fromLocal8Bit(name)).arg(r.rx).arg(r.tx);
            // errno carries the reason of a refusal, as a failed system call leaves it. It is set
            // after the log line is built, so that the formatting cannot overwrite it.
            errno = kernelAccepts ? 0 : kernelError;
            return kernelAccepts;
        };
        kernel.writeMtu = [this](const QByteArray& name, int mtu) {
            calls << QString("mtu %1 %2").arg(QString::fromLocal8Bit(name)).arg(mtu);
            errno = kernelAccepts ? 0 : kernelError;
            return kernelAccepts;
        };
        // Larger than the 9000 the tests expect to pass: 9001 is refused although this adapter
        // would take 9216, so the limit met there is not the adapter's.
        kernel.maxMtu = [](const QByteArray&) { return 9216; };
        kernel.interfaces = [this] { return namespaceInterfaces(); };
        s.setKernel(kernel);
        s.setRunner([this](const QString& program, const QStringList& arguments, QString* output) {
            commands << (QStringList{program} + arguments).join(' ');
            // The joined line is easy to compare but loses where one word ends and the next
            // begins. The list kept beside it lets a test look for a whole word.
            nmcliWords << arguments;
            if (!nmcliInstalled) {
                *output = HostProblems::encode(HostProblems::kNotInstalled, {program});
                // The negative code and the encoded report tell a missing program apart from one
                // that ran and failed, as nmcli() itself answers 0, 1 or 2.
                return -2;
            }
            return nmcli(arguments, output);
        });
        return s;
    }

    // nmcli's answers: every device NetworkManager knows with the UUID of its connection, in its
    // terse form (a ":" or backslash of a value escaped), and whether a connection took a change.
    int nmcli(const QStringList& arguments, QString* output) const
    {
        output->clear();
        // Only the first two words are compared, as the rest vary with the connection and the
        // setting. nmcliFails acts on this branch alone: the device list is still answered, so a
        // connection can be found and then refuse the change.
        if (arguments.mid(0, 2) == QStringList{"connection", "modify"})
            return nmcliFails ? 1 : 0;
        // The question must match word for word. Any other gets code 2 and an empty output, so a
        // changed query cannot be answered by accident.
        if (arguments != QStringList{"-g", "DEVICE,CON-UUID", "device", "status"})
            return 2;  // not a question these tests expect
        // The backslash has to be doubled first; the other way round, the one put before a colon
        // would be doubled too. "cam0:1" becomes "cam0\:1", which leaves the colon before the UUID
        // as the only bare one in its line.
        const auto escaped = [](QString value) {
            return value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char(':'), QLatin1String("\\:"));
        };
        QStringList lines;
        for (const auto& device : nmDevices)
            lines << escaped(device.first) + ':' + escaped(device.second);
        *output = lines.join('\n');
        return 0;
    }

    // What the namespace holds, as opposed to what its sysfs shows: the interfaces of the tree
    // with moved0 replaced, hostnic0 dropped and br0 marked as a bridge, followed by extra. The
    // helper and the configurator are both given this list, so they can disagree only through
    // their own rules.
    QList<NicInterface> namespaceInterfaces() const
    {
        QList<NicInterface> list;
        for (NicInterface nic : dorvtest::interfacesOf(sys)()) {
            if (nic.name == "moved0") {
                // This namespace's moved0 is a veth, not the host's adapter of that name.
                nic = NicInterface();
                // Starting from an empty record drops what was read from the host's folder. Index
                // 40 also differs from the 4 written there, so the two views share nothing but the
                // name.
                nic.name = "moved0";
                nic.index = 40;
                nic.linkType = 1;
                nic.kind = "veth";
            }
            if (nic.name == "br0")
                nic.kind = "bridge";
            if (nic.name != "hostnic0")
                list << nic;
        }
        return list << extra;
    }

    QString sys;
    QList<NicInterface> extra;  // interfaces of the namespace sysfs does not show
    // The first two are the limits, receive then transmit: the tests expect 4097 and 2049 to be
    // refused, each one too many.
    NicRings rings{4096, 2048, 256, 256};
    bool kernelAccepts = true;
    int kernelError = EINVAL;  // the errno of a refusal
    bool nmcliInstalled = true;
    bool nmcliFails = false;
    // An empty second value is a device that NetworkManager knows but has no connection for.
    QList<QPair<QString, QString>> nmDevices;  // NetworkManager's devices and their connections
    QStringList calls;
    QStringList commands;
    QList<QStringList> nmcliWords;  // the words each run of nmcli was given
};

// Some numbers lie just outside a limit: 67 and 9001 for the MTU, 0, 4097 and 2049 for the
// buffers. Others would pass a lenient parser: a trailing space, a plus sign, 1500 in hexadecimal,
// a value too large for 64 bits. The name "../../etc" would lead out of the sysfs folder if it
// were joined to a path unchecked.
TEST_F(NicHostSetupTest, EveryWordIsCheckedBeforeAnythingReachesTheKernel)
{
    const struct {
        const char* interfaceName;
        const char* first;
        const char* second;  // null: an MTU change
        const char* reason;
    } refused[] = {
        {"../../etc", "1500", nullptr, "is not a network adapter"},
        {"eth9", "1500", nullptr, "is not a network adapter"},
        {"br0", "9000", nullptr, "br0 is a virtual link (bridge), not a network adapter"},
        {"", "9000", nullptr, "is not a network adapter"},
        {"enp3s0", "67", nullptr, "MTU cannot be 67."},
        {"enp3s0", "9001", nullptr, "MTU cannot be 9001."},
        {"enp3s0", "1500 ", nullptr, "MTU cannot be"},
        {"enp3s0", "+1500", nullptr, "MTU cannot be"},
        {"enp3s0", "0x5dc", nullptr, "MTU cannot be"},
        {"enp3s0", "99999999999999999999", nullptr, "MTU cannot be"},
        {"enp3s0", "0", "256", "Receive Buffers cannot be 0."},
        {"enp3s0", "4097", "256", "Receive Buffers cannot be 4097."},
        {"enp3s0", "256", "2049", "Transmit Buffers cannot be 2049."},
        {"enp3s0", "256", "-1", "Transmit Buffers cannot be -1."},
        {"br0", "256", "256", "br0 is a virtual link (bridge), not a network adapter"},
        {"hostnic0", "9000", nullptr, "is not a network adapter"},
        {"hostnic0", "256", "256", "is not a network adapter"},
        {"moved0", "9000", nullptr, "moved0 is a virtual link (veth), not a network adapter"},
        {"moved0", "256", "256", "moved0 is a virtual link (veth), not a network adapter"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.interfaceName) + " " + c.first);
        calls.clear();
        commands.clear();
        NicHostSetup s = setup();
        QString reports;
        // A null second word selects the MTU change, so both commands share one table. Ring rows
        // give the receive size first, then the transmit size.
        const bool done = c.second ? s.setRings(c.interfaceName, c.first, c.second, &reports)
                                   : s.setMtu(c.interfaceName, c.first, &reports);
        EXPECT_FALSE(done);
        EXPECT_TRUE(HostProblems::describe(reports).contains(c.reason)) << reports.toStdString();
        // Reads are let through, as the ring limits come from the adapter; only a write counts.
        // The check after it covers nmcli, so a refused value is not stored for a later start
        // either.
        EXPECT_TRUE(calls.filter(QRegularExpression("^(mtu|rings)")).isEmpty()) << calls.join(", ").toStdString();
        EXPECT_TRUE(commands.isEmpty());
    }
}

TEST_F(NicHostSetupTest, AChangeIsKeptByNetworkManagerWhereItManagesTheAdapterAndSaidToLastUntilRestartElsewhere)
{
    const QString uuid = "5f2c3c1e-0d1b-4c4e-9d0a-1b2c3d4e5f60";
    // The change itself succeeds in every row; only the promise of how long it lasts differs. With
    // "--", which is no UUID, no modification is tried. In the last row one is tried and fails, so
    // `modified` is true while the outcome is still the weaker one.
    const struct {
        const char* name;
        bool installed, fails;
        QString connection;
        const char* outcome;
        bool modified;
    } cases[] = {
        {"managed", true, false, uuid, "is also kept in its NetworkManager connection", true},
        {"not managed", true, false, "", "lasts until the computer restarts", false},
        {"nmcli answers something else", true, false, "--", "lasts until the computer restarts", false},
        {"no NetworkManager", false, false, "", "lasts until the computer restarts", false},
        {"the connection refuses", true, true, uuid, "lasts until the computer restarts", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nmcliInstalled = c.installed;
        nmcliFails = c.fails;
        nmDevices = {{"lo", ""}, {"enp3s0", c.connection}};
        commands.clear();
        calls.clear();
        NicHostSetup s = setup();
        QString reports;
        ASSERT_TRUE(s.setMtu("enp3s0", "9000", &reports));
        // The whole log is compared: an MTU change makes one recorded kernel call, while the ring
        // change further down reads the adapter first and then writes.
        EXPECT_EQ(calls, QStringList{"mtu enp3s0 9000"});
        EXPECT_TRUE(HostProblems::describe(reports).contains(c.outcome)) << reports.toStdString();
        EXPECT_EQ(commands.contains("nmcli connection modify uuid " + uuid + " 802-3-ethernet.mtu 9000"), c.modified)
            << commands.join(", ").toStdString();

        commands.clear();
        calls.clear();
        ASSERT_TRUE(s.setRings("enp3s0", "1024", "512", &reports));
        EXPECT_EQ(calls, (QStringList{"read enp3s0", "rings enp3s0 1024 512"}));
        EXPECT_TRUE(HostProblems::describe(reports).contains(c.outcome)) << reports.toStdString();
        // Both sizes are expected in a single run of nmcli, not in one run each.
        EXPECT_EQ(commands.contains("nmcli connection modify uuid " + uuid + " ethtool.ring-rx 1024 ethtool.ring-tx 512"),
                  c.modified);
    }

    // The kernel refuses: the reason, and nothing kept. Refused for want of network
    // administration (a container not given it), the change is not the adapter's refusal.
    kernelAccepts = false;
    // The adapter has a connection here, so an empty command list shows that the kernel's refusal
    // stopped the change before NetworkManager was asked, not that there was nowhere to keep it.
    nmDevices = {{"enp3s0", uuid}};
    const struct {
        int error;
        const char* said;
    } refusals[] = {
        {EBUSY, "The adapter enp3s0 refused the change"},
        {EINVAL, "The adapter enp3s0 refused the change"},
        {EPERM, "enp3s0 was not changed: the helper may not change network adapters here. It runs without network "
                "administration (the NET_ADMIN capability)"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.error);
        kernelError = c.error;
        // 9000 and 512 are values the checks accept, so both commands get as far as their write
        // and meet the refusal there.
        for (const bool mtu : {true, false}) {
            commands.clear();
            QString reports;
            EXPECT_FALSE(mtu ? setup().setMtu("enp3s0", "9000", &reports) : setup().setRings("enp3s0", "512", "512", &reports));
            EXPECT_TRUE(HostProblems::describe(reports).startsWith(c.said)) << reports.toStdString();
            EXPECT_TRUE(commands.isEmpty());
        }
    }
}

// Linux names an adapter as its administrator likes, "-a" too, and the configurator offers it. Its
// change goes into its own NetworkManager connection or none: never into another adapter's (nmcli
// reads such a name, given as an argument, as its own option "--ask" and then answers for every
// device), and no run of nmcli is given the name at all.
TEST_F(NicHostSetupTest, AnAdapterNamedLikeAnOptionIsKeptInItsOwnConnectionOrNone)
{
    const auto adapter = [](const QByteArray& name, int index) {
        // The index also forms the device address, which keeps the adapters apart: index 1 gives
        // 0000:11:00.0 and index 4 gives 0000:14:00.0.
        return dorvtest::kernelInterface(name, index, 1, "", "pci", "0000:1" + QByteArray::number(index) + ":00.0", "igb");
    };
    extra = {adapter("-a", 1), adapter("-s", 2), adapter("--ask", 3), adapter("cam0", 4)};
    const QString uplink = "0b6d2f5e-3c1a-4e8b-9f7d-2a4c6e8b0d1f";  // the host's own connection
    const QString own = "7e1f0a2b-4c3d-4e5f-8a9b-0c1d2e3f4a5b";
    // The uplink is present in every row, so a lookup that fell back to the first or only
    // connection would change it and fail. cam0.10 and cam0:1 catch a comparison by prefix, the
    // second also one that mishandles the escaped colon. The last row swaps the UUID's first
    // character for a dash, so the length is right but the form is not.
    const struct {
        const char* name;
        QString adapter;
        QList<QPair<QString, QString>> devices;
        QString kept;  // the connection changed; empty: none
    } cases[] = {
        {"managed", "-a", {{"eth0", uplink}, {"-a", own}}, own},
        {"not managed, beside one managed adapter", "-a", {{"-a", ""}, {"eth0", uplink}}, ""},
        {"unknown to NetworkManager", "-s", {{"eth0", uplink}}, ""},
        {"a long option's name", "--ask", {{"eth0", uplink}, {"--ask", own}}, own},
        {"another device's name begins with it", "cam0", {{"cam0", ""}, {"cam0.10", uplink}, {"cam0:1", uplink}}, ""},
        {"a UUID that is not one", "cam0", {{"cam0", "-" + own.mid(1)}, {"eth0", uplink}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nmDevices = c.devices;
        for (const bool mtu : {true, false}) {
            commands.clear();
            nmcliWords.clear();
            QString reports;
            // The change must succeed in every row, kept or not: a missing connection shortens how
            // long it lasts but is no reason to refuse it.
            ASSERT_TRUE(mtu ? setup().setMtu(c.adapter, "9000", &reports) : setup().setRings(c.adapter, "512", "512", &reports))
                << reports.toStdString();
            const QStringList modified = commands.filter("nmcli connection modify");
            if (c.kept.isEmpty()) {
                EXPECT_TRUE(modified.isEmpty()) << modified.join(", ").toStdString();
                EXPECT_TRUE(HostProblems::describe(reports).contains("lasts until the computer restarts"))
                    << reports.toStdString();
            } else {
                ASSERT_EQ(modified.size(), 1) << commands.join(", ").toStdString();
                // The space at the end of the prefix closes the UUID, so a longer word that merely
                // begins with it would not match.
                EXPECT_TRUE(modified.first().startsWith("nmcli connection modify uuid " + c.kept + " "))
                    << modified.first().toStdString();
                EXPECT_TRUE(HostProblems::describe(reports).contains("is also kept in its NetworkManager connection"))
                    << reports.toStdString();
            }
            // Without this check the loop below would pass on an empty list and prove nothing
            // about the words nmcli was given.
            EXPECT_FALSE(nmcliWords.isEmpty());
            // Whole words are compared: "-a" is looked for as an argument of its own, and a longer
            // word that contains it does not count.
            for (const QStringList& words : nmcliWords)
                EXPECT_FALSE(words.contains(c.adapter)) << words.join(' ').toStdString();
        }
    }
}

// The user is offered a change only for what the configurator lists, and runs it through the
// helper (or the sudo command it is given): the helper must take exactly those adapters, in a
// namespace that sees its own sysfs and in one that sees another's, whatever kind of link
// the namespace holds.
TEST_F(NicHostSetupTest, TheHelperChangesExactlyTheAdaptersTheConfiguratorLists)
{
    // The driver follows the bus: a link given no bus gets no driver either, so old0 differs from
    // the virtual links only in its empty kind.
    const auto link = [](const QByteArray& name, int index, const QByteArray& kind, const QByteArray& bus = {},
                         const QByteArray& device = {}, int type = 1) {
        return dorvtest::kernelInterface(name, index, type, kind, bus, device, bus.isEmpty() ? QByteArray() : "e1000e");
    };
    // Three of these are expected in the list: cam0, enx00e04c01 and the name full of shell
    // characters. ib0 has a device but another link type. The byte 0xff is not valid UTF-8, so the
    // last name does not survive being turned into text. Its literal is split because "\xffb"
    // would be read as one hexadecimal escape.
    extra = {
        link("cam0", 60, "", "pci", "0000:0a:00.0"),  // an adapter moved into the namespace
        link("enx00e04c01", 61, "", "usb", "3-2:1.0"),
        link("cam0.10", 62, "vlan"),
        link("bond0", 63, "bond"),
        link("veth0", 64, "veth"),
        link("tap0", 65, "tun"),
        link("br9", 66, "bridge"),
        link("ib0", 67, "", "pci", "0000:0b:00.0", 32),
        link("old0", 68, ""),  // a kernel that names no device
        link("-c;$(rm)'\xc3\xa9", 69, "", "pci", "0000:0c:00.0"),
        link("a\xff" "b", 70, "", "pci", "0000:0d:00.0"),
    };
    extra << dorvtest::kernelInterface("wlan1", 71, 1, "", "pci", "0000:0e:00.0", "iwlwifi", true);

    QList<QByteArray> listed;
    // The configurator reads the same sysfs folder and the same interface list as the helper made
    // by setup(), so the comparison below is between their rules and not their inputs.
    LinuxNicSystem configurator(sys, [this] { return namespaceInterfaces(); });
    for (const NicAdapterRecord& adapter : configurator.listAdapters("USB") + configurator.listAdapters("PCI"))
        listed << adapter.driverKey;
    // The joined result has the USB adapters before the PCI ones. Sorting by bytes makes the
    // expected order independent of that, with "-" ahead of the letters.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (QList<QByteArray>{"-c;$(rm)'\xc3\xa9", "cam0", "enp3s0", "enx00e04c01"}));

    // hostnic0 is left out by namespaceInterfaces() and would go untried if it were not added by
    // hand.
    QList<QByteArray> names{"hostnic0", "lo"};
    for (const NicInterface& nic : namespaceInterfaces())
        names << nic.name;
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The helper reads its words as text, as the configurator writes them.
        const QString word = QString::fromLocal8Bit(name);
        calls.clear();
        QString reports;
        const bool mtu = setup().setMtu(word, "9000", &reports);
        // Equality checks both directions: a listed adapter that is refused fails here, and so
        // does an unlisted one that is accepted.
        EXPECT_EQ(mtu, listed.contains(name)) << reports.toStdString();
        EXPECT_EQ(calls.contains("mtu " + word + " 9000"), mtu) << calls.join(", ").toStdString();
        const bool rings = setup().setRings(word, "512", "512", &reports);
        EXPECT_EQ(rings, listed.contains(name)) << reports.toStdString();
        if (!mtu) {
            const QString why = HostProblems::describe(reports);
            EXPECT_TRUE(why.startsWith(word + " is ")) << why.toStdString();
            EXPECT_TRUE(why.contains("not a network adapter")) << why.toStdString();
        }
    }
}

TEST(PrivilegedStepTest, OnlyAnInstalledCopyStartsTheInstalledHelperThroughPkexec)
{
    const QString helper = PrivilegedStep::installedHelper();
    const QString self = "/usr/lib/dorv-capture/DORV_Network_Adapter_Configuration";
    const auto everything = [](const QString&) { return true; };
    // Each setup holds the helper, pkexec, the program's own path, whether the user is the
    // administrator, and a function that accepts or rejects a path. The refused rows each change
    // one thing in the first row. The administrator needs no pkexec: the helper becomes the
    // program itself and drops out of the arguments.
    const struct {
        const char* name;
        PrivilegedStep::Setup setup;
        QString program;  // empty: refused
        QStringList arguments;
        const char* reason;
    } cases[] = {
        {"installed, a user", {helper, "/usr/bin/pkexec", self, false, everything}, "/usr/bin/pkexec",
         {helper, "set-mtu", "enp3s0", "9000"}, ""},
        {"installed, the administrator", {helper, "", self, true, everything}, helper, {"set-mtu", "enp3s0", "9000"}, ""},
        {"a copy in a build folder", {helper, "/usr/bin/pkexec", self, false, [self](const QString& p) { return p != self; }},
         "", {}, "this copy of the program is not installed"},
        {"no helper installed", {helper, "/usr/bin/pkexec", self, false, [helper](const QString& p) { return p != helper; }},
         "", {}, "this copy of the program is not installed"},
        {"no pkexec", {helper, "", self, false, everything}, "", {}, "pkexec, which asks for administrator rights, is not installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList words{"set-mtu", "enp3s0", "9000"};
        QString program;
        QStringList arguments;
        EXPECT_EQ(PrivilegedStep::command(c.setup, words, &program, &arguments), !c.program.isEmpty());
        const QString refusal = PrivilegedStep::refusal(c.setup, words);
        if (c.program.isEmpty()) {
            EXPECT_TRUE(refusal.contains(c.reason)) << refusal.toStdString();
            // The path is written out instead of taken from installedHelper(), so moving the
            // helper without updating the command shown to users fails here.
            EXPECT_TRUE(refusal.endsWith("\nsudo /usr/libexec/dorv-capture/dorv-host-helper set-mtu enp3s0 9000"))
                << refusal.toStdString();
            QString reports;
            // run() has to agree with refusal(): -1 and the same text. It is called for refused
            // rows alone, since in the others it would start the real pkexec or helper.
            EXPECT_EQ(PrivilegedStep::run(c.setup, words, &reports), -1);
            EXPECT_EQ(reports, refusal);
        } else {
            EXPECT_TRUE(refusal.isEmpty());
            EXPECT_EQ(program, c.program);
            EXPECT_EQ(arguments, c.arguments);
        }
    }
}

// pkexec that ran nothing: the user dismissed the password question (126), or nobody could be
// asked (127: no authentication agent in the session, polkit out of reach). Only the second
// gives the user the sudo command, as a refusal does; both say nothing was changed.
class PkexecAnswerTest : public dorvtest::IsolatedTest
{
protected:
    // Writes a shell script to run in place of pkexec. The error text is the same for both codes,
    // so only the exit code can tell the caller which case it is. The code is also in the file
    // name, which keeps the two scripts apart.
    QString fakePkexec(int exitCode)
    {
        const QString path = tempPath(QStringLiteral("pkexec-%1").arg(exitCode));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho 'Error executing command as another user: No authentication "
                                    "agent found.' >&2\nexit %1\n")
                         .arg(exitCode)
                         .toUtf8());
        // Linux will not run a file that is still open for writing, and part of the text could
        // still be in the buffer.
        script.close();
        // This call replaces the whole set of permissions, so reading and writing are named again
        // beside the right to execute.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
};

TEST_F(PkexecAnswerTest, WhereNobodyCouldBeAskedTheSudoCommandIsOfferedWhereTheUserSaidNoItIsNot)
{
    const QString helper = PrivilegedStep::installedHelper();
    const QStringList words{"set-mtu", "enp3s0", "9000"};
    const QString sudo = "sudo " + helper + " set-mtu enp3s0 9000";
    const QString notGranted = "Administrator rights were not granted, so nothing was changed.";
    const struct {
        int exitCode;
        bool offersSudo;
    } cases[] = {{PrivilegedStep::kNoAuthorisation, true}, {PrivilegedStep::kNotAuthorised, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        // The rest of the setup is in order: not the administrator, and every path accepted. So
        // the script really is started and the answer comes from its exit code, not from a refusal
        // beforehand.
        const PrivilegedStep::Setup setup{helper, fakePkexec(c.exitCode), "/usr/lib/dorv-capture/DORV_Driver_Installation_Tool",
                                          false, [](const QString&) { return true; }};
        QString waited;
        ASSERT_EQ(PrivilegedStep::run(setup, words, &waited), c.exitCode);
        int startedCode = 0;
        QString started;
        bool ended = false;
        QObject owner;
        // start() delivers its result to a callback, while run() above returns it. The callback
        // writes to locals by reference, so the test waits for it before going on. `ended` is set
        // last, when the code and the text are already stored.
        PrivilegedStep::start(&owner, setup, words, [&](int code, const QString& reports) {
            startedCode = code;
            started = reports;
            ended = true;
        });
        ASSERT_TRUE(dorvtest::waitUntil([&] { return ended; }, 30000));
        EXPECT_EQ(startedCode, c.exitCode);
        // The waiting and the started run are held to the same wording.
        for (const QString& reports : {waited, started}) {
            const QString said = PrivilegedStep::outcome(c.exitCode, reports);
            EXPECT_TRUE(said.startsWith(notGranted)) << said.toStdString();
            // With the command offered, the start and the end of the text are checked. Without it
            // the whole text must match, so no hint at sudo can follow the sentence.
            if (c.offersSudo)
                EXPECT_TRUE(said.endsWith("run as administrator:\n" + sudo)) << said.toStdString();
            else
                EXPECT_EQ(said, notGranted);
        }
    }
}

// The refusal's command is pasted into a shell with administrator rights: the shell must read it
// back as exactly the helper and its words, whatever an adapter's name holds, and run nothing else.
TEST(PrivilegedStepTest, TheSudoCommandReadsBackAsItsWordsInAShell)
{
    const QString helper = PrivilegedStep::installedHelper();
    // Rejecting every path makes refusal() produce the sudo line for each name, whether or not a
    // helper is installed on the machine.
    const PrivilegedStep::Setup notInstalled{helper, "/usr/bin/pkexec", "/tmp/build/tool", false,
                                             [](const QString&) { return false; }};
    // Four of the names below try to create this file. The process id keeps simultaneous runs
    // apart, and removing the file first clears one left by an earlier process with the same id.
    const QString witness = QDir::temp().filePath(QStringLiteral("dorv-sudo-word-%1").arg(::getpid()));
    QFile::remove(witness);
    // The other names probe the quoting: a single and a double quote, a "*" that could expand to
    // file names, and a letter outside ASCII. The empty name would vanish if left unquoted, and
    // 9000 would move into its place.
    const QStringList names = {"enp3s0",         "cam;touch " + witness, "c$(touch " + witness + ")",
                               "c`touch " + witness + "`", "it's",    "a\"b",
                               "*",              "x>" + witness,       "",
                               "über0"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QStringList words{"set-mtu", name, "9000"};
        const QString refusal = PrivilegedStep::refusal(notInstalled, words);
        // None of the names holds a line break, so the text after the last one is the whole
        // command.
        const QString line = refusal.mid(refusal.lastIndexOf('\n') + 1);
        ASSERT_TRUE(line.startsWith("sudo ")) << refusal.toStdString();
        QProcess shell;
        // Cutting the five characters of "sudo " leaves the helper and its words. The shell parses
        // them into its positional parameters without running them, and printf writes one per
        // line. For the empty name that is the helper, set-mtu, a blank line and 9000.
        shell.start("/bin/sh", {"-c", "set -- " + line.mid(5) + "; printf '%s\\n' \"$@\""});
        ASSERT_TRUE(shell.waitForFinished(30000 * dorvtest::waitScale()));
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), (QStringList{helper} + words).join('\n') + '\n');
        EXPECT_FALSE(QFile::exists(witness)) << "the shell ran part of the command";
        // Removed again so that one name that got through does not make the names after it fail as
        // well.
        QFile::remove(witness);
    }
}

// Starts the built helper as a real process, so its own reading of the command line, its exit
// codes and its two output streams are what is tested.
class HelperProgramTest : public dorvtest::IsolatedTest
{
protected:
    // The helper as a user without administrator rights starts it (dropping them first when
    // the test runs as the administrator).
    int runHelper(const QStringList& words, QByteArray* out, QByteArray* err)
    {
        QProcess process;
        QStringList arguments = words;
        QString program = QStringLiteral(DORV_HOST_HELPER);
        // With administrator rights the valid commands would get past the check these tests expect
        // to stop them. setpriv gives up the user, the group and the extra groups and then starts
        // the helper, which is why the helper's path moves into the arguments.
        if (::geteuid() == 0) {
            arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + words;
            program = "/usr/bin/setpriv";
        }
        // No shell is involved, so each word arrives as it stands: "install-gige;reboot" is a
        // single unknown command.
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000 * dorvtest::waitScale()));
        *out = process.readAllStandardOutput();
        *err = process.readAllStandardError();
        // Exit codes on Linux lie between 0 and 255, so the -1 of a crash cannot be taken for one.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

TEST_F(HelperProgramTest, TakesOnlyItsFixedCommandLinesAndNeedsTheAdministrator)
{
    // Near misses of valid commands: none at all, an incomplete name, an added option, other
    // letter case, one word too few or too many, and an option before the command. Each must be
    // turned down as a whole, with no attempt to use the part that fits.
    const QStringList refused[] = {
        {},
        {"install"},
        {"install-gige", "--root=/tmp"},
        {"INSTALL-GIGE"},
        {"install-gige;reboot"},
        {"set-mtu", "enp3s0"},
        {"set-mtu", "enp3s0", "9000", "extra"},
        {"set-rings", "enp3s0", "256"},
        {"--apply", "install-gige"},
    };
    for (const QStringList& words : refused) {
        SCOPED_TRACE(words.join(' ').toStdString());
        QByteArray out, err;
        EXPECT_EQ(runHelper(words, &out, &err), PrivilegedStep::kUsage);
        // Standard output carries the encoded reports that callers decode, so a usage error leaves
        // it empty and is written to standard error.
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(err.startsWith("usage: dorv-host-helper")) << err.toStdString();
    }
    // An adapter's name that looks like an option is a name to the helper, as Linux allows it.
    for (const QStringList& words : {QStringList{"install-usb"}, QStringList{"set-mtu", "enp3s0", "9000"},
                                     QStringList{"set-rings", "enp3s0", "256", "256"}, QStringList{"set-mtu", "-a", "9000"},
                                     QStringList{"set-rings", "--help", "256", "256"}}) {
        SCOPED_TRACE(words.join(' ').toStdString());
        QByteArray out, err;
        // This code instead of kUsage shows that the words were accepted, "-a" and "--help" as
        // adapter names included, and that the run stopped for want of rights.
        EXPECT_EQ(runHelper(words, &out, &err), PrivilegedStep::kFailed);
        EXPECT_EQ(HostProblems::describe(QString::fromUtf8(out)), QStringLiteral("This step needs administrator rights."));
    }
}

}  // namespace
