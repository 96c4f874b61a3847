/*
 * Translates the flat HB_ calls into operations on a DisplayContext shared with another library's
 * interface. Apart from creating and destroying a handle, a call ends up in withContext, which
 * hands the context behind the handle to a lambda, and the lambda's status becomes the result.
 * Caller values such as format, filter and angles are first turned into engine types by the
 * helpers at the top, and ones they refuse never reach the port. No state is kept here: the frame,
 * ports and last status belong to the context.
 */
#include "HyperBlit.h"

#include "LibraryCalls.h"

#include <cmath>

using namespace dorvdisplay;

// Statuses pass between engine and caller as plain ints without translation, so a changed number
// on one side would silently change what callers see. This stops the build instead.
static_assert(int(HB_OK) == StatusOk && int(HB_E_INVALID_HANDLE) == StatusInvalidHandle &&
                  int(HB_E_INVALID_ARGUMENT) == StatusInvalidArgument &&
                  int(HB_E_BAD_FORMAT) == StatusBadFormat &&
                  int(HB_E_WINDOW_PENDING) == StatusWindowPending &&
                  int(HB_E_NO_GUI) == StatusNoGui,
              "HyperBlit statuses are the engine's");

namespace {

// Fixes the library tag for the calls below. Handles are looked up by tag and number together, so
// one created for WoxRender is not found here.
template <typename Call>
int withContext(HB_HANDLE handle, Call call)
{
    return dorvdisplay::withContext(Library::HyperBlit, handle, call);
}

// Passed to initContext as the format translator. For an unlisted value it returns false and
// leaves *layout unwritten.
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
    case HB_FORMAT_BAYER_GR8: *layout = PixelLayout::BayerGR8; return true;
    case HB_FORMAT_BAYER_RG8: *layout = PixelLayout::BayerRG8; return true;
    case HB_FORMAT_BAYER_GB8: *layout = PixelLayout::BayerGB8; return true;
    case HB_FORMAT_BAYER_BG8: *layout = PixelLayout::BayerBG8; return true;
    default: return false;
    }
}

// Several public filters share one engine filter, so the engine cannot tell HB_FILTER_PYRAMID from
// HB_FILTER_GAUSSIAN. On false, *filter stays unwritten.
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

// Sum of the turns in counter-clockwise quarter turns; false unless it is a whole number of them.
bool quarterTurnsOf(const HB_ROTATION& rotation, int* turns)
{
    // Tested before pAngles and the axis, so a zero count is accepted even with a null pointer or
    // an axis of zeros.
    if (rotation.nCount == 0) {
        *turns = 0;
        return true;
    }
    if (!rotation.pAngles || rotation.axis[0] != 0 || rotation.axis[1] != 0 ||
        rotation.axis[2] != 1)
        return false;
    // All turns share one axis, so applying them in sequence equals adding them. Only the sum has
    // to be a quarter turn: 45 and 45 give 90 and pass.
    double sum = 0.0;
    for (unsigned int i = 0; i < rotation.nCount; ++i) {
        // A NaN would slip through the tolerance test below, since comparisons with NaN are false,
        // and converting it to int is undefined.
        if (!std::isfinite(rotation.pAngles[i]))
            return false;
        sum += rotation.pAngles[i];
    }
    // fmod keeps the sign and leaves less than one full turn, so quarters stays between -4 and 4
    // and fits an int however large the sum. 450 gives 1; -90 gives -1, which the last step wraps
    // to 3.
    const double quarters = std::fmod(sum, 360.0) / 90.0;
    const double whole = std::round(quarters);
    // The tolerance is a thousandth of a quarter, 0.09 degrees, to absorb rounding in the angles.
    // 359.95 rounds to 4 quarters and wraps to 0.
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
    // The features are handed over at creation, so they must be set before this call.
    return newHandle<HB_HANDLE>(Library::HyperBlit, features);
}

int HB_DestroyHandle(HB_HANDLE handle)
{
    return deleteHandle(Library::HyperBlit, handle);
}

