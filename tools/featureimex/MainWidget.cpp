/*
 * Copies camera features between files and the cameras checked in a table, one worker thread per
 * camera. A button click picks a path, StartOperation hands it to the workers, and a loading
 * dialog then blocks in its own event loop while the workers' signals update the rows. Two
 * counters carry a run: m_pending holds workers started but not yet announced, m_running those
 * announced but not yet ended. When both are zero the last onEndThread closes the dialog and
 * reports the result, which lets StartOperation return. Slots find their row by camera id and cope
 * with a row that is no longer there.
 */
#include "MainWidget.h"

#include "QOperateThread.h"

#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomObject.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "JUXCustomTableWidget.h"
#include "QDevFinder.h"
#include "QFunction.h"
#include "ZELInterface.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace {

// Both predicates work on the type number that travels with the worker signals. StartOperation
// passes only 0 (import) and 1 (export); 2 and 3 are sorted into the same two directions, so the
// slots treat them alike.
bool isImport(uint type)
{
    return type == 0 || type == 2;
}

bool isExport(uint type)
{
    return type == 1 || type == 3;
}

}  // namespace

// The buttons are touched only when Init succeeds, because it can return false before it has
// created them. They start disabled and are switched on through updateOperationButtons once
// something is checked.
MainWidget::MainWidget(QWidget* parent) : CameraToolWindow(CameraToolKind::FeatureImEx, parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    InitDeviceEnum();
    if (Init()) {
        m_importBtn->setEnabled(false);
        m_exportBtn->setEnabled(false);
    }
}

MainWidget::~MainWidget()
{
    DestroyAll();
}

void MainWidget::DestroyAll()
{
    m_workers.destroyAll(this);
    m_devices.clear();
}

// Returns false as soon as the table or a signal connection fails, leaving the window without its
// layout and without a first camera search.
bool MainWidget::Init()
{
    SetTitleText(tr("Import/Export Features"));
    setFixedSize(875, 563);
    setShowDragImage(false);
    setCanShowMax(false);

    auto* refresh = new JUXCustomPushButton(tr("Refresh"), this, JUXCustomPushButton::StylePlain);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setFixedSize(90, 26);
    refresh->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;color:#3F85E4;font-size:13px;font-family:Segoe UI;background-color:white;"
        "background-image:url(:/ZEL/btn/refresh.png);background-position:left center;background-repeat:no-repeat;}"
        "QPushButton:hover{color:#2C88E5;background-image:url(:/ZEL/btn/refresh_hov.png);}"
        "QPushButton:pressed{background-image:url(:/ZEL/btn/refresh_sel.png);}"
        "QPushButton:disabled{color:#EDEDED;background-image:url(:/ZEL/btn/refresh_dis.png);}"));
    setRefreshButton(refresh);
    if (!InitTableWidget())
        return false;
    m_importBtn = new JUXCustomPushButton(tr("Import"), this, JUXCustomPushButton::StyleSecondary);
    m_exportBtn = new JUXCustomPushButton(tr("Export"), this, JUXCustomPushButton::StyleSecondary);
    m_importBtn->setFixedSize(90, 30);
    m_exportBtn->setFixedSize(90, 30);
    m_loading = new JUXCustomLoadingDialog(this);
    keepUntilDone(m_loading);

    // String-based connections are matched at run time, so a mistyped signature compiles and shows
    // up only as a false result here. They also have to precede the Refresh call below, or the end
    // of the first search could go unnoticed.
    if (!connect(m_refreshBtn, SIGNAL(clicked()), this, SLOT(OnBtnRefresh())) ||
        !connect(m_finder, SIGNAL(SigEndEnumThread()), this, SLOT(OnEndRefresh())) ||
        !connect(m_importBtn, SIGNAL(clicked()), this, SLOT(OnBtnImport())) ||
        !connect(m_exportBtn, SIGNAL(clicked()), this, SLOT(OnBtnExport())) || !connectTableSignals())
        return false;

    auto* main = new QVBoxLayout;
    main->setContentsMargins(25, 10, 25, 25);
    main->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->addWidget(m_refreshBtn);
    top->addStretch();
    main->addLayout(top);
    // The table takes the room the window has; the rows above and below keep their heights.
    main->addWidget(m_table, 1);
    main->addSpacing(10);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_importBtn);
    bottom->addSpacing(10);
    bottom->addWidget(m_exportBtn);
    main->addLayout(bottom);
    SetLayoutEx(main);
    // Enter presses the button that has the focus, as Space does.
    JUXCustom::answerEnter(this);

    m_finder->Refresh();
    // The keyboard starts in the camera table, its row framed, as in the IP configurator: the
    // first button in the window would hold the focus unseen, and Space or Enter would press it.
    m_table->setFocus(Qt::OtherFocusReason);
    readMaxCameraNumOnce();
    return true;
}

