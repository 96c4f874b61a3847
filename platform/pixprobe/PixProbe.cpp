/*
 * Reads one screen pixel on the GUI thread, or asks an installed hook instead; a mutex lets
 * another thread swap the hook meanwhile.
 */
#include "PixProbe.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <mutex>

namespace {

std::mutex g_hookLock;  // guards g_hook
PixProbeHook g_hook;

unsigned int packBgr(QRgb rgb)
{
    return (unsigned(qBlue(rgb)) << 16) | (unsigned(qGreen(rgb)) << 8) | unsigned(qRed(rgb));
}

}  // namespace

void PP_SetProbeHook(PixProbeHook hook)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = std::move(hook);
}

int PP_GetScreenPixel(unsigned int* pColour)
{
    if (!pColour)
        return 0;
    *pColour = 0;
    const QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return 0;  // screens and the cursor belong to the GUI thread
    const QPoint at = QCursor::pos();

    PixProbeHook hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        // The copy lets the hook run outside the lock, so it may call PP_SetProbeHook itself
        // without a deadlock.
        hook = g_hook;
    }
    if (hook) {
        *pColour = hook(at.x(), at.y()) & 0x00FFFFFFu;
        return 1;
    }

    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        return 0;
    // grabWindow counts from the screen's own corner: a cursor at x 2000 on a screen starting at
    // 1920 gives 80.
    const QPoint local = at - screen->geometry().topLeft();
    const QImage grabbed = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (grabbed.isNull())
        return 0;
    *pColour = packBgr(grabbed.pixel(0, 0));
    return 1;
}
