#include "QMainWidget.h"

#include "DITUpdateStatusThread.h"
#include "GevFilterClient.h"
#include "JUXCustomContainers.h"
#include "JUXCustomLabels.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPixmap>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct OperationInfo
{
    const char* script;
    const char* loadingText;
};

// Indexed by operation number.
const OperationInfo kOperations[5] = {
    {nullptr, nullptr},
    {"/Drivers/GigE/install.bat", QT_TRANSLATE_NOOP("QMainWidget", "Installing GigE Driver...")},
    {"/Drivers/GigE/uninstall.bat", QT_TRANSLATE_NOOP("QMainWidget", "Uninstalling GigE Driver...")},
    {"/Drivers/Usb3.0/install.bat", QT_TRANSLATE_NOOP("QMainWidget", "Installing USB Driver...")},
    {"/Drivers/Usb3.0/uninstall.exe", QT_TRANSLATE_NOOP("QMainWidget", "Uninstalling USB Driver...")},
};

constexpr int kInformationIcon = 5;

}  // namespace

QMainWidget::QMainWidget(QWidget* parent) : QMainWidget(DriverInstallSettings::load(), parent) {}

QMainWidget::QMainWidget(const DriverInstallSettings& settings, QWidget* parent)
    : JUXCustomMainWindow(TitleBarFull, parent), m_settings(settings)
{
    m_monotonic.start();
    setGevFilterDevicePath(m_settings.gigeDevice.toStdString());
    if (build() && !m_thread->isRunning()) {
        m_thread->start(QThread::InheritPriority);
    }
}

QMainWidget::~QMainWidget()
{
    if (m_timer) {
        m_timer->stop();
    }
    if (m_thread) {
        m_thread->wait();
    }
}

qint64 QMainWidget::now() const
{
    return m_clock ? m_clock() : m_monotonic.elapsed();
}

QString QMainWidget::scriptPath(int operation) const
{
    if (operation < InstallGige || operation > UninstallUsb) {
        return QString();
    }
    return m_settings.driverFolder + QLatin1String(kOperations[operation].script);
}

JUXCustomPushButton* QMainWidget::button(int operation) const
{
    return operation >= InstallGige && operation <= UninstallUsb ? m_buttons[operation] : nullptr;
}

bool QMainWidget::build()
{
    setShowDragImage(false);
    setCanShowMax(false);  // the window has one fixed size
    setFixedSize(480, 300);

    auto makeRow = [this](const QString& image, JUXCustomStatusLabel** status, int install, int uninstall) {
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
        return row;
    };
    m_gigeGroup = new JUXCustomGroupBox;
    m_gigeGroup->setLayout(makeRow(QStringLiteral(":/ZEL/Background/Gige.png"), &m_gigeStatus, InstallGige, UninstallGige));
    m_usbGroup = new JUXCustomGroupBox;
    m_usbGroup->setLayout(makeRow(QStringLiteral(":/ZEL/Background/USB.png"), &m_usbStatus, InstallUsb, UninstallUsb));
    // On this system GigE Vision cameras stream without a filter driver; the user is told
    // what the GigE state stands for here.
    m_linuxNote = new JUXCustomLabel;
    m_linuxNote->setWordWrap(true);

    auto* column = new QVBoxLayout;
    column->addWidget(m_gigeGroup);
    column->addWidget(m_usbGroup);
    column->addWidget(m_linuxNote);
    SetLayoutEx(column);
    retranslate();

    m_loading = new JUXCustomLoadingDialog(this);
    m_timer = new QTimer(this);
    m_thread = new DITUpdateStatusThread(m_settings.usbInstalled, this);

    for (int op = InstallGige; op <= UninstallUsb; ++op) {
        if (!connect(m_buttons[op], SIGNAL(clicked()), this, SLOT(OnBtnClicked()))) {
            return false;
        }
    }
    if (!connect(m_timer, SIGNAL(timeout()), this, SLOT(OnTimerRefresh())) ||
        !connect(m_thread, SIGNAL(SigUpdateStaus(bool, bool)), this, SLOT(onUpdateStatus(bool, bool)),
                 Qt::QueuedConnection)) {
        return false;
    }
    m_timer->start(kRefreshMs);
    return true;
}

