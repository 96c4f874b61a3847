// HyperBlit drawing into real widgets: formats, display and target rectangles, rotation,
// filters, the overview sub-port with its outline, and the refusals.
#include "DisplayTestSupport.h"
#include "HyperBlit.h"
#include "WoxRender.h"

#include <QApplication>

#include <cmath>

using namespace displaytest;

namespace {

// Half the 128x96 picture that the format test asserts, so a whole frame is drawn two window
// pixels to one on both axes and the quadrant borders fall at x = 64 and y = 48, well away from
// the sampled centres.
constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 48;

// The order is left, right, top, bottom, in fractions. The same value serves as the part of the
// frame to show, as the place in the window and as an outline.
const HB_RECTF kWhole = {0.0f, 1.0f, 0.0f, 1.0f};

// Quadrant centres as fractions of the window.
const double kCentres[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

// Gives each test a fresh handle that has no format, port or frame yet. Drawing tests call start()
// to supply these; the refusal test leaves it out because it checks the states in between.
class HyperBlitTest : public WindowTest
{
protected:
    // If the assertion fails, GoogleTest skips the test body but still runs TearDown, which is why
    // TearDown checks for a null handle.
    void SetUp() override
    {
        WindowTest::SetUp();
        m_handle = HB_CreateHandle();
        ASSERT_NE(m_handle, nullptr);
    }
    void TearDown() override
    {
        // The handle is destroyed before the base class tears down, the reverse of SetUp, and the
        // status is checked so that a test which spoils its own handle is noticed.
        if (m_handle) {
            EXPECT_EQ(HB_DestroyHandle(m_handle), HB_OK);
        }
        WindowTest::TearDown();
    }

    // Init, the main port as the render manager sets it up, and one quadrant frame.
    void start(unsigned int format, Layout layout, unsigned int filter = HB_FILTER_NONE)
    {
        // An ASSERT that fails in this helper returns from the helper only: the calling test is
        // marked failed but carries on with its next statement.
        ASSERT_EQ(HB_Init(m_handle, format, 1, 1), HB_OK);
        ASSERT_EQ(HB_AddSubPortEx(m_handle, 0, 0, filter), HB_OK);
        ASSERT_EQ(HB_SetVerticalSyncPeriod(m_handle, 0, 0), HB_OK);
        // These bytes are freed when start() returns, while the tests call HB_Display afterwards.
        // They therefore rely on HB_UpdateFrameData not needing the caller's buffer once it has
        // returned.
        const auto bytes = quadrantFrame(layout, kFrameWidth, kFrameHeight);
        ASSERT_EQ(HB_UpdateFrameData(m_handle, bytes.data(), kFrameWidth, kFrameHeight, 0), HB_OK);
    }

    // Takes the angles by value because HB_ROTATION holds only a pointer and a count; the storage
    // lives until the call is over. An empty list arrives as a count of zero. The port must
    // already exist, so call start() first.
    int rotate(std::vector<float> angles, unsigned int port = 0)
    {
        HB_ROTATION rotation{angles.data(), unsigned(angles.size()), {0, 0, 1}, 0};
        return HB_Rotate(m_handle, port, &rotation);
    }

    HB_HANDLE m_handle = nullptr;
};

// One pixel format under test. The format is what the library is told and the layout is what
// quadrantFrame() writes, so the two must describe the same bytes or the expected colours mean
// nothing.
struct FormatCase {
    const char* name;
    unsigned int format;
    Layout layout;
    // Handed to near() for every sampled pixel. It is 0 where the colours must come out exactly
    // and 4 for the two YUV formats, whose conversion to RGB rounds.
    int tolerance;
};

// GoogleTest finds this overload through the namespace of FormatCase, so it has to stay beside the
// struct. It puts the name in failure messages instead of a dump of the object's bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// Kept apart from HyperBlitTest so that the plain TEST_F cases there need no parameter; GetParam()
// works only in tests that are instantiated with values.
class HyperBlitFormatTest : public HyperBlitTest, public ::testing::WithParamInterface<FormatCase>
{
};

// Shows one uniform colour per quadrant and samples the four centres, (0.25, 0.25) being about
// window pixel (32, 24). A swapped channel, a wrong row length or a flipped picture puts another
// colour there.
TEST_P(HyperBlitFormatTest, WholeFrameFillsTheWindowWithEveryQuadrantInPlace)
{
    const FormatCase& c = GetParam();
    start(c.format, c.layout);
    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);

    const QImage image = shown(m_window.get());
    // Fatal on purpose: the corner checks below read fixed pixels up to (127, 95), which exist
    // only in a picture of this size.
    ASSERT_EQ(image.size(), QSize(128, 96));
    for (int q = 0; q < 4; ++q) {
        const QRgb pixel = at(image, kCentres[q][0], kCentres[q][1]);
        EXPECT_TRUE(near(pixel, expectedQuadrant(c.layout, q), c.tolerance))
            << c.name << " quadrant " << q << " shows " << describe(pixel);
    }
    // The frame reaches every edge: corners show their quadrant, not a border.
    EXPECT_TRUE(near(image.pixel(0, 0), expectedQuadrant(c.layout, 0), c.tolerance));
    EXPECT_TRUE(near(image.pixel(127, 95), expectedQuadrant(c.layout, 3), c.tolerance));
}

// Each row becomes one test. The lambda turns the row's name into the test's suffix, so names must
// still differ after the replacement.
INSTANTIATE_TEST_SUITE_P(
    Formats, HyperBlitFormatTest,
    ::testing::Values(FormatCase{"Mono8", HB_FORMAT_MONO8, Layout::Mono8, 0},
                      FormatCase{"Mono10", HB_FORMAT_MONO10, Layout::Mono10, 0},
                      FormatCase{"Mono12", HB_FORMAT_MONO12, Layout::Mono12, 0},
                      FormatCase{"Mono10Packed", HB_FORMAT_MONO10_PACKED, Layout::Mono10Packed, 0},
                      FormatCase{"Mono12Packed", HB_FORMAT_MONO12_PACKED, Layout::Mono12Packed, 0},
                      FormatCase{"YUV422 UYVY", HB_FORMAT_YUV422_UYVY, Layout::Uyvy, 4},
                      FormatCase{"YUV422 YUYV", HB_FORMAT_YUV422_YUYV, Layout::Yuyv, 4},
                      FormatCase{"RGB24", HB_FORMAT_RGB24, Layout::Rgb24, 0},
                      FormatCase{"BGRX32", HB_FORMAT_BGRX32, Layout::Bgrx32, 0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "YUV422
        // UYVY" becomes "YUV422_UYVY".
        std::string name = info.param.name;
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(HyperBlitTest, RowsWithPaddingAndOddWidthPackedStreamsAreRead)
{
    ASSERT_EQ(HB_Init(m_handle, HB_FORMAT_RGB24, 1, 1), HB_OK);
    ASSERT_EQ(HB_AddSubPort(m_handle, 0, 0), HB_OK);
    // A row is 64 * 3 = 192 bytes and the pitch 205. The 13 spare bytes are no multiple of three,
    // so a reader that ignored the pitch would drift along the row and also mix up the colour
    // channels.
    const auto padded = quadrantFrame(Layout::Rgb24, kFrameWidth, kFrameHeight, kFrameWidth * 3 + 13);
    ASSERT_EQ(HB_UpdateFrameData(m_handle, padded.data(), kFrameWidth, kFrameHeight,
                                 kFrameWidth * 3 + 13),
              HB_OK);
    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);
    QImage image = shown(m_window.get());
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(near(at(image, kCentres[q][0], kCentres[q][1]), kQuadrantColours[q], 0)) << q;

    // 33 pixels a row: pixel pairs run across row ends.
    ASSERT_EQ(HB_Init(m_handle, HB_FORMAT_MONO12_PACKED, 1, 1), HB_OK);
    // At 12 bits a pixel a row takes 49.5 bytes, so every second row starts inside a three-byte
    // group. The whole stream is 33 * 20 = 660 pixels, or 990 bytes; rounding each row up to whole
    // bytes would shift the later rows.
    const auto packed = quadrantFrame(Layout::Mono12Packed, 33, 20);
    ASSERT_EQ(HB_UpdateFrameData(m_handle, packed.data(), 33, 20, 0), HB_OK);
    // Port 0 was added before the second HB_Init and is used again here, so the test also relies
    // on ports surviving a change of format.
    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);
    image = shown(m_window.get());
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(near(at(image, kCentres[q][0], kCentres[q][1]),
                         expectedQuadrant(Layout::Mono12Packed, q), 0))
            << q << " shows " << describe(at(image, kCentres[q][0], kCentres[q][1]));
}

TEST_F(HyperBlitTest, DisplayRectangleIsLeftRightTopBottomOfTheFrame)
{
    start(HB_FORMAT_RGB24, Layout::Rgb24);
    // Right half, top half: the top-right quadrant. Read as top, bottom, left, right it would
    // be the bottom-left one.
    const HB_RECTF topRight = {0.5f, 1.0f, 0.0f, 0.5f};
    // The first rectangle chooses the part of the frame, the second where it goes in the window.
    // With the whole window as target, all four sampled points must show the one chosen quadrant.
    ASSERT_EQ(HB_SetDisplayRect(m_handle, 0, &topRight, &kWhole), HB_OK);
    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);
    QImage image = shown(m_window.get());
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(near(at(image, kCentres[q][0], kCentres[q][1]), kQuadrantColours[1], 0))
            << q << " shows " << describe(at(image, kCentres[q][0], kCentres[q][1]));

    // The same part placed into the bottom-left quarter of the window; the rest is black.
    const HB_RECTF bottomLeft = {0.0f, 0.5f, 0.5f, 1.0f};
    // Only the rectangles change; the frame is not sent again. The target covers x 0 to 64 and y
    // 48 to 96 of the window, so of the four centres only (32, 72) lies in the picture.
    ASSERT_EQ(HB_SetDisplayRect(m_handle, 0, &topRight, &bottomLeft), HB_OK);
    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);
    image = shown(m_window.get());
    EXPECT_TRUE(near(at(image, 0.25, 0.75), kQuadrantColours[1], 0));
    EXPECT_TRUE(near(at(image, 0.25, 0.25), kBlack, 0));
    EXPECT_TRUE(near(at(image, 0.75, 0.25), kBlack, 0));
    EXPECT_TRUE(near(at(image, 0.75, 0.75), kBlack, 0));
}

