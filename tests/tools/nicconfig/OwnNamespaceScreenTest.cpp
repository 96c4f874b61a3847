// The NIC configurator started in a network namespace of its own (the test program enters one
// before it starts), on the real system: sysfs still shows the host's adapters, and the window
// must offer none of them, nor show their details, nor change one. Links the test adds to its
// namespace while the window is open stand for adapters plugged in and removed.
#include "JUXCustomButtons.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomLabels.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomValueControls.h"
#include "JUXCustomTestResponder.h"
#include "NicKernel.h"
#include "HostProblems.h"
#include "PrivateNetwork.h"
#include "PrivilegedNicSystem.h"
#include "QMainWidget.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "TextFit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QTranslator>
#include <QWindow>

#include <algorithm>

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <memory>

#include <gtest/gtest.h>

namespace {

QSet<QByteArray> namespaceInterfaces()
{
    QSet<QByteArray> names;
    for (const NicInterface& nic : NicKernel::interfaces())
        names.insert(nic.name);
    return names;
}


// Shows the window where the user would see it; false when it did not come up.
bool showWindow(QMainWidget& window)
{
    if (!window.isInitialised())
        return false;
    window.move(100, 100);
    return dorvtest::showOnScreen(&window);
}

// The adapters the window's box offers, as the user reads them.
QStringList offeredAdapters(const QMainWidget& window)
{
    QStringList offered;
    for (int i = 0; i < window.adapterBox()->count(); ++i)
        offered << window.adapterBox()->itemText(i);
    return offered;
}

// One rtnetlink request about a link, by name; its answer is the kernel's error number (0 done).
class LinkRequest
{
public:
    LinkRequest(int type, int flags)
    {
        std::memset(m_buffer, 0, sizeof m_buffer);
        header()->nlmsg_type = static_cast<__u16>(type);
        header()->nlmsg_flags = static_cast<__u16>(NLM_F_REQUEST | NLM_F_ACK | flags);
        header()->nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
        reinterpret_cast<ifinfomsg*>(NLMSG_DATA(header()))->ifi_family = AF_UNSPEC;
    }
    rtattr* add(int type, const void* data = nullptr, int size = 0)
    {
        auto* attribute = reinterpret_cast<rtattr*>(m_buffer + NLMSG_ALIGN(header()->nlmsg_len));
        attribute->rta_type = static_cast<unsigned short>(type);
        attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
        if (size > 0)
            std::memcpy(RTA_DATA(attribute), data, size_t(size));
        header()->nlmsg_len = NLMSG_ALIGN(header()->nlmsg_len) + RTA_ALIGN(attribute->rta_len);
        return attribute;
    }
    rtattr* addName(int type, const QByteArray& name) { return add(type, name.constData(), name.size() + 1); }
    // Ends a nested attribute begun with add(type).
    void close(rtattr* nest)
    {
        nest->rta_len = static_cast<unsigned short>(m_buffer + header()->nlmsg_len - reinterpret_cast<char*>(nest));
    }
    int send()
    {
        const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0)
            return errno;
        int error = EIO;
        if (::send(fd, m_buffer, header()->nlmsg_len, 0) == ssize_t(header()->nlmsg_len)) {
            alignas(nlmsghdr) char answer[4096];
            const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
            const auto* reply = reinterpret_cast<const nlmsghdr*>(answer);
            if (got >= ssize_t(NLMSG_LENGTH(sizeof(nlmsgerr))) && reply->nlmsg_type == NLMSG_ERROR)
                error = -static_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error;
        }
        ::close(fd);
        return error;
    }

private:
    nlmsghdr* header() { return reinterpret_cast<nlmsghdr*>(m_buffer); }
    alignas(nlmsghdr) char m_buffer[1024];
};

// Runs `ip` as the network administrator of this namespace (the person who sets links up,
// beside a user who may have given network administration up). Empty when done, else why.
QString administer(const QStringList& words)
{
    QString why;
    const int status = dorvtest::runAsNetworkAdministrator(QStringList{QStringLiteral("ip")} + words, nullptr, &why);
    if (status == 0)
        return QString();
    return why.isEmpty() ? QStringLiteral("ip %1 ended with %2").arg(words.join(QLatin1Char(' '))).arg(status) : why;
}

