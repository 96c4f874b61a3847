// Dock widget of the kit and its title bar (title, float and close buttons acting on the dock).
#pragma once

#include "JUXCustomObject.h"

#include <QDockWidget>

class QLabel;
class JUXCustomTitleButton;

class CTLKIT_EXPORT JUXCustomDockWidget : public QDockWidget, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomDockWidget(QWidget* parent = nullptr);
    explicit JUXCustomDockWidget(const QString& title, QWidget* parent = nullptr);
};

class CTLKIT_EXPORT JUXCustomDockTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit JUXCustomDockTitleBar(QWidget* parent = nullptr);
    explicit JUXCustomDockTitleBar(const QString& title, QWidget* parent = nullptr);

    void SetTitleText(const QString& text);
    QString TitleText() const;
    // Draws the bar a few pixels lower, for docks whose content brings its own top edge.
    void SetDrawHeightMinus(bool on = true);
    bool isDrawHeightMinus() const { return m_heightMinus; }

    JUXCustomTitleButton* floatButton() const { return m_float; }
    JUXCustomTitleButton* closeButton() const { return m_close; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QDockWidget* dock() const;
    void retranslate();

    QLabel* m_title = nullptr;
    JUXCustomTitleButton* m_float = nullptr;
    JUXCustomTitleButton* m_close = nullptr;
    bool m_heightMinus = false;
};
