/*
 * Decides whether a command may go to the privileged helper, runs it and turns its ending into
 * text for the user. refusal() is the single gate: command() asks it before naming a program, and
 * start() and run() both go through command(), so neither launches anything for a refused setup.
 * start() returns at once and answers through a callback, while run() blocks its caller. Both read
 * the helper's reports by way of pkexecReports(), and outcome() later chooses the wording from the
 * exit code and those reports.
 */
#include "PrivilegedStep.h"

#include "CameraHostSetup.h"
#include "HostProblems.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <unistd.h>

namespace PrivilegedStep {

namespace {

constexpr int kWaitMs = 10 * 60 * 1000;  // the password question waits for the user

// A word as a shell reads it back unchanged: the user pastes the command into a shell with
// administrator rights, and a word (an adapter's name) may hold ";", "$(" or quotes.
QString shellWord(const QString& word)
{
    // The pattern needs at least one character, so an empty word is written as '' below and does
    // not vanish from the command.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+,-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: eth'0 becomes 'eth'\''0'.
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

QString sudoCommand(const Setup& setup, const QStringList& words)
{
    QStringList quoted;
    for (const QString& word : QStringList{setup.helper} + words)
        quoted << shellWord(word);
    // outcome() recognises this command among reports by its leading "sudo ", so the two must
    // change together.
    return QStringLiteral("sudo ") + quoted.join(QLatin1Char(' '));
}

// The helper's reports; where pkexec could not ask for the administrator's password (no
// authentication agent runs in the user's session, or polkit cannot be reached) and so ran
// nothing, the sudo command that does the same, for the outcome to offer.
QString pkexecReports(int exitCode, const QByteArray& output, const QString& sudo)
{
    // An empty `sudo` means the helper was started directly, without pkexec; 127 is then not
    // pkexec's answer and the output is kept.
    if (exitCode == kNoAuthorisation && !sudo.isEmpty())
        return sudo;
    return QString::fromLocal8Bit(output).trimmed();
}

}  // namespace

QString installedHelper()
{
    return QStringLiteral(DORV_HELPER_INSTALL_PATH);
}

Setup systemSetup()
{
    // The effective user id counts, so a program started through sudo is already the administrator
    // and needs no pkexec.
    return Setup{installedHelper(), CameraHostSetup::systemProgram(QStringLiteral("pkexec")),
                 QCoreApplication::applicationFilePath(), ::geteuid() == 0, CameraHostSetup::isAdministratorOnly};
}

QString refusal(const Setup& setup, const QStringList& words)
{
    // Comes first and holds for the administrator too: a helper that other users can change must
    // not be started with full rights, whoever asks.
    if (!setup.administratorOnly(setup.helper) || !setup.administratorOnly(setup.self))
        return QCoreApplication::translate(
                   "PrivilegedStep",
                   "This step changes settings of the whole system. Only the installed suite asks for administrator "
                   "rights, and this copy of the program is not installed (or can be changed by users other than "
                   "the administrator). Install the suite's package, or run the installed helper as administrator:\n%1")
            .arg(sudoCommand(setup, words));
    // An empty pkexec path matters only while the rights are still missing; the administrator
    // starts the helper directly.
    if (!setup.administrator && setup.pkexec.isEmpty())
        return QCoreApplication::translate("PrivilegedStep",
                                           "This step changes settings of the whole system, and pkexec, which asks "
                                           "for administrator rights, is not installed. Run as administrator:\n%1")
            .arg(sudoCommand(setup, words));
    return QString();
}

bool command(const Setup& setup, const QStringList& words, QString* program, QStringList* arguments)
{
    // On refusal both outputs stay untouched, so callers must test the result. Otherwise the words
    // set-mtu eth0 9000 become pkexec with the helper's path and those three words, or, for the
    // administrator, the helper with the three words alone.
    if (!refusal(setup, words).isEmpty())
        return false;
    *program = setup.administrator ? setup.helper : setup.pkexec;
    *arguments = setup.administrator ? words : QStringList{setup.helper} + words;
    return true;
}

void start(QObject* owner, const Setup& setup, const QStringList& words,
           std::function<void(int exitCode, const QString& reports)> done)
{
    QString program;
    QStringList arguments;
    if (!command(setup, words, &program, &arguments)) {
        // command() tells only that it refused, so the reason is asked for separately.
        const QString why = refusal(setup, words);
        // Goes through the event loop so that `done` is not called before start() returns, just as
        // for a real process; with `owner` as context the call is dropped if the owner is
        // destroyed first.
        QTimer::singleShot(0, owner, [done, why] { done(-1, why); });
        return;
    }
    auto* process = new QProcess(owner);
    // Reports are read from standard output alone; separate channels keep error messages out of
    // them.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    const QString sudo = setup.administrator ? QString() : sudoCommand(setup, words);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [process, done, sudo](int code, QProcess::ExitStatus status) {
                         // The code of a crashed process means nothing, so it is replaced by -1.
                         const int exitCode = status == QProcess::NormalExit ? code : -1;
                         done(exitCode, pkexecReports(exitCode, process->readAllStandardOutput(), sudo));
                         // Deleted later because this handler runs inside a signal of the process
                         // itself.
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError error) {
        // A crash also emits finished(), so reporting it here would call `done` twice. After a
        // failed start finished() never comes, which leaves this handler to report it.
        if (error != QProcess::FailedToStart)
            return;
        done(-1, process->errorString());
        process->deleteLater();
    });
    // A fixed program with fixed words: the helper checks each of them again.
    process->start(program, arguments);
}

int run(const Setup& setup, const QStringList& words, QString* reports)
{
    QString program;
    QStringList arguments;
    if (!command(setup, words, &program, &arguments)) {
        *reports = refusal(setup, words);
        return -1;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(kWaitMs)) {
        *reports = process.errorString();
        // The error text is taken before this, since ending the process by force could replace it
        // with the text of a crash.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    *reports = pkexecReports(exitCode, process.readAllStandardOutput(),
                             setup.administrator ? QString() : sudoCommand(setup, words));
    return exitCode;
}

QString outcome(int exitCode, const QString& reports)
{
    if (exitCode == kNotAuthorised || exitCode == kNoAuthorisation) {
        const QString notGranted =
            QCoreApplication::translate("PrivilegedStep", "Administrator rights were not granted, so nothing was changed.");
        // Only 127 can bring the sudo command in place of reports; without its prefix there is no
        // command to offer.
        if (exitCode == kNotAuthorised || !reports.startsWith(QLatin1String("sudo ")))
            return notGranted;
        return notGranted + QLatin1Char('\n') +
               QCoreApplication::translate("PrivilegedStep",
                                           "If no password was asked for (no authentication agent runs in this "
                                           "session), run as administrator:\n%1")
                   .arg(reports);
    }
    // Code 2 also means that the helper ran and printed its report codes, so both endings are
    // translated the same way.
    if (exitCode == 0 || exitCode == kFailed)
        return HostProblems::describe(reports);
    if (exitCode == -1)
        return reports;  // a refusal, or why the program did not start
    // Reached by other codes, such as 64 for a command line the helper does not take.
    return QCoreApplication::translate("PrivilegedStep", "The administrator step could not be run.\n%1").arg(reports);
}

}  // namespace PrivilegedStep
