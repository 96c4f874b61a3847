// ZELFileAccessThread: copies one file between the host and a camera's file storage off
// the GUI thread and reports the outcome. The camera file access dialog makes one, sets
// the task, starts it and polls the camera task's progress while it runs.
#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

// The direction of one copy.
enum FileAccessMode : int {
    FILE_ACCESS_WRITE_TO_CAMERA = 0,  // the local file into the camera
    FILE_ACCESS_READ_FROM_CAMERA = 1,  // the camera file into the local file
};

class ZELFileAccessThread : public QThread
{
    Q_OBJECT

public:
    ZELFileAccessThread(int cameraIndex, QObject* parent = nullptr);
    // Waits for a running copy to end.
    ~ZELFileAccessThread() override;

    // Stores the copy to make; ignored while a copy runs.
    void SetTask(int mode, const QString& localPath, const QString& cameraFileName);

signals:
    // The mode, success, and on failure a line break and the SDK error text.
    void SigEndFileAccessThread(int nThreadType, bool bResult, QString strError);

protected:
    void run() override;

private:
    const int m_cameraIndex;
    mutable QMutex m_taskLock;  // guards the three task fields between copies
    int m_mode = 0;
    QString m_localPath;
    QString m_cameraFileName;
};
