#include "QOptionsWidget.h"

#include "JUXCustomObject.h"
#include "JUXCustomPushButton.h"
#include "QBufferCfg.h"
#include "QGeneralCfgWidget.h"
#include "QLocalCfg.h"
#include "QNetworkCfg.h"
#include "QRecordingCfg.h"
#include "ZELRetransmitCfg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <new>

namespace {

const char* const kRowNames[QOptionsWidget::PageCount] = {
    QT_TRANSLATE_NOOP("QOptionsWidget", "General"),
    QT_TRANSLATE_NOOP("QOptionsWidget", "Recording"),
    QT_TRANSLATE_NOOP("QOptionsWidget", "Network"),
    QT_TRANSLATE_NOOP("QOptionsWidget", "Buffer"),
    QT_TRANSLATE_NOOP("QOptionsWidget", "Packet Resend"),
};
// Row texts are indented by blanks rather than by style, as the list draws them.
const char* const kRowIndent = "     ";

constexpr int kDialogWidth = 720;
constexpr int kDialogHeight = 520;
constexpr int kListWidth = 200;
constexpr int kRowWidth = 110;
constexpr int kRowHeight = 45;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 30;
constexpr int kFooterHeight = 42;
constexpr int kFooterEndSpacing = 10;

const char* const kListStyle =
    "QListWidget{color:#666666; font-size:15px; background:#f4f4f4; outline:0px;}"
    "QListWidget::item:selected{background:#ffffff; color:#666666;}";
const char* const kFooterStyle = "border:1px solid #f4f4f4";

}  // namespace

QOptionsWidget::QOptionsWidget(QWidget* parent, int style) : JUXCustomDialog(style, parent) {}

QOptionsWidget::~QOptionsWidget()
{
    destroyChildren();
}

bool QOptionsWidget::Init(int cameraId, int page, bool showBandwidth)
{
    m_cameraId = cameraId;
    destroyChildren();  // a second Init starts afresh
    if (!build()) {
        destroyChildren();
        return false;
    }
    m_network->SetCamera(cameraId, showBandwidth);
    SetTitleText(tr("Setting"));
    if (page >= 0 && page < PageCount) {
        m_list->setCurrentRow(page);
        m_stack->setCurrentIndex(page);
    }
    return true;
}