// Adds a link standing for an adapter plugged in: a dummy one where the kernel has them, else
// a veth pair ("<name>" and "<name>p"). The names of the links that came, or empty with the
// reason.
QList<QByteArray> plugLink(const QByteArray& name, QString* why)
{
    LinkRequest dummy(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL);
    dummy.addName(IFLA_IFNAME, name);
    rtattr* info = dummy.add(IFLA_LINKINFO);
    dummy.addName(IFLA_INFO_KIND, "dummy");
    dummy.close(info);
    int error = dummy.send();
    if (error == 0)
        return {name};
    LinkRequest pair(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL);
    pair.addName(IFLA_IFNAME, name);
    info = pair.add(IFLA_LINKINFO);
    pair.addName(IFLA_INFO_KIND, "veth");
    rtattr* data = pair.add(IFLA_INFO_DATA);
    ifinfomsg peerInfo{};
    peerInfo.ifi_family = AF_UNSPEC;
    rtattr* peer = pair.add(VETH_INFO_PEER, &peerInfo, sizeof peerInfo);
    pair.addName(IFLA_IFNAME, name + "p");
    pair.close(peer);
    pair.close(data);
    pair.close(info);
    const int pairError = pair.send();
    if (pairError == 0)
        return {name, name + "p"};
    // A user without network administration: the administrator plugs it in.
    const QString administrator = administer({"link", "add", QString::fromLocal8Bit(name), "type", "veth", "peer", "name",
                                              QString::fromLocal8Bit(name + "p")});
    if (administrator.isEmpty())
        return {name, name + "p"};
    *why = QStringLiteral("no link can be added here (dummy: %1; veth: %2; by the administrator: %3)")
               .arg(QString::fromLocal8Bit(std::strerror(error)), QString::fromLocal8Bit(std::strerror(pairError)),
                    administrator);
    return {};
}

// Removes a link (with its veth peer), as if its adapter were unplugged.
bool unplugLink(const QByteArray& name)
{
    LinkRequest request(RTM_DELLINK, 0);
    request.addName(IFLA_IFNAME, name);
    return request.send() == 0 || administer({"link", "del", QString::fromLocal8Bit(name)}).isEmpty();
}

