#pragma once

#include "DORVCommonExport.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QRect>

class QObject;
class QWidget;

// Keeps a program's top-level window inside the usable area of its screen when the
// display settings change: the window's maximum size becomes the available area and
// the window is centred in it. It never consumes an event.
class DORVCOMMON_EXPORT ZELNativeEventFilter : public QAbstractNativeEventFilter
{
public:
    explicit ZELNativeEventFilter(QWidget* widget);
    virtual ~ZELNativeEventFilter();

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

    // Applies the size-and-centre rule for the given available area (screen minus panels).
    void applyAvailableArea(const QRect& area);
    // Applies it for the available area of the screen that shows the widget.
    void applyCurrentScreen();

private:
    void watchScreens();

    QPointer<QWidget> m_widget;
    QObject* m_context = nullptr;  // owns the screen-change connections
};
