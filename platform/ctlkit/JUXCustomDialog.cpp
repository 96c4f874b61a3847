/*
 * Builds a frameless dialog from a title bar, a body for the caller's layout and a footer whose
 * buttons depend on the style. Both exec forms end in runModal, which hands the modal loop and a
 * record of the dialog to CtlKitModal. Placement happens before the dialog appears: exec(false)
 * centres it over the parent, and setVisible does so for a dialog that has not been moved yet.
 * Cancel and the title bar's close button both reject, which ends in done.
 */
#include "JUXCustomDialog.h"

#include "CtlKitModal.h"
#include "CtlKitPlace.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTitleBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

JUXCustomDialog::JUXCustomDialog(int style, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_style(style)
{
    auto* column = new QVBoxLayout(this);
    // The one-pixel margin leaves the frame drawn in paintEvent uncovered by the children.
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
    // Qt refuses a second layout on a widget that already has one, so the previous one must go
    // first.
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
    // The move made here marks the dialog as moved, so setVisible does not place it again. A later
    // plain exec() keeps that position, while exec(false) centres it anew.
    if (!keepPosition && parentWidget())
        placeOverParent();
    return exec();
}

void JUXCustomDialog::placeOverParent()
{
    if (layout())
        layout()->activate();  // the size the dialog opens with
    // Callers check for a parent first; it is used here without a test.
    const QWidget* host = parentWidget()->window();
    // Subtracting the dialog's own centre turns the host's centre into a top left corner. For a
    // host at (100, 100) of 800 x 600 and a dialog of 400 x 200, x is 100 + 399 - 199 = 300 and y
    // is 100 + 299 - 99 = 300.
    QRect placed(CtlKitPlace::contentsPosition(host) + host->rect().center() - rect().center(), size());
    // Whole on the host's screen, as near its centre as that allows.
    if (const QScreen* screen = host->screen())
        placed = CtlKitPlace::keptWithin(placed, screen->availableGeometry());
    move(placed.topLeft());  // a position of the program's own, which window managers keep
}

void JUXCustomDialog::placeOnScreen()
{
    if (layout())
        layout()->activate();  // the size the dialog opens with
    move(CtlKitPlace::centredOver(nullptr, size()).topLeft());  // a position of the program's own
}

void JUXCustomDialog::setVisible(bool visible)
{
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved)) {
        if (parentWidget())
            placeOverParent();
        else
            placeOnScreen();
    }
    QDialog::setVisible(visible);
}

int JUXCustomDialog::exec()
{
    return runModal(testRecord());
}

int JUXCustomDialog::runModal(JUXCustomBoxRecord record)
{
    // The base class is named on purpose: a plain exec() in the lambda would come back to runModal
    // without end.
    return CtlKitModal::run(this, record, m_finished, [this] { return QDialog::exec(); });
}

JUXCustomBoxRecord JUXCustomDialog::testRecord()
{
    return CtlKitModal::recordFor(this, JUXCustomBoxRecord::Dialog, TitleText());
}

void JUXCustomDialog::done(int result)
{
    // Raised before the base call, which hides the dialog and emits its signals, so code run from
    // those already finds the flag set.
    m_finished = true;
    QDialog::done(result);
}

void JUXCustomDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0xC3, 0xCB, 0xD6));
    // A one-pixel outline reaches one pixel past the width and height of its rectangle, so without
    // the -1 the right and bottom edges would fall outside.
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
    // This runs again on each language change, so a button text the caller set itself is replaced
    // then.
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
    m_titleBar->retranslate();
}
