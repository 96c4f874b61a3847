// "Saved" hint: a completion message and, when a path was given, a link that opens the
// file manager on it. The link argument is "/select,<file>" (its folder is opened) or a
// path of a file or folder, as the system names it (a back-slash is part of a name); one
// that names nothing is read once more with back-slashes as slashes, as a Windows path. The
// path is handed to the desktop's opener as one argument, never to a shell.
#pragma once

#include "JUXCustomDialog.h"

class QLabel;
class JUXCustomAdaptiveStringWidget;

class CTLKIT_EXPORT JUXCustomSaveDoneHintDlg : public JUXCustomDialog
{
    Q_OBJECT
public:
    // `title` empty shows the product word; `text` is the initial message.
    explicit JUXCustomSaveDoneHintDlg(QWidget* parent = nullptr, const QString& title = QString(),
                                      const QString& text = QString());

    void SetMsgText(const QString& message, const QString& linkArgument);
    QString MsgText() const;
    QString LinkArgument() const { return m_argument; }
    // The folder the link opens; empty when the argument names nothing that exists.
    QString LinkFolder() const;
    // Opens LinkFolder() with the desktop's file manager; false when there is nothing to open.
    // Where no program opens it, the link's place says where the files are once the desktop
    // has answered.
    bool OpenLink();
    // The link's place says where the files are instead, as when OpenLink failed.
    void ShowFolderUnopened();
    QLabel* LinkLabel() const { return m_link; }

protected:
    JUXCustomBoxRecord testRecord() override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    JUXCustomAdaptiveStringWidget* m_hint = nullptr;
    QLabel* m_link = nullptr;
    QString m_argument;
    bool m_folderUnopened = false;
};
