// Rounded frameless dialog holding one central widget; the dark look of the full-screen
// tool bar. It floats over its parent and takes no focus away from it.
#pragma once

#include "JUXCustomObject.h"
#include "JUXCustomTestResponder.h"

#include <QDialog>
#include <QPointer>

class CTLKIT_EXPORT JUXCustomRoundRectDialog : public QDialog
{
    Q_OBJECT
public:
    // `radius`: corner radius in pixels.
    explicit JUXCustomRoundRectDialog(int radius = 8, QWidget* parent = nullptr);
    ~JUXCustomRoundRectDialog() override;

    int radius() const { return m_radius; }
    void setBorderWidth(int width);
    int borderWidth() const { return m_borderWidth; }
    void setBorderColor(const QColor& color);
    // The window is opaque (its shape is a mask): the colour's alpha is not used.
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }

    // The widget fills the dialog inside the border. A previous one is let go (not deleted).
    void setCentralWidget(QWidget* widget);
    QWidget* centralWidget() const { return m_central.data(); }
    // Lets the central widget go: hidden, parentless, still owned by the caller.
    QWidget* removeCentralWidget();

    int exec() override;
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_radius;
    int m_borderWidth = 1;
    QColor m_borderColor;
    QColor m_background;
    QPointer<QWidget> m_central;
    bool m_finished = false;
};
