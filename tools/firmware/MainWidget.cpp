#include "MainWidget.h"

#include "QUpgradeThread.h"

#include "CameraInfoView.h"
#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomBrowserBtn.h"
#include "JUXCustomLabels.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomObject.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"
#include "QDevFinder.h"
#include "ZELInterface.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace {

constexpr int kCaptionGap = 8;

constexpr int kVersionColumn = 6;

}  // namespace

MainWidget::MainWidget(QWidget* parent) : CameraToolWindow(CameraToolKind::FirmwareUpdater, parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    InitDeviceEnum();
    if (Init()) {
        m_chooser->setEnabled(false);
        m_upgradeBtn->setEnabled(false);
    }
}

MainWidget::~MainWidget()
{
    m_workers.destroyAll(this);
    m_devices.clear();
}

bool MainWidget::Init()
{
    SetTitleText(tr("Firmware Updater"));
    setFixedSize(875, 563);
    setShowDragImage(false);
    setCanShowMax(false);

    auto* refresh = new JUXCustomPushButton(tr("Refresh"), this, JUXCustomPushButton::StylePlain);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;color:#3F85E4;font-size:13px;background:#FFFFFF;text-align:left;}"
        "QPushButton:hover{color:#2C88E5;}QPushButton:pressed{color:#2C88E5;}QPushButton:disabled{color:#DDDDDD;}"));
    refresh->setIcon(QIcon(QStringLiteral(":/ZEL/btn/refresh.png")));
    refresh->setIconSize(QSize(20, 20));
    refresh->setFixedSize(refresh->sizeHint() + QSize(5, 0));
    setRefreshButton(refresh);
    if (!InitTableWidget())
        return false;
    m_caption = new JUXCustomStaticLabel(tr("Upgrade File:"), this);
    m_chooser = new JUXCustomBrowserBtn(this);
    m_chooser->setButtonImage(QStringLiteral(":/ZEL/tool/openFile.png"));
    m_upgradeBtn = new JUXCustomPushButton(tr("Upgrade"), this, JUXCustomPushButton::StylePrimary);
    m_upgradeBtn->setFixedSize(90, 30);
    // The chooser's path field grows both ways; in the row it is a line as high as the button.
    m_chooser->setFixedHeight(30);

    if (!connect(m_refreshBtn, SIGNAL(clicked()), this, SLOT(OnBtnRefresh())) ||
        !connect(m_finder, SIGNAL(SigEndEnumThread()), this, SLOT(OnEndRefresh())) ||
        !connect(m_chooser, SIGNAL(openBtnClicked()), this, SLOT(OnBtnOpen())) ||
        !connect(m_upgradeBtn, SIGNAL(clicked()), this, SLOT(OnBtnUpgrade())) || !connectTableSignals())
        return false;

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(m_refreshBtn);
    top->addStretch();
    column->addLayout(top);
    column->addSpacing(2);
    // The table takes the room the window has; the rows above and below keep their heights.
    column->addWidget(m_table, 1);
    column->addSpacing(10);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_caption);
    // The row takes the column's spacing of 0: the chooser keeps its own distance from its caption.
    bottom->addSpacing(kCaptionGap);
    bottom->addWidget(m_chooser);
    bottom->addSpacing(10);
    bottom->addWidget(m_upgradeBtn);
    column->addLayout(bottom);
    column->addSpacing(25);
    auto* outer = new QHBoxLayout;
    outer->addSpacing(20);
    outer->addLayout(column);
    outer->addSpacing(25);
    SetLayoutEx(outer);
    // Enter presses the button that has the focus, as Space does.
    JUXCustom::answerEnter(this);

    m_finder->Refresh();
    // The keyboard starts in the camera table, its row framed, as in the IP configurator: the
    // first button in the window would hold the focus unseen, and Space or Enter would press it.
    m_table->setFocus(Qt::OtherFocusReason);
    readMaxCameraNumOnce();
    return true;
}

void MainWidget::updateToolColumns(int row, const StructDeviceInfo& info)
{
    QTableWidgetItem* item = m_table->item(row, kVersionColumn);
    if (!item)
        return;
    const CameraInfoView view(info.cameraInfo);
    item->setText(view.transportType() == TransportGigE ? view.gigeDeviceVersion("UTF-8")
                                                        : view.usbDeviceVersion("UTF-8"));
}

