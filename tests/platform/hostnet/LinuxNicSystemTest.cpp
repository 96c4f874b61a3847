#include "FakeNicHost.h"
#include "LinuxNicSystem.h"
#include "NicAdapterDetails.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Kernel appliers replaced, so nothing reaches the host's interfaces; the mapping from the
// adapter store to MTU and ring sizes is what is under test.
class RecordingNicSystem : public LinuxNicSystem
{
public:
    using LinuxNicSystem::LinuxNicSystem;
    bool readRings(const QByteArray& name, Rings* out) override
    {
        if (!hasRings) {
            return false;
        }
        ringReads << name;
        *out = rings;
        return true;
    }
    int maxMtu(const QByteArray&) override { return largestMtu; }
    int currentMtu(const QByteArray& name) override { return name == "veth0" ? 1400 : 0; }
    Rings rings{4096, 2048, 256, 512};
    int largestMtu = 0;
    bool hasRings = true;
    QList<QByteArray> ringReads;
    QList<QPair<QByteArray, int>> mtuWrites;
    QList<Rings> ringWrites;

protected:
    bool writeRings(const QByteArray&, const Rings& r) override
    {
        ringWrites << r;
        return true;
    }
    bool writeMtu(const QByteArray& name, int mtu) override
    {
        mtuWrites << qMakePair(name, mtu);
        return true;
    }
};

class LinuxNicSystemTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        root = tempPath("host");
        // Ethernet adapters on PCI, USB, virtio and a platform bus; a Wi-Fi card and an
        // InfiniBand port (devices, but not Ethernet); a bridge and the loopback (no device).
        addDevice("enp3s0", "/sys/devices/pci0000:00/0000:03:00.0", "/sys/bus/pci", "e1000e");
        addDevice("enp4s0", "/sys/devices/pci0000:00/0000:04:00.0", "/sys/bus/pci", "igb");
        addDevice("enx00e04c", "/sys/devices/pci0000:00/usb2/2-1/2-1:1.0", "/sys/bus/usb", "r8152");
        addDevice("nodriver0", "/sys/devices/pci0000:00/0000:05:00.0", "/sys/bus/pci", QString());
        addDevice("ens3", "/sys/devices/pci0000:00/0000:00:03.0/virtio0", "/sys/bus/virtio", "virtio_net");
        addDevice("end0", "/sys/devices/platform/soc/fe300000.ethernet", "/sys/bus/platform", "stmmac");
        addDevice("wlp2s0", "/sys/devices/pci0000:00/0000:02:00.0", "/sys/bus/pci", "iwlwifi");
        QDir().mkpath(root + "/sys/class/net/wlp2s0/wireless");
        addDevice("ib0", "/sys/devices/pci0000:00/0000:06:00.0", "/sys/bus/pci", "mlx4_core", "32");
        write("/sys/class/net/br0/mtu", "1500\n");
        write("/sys/class/net/br0/type", "1\n");
        write("/sys/class/net/lo/mtu", "65536\n");
        write("/sys/class/net/lo/type", "772\n");
        write("/sys/class/net/enp3s0/mtu", "1500\n");
        write("/sys/class/net/enp4s0/mtu", "9000\n");
        // The kernel's numbers of these interfaces, as sysfs carries them.
        const QStringList names = QDir(root + "/sys/class/net").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (int i = 0; i < names.size(); ++i) {
            write("/sys/class/net/" + names.at(i) + "/ifindex", QByteArray::number(i + 1) + "\n");
        }
    }
    void write(const QString& rel, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(root + rel).path());
        QFile f(root + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void link(const QString& rel, const QString& target)
    {
        QDir().mkpath(QFileInfo(root + rel).path());
        QDir().mkpath(root + target);
        ASSERT_TRUE(QFile::link(root + target, root + rel));
    }
    void addDevice(const QString& ifname, const QString& device, const QString& bus, const QString& driver,
                   const QByteArray& type = "1")
    {
        write("/sys/class/net/" + ifname + "/type", type + "\n");
        link(device + "/subsystem", bus);
        if (!driver.isEmpty()) {
            link(device + "/driver", bus + "/drivers/" + driver);
        }
        link("/sys/class/net/" + ifname + "/device", device);
    }
    QString root;
};

