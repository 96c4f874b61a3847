/*
 * Builds the client's outer window: the title bar menus around the central window, the recent
 * project list, and the opening and saving of projects. Init must succeed before the rest is of
 * use; it makes one action group, the central window and the menus, and Release takes them down
 * again. A chosen entry reaches both the central window and this one through that group, and each
 * acts on the ActionId in the entry's data. In return the central window signals camera and
 * display changes, from which the entries are enabled, greyed or ticked. The current project path
 * lives in COMMONINTERFACE, and an empty path means that Save has to ask for a file.
 */
#include "QZelMainWindow.h"

#include "ActionId.h"
#include "COMMONINTERFACE.h"
#include "ClientWindowSlot.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMenu.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QZelCentralWindow.h"
#include "ZELInterface.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

namespace {
// These two kinds make UpdateMenuBarActions look a camera up; with another kind the Camera entries
// go grey, as for a closed camera.
constexpr int kMainKindGigECamera = 5;
constexpr int kMainKindUsbCamera = 6;
// The Camera entries are walked by number, so the six ids from 36 to 41 must stay consecutive and
// each needs a row in kEntries. With a gap, SetCameraActionsEnabled and UpdateMenuBarActions
// return before they change a Camera entry.
constexpr int kFirstCameraAction = ActionId::BasicFeatures;  // 36 to 41
constexpr int kLastCameraAction = ActionId::SaveGenICamXml;
// Milliseconds between two looks at whether the first camera search is over, and the time limit of
// one round of event handling in the same wait.
constexpr int kEnumPollMs = 50;

// Shown in the window title, which reads "DORV3.1".
const char* const kVersion = "3.1";
// The macro just marks the text for the translation tools. The translation itself happens in tr()
// at the time of use, so the dialogs follow a language switch.
const char* const kProjectFilter = QT_TRANSLATE_NOOP("QZelMainWindow", "project file(*.yvcfg)");

// One row of the menu table. The text stays in its source language because RetranslateMenus
// translates from it again, and the id becomes the action's data. A separator's id and checkable
// flag are not read.
struct Entry {
    int menu;          // QZelMainWindow::MenuIndex
    const char* text;  // null: a separator
    int id;
    bool checkable;
};

// The fixed entries in menu order.
const Entry kEntries[] = {
    {QZelMainWindow::MenuFile, QT_TRANSLATE_NOOP("QZelMainWindow", "Open"), ActionId::OpenProject, false},
    {QZelMainWindow::MenuFile, QT_TRANSLATE_NOOP("QZelMainWindow", "Save"), ActionId::SaveProject, false},
    {QZelMainWindow::MenuFile, QT_TRANSLATE_NOOP("QZelMainWindow", "Save As"), ActionId::SaveProjectAs, false},
    {QZelMainWindow::MenuFile, nullptr, -1, false},
    {QZelMainWindow::MenuFile, QT_TRANSLATE_NOOP("QZelMainWindow", "Exit"), ActionId::Exit, false},
    {QZelMainWindow::MenuDisplayMode, QT_TRANSLATE_NOOP("QZelMainWindow", "30 fps"), ActionId::DisplayMode30, true},
    {QZelMainWindow::MenuDisplayMode, QT_TRANSLATE_NOOP("QZelMainWindow", "60 fps"), ActionId::DisplayMode60, true},
    {QZelMainWindow::MenuDisplayMode, QT_TRANSLATE_NOOP("QZelMainWindow", "Disable Display"), ActionId::DisplayOff,
     true},
    {QZelMainWindow::MenuFilter, QT_TRANSLATE_NOOP("QZelMainWindow", "Disabled"), ActionId::FilterDisabled, true},
    {QZelMainWindow::MenuFilter, QT_TRANSLATE_NOOP("QZelMainWindow", "Nearest Filtering"), ActionId::FilterNearest,
     true},
    {QZelMainWindow::MenuFilter, QT_TRANSLATE_NOOP("QZelMainWindow", "Bilinear Filtering"), ActionId::FilterBilinear,
     true},
    {QZelMainWindow::MenuFilter, QT_TRANSLATE_NOOP("QZelMainWindow", "Anisotropic Filtering"),
     ActionId::FilterAnisotropic, true},
    {QZelMainWindow::MenuFilter, QT_TRANSLATE_NOOP("QZelMainWindow", "Pyramid Filtering"), ActionId::FilterPyramid,
     true},
    {QZelMainWindow::MenuFilter, QT_TRANSLATE_NOOP("QZelMainWindow", "Gaussian Filtering"), ActionId::FilterGaussian,
     true},
    {QZelMainWindow::MenuVerticalSync, QT_TRANSLATE_NOOP("QZelMainWindow", "On"), ActionId::VerticalSyncOn, true},
    {QZelMainWindow::MenuVerticalSync, QT_TRANSLATE_NOOP("QZelMainWindow", "Off"), ActionId::VerticalSyncOff, true},
    {QZelMainWindow::MenuEngine, QT_TRANSLATE_NOOP("QZelMainWindow", "D3D"), ActionId::EngineDirect3D, true},
    {QZelMainWindow::MenuEngine, QT_TRANSLATE_NOOP("QZelMainWindow", "GDI"), ActionId::EngineGDI, true},
    {QZelMainWindow::MenuDivision, QT_TRANSLATE_NOOP("QZelMainWindow", "1-Division"), ActionId::Division1, true},
    {QZelMainWindow::MenuDivision, QT_TRANSLATE_NOOP("QZelMainWindow", "4-Division"), ActionId::Division4, true},
    {QZelMainWindow::MenuDivision, QT_TRANSLATE_NOOP("QZelMainWindow", "9-Division"), ActionId::Division9, true},
    {QZelMainWindow::MenuCamera, QT_TRANSLATE_NOOP("QZelMainWindow", "Basic Features"), ActionId::BasicFeatures, false},
    {QZelMainWindow::MenuCamera, nullptr, -1, false},
    {QZelMainWindow::MenuCamera, QT_TRANSLATE_NOOP("QZelMainWindow", "Import Features"), ActionId::ImportFeatures,
     false},
    {QZelMainWindow::MenuCamera, QT_TRANSLATE_NOOP("QZelMainWindow", "Export Features"), ActionId::ExportFeatures,
     false},
    {QZelMainWindow::MenuCamera, QT_TRANSLATE_NOOP("QZelMainWindow", "File Access"), ActionId::FileAccess, false},
    {QZelMainWindow::MenuCamera, nullptr, -1, false},
    {QZelMainWindow::MenuCamera, QT_TRANSLATE_NOOP("QZelMainWindow", "Event Monitor"), ActionId::EventMonitor, false},
    {QZelMainWindow::MenuCamera, QT_TRANSLATE_NOOP("QZelMainWindow", "Save GenICam XML"), ActionId::SaveGenICamXml,
     false},
    {QZelMainWindow::MenuSetting, QT_TRANSLATE_NOOP("QZelMainWindow", "General"), ActionId::OptionsGeneral, false},
    {QZelMainWindow::MenuSetting, QT_TRANSLATE_NOOP("QZelMainWindow", "Recording"), ActionId::OptionsRecording, false},
    {QZelMainWindow::MenuSetting, QT_TRANSLATE_NOOP("QZelMainWindow", "Network"), ActionId::OptionsNetwork, false},
    {QZelMainWindow::MenuSetting, QT_TRANSLATE_NOOP("QZelMainWindow", "Buffer"), ActionId::OptionsBuffer, false},
    {QZelMainWindow::MenuSetting, QT_TRANSLATE_NOOP("QZelMainWindow", "Packet Resend"), ActionId::OptionsResend, false},
    {QZelMainWindow::MenuTool, QT_TRANSLATE_NOOP("QZelMainWindow", "IP Configurator"), ActionId::IpConfigurator, false},
    {QZelMainWindow::MenuTool, QT_TRANSLATE_NOOP("QZelMainWindow", "Firmware Updater"), ActionId::FirmwareUpdater,
     false},
    {QZelMainWindow::MenuTool, QT_TRANSLATE_NOOP("QZelMainWindow", "Import/Export Features"),
     ActionId::ImportExportTool, false},
    {QZelMainWindow::MenuTool, QT_TRANSLATE_NOOP("QZelMainWindow", "System Information"), ActionId::SystemInfo, false},
    {QZelMainWindow::MenuTool, QT_TRANSLATE_NOOP("QZelMainWindow", "GigE Vision Action Command"),
     ActionId::ActionCommand, false},
    {QZelMainWindow::MenuLang, QT_TRANSLATE_NOOP("QZelMainWindow", "English"), ActionId::English, false},
    {QZelMainWindow::MenuLang, QT_TRANSLATE_NOOP("QZelMainWindow", "Simplified Chinese"), ActionId::Chinese, false},
    {QZelMainWindow::MenuHelp, QT_TRANSLATE_NOOP("QZelMainWindow", "User Manual"), ActionId::UserManual, false},
    {QZelMainWindow::MenuHelp, QT_TRANSLATE_NOOP("QZelMainWindow", "About"), ActionId::About, false},
};

// Indexed by MenuIndex, so the titles must stand in the order of that enumeration. A title too
// many does not compile, but one too few leaves a null pointer at the end without a complaint.
const char* const kMenuTitles[QZelMainWindow::MenuCount] = {
    QT_TRANSLATE_NOOP("QZelMainWindow", "File"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Open Recent"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "View"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Display Mode"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Filtering Mode"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Vertical Synchronization"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Rendering Engine"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Window Division"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Camera"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Setting"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Tool"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Lang"),
    QT_TRANSLATE_NOOP("QZelMainWindow", "Help"),
};

// The check groups of the menus.
const int kCheckGroups[][2] = {
    {ActionId::DisplayMode30, ActionId::DisplayOff},   {ActionId::FilterDisabled, ActionId::FilterGaussian},
    {ActionId::VerticalSyncOn, ActionId::VerticalSyncOff}, {ActionId::EngineDirect3D, ActionId::EngineGDI},
    {ActionId::Division1, ActionId::Division9},
};

bool isMainCameraKind(int kind) { return kind == kMainKindGigECamera || kind == kMainKindUsbCamera; }

// Null when there is no list, no entry for the id or no task in the entry, so callers need just
// one check.
QCameraTask* mainTaskOf(QCameraTaskList* list, int cameraId)
{
    QCameraBasicTask* entry = list ? list->GetCamera(cameraId) : nullptr;
    return entry ? entry->GetCameraTask() : nullptr;
}
}  // namespace

