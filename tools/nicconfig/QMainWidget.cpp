#include "QMainWidget.h"

#include "JUXCustomObject.h"
#include "JUXCustomButtons.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomContainers.h"
#include "JUXCustomLabels.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomValueControls.h"
#include "JUXCustomMessageBox.h"
#include "NicDialogLib.h"
#include "PrivilegedNicSystem.h"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
constexpr int kWidth = 376;
constexpr int kHeight = 474;
constexpr int kMargin = 20;
constexpr int kValueBytes = 260;  // a stored value is read into this many bytes, NUL included
constexpr int kShowNormal = 5;
constexpr int kInformationIcon = 5;

const QString kNoValue = QStringLiteral("\u2014");  // an em dash, in any language
const QString kJumboKeyword = QStringLiteral("*JumboPacket");
const QString kReceiveKeyword = QStringLiteral("*ReceiveBuffers");
const QString kTransmitKeyword = QStringLiteral("*TransmitBuffers");

QString paramsKey(const QByteArray& driverKey, const QString& keyword)
{
    return QString::fromLocal8Bit(driverKey) + QStringLiteral("\\Ndi\\params\\") + keyword;
}

// A stored decimal text: up to the first NUL, at most what the read buffer holds.
bool readNumber(NicSystem& system, const QString& key, const QString& name, int* number)
{
    QByteArray text;
    if (!system.readValue(key, name, &text)) {
        return false;
    }
    text = text.left(kValueBytes - 1);
    const int nul = text.indexOf('\0');
    if (nul >= 0) {
        text.truncate(nul);
    }
    bool ok = false;
    *number = text.trimmed().toInt(&ok, 10);
    return ok;
}

QWidget* separator()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("color: #dcdfe6;"));
    return line;
}

// The "?" beside a section title: its picture, darker under the mouse, and the help text as
// its tooltip. Tab stops at it too, ringing it as the kit rings a button with the focus and
// showing the help under it: the help must not be for mouse users only.
class HelpIcon : public QLabel
{
public:
    explicit HelpIcon(const QString& help)
    {
        setObjectName(QStringLiteral("helpIcon"));
        setFixedSize(30, 25);
        setAlignment(Qt::AlignCenter);
        setToolTip(help);
        setPixmap(m_normal);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void enterEvent(QEvent* event) override
    {
        setPixmap(m_hover);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        if (!hasFocus())
            setPixmap(m_normal);
        QLabel::leaveEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        setPixmap(m_hover);
        if (event->reason() != Qt::TabFocusReason && event->reason() != Qt::BacktabFocusReason)
            return;  // the window opening with the focus here asks for no help
        showHelp();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLabel::focusOutEvent(event);
        if (!underMouse())
            setPixmap(m_normal);
        hideHelp();
    }
    void hideEvent(QHideEvent* event) override
    {
        hideHelp();
        QLabel::hideEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        // Only the keyboard brings the focus here (or the window opening on it): the darker
        // picture alone hardly tells it from the others.
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(JUXCustom::accentColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }

private:
    // The help of a keyboard visit stays under the icon for as long as the focus rests here. A
    // tooltip would not: it closes at any focus or activation change anywhere in the program,
    // and when it opens under the mouse pointer.
    void showHelp()
    {
        if (!m_help) {
            m_help = new QLabel(this, Qt::ToolTip);
            m_help->setObjectName(QStringLiteral("helpText"));
            m_help->setPalette(QToolTip::palette());
            m_help->setForegroundRole(QPalette::ToolTipText);
            m_help->setBackgroundRole(QPalette::ToolTipBase);
            m_help->setAutoFillBackground(true);
            m_help->setFont(QToolTip::font());
            m_help->setFrameStyle(QFrame::Box | QFrame::Plain);
            m_help->setMargin(3);
        }
        m_help->setText(toolTip());
        m_help->adjustSize();
        QPoint at = mapToGlobal(QPoint(0, height()));
        if (const QScreen* shown = screen()) {
            // Whole on the screen: above the icon where there is no room below it.
            const QRect room = shown->availableGeometry();
            at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - m_help->width())));
            if (at.y() + m_help->height() > room.bottom() + 1)
                at.setY(mapToGlobal(QPoint(0, 0)).y() - m_help->height());
        }
        m_help->move(at);
        m_help->show();
        m_help->raise();
    }
    void hideHelp()
    {
        if (m_help)
            m_help->hide();
    }

    QLabel* m_help = nullptr;  // a window of its own, made at the first keyboard visit

    const QPixmap m_normal{QStringLiteral(":/ZEL/btn/state.png")};
    const QPixmap m_hover{QStringLiteral(":/ZEL/btn/state_hov.png")};
};

