// The kit's boxes on a real X server: a word longer than a line of the box (a path, a file
// name) is shown whole, on as many lines as it needs, not cut off at the edge; a text written
// in lines is shown in those lines; the loading box stays over its window while a window
// manager is part-way through framing it.
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMessageBox.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "TextFit.h"
#include "WindowManager.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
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

// A text written in lines, one of them longer than a line of the box at its usual width: the
// box shows the text in its own lines, each whole, where breaking the long one again would
// leave a word on a line of its own, and leaves no more room under them than under any text.
// The same words as one sentence are still broken where a line of the box is full. As the
// box's text and as its detail.
TEST(BoxTextScreenTest, ATextWrittenInLinesIsShownInThoseLines)
{
    DORV_REQUIRE_SCREEN();
    const QString written = QStringLiteral("The west camera is about to reboot. Reconnect the\ncamera later.");
    const QString sentence = QString(written).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const char* part : {"CtlKitHintText", "CtlKitHintDetail"}) {
        SCOPED_TRACE(part);
        const bool asDetail = qstrcmp(part, "CtlKitHintDetail") == 0;
        struct Shown {
            QStringList lines;
            QStringList clipped;
            int room = 0;  // from the last line's bottom down to the button
        };
        const auto show = [&](const QString& text) {
            Shown shown;
            QPointer<JUXCustomMessageBox> box = JUXCustomMessageBox::newMessageBox(
                nullptr, asDetail ? QStringLiteral("Done.") : text, asDetail ? text : QString());
            std::unique_ptr<JUXCustomMessageBox> owner(box.data());
            box->move(300, 200);
            const auto* field = box->findChild<QTextEdit*>(QString::fromLatin1(part));
            const QWidget* button = box->findChild<QPushButton*>();
            if (!dorvtest::showOnScreen(box) || !field || !button) {
                ADD_FAILURE() << "the box never reached the screen whole";
                return shown;
            }
            shown.lines = dorvtest::shownLines(field, &shown.clipped);
            const int textBottom = field->mapTo(box, QPoint(0, 0)).y() + int(std::ceil(field->document()->size().height()));
            shown.room = button->mapTo(box, QPoint(0, 0)).y() - textBottom;
            return shown;
        };
        const Shown asSentence = show(sentence);
        ASSERT_GE(asSentence.lines.size(), 2) << "the sentence fits a line of the box anyway";
        ASSERT_LT(asSentence.lines.at(0).size(), written.indexOf(QLatin1Char('\n')))
            << "the written first line fits a line of the box anyway: " << asSentence.lines.at(0).toStdString();
        EXPECT_EQ(asSentence.lines.join(QString()), sentence);
        const Shown inLines = show(written);
        EXPECT_TRUE(inLines.lines == written.split(QLatin1Char('\n'))) << dorvtest::describeLines({inLines.lines});
        EXPECT_TRUE(inLines.clipped.isEmpty()) << inLines.clipped.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(inLines.room, asSentence.room) << "room under the lines";
    }
}

// A window manager part-way through framing a window: it has made its frame as a 1x1 window in
// the corner of the screen, moved the window into it and told the window where it now is, but
// not yet given the frame its size (openbox frames in these steps). As every window manager's
// frame does, it holds the window's requests to move or resize: the X server hands them to the
// window manager instead of carrying them out, and the window manager answers them, here as for
// a frame without decoration: the frame goes where the window asked its contents to be (still
// 1x1) and the window is told where it now is. A frame that let the toolkit move the window
// inside it would have the toolkit take the window's place in the frame for the frame's margins.
class FramingWindowManager
{
public:
    FramingWindowManager() = default;
    FramingWindowManager(const FramingWindowManager&) = delete;
    FramingWindowManager& operator=(const FramingWindowManager&) = delete;
    ~FramingWindowManager()
    {
        // The window goes back to the root window with the frame: it is in the connection's save set.
        if (m_x)
            xcb_disconnect(m_x);
    }