// Nothing is built here, because a constructor could not report a failure by its result: the
// caller has to run Init and look at what it returns.
QZelMainWindow::QZelMainWindow(QWidget* parent)
    : JUXCustomMainWindow(TitleBarFull, parent)
{
}

QZelMainWindow::~QZelMainWindow()
{
    // Done here rather than left to the base classes: the menus have no parent and would stay
    // behind. The listener list is released last, after the central window has been deleted.
    Release();
    COMMONINTERFACE::releaseListenerList();
}

QRect QZelMainWindow::InitialGeometry(const QRect& available)
{
    // A screen with room for 1280 x 800 gets that size, centred: 1920 x 1040 puts the corner at
    // (320, 120). A smaller one gets shares of itself: 1024 x 768 gives a window of 798 x 729 at
    // (112, 19). The products are formed before the division, as 11 / 100 alone would be 0 in
    // whole numbers.
    const int w = available.width();
    const int h = available.height();
    if (w >= 1280 && h >= 800)
        return QRect(available.left() + (w - 1280) / 2, available.top() + (h - 800) / 2, 1280, 800);
    return QRect(available.left() + w * 11 / 100, available.top() + h * 25 / 1000, w * 78 / 100, h * 95 / 100);
}

QString QZelMainWindow::RecentFilePath()
{
    // LoadRecentFiles and SaveRecentFiles both take the path from here, so they cannot drift
    // apart.
    return ZELInterface::programDataPath() + QStringLiteral("/RecentFile.txt");
}

