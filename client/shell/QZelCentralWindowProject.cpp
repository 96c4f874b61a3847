// Project files: every open camera's feature set written into one file, and such a
// file read back, which opens each listed camera found on the network and loads its
// features. Each camera's feature-set text is written and applied by the import/export
// thread behind its feature panel; this side hands the runs out, waits for their reports
// with the loading dialog up, and decides the outcome.
#include "QZelCentralWindow.h"

#include "COMMONINTERFACE.h"
#include "Evlog.h"
#include "IZELListen.h"
#include "JUXCustomLoadingDialog.h"
#include "ProjectFile.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QDevListWidget.h"
#include "QFeaturesWidget.h"
#include "QFunction.h"
#include "ZELFeatureImExThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QTemporaryFile>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

const char kProjectModule[] = "ZEL";
const char kExportFailed[] = "failed";
// How often a wait for the camera threads looks at the cameras even when no event comes.
constexpr int kWaitTickMs = 20;

// The runs of the project operation in progress, process-wide. Each counter is the number
// of camera runs still to report plus one while runs are still being handed out, so that
// the wait cannot end before every run has started.
std::mutex g_projectLock;  // guards g_pendingExports and g_pendingImports
int g_pendingExports = 0;
int g_pendingImports = 0;

// One report taken off a counter; true when it reached 0. A report that arrives when
// nothing is pending (a run left over from an earlier operation) changes nothing.
bool TakeOne(int& pending)
{
    std::lock_guard<std::mutex> guard(g_projectLock);
    if (pending <= 0)
        return false;
    return --pending == 0;
}

int Pending(const int& pending)
{
    std::lock_guard<std::mutex> guard(g_projectLock);
    return pending;
}

void SetPending(int& pending, int value)
{
    std::lock_guard<std::mutex> guard(g_projectLock);
    pending = value;
}

void AddOne(int& pending)
{
    std::lock_guard<std::mutex> guard(g_projectLock);
    ++pending;
}

QString CameraName(int cameraId)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    QCameraBasicTask* entry = registry ? registry->GetCamera(cameraId) : nullptr;
    return entry ? entry->GetCameraName() : QString();
}

// The camera whose panel sent the report being handled, -1 when it is not a panel.
int SenderCamera(QObject* sender)
{
    auto* panel = qobject_cast<QFeaturesWidget*>(sender);
    return panel ? panel->GetCameraID() : -1;
}

// Cameras of the list without a connected camera task (lost, closed or never there).
int CountGoneCameras(const QList<int>& cameraIds)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    int gone = 0;
    for (int id : cameraIds) {
        QCameraBasicTask* entry = registry ? registry->GetCamera(id) : nullptr;
        QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
        if (!task || !task->IsConnected())
            ++gone;
    }
    return gone;
}

enum class FeatureRun { Started, NothingToRun, NoThread };

// Asks the panel for a project run. The panel starts its thread or, when it has nothing to
// run (an export of a camera without user-set features), returns without a word; only a run
// that started will report its end.
FeatureRun StartFeatureRun(QFeaturesWidget* panel, bool load, const QString& pathOrText)
{
    auto* thread = panel->findChild<ZELFeatureImExThread*>(QString(), Qt::FindDirectChildrenOnly);
    if (!thread)
        return FeatureRun::NoThread;
    const unsigned before = thread->RunsBegun();
    if (load)
        panel->LoadFeatures(true, pathOrText);
    else
        panel->SaveFeatures(true, pathOrText);
    return thread->isRunning() || thread->RunsBegun() != before ? FeatureRun::Started : FeatureRun::NothingToRun;
}

// The block of a camera that has no feature to export: its model without features, a feature
// set that opening the project loads without changing the camera.
bool AppendFeaturelessBlock(const QCameraBasicTask& entry, const QString& path)
{
    const QString text =
        ZELFeatureImExThread::FormatHead(entry.GetTLayerType(), entry.GetModelName()) + ZELFeatureImExThread::FormatTail();
    return ZELFeatureImExThread::AppendProjectBlock(path, entry.GetSerialNumber(), text);
}

