// The cross lines over the central window's render grid: when they may be shown, where they
// go as the grid, the configurator and the full-screen state change, and the two tool-bar
// buttons that follow them.
#include "CameraShellFixture.h"

#include "ActionId.h"
#include "JUXCustomSpinBox.h"
#include "ZELCrossLine.h"
#include "ZELCrossHelperWidget.h"

#include <QSettings>

namespace {

using shelltest::CameraShellTest;

class CrossLinesWindowTest : public CameraShellTest
{
protected:
    ZELCrossLine* horizontal() const { return central()->findChild<ZELCrossLine*>(QStringLiteral("ZELHorCrossLine")); }
    ZELCrossLine* vertical() const { return central()->findChild<ZELCrossLine*>(QStringLiteral("ZELVerCrossLine")); }
    ZELCrossHelperWidget* editor() const
    {
        return central()->findChild<ZELCrossHelperWidget*>(QStringLiteral("ZELCrossHelperEditor"));
    }
    QString tip(int id) const { return toolBar()->Button(id)->toolTip(); }
    bool enabled(int id) const { return toolBar()->Button(id)->isEnabled(); }

    // Where the lines belong for the grid as it is now.
    CrossLineGeometry expected() const
    {
        CrossLineInput in;
        in.gridSize = grid()->size();
        in.fullScreen = grid()->IsFullScreen();
        in.widthPercent = editor()->GetWidthPercent();
        in.heightPercent = editor()->GetHeightPercent();
        in.xOffset = editor()->GetXOffset();
        in.yOffset = editor()->GetYOffset();
        in.thickness = editor()->GetThickness();
        return CrossLineGeometry::Compute(in);
    }
    void expectPlaced() const
    {
        const CrossLineGeometry g = expected();
        const CrossLineGeometry::Margins m = CrossLineGeometry::MarginsFor(grid()->IsFullScreen());
        const QRect picture(QPoint(m.sides / 2, m.top), g.usableArea);
        EXPECT_EQ(horizontal()->parentWidget(), grid());
        EXPECT_EQ(horizontal()->geometry(), g.horizontal & picture);
        EXPECT_EQ(vertical()->geometry(), g.vertical & picture);
    }
    void expectNoCross() const
    {
        EXPECT_FALSE(horizontal()->isVisible());
        EXPECT_FALSE(vertical()->isVisible());
        EXPECT_FALSE(editor()->isVisible());
        EXPECT_EQ(tip(ActionId::CrossLines), QStringLiteral("Show Cross Line"));
        EXPECT_EQ(tip(ActionId::CrossHelper), QStringLiteral("Show Cross Line Configurator"));
    }
};

TEST_F(CrossLinesWindowTest, LinesFollowTheSingleCellAndItsCamera)
{
    ASSERT_TRUE(buildCentralWindow());
    ASSERT_NE(horizontal(), nullptr);
    ASSERT_NE(vertical(), nullptr);
    ASSERT_NE(editor(), nullptr);
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    ASSERT_TRUE(selectCamera(id));
    EXPECT_FALSE(enabled(ActionId::CrossLines));

    ASSERT_TRUE(openThroughWindow(id, true));
    EXPECT_TRUE(enabled(ActionId::CrossLines));
    EXPECT_TRUE(enabled(ActionId::CrossHelper));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return taskOf(id)->HasFrame(); }));
    // A camera that has shown a frame keeps the buttons after it stops.
    central()->OnStopGrabbing(id);
    EXPECT_TRUE(enabled(ActionId::CrossLines));

    central()->OnToolBarBtnClicked(ActionId::CrossLines);
    EXPECT_TRUE(horizontal()->isVisible());
    EXPECT_TRUE(vertical()->isVisible());
    EXPECT_EQ(tip(ActionId::CrossLines), QStringLiteral("Hide Cross Line"));
    expectPlaced();
    EXPECT_EQ(horizontal()->styleSheet(), ZELCrossLine::StyleSheetFor(editor()->GetCrossColor()));

    central()->OnToolBarBtnClicked(ActionId::CrossHelper);
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(tip(ActionId::CrossHelper), QStringLiteral("Hide Cross Line Configurator"));
    EXPECT_EQ(editor()->pos(), toolBar()->GetCrossHelperEditPos() + QPoint(0, 30));
    central()->OnMainWindowMoved();
    EXPECT_EQ(editor()->pos(), toolBar()->GetCrossHelperEditPos() + QPoint(0, 32));

    // A value changed in the configurator moves the lines at once.
    editor()->SpinBox(0)->setValue(80);
    editor()->SpinBox(3)->setValue(-20);
    expectPlaced();
    EXPECT_EQ(horizontal()->width(), 80 * CrossLineGeometry::UsableArea(grid()->size(), false).width() / 100);

    // So does a new grid size.
    central()->resize(central()->width() - 120, central()->height() - 60);
    QCoreApplication::processEvents();
    expectPlaced();

    // Four cells: the cross goes and cannot come back there.
    central()->OnToolBarBtnClicked(ActionId::Division4);
    expectNoCross();
    EXPECT_FALSE(enabled(ActionId::CrossLines));
    central()->OnToolBarBtnClicked(ActionId::CrossLines);
    central()->OnToolBarBtnClicked(ActionId::CrossHelper);
    expectNoCross();

    // One cell again, lines on, then the camera closes: the empty cell has no cross.
    central()->OnToolBarBtnClicked(ActionId::Division1);
    EXPECT_TRUE(enabled(ActionId::CrossLines));
    central()->OnToolBarBtnClicked(ActionId::CrossLines);
    central()->OnToolBarBtnClicked(ActionId::CrossHelper);
    ASSERT_TRUE(horizontal()->isVisible());
    central()->OnCloseCamera(id);
    expectNoCross();
    EXPECT_FALSE(enabled(ActionId::CrossLines));
}

