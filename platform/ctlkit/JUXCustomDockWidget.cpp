/*
 * Provides the kit's dock widget and a title bar that works on whatever dock is its parent. The
 * bar keeps no pointer to the dock: its buttons, the double click and the parent change handler
 * each look it up through dock() when they run, so the bar may be created before it is put into a
 * dock. Outside a dock the buttons do nothing. The height comes from sizeHint, which depends on
 * the height flag.
 */
#include "JUXCustomDockWidget.h"

#include "JUXCustomTitleBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
const int kDockBarHeight = 32;
const int kDockBarHeightMinus = 28;
}  // namespace

JUXCustomDockWidget::JUXCustomDockWidget(QWidget* parent) : QDockWidget(parent), JUXCustomObject(this)
{
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("DockWidget")));
}

JUXCustomDockWidget::JUXCustomDockWidget(const QString& title, QWidget* parent) : JUXCustomDockWidget(parent)
{
    setWindowTitle(title);
}

JUXCustomDockTitleBar::JUXCustomDockTitleBar(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 2, 0);
    row->setSpacing(0);
    m_title = new QLabel(this);
    QFont font = m_title->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, JUXCustom::fontColor(JUXCustom::FontStrong));
    m_title->setPalette(pal);
    row->addWidget(m_title, 1);
    m_float = new JUXCustomTitleButton(JUXCustomTitleButton::Float, this);
    m_float->setFixedSize(28, 26);
    m_close = new JUXCustomTitleButton(JUXCustomTitleButton::Close, this);
    m_close->setFixedSize(28, 26);
    row->addWidget(m_float);
    row->addWidget(m_close);
    // The state is read at the click, so the same button floats a docked widget and docks a
    // floating one.
    connect(m_float, &QAbstractButton::clicked, this, [this] {
        if (QDockWidget* d = dock())
            d->setFloating(!d->isFloating());
    });
    // Closing goes through the dock's close event, so the dock can still refuse it.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (QDockWidget* d = dock())
            d->close();
    });
    retranslate();
}

JUXCustomDockTitleBar::JUXCustomDockTitleBar(const QString& title, QWidget* parent) : JUXCustomDockTitleBar(parent)
{
    SetTitleText(title);
}

void JUXCustomDockTitleBar::SetTitleText(const QString& text)
{
    m_title->setText(text);
}

QString JUXCustomDockTitleBar::TitleText() const
{
    return m_title->text();
}

void JUXCustomDockTitleBar::SetDrawHeightMinus(bool on)
{
    m_heightMinus = on;
    // The size hint changes between 32 and 28 pixels, and the surrounding layout asks for it again
    // only after this call; a repaint alone would keep the old height.
    updateGeometry();
    update();
}

QSize JUXCustomDockTitleBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), m_heightMinus ? kDockBarHeightMinus : kDockBarHeight);
}

QSize JUXCustomDockTitleBar::minimumSizeHint() const
{
    // The fixed width of 80 lets a dock become narrower than a long title would otherwise allow.
    // The height follows the flag just as in sizeHint.
    return QSize(80, sizeHint().height());
}

QDockWidget* JUXCustomDockTitleBar::dock() const
{
    // Null when the parent is no dock or there is none, so callers must test the result.
    return qobject_cast<QDockWidget*>(parentWidget());
}

void JUXCustomDockTitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), JUXCustom::panelColor());
    p.fillRect(QRect(0, height() - 1, width(), 1), JUXCustom::borderColor());
    // The accent strip stays 8 pixels clear of the top and bottom: 16 pixels tall in a bar of 32,
    // 12 in one of 28.
    p.fillRect(QRect(0, 8, 3, height() - 16), JUXCustom::accentColor());
}

void JUXCustomDockTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The dock handles double clicks on its own title bar only when it may float.
    QDockWidget* d = dock();
    if (d && event->button() == Qt::LeftButton && (d->features() & QDockWidget::DockWidgetFloatable)) {
        d->setFloating(!d->isFloating());
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void JUXCustomDockTitleBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // Qt sends this event after the parent has changed, so dock() already gives the new dock.
    // Button visibility is taken from the features only at this moment; set the dock's features
    // before giving it the bar.
    if (event->type() == QEvent::ParentChange) {
        if (QDockWidget* d = dock()) {
            m_float->setVisible(d->features() & QDockWidget::DockWidgetFloatable);
            m_close->setVisible(d->features() & QDockWidget::DockWidgetClosable);
        }
    }
    QWidget::changeEvent(event);
}

void JUXCustomDockTitleBar::retranslate()
{
    m_float->setToolTip(tr("Float"));
    m_close->setToolTip(tr("Close"));
}