bool QZelMainWindow::Init()
{
    // The order below matters: the group must exist before CreateMenus fills it, the central
    // window must be initialised before the View menu takes its dock entries, and the menus must
    // exist before their signals are connected. Each failure goes through Release, so a false
    // result leaves no central window, menus or group behind.
    SetTitleText(QStringLiteral("DORV%1").arg(QLatin1String(kVersion)));
    setShowDragImage(true);
    // The live view wants all of a small screen: maximise and restore from the title bar.
    setCanShowMax(true);

    m_group = new (std::nothrow) QActionGroup(this);
    if (!m_group) {
        Release();
        return false;
    }
    // The one group carries the entries of different menus as a common source of the triggered
    // signal. If it were exclusive, a tick in one menu would clear the ticks in the others; the
    // sets of alternatives are kept by OnSigUpdateMenuActions instead.
    m_group->setExclusive(false);
    m_central = new (std::nothrow) QZelCentralWindow(this);
    if (!m_central || !m_central->Init() || !CreateMenus()) {
        Release();
        return false;
    }
    m_layout = new (std::nothrow) QVBoxLayout;
    if (!m_layout) {
        Release();
        return false;
    }
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_central);
    SetLayoutEx(m_layout);

    // The && stops at the first connection that fails, which then fails Init as a whole. Both
    // windows get the same triggered signal, and the central window is connected first, so it
    // handles an entry before this window does.
    const bool wired =
        connect(m_group, &QActionGroup::triggered, m_central, &QZelCentralWindow::OnMenuActionTriggered) &&
        connect(m_group, &QActionGroup::triggered, this, &QZelMainWindow::OnMenuActionTriggered) &&
        connect(m_central, &QZelCentralWindow::SigUpdateMenuBarActions, this, &QZelMainWindow::UpdateMenuBarActions) &&
        connect(m_central, &QZelCentralWindow::SigUpdateMenuActions, this, &QZelMainWindow::OnSigUpdateMenuActions) &&
        connect(m_central, &QZelCentralWindow::SigHBEngineChanged, this, &QZelMainWindow::OnSigHBEngineChanged) &&
        // Displays start with their first frame, after the menus were last brought up to date:
        // the engine menu is decided again each time the View menu opens.
        connect(m_menus[MenuView], &QMenu::aboutToShow, this, &QZelMainWindow::UpdateEngineMenu);
    if (!wired) {
        Release();
        return false;
    }

    // No camera is selected yet, so the Camera entries start grey. UpdateMenuBarActions enables
    // them once the central window reports one.
    SetCameraActionsEnabled(false);
    m_menus[MenuEngine]->setEnabled(true);

    // May stay null when memory is short; CascadeOffset then gives no shift and the window still
    // opens.
    m_windowSlot.reset(new (std::nothrow) ClientWindowSlot);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen to ask, an area of 1280 x 800 is assumed, which InitialGeometry fills
    // exactly from (0, 0).
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QRect place = InitialGeometry(available);
    resize(place.size());
    move(place.topLeft() + CascadeOffset(place.size(), available));
    // Comes after the resize, so a share of a narrow screen that is below the minimum is widened
    // here: 78% of 800 is 624, which becomes 700.
    setMinimumSize(700, 450);
    return true;
}

QPoint QZelMainWindow::CascadeOffset(const QSize& size, const QRect& available) const
{
    // The shift depends on this instance's slot index and keeps the size and the screen area in
    // view. No slot, as before Init, means no shift.
    return m_windowSlot ? ClientWindowSlot::Offset(m_windowSlot->Index(), size, available) : QPoint();
}

void QZelMainWindow::PlaceOnScreen()
{
    // Centres the window at its present size on the screen it is on, with the primary screen as
    // fallback. The area's own left and top are added because they need not be 0: in an area of
    // 1920 x 1040 that starts at (0, 40), a window of 1280 x 800 goes to (320, 160) before the
    // cascade shift.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(QPoint(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2) +
         CascadeOffset(size(), area));
}

void QZelMainWindow::Release()
{
    // May run more than once, as it does when Init fails and the destructor follows: each pointer
    // is set to null after its delete, and deleting null does nothing. The central window goes
    // first, while the menus and the group still exist. The lists hold plain pointers to menus and
    // actions, so they are emptied here too.
    delete m_central;
    m_central = nullptr;
    for (JUXCustomMenu*& menu : m_menus) {
        delete menu;
        menu = nullptr;
    }
    m_texts.clear();
    m_recentActions.clear();
    m_recentFiles.clear();
    delete m_group;  // the actions are children of this window and go with it
    m_group = nullptr;
}

JUXCustomMenu* QZelMainWindow::Menu(int which) const
{
    // Null both for an index out of range and for a menu that is not made yet.
    return which >= 0 && which < MenuCount ? m_menus[which] : nullptr;
}

// ---- Menus ---------------------------------------------------------------------------------------

