// Multi-model firmware packages and the package library: any file is read without harm,
// every part it names comes out whole, and a package built from parts lists and yields the
// same parts.
#include "Binfold.h"
#include "FuzzSupport.h"

#include <QFile>

#include <cstring>
#include <vector>

namespace {

QString scratch(const char* name)
{
    return dorvfuzz::scratchFolder() + QLatin1Char('/') + QLatin1String(name);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the package at `path` as the firmware updater does: the models, then each part.
void readPackage(const QString& path)
{
    const QByteArray package = QFile::encodeName(path);
    const int count = extract_dev_type(package.constData(), nullptr, 0);
    FUZZ_CHECK(count >= 0 && count <= int(kBinfoldMaxParts), QString::number(count));
    if (count == 0)
        return;
    std::vector<BinfoldModel> models(size_t(count) + 1);
    std::memset(models.data(), 0x5A, models.size() * sizeof(BinfoldModel));
    FUZZ_CHECK(extract_dev_type(package.constData(), models.data(), count) == count, path);
    FUZZ_CHECK(models[size_t(count)].boardType == 0x5A5A5A5Au, QStringLiteral("a record past the count written"));
    const QByteArray target = QFile::encodeName(scratch("part.bin"));
    for (int i = 0; i < count && i < 8; ++i) {
        FUZZ_CHECK(std::memchr(models[size_t(i)].modelName, 0, sizeof models[0].modelName) != nullptr,
                   QStringLiteral("model name without its end"));
        FUZZ_CHECK(binfold(package.constData(), models[size_t(i)].boardType, target.constData()) != 0,
                   QStringLiteral("a listed part cannot be cut out"));
    }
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
    if (!in.flag()) {
        const QString path = scratch("input.pkg");
        if (writeFile(path, in.rest()))
            readPackage(path);
        return 0;
    }

    // A package built from parts: every part comes back under its board type.
    QVector<BinfoldPart> parts;
    const int count = in.range(1, 6);
    for (int i = 0; i < count; ++i) {
        BinfoldPart part;
        part.boardType = in.u32();
        part.modelName = QString::fromUtf8(in.until('\0'));
        part.image = in.bytes(in.range(1, 64));
        if (part.image.isEmpty())
            part.image = QByteArray(1, char(i));
        parts.append(part);
    }
    const QString path = scratch("built.pkg");
    FUZZ_CHECK(binfoldPack(path, parts), path);
    const QByteArray package = QFile::encodeName(path);
    std::vector<BinfoldModel> models(size_t(parts.size()));
    FUZZ_CHECK(extract_dev_type(package.constData(), models.data(), parts.size()) == parts.size(), path);
    const QByteArray target = QFile::encodeName(scratch("part.bin"));
    for (int i = 0; i < parts.size(); ++i) {
        FUZZ_CHECK(models[size_t(i)].boardType == parts[i].boardType, QString::number(i));
        const QString name = QString::fromUtf8(models[size_t(i)].modelName);
        FUZZ_CHECK(parts[i].modelName.startsWith(name), QStringLiteral("model name changed: %1").arg(name));
        // The first part of a board type is the one cut out.
        int first = 0;
        while (parts[first].boardType != parts[i].boardType)
            ++first;
        FUZZ_CHECK(binfold(package.constData(), parts[i].boardType, target.constData()) != 0, QString::number(i));
        FUZZ_CHECK(readFile(scratch("part.bin")) == parts[first].image, QStringLiteral("part changed"));
    }
    readPackage(path);
    return 0;
}
