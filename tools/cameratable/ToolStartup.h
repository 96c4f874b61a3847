// The one start-up routine of the tool programs, with the constants of each tool:
// application, resource bundle, translations for the stored or the given language,
// crash dumps and the camera SDK's log (camera tools), a single running copy, the
// window under the native event filter, and the event loop.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QLocalServer;
class QWidget;

struct ToolConstants {
    QString programName;      // file name; its translation file is programName + "_zh_CN.qm"
    QString iconResource;
    QString instanceName;     // the single-instance name
    QStringList titles;       // window titles of a running copy, in the order looked for
    enum Translators { LoadAllThenApply, InstallEachOnLoad } translators = LoadAllThenApply;
    bool cameraTool = false;
    QString dumpFolder;       // camera tools: "/Dump/..._Dump"
    QString dumpFilePattern;  // camera tools: "%1/..._%2.DMP"
    QString logTag;           // camera tools: Evlog module
    std::function<bool()> extraInit;  // camera tools: what else must work before the window
};

class ToolStartup
{
public:
    explicit ToolStartup(const ToolConstants& constants);
    ~ToolStartup();

    // The translators for "Zh_cn" or "En"; false on the first file that does not load.
    bool LoadTranslators(const QString& language);
    // Applies the stored language, then a "CH" or "ENG" first argument.
    void applyLanguage(const QStringList& arguments);
    // The language the tool runs in now ("Zh_cn" or "En").
    QString currentLanguage() const { return m_language; }

    // True when another copy runs (it was asked to raise its window); false after this
    // process took the name.
    bool IsAlreadyRunning();
    // The window the single-instance service raises or closes.
    void setWindow(QWidget* window) { m_window = window; }
    void releaseInstance();

    // Camera tools: the SDK's log folder and the tool's own extra start-up.
    bool Init();

    // main(): the whole start-up with a window factory; returns the exit code.
    static int run(int argc, char** argv, const ToolConstants& constants,
                   const std::function<QWidget*()>& makeWindow);

private:
    void serveRequest();

    ToolConstants m_constants;
    QString m_language;
    QLocalServer* m_server = nullptr;
    QWidget* m_window = nullptr;
};
