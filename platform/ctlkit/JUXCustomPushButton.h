// Push button of the kit. Styles: 0 plain (text or picture button), 1 primary (filled blue),
// 2 secondary (outlined), 3 title-bar menu button.
#pragma once

#include "JUXCustomObject.h"

#include <QElapsedTimer>
#include <QPushButton>

class QPainter;

class CTLKIT_EXPORT JUXCustomPushButton : public QPushButton, public JUXCustomObject
{
    Q_OBJECT
public:
    enum Style { StylePlain = 0, StylePrimary = 1, StyleSecondary = 2, StyleTitleMenu = 3 };

    explicit JUXCustomPushButton(QWidget* parent = nullptr, int style = StylePlain);
    JUXCustomPushButton(const QString& text, QWidget* parent = nullptr, int style = StylePlain);

    int buttonStyle() const { return m_style; }
    void setButtonStyle(int style);

    // When on, a click that follows the last accepted one within controlClickIntervalMs()
    // is swallowed, so that a hasty double click does not start an operation twice.
    void controlClickEvent(bool on) { m_controlClick = on; }
    bool isControlClickOn() const { return m_controlClick; }
    static int controlClickIntervalMs();

    // The item state the button is drawn in now (JUXCustom::ItemStatus).
    int currentItemStatus() const;
    // The picture drawn for the current state (with the fallbacks), empty when none.
    QString currentBackgroundImage() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void init(int style);
    void paintKeyboardFocus(QPainter& painter) const;

    int m_style = StylePlain;
    bool m_hovered = false;
    bool m_controlClick = false;
    QElapsedTimer m_lastClick;
};
