#include "JUXCustomLoadingDialog.h"

#include "CtlKitModal.h"
#include "CtlKitPlace.h"

#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {
const int kSpinnerSize = 36;
const int kSpinnerDots = 10;
const int kSpinIntervalMs = 80;
}  // namespace

JUXCustomLoadingDialog::JUXCustomLoadingDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24 + kSpinnerSize + 16, 18, 24, 18);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, JUXCustom::fontColor(JUXCustom::FontStrong));
    m_label->setPalette(pal);
    m_label->setText(tr("Loading..."));
    row->addWidget(m_label);
    setMinimumSize(300, 84);
    setMaximumWidth(480);
    m_spin = new QTimer(this);
    m_spin->setInterval(kSpinIntervalMs);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % kSpinnerDots;
        update();
    });
}

JUXCustomLoadingDialog::~JUXCustomLoadingDialog() = default;

void JUXCustomLoadingDialog::SetLabelText(const QString& text)
{
    m_label->setText(text);
    adjustSize();
}

QString JUXCustomLoadingDialog::LabelText() const
{
    return m_label->text();
}

int JUXCustomLoadingDialog::exec()
{
    JUXCustomTestResponder* responder = JUXCustomTestResponder::current();
    if (!responder)
        return QDialog::exec();
    JUXCustomBoxRecord record = CtlKitModal::recordFor(this, JUXCustomBoxRecord::Loading, QString());
    record.text = LabelText();
    record.detail = insideText();
    if (responder->hasExplicitAnswer()) {
        m_recordOnShow = false;
        return CtlKitModal::run(this, record, m_finished, [] { return 0; });
    }
    // The owner ends the dialog from events it receives while the dialog is up: show it and
    // let those events run, without a modal loop of its own, until it is closed.
    responder->record(record);
    m_recordOnShow = false;
    m_finished = false;
    QPointer<JUXCustomLoadingDialog> self(this);
    show();
    QElapsedTimer waited;
    waited.start();
    const int limit = responder->loadingTimeoutMs();
    while (self && !m_finished && isVisible() && waited.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    if (!self)
        return QDialog::Rejected;
    m_recordOnShow = true;
    if (isVisible())
        done(QDialog::Rejected);
    return result();
}

void JUXCustomLoadingDialog::done(int result)
{
    m_finished = true;
    QDialog::done(result);
}

void JUXCustomLoadingDialog::showEvent(QShowEvent* event)
{
    m_spin->start();
    // Shown with show() as a modal window (not exec): a test sees it as a recorded box.
    if (m_recordOnShow) {
        if (JUXCustomTestResponder* responder = JUXCustomTestResponder::current()) {
            JUXCustomBoxRecord record = CtlKitModal::recordFor(this, JUXCustomBoxRecord::Loading, QString());
            record.text = LabelText();
            record.detail = insideText();
            responder->record(record);
        }
    }
    WatchHost(true);
    PlaceOverHost();
    QDialog::showEvent(event);
}

void JUXCustomLoadingDialog::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    WatchHost(false);
    QDialog::hideEvent(event);
}

void JUXCustomLoadingDialog::WatchHost(bool watch)
{
    if (m_host)
        m_host->removeEventFilter(this);
    if (m_hostWindow)
        m_hostWindow->removeEventFilter(this);
    m_host = nullptr;
    m_hostWindow = nullptr;
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    if (!watch || !host)
        return;
    m_host = host;
    m_host->installEventFilter(this);
    m_hostWindow = host->windowHandle();
    if (m_hostWindow)
        m_hostWindow->installEventFilter(this);
}

void JUXCustomLoadingDialog::PlaceOverHost()
{
    // Over the window where it really is; in the middle of the screen until the window manager
    // has put the window there, then over it (the window's events bring the dialog back here).
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    // While the window manager frames the box, the toolkit can read the frame it has begun (a
    // frame starts as 1x1) and take it for the box's: centred by that size the box would stand
    // with its corner in the window's middle, and stay there. A frame is never smaller than the
    // box it holds.
    const QRect box = CtlKitPlace::centredOver(host, frameGeometry().size().expandedTo(size()));
    if (box.topLeft() != pos())
        move(box.topLeft());
}

bool JUXCustomLoadingDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_host && !m_hostWindow && m_host->windowHandle()) {
        // The window had no native window yet when the dialog came up.
        m_hostWindow = m_host->windowHandle();
        m_hostWindow->installEventFilter(this);
    }
    const bool hostMoved = watched == m_host && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show);
    const bool hostShown = watched == m_hostWindow && type == QEvent::Expose;
    if (isVisible() && (hostMoved || hostShown))
        PlaceOverHost();
    return QDialog::eventFilter(watched, event);
}

void JUXCustomLoadingDialog::keyPressEvent(QKeyEvent* event)
{
    // Only the owner ends the wait: Escape must not.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void JUXCustomLoadingDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Without a compositor a translucent window shows black corners: cut them off instead.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 8, 8);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void JUXCustomLoadingDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(card, Qt::white);
    p.setPen(QColor(0xC3, 0xCB, 0xD6));
    p.drawPath(card);

    const QPointF centre(24 + kSpinnerSize / 2.0, height() / 2.0);
    const qreal radius = kSpinnerSize / 2.0 - 4;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kSpinnerDots; ++i) {
        const int age = (m_phase - i + kSpinnerDots) % kSpinnerDots;
        QColor dot = JUXCustom::accentColor();
        dot.setAlphaF(1.0 - age * 0.085);
        p.setBrush(dot);
        const qreal angle = 2 * M_PI * i / kSpinnerDots;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        p.drawEllipse(at, 3.2 - age * 0.18, 3.2 - age * 0.18);
    }
}