bool QOptionsWidget::build()
{
    try {
        m_list = new QListWidget(this);
        m_general = new QGeneralCfgWidget;
        m_recording = new QRecordingCfg(this);
        m_network = new QNetworkCfg;
        m_buffer = new QBufferCfg;
        m_resend = new ZELRetransmitCfg;
        m_stack = new QStackedWidget(this);
        // Tab goes the way the dialog reads: the page list, the page, then OK and Cancel.
        // A widget joins the window's Tab order when it joins the window, so the pages go
        // into the stack before the buttons are made.
        m_stack->addWidget(m_general);
        m_stack->addWidget(m_recording);
        m_stack->addWidget(m_network);
        m_stack->addWidget(m_buffer);
        m_stack->addWidget(m_resend);
        m_footer = new QWidget(this);
        m_ok = new JUXCustomPushButton(m_footer, JUXCustomPushButton::StylePrimary);
        m_cancel = new JUXCustomPushButton(m_footer, JUXCustomPushButton::StyleSecondary);
        m_footerRow = new QHBoxLayout;
        m_mainRow = new QHBoxLayout;
        m_column = new QVBoxLayout;

        m_list->setStyleSheet(QString::fromLatin1(kListStyle));
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setGridSize(QSize(0, kRowHeight));
        for (int row = 0; row < PageCount; ++row) {
            auto* item = new QListWidgetItem(m_list);
            item->setSizeHint(QSize(kRowWidth, kRowHeight));
        }
        m_list->setCurrentRow(PageGeneral);
        m_ok->setFixedSize(kButtonWidth, kButtonHeight);
        m_cancel->setFixedSize(kButtonWidth, kButtonHeight);
        m_list->setFixedWidth(kListWidth);
        retranslate();

        m_footer->setFixedHeight(kFooterHeight);
        m_footer->setStyleSheet(QString::fromLatin1(kFooterStyle));
        m_footerRow->setContentsMargins(0, 0, 0, 0);
        m_footerRow->addStretch();
        m_footerRow->addWidget(m_ok);
        m_footerRow->addWidget(m_cancel);
        m_footerRow->addSpacing(kFooterEndSpacing);
        m_footer->setLayout(m_footerRow);

        m_mainRow->setContentsMargins(0, 0, 0, 0);
        m_mainRow->setSpacing(0);
        m_mainRow->addWidget(m_list);
        m_mainRow->addWidget(m_stack);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
        m_column->addLayout(m_mainRow);
        m_column->addWidget(m_footer);
        SetLayoutEx(m_column);
        m_stack->setCurrentIndex(PageGeneral);
        // The pages' texts decide in the end: wider fonts widen the dialog instead of
        // cutting labels and values short.
        setFixedSize(QSize(kDialogWidth, kDialogHeight).expandedTo(minimumSizeHint()));
        // Enter is OK wherever the focus is but on a button or in a multi-line field;
        // Escape is Cancel.
        JUXCustom::answerEnter(this, m_ok);
    } catch (const std::bad_alloc&) {
        return false;
    }

    return connect(m_cancel, &QPushButton::clicked, this, &QOptionsWidget::OnBtnCancel)
        && connect(m_ok, &QPushButton::clicked, this, &QOptionsWidget::OnBtnOK)
        && connect(m_list, &QListWidget::currentRowChanged, this, &QOptionsWidget::ListOptionsRowChanged);
}

void QOptionsWidget::destroyChildren()
{
    // Layouts first (deleting one never deletes a widget), remembering which of them are
    // owned by another layout; then the widgets, pages not yet in the stack included.
    const bool mainRowLoose = m_mainRow && !m_mainRow->parent();
    delete m_column;
    if (mainRowLoose)
        delete m_mainRow;
    delete m_footerRow;
    m_column = nullptr;
    m_mainRow = nullptr;
    m_footerRow = nullptr;

    QWidget* widgets[] = {m_general, m_recording, m_network, m_buffer, m_resend, m_ok, m_cancel, m_list, m_stack,
                          m_footer};
    for (QWidget* widget : widgets)
        delete widget;
    m_general = nullptr;
    m_recording = nullptr;
    m_network = nullptr;
    m_buffer = nullptr;
    m_resend = nullptr;
    m_ok = nullptr;
    m_cancel = nullptr;
    m_list = nullptr;
    m_stack = nullptr;
    m_footer = nullptr;
}

void QOptionsWidget::OnBtnOK()
{
    if (!m_general || !m_recording || !m_network || !m_buffer || !m_resend)
        return;
    // A missing saving folder keeps the dialog open with every edit in place.
    if (!m_recording->CheckSavingPath())
        return;
    m_general->SaveToCfg();
    m_recording->SaveToCfg();
    m_network->SaveToCfg();
    m_buffer->SaveToCfg();
    m_resend->SaveToCfg();
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (!cfg)
        return;
    cfg->Save();
    accept();
}

void QOptionsWidget::OnBtnCancel()
{
    reject();
}

void QOptionsWidget::ListOptionsRowChanged(int nIndex)
{
    if (m_stack)
        m_stack->setCurrentIndex(nIndex);
}

void QOptionsWidget::changeEvent(QEvent* event)
{
    JUXCustomDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void QOptionsWidget::retranslate()
{
    if (!m_list)
        return;
    SetTitleText(tr("Setting"));
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
    for (int row = 0; row < PageCount && row < m_list->count(); ++row)
        m_list->item(row)->setText(QString::fromLatin1(kRowIndent) + tr(kRowNames[row]));
}