    // Frames the window of that size, through a connection of its own; false when it cannot.
    bool frame(xcb_window_t window, const QSize& size)
    {
        m_x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_x))
            return false;
        m_window = window;
        m_size = size;
        m_frame = xcb_generate_id(m_x);
        const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_frame, dorvtest::nativeRoot(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(m_x, m_frame);
        // In the save set, as a window manager's windows are: the window goes back to the root
        // window when the frame goes with the connection, not down with it.
        xcb_change_save_set(m_x, XCB_SET_MODE_INSERT, m_window);
        xcb_reparent_window(m_x, m_window, m_frame, 0, 0);
        tellWhereItIs();
        // Taken by the server before the test asks the server anything.
        std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr));
        return !xcb_connection_has_error(m_x);
    }

    // Answers the window's requests that have come in.
    void answerRequests()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x)) {
            const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event);
            if ((event->response_type & 0x7F) == XCB_CONFIGURE_REQUEST && request->window == m_window) {
                if (request->value_mask & XCB_CONFIG_WINDOW_X)
                    m_at.setX(request->x);
                if (request->value_mask & XCB_CONFIG_WINDOW_Y)
                    m_at.setY(request->y);
                if (request->value_mask & XCB_CONFIG_WINDOW_WIDTH)
                    m_size.setWidth(request->width);
                if (request->value_mask & XCB_CONFIG_WINDOW_HEIGHT)
                    m_size.setHeight(request->height);
                const std::uint32_t place[] = {std::uint32_t(m_at.x()), std::uint32_t(m_at.y())};
                xcb_configure_window(m_x, m_frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
                const std::uint32_t size[] = {std::uint32_t(m_size.width()), std::uint32_t(m_size.height())};
                xcb_configure_window(m_x, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                tellWhereItIs();
            }
            std::free(event);
        }
        xcb_flush(m_x);
    }

    // Has the X server tell the window to draw itself again, as when a window over it goes.
    void exposeWindow(xcb_window_t window)
    {
        xcb_clear_area(m_x, 1, window, 0, 0, 0, 0);
        xcb_flush(m_x);
    }

    xcb_window_t frameWindow() const { return m_frame; }
    // The frame as it now is on the screen.
    QRect frameGeometry() const { return QRect(m_at, QSize(1, 1)); }

private:
    // As a window manager tells a window it has placed: where the window now is on the screen.
    void tellWhereItIs()
    {
        xcb_configure_notify_event_t placed = {};
        placed.response_type = XCB_CONFIGURE_NOTIFY;
        placed.event = m_window;
        placed.window = m_window;
        placed.x = std::int16_t(m_at.x());
        placed.y = std::int16_t(m_at.y());
        placed.width = std::uint16_t(m_size.width());
        placed.height = std::uint16_t(m_size.height());
        xcb_send_event(m_x, 0, m_window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&placed));
        xcb_flush(m_x);
    }

    xcb_connection_t* m_x = nullptr;
    xcb_window_t m_window = 0;
    xcb_window_t m_frame = 0;
    QPoint m_at;
    QSize m_size;
};

// Counts the times a window is told to draw itself again.
struct ExposeCount : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Expose ? 1 : 0;
        return false;
    }
};

// The toolkit may read the frame while the window manager is part-way through framing the box;
// the loading box still stands over the middle of its window, however far the framing has come.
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
    FramingWindowManager manager;
    QRect box;
    QRect window;
    const auto centredOverHost = [&] {
        QApplication::processEvents();
        if (manager.frameWindow())
            manager.answerRequests();
        window = dorvtest::nativeGeometry(std::uint32_t(host.winId()));
        box = dorvtest::nativeGeometry(boxWindow);
        return !window.isEmpty() && !box.isEmpty() && (window.center() - box.center()).manhattanLength() <= 2;
    };
    const auto places = [&] {
        return QStringLiteral("box at %1,%2 %3x%4, window at %5,%6 %7x%8")
            .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
            .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())
            .toStdString();
    };
    ASSERT_TRUE(dorvtest::waitUntil(centredOverHost, 5000)) << places();

    ASSERT_TRUE(manager.frame(boxWindow, loading.size()));
    ASSERT_EQ(dorvtest::nativeParentOf(boxWindow), manager.frameWindow());
    // The toolkit has taken in the frame as it now is, the box's requests answered. The box may
    // already have asked to go back over its window (see below).
    const auto framed = [&] {
        QApplication::processEvents();
        manager.answerRequests();
        return loading.frameGeometry() == manager.frameGeometry();
    };
    ASSERT_TRUE(dorvtest::waitUntil(framed, 5000)) << "the toolkit never read the frame begun";

    // The reparenting took the box off its window for a moment, so the window is drawn again,
    // which has the box ask to go back over it: before or after the toolkit reads the frame, as
    // the events happen to come. Here after, every time.
    ExposeCount drawn;
    host.windowHandle()->installEventFilter(&drawn);
    manager.exposeWindow(std::uint32_t(host.winId()));
    ASSERT_TRUE(dorvtest::waitUntil([&] { return framed() && drawn.count > 0; }, 5000))
        << "the window was not drawn again";

    // The window moves on before the frame has its size: the box follows it.
    host.move(340, 220);
    EXPECT_TRUE(dorvtest::waitUntil(centredOverHost, 5000)) << places();
    loading.close();
}

}  // namespace
