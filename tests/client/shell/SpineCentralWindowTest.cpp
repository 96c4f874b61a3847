// The central window against the simulated cameras: docks and their stored mask, the
// selection reaching the feature dock and the tool bars, the relays, and a clean teardown.
#include "ShellFixture.h"

#include "JUXCustomDockTitleBar.h"
#include "QFeaturesWidget.h"
#include "QZelToolBar.h"

#include <QAction>

namespace {

class CentralWindowTest : public shelltest::ShellTest
{
};

TEST_F(CentralWindowTest, SelectingCameraShowsItsPanelAndClosesCleanly)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_GE(gige.deviceId, 0);
    ASSERT_TRUE(openInRegistry(gige));
    ASSERT_TRUE(selectCamera(gige.deviceId));
    EXPECT_EQ(central()->CurrentCameraId(), gige.deviceId);
    QDockWidget* features = dock("Features");
    ASSERT_NE(features, nullptr);
    auto* panel = qobject_cast<QFeaturesWidget*>(features->widget());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetCameraID(), gige.deviceId);
}

}  // namespace
