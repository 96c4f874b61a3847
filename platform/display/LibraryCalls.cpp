/*
 * Checks arguments before handing them to the context; refusals come back as a status, which the
 * set-up and drawing paths also have the context record through report.
 */
#include "LibraryCalls.h"

#include <algorithm>
#include <cmath>

namespace dorvdisplay {

int initContext(DisplayContext& context, bool knownVersion, unsigned int format,
                bool (*layoutOf)(unsigned int format, PixelLayout* layout))
{
    PixelLayout layout;
    if (!knownVersion || !layoutOf(format, &layout))
        return context.report(0, StatusBadFormat);
    return context.init(layout);
}

int drawRectFractions(DisplayContext& context, unsigned int port, const RectF& rect,
                      const float (&parts)[4], int lineWidth)
{
    for (float part : parts) {
        // Without this test the clamp below would turn an infinity or a NaN into 0 or 1 and draw.
        if (!std::isfinite(part))
            return context.report(port, StatusInvalidArgument);
    }
    const auto unit = [](float v) { return double(std::min(1.0f, std::max(0.0f, v))); };
    const QColor colour = QColor::fromRgbF(unit(parts[0]), unit(parts[1]), unit(parts[2]), unit(parts[3]));
    return context.drawRect(port, &rect, colour, lineWidth);
}

int lastError(const DisplayContext& context, unsigned int port, int* error)
{
    // The context is const here, so a null pointer shows in the return value alone.
    if (!error)
        return StatusInvalidArgument;
    *error = context.lastError(port);
    return StatusOk;
}

}  // namespace dorvdisplay
