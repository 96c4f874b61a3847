// The property line edit per kind and the integer control: clamping, parsing, restoring
// the last text, the byte limit of texts, snapping to the step grid and when a value is
// announced.
#include "JUXCustomValueControls.h"
#include "QIntegerParamSetCtrl.h"
#include "QPropertyLineEdit.h"
#include "TextFit.h"
#include "ZELPropertyTreeDelegate.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// One typed text and its outcome. When yields is false the value is not looked at, but the shown
// text is still checked.
struct EditCase {
    int kind;
    const char* typed;
    bool yields;
    QVariant value;    // compared by kind
    const char* shown;  // the text afterwards
};

class LineEditTest : public ::testing::TestWithParam<EditCase>
{
};

TEST_P(LineEditTest, TurnsTypedTextIntoAValue)
{
    const EditCase& c = GetParam();
    QPropertyLineEdit edit;
    // Every case starts from this text, which is therefore what a rejected entry falls back to.
    edit.SetValueText("1.1.1.1", c.kind);
    // Both range setters take the maximum first and the minimum second.
    if (c.kind == PROPERTY_EDIT_FLOAT)
        edit.SetFloatRange(20.0f, 0.0f);
    else if (c.kind == PROPERTY_EDIT_INT64)
        edit.SetIntRange(100, 10);
    edit.setText(QString::fromUtf8(c.typed));
    QVariant value;
    ASSERT_EQ(edit.GetValue(value), c.yields) << c.typed;
    if (c.yields) {
        // The tolerance of 1e-4 is finer than the 0.001 by which a float limit is moved inwards,
        // so 20 and 19.999 are told apart.
        if (c.kind == PROPERTY_EDIT_FLOAT)
            EXPECT_NEAR(value.toDouble(), c.value.toDouble(), 1e-4) << c.typed;
        else
            EXPECT_EQ(value.toLongLong(), c.value.toLongLong()) << c.typed;
    }
    // Runs for refused entries as well, where it shows whether the old text came back.
    EXPECT_EQ(edit.text().toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LineEditTest,
    ::testing::Values(EditCase{PROPERTY_EDIT_FLOAT, "20", true, 19.999, "20"},
                      EditCase{PROPERTY_EDIT_FLOAT, "0", true, 0.001, "0"},
                      EditCase{PROPERTY_EDIT_FLOAT, "7.5", true, 7.5, "7.5"},
                      EditCase{PROPERTY_EDIT_INT64, "5", true, 10, "10"},
                      EditCase{PROPERTY_EDIT_INT64, "1000", true, 100, "100"},
                      EditCase{PROPERTY_EDIT_INT64, "abc", true, 10, "10"},
                      EditCase{PROPERTY_EDIT_HEX, "0x1f", true, 31, "0x1f"},
                      EditCase{PROPERTY_EDIT_HEX, "1F", true, 31, "1F"},
                      EditCase{PROPERTY_EDIT_HEX, "xyz", true, 0, "xyz"},
                      EditCase{PROPERTY_EDIT_IPV4, "192.168.1.300", false, 0, "1.1.1.1"},
                      EditCase{PROPERTY_EDIT_IPV4, "224.1.1.1", false, 0, "1.1.1.1"},
                      EditCase{PROPERTY_EDIT_IPV4, "10.0.0.1", true, 0x0A000001, "10.0.0.1"},
                      EditCase{PROPERTY_EDIT_MASK, "255.255.255.0", true, 0xFFFFFF00LL, "255.255.255.0"},
                      // Cleared text brings the last text back and yields its value.
                      EditCase{PROPERTY_EDIT_IPV4, "", true, 0x01010101, "1.1.1.1"},
                      EditCase{PROPERTY_EDIT_MAC, "AA:BB:CC:DD:EE:FF", false, 0, "AA:BB:CC:DD:EE:FF"}));

TEST(LineEditTextTest, TextIsCutToTheByteLimitAndAnUnchangedEditYieldsNothing)
{
    QPropertyLineEdit edit;
    edit.SetValueText("", PROPERTY_EDIT_TEXT);
    edit.SetMaxLength(16);
    EXPECT_EQ(edit.toolTip(), "Length Limit: 15");
    // Twenty letters against a limit of 15: a to o remain, both in the value and in the field.
    edit.setText("abcdefghijklmnopqrst");
    QVariant value;
    ASSERT_TRUE(edit.GetValue(value));
    EXPECT_EQ(value.toString(), "abcdefghijklmno");
    EXPECT_EQ(edit.text(), "abcdefghijklmno");
    // GetValue remembers the text it last handed out, so calling it also changes state: the same
    // text yields a value once.
    EXPECT_FALSE(edit.GetValue(value)) << "asked twice without a change";

    // Two-byte characters count twice.
    edit.setText(QString::fromUtf8("相机相机相机相机相机"));
    // Seven characters make 14 bytes. An eighth would make 16 and exceed 15, so it is dropped
    // whole and the last byte stays unused.
    ASSERT_TRUE(edit.GetValue(value));
    EXPECT_EQ(value.toString(), QString::fromUtf8("相机相机相机相"));
}

TEST(LineEditTextTest, RangeTooltips)
{
    QPropertyLineEdit edit;
    edit.SetIntRange(100, -5);
    EXPECT_EQ(edit.toolTip(), "Range: -5 to 100");
    // Setting a range also sets the kind; SetValueText was not called here.
    EXPECT_EQ(edit.GetKind(), PROPERTY_EDIT_INT64);
    edit.SetFloatRange(2.5f, 0.5f);
    EXPECT_EQ(edit.toolTip(), "Range: 0.500000 to 2.500000");
}

class IntegerControlTest : public ::testing::Test
{
protected:
    void Release(int at)
    {
        // Moving the slider from code does not commit a value in these tests; the release handler,
        // called directly, does.
        control.Slider()->setValue(at);
        control.OnSliderReleased();
    }
    void Type(const QString& text)
    {
        control.NumberField()->setText(text);
        // setText does not emit editingFinished, so the signal is sent by hand to stand for Enter
        // or loss of focus.
        emit control.NumberField()->editingFinished();
    }
    QIntegerParamSetCtrl control;
    // Declared after the control because it connects to it on construction; it counts from before
    // the first SetRange.
    QSignalSpy spy{&control, &QIntegerParamSetCtrl::SigValueChanged};
};

TEST_F(IntegerControlTest, ReleasingSnapsDownOntoTheGridFromTheMinimum)
{
    control.SetRange(0, 100);
    control.SetIncrement(10);
    // 37 lies three whole steps of 10 above 0, so 30 is committed, and slider value and number
    // field follow.
    Release(37);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 30);
    EXPECT_EQ(control.GetValue(), 30);
    EXPECT_EQ(control.NumberField()->text(), "30");
    Release(30);
    EXPECT_EQ(spy.count(), 1) << "the committed value again";

    // The step stays 10 but the grid now starts at 5: 37 is 32 above it, three whole steps, which
    // gives 35.
    control.SetRange(5, 100);
    Release(37);
    EXPECT_EQ(spy.last().at(0).toInt(), 35);
    EXPECT_EQ(control.Slider()->toolTip(), "Range:5 to 100");
}

