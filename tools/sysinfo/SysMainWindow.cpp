#include "SysMainWindow.h"

#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomLabels.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "FileWrite.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Frameless window with system menu, minimise and maximise buttons.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
static_assert(static_cast<int>(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint) == 0xE801,
              "window flags of the tool windows");

constexpr int kLabelFontSize = 14;
constexpr int kMinLabelWidth = 104;
constexpr int kValueColumnWidth = 260;
constexpr int kWindowHeight = 480;
const char* const kValueTemplate = "<p style='line-height:150%'>%1</p>";

const char* const kLabels[SysMainWindow::kRowCount] = {
    QT_TRANSLATE_NOOP("SysMainWindow", "CPU: "),
    QT_TRANSLATE_NOOP("SysMainWindow", "CPU Core Number: "),
    QT_TRANSLATE_NOOP("SysMainWindow", "Available Memory: "),
    QT_TRANSLATE_NOOP("SysMainWindow", "Endianess: "),
    QT_TRANSLATE_NOOP("SysMainWindow", "Operating System: "),
    QT_TRANSLATE_NOOP("SysMainWindow", "Graphic Chipset: "),
    QT_TRANSLATE_NOOP("SysMainWindow", "Screen Resolution: "),
};

// How far below the top of a label's text its first baseline lies: the ascent of the first line
// as the label lays it out, which is that of the tallest font the line's characters come from
// (a Chinese character's font stands taller than a Latin one's).
int firstBaseline(const QLabel* label)
{
    if (label->textFormat() == Qt::RichText) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        document.setTextWidth(label->contentsRect().width() > 0 ? label->contentsRect().width() : -1);
        document.size();  // lays it out
        const QTextLayout* layout = document.begin().layout();
        if (!layout || layout->lineCount() == 0)
            return 0;
        return qRound(layout->position().y() + layout->lineAt(0).y() + layout->lineAt(0).ascent());
    }
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? qRound(line.ascent()) : 0;
}

}  // namespace

SysMainWindow::SysMainWindow(QWidget* parent) : SysMainWindow(SysInfoReader(), parent) {}

SysMainWindow::SysMainWindow(const SysInfoReader& reader, QWidget* parent)
    : JUXCustomDialog(StyleBare, parent), m_reader(reader)
{
    build();
    setWindowFlags(kWindowFlags);
}

QStringList SysMainWindow::gatherValues() const
{
    QString chipset = m_reader.graphicsChipset();
    if (chipset.isEmpty()) {
        chipset = QCoreApplication::translate("SysInfoGroup", "Not Supported");
    }
    return {
        m_reader.processorName(),
        QString::number(m_reader.processorCount()),
        m_reader.availableMemory(),
        SysInfoReader::byteOrder(),
        m_reader.operatingSystem(),
        chipset,
        SysInfoReader::screenResolution(),
    };
}

QStringList SysMainWindow::labelTexts() const
{
    QStringList texts;
    for (const JUXCustomLabel* label : m_labels) {
        texts << label->text();
    }
    return texts;
}

QStringList SysMainWindow::shownValues() const
{
    QStringList texts;
    for (const JUXCustomLabel* value : m_values) {
        texts << value->text();
    }
    return texts;
}

void SysMainWindow::build()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(22);
    const QStringList values = gatherValues();
    for (int i = 0; i < kRowCount; ++i) {
        auto* label = new JUXCustomLabel;
        label->setObjectName(QStringLiteral("sysInfoLabel"));
        label->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontBody));
        label->cSetFontSize(kLabelFontSize);
        // Both at the top: a value's taller lines (or its second one) then leave its first
        // line level with its label.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* value = new JUXCustomLabel;
        value->setObjectName(QStringLiteral("sysInfoValue"));
        value->setTextFormat(Qt::RichText);
        value->setText(QString::fromLatin1(kValueTemplate).arg(values.at(i).toHtmlEscaped()));
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* row = new QHBoxLayout;
        row->addSpacing(21);
        row->addWidget(label, 32);
        row->addWidget(value, 32);
        column->addLayout(row);
        m_labels << label;
        m_values << value;
    }
    column->addStretch();
    m_save = new JUXCustomPushButton(nullptr, JUXCustomPushButton::StylePrimary);
    m_cancel = new JUXCustomPushButton(nullptr, JUXCustomPushButton::StyleSecondary);
    // Enter presses the button that has the focus, as Space does.
    m_save->setAutoDefault(true);
    m_cancel->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addSpacing(10);
    buttons->addWidget(m_cancel);
    buttons->addSpacing(15);
    column->addLayout(buttons);
    column->addSpacing(16);
    SetLayoutEx(column);

    connect(m_save, &QPushButton::clicked, this, &SysMainWindow::on_SaveAsFile);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    retranslate();
}

void SysMainWindow::retranslate()
{
    SetTitleText(tr("System Information"));
    for (int i = 0; i < kRowCount; ++i) {
        m_labels.at(i)->setText(tr(kLabels[i]));
    }
    m_save->setText(tr("Save as Files"));
    m_cancel->setText(tr("Cancel"));

    int labelWidth = kMinLabelWidth;
    for (JUXCustomLabel* label : m_labels) {
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    }
    for (JUXCustomLabel* label : m_labels) {
        label->setFixedWidth(labelWidth);
    }
    for (JUXCustomPushButton* button : {m_save, m_cancel}) {
        button->setMinimumSize(0, 0);
        button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        button->setFixedSize(button->sizeHint() + QSize(20, 5));
    }
    setFixedSize(labelWidth + kValueColumnWidth, kWindowHeight);
    alignBaselines();
}

// A row's label and value start at the same top, and the one whose first baseline lies higher
// is moved down to the other's: the label's text is larger, and a Chinese label's line stands
// as tall as its characters' font.
void SysMainWindow::alignBaselines()
{
    for (int i = 0; i < kRowCount; ++i) {
        JUXCustomLabel* label = m_labels.at(i);
        JUXCustomLabel* value = m_values.at(i);
        label->ensurePolished();
        value->ensurePolished();
        label->setContentsMargins(0, 0, 0, 0);
        value->setContentsMargins(0, 0, 0, 0);
        const int labelBaseline = firstBaseline(label);
        const int valueBaseline = firstBaseline(value);
        label->setContentsMargins(0, std::max(0, valueBaseline - labelBaseline), 0, 0);
        value->setContentsMargins(0, std::max(0, labelBaseline - valueBaseline), 0, 0);
    }
}

void SysMainWindow::changeEvent(QEvent* event)
{
    JUXCustomDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_save) {
        retranslate();
    }
}

void SysMainWindow::on_SaveAsFile()
{
    const QString path = ZELInterface::getSaveFileName(this, tr("Save as Files"), QString(),
                                                       QStringLiteral("SystemInfo.txt"), tr("File (*.txt)"));
    if (path.isEmpty()) {
        return;
    }
    QString text;
    const QStringList values = gatherValues();
    for (int i = 0; i < kRowCount; ++i)
        text += m_labels.at(i)->text() + QLatin1Char(' ') + values.at(i) + QStringLiteral("\r\n");
    // Written beside the target and renamed over it once whole: a failed save never leaves a
    // cut-off file in place of a good one.
    QString reason;
    if (ZELInterface::writeFileWhole(path, text.toUtf8(), &reason))
        return;
    // Where the file was to go and why the system refused it, e.g. "Permission denied".
    JUXCustomMessageBox::simple(this, tr("Failed to save the file."), path + QLatin1Char('\n') + reason, tr("Error"),
                                JUXCustomAdaptiveStringWidget::HintFailure);
}
