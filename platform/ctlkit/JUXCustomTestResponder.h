// Test hook of the kit: while a responder exists, every message box and every modal kit
// dialog is recorded and answered at once instead of running a modal loop. Without a
// responder, boxes and dialogs behave normally. GUI thread only.
#pragma once

#include "CtlKitExport.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;

// One box or dialog as it was shown.
struct CTLKIT_EXPORT JUXCustomBoxRecord
{
    enum Kind {
        Simple,         // JUXCustomMessageBox::simple
        Information,    // JUXCustomMessageBox::information
        Ask,            // JUXCustomMessageBox::ask
        Custom,         // JUXCustomMessageBox::custom (non-modal, answers through BtnClicked)
        NewMessageBox,  // JUXCustomMessageBox::newMessageBox (non-modal, recorded when shown)
        Dialog,         // a kit dialog run with exec
        Loading,        // JUXCustomLoadingDialog run with exec
        SaveDoneHint,   // JUXCustomSaveDoneHintDlg run with exec
        FolderDialog,   // the folder dialog of JUXCustomFolderSelectWidget (title, start folder as text)
    };

    Kind kind = Dialog;
    QPointer<QWidget> parent;
    QString className;   // class of the box or dialog (the most derived one)
    QString title;       // the title as shown (an empty title shows the product word)
    QString text;
    QString detail;
    int iconStyle = -1;     // JUXCustomAdaptiveStringWidget::HintIconStyle; -1 when the box has none
    int buttonStyle = -1;   // button style argument; -1 when the call has none
    QStringList buttons;    // the button texts shown, left to right
    int defaultAnswer = 0;  // what the responder answers unless told otherwise
    int answer = 0;         // what it answered
};

class CTLKIT_EXPORT JUXCustomTestResponder
{
public:
    // Decides the answer; `box` is the live box or dialog (a test may fill in or click its
    // controls, e.g. the OK button, and return box->result()).
    using Handler = std::function<int(const JUXCustomBoxRecord& record, QDialog* box)>;

    // Installs this responder for the whole process; the previous one comes back when it dies.
    JUXCustomTestResponder();
    ~JUXCustomTestResponder();
    JUXCustomTestResponder(const JUXCustomTestResponder&) = delete;
    JUXCustomTestResponder& operator=(const JUXCustomTestResponder&) = delete;

    static JUXCustomTestResponder* current();

    // Answers: the handler when set, else the fixed reply when set, else the record's default
    // answer (boxes: 1, the affirmative button; custom boxes: the index of the first button;
    // dialogs: 0, as if closed). A loading dialog without handler or reply stays until its
    // owner closes it, at most loadingTimeoutMs: 5 s, stretched by DORV_TEST_WAIT_SCALE as the
    // tests' other waits are, unless set.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setReply(int reply) { m_reply = reply; }
    void clearReply() { m_reply.reset(); }
    void setLoadingTimeoutMs(int ms) { m_loadingTimeoutMs = ms; }
    // What a kit folder dialog answers; empty (the default) means cancelled.
    void setPathReply(const QString& path) { m_pathReply = path; }
    QString pathReply() const { return m_pathReply; }
    int loadingTimeoutMs() const { return m_loadingTimeoutMs; }

    const QList<JUXCustomBoxRecord>& records() const { return m_records; }
    int count() const { return m_records.size(); }
    JUXCustomBoxRecord last() const { return m_records.isEmpty() ? JUXCustomBoxRecord() : m_records.last(); }
    void clear() { m_records.clear(); }

    // Used by the kit: records the box and returns the answer.
    int respond(JUXCustomBoxRecord record, QDialog* box);
    // Used by the kit for boxes that answer later (loading dialog): records, no answer asked.
    int record(JUXCustomBoxRecord record);
    bool hasExplicitAnswer() const { return m_handler || m_reply.has_value(); }

private:
    JUXCustomTestResponder* m_previous = nullptr;
    Handler m_handler;
    std::optional<int> m_reply;
    int m_loadingTimeoutMs;
    QString m_pathReply;
    QList<JUXCustomBoxRecord> m_records;
};
