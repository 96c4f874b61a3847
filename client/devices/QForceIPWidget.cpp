/*
 * Asks the user for a new IP address, subnet mask and gateway for a camera and accepts only an
 * address that seems free. Init builds the widgets and must succeed before SetAddresses fills
 * them; GetAddresses reads back whatever the fields hold. A click on OK checks the text and starts
 * a ping on a worker thread, whose end comes back through the event loop to OnPingThreadEnd, which
 * accepts the dialog or reports a conflict. The dialog itself sends nothing to the camera.
 */
#include "QForceIPWidget.h"

#include "JUXCustomPushButton.h"
#include "QCameraBasicTask.h"
#include "QCameraTaskList.h"
#include "QFunction.h"
#include "QPingThread.h"
#include "ZELInterface.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <new>

namespace {

constexpr int kForceIpDialogWidth = 374;
constexpr int kForceIpDialogHeight = 215;
constexpr int kForceIpLabelWidth = 120;
constexpr int kFieldWidth = 150;
constexpr int kFieldHeight = 30;
constexpr int kGridSpacing = 10;
constexpr int kForceIpFailureIcon = 3;
const char* const kForceIpLabelStyle =
    "QLabel{color:#333333;                             font-size:14px;                             font-family: Segoe UI;}";

}  // namespace

QForceIPWidget::QForceIPWidget(QWidget* parent, int style) : JUXCustomDialog(style, parent) {}

QForceIPWidget::~QForceIPWidget()
{
    // The ping thread has no parent, so it is deleted here. Destroying a running QThread aborts
    // the program, hence the wait, which can block the GUI thread until the ping ends.
    if (m_ping) {
        disconnect(m_ping, nullptr, this, nullptr);
        m_ping->wait();
        delete m_ping;
    }
}

// Returns false at the first failed allocation or connection. The labels and fields are children
// of the dialog by then, but the grid has no parent until SetLayoutEx.
bool QForceIPWidget::Init()
{
    m_hint = new (std::nothrow) QLabel(this);
    m_ipLabel = new (std::nothrow) QLabel(this);
    m_ip = new (std::nothrow) QLineEdit(this);
    m_maskLabel = new (std::nothrow) QLabel(this);
    m_mask = new (std::nothrow) QLineEdit(this);
    m_gatewayLabel = new (std::nothrow) QLabel(this);
    m_gateway = new (std::nothrow) QLineEdit(this);
    m_grid = new (std::nothrow) QGridLayout;
    m_ping = new (std::nothrow) QPingThread;
    if (!m_hint || !m_ipLabel || !m_ip || !m_maskLabel || !m_mask || !m_gatewayLabel || !m_gateway || !m_grid ||
        !m_ping)
        return false;
    if (!GetOKBtn() || !connect(GetOKBtn(), &QPushButton::clicked, this, &QForceIPWidget::OnBtnOK))
        return false;
    // Queued, so that the slot, which touches widgets, runs in the dialog's thread whichever
    // thread emits the signal.
    if (!connect(m_ping, &QPingThread::SigEndThread, this, &QForceIPWidget::OnPingThreadEnd, Qt::QueuedConnection))
        return false;

    SetTitleText(tr("Modify IP Address"));
    m_hint->setText(tr("Modify IP address to make device reachable."));
    const QFont fieldFont(QStringLiteral("Segoe UI"));
    QLabel* labels[] = {m_ipLabel, m_maskLabel, m_gatewayLabel};
    QLineEdit* fields[] = {m_ip, m_mask, m_gateway};
    const QString texts[] = {tr("IP address:"), tr("Subnet Mask:"), tr("Default GateWay:")};
    m_grid->setSpacing(kGridSpacing);
    m_grid->addWidget(m_hint, 0, 0, 1, 4);
    for (int i = 0; i < 3; ++i) {
        labels[i]->setText(texts[i]);
        // At least 120 pixels; a longer text in the language and font in force widens its
        // column instead of running under its field.
        labels[i]->setMinimumWidth(kForceIpLabelWidth);
        labels[i]->setStyleSheet(QString::fromLatin1(kForceIpLabelStyle));
        QFont font = fieldFont;
        font.setPixelSize(13);
        fields[i]->setFont(font);
        fields[i]->setFixedSize(kFieldWidth, kFieldHeight);
        m_grid->addWidget(labels[i], i + 1, 0);
        m_grid->addWidget(fields[i], i + 1, 1);
    }
    SetLayoutEx(m_grid);
    // 374 x 215, or what the title bar, the rows and the buttons need: the labels' style and
    // fonts count only once the dialog is polished.
    ensurePolished();
    // expandedTo takes the larger value per dimension: a minimum of 400 x 200 gives 400 x 215.
    setFixedSize(QSize(kForceIpDialogWidth, kForceIpDialogHeight).expandedTo(minimumSizeHint()));
    return true;
}

