// The High Dynamic Range page against the simulated cameras: what a refresh reads and
// writes, the HDR switch, the image controls and a camera without HDR.
#include "QHDRWidget.h"
#include "QSliderSpinCtrl.h"

#include "JUXCustomGroupBox.h"
#include "JUXCustomLabel.h"
#include "JUXCustomLineEdit.h"
#include "PagesFixture.h"

using namespace pagestest;

namespace {

// Exercises the HDR page through its widgets and compares them with the camera's nodes, in both
// directions. The tests open a simulated camera, switch HDREnable on where they need it, and call
// Refresh to load the page; later edits and the switch write to the camera. The images share one
// gain node and one shutter node, and HDRSelector decides whose values these are. Controls count
// the images from 1, the selector and the page's accessors from 0.
class HdrPageTest : public PageCameraTest
{
protected:
    QSliderSpinCtrl* control(const QString& name) { return page.findChild<QSliderSpinCtrl*>(name); }
    static void type(QSliderSpinCtrl* c, const QString& text)
    {
        // setText does not signal the end of an edit, so editingFinished is emitted by hand, as
        // pressing Enter would do.
        c->lineEdit()->setText(text);
        emit c->lineEdit()->editingFinished();
    }
    QHDRWidget page;
};

}  // namespace

TEST_F(HdrPageTest, RefreshWritesOnlyTheSelectorAndShowsTheFourImages)
{
    ASSERT_NE(open(kMonoGige), nullptr);
    ASSERT_TRUE(accessor()->SetBoolValue("HDREnable", 1, false));
    NoticeListener notices;
    page.Refresh();
    // The listener starts after the setup write, so the eight notices come from Refresh; a gain,
    // shutter or enable node among them would mean that refreshing writes settings back.
    EXPECT_EQ(notices.nodes, std::vector<std::string>(8, "HDRSelector"));
    EXPECT_EQ(intValue("HDRSelector"), 3);
    EXPECT_TRUE(page.enableGroup()->isChecked());
    EXPECT_TRUE(page.enableGroup()->isEnabled());
    EXPECT_EQ(control("Gain2")->lineEdit()->text(), "4.00");
    EXPECT_EQ(control("Shutter4")->lineEdit()->text(), "64000");
    EXPECT_TRUE(control("Gain1")->isEnabled());
}

TEST_F(HdrPageTest, GroupIsShownWhenTheImageNodesAreAvailable)
{
    ASSERT_NE(open(kMonoGige), nullptr);
    ASSERT_TRUE(accessor()->SetBoolValue("HDREnable", 1, false));
    // The image nodes' availability names the Boolean "HDREnable".
    ASSERT_TRUE(accessor()->IsNodeAvailable("HDRGain"));
    page.Refresh();
    // The page itself is never shown, so isVisible would be false throughout; isHidden tells what
    // the page has hidden.
    EXPECT_FALSE(page.enableGroup()->isHidden());
    EXPECT_FALSE(page.imageTitle(3)->isHidden());
    EXPECT_FALSE(control("Shutter1")->isHidden());
}

TEST_F(HdrPageTest, SwitchWritesEnableAndReReadsOnlyWhenSwitchedOn)
{
    ASSERT_NE(open(kMonoGige), nullptr);
    page.Refresh();
    // setChecked signals only a change, so the group has to start unchecked for the next call to
    // write anything.
    ASSERT_FALSE(page.enableGroup()->isChecked());
    NoticeListener notices;
    page.enableGroup()->setChecked(true);
    EXPECT_EQ(boolValue("HDREnable"), 1);
    ASSERT_GE(notices.nodes.size(), 2u);
    EXPECT_EQ(notices.nodes.front(), "HDREnable");
    EXPECT_EQ(notices.nodes[1], "HDRSelector");

    notices.nodes.clear();
    page.enableGroup()->setChecked(false);
    EXPECT_EQ(boolValue("HDREnable"), 0);
    // Comparing the whole list proves that switching off does not go through the images again.
    EXPECT_EQ(notices.nodes, (std::vector<std::string>{"HDREnable"}));
}

TEST_F(HdrPageTest, ImageValuesGoThroughTheSelector)
{
    ASSERT_NE(open(kMonoGige), nullptr);
    ASSERT_TRUE(accessor()->SetBoolValue("HDREnable", 1, false));
    page.Refresh();
    type(control("Shutter3"), "5000");
    // The test selects the image itself, because the page may have left the selector elsewhere:
    // Shutter3 is read back with selector 2.
    ASSERT_TRUE(accessor()->SetIntValue("HDRSelector", 2, false));
    EXPECT_EQ(intValue("HDRShutter"), 5000);

    type(control("Gain2"), "7.5");
    ASSERT_TRUE(accessor()->SetIntValue("HDRSelector", 1, false));
    EXPECT_FLOAT_EQ(floatValue("HDRGain"), 7.5f);
    // A gain write re-reads the page, which leaves the selector at the last image.
    EXPECT_EQ(control("Gain2")->lineEdit()->text(), "7.50");
}

TEST_F(HdrPageTest, CameraWithoutHdrHidesTheGroup)
{
    ASSERT_NE(open(kColourUsb), nullptr);
    page.Refresh();
    EXPECT_TRUE(page.enableGroup()->isHidden());
    EXPECT_TRUE(page.imageTitle(0)->isHidden());
    EXPECT_FALSE(page.enableGroup()->isEnabled());
    // The page says why it is empty.
    ASSERT_NE(page.noHdrNote(), nullptr);
    EXPECT_FALSE(page.noHdrNote()->isHidden());
    EXPECT_EQ(page.noHdrNote()->text(), QStringLiteral("This camera has no high dynamic range (HDR) mode."));
}

TEST_F(HdrPageTest, WithHdrOffTheImageControlsAreDisabled)
{
    ASSERT_NE(open(kMonoGige), nullptr);
    page.Refresh();
    EXPECT_FALSE(page.enableGroup()->isChecked());
    // The switch stays on show, so that HDR can be switched on at all.
    EXPECT_FALSE(page.enableGroup()->isHidden());
    EXPECT_TRUE(page.noHdrNote()->isHidden());
    for (int i = 0; i < QHDRWidget::kImageCount; ++i)
        EXPECT_FALSE(page.gainCaption(i)->isEnabled()) << i;
}
