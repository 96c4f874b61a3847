#include "HyperBlit.h"

#include "HandleTable.h"

#include <QColor>

#include <algorithm>
#include <cmath>

using namespace dorvdisplay;

static_assert(int(HB_OK) == StatusOk && int(HB_E_INVALID_HANDLE) == StatusInvalidHandle &&
                  int(HB_E_WINDOW_PENDING) == StatusWindowPending &&
                  int(HB_E_NO_GUI) == StatusNoGui,
              "HyperBlit statuses are the engine's");

namespace {

std::shared_ptr<DisplayContext> contextOf(HB_HANDLE handle)
{
    return findHandle(Library::HyperBlit, reinterpret_cast<std::uintptr_t>(handle));
}

bool layoutOf(unsigned int format, PixelLayout* layout)
{
    switch (format) {
    case HB_FORMAT_YUV422_UYVY: *layout = PixelLayout::YuvUyvy; return true;
    case HB_FORMAT_BGRX32: *layout = PixelLayout::Bgrx32; return true;
    case HB_FORMAT_RGB24: *layout = PixelLayout::Rgb24; return true;
    case HB_FORMAT_YUV422_YUYV: *layout = PixelLayout::YuvYuyv; return true;
    case HB_FORMAT_MONO8: *layout = PixelLayout::Mono8; return true;
    case HB_FORMAT_MONO10: *layout = PixelLayout::Mono10; return true;
    case HB_FORMAT_MONO12: *layout = PixelLayout::Mono12; return true;
    case HB_FORMAT_MONO10_PACKED: *layout = PixelLayout::Mono10Packed; return true;
    case HB_FORMAT_MONO12_PACKED: *layout = PixelLayout::Mono12Packed; return true;
    default: return false;
    }
}

bool filterOf(unsigned int value, Filter* filter)
{
    switch (value) {
    case HB_FILTER_NONE:
    case HB_FILTER_POINT: *filter = Filter::Nearest; return true;
    case HB_FILTER_LINEAR: *filter = Filter::Linear; return true;
    case HB_FILTER_ANISOTROPIC:
    case HB_FILTER_PYRAMID:
    case HB_FILTER_GAUSSIAN: *filter = Filter::Area; return true;
    default: return false;
    }
}

RectF rectOf(const HB_RECTF& r)
{
    RectF out;
    out.left = r.fLeft;
    out.right = r.fRight;
    out.top = r.fTop;
    out.bottom = r.fBottom;
    return out;
}

// Sum of the turns in counter-clockwise quarter turns; false unless it is a whole number of them.
bool quarterTurnsOf(const HB_ROTATION& rotation, int* turns)
{
    if (rotation.nCount == 0) {
        *turns = 0;
        return true;
    }
    if (!rotation.pAngles || rotation.axis[0] != 0 || rotation.axis[1] != 0 ||
        rotation.axis[2] != 1)
        return false;
    double sum = 0.0;
    for (unsigned int i = 0; i < rotation.nCount; ++i) {
        if (!std::isfinite(rotation.pAngles[i]))
            return false;
        sum += rotation.pAngles[i];
    }
    const double quarters = std::fmod(sum, 360.0) / 90.0;
    const double whole = std::round(quarters);
    if (std::fabs(quarters - whole) > 1e-3)
        return false;
    *turns = ((int(whole) % 4) + 4) % 4;
    return true;
}

}  // namespace

HB_HANDLE HB_CreateHandle()
{
    DisplayContext::Features features;
    features.filters = true;
    features.verticalSync = true;
    features.rotation = true;
    return reinterpret_cast<HB_HANDLE>(createHandle(Library::HyperBlit, features));
}

int HB_DestroyHandle(HB_HANDLE handle)
{
    return destroyHandle(Library::HyperBlit, reinterpret_cast<std::uintptr_t>(handle))
               ? HB_OK
               : HB_E_INVALID_HANDLE;
}

int HB_Init(HB_HANDLE handle, unsigned int format, unsigned int interfaceMajor,
            unsigned int interfaceMinor)
{
    (void)interfaceMinor;  // minor versions only add
    const auto context = contextOf(handle);
    if (!context)
        return HB_E_INVALID_HANDLE;
    PixelLayout layout;
    if (interfaceMajor != HB_INTERFACE_MAJOR || !layoutOf(format, &layout))
        return context->report(0, HB_E_BAD_FORMAT);
    return context->init(layout);
}