void QForceIPWidget::SetAddresses(quint32 cameraIp, quint32 adapterIp)
{
    if (!m_ip)
        return;
    const quint32 a = (adapterIp >> 24) & 0xFF;
    const quint32 b = (adapterIp >> 16) & 0xFF;
    const quint32 c = (adapterIp >> 8) & 0xFF;
    m_ip->setText(QStringLiteral("%1.%2.%3.").arg(a).arg(b).arg(c));
    m_mask->setText(QStringLiteral("255.255.255.0"));
    m_gateway->setText(QStringLiteral("%1.%2.%3.254").arg(a).arg(b).arg(c));
    m_cameraIp = cameraIp;
}

// Leaves the outputs untouched when the fields don't exist, so call it before DestroyChildren.
void QForceIPWidget::GetAddresses(quint32& ip, quint32& mask, quint32& gateway) const
{
    if (!m_ip)
        return;
    ip = ZELInterface::strIP2IntIP(m_ip->text());
    mask = ZELInterface::strIP2IntIP(m_mask->text());
    gateway = ZELInterface::strIP2IntIP(m_gateway->text());
}

// Nulling the pointers makes the other methods return early, including OnPingThreadEnd if a ping
// is still running. The thread itself is left to the destructor.
void QForceIPWidget::DestroyChildren()
{
    QWidget* widgets[] = {m_hint, m_ipLabel, m_ip, m_maskLabel, m_mask, m_gatewayLabel, m_gateway};
    for (QWidget* widget : widgets)
        delete widget;
    m_hint = m_ipLabel = m_maskLabel = m_gatewayLabel = nullptr;
    m_ip = m_mask = m_gateway = nullptr;
    if (m_grid && !m_grid->parent())
        delete m_grid;  // never handed to the dialog
    m_grid = nullptr;
}

void QForceIPWidget::OnBtnOK()
{
    if (!m_ip || !m_ping)
        return;
    const QString text = m_ip->text();
    if (!QFunction::IsValidIPv4(text)) {
        QFunction::ShowMessageBox(this, tr("Check the validity of the IP address."), QString(), QString(),
                                  kForceIpFailureIcon);
        return;
    }
    if (ZELInterface::strIP2IntIP(text) == m_cameraIp)
        return;  // the camera has that address already
    m_ping->SetIP(text);
    // Disabled until the result arrives, so a second click can't restart a running ping.
    GetOKBtn()->setEnabled(false);
    // The answer is about this text: the address cannot change until it comes.
    m_ip->setReadOnly(true);
    m_ping->start(QThread::InheritPriority);
}

// Finds addresses held by listed cameras even if they don't answer a ping. Without a registry
// nothing counts as taken.
bool QForceIPWidget::IsAddressInRegistry(quint32 ip)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return false;
    const int count = registry->GetCount();
    for (int i = 0; i < count; ++i) {
        QCameraBasicTask* entry = registry->GetCameraAt(i);
        if (entry && entry->GetCurrentIp() == ip)
            return true;
    }
    return false;
}

void QForceIPWidget::OnPingThreadEnd()
{
    if (!m_ip || !m_ping)
        return;
    // The field was read-only during the ping, so this is the address that was tested.
    const quint32 ip = ZELInterface::strIP2IntIP(m_ip->text());
    m_ip->setReadOnly(false);
    GetOKBtn()->setEnabled(true);
    // A true ping result counts as an address in use; both checks must find nothing. Otherwise the
    // dialog stays open, already editable again for another try.
    if (!m_ping->GetResult() && !IsAddressInRegistry(ip)) {
        accept();
        return;
    }
    QFunction::ShowMessageBox(this, tr("The IP address is in use."), QString(), QString(), kForceIpFailureIcon);
}
