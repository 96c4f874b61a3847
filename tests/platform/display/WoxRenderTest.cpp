// WoxRender: its three frame layouts, the rectangles, the overview outline and its refusals.
#include "DisplayTestSupport.h"
#include "WoxRender.h"

using namespace displaytest;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// The fields run left, right, top, bottom, as fractions from 0 to 1, so this covers the full width
// and height.
const WOXR_RECTF kWhole = {0.0f, 1.0f, 0.0f, 1.0f};
// Each pair is x, y as a fraction of the image, and the index is the quadrant number: 0 top left,
// 1 top right, 2 bottom left, 3 bottom right. Samples taken at the centres stay clear of the
// borders between colours, which is why they can be compared with tolerance 0.
const double kCentres[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

class WoxRenderTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_handle = WOXR_CreateHandle();
        ASSERT_NE(m_handle, nullptr);
    }
    void TearDown() override
    {
        // The handle goes before the base class tears down, so it is released ahead of whatever
        // the fixture set up first.
        EXPECT_EQ(WOXR_DestroyHandle(m_handle), WOXR_OK);
        WindowTest::TearDown();
    }
    // Brings the handle to the state the later tests need: initialised, with port 0 added and one
    // frame stored. It returns void because a failing ASSERT leaves by a plain return.
    void start(unsigned int format, Layout layout)
    {
        ASSERT_EQ(WOXR_Init(m_handle, format, 1, 1), WOXR_OK);
        ASSERT_EQ(WOXR_AddSubPort(m_handle, 0), WOXR_OK);
        const auto bytes = quadrantFrame(layout, kWidth, kHeight);
        ASSERT_EQ(WOXR_UpdateFrameData(m_handle, bytes.data(), kWidth, kHeight, 0), WOXR_OK);
    }

    WOXR_HANDLE m_handle = nullptr;
};

TEST_F(WoxRenderTest, EachFormatFillsTheWindow)
{
    const struct {
        unsigned int format;
        Layout layout;
    } cases[] = {{WOXR_FORMAT_RGB24, Layout::Rgb24},
                 {WOXR_FORMAT_BGRX32, Layout::Bgrx32},
                 {WOXR_FORMAT_MONO8, Layout::Mono8}};
    for (const auto& c : cases) {
        ASSERT_EQ(WOXR_Init(m_handle, c.format, 1, 1), WOXR_OK);
        // The result is not checked: the same handle goes through Init three times, and the loop
        // passes whether or not port 0 is still there from the round before.
        WOXR_AddSubPort(m_handle, 0);
        const auto bytes = quadrantFrame(c.layout, kWidth, kHeight);
        ASSERT_EQ(WOXR_UpdateFrameData(m_handle, bytes.data(), kWidth, kHeight, 0), WOXR_OK);
        ASSERT_EQ(WOXR_Display(m_handle, 0, idOf(m_window.get())), WOXR_OK);
        const QImage image = shown(m_window.get());
        for (int q = 0; q < 4; ++q) {
            const QRgb pixel = at(image, kCentres[q][0], kCentres[q][1]);
            EXPECT_TRUE(near(pixel, expectedQuadrant(c.layout, q), 0))
                << "format " << c.format << " quadrant " << q << " shows " << describe(pixel);
        }
    }
}

TEST_F(WoxRenderTest, OffCentreRectanglesKeepLeftRightTopBottomOrder)
{
    start(WOXR_FORMAT_RGB24, Layout::Rgb24);
    const WOXR_RECTF bottomLeftOfFrame = {0.0f, 0.5f, 0.5f, 1.0f};
    // This rectangle proves the field order: read as left, top, right, bottom it would have no
    // height. The frame rectangle above has equal middle values and reads the same either way.
    const WOXR_RECTF rightHalfOfWindow = {0.5f, 1.0f, 0.0f, 1.0f};
    ASSERT_EQ(WOXR_SetDisplayRect(m_handle, 0, &bottomLeftOfFrame, &rightHalfOfWindow), WOXR_OK);
    ASSERT_EQ(WOXR_Display(m_handle, 0, idOf(m_window.get())), WOXR_OK);
    const QImage image = shown(m_window.get());
    EXPECT_TRUE(near(at(image, 0.75, 0.25), kQuadrantColours[2], 0)) << describe(at(image, 0.75, 0.25));
    EXPECT_TRUE(near(at(image, 0.75, 0.75), kQuadrantColours[2], 0));
    // The left half lies outside the display rectangle and must be black, not leftover frame.
    EXPECT_TRUE(near(at(image, 0.25, 0.5), kBlack, 0));
}

