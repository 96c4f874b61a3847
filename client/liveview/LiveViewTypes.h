// Shared records and small pure routines of the live view: the display rectangles, the zoom
// table, the status item mask and the conversions the render cell and its panes compute.
#pragma once

#include <QString>

#include <array>
#include <cstddef>

// The part of the frame that is shown, as fractions of the frame: top, bottom, left, right.
// {0, 1, 0, 1} is the whole frame. The camera task takes the same order.
struct VisibleRect {
    float top;
    float bottom;
    float left;
    float right;
};
static_assert(sizeof(VisibleRect) == 16, "VisibleRect layout");
static_assert(offsetof(VisibleRect, top) == 0 && offsetof(VisibleRect, bottom) == 4, "VisibleRect layout");
static_assert(offsetof(VisibleRect, left) == 8 && offsetof(VisibleRect, right) == 12, "VisibleRect layout");

// Where the video window sits inside the image view, as fractions of the view, same order.
struct PlacementRect {
    float top;
    float bottom;
    float left;
    float right;
};
static_assert(sizeof(PlacementRect) == 16, "PlacementRect layout");
static_assert(offsetof(PlacementRect, top) == 0 && offsetof(PlacementRect, bottom) == 4, "PlacementRect layout");
static_assert(offsetof(PlacementRect, left) == 8 && offsetof(PlacementRect, right) == 12, "PlacementRect layout");

// The 105 zoom factors of the image view: 0.1 growing by 5 % a step, with step 47 exactly 1.0
// and step 104 exactly 16.0.
class ZoomTable
{
public:
    static constexpr int kSteps = 105;
    static constexpr int kActualSizeStep = 47;
    static constexpr int kLastStep = 104;

    ZoomTable();
    float at(int step) const;
    // The step whose factor range holds the scale; below the first factor 0, above the last
    // 104; `current` when the scale lies between the last two factors.
    int stepForScale(float scale, int current) const;

private:
    std::array<float, kSteps> m_factors{};
};

// StatusItemMask bits (the stored setting View/StatusShowFlage).
enum StatusItemBit : int {
    STATUS_BIT_LINE_RATE = 0,
    STATUS_BIT_ACQUISITION_RATE = 1,
    STATUS_BIT_IMAGE_NUMBER = 2,
    STATUS_BIT_RESOLUTION = 3,
    STATUS_BIT_BANDWIDTH = 4,
    STATUS_BIT_ERRORS = 5,
    STATUS_BIT_PACKETS_LOST = 6,
    STATUS_BIT_DISPLAY_RATE = 7,
    STATUS_BIT_LOCATION = 8,
    STATUS_BIT_RGB = 9,
    STATUS_BIT_YUV = 10,
    STATUS_BIT_ZOOM = 11,
    STATUS_BIT_TEMPERATURE = 12,
};

// Status item index (position in the status bar; 13 stands for all items).
enum StatusItemIndex : int {
    STATUS_ITEM_LINE_RATE = 0,
    STATUS_ITEM_ACQUISITION_RATE = 1,
    STATUS_ITEM_IMAGE_NUMBER = 2,
    STATUS_ITEM_BANDWIDTH = 3,
    STATUS_ITEM_RESOLUTION = 4,
    STATUS_ITEM_ERRORS = 5,
    STATUS_ITEM_PACKETS_LOST = 6,
    STATUS_ITEM_DISPLAY_RATE = 7,
    STATUS_ITEM_LOCATION = 8,
    STATUS_ITEM_RGB = 9,
    STATUS_ITEM_YUV = 10,
    STATUS_ITEM_ZOOM = 11,
    STATUS_ITEM_TEMPERATURE = 12,
    STATUS_ITEM_ALL = 13,
    STATUS_ITEM_COUNT = 13,
};

// The mask bit of a status item index: indices and bits agree except bandwidth and resolution.
int StatusBitOfItem(int index);

// Display modes of a camera's display.
enum DisplayMode : int {
    DISPLAY_MODE_30 = 14,
    DISPLAY_MODE_60 = 15,
    DISPLAY_MODE_OFF = 16,
};

namespace liveview {

// The highest display rate a display mode allows: 60, 0 for the display off, else 30.
int DisplayRateCap(int displayMode);
// The display rate shown for a measured text: "0" for a hidden cell; the cap when the text
// is a number above it; otherwise the text as it is.
QString CapDisplayRateText(const QString& text, int displayMode, bool cellHidden);

// 0x00BBGGRR colour to Y, U, V (each truncated and clamped to 0..255).
struct Yuv {
    int y;
    int u;
    int v;
};
Yuv RgbToYuv(int r, int g, int b);

// The rotation of a camera's display, from the task's rotation queries.
enum Rotation : int { ROTATE_NONE = 0, ROTATE_90 = 90, ROTATE_180 = 180, ROTATE_270 = 270 };

// Moves a span [low, high] by `delta`, keeping its width inside [0, 1].
void MoveSpan(float& low, float& high, float delta);

}  // namespace liveview
