// The Network page against a simulated GigE camera: the bandwidth block shown only when
// asked for, the packet size, delay and bandwidth read from the camera, the delay written
// at once for a committed bandwidth, and the two stored settings.
#include "../engine/SimCameraFixture.h"
#include "OptionsTestSupport.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomPushButton.h"
#include "LogCapture.h"
#include "QCameraTask.h"
#include "QNetworkCfg.h"
#include "QOptionsWidget.h"

#include <QLabel>

#include <memory>

namespace {

using optionstest::named;

// The fixture joins three things: the simulated cameras of CameraListTest, the dialog opened on
// the Network page, and access to the camera's features through setCameraFeature and cameraDelay.
// The tests set the camera up from outside the page and then compare what the page shows with what
// the camera holds.
class NetworkPage : public enginetest::CameraListTest
{
protected:
    void SetUp() override
    {
        enginetest::CameraListTest::SetUp();
        serial = enginetest::serialOf(gige);
    }
    void TearDown() override
    {
        QFunction::ReleaseInstance();
        enginetest::CameraListTest::TearDown();
    }

    // The options dialog on the Network page for the camera, as the packet-loss prompt
    // opens it (bandwidth shown) or as the menu does.
    std::unique_ptr<QOptionsWidget> openOptions(int cameraId, bool showBandwidth)
    {
        auto dialog = std::make_unique<QOptionsWidget>(nullptr, 0);
        if (!dialog->Init(cameraId, QOptionsWidget::PageNetwork, showBandwidth))
            return nullptr;
        return dialog;
    }

    static QNetworkCfg* page(QOptionsWidget* dialog) { return dialog->findChild<QNetworkCfg*>(); }
    static QString text(QOptionsWidget* dialog, const char* label)
    {
        return named<QLabel>(page(dialog), label)->text();
    }
    static QIntegerParamSetCtrl* bandwidth(QOptionsWidget* dialog)
    {
        return named<QIntegerParamSetCtrl>(page(dialog), "bandwidth");
    }

    // Writes to the simulator by serial number, past the page and the camera task, so it also
    // serves for a change made by another client. ASSERT_EQ needs a void function and leaves just
    // this helper, so the calling test goes on after a failure.
    void setCameraFeature(const char* node, qulonglong value)
    {
        ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), node, QByteArray::number(value).constData()), 0) << node;
    }
    static qulonglong cameraDelay(QCameraTask* task)
    {
        WOX_CC_INTVALUE value{};
        EXPECT_TRUE(task->GetIntegerNodeValue(QStringLiteral("GevSCPD"), &value));
        return value.nCurValue;
    }

    QByteArray serial;
    JUXCustomTestResponder responder;
};

TEST_F(NetworkPage, FromTheMenuThePageShowsTheTwoSettingsAndReadsNoFeature)
{
    ASSERT_NE(open(1, gige), nullptr);
    // Opening the camera may make calls of its own; the list is cleared after it so that the
    // counts below cover the dialog alone.
    WOXSIM_ClearCallList();
    auto dialog = openOptions(1, false);
    ASSERT_NE(dialog, nullptr);
    QNetworkCfg* network = page(dialog.get());
    EXPECT_TRUE(named<JUXCustomCheckBox>(network, "autoCheckNetwork")->isVisibleTo(network));
    EXPECT_TRUE(named<JUXCustomCheckBox>(network, "dropFrame")->isVisibleTo(network));
    // The bandwidth controls exist but are hidden, and isVisibleTo the page tells this without the
    // dialog being shown.
    EXPECT_FALSE(named<JUXCustomGroupBox>(network, "bandwidthGroup")->isVisibleTo(network));
    EXPECT_FALSE(bandwidth(dialog.get())->isVisibleTo(network));
    EXPECT_EQ(enginetest::countCalls("WOX_CC_GetIntValue"), 0) << enginetest::calls();
    EXPECT_EQ(enginetest::countCalls("WOX_CC_SetIntValue"), 0) << enginetest::calls();
}

