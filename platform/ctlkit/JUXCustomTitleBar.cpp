#include "JUXCustomTitleBar.h"

#include "CtlKitWindowMove.h"
#include "JUXCustomObject.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {
const int kTitleBarHeight = 40;
}

JUXCustomTitleButton::JUXCustomTitleButton(Glyph glyph, QWidget* parent) : QAbstractButton(parent), m_glyph(glyph)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setFixedSize(sizeHint());
}

void JUXCustomTitleButton::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    update();
}

void JUXCustomTitleButton::setDark(bool dark)
{
    m_dark = dark;
    update();
}

QSize JUXCustomTitleButton::sizeHint() const
{
    return QSize(40, 32);
}

void JUXCustomTitleButton::enterEvent(QEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void JUXCustomTitleButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void JUXCustomTitleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor glyphColor = m_dark ? QColor(0xE6, 0xE9, 0xED) : QColor(0x4A, 0x55, 0x63);
    if (!isEnabled())
        glyphColor = QColor(0xB8, 0xBF, 0xC8);
    if ((m_hovered || isDown()) && isEnabled()) {
        QColor bg = m_glyph == Close ? QColor(0xE8, 0x4A, 0x4F)
                                     : (m_dark ? QColor(255, 255, 255, 40) : QColor(0xE9, 0xEE, 0xF4));
        if (isDown())
            bg = bg.darker(110);
        p.fillRect(rect(), bg);
        if (m_glyph == Close)
            glyphColor = Qt::white;
    }
    QPen pen(glyphColor, 1.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QPointF c = QRectF(rect()).center();
    const qreal s = 5.0;
    switch (m_glyph) {
    case Minimize:
        p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
        break;
    case Maximize:
        p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s));
        break;
    case Restore:
        p.drawRect(QRectF(c.x() - s, c.y() - s + 2, 2 * s - 2, 2 * s - 2));
        p.drawLine(QPointF(c.x() - s + 2, c.y() - s), QPointF(c.x() + s, c.y() - s));
        p.drawLine(QPointF(c.x() + s, c.y() - s), QPointF(c.x() + s, c.y() + s - 2));
        break;
    case Close:
        p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
        p.drawLine(QPointF(c.x() + s, c.y() - s), QPointF(c.x() - s, c.y() + s));
        break;
    case Float:
        p.drawRect(QRectF(c.x() - s + 2, c.y() - s, 2 * s - 2, 2 * s - 2));
        p.drawRect(QRectF(c.x() - s, c.y() - s + 3, 2 * s - 3, 2 * s - 3));
        break;
    }
}

JUXCustomTitleBar::JUXCustomTitleBar(QWidget* window, bool withMinMax, QWidget* parent)
    : QWidget(parent), m_window(window)
{
    setFixedHeight(kTitleBarHeight);
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 0, 0);
    row->setSpacing(4);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("CtlKitTitleText"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, JUXCustom::fontColor(JUXCustom::FontStrong));
    m_title->setPalette(pal);
    row->addWidget(m_title);

    m_menuRow = new QHBoxLayout;
    m_menuRow->setContentsMargins(16, 0, 0, 0);
    m_menuRow->setSpacing(0);
    row->addLayout(m_menuRow);
    row->addStretch(1);

    if (withMinMax) {
        m_min = new JUXCustomTitleButton(JUXCustomTitleButton::Minimize, this);
        m_max = new JUXCustomTitleButton(JUXCustomTitleButton::Maximize, this);
        m_max->setVisible(false);
        row->addWidget(m_min, 0, Qt::AlignTop);
        row->addWidget(m_max, 0, Qt::AlignTop);
        connect(m_min, &QAbstractButton::clicked, this, [this] { m_window->showMinimized(); });
        connect(m_max, &QAbstractButton::clicked, this, &JUXCustomTitleBar::toggleMaximized);
    }
    m_close = new JUXCustomTitleButton(JUXCustomTitleButton::Close, this);
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QAbstractButton::clicked, this, &JUXCustomTitleBar::closeClicked);
    retranslate();
}

