// Frameless dialog of the kit with its own title bar. Styles: 0 title bar and body only,
// 1 adds an OK button below the body, 2 adds OK and Cancel. OK never accepts by itself:
// the dialog that uses it connects GetOKBtn() and decides. exec returns 1 when accepted.
#pragma once

#include "JUXCustomObject.h"
#include "JUXCustomTestResponder.h"

#include <QDialog>

class QLayout;
class QVBoxLayout;
class JUXCustomPushButton;
class JUXCustomTitleBar;
class JUXCustomTitleButton;

class CTLKIT_EXPORT JUXCustomDialog : public QDialog
{
    Q_OBJECT
public:
    enum Style { StyleBare = 0, StyleOk = 1, StyleOkCancel = 2 };

    explicit JUXCustomDialog(int style = StyleBare, QWidget* parent = nullptr);
    explicit JUXCustomDialog(QWidget* parent) : JUXCustomDialog(StyleBare, parent) {}
    ~JUXCustomDialog() override;

    int dialogStyle() const { return m_style; }

    void SetTitleText(const QString& text);
    QString TitleText() const;
    // The layout becomes the body of the dialog (a previous body layout is dropped, its
    // widgets stay children of the body).
    void SetLayoutEx(QLayout* layout);
    QWidget* BodyWidget() const { return m_body; }

    JUXCustomPushButton* GetOKBtn() const { return m_ok; }
    JUXCustomPushButton* GetCancelBtn() const { return m_cancel; }
    JUXCustomTitleButton* GetCloseBtn() const;
    void SetCloseBtnVisible(bool visible);
    JUXCustomTitleBar* TitleBar() const { return m_titleBar; }

    // Modal run. `keepPosition` false places the dialog over the centre of its parent window.
    int exec(bool keepPosition);
    int exec() override;
    void done(int result) override;
    // A dialog with a parent that nobody placed opens over the centre of its parent window,
    // also under a window manager that would otherwise put it where it likes; one without a
    // parent (a program's own window) over the centre of the screen.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Record handed to the test responder; boxes add their texts.
    virtual JUXCustomBoxRecord testRecord();
    int runModal(JUXCustomBoxRecord record);
    // Over the centre of the parent window, whole on its screen.
    void placeOverParent();
    // Over the centre of the screen. A place the window manager picked instead would stay
    // unknown to the toolkit under some window managers, which then opens the dialog's lists
    // and tips where it believes the dialog is, far from it.
    void placeOnScreen();
    void retranslateKit();

private:
    int m_style;
    bool m_finished = false;
    JUXCustomTitleBar* m_titleBar = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_footer = nullptr;
    JUXCustomPushButton* m_ok = nullptr;
    JUXCustomPushButton* m_cancel = nullptr;
};
