#include "ZELNativeEventFilter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

ZELNativeEventFilter::ZELNativeEventFilter(QWidget* widget)
    : m_widget(widget)
{
    watchScreens();
}

ZELNativeEventFilter::~ZELNativeEventFilter()
{
    delete m_context;
}

bool ZELNativeEventFilter::nativeEventFilter(const QByteArray& eventType, void* message, long* result)
{
    // Display setting changes reach us through the screen signals on this platform;
    // native messages are always passed on untouched.
    return false;
}

void ZELNativeEventFilter::applyAvailableArea(const QRect& area)
{
    if (!m_widget || !area.isValid())
        return;
    m_widget->setMaximumSize(area.width(), area.height());
    const QRect geometry = m_widget->geometry();
    // Centre in the area itself: its origin is not (0, 0) beside a panel or on a second screen.
    const int x = area.left() + (area.width() - geometry.width()) / 2;
    const int y = area.top() + (area.height() - geometry.height()) / 2;
    m_widget->move(x, y);
}

void ZELNativeEventFilter::applyCurrentScreen()
{
    if (!m_widget)
        return;
    QScreen* screen = m_widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        applyAvailableArea(screen->availableGeometry());
}

void ZELNativeEventFilter::watchScreens()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    m_context = new QObject;
    auto watch = [this](QScreen* screen) {
        QObject::connect(screen, &QScreen::availableGeometryChanged, m_context, [this] { applyCurrentScreen(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, m_context, watch);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, m_context, [this] { applyCurrentScreen(); });
}
