// The action dispatcher of the central window: view settings for every connected camera,
// zoom and rotation of the current cell, the window division (ids and keys) and the commands
// that open dialogs.
#include "CameraShellFixture.h"

#include "ActionId.h"
#include "LiveViewTypes.h"
#include "QPreviewWidget.h"
#include "QClassifiedFeaturesWidget.h"
#include "ZELActionCommandWidget.h"

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QSet>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

namespace {

using shelltest::CameraShellTest;

// Counts the listener events of the window division and of the selection.
class BusCounter : public IZELListen
{
public:
    // Joining here and leaving in the destructor ties the membership to the object's life, so a
    // counter on a test's stack cannot stay on the list after it is gone.
    BusCounter() { COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this); }
    ~BusCounter() { COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this); }
    void OnNotify(int event, void* data) override
    {
        if (event == LISTEN_RENDER_LAYOUT_CHANGED)
            ++layoutEvents;
        // The payload of a selection event is read as an int; an event without data is left out.
        if (event == LISTEN_SELECTION_CHANGED && data)
            selectionKinds.append(*static_cast<int*>(data));
    }
    int layoutEvents = 0;
    QVector<int> selectionKinds;
};

class ActionsDispatcherTest : public CameraShellTest
{
protected:
    // Reads the first argument of the latest emission; -1 stands for no emission at all.
    static int lastInt(const QSignalSpy& spy) { return spy.isEmpty() ? -1 : spy.last().at(0).toInt(); }
    QRenderWidget* cellOf(int id) { return qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(id)); }
    // sendEvent delivers before it returns and does not take the event over, so the event may live
    // on the stack and the caller can check the outcome at once.
    void press(int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(central(), &event);
    }
};

