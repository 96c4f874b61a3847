#include "CtlKitDesktopOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace CtlKitDesktopOpen {

namespace {

// How long xdg-open may run before it counts as having opened the address. On desktops
// without their own opener it starts the program and waits for it to end (a browser, a file
// manager window): by then it found a program, and what that program ends with later is not
// the opening's answer. A failure (nothing opens it, the file is gone) ends it within this: on
// a machine without a desktop or browser, xdg-open tries each browser it knows and the Perl
// MIME lookup before it gives up, 2 to 2.6 s on a busy 8-core machine and beyond 3 s at times,
// when a shorter wait took the failure for an opening and the user was told nothing. A longer
// wait costs nothing where the opening works: nothing is shown for it.
constexpr int kDefaultOpenWaitMs = 10000;

int openWaitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("DORV_DESKTOP_OPEN_WAIT_MS", &ok);
    return ok && ms >= 0 ? ms : kDefaultOpenWaitMs;
}

}  // namespace

void open(const QUrl& url, QObject* context, std::function<void(bool opened)> done)
{
    QPointer<QObject> receiver(context);
    const auto answer = [receiver, done](bool opened) {
        if (receiver && done)
            done(opened);
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    QCoreApplication* app = QCoreApplication::instance();
    if (opener.isEmpty() || !app || !url.isValid()) {
        answer(url.isValid() && QDesktopServices::openUrl(url));
        return;
    }
    // Owned by the application, not the caller: a program xdg-open starts may stay its child
    // for as long as it runs (generic desktops), and ending xdg-open early could stop the
    // opening half-way.
    auto* process = new QProcess(app);
    process->setProgram(opener);
    // A local file goes as its whole path (never read as an option): every desktop's opener
    // takes one, whatever it makes of escapes in file URLs.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    process->setArguments({path.startsWith(QLatin1Char('/')) ? path : url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    // Whatever the opened program prints goes where the application's own output goes, as for
    // any program it starts, instead of piling up unread.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // One answer, whichever comes first: the opener's end or the wait's.
    const auto answered = std::make_shared<bool>(false);
    const auto answerOnce = [answered, answer](bool opened) {
        if (*answered)
            return;
        *answered = true;
        answer(opened);
    };
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [process, answerOnce](int code, QProcess::ExitStatus status) {
                         // xdg-open ends with 0 once a program took the address; 3 when it found
                         // none (4 on desktops whose own opener failed, 2 for a file that is gone).
                         answerOnce(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answerOnce](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;  // the end of a process that ran is answered by finished()
        answerOnce(false);
        process->deleteLater();
    });
    // The wait runs from the moment xdg-open has started.
    auto* wait = new QTimer(process);
    wait->setSingleShot(true);
    wait->setInterval(openWaitMs());
    QObject::connect(process, &QProcess::started, wait, qOverload<>(&QTimer::start));
    QObject::connect(wait, &QTimer::timeout, process, [process, answerOnce] {
        if (process->state() == QProcess::Running)
            answerOnce(true);
    });
    process->start();
}

}  // namespace CtlKitDesktopOpen
