// Path fields of the kit: the folder (or file) select field and the browse button field.
#pragma once

#include "JUXCustomObject.h"

#include <QWidget>

class JUXCustomLineEdit;
class JUXCustomPushButton;

// A path field with a select button. In folder mode (the default) the button opens a folder
// dialog and puts the chosen folder into the field. In file mode the field is read-only and
// the owner answers the button itself (SigSelectClicked) and sets the text. The button emits
// SigSelectClicked in both modes.
class CTLKIT_EXPORT JUXCustomFolderSelectWidget : public QWidget, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomFolderSelectWidget(QWidget* parent = nullptr, bool folderMode = true);

    void setFolderMode(bool folderMode);
    bool isFolderMode() const { return m_folderMode; }
    void setText(const QString& text);
    QString text() const;
    void setDialogTitle(const QString& title) { m_dialogTitle = title; }

    JUXCustomLineEdit* lineEdit() const { return m_edit; }
    JUXCustomPushButton* selectButton() const { return m_button; }

signals:
    void SigSelectClicked();
    void SigFolderChanged(const QString& folder);

protected:
    void changeEvent(QEvent* event) override;

private:
    void onSelect();
    void retranslate();

    bool m_folderMode = true;
    QString m_dialogTitle;
    JUXCustomLineEdit* m_edit = nullptr;
    JUXCustomPushButton* m_button = nullptr;
};

// A read-only path field with an open button; the owner answers openBtnClicked().
class CTLKIT_EXPORT JUXCustomBrowserBtn : public QWidget, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomBrowserBtn(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    // The button's picture in all four item states.
    void setButtonImage(const QString& image);
    JUXCustomPushButton* GetOpenBtn() const { return m_button; }
    JUXCustomLineEdit* lineEdit() const { return m_edit; }

signals:
    void openBtnClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    JUXCustomLineEdit* m_edit = nullptr;
    JUXCustomPushButton* m_button = nullptr;
};
