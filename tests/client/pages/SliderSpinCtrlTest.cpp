// The slider-and-edit control: clamping and snapping of typed and set values in both
// modes, and when the change signal is (not) emitted.
#include "QSliderSpinCtrl.h"

#include "JUXCustomLineEdit.h"
#include "JUXCustomSlider.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

#include <cmath>

namespace {

// Groups the two helpers through which the tests drive the control: one plays the user's typing,
// the other sets a known starting state without raising signals.
class SliderSpinCtrlTest : public dorvtest::IsolatedTest
{
protected:
    // Setting the text from code does not raise editingFinished, so the helper emits it by hand,
    // as leaving the field or pressing Enter would. Without the emit the control would not
    // evaluate the text.
    static void type(QSliderSpinCtrl& ctrl, const QString& text)
    {
        ctrl.lineEdit()->setText(text);
        emit ctrl.lineEdit()->editingFinished();
    }
    // Range and increment go in before the value, because SetValue snaps and clamps against them.
    // Signals end up enabled whatever their state was before, so a test that wants them suppressed
    // must call SetNoSignal(true) again afterwards.
    static void fill(QSliderSpinCtrl& ctrl, float lo, float hi, int inc, float value)
    {
        ctrl.SetNoSignal(true);
        ctrl.SetRange(lo, hi);
        ctrl.SetIncrement(inc);
        ctrl.SetValue(value);
        ctrl.SetNoSignal(false);
    }
};

}  // namespace

TEST_F(SliderSpinCtrlTest, StartsWithTheModesDefaultRangeAndZero)
{
    QSliderSpinCtrl f(nullptr, QSliderSpinCtrl::FloatMode);
    QSliderSpinCtrl i(nullptr, QSliderSpinCtrl::IntegerMode);
    // In float mode the slider counts hundredths, so 10000 stands for 100.00; in integer mode the
    // slider and the shown value use the same unit.
    EXPECT_EQ(f.GetMaximum(), 10000);
    EXPECT_EQ(i.GetMaximum(), 100);
    EXPECT_EQ(f.lineEdit()->text(), "0.00");
    EXPECT_EQ(i.lineEdit()->text(), "0");
    EXPECT_EQ(f.height(), 32);
}

