/*
 * Builds the box from two rows of caption and value beside an icon, and formats the version texts
 * in static helpers. The constructor sets the values once from compile-time constants, while
 * RetranslateUi sets the captions and the title, both at construction and on a language change.
 * The text labels have fixed sizes, so a new text has to be followed by fixToHint.
 */
#include "QAboutDlg.h"

#include "WOXCameraControl.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <QVBoxLayout>

namespace {

const char* const kCaptionStyle = "QLabel{color:#333333;font-size:14px;font-family: Segoe UI;}";
const char* const kValueStyle = "QLabel{color:#666666;font-size:14px;font-family: Segoe UI;}";

QLabel* makeLabel(QWidget* parent, const char* style)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(QString::fromLatin1(style));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// Fixed to the size hint of its current text, at least `minWidth` wide.
void fixToHint(QLabel* label, int minWidth = 0)
{
    // The hint depends on the text and the style sheet, so both must be set before this call.
    const QSize hint = label->sizeHint();
    label->setFixedSize(qMax(hint.width(), minWidth), hint.height());
}

}  // namespace

QAboutDlg::QAboutDlg(QWidget* parent, int style) : JUXCustomDialog(style, parent)
{
    QWidget* body = BodyWidget();
    m_icon = new QLabel(body);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/ZEL/AppIcon/ZEL.ico")));
    // Scales the pixmap to the label's fixed 52 pixels, whatever size the icon file yields.
    m_icon->setScaledContents(true);
    m_icon->setFixedSize(52, 52);

    m_nameCaption = makeLabel(body, kCaptionStyle);
    m_name = makeLabel(body, kValueStyle);
    m_versionCaption = makeLabel(body, kCaptionStyle);
    m_version = makeLabel(body, kValueStyle);
    m_name->setText(QStringLiteral("DORV CAPTURE"));
    // __DATE__ is expanded when this source file is compiled, so an incremental build that skips
    // the file keeps the earlier date.
    m_version->setText(VersionText(QStringLiteral(__DATE__)));
    RetranslateUi();
    fixToHint(m_name, 80);
    fixToHint(m_version);

    auto* block = new QWidget(body);
    // As high as the icon, so that the two text rows together span its height.
    block->setFixedHeight(52);
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_nameCaption, 0, 1);
    grid->addWidget(m_name, 0, 2);
    grid->addWidget(m_versionCaption, 1, 1);
    grid->addWidget(m_version, 1, 2, 1, 3);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_icon);
    row->addSpacing(20);
    row->addWidget(block);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(75);
    column->addLayout(row);
    column->addSpacing(90);
    column->addSpacing(15);
    column->setAlignment(Qt::AlignVCenter);

    auto* content = new QHBoxLayout();
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addSpacing(30);
    content->addLayout(column);
    content->addSpacing(15);
    SetLayoutEx(content);
    setFixedHeight(180);
}

QAboutDlg::~QAboutDlg() = default;

void QAboutDlg::RetranslateUi()
{
    m_nameCaption->setText(tr("Name:"));
    m_versionCaption->setText(tr("Version:"));
    // Replaces the fixed size taken from the previous language's text; without this a longer
    // caption would be cut off.
    fixToHint(m_nameCaption, 80);
    fixToHint(m_versionCaption);
    SetTitleText(tr("About"));
}

void QAboutDlg::changeEvent(QEvent* event)
{
    JUXCustomDialog::changeEvent(event);
    // The pointer is null until the constructor has made the label; an event before that goes to
    // the base class alone.
    if (event->type() == QEvent::LanguageChange && m_nameCaption)
        RetranslateUi();
}

QString QAboutDlg::FormatBuildDate(const QString& dateText)
{
    // Keeping empty parts turns the padded "Aug  5 2019" into four parts, the second one empty,
    // while "Aug 20 2019" gives three.
    const QStringList parts = dateText.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() != 3 && parts.size() != 4)
        return QString();
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString month = parts.first();
    for (int i = 0; i < 12; ++i) {
        if (month == QLatin1String(kMonths[i])) {
            // "Aug" stands at index 7 and becomes "08".
            month = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            break;
        }
    }
    // The day is second from last in both forms, which passes over the empty part: "Aug  5 2019"
    // ends up as "20190805".
    QString day = parts.at(parts.size() - 2);
    if (day.size() == 1)
        day.prepend(QLatin1Char('0'));
    return parts.last() + month + day;
}

QString QAboutDlg::VersionText(const QString& dateText)
{
    // A date text that FormatBuildDate rejects leaves "V3.1 build" with nothing after it.
    return QStringLiteral("V%1 build%2").arg(QLatin1String(kVersion), FormatBuildDate(dateText));
}

QString QAboutDlg::GetSDKVersionText()
{
    return FormatSDKVersion(WOX_CC_GetSDKVersion());
}

QString QAboutDlg::FormatSDKVersion(unsigned int version)
{
    return QStringLiteral("SDK:V%1.%2.%3.%4")
        .arg((version >> 24) & 0xFFu)
        .arg((version >> 16) & 0xFFu)
        .arg((version >> 8) & 0xFFu)
        .arg(version & 0xFFu);
}

QString QAboutDlg::NameCaption() const { return m_nameCaption->text(); }
QString QAboutDlg::VersionCaption() const { return m_versionCaption->text(); }
QString QAboutDlg::ProductText() const { return m_name->text(); }
QString QAboutDlg::VersionValue() const { return m_version->text(); }

#include "moc_QAboutDlg.cpp"
