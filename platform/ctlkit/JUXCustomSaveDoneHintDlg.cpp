#include "JUXCustomSaveDoneHintDlg.h"

#include "CtlKitDesktopOpen.h"
#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomPushButton.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kSelectPrefix = QStringLiteral("/select,");

// The one link as the keyboard reaches it: Tab or Shift+Tab onto the label selects the link at
// once, as it shows, and Enter then opens it; the next Tab or Shift+Tab leaves. A plain QLabel
// takes the focus with no link selected, so the focus seemed gone until a second key, and its
// search backwards finds the selected link again, so Shift+Tab never left it.
class HintLink : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
            QLabel::focusNextPrevChild(event->reason() == Qt::TabFocusReason);
    }
    bool focusNextPrevChild(bool next) override
    {
        if (hasSelectedText())
            return QWidget::focusNextPrevChild(next);
        return QLabel::focusNextPrevChild(next);
    }
};
}  // namespace

JUXCustomSaveDoneHintDlg::JUXCustomSaveDoneHintDlg(QWidget* parent, const QString& title, const QString& text)
    : JUXCustomDialog(StyleOk, parent)
{
    SetTitleText(title.isEmpty() ? JUXCustom::productWord() : title);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(24, 20, 24, 4);
    column->setSpacing(8);
    m_hint = new JUXCustomAdaptiveStringWidget(this);
    m_hint->setHint(JUXCustomAdaptiveStringWidget::HintCompletion, text, QString());
    column->addWidget(m_hint);
    m_link = new HintLink(this);
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_link->setContentsMargins(50, 0, 0, 0);
    m_link->setVisible(false);
    column->addWidget(m_link);
    SetLayoutEx(column);
    connect(m_link, &QLabel::linkActivated, this, [this] {
        if (!OpenLink())
            ShowFolderUnopened();
    });
    // The hint only informs: its OK simply closes it.
    connect(GetOKBtn(), &QAbstractButton::clicked, this, &QDialog::accept);
    setFixedWidth(420);
    retranslate();
}

void JUXCustomSaveDoneHintDlg::SetMsgText(const QString& message, const QString& linkArgument)
{
    m_hint->setHint(JUXCustomAdaptiveStringWidget::HintCompletion, message, QString());
    m_argument = linkArgument;
    m_folderUnopened = false;
    m_link->setMinimumHeight(0);
    m_link->setMaximumHeight(QWIDGETSIZE_MAX);
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    retranslate();
    adjustSize();
}

QString JUXCustomSaveDoneHintDlg::MsgText() const
{
    return m_hint->text();
}

namespace {

// The folder `path` names, or the one holding the file it names (or a "/select," target that
// is gone); empty when there is none.
QString folderOf(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (info.isDir())
        return info.absoluteFilePath();
    const QFileInfo folder(info.absolutePath());
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

}  // namespace

QString JUXCustomSaveDoneHintDlg::LinkFolder() const
{
    QString path = m_argument.trimmed();
    if (path.startsWith(kSelectPrefix, Qt::CaseInsensitive))
        path = path.mid(kSelectPrefix.size()).trimmed();
    if (QFileInfo::exists(path) || !path.contains(QLatin1Char('\\')))
        return folderOf(path);
    const QString windowsFolder = folderOf(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return windowsFolder.isEmpty() ? folderOf(path) : windowsFolder;
}

bool JUXCustomSaveDoneHintDlg::OpenLink()
{
    const QString folder = LinkFolder();
    if (folder.isEmpty())
        return false;
    // The answer of the desktop comes later; a message set meanwhile is not the one it answers.
    const QString argument = m_argument;
    CtlKitDesktopOpen::open(QUrl::fromLocalFile(folder), this, [this, argument](bool opened) {
        if (!opened && m_argument == argument)
            ShowFolderUnopened();
    });
    return true;
}

// Where nothing opens folders (no file manager, or the folder is gone) the user still learns
// where the files are, and can copy the path.
void JUXCustomSaveDoneHintDlg::ShowFolderUnopened()
{
    const QString folder = LinkFolder();
    const QString shown = QDir::toNativeSeparators(folder.isEmpty() ? m_argument.trimmed() : folder);
    m_link->setTextFormat(Qt::PlainText);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_link->setWordWrap(true);
    m_link->setText(tr("No program on this computer opens the folder. The files are in:\n%1").arg(shown));
    m_folderUnopened = true;
    // The wrapped lines take the height they need at the width the dialog gives them; left to
    // their own narrower preferred width they asked for more, and the dialog grew by the
    // difference, blank between the message and the path.
    m_link->setFixedHeight(m_link->heightForWidth(m_link->width()));
    adjustSize();
}

JUXCustomBoxRecord JUXCustomSaveDoneHintDlg::testRecord()
{
    JUXCustomBoxRecord record = JUXCustomDialog::testRecord();
    record.kind = JUXCustomBoxRecord::SaveDoneHint;
    record.text = MsgText();
    record.detail = m_argument;
    record.iconStyle = JUXCustomAdaptiveStringWidget::HintCompletion;
    record.buttons = QStringList{GetOKBtn()->text()};
    record.defaultAnswer = 1;
    return record;
}

void JUXCustomSaveDoneHintDlg::changeEvent(QEvent* event)
{
    JUXCustomDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void JUXCustomSaveDoneHintDlg::retranslate()
{
    const bool hasLink = !m_argument.trimmed().isEmpty();
    m_link->setVisible(hasLink);
    if (m_folderUnopened) {
        ShowFolderUnopened();
        return;
    }
    if (hasLink)
        m_link->setText(QStringLiteral("<a href=\"open\" style=\"color:#2C88E5;text-decoration:none;\">%1</a>")
                            .arg(tr("Open the folder").toHtmlEscaped()));
}
