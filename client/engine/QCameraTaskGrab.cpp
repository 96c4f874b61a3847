// QCameraTask: acquisition. Start and stop, the grab thread, statistics and the decoders
// of the embedded frame information.
#include "QCameraTask.h"

#include "AppErrorCode.h"

int QCameraTask::StartGrabbing()
{
    return CAMEAR_OPERATE_ERROR;
}

int QCameraTask::StopGrabbing()
{
    StopThreads();
    if (GetState() != CAMERA_STATE_GRABBING)
        return CAMERA_NOT_GRABBING;
    return CAMEAR_OPERATE_ERROR;
}

int QCameraTask::XML_TLParamsLock(bool lock)
{
    return CAMEAR_OPERATE_ERROR;
}

bool QCameraTask::GetFrameData(void* dest, size_t destSize, float* frameRate)
{
    return false;
}

void QCameraTask::FrameDataCallBack(void* dest, size_t destSize, float* frameRate, bool* success, void* user)
{
    const bool ok = user && static_cast<QCameraTask*>(user)->GetFrameData(dest, destSize, frameRate);
    if (success)
        *success = ok;
}

float QCameraTask::GetBandwidth()
{
    return m_bandwidth.load();
}

void QCameraTask::GetImageSize(uint32_t& width, uint32_t& height) const
{
    width = m_width.load();
    height = m_height.load();
}

void QCameraTask::GetEmbeddedInfo(uint32_t& mask, EmbeddedFrameInfo& info) const
{
    std::lock_guard<std::mutex> guard(m_embeddedLock);
    mask = m_embeddedMask;
    info = m_embeddedInfo;
}

void QCameraTask::GetSaveBufferStatus(uint32_t& fillPercent, uint32_t& takenOut, uint32_t& dropped) const
{
    fillPercent = m_queueFillPercent.load();
    takenOut = m_queueTakenOut.load();
    dropped = m_queueDropped.load();
}

void QCameraTask::GrabThreadProc()
{
}
