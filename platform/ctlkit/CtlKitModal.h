// Internal: runs a kit dialog modally, or hands it to the test responder when one is installed.
#pragma once

#include "JUXCustomTestResponder.h"

#include <QDialog>

namespace CtlKitModal {

// Fills kind, parent, class name and title from the dialog.
JUXCustomBoxRecord recordFor(QDialog* dialog, JUXCustomBoxRecord::Kind kind, const QString& title);

// With a responder: records the dialog, asks for the answer and finishes the dialog with it
// (unless the responder's handler finished it already, then its result stands). Without one:
// runs `runLoop` (the real modal loop). `finishedFlag` is set by the dialog's done().
int run(QDialog* dialog, JUXCustomBoxRecord record, bool& finishedFlag, const std::function<int()>& runLoop);

}  // namespace CtlKitModal
