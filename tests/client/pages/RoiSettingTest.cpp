// The ROI/Bandwidth page and its polling thread against the simulated cameras: what a
// pass reports, edits that stay on the page, centring, maximising and drawing, and the
// order and effect of "Apply".
#include "QROISettingThread.h"
#include "QROISettingWidget.h"
#include "QSliderSpinCtrl.h"

#include "JUXCustomDrawRect.h"
#include "JUXCustomLineEdit.h"
#include "JUXCustomPropertyComboBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSpinBox.h"
#include "PagesFixture.h"
#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "QFeaturesWidget.h"
#include "QGetFeaturesThread.h"

#include <QLabel>
#include <QSignalSpy>

#include <iterator>

using namespace pagestest;

namespace {

// Runs the polling thread on its own, without a page, so the tests see the raw arguments of its
// signals.
class RoiThreadTest : public PageCameraTest
{
protected:
    void runPass()
    {
        thread.start();
        // QSignalSpy connects directly and records in the thread that emits. Once the thread has
        // ended the counts are complete, with no need to process events.
        ASSERT_TRUE(thread.wait(10000 * dorvtest::waitScale()));
    }
    QROISettingThread thread;
};

// Runs the whole page, with real feature panels in place of the placeholder, so that a test can
// check what Apply causes in the panel of the same camera.
class RoiPageTest : public PageCameraTest
{
protected:
    void SetUp() override
    {
        PageCameraTest::SetUp();
        // The lookup and the factory are global, so they are set before the page exists and taken
        // back in TearDown. The lookup accepts every id from 0 up.
        COMMONINTERFACE::setCameraLookup([](int id) { return id >= 0; });
        COMMONINTERFACE::setFeatureTreeWidgetFactory([](int id) { return new QFeaturesWidget(id); });
        page = std::make_unique<QROISettingWidget>();
    }
    void TearDown() override
    {
        page.reset();
        // Panels made by the factory are deleted while the factory and the lookup are still set,
        // and before the base TearDown destroys the accessor.
        COMMONINTERFACE::deleteAllFeatureTreeWidgets();
        COMMONINTERFACE::setFeatureTreeWidgetFactory(nullptr);
        COMMONINTERFACE::setCameraLookup(nullptr);
        PageCameraTest::TearDown();
    }
    void refresh()
    {
        page->Refresh();
        waitPass();
    }
    // The camera's own feature panel, its tree read once.
    QFeaturesWidget* boundPanel()
    {
        // Camera 1 is the default index of open(), so a test must have opened its camera that way.
        // The cast gives null if the panel is not a QFeaturesWidget.
        auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(1));
        if (!panel)
            return nullptr;
        panel->InitCameraFeatures(0);
        EXPECT_TRUE(panelIdle(panel));
        return panel;
    }
    static bool panelIdle(QFeaturesWidget* panel)
    {
        const bool idle = dorvtest::waitUntil([panel] {
            // The panel loads through two threads, and its tree is settled only when neither runs.
            // The events processed afterwards deliver what they queued for the widgets.
            return !panel->LoadingThread(0)->isRunning() && !panel->LoadingThread(1)->isRunning();
        });
        QCoreApplication::processEvents();
        return idle;
    }
    static int64_t shownInteger(QFeaturesWidget* panel, const char* name)
    {
        auto* holder = dynamic_cast<CTreeIntergerItemValue*>(panel->FindTreeItem(name)->GetItemValue());
        // A feature that is not an integer gives -1, which none of the expected sizes and offsets
        // equals.
        return holder ? holder->value : -1;
    }
    void waitPass()
    {
        // A pass keeps Apply disabled until it is done, so the button serves as the end mark. This
        // works only if the pass has already been started when the wait begins.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return apply()->isEnabled(); }));
    }
    JUXCustomSpinBox* spin(const char* name) { return page->findChild<JUXCustomSpinBox*>(name); }
    JUXCustomPushButton* button(const QString& text)
    {
        // Buttons are found by their visible text, so a changed caption breaks these tests. No
        // match records a failure and returns null.
        for (auto* b : page->findChildren<JUXCustomPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    JUXCustomPushButton* apply() { return button("Apply"); }
    QString info(const char* caption) { return page->infoValue(caption)->text(); }

    std::unique_ptr<QROISettingWidget> page;
};

}  // namespace

TEST_F(RoiThreadTest, SizeAndBandwidthArithmeticTruncatesAsTheCameraFiguresDo)
{
    // Width * height * bits / 8 / 1024: 1920 x 1080 at 8 bits is exactly 2025 KB. The next case
    // gives 1464.8, which is cut to 1464 and not rounded up.
    EXPECT_EQ(QROISettingThread::ImageSizeKb(1920, 1080, 8), 2025);
    EXPECT_EQ(QROISettingThread::ImageSizeKb(1000, 1000, 12), 1464);
    // 1920 * 1080 * 30 bytes a second is 62208000, and dividing by 1024 * 1024 gives 59.33.
    EXPECT_NEAR(QROISettingThread::EstimatedBandwidth(1920, 1080, 30.0f, 8), 59.33, 0.01);
}

TEST_F(RoiThreadTest, WithoutACameraEverySignalCarriesItsFailure)
{
    QSignalSpy left(&thread, &QROISettingThread::SigROILeft);
    QSignalSpy packet(&thread, &QROISettingThread::SigPacketDelay);
    QSignalSpy size(&thread, &QROISettingThread::SigImageSize);
    QSignalSpy bandwidth(&thread, &QROISettingThread::SigEstimatedBandWidth);
    QSignalSpy region(&thread, &QROISettingThread::SigRegionSelector);
    QSignalSpy finished(&thread, &QROISettingThread::SigFinshed);
    runPass();
    ASSERT_EQ(left.count(), 1);
    // The arguments start with the value; the third is the minimum, the fourth the step and the
    // last says whether the control can be used. Without a camera the step is 1, not 0.
    EXPECT_EQ(left.at(0), (QList<QVariant>{0, 0, 0, 1, false}));
    ASSERT_EQ(packet.count(), 1);
    EXPECT_EQ(packet.at(0), (QList<QVariant>{0, 0, 0, 1, false}));
    // The last flag has the opposite sense here: true means the figure could not be read. The
    // region and packet signals use false for that.
    EXPECT_EQ(size.at(0), (QList<QVariant>{0, 0, true}));
    EXPECT_EQ(bandwidth.at(0), (QList<QVariant>{0.0f, true}));
    EXPECT_EQ(region.at(0), (QList<QVariant>{0, false}));
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(RoiThreadTest, PassReportsTheCamerasRegionAndFigures)
{
    QCameraTask* task = open(kColourGige);
    ASSERT_NE(task, nullptr);
    // Fixes the frame rate at 30, so the bandwidth expected below does not depend on the camera's
    // default rate.
    ASSERT_TRUE(task->SetBoolNodeValue(QStringLiteral("AcquisitionFrameRateEnable"), true));
    ASSERT_TRUE(task->SetFloatNodeValue(QStringLiteral("AcquisitionFrameRate"), 30.0f));
    QSignalSpy size(&thread, &QROISettingThread::SigImageSize);
    QSignalSpy top(&thread, &QROISettingThread::SigROITop);
    QSignalSpy width(&thread, &QROISettingThread::SigROIWidth);
    QSignalSpy units(&thread, &QROISettingThread::SigImageSizeUnits);
    QSignalSpy kb(&thread, &QROISettingThread::SigPixelSize);
    QSignalSpy bandwidth(&thread, &QROISettingThread::SigEstimatedBandWidth);
    QSignalSpy packet(&thread, &QROISettingThread::SigPacketSize);
    runPass();
    EXPECT_EQ(size.at(0), (QList<QVariant>{1920, 1200, false}));
    // The region of 1080 lines sits in the middle of the 1200 available: (1200 - 1080) / 2 = 60.
    EXPECT_EQ(top.at(0).at(0).toInt(), 60);
    EXPECT_EQ(top.at(0).at(3).toInt(), 2);
    EXPECT_EQ(width.at(0).at(0).toInt(), 1920);
    EXPECT_EQ(width.at(0).at(2).toInt(), 16);
    EXPECT_EQ(width.at(0).at(3).toInt(), 8);
    EXPECT_TRUE(width.at(0).at(4).toBool());
    EXPECT_EQ(units.at(0), (QList<QVariant>{8, 2, false}));
    EXPECT_EQ(kb.at(0), (QList<QVariant>{2025, false}));
    // 1920 x 1080 x 8 bits at a frame-rate setting of 30 fps.
    EXPECT_NEAR(bandwidth.at(0).at(0).toFloat(), 59.33f, 0.01f);
    EXPECT_TRUE(packet.at(0).at(4).toBool());
}

TEST_F(RoiThreadTest, UsbCameraHasNoPacketControls)
{
    ASSERT_NE(open(kColourUsb), nullptr);
    QSignalSpy packet(&thread, &QROISettingThread::SigPacketSize);
    QSignalSpy delay(&thread, &QROISettingThread::SigPacketDelay);
    runPass();
    // The signals are still sent for a USB camera, with the last argument false, so the page
    // learns that the controls have to be disabled.
    EXPECT_FALSE(packet.at(0).at(4).toBool());
    EXPECT_FALSE(delay.at(0).at(4).toBool());
}

TEST_F(RoiPageTest, RefreshShowsTheCameraAndDisablesTheListMeanwhile)
{
    QCameraTask* task = open(kColourGige);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->SetBoolNodeValue(QStringLiteral("AcquisitionFrameRateEnable"), true));
    ASSERT_TRUE(task->SetFloatNodeValue(QStringLiteral("AcquisitionFrameRate"), 30.0f));
    QSignalSpy list(page.get(), &QROISettingWidget::SigEnableList);
    refresh();
    EXPECT_EQ(spin("Width")->value(), 1920);
    EXPECT_EQ(spin("Top")->value(), 60);
    EXPECT_EQ(info("Maximum Image Size:"), "1920*1200");
    EXPECT_EQ(info("Image Size Unit:"), "8(H) 2(V)");
    EXPECT_EQ(info("Image Size:"), "2025 KB");
    EXPECT_EQ(info("Estimated Bandwidth:"), "59.33 M");
    EXPECT_EQ(info("Columns:"), "N/A");
    EXPECT_EQ(page->values().width, 1920);
    EXPECT_EQ(page->values().maxHeight, 1200);
    EXPECT_EQ(page->findChild<JUXCustomPropertyComboBox*>("Pixel Format")->GetCurrentValue(),
              int(enumValue("PixelFormat")));
    // Disabled when the pass starts and enabled when it ends. A missing second signal would leave
    // the camera list locked.
    ASSERT_EQ(list.count(), 2);
    EXPECT_FALSE(list.at(0).at(0).toBool());
    EXPECT_TRUE(list.at(1).at(0).toBool());
}

// The pixel formats a user picks from read as plain names on every model: words and single
// spaces, no stray underscore beside a space.
TEST_F(RoiPageTest, PixelFormatNamesReadCleanlyOnEveryModel)
{
    const char* models[] = {kColourGige, kMonoGige, kColourUsb};
    for (int i = 0; i < int(std::size(models)); ++i) {
        SCOPED_TRACE(models[i]);
        // Cameras opened earlier in the loop stay registered until TearDown, so each model gets an
        // index of its own.
        ASSERT_NE(open(models[i], i + 1), nullptr);
        refresh();
        auto* format = page->findChild<JUXCustomPropertyComboBox*>("Pixel Format");
        // An empty list would pass the loop below without checking a single name.
        ASSERT_GT(format->count(), 0);
        for (int item = 0; item < format->count(); ++item) {
            const QString name = format->itemText(item);
            // simplified() trims the ends and reduces runs of white space to one space, so
            // equality means the name had neither.
            EXPECT_EQ(name, name.simplified()) << qPrintable(name);
            EXPECT_FALSE(name.contains("_ ") || name.contains(" _")) << qPrintable(name);
        }
    }
}

TEST_F(RoiPageTest, WithoutACameraEverythingIsDisabledAndUnknown)
{
    refresh();
    EXPECT_FALSE(spin("Left")->isEnabled());
    EXPECT_FALSE(page->findChild<QSliderSpinCtrl*>("Packet Size")->isEnabled());
    EXPECT_EQ(info("Maximum Image Size:"), "N/A");
    EXPECT_EQ(info("Estimated Bandwidth:"), "N/A");
}

TEST_F(RoiPageTest, EditsSnapToTheGridAndStayOnThePage)
{
    ASSERT_NE(open(kColourGige), nullptr);
    refresh();
    spin("Width")->setValue(1001);
    // The step is 8, so 1001 goes down to 125 * 8 = 1000. The left offset may then reach 1920 -
    // 1000 = 920.
    EXPECT_EQ(spin("Width")->value(), 1000);
    EXPECT_EQ(page->values().width, 1000);
    EXPECT_EQ(spin("Left")->maximum(), 920);
    EXPECT_EQ(page->drawRect()->getCurrentRect().width(), 1000);
    // The camera still has its old width: edits change only the page's values until Apply is
    // clicked.
    EXPECT_EQ(intValue("Width"), 1920);

    // Centre: (1920 - 1000) / 2 = 460, down to the step of 8.
    button("Center")->click();
    EXPECT_EQ(spin("Left")->value(), 456);
    EXPECT_EQ(page->values().left, 456);
    EXPECT_EQ(page->values().width, 1000);

    button("Maximize")->click();
    EXPECT_EQ(page->values().left, 0);
    EXPECT_EQ(page->values().width, 1920);
    EXPECT_EQ(page->values().height, 1200);

    // A refresh discards the edits.
    spin("Width")->setValue(640);
    refresh();
    EXPECT_EQ(page->values().width, 1920);
    EXPECT_EQ(intValue("Width"), 1920);
}

TEST_F(RoiPageTest, DrawnRectangleIsSnappedAndLimitsTheOffsets)
{
    ASSERT_NE(open(kColourGige), nullptr);
    refresh();
    struct Case {
        QRect drawn;
        QRect expected;
    };
    // A QRect made from two corners includes both, so the first is 200 x 100. Its left goes from
    // 13 down to 8 (step 8) and its top from 7 to 6 (step 2). The second is 5 x 2 and grows to the
    // minimum of 16 x 8.
    const Case cases[] = {
        {QRect(QPoint(13, 7), QPoint(212, 106)), QRect(8, 6, 200, 100)},
        {QRect(QPoint(100, 100), QPoint(104, 101)), QRect(96, 100, 16, 8)},  // below the minima
    };
    for (const Case& c : cases) {
        page->drawRect()->setCurrentRect(c.drawn.x(), c.drawn.y(), c.drawn.width(), c.drawn.height());
        emit page->drawRect()->SigCurrentRectChange();
        const auto& v = page->values();
        EXPECT_EQ(QRect(v.left, v.top, v.width, v.height), c.expected);
        // After drawing, the left offset is capped at where the rectangle starts, not at 1920
        // minus its width as after a width edit. For the first case that is 8 instead of 1720,
        // while the width may grow to 1912.
        EXPECT_EQ(spin("Left")->maximum(), c.expected.x());
        EXPECT_EQ(spin("Width")->maximum(), 1920 - c.expected.x());
    }
}

TEST_F(RoiPageTest, ApplyWritesTheRegionRereadsAndAsksThePanelForAFullRead)
{
    ASSERT_NE(open(kColourGige), nullptr);
    QFeaturesWidget* panel = boundPanel();
    ASSERT_NE(panel, nullptr);
    // If the panel showed 1000 already, the check at the end would not prove that it had read the
    // camera again.
    ASSERT_NE(shownInteger(panel, "Width"), 1000);
    refresh();
    spin("Width")->setValue(1000);
    spin("Height")->setValue(600);
    button("Center")->click();
    auto* format = page->findChild<JUXCustomPropertyComboBox*>("Pixel Format");
    const int mono8 = format->findText("Mono8");
    ASSERT_GE(mono8, 0);
    format->setCurrentIndex(mono8);
    emit format->SigPropertyChanged("PixelFormat", format->itemData(mono8).toInt(), format);

    NoticeListener notices;
    QSignalSpy list(page.get(), &QROISettingWidget::SigEnableList);
    apply()->click();
    // Also guards the wait below, which would return at once if Apply were still enabled.
    EXPECT_FALSE(apply()->isEnabled());
    waitPass();
    EXPECT_EQ(intValue("Width"), 1000);
    EXPECT_EQ(intValue("Height"), 600);
    EXPECT_EQ(intValue("OffsetX"), 456);
    EXPECT_EQ(intValue("OffsetY"), 300);
    EXPECT_EQ(enumValue("PixelFormat"), uint32_t(format->itemData(mono8).toInt()));
    // Mono8 takes one byte a pixel, so 600000 / 1024 is cut to 585 KB. The figure comes from the
    // pass that follows the writes.
    EXPECT_EQ(info("Image Size:"), QString("%1 KB").arg(1000 * 600 / 1024));
    // Apply sends no feature notice for its writes. The panel learns of the new region through the
    // read checked below.
    EXPECT_TRUE(notices.nodes.empty());
    ASSERT_EQ(list.count(), 2);

    // The camera's feature panel reads the region again: the Features dock shows it.
    ASSERT_TRUE(panelIdle(panel));
    EXPECT_EQ(shownInteger(panel, "Width"), 1000);
    EXPECT_EQ(shownInteger(panel, "Height"), 600);
    EXPECT_EQ(shownInteger(panel, "OffsetX"), 456);
}

TEST_F(RoiPageTest, PacketSizeFarFromTheOptimumShowsTheRecommendation)
{
    ASSERT_NE(open(kColourGige), nullptr);
    refresh();
    const int optimal = accessor()->GetOptimalPacketSize();
    ASSERT_GT(optimal, 0);
    auto* control = page->findChild<QSliderSpinCtrl*>("Packet Size");
    for (int offset : {0, 600, -600}) {
        SCOPED_TRACE(offset);
        // The wanted size is held within the control's range, so it may end up closer to the
        // optimum than 600.
        const int wanted = std::min(std::max(optimal + offset, control->GetMinimum()), control->GetMaximum());
        control->lineEdit()->setText(QString::number(wanted));
        // Setting the text from code does not emit editingFinished, so the test emits it to make
        // the control take the value.
        emit control->lineEdit()->editingFinished();
        const int size = page->values().packetSize;
        responder.clear();
        apply()->click();
        waitPass();
        // Worked out from the size the page really holds, not from the offset, because of the
        // range limit above. A difference of exactly 500 still gives no message.
        const bool far = size > optimal + 500 || size < optimal - 500;
        ASSERT_EQ(responder.count(), far ? 1 : 0) << size << " vs " << optimal;
        if (far) {
            EXPECT_EQ(responder.last().text, QString("Recommended PacketSize Value: %1.").arg(optimal));
            EXPECT_EQ(responder.last().iconStyle, 1);
        }
        // The recommendation is only advice: the chosen size is written to the camera in each
        // case.
        EXPECT_EQ(intValue("GevSCPSPacketSize"), size);
    }
}