// Runs inside WOXR_Display, where drawing is allowed. The status pointer is the one given to
// WOXR_SetCallBack, so the int must outlive the display call.
void outlineCentre(WOXR_HANDLE handle, unsigned int port, void* status)
{
    const WOXR_RECTF centre = {0.25f, 0.75f, 0.25f, 0.75f};
    const WOXR_COLORF blue = {0.247f, 0.521f, 0.894f, 1.0f};
    *static_cast<int*>(status) = WOXR_DrawRect(handle, port, &centre, &blue, 2);
}

TEST_F(WoxRenderTest, SubPortDrawsTheWholeFrameAndItsOutline)
{
    start(WOXR_FORMAT_MONO8, Layout::Mono8);
    auto overview = makeWindow(100, 100);
    int status = 0;
    ASSERT_EQ(WOXR_AddSubPort(m_handle, 1), WOXR_OK);
    ASSERT_EQ(WOXR_SetDisplayRect(m_handle, 1, &kWhole, &kWhole), WOXR_OK);
    ASSERT_EQ(WOXR_SetCallBack(m_handle, 1, WOXR_CALLBACK_DRAW, &outlineCentre, &status), WOXR_OK);
    ASSERT_EQ(WOXR_Display(m_handle, 1, idOf(overview.get())), WOXR_OK);
    EXPECT_EQ(status, WOXR_OK);
    const QImage image = shown(overview.get());
    // Column 25 of 100 is the outline's left side, at 0.25. The colour is the callback's fractions
    // times 255: 0.247 gives 63, 0.521 gives 133 and 0.894 gives 228, with 1 allowed for rounding.
    EXPECT_TRUE(near(image.pixel(25, 50), {63, 133, 228}, 1)) << describe(image.pixel(25, 50));
    // Both corner points lie outside the outline, in the first and last quadrants, so they show
    // that the whole frame was drawn.
    EXPECT_TRUE(near(image.pixel(2, 2), expectedQuadrant(Layout::Mono8, 0), 0));
    EXPECT_TRUE(near(image.pixel(97, 97), expectedQuadrant(Layout::Mono8, 3), 0));
}

TEST_F(WoxRenderTest, BadCallsAreRefused)
{
    std::uint8_t pixel[4] = {};
    int error = 0;
    EXPECT_EQ(WOXR_Init(m_handle, 8, 1, 1), WOXR_E_BAD_FORMAT);  // a HyperBlit-only layout
    ASSERT_EQ(WOXR_GetLastError(m_handle, 0, &error), WOXR_OK);
    EXPECT_EQ(error, WOXR_E_BAD_FORMAT);
    // The refused Init must leave the handle uninitialised, so this check has to come before
    // start().
    EXPECT_EQ(WOXR_UpdateFrameData(m_handle, pixel, 1, 1, 0), WOXR_E_NOT_INITIALISED);
    EXPECT_EQ(WOXR_AddSubPort(nullptr, 0), WOXR_E_INVALID_HANDLE);
    start(WOXR_FORMAT_MONO8, Layout::Mono8);
    EXPECT_EQ(WOXR_AddSubPort(m_handle, 0), WOXR_E_PORT_EXISTS);
    EXPECT_EQ(WOXR_Display(m_handle, 5, idOf(m_window.get())), WOXR_E_NO_PORT);
    EXPECT_EQ(WOXR_SetDisplayRect(m_handle, 0, &kWhole, nullptr), WOXR_E_INVALID_ARGUMENT);
    const WOXR_COLORF red = {1, 0, 0, 1};
    // The port and arguments are valid here; the call is refused because no draw callback is
    // running.
    EXPECT_EQ(WOXR_DrawRect(m_handle, 0, &kWhole, &red, 2), WOXR_E_NOT_DRAWING);
    EXPECT_EQ(WOXR_DelSubPort(m_handle, 0), WOXR_OK);
    EXPECT_EQ(WOXR_DelSubPort(m_handle, 0), WOXR_E_NO_PORT);
}

}  // namespace
