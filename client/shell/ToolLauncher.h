// The tool programs the client starts, and the two things it asks of a running one: its
// language and to close. A running tool is reached through its single-instance local
// socket, one request line each ("language" answers with the tool's language word,
// "close" runs the window's own close handling). Programs are started detached with an
// argument list, never through a shell.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace ToolLauncher {

enum Tool : int { IpConfigurator, FirmwareUpdater, SystemInfo, ImportExportTool, NicConfigurator, ToolCount };

// Program file, beside the client's own executable.
QString programFile(Tool tool);
// The tool's single-instance socket, in the user's private runtime folder.
QString serverName(Tool tool);
// "ENG" for the language "En", "CH" for anything else.
QString argumentFor(const QString& language);

// Starts the tool from the client's program folder with the argument for the stored
// language; false when it could not be started (nothing is shown).
bool launch(Tool tool);

// The language word of the running tool; empty when none answers within the time-out.
QString runningLanguage(Tool tool, int timeoutMs);
// Asks the running tool to close; false when none answers.
bool requestClose(Tool tool, int timeoutMs);
// Waits (blocking) until the tool's socket stops answering, at most `timeoutMs`; true
// when it is gone.
bool waitUntilGone(Tool tool, int timeoutMs);

// Test seam: when set, starts a process in place of QProcess::startDetached.
using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
void setStarter(Starter starter);

}  // namespace ToolLauncher
