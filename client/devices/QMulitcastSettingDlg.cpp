/*
 * Shows a camera's multicast role, group address and port and lets the user change what its state
 * allows. Init must succeed first; SetMulticastInfo then loads a record and decides which rows are
 * visible and editable. The check box shows or hides the address and port rows through
 * OnCheckEnabled, and OnBtnOK closes the dialog only when both texts pass its checks.
 * GetMulticastInfo reads the widgets back. DestroyChildren sets the pointers to null, which the
 * two slots and both MulticastInfo methods test before they use a widget.
 */
#include "QMulitcastSettingDlg.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomPushButton.h"
#include "QFunction.h"
#include "ZELInterface.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <new>

namespace {

constexpr int kMulticastDialogWidth = 350;
constexpr int kMulticastDialogHeight = 250;
constexpr int kMulticastLabelWidth = 80;
constexpr int kMulticastFieldWidth = 150;
constexpr int kMulticastFieldHeight = 26;
constexpr int kColumnMargin = 20;
constexpr int kColumnSpacing = 10;
constexpr int kMulticastFailureIcon = 3;
// Is a quint64 to match portValue(), which returns kMaxPort + 1 (65536) for text it cannot read.
constexpr quint64 kMaxPort = 65535;
const char* const kMulticastLabelStyle =
    "QLabel{color:#333333;                       font-size:14px;                       font-family: Segoe UI;}";
const char* const kFieldStyle = "color:#666666; font-size:14px;";

// The position in this table is the role number, because GetMulticastInfo stores the combo box
// index as the role; the order must match the role constants. The entries are only marked for
// translation here, and fillRoles looks them up in the language set when it runs.
const char* const kRoleTexts[] = {
    QT_TRANSLATE_NOOP("QMulitcastSettingDlg", "Controller and Data Receiver"),
    QT_TRANSLATE_NOOP("QMulitcastSettingDlg", "Controller"),
    QT_TRANSLATE_NOOP("QMulitcastSettingDlg", "Data receiver"),
};

}  // namespace

QMulitcastSettingDlg::QMulitcastSettingDlg(QWidget* parent, int style) : JUXCustomDialog(style, parent)
{
    setWindowModality(Qt::WindowModal);
}

bool QMulitcastSettingDlg::Init()
{
    // These allocations are made first and tested together, so no widget is used while another may
    // still be null.
    m_roleLabel = new (std::nothrow) QLabel(this);
    m_role = new (std::nothrow) JUXCustomComboBox(this, 0);
    m_enableLabel = new (std::nothrow) QLabel(this);
    m_enable = new (std::nothrow) JUXCustomCheckBox(this);
    m_addressLabel = new (std::nothrow) QLabel(this);
    m_address = new (std::nothrow) QLineEdit(this);
    m_portLabel = new (std::nothrow) QLabel(this);
    m_port = new (std::nothrow) QLineEdit(this);
    // The rows have no parent until addLayout hands them to m_column below.
    for (QHBoxLayout*& row : m_rows)
        row = new (std::nothrow) QHBoxLayout;
    m_column = new (std::nothrow) QVBoxLayout;
    if (!m_roleLabel || !m_role || !m_enableLabel || !m_enable || !m_addressLabel || !m_address || !m_portLabel ||
        !m_port || !m_column)
        return false;
    for (QHBoxLayout* row : m_rows) {
        if (!row)
            return false;
    }
    // A child of m_port and so deleted with it, as setValidator takes no ownership. It only limits
    // typing: 70000 has as many digits as 65535 and stays in the field as an intermediate text,
    // which is why OnBtnOK checks the range again.
    auto* validator = new (std::nothrow) QIntValidator(0, int(kMaxPort), m_port);
    if (!validator)
        return false;
    if (!GetOKBtn() || !connect(GetOKBtn(), &QPushButton::clicked, this, &QMulitcastSettingDlg::OnBtnOK))
        return false;
    if (!connect(m_enable, &QCheckBox::stateChanged, this, &QMulitcastSettingDlg::OnCheckEnabled))
        return false;

    m_port->setValidator(validator);
    // Stands in until SetMulticastInfo fills the list to suit the camera.
    fillRoles(3);
    m_role->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_role->setFocusPolicy(Qt::NoFocus);
    m_enable->cSetBackgroundImage(QStringLiteral(":/ZEL/checkbox/checkbox2.png"), 0,
                                  JUXCustomCheckBox::cSuffixString(true));
    m_enable->cSetBackgroundImage(QStringLiteral(":/ZEL/checkbox/checkbox2_dis.png"), 0,
                                  JUXCustomCheckBox::cSuffixString(false));
    m_roleLabel->setText(tr("Role:"));
    m_enableLabel->setText(tr("Enable:"));
    m_address->setText(QStringLiteral("239.192.1.1"));
    m_port->setText(QStringLiteral("1042"));

    // labels, fields and m_rows run in parallel: entry i of each makes up row i. A further row
    // needs an entry in all three and a higher loop bound.
    QLabel* labels[] = {m_roleLabel, m_enableLabel, m_addressLabel, m_portLabel};
    QWidget* fields[] = {m_role, m_enable, m_address, m_port};
    m_column->setContentsMargins(kColumnMargin, kColumnMargin, kColumnMargin, kColumnMargin);
    m_column->setSpacing(kColumnSpacing);
    for (int i = 0; i < 4; ++i) {
        labels[i]->setFixedWidth(kMulticastLabelWidth);
        labels[i]->setStyleSheet(QString::fromLatin1(kMulticastLabelStyle));
        if (fields[i] != m_enable) {
            fields[i]->setFixedSize(kMulticastFieldWidth, kMulticastFieldHeight);
            fields[i]->setStyleSheet(QString::fromLatin1(kFieldStyle));
        }
        m_rows[i]->setSpacing(0);
        m_rows[i]->setContentsMargins(0, 0, 0, 0);
        m_rows[i]->addWidget(labels[i]);
        m_rows[i]->addWidget(fields[i]);
        m_rows[i]->addStretch();
        m_column->addLayout(m_rows[i]);
    }
    m_column->addStretch();
    SetLayoutEx(m_column);
    m_addressLabel->setText(tr("IP Address:"));
    m_portLabel->setText(tr("Port:"));
    SetTitleText(tr("Multicast Setting"));
    setFixedSize(kMulticastDialogWidth, kMulticastDialogHeight);
    return true;
}