struct RotationCase {
    // The turns add up and full circles drop out: {90, 90} ends as 180, {90, -90} as 0, 450 as 90
    // and 630 as 270. An empty list leaves the frame upright.
    std::vector<float> angles;
    int topLeftEndsIn;  // quadrant of the window that shows the frame's top-left quadrant
};

void PrintTo(const RotationCase& c, std::ostream* os)
{
    *os << "angles";
    // An empty list prints just "angles", which tells that case apart from the one with a single
    // 0.
    for (float a : c.angles)
        *os << " " << a;
}

// A second parameterised fixture is needed because WithParamInterface is bound to one parameter
// type.
class HyperBlitRotationTest : public HyperBlitTest,
                              public ::testing::WithParamInterface<RotationCase>
{
};

// Follows the frame's top-left colour only. Each of the four quarter turns takes it to a different
// quadrant, so that one sample tells the direction and the amount: 90 must land at index 2, bottom
// left, and 270 at index 1, top right.
TEST_P(HyperBlitRotationTest, PositiveAnglesTurnCounterClockwise)
{
    const RotationCase& c = GetParam();
    start(HB_FORMAT_RGB24, Layout::Rgb24);
    ASSERT_EQ(rotate(c.angles), HB_OK);
    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);
    const QImage image = shown(m_window.get());
    const QRgb pixel = at(image, kCentres[c.topLeftEndsIn][0], kCentres[c.topLeftEndsIn][1]);
    EXPECT_TRUE(near(pixel, kQuadrantColours[0], 0)) << describe(pixel);
}

