// The client's top-level window: a frameless kit window whose title bar carries the seven
// menus. It owns the central window, handles the File entries itself (projects, recent
// projects, exit) and hands every other menu choice to the central window's dispatcher. It
// keeps the menus' enabled and checked states in step with the cameras, keeps the list of
// recent projects in "RecentFile.txt", asks before the client closes and warns about an
// active firewall at start.
#pragma once

#include "CFirewallHelper.h"
#include "JUXCustomMainWindow.h"

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class ClientWindowSlot;
class QAction;
class QActionGroup;
class QVBoxLayout;
class JUXCustomMenu;
class JUXCustomPushButton;
class QZelCentralWindow;

class QZelMainWindow : public JUXCustomMainWindow
{
    Q_OBJECT

public:
    static constexpr int kMaxRecentFiles = 5;

    explicit QZelMainWindow(QWidget* parent = nullptr);
    ~QZelMainWindow() override;

    bool Init();
    // Moves the shown window to its start place on the screen that holds it: centred on the
    // available area, cascaded below the windows of the clients already running.
    void PlaceOnScreen();
    bool OpenProject(const QString& path);
    void WarnIfFirewallOn();
    // Tells the user once when the folders the client keeps their things in (the settings
    // folder, the user-data folder) take no file: nothing changed would be kept.
    void WarnIfDataNotKept();
    // Those of the two folders that take no file; empty when both do.
    static QStringList UnwritableDataFolders();

    // Size and place of the window on a screen's available area: 1280 x 800 centred when it
    // fits, otherwise 78 % by 95 % of the area at 11 % and 2.5 % of it.
    static QRect InitialGeometry(const QRect& available);
    // "RecentFile.txt" in the program-data folder.
    static QString RecentFilePath();

    // ---- For the start-up and for tests -----------------------------------------------
    QZelCentralWindow* CentralWindow() const { return m_central; }
    // The first menu action carrying the id, or null.
    QAction* FindAction(int id) const;
    QStringList RecentFiles() const { return m_recentFiles; }
    QAction* RecentAction(const QString& path) const { return m_recentActions.value(path); }
    JUXCustomMenu* Menu(int which) const;
    enum MenuIndex {
        MenuFile, MenuRecent, MenuView, MenuDisplayMode, MenuFilter, MenuVerticalSync, MenuEngine,
        MenuDivision, MenuCamera, MenuSetting, MenuTool, MenuLang, MenuHelp, MenuCount
    };

public slots:
    void UpdateMenuBarActions(int nType, int nCameraID);
    // The Rendering Engine menu is enabled exactly while no camera's display runs.
    void UpdateEngineMenu();
    void OnMenuActionTriggered(QAction* pAction);
    void OnSigUpdateMenuActions(int nActionID);
    void OnSigHBEngineChanged(uint nMode, long lCameraID);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // This client's step of the cascade for a window of `size` on `available`.
    QPoint CascadeOffset(const QSize& size, const QRect& available) const;
    bool CreateMenus();
    void RetranslateMenus();
    void LoadRecentFiles();
    void AddRecentFile(const QString& path, bool append, bool save);
    void RemoveRecentFile(const QString& path);
    void OpenRecentFile(const QString& path);
    void CheckRecentFile(const QString& path);
    void SaveRecentFiles();
    void AskSaveProject();
    void SaveProject();
    void SaveProjectAs();
    // Writes the project; on failure tells the user and puts back what the file held before.
    bool WriteProject(const QString& path);
    void ShowSavedHint(const QString& path);
    void UpdateFileActions();
    void SetCameraActionsEnabled(bool enabled);
    bool IsGdiEngine() const;
    void Release();
    int Information(const QString& text);
    QString AskProjectSavePath();

    struct MenuText {
        QObject* object;  // JUXCustomMenu, QAction or title-bar button
        const char* source;
    };

    CFirewallHelper m_firewall;
    QZelCentralWindow* m_central = nullptr;
    // This client's place among the running clients' windows.
    std::unique_ptr<ClientWindowSlot> m_windowSlot;
    QVBoxLayout* m_layout = nullptr;
    QActionGroup* m_group = nullptr;
    JUXCustomMenu* m_menus[MenuCount] = {};
    QVector<MenuText> m_texts;  // everything RetranslateMenus sets again
    QStringList m_recentFiles;  // newest first
    QMap<QString, QAction*> m_recentActions;
};
