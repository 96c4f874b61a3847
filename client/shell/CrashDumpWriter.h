// The client's crash dump: fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) are
// caught on an alternate stack; the handler writes the signal and a backtrace of the
// crashing thread to "<user data>/Dump/DORV3.1_<yyyyMMddhhmmss>.DMP" (local time of the
// crash) and ends the process without the system's own report.
#pragma once

#include <QDateTime>
#include <QString>

namespace clientcrash {

// The dump folder: the user-data folder + "/Dump".
QString DumpFolder();
// The dump file of a crash at `localTime`.
QString DumpFilePath(const QDateTime& localTime);

// Works out the folders at start-up (the handler itself may not allocate) and installs the
// handlers for the life of the process.
void InstallCrashDumpHandler();

// Writes a dump as the handler would, for the current time, without ending the process;
// false when the file cannot be created.
bool WriteCrashDumpNow(int signalNumber);

}  // namespace clientcrash
