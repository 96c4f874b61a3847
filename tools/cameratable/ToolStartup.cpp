#include "ToolStartup.h"

#include "CrashDump.h"
#include "JUXCustomDialog.h"
#include "JUXCustomMainWindow.h"
#include "ProgramInfo.h"
#include "ZELInterface.h"
#include "ZELNativeEventFilter.h"

#include <QApplication>
#include <QBoxLayout>
#include <QIcon>
#include <QResource>
#include <QScreen>
#include <QScrollArea>
#include <QTranslator>
#include <QWidget>

namespace {

// The three translators of a tool: its own, Qt's and the control kit's. Process-wide,
// created on first use and kept until exit.
QTranslator* translator(int which)
{
    static QTranslator translators[3];
    return &translators[which];
}

QString translationFile(int which, const ToolConstants& constants)
{
    static const char* const fixed[] = {nullptr, "qt_zh_CN.qm", "CtlKit_zh_CN.qm"};
    const QString name = which == 0 ? ZELTools::programName(constants.tool) + QStringLiteral("_zh_CN.qm")
                                    : QString::fromLatin1(fixed[which]);
    const QString folder =
        constants.translationFolder.isEmpty() ? QCoreApplication::applicationDirPath() : constants.translationFolder;
    return folder + QLatin1Char('/') + name;
}

// The body of a window of the control kit (everything under its title bar); null for another.
QWidget* bodyOf(QWidget* window)
{
    if (auto* dialog = qobject_cast<JUXCustomDialog*>(window))
        return dialog->BodyWidget();
    if (auto* main = qobject_cast<JUXCustomMainWindow*>(window))
        return main->BodyWidget();
    return nullptr;
}

// The body of a window made lower than its own size goes into a scroll area in its place. A
// screen can leave less room than the body's layout can be pressed into (the driver installation
// tool, 640 x 580, on a 1024 x 768 screen scaled by 1.5, which holds 683 x 512): its lower lines
// and buttons would be cut off, the window even made taller than the screen. Scrolled, every
// part stays in reach; where the body fits, no scroll bar shows.
void scrollBody(QWidget* window)
{
    QWidget* body = bodyOf(window);
    auto* column = qobject_cast<QBoxLayout*>(window->layout());
    const int at = body && column ? column->indexOf(body) : -1;
    if (at < 0)
        return;
    column->removeWidget(body);
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("toolBodyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    // The window's own background behind the body, as before.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    column->insertWidget(at, scroll, 1);
}

}  // namespace

void ToolStartup::fitToScreen(QWidget* window, const QSize& room)
{
    // A window of one size of its own, larger than the screen leaves it (875 x 563 on an
    // 800 x 600 screen), would have its right part, with its buttons and its close button, out
    // of reach: it takes the room there is, its body scrolled where it is made lower. Elsewhere
    // it keeps its size.
    if (!window || room.isEmpty() || window->minimumSize() != window->maximumSize())
        return;
    const QSize own = window->minimumSize();
    const QSize fitted = own.boundedTo(room);
    if (fitted == own)
        return;
    window->setFixedSize(fitted);
    // A narrower window presses its layout, whose columns give way; a lower one would cut off its
    // lower rows.
    if (fitted.height() < own.height())
        scrollBody(window);
}

ToolStartup::ToolStartup(const ToolConstants& constants) : m_constants(constants) {}

ToolStartup::~ToolStartup()
{
    releaseInstance();
}

bool ToolStartup::LoadTranslators(const QString& language)
{
    const bool chinese = language == QLatin1String("Zh_cn");
    const bool english = language == QLatin1String("En");
    if (m_constants.translators == ToolConstants::LoadAllThenApply) {
        for (int i = 0; i < 3; ++i)
            if (!translator(i)->load(translationFile(i, m_constants)))
                return false;
        for (int i = 0; i < 3; ++i) {
            if (chinese)
                QCoreApplication::installTranslator(translator(i));
            else if (english)
                QCoreApplication::removeTranslator(translator(i));
        }
        if (chinese || english)
            m_language = language;
        return true;
    }
    if (!chinese) {
        if (english) {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::removeTranslator(translator(i));
            m_language = language;
        }
        return true;
    }
    m_language = language;
    for (int i = 0; i < 3; ++i) {
        if (!translator(i)->load(translationFile(i, m_constants)))
            return false;
        QCoreApplication::installTranslator(translator(i));
    }
    return true;
}

void ToolStartup::applyLanguage(const QStringList& arguments)
{
    LoadTranslators(ZELInterface::language());
    if (arguments.size() > 1) {
        if (arguments.at(1) == QLatin1String("CH"))
            LoadTranslators(QStringLiteral("Zh_cn"));
        else if (arguments.at(1) == QLatin1String("ENG"))
            LoadTranslators(QStringLiteral("En"));
    }
}

bool ToolStartup::IsAlreadyRunning()
{
    m_instance = std::make_unique<ZELSingleInstance>(ZELTools::socketPath(m_constants.tool));
    if (m_instance->isAlreadyRunning(m_constants.raiseRunningCopy)) {
        m_instance.reset();
        return true;
    }
    m_instance->setLanguage(m_language);
    return false;
}

void ToolStartup::setWindow(QWidget* window)
{
    if (m_instance) {
        m_instance->setWindow(window);
        m_instance->setLanguage(m_language);
    }
}

void ToolStartup::releaseInstance()
{
    m_instance.reset();
}

bool ToolStartup::Init()
{
    return !m_constants.init || m_constants.init();
}

int ToolStartup::run(int argc, char** argv, const ToolConstants& constants,
                     const std::function<QWidget*()>& makeWindow)
{
    if (programinfo::AnswerInfoOption(argc, argv, ZELTools::programName(constants.tool).toLocal8Bit().constData(),
                                      "[CH|ENG]", constants.summary,
                                      "  CH         show this run in Simplified Chinese\n"
                                      "  ENG        show this run in English\n"
                                      "             (without either: the language chosen in the client)\n"))
        return 0;
    auto app = std::make_unique<QApplication>(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath();
    QResource::registerResource(programFolder + QStringLiteral("/rcc/zel.rcc"));
    QCoreApplication::addLibraryPath(programFolder + QStringLiteral("/plugins"));
    QCoreApplication::setAttribute(Qt::AA_NativeWindows, false);

    ToolStartup startup(constants);
    startup.applyLanguage(QCoreApplication::arguments());
    if (!constants.dumpFolder.isEmpty())
        crashdump::install(ZELInterface::userDataPath() + constants.dumpFolder, constants.dumpFilePattern,
                           ZELTools::programName(constants.tool));
    QApplication::setWindowIcon(QIcon(constants.iconResource));

    int exitCode = 0;
    std::unique_ptr<QWidget> window;
    if (startup.Init() && !startup.IsAlreadyRunning()) {
        window.reset(makeWindow());
        startup.setWindow(window.get());
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            fitToScreen(window.get(), screen->availableGeometry().size());
        window->show();
        auto filter = std::make_unique<ZELNativeEventFilter>(window.get());
        app->installNativeEventFilter(filter.get());
        exitCode = app->exec();
        app->removeNativeEventFilter(filter.get());
        filter.reset();
        startup.setWindow(nullptr);
        startup.releaseInstance();
    }
    window.reset();
    return exitCode;
}
