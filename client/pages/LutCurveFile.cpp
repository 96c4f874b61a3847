#include "LutCurveFile.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

namespace LutCurveFile {

bool Write(const QString& path, const QVector<QPoint>& points)
{
    // Written beside the target and moved over it at the end, so that a failed write never
    // leaves a half curve behind. Unbuffered: a write the disk takes only in part is seen
    // here, while commit() would move the cut file over the earlier one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QByteArray text;
    text.reserve(points.size() * 10);
    for (const QPoint& p : points) {
        text += QByteArray::number(p.x()) + "\r\n";
        text += QByteArray::number(p.y()) + "\r\n";
    }
    if (file.write(text) != text.size())
        return false;
    return file.commit();
}

namespace {
bool parseCoordinate(QByteArray line, int& value)
{
    if (line.endsWith('\r'))
        line.chop(1);
    bool ok = false;
    value = line.toInt(&ok, 10);
    return ok && value >= 0 && value <= kMaxCoordinate;
}
}  // namespace

ReadResult Parse(const QByteArray& text, QVector<QPoint>& points)
{
    QList<QByteArray> lines = text.split('\n');
    // A final line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.size() % 2 != 0 || lines.size() / 2 > kMaxPoints)
        return ReadResult::BadFormat;
    QVector<QPoint> read;
    read.reserve(lines.size() / 2);
    for (int i = 0; i < lines.size(); i += 2) {
        int x = 0, y = 0;
        if (!parseCoordinate(lines[i], x) || !parseCoordinate(lines[i + 1], y))
            return ReadResult::BadFormat;
        read.append(QPoint(x, y));
    }
    points = read;
    return ReadResult::Ok;
}

ReadResult Read(const QString& path, QVector<QPoint>& points)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::CannotOpen;
    // A curve file is a few kilobytes; anything far larger cannot be one.
    constexpr qint64 kLargestFile = 64 * 1024;
    if (file.size() > kLargestFile)
        return ReadResult::BadFormat;
    return Parse(file.readAll(), points);
}

}  // namespace LutCurveFile
