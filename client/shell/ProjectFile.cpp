/*
 * Turns the bytes of a project file into pairs of serial and feature text, or into one status for
 * the first fault found. Read fetches the bytes under a size limit and hands them to Parse, which
 * splits at the key marker, then at the data marker, and checks each block with
 * ZELFeatureImExThread's parser. Blocks gather in a local list and reach the caller only when all
 * have passed.
 */
#include "ProjectFile.h"

#include "ZELFeatureImExThread.h"

#include <QStringList>

namespace ProjectFile {

Status Parse(const QByteArray& bytes, QVector<ProjectBlock>* blocks)
{
    QVector<ProjectBlock> found;
    // The whole buffer: the QByteArray overload would stop at the first NUL byte.
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    const QString keyMarker = QString::fromLatin1(ZELFeatureImExThread::kFeatureBagKeyMarker);
    const QString dataMarker = QString::fromLatin1(ZELFeatureImExThread::kFeatureBagDataMarker);
    const QStringList pieces = text.split(keyMarker, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString& piece : pieces) {
        // Text that begins with the key marker splits into an empty first piece, which is skipped
        // here.
        if (piece.trimmed().isEmpty())
            continue;
        const QStringList parts = piece.split(dataMarker, Qt::KeepEmptyParts, Qt::CaseSensitive);
        // Two parts mean exactly one data marker: none would give one part, and two would give
        // three.
        if (parts.size() != 2)
            return Status::Malformed;
        ProjectBlock block;
        block.serial = parts.at(0).trimmed();
        block.featureText = parts.at(1);
        if (block.serial.isEmpty() || block.serial.size() > kMaxSerialLength)
            return Status::MissingSerial;
        FeatureSetContent content;
        if (!ZELFeatureImExThread::ParseFeatureSet(block.featureText, &content) ||
            content.rootTag != QLatin1String("Features"))
            return Status::NotFeatureSet;
        found.append(block);
    }
    if (found.isEmpty())
        return Status::NoBlock;
    // A null `blocks` makes this a pure check. On any failure above, the caller's list keeps its
    // old content.
    if (blocks)
        *blocks = found;
    return Status::Ok;
}

Status Read(const QString& path, QVector<ProjectBlock>* blocks)
{
    QByteArray bytes;
    switch (ZELFeatureImExThread::ReadWholeFile(path, kMaxBytes, &bytes)) {
    case ZELFeatureImExThread::FileRead::Ok:
        return Parse(bytes, blocks);
    case ZELFeatureImExThread::FileRead::TooLarge:
        return Status::TooLarge;
    case ZELFeatureImExThread::FileRead::Unreadable:
        break;
    }
    return Status::Unreadable;
}

const char* StatusName(Status status)
{
    switch (status) {
    case Status::Ok:
        return "valid";
    case Status::Unreadable:
        return "cannot be read";
    case Status::TooLarge:
        return "too large";
    case Status::NoBlock:
        return "holds no camera";
    case Status::Malformed:
        return "has a broken block";
    case Status::MissingSerial:
        return "has a block without a serial number";
    case Status::NotFeatureSet:
        return "has a block that is no feature set";
    }
    return "unknown";
}

}  // namespace ProjectFile
