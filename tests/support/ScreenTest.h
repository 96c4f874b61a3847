// Reading back what reaches the screen. Tests built with ScreenTestMain.cpp run on the xcb
// platform against a private Xvfb; without Xvfb they skip (DORV_REQUIRE_SCREEN) and say why.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace dorvtest {

bool screenAvailable();
QString screenUnavailableReason();
void setScreenAvailable(bool available, const QString& reason);
// The size in pixels the test's X server was started with; empty without one.
QSize screenPixelSize();
void setScreenPixelSize(const QSize& size);

// The screen's pixels in the rectangle (global coordinates), Format_RGB32; null when none.
QImage grabScreen(const QRect& global);
// What the screen shows where the widget is now.
QImage grabWidgetArea(const QWidget* widget);
// Shows the widget's window and waits until the X server has it on screen; false when it never is.
bool showOnScreen(QWidget* widget, int timeoutMs = 5000);

}  // namespace dorvtest

#define DORV_REQUIRE_SCREEN()                                                                            \
    do {                                                                                                 \
        if (!dorvtest::screenAvailable())                                                                \
            GTEST_SKIP() << "no X server for screen tests: "                                             \
                         << dorvtest::screenUnavailableReason().toStdString();                           \
    } while (false)