// A section title with its help icon; the icon's tooltip carries the help text.
QLayout* titleRow(const QString& title, const QString& help, int fontSize = 0)
{
    auto* row = new QHBoxLayout;
    auto* label = new JUXCustomLabel(title);
    if (fontSize > 0) {
        label->cSetFontSize(fontSize);
    }
    row->addWidget(label);
    if (!help.isEmpty())
        row->addWidget(new HelpIcon(help));
    row->addStretch();
    return row;
}

}  // namespace

QMainWidget::QMainWidget(QWidget* parent, Qt::WindowFlags flags)
    : QMainWidget(std::make_unique<PrivilegedNicSystem>(), parent, flags)
{
}

QMainWidget::QMainWidget(std::unique_ptr<NicSystem> system, QWidget* parent, Qt::WindowFlags flags)
    : JUXCustomDialog(StyleBare, parent), m_system(std::move(system))
{
    if (flags) {
        setWindowFlags(flags);
    }
    m_initialised = init();
    if (m_initialised) {
        setWindowFlags(kWindowFlags);
    }
}

QMainWidget::~QMainWidget() = default;

bool QMainWidget::init()
{
    SetTitleText(tr("NIC Configurator"));
    setFixedSize(kWidth, kHeight);
    buildControls();
    // Watched before the first look, so that no adapter plugged in meanwhile goes unseen.
    m_system->watchAdapters([this] { refreshAdapters(); });
    m_adapters = presentAdapters();
    for (const NicAdapterRecord& adapter : m_adapters)
        m_adapterBox->addItem(QString::fromLocal8Bit(adapter.description));
    showAdapterState();

    if (!connect(m_adapterBox, SIGNAL(currentIndexChanged(int)), this, SLOT(OnAdapterChanged(int))) ||
        !connect(m_apply, SIGNAL(clicked()), this, SLOT(OnApplyBtnClicked())) ||
        !connect(m_close, SIGNAL(clicked()), this, SLOT(OnCloseBtnClicked())) ||
        !connect(m_properties, SIGNAL(clicked()), this, SLOT(OnBtnDeviceManager())) ||
        !connect(m_ip, SIGNAL(clicked()), this, SLOT(OnBtnIPSet()))) {
        return false;
    }
    m_selected = 0;
    readProperties();
    return true;
}

