#include "QMainWidget.h"

#include "DITUpdateStatusThread.h"
#include "GevFilterClient.h"
#include "HostProblems.h"
#include "JUXCustomContainers.h"
#include "JUXCustomLabels.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomObject.h"
#include "JUXCustomPushButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>


namespace {

// Loading texts, indexed by operation number.
const char* const kLoadingTexts[5] = {
    nullptr,
    QT_TRANSLATE_NOOP("QMainWidget", "Installing GigE Driver..."),
    QT_TRANSLATE_NOOP("QMainWidget", "Uninstalling GigE Driver..."),
    QT_TRANSLATE_NOOP("QMainWidget", "Installing USB Driver..."),
    QT_TRANSLATE_NOOP("QMainWidget", "Uninstalling USB Driver..."),
};

constexpr int kInformationIcon = 5;
constexpr int kWidth = 640;
constexpr int kHeight = 580;
const char kInstalledStyle[] = "color:#1A7F37; font-weight:bold;";
const char kUninstalledStyle[] = "color:#C62828; font-weight:bold;";
const char kPartlyStyle[] = "color:#B26A00; font-weight:bold;";

QString presence(bool present)
{
    return present ? QMainWidget::tr("present") : QMainWidget::tr("absent");
}

}  // namespace

QMainWidget::QMainWidget(QWidget* parent) : QMainWidget(CameraHostSetup(), parent)
{
    m_elevator = systemElevator(this, m_stepSetup);
}

QMainWidget::QMainWidget(const CameraHostSetup& setup, QWidget* parent)
    : JUXCustomMainWindow(TitleBarFull, parent), m_setup(setup), m_stepSetup(PrivilegedStep::systemSetup())
{
    if (build() && !m_thread->isRunning())
        m_thread->start(QThread::InheritPriority);
}

QMainWidget::~QMainWidget()
{
    if (m_timer)
        m_timer->stop();
    if (m_thread)
        m_thread->wait();
}

QMainWidget::Elevator QMainWidget::systemElevator(QObject* owner, const PrivilegedStep::Setup& setup)
{
    if (!PrivilegedStep::refusal(setup, {}).isEmpty())
        return Elevator();
    QPointer<QObject> guard(owner);
    return [guard, setup](CameraHostSetup::Operation operation, std::function<void(int, const QString&)> done) {
        if (guard)
            PrivilegedStep::start(guard.data(), setup, {CameraHostSetup::operationWord(operation)}, std::move(done));
    };
}

JUXCustomPushButton* QMainWidget::button(int operation) const
{
    return operation >= InstallGige && operation <= UninstallUsb ? m_buttons[operation] : nullptr;
}

