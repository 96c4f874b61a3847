// QCameraTask: saving pictures and recording video; the save thread.
#include "QCameraTask.h"

#include "AppErrorCode.h"
#include "QRenderManager.h"

int QCameraTask::SaveCurrentFrame(const QString& path, int format)
{
    return CAMEAR_OPERATE_ERROR;
}

int QCameraTask::SetSaveImageEnable(bool enable)
{
    return CAMEAR_OPERATE_ERROR;
}

int QCameraTask::StartRecord(const QString& path, int format)
{
    return CAMEAR_OPERATE_ERROR;
}

int QCameraTask::StopRecord()
{
    return CAMEAR_OPERATE_ERROR;
}

QString QCameraTask::GetSavePath() const
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_savePath;
}

void QCameraTask::SetInterpolationMethod(uint32_t method)
{
    m_interpolation = method;
    if (m_renderer)
        m_renderer->SetInterpolationMethod(method);
}

bool QCameraTask::IsSupportedPixelFormat()
{
    return false;
}

void QCameraTask::SetClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

void QCameraTask::SetFreeSpaceProbe(std::function<qint64(const QString& path)> probe)
{
    m_freeSpaceProbe = std::move(probe);
}

void QCameraTask::SaveThreadProc()
{
}