// Processes events until every run of the counter has reported; false when the wait
// ended because the cameras still awaited are gone.
bool WaitForProjectRuns(int& pending, const QList<int>& awaited)
{
    QTimer tick;
    tick.start(kWaitTickMs);
    while (Pending(pending) > 0) {
        // A camera lost while its run was going never reports: once every run still
        // awaited belongs to a camera that is gone, there is nothing left to wait for.
        const int gone = CountGoneCameras(awaited);
        bool ended = false;
        {
            std::lock_guard<std::mutex> guard(g_projectLock);
            if (gone > 0 && gone >= pending) {
                pending = 0;
                ended = true;
            }
        }
        if (ended) {
            EVLOG_AT(5, kProjectModule, "QZelCentralWindow::WaitForProjectRuns", "%d cameras lost during the project run.",
                     gone);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace

// ---- Save -------------------------------------------------------------------------------------

bool QZelCentralWindow::SaveProjectFile(const QString& path)
{
    if (m_projectBusy || !m_loadingDialog)
        return false;
    // The file is replaced only once every camera has been written: a save that fails
    // leaves the previous project as it was. Unbuffered: a write the disk takes only in part
    // is seen here, while commit() would move the cut file over the earlier one.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        EVLOG_AT(5, kProjectModule, "QZelCentralWindow::SaveProjectFile", "Cannot write %s: %s", qUtf8Printable(path),
                 qUtf8Printable(target.errorString()));
        return false;
    }
    // The cameras' threads append their blocks here first.
    QTemporaryFile blocks(QDir::tempPath() + QStringLiteral("/DORV_project_XXXXXX.yvcfg"));
    if (!blocks.open()) {
        EVLOG_AT(5, kProjectModule, "QZelCentralWindow::SaveProjectFile", "No temporary file: %s",
                 qUtf8Printable(blocks.errorString()));
        return false;
    }
    blocks.close();
    const QString blockPath = blocks.fileName();
    QScopedValueRollback<bool> busy(m_projectBusy, true);

    m_loadingDialog->SetLabelText(tr("Saving the project file..."));
    m_loadingDialog->setModal(true);
    m_loadingDialog->setInsideText(QString());
    m_loadingDialog->show();
    SetPending(g_pendingExports, 1);
    m_exportsAwaited.clear();

    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    const int count = registry ? registry->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        QCameraBasicTask* entry = registry->GetCameraAt(i);
        QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
        // Acquiring cameras belong to the project as well: their features are only read here.
        if (!task || !task->IsConnected())
            continue;
        const int id = entry->GetIndex();
        if (!COMMONINTERFACE::hasFeatureTreeWidget(id))
            continue;
        auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(id));
        if (!panel)
            continue;
        AddOne(g_pendingExports);
        m_exportsAwaited.append(id);
        const FeatureRun run = StartFeatureRun(panel, false, blockPath);
        if (run == FeatureRun::Started)
            continue;
        m_exportsAwaited.removeOne(id);
        TakeOne(g_pendingExports);
        // A camera without user-set features (many simple cameras) belongs to the project all
        // the same: its block names it, so that opening the project opens it again.
        if (run == FeatureRun::NothingToRun && AppendFeaturelessBlock(*entry, blockPath))
            continue;
        // Its block would be missing from the file: the save cannot succeed.
        EVLOG_AT(5, kProjectModule, "QZelCentralWindow::SaveProjectFile", "Export not started. [CameraID:%d]", id);
        m_loadingDialog->setInsideText(QLatin1String(kExportFailed));
    }
    if (TakeOne(g_pendingExports))
        m_loadingDialog->close();

    if (!WaitForProjectRuns(g_pendingExports, m_exportsAwaited))
        m_loadingDialog->setInsideText(QLatin1String(kExportFailed));
    m_loadingDialog->SetLabelText(QString());
    m_loadingDialog->close();

    if (!m_loadingDialog->insideText().isEmpty()) {
        EVLOG_AT(5, kProjectModule, "QZelCentralWindow::SaveProjectFile", "A camera's export failed: %s",
                 qUtf8Printable(path));
        target.cancelWriting();
        return false;
    }
    QFile written(blockPath);
    if (!written.open(QIODevice::ReadOnly)) {
        target.cancelWriting();
        return false;
    }
    const QByteArray content = written.readAll();
    if (written.error() != QFileDevice::NoError || target.write(content) != content.size() || !target.commit()) {
        EVLOG_AT(5, kProjectModule, "QZelCentralWindow::SaveProjectFile", "Writing %s failed: %s", qUtf8Printable(path),
                 qUtf8Printable(target.errorString()));
        return false;
    }
    EVLOG_AT(3, kProjectModule, "QZelCentralWindow::SaveProjectFile", "Project saved: %s", qUtf8Printable(path));
    return true;
}

void QZelCentralWindow::OnEndFeatureExport(bool bExportSuccess)
{
    m_exportsAwaited.removeOne(SenderCamera(sender()));
    if (!m_loadingDialog)
        return;
    if (!bExportSuccess)
        m_loadingDialog->setInsideText(QLatin1String(kExportFailed));
    if (TakeOne(g_pendingExports)) {
        m_loadingDialog->SetLabelText(QString());
        m_loadingDialog->close();
    }
}