bool QMainWidget::build()
{
    setShowDragImage(false);
    setCanShowMax(false);  // the window has one fixed size
    setFixedSize(kWidth, kHeight);

    auto makeGroup = [this](const QString& image, JUXCustomStatusLabel** status, JUXCustomLabel** details,
                            int install, int uninstall) {
        auto* column = new QVBoxLayout;
        auto* row = new QHBoxLayout;
        auto* picture = new JUXCustomLabel;
        picture->setPixmap(QPixmap(image));
        *status = new JUXCustomStatusLabel(tr("Error"));
        m_buttons[install] = new JUXCustomPushButton(nullptr, JUXCustomPushButton::StylePrimary);
        m_buttons[uninstall] = new JUXCustomPushButton(nullptr, JUXCustomPushButton::StyleSecondary);
        m_buttons[install]->setFixedSize(90, 30);
        m_buttons[uninstall]->setFixedSize(90, 30);
        row->addWidget(picture);
        row->addWidget(*status, 1);
        row->addWidget(m_buttons[install]);
        row->addWidget(m_buttons[uninstall]);
        *details = new JUXCustomLabel;
        (*details)->setWordWrap(true);
        (*details)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addLayout(row);
        column->addWidget(*details);
        return column;
    };
    m_gigeGroup = new JUXCustomGroupBox;
    QVBoxLayout* gige = makeGroup(QStringLiteral(":/ZEL/Background/Gige.png"), &m_gigeStatus, &m_gigeDetails,
                                  InstallGige, UninstallGige);
    // The filter driver is the GigE cameras' business: its note is the GigE box's last line, in
    // line with the lines above it in either language.
    m_filterNote = new JUXCustomLabel;
    m_filterNote->setWordWrap(true);
    gige->addWidget(m_filterNote);
    m_gigeGroup->setLayout(gige);
    m_usbGroup = new JUXCustomGroupBox;
    m_usbGroup->setLayout(makeGroup(QStringLiteral(":/ZEL/Background/USB.png"), &m_usbStatus, &m_usbDetails,
                                    InstallUsb, UninstallUsb));

    auto* column = new QVBoxLayout;
    column->addWidget(m_gigeGroup);
    column->addWidget(m_usbGroup);
    column->addStretch();
    SetLayoutEx(column);
    // Enter presses the button that has the focus, as Space does. At first the focus is on
    // none of them: each installs or removes system settings, so a stray key must not start
    // one. The window itself holds the focus until the user tabs or clicks into it.
    JUXCustom::answerEnter(this);
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);

    m_loading = new JUXCustomLoadingDialog(this);
    m_timer = new QTimer(this);
    m_thread = new DITUpdateStatusThread(m_setup, this);
    retranslate();

    for (int op = InstallGige; op <= UninstallUsb; ++op)
        if (!connect(m_buttons[op], SIGNAL(clicked()), this, SLOT(OnBtnClicked())))
            return false;
    if (!connect(m_timer, SIGNAL(timeout()), this, SLOT(OnTimerRefresh())) ||
        !connect(m_thread, SIGNAL(SigUpdateStaus(bool, bool)), this, SLOT(onUpdateStatus(bool, bool)),
                 Qt::QueuedConnection))
        return false;
    m_timer->start(kRefreshMs);
    return true;
}

void QMainWidget::retranslate()
{
    SetTitleText(tr("Driver Installation Tool"));
    m_gigeGroup->setTitle(tr("GigE Version"));
    m_usbGroup->setTitle(tr("USB Version"));
    for (int op : {InstallGige, InstallUsb})
        m_buttons[op]->setText(tr("Install"));
    for (int op : {UninstallGige, UninstallUsb})
        m_buttons[op]->setText(tr("Uninstall"));
    // Linux has no such driver: its client reports so rather than looking for a device.
    m_filterNote->setText(gevFilterAvailable() ? QString()
                                               : tr("GigE Vision filter driver: not available on this system. "
                                                    "GigE Vision cameras stream through the kernel's own network "
                                                    "stack, which Install sets up."));
    m_filterNote->setHidden(m_filterNote->text().isEmpty());
    showState();
}

