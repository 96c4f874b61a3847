// Lookup-table curve files: any bytes are read without harm; a curve read is written and
// reads back the same.
#include "FuzzSupport.h"
#include "LutCurveFile.h"

#include <QFile>

// Writes the fuzz input to a scratch file, reads it as a curve through both Read and Parse, then
// writes an accepted curve to a second file and checks that it reads back equal. The application
// is started once here, before the first input, and each input overwrites the same scratch files.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = dorvfuzz::scratchFolder() + QStringLiteral("/curve.lut");
    {
        // The inner scope closes the file, and so flushes it, before Read opens the same path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QVector<QPoint> points;
    const LutCurveFile::ReadResult result = LutCurveFile::Read(path, points);
    QVector<QPoint> parsed;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // Inputs above 65536 bytes go through Read alone, without the comparison.
    if (size <= 64 * 1024)
        FUZZ_CHECK(LutCurveFile::Parse(bytes, parsed) == result, QStringLiteral("Read and Parse disagree"));
    if (result != LutCurveFile::ReadResult::Ok)
        return 0;
    FUZZ_CHECK(!points.isEmpty() && points.size() <= LutCurveFile::kMaxPoints, QString::number(points.size()));

    const QString copy = dorvfuzz::scratchFolder() + QStringLiteral("/copy.lut");
    FUZZ_CHECK(LutCurveFile::Write(copy, points), copy);
    QVector<QPoint> back;
    FUZZ_CHECK(LutCurveFile::Read(copy, back) == LutCurveFile::ReadResult::Ok, copy);
    FUZZ_CHECK(back == points, QStringLiteral("curve changed on a round trip"));
    return 0;
}
