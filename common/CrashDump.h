// Crash dumps of every program: fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) are
// caught on an alternate stack; the handler writes a headline with the signal and a
// backtrace of the crashing thread to the dump file, named with the local time of the
// crash, and ends the process without the system's own report.
#pragma once

#include "DORVCommonExport.h"

#include <QDateTime>
#include <QString>

namespace crashdump {

// `folder`: the dump folder (created with its missing parents when a dump is written);
// `filePattern`: the file name pattern, %1 the folder and %2 the time as yyyyMMddhhmmss
// ("%1/DORV3.1_%2.DMP"); `headline`: the first line's text before " signal <n>". Everything
// is worked out here, so the handler itself only makes async-signal-safe calls. The
// handlers stay installed for the life of the process.
DORVCOMMON_EXPORT void install(const QString& folder, const QString& filePattern, const QString& headline);

// The file a crash at `localTime` writes, with the values of the last `install`.
DORVCOMMON_EXPORT QString filePath(const QDateTime& localTime);

// Writes a dump as the handler would, for the current time, without ending the process;
// false when the file cannot be created.
DORVCOMMON_EXPORT bool writeNow(int signalNumber);

}  // namespace crashdump