bool QZelMainWindow::CreateMenus()
{
    // The menus are all made before they are filled, because Open Recent and the View sub-menus
    // are hung into other menus further down. They have no parent, so this window owns them and
    // Release deletes them; after a false return Init calls it for those made so far.
    for (int i = 0; i < MenuCount; ++i) {
        m_menus[i] = new (std::nothrow) JUXCustomMenu(nullptr);
        if (!m_menus[i])
            return false;
        m_menus[i]->setTitle(tr(kMenuTitles[i]));
        // The object is remembered with its source text for RetranslateMenus. A top-level menu
        // appears twice in the list, once for its own title and once for its title bar button.
        m_texts.append({m_menus[i], kMenuTitles[i]});
    }
    auto addTitleMenu = [this](int which) -> bool {
        JUXCustomPushButton* button = AddTitleBarMenu(tr(kMenuTitles[which]), m_menus[which]);
        if (!button)
            return false;
        m_texts.append({button, kMenuTitles[which]});
        return true;
    };
    // Takes the rows of one menu out of the table and keeps their order. A separator has no text
    // and no action of its own here, so it joins neither the group nor the list for translation.
    auto addEntries = [this](int which) -> bool {
        for (const Entry& e : kEntries) {
            if (e.menu != which)
                continue;
            if (!e.text) {
                m_menus[which]->addSeparator();
                continue;
            }
            // The parent is this window rather than the menu, so deleting a menu leaves its
            // actions alive until the window goes.
            auto* action = new (std::nothrow) QAction(tr(e.text), this);
            if (!action)
                return false;
            // The id is how FindAction and the trigger handler recognise the entry; its text
            // changes with the language and would not do.
            action->setData(e.id);
            action->setCheckable(e.checkable);
            m_menus[which]->addAction(action);
            m_group->addAction(action);
            m_texts.append({action, e.text});
        }
        return true;
    };

    // File, with Open Recent right after "Open".
    if (!addTitleMenu(MenuFile) || !addEntries(MenuFile))
        return false;
    // A menu is inserted before an action, so "right after Open" is reached by naming Save, the
    // entry that follows Open in the table.
    QAction* save = FindAction(ActionId::SaveProject);
    m_menus[MenuFile]->insertMenu(save, m_menus[MenuRecent]);
    m_menus[MenuFile]->setToolTipsVisible(true);
    // Has to wait until the Recent menu and the group exist, because AddRecentFile ignores its
    // call without them.
    LoadRecentFiles();

    if (!addTitleMenu(MenuView))
        return false;
    // The order here is the order of the sub-menus in the View menu.
    for (int sub : {MenuDisplayMode, MenuFilter, MenuVerticalSync, MenuEngine, MenuDivision}) {
        if (!addEntries(sub))
            return false;
        m_menus[MenuView]->addMenu(m_menus[sub]);
    }
    m_menus[MenuView]->addSeparator();
    m_menus[MenuView]->setToolTipsVisible(true);
    // The docks' show/hide entries, as the central window offers them; Qt handles them.
    if (QMenu* popup = m_central->createPopupMenu()) {
        // The popup serves just to collect the entries. They must not be its children, or the
        // delete below would take them out of the View menu again; separators are left behind for
        // that reason too. These actions do not join the group or the list of texts, so the
        // trigger handlers and RetranslateMenus do not touch them.
        for (QAction* a : popup->actions()) {
            if (!a->isSeparator())
                m_menus[MenuView]->addAction(a);
        }
        delete popup;
    }
    for (int top : {MenuCamera, MenuSetting, MenuTool, MenuLang, MenuHelp}) {
        if (!addTitleMenu(top) || !addEntries(top))
            return false;
    }

    // The display starts at 30 fps, without filtering and without vertical synchronization.
    // Setting a tick from code does not emit triggered, so this shows the state without running a
    // command. The result of FindAction is used unchecked: each id named here needs a row in
    // kEntries.
    for (int id : {ActionId::DisplayMode30, ActionId::FilterDisabled, ActionId::VerticalSyncOff})
        FindAction(id)->setChecked(true);
    // Filtering and vertical synchronization belong to the D3D engine, so the stored engine
    // decides both the tick and whether those two menus can be opened.
    const bool gdi = IsGdiEngine();
    FindAction(ActionId::EngineGDI)->setChecked(gdi);
    FindAction(ActionId::EngineDirect3D)->setChecked(!gdi);
    m_menus[MenuFilter]->setEnabled(!gdi);
    m_menus[MenuVerticalSync]->setEnabled(!gdi);
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    // The stored value is an offset from Division1: 0 ticks 1-Division, 1 ticks 4-Division and 2
    // ticks 9-Division, so the three ids must be consecutive. Another value, or the -1 used
    // without settings, ticks none.
    const int division = cfg ? cfg->GetFrameShowFlage() : -1;
    for (int i = 0; i < 3; ++i)
        FindAction(ActionId::Division1 + i)->setChecked(division == i);

    UpdateFileActions();
    return true;
}

void QZelMainWindow::RetranslateMenus()
{
    // Translates from the source text, not from the text now shown, which may already be a
    // translation; this is what makes the way back to English work. The recent projects are not in
    // the list, because their texts are file paths.
    for (const MenuText& t : m_texts) {
        const QString text = tr(t.source);
        if (auto* menu = qobject_cast<QMenu*>(t.object))
            menu->setTitle(text);
        else if (auto* action = qobject_cast<QAction*>(t.object))
            action->setText(text);
        else if (auto* button = qobject_cast<JUXCustomPushButton*>(t.object))
            button->setText(text);
    }
    // The tool tips that explain a grey entry are not in the list either, so they are composed
    // again in the new language.
    UpdateFileActions();  // the File menu's reasons
}

QAction* QZelMainWindow::FindAction(int id) const
{
    // Null before Init and after Release. The search returns the first match, so it suits ids that
    // occur once; the recent projects share a single id and are found through m_recentActions
    // instead.
    if (!m_group)
        return nullptr;
    for (QAction* a : m_group->actions()) {
        if (a->data().toInt() == id)
            return a;
    }
    return nullptr;
}

bool QZelMainWindow::IsGdiEngine() const
{
    // Without settings the answer is no, so the menus then behave as for D3D.
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    return cfg && cfg->GetRenderEngine() == 1;
}

// ---- Recent projects -----------------------------------------------------------------------------

