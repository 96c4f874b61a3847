#include "CtlKitDesktopOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace CtlKitDesktopOpen {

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
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process, [process, answer](int code, QProcess::ExitStatus status) {
        // xdg-open ends with 0 once a program took the address; 3 when it found none (4 on
        // desktops whose own opener failed, 2 for a file that is gone).
        answer(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;  // the end of a process that ran is answered by finished()
        answer(false);
        process->deleteLater();
    });
    process->start();
}

}  // namespace CtlKitDesktopOpen
