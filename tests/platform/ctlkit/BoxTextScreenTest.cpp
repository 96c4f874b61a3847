// The kit's boxes on a real X server: a word longer than a line of the box (a path, a file
// name) is shown whole, on as many lines as it needs, not cut off at the edge; the loading box
// stays over its window while a window manager is part-way through framing it.
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMessageBox.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The pixels of an image darker than the boxes' lightest text: the ink of its letters.
int inkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).lightness() < 170 ? 1 : 0;
    return count;
}

// The ink of the text drawn whole on one line, in the font and colour of the widget that shows it.
int inkOfWholeText(const QWidget* shown, const QString& text, const QColor& color)
{
    const QFontMetrics metrics(shown->font());
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(shown->font());
    painter.setPen(color);
    painter.drawText(QPoint(10, 5 + metrics.ascent()), text);
    painter.end();
    return inkPixels(image);
}

TEST(BoxTextScreenTest, AWordLongerThanALineIsShownWhole)
{
    DORV_REQUIRE_SCREEN();
    const QString path = QStringLiteral("/home/operator/Documents/line-3/inspection-station-west/"
                                        "exports/2026-12-17/camera-DRV0001234567/SystemInformation.txt");
    const QString name = QStringLiteral("DORV_GigE_Camera_Line3_Station_West_Inspection_Unit_0001234567.yvt");
    const struct
    {
        QString text;
        QString detail;
        const char* shownIn;  // the part of the box that shows the long word
        QColor color;
    } cases[] = {
        {QStringLiteral("Failed to save the file."), path, "CtlKitHintDetail", QColor(0x66, 0x66, 0x66)},
        {name, QString(), "CtlKitHintText", QColor(0x1F, 0x2D, 0x3D)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownIn);
        QPointer<JUXCustomMessageBox> box = JUXCustomMessageBox::newMessageBox(nullptr, c.text, c.detail);
        std::unique_ptr<JUXCustomMessageBox> owner(box.data());
        box->move(300, 200);
        ASSERT_TRUE(dorvtest::showOnScreen(box));
        const QWidget* shown = box->findChild<QWidget*>(QString::fromLatin1(c.shownIn));
        ASSERT_NE(shown, nullptr);
        const QString word = c.detail.isEmpty() ? c.text : c.detail;
        ASSERT_GT(QFontMetrics(shown->font()).horizontalAdvance(word), shown->width()) << "the word fits a line anyway";
        // Its lines, and no tall empty space between them and the buttons.
        const QWidget* button = box->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        const int textBottom = shown->mapTo(box, QPoint(0, shown->height())).y();
        EXPECT_LT(button->mapTo(box, QPoint(0, 0)).y() - textBottom, 80);
        // Inside the box, and all of the word's letters on the screen.
        EXPECT_TRUE(box->rect().contains(QRect(shown->mapTo(box, QPoint(0, 0)), shown->size())));
        const int whole = inkOfWholeText(shown, word, c.color);
        int onScreen = 0;
        EXPECT_TRUE(dorvtest::waitUntil([&] {
            onScreen = inkPixels(dorvtest::grabWidgetArea(shown));
            return onScreen >= whole * 9 / 10;
        }, 3000)) << onScreen << " pixels of letters shown of " << whole;
    }
}

// A window manager frames a new window in steps: it makes its frame as a 1x1 window in the
// corner of the screen, moves the window into it, lets the X server go, and only then gives the
// frame its size and place (openbox does so). The toolkit may read the frame in between; the
// loading box still stands over the middle of its window, however far the framing has come.
TEST(BoxTextScreenTest, LoadingBoxStaysOverItsWindowWhileAWindowManagerFramesIt)
{
    DORV_REQUIRE_SCREEN();
    QWidget host(nullptr, Qt::Window | Qt::FramelessWindowHint);
    host.resize(700, 500);
    host.move(300, 200);
    ASSERT_TRUE(dorvtest::showOnScreen(&host));
    JUXCustomLoadingDialog loading(&host);
    loading.SetLabelText(QStringLiteral("Configuring..."));
    loading.show();
    const auto boxWindow = std::uint32_t(loading.winId());
    const auto centredOverHost = [&] {
        QApplication::processEvents();
        const QRect window = dorvtest::nativeGeometry(std::uint32_t(host.winId()));
        const QRect box = dorvtest::nativeGeometry(boxWindow);
        return !window.isEmpty() && !box.isEmpty() && (window.center() - box.center()).manhattanLength() <= 2;
    };
    ASSERT_TRUE(dorvtest::waitUntil(centredOverHost, 5000));

    // The frame begun, through a connection of the test's own, as a window manager's.
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closer(x, &xcb_disconnect);
    const xcb_window_t root = dorvtest::nativeRoot();
    const xcb_window_t frame = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, frame, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(x, frame);
    // In the connection's save set, as a window manager's windows are: the box goes back to the
    // root window when the frame goes with the connection, not down with it.
    xcb_change_save_set(x, XCB_SET_MODE_INSERT, boxWindow);
    xcb_reparent_window(x, boxWindow, frame, 0, 0);
    // As a window manager tells a window it has placed: where the window now is on the screen.
    xcb_configure_notify_event_t placed = {};
    placed.response_type = XCB_CONFIGURE_NOTIFY;
    placed.event = boxWindow;
    placed.window = boxWindow;
    placed.width = uint16_t(loading.width());
    placed.height = uint16_t(loading.height());
    xcb_send_event(x, 0, boxWindow, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&placed));
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    ASSERT_EQ(dorvtest::nativeParentOf(boxWindow), frame);
    ASSERT_TRUE(dorvtest::waitUntil([&] { return loading.pos() == QPoint(0, 0); }, 5000))
        << "the toolkit did not hear of the box's new place";

    // The window moves on before the frame has its size: the box follows it.
    host.move(340, 220);
    QRect box;
    QRect window;
    EXPECT_TRUE(dorvtest::waitUntil([&] {
        QApplication::processEvents();
        window = dorvtest::nativeGeometry(std::uint32_t(host.winId()));
        box = dorvtest::nativeGeometry(boxWindow);
        return !window.isEmpty() && !box.isEmpty() && (window.center() - box.center()).manhattanLength() <= 2;
    }, 5000)) << "box at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
              << ", window at " << window.x() << "," << window.y() << " " << window.width() << "x"
              << window.height();
    loading.close();
}

}  // namespace