void MainWidget::updateOperationButtons(Qt::CheckState headerState)
{
    if (m_upgrading)
        return;  // a camera leaving the table meanwhile must not unlock the controls
    const bool enable = headerState != Qt::Unchecked;
    m_chooser->setEnabled(enable);
    m_upgradeBtn->setEnabled(enable);
}

void MainWidget::OnShowMsg(QString strTitle, QString strContent, QString strDetail)
{
    // A box titled as an error shows the error's icon.
    const bool error = strTitle == tr("Error");
    JUXCustomMessageBox::simple(this, strContent, strDetail, strTitle.isEmpty() ? QStringLiteral("DORV") : strTitle,
                                error ? JUXCustomAdaptiveStringWidget::HintFailure
                                      : JUXCustomAdaptiveStringWidget::HintInformation);
}

void MainWidget::releaseWorkerOf(long id)
{
    m_workers.release(id, this);
}

QUpgradeThread* MainWidget::GetOrCreateWorker(long id)
{
    if (QUpgradeThread* worker = m_workers.value(id))
        return worker;
    auto* worker = new QUpgradeThread();
    m_workers.insert(id, worker);
    connect(worker, SIGNAL(SigDeviceBeginUpgarde(long)), this, SLOT(onDeviceBeginUpdate(long)));
    connect(worker, SIGNAL(SigDeviceEndUpgrade(long)), this, SLOT(onDeviceEndUpdate(long)));
    connect(worker, SIGNAL(SigDeviceUpgradeInfo(long, QString, bool)), this,
            SLOT(onDeviceUpgradeInfo(long, QString, bool)));
    connect(worker, SIGNAL(SigDeviceUpgradeProgress(long, int)), this, SLOT(onDeviceUpdateProgress(long, int)));
    return worker;
}

void MainWidget::OnBtnOpen()
{
    const QString file = ZELInterface::getOpenFileName(this, tr("Select Upgrade File"), QString(),
                                                       tr("Upgrade File(*.dav *.bin)"), nullptr,
                                                       QFileDialog::Options());
    if (!file.isEmpty())
        m_chooser->setText(file);
}

void MainWidget::OnBtnUpgrade()
{
    if (m_upgrading) {
        CancelUpgrade();
        return;
    }
    if (m_chooser->text().isEmpty()) {
        OnShowMsg(tr("Error"), tr("Please select the upgrade file."), QString());
        return;
    }
    StartUpgrade();
}

void MainWidget::StartUpgrade()
{
    const QList<StructDeviceInfo> devices = CollectCheckedDevices();
    if (devices.isEmpty())
        return;
    m_started = devices.size();
    m_failed.clear();
    setUpgrading(true);
    for (const StructDeviceInfo& device : devices) {
        QUpgradeThread* worker = GetOrCreateWorker(device.deviceId);
        worker->SetUpgradeTask(device, m_chooser->text());
        worker->start(QThread::InheritPriority);
        ++m_pending;
    }
    ClearResultColumn();  // the workers' signals are queued behind this
}

void MainWidget::CancelUpgrade()
{
    m_workers.forEach([](QUpgradeThread* worker) {
        if (worker->isRunning())
            worker->Cancel();
    });
    m_upgradeBtn->setEnabled(false);  // until the last worker has ended
}

void MainWidget::setUpgrading(bool upgrading)
{
    m_upgrading = upgrading;
    // The table stays enabled, so its progress can be scrolled into view; only what would
    // change the operation is locked: the check boxes and the sorting header.
    setChecksLocked(upgrading);
    m_header->setEnabled(!upgrading);
    m_refreshBtn->setEnabled(!upgrading);
    m_chooser->setEnabled(!upgrading);
    m_upgradeBtn->setText(upgrading ? tr("Cancel") : tr("Upgrade"));
    m_upgradeBtn->setEnabled(true);
    if (!upgrading)
        onCellCheckStateChanged(0, 0);  // buttons follow the check boxes again
}

