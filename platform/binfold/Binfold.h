// binfold: multi-model firmware packages.
//
// Layout (little-endian): a 16-byte header {"BINFOLD1", part count, reserved}, then one
// 48-byte entry per part {board type, model name (32 bytes, NUL-terminated), offset, size,
// reserved}, then the parts' bytes. Each part is the firmware image of one board, as the
// camera loads it. A package that does not hold together (magic, counts, entries pointing
// outside the file) is refused as a whole. Not thread-safe: callers serialise their calls.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>

struct BinfoldHeader {
    char magic[8];      // 0: "BINFOLD1", no NUL
    uint32_t count;     // 8
    uint32_t reserved;  // 12
};
static_assert(sizeof(BinfoldHeader) == 16, "binfold header layout");
static_assert(offsetof(BinfoldHeader, count) == 8, "binfold header layout");

struct BinfoldEntry {
    uint32_t boardType;   // 0
    char modelName[32];   // 4
    uint32_t offset;      // 36: from the start of the file
    uint32_t size;        // 40
    uint32_t reserved;    // 44
};
static_assert(sizeof(BinfoldEntry) == 48, "binfold entry layout");
static_assert(offsetof(BinfoldEntry, modelName) == 4 && offsetof(BinfoldEntry, offset) == 36 &&
                  offsetof(BinfoldEntry, size) == 40,
              "binfold entry layout");

// One model of a package as the package splitter lists it: 36 bytes.
struct BinfoldModel {
    uint32_t boardType;   // 0
    char modelName[32];   // 4, NUL-terminated
};
static_assert(sizeof(BinfoldModel) == 36, "binfold model record layout");
static_assert(offsetof(BinfoldModel, modelName) == 4, "binfold model record layout");

constexpr uint32_t kBinfoldMaxParts = 1024;

// Without records (null or count 0): the number of models in the package. With records:
// fills at most `count` of them and returns how many were filled. 0 when the package cannot
// be read or is not a package.
int extract_dev_type(const char* packagePath, BinfoldModel* records, int count);

// Writes the part for `boardType` of the package to `targetPath` (replaced whole or not at
// all). Non-zero on success; 0 when the package is bad, has no such part, or the target
// cannot be written.
int binfold(const char* packagePath, uint32_t boardType, const char* targetPath);

// Building packages (release tooling and tests).
struct BinfoldPart {
    uint32_t boardType = 0;
    QString modelName;
    QByteArray image;
};
bool binfoldPack(const QString& targetPath, const QVector<BinfoldPart>& parts);