void QMainWidget::retranslate()
{
    SetTitleText(tr("Driver Installation Tool"));
    m_gigeGroup->setTitle(tr("GigE Version"));
    m_usbGroup->setTitle(tr("USB Version"));
    for (int op : {InstallGige, InstallUsb}) {
        m_buttons[op]->setText(tr("Install"));
    }
    for (int op : {UninstallGige, UninstallUsb}) {
        m_buttons[op]->setText(tr("Uninstall"));
    }
    m_linuxNote->setText(tr("Linux needs no GigE Vision filter driver. \"Installed\" means its device %1 is present.")
                             .arg(m_settings.gigeDevice));
    if (m_haveStatus) {
        onUpdateStatus(m_gige, m_usb);
    }
}

void QMainWidget::changeEvent(QEvent* event)
{
    JUXCustomMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_linuxNote) {
        retranslate();
    }
}

void QMainWidget::OnTimerRefresh()
{
    if (!m_thread->isRunning()) {
        m_thread->start(QThread::InheritPriority);
    }
}

void QMainWidget::OnBtnClicked()
{
    int operation = None;
    for (int op = InstallGige; op <= UninstallUsb; ++op) {
        if (sender() == m_buttons[op]) {
            operation = op;
        }
    }
    if (operation == None || m_pending != None) {
        return;
    }
    const QString path = scriptPath(operation);
    const QFileInfo script(path);
    if (path.size() > kMaxPathChars || !script.isFile() || !script.isReadable()) {
        // Named, so that the user can see which file of the driver package is missing.
        JUXCustomMessageBox::information(this, tr("File doesn't exist.") + QLatin1Char('\n') +
                                                   QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                                         tr("Prompt"), kInformationIcon);
        return;
    }
    // The package's own program is started directly, never through a shell, with no
    // arguments: nothing the user or a file supplies becomes part of a command line.
    if (!QProcess::startDetached(script.absoluteFilePath(), QStringList())) {
        JUXCustomMessageBox::information(
            this, tr("The driver program cannot be run on this system:\n%1").arg(script.absoluteFilePath()),
            tr("Prompt"), kInformationIcon);
        return;
    }
    m_loading->setModal(true);
    m_loading->SetLabelText(tr(kOperations[operation].loadingText));
    m_loading->show();
    m_pending = operation;
    m_settling = false;
    m_operationStart = now();
}

void QMainWidget::onUpdateStatus(bool bInstallGige, bool bInstallUsb)
{
    m_haveStatus = true;
    m_gige = bInstallGige;
    m_usb = bInstallUsb;
    m_gigeStatus->setText(bInstallGige ? tr("Installed") : tr("Uninstalled"));
    m_buttons[InstallGige]->setEnabled(!bInstallGige);
    m_buttons[UninstallGige]->setEnabled(bInstallGige);
    m_usbStatus->setText(bInstallUsb ? tr("Installed") : tr("Uninstalled"));
    m_buttons[InstallUsb]->setEnabled(!bInstallUsb);
    m_buttons[UninstallUsb]->setEnabled(bInstallUsb);

    if (m_pending == None || m_settling) {
        return;
    }
    const bool gigeOperation = m_pending == InstallGige || m_pending == UninstallGige;
    const bool state = gigeOperation ? bInstallGige : bInstallUsb;
    const bool installing = m_pending == InstallGige || m_pending == InstallUsb;
    const bool unchanged = installing ? !state : state;
    if (unchanged) {
        if (now() - m_operationStart >= kOperationLimitMs) {
            finishOperation();
        }
        return;
    }
    // The change shows: give the driver program a moment to finish before the window
    // takes input again. Status updates during the pause only refresh the labels.
    m_settling = true;
    QTimer::singleShot(m_settleMs, this, [this] { finishOperation(); });
}

void QMainWidget::finishOperation()
{
    m_pending = None;
    m_settling = false;
    m_loading->close();
}
