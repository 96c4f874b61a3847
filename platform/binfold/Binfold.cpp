/*
 * Reads, splits and builds firmware packages. Both readers go through openPackage, which hands
 * over an entry table only after each offset and size has been checked against the file, so their
 * later seeks and copies rely on those checks. The writer lays out header, table and images in
 * that order. Structures go to and from disk as raw memory, so the host must be little-endian like
 * the format.
 */
#include "Binfold.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace {

const char kMagic[8] = {'B', 'I', 'N', 'F', 'O', 'L', 'D', '1'};

// Reads and checks the header and entries; false when the file is no sound package.
bool readEntries(QFile& file, QVector<BinfoldEntry>* entries)
{
    BinfoldHeader header{};
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header) ||
        std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.count == 0 ||
        header.count > kBinfoldMaxParts)
        return false;
    const quint64 fileSize = quint64(file.size());
    // Three parts give 16 + 3 * 48 = 160, the lowest offset at which an image may start.
    const quint64 tableEnd = sizeof header + quint64(header.count) * sizeof(BinfoldEntry);
    if (tableEnd > fileSize)
        return false;
    entries->resize(int(header.count));
    const qint64 tableBytes = qint64(header.count) * qint64(sizeof(BinfoldEntry));
    if (file.read(reinterpret_cast<char*>(entries->data()), tableBytes) != tableBytes)
        return false;
    for (BinfoldEntry& e : *entries) {
        // The sum is taken in 64 bits: in 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to
        // 0x10 and pass.
        if (e.size == 0 || e.offset < tableEnd || quint64(e.offset) + e.size > fileSize)
            return false;
        // Ends a name that fills all 32 bytes, so extract_dev_type can copy the field whole and
        // still give a terminated string.
        e.modelName[sizeof e.modelName - 1] = '\0';
    }
    return true;
}

bool openPackage(const char* path, QFile& file, QVector<BinfoldEntry>* entries)
{
    if (!path || !*path)
        return false;
    file.setFileName(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) && readEntries(file, entries);
}

}  // namespace

int extract_dev_type(const char* packagePath, BinfoldModel* records, int count)
{
    QFile file;
    QVector<BinfoldEntry> entries;
    if (!openPackage(packagePath, file, &entries))
        return 0;
    if (!records || count <= 0)
        return entries.size();
    const int filled = std::min(count, entries.size());
    for (int i = 0; i < filled; ++i) {
        records[i].boardType = entries[i].boardType;
        std::memcpy(records[i].modelName, entries[i].modelName, sizeof records[i].modelName);
    }
    return filled;
}

int binfold(const char* packagePath, uint32_t boardType, const char* targetPath)
{
    QFile file;
    QVector<BinfoldEntry> entries;
    if (!targetPath || !*targetPath || !openPackage(packagePath, file, &entries))
        return 0;
    for (const BinfoldEntry& e : entries) {
        // The first match wins: with duplicate board types, later entries are never reached.
        if (e.boardType != boardType)
            continue;
        if (!file.seek(e.offset))
            return 0;
        const QByteArray image = file.read(e.size);
        if (image.size() != int(e.size))
            return 0;
        // Unbuffered: a write the disk takes only in part is seen here, not lost in commit().
        QSaveFile out(QString::fromLocal8Bit(targetPath));
        // QSaveFile writes to a temporary file and puts it in place on commit(), so an early
        // return leaves an existing target untouched.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(image) != image.size() || !out.commit())
            return 0;
        return 1;
    }
    return 0;
}

bool binfoldPack(const QString& targetPath, const QVector<BinfoldPart>& parts)
{
    if (parts.isEmpty() || uint32_t(parts.size()) > kBinfoldMaxParts)
        return false;
    BinfoldHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.count = uint32_t(parts.size());
    QByteArray table;
    QByteArray body;
    // Images follow the table without gaps: two parts of 100 and 50 bytes start at 16 + 2 * 48 =
    // 112 and at 212.
    quint64 offset = sizeof header + quint64(parts.size()) * sizeof(BinfoldEntry);
    for (const BinfoldPart& part : parts) {
        // readEntries refuses a package with an empty part, so none is written. The limit keeps
        // offset and size within their 32-bit fields.
        if (part.image.isEmpty() || offset + quint64(part.image.size()) > 0xFFFFFFFFull)
            return false;
        BinfoldEntry e{};
        e.boardType = part.boardType;
        // At most 31 bytes are copied into the zeroed entry, which leaves the terminator in place.
        const QByteArray name = part.modelName.toUtf8().left(int(sizeof e.modelName) - 1);
        std::memcpy(e.modelName, name.constData(), size_t(name.size()));
        e.offset = uint32_t(offset);
        e.size = uint32_t(part.image.size());
        table.append(reinterpret_cast<const char*>(&e), sizeof e);
        body.append(part.image);
        offset += quint64(part.image.size());
    }
    // Unbuffered: a write the disk takes only in part is seen here, not lost in commit().
    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (out.write(reinterpret_cast<const char*>(&header), sizeof header) != qint64(sizeof header) ||
        out.write(table) != table.size() || out.write(body) != body.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
