// The steps of the client's start and end around its main window: the camera SDK's log
// folder, the project named on the command line, the count of running copies of a
// program, and closing the client's tool programs and singletons at exit.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "ToolLauncher.h"

#include <functional>

namespace clientstartup {

// Project file extension looked for on the command line (case-sensitive).
extern const char* const kProjectExtension;

// Points the camera SDK's log at the user-data folder; a failure is logged. Always true.
bool InitZEL();

// The argument as a project path: decoded as a file name of this system (what a shell or a
// file manager passes) or, failing that, from the GBK code page; empty unless it ends in
// ".yvcfg" and names an existing regular file.
QString ProjectPathOf(const QByteArray& argument);
// The first argument (the program path included) that is a project path; empty when there
// is none.
QString FindProjectArgument(const QList<QByteArray>& arguments);
QList<QByteArray> ArgumentBytes(int argc, char** argv);

// True when exactly one running process has an executable with this base name.
bool CountProcessesByName(const QString& name);

// The tool programs the client closes at exit, in this order: IP configurator, firmware
// updater, feature import/export tool, system information tool.
const QList<ToolLauncher::Tool>& SiblingTools();

// Asks each running tool to close ("close" on its single-instance socket) and waits, at
// most `timeoutMs` per tool, until it has gone; returns the socket names that were asked.
QStringList CloseToolWindows(int timeoutMs);

// At exit: when this is the only running copy of the client, its tools are closed.
void CloseSiblingTools(const QString& ownProgramName, int timeoutMs);
// The client's singletons, last of all: camera registry, feature accessor, messages, and the
// settings, which are written here.
void ReleaseSingletons();

// SIGTERM, SIGINT and SIGHUP (the session ends, the user interrupts) run `onTerminate` on
// the GUI thread instead of killing the process, so the client can close its cameras and
// write its files. GUI thread; the previous handlers come back with Remove.
bool InstallTerminationHandler(std::function<void()> onTerminate);
void RemoveTerminationHandler();

// Runs the application's event loop until it quits. A termination signal first ends every
// event loop, the nested ones of boxes and dialogs included (they return as if closed, and
// the code that opened them finishes), then runs `orderlyEnd` from outside any loop: no
// window it removes is inside a modal loop any more. Returns the loop's exit code.
int RunUntilEnd(const std::function<void()>& orderlyEnd);

}  // namespace clientstartup
