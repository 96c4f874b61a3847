/*
 * Builds the dialog that collects one IP setting for several cameras and lets it go only once it
 * passes the checks. SetDeviceInfo fills the editors from one camera's data. After that, every
 * edit and each choice of mode ends in showProblem, which decides the message and whether OK is
 * enabled. The rules themselves live in ipchecks. On OK the check runs once more, SigOk is emitted
 * and the dialog closes as accepted; GetSetting then turns the radio buttons and texts into a
 * BatchIpSetting.
 */
#include "QBatchSettingDlg.h"

#include "IpChecks.h"

#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomButtons.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLabels.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomObject.h"
#include "JUXCustomPushButton.h"
#include "ZELInterface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const char kLabelStyle[] = "color:#323232; font-size:13px; font-family:msyh;";
const char kBatchEditStyle[] = "color:#666666; font-size:14px; font-family:msyh;";
const char kBatchValidStyle[] = "color:#666666; font-size:13px; font-family:Segoe UI;";
const char kBatchInvalidStyle[] = "color:red";
const char kBatchProblemStyle[] = "color:red; font-size:12px;";

}  // namespace

QBatchSettingDlg::QBatchSettingDlg(QWidget* parent) : JUXCustomDialog(StyleBare, parent)
{
    Init();
}

// Works in a fixed order: create the widgets, connect them, set the tab order, then lay them out.
// The slots read all the editors and m_problem, so those must exist before a signal can arrive.
bool QBatchSettingDlg::Init()
{
    SetTitleText(tr("Batch Modify IP Address"));
    // Room for the help text with its example and for the line that says what is wrong.
    resize(360, 520);

    m_help = new QLabel(tr("<p style='margin:10px; margin-left: 35px'>For batch modifying static IP,you only need</p>"
                           "<p style='margin:10px'>to configure the start IP address.The last decimal</p>"
                           "<p style='margin:10px'>of the next IP address will be plus 1, and so forth.</p>"
                           "<p style='margin:10px;'>Example:</p>"
                           "<p style='margin:10px;margin-left: 35px'>192.168.1.1, 192.168.1.2, 192.168.1.3...</p>"),
                        this);
    m_help->setStyleSheet(kLabelStyle);
    m_static = new JUXCustomRadioButton(tr("Static IP"), this, 0);
    m_dhcp = new JUXCustomRadioButton(tr("DHCP"), this, 0);
    m_lla = new JUXCustomRadioButton(tr("LLA"), this, 0);
    for (JUXCustomRadioButton* radio : {m_static, m_dhcp, m_lla})
        radio->setStyleSheet(kLabelStyle);
    m_startCaption = new JUXCustomStaticLabel(tr("Start IP Address:"), this);
    m_maskCaption = new JUXCustomStaticLabel(tr("Subnet Mask:"), this);
    m_gatewayCaption = new JUXCustomStaticLabel(tr("Default Gateway:"), this);
    for (JUXCustomStaticLabel* label : {m_startCaption, m_maskCaption, m_gatewayCaption})
        label->setStyleSheet(kLabelStyle);
    m_startIp = new JUXCustomLineEdit(this);
    m_mask = new JUXCustomLineEdit(this);
    m_gateway = new JUXCustomLineEdit(this);
    // One width for the three editors keeps their column even whatever the length of the
    // translated captions.
    for (JUXCustomLineEdit* edit : {m_startIp, m_mask, m_gateway}) {
        edit->setFixedWidth(150);
        edit->setStyleSheet(kBatchEditStyle);
    }
    m_problem = new QLabel(this);
    m_problem->setStyleSheet(kBatchProblemStyle);
    // A message may be longer than the dialog is wide, so it wraps instead of widening the window.
    m_problem->setWordWrap(true);
    m_ok = new JUXCustomPushButton(tr("OK"), this, JUXCustomPushButton::StylePrimary);
    m_cancel = new JUXCustomPushButton(tr("Cancel"), this, JUXCustomPushButton::StyleSecondary);
    m_ok->setFixedSize(90, 30);
    m_cancel->setFixedSize(90, 30);

    // Signals and slots given as text are matched at run time, so each result is tested. The first
    // failure leaves Init with false, before the tab order and the layout are set.
    if (!connect(m_static, SIGNAL(clicked()), this, SLOT(OnSelectStaticIp())) ||
        !connect(m_dhcp, SIGNAL(clicked()), this, SLOT(OnSelectDHCP())) ||
        !connect(m_lla, SIGNAL(clicked()), this, SLOT(OnSelectLLA())) ||
        !connect(m_startIp, SIGNAL(textChanged(const QString)), this, SLOT(OnIpAddrChanged(QString))) ||
        !connect(m_mask, SIGNAL(textChanged(const QString)), this, SLOT(OnSubnetMaskChanged(QString))) ||
        !connect(m_gateway, SIGNAL(textChanged(const QString)), this, SLOT(OnGatewayChanged(QString))) ||
        !connect(m_ok, SIGNAL(clicked()), this, SLOT(OnOkBtn())) ||
        !connect(m_cancel, SIGNAL(clicked()), this, SLOT(OnCancelBtn())))
        return false;

    // Enter is OK but on a button, which it presses; Escape is Cancel.
    JUXCustom::answerEnter(this, m_ok);
    // Tab goes the way the dialog reads: the static choice with its three fields, then the
    // other two choices and the buttons.
    const QList<QWidget*> reading = {m_static, m_startIp, m_mask, m_gateway, m_dhcp, m_lla, m_ok, m_cancel};
    // setTabOrder links one pair at a time, so each widget is tied to the one before it: static
    // choice to start address, start address to mask, and so on. The eight widgets need seven
    // calls.
    for (int i = 1; i < reading.size(); ++i)
        setTabOrder(reading.at(i - 1), reading.at(i));

    auto* layout = new QVBoxLayout;
    layout->setSpacing(5);
    layout->addSpacing(20);
    layout->addWidget(m_help);
    layout->addSpacing(40);
    auto* staticRow = new QHBoxLayout;
    staticRow->addSpacing(10);
    staticRow->addWidget(m_static);
    layout->addLayout(staticRow);
    // Captions and editors are two separate columns side by side. Their rows match only because
    // both list address, mask and gateway in the same order with the same spacing; a new field has
    // to be added to both.
    auto* editors = new QHBoxLayout;
    editors->addSpacing(20);
    auto* captions = new QVBoxLayout;
    captions->setSpacing(5);
    captions->addWidget(m_startCaption);
    captions->addWidget(m_maskCaption);
    captions->addWidget(m_gatewayCaption);
    editors->addLayout(captions);
    editors->addSpacing(5);
    auto* edits = new QVBoxLayout;
    edits->setSpacing(5);
    edits->addWidget(m_startIp);
    edits->addWidget(m_mask);
    edits->addWidget(m_gateway);
    editors->addLayout(edits);
    layout->addLayout(editors);
    auto* problemRow = new QHBoxLayout;
    problemRow->addSpacing(20);
    // The stretch factor gives the message the rest of the row, which the word wrap needs to make
    // full use of the width.
    problemRow->addWidget(m_problem, 1);
    layout->addLayout(problemRow);
    layout->addSpacing(5);
    auto* dhcpRow = new QHBoxLayout;
    dhcpRow->addSpacing(10);
    dhcpRow->addWidget(m_dhcp);
    layout->addLayout(dhcpRow);
    auto* llaRow = new QHBoxLayout;
    llaRow->addSpacing(10);
    llaRow->addWidget(m_lla);
    layout->addLayout(llaRow);
    layout->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    // The stretches share the spare width 1:2:1. With 160 pixels to spare, the outer gaps get 40
    // each and the gap between the buttons 80.
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addStretch(2);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addSpacing(5);
    SetLayoutEx(layout);
    return true;
}