TEST_F(NetworkPage, AdjustShowsTheCameraPacketSizeDelayAndTheirBandwidth)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    // The bandwidth is 1000 * (size - 36) / (size + 18 + delay), shown as a whole number. Size
    // 1500 with delay 1410 gives 1000 * 1464 / 2928 = 500, and with no delay 964.4, shown as 964.
    // The last row lies at the slow end: 1000 * 540 / 100594 is 5.4, shown as 5.
    const struct {
        qulonglong packetSize, packetDelay;
        int mbps;
    } cases[] = {
        {8164, 0, 993},     // 8128 / 8182
        {1500, 1410, 500},  // 1464 / 2928
        {1500, 0, 964},     // 1464 / 1518
        {576, 100000, 5},   // 540 / 100594
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packetSize);
        setCameraFeature("GevSCPSPacketSize", c.packetSize);
        setCameraFeature("GevSCPD", c.packetDelay);
        auto dialog = openOptions(1, true);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(named<JUXCustomGroupBox>(page(dialog.get()), "bandwidthGroup")->isVisibleTo(page(dialog.get())));
        EXPECT_EQ(text(dialog.get(), "packetSize"), QStringLiteral("Packet Size: %1 B").arg(c.packetSize));
        EXPECT_EQ(text(dialog.get(), "packetDelay"), QStringLiteral("Packet Delay: %1").arg(c.packetDelay));
        EXPECT_EQ(bandwidth(dialog.get())->GetValue(), c.mbps);
        EXPECT_TRUE(bandwidth(dialog.get())->isEnabled());
    }
}

TEST_F(NetworkPage, CommittedBandwidthWritesTheMatchingDelayToTheCameraAtOnce)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    // The reverse calculation: delay = 1000 * (size - 36) / mbps - (size + 18), held between 0 and
    // 100000. Size 1500 at 1000 gives 1464 - 1518 = -54, so 0; at 1 it gives 1462482, so 100000. A
    // bandwidth of 0 cannot be divided by and ends at 100000 too. shownMbps follows from the
    // resulting delay, so 1 comes back as 1464000 / 101518, shown as 14.
    const struct {
        qulonglong packetSize;
        int mbps;
        qulonglong delay;
        int shownMbps;
    } cases[] = {
        {1500, 500, 1410, 500},    // 1464 / 0.5 - 1518
        {8164, 250, 24330, 250},   // 8128 / 0.25 - 8182
        {8164, 993, 3, 993},       // 8128 / 0.993 - 8182 = 3.4
        {1500, 1000, 0, 964},      // faster than the packet size allows: no delay
        {1500, 1, 100000, 14},     // slower than the largest delay allows: the largest delay
        {1500, 0, 100000, 14},     // no bandwidth at all: the slowest stream
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.packetSize) + " at " + std::to_string(c.mbps));
        setCameraFeature("GevSCPSPacketSize", c.packetSize);
        // 777 is none of the expected delays, so each case shows that the commit really wrote to
        // the camera.
        setCameraFeature("GevSCPD", 777);
        auto dialog = openOptions(1, true);
        ASSERT_NE(dialog, nullptr);
        optionstest::commit(bandwidth(dialog.get()), c.mbps);
        // The camera is read without OK having been pressed: the write belongs to the commit
        // itself.
        EXPECT_EQ(cameraDelay(task), c.delay);
        EXPECT_EQ(text(dialog.get(), "packetDelay"), QStringLiteral("Packet Delay: %1").arg(c.delay));
        EXPECT_EQ(bandwidth(dialog.get())->GetValue(), c.shownMbps);
    }
}

TEST_F(NetworkPage, GrabbingCameraShowsItsValuesButLocksTheControl)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    setCameraFeature("GevSCPSPacketSize", 1500);
    setCameraFeature("GevSCPD", 1410);
    ASSERT_EQ(task->StartGrabbing(), 0);
    {
        // The first dialog is gone before grabbing stops, and a new one is opened afterwards, so
        // this checks the state found at opening and not a change under an open dialog.
        auto dialog = openOptions(1, true);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog.get(), "packetSize"), "Packet Size: 1500 B");
        EXPECT_EQ(bandwidth(dialog.get())->GetValue(), 500);
        EXPECT_FALSE(bandwidth(dialog.get())->isEnabled());
    }
    ASSERT_EQ(task->StopGrabbing(), 0);
    auto dialog = openOptions(1, true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(bandwidth(dialog.get())->isEnabled());
}

