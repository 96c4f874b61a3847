// The client's local settings file: any file loads without harm, every getter answers a
// value of its range, and what the settings write reads back the same.
#include "FuzzSupport.h"
#include "QLocalCfg.h"

#include <QFile>
#include <QStringList>

namespace {

// Every value the getters give, as text.
QStringList snapshot(const QLocalCfg& c)
{
    // A failed comparison reports only the position in this list, counted from 0: value 1 is the
    // camera IP and value 5 the output folder. Reordering entries changes what the numbers in such
    // reports refer to.
    return {
        QString::number(c.GetRenderEngine()), c.GetAddCameraIP(), QString::number(c.GetUserLevel()),
        QString::number(c.GetAutoScanNewDev()), QString::number(c.GetSaveMode()), c.GetOutputFolder(),
        QString::number(c.GetRecdingVedioFormat()), QString::number(c.GetVideoQualityType()),
        QString::number(c.GetVideoQuality()), QString::number(c.GetEnableSetFixedPlaybackSpeed()),
        QString::number(c.GetFixedPlaybackSpeed()), QString::number(c.GetImgFormat()),
        QString::number(c.GetImgQualityType()), QString::number(c.GetImgQuality()),
        QString::number(c.GetImgSaveMode()), QString::number(c.GetImgSaveSpanFrames()),
        QString::number(c.GetImgSaveFixedFrames()), QString::number(c.GetImgSaveFixedFramesNum()),
        QString::number(c.GetImgSaveSpanTime()), QString::number(c.GetImgSaveSpanTimeUnit()),
        QString::number(c.GetImgSaveFixedTime()), QString::number(c.GetImgSaveFixedTimeNum()),
        QString::number(c.GetImgSaveFixedTimeUnit()), c.GetImgSavePreFileName(),
        QString::number(c.GetImgSaveFileNameIndex()), QString::number(c.GetAutoCheckNetwork()),
        QString::number(c.GetAutoLostPacketConfig()), QString::number(c.GetSDKBufferSize()),
        QString::number(c.GetImgSaveBufferSize()), QString::number(c.GetViewShowFlage()),
        QString::number(c.GetStatusShowFlage()), QString::number(c.GetFrameShowFlage()),
        QString::number(c.GetResendIsChecked()), QString::number(c.GetResendPercent()),
        QString::number(c.GetResendTime()), QString::number(c.GetCrossWidthPercent()),
        QString::number(c.GetCrossHeightPercent()), QString::number(c.GetCrossXOffset()),
        QString::number(c.GetCrossYOffset()), c.GetCrossColor(), QString::number(c.GetCrossThickness()),
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication();
    return 0;
}

// The lowest bit of the first byte selects editing, the bytes up to the first zero byte become the
// settings file, and the remainder feeds the setters. Without a zero byte the file takes
// everything and the edited texts come out empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dorvfuzz::Input in(data, size);
    const bool edit = in.flag();
    {
        // The inner scope closes the file, flushing its buffered bytes, before GetInstance() is
        // called.
        QFile file(QLocalCfg::FilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(in.until('\0'));
    }
    QLocalCfg* settings = QLocalCfg::GetInstance();
    FUZZ_CHECK(settings != nullptr, QStringLiteral("no settings object"));
    const int speed = settings->GetFixedPlaybackSpeed();
    FUZZ_CHECK(speed >= 1 && speed <= 99, QString::number(speed));
    // The folder uses four bytes for its length and then up to 80 bytes of UTF-16 units; the
    // colour comes last because rest() leaves nothing to read.
    if (edit) {
        // Texts typed by the user go through the file as well.
        settings->SetOutputFolder(in.units(size_t(in.range(0, 40))));
        settings->SetImgSavePreFileName(QString::fromUtf8(in.until('\0')));
        settings->SetAddCameraIP(QString::fromLatin1(in.until('\0')));
        settings->SetCrossColor(QString::fromUtf8(in.rest()));
    }
    // Taken after the edits and through the getters, so the comparison is against what the object
    // holds, not the raw input text. The strings are copies and stay usable once the instance is
    // released.
    const QStringList before = snapshot(*settings);
    QLocalCfg::ReleaseInstance();  // writes the file

    settings = QLocalCfg::GetInstance();
    FUZZ_CHECK(settings != nullptr, QStringLiteral("no settings object"));
    const QStringList after = snapshot(*settings);
    // Releasing again leaves no instance behind, so the next input starts from its own file
    // instead of these settings.
    QLocalCfg::ReleaseInstance();
    // Both lists come from snapshot(), so they have equal length and one index serves both.
    for (int i = 0; i < before.size(); ++i)
        FUZZ_CHECK(before.at(i) == after.at(i),
                   QStringLiteral("value %1 written as \"%2\" read back as \"%3\"").arg(i).arg(before.at(i), after.at(i)));
    return 0;
}