// A partly checked header counts as a selection too: one checked camera is enough to enable both
// buttons.
void MainWidget::updateOperationButtons(Qt::CheckState headerState)
{
    const bool enable = headerState != Qt::Unchecked;
    m_importBtn->setEnabled(enable);
    m_exportBtn->setEnabled(enable);
}

void MainWidget::OnShowMsg(QString strTitle, QString strContent, QString strDetail)
{
    JUXCustomMessageBox::simple(this, strContent, strDetail, strTitle.isEmpty() ? QStringLiteral("DORV") : strTitle, 0);
}

void MainWidget::releaseWorkerOf(long id)
{
    m_workers.release(id, this);
}

// Keeps one worker per camera id and reuses it in later runs. The signals are connected only on
// creation; connecting again on reuse would run each slot twice per signal and upset the counters.
QOperateThread* MainWidget::GetOrCreateWorker(long id)
{
    if (QOperateThread* worker = m_workers.value(id))
        return worker;
    // The worker has no Qt parent, so destroying the window's children does not delete it; it is
    // handled through m_workers in releaseWorkerOf and DestroyAll.
    auto* worker = new QOperateThread();
    m_workers.insert(id, worker);
    connect(worker, SIGNAL(SigBeginThread(long, uint)), this, SLOT(onBeginThread(long, uint)));
    connect(worker, SIGNAL(SigEndThread(long, uint, QString)), this, SLOT(onEndThread(long, uint, QString)));
    connect(worker, SIGNAL(SigThreadInfo(long, QString, bool)), this, SLOT(onThreadInfo(long, QString, bool)));
    return worker;
}

