/*
 * Copies one file entry of a camera to a local file (export) or from a local file into the camera
 * (import). The entry names come from the FileSelector feature of the camera's feature panel.
 * OnExport and OnImport choose the path and hand over to RunTransfer, which starts the worker
 * thread and shows a progress dialog while a timer polls the camera for the byte counts. The
 * worker's end signal leads to OnEndFileAccess, which closes the progress dialog, settles the
 * export file and reports the outcome. OnNotify closes the dialog when its camera's render cell is
 * removed.
 */
#include "ZELFileAccessDialog.h"

#include "COMMONINTERFACE.h"
#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "CameraTaskHold.h"
#include "Evlog.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomLabels.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomObject.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QFeaturesWidget.h"
#include "QFunction.h"
#include "ZELFileAccessThread.h"
#include "ZELInterface.h"
#include "ZELProgressDialog.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <mutex>
#include <new>

namespace {

// The filter texts in OnExport and OnImport spell this extension out again, so a change here has
// to be made there and in their translations too.
const char* const kSuffix = ".yvf";

}  // namespace

ZELFileAccessDialog::ZELFileAccessDialog(int cameraId, QWidget* parent)
    : JUXCustomDialog(StyleBare, parent), m_cameraId(cameraId)
{
    QWidget* body = BodyWidget();
    m_timer = new QTimer(this);
    m_timer->setInterval(kProgressIntervalMs);
    m_entryCaption = new JUXCustomLabel(body);
    m_entryCaption->cSetFontSize(13);
    m_entryCaption->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontStrong));
    m_entryCombo = new JUXCustomComboBox(body, 0);
    m_entryCombo->setFixedSize(180, 25);
    m_importButton = new JUXCustomPushButton(body, JUXCustomPushButton::StyleSecondary);
    m_importButton->setFixedSize(70, 30);
    m_exportButton = new JUXCustomPushButton(body, JUXCustomPushButton::StyleSecondary);
    m_exportButton->setFixedSize(70, 30);
    // One worker serves all transfers of this dialog; RunTransfer gives it a new task before it is
    // started again.
    m_worker = new ZELFileAccessThread(cameraId, this);

    auto* entryRow = new QHBoxLayout();
    entryRow->setContentsMargins(0, 0, 0, 0);
    entryRow->setSpacing(0);
    entryRow->addSpacing(20);
    entryRow->addWidget(m_entryCaption);
    entryRow->addSpacing(30);
    entryRow->addWidget(m_entryCombo);
    entryRow->addSpacing(20);

    auto* buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    buttonRow->addStretch();
    buttonRow->addWidget(m_importButton);
    buttonRow->addSpacing(10);
    buttonRow->addWidget(m_exportButton);
    buttonRow->addSpacing(20);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(20);
    column->addLayout(entryRow);
    column->addSpacing(30);
    column->addLayout(buttonRow);
    column->addSpacing(20);
    SetLayoutEx(column);
    // Has to follow the creation of the caption and both buttons, since it writes to them without
    // a null check.
    Retranslate();

    // The end signal is queued so that OnEndFileAccess, which opens dialogs and touches widgets,
    // runs on the dialog's own thread and not on the worker's. The chain stops at the first
    // connection that fails.
    const bool wired =
        connect(m_importButton, &QAbstractButton::clicked, this, &ZELFileAccessDialog::OnImport) &&
        connect(m_exportButton, &QAbstractButton::clicked, this, &ZELFileAccessDialog::OnExport) &&
        connect(m_timer, &QTimer::timeout, this, &ZELFileAccessDialog::OnProgressTimer) &&
        connect(m_worker, &ZELFileAccessThread::SigEndFileAccessThread, this, &ZELFileAccessDialog::OnEndFileAccess,
                Qt::QueuedConnection);
    if (!wired)
        throw std::bad_alloc();
    // Enter exports the chosen entry, the dialog's main use; on a focused button it presses
    // that button. Escape closes the dialog.
    JUXCustom::answerEnter(this, m_exportButton);

    FillEntries();
    // Registered last, when the widgets that OnNotify uses exist. After a throw further up the
    // destructor does not run, so an earlier registration would leave a dangling listener.
    COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this);
}

ZELFileAccessDialog::~ZELFileAccessDialog()
{
    // Unregistering comes first, so that no notification reaches a dialog that is already partly
    // torn down.
    COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this);
    m_timer->stop();
    // The worker waits for its copy in its destructor; its end signal then finds no receiver.
    delete m_worker;
    m_worker = nullptr;
    // Has to come after the worker is gone, because until then it may still be writing into this
    // file.
    DropTemporaryFile();
}

