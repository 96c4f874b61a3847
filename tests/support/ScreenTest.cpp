/*
 * Keeps what the test main reports about the X server, and reads pixels back from the screen.
 * Until the main calls the setters, the screen counts as unavailable and the default reason
 * stands.
 */
#include "ScreenTest.h"

#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace dorvtest {

namespace {

bool g_available = false;
QSize g_pixelSize;
QString g_reason = QStringLiteral("the test was not started by the screen test main");

}  // namespace

bool screenAvailable()
{
    return g_available;
}

QString screenUnavailableReason()
{
    return g_reason;
}

void setScreenAvailable(bool available, const QString& reason)
{
    g_available = available;
    g_reason = reason;
}

QSize screenPixelSize()
{
    return g_pixelSize;
}

void setScreenPixelSize(const QSize& size)
{
    g_pixelSize = size;
}

QImage grabScreen(const QRect& global)
{
    QScreen* screen = QGuiApplication::screenAt(global.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || global.isEmpty())
        return QImage();
    // grabWindow(0, ...) wants coordinates relative to the screen: with its left edge at 1600,
    // global x 1700 becomes 100.
    const QPoint origin = screen->geometry().topLeft();
    return screen->grabWindow(0, global.x() - origin.x(), global.y() - origin.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage grabWidgetArea(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return QImage();
    return grabScreen(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

bool showOnScreen(QWidget* widget, int timeoutMs)
{
    widget->show();
    return waitUntil([widget] {
        // The expose event arrives only while events are processed. A child widget without a
        // native window has no windowHandle(), so the wait would time out.
        QGuiApplication::processEvents();
        return widget->windowHandle() && widget->windowHandle()->isExposed();
    }, timeoutMs);
}

}  // namespace dorvtest
