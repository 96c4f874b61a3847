// The cross-line configurator: stored values and their ranges, offsets limited to the cell,
// change notices, the colour pick and storing at the end.
#include "JUXCustomSpinBox.h"
#include "QLocalCfg.h"
#include "TestEnvironment.h"
#include "ZELCrossHelperWidget.h"
#include "ZELRectRoundWidget.h"

#include <QMouseEvent>
#include <QSignalSpy>

#include <memory>

namespace {

// Drives the cross-line configurator through its spin boxes and colour swatch, and checks its
// getters, tool tips and change signal. Values go into the settings object before the widget is
// built, since the widget takes its start values from there, and they are read back after it is
// destroyed. The settings instance and the colour picker are both static and outlive a test, so
// TearDown resets them before the base class cleans up.
class CrossHelperTest : public dorvtest::IsolatedTest
{
protected:
    void TearDown() override
    {
        // ColourPick installs a lambda that refers to its own local variables. They are gone by
        // now, so the hook must not stay set for the next test.
        ZELCrossHelperWidget::SetColorPicker(nullptr);
        QLocalCfg::ReleaseInstance();
        dorvtest::IsolatedTest::TearDown();
    }
    void press(QWidget* widget, Qt::MouseButton button)
    {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and its effects can be checked right after the call.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
};

TEST_F(CrossHelperTest, StoredValuesAreClampedAndStoredAgainAtTheEnd)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    // 0 and 150 lie on either side of the 1 to 100 percent range; the thickness and the colour are
    // valid and must pass through unchanged.
    settings->SetCrossWidthPercent(0);
    settings->SetCrossHeightPercent(150);
    settings->SetCrossThickness(4);
    settings->SetCrossColor(QStringLiteral("#00ff00"));
    auto helper = std::make_unique<ZELCrossHelperWidget>();
    EXPECT_EQ(helper->GetWidthPercent(), 1);
    EXPECT_EQ(helper->GetHeightPercent(), 100);
    EXPECT_EQ(helper->GetThickness(), 4);
    EXPECT_EQ(helper->GetCrossColor(), QColor(0, 255, 0));
    // No cell size has been given yet, so the X offset box still has its wide default range.
    EXPECT_EQ(helper->SpinBox(2)->toolTip(), "-9999~9999");

    // The new Y offset is only in the box here; it reaches the settings when the widget is
    // destroyed.
    helper->SpinBox(3)->setValue(-12);
    helper.reset();  // stores and writes the settings file

    QLocalCfg* reread = QLocalCfg::GetInstance();
    EXPECT_EQ(reread->GetCrossWidthPercent(), 1);
    EXPECT_EQ(reread->GetCrossHeightPercent(), 100);
    EXPECT_EQ(reread->GetCrossYOffset(), -12);
    EXPECT_EQ(reread->GetCrossColor(), "#00ff00");
}

TEST_F(CrossHelperTest, OffsetsAreLimitedToHalfTheCell)
{
    // Half of 640 is 320, so -500 gets cut; half of 480 is 240, so 100 stays. Exactly one of the
    // two offsets changes.
    QLocalCfg::GetInstance()->SetCrossXOffset(-500);
    QLocalCfg::GetInstance()->SetCrossYOffset(100);
    ZELCrossHelperWidget helper;
    QSignalSpy changes(&helper, &ZELCrossHelperWidget::SigCrossParameterChange);
    helper.SetOffsetRange(QSize(640, 480));
    EXPECT_EQ(helper.GetXOffset(), -320);
    EXPECT_EQ(helper.GetYOffset(), 100);
    EXPECT_EQ(helper.SpinBox(2)->minimum(), -320);
    EXPECT_EQ(helper.SpinBox(2)->maximum(), 320);
    EXPECT_EQ(helper.SpinBox(2)->toolTip(), "-320~320");
    EXPECT_EQ(helper.SpinBox(3)->toolTip(), "-240~240");
    EXPECT_EQ(changes.count(), 1) << "the clamped X offset is a change";

    // Odd sizes round down: 641 / 2 gives 320 and 481 / 2 gives 240.
    helper.SetOffsetRange(QSize(641, 481));
    EXPECT_EQ(helper.SpinBox(2)->maximum(), 320);
    EXPECT_EQ(helper.SpinBox(3)->minimum(), -240);
}

TEST_F(CrossHelperTest, EveryStepIsReported)
{
    ZELCrossHelperWidget helper;
    QSignalSpy changes(&helper, &ZELCrossHelperWidget::SigCrossParameterChange);
    for (int i = 0; i < 5; ++i)
        helper.SpinBox(i)->stepBy(1);
    EXPECT_EQ(changes.count(), 5);
}

TEST_F(CrossHelperTest, ColourPick)
{
    ZELCrossHelperWidget helper;
    QSignalSpy changes(&helper, &ZELCrossHelperWidget::SigCrossParameterChange);
    int asked = 0;
    QColor answer(0x12, 0xAB, 0xEF);
    // The lambda holds answer by reference, so assigning to it later changes what the next pick
    // returns.
    ZELCrossHelperWidget::SetColorPicker([&](const QColor& current, QWidget*, const QString& title) {
        ++asked;
        EXPECT_EQ(title, "The Color of Cross-Helper");
        EXPECT_EQ(current, helper.GetCrossColor());
        return answer;
    });
    press(helper.Swatch(), Qt::RightButton);
    EXPECT_EQ(asked, 0) << "a right-button press opens nothing";

    press(helper.Swatch(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(helper.GetCrossColor(), answer);
    EXPECT_EQ(helper.Swatch()->FillColor(), answer);
    EXPECT_EQ(changes.count(), 1);

    // A default QColor is invalid, which is how the picker reports a cancelled dialog.
    answer = QColor();  // cancelled: the colour stays
    press(helper.Swatch(), Qt::LeftButton);
    EXPECT_EQ(helper.GetCrossColor(), QColor(0x12, 0xAB, 0xEF));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(helper.GetCrossColor().name(), "#12abef");
}

}  // namespace