void QZelMainWindow::LoadRecentFiles()
{
    // A file that cannot be opened, as on a first start, just leaves the list empty.
    QFile file(RecentFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextStream in(&file);
    // SaveRecentFiles writes UTF-8. Without the codec the stream would use the system's own, and a
    // path with other than plain ASCII letters could come back changed.
    in.setCodec(QTextCodec::codecForName("UTF-8"));
    while (!in.atEnd()) {
        QString line = in.readLine();
        // The stream already strips the line end; a further carriage return would become part of
        // the path and the file would not be found.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // An empty line ends the list, and lines after it are not read.
        if (line.isEmpty())
            break;
        // Appending keeps the order of the file, most recent first. Nothing is saved, since the
        // entries have just come from there.
        AddRecentFile(QDir::toNativeSeparators(line), true, false);
    }
}

void QZelMainWindow::AddRecentFile(const QString& path, bool append, bool save)
{
    // Keeps three things in step: the order in m_recentFiles, the action for each path, and the
    // menu. A new path goes to the end with `append`, else to the top. One already listed stays
    // where it is with `append`, else moves to the top, so a path is listed once.
    if (path.isEmpty() || !m_menus[MenuRecent] || !m_group)
        return;
    if (QAction* listed = m_recentActions.value(path)) {
        if (append)
            return;
        // The first entry is looked up once this one is out of the menu: inserted before
        // itself, it would land at the bottom.
        m_menus[MenuRecent]->removeAction(listed);
        const QList<QAction*> entries = m_menus[MenuRecent]->actions();
        m_menus[MenuRecent]->insertAction(entries.isEmpty() ? nullptr : entries.first(), listed);
        m_recentFiles.removeAll(path);
        m_recentFiles.prepend(path);
        if (save)
            SaveRecentFiles();
        return;
    }
    // Room is made before the new entry goes in, by dropping the one at the bottom, so the list
    // does not grow past kMaxRecentFiles.
    if (m_recentFiles.size() >= kMaxRecentFiles)
        RemoveRecentFile(m_recentFiles.last());
    auto* action = new (std::nothrow) QAction(path, this);
    if (!action)
        return;
    // The recent entries share this id and the path is the action's text, which is where the
    // trigger handler reads it. They are checkable so that the open project can carry a tick.
    action->setData(ActionId::RecentProject);
    action->setCheckable(true);
    m_group->addAction(action);
    m_recentActions.insert(path, action);
    const QList<QAction*> entries = m_menus[MenuRecent]->actions();
    if (append || entries.isEmpty()) {
        m_menus[MenuRecent]->addAction(action);
    } else {
        m_menus[MenuRecent]->insertAction(entries.first(), action);
    }
    if (append)
        m_recentFiles.append(path);
    else
        m_recentFiles.prepend(path);
    if (save)
        SaveRecentFiles();
}

void QZelMainWindow::RemoveRecentFile(const QString& path)
{
    // A path that is not listed is ignored. The stored file is not touched here, so the caller
    // saves when the change is to last.
    QAction* action = m_recentActions.take(path);
    if (!action)
        return;
    // AddRecentFile passes a reference to the list's own last element, which is gone after this
    // line: `path` must not be used below it.
    m_recentFiles.removeAll(path);
    if (m_group)
        m_group->removeAction(action);
    if (m_menus[MenuRecent])
        m_menus[MenuRecent]->removeAction(action);
    delete action;
}

void QZelMainWindow::SaveRecentFiles()
{
    // Written beside the list and moved over it: a write the disk refuses leaves the
    // earlier list whole (unbuffered, so the refusal is seen before the move).
    QSaveFile file(RecentFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    // One path to a line, in menu order, which is the form LoadRecentFiles reads.
    QTextStream out(&file);
    out.setCodec(QTextCodec::codecForName("UTF-8"));
    for (const QString& path : m_recentFiles)
        out << path << "\r\n";
    // The stream holds text back in its own buffer. Flushing it first makes a failed write show in
    // the status; without the commit, QSaveFile drops the new file and keeps the old one.
    out.flush();
    if (out.status() == QTextStream::Ok)
        file.commit();
}

void QZelMainWindow::CheckRecentFile(const QString& path)
{
    // Ticks the entry with exactly this path and clears the others; an empty path clears them all.
    // A click flips the tick of a checkable entry by itself, so this also puts the ticks right
    // after a choice that changed nothing.
    for (auto it = m_recentActions.constBegin(); it != m_recentActions.constEnd(); ++it)
        it.value()->setChecked(it.key() == path);
}

void QZelMainWindow::OpenRecentFile(const QString& path)
{
    // Handled here and not in OpenProject, which would answer with a message that the project is
    // already open. The click has just removed the tick of the open project, so it is set again.
    if (path == COMMONINTERFACE::getProjectFilePath()) {
        CheckRecentFile(path);
        // The open project stays as it is. Its file, though, may have gone or become unreadable
        // since: said, or the choice would seem to do nothing.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            Information(tr("The project file %1 was deleted or can no longer be read. The cameras stay as they "
                           "are; Save writes the project to it again.")
                            .arg(path));
        return;
    }
    // A project that cannot be opened leaves the menu and the stored list. The project path is
    // cleared as well, so the next Save asks for a file.
    if (!OpenProject(path)) {
        COMMONINTERFACE::setProjectFilePath(QString());
        RemoveRecentFile(path);
        SaveRecentFiles();
    }
}

// ---- Projects ------------------------------------------------------------------------------------

int QZelMainWindow::Information(const QString& text)
{
    return JUXCustomMessageBox::information(this, text, tr("Prompt"), JUXCustomMessageBox::BtnOk, QString(),
                                            QString());
}

