// The main window: the whole client on the simulated cameras, the menu state rules, the
// recent project list and "RecentFile.txt", the check rule, the start geometry, the keys
// and the close prompt; and what a failed project save leaves of the earlier project.
#include "ShellFixture.h"

#include "ActionId.h"
#include "ClientWindowSlot.h"
#include "JUXCustomMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextCodec>
#include <QTextStream>

namespace {

using shelltest::kKindGigECamera;
using shelltest::kKindUsbCamera;

// Builds the client's main window through the shared test fixture, drives it by menu actions,
// direct slot calls and simulated cameras, and reads back action states, recorded prompts and
// files on disk. The window takes the recent list and the render engine setting while it is built,
// so a test writes those first and destroys the window before building another. Prompts are
// answered by the fixture's responder and file dialogs by a hook. The hook, the current project
// path and the simulator's queued failures are not members of the window, so tests set them before
// the action and undo what could reach a later step.
bool isOpen(QDockWidget* dock) { return dock && dock->toggleViewAction()->isChecked(); }

// Adds the lookups and file helpers these tests share; building windows, finding devices and
// answering prompts come from the base fixture.
class SpineMainWindowTest : public shelltest::ShellTest
{
protected:
    QAction* action(int id) const { return mainWindow()->FindAction(id); }
    // An id without an action counts as disabled, so a false result alone does not tell a greyed
    // entry from an absent one.
    bool enabled(int id) const { return action(id) && action(id)->isEnabled(); }

