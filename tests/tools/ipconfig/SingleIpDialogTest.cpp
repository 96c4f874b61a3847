// The local interface list and the single-camera "Modify IP Address" window, and the
// batch dialog's own rules.
#include "IPCDevFinder.h"
#include "IpSimFixture.h"
#include "QBatchSettingDlg.h"
#include "QSetIpAddrDlg.h"

#include "JUXCustomButtons.h"
#include "JUXCustomEdits.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"
#include "QPingThread.h"

#include <QLabel>
#include <QSignalSpy>

namespace {

TEST(LocalInterfaceList, KeepsIpv4EntriesWithABroadcastAddress)
{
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
        if (c.broadcast[0])
            entry.setBroadcast(QHostAddress(QString::fromLatin1(c.broadcast)));
        EXPECT_EQ(IPCDevFinder::qualifies(entry), c.kept) << c.ip;
    }
}

class SingleIpDialogTest : public IpSimTest
{
protected:
    static WOX_GIGE_DEVICE_INFO camera(bool isStatic)
    {
        WOX_GIGE_DEVICE_INFO info{};
        info.nIpCfgCurrent = isStatic ? 5u : 6u;
        info.nCurrentIp = 0xC0A80132;  // 192.168.1.50
        info.nCurrentSubNetMask = 0xFFFFFF00;
        info.nDefultGateWay = 0xC0A801FE;
        info.nNetExport = 0xC0A8010A;  // found through 192.168.1.10
        return info;
    }
    JUXCustomTestResponder responder;
};

TEST_F(SingleIpDialogTest, ShowsTheRangeOfTheCamerasAdapter)
{
    setLocalIpList({{0x0A000001, 0xFF000000}, {0xC0A8010A, 0xFFFFFF00}});
    QSetIpAddrDlg dlg;
    dlg.SetDevice(camera(false));
    EXPECT_TRUE(dlg.rangeLabel()->text().contains(QStringLiteral("192.168.1.0~192.168.1.253")));
    EXPECT_FALSE(dlg.rangeLabel()->text().contains(QStringLiteral("10.0.0.0~")));
    EXPECT_TRUE(dlg.ipEdit()->isEnabled());
    EXPECT_FALSE(dlg.maskEdit()->isEnabled());  // not static: only the address can change

    setLocalIpList({});
    dlg.SetDevice(camera(true));
    EXPECT_TRUE(dlg.maskEdit()->isEnabled());
    EXPECT_EQ(dlg.rangeLabel()->text(), QStringLiteral("<p style='margin:10px'>Valid Range:</p>"));

    dlg.ipEdit()->setText(QStringLiteral("0.1.2.3"));
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    dlg.ipEdit()->setText(QStringLiteral("192.168.1.60"));
    EXPECT_TRUE(dlg.okButton()->isEnabled());
    dlg.gatewayEdit()->setText(QStringLiteral("224.0.0.1"));
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    dlg.gatewayEdit()->setText(QStringLiteral("0.1.2.3"));
    EXPECT_TRUE(dlg.okButton()->isEnabled());
}

TEST_F(SingleIpDialogTest, OkAcceptsOnlyAChangeToAFreeAddress)
{
    QSetIpAddrDlg dlg;
    QSignalSpy accepted(&dlg, &QSetIpAddrDlg::SigSetIpDlgOk);
    dlg.SetDevice(camera(true));
    dlg.show();
    dlg.okButton()->click();  // nothing changed
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(accepted.count(), 0);

    answerPing(QStringLiteral("192.168.1.60"));
    dlg.ipEdit()->setText(QStringLiteral("192.168.1.60"));
    dlg.okButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return responder.count() == 1; }, 5000));
    EXPECT_EQ(responder.last().text, QStringLiteral("The IP address has been used by other devices."));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.okButton()->isEnabled());

    dlg.ipEdit()->setText(QStringLiteral("192.168.1.61"));
    dlg.okButton()->click();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return accepted.count() == 1; }, 5000));
    EXPECT_FALSE(dlg.isVisible());

    QSetIpAddrDlg maskOnly;
    QSignalSpy maskAccepted(&maskOnly, &QSetIpAddrDlg::SigSetIpDlgOk);
    maskOnly.SetDevice(camera(true));
    maskOnly.show();
    const int pingsBefore = pinged().size();
    maskOnly.maskEdit()->setText(QStringLiteral("255.255.0.0"));
    maskOnly.okButton()->click();
    EXPECT_EQ(maskAccepted.count(), 1);
    EXPECT_EQ(pinged().size(), pingsBefore);
}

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
    dlg.okButton()->click();
    EXPECT_EQ(ok.count(), 0);
    dlg.dhcpRadio()->click();
    EXPECT_TRUE(dlg.okButton()->isEnabled());
    dlg.okButton()->click();
    EXPECT_EQ(ok.count(), 1);
    BatchIpSetting setting;
    dlg.GetSetting(setting);
    EXPECT_EQ(setting.mode, kIpModeDhcp);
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
        dlg.SetDeviceInfo(info);
        dlg.startIpEdit()->setText(QString::fromLatin1(c.start));
        dlg.maskEdit()->setText(QString::fromLatin1(c.mask));
        dlg.gatewayEdit()->setText(QString::fromLatin1(c.gateway));
        const bool accepted = c.problem[0] == 0;
        EXPECT_EQ(dlg.okButton()->isEnabled(), accepted);
        EXPECT_EQ(dlg.problemLabel()->text().isEmpty(), accepted) << dlg.problemLabel()->text().toStdString();
        EXPECT_TRUE(dlg.problemLabel()->text().contains(QLatin1String(c.problem)));
        // Even asked directly, OK sends nothing with a bad value and says why.
        responder.clear();
        const int before = ok.count();
        dlg.OnOkBtn();
        EXPECT_EQ(ok.count(), before + (accepted ? 1 : 0));
        if (!accepted) {
            ASSERT_EQ(responder.count(), 1);
            EXPECT_EQ(responder.last().text, dlg.problemLabel()->text());
        }
    }
    // DHCP and LLA send no address at all: nothing to refuse.
    dlg.SetDeviceInfo(info);
    dlg.maskEdit()->setText(QStringLiteral("255.255.0.255"));
    dlg.dhcpRadio()->click();
    EXPECT_TRUE(dlg.okButton()->isEnabled());
    EXPECT_TRUE(dlg.problemLabel()->text().isEmpty());
}

}  // namespace
