// The feature accessor against the simulated cameras: results without a camera, the
// availability and lock references of the XML, filling an enumeration combo box, the
// notice after a write, stopping acquisition for a write, and readers on other threads
// while the GUI thread switches and closes cameras.
#include "AppErrorCode.h"
#include "CFeatureAccessor.h"
#include "COMMONINTERFACE.h"
#include "IZELListen.h"
#include "ImgCodec.h"
#include "JUXCustomComboBoxes.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"

#include "SimCameraFixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using enginetest::SimCameraTest;
using enginetest::connectListed;
using enginetest::callList;
using enginetest::serialOf;

// Puts a task into the state of a grabbing camera that records or saves pictures, without
// frames: the refusal must not depend on acquisition and recording running for real.
struct QCameraTaskTestAccess {
    // Writes the state field alone: no stream is started or stopped, and "off" means open, not
    // closed, so the camera stays usable for the rest of the test.
    static void setGrabbing(QCameraTask& task, bool on) { task.m_state = on ? CAMERA_STATE_GRABBING : CAMERA_STATE_OPEN; }
    static void setRecording(QCameraTask& task, bool on) { task.m_recording = on; }
    static void setSavingPictures(QCameraTask& task, bool on) { task.m_savingPictures = on; }
};

namespace {

// GenICam nodes whose references point at real features of the colour GigE camera:
// "Width" reads 1920, "TLParamsLocked" reads 0 while the camera is not grabbing.
const char kScriptedXml[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="DV-GC2010C" VendorName="DORV">
  <Integer Name="Plain"><pValue>Width_Reg</pValue></Integer>
  <Integer Name="ImplementedOff"><pIsImplemented>TLParamsLocked</pIsImplemented></Integer>
  <Integer Name="AvailableOn"><pIsAvailable>Width</pIsAvailable></Integer>
  <Integer Name="AvailableOff"><pIsImplemented>Width</pIsImplemented><pIsAvailable>TLParamsLocked</pIsAvailable></Integer>
  <Integer Name="LastReferenceWins"><pIsAvailable>TLParamsLocked</pIsAvailable><pIsAvailable>Width</pIsAvailable></Integer>
  <Integer Name="Unreadable"><pIsAvailable>NoSuchNode</pIsAvailable><pIsLocked>NoSuchNode</pIsLocked></Integer>
  <Integer Name="LockedByWidth"><pIsLocked>Width</pIsLocked></Integer>
  <Integer Name="AvailableByBoolean"><pIsAvailable>GammaEnable</pIsAvailable></Integer>
  <Category Name="Outer"><Group><Integer Name="Nested"><pIsLocked>Width</pIsLocked></Integer></Group></Category>
  <Enumeration Name="PixelFormat">
    <pIsLocked>Width</pIsLocked>
    <EnumEntry Name="Hex"><Value>0x10</Value></EnumEntry>
    <EnumEntry Name="Dec"><DisplayName>Sixteen</DisplayName><Value>16</Value></EnumEntry>
    <EnumEntry Name="Unavailable"><pIsAvailable>TLParamsLocked</pIsAvailable><DisplayName>No</DisplayName><Value>3</Value></EnumEntry>
    <EnumEntry Name="Locked"><pIsLocked>Width</pIsLocked><Value>4</Value></EnumEntry>
    <EnumEntry Name="Mono8"><DisplayName>Mono 8</DisplayName><Value>17301505</Value></EnumEntry>
    <EnumEntry Name="BadValue"><Value>zz</Value></EnumEntry>
  </Enumeration>
  <Enumeration Name="GammaSelector">
    <pIsAvailable>Width</pIsAvailable>
    <EnumEntry Name="User"><Value>0</Value></EnumEntry>
    <EnumEntry Name="sRGB"><Value>1</Value></EnumEntry>
  </Enumeration>
</RegisterDescription>
)";

// Records every feature-changed notice.
class NoticeListener final : public IZELListen
{
public:
    // The list holds this object's address from here on, so the destructor has to take it out
    // again before the listener's stack frame ends.
    NoticeListener() { COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this); }
    ~NoticeListener() { COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this); }
    void OnNotify(int event, void* data) override
    {
        // The cast below fits the payload of this event alone, so other events leave before data
        // is touched.
        if (event != LISTEN_FEATURE_CHANGED)
            return;
        const auto* notice = static_cast<FeatureChangedEvent*>(data);
        // The name goes into a std::string of its own, so the record stays valid after the
        // notice's data is gone.
        notices.push_back({notice->cameraIndex, notice->nodeName});
    }
    std::vector<std::pair<int, std::string>> notices;
};

