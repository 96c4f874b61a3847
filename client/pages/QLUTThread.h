// Worker thread of the "Lookup Table" page: reads the camera's table ("LUTIndex" /
// "LUTValue") as 320 plot points, or writes a list of (index, value) entries into it.
#pragma once

#include <QMutex>
#include <QPoint>
#include <QThread>
#include <QVector>

#include <atomic>

class QLUTThread : public QThread
{
    Q_OBJECT

public:
    enum Mode { ModeLoad = 0, ModeWrite = 1, ModeRead = 2 };
    static constexpr int kColumns = 320;

    QLUTThread();
    ~QLUTThread() override;

    // Called on the GUI thread right before start().
    void SetMode(int mode);
    void SetPoints(const QVector<QPoint>& points);
    // The curve of the last read pass.
    QVector<QPoint> GetPoints() const;
    bool IsBusy() const { return m_busy.load(); }

    // The camera index each plot column stands for, for a table of indexMax entries.
    static QVector<int> ColumnIndices(int indexMax);

signals:
    void SigEnabledGroup(bool bEnabled, bool bCheck);
    void SigUpdateLUTInfo(int nIndexMax, int nValueMax, float fxRate, float fyRate);
    void SigLoadFromCameraFinished();
    // bAllWritten: the camera took every index and value of the write list.
    void SigSetToCameraFinished(bool bAllWritten);

protected:
    void run() override;

private:
    void ReadLutInfo();
    // True when the camera took every write.
    bool WriteCurve(const QVector<QPoint>& entries);

    std::atomic<bool> m_busy{false};
    mutable QMutex m_lock;  // guards m_mode and m_points between the GUI thread and run()
    int m_mode = ModeLoad;
    QVector<QPoint> m_points;
    float m_xRate = 0.0f;
    float m_yRate = 0.0f;
};
