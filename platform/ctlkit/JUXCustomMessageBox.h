// Message boxes of the kit. Modal: simple, information, ask (1 = the affirmative answer,
// 0 = the other answer or the box closed; the affirmative answer is suggested unless the
// caller suggests the other). Non-modal: custom (reports the clicked button
// through BtnClicked) and newMessageBox (the caller shows and deletes it).
// An empty title shows the product word.
#pragma once

#include "JUXCustomDialog.h"

#include <QList>
#include <QStringList>

class JUXCustomAdaptiveStringWidget;

class CTLKIT_EXPORT JUXCustomMessageBox : public JUXCustomDialog
{
    Q_OBJECT
public:
    // Button styles of information and ask; any other value shows OK alone (information)
    // or Yes and No (ask).
    enum ButtonStyle {
        BtnOk = 5,
        BtnOkCancel = 6,
        BtnYesNo = 7,
    };

    // A box with `buttons`; the n-th button finishes the box with `results[n]`.
    JUXCustomMessageBox(QWidget* parent, JUXCustomBoxRecord::Kind kind, int iconStyle, const QString& text,
                        const QString& detail, const QString& title, const QStringList& buttons,
                        const QList<int>& results);
    ~JUXCustomMessageBox() override;

    static int simple(QWidget* parent, const QString& text, const QString& detail = QString(),
                      const QString& title = QString(), int iconStyle = 0);
    // `text1` and `text2`, when not empty, replace the texts of the first and second button.
    static int information(QWidget* parent, const QString& text, const QString& title = QString(),
                           int buttonStyle = BtnOk, const QString& text1 = QString(),
                           const QString& text2 = QString());
    // `suggested` is the answer the box starts with: its button carries the accent and the
    // focus, and Enter gives it. Suggest 0 where the affirmative answer could do harm.
    static int ask(QWidget* parent, const QString& text, const QString& title = QString(),
                   int buttonStyle = BtnYesNo, const QString& text1 = QString(), const QString& text2 = QString(),
                   int suggested = 1);
    // Non-modal box with one button per text; a click emits BtnClicked(text) and closes the box.
    // With `deleteOnClose` the box deletes itself when it closes.
    static JUXCustomMessageBox* custom(QWidget* parent, const QStringList& buttons, int iconStyle,
                                       const QString& text, const QString& title, bool deleteOnClose = true,
                                       const QString& detail = QString());
    static JUXCustomMessageBox* newMessageBox(QWidget* parent, const QString& text, const QString& detail = QString(),
                                              const QString& title = QString(), int iconStyle = 0);

    JUXCustomBoxRecord::Kind boxKind() const { return m_kind; }
    QString text() const;
    QString detail() const;
    int iconStyle() const;
    int buttonStyle() const { return m_buttonStyle; }
    QStringList buttonTexts() const;
    QList<JUXCustomPushButton*> buttons() const { return m_buttons; }
    // The button of the suggested answer: the first one unless suggest() chose another.
    JUXCustomPushButton* suggestedButton() const;
    // Makes the button that finishes the box with `answer` the suggested one; an answer no
    // button gives changes nothing.
    void suggest(int answer);

signals:
    void BtnClicked(const QString& text);

protected:
    JUXCustomBoxRecord testRecord() override;
    void showEvent(QShowEvent* event) override;

private:
    int runBox();
    void answerWith(int answer);
    // What the index-th button finishes the box with.
    int resultOf(int index) const;

    JUXCustomBoxRecord::Kind m_kind;
    int m_buttonStyle = -1;
    JUXCustomAdaptiveStringWidget* m_hint = nullptr;
    QList<JUXCustomPushButton*> m_buttons;
    QList<int> m_results;
    int m_suggested = 0;  // index of the suggested button
    bool m_recordedOnShow = false;
};
