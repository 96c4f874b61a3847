// Containers of the kit: group box, tree widget, scroll area and background widget.
#pragma once

#include "JUXCustomObject.h"

#include <QGroupBox>
#include <QPixmap>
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

// A plain widget that fills itself with a colour and, when given, a picture (scaled to fill,
// or centred at its own size). Without either it is transparent.
class CTLKIT_EXPORT JUXCustomBackgroundWidget : public QWidget, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomBackgroundWidget(QWidget* parent = nullptr);

    void SetBackgroundColor(const QColor& color);
    QColor BackgroundColor() const { return m_color; }
    void SetBackgroundPixmap(const QPixmap& pixmap, bool scaled = true);
    QPixmap BackgroundPixmap() const { return m_pixmap; }
    // Rounded corners of the filled area, 0 for square ones.
    void SetRadius(int radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QPixmap m_pixmap;
    bool m_scaled = true;
    int m_radius = 0;
};