// The configurator's values are on disk as soon as it closes, and the settings object stays
// for the camera threads that read it until the program ends.
TEST_F(CrossLinesWindowTest, ConfiguratorValuesReachTheFileWhenItClosesAndTheSettingsStay)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id, true));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return taskOf(id)->HasFrame(); }));
    QLocalCfg* settings = QLocalCfg::GetInstance();

    central()->OnToolBarBtnClicked(ActionId::CrossHelper);
    ASSERT_TRUE(editor()->isVisible());
    editor()->SpinBox(0)->setValue(37);
    editor()->SpinBox(1)->setValue(41);
    editor()->SpinBox(4)->setValue(3);
    central()->OnToolBarBtnClicked(ActionId::CrossHelper);
    ASSERT_FALSE(editor()->isVisible());
    {
        QSettings file(QLocalCfg::FilePath(), QSettings::IniFormat);
        EXPECT_EQ(file.value(QStringLiteral("CrossHelperEditor/WidthPercent")).toInt(), 37);
        EXPECT_EQ(file.value(QStringLiteral("CrossHelperEditor/HeightPercent")).toInt(), 41);
        EXPECT_EQ(file.value(QStringLiteral("CrossHelperEditor/CrossThickness")).toInt(), 3);
    }

    // The windows go as at exit while the camera still saves: its threads keep their settings.
    destroyWindows();
    EXPECT_EQ(QLocalCfg::GetInstance(), settings);
    EXPECT_EQ(settings->GetCrossWidthPercent(), 37);
}

TEST_F(CrossLinesWindowTest, LinesMoveToTheFullScreenCell)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const int id = gige.deviceId;
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id, true));
    central()->OnToolBarBtnClicked(ActionId::CrossLines);
    ASSERT_TRUE(horizontal()->isVisible());
    const QRect before = horizontal()->geometry();

    grid()->SwitchFullScreen(grid()->GetCurrentRenderWidget());
    ASSERT_TRUE(grid()->IsFullScreen());
    QCoreApplication::processEvents();
    EXPECT_TRUE(horizontal()->isVisible());
    EXPECT_TRUE(enabled(ActionId::CrossLines));
    expectPlaced();
    EXPECT_NE(horizontal()->geometry(), before);

    // Back in the single cell the lines are placed for it again.
    grid()->SwitchFullScreen(grid()->GetCurrentRenderWidget());
    ASSERT_FALSE(grid()->IsFullScreen());
    QCoreApplication::processEvents();
    EXPECT_TRUE(horizontal()->isVisible());
    expectPlaced();
}

}  // namespace