// ---- Open -------------------------------------------------------------------------------------

int QZelCentralWindow::OpenProjectFile(const QString& path, QStringList* unmatched)
{
    if (!m_devList || !m_loadingDialog || m_projectBusy)
        return 0;
    // The whole file is checked first: a broken file opens no camera at all.
    QVector<ProjectBlock> blocks;
    const ProjectFile::Status status = ProjectFile::Read(path, &blocks);
    if (status != ProjectFile::Status::Ok) {
        EVLOG_AT(5, kProjectModule, "QZelCentralWindow::OpenProjectFile", "Project file %s %s.", qUtf8Printable(path),
                 ProjectFile::StatusName(status));
        return 0;
    }
    QScopedValueRollback<bool> busy(m_projectBusy, true);

    m_loadingDialog->SetLabelText(tr("Opening the project file..."));
    m_loadingDialog->setModal(true);
    m_loadingDialog->setInsideText(QStringLiteral("0"));
    m_loadingDialog->show();
    SetPending(g_pendingImports, 1);
    m_importsAwaited.clear();
    m_importsFailed.clear();

    QList<int> opened;
    QMap<int, QString> serials;
    for (const ProjectBlock& block : blocks) {
        const int id = m_devList->GetDeviceIdBySerial(block.serial);
        if (id < 0 || !OnOpenCamera(id, false)) {
            if (unmatched)
                unmatched->append(block.serial);
            continue;
        }
        opened.removeAll(id);
        opened.append(id);
        serials.insert(id, block.serial);
        auto* panel = qobject_cast<QFeaturesWidget*>(COMMONINTERFACE::getFeatureTreeWidget(id));
        AddOne(g_pendingImports);
        m_importsAwaited.append(id);
        if (!panel || StartFeatureRun(panel, true, block.featureText) != FeatureRun::Started) {
            EVLOG_AT(5, kProjectModule, "QZelCentralWindow::OpenProjectFile", "Import not started. [CameraID:%d]", id);
            m_importsAwaited.removeOne(id);
            m_importsFailed.append(id);
            TakeOne(g_pendingImports);
        }
        QCoreApplication::processEvents();
    }
    TakeOne(g_pendingImports);
    WaitForProjectRuns(g_pendingImports, m_importsAwaited);

    // Cameras that opened but did not take their features are named with the ones not
    // found, so that no camera is left half loaded without the user hearing of it.
    const QList<int> notLoaded = m_importsFailed + m_importsAwaited;
    for (int id : notLoaded) {
        if (unmatched && !unmatched->contains(serials.value(id)))
            unmatched->append(serials.value(id));
        if (QFunction* messages = QFunction::GetInstance())
            messages->ShowMessage(QFunction::LevelCritical, CameraName(id),
                                  tr("Failed to load the features of the project file."));
    }
    m_importsAwaited.clear();
    m_importsFailed.clear();

    int result = 2;
    if (!opened.isEmpty() && m_loadingDialog->insideText().toInt() != 0) {
        CloseAllCameras(opened);
        // The last camera of the file that is still there becomes the selection.
        int current = -1;
        for (int i = opened.size() - 1; i >= 0 && current < 0; --i) {
            if (CountGoneCameras({opened.at(i)}) == 0)
                current = opened.at(i);
        }
        if (current >= 0) {
            COMMONINTERFACE::setCurrentCameraID(current);
            int kind = 5;
            COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_SELECTION_CHANGED, &kind);
        }
    } else {
        result = 1;
    }
    m_loadingDialog->SetLabelText(QString());
    m_loadingDialog->close();
    EVLOG_AT(3, kProjectModule, "QZelCentralWindow::OpenProjectFile", "Project %s opened with result %d.",
             qUtf8Printable(path), result);
    return result;
}

void QZelCentralWindow::OnEndFeatureImport(bool bExportSuccess)
{
    const int id = SenderCamera(sender());
    m_importsAwaited.removeOne(id);
    if (!bExportSuccess && id >= 0 && !m_importsFailed.contains(id))
        m_importsFailed.append(id);
    if (bExportSuccess && m_loadingDialog)
        m_loadingDialog->setInsideText(QStringLiteral("1"));
    TakeOne(g_pendingImports);
}

// ---- Lost cameras ------------------------------------------------------------------------------

int QZelCentralWindow::CountLostCameras(const QList<int>& cameraIds) const
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    if (!registry)
        return 0;
    int lost = 0;
    for (int id : cameraIds) {
        if (!registry->GetCamera(id))
            ++lost;
    }
    return lost;
}