void QMainWidget::buildControls()
{
    m_adapterBox = new JUXCustomComboBox;
    m_adapterBox->setFixedHeight(25);
    m_noAdapterNote = new JUXCustomLabel;
    m_noAdapterNote->setObjectName(QStringLiteral("noAdapterNote"));
    m_noAdapterNote->setWordWrap(true);
    m_noAdapterNote->setContentsMargins(0, 2, 0, 6);
    m_noAdapterNote->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontError));
    m_noAdapterNote->hide();
    m_jumbo = new JUXCustomCheckBox(tr("Enable"));
    m_jumbo->setFixedSize(90, 25);
    m_receive = new JUXCustomSpinBox;
    m_receive->setFixedSize(90, 25);
    m_transmit = new JUXCustomSpinBox;
    m_transmit->setFixedSize(90, 25);
    for (JUXCustomSpinBox* box : {m_receive, m_transmit}) {
        // A value the driver gives no range for is shown and cannot be changed: it stays legible.
        box->setStyleSheet(box->styleSheet() + QStringLiteral("\nQSpinBox:disabled{color:#4A5563;}"));
    }
    m_properties = new JUXCustomPushButton(tr("Open"), nullptr, JUXCustomPushButton::StyleSecondary);
    m_properties->setFixedSize(90, 25);
    m_ip = new JUXCustomPushButton(tr("Open"), nullptr, JUXCustomPushButton::StyleSecondary);
    m_ip->setFixedSize(90, 25);
    m_close = new JUXCustomPushButton(tr("Close"), nullptr, JUXCustomPushButton::StyleSecondary);
    m_close->setFixedSize(80, 26);
    m_apply = new JUXCustomPushButton(tr("Apply"), nullptr, JUXCustomPushButton::StylePrimary);
    m_apply->setFixedSize(80, 26);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    body->addLayout(titleRow(tr("NIC(s):"), QString()));
    body->addWidget(m_adapterBox);
    body->addWidget(m_noAdapterNote);
    body->addWidget(separator());
    body->addLayout(titleRow(tr("Jumbo Frame"),
                             tr("Enables Jumbo Frame capability for TCP/IP\npackets.In situations where large Frame\n"
                                "make up the majority of traffic and\nadditional latency can be tolerated,Jumbo\n"
                                "packets can reduce CPU usage and\nimprove wire efficiency.")));
    body->addWidget(m_jumbo);
    body->addWidget(separator());
    body->addLayout(titleRow(tr("Receive Buffers"),
                             tr("Set the number of Received Buffers used\nby the adapter when copying data to\n"
                                "memory.Increasing this value can enhance\nreceive performance,but also consumes\n"
                                "system memory.")));
    body->addWidget(m_receive);
    body->addLayout(titleRow(tr("Transmit Buffers"),
                             tr("Set the number of Transmit Buffers used\nby the adapter when copying data to\n"
                                "memory.Increasing this value can\nenhance transmission performance,but\n"
                                "also consumes system memory.")));
    body->addWidget(m_transmit);
    body->addWidget(separator());
    body->addLayout(titleRow(tr("NIC Properties"),
                             tr("Check and edit NIC configuration.Some\noptions are set by the manufacture of the\n"
                                "NIC which are not available."),
                             14));
    body->addWidget(m_properties);
    body->addLayout(titleRow(tr("Internet Protocol Properties"),
                             tr("Setting a valid IP is important to\nhave the NIC communicate with\nthe GigE camera. "
                                "You can check\nand edit it in Internet protocol\nproperties."),
                             14));
    body->addWidget(m_ip);
    body->addStretch();

    auto* bar = new JUXCustomBackgroundWidget(JUXCustom::panelColor(), JUXCustomBackgroundWidget::EdgeTop);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(kMargin, 10, kMargin, 10);
    barLayout->addStretch();
    barLayout->addWidget(m_close);
    barLayout->addWidget(m_apply);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(body, 1);
    column->addWidget(bar);
    SetLayoutEx(column);
    // Enter applies the values but on a button, which it presses; Escape closes.
    JUXCustom::answerEnter(this, m_apply);
}

namespace {

bool sameAdapter(const NicAdapterRecord& a, const NicAdapterRecord& b)
{
    return a.description == b.description && a.driverKey == b.driverKey && a.instanceId == b.instanceId;
}

}  // namespace

// USB adapters first, then the others, each as long as its record's fields hold.
QList<NicAdapterRecord> QMainWidget::presentAdapters() const
{
    QList<NicAdapterRecord> list;
    for (const QString& enumerator : {QStringLiteral("USB"), QStringLiteral("PCI")}) {
        for (const NicAdapterRecord& found : m_system->listAdapters(enumerator)) {
            NicAdapterRecord record = found;
            record.description = record.description.left(1023);
            record.driverKey = record.driverKey.left(1023);
            record.instanceId = record.instanceId.left(127);
            list.append(record);
        }
    }
    return list;
}

// With no adapter there is nothing to choose or change: the window says so instead of
// offering empty controls.
void QMainWidget::showAdapterState()
{
    const bool any = !m_adapters.isEmpty();
    if (!any)
        m_noAdapterNote->setText(noAdapterText());
    m_noAdapterNote->setVisible(!any);
    for (QWidget* control : std::initializer_list<QWidget*>{m_adapterBox, m_properties, m_ip, m_apply})
        control->setEnabled(any);
}