TEST_F(ActionsDispatcherTest, ViewSettingsReachEveryConnectedCamera)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    const StructDeviceInfo usb = firstDevice(TransportUSB3);
    ASSERT_TRUE(useSmallFrames(gige));
    ASSERT_TRUE(useSmallFrames(usb));
    ASSERT_TRUE(openThroughWindow(usb.deviceId, true));
    ASSERT_TRUE(openThroughWindow(gige.deviceId, true));
    ASSERT_TRUE(selectCamera(gige.deviceId));
    // Only the GigE camera is selected. Checking both ids shows that a view setting also reaches a
    // camera that is not the current one.
    const int ids[] = {gige.deviceId, usb.deviceId};
    QSignalSpy menus(central(), &QZelCentralWindow::SigUpdateMenuActions);
    QSignalSpy display(central(), &QZelCentralWindow::SigDisplayModeChanged);
    QSignalSpy engine(central(), &QZelCentralWindow::SigHBEngineChanged);

    // The rows run in order on the same window and build on each other: display mode 15, set by
    // the second row, is still expected after the loop.
    const struct {
        int id;
        std::function<void()> check;
    } cases[] = {
        {ActionId::DisplayOff,
         [&] {
             EXPECT_EQ(lastInt(display), 16);
             for (int id : ids) {
                 EXPECT_FALSE(taskOf(id)->IsDisplayEnabled());
                 EXPECT_EQ(cellOf(id)->GetDisplayMode(), 16);
             }
         }},
        {ActionId::DisplayMode60,
         [&] {
             EXPECT_EQ(lastInt(display), 15);
             for (int id : ids) {
                 EXPECT_TRUE(taskOf(id)->IsDisplayEnabled());
                 EXPECT_EQ(cellOf(id)->GetDisplayMode(), 15);
             }
         }},
        {ActionId::FilterPyramid, [] {}},
        {ActionId::VerticalSyncOn, [] {}},
        {ActionId::EngineGDI,
         [&] {
             EXPECT_EQ(QLocalCfg::GetInstance()->GetRenderEngine(), 1);
             // Guards last() against an empty spy. A failed ASSERT in here leaves only this
             // lambda, so the loop goes on with the next row.
             ASSERT_FALSE(engine.isEmpty());
             EXPECT_EQ(engine.last(), (QVariantList{26u, QVariant::fromValue(long(gige.deviceId))}));
         }},
        {ActionId::EngineDirect3D, [&] { EXPECT_EQ(QLocalCfg::GetInstance()->GetRenderEngine(), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        central()->OnToolBarBtnClicked(c.id);
        EXPECT_EQ(lastInt(menus), c.id);  // the menu check moves
        c.check();
    }

    // The settings in force go to the next camera that starts acquisition.
    central()->OnStopGrabbing(usb.deviceId);
    // Cleared between the stop and the start, so that the entries read below come from the new
    // acquisition alone.
    menus.clear();
    central()->OnStartGrabbing(usb.deviceId);
    // The first three emissions are checked by position, so there must be at least three; further
    // ones may follow.
    ASSERT_GE(menus.size(), 3);
    EXPECT_EQ(menus.at(0).at(0).toInt(), 15);
    EXPECT_EQ(menus.at(1).at(0).toInt(), 21);
    EXPECT_EQ(menus.at(2).at(0).toInt(), 23);
    EXPECT_EQ(cellOf(usb.deviceId)->GetDisplayMode(), 15);

    // Ids that are not the dispatcher's do nothing.
    menus.clear();
    display.clear();
    engine.clear();
    responder->clear();
    // No signal and no box may come from these ids, nor from the null action below, which has to
    // be tolerated.
    for (int id : {-1, 0, 1, 5, 57, 1000})
        central()->OnToolBarBtnClicked(id);
    central()->OnMenuActionTriggered(nullptr);
    EXPECT_TRUE(menus.isEmpty());
    EXPECT_TRUE(display.isEmpty());
    EXPECT_TRUE(engine.isEmpty());
    EXPECT_EQ(responder->count(), 0);
}

TEST_F(ActionsDispatcherTest, ZoomAndRotateActOnTheCurrentCell)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(useSmallFrames(gige));
    ASSERT_TRUE(selectCamera(gige.deviceId));
    central()->OnToolBarBtnClicked(ActionId::EngineDirect3D);  // the engine that rotates
    ASSERT_TRUE(openThroughWindow(gige.deviceId, true));
    QCameraTask* task = taskOf(gige.deviceId);
    QRenderWidget* cell = cellOf(gige.deviceId);
    // Until a frame has reached the preview its frame size is not positive, and the zoom checks
    // need a picture to work on.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return cell->PreviewWidget()->GetFrameSize().width() > 0; }));
    auto width = [&] {
        // The width is that of the visible part of the picture, so zooming in makes it smaller.
        // The rectangle starts out as the whole picture.
        VisibleRect visible{0, 1, 0, 1};
        cell->GetDisplayRect(visible);
        return visible.right - visible.left;
    };

    central()->OnToolBarBtnClicked(ActionId::FitWindow);
    const float fitted = width();
    central()->OnToolBarBtnClicked(ActionId::ZoomIn);
    EXPECT_LT(width(), fitted);
    // One step in and two steps out leave the zoom somewhere other than where it began; FitWindow
    // must return to the first width regardless.
    central()->OnToolBarBtnClicked(ActionId::ZoomOut);
    central()->OnToolBarBtnClicked(ActionId::ZoomOut);
    central()->OnToolBarBtnClicked(ActionId::FitWindow);
    EXPECT_FLOAT_EQ(width(), fitted);

    central()->OnToolBarBtnClicked(ActionId::RotateLeft);
    EXPECT_FLOAT_EQ(task->GetRotateAngle(), 90.0f);
    // The angle wraps instead of going negative: from 90, two right turns give 0 and then 270.
    central()->OnToolBarBtnClicked(ActionId::RotateRight);
    central()->OnToolBarBtnClicked(ActionId::RotateRight);
    EXPECT_FLOAT_EQ(task->GetRotateAngle(), 270.0f);

    // With a node that is not a camera the current cell is the shared one: the camera stays.
    selectRootNode();
    // Had this turn reached the camera, its angle would have moved on from 270.
    central()->OnToolBarBtnClicked(ActionId::RotateLeft);
    EXPECT_FLOAT_EQ(task->GetRotateAngle(), 270.0f);
}

TEST_F(ActionsDispatcherTest, WindowDivisionByIdAndByKey)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(useSmallFrames(gige));
    QLocalCfg* settings = QLocalCfg::GetInstance();
    // As a local it leaves the listener list at the end of the test body, before the fixture's
    // TearDown runs.
    BusCounter bus;

    // Back to one cell while the first cell is empty: the shared cell, no selection.
    central()->OnToolBarBtnClicked(ActionId::Division4);
    // The layout is a code and not the number of cells: Division4 gives 1 and Division1 gives 0.
    // The same code goes into the settings.
    EXPECT_EQ(COMMONINTERFACE::getRenderLayout(), 1);
    EXPECT_EQ(settings->GetFrameShowFlage(), 1);
    EXPECT_EQ(bus.layoutEvents, 1);
    central()->OnToolBarBtnClicked(ActionId::Division1);
    EXPECT_EQ(COMMONINTERFACE::getRenderLayout(), 0);
    EXPECT_EQ(bus.layoutEvents, 2);
    EXPECT_EQ(cameraInFirstCell(), -1);
    EXPECT_TRUE(bus.selectionKinds.isEmpty());

    ASSERT_TRUE(openThroughWindow(gige.deviceId, true));
    selectRootNode();
    // Forgets the selection events gathered so far, so that the check at the end sees only those
    // caused by the keys.
    bus.selectionKinds.clear();
    // Each row starts from the layout the row before it left. Exactly Shift+Alt is needed: Shift
    // alone, Alt alone or an added Ctrl leaves layout 2 in place, and so does F2, which has no
    // division.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int layout;        // afterwards
        int layoutEvents;  // listener events 0 caused
    } keys[] = {
        {Qt::Key_F4, Qt::ShiftModifier | Qt::AltModifier, 1, 1},
        {Qt::Key_F4, Qt::ShiftModifier | Qt::AltModifier, 1, 0},  // unchanged: no event
        {Qt::Key_F9, Qt::ShiftModifier | Qt::AltModifier, 2, 1},
        {Qt::Key_F1, Qt::ShiftModifier, 2, 0},
        {Qt::Key_F1, Qt::AltModifier, 2, 0},
        {Qt::Key_F1, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, 2, 0},
        {Qt::Key_F2, Qt::ShiftModifier | Qt::AltModifier, 2, 0},
        {Qt::Key_F1, Qt::ShiftModifier | Qt::AltModifier, 0, 1},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key | int(k.modifiers)).toString().toStdString());
        // No row here leads to layout 7, so a 7 that is still there afterwards shows that the key
        // press stored nothing.
        settings->SetFrameShowFlage(7);  // the division in force is stored again by each change
        const int before = bus.layoutEvents;
        press(k.key, k.modifiers);
        EXPECT_EQ(COMMONINTERFACE::getRenderLayout(), k.layout);
        EXPECT_EQ(bus.layoutEvents - before, k.layoutEvents);
        // Stored means either a change, which also raises an event, or the repeated F4, which
        // raises none but still writes 1. The ignored keys all leave layout 2 without an event and
        // must keep the 7.
        if (k.layoutEvents > 0 || k.layout == 1)
            EXPECT_EQ(settings->GetFrameShowFlage(), k.layout);
        else
            EXPECT_EQ(settings->GetFrameShowFlage(), 7);
    }
    // Back to one cell the camera of the first cell becomes the current camera.
    EXPECT_EQ(cameraInFirstCell(), gige.deviceId);
    // The root node was selected before the keys, so the camera can have become current only
    // through the return to one cell.
    EXPECT_EQ(COMMONINTERFACE::getCurrentCameraID(), gige.deviceId);
    EXPECT_EQ(central()->CurrentCameraId(), gige.deviceId);
    EXPECT_TRUE(bus.selectionKinds.contains(5));
}