TEST(OwnNamespaceScreenTest, OnlyThisNamespacesAdaptersAreOfferedAndApplyClaimsNothing)
{
    DORV_REQUIRE_SCREEN();
    const QSet<QByteArray> own = namespaceInterfaces();
    ASSERT_TRUE(own.contains("lo"));
    QStringList foreign;  // the host's adapters, as sysfs shows them here
    for (const QString& name : QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        if (!own.contains(name.toLocal8Bit()))
            foreign << name;
    if (foreign.isEmpty())
        std::cout << "sysfs shows only this namespace's interfaces here\n";

    JUXCustomTestResponder responder;
    QMainWidget window;
    ASSERT_TRUE(showWindow(window));

    const QStringList offered = offeredAdapters(window);
    for (const NicAdapterRecord& adapter : window.adapters()) {
        EXPECT_TRUE(own.contains(adapter.driverKey)) << adapter.description.constData() << " is not in this namespace";
    }
    for (const QString& name : foreign)
        for (const QString& text : offered)
            EXPECT_FALSE(text == name || text.startsWith(name + QLatin1Char(' '))) << text.toStdString();

    // Nothing was changed: Apply says nothing happened to any adapter.
    window.applyButton()->click();
    EXPECT_EQ(responder.count(), 0);
    window.close();
}

// Links a user meets in a namespace of their own: a container's veth pair, one end named as
// a shell would run it, a bridge that is up with an IPv4 address, a tap that is down, and a
// veth named like an adapter of the host that sysfs shows here. None stands for a device:
// the window offers none of them (nor asks for an adapter to be connected, as if one of them
// could appear), and the helper, run with the command the tool offers for a
// change (pasted into an administrator's shell), refuses each by its name, says what it is,
// and changes nothing. The two agree on every link whichever sysfs the namespace sees.
TEST(OwnNamespaceScreenTest, LinksOfNoDeviceAreOfferedNowhereAndTheHelperSaysWhatTheyAre)
{
    DORV_REQUIRE_SCREEN();
    QString why;
    ASSERT_TRUE(dorvtest::onlyLoopbackNetwork(&why)) << why.toStdString();
    QString hostName = QStringLiteral("eth0");  // a folder of the host's sysfs, where it shows one here
    const QSet<QByteArray> own = namespaceInterfaces();
    for (const QString& name : QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        if (!own.contains(name.toLocal8Bit()) && isPlausibleInterfaceName(name.toLocal8Bit())) {
            hostName = name;
            break;
        }
    const QString odd = QStringLiteral("cam;$(x)'\u00e9");  // a name Linux allows
    const struct
    {
        QString name;
        QByteArray kind;
    } links[] = {{"cam-veth", "veth"}, {odd, "veth"},        {"br-cam", "bridge"},
                 {"tap-cam", "tun"},   {hostName, "veth"}, {"peer-cam", "veth"}};
    struct Remove
    {
        ~Remove()
        {
            for (const char* name : {"cam-veth", "br-cam", "tap-cam", "peer-cam"})
                administer({"link", "del", name});  // the namespace is the next test's too
        }
    } remove;
    const QList<QStringList> made = {
        {"link", "add", "cam-veth", "type", "veth", "peer", "name", odd},
        {"link", "add", "br-cam", "type", "bridge"},
        {"link", "set", "br-cam", "up"},
        {"address", "add", "192.0.2.1/24", "dev", "br-cam"},
        {"tuntap", "add", "tap-cam", "mode", "tap"},
        {"link", "add", "peer-cam", "type", "veth", "peer", "name", hostName},
    };
    for (const QStringList& words : made) {
        why = administer(words);
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString() << ": no links can be made here";
    }

    // What the kernel says of each, wherever sysfs belongs.
    const QList<NicInterface> kernel = NicKernel::interfaces();
    for (const auto& link : links) {
        SCOPED_TRACE(link.name.toStdString());
        const auto nic = std::find_if(kernel.begin(), kernel.end(),
                                      [&](const NicInterface& n) { return n.name == link.name.toLocal8Bit(); });
        ASSERT_NE(nic, kernel.end());
        EXPECT_EQ(nic->kind, link.kind);
        EXPECT_TRUE(nic->parentBus.isEmpty()) << nic->parentBus.constData();
    }

    // The window does not ask for an adapter to be connected (none of these would ever appear),
    // in either language, and its note is whole on screen above the controls.
    const struct
    {
        const char* language;
        QString note;
    } languages[] = {
        {"English", QStringLiteral("This system or container has no Ethernet network adapter; virtual links are not "
                                   "listed.")},
        {"Chinese", QStringLiteral("此系统或容器中没有以太网网卡；虚拟链路不在列表中。")},
    };
    JUXCustomTestResponder responder;
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral("DORV_Network_Adapter_Configuration_zh_CN.qm"),
                             QCoreApplication::applicationDirPath()));
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language);
        if (language.language == std::string("Chinese"))
            QCoreApplication::installTranslator(&chinese);
        QMainWidget window;
        ASSERT_TRUE(showWindow(window));
        const QStringList offered = offeredAdapters(window);
        EXPECT_TRUE(offered.isEmpty()) << offered.join(QLatin1Char(' ')).toStdString();
        const JUXCustomLabel* note = window.noAdapterNote();
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), language.note);
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "its last line is cut off";
        const QRect noteArea(note->mapTo(&window, QPoint(0, 0)), note->size());
        EXPECT_TRUE(window.rect().contains(noteArea));
        EXPECT_LE(noteArea.bottom(), window.jumboBox()->mapTo(&window, QPoint(0, 0)).y()) << "it runs into the controls";
        window.close();
    }
    QCoreApplication::removeTranslator(&chinese);

    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper needs the administrator, which this run is not";
    // The command the tool offers where it cannot ask for administrator rights itself.
    const PrivilegedStep::Setup setup{QStringLiteral(DORV_HOST_HELPER), QString(), QStringLiteral("/nowhere/tool"), false,
                                      [](const QString&) { return false; }};
    const auto runOffered = [&](const QStringList& words, QString* output) {
        const QString command = PrivilegedStep::refusal(setup, words).split(QLatin1Char('\n')).last();
        EXPECT_TRUE(command.startsWith(QStringLiteral("sudo "))) << command.toStdString();
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command.mid(5)});
        EXPECT_TRUE(shell.waitForFinished(60000 * dorvtest::waitScale()));
        *output = QString::fromLocal8Bit(shell.readAllStandardOutput()).trimmed();
        return shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name.toStdString());
        QString output;
        EXPECT_EQ(runOffered({"set-mtu", link.name, "9000"}, &output), PrivilegedStep::kFailed);
        EXPECT_EQ(output, HostProblems::encode(HostProblems::kVirtualLink, {link.name, QString::fromLatin1(link.kind)}));
        EXPECT_EQ(HostProblems::describe(output),
                  QStringLiteral("%1 is a virtual link (%2), not a network adapter: jumbo frames and buffers are set on "
                                 "the network adapter the camera is connected to.")
                      .arg(link.name, QString::fromLatin1(link.kind)));
        EXPECT_EQ(NicKernel::mtu(link.name.toLocal8Bit()), 1500) << "the refused change was made";
    }
    QString output;
    EXPECT_EQ(runOffered({"set-rings", odd, "256", "256"}, &output), PrivilegedStep::kFailed);
    EXPECT_EQ(output, HostProblems::encode(HostProblems::kVirtualLink, {odd, QStringLiteral("veth")}));
    EXPECT_EQ(runOffered({"set-mtu", "lo", "9000"}, &output), PrivilegedStep::kFailed);
    EXPECT_EQ(output, HostProblems::encode(HostProblems::kNoAdapter, {QStringLiteral("lo")}));
    EXPECT_EQ(responder.count(), 0);
}

