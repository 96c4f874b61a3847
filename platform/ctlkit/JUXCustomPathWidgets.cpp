/*
 * Provides two path fields, each a line edit with a folder button beside it, that differ in who
 * answers the button. JUXCustomFolderSelectWidget in folder mode asks for a folder itself, writes
 * it into the edit and then reports it; in file mode it stops after announcing the click.
 * JUXCustomBrowserBtn passes the click on as its own signal, and its owner supplies the path
 * through setText.
 */
#include "JUXCustomPathWidgets.h"

#include "CtlKitPaint.h"
#include "JUXCustomEdits.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTestResponder.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>

namespace {

JUXCustomPushButton* makeIconButton(QWidget* parent)
{
    auto* button = new JUXCustomPushButton(parent, JUXCustomPushButton::StyleSecondary);
    button->setIcon(QIcon(CtlKitPaint::icon(QStringLiteral("folder"), QSize(16, 16), parent->devicePixelRatioF())));
    button->setIconSize(QSize(16, 16));
    button->setFixedWidth(34);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The button's constructor has already set the secondary sheet, so the padding rule is
    // appended to it. The next cApplyStyle finds a sheet it did not set and adopts it as the base,
    // which keeps the rule through later font or image changes.
    button->setStyleSheet(button->styleSheet() + QStringLiteral("\nQPushButton{padding:0px;}"));
    return button;
}

}  // namespace

JUXCustomFolderSelectWidget::JUXCustomFolderSelectWidget(QWidget* parent, bool folderMode)
    : QWidget(parent), JUXCustomObject(this)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_edit = new JUXCustomLineEdit(this);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_button = makeIconButton(this);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &JUXCustomFolderSelectWidget::onSelect);
    // Needs m_edit, and must come before retranslate, which picks the button's tooltip by the
    // mode.
    setFolderMode(folderMode);
    retranslate();
}

void JUXCustomFolderSelectWidget::setFolderMode(bool folderMode)
{
    m_folderMode = folderMode;
    m_edit->setReadOnly(!folderMode);
}

void JUXCustomFolderSelectWidget::setText(const QString& text)
{
    m_edit->setText(text);
    m_edit->setToolTip(text);
    // Shows the start of a path too long for the field; the tooltip holds all of it.
    m_edit->setCursorPosition(0);
}

QString JUXCustomFolderSelectWidget::text() const
{
    return m_edit->text();
}

void JUXCustomFolderSelectWidget::onSelect()
{
    // Mode, title and text are read after this signal, so a directly connected slot can still
    // change them for the click in progress.
    emit SigSelectClicked();
    if (!m_folderMode)
        return;
    const QString title = m_dialogTitle.isEmpty() ? tr("Select Folder") : m_dialogTitle;
    QString folder;
    // With a responder present no dialog opens: its pathReply stands in for the user's choice and
    // is recorded even when empty.
    if (JUXCustomTestResponder* responder = JUXCustomTestResponder::current()) {
        JUXCustomBoxRecord record;
        record.kind = JUXCustomBoxRecord::FolderDialog;
        record.parent = this;
        record.className = QStringLiteral("QFileDialog");
        record.title = title;
        record.text = text();
        folder = responder->pathReply();
        record.detail = folder;
        responder->record(record);
    } else {
        folder = QFileDialog::getExistingDirectory(this, title, text());
    }
    // An empty result means the dialog was cancelled: the field keeps its path and
    // SigFolderChanged is not sent.
    if (folder.isEmpty())
        return;
    // The field is filled first, so slots of SigFolderChanged that read text() get the new folder.
    setText(folder);
    emit SigFolderChanged(folder);
}

void JUXCustomFolderSelectWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void JUXCustomFolderSelectWidget::retranslate()
{
    m_button->setToolTip(m_folderMode ? tr("Select Folder") : tr("Select File"));
}

JUXCustomBrowserBtn::JUXCustomBrowserBtn(QWidget* parent) : QWidget(parent), JUXCustomObject(this)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_edit = new JUXCustomLineEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_button = makeIconButton(this);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &JUXCustomBrowserBtn::openBtnClicked);
    m_button->setToolTip(tr("Browse"));
}

void JUXCustomBrowserBtn::setText(const QString& text)
{
    m_edit->setText(text);
    m_edit->setToolTip(text);
    m_edit->setCursorPosition(0);
}

QString JUXCustomBrowserBtn::text() const
{
    return m_edit->text();
}

void JUXCustomBrowserBtn::setButtonImage(const QString& image)
{
    m_button->setIcon(QIcon());
    // The same path in each state still lets the button grey its picture when disabled, because
    // its paintEvent compares the current path with the normal state's.
    for (int status = JUXCustom::ItemNormal; status <= JUXCustom::ItemDisabled; ++status)
        m_button->cSetBackgroundImage(image, status);
}

void JUXCustomBrowserBtn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_button->setToolTip(tr("Browse"));
    QWidget::changeEvent(event);
}