void ZELFileAccessDialog::Retranslate()
{
    SetTitleText(tr("File Access"));
    m_entryCaption->setText(tr("Device Feature"));
    m_importButton->setText(tr("Import"));
    m_exportButton->setText(tr("Export"));
}

void ZELFileAccessDialog::changeEvent(QEvent* event)
{
    JUXCustomDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_entryCaption)
        Retranslate();
}

// Fills the combo box from the panel's value holder and preselects the entry the camera has
// selected. The strings are copied under the tree lock, and the combo box is changed after the
// lock is released.
void ZELFileAccessDialog::FillEntries()
{
    QStringList names;
    QString current;
    auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(m_cameraId));
    CTreeItem* item = panel ? panel->FindTreeItem(QStringLiteral("FileSelector")) : nullptr;
    if (item) {
        // The panel's loading threads write the value holders under the tree lock.
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        if (auto* value = dynamic_cast<CTreeEnumationItemValue*>(item->GetItemValue())) {
            // The display names are used when there is exactly one for each entry. With 3 entries
            // but 2 names, for example, the names held in the entries map are taken instead.
            names = value->entryNames.size() == value->entries.size() ? value->entryNames : value->entries.values();
            // Gives an empty string when the current value is not a key of the map.
            current = value->entries.value(value->currentValue);
        }
    }
    m_entryCombo->addItems(names);
    // findText returns -1 for a text that is not in the list; the combo box then keeps the
    // selection addItems left it with.
    const int index = m_entryCombo->findText(current);
    if (index >= 0)
        m_entryCombo->setCurrentIndex(index);
    // Without a panel, a FileSelector item or entries there is nothing to transfer, so both
    // buttons are disabled.
    const bool usable = !names.isEmpty();
    m_importButton->setEnabled(usable);
    m_exportButton->setEnabled(usable);
}

// Joins model, serial and chosen entry: "M1", "S7" and "UserSet1" give "M1_S7_UserSet1". An empty
// result tells OnExport that the camera is not registered.
QString ZELFileAccessDialog::ProposedExportName() const
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    QCameraBasicTask* entry = registry ? registry->GetCamera(m_cameraId) : nullptr;
    if (!entry)
        return QString();
    // Model and serial come from the camera: keep path separators and the like out.
    QString name = QStringLiteral("%1_%2_%3").arg(entry->GetModelName(), entry->GetSerialNumber(),
                                                  m_entryCombo->currentText());
    QFunction::RemoveInvalidFileNameChars(name);
    return name;
}

void ZELFileAccessDialog::OnExport()
{
    const QString proposed = ProposedExportName();
    if (proposed.isEmpty())
        return;  // the camera is not in the registry
    QString path = ZELInterface::getSaveFileName(this, tr("Select File."), QString(), proposed,
                                                 tr("FileAccess File(*.yvf)"));
    if (path.isEmpty())
        return;
    // Local copies carry the extension whatever the file dialog did with the filter.
    if (!path.endsWith(QLatin1String(kSuffix), Qt::CaseInsensitive))
        path += QLatin1String(kSuffix);
    // Kept as a member because CommitExport needs the final path after the transfer has ended.
    m_filePath = path;

    // The camera writes into a fresh file beside the target; it replaces the target only
    // when the whole copy arrived.
    DropTemporaryFile();
    QString temp = path + QStringLiteral(".part");
    // Looks for a free name: for "a.yvf" it tries "a.yvf.part", then "a.yvf.1.part",
    // "a.yvf.2.part" and so on, so a file already there is not overwritten.
    for (int n = 1; QFileInfo::exists(temp); ++n)
        temp = path + QStringLiteral(".%1.part").arg(n);
    m_tempPath = temp;
    RunTransfer(FILE_ACCESS_READ_FROM_CAMERA, m_tempPath);
}

void ZELFileAccessDialog::OnImport()
{
    const QString path =
        ZELInterface::getOpenFileName(this, tr("Select File."), QString(), tr("FileAccess File(*.yvf)"));
    if (path.isEmpty())
        return;
    // The worker reads the chosen file directly; an import needs no temporary file.
    m_filePath = path;
    RunTransfer(FILE_ACCESS_WRITE_TO_CAMERA, path);
}