// Counter-clockwise a quarter turn takes the top-left corner to the bottom left.
INSTANTIATE_TEST_SUITE_P(Angles, HyperBlitRotationTest,
                         ::testing::Values(RotationCase{{}, 0}, RotationCase{{0.0f}, 0},
                                           RotationCase{{90.0f}, 2}, RotationCase{{180.0f}, 3},
                                           RotationCase{{270.0f}, 1}, RotationCase{{-90.0f}, 1},
                                           RotationCase{{450.0f}, 2}, RotationCase{{630.0f}, 1},
                                           RotationCase{{90.0f, 90.0f}, 3},
                                           RotationCase{{90.0f, -90.0f}, 0}));

TEST_F(HyperBlitTest, DisplayRectangleStaysInTheUprightFrameWhenTurned)
{
    start(HB_FORMAT_RGB24, Layout::Rgb24);
    const HB_RECTF rightHalf = {0.5f, 1.0f, 0.0f, 1.0f};
    ASSERT_EQ(HB_SetDisplayRect(m_handle, 0, &rightHalf, &kWhole), HB_OK);
    // Set after the rectangle, yet the rectangle still refers to the unturned frame. Were it
    // applied to the turned picture, its right half would hold quadrant 3 above quadrant 2 instead
    // of quadrant 1 beside quadrant 3.
    ASSERT_EQ(rotate({90.0f}), HB_OK);
    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);
    const QImage image = shown(m_window.get());
    // The right half turned a quarter counter-clockwise: its top (top-right quadrant) lies left.
    EXPECT_TRUE(near(at(image, 0.25, 0.5), kQuadrantColours[1], 0)) << describe(at(image, 0.25, 0.5));
    EXPECT_TRUE(near(at(image, 0.75, 0.5), kQuadrantColours[3], 0)) << describe(at(image, 0.75, 0.5));
}