void QMainWidget::showState()
{
    if (!m_haveStatus) {
        m_gigeDetails->setText(QString());
        m_usbDetails->setText(QString());
        return;
    }
    const CameraHostState& s = m_state;
    // Whole, in part (something of ours is in place, the rest is missing), or not at all.
    const auto showStatus = [this](JUXCustomStatusLabel* label, bool whole, bool some) {
        label->setText(whole ? tr("Installed") : some ? tr("Partly installed") : tr("Uninstalled"));
        label->setStyleSheet(whole ? kInstalledStyle : some ? kPartlyStyle : kUninstalledStyle);
    };
    showStatus(m_gigeStatus, s.gigeInstalled(), s.gigeAnyInPlace());
    // The package's own rule already lets the user at the seat open the cameras: USB3 Vision
    // is then set up in part, although Uninstall has nothing of Install's to take away.
    showStatus(m_usbStatus, s.usbInstalled(), s.usbAnyInPlace() || s.usbSeatAccess());

    QStringList gige;
    gige << tr("Socket receive buffer limit (net.core.rmem_max): %1 bytes, %2 needed.")
                .arg(s.rmemMax < 0 ? tr("unknown") : QString::number(s.rmemMax))
                .arg(CameraHostSetup::kRmemTarget);
    gige << tr("Settings file %1: %2.").arg(QDir::toNativeSeparators(m_setup.sysctlFile()), presence(s.sysctlFilePresent));
    switch (s.packetCapability) {
    case CameraHostState::Capability::Granted:
        gige << tr("Packet-socket capability of %1: granted.").arg(m_setup.clientProgram());
        break;
    case CameraHostState::Capability::Missing:
        gige << tr("Packet-socket capability of %1: missing.").arg(m_setup.clientProgram());
        break;
    case CameraHostState::Capability::NoClient:
        gige << tr("Packet-socket capability: the client %1 was not found.").arg(m_setup.clientProgram());
        break;
    case CameraHostState::Capability::NotNeeded:
        break;
    }
    gige << tr("Why 32 MiB: a 1 Gbit/s camera stream delivers up to 125 MB a second; 32 MiB of receive buffer hold "
               "about a quarter of a second of it, so no frame is lost while the client is busy.");
    m_gigeDetails->setText(gige.join(QLatin1Char('\n')));

    QStringList usb;
    if (!s.seatAccessRule.isEmpty())
        usb << tr("Access for the user at the seat: given by the package's rule %1.")
                   .arg(QDir::toNativeSeparators(s.seatAccessRule));
    else if (s.udevRulePresent)
        usb << tr("Access for the user at the seat: given by Install's rule.");
    else
        usb << tr("Access for the user at the seat: no rule gives it; Install adds one.");
    usb << tr("Install's rule (access for the plugdev group, USB memory limit) %1: %2.")
               .arg(QDir::toNativeSeparators(m_setup.udevRuleFile()), presence(s.udevRulePresent));
    usb << tr("USB memory limit (usbfs_memory_mb): %1, %2 MB needed.")
               .arg(s.usbfsMemoryMb < 0    ? tr("unknown")
                    : s.usbfsMemoryMb == 0 ? tr("no limit")
                                           : tr("%1 MB").arg(s.usbfsMemoryMb))
               .arg(CameraHostSetup::kUsbfsTargetMb);
    usb << tr("Why 1000 MB: the usual 16 MB for all USB transfers is less than the frames a USB3 Vision stream "
              "keeps queued (one 20-megapixel frame alone is 20 MB).");
    m_usbDetails->setText(usb.join(QLatin1Char('\n')));
    fitHeight();
}

void QMainWidget::fitHeight()
{
    // The lines wrap at the window's fixed width; how many they take depends on the language and
    // on the paths they name. The window grows to show them whole, and never shrinks.
    QLayout* whole = layout();
    if (!whole)
        return;
    ensurePolished();  // measured in the fonts of the style sheet, as shown
    // A label's new text reaches the boxes' layouts, and theirs the window's, only once the
    // posted layout requests are handled: the innermost are brought up to date first, here.
    const QList<QWidget*> inside = findChildren<QWidget*>();
    for (auto it = inside.crbegin(); it != inside.crend(); ++it)
        if (QLayout* own = (*it)->layout())
            own->activate();
    whole->invalidate();
    const int needed =
        whole->hasHeightForWidth() ? whole->totalHeightForWidth(width()) : whole->totalMinimumSize().height();
    if (needed > height())
        setFixedHeight(needed);
}

void QMainWidget::showEvent(QShowEvent* event)
{
    JUXCustomMainWindow::showEvent(event);
    fitHeight();
}

void QMainWidget::changeEvent(QEvent* event)
{
    JUXCustomMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_filterNote)
        retranslate();
}

void QMainWidget::OnTimerRefresh()
{
    if (!m_thread->isRunning())
        m_thread->start(QThread::InheritPriority);
}