TEST_F(NetworkPage, LanguageChangeReadsTheCameraAgain)
{
    ASSERT_NE(open(1, gige), nullptr);
    setCameraFeature("GevSCPSPacketSize", 1500);
    setCameraFeature("GevSCPD", 1410);
    auto dialog = openOptions(1, true);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(bandwidth(dialog.get())->GetValue(), 500);

    // The camera changed meanwhile (another client, the feature tree): the new texts show
    // what it holds now.
    setCameraFeature("GevSCPD", 0);
    // Nothing asks for a refresh here except the language change: the delay of 0 appears in the
    // label, and the bandwidth goes from 500 to 964 with it.
    optionstest::MarkingTranslator translator;
    QApplication::processEvents();
    EXPECT_EQ(named<JUXCustomGroupBox>(page(dialog.get()), "bandwidthGroup")->title(), "[QNetworkCfg]Bandwidth Control");
    EXPECT_EQ(text(dialog.get(), "packetDelay"), "[QNetworkCfg]Packet Delay: 0");
    EXPECT_EQ(bandwidth(dialog.get())->GetValue(), 964);
}

TEST_F(NetworkPage, CancelKeepsTheWrittenDelayAndOkNeverStoresTheBandwidth)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    setCameraFeature("GevSCPSPacketSize", 1500);
    QLocalCfg::GetInstance()->Save();
    const QByteArray before = optionstest::settingsFile();

    auto dialog = openOptions(1, true);
    ASSERT_NE(dialog, nullptr);
    // Both boxes start ticked, so a click clears them; after Cancel the settings must still say
    // true.
    named<JUXCustomCheckBox>(page(dialog.get()), "autoCheckNetwork")->click();
    named<JUXCustomCheckBox>(page(dialog.get()), "dropFrame")->click();
    optionstest::commit(bandwidth(dialog.get()), 500);
    dialog->findChild<QWidget*>()->setFocus();  // nothing left pending in the number field
    for (JUXCustomPushButton* button : dialog->findChildren<JUXCustomPushButton*>()) {
        if (button->text() == "Cancel" && button->isVisibleTo(dialog.get()))
            button->click();
    }
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Cancel drops the two check box edits but does not take back the delay, which reached the
    // camera when the bandwidth was committed.
    EXPECT_EQ(cameraDelay(task), 1410u);
    EXPECT_TRUE(QLocalCfg::GetInstance()->GetAutoCheckNetwork());
    EXPECT_TRUE(QLocalCfg::GetInstance()->GetAutoLostPacketConfig());
    EXPECT_EQ(optionstest::settingsFile(), before);

    const QStringList keysBefore = optionstest::storedKeys();
    dialog = openOptions(1, true);
    ASSERT_NE(dialog, nullptr);
    named<JUXCustomCheckBox>(page(dialog.get()), "dropFrame")->click();
    optionstest::commit(bandwidth(dialog.get()), 250);
    for (JUXCustomPushButton* button : dialog->findChildren<JUXCustomPushButton*>()) {
        if (button->text() == "OK" && button->isVisibleTo(dialog.get()))
            button->click();
    }
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(QLocalCfg::GetInstance()->GetAutoLostPacketConfig());
    EXPECT_EQ(optionstest::storedGroup("NetWorkCfg").value("AutoLostPacketConfig"), "false");
    EXPECT_EQ(optionstest::storedKeys(), keysBefore);
    // The search covers the whole file, group names and other values included, so a setting whose
    // stored text contains 250 cannot be added without changing the number used here.
    EXPECT_FALSE(optionstest::settingsFile().contains("250"));
}