bool QZelMainWindow::OpenProject(const QString& path)
{
    // True when the file was a valid project, even if no camera matched it, or is open already;
    // false when it is invalid, no path was given or the central window is gone. OpenRecentFile
    // drops its entry on false, so a project whose cameras are merely unplugged stays listed.
    if (!m_central)
        return false;
    // The cameras of a project are matched against those found, so the first search has to end
    // before the file is read. The waiting dialog runs its own event loop, and the timer closes it
    // once the search is over.
    if (!m_central->IsFirstEnumFinished()) {
        JUXCustomLoadingDialog waiting(this);
        waiting.SetLabelText(tr("Searching for the camera in the same subnet with the computer..."));
        QTimer poll;
        connect(&poll, &QTimer::timeout, &waiting, [this, &waiting] {
            if (!m_central || m_central->IsFirstEnumFinished())
                waiting.close();
        });
        poll.start(kEnumPollMs);
        waiting.exec();
        poll.stop();
        // The dialog may have ended another way; the wait is not over before the pass is.
        while (m_central && !m_central->IsFirstEnumFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, kEnumPollMs);
        // Events were handled during the wait, so the central window is checked again before it is
        // used.
        if (!m_central)
            return false;
    }
    // An empty path is what a cancelled file dialog gives; it ends here without a message.
    if (path.isEmpty())
        return false;
    if (path == COMMONINTERFACE::getProjectFilePath()) {
        Information(tr("The project file is already opened."));
        return true;
    }
    // Asked before the new project changes the cameras, while the old settings can still be saved.
    AskSaveProject();

    const QString native = QDir::toNativeSeparators(path);
    QStringList unmatched;
    // The result is 0 for a file that is invalid or missing, 1 when none of its cameras is found,
    // and 2 when the project was opened. With 2, `unmatched` may still name cameras that are
    // absent.
    const int result = m_central->OpenProjectFile(native, &unmatched);
    if (result == 0) {
        Information(tr("Invalid file or the file doesn't exist."));
    } else if (result == 1) {
        // The file is good, so it is remembered, but it does not become the current project: the
        // project path stays as it was.
        AddRecentFile(native, false, true);
        Information(tr("Failed to find the device that matches the project file."));
    } else if (result == 2) {
        COMMONINTERFACE::setProjectFilePath(native);
        AddRecentFile(native, false, true);
        UpdateFileActions();
        if (!unmatched.isEmpty()) {
            // Composes a numbered list from 1, so the second missing camera reads "2." and its
            // name, indented by eight spaces.
            QString text = tr("Can't find the following matching device:") + QStringLiteral("\r\n");
            for (int i = 0; i < unmatched.size(); ++i)
                text += QStringLiteral("        %1. %2\r\n").arg(i + 1).arg(unmatched.at(i));
            text += tr("Please check whether the device is connected or occupied.");
            Information(text);
        }
    }
    // The tick follows the current project path whatever the result, so an attempt that failed
    // does not leave it on the wrong entry.
    CheckRecentFile(COMMONINTERFACE::getProjectFilePath());
    return result == 1 || result == 2;
}

void QZelMainWindow::AskSaveProject()
{
    // The question is asked just when there is something to save and a file to save it to: Save
    // must be enabled, which needs an open camera and no acquisition. The caller goes on whatever
    // the answer is, and also when the save fails.
    QAction* save = FindAction(ActionId::SaveProject);
    if (!save || !save->isEnabled() || COMMONINTERFACE::getProjectFilePath().isEmpty())
        return;
    if (JUXCustomMessageBox::ask(this, tr("Save the project file?"), tr("Ask"), JUXCustomMessageBox::BtnYesNo,
                                 QString(), QString()) == 1)
        SaveProject();
}

QString QZelMainWindow::AskProjectSavePath()
{
    // Empty when the user cancels, which both callers take as the end of the save.
    const QString chosen = ZELInterface::getSaveFileName(this, tr("Saving the project file."), QString(), QString(),
                                                         tr(kProjectFilter));
    return QDir::toNativeSeparators(chosen);
}

bool QZelMainWindow::WriteProject(const QString& path)
{
    // The central window replaces the file only once the whole project is written: a
    // failed save leaves the earlier file as it was.
    if (m_central && m_central->SaveProjectFile(path))
        return true;
    // The failure is reported here, so the callers do not show a message of their own.
    Information(tr("Saving the project file failed."));
    return false;
}

void QZelMainWindow::ShowSavedHint(const QString& path)
{
    JUXCustomSaveDoneHintDlg hint(this, QString(), QString());
    // The "/select," prefix makes the link in the hint stand for the file inside its folder.
    hint.SetMsgText(tr("Saved."), QStringLiteral("/select,") + path);
    hint.exec();
}

void QZelMainWindow::SaveProject()
{
    QString path = COMMONINTERFACE::getProjectFilePath();
    // Tells a file just chosen from the current one: a new one enters the recent list, while a
    // plain save leaves the order of that list alone.
    bool newPath = false;
    if (path.isEmpty()) {
        path = AskProjectSavePath();
        if (path.isEmpty())
            return;
        newPath = true;
    }
    if (!WriteProject(path)) {
        // After a failed write the project counts as having no file, so the next Save asks for a
        // path instead of trying the same one again.
        COMMONINTERFACE::setProjectFilePath(QString());
        CheckRecentFile(QString());
        return;
    }
    if (newPath)
        AddRecentFile(path, false, true);
    COMMONINTERFACE::setProjectFilePath(path);
    CheckRecentFile(path);
    ShowSavedHint(path);
}

void QZelMainWindow::SaveProjectAs()
{
    const QString path = AskProjectSavePath();
    // A cancelled or failed Save As changes nothing: unlike in SaveProject, the current project
    // keeps its path and its tick.
    if (path.isEmpty() || !WriteProject(path))
        return;
    COMMONINTERFACE::setProjectFilePath(path);
    AddRecentFile(path, false, true);
    CheckRecentFile(path);
    // The project may have got its first path just now, which is what Save As waits for to be
    // enabled.
    UpdateFileActions();
    ShowSavedHint(path);
}