void QMainWidget::OnBtnClicked()
{
    int operation = None;
    for (int op = InstallGige; op <= UninstallUsb; ++op)
        if (sender() == m_buttons[op])
            operation = op;
    if (operation == None || m_pending != None)
        return;
    if (!m_elevator) {
        QString why =
            PrivilegedStep::refusal(m_stepSetup, {CameraHostSetup::operationWord(CameraHostSetup::Operation(operation))});
        if (why.isEmpty())
            why = tr("Installing and uninstalling change settings of the whole system and need administrator rights.");
        JUXCustomMessageBox::information(this, why, tr("Prompt"), kInformationIcon);
        return;
    }
    m_loading->setModal(true);
    m_loading->SetLabelText(tr(kLoadingTexts[operation]));
    m_loading->show();
    m_pending = operation;
    m_stepEnded = false;
    m_stepProblem.clear();
    m_settling = false;
    QPointer<QMainWidget> self(this);
    m_elevator(CameraHostSetup::Operation(operation), [self](int exitCode, const QString& errors) {
        if (self)
            self->onStepFinished(exitCode, errors);
    });
}

void QMainWidget::onStepFinished(int exitCode, const QString& reports)
{
    if (m_pending == None)
        return;
    m_stepEnded = true;
    // The helper's reports are codes: they are put in words here, in the window's language.
    if (exitCode == kStepFailed)
        m_stepProblem = tr("Not everything could be done:\n%1").arg(PrivilegedStep::outcome(exitCode, reports));
    else if (exitCode != 0)
        m_stepProblem = PrivilegedStep::outcome(exitCode, reports);
    // The outcome is shown once a look taken after the step tells what the machine is like now.
    m_thread->wait();
    m_thread->lastState(&m_awaitedRun);
    ++m_awaitedRun;
    m_thread->start(QThread::InheritPriority);
}

void QMainWidget::onUpdateStatus(bool, bool)
{
    // The signal may be older than the last look: the look itself is what counts.
    m_haveStatus = true;
    int run = 0;
    m_state = m_thread->lastState(&run);
    showState();
    const bool bInstallGige = m_state.gigeInstalled();
    const bool bInstallUsb = m_state.usbInstalled();
    // Install completes what is missing; Uninstall takes away whatever of ours is in place.
    m_buttons[InstallGige]->setEnabled(!bInstallGige);
    m_buttons[UninstallGige]->setEnabled(m_state.gigeAnyInPlace());
    m_buttons[InstallUsb]->setEnabled(!bInstallUsb);
    m_buttons[UninstallUsb]->setEnabled(m_state.usbAnyInPlace());

    if (m_pending == None || !m_stepEnded || m_settling || run < m_awaitedRun)
        return;
    bool outcomeShows = false;
    switch (m_pending) {
    case InstallGige:
        outcomeShows = bInstallGige;
        break;
    case UninstallGige:
        outcomeShows = !m_state.gigeAnyInPlace();
        break;
    case InstallUsb:
        outcomeShows = bInstallUsb;
        break;
    case UninstallUsb:
        outcomeShows = !m_state.usbAnyInPlace();
        break;
    }
    if (!outcomeShows) {
        // The step ended and the machine does not show its outcome: say why, at once.
        const QString problem = m_stepProblem.isEmpty()
                                    ? tr("The settings were written, but the system does not show all of them yet. "
                                         "They take effect at the next start at the latest.")
                                    : m_stepProblem;
        finishOperation();
        JUXCustomMessageBox::information(this, problem, tr("Prompt"), kInformationIcon);
        return;
    }
    // The change shows: give the system a moment before the window takes input again.
    // Status updates during the pause only refresh the labels.
    m_settling = true;
    const QString problem = m_stepProblem;
    QTimer::singleShot(m_settleMs, this, [this, problem] {
        finishOperation();
        if (!problem.isEmpty())
            JUXCustomMessageBox::information(this, problem, tr("Prompt"), kInformationIcon);
    });
}

void QMainWidget::finishOperation()
{
    m_pending = None;
    m_stepEnded = false;
    m_settling = false;
    m_stepProblem.clear();
    m_loading->close();
}