TEST_F(ActionsDispatcherTest, CommandsOpenTheirDialogsForTheCurrentCamera)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(useSmallFrames(gige));
    const int id = gige.deviceId;

    // Without a current camera the camera's dialogs stay shut.
    for (int command : {ActionId::BasicFeatures, ActionId::FileAccess, ActionId::EventMonitor,
                        ActionId::ImportFeatures, ActionId::ExportFeatures}) {
        central()->OnToolBarBtnClicked(command);
    }
    EXPECT_EQ(responder->count(), 0);
    // The feature window is a child widget of the central window and not a modal box, so the
    // responder's count would not reveal it.
    EXPECT_EQ(central()->findChild<QClassifiedFeaturesWidget*>(), nullptr);

    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id, true));
    responder->clear();

    const struct {
        int command;
        const char* className;
    } modal[] = {
        {ActionId::FileAccess, "ZELFileAccessDialog"},
        {ActionId::AddRemoteCamera, "QAddCameraWidget"},
        {ActionId::About, "QAboutDlg"},
    };
    for (const auto& m : modal) {
        SCOPED_TRACE(m.className);
        const int before = responder->count();
        central()->OnToolBarBtnClicked(m.command);
        // Exactly one box per command; the count is asserted first because last() needs a record.
        ASSERT_EQ(responder->count(), before + 1);
        EXPECT_EQ(responder->last().className, QLatin1String(m.className));
    }

    // The options open on the page of the command.
    for (int command = ActionId::OptionsGeneral; command <= ActionId::OptionsResend; ++command) {
        SCOPED_TRACE(command);
        int shownRow = -1;
        // The dialog is at hand only while the handler runs, so the row is read here. Without a
        // list shownRow stays -1 and the check below fails.
        responder->setHandler([&](const JUXCustomBoxRecord& record, QDialog* dialog) {
            if (auto* list = dialog->findChild<QListWidget*>())
                shownRow = list->currentRow();
            return 0;
        });
        central()->OnToolBarBtnClicked(command);
        EXPECT_EQ(responder->last().className, QStringLiteral("QOptionsWidget"));
        // The page is the command's distance from OptionsGeneral, which gets row 0. The option ids
        // must therefore stay consecutive and in the order of the pages.
        EXPECT_EQ(shownRow, command - ActionId::OptionsGeneral);
    }
    // The handler refers to shownRow, which is local to the loop body, so it must be gone before
    // another box is shown.
    responder->setHandler(nullptr);

    central()->OnToolBarBtnClicked(ActionId::EventMonitor);
    ASSERT_NE(ZELEventLogWidget::FindInstance(id), nullptr);
    EXPECT_TRUE(ZELEventLogWidget::FindInstance(id)->isVisible());

    // The action command window is made once and kept.
    central()->OnToolBarBtnClicked(ActionId::ActionCommand);
    auto* actionCommand = central()->findChild<ZELActionCommandWidget*>();
    ASSERT_NE(actionCommand, nullptr);
    EXPECT_TRUE(actionCommand->isVisible());
    actionCommand->hide();
    central()->OnToolBarBtnClicked(ActionId::ActionCommand);
    // Hidden and asked for again, the same window comes back: still one child, and the old pointer
    // is visible.
    EXPECT_EQ(central()->findChildren<ZELActionCommandWidget*>().size(), 1);
    EXPECT_TRUE(actionCommand->isVisible());
    actionCommand->hide();

    // The manual: where it belongs while it is missing, opened once it is there.
    const QString folder = tempPath(QStringLiteral("manual"));
    // The folder is static and outlives this window, so it is reset once the manual has been asked
    // for.
    QZelCentralWindow::SetManualFolder(folder);
    const QString manual = folder + QStringLiteral("/en/index.html");
    ASSERT_FALSE(QFileInfo::exists(manual));
    dorvtest::setDesktopOpenerStatus(0);
    responder->clear();
    central()->OnToolBarBtnClicked(ActionId::UserManual);
    EXPECT_TRUE(dorvtest::desktopOpenerRequests().isEmpty());
    ASSERT_EQ(responder->count(), 1);
    EXPECT_EQ(messageOf(responder->last()),
              QStringLiteral("The user manual is not installed. It belongs here:\n") + manual);
    {
        // An empty file will do, since nothing here reads the page. The block closes it before the
        // command runs.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/en")));
        QFile placed(manual);
        ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    }
    responder->clear();
    central()->OnToolBarBtnClicked(ActionId::UserManual);
    QZelCentralWindow::SetManualFolder(QString());
    ASSERT_TRUE(dorvtest::waitUntil(dorvtest::desktopOpenersEnded));
    // Joining all requests also checks their number, as a second one would add a line break and a
    // path.
    EXPECT_EQ(dorvtest::desktopOpenerRequests().join(QLatin1Char('\n')).toStdString(), manual.toStdString());
    EXPECT_EQ(responder->count(), 0);
}

