#include "WoxRender.h"

#include "HandleTable.h"

#include <QColor>

#include <algorithm>
#include <cmath>

using namespace dorvdisplay;

static_assert(int(WOXR_OK) == StatusOk && int(WOXR_E_INVALID_HANDLE) == StatusInvalidHandle &&
                  int(WOXR_E_WINDOW_PENDING) == StatusWindowPending &&
                  int(WOXR_E_NO_GUI) == StatusNoGui,
              "WoxRender statuses are the engine's");

namespace {

std::shared_ptr<DisplayContext> contextOf(WOXR_HANDLE handle)
{
    return findHandle(Library::WoxRender, reinterpret_cast<std::uintptr_t>(handle));
}

bool layoutOf(unsigned int format, PixelLayout* layout)
{
    switch (format) {
    case WOXR_FORMAT_RGB24: *layout = PixelLayout::Rgb24; return true;
    case WOXR_FORMAT_BGRX32: *layout = PixelLayout::Bgrx32; return true;
    case WOXR_FORMAT_MONO8: *layout = PixelLayout::Mono8; return true;
    default: return false;
    }
}

RectF rectOf(const WOXR_RECTF& r)
{
    RectF out;
    out.left = r.fLeft;
    out.right = r.fRight;
    out.top = r.fTop;
    out.bottom = r.fBottom;
    return out;
}

}  // namespace

WOXR_HANDLE WOXR_CreateHandle()
{
    DisplayContext::Features features;
    features.fixedFilter = Filter::Linear;
    return reinterpret_cast<WOXR_HANDLE>(createHandle(Library::WoxRender, features));
}

int WOXR_DestroyHandle(WOXR_HANDLE handle)
{
    return destroyHandle(Library::WoxRender, reinterpret_cast<std::uintptr_t>(handle))
               ? WOXR_OK
               : WOXR_E_INVALID_HANDLE;
}

int WOXR_Init(WOXR_HANDLE handle, unsigned int format, unsigned int interfaceMajor,
              unsigned int interfaceMinor)
{
    (void)interfaceMinor;  // minor versions only add
    const auto context = contextOf(handle);
    if (!context)
        return WOXR_E_INVALID_HANDLE;
    PixelLayout layout;
    if (interfaceMajor != WOXR_INTERFACE_MAJOR || !layoutOf(format, &layout))
        return context->report(0, WOXR_E_BAD_FORMAT);
    return context->init(layout);
}

int WOXR_AddSubPort(WOXR_HANDLE handle, unsigned int port)
{
    const auto context = contextOf(handle);
    return context ? context->addPort(port, Filter::Linear) : WOXR_E_INVALID_HANDLE;
}

int WOXR_DelSubPort(WOXR_HANDLE handle, unsigned int port)
{
    const auto context = contextOf(handle);
    return context ? context->deletePort(port) : WOXR_E_INVALID_HANDLE;
}

int WOXR_SetCallBack(WOXR_HANDLE handle, unsigned int port, unsigned int kind,
                     WOXR_CALLBACK function, void* user)
{
    const auto context = contextOf(handle);
    if (!context)
        return WOXR_E_INVALID_HANDLE;
    PortCallback callback;
    if (function)
        callback = [function, handle, port, user] { function(handle, port, user); };
    return context->setCallback(port, kind, std::move(callback));
}

int WOXR_UpdateFrameData(WOXR_HANDLE handle, const void* pData, int width, int height,
                         unsigned int nPitch)
{
    const auto context = contextOf(handle);
    return context ? context->updateFrame(pData, width, height, nPitch) : WOXR_E_INVALID_HANDLE;
}

int WOXR_Display(WOXR_HANDLE handle, unsigned int port, WOXR_WINDOW window)
{
    const auto context = contextOf(handle);
    return context ? context->display(port, window) : WOXR_E_INVALID_HANDLE;
}

int WOXR_SetDisplayRect(WOXR_HANDLE handle, unsigned int port, const WOXR_RECTF* display,
                        const WOXR_RECTF* target)
{
    const auto context = contextOf(handle);
    if (!context)
        return WOXR_E_INVALID_HANDLE;
    if (!display || !target)
        return context->report(port, WOXR_E_INVALID_ARGUMENT);
    const RectF d = rectOf(*display);
    const RectF t = rectOf(*target);
    return context->setDisplayRect(port, &d, &t);
}

int WOXR_DrawRect(WOXR_HANDLE handle, unsigned int port, const WOXR_RECTF* rect,
                  const WOXR_COLORF* colour, int lineWidth)
{
    const auto context = contextOf(handle);
    if (!context)
        return WOXR_E_INVALID_HANDLE;
    if (!rect || !colour)
        return context->report(port, WOXR_E_INVALID_ARGUMENT);
    const float parts[4] = {colour->fRed, colour->fGreen, colour->fBlue, colour->fAlpha};
    for (float part : parts) {
        if (!std::isfinite(part))
            return context->report(port, WOXR_E_INVALID_ARGUMENT);
    }
    const auto unit = [](float v) { return double(std::min(1.0f, std::max(0.0f, v))); };
    const QColor qcolour = QColor::fromRgbF(unit(parts[0]), unit(parts[1]), unit(parts[2]),
                                            unit(parts[3]));
    const RectF r = rectOf(*rect);
    return context->drawRect(port, &r, qcolour, lineWidth);
}

int WOXR_GetLastError(WOXR_HANDLE handle, unsigned int port, int* pError)
{
    const auto context = contextOf(handle);
    if (!context)
        return WOXR_E_INVALID_HANDLE;
    if (!pError)
        return WOXR_E_INVALID_ARGUMENT;
    *pError = context->lastError(port);
    return WOXR_OK;
}
