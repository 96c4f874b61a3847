/*
 * Edits one camera's address, mask and gateway and reports an accepted change through
 * SigSetIpDlgOk. SetDevice fills the edits and keeps the starting texts; each edit's slot then
 * records whether its text is valid, and updateOk turns those flags into the state of the OK
 * button. OnOkBtn sends a new address to the ping thread first, whose end signal leads to
 * OnPingThreadEnd, and accepts other changes at once. The accepted values stay in the edits, where
 * the getters read them.
 */
#include "QSetIpAddrDlg.h"

#include "IPCDevFinder.h"
#include "IpChecks.h"

#include "JUXCustomEdits.h"
#include "JUXCustomLabels.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "QPingThread.h"
#include "ZELInterface.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QSetIpAddrDlg::QSetIpAddrDlg(QWidget* parent) : JUXCustomMainWindow(TitleBarCompact, parent)
{
    resize(300, 350);
    setFixedWidth(300);
    m_ipCaption = new JUXCustomStaticLabel(this);
    m_maskCaption = new JUXCustomStaticLabel(this);
    m_gatewayCaption = new JUXCustomStaticLabel(this);
    m_ip = new JUXCustomLineEdit(this);
    m_mask = new JUXCustomLineEdit(this);
    m_gateway = new JUXCustomLineEdit(this);
    m_hint = new QLabel(this);
    m_range = new QLabel(this);
    m_ok = new JUXCustomPushButton(this, JUXCustomPushButton::StylePrimary);
    m_cancel = new JUXCustomPushButton(this, JUXCustomPushButton::StyleSecondary);
    m_ok->setFixedSize(90, 30);
    m_cancel->setFixedSize(90, 30);
    m_ping = new QPingThread();

    auto* grid = new QGridLayout;
    grid->addWidget(m_ipCaption, 0, 0);
    grid->addWidget(m_ip, 0, 1);
    grid->addWidget(m_maskCaption, 1, 0);
    grid->addWidget(m_mask, 1, 1);
    grid->addWidget(m_gatewayCaption, 2, 0);
    grid->addWidget(m_gateway, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout;
    layout->addLayout(grid);
    layout->addWidget(m_hint);
    layout->addWidget(m_range);
    layout->addLayout(buttons);
    SetLayoutEx(layout);

    connect(m_ip, &QLineEdit::textChanged, this, &QSetIpAddrDlg::OnIpAddrChanged);
    connect(m_mask, &QLineEdit::textChanged, this, &QSetIpAddrDlg::OnSubnetMaskChanged);
    connect(m_gateway, &QLineEdit::textChanged, this, &QSetIpAddrDlg::OnGatewayChanged);
    connect(m_ok, &QPushButton::clicked, this, &QSetIpAddrDlg::OnOkBtn);
    connect(m_cancel, &QPushButton::clicked, this, &QSetIpAddrDlg::OnCancelBtn);
    // Queued, so the slot runs from the event loop of the window's thread, where widgets may be
    // touched, whichever thread emits the signal.
    connect(m_ping, &QPingThread::SigEndThread, this, &QSetIpAddrDlg::OnPingThreadEnd, Qt::QueuedConnection);
    retranslate();
}

QSetIpAddrDlg::~QSetIpAddrDlg()
{
    // Disconnected first, so that no result is delivered to a window being torn down. The wait is
    // needed because destroying a QThread that still runs aborts the program; it blocks here until
    // a running ping ends.
    disconnect(m_ping, nullptr, this, nullptr);
    m_ping->wait();
    delete m_ping;
}

void QSetIpAddrDlg::retranslate()
{
    SetTitleText(tr("Modify IP Address"));
    m_ipCaption->setText(tr("IP Address:"));
    m_maskCaption->setText(tr("Subnet Mask:"));
    m_gatewayCaption->setText(tr("Default Gateway:"));
    m_hint->setText(tr("<p style='margin:10px; margin-left: 35px'>If the camera IP is not static IP address,</p>"
                       "<p style='margin:10px'> the subnet mask and default gateway cannot</p>"
                       "<p style='margin:10px'>be modified.</p>"));
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
}

void QSetIpAddrDlg::changeEvent(QEvent* event)
{
    JUXCustomMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

QString QSetIpAddrDlg::ipAddress() const { return m_ip->text(); }
QString QSetIpAddrDlg::subnetMask() const { return m_mask->text(); }
QString QSetIpAddrDlg::gateway() const { return m_gateway->text(); }

void QSetIpAddrDlg::SetDevice(const WOX_GIGE_DEVICE_INFO& info)
{
    m_initialIp = ZELInterface::numIP2StrIP(static_cast<int>(info.nCurrentIp));
    m_initialMask = ZELInterface::numIP2StrIP(static_cast<int>(info.nCurrentSubNetMask));
    m_initialGateway = ZELInterface::numIP2StrIP(static_cast<int>(info.nDefultGateWay));
    // Setting a text that differs from the shown one emits textChanged, so the validity flags and
    // the OK button follow the loaded values too.
    m_ip->setText(m_initialIp);
    m_mask->setText(m_initialMask);
    m_gateway->setText(m_initialGateway);
    // Bit 0 alone decides: 5 (binary 101) leaves mask and gateway editable, 4 (binary 100) greys
    // them out. Disabled edits keep their text, which OnOkBtn still compares.
    const bool isStatic = info.nIpCfgCurrent & 1u;
    m_ipCaption->setEnabled(true);
    m_ip->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_maskCaption, m_mask, m_gatewayCaption, m_gateway})
        w->setEnabled(isStatic);

    const QString paragraph = QStringLiteral("<p style='margin:10px'>");
    QString range = paragraph + tr("Valid Range:") + QStringLiteral("</p>");
    for (const LocalIpEntry& entry : GetLocalIpList()) {
        range += paragraph;
        if (entry.first == info.nNetExport) {
            const uint32_t network = entry.first & entry.second;
            const uint32_t last = (network | ~entry.second) - 2;
            range += QString::asprintf("%d.%d.%d.%d~%d.%d.%d.%d", int(network >> 24), int(network >> 16 & 0xFF),
                                       int(network >> 8 & 0xFF), int(network & 0xFF), int(last >> 24),
                                       int(last >> 16 & 0xFF), int(last >> 8 & 0xFF), int(last & 0xFF));
        }
        range += QStringLiteral("</p>");
    }
    m_range->setText(range);
}