// Where there is no adapter, what there is instead. A container's links, a bridge or a VLAN are
// never adapters (their traffic runs over one, where it is set): connecting one would not make
// it appear here, so the user is not asked to wait for it.
QString QMainWidget::noAdapterText() const
{
    if (m_system->virtualLinks().isEmpty())
        return tr("No Ethernet network adapter was found. Connect one: it appears here.");
    return tr("This system or container has no Ethernet network adapter; virtual links are not listed.");
}

void QMainWidget::refreshAdapters()
{
    const QList<NicAdapterRecord> present = presentAdapters();
    if (std::equal(present.begin(), present.end(), m_adapters.begin(), m_adapters.end(), sameAdapter)) {
        // A link went up or down, or its MTU changed: nothing to list anew. A virtual link may
        // have come or gone, which changes what the note says while there is no adapter.
        showAdapterState();
        return;
    }
    int kept = -1;
    if (const NicAdapterRecord* before = selected()) {
        for (int i = 0; i < present.size() && kept < 0; ++i) {
            if (sameAdapter(present.at(i), *before)) {
                kept = i;
            }
        }
    }
    m_adapters = present;
    m_refilling = true;
    m_adapterBox->clear();
    for (const NicAdapterRecord& adapter : m_adapters)
        m_adapterBox->addItem(QString::fromLocal8Bit(adapter.description));
    m_adapterBox->setCurrentIndex(kept >= 0 ? kept : 0);
    m_refilling = false;
    showAdapterState();
    m_selected = kept >= 0 ? kept : 0;
    // The adapter being changed is still there: its values stay as the user left them.
    // Otherwise what the window shows now is another adapter's, read afresh.
    if (kept < 0) {
        readProperties();
    }
}

const NicAdapterRecord* QMainWidget::selected() const
{
    return m_selected >= 0 && m_selected < m_adapters.size() ? &m_adapters.at(m_selected) : nullptr;
}

void QMainWidget::readProperties()
{
    readJumbo();
    readBuffers(Buffers::Receive);
    readBuffers(Buffers::Transmit);
}

void QMainWidget::readJumbo()
{
    int packet = 0;
    const NicAdapterRecord* adapter = selected();
    if (!adapter ||
        !readNumber(*m_system, QString::fromLocal8Bit(adapter->driverKey), kJumboKeyword, &packet)) {
        // Not the previous adapter's tick: there is nothing to turn on or off.
        m_jumboOn = false;
        m_jumbo->setChecked(false);
        m_jumbo->setEnabled(false);
        return;
    }
    // Jumbo frames are frames larger than the standard one; a smaller MTU is no jumbo frame.
    m_jumboOn = packet > kStandardJumboPacket;
    m_jumbo->setEnabled(true);
    m_jumbo->setChecked(m_jumboOn);
}

void QMainWidget::readBuffers(Buffers which)
{
    JUXCustomSpinBox* box = which == Buffers::Receive ? m_receive : m_transmit;
    const QString& keyword = which == Buffers::Receive ? kReceiveKeyword : kTransmitKeyword;
    int& shownValue = which == Buffers::Receive ? m_receiveValue : m_transmitValue;
    const NicAdapterRecord* adapter = selected();
    int value = 0;
    if (!adapter || !readNumber(*m_system, QString::fromLocal8Bit(adapter->driverKey), keyword, &value)) {
        // A dash rather than a made-up 0 or the previous adapter's number: nothing to change.
        box->setEnabled(false);
        box->setRange(0, 0);
        box->setSpecialValueText(kNoValue);
        box->setValue(0);
        shownValue = 0;
        return;
    }
    box->setSpecialValueText(QString());
    const QString paramKey = paramsKey(adapter->driverKey, keyword);
    int min = 0;
    int max = 0;
    int step = 0;
    // A range the driver states upside down or with no step cannot be offered.
    const bool ranged = readNumber(*m_system, paramKey, QStringLiteral("Max"), &max) &&
                        readNumber(*m_system, paramKey, QStringLiteral("Min"), &min) &&
                        readNumber(*m_system, paramKey, QStringLiteral("Step"), &step) && min <= max && step > 0;
    box->setEnabled(ranged);
    if (ranged) {
        box->setRange(min, max);
        box->setSingleStep(step);
    }
    // A value outside the stated range is shown as it is, not clamped: otherwise Apply would
    // write the clamped number although the user changed nothing.
    box->setRange(std::min(box->minimum(), value), std::max(box->maximum(), value));
    box->setValue(value);
    shownValue = value;
}