// The accessor and the camera list are singletons, so what one test selects or opens would reach
// the next; tearing both down after each test gives the next one an accessor with no camera
// selected.
class AccessorTest : public SimCameraTest
{
protected:
    void TearDown() override
    {
        // The accessor goes first because it reaches its camera through the list; the list
        // follows, and the base fixture ends last, once no task is left to use the simulation.
        CFeatureAccessor::DestroyInstance();
        QCameraTaskList::DestroyInstance();
        SimCameraTest::TearDown();
    }

    // Returns what connectListed gives, which callers compare with null. A script that fails to
    // load is reported here, but the connection is still attempted.
    QCameraTask* open(int index, const CameraDeviceInfo& info, bool scripted = false)
    {
        // The scripted description has to be in place before the connection, so that the camera is
        // opened with it.
        if (scripted) {
            const QByteArray serial = serialOf(info);
            // The size leaves out the literal's terminating zero, which is not part of the XML.
            EXPECT_EQ(WOXSIM_SetScriptedXml(serial.constData(), kScriptedXml, sizeof kScriptedXml - 1, 0, true), WOX_OK);
        }
        return connectListed(index, info);
    }

    CFeatureAccessor* accessor() { return CFeatureAccessor::GetInstance(); }
};

}  // namespace

TEST_F(AccessorTest, WithoutACameraEveryCallFailsAndNothingIsPosted)
{
    // A camera is open at index 1, but the accessor is never pointed at it. The failures below
    // therefore come from the missing selection, not from an empty list.
    ASSERT_NE(open(1, gige), nullptr);
    CFeatureAccessor* a = accessor();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetCameraIndex(), -1);
    NoticeListener listener;

    // The outputs start with recognisable values, so a getter that fails but still writes a zero
    // or a default is noticed.
    int b = 7;
    uint32_t u = 7;
    float f1 = 7, f2 = 7, f3 = 7;
    int64_t i1 = 7, i2 = 7, i3 = 7;
    QString s = "keep";
    EXPECT_FALSE(a->GetBoolValue("GammaEnable", b));
    EXPECT_FALSE(a->GetEnumValue("PixelFormat", u));
    EXPECT_FALSE(a->GetFloatValue("Gain", f1, f2, f3));
    EXPECT_FALSE(a->GetFloatCurValue("Gain", f1));
    EXPECT_FALSE(a->GetIntValue("Width", i1, i2, i3));
    EXPECT_FALSE(a->GetIntCurValue("Width", i1));
    EXPECT_FALSE(a->GetIntIncrement("Width", u));
    EXPECT_FALSE(a->GetStringValue("DeviceUserID", s));
    EXPECT_EQ(b, 7);
    EXPECT_EQ(u, 7u);
    // Three untouched sevens add up to 21, which checks all three outputs at once.
    EXPECT_EQ(f1 + f2 + f3, 21.0f);
    EXPECT_EQ(i1 + i2 + i3, 21);
    EXPECT_EQ(s, "keep");

    EXPECT_FALSE(a->SetBoolValue("GammaEnable", 1, true));
    EXPECT_FALSE(a->SetEnumValue("PixelFormat", 17301505, true));
    EXPECT_FALSE(a->SetFloatValue("Gain", 2.0f, true));
    EXPECT_FALSE(a->SetIntValue("Width", 1280, true));
    EXPECT_FALSE(a->ExecuteCommand("AcquisitionStart"));
    // The writes above asked for a notice, yet none arrives: without a camera there is no index to
    // report. With a camera selected, even a refused write posts one.
    EXPECT_TRUE(listener.notices.empty());

    // Stopping reports the missing camera as an error, while restarting returns 0 because no
    // earlier stop is waiting to be undone.
    EXPECT_EQ(a->StopGrabbingForSetting(), CAMERA_POINT_NULL_RETURN);
    EXPECT_EQ(a->RestartGrabbing(), 0);
    EXPECT_FALSE(a->IsGrabbing());
    EXPECT_EQ(a->GetInterpolationMethod(), CAMERA_POINT_NULL_RETURN);
    EXPECT_EQ(a->GetOptimalPacketSize(), CAMERA_POINT_NULL_RETURN);
    EXPECT_EQ(a->GetDeviceScanType(), -1);
    EXPECT_FALSE(a->IsBayerPixelFormat());
    EXPECT_FALSE(a->HasChunkMode());
    WOX_IC_WhiteBalanceGains gains{};
    // The getter returns nothing, so a value left as it was is the sign that it had no camera to
    // ask.
    gains.red = 7.0f;
    a->GetWhiteBalanceGains(gains);
    EXPECT_EQ(gains.red, 7.0f);
    EXPECT_FALSE(a->IsNodeAvailable("Width"));
    EXPECT_FALSE(a->IsNodeLocked("Width"));
    JUXCustomPropertyComboBox box;
    a->FillPropertyComboBox(&box, "PixelFormat");
    EXPECT_EQ(box.count(), 0);
}