void MainWidget::OnBtnExport()
{
    if (CollectCheckedDevices().isEmpty())
        return;  // no camera to export: no folder to ask for
    const QString start = m_lastPath.isEmpty() ? ZELInterface::userDataPath() : m_lastPath;
    const QString folder = ZELInterface::getExistingDirectory(this, tr("Export Features"), start,
                                                              QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // Returns only after the run and its closing message are over, so m_lastPath changes
    // afterwards. The checked cameras are collected anew in there, since the folder dialog ran an
    // event loop in between.
    StartOperation(1, folder);
    m_lastPath = folder;
}

void MainWidget::OnBtnImport()
{
    if (CollectCheckedDevices().isEmpty())
        return;
    // Import and export share m_lastPath: it holds a file after an import and a folder after an
    // export.
    const QString start = m_lastPath.isEmpty() ? ZELInterface::userDataPath() : m_lastPath;
    const QString file = ZELInterface::getOpenFileName(this, tr("Select Import File"), start,
                                                       tr("Import File(*.yvt)"), nullptr, QFileDialog::Options());
    if (file.isEmpty())
        return;
    StartOperation(0, file);
    m_lastPath = file;
}

// Starts one worker per checked camera, then blocks in the loading dialog until onEndThread closes
// it. m_pending is not reset here, because a run ends only once it is back at zero.
void MainWidget::StartOperation(uint type, const QString& path)
{
    ClearResultColumn();
    const QList<StructDeviceInfo> devices = CollectCheckedDevices();
    if (devices.isEmpty())
        return;
    // Comes after the empty check on purpose: only onEndThread enables the window again, and
    // without a worker it would never be called.
    setEnabled(false);
    m_started = devices.size();
    m_failed.clear();
    for (const StructDeviceInfo& device : devices) {
        QOperateThread* worker = GetOrCreateWorker(device.deviceId);
        if (type == 0)
            worker->SetImportTask(device, path);
        else
            worker->SetExportTask(device, path);
        // Signals emitted from the worker's own thread are queued to this one, so they are handled
        // only once the dialog's event loop runs. That is why m_pending may be raised after the
        // start.
        worker->start(QThread::InheritPriority);
        ++m_pending;
    }
    ShowLoadingDialog(true, type == 0 ? tr("Importing features...") : tr("Exporting features..."));
}

void MainWidget::ShowLoadingDialog(bool show, const QString& text)
{
    if (show) {
        m_loading->SetLabelText(text);
        m_loading->exec();
    } else {
        m_loading->done(0);
    }
}

void MainWidget::onBeginThread(long lCamerID, uint nThreadType)
{
    // The counters move before the row is looked up, so a camera without a row still counts
    // towards the end of the run.
    ++m_running;
    if (m_pending > 0)
        --m_pending;
    const int row = FindRowByCamId(lCamerID);
    QTableWidgetItem* item = row >= 0 ? m_table->item(row, spec().resultColumn) : nullptr;
    if (!item)
        return;
    // Assumes success until onThreadInfo reports a failure; onEndThread reads this flag to decide
    // whether it may overwrite the row's text.
    item->setData(kNoFailureRole, true);
    revealResult(row);
    if (isImport(nThreadType))
        item->setText(tr("Start importing..."));
    else if (isExport(nThreadType))
        item->setText(tr("Start exporting..."));
    item->setForeground(Qt::black);
}

void MainWidget::onThreadInfo(long nDeviceID, QString strMsg, bool bFailed)
{
    // A set of ids, so a camera that reports several failures counts once in the final "%1 of %2".
    if (bFailed)
        m_failed.insert(nDeviceID);
    const int row = FindRowByCamId(nDeviceID);
    QTableWidgetItem* item = row >= 0 ? m_table->item(row, spec().resultColumn) : nullptr;
    if (!item)
        return;
    item->setData(kNoFailureRole, !bFailed);
    writeResult(row, strMsg, bFailed, tr("The Reasons of Failure :"));
}

void MainWidget::onEndThread(long lCameraID, uint nThreadType, QString strFilePath)
{
    // With three cameras the counters start at 3 pending, 0 running. If the first begins and ends
    // before the others announce themselves, they read 2 and 0: nothing runs, yet the run is not
    // over.
    --m_running;
    // The operation is over only when every started worker has ended, not when the ones
    // that happened to announce themselves so far have.
    if (m_running == 0 && m_pending == 0)
        setEnabled(true);
    const int row = FindRowByCamId(lCameraID);
    QTableWidgetItem* item = row >= 0 ? m_table->item(row, spec().resultColumn) : nullptr;
    // A row whose flag is false keeps its failure reason instead of being overwritten with the
    // success text.
    if (item && item->data(kNoFailureRole).toBool()) {
        revealResult(row);
        if (isImport(nThreadType))
            item->setText(tr("Imported."));
        else if (isExport(nThreadType))
            item->setText(tr("Exported."));
    }
    // Only the last worker to end gets past this point, so the closing message appears once per
    // run.
    if (m_running != 0 || m_pending != 0)
        return;
    // The end says when not every camera made it; the rows say why.
    const QString failures = m_failed.isEmpty()
                                 ? QString()
                                 : QStringLiteral("\n") + tr("%1 of %2 cameras failed: their rows say why.")
                                                              .arg(m_failed.size())
                                                              .arg(m_started);
    // A run with failures never shows the completion mark: a warning when some cameras made
    // it, a failure when none did.
    const int icon = m_failed.isEmpty()                 ? JUXCustomAdaptiveStringWidget::HintCompletion
                     : m_failed.size() < m_started ? JUXCustomAdaptiveStringWidget::HintWarning
                                                      : JUXCustomAdaptiveStringWidget::HintFailure;
    if (isImport(nThreadType)) {
        // Ends the exec() that StartOperation is waiting in, though that call returns only after
        // this slot has, message included.
        ShowLoadingDialog(false);
        QFunction::ShowMessageBox(this, tr("Importing process is over.") + failures, QString(), QStringLiteral("DORV"),
                                  icon);
    } else if (isExport(nThreadType) && icon == JUXCustomAdaptiveStringWidget::HintFailure) {
        // No file was written: there is no folder to offer.
        ShowLoadingDialog(false);
        QFunction::ShowMessageBox(this, tr("Exporting process is over.") + failures, QString(), QStringLiteral("DORV"),
                                  icon);
    } else if (isExport(nThreadType)) {
        ShowLoadingDialog(false);
        auto* hint = new JUXCustomSaveDoneHintDlg(this, QString(), QString());
        // The folder the files went to, as the system names it.
        hint->SetMsgText(tr("Exporting process is over.") + failures, strFilePath);
        hint->exec();
        delete hint;
    }
}

void MainWidget::closeEvent(QCloseEvent* event)
{
    // While the count is not zero the close request is refused, so the window outlasts the workers
    // that report to it.
    if (runningCount() != 0) {
        event->ignore();
        return;
    }
    CameraToolWindow::closeEvent(event);
}
