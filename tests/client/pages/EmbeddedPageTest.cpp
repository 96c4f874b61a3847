// The Embedded Information page against the simulated cameras of both schemes: which boxes
// show, the bits each box sets, "All", the chunk-mode switch and refused writes.
#include "QEmbeddedWidget.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomGroupBox.h"
#include "PagesFixture.h"
#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "QFeaturesWidget.h"
#include "QGetFeaturesThread.h"

#include <QDomDocument>

using namespace pagestest;

namespace {

// The page reaches cameras, feature panels and entry names through process-wide hooks. SetUp
// installs them and TearDown removes them again, so that no later test calls into this fixture.
class EmbeddedPageTest : public PageCameraTest
{
protected:
    void SetUp() override
    {
        PageCameraTest::SetUp();
        // Any id from 0 up counts as an existing camera here, so the feature panel for camera 1
        // can be built without the real lookup.
        COMMONINTERFACE::setCameraLookup([](int id) { return id >= 0; });
        COMMONINTERFACE::setFeatureTreeWidgetFactory([](int id) { return new QFeaturesWidget(id); });
        // The entry names come from the camera's own GenICam XML, as the panel's tree holds them.
        QEmbeddedWidget::SetEntryLookup([this](QWidget*, const QString& node, QStringList* names) {
            if (!task)
                return false;
            QDomDocument xml;
            task->GetGenICamXml(xml);
            const CFeatureAccessor::NodeIndex index = CFeatureAccessor::BuildNodeIndex(xml.documentElement());
            const auto it = index.constFind(node);
            // An unknown node and a node without entries both give false and leave the list
            // untouched.
            if (it == index.constEnd() || it->entries.isEmpty())
                return false;
            for (const auto& entry : it->entries)
                names->append(entry.name);
            return true;
        });
    }
    void TearDown() override
    {
        // The page goes first, while the hooks and the camera it uses are still there.
        page.reset();
        QEmbeddedWidget::SetEntryLookup(nullptr);
        // The panels are deleted before the base fixture closes the camera they read from.
        COMMONINTERFACE::deleteAllFeatureTreeWidgets();
        COMMONINTERFACE::setFeatureTreeWidgetFactory(nullptr);
        COMMONINTERFACE::setCameraLookup(nullptr);
        PageCameraTest::TearDown();
    }
    void openAndShow(const char* model)
    {
        // The task is stored before the page is built, because the entry lookup answers false
        // without one.
        task = open(model);
        ASSERT_NE(task, nullptr);
        page = std::make_unique<QEmbeddedWidget>();
        page->Refresh();
    }
    void click(int id) { page->box(id)->click(); }
    // Asks for the box's own state. isVisible would also be false whenever the page itself is not
    // on the screen, and openAndShow does not put it there.
    bool shown(int id) { return !page->box(id)->isHidden(); }

    QCameraTask* task = nullptr;
    std::unique_ptr<QEmbeddedWidget> page;
};

}  // namespace

// Runs each case on a freshly opened camera: one click must set just the box's bit and a second
// must clear it, with the rest of the register as before.
TEST_F(EmbeddedPageTest, EachBoxSetsItsBitOfTheSchemesRegister)
{
    struct Case {
        const char* model;
        const char* reg;
        int box;
        uint64_t bit;
    };
    const Case cases[] = {
        {kColourGige, "FrameSpecInfo_Reg", QEmbeddedWidget::BoxWhiteBalance, 0x10},
        {kColourGige, "FrameSpecInfo_Reg", QEmbeddedWidget::BoxRoi, 0x100},
        {kColourUsb, "ChunkEnable_Reg", QEmbeddedWidget::BoxWhiteBalance, 0x100000},
        {kColourUsb, "ChunkEnable_Reg", QEmbeddedWidget::BoxRoi, 0x200000},
        {kColourUsb, "ChunkEnable_Reg", QEmbeddedWidget::BoxTimestamp, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " box " << c.box);
        openAndShow(c.model);
        if (QString(c.reg) == "ChunkEnable_Reg") {
            // In the chunk scheme the boxes are disabled until chunk mode is on, and click() does
            // nothing on a disabled box.
            page->group()->setChecked(true);  // chunk data on
            ASSERT_EQ(boolValue("ChunkModeActive"), 1);
        }
        // Read after the chunk switch, so it holds just what the click starts from. The bit must
        // be clear here: with 0x10 already set, the first click would uncheck the box and clear
        // it.
        const int64_t before = intValue(c.reg);
        // Created after the switch, so the single notice expected below is the one for the click.
        NoticeListener notices;
        click(c.box);
        EXPECT_EQ(intValue(c.reg), before | int64_t(c.bit));
        EXPECT_EQ(notices.nodes, (std::vector<std::string>{c.reg}));
        click(c.box);
        EXPECT_EQ(intValue(c.reg), before & ~int64_t(c.bit));
        // The page is dropped before the camera list it works on, and the task pointer is cleared
        // because its camera goes with the list.
        page.reset();
        QCameraTaskList::DestroyInstance();
        task = nullptr;
    }
}