TEST_F(AccessorTest, IntegersAreWidenedWithoutSignExtension)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    accessor()->SetCameraIndex(1);
    // The top bit of this address is set. Read as a signed 32-bit number it would be -1062729205
    // and stay negative in 64 bits; the expected value is 3232238091.
    ASSERT_TRUE(task->SetIntegerNodeValue("GevPersistentIPAddress", 0xC0A80A0Bu));
    int64_t current = 0, maximum = 0, minimum = -1;
    // The outputs come in the order current, maximum, minimum. The minimum starts at -1, so the 0
    // expected below must really have been written.
    ASSERT_TRUE(accessor()->GetIntValue("GevPersistentIPAddress", current, maximum, minimum));
    EXPECT_EQ(current, int64_t(0xC0A80A0Bu));
    EXPECT_EQ(maximum, int64_t(0xFFFFFFFFu));
    EXPECT_EQ(minimum, 0);
    uint32_t increment = 0;
    ASSERT_TRUE(accessor()->GetIntIncrement("Width", increment));
    EXPECT_EQ(increment, 8u);
    // With a camera selected the answer is 0, which differs from the -1 given without one.
    EXPECT_EQ(accessor()->GetDeviceScanType(), 0);

    // The display path's white balance passes through unchanged.
    WOX_IC_WhiteBalanceGains gains{};
    gains.red = 1.5f;
    gains.green = 1.0f;
    gains.blue = 0.75f;
    accessor()->SetWhiteBalanceGains(gains);
    WOX_IC_WhiteBalanceGains back{};
    accessor()->GetWhiteBalanceGains(back);
    EXPECT_EQ(back.red, 1.5f);
    EXPECT_EQ(back.blue, 0.75f);
    accessor()->SetInterpolationMethod(2);
    EXPECT_EQ(accessor()->GetInterpolationMethod(), 2);
}

TEST_F(AccessorTest, AvailabilityAndLockFollowTheReferencesOfTheXml)
{
    ASSERT_NE(open(1, gige, true), nullptr);
    accessor()->SetCameraIndex(1);
    struct Case {
        const char* node;
        bool available;
        bool locked;
    };
    // A reference counts as true when its feature reads non-zero, so Width (1920) makes a node
    // available or locked and TLParamsLocked (0) does not. An unreadable reference gives neither.
    // Nested is found inside its category and group, but its lock does not spread to Outer. Hex is
    // an enumeration entry, not a node, so it is treated like a name that is absent.
    const Case cases[] = {
        {"Plain", true, false},           {"ImplementedOff", false, false}, {"AvailableOn", true, false},
        {"AvailableOff", false, false},   {"LastReferenceWins", true, false}, {"Unreadable", false, false},
        {"LockedByWidth", true, true},    {"Nested", true, true},           {"Outer", true, false},
        {"Hex", false, false},            {"NotInTheXml", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accessor()->IsNodeAvailable(c.node), c.available) << c.node;
        EXPECT_EQ(accessor()->IsNodeLocked(c.node), c.locked) << c.node;
    }

    // A reference may name a Boolean feature: its state decides, as an integer's would.
    ASSERT_TRUE(accessor()->SetBoolValue("GammaEnable", 0, false));
    EXPECT_FALSE(accessor()->IsNodeAvailable("AvailableByBoolean"));
    // The same question gets the opposite answer after this write, so the reference is read at
    // each call and not remembered from when the description was loaded.
    ASSERT_TRUE(accessor()->SetBoolValue("GammaEnable", 1, false));
    EXPECT_TRUE(accessor()->IsNodeAvailable("AvailableByBoolean"));
}