    // Call this before buildMainWindow, since a window that is already up keeps the list it read.
    // A failed ASSERT leaves only this helper, not the calling test.
    void writeRecentFile(const QByteArray& content)
    {
        QFile file(QZelMainWindow::RecentFilePath());
        // Truncate matters when a test writes several lists in turn: a shorter one must not keep
        // the tail of a longer one. Without the Text flag the bytes go out as given, so each case
        // decides its own line ends.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // Gives an empty string when the file cannot be opened. The function returns a value, and
    // ASSERT macros work only in functions returning void.
    QString readRecentFile() const
    {
        QFile file(QZelMainWindow::RecentFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // Text mode is not used, so "\r\n" survives and comparisons can check the exact line ends.
        return QString::fromUtf8(file.readAll());
    }
    // Returns the full path even if creation failed; EXPECT records the failure without leaving.
    // The QFile closes on return, so the content is on disk before the caller uses the path.
    QString makeFile(const QString& name, const QByteArray& content = "x")
    {
        const QString path = tempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // Reads the menu itself, in display order, to compare with RecentFiles(): list and menu could
    // drift apart. Any additional action, such as a separator, would show up as one more text.
    QStringList recentMenuTexts() const
    {
        QStringList texts;
        for (QAction* a : mainWindow()->Menu(QZelMainWindow::MenuRecent)->actions())
            texts.append(a->text());
        return texts;
    }
};

// Takes one window through a whole session. Each block starts from the state the previous one
// left, so the order of the blocks matters.
TEST_F(SpineMainWindowTest, WholeClientSelectsCamerasFollowsTheirStatesAndClosesCleanly)
{
    ASSERT_TRUE(buildMainWindow());
    EXPECT_EQ(mainWindow()->TitleText(), QStringLiteral("DORV3.1"));
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    // Everything below selects one of these two devices, so the test stops here if the simulator
    // offers no camera of either transport.
    ASSERT_GE(gige.deviceId, 0);
    ASSERT_GE(usb.deviceId, 0);

    // First start: the docks of mask 3.
    EXPECT_TRUE(isOpen(dock("Device")));
    EXPECT_TRUE(isOpen(dock("Features")));
    // isOpen also gives false for a dock that was not found; ViewMenuOffersTheDocks checks that
    // all five are on offer.
    EXPECT_FALSE(isOpen(dock("Log")));
    EXPECT_FALSE(isOpen(dock("Status")));
    EXPECT_FALSE(isOpen(dock("EmbeddedInformation")));

    // Nothing connected: no camera entries, nothing to save.
    for (int id = ActionId::BasicFeatures; id <= ActionId::SaveGenICamXml; ++id)
        EXPECT_FALSE(enabled(id)) << id;
    // Opening needs no camera, only that none is grabbing; saving needs at least one open camera.
    EXPECT_TRUE(enabled(ActionId::OpenProject));
    EXPECT_FALSE(enabled(ActionId::SaveProject));
    EXPECT_FALSE(enabled(ActionId::SaveProjectAs));

    // One camera grabs and the other is merely open, so moving the selection between them shows
    // which entries follow the selected camera and which follow all cameras.
    ASSERT_TRUE(openInRegistry(gige, true));
    ASSERT_TRUE(openInRegistry(usb));

    // A grabbing camera: no feature import, export or file access; nothing to do with projects.
    ASSERT_TRUE(selectCamera(gige.deviceId));
    for (int id : {ActionId::BasicFeatures, ActionId::EventMonitor, ActionId::SaveGenICamXml})
        EXPECT_TRUE(enabled(id)) << id;
    // These three and the three above make up the six camera entries, so each is checked in the
    // grabbing state.
    for (int id : {ActionId::ImportFeatures, ActionId::ExportFeatures, ActionId::FileAccess})
        EXPECT_FALSE(enabled(id)) << id;
    // Project entries depend on whether any camera grabs, not on the selected one; the check after
    // selecting the USB camera shows the difference.
    EXPECT_FALSE(enabled(ActionId::OpenProject));
    EXPECT_FALSE(mainWindow()->Menu(QZelMainWindow::MenuRecent)->isEnabled());
    EXPECT_FALSE(enabled(ActionId::SaveProject));
    EXPECT_FALSE(enabled(ActionId::SaveProjectAs));

    // An open camera: all six; the project entries still wait for the grabbing one.
    ASSERT_TRUE(selectCamera(usb.deviceId));
    for (int id = ActionId::BasicFeatures; id <= ActionId::SaveGenICamXml; ++id)
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(ActionId::OpenProject));

    // Grabbing stops: "Save" asks for a name, "Save As" needs a current project.
    ASSERT_EQ(QCameraTaskList::GetInstance()->GetCamera(gige.deviceId)->GetCameraTask()->StopGrabbing(), 0);
    // Grabbing was stopped on the task itself, not through the window, so the test asks for the
    // menu update. The USB camera is still the selected one, yet the project entries change.
    mainWindow()->UpdateMenuBarActions(kKindUsbCamera, usb.deviceId);
    EXPECT_TRUE(enabled(ActionId::OpenProject));
    EXPECT_TRUE(enabled(ActionId::SaveProject));
    EXPECT_FALSE(enabled(ActionId::SaveProjectAs));

    // A node that is not a camera: the six camera entries go off.
    selectRootNode();
    for (int id = ActionId::BasicFeatures; id <= ActionId::SaveGenICamXml; ++id)
        EXPECT_FALSE(enabled(id)) << id;

    // "No" to the exit question keeps the client running; "yes" closes it.
    responder->setReply(0);
    // close() asks its question before it returns, so the reply has to be set beforehand.
    mainWindow()->close();
    EXPECT_TRUE(mainWindow()->isVisible());
    EXPECT_EQ(responder->last().text, QStringLiteral("Exit the client?"));
    responder->setReply(1);
    mainWindow()->close();
    EXPECT_FALSE(mainWindow()->isVisible());
    // close() only hid the window, as the isVisible() call after it relies on; destroying it here
    // makes the tear-down part of what is tested.
    destroyWindows();
}

// Builds one window per engine, because the setting decides at construction which entry is checked
// and which menus are usable.
TEST_F(SpineMainWindowTest, GdiEngineDisablesFilteringAndVerticalSync)
{
    for (bool gdi : {false, true}) {
        SCOPED_TRACE(gdi);
        // Stored as 0 for Direct3D and 1 for GDI, and set before the build so that the new window
        // starts with it.
        QLocalCfg::GetInstance()->SetRenderEngine(gdi ? 1 : 0);
        ASSERT_TRUE(buildMainWindow(false));
        EXPECT_EQ(action(ActionId::EngineGDI)->isChecked(), gdi);
        EXPECT_EQ(action(ActionId::EngineDirect3D)->isChecked(), !gdi);
        EXPECT_EQ(mainWindow()->Menu(QZelMainWindow::MenuFilter)->isEnabled(), !gdi);
        EXPECT_EQ(mainWindow()->Menu(QZelMainWindow::MenuVerticalSync)->isEnabled(), !gdi);
        // The engine menu stays usable under both engines, otherwise a user on GDI could not
        // switch back.
        EXPECT_TRUE(mainWindow()->Menu(QZelMainWindow::MenuEngine)->isEnabled());
        // The defaults are checked under GDI too: a disabled filter or sync menu still shows its
        // checked entry.
        EXPECT_TRUE(action(ActionId::DisplayMode30)->isChecked());
        EXPECT_TRUE(action(ActionId::FilterDisabled)->isChecked());
        EXPECT_TRUE(action(ActionId::VerticalSyncOff)->isChecked());
        // Without this the second round would not start from a fresh window built with the other
        // engine.
        destroyWindows();
    }
}

// Displays start with the first frame, after acquisition started and the menus were brought up
// to date: the View menu still shows the engine menu disabled while a display runs.
TEST_F(SpineMainWindowTest, EngineMenuIsOffWhileADisplayRuns)
{
    ASSERT_TRUE(buildMainWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_GE(gige.deviceId, 0);
    ASSERT_TRUE(selectCamera(gige.deviceId));
    JUXCustomMenu* view = mainWindow()->Menu(QZelMainWindow::MenuView);
    JUXCustomMenu* engine = mainWindow()->Menu(QZelMainWindow::MenuEngine);
    // popup() returns at once, unlike exec(), so the engine menu's state can be read while the
    // View menu is up. It is hidden again so that the next call is a new opening, which is when
    // the state is brought up to date.
    const auto openView = [&] {
        view->popup(mainWindow()->mapToGlobal(QPoint(20, 20)));
        const bool enabled = engine->isEnabled();
        view->hide();
        return enabled;
    };
    // The starting point: with no display running the engine can be chosen, so the later false is
    // due to the display.
    EXPECT_TRUE(openView());

    // Connect must come before Grab, as only an open camera can start acquisition.
    mainWindow()->CentralWindow()->OnToolBarBtnClicked(ActionId::Connect);
    mainWindow()->CentralWindow()->OnToolBarBtnClicked(ActionId::Grab);
    QCameraTask* task = QCameraTaskList::GetInstance()->GetCamera(gige.deviceId)->GetCameraTask();
    ASSERT_TRUE(task->IsGrabbing());
    // Grabbing is true as soon as acquisition starts, but rendering begins later, with the first
    // frame. Reading the menu straight after Grab would depend on timing.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->IsRenderStarted(); }));
    EXPECT_FALSE(openView()) << "a display runs";

    // Closing the camera ends its display: the engine may be chosen again.
    mainWindow()->CentralWindow()->OnToolBarBtnClicked(ActionId::Connect);
    // The same Connect id that opened the camera closes it when it is open, here while it is still
    // grabbing.
    EXPECT_TRUE(openView());
}

// Checks that the division submenu hangs in the View menu and that its entries act on the display
// grid.
TEST_F(SpineMainWindowTest, ViewMenuOffersTheWindowDivision)
{
    ASSERT_TRUE(buildMainWindow());
    JUXCustomMenu* view = mainWindow()->Menu(QZelMainWindow::MenuView);
    JUXCustomMenu* division = mainWindow()->Menu(QZelMainWindow::MenuDivision);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(division, nullptr);
    // A submenu appears in its parent as its menuAction(), so that is what to look for, not the
    // menu object.
    EXPECT_TRUE(view->actions().contains(division->menuAction()));
    EXPECT_EQ(division->title(), QStringLiteral("Window Division"));
    QStringList entries;
    for (QAction* a : division->actions())
        entries << a->text();
    // The whole list is compared, order included, because the steps below pick entries by
    // position.
    EXPECT_EQ(entries, (QStringList{"1-Division", "4-Division", "9-Division"}));

    // Choosing an entry of the menu divides the grid and checks the entry.
    division->actions().at(2)->trigger();
    // The layout is an index counted from 0, not a number of panes: the third entry, "9-Division",
    // gives 2.
    EXPECT_EQ(COMMONINTERFACE::getRenderLayout(), 2);
    EXPECT_TRUE(action(ActionId::Division9)->isChecked());
    EXPECT_FALSE(action(ActionId::Division1)->isChecked());
    division->actions().at(0)->trigger();
    EXPECT_EQ(COMMONINTERFACE::getRenderLayout(), 0);
    EXPECT_TRUE(action(ActionId::Division1)->isChecked());
}

// These groups are kept exclusive by OnSigUpdateMenuActions rather than by Qt, so the slot has to
// check the chosen entry and uncheck its neighbours.
TEST_F(SpineMainWindowTest, CheckRuleKeepsOneEntryOfEachGroupChecked)
{
    ASSERT_TRUE(buildMainWindow());
    // id is the entry chosen; first and last bound its group, both included. The loop walks from
    // first to last, so the ids of a group must stay consecutive and in this order.
    struct Case {
        int id;
        int first, last;
    };
    const Case cases[] = {
        {ActionId::DisplayMode60, ActionId::DisplayMode30, ActionId::DisplayOff},
        {ActionId::FilterPyramid, ActionId::FilterDisabled, ActionId::FilterGaussian},
        {ActionId::VerticalSyncOn, ActionId::VerticalSyncOn, ActionId::VerticalSyncOff},
        {ActionId::EngineGDI, ActionId::EngineDirect3D, ActionId::EngineGDI},
        {ActionId::Division9, ActionId::Division1, ActionId::Division9},
    };
    for (const Case& c : cases) {
        // A click unchecks the entry of a hand-made group; the rule checks it again.
        action(c.id)->setChecked(false);
        // setChecked() does not emit triggered(), so the rule runs through this direct call.
        mainWindow()->OnSigUpdateMenuActions(c.id);
        // Exactly one entry may be left checked. For Division9 the loop runs from Division1 to
        // Division9 and expects true only at the last id.
        for (int id = c.first; id <= c.last; ++id)
            EXPECT_EQ(action(id)->isChecked(), id == c.id) << c.id << " " << id;
    }
    // Ids outside the groups change nothing.
    mainWindow()->OnSigUpdateMenuActions(ActionId::Connect);
    // Both were chosen in the loop above, so a rule that reset groups for an unknown id would show
    // here.
    EXPECT_TRUE(action(ActionId::DisplayMode60)->isChecked());
    EXPECT_TRUE(action(ActionId::FilterPyramid)->isChecked());
}

// InitialGeometry is static and takes the available area as an argument, so screens of any size
// can be tried without having them.
TEST_F(SpineMainWindowTest, StartGeometryFollowsTheAvailableArea)
{
    struct Case {
        QRect available;
        QRect expected;
    };
    // An area of at least 1280x800 gets a window of that size, centred: on 1920x1040, x is
    // (1920-1280)/2 = 320 and y is (1040-800)/2 = 120. The area's own origin is added, so 1920 +
    // 640 gives 2560 in the last case. One pixel less in height, 799, already gives the scaled
    // size. Those values fit 78% of the width and 95% of the height: 1366 gives 1065 and 768 gives
    // 729.
    const Case cases[] = {
        {QRect(0, 0, 1366, 768), QRect(150, 19, 1065, 729)},
        {QRect(0, 0, 1920, 1040), QRect(320, 120, 1280, 800)},
        {QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800)},
        {QRect(100, 40, 1280, 799), QRect(240, 59, 998, 759)},
        {QRect(1920, 0, 2560, 1400), QRect(2560, 300, 1280, 800)},
    };
    // Rounding matters in the 1280x799 case: 11% of 1280 is 140.8, cut to 140, so x is 100 + 140 =
    // 240. Centring the already rounded width of 998 would give 241.
    for (const Case& c : cases)
        EXPECT_EQ(QZelMainWindow::InitialGeometry(c.available), c.expected) << c.available.width();

    ASSERT_TRUE(buildMainWindow());
    EXPECT_EQ(mainWindow()->minimumSize(), QSize(700, 450));
}

// Each further client's window a step lower and to the right of the one before, the whole
// window on the area; past the last step that fits the cascade starts again from the centre.
TEST_F(SpineMainWindowTest, FurtherClientsCascadeWithinTheAvailableArea)
{
    // offset is the shift from the centred place, not a screen position, so it does not contain
    // the area's origin.
    struct Case {
        QRect available;
        QSize window;
        int slot;
        QPoint offset;
    };
    // A step is 32 pixels both ways and the tighter direction sets the limit. On 1920x1040 the
    // room is 320 to the right and 120 below, so 120/32 gives three steps and, with the centre,
    // four places. Slot 5 is then 5 modulo 4 = 1, a shift of 32. On 1300x820 the room is 10 each
    // way, less than one step.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1040), QSize(1280, 800), 0, QPoint(0, 0)},
        {QRect(0, 0, 1920, 1040), QSize(1280, 800), 1, QPoint(32, 32)},
        {QRect(0, 0, 1920, 1040), QSize(1280, 800), 3, QPoint(96, 96)},
        // 120 pixels below the centred window: three steps fit, the fourth place is the first's.
        {QRect(0, 0, 1920, 1040), QSize(1280, 800), 4, QPoint(0, 0)},
        {QRect(0, 0, 1920, 1040), QSize(1280, 800), 5, QPoint(32, 32)},
        {QRect(100, 40, 1920, 1040), QSize(1280, 800), 2, QPoint(64, 64)},
        // A window that fills the area has no room to step: every client's comes up in place.
        {QRect(0, 0, 1280, 800), QSize(1280, 800), 1, QPoint(0, 0)},
        {QRect(0, 0, 1300, 820), QSize(1280, 800), 1, QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const QPoint offset = ClientWindowSlot::Offset(c.slot, c.window, c.available);
        EXPECT_EQ(offset, c.offset) << c.available.width() << "x" << c.available.height();
        // The offset is only useful together with the start geometry, so the sum is checked. Slot
        // 3 ends at 120 + 96 + 800 = 1016, inside 1040; a fourth step would end at 1048.
        const QRect placed = QZelMainWindow::InitialGeometry(c.available).translated(offset);
        EXPECT_TRUE(c.available.contains(placed)) << "off the area";
    }
}

// The paths are made up and are still listed: reading does not ask whether a file exists. That is
// found out when an entry is chosen, as the next test shows.
TEST_F(SpineMainWindowTest, RecentFileIsReadUpToTheFirstBlankLineOncePerPathAtMostFive)
{
    struct Case {
        const char* name;
        QByteArray content;
        QStringList expected;
    };
    // With seven lines, 5 and 6 are dropped and 7 takes the fifth place. "plain line ends" also
    // shows that a last line without a line end counts. In the UTF-8 case the three bytes e9 a1 b9
    // make U+9879 and e7 9b ae make U+76EE, so decoding by the local code page would fail it.
    const Case cases[] = {
        {"blank line ends the list", "/p/a.yvcfg\r\n/p/b.yvcfg\r\n\r\n/p/c.yvcfg\r\n", {"/p/a.yvcfg", "/p/b.yvcfg"}},
        {"duplicates once", "/p/a.yvcfg\r\n/p/b.yvcfg\r\n/p/a.yvcfg\r\n", {"/p/a.yvcfg", "/p/b.yvcfg"}},
        {"more than five: four and the last",
         "/p/1.yvcfg\r\n/p/2.yvcfg\r\n/p/3.yvcfg\r\n/p/4.yvcfg\r\n/p/5.yvcfg\r\n/p/6.yvcfg\r\n/p/7.yvcfg\r\n",
         {"/p/1.yvcfg", "/p/2.yvcfg", "/p/3.yvcfg", "/p/4.yvcfg", "/p/7.yvcfg"}},
        {"plain line ends", "/p/a.yvcfg\n/p/b.yvcfg", {"/p/a.yvcfg", "/p/b.yvcfg"}},
        {"UTF-8 paths", "/p/\xe9\xa1\xb9\xe7\x9b\xae.yvcfg\r\n", {QStringLiteral("/p/\u9879\u76ee.yvcfg")}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRecentFile(c.content);
        ASSERT_TRUE(buildMainWindow(false));
        // List and menu are checked separately, since both have to drop the same duplicates and
        // keep the same order.
        EXPECT_EQ(mainWindow()->RecentFiles(), c.expected);
        EXPECT_EQ(recentMenuTexts(), c.expected);
        for (const QString& path : c.expected) {
            ASSERT_NE(mainWindow()->RecentAction(path), nullptr);
            // All recent entries carry the same id, so the id tells the handler only that a
            // project was chosen; the path has to come from the entry itself.
            EXPECT_EQ(mainWindow()->RecentAction(path)->data().toInt(), ActionId::RecentProject);
            EXPECT_TRUE(mainWindow()->RecentAction(path)->isCheckable());
        }
        // The next case writes a new file, which only a newly built window reads.
        destroyWindows();
    }
}

// Choosing an entry whose file is gone must say so, drop the entry everywhere and leave no project
// current.
TEST_F(SpineMainWindowTest, VanishedRecentProjectLeavesMenuAndFile)
{
    const QString kept = makeFile(QStringLiteral("kept.yvcfg"));
    // Only the path is made; the file is never created.
    const QString gone = tempPath(QStringLiteral("gone.yvcfg"));
    writeRecentFile((gone + "\r\n" + kept + "\r\n").toUtf8());
    ASSERT_TRUE(buildMainWindow());
    // Another, existing project is current, so the check at the end can show that the failed
    // opening clears it.
    COMMONINTERFACE::setProjectFilePath(kept);
    // Drops whatever the start may have prompted, so that last() belongs to the action below.
    responder->clear();

    mainWindow()->OnMenuActionTriggered(mainWindow()->RecentAction(gone));
    ASSERT_GE(responder->count(), 1);
    EXPECT_EQ(responder->last().text, QStringLiteral("Invalid file or the file doesn't exist."));
    EXPECT_EQ(responder->last().title, QStringLiteral("Prompt"));
    // Only the vanished entry goes; the other keeps its place in the list, the menu and the
    // rewritten file.
    EXPECT_EQ(mainWindow()->RecentFiles(), QStringList{kept});
    EXPECT_EQ(mainWindow()->RecentAction(gone), nullptr);
    EXPECT_EQ(readRecentFile(), kept + QStringLiteral("\r\n"));
    EXPECT_TRUE(COMMONINTERFACE::getProjectFilePath().isEmpty());
}

// The list in memory and the one on disk may differ after a failed write: the menu is right for
// this session, and the earlier file remains whole for the next start.
TEST_F(SpineMainWindowTest, RecentListTheDiskRefusesKeepsTheEarlierFile)
{
    const QString kept = makeFile(QStringLiteral("kept.yvcfg"));
    const QString gone = tempPath(QStringLiteral("gone.yvcfg"));
    const QString earlier = gone + QStringLiteral("\r\n") + kept + QStringLiteral("\r\n");
    writeRecentFile(earlier.toUtf8());
    ASSERT_TRUE(buildMainWindow());
    responder->clear();

    // The list is written again without the vanished entry while the disk is full.
    {
        // Files may not grow past 8 bytes, less than the single path left to write, so the write
        // breaks off part way. The inner scope lifts the limit before anything is read back.
        dorvtest::FileSizeLimit fullDisk(8);
        mainWindow()->OnMenuActionTriggered(mainWindow()->RecentAction(gone));
    }
    EXPECT_EQ(mainWindow()->RecentFiles(), QStringList{kept});
    EXPECT_EQ(readRecentFile(), earlier);
    const QFileInfo list(QZelMainWindow::RecentFilePath());
    // The trailing star and the Hidden flag also match a temporary file named after the list, so
    // anything left by the broken-off write would appear as a second name.
    EXPECT_EQ(QDir(list.path()).entryList({list.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
              QStringList{list.fileName()})
        << "no temporary file left";
}

TEST_F(SpineMainWindowTest, CurrentProjectIsNotOpenedAgain)
{
    const QString current = makeFile(QStringLiteral("current.yvcfg"));
    writeRecentFile((current + "\r\n").toUtf8());
    ASSERT_TRUE(buildMainWindow());
    COMMONINTERFACE::setProjectFilePath(current);
    responder->clear();

    // Its recent entry only keeps its check mark.
    QAction* entry = mainWindow()->RecentAction(current);
    ASSERT_NE(entry, nullptr);
    // A user's click on a checkable entry toggles it before the slot runs. The slot is called
    // directly here, so the test unchecks the entry first.
    entry->setChecked(false);
    mainWindow()->OnMenuActionTriggered(entry);
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(responder->count(), 0);

    // Opening it by name only says so.
    EXPECT_TRUE(mainWindow()->OpenProject(current));
    // OpenProject returns true although nothing is loaded: the project asked for is the open one,
    // which is not a failure. Choosing the recent entry is silent, opening by name prompts.
    ASSERT_EQ(responder->count(), 1);
    EXPECT_EQ(responder->last().text, QStringLiteral("The project file is already opened."));
    EXPECT_EQ(COMMONINTERFACE::getProjectFilePath(), current);
}

// The open project's file deleted, or become unreadable (a folder in its place: unreadable
// whoever runs the test), since it was opened: choosing its recent entry says so rather than
// seeming to do nothing; the project stays open, and its entry listed and checked.
TEST_F(SpineMainWindowTest, CurrentProjectWhoseFileWentIsSaidWhenChosenAgain)
{
    const QString current = makeFile(QStringLiteral("current.yvcfg"));
    writeRecentFile((current + "\r\n").toUtf8());
    ASSERT_TRUE(buildMainWindow());
    COMMONINTERFACE::setProjectFilePath(current);
    // The order is meant: the file is deleted first, then a folder takes its path.
    const struct {
        const char* what;
        bool folder;
    } cases[] = {{"deleted", false}, {"unreadable", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Works in both rounds. In the first, remove() deletes the file. In the second nothing is
        // there, so remove() fails and removeRecursively() succeeds on a folder that does not
        // exist.
        ASSERT_TRUE(QFile::remove(current) || QDir(current).removeRecursively());
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(current));
        }
        responder->clear();
        QAction* entry = mainWindow()->RecentAction(current);
        ASSERT_NE(entry, nullptr);
        mainWindow()->OnMenuActionTriggered(entry);
        // Exactly one prompt: the missing file must not also raise the "Invalid file" message used
        // for other entries.
        ASSERT_EQ(responder->count(), 1);
        EXPECT_EQ(responder->last().text,
                  QStringLiteral("The project file %1 was deleted or can no longer be read. The cameras stay as "
                                 "they are; Save writes the project to it again.")
                      .arg(current));
        EXPECT_EQ(responder->last().title, QStringLiteral("Prompt"));
        // Unlike a vanished project that is not open, this one keeps its path and its entry,
        // because Save can still write it again.
        EXPECT_EQ(COMMONINTERFACE::getProjectFilePath(), current);
        EXPECT_TRUE(entry->isChecked());
        EXPECT_EQ(mainWindow()->RecentFiles(), QStringList{current});
        EXPECT_EQ(readRecentFile(), current + QStringLiteral("\r\n"));
    }
}

// Opens straight after Init(), without any wait in the test, so a finished enumeration afterwards
// is due to OpenProject.
TEST_F(SpineMainWindowTest, OpenProjectWaitsForTheFirstEnumeration)
{
    auto* window = new QZelMainWindow;
    ASSERT_TRUE(window->Init());
    // No project is named, so the call fails, yet the first enumeration is done by the time it
    // returns.
    EXPECT_FALSE(window->OpenProject(QString()));
    EXPECT_TRUE(window->CentralWindow()->IsFirstEnumFinished());
    delete window;
}

// Enter and Escape are the keys by which a QDialog is accepted or rejected; here none of them may
// end the client.
TEST_F(SpineMainWindowTest, EnterAndReturnDoNotCloseTheWindow)
{
    ASSERT_TRUE(buildMainWindow());
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack, and the result can be checked straight after.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(mainWindow(), &press);
        EXPECT_TRUE(mainWindow()->isVisible()) << key;
    }
}

TEST_F(SpineMainWindowTest, ViewMenuOffersTheDocks)
{
    ASSERT_TRUE(buildMainWindow());
    QStringList texts;
    for (QAction* a : mainWindow()->Menu(QZelMainWindow::MenuView)->actions())
        texts.append(a->text());
    // These are the texts shown to the user, "Embedded Information" with a space, whereas dock()
    // is asked for "EmbeddedInformation".
    for (const char* dockTitle : {"Device", "Features", "Log", "Embedded Information", "Status"})
        EXPECT_TRUE(texts.contains(QLatin1String(dockTitle))) << dockTitle;
    // Choosing one of them is Qt's business, not a project command.
    responder->clear();
    for (QAction* a : mainWindow()->Menu(QZelMainWindow::MenuView)->actions()) {
        if (a->text() == QLatin1String("Log"))
            a->trigger();
    }
    // The log dock is closed at a first start, so one trigger of its toggle action opens it.
    EXPECT_TRUE(isOpen(dock("Log")));
    EXPECT_EQ(responder->count(), 0);
}

// Follows the list through two saves, an opening and a new start, checking at each stage that the
// most recently used project comes first.
TEST_F(SpineMainWindowTest, SavedAndOpenedProjectsGoToTheTopAndPushTheOldestOut)
{
    // Five entries fill the list, so the first new project already has to push one out.
    const QStringList older = {QStringLiteral("/p/1.yvcfg"), QStringLiteral("/p/2.yvcfg"), QStringLiteral("/p/3.yvcfg"),
                               QStringLiteral("/p/4.yvcfg"), QStringLiteral("/p/5.yvcfg")};
    writeRecentFile((older.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    ASSERT_TRUE(buildMainWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    // A project can be saved only while a camera is open.
    ASSERT_TRUE(central()->OnOpenCamera(gige.deviceId, false));
    mainWindow()->UpdateMenuBarActions(kKindGigECamera, gige.deviceId);

    // "Save As" of a sixth project: it comes first, the oldest goes, in the menu and the file.
    QString answer;
    // The hook captures answer by reference, so assigning to it chooses the name for the next
    // dialog. It has to be removed before the variable goes out of scope.
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return answer; });
    const QString first = tempPath(QStringLiteral("first.yvcfg"));
    answer = first;
    responder->clear();
    // The slot is called directly because "Save As" is still disabled while no project is current;
    // the check below shows that this save enables it.
    mainWindow()->OnMenuActionTriggered(action(ActionId::SaveProjectAs));
    ASSERT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(responder->last().kind, JUXCustomBoxRecord::SaveDoneHint);
    // first + 1, 2, 3, 4: the new path goes in front and /p/5.yvcfg falls off the end.
    const QStringList afterSave = {first, older[0], older[1], older[2], older[3]};
    EXPECT_EQ(mainWindow()->RecentFiles(), afterSave);
    EXPECT_EQ(recentMenuTexts(), afterSave);
    EXPECT_EQ(readRecentFile(), afterSave.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_EQ(COMMONINTERFACE::getProjectFilePath(), first);
    EXPECT_TRUE(mainWindow()->RecentAction(first)->isChecked());
    EXPECT_TRUE(enabled(ActionId::SaveProjectAs));

    const QString second = tempPath(QStringLiteral("second.yvcfg"));
    answer = second;
    mainWindow()->OnMenuActionTriggered(action(ActionId::SaveProjectAs));
    ZELInterface::setFileDialogHook(nullptr);
    ASSERT_TRUE(QFileInfo::exists(second));
    EXPECT_EQ(mainWindow()->RecentFiles().mid(0, 2), QStringList({second, first}));
    // Only the current project is checked, so saving under a new name also has to uncheck the one
    // before.
    EXPECT_FALSE(mainWindow()->RecentAction(first)->isChecked());

    // Opening a listed project moves its entry to the top and checks it.
    ASSERT_TRUE(mainWindow()->OpenProject(first));
    EXPECT_EQ(COMMONINTERFACE::getProjectFilePath(), first);
    // The list was second, first, 1, 2, 3. Opening first moves its entry instead of adding a copy,
    // which gives first, second, 1, 2, 3 and still five entries.
    EXPECT_EQ(mainWindow()->RecentFiles().mid(0, 2), QStringList({first, second}));
    EXPECT_EQ(recentMenuTexts().mid(0, 2), QStringList({first, second}));
    EXPECT_TRUE(mainWindow()->RecentAction(first)->isChecked());
    EXPECT_FALSE(mainWindow()->RecentAction(second)->isChecked());
    EXPECT_EQ(mainWindow()->RecentFiles().size(), QZelMainWindow::kMaxRecentFiles);

    // That order is kept: the next start lists the projects as the menu showed them.
    const QStringList shown = mainWindow()->RecentFiles();
    EXPECT_EQ(readRecentFile(), shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    destroyWindows();
    // A new window has only the file to go by, so equal texts show that the order was written and
    // not just shown.
    ASSERT_TRUE(buildMainWindow(false));
    EXPECT_EQ(recentMenuTexts(), shown);
}

TEST_F(SpineMainWindowTest, FailedSaveKeepsTheEarlierProjectAndForgetsThePath)
{
    // Known content in place of a real project is enough: the save only has to leave these bytes
    // alone.
    const QString project = makeFile(QStringLiteral("kept.yvcfg"), "earlier project");
    writeRecentFile((project + "\r\n").toUtf8());
    ASSERT_TRUE(buildMainWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(central()->OnOpenCamera(gige.deviceId, false));
    // Sets by hand what opening the project would have left: its path as the current one and its
    // entry checked. The menu update comes after, so that it sees both.
    COMMONINTERFACE::setProjectFilePath(project);
    mainWindow()->RecentAction(project)->setChecked(true);
    mainWindow()->UpdateMenuBarActions(kKindGigECamera, gige.deviceId);
    ASSERT_TRUE(enabled(ActionId::SaveProject));

    // Every feature read fails while the camera's features are written out.
    for (int i = 0; i < 500; ++i)
        WOXSIM_FailNextCall("WOX_CC_GetFloatValue", 0x80000003u);
    responder->clear();
    action(ActionId::SaveProject)->trigger();
    // Failures still queued are dropped, so they cannot hit a later feature read.
    WOXSIM_Reset();
    ASSERT_GE(responder->count(), 1);
    EXPECT_EQ(responder->last().text, QStringLiteral("Saving the project file failed."));
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier project"));
    // After a failed Save no project is current, so the next save asks for a name. The entry stays
    // listed, unchecked, because the earlier file is still good.
    EXPECT_TRUE(COMMONINTERFACE::getProjectFilePath().isEmpty());
    EXPECT_FALSE(mainWindow()->RecentAction(project)->isChecked());
    EXPECT_EQ(mainWindow()->RecentFiles(), QStringList{project});
}

// The earlier file stays as it was through a failed save, whatever its size; the client
// never holds it in memory to put it back.
TEST_F(SpineMainWindowTest, FailedSaveLeavesTheEarlierFileUntouched)
{
    ASSERT_TRUE(buildMainWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(central()->OnOpenCamera(gige.deviceId, false));
    mainWindow()->UpdateMenuBarActions(kKindGigECamera, gige.deviceId);
    // The large size is 2147483648 + 4096 = 2147487744 bytes, beyond what a signed 32-bit size can
    // count, so a save that kept the old content in one buffer could not put it back.
    const struct {
        const char* name;
        qint64 size;  // a sparse file of this size, or 0 for a small written one
    } cases[] = {
        {"small project", 0},
        {"file above 2 GiB", (qint64(2) << 30) + 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString project = makeFile(QStringLiteral("earlier.yvcfg"), "earlier project");
        if (c.size > 0) {
            QFile sparse(project);
            // Extending with resize() writes no data blocks on file systems with sparse files and
            // leaves the first bytes in place, so the content check below works for both cases.
            ASSERT_TRUE(sparse.resize(c.size));
        }
        const qint64 before = QFileInfo(project).size();
        // Needed in each round, since a failed save forgets the path.
        COMMONINTERFACE::setProjectFilePath(project);
        // Each call queues one failure for one later read, and 500 are more than a save uses up.
        // The save therefore fails at whichever float feature it reads first.
        for (int i = 0; i < 500; ++i)
            WOXSIM_FailNextCall("WOX_CC_GetFloatValue", 0x80000003u);
        responder->clear();
        action(ActionId::SaveProject)->trigger();
        // This leaves the queued failures standing, which is why the round ends by using them up;
        // the camera has to remain open for the next case.
        WOXSIM_ClearCallList();
        ASSERT_GE(responder->count(), 1);
        EXPECT_EQ(responder->last().text, QStringLiteral("Saving the project file failed."));
        EXPECT_EQ(QFileInfo(project).size(), before);
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // "earlier project" is 15 bytes long; reading only those keeps the 2 GiB case from being
        // loaded whole.
        EXPECT_EQ(file.read(15), QByteArray("earlier project"));
        file.close();
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(QFileInfo(project).absolutePath()).entryList({QStringLiteral("earlier.yvcfg*")}, QDir::Files),
                  QStringList{QStringLiteral("earlier.yvcfg")});
        QFile::remove(project);
        // Failures the save did not use up.
        for (int i = 0; i < 500; ++i) {
            // A queued failure is used up by a read of this kind, so 500 reads empty the queue
            // whatever the save left; reads beyond that are ordinary ones.
            WOX_CC_FLOATVALUE value{};
            QCameraTaskList::GetInstance()->GetCamera(gige.deviceId)->GetCameraTask()->GetFloatNodeValue(
                QStringLiteral("ExposureTime"), &value);
        }
    }
}

// "Save As" that fails keeps the project that is open: its path, its check in the list.
TEST_F(SpineMainWindowTest, FailedSaveAsKeepsTheOpenProject)
{
    const QString project = makeFile(QStringLiteral("open.yvcfg"), "open project");
    writeRecentFile((project + "\r\n").toUtf8());
    ASSERT_TRUE(buildMainWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(central()->OnOpenCamera(gige.deviceId, false));
    COMMONINTERFACE::setProjectFilePath(project);
    mainWindow()->RecentAction(project)->setChecked(true);
    mainWindow()->UpdateMenuBarActions(kKindGigECamera, gige.deviceId);
    ASSERT_TRUE(enabled(ActionId::SaveProjectAs));

    // Never created here, so its absence after the save shows that no partial file was left.
    const QString other = tempPath(QStringLiteral("other.yvcfg"));
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return other; });
    for (int i = 0; i < 500; ++i)
        WOXSIM_FailNextCall("WOX_CC_GetFloatValue", 0x80000003u);
    responder->clear();
    action(ActionId::SaveProjectAs)->trigger();
    ZELInterface::setFileDialogHook(nullptr);
    ASSERT_GE(responder->count(), 1);
    EXPECT_EQ(responder->last().text, QStringLiteral("Saving the project file failed."));
    // A failed "Save As" concerns only the new name. The open project's file was not the target,
    // so its path and check remain, whereas a failed Save clears them.
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(COMMONINTERFACE::getProjectFilePath(), project);
    EXPECT_TRUE(mainWindow()->RecentAction(project)->isChecked());
    EXPECT_EQ(mainWindow()->RecentFiles(), QStringList{project});
    EXPECT_TRUE(enabled(ActionId::SaveProjectAs));
}

// A project already at the top of the list opened or saved again stays at the top, in the
// menu as in the list.
TEST_F(SpineMainWindowTest, TopProjectUsedAgainStaysOnTop)
{
    // Only paths: the files come into being when a case saves to them.
    const QStringList listed = {tempPath(QStringLiteral("a.yvcfg")), tempPath(QStringLiteral("b.yvcfg")),
                                tempPath(QStringLiteral("c.yvcfg"))};
    writeRecentFile((listed.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    ASSERT_TRUE(buildMainWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(central()->OnOpenCamera(gige.deviceId, false));
    mainWindow()->UpdateMenuBarActions(kKindGigECamera, gige.deviceId);
    QString answer;
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest&, QString*) { return answer; });

    // The cases run on one window and build on each other. Starting from a, b, c, saving a twice
    // changes nothing; saving c gives c, a, b, and saving it again keeps that.
    const struct {
        const char* name;
        QString path;
        QStringList expected;
    } cases[] = {
        {"the top one", listed[0], listed},
        {"the top one again", listed[0], listed},
        {"the last one", listed[2], {listed[2], listed[0], listed[1]}},
        {"the new top one", listed[2], {listed[2], listed[0], listed[1]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.path;
        // In the repeated cases the file already exists, so this also saves over a project written
        // the round before.
        mainWindow()->OnMenuActionTriggered(action(ActionId::SaveProjectAs));
        EXPECT_EQ(mainWindow()->RecentFiles(), c.expected);
        // Moving an entry that is already first could drop or misplace its action while the list
        // remains right, so the menu is compared as well.
        EXPECT_EQ(recentMenuTexts(), c.expected);
        EXPECT_TRUE(mainWindow()->RecentAction(c.path)->isChecked());
    }
    ZELInterface::setFileDialogHook(nullptr);
}

TEST_F(SpineMainWindowTest, FirewallWarningOnlyWhenAFirewallIsActive)
{
    ASSERT_TRUE(buildMainWindow());
    // Only 1 counts as an active firewall. A negative answer is treated like 0, so a state that is
    // neither does not raise a warning.
    for (int active : {0, 1, -1}) {
        // The probe gives the same answer for any service name, so the single prompt expected
        // below holds however many services are asked about. It captures the value by copy and
        // stays valid after the loop.
        CFirewallHelper::SetServiceProbe([active](const QString&) { return active; });
        responder->clear();
        mainWindow()->WarnIfFirewallOn();
        if (active == 1) {
            ASSERT_EQ(responder->count(), 1);
            EXPECT_EQ(responder->last().text,
                      QStringLiteral("Please turn off Windows Firewall to ensure\nthat the client can work properly."));
            EXPECT_EQ(responder->last().title, QStringLiteral("DORV"));
        } else {
            EXPECT_EQ(responder->count(), 0) << active;
        }
    }
    // Takes the test's probe out again, so that later code does not get its last answer.
    CFirewallHelper::SetServiceProbe(nullptr);
}

// A HOME the user cannot write (read-only, or its disk full) loses whatever is changed: the
// client says so once at start, naming the folders, and says nothing where both take files.
TEST_F(SpineMainWindowTest, StartWarnsOnceWhenTheSettingsOrUserDataFolderTakesNoFile)
{
    ASSERT_TRUE(buildMainWindow());
    const QString settings = ZELInterface::programDataPath();
    const QString userData = ZELInterface::userDataPath();
    // A folder needs the execute bit to be entered. Taking away only the write bit leaves it
    // readable but lets no file be created in it.
    const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner;
    // named lists the folders expected in the warning, in the order in which
    // UnwritableDataFolders() returns them.
    const struct {
        const char* name;
        bool settingsReadOnly, userDataReadOnly, diskFull;
        QStringList named;
    } cases[] = {
        {"both take files", false, false, false, {}},
        {"read-only settings folder", true, false, false, {settings}},
        {"read-only user-data folder", false, true, false, {userData}},
        {"full disk", false, false, true, {settings, userData}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        responder->clear();
        // Both folders are set in each round, so no case depends on what the one before left.
        ASSERT_TRUE(QFile::setPermissions(settings, c.settingsReadOnly ? readOnly : writable));
        ASSERT_TRUE(QFile::setPermissions(userData, c.userDataReadOnly ? readOnly : writable));
        {
            // Permission bits do not hold back a privileged user, so that override is put aside
            // while the folders are checked. The scope brings it back before the permissions are
            // restored.
            dorvtest::WithoutFileOverride asUser;
            std::unique_ptr<dorvtest::FileSizeLimit> full;
            // With a limit of 0 an empty file can still be created but cannot take a byte, so the
            // check has to write something to notice a full disk. The pointer keeps the limit
            // until the scope ends and lifts it before asUser goes.
            if (c.diskFull)
                full = std::make_unique<dorvtest::FileSizeLimit>(0);
            EXPECT_EQ(QZelMainWindow::UnwritableDataFolders(), c.named);
            mainWindow()->WarnIfDataNotKept();
        }
        // Restored before the first ASSERT that looks at the prompts: one that failed earlier
        // would leave a read-only folder behind for the clean-up.
        ASSERT_TRUE(QFile::setPermissions(settings, writable));
        ASSERT_TRUE(QFile::setPermissions(userData, writable));
        if (c.named.isEmpty()) {
            EXPECT_EQ(responder->count(), 0);
            continue;
        }
        // One prompt even when both folders are named, as in the full disk case.
        ASSERT_EQ(responder->count(), 1);
        // The line breaks on both sides require each path on a line of its own, so a path that is
        // merely the beginning of the other one does not count.
        for (const QString& folder : c.named)
            EXPECT_TRUE(responder->last().text.contains(QLatin1Char('\n') + folder + QLatin1Char('\n')))
                << responder->last().text.toStdString();
        EXPECT_EQ(responder->last().title, QStringLiteral("DORV"));
        // Nothing of the check is left behind.
        EXPECT_EQ(QDir(settings).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("write-check")),
                  QStringList());
        EXPECT_EQ(QDir(userData).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("write-check")),
                  QStringList());
    }
}

}  // namespace

// A project named without its extension gets it, so that the Open dialog's filter shows it
// and the next Open finds it.
TEST_F(SpineMainWindowTest, ProjectNamedWithoutExtensionIsSavedWithIt)
{
    ASSERT_TRUE(buildMainWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(central()->OnOpenCamera(gige.deviceId, false));
    mainWindow()->UpdateMenuBarActions(kKindGigECamera, gige.deviceId);
    const QString typed = tempPath(QStringLiteral("proj1"));
    // Keeps both requests, so that the filter of the Open dialog can be examined after the dialogs
    // are done.
    QList<ZELInterface::FileDialogRequest> asked;
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest& request, QString*) {
        asked.append(request);
        return typed;
    });
    mainWindow()->OnMenuActionTriggered(action(ActionId::SaveProjectAs));
    const QString saved = typed + QStringLiteral(".yvcfg");
    EXPECT_FALSE(QFileInfo::exists(typed));
    // A missing file has size 0 for QFileInfo, so this covers both that the file exists and that
    // something was written.
    ASSERT_GT(QFileInfo(saved).size(), 0);
    EXPECT_EQ(COMMONINTERFACE::getProjectFilePath(), saved);
    // The completed name, not the typed one, has to be remembered, or choosing the recent entry
    // would look for a file that does not exist. value(0) gives an empty string if the list is
    // empty.
    EXPECT_EQ(mainWindow()->RecentFiles().value(0), saved);

    // The Open dialog's filter lists it.
    ZELInterface::setFileDialogHook([&](const ZELInterface::FileDialogRequest& request, QString*) {
        asked.append(request);
        // An empty name is what a cancelled dialog returns: the request is recorded and no project
        // is opened.
        return QString();
    });
    mainWindow()->OnMenuActionTriggered(action(ActionId::OpenProject));
    ZELInterface::setFileDialogHook(nullptr);
    // One request from "Save As" and one from "Open"; the size is asserted before asked[1] is
    // used.
    ASSERT_EQ(asked.size(), 2);
    ASSERT_EQ(asked[1].kind, ZELInterface::FileDialogKind::Open);
    QStringList patterns;
    for (const QString& suffix : ZELInterface::filterSuffixes(asked[1].filter))
        patterns << QStringLiteral("*.") + suffix;
    // Applies the dialog's own suffixes as name patterns to the folder, so the test follows the
    // filter if it changes. For proj1 the pattern made from yvcfg has to match the saved file.
    EXPECT_EQ(QDir(QFileInfo(saved).path()).entryList(patterns, QDir::Files), QStringList{QStringLiteral("proj1.yvcfg")});
}
