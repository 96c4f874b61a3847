// The Image Display page and its polling thread against the simulated cameras: what a
// pass reports, how the page shows it, what the user's changes write, and the AOI and
// Bayer tabs.
#include "QImageDisplayThread.h"
#include "QImageDisplayWidget.h"
#include "QSliderSpinCtrl.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomDrawRect.h"
#include "JUXCustomLineEdit.h"
#include "JUXCustomPropertyComboBox.h"
#include "LogCapture.h"
#include "PagesFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

using namespace pagestest;

namespace {

// Tests the polling thread alone and the page that owns one. A pass reads the camera in the worker
// and reports by signals, which the thread tests record with spies and the page tests see as
// control contents. A value changed on the page is written at once and raises featureChanged; the
// status slot starts a new pass when that flag is up, and the end of the pass takes it down. Spies
// record in the emitting thread, so tests wait for a pass before reading them. The thread's mode
// is the tab index: 0 values, 1 AOI, 2 Bayer.
class ImageDisplayThreadTest : public PageCameraTest
{
protected:
    void runPass(int mode)
    {
        // The mode is set before start, so that the pass sees it from its beginning. The wait
        // returns false on a timeout, which fails the test instead of hanging it.
        thread.SetMode(mode);
        thread.start();
        ASSERT_TRUE(thread.wait(10000 * dorvtest::waitScale()));
    }
    QImageDisplayThread thread;
};

// Holds the page by pointer, so that it is built after the base fixture's setup and destroyed
// before its teardown; the page's thread and timer then live entirely inside that environment.
class ImageDisplayPageTest : public PageCameraTest
{
protected:
    void SetUp() override
    {
        PageCameraTest::SetUp();
        page = std::make_unique<QImageDisplayWidget>();
    }
    void TearDown() override
    {
        page.reset();
        PageCameraTest::TearDown();
    }
    // Refreshes and waits until the pass has reached the page.
    void refresh()
    {
        page->Refresh();
        // Enabled tabs are the sign that the results have reached the page; the thread's end alone
        // would come too early, since its signals are still queued for this thread.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return page->tabWidget()->isEnabled(); }));
    }
    // For passes started by a tab change. The thread has to stop first, then its queued signals
    // are delivered, and after that the tabs must be enabled again.
    void waitPass()
    {
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !page->pollingThread()->isRunning(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(dorvtest::waitUntil([&] { return page->tabWidget()->isEnabled(); }));
    }
    template <typename T>
    T* child(const char* name)
    {
        // Matches both type and object name. The name goes into the failure text, so that a
        // renamed control can be recognised in the test output.
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QSliderSpinCtrl* control(const char* name) { return child<QSliderSpinCtrl>(name); }
    static void type(QSliderSpinCtrl* c, const QString& text)
    {
        // Setting the text does not count as a finished edit; the page writes on editingFinished,
        // so the signal is emitted by hand.
        c->lineEdit()->setText(text);
        emit c->lineEdit()->editingFinished();
    }
    // Visible as far as the page decides (the page itself is never shown).
    static bool shown(QWidget* w) { return !w->isHidden(); }

    std::unique_ptr<QImageDisplayWidget> page;
};

}  // namespace

TEST_F(ImageDisplayThreadTest, BasicPassReportsEveryGroupThenTheAoiAndFinishes)
{
    ASSERT_NE(open(kColourGige), nullptr);
    // The spies are connected before the pass starts, because a signal emitted earlier would be
    // lost.
    QSignalSpy exposure(&thread, &QImageDisplayThread::SigUpdateExposure);
    QSignalSpy brightness(&thread, &QImageDisplayThread::SigUpdateBrightness);
    QSignalSpy hueVisible(&thread, &QImageDisplayThread::SigVisbledHueCtrls);
    QSignalSpy red(&thread, &QImageDisplayThread::SigUpdateWbRed);
    QSignalSpy blue(&thread, &QImageDisplayThread::SigUpdateWbBlue);
    QSignalSpy aoiWidth(&thread, &QImageDisplayThread::SigUpdateAOIWidth);
    QSignalSpy aoiMax(&thread, &QImageDisplayThread::SigAOIMaxWidthHeight);
    QSignalSpy finished(&thread, &QImageDisplayThread::SigFinishedThread);
    runPass(0);

    ASSERT_EQ(exposure.count(), 1);
    EXPECT_FLOAT_EQ(exposure.at(0).at(0).toFloat(), 10000.0f);
    EXPECT_FLOAT_EQ(exposure.at(0).at(1).toFloat(), 1000000.0f);
    ASSERT_EQ(brightness.count(), 1);
    EXPECT_EQ(brightness.at(0), (QList<QVariant>{64, 255, 0}));
    // Hue is unavailable until HueEnable is on.
    ASSERT_EQ(hueVisible.count(), 1);
    // A group that is unavailable is still reported, with false, so that the page can hide a row
    // left from an earlier camera.
    EXPECT_FALSE(hueVisible.at(0).at(0).toBool());
    ASSERT_EQ(red.count(), 1);
    EXPECT_EQ(red.at(0).at(0).toInt(), 1400);
    ASSERT_EQ(blue.count(), 1);
    EXPECT_EQ(blue.at(0).at(0).toInt(), 1650);
    ASSERT_EQ(aoiMax.count(), 1);
    EXPECT_EQ(aoiMax.at(0), (QList<QVariant>{1920, 1200}));
    ASSERT_EQ(aoiWidth.count(), 1);
    EXPECT_EQ(aoiWidth.at(0).at(0).toInt(), 960);
    // Argument 3 is the increment: widths go in steps of 8, which the snapping of edited and drawn
    // areas depends on.
    EXPECT_EQ(aoiWidth.at(0).at(3).toInt(), 8);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(thread.IsBusy());
}

TEST_F(ImageDisplayThreadTest, AoiAndBayerTabsReadOnlyTheAoiGroup)
{
    ASSERT_NE(open(kColourGige), nullptr);
    for (int mode : {1, 2}) {
        // Created inside the loop, so that the counts start from zero for each mode.
        QSignalSpy exposure(&thread, &QImageDisplayThread::SigUpdateExposure);
        QSignalSpy wbVisible(&thread, &QImageDisplayThread::SigVisbledWbCtrls);
        QSignalSpy aoiOffsetY(&thread, &QImageDisplayThread::SigUpdateAOIOffsetY);
        QSignalSpy finished(&thread, &QImageDisplayThread::SigFinishedThread);
        runPass(mode);
        EXPECT_EQ(exposure.count(), 0);
        EXPECT_EQ(wbVisible.count(), 0);
        EXPECT_EQ(aoiOffsetY.count(), 1);
        EXPECT_EQ(finished.count(), 1);
    }
}

TEST_F(ImageDisplayThreadTest, WhiteBalanceInContinuousModeIsReadWithTheAutomaticOffAndRestored)
{
    ASSERT_NE(open(kColourGige), nullptr);
    ASSERT_TRUE(accessor()->SetEnumValue("BalanceWhiteAuto", 2, false));
    QSignalSpy enabledRed(&thread, &QImageDisplayThread::SigEnabledWbRedCtrls);
    QSignalSpy green(&thread, &QImageDisplayThread::SigUpdateWbGreen);
    // The setup above has already made a WOX_CC_SetEnumValue call, so the list is cleared to count
    // those of the poll alone.
    WOXSIM_ClearCallList();
    // Called directly on the test's own thread, not as a pass, so the spies are filled on return
    // and nothing has to be waited for.
    thread.PollWhiteBalance();
    EXPECT_EQ(enabledRed.count(), 1);
    EXPECT_FALSE(enabledRed.at(0).at(0).toBool());
    ASSERT_EQ(green.count(), 1);
    EXPECT_EQ(green.at(0).at(0).toInt(), 1024);
    // Off, three channel selections, then the automatic back on.
    EXPECT_EQ(enginetest::countCalls("WOX_CC_SetEnumValue"), 5);
    // The count does not show which value was written last; reading the node does.
    EXPECT_EQ(enumValue("BalanceWhiteAuto"), 2u);
}

TEST_F(ImageDisplayThreadTest, GroupsFollowTheCamerasNodes)
{
    struct Case {
        const char* model;
        bool whiteBalance;
        bool exposureSelector;
    };
    // The mono model differs in white balance only; both have the exposure selector.
    const Case cases[] = {{kColourGige, true, true}, {kMonoGige, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NE(open(c.model), nullptr);
        QSignalSpy wb(&thread, &QImageDisplayThread::SigVisbledWbCtrls);
        QSignalSpy saturation(&thread, &QImageDisplayThread::SigVisbledSaturationCtrls);
        QSignalSpy selector(&thread, &QImageDisplayThread::SigVisbledExposureCommbox);
        runPass(0);
        ASSERT_EQ(wb.count(), 1);
        EXPECT_EQ(wb.at(0).at(0).toBool(), c.whiteBalance);
        ASSERT_EQ(saturation.count(), 1);
        // Expected hidden for both models, hence no column of its own in the table.
        EXPECT_FALSE(saturation.at(0).at(0).toBool());
        ASSERT_EQ(selector.count(), 1);
        EXPECT_EQ(selector.at(0).at(0).toBool(), c.exposureSelector);
        // Drops the camera, so that the next model is opened into a fresh list.
        QCameraTaskList::DestroyInstance();
    }
}

TEST_F(ImageDisplayThreadTest, WithoutACameraEveryGroupHidesAndThePassStillEnds)
{
    QSignalSpy frameRate(&thread, &QImageDisplayThread::SigVisbledFrameRateCtrls);
    QSignalSpy aoi(&thread, &QImageDisplayThread::SigVisbledAOICtrls);
    QSignalSpy finished(&thread, &QImageDisplayThread::SigFinishedThread);
    runPass(0);
    ASSERT_EQ(frameRate.count(), 1);
    EXPECT_FALSE(frameRate.at(0).at(0).toBool());
    ASSERT_EQ(aoi.count(), 1);
    EXPECT_FALSE(aoi.at(0).at(0).toBool());
    // The end must be reported even when there was nothing to read, since whoever waits for the
    // pass depends on it.
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ImageDisplayThreadTest, GammaControlsFollowGammaEnable)
{
    ASSERT_NE(open(kColourGige), nullptr);
    ASSERT_TRUE(accessor()->SetBoolValue("GammaEnable", 1, false));
    // The selector is set while gamma is on; the loop then changes nothing but the enable node.
    ASSERT_TRUE(accessor()->SetEnumValue("GammaSelector", 1, false));
    for (int on : {1, 0}) {
        ASSERT_TRUE(accessor()->SetBoolValue("GammaEnable", on, false));
        QSignalSpy visible(&thread, &QImageDisplayThread::SigVisbledGammaCtrls);
        QSignalSpy enabled(&thread, &QImageDisplayThread::SigEnabledGammaCtrls);
        thread.PollGamma();
        ASSERT_EQ(visible.count(), 1);
        EXPECT_EQ(visible.at(0).at(0).toBool(), on == 1);
        // With gamma off, the row is hidden and its enabled state is not reported at all, so the
        // spy stays empty and at(0) may be read only in the other case.
        EXPECT_EQ(enabled.count(), on == 1 ? 1 : 0);
        if (on == 1) {
            EXPECT_TRUE(enabled.at(0).at(0).toBool());
        }
    }
}

TEST_F(ImageDisplayPageTest, RefreshFillsTheControlsFromTheCamera)
{
    ASSERT_NE(open(kColourGige), nullptr);
    // Connected before the refresh, to catch the list being disabled at the start as well as
    // enabled at the end.
    QSignalSpy list(page.get(), &QImageDisplayWidget::SigEnableList);
    refresh();
    EXPECT_EQ(control("ExposureTime")->lineEdit()->text(), "10000.00");
    EXPECT_EQ(control("Brightness")->lineEdit()->text(), "64");
    EXPECT_EQ(control("W.B(Blue)")->lineEdit()->text(), "1650");
    EXPECT_EQ(control("Gain")->GetMaximum(), 2400);
    EXPECT_TRUE(shown(control("W.B(Red)")));
    EXPECT_FALSE(shown(control("Hue")));
    EXPECT_FALSE(child<JUXCustomCheckBox>("AcquisitionFrameRateEnable")->isChecked());
    EXPECT_EQ(child<JUXCustomPropertyComboBox>("ExposureAuto")->GetCurrentValue(), 0);
    EXPECT_TRUE(page->statusTimer()->isActive());
    EXPECT_EQ(page->statusTimer()->interval(), 2000);
    // At least two signals are needed for first and last to be different ones; further signals in
    // between are allowed.
    ASSERT_GE(list.count(), 2);
    EXPECT_FALSE(list.first().at(0).toBool());
    EXPECT_TRUE(list.last().at(0).toBool());
    // Filling wrote nothing back and left the change flag down.
    EXPECT_FALSE(page->featureChanged());
    page->StopStatusTimer();
    EXPECT_FALSE(page->statusTimer()->isActive());
}

TEST_F(ImageDisplayPageTest, MonoCameraHidesTheWhiteBalanceAndDisablesBayer)
{
    ASSERT_NE(open(kMonoGige), nullptr);
    refresh();
    EXPECT_FALSE(shown(control("W.B(Red)")));
    // Selecting the tab starts a pass of its own, which waitPass then waits for.
    page->tabWidget()->setCurrentIndex(2);
    waitPass();
    auto* method = child<JUXCustomComboBox>("Interpolation Method");
    EXPECT_FALSE(method->isEnabled());
}

TEST_F(ImageDisplayPageTest, ValueWritesNoticeTheCameraAndTriggerOneStatusReRead)
{
    ASSERT_NE(open(kColourGige), nullptr);
    refresh();
    // Created after the refresh, so that it hears only of the edits below.
    NoticeListener notices;
    type(control("Brightness"), "100");
    EXPECT_EQ(intValue("Brightness"), 100);
    type(control("Gain"), "6.5");
    EXPECT_FLOAT_EQ(floatValue("Gain"), 6.5f);
    // Comparing the whole list checks the order too, and that neither edit wrote a second node.
    EXPECT_EQ(notices.nodes, (std::vector<std::string>{"Brightness", "Gain"}));
    EXPECT_TRUE(page->featureChanged());

    QSignalSpy finished(page->pollingThread(), &QImageDisplayThread::SigFinishedThread);
    // Calls the timer's slot by name, which runs it at once on this thread instead of after the
    // 2000 ms interval.
    QMetaObject::invokeMethod(page.get(), "OnRefreshStatus");
    // The pass reports its end to the page by a queued call, which takes the change.
    ASSERT_TRUE(dorvtest::waitUntil([&] {
        return finished.count() == 1 && !page->pollingThread()->isRunning() && !page->featureChanged();
    }));
    EXPECT_EQ(control("Brightness")->lineEdit()->text(), "100");

    // Nothing changed since: the timer starts no pass.
    QMetaObject::invokeMethod(page.get(), "OnRefreshStatus");
    // The slot has returned by now, so a pass would already have been started; the events are
    // processed as well before the count is checked, in case an end signal were still queued.
    EXPECT_FALSE(page->pollingThread()->isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ImageDisplayPageTest, EnableBoxWritesItsNodeAndEnablesTheRow)
{
    ASSERT_NE(open(kColourGige), nullptr);
    refresh();
    auto* box = child<JUXCustomCheckBox>("AcquisitionFrameRateEnable");
    ASSERT_FALSE(box->isChecked());
    // The row is locked while its switch is off, although the value stays on show.
    EXPECT_FALSE(control("AcquisitionFrameRate")->isEnabled());
    box->setChecked(true);
    EXPECT_EQ(boolValue("AcquisitionFrameRateEnable"), 1);
    EXPECT_TRUE(control("AcquisitionFrameRate")->isEnabled());
    EXPECT_TRUE(page->featureChanged());
    // The next pass shows the frame rate the camera now reaches.
    type(control("AcquisitionFrameRate"), "25");
    QMetaObject::invokeMethod(page.get(), "OnRefreshStatus");
    // The flag comes down when the page takes the end of the pass, so it serves as the sign that
    // the new readings are in.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return !page->featureChanged(); }));
    EXPECT_TRUE(box->isChecked());
    EXPECT_FLOAT_EQ(floatValue("AcquisitionFrameRate"), 25.0f);
}

TEST_F(ImageDisplayPageTest, AutoSelectorWritesAndReReadsItsRowAtOnce)
{
    ASSERT_NE(open(kColourGige), nullptr);
    refresh();
    auto* selector = child<JUXCustomPropertyComboBox>("GainAuto");
    // The entry is looked up by its node value, not its position; findData gives -1 when the
    // camera does not offer the value, which the next line rules out.
    const int continuous = selector->findData(2);
    ASSERT_GE(continuous, 0);
    selector->setCurrentIndex(continuous);
    // The page listens to the property signal with node name, value and sender, so it is emitted
    // here explicitly.
    emit selector->SigPropertyChanged("GainAuto", 2, selector);
    EXPECT_EQ(enumValue("GainAuto"), 2u);
    // No pass was waited for: the row was read again inside the handler. With the automatic on,
    // the value can no longer be edited by hand.
    EXPECT_FALSE(control("Gain")->isEnabled());
    // The flag stays up in spite of the direct read, so the next status pass still runs.
    EXPECT_TRUE(page->featureChanged());
}

TEST_F(ImageDisplayPageTest, FailedChannelSelectionIsShownAndTheRatioStillWritten)
{
    ASSERT_NE(open(kColourGige), nullptr);
    refresh();
    WOXSIM_ClearCallList();
    // Armed after the refresh, so that the failure hits the first enum write of the edit, which is
    // the channel selection, and not one made by the pass.
    WOXSIM_FailNextCall("WOX_CC_SetEnumValue", 0x80000003u);
    // Drops earlier messages, so that the count below belongs to this edit.
    responder.clear();
    type(control("W.B(Green)"), "1100");
    ASSERT_EQ(responder.count(), 1);
    EXPECT_EQ(responder.last().title, "Failed to set the feature.");
    EXPECT_TRUE(responder.last().text.contains("BalanceRatioSelector"));
    // One integer write means that the failed selection did not stop the ratio from being sent.
    EXPECT_EQ(enginetest::countCalls("WOX_CC_SetIntValue"), 1);
}

TEST_F(ImageDisplayPageTest, AoiEditsWriteTheAreaAndLimitThePartner)
{
    ASSERT_NE(open(kColourGige), nullptr);
    page->tabWidget()->setCurrentIndex(1);
    waitPass();
    refresh();
    EXPECT_FALSE(page->featureChanged());
    type(control("AOI Offset X"), "100");
    // Offsets go in steps of 8 and are rounded down: 100 is 12 steps and 4 over, so 96 is written.
    EXPECT_EQ(intValue("AutoFunctionAOIOffsetX"), 96);
    // Offset and width together must stay within the sensor's 1920, so the width may now be at
    // most 1824.
    EXPECT_EQ(control("AOI Width")->GetMaximum(), 1920 - 96);
    EXPECT_EQ(page->aoiRectEditor()->getCurrentRect().left(), 96);
    // Unlike the value rows, AOI edits do not raise the flag, so they cause no status pass.
    EXPECT_FALSE(page->featureChanged());
}

TEST_F(ImageDisplayPageTest, DrawnAreaIsSnappedToTheIncrementsAndWritten)
{
    ASSERT_NE(open(kColourGige), nullptr);
    page->tabWidget()->setCurrentIndex(1);
    waitPass();
    struct Case {
        QRect drawn;  // inclusive corners
        QRect expected;
    };
    // QRect counts both corners in, so the first width is 300 - 37 + 1 = 264, already a multiple
    // of 8, while the offset 37 falls to 32. In the second, the height 51 falls to 50 and the
    // width 4 rises to 8. In the third, the offset 1900 falls to 1896 and the width 20 to 16,
    // ending at 1912.
    const Case cases[] = {
        // Offsets step 8 and 2, sizes step 8 and 2.
        {QRect(QPoint(37, 5), QPoint(300, 200)), QRect(32, 4, 264, 196)},
        // Narrower than the minimum width 8: widened.
        {QRect(QPoint(400, 10), QPoint(403, 60)), QRect(400, 10, 8, 50)},
        // Beyond the right edge: pulled left.
        {QRect(QPoint(1900, 0), QPoint(1919, 99)), QRect(1896, 0, 16, 100)},
    };
    // The cases share one page, so each area replaces the one before it and has to arrive whole,
    // whatever offset and size the camera held.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.x());
        page->aoiRectEditor()->setCurrentRect(c.drawn.x(), c.drawn.y(), c.drawn.width(), c.drawn.height());
        // Setting the rectangle stands for the drawing, the signal for letting go of the mouse;
        // the page then takes the area from the editor.
        emit page->aoiRectEditor()->SigCurrentRectChange();
        EXPECT_EQ(intValue("AutoFunctionAOIOffsetX"), c.expected.x());
        EXPECT_EQ(intValue("AutoFunctionAOIOffsetY"), c.expected.y());
        EXPECT_EQ(intValue("AutoFunctionAOIWidth"), c.expected.width());
        EXPECT_EQ(intValue("AutoFunctionAOIHeight"), c.expected.height());
        EXPECT_EQ(control("AOI Width")->GetMaximum(), 1920 - c.expected.x());
    }
}

TEST_F(ImageDisplayPageTest, AoiSelectorReloadsTheSelectedArea)
{
    ASSERT_NE(open(kColourGige), nullptr);
    page->tabWidget()->setCurrentIndex(1);
    waitPass();
    refresh();
    auto* usage = child<JUXCustomCheckBox>("AOI Usage Intensity");
    EXPECT_TRUE(usage->isChecked());
    auto* selector = child<JUXCustomPropertyComboBox>("AOI Option");
    emit selector->SigPropertyChanged("AutoFunctionAOISelector", 1, selector);
    EXPECT_EQ(enumValue("AutoFunctionAOISelector"), 1u);
    // The second area does not use intensity.
    EXPECT_FALSE(usage->isChecked());
    // The test never moved the box itself, so it shows 1 because the page read the area's settings
    // again.
    EXPECT_EQ(selector->GetCurrentValue(), 1);
}

TEST_F(ImageDisplayPageTest, BayerMethodIsTheCurrentCamerasOwn)
{
    ASSERT_NE(open(kColourGige, 1), nullptr);
    ASSERT_NE(open(kColourUsb, 2), nullptr);
    // Both cameras stay open under their own index; the accessor works on the one selected here.
    accessor()->SetCameraIndex(1);
    page->tabWidget()->setCurrentIndex(2);
    waitPass();
    auto* method = child<JUXCustomComboBox>("Interpolation Method");
    ASSERT_TRUE(method->isEnabled());
    method->setCurrentIndex(2);
    EXPECT_EQ(accessor()->GetInterpolationMethod(), 2);
    accessor()->SetCameraIndex(2);
    // The method belongs to a camera, not to the page, so the second one must not have taken over
    // the choice.
    EXPECT_NE(accessor()->GetInterpolationMethod(), 2);
}

// A camera with sharpness, hue and saturation but without their switches: the page polls
// only what the camera has (no failed read in the log at every pass), hides the switches
// and leaves the values usable.
TEST_F(ImageDisplayPageTest, SwitchesTheCameraLacksAreNeitherPolledNorShown)
{
    QFile file(QStringLiteral(DORV_CAMERA_XML_DIR "/%1.xml").arg(QLatin1String(kColourGige)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(file.readAll());
    const char* switches[] = {"SharpnessEnable", "HueEnable", "SaturationEnable"};
    for (const char* name : switches) {
        const QString node = QString::fromLatin1(name);
        // The lazy match ends at the first closing tag, so that no neighbouring node is cut out.
        // The dot does not match a line break, so the element has to stand on one line.
        xml.remove(QRegularExpression(QStringLiteral("<Boolean Name=\"%1\".*?</Boolean>").arg(node)));
        // Also removes the elements that refer to the node, whatever their p-name; \1 requires the
        // closing tag to match the opening one.
        xml.remove(QRegularExpression(QStringLiteral("<(p[A-Za-z]+)>%1</\\1>").arg(node)));
        // A reference left behind would point to a node that no longer exists, so the test stops
        // before using such a description.
        ASSERT_FALSE(xml.contains(QStringLiteral(">%1<").arg(node))) << name;
    }
    const CameraDeviceInfo info = findModel(kColourGige);
    const QByteArray bytes = xml.toUtf8();
    // The description is tied to the serial number and has to be in place before the camera is
    // opened.
    ASSERT_EQ(WOXSIM_SetScriptedXml(enginetest::serialOf(info).constData(), bytes.constData(), size_t(bytes.size()),
                                    0, true),
              0);
    ASSERT_NE(open(kColourGige), nullptr);
    // Inside, the simulated camera still has the switches: on, its values are there.
    for (const char* name : switches)
        setFeature(name, "1");

    // Starts after the setup, so that messages about setting the switches are not counted.
    dorvtest::LogCapture log;
    refresh();
    // Passes of the status timer, each after a change.
    for (int pass = 0; pass < 3; ++pass) {
        // Raises the change flag with a new value, 60, 61 and then 62; without a change the slot
        // would start no pass.
        type(control("Brightness"), QString::number(60 + pass));
        QMetaObject::invokeMethod(page.get(), "OnRefreshStatus");
        ASSERT_TRUE(dorvtest::waitUntil([&] { return !page->featureChanged(); }));
    }
    for (const char* name : switches) {
        EXPECT_EQ(log.count(QString::fromLatin1(name)), 0) << name;
        EXPECT_FALSE(shown(child<JUXCustomCheckBox>(name))) << name;
    }
    // The streamed lambda runs only when the check fails, and then lists the captured lines to
    // show which node was read in vain.
    EXPECT_EQ(log.count(QStringLiteral("Operate Feature Failed")), 0) << [&] {
        std::string all;
        for (const dorvtest::CapturedLine& line : log.lines())
            all += line.text.toStdString() + "\n";
        return all;
    }();
    for (const char* name : {"Sharpness", "Hue", "Saturation"}) {
        EXPECT_TRUE(shown(control(name))) << name;
        EXPECT_TRUE(control(name)->isEnabled()) << name;
    }
    type(control("Hue"), "40");
    EXPECT_EQ(intValue("Hue"), 40);
    // Passing no description ends the scripted one for this serial, so that later tests do not
    // open the cut-down camera.
    WOXSIM_SetScriptedXml(enginetest::serialOf(info).constData(), nullptr, 0, 0, true);
}
