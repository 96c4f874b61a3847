// The Camera Information page against the simulated cameras: the texts of every row,
// "N/A" for what a camera lacks, the clipboard text and the language switch.
#include "QInfoShowWidget.h"

#include "PagesFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

using namespace pagestest;

namespace {

// Checks the information page by the text beside each caption. Refresh reads the open camera and
// fills the rows, with "N/A" where the camera has no such node; the copy button turns the same
// rows into text. A language change is a second way in, which reads just the boolean rows again.
// The tests therefore set the camera's features before calling Refresh or changing the translator.
class InfoShowTest : public PageCameraTest
{
protected:
    QString value(const char* caption)
    {
        QLabel* label = page.valueLabel(caption);
        EXPECT_NE(label, nullptr) << caption;
        return label ? label->text() : QString();
    }
    QInfoShowWidget page;
};

// Translates the two words of the boolean rows.
class BooleanTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // An empty result tells Qt that there is no translation here, so texts of other contexts
        // and other words of the page keep their source text.
        if (QLatin1String(context) != QLatin1String("QInfoShowWidget"))
            return QString();
        if (QLatin1String(source) == QLatin1String("Enabled"))
            return QStringLiteral("Ein");
        if (QLatin1String(source) == QLatin1String("Disabled"))
            return QStringLiteral("Aus");
        return QString();
    }
    // A translator without a loaded file counts as empty, and Qt sends no language change when an
    // empty one is installed; the page would then never hear of it.
    bool isEmpty() const override { return false; }
};

}  // namespace

TEST_F(InfoShowTest, GigECameraShowsItsAddressesMostSignificantByteFirst)
{
    ASSERT_NE(open(kColourGige), nullptr);
    setFeature("GevCurrentIPAddress", "3232235521");       // 192.168.0.1
    setFeature("GevCurrentSubnetMask", "4294967040");      // 255.255.255.0
    setFeature("GevCurrentDefaultGateway", "3232235774");  // 192.168.0.254
    // The high register supplies the first two bytes of the address, 00:02, and the low one the
    // other four.
    setFeature("GevMACAddrHigh_Reg", "2");
    setFeature("GevMACAddrLow_Reg", "169552957");          // 0x0A1B2C3D
    // The two flags get opposite values, so that exchanged rows would be noticed.
    setFeature("GevCurrentIPConfigurationDHCP", "1");
    setFeature("GevCurrentIPConfigurationPersistentIP", "0");
    page.Refresh();
    EXPECT_EQ(value("IP Address"), "192.168.0.1");
    EXPECT_EQ(value("Subnet Mask"), "255.255.255.0");
    EXPECT_EQ(value("Default Gateway"), "192.168.0.254");
    EXPECT_EQ(value("MAC Address"), "00:02:0A:1B:2C:3D");
    EXPECT_EQ(value("DHCP"), "Enabled");
    EXPECT_EQ(value("Static IP"), "Disabled");
    EXPECT_EQ(value("Resolution"), "1920*1200");
    EXPECT_EQ(value("Model"), "DV-GC2010C");
    EXPECT_EQ(value("Vendor"), "DORV");
    EXPECT_EQ(value("Serial Number"), QString::fromLatin1(serial));
}

TEST_F(InfoShowTest, UsbCameraShowsNotAvailableForTheNetworkRows)
{
    ASSERT_NE(open(kColourUsb), nullptr);
    page.Refresh();
    for (const char* row : {"MAC Address", "IP Address", "Subnet Mask", "Default Gateway", "Static IP", "DHCP", "LLA"})
        EXPECT_EQ(value(row), "N/A") << row;
    EXPECT_EQ(value("Model"), "DV-UC2010C");
    EXPECT_EQ(value("Resolution"), "1920*1200");
}

TEST_F(InfoShowTest, ClipboardTextHasOneLinePerValueRow)
{
    ASSERT_NE(open(kColourGige), nullptr);
    page.Refresh();
    page.findChild<QPushButton*>()->click();
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 15);  // 14 lines, each ended by a line feed
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[0], "Serial Number  " + QString::fromLatin1(serial));
    EXPECT_EQ(lines[3], "Resolution  1920*1200");
    EXPECT_FALSE(text.contains("IP Assigment"));
    EXPECT_EQ(text, page.BuildCopyText());
}

TEST_F(InfoShowTest, LanguageSwitchTranslatesTheBooleanWordsAtOnce)
{
    ASSERT_NE(open(kColourUsb), nullptr);
    page.Refresh();
    ASSERT_EQ(value("DHCP"), "N/A");
    QCameraTaskList::DestroyInstance();
    // Opened without a Refresh, so the page still holds the USB camera's texts when the language
    // changes.
    ASSERT_NE(open(kColourGige), nullptr);
    setFeature("GevCurrentIPConfigurationDHCP", "1");
    BooleanTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Qt posts the language change to the widgets, so it reaches the page only when events are
    // processed.
    QCoreApplication::processEvents();
    // Only the boolean rows are read again; the others keep their text.
    EXPECT_EQ(value("DHCP"), "Ein");
    // Still the USB model, which proves that the language change did not refresh the whole page.
    EXPECT_EQ(value("Model"), "DV-UC2010C");
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(value("DHCP"), "Enabled");
}
