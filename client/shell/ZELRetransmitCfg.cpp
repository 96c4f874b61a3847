/*
 * Builds the page from one check box row and two value rows, and carries their values between the
 * controls and the QLocalCfg singleton. The constructor sets the ranges, loads the stored values
 * and then lays out the rows. Later edits stay in the controls until SaveToCfg copies them back.
 * Without a settings object the controls keep their own starting values and SaveToCfg does
 * nothing.
 */
#include "ZELRetransmitCfg.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomSpinBox.h"
#include "QIntegerParamSetCtrl.h"
#include "QLocalCfg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kPercentMin = 0;
constexpr int kPercentMax = 100;
constexpr int kTimeMinMs = 0;
constexpr int kTimeMaxMs = 1000;
constexpr int kPercentWidth = 200;
constexpr int kPercentHeight = 30;
constexpr int kTimeWidth = 60;
constexpr int kTimeHeight = 30;
constexpr int kMinLabelWidth = 140;
constexpr int kIndent = 20;
constexpr int kGap = 10;
const char* const kRetransmitLabelStyleA = "QLabel{color:#333333; font-size:14px; font-family: Segoe UI;}";

// The translation context, spelled with a capital T unlike the class name. It must match the
// context in the QT_TRANSLATE_NOOP entries below: a lookup under another name finds nothing and
// returns the English source text.
const char* const kContext = "ZELReTransmitCfg";
const char* const kTexts[] = {
    QT_TRANSLATE_NOOP("ZELReTransmitCfg", "Enable Packet Resend Function"),
    QT_TRANSLATE_NOOP("ZELReTransmitCfg", "Max. Packet Resending Percent(%)"),
    QT_TRANSLATE_NOOP("ZELReTransmitCfg", "Timeout Period (ms)"),
};

// The index is not checked and must be 0 to 2. The constructor relies on the order of kTexts: 0
// for the check box, 1 for the percentage, 2 for the time-out.
QString retransmitText(int index)
{
    return QCoreApplication::translate(kContext, kTexts[index]);
}

}  // namespace

ZELRetransmitCfg::ZELRetransmitCfg(QWidget* parent) : QWidget(parent)
{
    m_resend = new JUXCustomCheckBox(this);
    m_resendLabel = new QLabel(retransmitText(0), this);
    m_percentLabel = new QLabel(retransmitText(1), this);
    m_percent = new QIntegerParamSetCtrl(this);
    m_timeLabel = new QLabel(retransmitText(2), this);
    m_time = new JUXCustomSpinBox(this);

    m_resend->setObjectName(QStringLiteral("resend"));
    m_percent->setObjectName(QStringLiteral("resendPercent"));
    m_time->setObjectName(QStringLiteral("resendTime"));
    m_resend->setFixedSize(m_resend->sizeHint());
    m_percent->SetRange(kPercentMin, kPercentMax);
    m_percent->SetIncrement(1);
    m_percent->setFixedSize(kPercentWidth, kPercentHeight);
    // The range is set before the stored value is loaded. A plain Qt spin box starts with 0 to 99
    // and holds values to the range in force, so a stored 500 would otherwise arrive as 99.
    m_time->setRange(kTimeMinMs, kTimeMaxMs);
    // Wide enough for the largest value in the kit's look: a cut-off "500" reads as "50".
    m_time->setFixedSize(std::max(kTimeWidth, m_time->sizeHint().width()), kTimeHeight);

    // The two value controls line up behind labels of one width.
    const QString style = QString::fromLatin1(kRetransmitLabelStyleA);
    for (QLabel* label : {m_resendLabel, m_percentLabel, m_timeLabel}) {
        label->setStyleSheet(style);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Measured after the style sheet is set, since its font size decides how much room the
        // text needs.
        label->setFixedSize(label->sizeHint());
    }
    // The wider of the two translated texts decides, but never less than kMinLabelWidth: widths of
    // 215 and 130 make both labels 215. The check box text is left out because it stands to the
    // right of its box.
    const int labelWidth = std::max({kMinLabelWidth, m_percentLabel->width(), m_timeLabel->width()});
    m_percentLabel->setFixedWidth(labelWidth);
    m_timeLabel->setFixedWidth(labelWidth);

    if (const QLocalCfg* cfg = QLocalCfg::GetInstance()) {
        m_resend->setChecked(cfg->GetResendIsChecked());
        m_percent->SetValue(cfg->GetResendPercent());
        m_time->setValue(cfg->GetResendTime());
    }

    // Each row joins the page as soon as it exists, so nothing is left without an owner.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addSpacing(kGap);
    auto* resendRow = new QHBoxLayout;
    page->addLayout(resendRow);
    resendRow->addSpacing(kIndent);
    resendRow->addWidget(m_resend);
    resendRow->addWidget(m_resendLabel);
    resendRow->addStretch();
    const std::pair<QLabel*, QWidget*> valueRows[] = {{m_percentLabel, m_percent}, {m_timeLabel, m_time}};
    for (const auto& [label, control] : valueRows) {
        page->addSpacing(kGap);
        auto* row = new QHBoxLayout;
        page->addLayout(row);
        row->addSpacing(kIndent);
        row->addWidget(label);
        row->addSpacing(kGap);
        row->addWidget(control);
        row->addStretch();
    }
    page->addSpacing(kGap);
    // Takes up the spare height, so the rows stay together at the top of a taller page.
    page->addStretch();
}

void ZELRetransmitCfg::SaveToCfg()
{
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (!cfg)
        return;
    cfg->SetResendPercent(m_percent->GetValue());
    cfg->SetResendTime(m_time->value());
    cfg->SetResendIsChecked(m_resend->isChecked());
}