// The manual that comes with the program, in either language: a well-formed page whose
// contents links all lead somewhere, opened in the desktop's browser; where nothing opens it
// (the desktop's opener finds no program) the user is told which file to open.
TEST_F(ActionsDispatcherTest, ShippedManualOpensInTheInterfaceLanguage)
{
    ASSERT_TRUE(buildCentralWindow());
    QStringList sectionsOfEach[2];
    int index = 0;
    for (const char* language : {"En", "Zh_cn"}) {
        SCOPED_TRACE(language);
        // The language is global and decides the folder: "En" leads to en and "Zh_cn" to zh_CN. It
        // is set back to "En" at the end of the test.
        ZELInterface::setLanguage(QLatin1String(language));
        const QString path = QZelCentralWindow::UserManualPath();
        EXPECT_TRUE(path.endsWith(index == 0 ? QStringLiteral("/manual/en/index.html")
                                             : QStringLiteral("/manual/zh_CN/index.html")))
            << path.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "not shipped: " << path.toStdString();
        QDomDocument page;
        QString error;
        int line = 0;
        // The page is read as XML, so it has to be well-formed: a tag left open, which a browser
        // would accept, fails here with its line.
        ASSERT_TRUE(page.setContent(&file, &error, &line)) << error.toStdString() << " at line " << line;

        QSet<QString> ids;
        // Gathers the ids of all elements and not just of sections, so a link may point anywhere
        // in the page. It is a std::function because it calls itself by name.
        const std::function<void(const QDomElement&)> collect = [&](const QDomElement& element) {
            if (element.hasAttribute(QStringLiteral("id")))
                ids.insert(element.attribute(QStringLiteral("id")));
            for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
                collect(child);
        };
        collect(page.documentElement());
        const QDomNodeList sections = page.elementsByTagName(QStringLiteral("section"));
        for (int i = 0; i < sections.size(); ++i)
            sectionsOfEach[index] << sections.at(i).toElement().attribute(QStringLiteral("id"));
        EXPECT_GE(sections.size(), 8);
        const QDomNodeList links = page.elementsByTagName(QStringLiteral("a"));
        ASSERT_GE(links.size(), sections.size());
        for (int i = 0; i < links.size(); ++i) {
            const QString target = links.at(i).toElement().attribute(QStringLiteral("href"));
            // mid(1) drops the '#', so "#zoom" is looked up as the id "zoom". A link that leaves
            // the page fails, even a working one.
            EXPECT_TRUE(target.startsWith(QLatin1Char('#')) && ids.contains(target.mid(1))) << target.toStdString();
        }
        const QDomNodeList sheets = page.elementsByTagName(QStringLiteral("link"));
        for (int i = 0; i < sheets.size(); ++i) {
            // A style sheet's path is relative to the page's own folder and not to the working
            // directory.
            const QString sheet = QFileInfo(path).dir().filePath(sheets.at(i).toElement().attribute(QStringLiteral("href")));
            EXPECT_TRUE(QFileInfo::exists(sheet)) << sheet.toStdString();
        }
        const QString title = page.elementsByTagName(QStringLiteral("h1")).at(0).toElement().text();
        // One character in the range of the CJK ideographs is enough to count as Chinese, so the
        // English title must contain none.
        const bool chineseTitle = std::any_of(title.begin(), title.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
        EXPECT_EQ(chineseTitle, index == 1) << title.toStdString();

        dorvtest::setDesktopOpenerStatus(0);
        responder->clear();
        // The requests are not cleared between the languages, so the new one is counted from here.
        const int asked = dorvtest::desktopOpenerRequests().size();
        central()->OnToolBarBtnClicked(ActionId::UserManual);
        ASSERT_TRUE(dorvtest::waitUntil(dorvtest::desktopOpenersEnded));
        ASSERT_EQ(dorvtest::desktopOpenerRequests().size(), asked + 1);
        EXPECT_EQ(dorvtest::desktopOpenerRequests().last().toStdString(), path.toStdString());
        EXPECT_EQ(responder->count(), 0);

        // xdg-open's "no method available for opening" it.
        dorvtest::setDesktopOpenerStatus(3);
        responder->clear();
        central()->OnToolBarBtnClicked(ActionId::UserManual);
        // The message can only come after the opener has failed, which happens some time after the
        // command has returned.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return responder->count() > 0; }));
        ASSERT_EQ(responder->count(), 1);
        EXPECT_TRUE(messageOf(responder->last()).endsWith(QDir::toNativeSeparators(path)))
            << messageOf(responder->last()).toStdString();
        ++index;
    }
    // The lists are compared in order, so a section added, renamed or moved in one language needs
    // the same change in the other.
    EXPECT_EQ(sectionsOfEach[0], sectionsOfEach[1]) << "the two languages' manuals differ in their sections";
    ZELInterface::setLanguage(QStringLiteral("En"));
}

TEST_F(ActionsDispatcherTest, BasicFeaturesOpenUnlessTheCameraSaves)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(useSmallFrames(gige));
    const int id = gige.deviceId;
    ASSERT_TRUE(selectCamera(id));
    ASSERT_TRUE(openThroughWindow(id, true));
    QCameraTask* task = taskOf(id);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return task->HasFrame(); }));
    // Capturing is started below without a path, unlike recording, so the output folder is pointed
    // at the test's own place first.
    QLocalCfg::GetInstance()->SetOutputFolder(tempPath(QStringLiteral("out")));

    const struct {
        const char* name;
        std::function<bool()> start;
        std::function<void()> stop;
        QString refusal;
    } savers[] = {
        {"recording", [&] { return task->StartRecord(tempPath(QStringLiteral("clip.avi")), 0) == 0; },
         [&] { task->StopRecord(); },
         QStringLiteral("Failed to open the Feature settings window. \nStop recording first.")},
        {"capturing", [&] { return task->SetSaveImageEnable(true) == 0; }, [&] { task->SetSaveImageEnable(false); },
         QStringLiteral("Failed to open the Feature settings window. Stop capturing first.")},
    };
    // Each saver is stopped before the next starts; otherwise the second refusal could be the one
    // for recording.
    for (const auto& s : savers) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.start());
        responder->clear();
        central()->OnToolBarBtnClicked(ActionId::BasicFeatures);
        const JUXCustomBoxRecord* refusal = box(s.refusal);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->iconStyle, 1);
        EXPECT_EQ(central()->findChild<QClassifiedFeaturesWidget*>(), nullptr);
        s.stop();
    }

    central()->OnToolBarBtnClicked(ActionId::BasicFeatures);
    // The QPointer turns null when the dialog is destroyed, which is how its deletion is seen
    // below.
    QPointer<QClassifiedFeaturesWidget> dialog = central()->findChild<QClassifiedFeaturesWidget*>();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("ZELClassfiedFeaturesWidget"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    central()->OnToolBarBtnClicked(ActionId::BasicFeatures);
    EXPECT_EQ(central()->findChildren<QClassifiedFeaturesWidget*>().size(), 1);

    // Closed by the user: deleted on return to the event loop, made again on next use.
    emit dialog->SigClosedWidget();
    // The dialog must outlive its own signal, because code of the dialog may still be running when
    // the slot returns.
    EXPECT_FALSE(dialog.isNull());
    // processEvents() at this loop level would not carry out a deleteLater(), so the pending
    // deletions are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    central()->OnToolBarBtnClicked(ActionId::BasicFeatures);
    EXPECT_NE(central()->findChild<QClassifiedFeaturesWidget*>(), nullptr);
}

TEST_F(ActionsDispatcherTest, AcceptedOptionsReachTheOpenCameras)
{
    ASSERT_TRUE(buildCentralWindow());
    const StructDeviceInfo gige = firstDevice(TransportGigE);
    ASSERT_TRUE(useSmallFrames(gige));
    ASSERT_TRUE(openThroughWindow(gige.deviceId));
    // Opening the camera makes SDK calls of its own; they are cleared so that the check below
    // finds only what the options caused.
    WOXSIM_ClearCallList();

    responder->setReply(1);  // OK
    central()->ShowOptions(3, false);
    EXPECT_EQ(responder->last().className, QStringLiteral("QOptionsWidget"));
    EXPECT_TRUE(sdkCalled("WOX_CC_SetImageNodeNum"));

    // Cleared again, or the call from the accepted round would still be found and the cancelled
    // round would fail.
    WOXSIM_ClearCallList();
    responder->setReply(0);  // cancelled
    central()->ShowOptions(3, false);
    EXPECT_FALSE(sdkCalled("WOX_CC_SetImageNodeNum"));
}

}  // namespace

