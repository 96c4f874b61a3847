/*
 * Builds a frameless window as a column of title bar and body, and passes title and maximise calls
 * on to the title bar. Callers fill the body through SetLayoutEx. Since no system frame exists,
 * the window paints its own border and places its own resize grip; both go away while it is
 * maximised.
 */
#include "JUXCustomMainWindow.h"

#include "CtlKitModal.h"
#include "JUXCustomMenu.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTitleBar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QSizeGrip>
#include <QVBoxLayout>

JUXCustomMainWindow::JUXCustomMainWindow(int titleBarStyle, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint)
{
    auto* column = new QVBoxLayout(this);
    // One pixel on each side stays free for the border that paintEvent draws; children would
    // otherwise cover it.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    m_titleBar = new JUXCustomTitleBar(this, titleBarStyle != TitleBarCompact, this);
    connect(m_titleBar, &JUXCustomTitleBar::closeClicked, this, &QWidget::close);
    column->addWidget(m_titleBar);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("CtlKitWindowBody"));
    column->addWidget(m_body, 1);

    m_grip = new QSizeGrip(this);
    m_grip->setFixedSize(14, 14);
    m_grip->setVisible(false);
    setStyleSheet(JUXCustom::styleSheet(QStringLiteral("Dialog")));
}

JUXCustomMainWindow::~JUXCustomMainWindow() = default;

void JUXCustomMainWindow::SetTitleText(const QString& text)
{
    m_titleBar->setTitleText(text);
    setWindowTitle(text);
}

QString JUXCustomMainWindow::TitleText() const
{
    return m_titleBar->titleText();
}

void JUXCustomMainWindow::SetLayoutEx(QLayout* layout)
{
    if (!layout)
        return;
    // A widget does not accept a second layout while it has one. Deleting the old layout leaves
    // its widgets behind as children of the body.
    delete m_body->layout();
    m_body->setLayout(layout);
}

JUXCustomPushButton* JUXCustomMainWindow::AddTitleBarMenu(const QString& text, JUXCustomMenu* menu)
{
    auto* button = new JUXCustomPushButton(text, m_titleBar, JUXCustomPushButton::StyleTitleMenu);
    button->setFocusPolicy(Qt::NoFocus);
    m_titleBar->addMenuButton(button);
    // The list holds plain pointers, so the menu must live for as long as its button can be
    // clicked. A null menu is accepted and makes the click do nothing.
    m_menus.append({button, menu});
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        JUXCustomMenu* shown = titleBarMenu(button);
        if (shown)
            shown->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
}

JUXCustomMenu* JUXCustomMainWindow::titleBarMenu(JUXCustomPushButton* button) const
{
    for (const auto& entry : m_menus)
        if (entry.first == button)
            return entry.second;
    return nullptr;
}

void JUXCustomMainWindow::setCanShowMax(bool can)
{
    m_titleBar->setMaximizeAllowed(can);
}

bool JUXCustomMainWindow::canShowMax() const
{
    return m_titleBar->isMaximizeAllowed();
}

void JUXCustomMainWindow::setShowDragImage(bool show)
{
    // The wish is kept apart from the actual visibility, so that changeEvent can bring the grip
    // back after a maximised window is restored.
    m_showGrip = show;
    m_grip->setVisible(show && !isMaximized());
    m_grip->raise();
}

bool JUXCustomMainWindow::isDragImageShown() const
{
    return m_showGrip;
}

int JUXCustomMainWindow::exec()
{
    return CtlKitModal::run(this, CtlKitModal::recordFor(this, JUXCustomBoxRecord::Dialog, TitleText()), m_finished,
                            [this] { return QDialog::exec(); });
}

void JUXCustomMainWindow::done(int result)
{
    // Set before the base class hides the dialog and emits its signals, so code run from there
    // already finds the flag set.
    m_finished = true;
    QDialog::done(result);
}

void JUXCustomMainWindow::keyPressEvent(QKeyEvent* event)
{
    // A main window is not a dialog to the user: Escape must not close the program.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void JUXCustomMainWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!isMaximized()) {
        p.setPen(QColor(0xC3, 0xCB, 0xD6));
        // A one-pixel pen draws one pixel beyond the rectangle's size: in an 800-wide window a
        // width of 799 puts the right edge on column 799, the last one.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void JUXCustomMainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        m_titleBar->updateMaximizeGlyph();
        layout()->setContentsMargins(isMaximized() ? QMargins() : QMargins(1, 1, 1, 1));
        m_grip->setVisible(m_showGrip && !isMaximized());
    } else if (event->type() == QEvent::LanguageChange) {
        m_titleBar->retranslate();
    }
    QDialog::changeEvent(event);
}

void JUXCustomMainWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The grip is in no layout, so it is placed by hand, inside the border: in an 800 x 600 window
    // at 785, 585.
    m_grip->move(width() - m_grip->width() - 1, height() - m_grip->height() - 1);
    m_grip->raise();
}
