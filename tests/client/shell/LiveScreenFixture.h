// Live video as it reaches the screen: the central window on simulated colour cameras under a
// private X server, the screen read back where each video window is. The cameras' test pattern
// is diagonal stripes whose red and green add up to 255 and whose red rises to the right and
// downwards in the upright frame; the stripes move from frame to frame.
#pragma once

#include "CameraShellFixture.h"

#include "QPreviewWidget.h"
#include "ScreenTest.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace livescreentest {

constexpr int kPictureTimeoutMs = 20000;

inline const QByteArray kTwoColourCameras =
    "[Cameras]\nCount=2\n"
    "[Camera1]\nModel=GigEColor\nLink=None\n"
    "[Camera2]\nModel=GigEColor\nLink=None\n";

// Samples of a grid over the middle of a picture.
template <typename Fn>
inline void forSamples(const QImage& image, Fn fn)
{
    const int columns = 32;
    const int rows = 24;
    for (int j = 1; j < rows; ++j) {
        for (int i = 1; i < columns; ++i)
            fn(image.width() * i / columns, image.height() * j / rows);
    }
}

// The picture holds the test pattern: most samples have red + green near 255, and red takes
// many values (neither a placeholder, a flat fill nor a frozen stripe).
inline bool showsPattern(const QImage& image)
{
    if (image.isNull() || image.width() < 32 || image.height() < 24)
        return false;
    int total = 0;
    int matching = 0;
    bool buckets[8] = {};
    forSamples(image, [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        ++total;
        if (std::abs(qRed(p) + qGreen(p) - 255) <= 40)
            ++matching;
        buckets[qRed(p) / 32] = true;
    });
    int distinct = 0;
    for (bool b : buckets)
        distinct += b ? 1 : 0;
    return matching * 10 >= total * 7 && distinct >= 6;
}

// A fifth of the samples changed between two pictures of the same place.
inline bool changed(const QImage& before, const QImage& after)
{
    if (before.size() != after.size() || before.isNull())
        return false;
    int total = 0;
    int different = 0;
    forSamples(before, [&](int x, int y) {
        ++total;
        if (std::abs(qRed(before.pixel(x, y)) - qRed(after.pixel(x, y))) > 8)
            ++different;
    });
    return different * 5 >= total;
}

// Which way red rises along a step of (dx, dy) screen pixels: +1, -1, or 0 when undecided.
// The stripes repeat every 256 levels, so each difference is taken modulo 256.
inline int trend(const QImage& image, int dx, int dy)
{
    int score = 0;
    int total = 0;
    forSamples(image, [&](int x, int y) {
        if (x + dx >= image.width() || y + dy >= image.height())
            return;
        int d = (qRed(image.pixel(x + dx, y + dy)) - qRed(image.pixel(x, y)) + 256) % 256;
        if (d > 128)
            d -= 256;
        ++total;
        score += d > 0 ? 1 : d < 0 ? -1 : 0;
    });
    if (std::abs(score) * 2 < total)
        return 0;
    return score > 0 ? 1 : -1;
}

class LiveScreenTest : public shelltest::CameraShellTest
{
protected:
    void SetUp() override
    {
        CameraShellTest::SetUp();
        DORV_REQUIRE_SCREEN();
        useCameraSet(kTwoColourCameras);
    }

    // Selects, opens and starts a camera as the device tree does.
    ::testing::AssertionResult startCamera(int id)
    {
        if (::testing::AssertionResult selected = selectCamera(id); !selected)
            return selected;
        emit deviceTree()->SigOnOpenCamera(id);
        QCameraTask* task = taskOf(id);
        if (!task || !task->IsConnected())
            return ::testing::AssertionFailure() << "camera " << id << " did not open";
        central()->OnStartGrabbing(id, true);
        if (!task->IsGrabbing())
            return ::testing::AssertionFailure() << "camera " << id << " does not acquire";
        return ::testing::AssertionSuccess();
    }

    QList<int> colourCameras() const
    {
        QList<int> ids;
        for (const StructDeviceInfo& r : deviceTree()->GetDeviceInfoList())
            ids.append(r.deviceId);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QRenderWidget* cell(int id) const { return dynamic_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(id)); }
    QWidget* videoWindow(int id) const { return cell(id)->PreviewWidget()->GetVideoWindow(); }

    // Waits until the widget's place on screen shows the moving pattern; the last picture
    // read goes to `shown`.
    ::testing::AssertionResult showsMovingPattern(QWidget* widget, QImage* shown = nullptr)
    {
        QImage first;
        if (!dorvtest::waitUntil([&] { return showsPattern(first = dorvtest::grabWidgetArea(widget)); },
                                 kPictureTimeoutMs)) {
            const QRgb centre = first.isNull() ? 0 : first.pixel(first.width() / 2, first.height() / 2);
            return ::testing::AssertionFailure() << "no test pattern on screen (" << first.width() << "x"
                                                 << first.height() << ", centre " << qRed(centre) << ","
                                                 << qGreen(centre) << "," << qBlue(centre) << ")";
        }
        QImage later;
        if (!dorvtest::waitUntil([&] { return changed(first, later = dorvtest::grabWidgetArea(widget)); },
                                 kPictureTimeoutMs))
            return ::testing::AssertionFailure() << "the picture on screen does not move";
        if (shown)
            *shown = later;
        return ::testing::AssertionSuccess();
    }

    // Waits until the picture on screen rises in red the given ways to the right and downwards.
    ::testing::AssertionResult turned(QWidget* widget, int right, int down)
    {
        QImage image;
        int gotRight = 0;
        int gotDown = 0;
        const bool ok = dorvtest::waitUntil(
            [&] {
                image = dorvtest::grabWidgetArea(widget);
                gotRight = trend(image, 3, 0);
                gotDown = trend(image, 0, 3);
                return showsPattern(image) && gotRight == right && gotDown == down;
            },
            kPictureTimeoutMs);
        if (ok)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "red rises " << gotRight << " to the right and " << gotDown
                                             << " downwards; expected " << right << " and " << down;
    }
};

}  // namespace livescreentest
