// How a program of the suite has the privileged helper run one command: through pkexec, which
// asks for the administrator's password (or directly when the program already runs as the
// administrator). Only an installed copy does so, one whose own program and the helper can be
// changed by the administrator alone; a copy in a build folder refuses, and says the exact
// sudo command of the installed helper instead.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace PrivilegedStep {

// Exit codes: the helper's, and pkexec's own when it ran nothing.
constexpr int kFailed = 2;
constexpr int kUsage = 64;
constexpr int kNotAuthorised = 126;    // pkexec: the user dismissed the question
constexpr int kNoAuthorisation = 127;  // pkexec: not allowed, or nobody to ask

struct Setup
{
    QString helper;         // the installed helper, named by its polkit policy
    QString pkexec;         // the system's pkexec; empty where there is none
    QString self;           // the calling program
    bool administrator;     // the calling program runs as the administrator
    // Whether a file and every folder above it can be changed by the administrator alone.
    std::function<bool(const QString& path)> administratorOnly;
};
// This program on this machine.
Setup systemSetup();
QString installedHelper();

// Why `words` cannot be run from here, with the sudo command that does it (in the user's
// language); empty when they can.
QString refusal(const Setup& setup, const QStringList& words);
// The program to start and its arguments; false when refused.
bool command(const Setup& setup, const QStringList& words, QString* program, QStringList* arguments);
// Starts the command; `done` is called on the owner's thread with the exit code (-1 when it
// did not run normally) and the helper's reports. Refused commands end at once with -1 and
// the refusal.
void start(QObject* owner, const Setup& setup, const QStringList& words,
           std::function<void(int exitCode, const QString& reports)> done);
// Runs the command and waits for it (the polkit agent asks in a window of its own).
int run(const Setup& setup, const QStringList& words, QString* reports);
// What the user is told about an ended command (in the user's language): the reports of the
// helper, or why it did not run. Where pkexec could ask nobody for the password, start() and
// run() report the sudo command instead, and the outcome offers it.
QString outcome(int exitCode, const QString& reports);

}  // namespace PrivilegedStep