TEST_F(LinuxNicSystemTest, ListsEveryEthernetAdapterThatIsNotLoopbackOrVirtualOnly)
{
    // "USB" lists the adapters on a USB bus, "PCI" every other one the host itself carries.
    LinuxNicSystem system(root + "/sys", dorvtest::interfacesOf(root + "/sys"));
    const QList<NicAdapterRecord> host = system.listAdapters("PCI");
    const struct
    {
        QByteArray description;
        QByteArray instanceId;
    } expected[] = {
        {"end0 (stmmac)", "PLATFORM\\fe300000.ethernet"},
        {"enp3s0 (e1000e)", "PCI\\0000:03:00.0"},
        {"enp4s0 (igb)", "PCI\\0000:04:00.0"},
        {"ens3 (virtio_net)", "VIRTIO\\virtio0"},
        {"nodriver0", "PCI\\0000:05:00.0"},
    };
    ASSERT_EQ(host.size(), int(std::size(expected)));
    for (int i = 0; i < host.size(); ++i) {
        EXPECT_EQ(host.at(i).description, expected[i].description) << i;
        EXPECT_EQ(host.at(i).instanceId, expected[i].instanceId) << i;
        EXPECT_EQ(host.at(i).driverKey, host.at(i).description.split(' ').first()) << i;
    }

    const QList<NicAdapterRecord> usb = system.listAdapters("USB");
    ASSERT_EQ(usb.size(), 1);
    EXPECT_EQ(usb.at(0).description, QByteArray("enx00e04c (r8152)"));
    EXPECT_EQ(usb.at(0).instanceId, QByteArray("USB\\2-1:1.0"));

    EXPECT_TRUE(system.listAdapters("ISA").isEmpty());
    EXPECT_TRUE(LinuxNicSystem(root + "/nothing", dorvtest::interfacesOf(root + "/nothing")).listAdapters("PCI").isEmpty());

    // What the window names where there is no adapter: the bridge, neither the loopback nor a
    // Wi-Fi card nor InfiniBand. Sysfs does not say what kind of link it is.
    const QList<NicVirtualLink> links = system.virtualLinks();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.at(0).name, QByteArray("br0"));
    EXPECT_EQ(links.at(0).kind, QByteArray());
}

TEST_F(LinuxNicSystemTest, StoreValuesMapToMtuAndRingSizes)
{
    RecordingNicSystem system(root + "/sys", dorvtest::interfacesOf(root + "/sys"));
    const struct
    {
        QString key;
        QString name;
        bool found;
        QByteArray value;
    } cases[] = {
        {"enp3s0", "*JumboPacket", true, "1514"},
        {"enp4s0", "*JumboPacket", true, "9014"},
        {"enp3s0", "*ReceiveBuffers", true, "256"},
        {"enp3s0", "*TransmitBuffers", true, "512"},
        {"enp3s0\\Ndi\\params\\*ReceiveBuffers", "Max", true, "4096"},
        {"enp3s0\\Ndi\\params\\*TransmitBuffers", "Max", true, "2048"},
        {"enp3s0\\Ndi\\params\\*TransmitBuffers", "Min", true, "1"},
        {"enp3s0\\Ndi\\params\\*TransmitBuffers", "Step", true, "1"},
        {"enp3s0\\Ndi\\params\\*TransmitBuffers", "Default", false, ""},
        {"enp3s0\\Ndi\\params\\*Speed", "Max", false, ""},
        {"enp3s0", "*Speed", false, ""},
        {"nodriver0", "*JumboPacket", false, ""},  // no mtu file
        {"../../etc", "*JumboPacket", false, ""},
        {"", "*JumboPacket", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.key + " " + c.name).toStdString());
        QByteArray value;
        EXPECT_EQ(system.readValue(c.key, c.name, &value), c.found);
        if (c.found) {
            EXPECT_EQ(value, c.value);
        }
    }
    // Allowed sizes: the standard frame, then the largest the driver takes up to 9014.
    const struct
    {
        int largestMtu;
        QStringList sizes;
    } jumboCases[] = {
        {0, {"1514", "9014"}},  // the kernel does not say: try the usual size
        {1500, {"1514"}},
        {4074, {"1514", "4088"}},
        {9216, {"1514", "9014"}},
        {65535, {"1514", "9014"}},
    };
    QStringList names;
    for (const auto& c : jumboCases) {
        system.largestMtu = c.largestMtu;
        ASSERT_TRUE(system.valueNames("enp3s0\\Ndi\\params\\*JumboPacket\\enum", &names));
        EXPECT_EQ(names, c.sizes) << c.largestMtu;
    }
    EXPECT_FALSE(system.valueNames("enp3s0\\Ndi\\params\\*ReceiveBuffers", &names));

    // A driver without ring sizes has no buffer values and no range.
    system.hasRings = false;
    QByteArray value;
    EXPECT_FALSE(system.readValue("enp3s0", "*ReceiveBuffers", &value));
    EXPECT_FALSE(system.readValue("enp3s0\\Ndi\\params\\*ReceiveBuffers", "Max", &value));
}

