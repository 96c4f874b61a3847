// Frameless main window of the kit (a QDialog underneath) with its own title bar.
// Title-bar styles: 0 full (menus, minimise, maximise when allowed, close), 1 compact
// (title and close). Escape does not close it.
#pragma once

#include "JUXCustomObject.h"
#include "JUXCustomTestResponder.h"

#include <QDialog>
#include <QList>

class QLayout;
class QSizeGrip;
class JUXCustomMenu;
class JUXCustomPushButton;
class JUXCustomTitleBar;

class CTLKIT_EXPORT JUXCustomMainWindow : public QDialog
{
    Q_OBJECT
public:
    enum TitleBarStyle { TitleBarFull = 0, TitleBarCompact = 1 };

    explicit JUXCustomMainWindow(int titleBarStyle = TitleBarFull, QWidget* parent = nullptr);
    ~JUXCustomMainWindow() override;

    void SetTitleText(const QString& text);
    QString TitleText() const;
    void SetLayoutEx(QLayout* layout);
    QWidget* BodyWidget() const { return m_body; }

    // Adds a menu button to the title bar; a click pops the menu up below the button.
    JUXCustomPushButton* AddTitleBarMenu(const QString& text, JUXCustomMenu* menu);
    JUXCustomMenu* titleBarMenu(JUXCustomPushButton* button) const;

    void setCanShowMax(bool can);
    bool canShowMax() const;
    // The resize grip in the bottom-right corner.
    void setShowDragImage(bool show);
    bool isDragImageShown() const;

    JUXCustomTitleBar* TitleBar() const { return m_titleBar; }

    int exec() override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    JUXCustomTitleBar* m_titleBar = nullptr;
    QWidget* m_body = nullptr;
    QSizeGrip* m_grip = nullptr;
    bool m_showGrip = false;
    bool m_finished = false;
    QList<QPair<JUXCustomPushButton*, JUXCustomMenu*>> m_menus;
};
