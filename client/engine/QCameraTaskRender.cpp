// QCameraTask: the render manager and the display forwarders.
#include "QCameraTask.h"

#include "AppErrorCode.h"

bool QCameraTask::CreateRenderer()
{
    return true;
}

void QCameraTask::DestroyRenderer()
{
}

void QCameraTask::SetDisplayWindow(WId window)
{
    m_hasDisplayWindow = window != 0;
}

void QCameraTask::SetRenderShow(bool show) {}
bool QCameraTask::IsRenderShow() const { return false; }
void QCameraTask::SetDisplayMode(int mode) {}
bool QCameraTask::IsDisplayEnabled() const { return false; }
void QCameraTask::SetRenderMode(int mode) {}

int QCameraTask::SetDisplayRect(int port, const float source[4], const float target[4])
{
    return CAMERA_POINT_NULL_RETURN;
}

bool QCameraTask::RefreshDisplay() { return false; }
void QCameraTask::StopRender() {}
void QCameraTask::RotateLeft() {}
void QCameraTask::RotateRight() {}
void QCameraTask::ApplyRotateToSubPort(int port) {}
float QCameraTask::GetRotateAngle() const { return 0.0f; }
bool QCameraTask::IsRotateNone() const { return false; }
bool QCameraTask::IsRotate90() const { return false; }
bool QCameraTask::IsRotate180() const { return false; }
bool QCameraTask::IsRotate270() const { return false; }
bool QCameraTask::AddSubPort(int port, WId window, bool drawFrame) { return false; }
void QCameraTask::DelSubPort(int port) {}
float QCameraTask::GetActualRenderRate() const { return -4.0f; }
bool QCameraTask::IsRenderReady() const { return false; }
bool QCameraTask::IsRenderStarted() const { return false; }
bool QCameraTask::IsBayerPixelFormat() { return false; }

void QCameraTask::SetDisplayTriggerMode(uint32_t mode)
{
    m_triggerMode = mode;
}
