/*
 * Computes zoom steps, status bits, display rate texts, colour conversion and span moves for the
 * live view. Apart from the table filled once by the ZoomTable constructor, the routines keep no
 * state.
 */
#include "LiveViewTypes.h"

#include <algorithm>
#include <cmath>

ZoomTable::ZoomTable()
{
    // Each step multiplies the previous raw value in double precision and keeps a float; the
    // two anchor steps are exact, but the chain goes on from the raw values.
    float raw = 0.1f;
    m_factors[0] = raw;
    for (int i = 1; i < kSteps; ++i) {
        raw = float(double(raw) * 1.05);
        m_factors[size_t(i)] = raw;
    }
    // The chain gives about 0.99 here; step 48 still follows from that raw value and is about
    // 1.04.
    m_factors[kActualSizeStep] = 1.0f;
    m_factors[kLastStep] = 16.0f;
}

float ZoomTable::at(int step) const
{
    return m_factors[size_t(std::clamp(step, 0, kLastStep))];
}

int ZoomTable::stepForScale(float scale, int current) const
{
    // Finds the step at or just below the scale: 1.02 lies between steps 47 and 48 and gives 47.
    for (int i = 0; i <= kLastStep - 2; ++i) {
        if (m_factors[size_t(i)] == scale || (m_factors[size_t(i)] < scale && scale < m_factors[size_t(i) + 1]))
            return i;
    }
    if (scale < m_factors[0])
        return 0;
    if (scale > m_factors[kLastStep])
        return kLastStep;
    return current;
}

int StatusBitOfItem(int index)
{
    // These two swap places: index 3 is bit 4, and index 4 is bit 3.
    if (index == STATUS_ITEM_BANDWIDTH)
        return STATUS_BIT_BANDWIDTH;
    if (index == STATUS_ITEM_RESOLUTION)
        return STATUS_BIT_RESOLUTION;
    return index;
}

namespace liveview {

int DisplayRateCap(int displayMode)
{
    if (displayMode == DISPLAY_MODE_60)
        return 60;
    if (displayMode == DISPLAY_MODE_OFF)
        return 0;
    return 30;
}

QString CapDisplayRateText(const QString& text, int displayMode, bool cellHidden)
{
    if (cellHidden)
        return QStringLiteral("0");
    bool ok = false;
    const double rate = text.toDouble(&ok);
    const int cap = DisplayRateCap(displayMode);
    // At a cap of 30, "59.9" becomes "30"; the small margin absorbs rounding, and text that is no
    // number passes through.
    if (ok && rate > cap + 0.0001)
        return QString::number(cap);
    return text;
}

Yuv RgbToYuv(int r, int g, int b)
{
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    const double u = 0.436 * b - (0.289 * g + 0.147 * r) + 128;
    const double v = 0.615 * r - 0.515 * g - 0.1 * b + 128;
    // Truncates before clamping: pure red gives 76, 90 and, from about 284.8, 255.
    auto clampByte = [](double value) { return std::clamp(int(value), 0, 255); };
    return {clampByte(y), clampByte(u), clampByte(v)};
}

void MoveSpan(float& low, float& high, float delta)
{
    const float width = high - low;
    // At an edge the span stops with its width kept: 0.2 to 0.6 moved by -0.3 becomes 0 to 0.4.
    if (low + delta < 0.0f) {
        low = 0.0f;
        high = width;
    } else if (high + delta > 1.0f) {
        high = 1.0f;
        low = 1.0f - width;
    } else {
        low += delta;
        high += delta;
    }
}

}  // namespace liveview