TEST_F(AccessorTest, AComboBoxGetsTheUsableEntriesAndTheCurrentValue)
{
    QCameraTask* task = open(1, gige, true);
    ASSERT_NE(task, nullptr);
    // The camera's current value has to match one of the scripted entries, here Mono8, or there
    // would be nothing to select after the fill.
    ASSERT_TRUE(task->SetEnumNodeValue("PixelFormat", 17301505));
    accessor()->SetCameraIndex(1);

    JUXCustomPropertyComboBox box;
    // An item from before the fill shows whether the box is cleared, and it shifts the added
    // entries by one.
    box.AddItem("kept", 99);
    accessor()->FillPropertyComboBox(&box, "PixelFormat");
    // Not cleared; "0x10" and "16" both carry 16; unavailable and locked entries are left
    // out; an entry without a display name is listed under its name; the node's own lock
    // changes nothing.
    const QStringList texts = {"kept", "Hex", "Sixteen", "Mono 8", "BadValue"};
    // The last 0 comes from the text "zz", which is no number: the entry is kept with value 0
    // instead of being dropped.
    const QList<int> values = {99, 16, 16, 17301505, 0};
    // The count is asserted, not just expected, because the loop indexes both lists by the box's
    // own count.
    ASSERT_EQ(box.count(), texts.size());
    for (int i = 0; i < box.count(); ++i) {
        EXPECT_EQ(box.itemText(i), texts.at(i));
        EXPECT_EQ(box.itemData(i).toInt(), values.at(i));
    }
    // Index 3 is "Mono 8": "kept" is 0, "Hex" 1 and "Sixteen" 2. The selection follows the value
    // read from the camera.
    EXPECT_EQ(box.currentIndex(), 3);
    EXPECT_EQ(box.GetCurrentValue(), 17301505);

    // A null box has to be passed over without a crash.
    accessor()->FillPropertyComboBox(nullptr, "PixelFormat");
    JUXCustomPropertyComboBox none;
    accessor()->FillPropertyComboBox(&none, "NotInTheXml");
    EXPECT_EQ(none.count(), 0);
}

TEST_F(AccessorTest, AnEnumerationThatIsNotAvailableGetsItsItemsButNoSelection)
{
    QCameraTask* task = open(1, gige, true);
    ASSERT_NE(task, nullptr);
    accessor()->SetCameraIndex(1);
    struct Case {
        bool gamma;  // "GammaSelector" is available on the camera only with gamma on
        int enumReads;
    };
    // The XML reference of GammaSelector names Width and so holds in both passes; only the
    // camera's own access mode changes with gamma. The entries are listed either way, but the
    // current value is read just when the camera reports the node as available.
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        ASSERT_TRUE(task->SetBoolNodeValue("GammaEnable", c.gamma));
        ASSERT_EQ(task->GetNodeAccessMode("GammaSelector"), c.gamma ? 4u : 1u);
        // Cleared after the setup calls and right before the fill, so the count below holds the
        // fill's own reads.
        WOXSIM_ClearCallList();
        JUXCustomPropertyComboBox box;
        accessor()->FillPropertyComboBox(&box, "GammaSelector");
        EXPECT_EQ(box.count(), 2);
        EXPECT_EQ(callList().count("WOX_CC_GetEnumValue"), c.enumReads) << "gamma " << c.gamma;
    }
}

TEST_F(AccessorTest, AWriteWithNoticePostsEvent5EvenWhenRefused)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    accessor()->SetCameraIndex(1);
    NoticeListener listener;

    // The width's increment is 8, so 3 is refused, but the notice still goes out and is the first
    // one expected below.
    EXPECT_FALSE(accessor()->SetIntValue("Width", 3, true)) << "off the minimum and the increment";
    EXPECT_TRUE(accessor()->SetFloatValue("Gain", 2.0f, true));
    // Written without a notice, so GammaEnable is missing from the expected list. The 5 is taken
    // as "on" and reads back as 1 at the end.
    EXPECT_TRUE(accessor()->SetBoolValue("GammaEnable", 5, false));
    // A command has no notice argument and adds nothing to the list.
    EXPECT_TRUE(accessor()->ExecuteCommand("GevTimestampControlLatch"));
    // Order counts: the refused width comes first, then the gain, each with the list index of the
    // selected camera.
    const std::vector<std::pair<int, std::string>> expected = {{1, "Width"}, {1, "Gain"}};
    EXPECT_EQ(listener.notices, expected);
    int gamma = 0;
    EXPECT_TRUE(accessor()->GetBoolValue("GammaEnable", gamma));
    EXPECT_EQ(gamma, 1);
}

