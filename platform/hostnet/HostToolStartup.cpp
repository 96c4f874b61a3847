/*
 * Takes a host tool from its arguments to its exit code. Resources and translators are set up
 * first, then the single-copy guard is asked, and only a process that passes it builds a window
 * and enters the event loop. The translators live in one process-wide set, so a later language
 * switch works on the same objects that were installed before.
 */
#include "HostToolStartup.h"

#include "HostToolInstance.h"
#include "ZELInterface.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QResource>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace {

struct Translators
{
    QTranslator own;
    QTranslator qt;
    QTranslator kit;
};

Translators& translators()
{
    // The application keeps only pointers to installed translators, so they must outlive every
    // install; removal also needs the same objects.
    static Translators instance;
    return instance;
}

}  // namespace

bool LoadTranslators(const QString& folder, const QString& programName, const QString& language)
{
    Translators& t = translators();
    if (!t.own.load(programName + QStringLiteral("_zh_CN.qm"), folder)) {
        return false;
    }
    if (!t.qt.load(QStringLiteral("qt_zh_CN.qm"), folder)) {
        return false;
    }
    if (!t.kit.load(QStringLiteral("CtlKit_zh_CN.qm"), folder)) {
        return false;
    }
    if (language == QLatin1String("Zh_cn")) {
        QCoreApplication::installTranslator(&t.own);
        QCoreApplication::installTranslator(&t.qt);
        QCoreApplication::installTranslator(&t.kit);
    } else if (language == QLatin1String("En")) {
        QCoreApplication::removeTranslator(&t.own);
        QCoreApplication::removeTranslator(&t.qt);
        QCoreApplication::removeTranslator(&t.kit);
    }
    return true;
}

QString languageFromArguments(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        return QString();
    }
    if (arguments.first() == QLatin1String("CH")) {
        return QStringLiteral("Zh_cn");
    }
    if (arguments.first() == QLatin1String("ENG")) {
        return QStringLiteral("En");
    }
    return QString();
}

int runHostTool(int argc, char** argv, const HostToolConstants& tool, const std::function<QWidget*()>& makeWindow)
{
    QApplication app(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath();
    QResource::registerResource(programFolder + QStringLiteral("/rcc/zel.rcc"));
    QCoreApplication::addLibraryPath(programFolder + QStringLiteral("/plugins"));
    QCoreApplication::setAttribute(Qt::AA_NativeWindows, false);

    QString language = ZELInterface::language();
    LoadTranslators(programFolder, tool.programName, language);
    // The first argument is the program path, so it is cut off before the language word is looked
    // for.
    const QString asked = languageFromArguments(QCoreApplication::arguments().mid(1));
    if (!asked.isEmpty()) {
        language = asked;
        // Runs a second time on the same set: "ENG" given over a stored "Zh_cn" removes what the
        // first call installed.
        LoadTranslators(programFolder, tool.programName, language);
    }
    QApplication::setWindowIcon(QIcon(tool.iconResource));

    HostToolInstance instance(tool.instanceName);
    // Asked before the window is made, so a second copy ends without showing one.
    if (instance.isAlreadyRunning(tool.raiseRunningCopy)) {
        return 0;
    }
    instance.setLanguage(language);

    // Declared after the application and the guard, so the window is destroyed before both.
    std::unique_ptr<QWidget> window(makeWindow());
    instance.setWindow(window.get());
    window->show();
    auto* filter = new ZELNativeEventFilter(window.get());
    app.installNativeEventFilter(filter);
    const int code = app.exec();
    // The filter is taken off and deleted while the window it was built with still exists.
    app.removeNativeEventFilter(filter);
    delete filter;
    return code;
}