// Like the two checks below, this judges one text by itself. Whether address, mask and gateway fit
// together is left to StaticSettingProblem.
bool QBatchSettingDlg::IsValidStartIp(const QString& text)
{
    return ipchecks::isValidStaticAddress(text);
}

bool QBatchSettingDlg::IsValidGateway(const QString& text)
{
    return ipchecks::isValidStaticGateway(text);
}

bool QBatchSettingDlg::IsValidSubnetMask(const QString& text)
{
    return ipchecks::isValidStaticMask(text);
}

// Reads the editors afresh on each call instead of relying on m_ipValid and the other flags, so
// the answer matches what is on screen even if no change slot has run.
QString QBatchSettingDlg::StaticSettingProblem() const
{
    return ipchecks::staticSettingProblem(m_startIp->text(), m_mask->text(), m_gateway->text(), m_startCaption->text(),
                                          m_maskCaption->text(), m_gatewayCaption->text())
        .text;
}

// With DHCP or LLA chosen the address texts don't matter: the problem is empty, the message goes
// away and OK is enabled, even if an editor still holds a bad address.
void QBatchSettingDlg::showProblem()
{
    const QString problem = m_static->isChecked() ? StaticSettingProblem() : QString();
    m_problem->setText(problem);
    m_ok->setEnabled(problem.isEmpty());
}