TEST_F(IntegerControlTest, WithoutAStepValuesStandAndSetValueIsQuiet)
{
    control.SetRange(0, 100);
    Release(37);
    EXPECT_EQ(spy.last().at(0).toInt(), 37);
    // SetValue also replaces the committed value without a signal, which is why releasing at 40
    // afterwards counts as no change.
    control.SetValue(40);
    EXPECT_EQ(spy.count(), 1);
    Release(40);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(IntegerControlTest, TypedNumbersAreClampedAndAnnouncedOnce)
{
    control.SetRange(0, 100);
    control.SetValue(20);
    // The clamped 100 is announced, not the typed 250, and the field is rewritten to match.
    Type("250");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 100);
    EXPECT_EQ(control.NumberField()->text(), "100");
    Type("50");
    Type("50");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(control.GetValue(), 50);
}

// The number field shows the longest value of the range whole, as laid out.
TEST_F(IntegerControlTest, NumberFieldShowsTheRangesLongestValueWhole)
{
    control.resize(300, 30);
    control.show();
    // The longest text is not always the maximum: -100000 is longer than 100. The last range ends
    // at the largest 32-bit integer, with ten digits.
    const struct {
        int minimum;
        int maximum;
    } cases[] = {{0, 100}, {576, 9000}, {-100000, 100}, {0, 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        control.SetRange(c.minimum, c.maximum);
        // A changed width takes effect through posted layout events; measuring before they are
        // handled would use the geometry of the previous range.
        QCoreApplication::processEvents();
        for (int value : {c.minimum, c.maximum})
            EXPECT_TRUE(dorvtest::showsWhole(control.NumberField(), QString::number(value))) << value;
    }
}

TEST(SpinSnapTest, ValuesSnapDownWithinTheRange)
{
    EXPECT_EQ(ZELPropertyTreeDelegate::SnapToStep(10, 0, 100, 4), 8);
    EXPECT_EQ(ZELPropertyTreeDelegate::SnapToStep(100, 0, 100, 4), 100);
    // Steps count from the minimum: 1 + 2*4 = 9, not the multiple 8.
    EXPECT_EQ(ZELPropertyTreeDelegate::SnapToStep(10, 1, 100, 4), 9);
    EXPECT_EQ(ZELPropertyTreeDelegate::SnapToStep(-3, 0, 100, 4), 0);
    EXPECT_EQ(ZELPropertyTreeDelegate::SnapToStep(200, 0, 100, 4), 100);
    // Step 0 has no grid, so the value passes unchanged and must not be divided by the step.
    EXPECT_EQ(ZELPropertyTreeDelegate::SnapToStep(37, 0, 100, 0), 37) << "a camera reporting step 0";
}

}  // namespace