// count must not exceed the three entries of kRoleTexts; 2 leaves out the data receiver. Clearing
// drops the selection, so SetMulticastInfo sets the index after each fill.
void QMulitcastSettingDlg::fillRoles(int count)
{
    m_role->clear();
    for (int i = 0; i < count; ++i)
        m_role->addItem(tr(kRoleTexts[i]));
}

void QMulitcastSettingDlg::setRowVisible(QLabel* label, QWidget* field, bool visible)
{
    label->setVisible(visible);
    field->setVisible(visible);
}

void QMulitcastSettingDlg::SetMulticastInfo(bool connected, const MulticastInfo& info)
{
    if (!m_role)
        return;
    m_address->setText(ZELInterface::numIP2StrIP(int(info.groupAddress)));
    m_port->setText(QString::number(info.port));
    // A data receiver can only look: role, address and port are disabled. The enable row is hidden
    // with its box checked, so GetMulticastInfo reports multicast as enabled.
    if (info.role == MulticastDataReceiver) {
        fillRoles(3);
        m_role->setCurrentIndex(int(MulticastDataReceiver));
        m_role->setEnabled(false);
        m_enable->setChecked(true);
        // setChecked emits stateChanged only if the state really changes, so OnCheckEnabled may
        // not run. The rows are therefore set explicitly in each case.
        setRowVisible(m_enableLabel, m_enable, false);
        setRowVisible(m_addressLabel, m_address, true);
        setRowVisible(m_portLabel, m_port, true);
        m_address->setEnabled(false);
        m_port->setEnabled(false);
        return;
    }
    // The data receiver role cannot be picked here. A role other than controller selects index 0,
    // controller and data receiver.
    fillRoles(2);
    m_role->setCurrentIndex(info.role == MulticastController ? 1 : 0);
    m_role->setEnabled(!connected);
    m_address->setEnabled(true);
    m_port->setEnabled(true);
    if (connected) {
        // On a connected camera the check box is the switch: with info.enabled false, the address
        // and port rows stay hidden until the user checks it.
        m_enable->setChecked(info.enabled);
        setRowVisible(m_enableLabel, m_enable, true);
        setRowVisible(m_addressLabel, m_address, info.enabled);
        setRowVisible(m_portLabel, m_port, info.enabled);
    } else {
        // Without a connection the switch is hidden and checked, so GetMulticastInfo returns
        // enabled as true whatever info.enabled was.
        m_enable->setChecked(true);
        setRowVisible(m_enableLabel, m_enable, false);
        setRowVisible(m_addressLabel, m_address, true);
        setRowVisible(m_portLabel, m_port, true);
    }
}

