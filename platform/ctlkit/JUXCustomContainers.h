// Containers of the kit: group box, tree widget, scroll area and background widget.
#pragma once

#include "JUXCustomObject.h"

#include <QGroupBox>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QTreeWidget>

class CTLKIT_EXPORT JUXCustomGroupBox : public QGroupBox, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomGroupBox(QWidget* parent = nullptr);
    explicit JUXCustomGroupBox(const QString& title, QWidget* parent = nullptr);

protected:
    QString cImageSelector() const override;
};

// Tree widget with the kit look. The identify string names the tree for style sheets
// (property "identifyString", e.g. JUXCustomTreeWidget[identifyString="DeviceTree"]).
class CTLKIT_EXPORT JUXCustomTreeWidget : public QTreeWidget, public JUXCustomObject
{
    Q_OBJECT
    Q_PROPERTY(QString identifyString READ identifyString WRITE setIdentifyString)
public:
    explicit JUXCustomTreeWidget(QWidget* parent = nullptr);
    void setIdentifyString(const QString& identify);
    QString identifyString() const { return m_identify; }

private:
    QString m_identify;
};

class CTLKIT_EXPORT JUXCustomScrollArea : public QScrollArea, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomScrollArea(QWidget* parent = nullptr);
};

// A widget that fills itself with a colour and, when given, a picture (scaled to fill, or
// centred at its own size); without either it is transparent. It may hold one central
// widget; the position flags (1 left, 2 top, 4 right, 8 bottom) name the sides on which a
// one-pixel edge of the colour stays visible around it (15: a frame on all four sides).
class CTLKIT_EXPORT JUXCustomBackgroundWidget : public QWidget, public JUXCustomObject
{
    Q_OBJECT
public:
    enum PositionFlag { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8, EdgeAll = 15 };

    explicit JUXCustomBackgroundWidget(QWidget* parent = nullptr);
    JUXCustomBackgroundWidget(const QColor& color, int positionFlags, QWidget* parent = nullptr);

    void SetBackgroundColor(const QColor& color);
    QColor BackgroundColor() const { return m_color; }
    void SetPositionFlags(int flags);
    int PositionFlags() const { return m_flags; }
    void SetBackgroundPixmap(const QPixmap& pixmap, bool scaled = true);
    QPixmap BackgroundPixmap() const { return m_pixmap; }
    // Rounded corners of the filled area, 0 for square ones.
    void SetRadius(int radius);

    // The widget fills the inside; a previous one is let go (hidden, parentless, not deleted).
    void setCentralWidget(QWidget* widget);
    QWidget* centralWidget() const { return m_central.data(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QPixmap m_pixmap;
    bool m_scaled = true;
    int m_radius = 0;
    int m_flags = 0;
    QPointer<QWidget> m_central;
};