// ---- Menu states ---------------------------------------------------------------------------------

void QZelMainWindow::UpdateFileActions()
{
    QAction* open = FindAction(ActionId::OpenProject);
    QAction* save = FindAction(ActionId::SaveProject);
    QAction* saveAs = FindAction(ActionId::SaveProjectAs);
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    if (!save || !saveAs || !list)
        return;
    // Looks at every camera in the list, not just the selected one: a single camera that acquires
    // greys Open, Open Recent, Save and Save As, and one connected camera is enough for Save
    // otherwise.
    bool grabbing = false;
    bool connected = false;
    for (int i = 0; i < list->GetCount(); ++i) {
        QCameraBasicTask* entry = list->GetCameraAt(i);
        QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
        if (!task)
            continue;
        grabbing = grabbing || task->IsGrabbing();
        connected = connected || task->IsConnected();
    }
    // The reasons below decide the state too: an entry is enabled exactly when its reason is
    // empty, so the tool tip and the grey look cannot disagree. Acquisition is named first, and
    // Save As takes over the reason of Save before it looks for a missing file.
    const bool hasPath = !COMMONINTERFACE::getProjectFilePath().isEmpty();
    // A grey entry says why it is grey where the pointer rests on it; an enabled one says nothing.
    const QString openWhy = grabbing ? tr("Stop acquisition first: a project cannot be opened while a camera acquires.")
                                     : QString();
    const QString saveWhy = grabbing     ? tr("Stop acquisition first: a project cannot be saved while a camera acquires.")
                            : !connected ? tr("Open a camera first: a project keeps the settings of the open cameras.")
                                         : QString();
    const QString saveAsWhy = !saveWhy.isEmpty() ? saveWhy
                              : !hasPath         ? tr("The project has no file yet: Save asks for one.")
                                                 : QString();
    if (open) {
        open->setEnabled(!grabbing);
        open->setToolTip(openWhy);
    }
    if (m_menus[MenuRecent]) {
        m_menus[MenuRecent]->setEnabled(!grabbing);
        // A sub-menu shows in its parent as an action, and the tool tip has to sit on that action
        // to appear there.
        m_menus[MenuRecent]->menuAction()->setToolTip(openWhy);
    }
    save->setEnabled(saveWhy.isEmpty());
    save->setToolTip(saveWhy);
    saveAs->setEnabled(saveAsWhy.isEmpty());
    saveAs->setToolTip(saveAsWhy);
}

void QZelMainWindow::SetCameraActionsEnabled(bool enabled)
{
    // The actions are gathered first and changed afterwards, so a missing one leaves the whole set
    // as it was instead of half switched.
    QList<QAction*> actions;
    for (int id = kFirstCameraAction; id <= kLastCameraAction; ++id) {
        QAction* a = FindAction(id);
        if (!a)
            return;
        actions.append(a);
    }
    for (QAction* a : actions)
        a->setEnabled(enabled);
}

void QZelMainWindow::UpdateEngineMenu()
{
    // Runs when the View menu opens and from UpdateMenuBarActions. Without a camera list the
    // engine menu keeps its present state, and just the tool tip is brought in line with it.
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    if (list && m_menus[MenuEngine])
        m_menus[MenuEngine]->setEnabled(list->IsNoRenderStarted());
    // A grey sub-menu says why it is grey where the pointer rests on it.
    if (m_menus[MenuEngine])
        m_menus[MenuEngine]->menuAction()->setToolTip(
            m_menus[MenuEngine]->isEnabled()
                ? QString()
                : tr("Stop acquisition first: the rendering engine cannot change while a camera's picture is shown."));
    // These two menus are switched elsewhere, by the engine in use; here the reason is merely read
    // off their state.
    for (int which : {MenuFilter, MenuVerticalSync}) {
        if (m_menus[which])
            m_menus[which]->menuAction()->setToolTip(
                m_menus[which]->isEnabled() ? QString() : tr("Available with the D3D rendering engine only."));
    }
}

void QZelMainWindow::UpdateMenuBarActions(int nType, int nCameraID)
{
    UpdateFileActions();
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    // The lines further down use FindAction without a check, so the Camera entries are tested for
    // once up front.
    for (int id = kFirstCameraAction; id <= kLastCameraAction; ++id) {
        if (!FindAction(id))
            return;
    }
    if (!list)
        return;
    UpdateEngineMenu();
    const bool gdi = IsGdiEngine();
    m_menus[MenuFilter]->setEnabled(!gdi);
    m_menus[MenuVerticalSync]->setEnabled(!gdi);

    // No camera selected, another kind of item or a camera that is gone all end up as closed. Past
    // the check for closed, `task` is therefore not null.
    QCameraTask* task = isMainCameraKind(nType) ? mainTaskOf(list, nCameraID) : nullptr;
    const int state = task ? task->GetState() : CAMERA_STATE_CLOSED;
    if (state == CAMERA_STATE_CLOSED) {
        SetCameraActionsEnabled(false);
        return;
    }
    // An open camera that does not acquire allows everything, except that Basic Features stays
    // grey while the features are locked.
    if (state == CAMERA_STATE_OPEN) {
        SetCameraActionsEnabled(false);
        for (int id = ActionId::ImportFeatures; id <= kLastCameraAction; ++id)
            FindAction(id)->setEnabled(true);
        FindAction(ActionId::BasicFeatures)->setEnabled(!task->IsFeatureLocked());
    } else if (state == CAMERA_STATE_GRABBING) {
        // During acquisition Import Features, Export Features and File Access are greyed, while
        // Event Monitor and Save GenICam XML stay available; Basic Features again depends on the
        // lock. In a state other than these three the entries keep what they had.
        SetCameraActionsEnabled(true);
        for (int id : {ActionId::ImportFeatures, ActionId::ExportFeatures, ActionId::FileAccess})
            FindAction(id)->setEnabled(false);
        if (task->IsFeatureLocked())
            FindAction(ActionId::BasicFeatures)->setEnabled(false);
    }
}