TEST_F(LinuxNicSystemTest, WritesBecomeMtuAndRingChangesAndBadInputReachesNothing)
{
    RecordingNicSystem system(root + "/sys", dorvtest::interfacesOf(root + "/sys"));
    EXPECT_TRUE(system.writeValue("enp3s0", "*JumboPacket", "9014"));
    EXPECT_TRUE(system.writeValue("enp3s0", "*ReceiveBuffers", "1024"));
    EXPECT_TRUE(system.writeValue("enp3s0", "*TransmitBuffers", "128"));
    ASSERT_EQ(system.mtuWrites.size(), 1);
    EXPECT_EQ(system.mtuWrites.at(0), qMakePair(QByteArray("enp3s0"), 9000));
    ASSERT_EQ(system.ringWrites.size(), 2);
    EXPECT_EQ(system.ringWrites.at(0).rx, 1024u);
    EXPECT_EQ(system.ringWrites.at(0).tx, 512u) << "the other ring keeps its size";
    EXPECT_EQ(system.ringWrites.at(1).rx, 256u);
    EXPECT_EQ(system.ringWrites.at(1).tx, 128u);

    for (const auto& bad : {std::make_tuple("enp3s0", "*JumboPacket", "14"), std::make_tuple("enp3s0", "*JumboPacket", "x"),
                            std::make_tuple("enp3s0", "*ReceiveBuffers", "0"), std::make_tuple("enp3s0", "*ReceiveBuffers", "-8"),
                            std::make_tuple("enp3s0", "*Speed", "100"), std::make_tuple("a/b", "*JumboPacket", "9014"),
                            std::make_tuple("enp3s0\\Ndi", "*JumboPacket", "9014")}) {
        SCOPED_TRACE(std::get<0>(bad) + std::string(" ") + std::get<1>(bad) + " " + std::get<2>(bad));
        EXPECT_FALSE(system.writeValue(std::get<0>(bad), std::get<1>(bad), std::get<2>(bad)));
    }
    EXPECT_EQ(system.mtuWrites.size(), 1);
    EXPECT_EQ(system.ringWrites.size(), 2);

    // The kernel applies the values at once: a restart leaves the link as it is.
    EXPECT_TRUE(system.setAdapterEnabled({"enp3s0 (e1000e)", "enp3s0", "PCI\\0000:03:00.0"}, false));
}