int HB_AddSubPort(HB_HANDLE handle, unsigned int port, unsigned int nFlags)
{
    return HB_AddSubPortEx(handle, port, nFlags, HB_FILTER_LINEAR);
}

int HB_AddSubPortEx(HB_HANDLE handle, unsigned int port, unsigned int nFlags, unsigned int filter)
{
    const auto context = contextOf(handle);
    if (!context)
        return HB_E_INVALID_HANDLE;
    Filter chosen;
    if (nFlags != 0 || !filterOf(filter, &chosen))
        return context->report(port, HB_E_INVALID_ARGUMENT);
    return context->addPort(port, chosen);
}

int HB_DelSubPort(HB_HANDLE handle, unsigned int port)
{
    const auto context = contextOf(handle);
    return context ? context->deletePort(port) : HB_E_INVALID_HANDLE;
}

int HB_SetVerticalSyncPeriod(HB_HANDLE handle, unsigned int port, unsigned int period)
{
    const auto context = contextOf(handle);
    return context ? context->setVerticalSync(port, period) : HB_E_INVALID_HANDLE;
}

int HB_SetCallBack(HB_HANDLE handle, unsigned int port, unsigned int kind, HB_CALLBACK function,
                   void* user)
{
    const auto context = contextOf(handle);
    if (!context)
        return HB_E_INVALID_HANDLE;
    PortCallback callback;
    if (function)
        callback = [function, handle, port, user] { function(handle, port, user); };
    return context->setCallback(port, kind, std::move(callback));
}

int HB_UpdateFrameData(HB_HANDLE handle, const void* pData, int width, int height,
                       unsigned int nPitch)
{
    const auto context = contextOf(handle);
    return context ? context->updateFrame(pData, width, height, nPitch) : HB_E_INVALID_HANDLE;
}

int HB_Display(HB_HANDLE handle, unsigned int port, HB_WINDOW window)
{
    const auto context = contextOf(handle);
    return context ? context->display(port, window) : HB_E_INVALID_HANDLE;
}

int HB_SetDisplayRect(HB_HANDLE handle, unsigned int port, const HB_RECTF* display,
                      const HB_RECTF* target)
{
    const auto context = contextOf(handle);
    if (!context)
        return HB_E_INVALID_HANDLE;
    if (!display || !target)
        return context->report(port, HB_E_INVALID_ARGUMENT);
    const RectF d = rectOf(*display);
    const RectF t = rectOf(*target);
    return context->setDisplayRect(port, &d, &t);
}

int HB_Rotate(HB_HANDLE handle, unsigned int port, const HB_ROTATION* rotation)
{
    const auto context = contextOf(handle);
    if (!context)
        return HB_E_INVALID_HANDLE;
    int turns = 0;
    if (!rotation || !quarterTurnsOf(*rotation, &turns))
        return context->report(port, HB_E_INVALID_ARGUMENT);
    return context->rotate(port, turns);
}

int HB_DrawRect(HB_HANDLE handle, const HB_RECTF* rect, const HB_COLORF* colour, int lineWidth,
                unsigned int port, unsigned int nFlags)
{
    const auto context = contextOf(handle);
    if (!context)
        return HB_E_INVALID_HANDLE;
    if (!rect || !colour || nFlags != 0)
        return context->report(port, HB_E_INVALID_ARGUMENT);
    const float parts[4] = {colour->fRed, colour->fGreen, colour->fBlue, colour->fAlpha};
    for (float part : parts) {
        if (!std::isfinite(part))
            return context->report(port, HB_E_INVALID_ARGUMENT);
    }
    const auto unit = [](float v) { return double(std::min(1.0f, std::max(0.0f, v))); };
    const QColor qcolour = QColor::fromRgbF(unit(parts[0]), unit(parts[1]), unit(parts[2]),
                                            unit(parts[3]));
    const RectF r = rectOf(*rect);
    return context->drawRect(port, &r, qcolour, lineWidth);
}

int HB_GetLastError(HB_HANDLE handle, unsigned int port, int* pError)
{
    const auto context = contextOf(handle);
    if (!context)
        return HB_E_INVALID_HANDLE;
    if (!pError)
        return HB_E_INVALID_ARGUMENT;
    *pError = context->lastError(port);
    return HB_OK;
}