void JUXCustomTitleBar::setTitleText(const QString& text)
{
    m_title->setText(text);
}

QString JUXCustomTitleBar::titleText() const
{
    return m_title->text();
}

void JUXCustomTitleBar::setMaximizeAllowed(bool allowed)
{
    m_maxAllowed = allowed;
    if (m_max)
        m_max->setVisible(allowed);
}

void JUXCustomTitleBar::addMenuButton(QWidget* button)
{
    m_menuRow->addWidget(button);
}

void JUXCustomTitleBar::updateMaximizeGlyph()
{
    if (m_max) {
        m_max->setGlyph(m_window->isMaximized() ? JUXCustomTitleButton::Restore : JUXCustomTitleButton::Maximize);
        retranslate();
    }
}

void JUXCustomTitleBar::retranslate()
{
    if (m_min)
        m_min->setToolTip(tr("Minimize"));
    if (m_max)
        m_max->setToolTip(m_window->isMaximized() ? tr("Restore") : tr("Maximize"));
    m_close->setToolTip(tr("Close"));
}

void JUXCustomTitleBar::toggleMaximized()
{
    if (!m_maxAllowed)
        return;
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
    updateMaximizeGlyph();
}

void JUXCustomTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press only marks where a move may begin; the move begins when the mouse moves with the
    // button held. Asked for at the press, the window system also takes a click whose release
    // came before it answered as the start of a move, and the window then follows the mouse
    // until the next click.
    setWindowManagerMove(false);
    m_pressed = true;
    m_manualDrag = false;
    m_pressPos = event->globalPos();
    m_pressInWindow = event->windowPos();
    m_dragOffset = event->globalPos() - m_window->window()->frameGeometry().topLeft();
    event->accept();
}

void JUXCustomTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* window = m_window->window();
    if (m_pressed && (event->buttons() & Qt::LeftButton) && !m_window->isMaximized()) {
        if (!m_manualDrag) {
            if ((event->globalPos() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
                QWidget::mouseMoveEvent(event);
                return;
            }
            // The window system moves the window when it can (also across screens and with
            // snapping); otherwise the bar follows the mouse itself. Asked by the toolkit, the
            // window manager would take the pointer where it is now, past the drag distance,
            // for the grab point, and the window would trail the mouse by that much.
            if (CtlKitWindowMove::start(window, m_pressInWindow)) {
                m_pressed = false;
                setWindowManagerMove(true);
                event->accept();
                return;
            }
            QWindow* handle = window->windowHandle();
            if (handle && handle->startSystemMove()) {
                m_pressed = false;
                event->accept();
                return;
            }
            m_manualDrag = true;
        }
        window->move(event->globalPos() - m_dragOffset);
    }
    QWidget::mouseMoveEvent(event);
}

void JUXCustomTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    m_manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

void JUXCustomTitleBar::setWindowManagerMove(bool on)
{
    if (on == m_windowManagerMove)
        return;
    m_windowManagerMove = on;
    // Until the next press the user's release may come to any window of the application, not
    // only here.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool JUXCustomTitleBar::eventFilter(QObject* watched, QEvent* event)
{
    // Each mouse event reaches a window first, then its widgets: the window's copy is enough.
    if (!m_windowManagerMove || !watched->isWindowType())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // The window manager had the pointer until the button went up: this press is after the move.
        setWindowManagerMove(false);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && CtlKitWindowMove::isUsersRelease(mouse)) {
            // The button went up before the window manager took the pointer, which it would then
            // take for a move with no button held: the window following the mouse until the
            // next click.
            CtlKitWindowMove::cancel(m_window->window());
            setWindowManagerMove(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JUXCustomTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click only toggles the window. Passed on, it would count as
    // a press that starts a move, and the restored window would follow the mouse.
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        m_manualDrag = false;
        setWindowManagerMove(false);
        toggleMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void JUXCustomTitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, height() - 1, width(), 1), JUXCustom::borderColor());
    // A short accent mark before the title gives the windows of the suite one signature.
    p.fillRect(QRect(0, 12, 3, height() - 24), JUXCustom::accentColor());
}