// A program in a network namespace of its own can see the host's sysfs: its folders then name
// the host's adapters, some under names this namespace gives interfaces of its own. Only this
// namespace's interfaces are listed, and sysfs tells about one only when the folder carries its
// index and hardware address; elsewhere the kernel's own answers do: a link made in software
// is no adapter, an adapter moved into the namespace is one, on its bus.
TEST_F(LinuxNicSystemTest, SysfsOfAnotherNamespaceNamesNoAdapterAndDescribesNone)
{
    write("/sys/class/net/enp4s0/address", "00:1b:21:00:00:04\n");
    const QStringList folders = QDir(root + "/sys/class/net").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const int ens3 = folders.indexOf("ens3") + 1;
    const int enp4s0 = folders.indexOf("enp4s0") + 1;
    using dorvtest::kernelInterface;
    const QList<NicInterface> ownNamespace = {
        kernelInterface("lo", 1, 772),
        kernelInterface("veth0", 2, 1, "veth"),  // the host has no such folder
        // A folder of that name with another index: an adapter moved into this namespace.
        kernelInterface("enp3s0", 77, 1, "", "pci", "0000:0a:00.0", "ixgbe"),
        kernelInterface("enp4s0", enp4s0, 1, "vlan"),  // same index, another address
        kernelInterface("ens3", ens3, 1, "", "virtio", "virtio0", "virtio_net"),  // the very interface sysfs shows
        kernelInterface("sit0", 9, 776, "sit"),                                  // not Ethernet
        kernelInterface("br1", 10, 1, "bridge"),
        kernelInterface("enx00e04c99", 11, 1, "", "usb", "3-2:1.0", "cdc_ether"),
        kernelInterface("wlan1", 12, 1, "", "pci", "0000:0b:00.0", "iwlwifi", true),
        kernelInterface("old0", 13, 1),  // a kernel that names no device
        // Names Linux allows: one a shell would read as a command, one that is no text.
        kernelInterface("cam;$(x)'\xc3\xa9", 14, 1, "", "pci", "0000:0c:00.0", "e1000e"),
        kernelInterface("a\xff" "b", 15, 1, "", "pci", "0000:0d:00.0", "e1000e"),
    };
    RecordingNicSystem system(root + "/sys", [&] { return ownNamespace; });

    QList<QByteArray> listed;
    for (const NicAdapterRecord& r : system.listAdapters("PCI") + system.listAdapters("USB")) {
        listed << r.description + " | " + r.instanceId;
    }
    EXPECT_EQ(listed, (QList<QByteArray>{"cam;$(x)'\xc3\xa9 (e1000e) | PCI\\0000:0c:00.0", "enp3s0 (ixgbe) | PCI\\0000:0a:00.0", "ens3 (virtio_net) | VIRTIO\\virtio0",
                                         "enx00e04c99 (cdc_ether) | USB\\3-2:1.0"}));
    QList<QByteArray> links;
    for (const NicVirtualLink& link : system.virtualLinks())
        links << link.name + " " + link.kind;
    EXPECT_EQ(links, (QList<QByteArray>{"br1 bridge", "enp4s0 vlan", "old0 ", "veth0 veth"}));

    // Values of a folder that is not the interface's are never read: the MTU comes from the
    // kernel, and where it says nothing there is none.
    const struct
    {
        const char* key;
        bool found;
        QByteArray value;
    } jumbo[] = {{"veth0", true, "1414"}, {"enp3s0", false, ""}, {"enp4s0", false, ""}, {"br0", false, ""},
                 {"lo", false, ""}};
    for (const auto& c : jumbo) {
        QByteArray value;
        EXPECT_EQ(system.readValue(c.key, "*JumboPacket", &value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    QStringList names;
    EXPECT_FALSE(system.valueNames("br0\\Ndi\\params\\*JumboPacket\\enum", &names)) << "not an interface here";
    EXPECT_TRUE(system.valueNames("veth0\\Ndi\\params\\*JumboPacket\\enum", &names));

    // The adapter sheets: the driver, address and link of the host's enp3s0 are not this one's;
    // the kernel's driver and address of this one are.
    write("/sys/module/e1000e/version", "3.2.6-k\n");
    write("/sys/class/net/enp3s0/address", "00:1b:21:aa:bb:cc\n");
    write("/sys/class/net/enp3s0/operstate", "up\n");
    write("/sys/class/net/enp3s0/speed", "1000\n");
    NicAdapterDetailsReader reader(root, [&] { return ownNamespace; });
    const NicAdapterDetails own = reader.byDescription("enp3s0 (ixgbe)");
    ASSERT_TRUE(own.found);
    EXPECT_EQ(own.bus, QStringLiteral("PCI"));
    EXPECT_EQ(own.driver, QStringLiteral("ixgbe"));
    EXPECT_EQ(own.driverVersion, QString());
    EXPECT_EQ(own.macAddress, QStringLiteral("2A:00:00:00:00:4D"));
    EXPECT_EQ(own.linkState, QString());
    EXPECT_EQ(own.speed, QString());
    EXPECT_FALSE(reader.byDescription("enp3s0 (e1000e)").found);
    EXPECT_FALSE(reader.byDescription("veth0").found);
    EXPECT_EQ(reader.byDescription("ens3 (virtio_net)").driver, QStringLiteral("virtio_net"));
    EXPECT_EQ(reader.byInstanceId("USB\\3-2:1.0").interfaceName, QStringLiteral("enx00e04c99"));
}

TEST(InterfaceNames, LargestMtuOfAnUnknownInterfaceIsUnknown)
{
    LinuxNicSystem system;
    EXPECT_EQ(system.maxMtu("nosuchnic0"), 0);
    EXPECT_EQ(system.maxMtu("../lo"), 0);
}

TEST(InterfaceNames, OnlyKernelStyleNamesPass)
{
    const struct
    {
        QByteArray name;
        bool ok;
    } cases[] = {{"eth0", true},     {"enp3s0f1", true}, {"wlx00e04c-1.2", true}, {"", false},
                 {".", false},       {"..", false},      {"a/b", false},          {"a\\b", false},
                 {"a b", false},     {QByteArray("a\0b", 3), false},             {"0123456789abcdef", false},
                 {"0123456789abcde", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(isPlausibleInterfaceName(c.name), c.ok) << c.name.toHex().constData();
    }
}

TEST_F(LinuxNicSystemTest, DetailsOfAnAdapterComeFromSysfsAndTheRoutingTable)
{
    write("/sys/module/e1000e/version", "3.2.6-k\n");
    write("/sys/class/net/enp3s0/address", "00:1b:21:aa:bb:cc\n");
    write("/sys/class/net/enp3s0/operstate", "up\n");
    write("/sys/class/net/enp3s0/speed", "1000\n");
    write("/sys/class/net/enp3s0/duplex", "full\n");
    write("/sys/class/net/enp4s0/speed", "-1\n");  // link down
    write("/proc/net/route",
          "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
          "enp4s0\t00000000\t0A00000A\t0003\t0\t0\t100\t00000000\n"
          "enp3s0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
          "enp3s0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\n");
    NicAdapterDetailsReader reader(root, dorvtest::interfacesOf(root + "/sys"));

    const NicAdapterDetails a = reader.byDescription("enp3s0 (e1000e)");
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.bus, QStringLiteral("PCI"));
    EXPECT_EQ(a.driver, QStringLiteral("e1000e"));
    EXPECT_EQ(a.driverVersion, QStringLiteral("3.2.6-k"));
    EXPECT_EQ(a.macAddress, QStringLiteral("00:1B:21:AA:BB:CC"));
    EXPECT_EQ(a.speed, QStringLiteral("1000 Mb/s"));
    EXPECT_EQ(a.duplex, QStringLiteral("full"));
    EXPECT_EQ(a.mtu, 1500);
    EXPECT_EQ(a.gateway, QStringLiteral("192.168.1.1"));

    const NicAdapterDetails b = reader.byInstanceId("PCI\\0000:04:00.0");
    ASSERT_TRUE(b.found);
    EXPECT_EQ(b.interfaceName, QStringLiteral("enp4s0"));
    EXPECT_EQ(b.speed, QString());
    EXPECT_EQ(b.gateway, QStringLiteral("10.0.0.10"));

    const NicAdapterDetails usb = reader.byInstanceId("USB\\2-1:1.0");
    EXPECT_TRUE(usb.found);
    EXPECT_EQ(usb.gateway, QString());

    EXPECT_FALSE(reader.byDescription("gone (x)").found);
    EXPECT_FALSE(reader.byInstanceId("").found);
}

}  // namespace
