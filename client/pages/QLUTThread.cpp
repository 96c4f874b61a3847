/*
 * Runs one pass per start(): it reads the camera's table into plot points or writes a prepared
 * list back, as the mode says. The caller sets the mode, and for a write the points, before
 * starting. Results come back as signals, while the curve itself waits in m_points for
 * GetPoints(), so that member serves as input for a write and as output of a read.
 */
#include "QLUTThread.h"

#include "CFeatureAccessor.h"

#include <QMutexLocker>

#include <cmath>

QLUTThread::QLUTThread() = default;

// run() has no event loop to leave, so it is wait() that holds the destructor until the pass is
// over and the members are no longer in use.
QLUTThread::~QLUTThread()
{
    quit();
    wait();
}

void QLUTThread::SetMode(int mode)
{
    QMutexLocker lock(&m_lock);
    m_mode = mode;
}

void QLUTThread::SetPoints(const QVector<QPoint>& points)
{
    QMutexLocker lock(&m_lock);
    m_points = points;
}

QVector<QPoint> QLUTThread::GetPoints() const
{
    QMutexLocker lock(&m_lock);
    return m_points;
}

QVector<int> QLUTThread::ColumnIndices(int indexMax)
{
    QVector<int> indices;
    if (indexMax < 1)
        return indices;
    const float xRate = float(kColumns) / float(indexMax);
    // Each column takes the first camera index that falls on it. A table smaller than the
    // plot leaves columns without an index of their own; they repeat the index before
    // them, so that the curve always has a point for every column.
    int i = 0;
    for (int c = 0; c < kColumns; ++c) {
        // The index only moves forward. With an indexMax of 1023, column 1 takes index 4, as 3 x
        // 0.313 is still below 1. With 160, the rate is 2, so column 1 repeats index 0 and column
        // 2 takes index 1.
        while (i < indexMax && int(float(i) * xRate) < c)
            ++i;
        if (i < indexMax && int(float(i) * xRate) == c)
            indices.append(i);
        else
            indices.append(i > 0 ? i - 1 : 0);
    }
    return indices;
}

void QLUTThread::run()
{
    bool expected = false;
    if (!m_busy.compare_exchange_strong(expected, true))
        return;
    int mode = 0;
    QVector<QPoint> entries;
    {
        // The write works on its own copy, so the lock is not held during the slow camera access.
        QMutexLocker lock(&m_lock);
        mode = m_mode;
        if (mode == ModeWrite)
            entries = m_points;
    }
    switch (mode) {
    case ModeLoad:
        ReadLutInfo();
        emit SigLoadFromCameraFinished();
        break;
    case ModeWrite:
        emit SigSetToCameraFinished(WriteCurve(entries));
        break;
    case ModeRead:
        ReadLutInfo();
        break;
    default:
        break;
    }
    m_busy.store(false);
}

void QLUTThread::ReadLutInfo()
{
    CFeatureAccessor* a = CFeatureAccessor::GetInstance();
    bool enabled = false;
    bool checked = false;
    if (a && a->IsNodeAvailable(QStringLiteral("LUTEnable")) && !a->IsNodeLocked(QStringLiteral("LUTEnable"))) {
        enabled = true;
        int value = 0;
        // The box counts as checked only if the read succeeds and gives exactly 1.
        checked = a->GetBoolValue("LUTEnable", value) && value == 1;
    }
    emit SigEnabledGroup(enabled, checked);

    int64_t cur = 0, indexMax64 = 0, valueMax64 = 0, lo = 0;
    // Without both ranges there is no scale for the plot. The previous curve stays and
    // SigUpdateLUTInfo is not sent.
    if (!a || !a->GetIntValue("LUTIndex", cur, indexMax64, lo) || !a->GetIntValue("LUTValue", cur, valueMax64, lo))
        return;
    const int indexMax = int(indexMax64);
    const int valueMax = int(valueMax64);
    const float xRate = indexMax != 0 ? float(kColumns) / float(indexMax) : 0.0f;
    const float yRate = valueMax != 0 ? float(kColumns) / float(valueMax) : 0.0f;

    QVector<QPoint> curve;
    int64_t value = 0;  // a failed read keeps the previous column's value
    const QVector<int> indices = ColumnIndices(indexMax);
    for (int c = 0; c < indices.size(); ++c) {
        // The index selects the entry that the following read of the value refers to, so it has to
        // be set first.
        a->SetIntValue("LUTIndex", uint32_t(indices[c]), false);
        int64_t v = 0;
        if (a->GetIntCurValue("LUTValue", v))
            value = v;
        // Scales the value to a plot height: with a valueMax of 4096, a value of 2048 becomes 160.
        curve.append(QPoint(c, int(float(value) * yRate)));
    }
    {
        QMutexLocker lock(&m_lock);
        m_points = curve;
        m_xRate = xRate;
        m_yRate = yRate;
    }
    // Sent after the curve is stored, because the receiver fetches it with GetPoints().
    emit SigUpdateLUTInfo(indexMax, valueMax, xRate, yRate);
}

bool QLUTThread::WriteCurve(const QVector<QPoint>& entries)
{
    CFeatureAccessor* a = CFeatureAccessor::GetInstance();
    if (!a || entries.isEmpty())
        return false;
    // A refused entry does not stop the others from being written, but it makes the whole result
    // false.
    bool all = true;
    for (const QPoint& e : entries) {
        // A value goes only to the index it belongs to.
        if (!a->SetIntValue("LUTIndex", uint32_t(e.x()), false) || !a->SetIntValue("LUTValue", uint32_t(e.y()), false))
            all = false;
    }
    return all;
}