// The window on screen, opened where the namespace has only its loopback adapter.
class LoopbackOnlyScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DORV_REQUIRE_SCREEN();
        QString why;
        ASSERT_TRUE(dorvtest::onlyLoopbackNetwork(&why)) << why.toStdString();
        shown = open();
        ASSERT_TRUE(showWindow(*shown));
    }

    // The window as the user opens it, on the adapters of this namespace.
    virtual std::unique_ptr<QMainWidget> open() { return std::make_unique<QMainWidget>(); }

    JUXCustomTestResponder responder;
    std::unique_ptr<QMainWidget> shown;
};

// No device can be plugged into a test's namespace, and a link the test makes is none: here
// the links whose names begin with "dorvnic" stand for adapters plugged in. The kernel's list,
// its link notifications and sysfs are the real ones; only those links are said to stand for
// a device, as an adapter moved into the namespace would.
class PluggedLinksScreenTest : public LoopbackOnlyScreenTest
{
protected:
    std::unique_ptr<QMainWidget> open() override
    {
        auto system = std::make_unique<PrivilegedNicSystem>(PrivilegedStep::systemSetup(), QStringLiteral("/sys"), [] {
            QList<NicInterface> list = NicKernel::interfaces();
            for (NicInterface& nic : list) {
                if (nic.name.startsWith("dorvnic")) {
                    nic.kind.clear();
                    nic.parentBus = "pci";
                    nic.parentDevice = "0000:0f:00." + QByteArray::number(nic.index);
                }
            }
            return list;
        });
        return std::make_unique<QMainWidget>(std::move(system));
    }
};

// With only the loopback adapter, there is nothing to configure: the window says so where
// the user looks, and nothing in it can be used but Close.
TEST_F(LoopbackOnlyScreenTest, WithOnlyLoopbackTheWindowSaysThereIsNoAdapter)
{
    QMainWidget& window = *shown;
    EXPECT_TRUE(window.adapters().isEmpty());
    JUXCustomLabel* note = window.noAdapterNote();
    ASSERT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("No Ethernet network adapter was found."))) << note->text().toStdString();
    // Whole: every line of the note inside the window, none cut off at its edge.
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_TRUE(window.rect().contains(QRect(note->mapTo(&window, QPoint(0, 0)), note->size())));
    // Its words drawn in the failure red.
    const auto redPixels = [&] {
        const QImage image = dorvtest::grabWidgetArea(note);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 140 && c.blue() < 140 ? 1 : 0;
            }
        return red;
    };
    EXPECT_TRUE(dorvtest::waitUntil([&] { return redPixels() > 30; }, 3000));
    for (QWidget* control : std::initializer_list<QWidget*>{window.adapterBox(), window.propertiesButton(),
                                                            window.ipButton(), window.applyButton()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    // The buffer boxes show that there is no number, whole.
    for (JUXCustomSpinBox* box : {window.receiveBox(), window.transmitBox()}) {
        const QLineEdit* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("\u2014"));
        EXPECT_TRUE(dorvtest::showsWhole(edit, edit->text())) << edit->text().toStdString();
    }
    window.close();
}

