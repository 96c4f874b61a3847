/*
 * Shows a transfer as a bar, a line of byte counts and a percentage. SetMode puts the window into
 * its starting state, where a range of 0 to 0 stands for a total not yet known. SetTotal then
 * gives the bar its range, and until it has, SetValue changes nothing. The bar's maximum is the
 * only record of the total, while m_done keeps the last value so that Retranslate can rebuild the
 * byte counts when the language changes.
 */
#include "ZELProgressDialog.h"

#include "JUXCustomLabels.h"
#include "ZELFileAccessProgress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <climits>

namespace {

// The transfer windows share the file access dialog's translations.
class Text
{
    Q_DECLARE_TR_FUNCTIONS(ZELFileAccessDialog)
};

}  // namespace

ZELProgressDialog::ZELProgressDialog(bool importMode, QWidget* parent) : JUXCustomDialog(StyleBare, parent)
{
    setFixedSize(350, 120);
    SetCloseBtnVisible(false);
    QWidget* body = BodyWidget();
    m_bar = new ZELFileAccessProgress(body);
    m_bar->setFixedHeight(25);
    m_bytes = new JUXCustomLabel(body);
    m_percent = new JUXCustomLabel(body);
    for (JUXCustomLabel* label : {m_bytes, m_percent}) {
        label->cSetFontSize(13);
        label->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontStrong));
    }
    m_bytes->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* labels = new QHBoxLayout();
    labels->addWidget(m_bytes);
    labels->addStretch();
    labels->addWidget(m_percent);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);
    column->addSpacing(10);
    column->addWidget(m_bar);
    column->addSpacing(5);
    column->addLayout(labels);
    column->addSpacing(10);
    SetLayoutEx(column);
    // Comes last because it writes to the bar and both labels, which must exist by then.
    SetMode(importMode);
}

ZELProgressDialog::~ZELProgressDialog() = default;

QString ZELProgressDialog::BytesLine(quint32 done, quint32 total) const
{
    return m_importMode ? Text::tr("%1/%2 bytes imported...").arg(done).arg(total)
                        : Text::tr("%1/%2 bytes exported...").arg(done).arg(total);
}

void ZELProgressDialog::SetMode(bool importMode)
{
    m_importMode = importMode;
    m_done = 0;
    SetTitleText(importMode ? Text::tr("Import Progress") : Text::tr("Export Progress"));
    m_bar->setRange(0, 0);
    m_bar->setValue(0);
    m_percent->setText(QStringLiteral("0%"));
    m_bytes->setText(BytesLine(0, 0));
}

void ZELProgressDialog::SetTotal(quint32 total)
{
    // The bar's range is an int; camera file storage is far smaller than 2 GiB.
    const int maximum = int(qMin<quint32>(total, quint32(INT_MAX)));
    // The owner may pass the total again with each poll. An unchanged one, compared after the cap,
    // returns here so that the count on show does not fall back to 0.
    if (maximum == m_bar->maximum())
        return;
    m_bar->setRange(0, maximum);
    m_done = 0;
    m_bytes->setText(BytesLine(0, quint32(maximum)));
}

void ZELProgressDialog::SetValue(quint32 done)
{
    const qint64 maximum = m_bar->maximum();
    if (maximum == 0)
        return;
    m_done = done;
    m_bar->setValue(int(qMin<qint64>(done, maximum)));
    m_bytes->setText(BytesLine(done, quint32(maximum)));
    // The product needs 64 bits: 50,000,000 bytes times 100 is already past the range of quint32.
    // The division rounds down, so 999 of 1000 reads 99% and 100% appears only once the whole
    // total is reached.
    m_percent->setText(QString::number(qint64(done) * 100 / maximum) + QLatin1Char('%'));
}

QString ZELProgressDialog::BytesText() const { return m_bytes->text(); }
QString ZELProgressDialog::PercentText() const { return m_percent->text(); }

void ZELProgressDialog::Retranslate()
{
    SetTitleText(m_importMode ? Text::tr("Import Progress") : Text::tr("Export Progress"));
    // Without a total the line reads 0 of 0, just as SetMode left it.
    m_bytes->setText(BytesLine(m_bar->maximum() > 0 ? m_done : 0, quint32(qMax(0, m_bar->maximum()))));
}

void ZELProgressDialog::changeEvent(QEvent* event)
{
    JUXCustomDialog::changeEvent(event);
    // m_bytes is null until the constructor has made it. The bar is created before it, so a set
    // m_bytes means that both widgets Retranslate writes to or reads exist.
    if (event->type() == QEvent::LanguageChange && m_bytes)
        Retranslate();
}

void ZELProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape would close the window while the transfer still runs.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    JUXCustomDialog::keyPressEvent(event);
}

#include "moc_ZELProgressDialog.cpp"
