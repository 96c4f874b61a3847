/*
 * Exposes the display engine as a set of WOXR_ functions. Apart from creating and destroying
 * handles, each function has withContext find the DisplayContext behind the handle and run a small
 * lambda on it, whose status becomes the return value. What is particular to this library is
 * settled here: its format numbers, its interface version and linear filtering.
 */
#include "WoxRender.h"

#include "LibraryCalls.h"

using namespace dorvdisplay;

// Engine statuses are returned to the caller as plain integers with no translation, so the build
// stops if the two sets of numbers drift apart.
static_assert(int(WOXR_OK) == StatusOk && int(WOXR_E_INVALID_HANDLE) == StatusInvalidHandle &&
                  int(WOXR_E_INVALID_ARGUMENT) == StatusInvalidArgument &&
                  int(WOXR_E_BAD_FORMAT) == StatusBadFormat &&
                  int(WOXR_E_WINDOW_PENDING) == StatusWindowPending &&
                  int(WOXR_E_NO_GUI) == StatusNoGui,
              "WoxRender statuses are the engine's");

namespace {

// Ties the lookup to this library's tag. The lambdas passed in capture the caller's arguments by
// reference, so they may only run before this returns and must not be stored.
template <typename Call>
int withContext(WOXR_HANDLE handle, Call call)
{
    return dorvdisplay::withContext(Library::WoxRender, handle, call);
}

// Translates a public format number for initContext, which receives this function as an argument.
// An unknown number gives false and leaves the layout untouched.
bool layoutOf(unsigned int format, PixelLayout* layout)
{
    switch (format) {
    case WOXR_FORMAT_RGB24: *layout = PixelLayout::Rgb24; return true;
    case WOXR_FORMAT_BGRX32: *layout = PixelLayout::Bgrx32; return true;
    case WOXR_FORMAT_MONO8: *layout = PixelLayout::Mono8; return true;
    case WOXR_FORMAT_BAYER_GR8: *layout = PixelLayout::BayerGR8; return true;
    case WOXR_FORMAT_BAYER_RG8: *layout = PixelLayout::BayerRG8; return true;
    case WOXR_FORMAT_BAYER_GB8: *layout = PixelLayout::BayerGB8; return true;
    case WOXR_FORMAT_BAYER_BG8: *layout = PixelLayout::BayerBG8; return true;
    default: return false;
    }
}

}  // namespace

WOXR_HANDLE WOXR_CreateHandle()
{
    DisplayContext::Features features;
    // The same filter is passed for each port in WOXR_AddSubPort; change the two together.
    features.fixedFilter = Filter::Linear;
    return newHandle<WOXR_HANDLE>(Library::WoxRender, features);
}

int WOXR_DestroyHandle(WOXR_HANDLE handle)
{
    return deleteHandle(Library::WoxRender, handle);
}

int WOXR_Init(WOXR_HANDLE handle, unsigned int format, unsigned int interfaceMajor,
              unsigned int interfaceMinor)
{
    (void)interfaceMinor;  // minor versions only add
    return withContext(handle, [&](DisplayContext& c) {
        // Only the major version is compared, so a caller with the same major and a different
        // minor passes. The outcome goes to initContext as a flag, which turns it into a status
        // together with the format check.
        return initContext(c, interfaceMajor == WOXR_INTERFACE_MAJOR, format, layoutOf);
    });
}

int WOXR_AddSubPort(WOXR_HANDLE handle, unsigned int port)
{
    return withContext(handle, [&](DisplayContext& c) { return c.addPort(port, Filter::Linear); });
}

int WOXR_DelSubPort(WOXR_HANDLE handle, unsigned int port)
{
    return withContext(handle, [&](DisplayContext& c) { return c.deletePort(port); });
}

int WOXR_SetCallBack(WOXR_HANDLE handle, unsigned int port, unsigned int kind,
                     WOXR_CALLBACK function, void* user)
{
    return withContext(handle, [&](DisplayContext& c) {
        // Takes the public handle as well as the context, unlike the other forwarded calls.
        return setCallback(c, handle, port, kind, function, user);
    });
}

int WOXR_UpdateFrameData(WOXR_HANDLE handle, const void* pData, int width, int height,
                         unsigned int nPitch)
{
    return withContext(handle, [&](DisplayContext& c) {
        return c.updateFrame(pData, width, height, nPitch);
    });
}

int WOXR_LendFrameData(WOXR_HANDLE handle, const void* pData, int width, int height,
                       unsigned int nPitch)
{
    return withContext(handle, [&](DisplayContext& c) {
        // Takes the same arguments as WOXR_UpdateFrameData but enters the engine by a separate
        // call, so a change to one signature usually concerns both.
        return c.lendFrame(pData, width, height, nPitch);
    });
}

int WOXR_SetBayerInterpolation(WOXR_HANDLE handle, unsigned int method)
{
    // The method number is not checked here; the context decides what it accepts and its status
    // goes straight back.
    return withContext(handle, [&](DisplayContext& c) { return c.setBayerMethod(method); });
}

int WOXR_Display(WOXR_HANDLE handle, unsigned int port, WOXR_WINDOW window)
{
    return withContext(handle, [&](DisplayContext& c) { return c.display(port, window); });
}

int WOXR_SetDisplayRect(WOXR_HANDLE handle, unsigned int port, const WOXR_RECTF* display,
                        const WOXR_RECTF* target)
{
    return withContext(handle, [&](DisplayContext& c) {
        // Both rectangles go on as pointers without being read here, so what a null one means is
        // decided in setDisplayRect.
        return setDisplayRect(c, port, display, target);
    });
}

int WOXR_DrawRect(WOXR_HANDLE handle, unsigned int port, const WOXR_RECTF* rect,
                  const WOXR_COLORF* colour, int lineWidth)
{
    return withContext(handle, [&](DisplayContext& c) {
        return drawRect(c, port, rect, colour, lineWidth);
    });
}

int WOXR_GetLastError(WOXR_HANDLE handle, unsigned int port, int* pError)
{
    // The returned status is that of this query itself; pError is handed on without a null check
    // here.
    return withContext(handle, [&](DisplayContext& c) { return lastError(c, port, pError); });
}
