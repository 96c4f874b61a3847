// The Triggering page against the simulated cameras: reading writes nothing, combo-box
// writes, the display's trigger mode around the camera's, the software trigger controls
// and the engine's fixed-interval timer, and the trigger delay.
#include "QSliderSpinCtrl.h"
#include "QTriggerWidget.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomLineEdit.h"
#include "JUXCustomPropertyComboBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSpinBox.h"
#include "PagesFixture.h"

#include <QLabel>

// Reads the display's trigger mode that the page hands to the camera task.
struct QCameraTaskTestAccess {
    static uint32_t displayTriggerMode(const QCameraTask& task) { return task.m_triggerMode; }
};

using namespace pagestest;

namespace {

class TriggerPageTest : public PageCameraTest
{
protected:
    void SetUp() override
    {
        PageCameraTest::SetUp();
        task = open(kColourGige);
        ASSERT_NE(task, nullptr);
        page = std::make_unique<QTriggerWidget>();
        page->Refresh();
    }
    void TearDown() override
    {
        if (task)
            task->SetSoftTriggerTimer(false, 0);
        page.reset();
        PageCameraTest::TearDown();
    }
    template <typename T>
    T* child(const char* name)
    {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The user picks the entry with `value`.
    void pick(const char* box, int value)
    {
        auto* b = child<JUXCustomPropertyComboBox>(box);
        b->SetNoSigChangedFlage(true);
        b->SetCurrentSel(value);
        b->SetNoSigChangedFlage(false);
        emit b->SigPropertyChanged(b->GetNodeName(), value, b);
    }
    uint32_t displayMode() { return QCameraTaskTestAccess::displayTriggerMode(*task); }

    QCameraTask* task = nullptr;
    std::unique_ptr<QTriggerWidget> page;
};

}  // namespace

TEST_F(TriggerPageTest, ReadingShowsTheCameraAndWritesNothing)
{
    NoticeListener notices;
    WOXSIM_ClearCallList();
    page->Refresh();
    for (const QString& call : enginetest::callList())
        EXPECT_FALSE(call.startsWith("WOX_CC_Set")) << call.toStdString();
    EXPECT_TRUE(notices.nodes.empty());
    EXPECT_EQ(child<JUXCustomPropertyComboBox>("Trigger Source")->GetCurrentValue(), 7);
    EXPECT_EQ(child<JUXCustomPropertyComboBox>("Trigger Mode")->GetCurrentValue(), 0);
    // Line 0 is input only: its mode is locked.
    EXPECT_FALSE(child<JUXCustomPropertyComboBox>("Line Mode")->isEnabled());
    EXPECT_EQ(page->minDelayLabel()->text(), "0.000000");
    EXPECT_EQ(page->maxDelayLabel()->text(), "1000000.000000");
}

TEST_F(TriggerPageTest, ComboBoxWritesCarryANoticeAndReReadThePage)
{
    NoticeListener notices;
    pick("Line Option", 1);
    EXPECT_EQ(enumValue("LineSelector"), 1u);
    // Line 1 is an output whose mode can change.
    EXPECT_TRUE(child<JUXCustomPropertyComboBox>("Line Mode")->isEnabled());
    EXPECT_EQ(child<JUXCustomPropertyComboBox>("Line Mode")->GetCurrentValue(), 1);
    pick("Trigger Activation", 1);
    EXPECT_EQ(enumValue("TriggerActivation"), 1u);
    EXPECT_EQ(notices.nodes, (std::vector<std::string>{"LineSelector", "TriggerActivation"}));
}

TEST_F(TriggerPageTest, DisplayTriggerModeFollowsTheCameraWrite)
{
    pick("Trigger Mode", 1);
    EXPECT_EQ(enumValue("TriggerMode"), 1u);
    EXPECT_EQ(displayMode(), 1u);

    // Off: the display leaves trigger mode even when the camera refuses.
    WOXSIM_FailNextCall("WOX_CC_SetEnumValue", 0x80000003u);
    pick("Trigger Mode", 0);
    EXPECT_EQ(displayMode(), 0u);
    EXPECT_EQ(enumValue("TriggerMode"), 1u);

    // A refused switch to on tells the display nothing.
    ASSERT_TRUE(accessor()->SetEnumValue("TriggerMode", 0, false));
    WOXSIM_FailNextCall("WOX_CC_SetEnumValue", 0x80000003u);
    pick("Trigger Mode", 1);
    EXPECT_EQ(displayMode(), 0u);
}

TEST_F(TriggerPageTest, SoftwareTriggerControlsFollowTheCommandsAvailability)
{
    auto* button = child<JUXCustomPushButton>("Software Triggering");
    auto* fixed = child<JUXCustomCheckBox>("Fixed Interval");
    auto* spin = child<JUXCustomSpinBox>("AutoTime");
    // Trigger mode off: the command is unavailable.
    for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(fixed), static_cast<QWidget*>(spin),
                       static_cast<QWidget*>(page->msLabel())})
        EXPECT_FALSE(w->isEnabled());

    pick("Trigger Mode", 1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(fixed->isEnabled());
    EXPECT_TRUE(spin->isEnabled());

    WOXSIM_ClearCallList();
    button->click();
    EXPECT_EQ(enginetest::countCalls("WOX_CC_SetCommandValue"), 1);
}