TEST_F(AccessorTest, StopForSettingIsRefusedWhileTheCameraRecordsOrSaves)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    accessor()->SetCameraIndex(1);

    // Not grabbing: nothing to stop, nothing to restart.
    EXPECT_EQ(accessor()->StopGrabbingForSetting(), 0);
    EXPECT_EQ(accessor()->RestartGrabbing(), 0);
    EXPECT_FALSE(task->IsGrabbing());

    // From here the task merely claims to be grabbing, which is enough for the refusal to be
    // decided on.
    QCameraTaskTestAccess::setGrabbing(*task, true);
    // The first pass has recording alone set, the second picture saving alone; both flags are
    // cleared at the end of a pass so that each has to cause the refusal by itself.
    for (int busy = 0; busy < 2; ++busy) {
        if (busy == 0)
            QCameraTaskTestAccess::setRecording(*task, true);
        else
            QCameraTaskTestAccess::setSavingPictures(*task, true);
        EXPECT_EQ(accessor()->StopGrabbingForSetting(), CAMEAR_OPERATE_ERROR);
        // The refusal has to come before anything is stopped, or a recording would lose its
        // frames.
        EXPECT_TRUE(task->IsGrabbing());
        EXPECT_EQ(accessor()->RestartGrabbing(), 0) << "nothing was stopped";
        QCameraTaskTestAccess::setRecording(*task, false);
        QCameraTaskTestAccess::setSavingPictures(*task, false);
    }
    // Put back so that tear-down does not meet a task that claims to grab with no acquisition
    // behind it.
    QCameraTaskTestAccess::setGrabbing(*task, false);
}

TEST_F(AccessorTest, StopForSettingAndRestartAcquisition)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    accessor()->SetCameraIndex(1);
    if (task->StartGrabbing() != 0)
        GTEST_SKIP() << "acquisition cannot start";
    // A successful stop is remembered by the accessor, and the restart below relies on that. The
    // width is changed in between, while the camera is idle.
    EXPECT_EQ(accessor()->StopGrabbingForSetting(), 0);
    EXPECT_FALSE(task->IsGrabbing());
    EXPECT_TRUE(accessor()->SetIntValue("Width", 1280, false));
    EXPECT_EQ(accessor()->RestartGrabbing(), 0);
    EXPECT_TRUE(task->IsGrabbing());
    // This stop goes to the task directly, past the accessor. The earlier stop was already used up
    // by its restart, so the next restart returns 0 and leaves the camera idle.
    EXPECT_EQ(task->StopGrabbing(), 0);
    EXPECT_EQ(accessor()->RestartGrabbing(), 0);
    EXPECT_FALSE(task->IsGrabbing()) << "a restart follows one stop only";
}

TEST_F(AccessorTest, AClosedCameraKeepsThePreviousNodeIndex)
{
    ASSERT_NE(open(1, gige, true), nullptr);
    accessor()->SetCameraIndex(1);
    ASSERT_TRUE(accessor()->IsNodeAvailable("Plain"));
    // No camera is listed at index 5. The index is taken over all the same, while the nodes read
    // from camera 1's description stay in use.
    accessor()->SetCameraIndex(5);
    EXPECT_EQ(accessor()->GetCameraIndex(), 5);
    EXPECT_TRUE(accessor()->IsNodeAvailable("Plain")) << "no reference to evaluate";
    // With camera 1 selected this node is locked, because Width reads 1920. Now Width cannot be
    // read, and an unreadable lock counts as not locked.
    EXPECT_FALSE(accessor()->IsNodeLocked("LockedByWidth")) << "no camera to read the lock from";
    int64_t width = 0;
    EXPECT_FALSE(accessor()->GetIntCurValue("Width", width));
}

