// Live video as it reaches the screen: the central window on simulated colour cameras under a
// private X server, the screen read back where each video window is. The cameras' test pattern
// is diagonal stripes whose red and green add up to 255 and whose red rises to the right and
// downwards in the upright frame; the stripes move from frame to frame.
#pragma once

#include "CTreeItem.h"
#include "CameraShellFixture.h"
#include "QPreviewWidget.h"
#include "ScreenTest.h"
#include "WindowManager.h"
#include "ZELPropertyTreeDelegate.h"
#include "ZELPropertyTreeModel.h"

#include <QImage>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>

namespace livescreentest {

constexpr int kPictureTimeoutMs = 20000;

inline const QByteArray kTwoColourCameras =
    "[Cameras]\nCount=2\n"
    "[Camera1]\nModel=GigEColor\nLink=None\n"
    "[Camera2]\nModel=GigEColor\nLink=None\n";

// The simulated cameras show a grey wedge of sixteen steps rising from left to right and an
// orange disc that sweeps to and fro across the lower part of the frame. On screen these tell
// whether the picture is there, whether it moves and which way up it is.

// Samples of a grid over the middle of a picture.
template <typename Fn>
inline void forSamples(const QImage& image, Fn fn, int columns = 32, int rows = 24)
{
    for (int j = 1; j < rows; ++j) {
        for (int i = 1; i < columns; ++i)
            fn(image.width() * i / columns, image.height() * j / rows);
    }
}

inline bool isNeutral(QRgb p)
{
    const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
    return hi - lo <= 28;
}

inline bool isOrange(QRgb p)
{
    return qRed(p) >= 150 && qRed(p) - qBlue(p) >= 70 && qGreen(p) > qBlue(p);
}

// Most samples are grey and the greys take many levels (neither a placeholder, a flat fill nor
// ghosts of other windows), and part of the disc is in view.
inline bool showsPattern(const QImage& image, QString* why = nullptr)
{
    if (image.isNull() || image.width() < 32 || image.height() < 24)
        return false;
    int total = 0;
    int neutral = 0;
    int orange = 0;
    bool buckets[8] = {};
    forSamples(image, [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        ++total;
        if (isNeutral(p)) {
            ++neutral;
            buckets[qGreen(p) / 32] = true;
        }
        orange += isOrange(p) ? 1 : 0;
    }, 64, 48);
    int distinct = 0;
    for (bool b : buckets)
        distinct += b ? 1 : 0;
    if (why)
        *why = QString("%1 of %2 samples grey in %3 bands, %4 orange").arg(neutral).arg(total).arg(distinct).arg(orange);
    return neutral * 10 >= total * 6 && distinct >= 5 && orange >= 3;
}

// The disc moved between two pictures of the same place.
inline bool changed(const QImage& before, const QImage& after)
{
    if (before.size() != after.size() || before.isNull())
        return false;
    int different = 0;
    forSamples(before, [&](int x, int y) {
        const QRgb a = before.pixel(x, y);
        const QRgb b = after.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 90)
            ++different;
    }, 96, 72);
    return different >= 4;
}

// Which way the grey wedge rises along (dx, dy), a quarter of the picture's extent: +1, -1, or
// 0 when it stays level.
inline int wedgeTrend(const QImage& image, int dx, int dy)
{
    int rises = 0;
    int falls = 0;
    int level = 0;
    forSamples(image, [&](int x, int y) {
        if (x + dx >= image.width() || y + dy >= image.height())
            return;
        const QRgb a = image.pixel(x, y);
        const QRgb b = image.pixel(x + dx, y + dy);
        if (!isNeutral(a) || !isNeutral(b))
            return;
        const int d = qGreen(b) - qGreen(a);
        (d > 24 ? rises : d < -24 ? falls : level) += 1;
    });
    if (rises > 4 * falls && rises > level)
        return 1;
    if (falls > 4 * rises && falls > level)
        return -1;
    return 0;
}

