// QCameraTask: the render manager and the display forwarders. Each forwarder does nothing
// (or answers false, 0 or -4) while the task has no render manager.
#include "QCameraTask.h"

#include "AppErrorCode.h"
#include "Evlog.h"
#include "QRenderManager.h"

#include <new>

namespace {

constexpr const char* kRenderModule = "ZEL";

}  // namespace

bool QCameraTask::CreateRenderer()
{
    // Overwrites m_renderer without deleting it, so the task must have no render manager when this
    // is called.
    m_renderer = new (std::nothrow) QRenderManager(m_cameraIndex);
    if (!m_renderer)
        return false;
    // The render manager gets a plain pointer to this task, here and in the name source below, so
    // it must be destroyed before the task is.
    m_renderer->SetFrameCallBack(&QCameraTask::FrameDataCallBack, this);
    m_renderer->SetCameraNameSource([this]() { return GetCameraName(); });
    return true;
}

void QCameraTask::DestroyRenderer()
{
    // Its threads are joined before the frame source they call goes away.
    delete m_renderer;
    // From here on the forwarders take their path for a missing render manager.
    m_renderer = nullptr;
}

void QCameraTask::SetDisplayWindow(WId window)
{
    // Recorded even without a render manager. The handle itself is not kept here, and
    // CreateRenderer does not pass one on, so a window set too early has to be set again.
    m_hasDisplayWindow = window != 0;
    if (m_renderer)
        m_renderer->SetDisplayWindow(uintptr_t(window));
}

void QCameraTask::SetRenderShow(bool show)
{
    if (m_renderer)
        m_renderer->SetRenderShow(show);
}

bool QCameraTask::IsRenderShow() const
{
    return m_renderer && m_renderer->IsRenderShow();
}

void QCameraTask::SetDisplayMode(int mode)
{
    if (m_renderer)
        m_renderer->SetDisplayMode(mode);
}

bool QCameraTask::IsDisplayEnabled() const
{
    return m_renderer && m_renderer->IsDisplayEnabled();
}

void QCameraTask::SetRenderMode(int mode)
{
    if (m_renderer)
        m_renderer->SetHBMode(mode);
}

int QCameraTask::SetDisplayRect(int port, const float source[4], const float target[4])
{
    if (!m_renderer || !source || !target) {
        EVLOG_AT(5, kRenderModule, "QCameraTask::SetDisplayRect", "CAMERA_POINT_NULL_RETURN");
        return CAMERA_POINT_NULL_RETURN;
    }
    // The callers' order is {top, bottom, left, right}; the renderer's {left, right, top, bottom}.
    const RenderRect display = {source[2], source[3], source[0], source[1]};
    const RenderRect window = {target[2], target[3], target[0], target[1]};
    return m_renderer->SetDisplayRect(uint32_t(port), &display, &window);
}

bool QCameraTask::RefreshDisplay()
{
    return m_renderer && m_renderer->RefreshDisplay();
}

void QCameraTask::StopRender()
{
    // Unlike DestroyRenderer this keeps the object, so later calls still reach it.
    if (m_renderer)
        m_renderer->Stop();
}

void QCameraTask::RotateLeft()
{
    if (m_renderer)
        m_renderer->RotateLeft();
}

void QCameraTask::RotateRight()
{
    if (m_renderer)
        m_renderer->RotateRight();
}

void QCameraTask::ApplyRotateToSubPort(int port)
{
    if (m_renderer)
        m_renderer->ApplyRotateToSubPort(uint32_t(port));
}

float QCameraTask::GetRotateAngle() const
{
    // An angle of 0 does not prove that a picture is unrotated: without a render manager this
    // gives 0 while IsRotateNone gives false.
    return m_renderer ? m_renderer->GetRotateAngle() : 0.0f;
}

bool QCameraTask::IsRotateNone() const
{
    return m_renderer && m_renderer->IsRotateNone();
}

bool QCameraTask::IsRotate90() const
{
    return m_renderer && m_renderer->IsRotate90();
}

bool QCameraTask::IsRotate180() const
{
    return m_renderer && m_renderer->IsRotate180();
}

bool QCameraTask::IsRotate270() const
{
    return m_renderer && m_renderer->IsRotate270();
}

bool QCameraTask::AddSubPort(int port, WId window, bool drawFrame)
{
    // False means either that there is no render manager or that it did not add the port.
    return m_renderer && m_renderer->AddSubPort(uint32_t(port), uintptr_t(window), drawFrame);
}

void QCameraTask::DelSubPort(int port)
{
    if (m_renderer)
        m_renderer->DelSubPort(uint32_t(port));
}

float QCameraTask::GetActualRenderRate() const
{
    if (!m_renderer) {
        EVLOG_AT(5, kRenderModule, "QCameraTask::GetActualRenderRate", "POINT_NULL_RETURN");
        // Negative, so that a caller can tell a missing render manager from a measured rate of 0.
        return -4.0f;
    }
    return m_renderer->GetActualRenderRate();
}

bool QCameraTask::IsRenderReady() const
{
    return m_renderer && m_renderer->IsEngineReady();
}

bool QCameraTask::IsRenderStarted() const
{
    return m_renderer && m_renderer->IsStarted();
}

bool QCameraTask::IsBayerPixelFormat()
{
    uint32_t pixelType = 0;
    // The order matters: the format is read only when there is a render manager, and pixelType is
    // tested only after a successful read, so its initial 0 is never judged.
    return m_renderer && GetPixelFormat(pixelType) && QRenderManager::IsBayerPixelFormat(pixelType);
}

void QCameraTask::SetDisplayTriggerMode(uint32_t mode)
{
    // Kept in the task first, so the mode is remembered even when there is no render manager to
    // take it.
    m_triggerMode = mode;
    if (m_renderer)
        m_renderer->SetTriggerMode(mode);
}

void QCameraTask::SetWhiteBalanceGains(const WOX_IC_WhiteBalanceGains& gains)
{
    if (m_renderer)
        m_renderer->SetWhiteBalanceGains(gains);
}

void QCameraTask::SetWhiteBalanceMode(int mode)
{
    if (m_renderer)
        m_renderer->SetWhiteBalanceMode(mode);
}

void QCameraTask::GetWhiteBalanceGains(WOX_IC_WhiteBalanceGains* gains) const
{
    // Without a render manager *gains is left untouched, so the caller should fill it with
    // defaults beforehand.
    if (m_renderer)
        m_renderer->GetWhiteBalanceGains(gains);
}
