// Crash dumps of the camera tools: fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) are caught on an alternate stack and the signal and a backtrace are written
// to "<user data><dump folder>/<pattern with the time>" before the process ends.
#pragma once

#include <QString>

// `folder` is the dump folder below the user-data folder ("/Dump/IP_Configurator_Dump"),
// `filePattern` the file name pattern ("%1/IP_Configurator_%2.DMP"). Paths are worked out
// here, so the handler itself only makes async-signal-safe calls.
void installCrashDumpHandler(const QString& folder, const QString& filePattern);

// The file a crash at this moment would write (tests, and the handler's own path).
QString crashDumpPath();

// Writes a dump as the handler would, without ending the process; returns false when
// the file could not be created. For tests of the folder and file handling.
bool writeCrashDumpNow(int signalNumber);
