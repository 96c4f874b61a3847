// For the title bar's screen tests: a dialog shown, the X server's own pointer, and what the
// application saw of it.
#pragma once

#include "JUXCustomDialog.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// The X server's own pointer, moved and pressed as a user's mouse is: the XTEST extension's
// FakeInput request, sent through libxcb's interface for extensions. Each call returns once the
// server has taken the input and handed its events out.
class ServerMouse
{
public:
    ServerMouse()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const char name[] = "XTEST";
        std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
            xcb_query_extension_reply(m_c, xcb_query_extension(m_c, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        if (reply && reply->present)
            m_opcode = reply->major_opcode;
    }
    ~ServerMouse() { xcb_disconnect(m_c); }

    bool ok() const { return m_c && !xcb_connection_has_error(m_c) && m_opcode != 0; }

    void moveTo(const QPoint& pos)
    {
        fake(XCB_MOTION_NOTIFY, 0, pos);
        m_pos = pos;
    }
    void press() { fake(XCB_BUTTON_PRESS, 1, m_pos); }
    void release() { fake(XCB_BUTTON_RELEASE, 1, m_pos); }
    void doubleClick()
    {
        for (int i = 0; i < 2; ++i) {
            send(XCB_BUTTON_PRESS, 1, m_pos);
            send(XCB_BUTTON_RELEASE, 1, m_pos);
        }
        sync();
    }

private:
    struct FakeInput
    {
        uint8_t major;
        uint8_t minor;
        uint16_t length;
        uint8_t type;
        uint8_t detail;
        uint8_t pad0[2];
        uint32_t time;
        uint32_t root;
        uint8_t pad1[8];
        int16_t x;
        int16_t y;
        uint8_t pad2[7];
        uint8_t device;
    };
    static_assert(sizeof(FakeInput) == 36, "FakeInput is nine words on the wire");
    static_assert(offsetof(FakeInput, root) == 12 && offsetof(FakeInput, x) == 24, "FakeInput's fields");

    void fake(uint8_t type, uint8_t detail, const QPoint& pos)
    {
        send(type, detail, pos);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    void send(uint8_t type, uint8_t detail, const QPoint& pos)
    {
        const uint8_t kFakeInput = 2;
        FakeInput request{};
        request.minor = kFakeInput;
        request.type = type;
        request.detail = detail;
        request.root = m_root;
        request.x = int16_t(pos.x());
        request.y = int16_t(pos.y());
        // libxcb puts the opcode in the first byte and the length in the second word; the two
        // parts before the request are its own.
        const xcb_protocol_request_t protocol{1, nullptr, m_opcode, 1};
        iovec parts[3] = {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof(request);
        xcb_send_request(m_c, 0, parts + 2, &protocol);
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_opcode = 0;
    QPoint m_pos;
};

// Counts the presses and releases a widget gets, and where the application saw the mouse last.
class MouseLog : public QObject
{
public:
    explicit MouseLog(QWidget* widget) : m_widget(widget) { qApp->installEventFilter(this); }
    ~MouseLog() override { qApp->removeEventFilter(this); }

    int presses = 0;
    int releases = 0;
    QPointF lastSeen{-1, -1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
            return false;
        // Each mouse event reaches the window first, then the widget under the mouse.
        if (!watched->isWidgetType())
            return false;
        lastSeen = static_cast<QMouseEvent*>(event)->screenPos();
        if (watched == m_widget && type == QEvent::MouseButtonPress)
            ++presses;
        if (watched == m_widget && type == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }

private:
    QWidget* m_widget;
};

// Shows a dialog of the kit with a title, at `position` unless that is null; false when it
// does not come on the screen.
inline bool showTitledDialog(JUXCustomDialog& dialog, const QSize& size, const QPoint& position = QPoint())
{
    dialog.SetTitleText(QStringLiteral("Title bar"));
    dialog.resize(size);
    if (!position.isNull())
        dialog.move(position);
    dialog.show();
    return dorvtest::waitUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); });
}
