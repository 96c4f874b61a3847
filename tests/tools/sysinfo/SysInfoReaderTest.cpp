/*
 * Checks the texts SysInfoReader makes from Linux system files. Each fixture test writes the files
 * it needs under its own root, asks a reader set on that root, and compares the answer with the
 * exact text expected. The files stay between the steps of a test, so the graphics tests build up
 * one tree and depend on the order of their steps. The last test uses no tree and asks about the
 * running machine.
 */
#include "FakeTree.h"
#include "SysInfoReader.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class SysInfoReaderTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // Only the path is set here; folders appear with the first write, so a test can also check
        // what a reader says before there is a tree.
        tree.root = tempPath(QStringLiteral("root"));
    }
    // Makes a new reader on each call, so a check made after the tree changed cannot see anything
    // held by an earlier reader.
    SysInfoReader reader() const { return SysInfoReader(tree.root); }
    FakeTree tree;
};

struct CpuCase
{
    const char* name;
    QByteArray cpuinfo;
    QString model;
    int count;
};

TEST_F(SysInfoReaderTest, ProcessorNameAndCountComeFromCpuinfoOfEachArchitecture)
{
    // The board has no "model name" line, so its "Model" line is used and "Hardware" is passed
    // over. In the third case the longer key stands first, so matching by prefix would return
    // "nope".
    const CpuCase cases[] = {
        {"x86 with two processors",
         "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n\n"
         "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n",
         "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", 2},
        {"ARM board names its model at the end",
         "processor\t: 0\nBogoMIPS\t: 108.00\n\nprocessor\t: 1\n\nprocessor\t: 2\n\nprocessor\t: 3\n"
         "Hardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n",
         "Raspberry Pi 4 Model B Rev 1.4", 4},
        {"a key that only starts like the wanted one does not count",
         "processor\t: 0\nmodel name extra\t: nope\nmodel name\t: Real CPU\n", "Real CPU", 1},
        {"empty file", "", "", 0},
    };
    for (const CpuCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening for writing truncates the file, so each case replaces the one before.
        tree.write(QStringLiteral("/proc/cpuinfo"), c.cpuinfo);
        EXPECT_EQ(reader().processorName(), c.model);
        EXPECT_EQ(reader().processorCount(), c.count);
    }
    // A missing file must give the same answers as the empty one in the last case.
    QFile::remove(tree.root + QStringLiteral("/proc/cpuinfo"));
    EXPECT_EQ(reader().processorName(), QString());
    EXPECT_EQ(reader().processorCount(), 0);
}