TEST_F(AccessorTest, OlderFeatureNamesStandInWhereTheDescriptionHasOnlyThem)
{
    // An older name is used when the standard one is absent, and the standard one wins when both
    // exist, whatever their order in the XML. In the last two rows neither the name asked for nor
    // its own older form exists, so the name comes back unchanged: GainRaw stands in for Gain, not
    // for Gamma.
    const struct {
        const char* nodes;
        const char* standard;
        const char* expected;
    } cases[] = {
        {"<Float Name=\"ExposureTime\"/>", "ExposureTime", "ExposureTime"},
        {"<Float Name=\"ExposureTimeAbs\"/>", "ExposureTime", "ExposureTimeAbs"},
        {"<Float Name=\"ExposureTimeAbs\"/><Float Name=\"ExposureTime\"/>", "ExposureTime", "ExposureTime"},
        {"<Integer Name=\"GainRaw\"/>", "Gain", "GainRaw"},
        {"<Float Name=\"AcquisitionFrameRateAbs\"/>", "AcquisitionFrameRate", "AcquisitionFrameRateAbs"},
        {"<Float Name=\"Gamma\"/>", "Gain", "Gain"},
        {"<Integer Name=\"GainRaw\"/>", "Gamma", "Gamma"},
    };
    const QByteArray serial = serialOf(gige);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nodes);
        const QByteArray xml = QByteArray("<?xml version=\"1.0\"?><RegisterDescription ModelName=\"DV-GC2010C\">") +
                               c.nodes + "</RegisterDescription>";
        ASSERT_EQ(WOXSIM_SetScriptedXml(serial.constData(), xml.constData(), size_t(xml.size()), 0, true), WOX_OK);
        ASSERT_NE(connectListed(1, gige), nullptr);
        // The accessor lives on through all passes, so selecting the same index 1 again must still
        // take up the new camera's description.
        accessor()->SetCameraIndex(1);
        EXPECT_EQ(accessor()->FeatureName(c.standard).toStdString(), c.expected);
        // Drops the connected camera, so the next pass connects afresh and gets its own script.
        QCameraTaskList::DestroyInstance();
    }
}

TEST_F(AccessorTest, ParsesEnumerationValueTexts)
{
    // Surrounding blanks are ignored and a lower-case "0x" selects base 16, so " 0x1F " gives 16 +
    // 15 = 31. An upper-case "0X", stray letters and an empty text give 0. 0xFFFFFFFF fills all 32
    // bits and comes out as -1 in a signed int.
    const std::pair<const char*, int> cases[] = {
        {"0x10", 16}, {"16", 16}, {" 0x1F ", 31}, {"0X10", 0}, {"1x0", 1 * 0}, {"", 0}, {"-3", -3}, {"0xFFFFFFFF", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFeatureAccessor::ParseEnumValue(c.first), c.second) << c.first;
}

TEST_F(AccessorTest, PollingReadersSurviveCameraSwitchesAndCloses)
{
    ASSERT_NE(open(1, gige, true), nullptr);
    ASSERT_NE(open(2, usb), nullptr);
    accessor()->SetCameraIndex(1);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // The results are ignored, since the camera may change or close between two calls. What
    // matters is that the calls neither crash nor block.
    std::thread poller([&] {
        while (!stop.load()) {
            int64_t width = 0;
            accessor()->GetIntCurValue("Width", width);
            accessor()->IsNodeAvailable("AvailableOn");
            accessor()->IsNodeLocked("LockedByWidth");
            // Counted after all three calls, so a rising number proves that none of them is stuck.
            ++reads;
        }
    });
    // Even steps select camera 2 and odd ones camera 1, with no pause, so that switches fall into
    // the middle of reads.
    for (int i = 0; i < 40; ++i)
        accessor()->SetCameraIndex(i % 2 == 0 ? 2 : 1);
    // The switches may be over before the new thread has run at all, so wait until it has really
    // read.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return reads.load() > 20; }));
    // Closing and removing the current camera while the poller reads through it.
    accessor()->SetCameraIndex(1);
    // Camera 1 is closed but stays listed and selected, whereas camera 2 is taken out of the list
    // altogether.
    QCameraTaskList::GetInstance()->GetCamera(1)->_DisConnectCamera();
    QCameraTaskList::GetInstance()->RemoveCamera(2);
    // Taken after the close, so the twenty further rounds run against a camera that is already
    // gone.
    const int before = reads.load();
    ASSERT_TRUE(dorvtest::waitUntil([&] { return reads.load() > before + 20; }));
    stop = true;
    // The thread uses the local counters by reference, so it has to end before they do.
    poller.join();
    int64_t width = 0;
    EXPECT_FALSE(accessor()->GetIntCurValue("Width", width));
}