// An empty field gives 0, "1042" gives 1042 and "12a" gives 65536, which OnBtnOK rejects.
quint64 QMulitcastSettingDlg::portValue() const
{
    const QString text = m_port ? m_port->text() : QString();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
    return ok ? value : kMaxPort + 1;  // unreadable counts as out of range, never as 0
}

// Meant to be read after accept(), since the address and port are checked in OnBtnOK and not here.
// Before Init, info stays unchanged.
void QMulitcastSettingDlg::GetMulticastInfo(MulticastInfo& info) const
{
    if (!m_role)
        return;
    info.role = quint32(m_role->currentIndex());
    info.enabled = m_enable->isChecked();
    info.groupAddress = ZELInterface::strIP2IntIP(m_address->text());
    info.port = quint32(portValue());
}

void QMulitcastSettingDlg::DestroyChildren()
{
    // Deleting the widgets first takes them out of their rows; then the layouts.
    QWidget* widgets[] = {m_roleLabel, m_role, m_enableLabel, m_enable, m_addressLabel, m_address, m_portLabel, m_port};
    for (QWidget* widget : widgets)
        delete widget;
    // The null pointers turn later calls into no-ops and make a second DestroyChildren harmless.
    m_roleLabel = m_enableLabel = m_addressLabel = m_portLabel = nullptr;
    m_role = nullptr;
    m_enable = nullptr;
    m_address = m_port = nullptr;
    // A column without a parent was never given to a widget, so nothing else would delete it.
    if (m_column && !m_column->parent()) {
        delete m_column;  // owns the rows it holds
    } else if (!m_column) {
        // With no column, no row was added to a layout, so each row is deleted by itself.
        for (QHBoxLayout* row : m_rows) {
            if (row && !row->parent())
                delete row;
        }
    }
    for (QHBoxLayout*& row : m_rows)
        row = nullptr;
    m_column = nullptr;
}

bool QMulitcastSettingDlg::IsValidMulticastAddress(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    int first = -1;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
        // toInt would also accept a sign or spaces, as in "+1", so the characters are tested
        // first.
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value > 255)
            return false;
        // -1 means not set yet; a part made of digits cannot be negative, so the first part is the
        // one kept.
        if (first < 0)
            first = value;
    }
    return first >= 224 && first <= 239;
}

// A failed check shows a message and leaves the dialog open with the texts as typed. The address
// is tested before the port, so one message appears at a time, and both are tested even while
// their rows are hidden.
void QMulitcastSettingDlg::OnBtnOK()
{
    if (!m_address || !m_port)
        return;
    if (!IsValidMulticastAddress(m_address->text())) {
        QFunction::ShowMessageBox(this, tr("Check the validity of the IP address."), QString(), QString(),
                                  kMulticastFailureIcon);
        return;
    }
    if (portValue() > kMaxPort) {
        QFunction::ShowMessageBox(this, tr("The multicast port must lie within 0 to 65535."), QString(), QString(),
                                  kMulticastFailureIcon);
        return;
    }
    accept();
}

// Runs for clicks and for a setChecked that changes the state. Hiding the rows keeps their texts,
// so checking the box again brings them back.
void QMulitcastSettingDlg::OnCheckEnabled(int state)
{
    if (!m_addressLabel || !m_portLabel)
        return;
    const bool visible = state != Qt::Unchecked;
    setRowVisible(m_addressLabel, m_address, visible);
    setRowVisible(m_portLabel, m_port, visible);
}

void QMulitcastSettingDlg::changeEvent(QEvent* event)
{
    // The label is null before Init and after DestroyChildren, when a language change has no text
    // to renew.
    if (event->type() == QEvent::LanguageChange && m_addressLabel) {
        m_addressLabel->setText(tr("IP Address:"));
        m_portLabel->setText(tr("Port:"));
        SetTitleText(tr("Multicast Setting"));
    }
    JUXCustomDialog::changeEvent(event);
}
