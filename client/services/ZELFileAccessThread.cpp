/*
 * Makes one file copy between host and camera each time the thread is started. SetTask leaves the
 * mode and both names behind m_taskLock; run() takes its own copies, lets the lock go, calls the
 * SDK with the camera task held and turns the result code into one end signal. The task must be
 * set before the start, as a running thread ignores a new one.
 */
#include "ZELFileAccessThread.h"

#include "AppErrorCode.h"
#include "CameraTaskHold.h"
#include "Evlog.h"
#include "QCameraTask.h"
#include "QFunction.h"

ZELFileAccessThread::ZELFileAccessThread(int cameraIndex, QObject* parent)
    : QThread(parent), m_cameraIndex(cameraIndex)
{
}

ZELFileAccessThread::~ZELFileAccessThread()
{
    // run() enters no event loop of its own, so wait() is what blocks here until the SDK call has
    // returned.
    quit();
    wait();
}

void ZELFileAccessThread::SetTask(int mode, const QString& localPath, const QString& cameraFileName)
{
    if (isRunning())
        return;
    QMutexLocker guard(&m_taskLock);
    m_mode = mode;
    m_localPath = localPath;
    m_cameraFileName = cameraFileName;
}

void ZELFileAccessThread::run()
{
    int mode = 0;
    QString localPath;
    QString cameraFileName;
    {
        QMutexLocker guard(&m_taskLock);
        mode = m_mode;
        localPath = m_localPath;
        cameraFileName = m_cameraFileName;
    }
    // Any other mode ends the run without an end signal.
    if (mode != FILE_ACCESS_WRITE_TO_CAMERA && mode != FILE_ACCESS_READ_FROM_CAMERA)
        return;

    // This code stands when the hold yields no camera task.
    int code = CAMERA_POINT_NULL_RETURN;
    {
        // Held for the whole copy: a camera closed or lost meanwhile is freed only after
        // the SDK has returned from the copy.
        CameraTaskHold hold(m_cameraIndex);
        if (hold) {
            code = mode == FILE_ACCESS_READ_FROM_CAMERA ? hold.task()->FileAccessRead(localPath, cameraFileName)
                                                        : hold.task()->FileAccessWrite(localPath, cameraFileName);
        }
    }
    if (code == 0) {
        emit SigEndFileAccessThread(mode, true, QString());
        return;
    }
    EVLOG_AT(5, "ZEL", "ZELFileAccessThread::run", "File access (mode %d) failed with %d.", mode, code);
    emit SigEndFileAccessThread(mode, false,
                                QStringLiteral("\r\n") + tr("SDK Error:%1").arg(QFunction::GetErrorCodeText(code)));
}