// The path is the file the worker itself opens: the temporary file for an export, the chosen file
// for an import. The task has to be set before start(), and the timer runs before exec() so that
// progress is polled while the dialog is up.
void ZELFileAccessDialog::RunTransfer(int mode, const QString& workerPath)
{
    const bool importMode = mode == FILE_ACCESS_WRITE_TO_CAMERA;
    m_worker->SetTask(mode, workerPath, m_entryCombo->currentText());
    m_worker->start(QThread::InheritPriority);
    // The progress dialog is made on the first transfer and reused afterwards, so a later one has
    // to switch its mode.
    if (!m_progress)
        m_progress = new ZELProgressDialog(importMode, this);
    else
        m_progress->SetMode(importMode);
    m_timer->start();
    m_progress->exec(false);
}

void ZELFileAccessDialog::OnProgressTimer()
{
    if (!m_progress)
        return;
    uint32_t total = 0;
    uint32_t done = 0;
    CameraTaskHold hold(m_cameraId);
    // If the camera cannot be held or the query reports an error, this tick is skipped and the
    // last shown values stay until the next one.
    if (!hold || hold.task()->GetFileAccessProgress(&total, &done) != 0)
        return;
    m_progress->SetTotal(total);
    m_progress->SetValue(done);
}

// Moves the finished temporary file onto the chosen path. On failure m_tempPath stays set, so that
// the DropTemporaryFile call in OnEndFileAccess can still delete the file.
bool ZELFileAccessDialog::CommitExport()
{
    if (m_tempPath.isEmpty())
        return false;
    // One step: the target is either the earlier file or the whole new copy, never gone.
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_filePath).constData()) != 0)
        return false;
    // The file now lives under its final name, so there is no temporary file left to track.
    m_tempPath.clear();
    return true;
}

void ZELFileAccessDialog::DropTemporaryFile()
{
    if (!m_tempPath.isEmpty() && QFileInfo::exists(m_tempPath))
        QFile::remove(m_tempPath);
    m_tempPath.clear();
}

void ZELFileAccessDialog::OnEndFileAccess(int nThreadType, bool bResult, QString strError)
{
    // The progress dialog goes first, so that it does not stand beside the result message.
    if (m_progress)
        m_progress->done(QDialog::Accepted);
    m_timer->stop();

    if (nThreadType == FILE_ACCESS_READ_FROM_CAMERA) {
        // A copy that arrived but cannot be moved into place counts as a failed export: the flag
        // and the error text are replaced before the log entry and the message use them.
        if (bResult && !CommitExport()) {
            bResult = false;
            strError = QStringLiteral("\r\n") + tr("The file cannot be written: %1").arg(QDir::toNativeSeparators(m_filePath));
        }
        // Removes the partial file of a failed export; after a successful commit the path is empty
        // and this does nothing.
        DropTemporaryFile();
        EVLOG_AT(bResult ? 3 : 5, "ZEL", "ZELFileAccessDialog::OnEndFileAccess", "Export %s. [CameraID:%d]",
                 bResult ? "succeed" : "failed", m_cameraId);
        if (bResult) {
            JUXCustomSaveDoneHintDlg hint(this);
            hint.SetMsgText(tr("Exported."), QStringLiteral("/select,%1").arg(m_filePath));
            hint.exec(false);
        } else {
            JUXCustomMessageBox::information(this, tr("Fail to export.") + QStringLiteral("\r\n") + strError,
                                             tr("Prompt"), JUXCustomMessageBox::BtnOk);
        }
    } else if (nThreadType == FILE_ACCESS_WRITE_TO_CAMERA) {
        EVLOG_AT(bResult ? 3 : 5, "ZEL", "ZELFileAccessDialog::OnEndFileAccess", "Import %s. [CameraID:%d]",
                 bResult ? "succeed" : "failed", m_cameraId);
        // The error text belongs to the failure branch alone, because + binds tighter than the
        // conditional operator.
        JUXCustomMessageBox::information(
            this, bResult ? tr("Imported.") : tr("Fail to import.") + QStringLiteral("\r\n") + strError, tr("Prompt"),
            JUXCustomMessageBox::BtnOk);
    }
}

void ZELFileAccessDialog::OnNotify(int event, void* data)
{
    // For this event data points to the id of the camera concerned. Other events, a null pointer
    // and other cameras are ignored.
    if (event != LISTEN_RENDER_CELL_REMOVED || !data || *static_cast<int*>(data) != m_cameraId)
        return;
    // The camera closed or was lost: the dialog goes; a copy still running ends on its own.
    m_timer->stop();
    // The progress dialog outlives its transfer, so it is dismissed just when it is showing. The
    // temporary file is left alone here, as the worker may still be writing it; OnEndFileAccess or
    // the destructor deals with it.
    if (m_progress && m_progress->isVisible())
        m_progress->done(QDialog::Rejected);
    reject();
}

#include "moc_ZELFileAccessDialog.cpp"
