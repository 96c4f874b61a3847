// The local interface list and the batch dialog's own rules.
#include "IPCDevFinder.h"
#include "IpSimFixture.h"
#include "QBatchSettingDlg.h"

#include "JUXCustomButtons.h"
#include "JUXCustomEdits.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "QPingThread.h"

#include <QLabel>
#include <QSignalSpy>

namespace {

// Checks which local address entries count as usable interfaces, and how the batch dialog proposes
// and judges its values. The dialog tests feed it an adapter address through SetDeviceInfo(), edit
// its fields, and then compare the OK button, the problem label, the SigOk signal and any message
// raised. Most rules are laid out as tables, one row per input with the outcome expected for it.
TEST(LocalInterfaceList, KeepsIpv4EntriesWithABroadcastAddress)
{
    // Loopback has a broadcast address in its row, so it must be refused for being loopback; the
    // two rows after it have none.
    struct Case {
        const char* ip;
        const char* broadcast;  // empty: none
        bool kept;
    } cases[] = {
        {"192.168.1.5", "192.168.1.255", true},
        {"127.0.0.1", "127.255.255.255", false},
        {"fe80::1", "", false},
        {"10.0.0.1", "", false},  // point-to-point link
    };
    for (const Case& c : cases) {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress(QString::fromLatin1(c.ip)));
        // Without this call the entry's broadcast address stays null, which is how an entry
        // without one looks.
        if (c.broadcast[0])
            entry.setBroadcast(QHostAddress(QString::fromLatin1(c.broadcast)));
        EXPECT_EQ(IPCDevFinder::qualifies(entry), c.kept) << c.ip;
    }
}

class SingleIpDialogTest : public IpSimTest
{
protected:
    // Records the messages a dialog raises, for count() and last(). As a fixture member it exists
    // before the test builds its dialog.
    JUXCustomTestResponder responder;
};

TEST_F(SingleIpDialogTest, BatchDialogProposesFromTheAdapterAndSkipsChecksForDhcp)
{
    QBatchSettingDlg dlg;
    QSignalSpy ok(&dlg, &QBatchSettingDlg::SigOk);
    WOX_GIGE_DEVICE_INFO info{};
    info.nNetExport = 0x0A000307;  // 10.0.3.7
    dlg.SetDeviceInfo(info);
    EXPECT_EQ(dlg.startIpEdit()->text(), QStringLiteral("10.0.3."));
    EXPECT_EQ(dlg.maskEdit()->text(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(dlg.gatewayEdit()->text(), QStringLiteral("10.0.3.254"));
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    // Qt ignores click() on a disabled button, so no signal may come.
    dlg.okButton()->click();
    EXPECT_EQ(ok.count(), 0);
    // The start address is still unfinished, but DHCP does not need it, so OK becomes available.
    dlg.dhcpRadio()->click();
    EXPECT_TRUE(dlg.okButton()->isEnabled());
    dlg.okButton()->click();
    EXPECT_EQ(ok.count(), 1);
    BatchIpSetting setting;
    dlg.GetSetting(setting);
    EXPECT_EQ(setting.mode, kIpModeDhcp);
    // The unfinished "10.0.3." is read with its missing octet as 0, giving 10.0.3.0.
    EXPECT_EQ(setting.startIp, 0x0A000300u);  // read whatever the mode
}

TEST_F(SingleIpDialogTest, BatchDialogRefusesWhatIsNotAMaskOrAnAddressWithAMessage)
{
    const struct {
        const char* start;
        const char* mask;
        const char* gateway;
        const char* problem;  // empty: accepted
    } cases[] = {
        {"192.168.1.10", "255.255.0.255", "192.168.1.254", "Subnet Mask:"},
        {"192.168.1.10", "256.0.0.0", "192.168.1.254", "Subnet Mask:"},
        {"192.168.1.10", "0.0.0.0", "0.0.0.0", "Subnet Mask:"},
        {"192.168.1.10", "255.255.255.0", "x.1.2.3", "Default Gateway:"},
        {"192.168.1.10", "255.255.255.0", "0.1.2.3", "Default Gateway:"},
        {"10..1.5", "255.0.0.0", "0.0.0.0", "Start IP Address:"},
        {"192.168.1.010x", "255.255.255.0", "0.0.0.0", "Start IP Address:"},
        {"192.168.1.0", "255.255.255.0", "192.168.1.254", "the address of the subnet itself"},
        {"192.168.1.255", "255.255.255.0", "192.168.1.254", "the address of the subnet itself"},
        {"192.168.1.10", "255.255.255.0", "192.168.2.254", "not in the subnet"},
        {"192.168.1.10", "255.255.255.128", "192.168.1.254", "not in the subnet"},
        {"192.168.1.127", "255.255.255.128", "0.0.0.0", "the address of the subnet itself"},
        {"192.168.1.10", "255.255.255.0", "192.168.1.255", "the address of the subnet itself"},
        {"192.168.1.10", "255.255.255.128", "192.168.1.126", ""},
        {"192.168.1.10", "255.255.255.0", "0.0.0.0", ""},
        {"192.168.1.10", "255.255.0.0", "192.168.7.1", ""},
    };
    QBatchSettingDlg dlg;
    QSignalSpy ok(&dlg, &QBatchSettingDlg::SigOk);
    WOX_GIGE_DEVICE_INFO info{};
    info.nNetExport = 0xC0A8010A;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.mask + " " + c.gateway);
        // Puts the proposed values back before the row's own are typed in, so every row starts
        // alike.
        dlg.SetDeviceInfo(info);
        dlg.startIpEdit()->setText(QString::fromLatin1(c.start));
        dlg.maskEdit()->setText(QString::fromLatin1(c.mask));
        dlg.gatewayEdit()->setText(QString::fromLatin1(c.gateway));
        const bool accepted = c.problem[0] == 0;
        EXPECT_EQ(dlg.okButton()->isEnabled(), accepted);
        EXPECT_EQ(dlg.problemLabel()->text().isEmpty(), accepted) << dlg.problemLabel()->text().toStdString();
        // An accepted row passes here whatever the label says, since any text contains the empty
        // one; the check above covers that case.
        EXPECT_TRUE(dlg.problemLabel()->text().contains(QLatin1String(c.problem)));
        // Even asked directly, OK sends nothing with a bad value and says why.
        responder.clear();
        // The spy counts over the whole table, so each row is measured against the count before
        // it.
        const int before = ok.count();
        // Called directly because a click on the disabled button would never reach it.
        dlg.OnOkBtn();
        EXPECT_EQ(ok.count(), before + (accepted ? 1 : 0));
        if (!accepted) {
            ASSERT_EQ(responder.count(), 1);
            EXPECT_EQ(responder.last().text, dlg.problemLabel()->text());
        }
    }
    // DHCP and LLA send no address at all: nothing to refuse.
    dlg.SetDeviceInfo(info);
    // The bad mask stays in its field; choosing DHCP alone must clear the problem and enable OK.
    dlg.maskEdit()->setText(QStringLiteral("255.255.0.255"));
    dlg.dhcpRadio()->click();
    EXPECT_TRUE(dlg.okButton()->isEnabled());
    EXPECT_TRUE(dlg.problemLabel()->text().isEmpty());
}

}  // namespace