TEST_F(TriggerPageTest, FixedIntervalHandsTheIntervalToTheEngine)
{
    pick("Trigger Mode", 1);
    auto* button = child<JUXCustomPushButton>("Software Triggering");
    auto* fixed = child<JUXCustomCheckBox>("Fixed Interval");
    auto* spin = child<JUXCustomSpinBox>("AutoTime");
    spin->setValue(0);
    EXPECT_EQ(page->interval(), 0);
    fixed->setChecked(true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(spin->isEnabled());
    bool on = false;
    int interval = -1;
    task->GetSoftTriggerTimer(on, interval);
    EXPECT_TRUE(on);
    EXPECT_EQ(interval, 0);

    // A new interval reaches the engine only with the next switch-on.
    fixed->setChecked(false);
    spin->setValue(250);
    task->GetSoftTriggerTimer(on, interval);
    EXPECT_FALSE(on);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(spin->isEnabled());
    fixed->setChecked(true);
    task->GetSoftTriggerTimer(on, interval);
    EXPECT_TRUE(on);
    EXPECT_EQ(interval, 250);

    // The page shows the engine's state when it is read again.
    auto fresh = std::make_unique<QTriggerWidget>();
    fresh->Refresh();
    EXPECT_TRUE(fresh->findChild<JUXCustomCheckBox*>("Fixed Interval")->isChecked());
    EXPECT_EQ(fresh->findChild<JUXCustomSpinBox*>("AutoTime")->value(), 250);
}

TEST_F(TriggerPageTest, TriggerDelayIsWrittenWithANotice)
{
    auto* delay = page->findChild<QSliderSpinCtrl*>();
    ASSERT_NE(delay, nullptr);
    NoticeListener notices;
    delay->lineEdit()->setText("1500");
    emit delay->lineEdit()->editingFinished();
    EXPECT_FLOAT_EQ(floatValue("TriggerDelay"), 1500.0f);
    EXPECT_EQ(notices.nodes, (std::vector<std::string>{"TriggerDelay"}));
}

TEST(TriggerPageWithoutCamera, UnreadableDelayShowsNotAvailable)
{
    JUXCustomTestResponder responder;
    QTriggerWidget page;
    page.Refresh();
    EXPECT_EQ(page.minDelayLabel()->text(), "N/A");
    EXPECT_FALSE(page.findChild<QSliderSpinCtrl*>()->isEnabled());
    CFeatureAccessor::DestroyInstance();
}