TEST_F(NetworkPage, WithoutAnOpenCameraNothingIsReadOrWritten)
{
    // Listed but never connected: an entry without a camera task.
    QCameraBasicTask* closed = QCameraTaskList::GetInstance()->AddCamera(3);
    ASSERT_NE(closed, nullptr);
    closed->SetDeviceInfo(3, gige);
    ASSERT_NE(open(1, gige), nullptr);
    // -1 means no camera, 3 is listed without a task and 9 was not added here. Camera 1 is open
    // all the while, so the zero counts also show that the page does not fall back to it.
    for (int cameraId : {-1, 3, 9}) {
        SCOPED_TRACE(cameraId);
        dorvtest::LogCapture log;
        WOXSIM_ClearCallList();
        auto dialog = openOptions(cameraId, true);
        ASSERT_NE(dialog, nullptr);
        optionstest::commit(bandwidth(dialog.get()), 300);
        EXPECT_EQ(text(dialog.get(), "packetSize"), "Packet Size: -- B");
        EXPECT_EQ(text(dialog.get(), "packetDelay"), "Packet Delay: --");
        EXPECT_EQ(enginetest::countCalls("WOX_CC_GetIntValue"), 0) << enginetest::calls();
        EXPECT_EQ(enginetest::countCalls("WOX_CC_SetIntValue"), 0) << enginetest::calls();
        EXPECT_FALSE(log.contains("failed"));
    }
}

TEST_F(NetworkPage, RefusedReadsAreLoggedAndLeaveTheirLabels)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    setCameraFeature("GevSCPSPacketSize", 1500);
    setCameraFeature("GevSCPD", 1410);
    {
        dorvtest::LogCapture log;
        // The failure hits one call only, so the packet size has to be the first integer read: it
        // is refused, while the delay read after it succeeds with 1410. The bandwidth needs both
        // and stays 0.
        WOXSIM_FailNextCall("WOX_CC_GetIntValue", WOX_E_GC_ACCESS);
        auto dialog = openOptions(1, true);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog.get(), "packetSize"), "Packet Size: -- B");
        EXPECT_EQ(text(dialog.get(), "packetDelay"), "Packet Delay: 1410");
        EXPECT_EQ(bandwidth(dialog.get())->GetValue(), 0);
        ASSERT_EQ(log.count("Get GevSCPSPacketSize failed."), 1);
        for (const dorvtest::CapturedLine& line : log.lines()) {
            if (line.text.contains("Get GevSCPSPacketSize failed.")) {
                EXPECT_EQ(line.level, 5);
                EXPECT_EQ(line.module, "ZEL");
                EXPECT_TRUE(line.text.contains("QNetworkCfg::GetPacketSize"));
            }
        }

        // A committed bandwidth whose packet size cannot be read writes nothing.
        WOXSIM_ClearCallList();
        // This time the refused call is the packet size read that the commit starts with. Without
        // the size no delay can be worked out, so the camera keeps 1410.
        WOXSIM_FailNextCall("WOX_CC_GetIntValue", WOX_E_GC_ACCESS);
        optionstest::commit(bandwidth(dialog.get()), 200);
        EXPECT_EQ(enginetest::countCalls("WOX_CC_SetIntValue"), 0) << enginetest::calls();
        EXPECT_EQ(cameraDelay(task), 1410u);
    }

    // A camera without the GigE stream features: both reads refused, nothing written.
    QCameraTask* usbTask = open(2, usb);
    ASSERT_NE(usbTask, nullptr);
    dorvtest::LogCapture log;
    auto dialog = openOptions(2, true);
    ASSERT_NE(dialog, nullptr);
    optionstest::commit(bandwidth(dialog.get()), 400);
    EXPECT_EQ(text(dialog.get(), "packetSize"), "Packet Size: -- B");
    EXPECT_EQ(text(dialog.get(), "packetDelay"), "Packet Delay: --");
    // The size is asked for when the page opens and again for the commit, so its message may come
    // more than once. The delay message has to come exactly once, as the commit gives up before it
    // gets to the delay.
    EXPECT_GE(log.count("Get GevSCPSPacketSize failed."), 1);
    EXPECT_EQ(log.count("Get PacketDelay failed."), 1);
}

}  // namespace