void QSetIpAddrDlg::updateOk(bool valid, bool other1, bool other2)
{
    // A bad field disables OK at once. A good one enables it only when the other two are good;
    // otherwise the button is left as it is, since the field that is still bad has disabled it.
    // With a bad mask, correcting the address changes nothing; correcting the mask then enables
    // OK.
    if (!valid || (other1 && other2))
        m_ok->setEnabled(valid);
}

void QSetIpAddrDlg::OnIpAddrChanged(QString strIp)
{
    m_ipValid = ipchecks::isValidStartIp(strIp);
    updateOk(m_ipValid, m_maskValid, m_gatewayValid);
}

void QSetIpAddrDlg::OnSubnetMaskChanged(QString strSubnetMask)
{
    m_maskValid = ipchecks::isValidLenientMask(strSubnetMask);
    updateOk(m_maskValid, m_ipValid, m_gatewayValid);
}

void QSetIpAddrDlg::OnGatewayChanged(QString strGateway)
{
    m_gatewayValid = ipchecks::isValidLenientGateway(strGateway);
    updateOk(m_gatewayValid, m_ipValid, m_maskValid);
}

void QSetIpAddrDlg::OnOkBtn()
{
    if (m_ip->text() == m_initialIp && m_mask->text() == m_initialMask && m_gateway->text() == m_initialGateway)
        return;
    // The address in use is not pinged: the camera itself could answer and be taken for another
    // device.
    if (m_ip->text() == m_initialIp) {
        emit SigSetIpDlgOk();
        close();
        return;
    }
    m_ping->SetIP(m_ip->text());
    // Off so that a second click does not follow while the ping runs; OnPingThreadEnd turns it on
    // again.
    m_ok->setEnabled(false);
    m_ping->start(QThread::InheritPriority);
}

void QSetIpAddrDlg::OnCancelBtn()
{
    close();
}

void QSetIpAddrDlg::OnPingThreadEnd()
{
    // A true result means the address is taken: the window stays open with the entered text, so
    // that another can be tried.
    if (m_ping->GetResult()) {
        JUXCustomMessageBox::simple(this, tr("The IP address has been used by other devices."), QString(),
                                    tr("Message"), 0);
        m_ok->setEnabled(true);
        return;
    }
    m_ok->setEnabled(true);
    emit SigSetIpDlgOk();
    close();
}
