// The one start-up routine of the six tool programs, with the constants of each tool:
// application, resource bundle, translations for the stored or the given language,
// crash dumps and the tool's own early start-up (the camera tools), a single running copy
// on the tool's socket in the private runtime folder, the window under the native event
// filter, and the event loop.
#pragma once

#include "ZELToolInstance.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

struct ToolConstants {
    ZELTools::Tool tool = ZELTools::SystemInfo;  // program file and single-instance socket
    QString iconResource;
    enum Translators { LoadAllThenApply, InstallEachOnLoad } translators = LoadAllThenApply;
    bool raiseRunningCopy = true;    // false: a second copy just ends
    QString dumpFolder;              // crash dumps (camera tools): "/Dump/..._Dump" under the user data
    QString dumpFilePattern;         // "%1/..._%2.DMP"
    std::function<bool()> init;      // what else must work before the window (camera tools); false ends
    QString translationFolder;       // where the .qm files are; the program folder when empty
    const char* summary = "";        // what the tool does, in one line of its "--help"
};

class ToolStartup
{
public:
    explicit ToolStartup(const ToolConstants& constants);
    ~ToolStartup();

    // The translators for "Zh_cn" or "En"; false on the first file that does not load.
    // Variant A loads all three and only then installs or removes them; variant B installs
    // each right after loading it (so English needs no file at all).
    bool LoadTranslators(const QString& language);
    // Applies the stored language, then a first argument "CH" or "ENG" (exact case).
    // `arguments` includes the program path. The language is not stored.
    void applyLanguage(const QStringList& arguments);
    // The language the tool runs in now ("Zh_cn" or "En").
    QString currentLanguage() const { return m_language; }

    // True when another copy runs (it was asked to raise its window unless the tool says
    // otherwise); false after this process took the tool's socket.
    bool IsAlreadyRunning();
    // The window the single-instance service raises or closes.
    void setWindow(QWidget* window);
    void releaseInstance();

    // The tool's own early start-up; true when it has none.
    bool Init();

    // A fixed-size `window` larger than `room` (the screen's available area) is made to fit it.
    static void fitToScreen(QWidget* window, const QSize& room);
    // main(): the whole start-up with a window factory; returns the exit code.
    static int run(int argc, char** argv, const ToolConstants& constants,
                   const std::function<QWidget*()>& makeWindow);

private:
    ToolConstants m_constants;
    QString m_language = QStringLiteral("En");
    std::unique_ptr<ZELSingleInstance> m_instance;
};