void QZelMainWindow::OnSigHBEngineChanged(uint nMode, long lCameraID)
{
    // The kind passed here just has to be one of the two camera kinds, which are treated alike, so
    // this also serves a USB camera. The mode is not needed, because the state is read from the
    // camera itself.
    UpdateMenuBarActions(kMainKindGigECamera, int(lCameraID));
}

void QZelMainWindow::OnSigUpdateMenuActions(int nActionID)
{
    // The groups lie between these two ids, and each id in the range must have an entry, as the
    // ticks below are set without a check.
    for (int id = ActionId::DisplayMode30; id <= ActionId::Division9; ++id) {
        if (!FindAction(id))
            return;
    }
    // Does by hand what an exclusive group would do, for one set of alternatives at a time:
    // DisplayMode60 ticks "60 fps", clears "30 fps" and "Disable Display" and leaves the other
    // menus alone. An id outside the groups changes nothing.
    for (const auto& group : kCheckGroups) {
        if (nActionID < group[0] || nActionID > group[1])
            continue;
        for (int id = group[0]; id <= group[1]; ++id)
            FindAction(id)->setChecked(id == nActionID);
        return;
    }
}

void QZelMainWindow::OnMenuActionTriggered(QAction* pAction)
{
    if (!pAction || !m_central)
        return;
    // Just the project entries and Exit are handled here. The central window gets the same signal
    // for the others, so they fall through to the default.
    switch (pAction->data().toInt()) {
    case ActionId::OpenProject: {
        const QString path = ZELInterface::getOpenFileName(this, tr("Select a project file."), QString(),
                                                           tr(kProjectFilter));
        OpenProject(QDir::toNativeSeparators(path));
        break;
    }
    case ActionId::RecentProject:
        OpenRecentFile(pAction->text());
        break;
    case ActionId::SaveProject:
        SaveProject();
        // SaveProject may have set or cleared the project path without refreshing the entries, and
        // Save As depends on that path. SaveProjectAs does its own refresh.
        UpdateFileActions();
        break;
    case ActionId::SaveProjectAs:
        SaveProjectAs();
        break;
    case ActionId::Exit:
        // Goes through closeEvent, so Exit asks the same question as the window's close button.
        close();
        break;
    default:
        break;
    }
}

QStringList QZelMainWindow::UnwritableDataFolders()
{
    // A file is made and written in each, the way the client saves: a folder that is missing,
    // read-only or on a full disk refuses it.
    QStringList unwritable;
    for (const QString& folder : {ZELInterface::programDataPath(), ZELInterface::userDataPath()}) {
        // A data folder without a path counts as unwritable, and the home folder is named in its
        // place so that the warning has something to show.
        const QString shown = folder.isEmpty() ? QDir::homePath() : folder;
        QTemporaryFile probe(folder + QStringLiteral("/.write-check-XXXXXX"));
        // The tests run from left to right and stop at the first that fails. The flush is needed
        // because the single byte may just sit in a buffer, and a full disk would show up when it
        // is really written. The probe file removes itself at the end of each round.
        if (folder.isEmpty() || !probe.open() || probe.write("x", 1) != 1 || !probe.flush())
            unwritable.append(shown);
    }
    return unwritable;
}

void QZelMainWindow::WarnIfDataNotKept()
{
    const QStringList folders = UnwritableDataFolders();
    if (folders.isEmpty())
        return;
    QFunction::ShowMessageBox(this,
                              tr("These folders cannot be written (they are missing or read-only, or the disk is "
                                 "full):\n%1\nThe client works, but the language, settings, recent projects and "
                                 "logs kept there are not saved.")
                                  .arg(folders.join(QLatin1Char('\n'))),
                              QString(), QString(), 1);
}

void QZelMainWindow::WarnIfFirewallOn()
{
    if (m_firewall.IsFirewallEnabled())
        QFunction::ShowMessageBox(this,
                                  tr("Please turn off Windows Firewall to ensure\nthat the client can work properly."),
                                  QString(), QString(), 1);
}

// ---- Events --------------------------------------------------------------------------------------

void QZelMainWindow::closeEvent(QCloseEvent* event)
{
    // The event is left as it came, and Qt delivers a close event as accepted, so without a
    // central window this one closes without a question.
    if (!m_central)
        return;
    if (JUXCustomMessageBox::ask(this, tr("Exit the client?"), tr("Prompt"), JUXCustomMessageBox::BtnYesNo, QString(),
                                 QString()) == 1) {
        // The central window is closed first, while this window is still open around it. On a
        // refusal it is told so through ExitCancelled.
        m_central->close();
        event->accept();
    } else {
        event->ignore();
        m_central->ExitCancelled();
    }
}

void QZelMainWindow::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed, so one switch with several
    // translation files may translate the menus several times; a repeat gives the same texts.
    JUXCustomMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        RetranslateMenus();
}

void QZelMainWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter and Return end here and do not reach the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    JUXCustomMainWindow::keyPressEvent(event);
}

void QZelMainWindow::mousePressEvent(QMouseEvent* event)
{
    // A press that reaches this window closes an open feature editor before it is handled as
    // usual. The check is needed here and in moveEvent because such events can come while there is
    // no central window.
    if (m_central)
        m_central->CloseFeatureEditor();
    JUXCustomMainWindow::mousePressEvent(event);
}

void QZelMainWindow::moveEvent(QMoveEvent* event)
{
    if (m_central)
        m_central->OnMainWindowMoved();
    JUXCustomMainWindow::moveEvent(event);
}

void QZelMainWindow::showEvent(QShowEvent* event)
{
    setAttribute(Qt::WA_Mapped);
    JUXCustomMainWindow::showEvent(event);
}
