/*
 * Supplies the dump folder, the file name pattern and the title to the crashdump module, which
 * does the installing and writing.
 */
#include "CrashDumpWriter.h"

#include "CrashDump.h"
#include "ZELInterface.h"

namespace clientcrash {

namespace {
const char kDumpVersion[] = "3.1";
const char kPattern[] = "%1/DORV3.1_%2.DMP";
}  // namespace

QString DumpFolder()
{
    return ZELInterface::userDataPath() + QStringLiteral("/Dump");
}

QString DumpFilePath(const QDateTime& localTime)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the folder path is
    // not taken for a place.
    return QString::fromLatin1(kPattern).arg(DumpFolder(), localTime.toString(QStringLiteral("yyyyMMddhhmmss")));
}

void InstallCrashDumpHandler()
{
    crashdump::install(DumpFolder(), QString::fromLatin1(kPattern),
                       QStringLiteral("DORV CAPTURE ") + QLatin1String(kDumpVersion));
}

bool WriteCrashDumpNow(int signalNumber)
{
    return crashdump::writeNow(signalNumber);
}

}  // namespace clientcrash
