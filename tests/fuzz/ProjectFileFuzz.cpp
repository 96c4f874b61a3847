// Project files (".yvcfg"): any file is read without harm and refused whole or read whole;
// blocks read, written again, read back the same; and the blocks the client writes for its
// cameras read back with each camera's serial number, model and values.
#include "FuzzSupport.h"
#include "ProjectFile.h"
#include "ZELFeatureImExThread.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Checks project files in one of two ways, chosen by the first flag of the input. Raw bytes go to
// Parse and, through a scratch file, to Read; if accepted, their blocks are joined, parsed again
// and compared. Otherwise blocks for one to four cameras are built with the client's formatting
// functions, joined and parsed, and then each feature text is parsed in turn and compared with the
// values it was made from. Both ways use join to write the blocks in order and checkSame to
// compare them.
QByteArray join(const QVector<ProjectBlock>& blocks)
{
    QString text;
    for (const ProjectBlock& b : blocks)
        text += ZELFeatureImExThread::FormatProjectBlock(b.serial, b.featureText);
    return text.toUtf8();
}

void checkSame(const QVector<ProjectBlock>& a, const QVector<ProjectBlock>& b)
{
    // Compared before the loop, which indexes both lists by the count of the first.
    FUZZ_CHECK(a.size() == b.size(), QStringLiteral("%1 blocks, then %2").arg(a.size()).arg(b.size()));
    for (int i = 0; i < a.size(); ++i) {
        FUZZ_CHECK(a[i].serial == b[i].serial, a[i].serial + QStringLiteral(" / ") + b[i].serial);
        FUZZ_CHECK(a[i].featureText == b[i].featureText, a[i].featureText + QStringLiteral("\n / \n") + b[i].featureText);
    }
}

// A serial number as a camera's device information holds it: up to 64 characters on one line.
QString serialFrom(dorvfuzz::Input& in)
{
    QString serial = QString::fromUtf8(in.until('\0')).left(ProjectFile::kMaxSerialLength);
    serial.remove(QLatin1Char('\r'));
    serial.remove(QLatin1Char('\n'));
    serial = serial.trimmed();
    // Only blanks or line breaks leave nothing after trimming, and then "SN" stands in, so a built
    // block always has a serial number; "\r\n A1 " becomes "A1".
    return serial.isEmpty() ? QStringLiteral("SN") : serial;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dorvfuzz::Input in(data, size);
    if (in.flag()) {
        const QByteArray bytes = in.rest();
        const QString path = dorvfuzz::scratchFolder() + QStringLiteral("/input.yvcfg");
        {
            // The scope closes and flushes the file before Read opens it.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 0;
            file.write(bytes);
        }
        QVector<ProjectBlock> parsed;
        QVector<ProjectBlock> read;
        const ProjectFile::Status status = ProjectFile::Parse(bytes, &parsed);
        FUZZ_CHECK(ProjectFile::Read(path, &read) == status, QString::fromLatin1(ProjectFile::StatusName(status)));
        // Refusal is a valid result for arbitrary bytes, as long as Read and Parse give the same
        // status.
        if (status != ProjectFile::Status::Ok)
            return 0;
        checkSame(parsed, read);
        QVector<ProjectBlock> again;
        FUZZ_CHECK(ProjectFile::Parse(join(parsed), &again) == ProjectFile::Status::Ok, QStringLiteral("rewritten"));
        checkSame(parsed, again);
        return 0;
    }

    // The blocks the client's export threads append for a few cameras.
    QVector<ProjectBlock> written;
    // Runs parallel to written: entry c holds the model and values that went into block c.
    QVector<FeatureSetContent> contents;
    const int cameras = in.range(1, 4);
    for (int c = 0; c < cameras; ++c) {
        FeatureSetContent content;
        content.hasModel = true;
        // Cleaned by WritableText before it is kept, so the later comparison is with the text that
        // was written, not with the raw units.
        content.model = ZELFeatureImExThread::WritableText(in.units(in.range(0, 20)));
        QString text = ZELFeatureImExThread::FormatHead(in.flag() ? 1 : 4, content.model);
        const int features = in.range(0, 4);
        for (int f = 0; f < features; ++f) {
            FeatureSetItem item;
            // Leaves only letters, digits and underscores. The name can end up empty or repeat an
            // earlier one; the checks below compare values by position and not names.
            item.name = QString::fromLatin1(in.until('\0')).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
            item.type = QStringLiteral("StringReg");
            item.value = ZELFeatureImExThread::WritableText(in.units(in.range(0, 12)));
            content.items.append(item);
            text += ZELFeatureImExThread::FormatFeatureElement(item.name, item.type, item.value);
        }
        text += ZELFeatureImExThread::FormatTail();
        // The serial number is read after the camera's features, and the seeds in MakeSeeds follow
        // that order.
        written.append({serialFrom(in), text});
        contents.append(content);
    }
    QVector<ProjectBlock> read;
    const ProjectFile::Status status = ProjectFile::Parse(join(written), &read);
    FUZZ_CHECK(status == ProjectFile::Status::Ok, QString::fromLatin1(ProjectFile::StatusName(status)));
    checkSame(written, read);
    // Indexing contents by c relies on checkSame, which has just matched the number of blocks read
    // with the number written.
    for (int c = 0; c < read.size(); ++c) {
        FeatureSetContent back;
        FUZZ_CHECK(ZELFeatureImExThread::ParseFeatureSet(read[c].featureText, &back), read[c].featureText);
        FUZZ_CHECK(back.model == contents[c].model, back.model + QStringLiteral(" / ") + contents[c].model);
        // The count has to match first, since the loop uses the same index in both item lists.
        FUZZ_CHECK(back.items.size() == contents[c].items.size(), read[c].featureText);
        for (int f = 0; f < back.items.size(); ++f)
            FUZZ_CHECK(back.items[f].value == contents[c].items[f].value,
                       back.items[f].value + QStringLiteral(" / ") + contents[c].items[f].value);
    }
    return 0;
}