bool QMainWidget::writeJumbo(bool on)
{
    const NicAdapterRecord* adapter = selected();
    if (!adapter) {
        return false;
    }
    QStringList names;
    if (!m_system->valueNames(paramsKey(adapter->driverKey, kJumboKeyword) + QStringLiteral("\\enum"), &names)) {
        return false;
    }
    QList<int> sizes;
    for (const QString& name : names) {
        bool ok = false;
        const int size = name.trimmed().toInt(&ok, 10);
        if (ok) {
            sizes.append(size);
        }
    }
    if (sizes.isEmpty()) {
        return false;
    }
    const int size = on ? sizes.last() : sizes.first();
    return m_system->writeValue(QString::fromLocal8Bit(adapter->driverKey), kJumboKeyword, QByteArray::number(size));
}

bool QMainWidget::writeBuffers(Buffers which, int value)
{
    const NicAdapterRecord* adapter = selected();
    return adapter && m_system->writeValue(QString::fromLocal8Bit(adapter->driverKey),
                                           which == Buffers::Receive ? kReceiveKeyword : kTransmitKeyword,
                                           QByteArray::number(value));
}

void QMainWidget::OnAdapterChanged(int nIndex)
{
    if (m_refilling) {
        return;
    }
    m_selected = nIndex;
    readProperties();
}

void QMainWidget::OnApplyBtnClicked()
{
    bool written = false;
    if (m_jumbo->isEnabled() && m_jumbo->isChecked() != m_jumboOn) {
        written = writeJumbo(m_jumbo->isChecked()) || written;
        readJumbo();
    }
    if (m_receive->isEnabled() && m_receive->value() != m_receiveValue) {
        written = writeBuffers(Buffers::Receive, m_receive->value()) || written;
        readBuffers(Buffers::Receive);
    }
    if (m_transmit->isEnabled() && m_transmit->value() != m_transmitValue) {
        written = writeBuffers(Buffers::Transmit, m_transmit->value()) || written;
        readBuffers(Buffers::Transmit);
    }
    if (written) {
        restartAdapter();
    }
    // How long the change lasts, or why it was refused, with the command that does it.
    const QString notice = m_system->takeNotice();
    if (!notice.isEmpty()) {
        JUXCustomMessageBox::information(this, notice, tr("Prompt"), kInformationIcon);
    }
}

void QMainWidget::restartAdapter()
{
    // Every PCI adapter of the selected model is taken down and up again; adapters on other
    // buses keep running until they are replugged.
    const QByteArray description = m_adapterBox->currentText().toLocal8Bit();
    for (const NicAdapterRecord& adapter : m_system->listAdapters(QStringLiteral("PCI"))) {
        if (adapter.description != description) {
            continue;
        }
        if (!m_system->setAdapterEnabled(adapter, false)) {
            break;
        }
        if (!m_system->setAdapterEnabled(adapter, true)) {
            break;
        }
    }
}

void QMainWidget::OnCloseBtnClicked()
{
    // The window is the program: closing it ends the event loop with exit code 0.
    close();
}

void QMainWidget::OnBtnDeviceManager()
{
    if (const NicAdapterRecord* adapter = selected()) {
        DeviceProperties_RunDLL(this, QByteArray("/DeviceID ") + adapter->instanceId, kShowNormal);
    }
}

void QMainWidget::OnBtnIPSet()
{
    // The list may change while the dialog is open: it gets its own copy of the description.
    if (const NicAdapterRecord* adapter = selected()) {
        const QByteArray description = adapter->description;
        ShowIPv4PropertiesDialog(this, description);
    }
}
