// Entry-point bodies that HyperBlit and WoxRender share: finding the context behind a public
// handle, checking arguments, and turning the libraries' public records into the engine's.
// Both libraries use the engine's status numbers, so these return them unchanged.
#pragma once

#include "DisplayContext.h"
#include "HandleTable.h"

#include <cstdint>
#include <utility>

namespace dorvdisplay {

// Runs `call` on the live context behind a library's handle; StatusInvalidHandle when there is none.
template <typename Handle, typename Call>
int withContext(Library library, Handle handle, Call call)
{
    const auto context = findHandle(library, reinterpret_cast<std::uintptr_t>(handle));
    return context ? call(*context) : int(StatusInvalidHandle);
}

template <typename Handle>
Handle newHandle(Library library, const DisplayContext::Features& features)
{
    return reinterpret_cast<Handle>(createHandle(library, features));
}

template <typename Handle>
int deleteHandle(Library library, Handle handle)
{
    return destroyHandle(library, reinterpret_cast<std::uintptr_t>(handle)) ? int(StatusOk)
                                                                            : int(StatusInvalidHandle);
}

// Sets the context up for `format` when the caller speaks the library's interface version and
// `layoutOf` knows the format; otherwise the context keeps StatusBadFormat as its last error.
int initContext(DisplayContext& context, bool knownVersion, unsigned int format,
                bool (*layoutOf)(unsigned int format, PixelLayout* layout));

// Installs the library's C callback, called back with the library's own handle; null removes it.
template <typename Handle, typename Function>
int setCallback(DisplayContext& context, Handle handle, unsigned int port, unsigned int kind,
                Function function, void* user)
{
    PortCallback callback;
    if (function)
        callback = [function, handle, port, user] { function(handle, port, user); };
    return context.setCallback(port, kind, std::move(callback));
}

template <typename Rect>
RectF rectOf(const Rect& r)
{
    RectF out;
    out.left = r.fLeft;
    out.right = r.fRight;
    out.top = r.fTop;
    out.bottom = r.fBottom;
    return out;
}

template <typename Rect>
int setDisplayRect(DisplayContext& context, unsigned int port, const Rect* display, const Rect* target)
{
    if (!display || !target)
        return context.report(port, StatusInvalidArgument);
    const RectF d = rectOf(*display);
    const RectF t = rectOf(*target);
    return context.setDisplayRect(port, &d, &t);
}

// Draws `rect` in a colour of four fractions (red, green, blue, alpha): a part that is not a
// finite number is refused, the others are clamped to 0..1.
int drawRectFractions(DisplayContext& context, unsigned int port, const RectF& rect,
                      const float (&parts)[4], int lineWidth);

template <typename Rect, typename Colour>
int drawRect(DisplayContext& context, unsigned int port, const Rect* rect, const Colour* colour,
             int lineWidth)
{
    if (!rect || !colour)
        return context.report(port, StatusInvalidArgument);
    const float parts[4] = {colour->fRed, colour->fGreen, colour->fBlue, colour->fAlpha};
    return drawRectFractions(context, port, rectOf(*rect), parts, lineWidth);
}

int lastError(const DisplayContext& context, unsigned int port, int* error);

}  // namespace dorvdisplay
