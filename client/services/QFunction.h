// The message and error-text service: error texts by AppErrorCode, the mapping between
// camera SDK statuses and AppErrorCode, message-log lines by signal from any thread,
// modal message boxes on the GUI thread, and small text helpers.
//
// The tools build the same class with DORV_QFUNCTION_TOOL defined: no prompt signal,
// and code -27 without a text of its own.
#pragma once

#include "AppErrorCode.h"

#include <QColor>
#include <QObject>
#include <QString>

class QWidget;

class QFunction : public QObject
{
    Q_OBJECT

public:
    // Message-log levels, shown as "Message", "Critical" and "Warning".
    enum MessageLevel { LevelMessage = 0, LevelCritical = 1, LevelWarning = 2 };

    // The process-wide object, created on first use; safe from any thread (the object
    // always lives on the application's thread). Null only when construction failed.
    static QFunction* GetInstance();
    // Deletes the object; at program exit.
    static void ReleaseInstance();

    // One message-log line from any thread; `source` is the camera's name or empty.
    // Levels other than 0, 1 and 2 are not emitted.
    void ShowMessage(int level, const QString& source, const QString& message);

    // Modal box of the control kit; an empty title shows as "DORV". With a detail the
    // box shows the detail as its main text and `text` below it. Called off the GUI
    // thread, the box is handed to the GUI thread and this returns at once.
    static void ShowMessageBox(QWidget* parent, const QString& text, const QString& detail = QString(),
                               const QString& title = QString(), int iconStyle = 1);

    // The English text of a code, translated in the context "QFunction".
    static QString GetErrorText(int appCode);
    // "(Error Code : 0x800000ff)": the SDK status of the code in lowercase hexadecimal.
    static QString GetErrorCodeText(int appCode);
    static int SdkToAppError(unsigned int sdkStatus);
    static unsigned int AppToSdkError(int appCode);

    // Four dotted decimal parts of 0 to 255, without blanks.
    static bool IsDottedQuad(const QString& text);
    // A dotted quad whose first part is neither multicast (224-239) nor 255.
    static bool IsValidIPv4(const QString& text);

    static QString MacToString(unsigned long long mac);
    static QString ToHexString(unsigned int value);
    // Removes the characters % / : ? > \ ' " * < | from a name meant for a folder or file.
    static void RemoveInvalidFileNameChars(QString& name);
    // The text escaped for HTML in a bold span of the colour.
    static QString ToHtmlLogLine(const QString& text, const QColor& colour);
    static QString ToHtmlParagraph(const QString& text);

signals:
    void SigShowMessage(int nMsgLogLevel, QString strSource, QString strMsg);
#ifndef DORV_QFUNCTION_TOOL
    // Emitted off the GUI thread in place of showing a box; the box appears on the GUI thread.
    void SigShowPromptByThread(int nShowType, QString strMsg, QString strTextTitle);
#endif
    void SigShowStatusBarMsg(QString message, int timeout);

#ifndef DORV_QFUNCTION_TOOL
private slots:
    void OnShowPromptByThread(int nShowType, QString strMsg, QString strTextTitle);
#endif

private:
    QFunction();
    ~QFunction() override;
};