int HB_Init(HB_HANDLE handle, unsigned int format, unsigned int interfaceMajor,
            unsigned int interfaceMinor)
{
    (void)interfaceMinor;  // minor versions only add
    return withContext(handle, [&](DisplayContext& c) {
        // A differing major version goes in as false rather than returning early, which leaves the
        // choice of status to initContext.
        return initContext(c, interfaceMajor == HB_INTERFACE_MAJOR, format, layoutOf);
    });
}

int HB_AddSubPort(HB_HANDLE handle, unsigned int port, unsigned int nFlags)
{
    return HB_AddSubPortEx(handle, port, nFlags, HB_FILTER_LINEAR);
}

int HB_AddSubPortEx(HB_HANDLE handle, unsigned int port, unsigned int nFlags, unsigned int filter)
{
    return withContext(handle, [&](DisplayContext& c) {
        Filter chosen;
        // chosen has no value until filterOf succeeds. Nonzero flags skip filterOf, but then this
        // branch returns before chosen is read.
        if (nFlags != 0 || !filterOf(filter, &chosen))
            return c.report(port, HB_E_INVALID_ARGUMENT);
        return c.addPort(port, chosen);
    });
}

int HB_DelSubPort(HB_HANDLE handle, unsigned int port)
{
    return withContext(handle, [&](DisplayContext& c) { return c.deletePort(port); });
}

int HB_SetVerticalSyncPeriod(HB_HANDLE handle, unsigned int port, unsigned int period)
{
    return withContext(handle, [&](DisplayContext& c) { return c.setVerticalSync(port, period); });
}

int HB_SetCallBack(HB_HANDLE handle, unsigned int port, unsigned int kind, HB_CALLBACK function,
                   void* user)
{
    return withContext(handle, [&](DisplayContext& c) {
        // The handle goes along because an HB_CALLBACK receives it as its first argument.
        return setCallback(c, handle, port, kind, function, user);
    });
}

int HB_UpdateFrameData(HB_HANDLE handle, const void* pData, int width, int height,
                       unsigned int nPitch)
{
    return withContext(handle, [&](DisplayContext& c) {
        return c.updateFrame(pData, width, height, nPitch);
    });
}

int HB_LendFrameData(HB_HANDLE handle, const void* pData, int width, int height,
                     unsigned int nPitch)
{
    return withContext(handle, [&](DisplayContext& c) {
        return c.lendFrame(pData, width, height, nPitch);
    });
}

int HB_SetBayerInterpolation(HB_HANDLE handle, unsigned int method)
{
    return withContext(handle, [&](DisplayContext& c) { return c.setBayerMethod(method); });
}

int HB_Display(HB_HANDLE handle, unsigned int port, HB_WINDOW window)
{
    return withContext(handle, [&](DisplayContext& c) { return c.display(port, window); });
}

int HB_SetDisplayRect(HB_HANDLE handle, unsigned int port, const HB_RECTF* display,
                      const HB_RECTF* target)
{
    return withContext(handle, [&](DisplayContext& c) {
        return setDisplayRect(c, port, display, target);
    });
}

int HB_Rotate(HB_HANDLE handle, unsigned int port, const HB_ROTATION* rotation)
{
    return withContext(handle, [&](DisplayContext& c) {
        int turns = 0;
        // The null test must come first, as quarterTurnsOf takes a reference. On refusal rotate is
        // not called, so the port keeps its rotation.
        if (!rotation || !quarterTurnsOf(*rotation, &turns))
            return c.report(port, HB_E_INVALID_ARGUMENT);
        return c.rotate(port, turns);
    });
}

int HB_DrawRect(HB_HANDLE handle, const HB_RECTF* rect, const HB_COLORF* colour, int lineWidth,
                unsigned int port, unsigned int nFlags)
{
    return withContext(handle, [&](DisplayContext& c) {
        if (nFlags != 0)
            return c.report(port, HB_E_INVALID_ARGUMENT);
        return drawRect(c, port, rect, colour, lineWidth);
    });
}

int HB_GetLastError(HB_HANDLE handle, unsigned int port, int* pError)
{
    return withContext(handle, [&](DisplayContext& c) { return lastError(c, port, pError); });
}
