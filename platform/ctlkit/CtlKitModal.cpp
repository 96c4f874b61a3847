/*
 * Lets an installed test responder answer a modal dialog in place of the user, and runs the
 * caller's own loop when there is none.
 */
#include "CtlKitModal.h"

#include "JUXCustomObject.h"

#include <QPointer>

namespace CtlKitModal {

JUXCustomBoxRecord recordFor(QDialog* dialog, JUXCustomBoxRecord::Kind kind, const QString& title)
{
    JUXCustomBoxRecord record;
    record.kind = kind;
    record.parent = dialog->parentWidget();
    record.className = QString::fromLatin1(dialog->metaObject()->className());
    record.title = title;
    return record;
}

int run(QDialog* dialog, JUXCustomBoxRecord record, bool& finishedFlag, const std::function<int()>& runLoop)
{
    JUXCustomTestResponder* responder = JUXCustomTestResponder::current();
    if (!responder)
        return runLoop();
    finishedFlag = false;
    // respond() may delete the dialog, so this guard is tested before the flag or the dialog is
    // touched again.
    QPointer<QDialog> alive(dialog);
    const int answer = responder->respond(record, dialog);
    if (!alive)
        return QDialog::Rejected;  // deleted while it was up (its parent went away): as if closed
    if (finishedFlag)
        return dialog->result();
    dialog->done(answer);
    return answer;
}

}  // namespace CtlKitModal
