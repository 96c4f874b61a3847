// Start-up shared by the three host tools: application, resource bundle, translators for
// the stored language or the one given on the command line, one running copy, the window
// under the common library's native event filter, and the event loop.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct HostToolConstants
{
    QString programName;   // also the stem of the tool's own translation file
    QString iconResource;
    QString instanceName;  // name of the single-instance guard
    bool raiseRunningCopy = true;  // false: a second copy just ends
};

// The three translators of the process: the tool's own, Qt's and the control kit's,
// loaded from `folder`. Load all three first; only when every one loaded, install them for
// "Zh_cn" or remove them for "En" (another word changes nothing). False on the first file
// that does not load, with nothing installed or removed.
bool LoadTranslators(const QString& folder, const QString& programName, const QString& language);

// The language word a command line asks for: "Zh_cn" for a first argument "CH", "En" for
// "ENG" (exact case), else empty. `arguments` excludes the program path.
QString languageFromArguments(const QStringList& arguments);

// Runs a host tool; returns the event loop's exit code, or 0 when another copy runs.
int runHostTool(int argc, char** argv, const HostToolConstants& tool, const std::function<QWidget*()>& makeWindow);
