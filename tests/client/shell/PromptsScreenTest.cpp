// The client's prompts as they reach a real X server, in English and in Chinese: the firewall
// warning once the window is shown, the jumbo-frame prompt when a GigE camera is opened through
// an adapter at the usual MTU of 1500 bytes, and the notice of a camera reset from the feature
// panel. In English each box shows its text whole in the lines the text itself breaks it into;
// the Chinese translations break their sentences only where a line is full. The simulated
// cameras answer behind the loopback adapter of the test program's own network, set to that MTU.
#include "CFirewallHelper.h"
#include "LiveScreenFixture.h"
#include "PrivateNetwork.h"
#include "TextFit.h"

namespace {

class PromptsScreenTest : public livescreentest::LiveScreenTest
{
protected:
    void SetUp() override
    {
        LiveScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString refusal = dorvtest::privateNetworkRefusal();
        if (!refusal.isEmpty())
            GTEST_SKIP() << refusal.toStdString();
        qputenv("DORV_CAMERA_BACKENDS", "sim");
        useCameraSet("[Adapter]\nIp=127.0.0.1\nMask=255.0.0.0\n"
                     "[Cameras]\nCount=2\n"
                     "[Camera1]\nModel=GigEColor\nLink=None\n"
                     "[Camera2]\nModel=GigEColor\nLink=None\n");
        ASSERT_TRUE(setLoopbackMtu(1500));
        m_mtuSet = true;
        responder->setHandler([this](const JUXCustomBoxRecord& record, QDialog* box) {
            if (record.kind == JUXCustomBoxRecord::Dialog)
                return box->result();
            shown << record.text + record.detail;
            const dorvtest::ShownBox seen = dorvtest::shownBox(box);
            parts << seen.parts;
            clipped << seen.clipped;
            early << seen.early;
            return record.defaultAnswer;
        });
    }
    void TearDown() override
    {
        LiveScreenTest::TearDown();
        if (m_mtuSet) {
            EXPECT_TRUE(setLoopbackMtu(65536));
        }
    }

    static ::testing::AssertionResult setLoopbackMtu(int mtu)
    {
        QString why;
        const int status = dorvtest::runAsNetworkAdministrator(
            {QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"),
             QStringLiteral("lo"), QStringLiteral("mtu"), QString::number(mtu)},
            nullptr, &why);
        if (status != 0)
            return ::testing::AssertionFailure() << "ip link set dev lo mtu " << mtu << ": " << status << " "
                                                 << why.toStdString();
        return ::testing::AssertionSuccess();
    }

    QStringList shown;          // texts of the boxes shown
    QList<QStringList> parts;   // the lines of their texts and details, as shown
    QStringList clipped;        // their lines not shown whole
    QStringList early;          // their lines that a break in their text ended early

private:
    bool m_mtuSet = false;
};

TEST_F(PromptsScreenTest, PromptsShowTheirEnglishLinesWholeAndBreakTheirChineseSentencesWhereALineIsFull)
{
    const QString firewall = QStringLiteral("Please turn off Windows Firewall to ensure\nthat the client can work properly.");
    const QString jumbo = QStringLiteral("Enable the Jumbo Frame of the network\n adapter first via the NIC\nConfigurator.");
    const QString reboot = QStringLiteral("The camera is about to reboot. Reconnect the\ncamera later.");
    CFirewallHelper::SetServiceProbe([](const QString&) { return 1; });
    QList<QByteArray> reset;  // serial numbers of the cameras reset
    for (const char* language : {"En", "Zh_cn"}) {
        SCOPED_TRACE(language);
        const bool english = qstrcmp(language, "En") == 0;
        ZELInterface::setLanguage(QString::fromLatin1(language));
        shown.clear();
        parts.clear();
        clipped.clear();
        early.clear();
        ASSERT_TRUE(buildMainWindow());
        const auto translated = [&](const char* context, const QString& text) {
            const QString t = QCoreApplication::translate(context, text.toUtf8().constData());
            EXPECT_EQ(t == text, english) << text.toStdString();
            return t;
        };
        mainWindow()->WarnIfFirewallOn();  // as the program does once its window is shown
        EXPECT_TRUE(shown.contains(translated("QZelMainWindow", firewall)))
            << shown.join(QLatin1Char('|')).toStdString();

        // A camera the language before did not reset: that one takes its time to come back.
        int id = -1;
        for (const StructDeviceInfo& r : deviceTree()->GetDeviceInfoList()) {
            if (!reset.contains(serialOf(r)))
                id = r.deviceId;
        }
        ASSERT_TRUE(openThroughWindow(id));
        EXPECT_TRUE(shown.contains(translated("QZelCentralWindow", jumbo)))
            << shown.join(QLatin1Char('|')).toStdString();

        StructDeviceInfo record;
        ASSERT_TRUE(deviceTree()->GetDeviceInfo(id, record));
        reset << serialOf(record);
        ASSERT_TRUE(resetFromPanel(id));
        const QString rebootShown = translated("QFeaturesWidget", reboot);
        EXPECT_TRUE(dorvtest::waitUntil([&] { return shown.contains(rebootShown); }, livescreentest::kPictureTimeoutMs))
            << shown.join(QLatin1Char('|')).toStdString();

        if (english) {
            for (const QString& text : {firewall, jumbo, reboot})
                EXPECT_TRUE(parts.contains(text.split(QLatin1Char('\n'))))
                    << "\"" << text.toStdString() << "\" is shown as\n" << dorvtest::describeLines(parts);
        } else {
            EXPECT_TRUE(early.isEmpty()) << early.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
        central()->OnCloseCamera(id);
        destroyWindows();
    }
}

}  // namespace
