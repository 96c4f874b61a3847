/*
 * Turns save and recording settings into the values used for writing pictures and videos: queue
 * length, encoder quality, time and frame spans, file names, output folder and the codec's record
 * structure. The functions keep no state between calls, so each result follows from the arguments
 * and, for a few, from the system's memory or the file system. Out-of-range settings are mostly
 * clamped or given a default instead of being reported; FillRecordParam is the one that can refuse
 * its input. QueueNodes expects a byte cap such as the one QueueMemoryCap works out.
 */
#include "SaveRules.h"

#include "ZELInterface.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SaveRules {

namespace {

constexpr int64_t kGiB = int64_t(1) << 30;
constexpr int64_t kNearlyFullBytes = 4 * kGiB;

}  // namespace

// The larger of the setting and the rate-based count wins, then memory limits it: setting 60,
// rate-based count 100, blocks of 20,000,000 bytes and a cap of 1,000,000,000 give 50.
uint32_t QueueNodes(int settingNodes, size_t blockBytes, double frameRate, uint64_t memoryCap)
{
    const double rate = std::isfinite(frameRate) && frameRate > 0.0 ? frameRate : kQueueFallbackRate;
    const double oneSecond = std::ceil(rate * kQueueSeconds);
    double nodes = std::max(double(std::max(settingNodes, 1)), oneSecond);
    if (blockBytes > 0)
        nodes = std::min(nodes, double(memoryCap / blockBytes));
    // A block larger than the cap makes the quotient 0, so the lower bound still grants one node.
    // Clamping as double keeps the conversion to uint32_t in range.
    return uint32_t(std::clamp(nodes, 1.0, double(UINT32_MAX)));
}

uint64_t QueueMemoryCap()
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    const long pages = sysconf(_SC_PHYS_PAGES);
    if (pageSize <= 0 || pages <= 0)
        return kGiB;
    // An eighth of physical memory, lowered below to half of what is available: 16 GiB installed
    // gives 2 GiB, and 3 GiB available brings that to 1.5 GiB. If meminfo can't be read or parsed,
    // the eighth stands.
    uint64_t cap = uint64_t(pages) * uint64_t(pageSize) / 8;
    // What the system could hand out now, the file cache it would give up included.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = meminfo.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            const QList<QByteArray> fields = line.simplified().split(' ');
            bool ok = false;
            const uint64_t availableKiB = fields.size() >= 2 ? fields[1].toULongLong(&ok) : 0;
            if (ok)
                cap = std::min(cap, availableKiB * 1024 / 2);
            break;
        }
    }
    return cap;
}

uint32_t JpegQuality(int imgQuality)
{
    const int q = std::clamp(imgQuality, 0, 100);
    // Maps 0..100 onto 50..99, fraction dropped: 80 gives 89.
    return uint32_t(float(q) / 100.0f * 49.0f + 50.0f);
}

uint32_t VideoBitRate(int videoQuality)
{
    const int q = std::clamp(videoQuality, 0, 100);
    return uint32_t(float(q) / 100.0f * 8036.0f + 128.0f);
}

int64_t TimeUnitMs(int unit)
{
    switch (unit) {
    case 1:
        return 1000;
    case 2:
        return 60000;
    case 3:
        return 3600000;
    default:
        return 0;
    }
}

uint32_t FrameSpan(int spanFrames)
{
    return spanFrames < 1 ? 1u : uint32_t(spanFrames);
}

bool IsDiskFull(int64_t freeBytes, uint32_t width, uint32_t height, bool recording)
{
    // A negative count is answered as not full. From 4 GiB upwards the picture size no longer
    // matters.
    if (freeBytes < 0 || freeBytes >= kNearlyFullBytes)
        return false;
    // For 4000 x 3000 the limit is 6,000,000 bytes, or 24,000,000 while recording. The 64-bit
    // casts keep the product from wrapping.
    int64_t limit = int64_t(width) * int64_t(height) / 2;
    if (recording)
        limit *= 4;
    return freeBytes <= limit;
}

QString PictureExtension(int imgFormat)
{
    switch (imgFormat) {
    case 0:
        return QStringLiteral("bmp");
    case 1:
        return QStringLiteral("jpg");
    default:
        return QStringLiteral("raw");
    }
}

uint32_t HighestPictureIndex(const QString& folder, const QString& prefix)
{
    // The prefix is escaped so that characters such as a dot or bracket match literally. Ten
    // digits can exceed 32 bits, hence the range check below.
    const QRegularExpression pattern(QStringLiteral("^%1([0-9]{1,10})\\.(bmp|jpg|raw)$")
                                         .arg(QRegularExpression::escape(prefix)));
    uint32_t highest = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qulonglong n = match.captured(1).toULongLong(&ok);
        if (ok && n <= 0xFFFFFFFFull)
            highest = std::max(highest, uint32_t(n));
    }
    return highest;
}

QString OutputFolder(const QString& setting)
{
    QString folder = QDir::fromNativeSeparators(setting.trimmed());
    if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    // An empty setting would put pictures at the root of the file system.
    if (folder.isEmpty())
        folder = ZELInterface::userDataPath() + QStringLiteral("/Data");
    return folder;
}

// The record keeps a pointer into pathBuffer, so the buffer must outlive every use of the record.
// The limit counts UTF-8 bytes, not characters, and the extra byte holds the terminating zero. On
// false, both are left zeroed.
bool FillRecordParam(WOX_IC_RecordParam& record, uint32_t codecPixelType, uint32_t width, uint32_t height,
                     float frameRate, int videoQuality, int recordFormat, const QString& path,
                     char (&pathBuffer)[kMaxRecordPathBytes + 1])
{
    std::memset(&record, 0, sizeof record);
    std::memset(pathBuffer, 0, sizeof pathBuffer);
    const QByteArray utf8 = path.toUtf8();
    if (utf8.isEmpty() || utf8.size() > kMaxRecordPathBytes)
        return false;
    std::memcpy(pathBuffer, utf8.constData(), size_t(utf8.size()));
    record.pixelType = codecPixelType;
    record.width = uint16_t(std::min<uint32_t>(width, 0xFFFF));
    record.height = uint16_t(std::min<uint32_t>(height, 0xFFFF));
    record.frameRate = frameRate;
    record.bitRate = VideoBitRate(videoQuality);
    record.container = recordFormat == 0 ? WOX_IC_CONTAINER_AVI : WOX_IC_CONTAINER_MP4;
    record.filePath = pathBuffer;
    return true;
}

}  // namespace SaveRules