TEST_F(EmbeddedPageTest, FrameSpecificSchemeHasNoSwitchAndShowsTheOfferedItems)
{
    openAndShow(kColourGige);
    EXPECT_FALSE(page->group()->isCheckable());
    for (int id = 0; id < QEmbeddedWidget::BoxCount; ++id)
        EXPECT_TRUE(shown(id)) << id;
    EXPECT_TRUE(page->box(QEmbeddedWidget::BoxTimestamp)->isEnabled());
}

TEST_F(EmbeddedPageTest, ChunkSchemeFollowsChunkModeActiveAndReReadsThePanel)
{
    openAndShow(kMonoGige);
    ASSERT_TRUE(page->group()->isCheckable());
    EXPECT_FALSE(page->group()->isChecked());
    EXPECT_FALSE(page->box(QEmbeddedWidget::BoxGain)->isEnabled());
    // The mono camera offers no white balance.
    EXPECT_FALSE(shown(QEmbeddedWidget::BoxWhiteBalance));
    EXPECT_TRUE(shown(QEmbeddedWidget::BoxRoi));

    // The camera's feature panel, its tree read with chunk data off.
    auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(1));
    ASSERT_NE(panel, nullptr);
    panel->InitCameraFeatures(0);
    // Both loading threads must have ended, and the events they queued must be delivered, before
    // the tree can be read from here.
    auto idle = [panel] {
        const bool done = dorvtest::waitUntil([panel] {
            return !panel->LoadingThread(0)->isRunning() && !panel->LoadingThread(1)->isRunning();
        });
        QCoreApplication::processEvents();
        return done;
    };
    ASSERT_TRUE(idle());
    // These two pointers are kept across the second read, so they also show that the panel updates
    // its items in place. From here on the name shown means this item and hides the fixture's
    // method.
    auto* shown = dynamic_cast<CTreeBooleanItemValue*>(panel->FindTreeItem("ChunkModeActive")->GetItemValue());
    auto* name = dynamic_cast<CTreeStringItemValue*>(panel->FindTreeItem("DeviceUserID")->GetItemValue());
    ASSERT_TRUE(shown && name);
    ASSERT_FALSE(shown->value);
    // A value the camera changed by itself meanwhile, which only a whole re-read shows.
    ASSERT_EQ(WOXSIM_SetFeature(serial.constData(), "DeviceUserID", "Renamed"), 0);

    page->group()->setChecked(true);
    EXPECT_EQ(boolValue("ChunkModeActive"), 1);
    EXPECT_TRUE(page->box(QEmbeddedWidget::BoxGain)->isEnabled());
    // The switch reaches the Features dock: the panel reads the whole camera again.
    ASSERT_TRUE(idle());
    EXPECT_TRUE(shown->value);
    EXPECT_EQ(name->value, QStringLiteral("Renamed"));
}

TEST_F(EmbeddedPageTest, AllSetsEveryVisibleBitAndKeepsTheOthers)
{
    openAndShow(kMonoGige);
    page->group()->setChecked(true);
    // The starting value already contains bits that no box stands for, such as 0x1, and they have
    // to survive the click on "All".
    const int64_t before = intValue("ChunkEnable_Reg");
    EXPECT_EQ(before & 0x1, 0x1);  // the image chunk, not the page's business
    click(QEmbeddedWidget::BoxAll);
    uint64_t visibleBits = 0;
    // The expected mask is built from the boxes on show, so it follows what this camera offers.
    // The loop stops before "All", which has no bit of its own to add.
    for (int id = 0; id < QEmbeddedWidget::BoxAll; ++id) {
        if (shown(id))
            visibleBits |= QEmbeddedWidget::BitOf(id, true);
    }
    EXPECT_EQ(uint64_t(intValue("ChunkEnable_Reg")), uint64_t(before) | visibleBits);
    // 0x100000 is the white balance bit of the chunk scheme; the mono camera hides that box, so
    // its bit must stay clear.
    EXPECT_EQ(uint64_t(intValue("ChunkEnable_Reg")) & 0x100000, 0u);

    // A refresh shows "All" checked although the hidden box's bit is clear.
    page->Refresh();
    EXPECT_TRUE(page->box(QEmbeddedWidget::BoxAll)->isChecked());
    // Unchecking one item unchecks "All".
    click(QEmbeddedWidget::BoxGain);
    EXPECT_FALSE(page->box(QEmbeddedWidget::BoxAll)->isChecked());
}

TEST_F(EmbeddedPageTest, RefusedWriteLeavesTheBoxAsTheUserSetIt)
{
    openAndShow(kColourGige);
    const int64_t before = intValue("FrameSpecInfo_Reg");
    // The failure hits the next write of an integer value, so it is armed after the register has
    // been read and directly before the click.
    WOXSIM_FailNextCall("WOX_CC_SetIntValue", 0x80000003u);
    click(QEmbeddedWidget::BoxGain);
    EXPECT_TRUE(page->box(QEmbeddedWidget::BoxGain)->isChecked());
    EXPECT_EQ(intValue("FrameSpecInfo_Reg"), before);
    // The refresh reads the register again, and the box falls back to the unchanged bit.
    page->Refresh();
    EXPECT_FALSE(page->box(QEmbeddedWidget::BoxGain)->isChecked());
}
