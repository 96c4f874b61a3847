// Lookup-table curve files: plain text, two lines per point (x, then y), each a signed
// decimal number ended by CR LF. Readers accept LF or CR LF, x and y in 0..320, and 1 to
// 320 points.
#pragma once

#include <QPoint>
#include <QString>
#include <QVector>

namespace LutCurveFile {

constexpr int kMaxCoordinate = 320;
constexpr int kMaxPoints = 320;

// False when the file cannot be created or written.
bool Write(const QString& path, const QVector<QPoint>& points);

enum class ReadResult { Ok, CannotOpen, BadFormat };
// Reads the whole file; `points` is changed only on Ok.
ReadResult Read(const QString& path, QVector<QPoint>& points);
// The same on text already in memory.
ReadResult Parse(const QByteArray& text, QVector<QPoint>& points);

}  // namespace LutCurveFile
