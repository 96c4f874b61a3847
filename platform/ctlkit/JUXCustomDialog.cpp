#include "JUXCustomDialog.h"

#include "CtlKitModal.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTitleBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

#if defined(DORV_CTLKIT_XCB)
#include <xcb/xcb.h>
#endif
#include <QPainter>
#include <QVBoxLayout>

JUXCustomDialog::JUXCustomDialog(int style, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_style(style)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    m_titleBar = new JUXCustomTitleBar(this, false, this);
    connect(m_titleBar, &JUXCustomTitleBar::closeClicked, this, &QDialog::reject);
    column->addWidget(m_titleBar);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("CtlKitDialogBody"));
    column->addWidget(m_body, 1);

    m_footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(16, 8, 16, 14);
    footerRow->setSpacing(10);
    footerRow->addStretch(1);
    m_ok = new JUXCustomPushButton(m_footer, JUXCustomPushButton::StylePrimary);
    m_ok->setFixedSize(90, 30);
    footerRow->addWidget(m_ok);
    m_cancel = new JUXCustomPushButton(m_footer, JUXCustomPushButton::StyleSecondary);
    m_cancel->setFixedSize(90, 30);
    footerRow->addWidget(m_cancel);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    column->addWidget(m_footer);

    // Enter presses the footer button that has the focus, else OK.
    const bool footer = style == StyleOk || style == StyleOkCancel;
    m_ok->setAutoDefault(footer);
    m_cancel->setAutoDefault(footer);
    m_ok->setDefault(footer);
    m_footer->setVisible(footer);
    m_cancel->setVisible(style == StyleOkCancel);
    retranslateKit();

    setStyleSheet(JUXCustom::styleSheet(QStringLiteral("Dialog")));
}

JUXCustomDialog::~JUXCustomDialog() = default;

void JUXCustomDialog::SetTitleText(const QString& text)
{
    m_titleBar->setTitleText(text);
    setWindowTitle(text);
}

QString JUXCustomDialog::TitleText() const
{
    return m_titleBar->titleText();
}

void JUXCustomDialog::SetLayoutEx(QLayout* layout)
{
    if (!layout)
        return;
    delete m_body->layout();
    m_body->setLayout(layout);
}

JUXCustomTitleButton* JUXCustomDialog::GetCloseBtn() const
{
    return m_titleBar->closeButton();
}

void JUXCustomDialog::SetCloseBtnVisible(bool visible)
{
    m_titleBar->closeButton()->setVisible(visible);
}

int JUXCustomDialog::exec(bool keepPosition)
{
    if (!keepPosition && parentWidget())
        placeOverParent();
    return exec();
}

namespace {

// The top-left corner of a top-level window on the screen. A window the window manager placed
// may not have told Qt where it is: on X the server is asked.
QPoint screenPosition(const QWidget* window)
{
#if defined(DORV_CTLKIT_XCB)
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->testAttribute(Qt::WA_WState_Created)) {
        QPoint found = window->mapToGlobal(QPoint(0, 0));
        if (xcb_connection_t* c = xcb_connect(nullptr, nullptr)) {
            if (!xcb_connection_has_error(c)) {
                const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
                const xcb_translate_coordinates_cookie_t cookie =
                    xcb_translate_coordinates(c, xcb_window_t(window->winId()), screen->root, 0, 0);
                if (xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(c, cookie, nullptr)) {
                    found = QPoint(reply->dst_x, reply->dst_y);
                    std::free(reply);
                }
            }
            xcb_disconnect(c);
        }
        return found;
    }
#endif
    return window->mapToGlobal(QPoint(0, 0));
}

}  // namespace

void JUXCustomDialog::placeOverParent()
{
    if (layout())
        layout()->activate();  // the size the dialog opens with
    const QWidget* host = parentWidget()->window();
    QRect placed(screenPosition(host) + host->rect().center() - rect().center(), size());
    if (const QScreen* screen = host->screen()) {
        // Whole on the host's screen, as near its centre as that allows.
        const QRect room = screen->availableGeometry();
        placed.moveRight(std::min(placed.right(), room.right()));
        placed.moveBottom(std::min(placed.bottom(), room.bottom()));
        placed.moveLeft(std::max(placed.left(), room.left()));
        placed.moveTop(std::max(placed.top(), room.top()));
    }
    move(placed.topLeft());  // a position of the program's own, which window managers keep
}

void JUXCustomDialog::setVisible(bool visible)
{
    if (visible && !isVisible() && parentWidget() && !testAttribute(Qt::WA_Moved))
        placeOverParent();
    QDialog::setVisible(visible);
}

int JUXCustomDialog::exec()
{
    return runModal(testRecord());
}

int JUXCustomDialog::runModal(JUXCustomBoxRecord record)
{
    return CtlKitModal::run(this, record, m_finished, [this] { return QDialog::exec(); });
}

JUXCustomBoxRecord JUXCustomDialog::testRecord()
{
    return CtlKitModal::recordFor(this, JUXCustomBoxRecord::Dialog, TitleText());
}

void JUXCustomDialog::done(int result)
{
    m_finished = true;
    QDialog::done(result);
}

void JUXCustomDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0xC3, 0xCB, 0xD6));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void JUXCustomDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateKit();
    QDialog::changeEvent(event);
}

void JUXCustomDialog::retranslateKit()
{
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
    m_titleBar->retranslate();
}
