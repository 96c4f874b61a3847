// Title bar of the kit's frameless windows: title, optional menu buttons, and the window
// buttons. Dragging it moves the window; a double click maximises when allowed.
#pragma once

#include "CtlKitExport.h"

#include <QAbstractButton>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// Small window button drawn with lines (no artwork needed).
class CTLKIT_EXPORT JUXCustomTitleButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum Glyph { Minimize, Maximize, Restore, Close, Float };
    explicit JUXCustomTitleButton(Glyph glyph, QWidget* parent = nullptr);
    void setGlyph(Glyph glyph);
    Glyph glyph() const { return m_glyph; }
    void setDark(bool dark);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Glyph m_glyph;
    bool m_hovered = false;
    bool m_dark = false;
};

class CTLKIT_EXPORT JUXCustomTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit JUXCustomTitleBar(QWidget* window, bool withMinMax, QWidget* parent = nullptr);

    void setTitleText(const QString& text);
    QString titleText() const;
    void setMaximizeAllowed(bool allowed);
    bool isMaximizeAllowed() const { return m_maxAllowed; }
    void addMenuButton(QWidget* button);
    void updateMaximizeGlyph();
    void retranslate();

    JUXCustomTitleButton* closeButton() const { return m_close; }
    JUXCustomTitleButton* minimizeButton() const { return m_min; }
    JUXCustomTitleButton* maximizeButton() const { return m_max; }
    QLabel* titleLabel() const { return m_title; }

signals:
    void closeClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleMaximized();
    void setWindowManagerMove(bool on);

    QWidget* m_window;
    QLabel* m_title = nullptr;
    QHBoxLayout* m_menuRow = nullptr;
    JUXCustomTitleButton* m_min = nullptr;
    JUXCustomTitleButton* m_max = nullptr;
    JUXCustomTitleButton* m_close = nullptr;
    bool m_maxAllowed = false;
    bool m_pressed = false;
    bool m_manualDrag = false;
    // The window manager was asked to move the window; the release goes to it once it has the
    // pointer.
    bool m_windowManagerMove = false;
    QPoint m_pressPos;
    QPointF m_pressInWindow;
    QPoint m_dragOffset;
};
