// Reading a project file (".yvcfg"): a sequence of blocks, each the first marker, a
// camera's serial number, the second marker and that camera's feature-set XML. The file
// is checked whole before anything is done with it, so that a broken or hostile file is
// refused before a single camera is touched.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct ProjectBlock {
    QString serial;       // trimmed
    QString featureText;  // as in the file
};

namespace ProjectFile {

// Larger files are refused unread: a project of a few dozen cameras stays far below.
constexpr qint64 kMaxBytes = qint64(64) << 20;
// Longest serial number a camera reports.
constexpr int kMaxSerialLength = 64;

enum class Status {
    Ok,
    Unreadable,     // cannot be opened or read
    TooLarge,       // above kMaxBytes
    NoBlock,        // nothing but blanks
    Malformed,      // a piece without exactly one second marker
    MissingSerial,  // a block with an empty or overlong serial number
    NotFeatureSet,  // a block whose text is not XML with the root "Features"
};

// Splits the UTF-8 text into blocks; every non-blank piece must be a valid block.
Status Parse(const QByteArray& bytes, QVector<ProjectBlock>* blocks);
// Reads the file (at most kMaxBytes) and parses it.
Status Read(const QString& path, QVector<ProjectBlock>* blocks);
// A short English description for the log.
const char* StatusName(Status status);

}  // namespace ProjectFile