TEST_F(HyperBlitTest, RotationRefusesWhatIsNotAQuarterTurnInThePicturePlane)
{
    start(HB_FORMAT_RGB24, Layout::Rgb24);
    // Port 0 exists and the axis is valid, so the angle alone is the reason for this refusal.
    EXPECT_EQ(rotate({45.0f}), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(rotate({NAN}), HB_E_INVALID_ARGUMENT);
    float angle = 90.0f;
    HB_ROTATION tilted{&angle, 1, {1, 0, 0}, 0};
    EXPECT_EQ(HB_Rotate(m_handle, 0, &tilted), HB_E_INVALID_ARGUMENT);
    // A null pointer with a count of one is refused, whereas the empty list among the Angles
    // cases, with its count of zero, is accepted.
    HB_ROTATION noAngles{nullptr, 1, {0, 0, 1}, 0};
    EXPECT_EQ(HB_Rotate(m_handle, 0, &noAngles), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_Rotate(m_handle, 0, nullptr), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(rotate({90.0f}, 7), HB_E_NO_PORT);
    int error = 0;
    // The error is kept under the port number that was asked for, even though port 7 was never
    // added; the query itself succeeds.
    ASSERT_EQ(HB_GetLastError(m_handle, 7, &error), HB_OK);
    EXPECT_EQ(error, HB_E_NO_PORT);
}

TEST_F(HyperBlitTest, AveragingFiltersShrinkFineDetailToItsMeanNearestKeepsItHard)
{
    // One-pixel black and white columns, shrunk four times.
    const int w = 512, h = 96;
    // 512 columns shown in 128 window pixels put two black and two white columns under each pixel,
    // a mean of 127.5. The height equals the window's, so only the width is shrunk.
    std::vector<std::uint8_t> stripes(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            stripes[size_t(y) * w + x] = (x % 2) ? 255 : 0;
    const struct {
        unsigned int filter;
        bool averages;
    } cases[] = {{HB_FILTER_NONE, false}, {HB_FILTER_POINT, false},
                 {HB_FILTER_ANISOTROPIC, true}, {HB_FILTER_PYRAMID, true},
                 {HB_FILTER_GAUSSIAN, true}};
    for (const auto& c : cases) {
        // Each filter gets its own handle, because the filter is given when a port is added and
        // adding port 0 a second time is refused.
        HB_HANDLE handle = HB_CreateHandle();
        ASSERT_EQ(HB_Init(handle, HB_FORMAT_MONO8, 1, 1), HB_OK);
        ASSERT_EQ(HB_AddSubPortEx(handle, 0, 0, c.filter), HB_OK);
        ASSERT_EQ(HB_UpdateFrameData(handle, stripes.data(), w, h, 0), HB_OK);
        ASSERT_EQ(HB_Display(handle, 0, idOf(m_window.get())), HB_OK);
        const QImage image = shown(m_window.get());
        int extreme = 0;
        // Leaves out ten pixels at either side, where an averaging filter can reach past the
        // picture's edge. The stripes are grey, so one channel is enough.
        for (int x = 10; x < 118; ++x) {
            const int v = qGreen(image.pixel(x, 48));
            // Keeps the largest distance from mid grey. Nearest sampling yields 0 or 255, a
            // distance of 128 or 127, above the limit of 120; a true average stays within about 1,
            // below 20, and a single hard pixel would break that.
            extreme = std::max(extreme, std::abs(v - 128));
        }
        if (c.averages)
            EXPECT_LT(extreme, 20) << "filter " << c.filter;
        else
            EXPECT_GT(extreme, 120) << "filter " << c.filter;
        EXPECT_EQ(HB_DestroyHandle(handle), HB_OK);
    }
}

// The render manager's overview: the whole frame in the sub-port's window, outlined where the
// main view looks, drawn by the port's draw callback.
struct Outline {
    // Fractions of the picture as it is shown, after any turn. The callback reads it through a
    // pointer at each display, so a test can change it between displays without registering again.
    HB_RECTF rect;
    HB_COLORF colour;
    // Tells whether the callback ran at all, which status cannot, since that starts at 0 and is
    // written only by the callback.
    int drawn = 0;
    int status = 0;
};

// Draws on the port it is called for, as HB_DrawRect refuses another one. It stores the result for
// the test to check after HB_Display, which must therefore run the callback before it returns. The
// Outline behind user has to outlive every display of that port.
void drawOutline(HB_HANDLE handle, unsigned int port, void* user)
{
    auto* outline = static_cast<Outline*>(user);
    outline->status = HB_DrawRect(handle, &outline->rect, &outline->colour, 2, port, 0);
    ++outline->drawn;
}

TEST_F(HyperBlitTest, SubPortShowsTheWholeFrameWithItsOutline)
{
    start(HB_FORMAT_RGB24, Layout::Rgb24);
    // The bottom-right quarter, set on port 0 only, so that a rectangle leaking from one port to
    // the other would show in either window.
    const HB_RECTF zoomed = {0.5f, 1.0f, 0.5f, 1.0f};
    ASSERT_EQ(HB_SetDisplayRect(m_handle, 0, &zoomed, &kWhole), HB_OK);

    auto overview = makeWindow(100, 100);
    // Times 255 the colour gives 63, 133 and 228, the blue expected below; the checks allow a
    // difference of 1 for rounding.
    Outline outline{{0.25f, 0.75f, 0.25f, 0.75f}, {0.247f, 0.521f, 0.894f, 1.0f}};
    ASSERT_EQ(HB_AddSubPort(m_handle, 1, 0), HB_OK);
    ASSERT_EQ(HB_SetDisplayRect(m_handle, 1, &kWhole, &kWhole), HB_OK);
    ASSERT_EQ(HB_SetCallBack(m_handle, 1, HB_CALLBACK_DRAW, &drawOutline, &outline), HB_OK);

    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);
    ASSERT_EQ(HB_Display(m_handle, 1, idOf(overview.get())), HB_OK);
    EXPECT_EQ(outline.drawn, 1);
    EXPECT_EQ(outline.status, HB_OK);

    const QImage main = shown(m_window.get());
    // Near the top-left corner an unzoomed picture would show quadrant 0, so quadrant 3 proves
    // that setting up and drawing port 1 did not disturb port 0.
    EXPECT_TRUE(near(at(main, 0.1, 0.1), kQuadrantColours[3], 0)) << "main port keeps its zoom";

    const QImage image = shown(overview.get());
    const Rgb blue = {63, 133, 228};
    // The outline: a 2-pixel line just inside 25..75.
    EXPECT_TRUE(near(image.pixel(25, 50), blue, 1)) << describe(image.pixel(25, 50));
    // In a window of 100 pixels the right edge 0.75 is position 75. The line lies inside it, on
    // pixels 73 and 74, just as the left one covers 25 and 26.
    EXPECT_TRUE(near(image.pixel(74, 50), blue, 1)) << describe(image.pixel(74, 50));
    EXPECT_TRUE(near(image.pixel(50, 25), blue, 1)) << describe(image.pixel(50, 25));
    EXPECT_TRUE(near(image.pixel(50, 74), blue, 1)) << describe(image.pixel(50, 74));
    // Inside and outside it the frame, every quadrant of it.
    EXPECT_TRUE(near(image.pixel(30, 30), kQuadrantColours[0], 0)) << describe(image.pixel(30, 30));
    EXPECT_TRUE(near(image.pixel(2, 2), kQuadrantColours[0], 0));
    EXPECT_TRUE(near(image.pixel(97, 2), kQuadrantColours[1], 0));
    EXPECT_TRUE(near(image.pixel(2, 97), kQuadrantColours[2], 0));
    EXPECT_TRUE(near(image.pixel(97, 97), kQuadrantColours[3], 0));

    // An outline of the whole picture stays inside the window.
    outline.rect = kWhole;
    // With edges at 0 and 100 the line must cover pixels 0 and 1 and pixels 98 and 99; drawn
    // centred on the edge or outside it, it would be partly or wholly cut off.
    ASSERT_EQ(HB_Display(m_handle, 1, idOf(overview.get())), HB_OK);
    const QImage framed = shown(overview.get());
    EXPECT_TRUE(near(framed.pixel(0, 0), blue, 1)) << describe(framed.pixel(0, 0));
    EXPECT_TRUE(near(framed.pixel(99, 99), blue, 1)) << describe(framed.pixel(99, 99));

    // The overview turned a quarter counter-clockwise like the main view: the frame's top-left
    // quadrant lies bottom left, and an outline given in the turned picture's fractions (the
    // upright {l, r, t, b} = {0, .5, 0, .5} becomes {t, b, 1 - r, 1 - l}) surrounds it.
    ASSERT_EQ(rotate({90.0f}, 1), HB_OK);
    // The turn applies to the frame and not to the outline, so the caller supplies turned
    // fractions. Here t = 0, b = 0.5, 1 - r = 0.5 and 1 - l = 1: x from 0 to 50 and y from 50 to
    // 100 in this window.
    outline.rect = {0.0f, 0.5f, 0.5f, 1.0f};
    ASSERT_EQ(HB_Display(m_handle, 1, idOf(overview.get())), HB_OK);
    const QImage turned = shown(overview.get());
    EXPECT_TRUE(near(turned.pixel(25, 75), kQuadrantColours[0], 0)) << describe(turned.pixel(25, 75));
    // The right line covers x = 48 and 49. The samples at 45 and 52 further down lie on either
    // side of it, in quadrant 0 inside and quadrant 2 outside, so they pin both the line's place
    // and the turn.
    EXPECT_TRUE(near(turned.pixel(48, 75), blue, 1)) << describe(turned.pixel(48, 75));
    EXPECT_TRUE(near(turned.pixel(25, 51), blue, 1)) << describe(turned.pixel(25, 51));
    EXPECT_TRUE(near(turned.pixel(45, 75), kQuadrantColours[0], 0)) << describe(turned.pixel(45, 75));
    EXPECT_TRUE(near(turned.pixel(52, 75), kQuadrantColours[2], 0)) << describe(turned.pixel(52, 75));

    EXPECT_EQ(HB_DelSubPort(m_handle, 1), HB_OK);
    // The window and the frame are still there; only the port is gone.
    EXPECT_EQ(HB_Display(m_handle, 1, idOf(overview.get())), HB_E_NO_PORT);
}

TEST_F(HyperBlitTest, OutlinesAreDrawnOnlyInsideTheirPortsDrawCallback)
{
    start(HB_FORMAT_RGB24, Layout::Rgb24);
    const HB_COLORF red = {1, 0, 0, 1};
    // No display is running, so even an existing port refuses the outline.
    EXPECT_EQ(HB_DrawRect(m_handle, &kWhole, &red, 2, 0, 0), HB_E_NOT_DRAWING);

    Outline wrongPort{kWhole, red};
    ASSERT_EQ(HB_AddSubPort(m_handle, 1, 0), HB_OK);
    // Captures nothing, which lets it convert to the plain function pointer the library takes; its
    // state travels through user. It asks for port 0 while port 1 is being drawn.
    auto drawOnPortZero = [](HB_HANDLE handle, unsigned int, void* user) {
        auto* o = static_cast<Outline*>(user);
        o->status = HB_DrawRect(handle, &o->rect, &o->colour, 2, 0, 0);
    };
    ASSERT_EQ(HB_SetCallBack(m_handle, 1, HB_CALLBACK_DRAW, drawOnPortZero, &wrongPort), HB_OK);
    auto overview = makeWindow(50, 50);
    ASSERT_EQ(HB_Display(m_handle, 1, idOf(overview.get())), HB_OK);
    EXPECT_EQ(wrongPort.status, HB_E_NOT_DRAWING);

    // A callback removed is not called again; the presented callback follows every display.
    int presented = 0;
    ASSERT_EQ(HB_SetCallBack(m_handle, 1, HB_CALLBACK_DRAW, nullptr, nullptr), HB_OK);
    ASSERT_EQ(HB_SetCallBack(m_handle, 1, HB_CALLBACK_PRESENTED,
                             [](HB_HANDLE, unsigned int, void* user) { ++*static_cast<int*>(user); },
                             &presented),
              HB_OK);
    // Clears the refusal recorded above. If the removed callback still ran, it would write
    // HB_E_NOT_DRAWING here again and the check below would catch it.
    wrongPort.status = 0;
    ASSERT_EQ(HB_Display(m_handle, 1, idOf(overview.get())), HB_OK);
    EXPECT_EQ(wrongPort.status, 0);
    EXPECT_EQ(presented, 1);
}

TEST_F(HyperBlitTest, ResizedWindowGetsAPictureOfItsNewSize)
{
    start(HB_FORMAT_RGB24, Layout::Rgb24);
    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);
    m_window->resize(200, 60);
    // Lets Qt deliver the resize before the next display, which has to pick up the new size.
    QApplication::processEvents();
    ASSERT_EQ(HB_Display(m_handle, 0, idOf(m_window.get())), HB_OK);
    const QImage image = shown(m_window.get());
    ASSERT_EQ(image.size(), QSize(200, 60));
    // x = 195 lies beyond the old width of 128, so a picture kept at its former size could not
    // reach it. The quadrants now meet at (100, 30).
    EXPECT_TRUE(near(image.pixel(195, 55), kQuadrantColours[3], 0)) << describe(image.pixel(195, 55));
    EXPECT_TRUE(near(image.pixel(55, 25), kQuadrantColours[0], 0)) << describe(image.pixel(55, 25));
}

TEST_F(HyperBlitTest, BadCallsAreRefusedWithTheirStatus)
{
    // A real window, so that the refusals below come from the argument being tested and not from
    // the window.
    const std::uintptr_t window = idOf(m_window.get());
    // Only 16 bytes, while some calls below claim far larger frames, such as 100000 by 1; those
    // must be refused before any pixel is read.
    std::uint8_t pixel[16] = {};
    int error = 0;

    // Handles that are not (or no longer) HyperBlit's.
    EXPECT_EQ(HB_Init(nullptr, HB_FORMAT_MONO8, 1, 1), HB_E_INVALID_HANDLE);
    // An address that was never handed out. The library has to recognise it as foreign without
    // reading through it.
    EXPECT_EQ(HB_Display(reinterpret_cast<HB_HANDLE>(0x1234), 0, window), HB_E_INVALID_HANDLE);
    HB_HANDLE gone = HB_CreateHandle();
    ASSERT_EQ(HB_DestroyHandle(gone), HB_OK);
    EXPECT_EQ(HB_DestroyHandle(gone), HB_E_INVALID_HANDLE);
    EXPECT_EQ(HB_UpdateFrameData(gone, pixel, 1, 1, 0), HB_E_INVALID_HANDLE);
    // A live handle of the sibling library must be refused too. Destroying it successfully
    // afterwards shows that the refused call left it intact.
    WOXR_HANDLE other = WOXR_CreateHandle();
    EXPECT_EQ(HB_Init(reinterpret_cast<HB_HANDLE>(other), HB_FORMAT_MONO8, 1, 1),
              HB_E_INVALID_HANDLE);
    EXPECT_EQ(WOXR_DestroyHandle(other), WOXR_OK);

    // Formats and frames.
    EXPECT_EQ(HB_UpdateFrameData(m_handle, pixel, 1, 1, 0), HB_E_NOT_INITIALISED);
    EXPECT_EQ(HB_Init(m_handle, 0x1234, 1, 1), HB_E_BAD_FORMAT);
    EXPECT_EQ(HB_Init(m_handle, HB_FORMAT_MONO8, 2, 0), HB_E_BAD_FORMAT);
    // HB_Init takes no port, yet its error can be read under port 0 before any port has been
    // added.
    ASSERT_EQ(HB_GetLastError(m_handle, 0, &error), HB_OK);
    EXPECT_EQ(error, HB_E_BAD_FORMAT);
    ASSERT_EQ(HB_Init(m_handle, HB_FORMAT_MONO8, 1, 1), HB_OK);
    EXPECT_EQ(HB_UpdateFrameData(m_handle, nullptr, 4, 4, 0), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_UpdateFrameData(m_handle, pixel, 0, 4, 0), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_UpdateFrameData(m_handle, pixel, 4, -1, 0), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_UpdateFrameData(m_handle, pixel, 100000, 1, 0), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_UpdateFrameData(m_handle, pixel, 4, 2, 3), HB_E_INVALID_ARGUMENT);  // pitch < row
    ASSERT_EQ(HB_Init(m_handle, HB_FORMAT_MONO10_PACKED, 1, 1), HB_OK);
    // The pitch of 8 is longer than a row of two pixels; it is refused because a packed frame is
    // one stream without separate rows.
    EXPECT_EQ(HB_UpdateFrameData(m_handle, pixel, 2, 2, 8), HB_E_INVALID_ARGUMENT);
    ASSERT_EQ(HB_Init(m_handle, HB_FORMAT_YUV422_UYVY, 1, 1), HB_OK);
    // Three pixels need 6 bytes, so the pitch is long enough; the odd width is what rules out
    // separate rows.
    EXPECT_EQ(HB_UpdateFrameData(m_handle, pixel, 3, 1, 8), HB_E_INVALID_ARGUMENT);

    // Ports.
    EXPECT_EQ(HB_Display(m_handle, 0, window), HB_E_NO_PORT);
    ASSERT_EQ(HB_AddSubPortEx(m_handle, 0, 0, HB_FILTER_LINEAR), HB_OK);
    EXPECT_EQ(HB_AddSubPortEx(m_handle, 0, 0, HB_FILTER_LINEAR), HB_E_PORT_EXISTS);
    // Port 2 is still free, so the unknown filter value is what gets refused here, not the port
    // number.
    EXPECT_EQ(HB_AddSubPortEx(m_handle, 2, 0, 5), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_AddSubPort(m_handle, 3, 9), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_DelSubPort(m_handle, 3), HB_E_NO_PORT);
    EXPECT_EQ(HB_SetVerticalSyncPeriod(m_handle, 0, 5), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_SetVerticalSyncPeriod(m_handle, 4, 1), HB_E_NO_PORT);
    EXPECT_EQ(HB_SetCallBack(m_handle, 0, 3, nullptr, nullptr), HB_E_INVALID_ARGUMENT);
    // The port and the window are valid now, but every frame sent so far was refused, so nothing
    // is stored to draw.
    EXPECT_EQ(HB_Display(m_handle, 0, window), HB_E_NO_FRAME);

    // Rectangles.
    const HB_RECTF turnedOver = {0.6f, 0.4f, 0.0f, 1.0f};
    const HB_RECTF outside = {0.0f, 1.5f, 0.0f, 1.0f};
    const HB_RECTF notANumber = {0.0f, NAN, 0.0f, 1.0f};
    // Left 0.6 lies right of right 0.4. The next two calls put the bad value in the target and in
    // the source in turn, since both rectangles are checked.
    EXPECT_EQ(HB_SetDisplayRect(m_handle, 0, &turnedOver, &kWhole), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_SetDisplayRect(m_handle, 0, &kWhole, &outside), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_SetDisplayRect(m_handle, 0, &notANumber, &kWhole), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_SetDisplayRect(m_handle, 0, nullptr, &kWhole), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_SetDisplayRect(m_handle, 9, &kWhole, &kWhole), HB_E_NO_PORT);

    // Windows.
    const auto frame = quadrantFrame(Layout::Uyvy, 4, 4);
    // The frame is in UYVY because that is the format of the last HB_Init above; moving that call
    // would change what these bytes mean.
    ASSERT_EQ(HB_UpdateFrameData(m_handle, frame.data(), 4, 4, 0), HB_OK);
    EXPECT_EQ(HB_Display(m_handle, 0, 0), HB_E_NO_WINDOW);
    EXPECT_EQ(HB_Display(m_handle, 0, 0x7FFFFFF0), HB_E_NO_WINDOW);
    EXPECT_EQ(HB_Display(m_handle, 0, window), HB_OK);
    ASSERT_EQ(HB_GetLastError(m_handle, 0, &error), HB_OK);
    // Earlier calls left errors on port 0, so reading HB_OK shows that a successful display
    // replaces the stored status.
    EXPECT_EQ(error, HB_OK);
    EXPECT_EQ(HB_GetLastError(m_handle, 0, nullptr), HB_E_INVALID_ARGUMENT);
    EXPECT_EQ(HB_GetLastError(gone, 0, &error), HB_E_INVALID_HANDLE);
}

}  // namespace