// Which side of the picture's centre the disc is on, along (ux, uy): +1 or -1, 0 when unseen.
inline int discSide(const QImage& image, int ux, int uy)
{
    double sum = 0;
    int count = 0;
    forSamples(image, [&](int x, int y) {
        if (!isOrange(image.pixel(x, y)))
            return;
        sum += ux * (x - image.width() / 2.0) + uy * (y - image.height() / 2.0);
        ++count;
    }, 64, 48);
    if (count == 0)
        return 0;
    return sum > 0 ? 1 : -1;
}

// The picture's turn on screen in degrees counter-clockwise, from the wedge and the disc:
// upright the wedge rises to the right with the disc below the middle. -1 when undecided.
inline int screenTurn(const QImage& image)
{
    const int right = wedgeTrend(image, image.width() / 4, 0);
    const int down = wedgeTrend(image, 0, image.height() / 4);
    if (right == 1 && down == 0 && discSide(image, 0, 1) == 1)
        return 0;
    if (right == 0 && down == -1 && discSide(image, 1, 0) == 1)
        return 90;
    if (right == -1 && down == 0 && discSide(image, 0, 1) == -1)
        return 180;
    if (right == 0 && down == 1 && discSide(image, 1, 0) == -1)
        return 270;
    return -1;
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

    // Resets the camera from its feature panel, as a click on DeviceReset's Execute does.
    ::testing::AssertionResult resetFromPanel(int id)
    {
        auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(id));
        if (!panel)
            return ::testing::AssertionFailure() << "no feature panel";
        CTreeItem* item = nullptr;
        if (!dorvtest::waitUntil([&] { return (item = panel->FindTreeItem(QStringLiteral("DeviceReset"))) &&
                                              item->IsAvailable(); },
                                 livescreentest::kPictureTimeoutMs))
            return ::testing::AssertionFailure() << "the panel lists no DeviceReset";
        const QModelIndex name = panel->Model()->IndexOf(item);
        panel->TreeView()->scrollTo(name);
        panel->CloseEditor(false, false);
        panel->TreeView()->setCurrentIndex(panel->Model()->index(name.row(), 1, name.parent()));
        auto* execute = qobject_cast<JUXCustomPushButton*>(panel->Delegate()->CurrentEditor());
        if (!execute)
            return ::testing::AssertionFailure() << "DeviceReset offers no button";
        execute->click();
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
        QString why;
        if (!dorvtest::waitUntil([&] { return showsPattern(first = dorvtest::grabWidgetArea(widget), &why); },
                                 kPictureTimeoutMs)) {
            return ::testing::AssertionFailure() << "no camera picture on screen (" << first.width() << "x"
                                                 << first.height() << ": " << why.toStdString() << ")";
        }
        QImage later;
        if (!dorvtest::waitUntil([&] { return changed(first, later = dorvtest::grabWidgetArea(widget)); },
                                 kPictureTimeoutMs))
            return ::testing::AssertionFailure() << "the picture on screen does not move";
        if (shown)
            *shown = later;
        return ::testing::AssertionSuccess();
    }

    // Waits until the picture on screen is turned by the given angle, counter-clockwise.
    ::testing::AssertionResult turned(QWidget* widget, int degrees)
    {
        int got = -1;
        const bool ok = dorvtest::waitUntil(
            [&] {
                const QImage image = dorvtest::grabWidgetArea(widget);
                got = showsPattern(image) ? screenTurn(image) : -1;
                return got == degrees;
            },
            kPictureTimeoutMs);
        if (ok)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the picture is turned by " << got << " degrees; expected " << degrees;
    }
};

// The same under a window manager (the tests skip where there is none).
class WindowManagerScreenTest : public LiveScreenTest
{
protected:
    void SetUp() override
    {
        LiveScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DORV_REQUIRE_WINDOW_MANAGER();
    }

    // The client window as a user starts it, activated by the window manager.
    ::testing::AssertionResult startClient()
    {
        if (::testing::AssertionResult built = buildMainWindow(); !built)
            return built;
        if (!dorvtest::waitUntil([&] { return mainWindow()->isActiveWindow(); }, kPictureTimeoutMs))
            return ::testing::AssertionFailure() << "the window manager never activated the main window";
        return ::testing::AssertionSuccess();
    }
};

}  // namespace livescreentest