TEST_F(SliderSpinCtrlTest, TypedTextIsClampedAndSnapped)
{
    struct Case {
        int mode;
        float lo, hi;
        int inc;
        float start;
        const char* typed;
        const char* shown;
        int slider;
    };
    // Typed values are clamped first and then snapped down to minimum + n x increment. With 2 to
    // 20 in steps of 4, 9 gives 2 + 1 x 4 = 6, while 25 is cut to 20 and then falls to 2 + 4 x 4 =
    // 18. Text that is not a number ends at the minimum.
    const Case cases[] = {
        {QSliderSpinCtrl::FloatMode, 0, 10, 1, 5, "12.345", "10.00", 1000},
        {QSliderSpinCtrl::FloatMode, 0, 10, 1, 5, "1.239", "1.24", 124},
        {QSliderSpinCtrl::FloatMode, 1, 10, 1, 5, "-3", "1.00", 100},
        {QSliderSpinCtrl::FloatMode, 1, 10, 1, 5, "abc", "1.00", 100},
        {QSliderSpinCtrl::IntegerMode, 2, 20, 4, 10, "9", "6", 6},
        {QSliderSpinCtrl::IntegerMode, 2, 20, 4, 10, "25", "18", 18},
        {QSliderSpinCtrl::IntegerMode, 2, 20, 4, 10, "not a number", "2", 2},
        {QSliderSpinCtrl::IntegerMode, 16, 1000, 8, 24, "1001", "1000", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QSliderSpinCtrl ctrl(nullptr, c.mode);
        fill(ctrl, c.lo, c.hi, c.inc, c.start);
        type(ctrl, c.typed);
        EXPECT_EQ(ctrl.lineEdit()->text(), c.shown);
        EXPECT_EQ(ctrl.slider()->value(), c.slider);
    }
}

// Two-decimal values whose hundredfold is not exact in binary (1.15 x 100 = 114.99...): what is
// typed or read from the camera is what is shown and written, not 0.01 less.
TEST_F(SliderSpinCtrlTest, TwoDecimalValuesAreKeptAsTheyAre)
{
    for (const char* text : {"1.15", "0.29", "2.01", "4.35", "8.7", "9.99"}) {
        SCOPED_TRACE(text);
        const float value = QString::fromLatin1(text).toFloat();
        // Rounding matters here: 1.15 as a float is slightly below 1.15, so its hundredfold is
        // just under 115 and truncation would give 114.
        const int units = int(std::lround(double(value) * 100.0));
        QSliderSpinCtrl ctrl(nullptr, QSliderSpinCtrl::FloatMode);
        fill(ctrl, 0, 10, 1, 5);
        QSignalSpy changed(&ctrl, &QSliderSpinCtrl::SigChanged);
        type(ctrl, QString::fromLatin1(text));
        // Each text differs from the starting value 5, so the slider must move and one signal is
        // due. The assertion stops the test before at(0) would read an empty list.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_FLOAT_EQ(changed.at(0).at(0).toFloat(), value);
        EXPECT_EQ(ctrl.lineEdit()->text(), QString::number(double(value), 'f', 2));
        EXPECT_EQ(ctrl.slider()->value(), units);

        // Going back to 5 first makes the next fill really move the slider; otherwise the typed
        // value would still be there and the checks would pass regardless.
        fill(ctrl, 0, 10, 1, 5);
        fill(ctrl, 0, 10, 1, value);  // the camera's value, as a float
        EXPECT_EQ(ctrl.slider()->value(), units);
        EXPECT_EQ(ctrl.lineEdit()->text(), QString::number(double(value), 'f', 2));
    }
    // A camera range read as floats keeps its ends.
    QSliderSpinCtrl ctrl(nullptr, QSliderSpinCtrl::FloatMode);
    ctrl.SetRange(0.29f, 1.15f);
    EXPECT_EQ(ctrl.GetMinimum(), 29);
    EXPECT_EQ(ctrl.GetMaximum(), 115);
}

// The order is the reverse of that for typed text: 25 snaps to 2 + 5 x 4 = 22 and is then cut to
// 20, although 20 is not on the grid. Typing 25 gives 18.
TEST_F(SliderSpinCtrlTest, SetValueSnapsBeforeItClamps)
{
    QSliderSpinCtrl i(nullptr, QSliderSpinCtrl::IntegerMode);
    fill(i, 2, 20, 4, 2);
    i.SetNoSignal(true);
    i.SetValue(25);
    EXPECT_EQ(i.lineEdit()->text(), "20");
    i.SetValue(9);
    EXPECT_EQ(i.lineEdit()->text(), "6");

    QSliderSpinCtrl f(nullptr, QSliderSpinCtrl::FloatMode);
    f.SetNoSignal(true);
    f.SetValue(1.234f);
    EXPECT_EQ(f.lineEdit()->text(), "1.23");
    EXPECT_EQ(f.slider()->value(), 123);
    f.SetRange(0, 10);
    f.SetValue(55.5f);
    EXPECT_EQ(f.lineEdit()->text(), "10.00");
}

TEST_F(SliderSpinCtrlTest, EmitsOnlyForRealChangesAndNeverWhileSuppressed)
{
    QSliderSpinCtrl f(nullptr, QSliderSpinCtrl::FloatMode);
    fill(f, 0, 10, 1, 5);
    QSignalSpy spy(&f, &QSliderSpinCtrl::SigChanged);

    type(f, "12.345");  // slider moves from 500 to 1000
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FLOAT_EQ(spy.at(0).at(0).toFloat(), 10.0f);

    type(f, "10.00");  // the value already shown
    EXPECT_EQ(spy.count(), 1);

    // Tries all three routes under suppression: moving the slider, SetValue and typing. The count
    // stays at the one signal from before, yet the edit still follows the last value.
    f.SetNoSignal(true);
    f.slider()->setValue(200);
    f.SetValue(3.0f);
    type(f, "7");
    EXPECT_EQ(spy.count(), 0 + 1);
    EXPECT_EQ(f.lineEdit()->text(), "7.00");

    // Without the flag one SetValue that moves the slider emits twice: slider, then value.
    f.SetNoSignal(false);
    spy.clear();
    f.SetValue(4.0f);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FLOAT_EQ(spy.at(1).at(0).toFloat(), 4.0f);
}

TEST_F(SliderSpinCtrlTest, IntegerSignalCarriesTheSnappedValueOfTheSlider)
{
    QSliderSpinCtrl i(nullptr, QSliderSpinCtrl::IntegerMode);
    fill(i, 0, 1000, 10, 0);
    QSignalSpy spy(&i, &QSliderSpinCtrl::SigChanged);
    // 437 snaps down to 43 x 10 = 430, and the signal must carry that result, not the typed
    // number.
    type(i, "437");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FLOAT_EQ(spy.at(0).at(0).toFloat(), 430.0f);
    // The slider's own commit signal re-reads the edit: same value, no second signal.
    emit i.slider()->SigSaveParam();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SliderSpinCtrlTest, ZeroIncrementDoesNotCrashAndKeepsTheValue)
{
    QSliderSpinCtrl i(nullptr, QSliderSpinCtrl::IntegerMode);
    // An increment of 0 defines no grid, so values inside the range stay as they are, both when
    // set and when typed.
    fill(i, 0, 100, 0, 37);
    EXPECT_EQ(i.lineEdit()->text(), "37");
    type(i, "41");
    EXPECT_EQ(i.lineEdit()->text(), "41");
}