// Adapters plugged in and removed while the window is open (links added to and removed from the
// namespace) come and go in its list as the kernel announces them; the adapter the user is
// changing keeps its unapplied value while others come and go; with the last one gone the
// window says again that there is none.
TEST_F(PluggedLinksScreenTest, AdaptersPluggedInAndRemovedWhileOpenComeAndGo)
{
    QMainWidget& window = *shown;
    ASSERT_TRUE(window.noAdapterNote()->isVisible());
    QString why;

    QList<QByteArray> present;
    struct Unplug
    {
        QList<QByteArray>& links;
        ~Unplug()
        {
            for (const QByteArray& name : links)
                unplugLink(name);  // the namespace is the next test's too
        }
    } unplug{present};
    const auto offered = [&] {
        QList<QByteArray> names;
        for (int i = 0; i < window.adapterBox()->count(); ++i)
            names << window.adapterBox()->itemText(i).toLocal8Bit();
        return names;
    };
    const auto offersPresent = [&] {
        QList<QByteArray> expected = present;
        std::sort(expected.begin(), expected.end());
        return dorvtest::waitUntil([&] { return offered() == expected; }, 5000);
    };

    const QList<QByteArray> second = plugLink("dorvnicb", &why);
    if (second.isEmpty())
        GTEST_SKIP() << why.toStdString() << "; this run may not change the network (network administration given up)";
    present << second;
    for (const NicInterface& nic : NicKernel::interfaces())
        if (nic.name == "dorvnicb" && NicKernel::sysfsShows(QStringLiteral("/sys"), nic))
            GTEST_SKIP() << "sysfs shows this namespace here, and says its links stand for no device";
    ASSERT_TRUE(offersPresent()) << offered().join(' ').constData();
    EXPECT_FALSE(window.noAdapterNote()->isVisible());
    for (QWidget* control : std::initializer_list<QWidget*>{window.adapterBox(), window.jumboBox(),
                                                            window.propertiesButton(), window.ipButton(),
                                                            window.applyButton()})
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();

    // The user turns jumbo frames on for it, and has not applied that yet.
    window.adapterBox()->setCurrentIndex(int(offered().indexOf("dorvnicb")));
    ASSERT_FALSE(window.jumboBox()->isChecked());
    window.jumboBox()->click();
    const auto stillEdited = [&] {
        EXPECT_EQ(window.adapterBox()->currentText(), QStringLiteral("dorvnicb"));
        ASSERT_GE(window.selectedAdapter(), 0);
        ASSERT_LT(window.selectedAdapter(), window.adapters().size());
        EXPECT_EQ(window.adapters().at(window.selectedAdapter()).driverKey, QByteArray("dorvnicb"));
        EXPECT_TRUE(window.jumboBox()->isChecked());
    };

    // Another one comes, listed before it; then goes again.
    const QList<QByteArray> first = plugLink("dorvnica", &why);
    ASSERT_FALSE(first.isEmpty()) << why.toStdString();
    present << first;
    ASSERT_TRUE(offersPresent()) << offered().join(' ').constData();
    stillEdited();
    ASSERT_TRUE(unplugLink("dorvnica"));
    for (const QByteArray& name : first)
        present.removeAll(name);
    ASSERT_TRUE(offersPresent()) << offered().join(' ').constData();
    stillEdited();

    // The last one goes: nothing to configure, as when the window opened.
    ASSERT_TRUE(unplugLink("dorvnicb"));
    present.clear();
    ASSERT_TRUE(offersPresent()) << offered().join(' ').constData();
    EXPECT_TRUE(dorvtest::waitUntil([&] { return window.noAdapterNote()->isVisible(); }, 3000));
    for (QWidget* control : std::initializer_list<QWidget*>{window.adapterBox(), window.jumboBox(),
                                                            window.propertiesButton(), window.ipButton(),
                                                            window.applyButton()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_FALSE(window.jumboBox()->isChecked()) << "the gone adapter's tick is left behind";
    EXPECT_EQ(responder.count(), 0);
    window.close();
}

}  // namespace