// Puts the dialog into static mode with proposed values. The static choice is set before the texts
// because OnIpAddrChanged ignores changes made in another mode.
void QBatchSettingDlg::SetDeviceInfo(const WOX_GIGE_DEVICE_INFO& gigeInfo)
{
    m_static->setChecked(true);
    // Setting a Qt button checked from code emits no clicked(), so OnSelectStaticIp doesn't run
    // and the editors are enabled here.
    setAddressEditorsEnabled(true);
    m_startIp->setText(ipchecks::proposedAddressPrefix(gigeInfo.nNetExport));
    m_mask->setText(QStringLiteral("255.255.255.0"));
    m_gateway->setText(ipchecks::proposedGateway(gigeInfo.nNetExport));
    // textChanged stays silent when the new text equals the old one. The direct call makes sure
    // that the style, the message and the OK button are brought up to date anyway.
    OnIpAddrChanged(m_startIp->text());
}

// The texts are converted in every mode, so the three addresses mean something only when the mode
// is static. Nothing is validated here; OnOkBtn has done that before it emits SigOk.
void QBatchSettingDlg::GetSetting(BatchIpSetting& setting) const
{
    setting.mode = m_static->isChecked() ? kIpModeStatic : m_dhcp->isChecked() ? kIpModeDhcp : kIpModeLla;
    setting.startIp = ZELInterface::strIP2IntIP(m_startIp->text());
    setting.subnetMask = ZELInterface::strIP2IntIP(m_mask->text());
    setting.gateway = ZELInterface::strIP2IntIP(m_gateway->text());
}

// Cuts only the connections of the three mode buttons. The editors, OK and Cancel keep theirs.
void QBatchSettingDlg::DisconnectAll()
{
    disconnect(m_static, SIGNAL(clicked()), this, SLOT(OnSelectStaticIp()));
    disconnect(m_dhcp, SIGNAL(clicked()), this, SLOT(OnSelectDHCP()));
    disconnect(m_lla, SIGNAL(clicked()), this, SLOT(OnSelectLLA()));
}

void QBatchSettingDlg::setAddressEditorsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_startCaption, m_maskCaption, m_gatewayCaption, m_startIp,
                                                      m_mask, m_gateway})
        w->setEnabled(enabled);
}

// Catches up on the start address, whose changes were not judged in the other modes. The
// showProblem at the end of that chain covers the mask and gateway as well.
void QBatchSettingDlg::OnSelectStaticIp()
{
    setAddressEditorsEnabled(true);
    OnIpAddrChanged(m_startIp->text());
}

// The texts are kept, only disabled, so going back to static brings the same values up again.
// showProblem has to run here to drop a static message and release OK.
void QBatchSettingDlg::OnSelectDHCP()
{
    setAddressEditorsEnabled(false);
    showProblem();
}

void QBatchSettingDlg::OnSelectLLA()
{
    setAddressEditorsEnabled(false);
    showProblem();
}

// The editor's colour follows its own text alone, while showProblem judges the three fields
// together. OK can therefore be disabled with no editor in red, for instance when the gateway is a
// proper address but lies outside the subnet.
void QBatchSettingDlg::applyCheck(JUXCustomLineEdit* edit, bool valid, bool* flag, bool, bool)
{
    edit->setStyleSheet(valid ? kBatchValidStyle : kBatchInvalidStyle);
    *flag = valid;
    showProblem();
}

void QBatchSettingDlg::OnIpAddrChanged(QString text)
{
    // Outside static mode the start address is neither coloured nor judged; OnSelectStaticIp makes
    // up for it.
    if (!m_static->isChecked())
        return;
    applyCheck(m_startIp, IsValidStartIp(text), &m_ipValid, m_maskValid, m_gatewayValid);
}

void QBatchSettingDlg::OnSubnetMaskChanged(QString text)
{
    applyCheck(m_mask, IsValidSubnetMask(text), &m_maskValid, m_ipValid, m_gatewayValid);
}

void QBatchSettingDlg::OnGatewayChanged(QString text)
{
    applyCheck(m_gateway, IsValidGateway(text), &m_gatewayValid, m_ipValid, m_maskValid);
}

// The slot is public and can be called without the button, so the setting is checked again here.
// With a problem the dialog stays open and SigOk isn't emitted.
void QBatchSettingDlg::OnOkBtn()
{
    if (m_static->isChecked()) {
        const QString problem = StaticSettingProblem();
        if (!problem.isEmpty()) {
            JUXCustomMessageBox::simple(this, problem, QString(), tr("Prompt"),
                                        JUXCustomAdaptiveStringWidget::HintWarning);
            return;
        }
    }
    // Emitted before done(), so a directly connected receiver runs while the dialog is still open.
    emit SigOk();
    done(Accepted);
}

void QBatchSettingDlg::OnCancelBtn()
{
    done(Rejected);
}