void MainWidget::onDeviceBeginUpdate(long lCamerID)
{
    ++m_running;
    if (m_pending > 0)
        --m_pending;
    const int row = FindRowByCamId(lCamerID);
    if (QTableWidgetItem* item = row >= 0 ? m_table->item(row, spec().resultColumn) : nullptr) {
        item->setData(kNoFailureRole, true);
        revealResult(row);
    }
}

void MainWidget::onDeviceUpdateProgress(long nDeviceID, int nPercent)
{
    const int row = FindRowByCamId(nDeviceID);
    const int column = spec().resultColumn;
    QTableWidgetItem* item = row >= 0 ? m_table->item(row, column) : nullptr;
    if (!item)
        return;
    item->setText(QString());
    m_table->setProgressBarVisible(row, column, true, 0, 100);
    m_table->updateProgressBarValue(row, column, nPercent);
}

void MainWidget::onDeviceUpgradeInfo(long nDeviceID, QString strMsg, bool bFailed)
{
    if (bFailed)
        m_failed.insert(nDeviceID);
    const int row = FindRowByCamId(nDeviceID);
    const int column = spec().resultColumn;
    QTableWidgetItem* item = row >= 0 ? m_table->item(row, column) : nullptr;
    if (!item)
        return;
    item->setData(kNoFailureRole, !bFailed);
    writeResult(row, strMsg, bFailed, tr("The Reasons of failure :"));
    m_table->setProgressBarVisible(row, column, false);
}

void MainWidget::onDeviceEndUpdate(long lCameraID)
{
    --m_running;
    const int row = FindRowByCamId(lCameraID);
    const int column = spec().resultColumn;
    if (QTableWidgetItem* item = row >= 0 ? m_table->item(row, column) : nullptr) {
        if (item->data(kNoFailureRole).toBool()) {
            item->setText(tr("Upgraded."));
            item->setForeground(Qt::black);
            revealResult(row);
        }
        m_table->setProgressBarVisible(row, column, false);
    }
    // The operation is over only when every started worker has ended, not when the ones
    // that happened to announce themselves so far have.
    if (m_running != 0 || m_pending != 0)
        return;
    setUpgrading(false);
    // A close question asked while they ran is withdrawn: there is nothing left to stop
    // following, and the end below is what the user should read. The window stays.
    if (m_askingToClose)
        for (JUXCustomMessageBox* box : findChildren<JUXCustomMessageBox*>(QString(), Qt::FindDirectChildrenOnly))
            if (box->boxKind() == JUXCustomBoxRecord::Ask)
                box->done(0);
    // Upgraded cameras restart with their new version: the table shows it without Refresh.
    m_finder->Refresh();
    // The end is said whether or not the rows are in sight; the rows say why a camera failed.
    const int failed = m_failed.size();
    const QString text = failed == 0 ? tr("Upgrading process is over.")
                                     : tr("Upgrading process is over.") + QLatin1Char('\n') +
                                           tr("%1 of %2 cameras failed: their rows say why.").arg(failed).arg(m_started);
    const int icon = failed == 0           ? JUXCustomAdaptiveStringWidget::HintCompletion
                     : failed < m_started ? JUXCustomAdaptiveStringWidget::HintWarning
                                          : JUXCustomAdaptiveStringWidget::HintFailure;
    JUXCustomMessageBox::simple(this, text, QString(), QStringLiteral("DORV"), icon);
}

void MainWidget::closeEvent(QCloseEvent* event)
{
    if (runningCount() != 0) {
        // Ending the program while a camera receives its firmware can cut the firmware short,
        // and a camera whose firmware is incomplete may not start again: Enter, and Escape,
        // keep the window and go on following the upgrades.
        m_askingToClose = true;
        const int answer = JUXCustomMessageBox::ask(
            this,
            tr("Firmware upgrades are still running. Stop following them and close?\n"
               "Closing can interrupt a camera still receiving its firmware, which may then not start again; "
               "cameras that have not begun keep their firmware."),
            tr("Prompt"), JUXCustomMessageBox::BtnYesNo, QString(), QString(), 0);
        m_askingToClose = false;
        if (answer != 1) {
            event->ignore();
            return;
        }
        CancelUpgrade();  // the window's end waits for the workers, which stop at once
    }
    CameraToolWindow::closeEvent(event);
}