TEST_F(SysInfoReaderTest, AvailableMemoryIsWholeMegabytesRoundedDown)
{
    // The kB figure is divided by 1024 and the rest dropped: 8388607 / 1024 is just under 8192 and
    // shows 8191MB, and 1023 shows 0MB. 34359738368 is 2^35, too large for a 32-bit integer. A
    // missing line, a word, a negative number or another unit gives an empty text, not 0MB.
    const struct
    {
        QByteArray meminfo;
        QString shown;
    } cases[] = {
        {"MemTotal:       16384000 kB\nMemFree:  100 kB\nMemAvailable:    8388608 kB\n", "8192MB"},
        {"MemAvailable:    8388607 kB\n", "8191MB"},
        {"MemAvailable:    1023 kB\n", "0MB"},
        {"MemAvailable:    34359738368 kB\n", "33554432MB"},  // 32 TiB does not overflow
        {"MemFree:  100 kB\n", ""},                             // old kernel without the line
        {"MemAvailable:    lots kB\n", ""},
        {"MemAvailable:    -5 kB\n", ""},
        {"MemAvailable:    100 pages\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meminfo.constData());
        tree.write(QStringLiteral("/proc/meminfo"), c.meminfo);
        EXPECT_EQ(reader().availableMemory(), c.shown);
    }
}

TEST_F(SysInfoReaderTest, OperatingSystemNamesReleaseArchitectureAndKernelBuild)
{
    // The cases cover double quotes, single quotes and none around the value. PRETTY_NAME wins
    // even where NAME stands before it; without it, NAME and VERSION are joined by a space.
    const struct
    {
        const char* name;
        QByteArray osRelease;
        QString architecture;
        QString expected;
    } cases[] = {
        {"pretty name, 64-bit PC", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "x86_64", "Debian GNU/Linux 12 (bookworm) (64-Bit) (Build 6.1.0-18-amd64)"},
        {"64-bit ARM", "PRETTY_NAME='Ubuntu 22.04.4 LTS'\n", "arm64", "Ubuntu 22.04.4 LTS (64-Bit) (Build 6.1.0-18-amd64)"},
        {"32-bit PC", "PRETTY_NAME=Alpine\n", "i386", "Alpine (32-Bit) (Build 6.1.0-18-amd64)"},
        {"no pretty name", "NAME=\"Fedora Linux\"\nVERSION=\"39 (Workstation Edition)\"\n", "x86_64",
         "Fedora Linux 39 (Workstation Edition) (64-Bit) (Build 6.1.0-18-amd64)"},
    };
    // One kernel release serves all cases; its trailing newline must not reach the text in
    // brackets.
    tree.write(QStringLiteral("/proc/sys/kernel/osrelease"), "6.1.0-18-amd64\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree.write(QStringLiteral("/etc/os-release"), c.osRelease);
        SysInfoReader r = reader();
        // Set by hand, so both the 32-bit and the 64-bit wording are checked whatever machine runs
        // the test.
        r.setCpuArchitecture(c.architecture);
        EXPECT_EQ(r.operatingSystem(), c.expected);
    }
}

TEST_F(SysInfoReaderTest, GraphicsChipsetIsTheFirstDisplayCardAndEmptyWithoutOne)
{
    EXPECT_EQ(reader().graphicsChipset(), QString()) << "no drm folder at all";

    // A connector entry sorts before the cards but is no card; card10 comes after card2.
    tree.write(QStringLiteral("/sys/class/drm/card0-HDMI-A-1/status"), "connected\n");
    // As plain text "card10" sorts before "card2", so the expected 8086:3e92 proves that cards are
    // ordered by number.
    tree.write(QStringLiteral("/sys/class/drm/card10/device/vendor"), "0x10de\n");
    tree.write(QStringLiteral("/sys/class/drm/card10/device/device"), "0x1c82\n");
    tree.write(QStringLiteral("/sys/class/drm/card2/device/vendor"), "0x8086\n");
    tree.write(QStringLiteral("/sys/class/drm/card2/device/device"), "0x3e92\n");
    // The empty bind file is there only because writing it creates the i915 folder, which the
    // driver link then points to.
    tree.write(QStringLiteral("/sys/bus/pci/drivers/i915/bind"), "");
    // FakeTree::link puts the root before the link's own path but not before the target, so the
    // target has to carry it. The driver's name in the result is the last part of that target.
    tree.link(QStringLiteral("/sys/class/drm/card2/device/driver"), tree.root + QStringLiteral("/sys/bus/pci/drivers/i915"));
    EXPECT_EQ(reader().graphicsChipset(), QStringLiteral("i915 (8086:3e92)"));
}

// A machine whose display controller no graphics driver took has no card under drm; the PCI
// bus still names it. Other devices on the bus (a bridge, a network card) are no chipset.
TEST_F(SysInfoReaderTest, GraphicsChipsetFallsBackToADisplayControllerOnThePciBus)
{
    // Lays out one device as sysfs does, each value in its own file with a newline at the end. The
    // class tells a display controller from other devices: in PCI class codes its first byte is
    // 03, as in 0x030000.
    const auto pciDevice = [&](const QString& slot, const QByteArray& deviceClass, const QByteArray& vendor,
                               const QByteArray& device) {
        const QString folder = QStringLiteral("/sys/bus/pci/devices/") + slot;
        tree.write(folder + QStringLiteral("/class"), deviceClass + "\n");
        tree.write(folder + QStringLiteral("/vendor"), vendor + "\n");
        tree.write(folder + QStringLiteral("/device"), device + "\n");
    };
    pciDevice(QStringLiteral("0000:00:00.0"), "0x060000", "0x8086", "0x0d57");
    pciDevice(QStringLiteral("0000:00:03.0"), "0x020000", "0x1af4", "0x1041");
    EXPECT_EQ(reader().graphicsChipset(), QString()) << "a bridge and a network card only";

    pciDevice(QStringLiteral("0000:01:00.0"), "0x030000", "0x10de", "0x1c82");
    // Without a driver link the two ids stand alone, with no brackets and without their 0x.
    EXPECT_EQ(reader().graphicsChipset(), QStringLiteral("10de:1c82")) << "no driver took it";

    tree.write(QStringLiteral("/sys/bus/pci/drivers/vfio-pci/bind"), "");
    tree.link(QStringLiteral("/sys/bus/pci/devices/0000:01:00.0/driver"),
              tree.root + QStringLiteral("/sys/bus/pci/drivers/vfio-pci"));
    EXPECT_EQ(reader().graphicsChipset(), QStringLiteral("vfio-pci (10de:1c82)"));

    // A card the kernel drives comes first.
    tree.write(QStringLiteral("/sys/class/drm/card0/device/vendor"), "0x1af4\n");
    tree.write(QStringLiteral("/sys/class/drm/card0/device/device"), "0x1050\n");
    // The display controller is still on the bus, so this shows that the card under drm wins. It
    // has to be the last step, since from here on it would hide the PCI result.
    EXPECT_EQ(reader().graphicsChipset(), QStringLiteral("1af4:1050"));
}

TEST(SysInfoConstants, ByteOrderMatchesTheMachine)
{
    const quint16 probe = 1;
    // The first byte in memory of the 16-bit value 1 is 1 when the low byte is stored first, and 0
    // otherwise. Looking at it through unsigned char is allowed by the aliasing rules.
    const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    EXPECT_EQ(SysInfoReader::byteOrder(), little ? QStringLiteral("Little Endian") : QStringLiteral("Big Endian"));
    // The size depends on the machine, so only the separator between width and height is checked.
    EXPECT_TRUE(SysInfoReader::screenResolution().contains(QStringLiteral(" x ")));
}

}  // namespace
