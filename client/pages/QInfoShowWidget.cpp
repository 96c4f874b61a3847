/*
 * Shows a device's identity and network settings as pairs of caption and value, and copies them to
 * the clipboard as text. The constructor lays out the labels from two static tables, but the
 * values stay blank until Refresh reads them through the shared feature accessor. A failed read
 * puts "N/A" in its own row and leaves the others alone. On a language change the captions are set
 * again and the three yes/no rows are read again, because their values are translated words.
 * Refresh and the language change act only once m_built is set at the end of construction.
 */
#include "QInfoShowWidget.h"

#include "CFeatureAccessor.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomPushButton.h"

#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char kCaptionSheet[] = "color:#666666;font-size:14px;font-family:Segoe UI;";
const char kValueSheet[] = "color:#333333;font-size:14px;font-family:Segoe UI;";
// The position in this table is the row index, shared with kCells and the label arrays, so an
// entry must be added or moved in all of them together. The macro only marks the text for the
// translation tools; the actual translation happens in RetranslateUi through tr, whose context is
// the class name given here.
const char* const kCaptions[] = {
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Serial Number"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Model"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Vendor"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Resolution"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Version"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Firmware Version"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Device User ID"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "MAC Address"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "IP Address"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Subnet Mask"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Default Gateway"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "Static IP"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "DHCP"),
    QT_TRANSLATE_NOOP("QInfoShowWidget", "LLA"),
};
// Grid cell (row, caption column) of each row inside its group.
const int kCells[][2] = {{0, 0}, {0, 3}, {1, 0}, {1, 3}, {2, 0}, {2, 3}, {0, 0}, {0, 3},
                         {1, 0}, {1, 3}, {2, 0}, {4, 0}, {4, 3}, {5, 0}};
const QString kNotAvailable = QStringLiteral("N/A");

CFeatureAccessor* infoAccessor() { return CFeatureAccessor::GetInstance(); }
}  // namespace

QInfoShowWidget::QInfoShowWidget(QWidget* parent)
    : QWidget(parent)
{
    // A plain child widget does not paint its own background by default, so without this the white
    // set in the palette would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_basicGroup = new JUXCustomGroupBox(this);
    m_networkGroup = new JUXCustomGroupBox(this);
    // The labels start as children of the page; adding them to a grid further down moves them
    // under that grid's group box, which then owns them.
    for (int i = 0; i < RowCount; ++i) {
        m_captions[i] = new QLabel(this);
        m_captions[i]->setStyleSheet(QString::fromLatin1(kCaptionSheet));
        m_values[i] = new QLabel(this);
        m_values[i]->setStyleSheet(QString::fromLatin1(kValueSheet));
    }
    m_ipHeading = new QLabel(this);
    m_ipHeading->setStyleSheet(QString::fromLatin1(kValueSheet));
    m_copyButton = new JUXCustomPushButton(this, JUXCustomPushButton::StylePrimary);
    m_copyButton->setFixedSize(154, 30);
    // A failed connection leaves the constructor before the layouts exist and before m_built is
    // set to true.
    if (!connect(m_copyButton, &QPushButton::clicked, this, &QInfoShowWidget::OnCopyClipBtn))
        return;

    auto* page = new QVBoxLayout(this);
    page->setSpacing(20);
    auto* basicOuter = new QVBoxLayout(m_basicGroup);
    basicOuter->setSpacing(20);
    auto* basic = new QGridLayout;
    basicOuter->addLayout(basic);
    auto* network = new QGridLayout(m_networkGroup);
    for (QGridLayout* grid : {basic, network}) {
        grid->setSpacing(10);
        // Both grids get five equally stretched columns. Captions use columns 0 and 3 and values 1
        // and 4, so column 2 stays empty as a gap between the two halves.
        for (int c = 0; c < 5; ++c)
            grid->setColumnStretch(c, 1);
    }
    for (int i = 0; i < RowCount; ++i) {
        // Rows up to the firmware version go into the basic grid, and the cell numbers start again
        // from the top for the network grid. The last entry, {5, 0}, puts the "LLA" caption in row
        // 5, column 0 and its value in column 1.
        QGridLayout* grid = i <= RowFirmware ? basic : network;
        grid->addWidget(m_captions[i], kCells[i][0], kCells[i][1]);
        grid->addWidget(m_values[i], kCells[i][0], kCells[i][1] + 1);
    }
    // Grid row 3 is left out of kCells for this heading, which stands above the static IP, DHCP
    // and LLA rows.
    network->addWidget(m_ipHeading, 3, 0);
    page->addWidget(m_basicGroup);
    page->addWidget(m_networkGroup);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_copyButton);
    buttonRow->addStretch();
    page->addLayout(buttonRow);
    page->addStretch();
    RetranslateUi();
    m_built = true;
}

void QInfoShowWidget::RetranslateUi()
{
    m_basicGroup->setTitle(tr("Basic Information"));
    m_networkGroup->setTitle(tr("Network Information"));
    for (int i = 0; i < RowCount; ++i)
        m_captions[i]->setText(tr(kCaptions[i]));
    m_ipHeading->setText(tr("IP Assigment"));
    m_copyButton->setText(tr("Copy to Clipboard"));
}

void QInfoShowWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Qt sends other changes here too, such as the palette change caused by the constructor
    // itself.
    if (event->type() != QEvent::LanguageChange || !m_built)
        return;
    RetranslateUi();
    RefreshBooleans();
}

// Looks up by the untranslated English caption, whatever language is on screen. The match is exact
// and case-sensitive, and an unknown caption gives null.
QLabel* QInfoShowWidget::valueLabel(const QString& caption) const
{
    for (int i = 0; i < RowCount; ++i) {
        if (caption == QLatin1String(kCaptions[i]))
            return m_values[i];
    }
    return nullptr;
}

QString QInfoShowWidget::ReadString(const char* node) const
{
    QString text;
    CFeatureAccessor* a = infoAccessor();
    if (!a || !a->GetStringValue(QString::fromLatin1(node), text))
        return kNotAvailable;
    return text;
}

QString QInfoShowWidget::ReadDotted(const char* node) const
{
    int64_t v = 0;
    CFeatureAccessor* a = infoAccessor();
    if (!a || !a->GetIntCurValue(node, v))
        return kNotAvailable;
    const uint32_t u = uint32_t(v);
    return QString::asprintf("%d.%d.%d.%d", (u >> 24) & 0xFF, (u >> 16) & 0xFF, (u >> 8) & 0xFF, u & 0xFF);
}

QString QInfoShowWidget::ReadBoolean(const char* node) const
{
    int v = 0;
    CFeatureAccessor* a = infoAccessor();
    if (!a || !a->GetBoolValue(node, v))
        return kNotAvailable;
    // Only 1 counts as enabled. The word is translated at the moment of reading, so a label keeps
    // its old language until it is read again.
    return v == 1 ? tr("Enabled") : tr("Disabled");
}

void QInfoShowWidget::RefreshBooleans()
{
    // A value that could not be read stays "N/A" in every language.
    if (!infoAccessor())
        return;
    m_values[RowStaticIp]->setText(ReadBoolean("GevCurrentIPConfigurationPersistentIP"));
    m_values[RowDhcp]->setText(ReadBoolean("GevCurrentIPConfigurationDHCP"));
    m_values[RowLla]->setText(ReadBoolean("GevCurrentIPConfigurationLLA"));
}

void QInfoShowWidget::Refresh()
{
    CFeatureAccessor* a = infoAccessor();
    if (!a || !m_built)
        return;
    m_values[RowSerial]->setText(ReadString("DeviceSerialNumber"));
    m_values[RowModel]->setText(ReadString("DeviceModelName"));
    m_values[RowVendor]->setText(ReadString("DeviceVendorName"));
    int64_t w = 0, h = 0;
    // Both sizes must be readable, or the row shows "N/A" and not half a resolution.
    if (a->GetIntCurValue("WidthMax", w) && a->GetIntCurValue("HeightMax", h))
        m_values[RowResolution]->setText(QString::asprintf("%d*%d", int(uint32_t(w)), int(uint32_t(h))));
    else
        m_values[RowResolution]->setText(kNotAvailable);
    m_values[RowVersion]->setText(ReadString("DeviceVersion"));
    m_values[RowFirmware]->setText(ReadString("DeviceFirmwareVersion"));
    m_values[RowUserId]->setText(ReadString("DeviceUserID"));
    int64_t high = 0, low = 0;
    if (a->GetIntCurValue("GevMACAddrHigh_Reg", high) && a->GetIntCurValue("GevMACAddrLow_Reg", low)) {
        // The first two bytes come from the low 16 bits of the high register and the other four
        // from the low register. A high value of 0x0000ABCD starts the text with AB:CD; its upper
        // 16 bits are ignored.
        const uint32_t hi = uint32_t(high);
        const uint32_t lo = uint32_t(low);
        m_values[RowMac]->setText(QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", (hi >> 8) & 0xFF,
                                                    hi & 0xFF, (lo >> 24) & 0xFF, (lo >> 16) & 0xFF,
                                                    (lo >> 8) & 0xFF, lo & 0xFF)
                                      .toUpper());
    } else {
        m_values[RowMac]->setText(kNotAvailable);
    }
    m_values[RowIp]->setText(ReadDotted("GevCurrentIPAddress"));
    m_values[RowMask]->setText(ReadDotted("GevCurrentSubnetMask"));
    m_values[RowGateway]->setText(ReadDotted("GevCurrentDefaultGateway"));
    RefreshBooleans();
}

QString QInfoShowWidget::BuildCopyText() const
{
    QString text;
    // Copies what the labels show, so the text follows the current language and includes any
    // "N/A". Passing both strings in one arg call keeps a value that happens to contain "%1" or
    // "%2" from being taken as a placeholder.
    for (int i = 0; i < RowCount; ++i)
        text += QString("%1  %2\n").arg(m_captions[i]->text(), m_values[i]->text());
    return text;
}

void QInfoShowWidget::OnCopyClipBtn()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(BuildCopyText(), QClipboard::Clipboard);
}
