// Saving from the central window: the current frame as a picture, a video recording or a
// continuous picture capture (one toggle for both), and the camera's GenICam XML. The
// files themselves are written by the camera engine; this side asks the user for the
// path, keeps the record buttons and the render cell in step and reports the outcome.
#include "QZelCentralWindow.h"

#include "AppErrorCode.h"
#include "COMMONINTERFACE.h"
#include "Evlog.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QDevListToolBar.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QRenderWidget.h"
#include "QZelToolBar.h"
#include "SaveRules.h"
#include "ZELInterface.h"
#include "ZELMultiRenderWidget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const char kSaveModule[] = "ZEL";
const char kTimeFormat[] = "yyyyMMddhhmmsszzz";
// Icon style of the failure boxes of these operations.
constexpr int kFailureIcon = 3;

// Picture formats of QCameraTask::SaveCurrentFrame.
enum PictureFormat : int { PictureBmp = 0, PictureJpeg = 1, PictureRaw = 2 };

// The picture dialog's types, each with its format.
const struct {
    const char* filter;
    PictureFormat format;
} kPictureTypes[] = {{"Images (*.bmp)", PictureBmp}, {"RawData (*.raw)", PictureRaw}, {"Images (*.jpg)", PictureJpeg}};

QString PictureFilters()
{
    QStringList filters;
    for (const auto& type : kPictureTypes)
        filters << QLatin1String(type.filter);
    return filters.join(QLatin1String(";;"));
}

QString PictureFilterOf(int format)
{
    for (const auto& type : kPictureTypes) {
        if (type.format == format)
            return QLatin1String(type.filter);
    }
    return QString();
}

// "text\r\n(Error Code : 0x...)", the detail of a failure box.
QString FailureDetail(int code)
{
    return QFunction::GetErrorText(code) + QStringLiteral("\r\n") + QFunction::GetErrorCodeText(code);
}

// The folder a file was to go into when nothing can be written there (read only, missing, a
// file standing in its place), else empty. With `mayBeMade` the save loop makes the missing
// folders itself, and the first one on the way that exists decides.
QString FolderTakingNoFile(const QString& folder, bool mayBeMade)
{
    QString at = QFileInfo(folder).absoluteFilePath();
    while (mayBeMade && !QFileInfo::exists(at) && QFileInfo(at).path() != at)
        at = QFileInfo(at).path();
    const QFileInfo info(at);
    return info.isDir() && info.isWritable() ? QString() : QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
}

// A write that failed in a folder that takes no file says so and names the folder: the
// engine's own text for a failed write speaks of a full disk, which sends the user to look
// for room that is there.
QString WriteFailureDetail(int code, const QString& folder, bool mayBeMade)
{
    const QString refusing =
        code == CAMERA_DISK_FULL || code == CAMEAR_OPERATE_ERROR ? FolderTakingNoFile(folder, mayBeMade) : QString();
    if (refusing.isEmpty())
        return FailureDetail(code);
    return QCoreApplication::translate("QZelCentralWindow",
                                       "Nothing can be written into the folder \"%1\": it is read-only, missing or "
                                       "not a folder.")
        .arg(refusing);
}

// A folder as the dialogs start in it: "/" separators and no trailing "/".
QString StartFolder(const QString& folder)
{
    QString result = QDir::fromNativeSeparators(folder);
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// Where a capture puts its pictures: the camera's own folder in the output folder.
QString CaptureFolder(const QString& outputFolder, QCameraTask& task)
{
    const QString folder = StartFolder(outputFolder);
    return folder.isEmpty() ? task.GetCameraFolderName() : folder + QLatin1Char('/') + task.GetCameraFolderName();
}

// The link argument of the saved-file hint for a file: its folder opens with the file
// selected. Paths keep their "/" separators here: the hint accepts both kinds, and a
// back-slash is an ordinary character of a file name on this platform.
QString SelectLink(const QString& path)
{
    return QStringLiteral("/select,%1").arg(path);
}

QString FolderOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QRenderWidget* RenderCell(long cameraId)
{
    return qobject_cast<QRenderWidget*>(COMMONINTERFACE::getRenderWidget(int(cameraId)));
}

QCameraTask* TaskOf(long cameraId, QCameraBasicTask** entryOut = nullptr)
{
    QCameraTaskList* registry = QCameraTaskList::GetInstance();
    QCameraBasicTask* entry = registry ? registry->GetCamera(int(cameraId)) : nullptr;
    if (entryOut)
        *entryOut = entry;
    return entry ? entry->GetCameraTask() : nullptr;
}

}  // namespace

// ---- Single picture ------------------------------------------------------------------------

void QZelCentralWindow::OnActionSaveImg()
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return;
    const QString folder = StartFolder(m_lastSaveFolder.isEmpty() ? settings->GetOutputFolder() : m_lastSaveFolder);
    const QString proposed =
        QStringLiteral("%1/%2").arg(folder, QDateTime::currentDateTime().toString(QLatin1String(kTimeFormat)));
    // The dialog opens on the type of the last picture saved from here.
    QString chosenFilter = m_lastPictureFilter;
    QString path = ZELInterface::getSaveFileName(m_renderGrid, tr("Save Image"), proposed, QString(), PictureFilters(),
                                                 &chosenFilter);
    if (path.isEmpty())
        return;
    m_lastSaveFolder = FolderOf(path);

    // The name's extension decides: the dialog gave a name without one of ours the chosen
    // type's before it asked about replacing an existing file.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const int format = suffix == QLatin1String("jpg")   ? PictureJpeg
                       : suffix == QLatin1String("raw") ? PictureRaw
                                                        : PictureBmp;
    m_lastPictureFilter = PictureFilterOf(format);

    QCameraBasicTask* entry = nullptr;
    QCameraTask* task = TaskOf(m_currentCameraId, &entry);
    if (!task)
        return;
    const int result = task->SaveCurrentFrame(path, format);
    if (result != 0) {
        const QString detail = WriteFailureDetail(result, QFileInfo(path).absolutePath(), false);
        // Taken before the box: the camera may be lost or closed while it is up.
        const QString cameraName = entry->GetCameraName();
        QFunction::ShowMessageBox(SaveBoxParent(), tr("Failed to save the captured image."), detail, QString(),
                                  kFailureIcon);
        EVLOG_AT(5, kSaveModule, "QZelCentralWindow::OnActionSaveImg", "Save CurrentFrame failed. 0x%x",
                 unsigned(result));
        if (QFunction* messages = QFunction::GetInstance())
            messages->ShowMessage(QFunction::LevelCritical, cameraName,
                                  tr("Failed to save the captured image. (%1)").arg(detail));
        return;
    }
    EVLOG_AT(3, kSaveModule, "QZelCentralWindow::OnActionSaveImg", "Save CurrentFrame succeed. [CameraID:%d]",
             m_currentCameraId);
    EmitShowSaveMsg(tr("Picture saved."), SelectLink(path));
}

// ---- Recording and continuous capture ------------------------------------------------------

void QZelCentralWindow::OnSigStopRecording(long lCameraID, bool bShowImg, bool bFromRecording)
{
    OnActionRecord(lCameraID, bShowImg, bFromRecording, true);
}

void QZelCentralWindow::OnActionRecord(long cameraId, bool bShowImg, bool bFromRecording, bool bFromEvent)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    QCameraBasicTask* entry = nullptr;
    QCameraTask* task = TaskOf(cameraId, &entry);
    if (!settings || !task)
        return;

    if (bFromEvent) {
        // The engine clears its own flag before it reports a stop, so a run of that kind
        // going on now was started after the report: it is not the one that stopped. And a
        // run this window already finished (the user stopped it while the report was on
        // its way) must not be finished twice.
        const int started = m_activeSaves.value(cameraId, SaveIdle);
        const int reported = bFromRecording ? SaveRecording : SaveCapturing;
        const bool running = bFromRecording ? task->IsRecording() : task->IsSavingImages();
        if (running || started != reported) {
            EVLOG_AT(3, kSaveModule, "QZelCentralWindow::OnActionRecord",
                     "Stale stop report ignored. [CameraID:%d]", int(cameraId));
            return;
        }
    }

    if (task->IsRecording() || (bFromEvent && bFromRecording))
        StopRecording(cameraId, bShowImg);
    else if (task->IsSavingImages() || (bFromEvent && !bFromRecording))
        StopCapture(cameraId, bShowImg);
    else if (settings->GetSaveMode() != 0)
        StartCapture(cameraId);
    else
        StartRecording(cameraId);
}

void QZelCentralWindow::SetRecordButtons(long cameraId, bool recording)
{
    // The buttons show the selected camera: another camera's start or stop leaves them.
    if (cameraId != m_currentCameraId)
        return;
    if (m_toolBar)
        m_toolBar->SetRecordState(recording);
    if (m_devListToolBar)
        m_devListToolBar->SetRecordState(recording);
}

void QZelCentralWindow::StartRecording(long cameraId)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    QCameraBasicTask* entry = nullptr;
    QCameraTask* task = TaskOf(cameraId, &entry);
    if (!settings || !task)
        return;

    const QString time = QDateTime::currentDateTime().toString(QLatin1String(kTimeFormat));
    QString name;
    QString filter;
    switch (settings->GetRecdingVedioFormat()) {
    case 0:
        name = QStringLiteral("%1.avi").arg(time);
        filter = QStringLiteral("AVI (*.avi);;RawData(*.raw)");
        break;
    case 1:
        name = QStringLiteral("%1.mp4").arg(time);
        filter = QStringLiteral("MP4 (*.mp4);;AVI (*.avi);;RawData(*.raw);;");
        break;
    default:
        name = QStringLiteral("%1.raw").arg(time);
        filter = QStringLiteral("RawData(*.raw);;AVI (*.avi)");
        break;
    }
    const QString folder = settings->GetOutputFolder();
    QString proposed = name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        proposed = folder + name;
    else if (!folder.isEmpty())
        proposed = folder + QLatin1Char('/') + name;

    const QString path =
        ZELInterface::getSaveFileName(m_renderGrid, tr("Save Recorded Video"), proposed, QString(), filter);
    if (path.isEmpty())
        return;
    // The camera may have been lost or closed while the dialog was up.
    task = TaskOf(cameraId, &entry);
    if (!task)
        return;
    // The file's own extension decides, never a folder's name on the way to it; the dialog
    // gave a name without one the chosen type's.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const int format = suffix == QLatin1String("raw")   ? RECORD_FORMAT_RAW
                       : suffix == QLatin1String("avi") ? RECORD_FORMAT_AVI
                       : suffix == QLatin1String("mp4") ? RECORD_FORMAT_MP4
                                                        : -1;
    if (format < 0) {
        QFunction::ShowMessageBox(SaveBoxParent(), tr("Recording failed."),
                                  tr("The file name must end in .avi, .mp4 or .raw."), QString(), kFailureIcon);
        return;
    }
    // The recorder takes a path of so many bytes and no more; a longer one is not a full disk.
    const int pathBytes = path.toUtf8().size();
    if (pathBytes > SaveRules::kMaxRecordPathBytes) {
        const QString detail = tr("The video's path is too long: %1 bytes, at most %2. Choose a shorter folder or "
                                  "file name.")
                                   .arg(pathBytes)
                                   .arg(SaveRules::kMaxRecordPathBytes);
        const QString cameraName = entry->GetCameraName();
        QFunction::ShowMessageBox(SaveBoxParent(), tr("Recording failed."), detail, QString(), kFailureIcon);
        if (QFunction* messages = QFunction::GetInstance())
            messages->ShowMessage(QFunction::LevelCritical, cameraName, tr("Recording failed. (%1)").arg(detail));
        return;
    }
    m_recordPath = path;

    QRenderWidget* cell = RenderCell(cameraId);
    const int result = task->StartRecord(path, format);
    if (cell)
        cell->SetRecordingState(true, true);
    if (result != 0) {
        if (cell)
            cell->SetRecordingState(true, false);
        // A recording that could not start in a folder that takes no file (read only, missing)
        // says so, as a picture saved there does, rather than a bare "Operation failed.".
        const QString detail = WriteFailureDetail(result, QFileInfo(path).absolutePath(), false);
        // Taken before the box: the camera may be lost or closed while it is up.
        const QString cameraName = entry->GetCameraName();
        QFunction::ShowMessageBox(SaveBoxParent(), tr("Recording failed."), detail, QString(), kFailureIcon);
        EVLOG_AT(5, kSaveModule, "QZelCentralWindow::OnActionRecord", "StartRecord failed.0x%x [CameraID:%d]",
                 unsigned(result), int(cameraId));
        if (QFunction* messages = QFunction::GetInstance())
            messages->ShowMessage(QFunction::LevelCritical, cameraName, tr("Recording failed. (%1)").arg(detail));
        return;
    }
    EVLOG_AT(3, kSaveModule, "QZelCentralWindow::OnActionRecord", "StartRecord succeed. [CameraID:%d]", int(cameraId));
    m_activeSaves.insert(cameraId, SaveRecording);
    SetRecordButtons(cameraId, true);
}

void QZelCentralWindow::StartCapture(long cameraId)
{
    QCameraTask* task = TaskOf(cameraId);
    if (!task)
        return;
    task->SetSaveImageEnable(true);
    EVLOG_AT(3, kSaveModule, "QZelCentralWindow::OnActionRecord", "Start capture. [CameraID:%d]", int(cameraId));
    m_activeSaves.insert(cameraId, SaveCapturing);
    SetRecordButtons(cameraId, true);
    if (QRenderWidget* cell = RenderCell(cameraId))
        cell->SetRecordingState(false, true);
}

void QZelCentralWindow::StopCapture(long cameraId, bool bShowImg)
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    QCameraTask* task = TaskOf(cameraId);
    if (!settings || !task)
        return;
    m_activeSaves.remove(cameraId);
    const int count = task->SetSaveImageEnable(false);
    SetRecordButtons(cameraId, false);
    QRenderWidget* cell = RenderCell(cameraId);
    if (cell)
        cell->SetRecordingState(false, false);
    EVLOG_AT(3, kSaveModule, "QZelCentralWindow::OnActionRecord", "Stop capture, %d pictures. [CameraID:%d]", count,
             int(cameraId));
    if (count <= 0) {
        // A capture the engine ended before its first picture ended on a full disk or a
        // folder that takes no file, not for want of frames: the box says which.
        const QString detail =
            bShowImg ? FailureDetail(CAMERA_NO_FRAME_DATA)
                     : WriteFailureDetail(CAMERA_DISK_FULL, CaptureFolder(settings->GetOutputFolder(), *task), true);
        QFunction::ShowMessageBox(SaveBoxParent(), tr("No picture saved."), detail, QString(), kFailureIcon);
        return;
    }
    const QString folder = QDir::toNativeSeparators(
        QStringLiteral("%1/%2").arg(StartFolder(settings->GetOutputFolder()), task->GetCameraFolderName()));
    if (bShowImg)
        EmitShowSaveMsg(tr("Picture saved."), folder);
    else
        QFunction::ShowMessageBox(SaveBoxParent(), QFunction::GetErrorText(CAMERA_DISK_FULL), QString(), QString(),
                                  kFailureIcon);
}

void QZelCentralWindow::StopRecording(long cameraId, bool bShowImg)
{
    QCameraTask* task = TaskOf(cameraId);
    if (!task)
        return;
    m_activeSaves.remove(cameraId);
    m_recordPath = task->GetSavePath();
    if (QRenderWidget* cell = RenderCell(cameraId))
        cell->SetRecordingState(true, false);
    SetRecordButtons(cameraId, false);

    const int result = task->StopRecord();
    EVLOG_AT(3, kSaveModule, "QZelCentralWindow::OnActionRecord", "StopRecord 0x%x. [CameraID:%d]", unsigned(result),
             int(cameraId));
    if (m_recordPath.isEmpty() || !QFileInfo::exists(m_recordPath)) {
        QFunction::ShowMessageBox(SaveBoxParent(), tr("Recording failed.No data."), QString(), QString(), kFailureIcon);
        return;
    }
    if (result == 0 && bShowImg)
        EmitShowSaveMsg(tr("Video files saved."), SelectLink(m_recordPath));
    else
        QFunction::ShowMessageBox(SaveBoxParent(), QFunction::GetErrorText(CAMERA_DISK_FULL), QString(), QString(),
                                  kFailureIcon);
}

// ---- GenICam XML --------------------------------------------------------------------------

void QZelCentralWindow::OnActionSaveGenICamXml()
{
    QCameraBasicTask* entry = nullptr;
    QCameraTask* task = TaskOf(m_currentCameraId, &entry);
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!task || !settings)
        return;
    const QString model = entry->GetModelName();
    const QString folder = m_lastSaveFolder.isEmpty() ? settings->GetOutputFolder() : m_lastSaveFolder;
    const QString path = ZELInterface::getSaveFileName(this, tr("Save GenICam XML"),
                                                       QStringLiteral("%1/%2.xml").arg(StartFolder(folder), model), QString(),
                                                       QStringLiteral("File (*.xml)"));
    if (path.isEmpty())
        return;
    if (!task->SaveGenICamXml(path)) {
        EVLOG_AT(5, kSaveModule, "QZelCentralWindow::OnActionSaveGenICamXml", "SaveGenICamXml failed. [CameraID:%d]",
                 m_currentCameraId);
        QFunction::ShowMessageBox(this, tr("Failed to save the file."), QString(), QString(), kFailureIcon);
        return;
    }
    EVLOG_AT(3, kSaveModule, "QZelCentralWindow::OnActionSaveGenICamXml", "SaveGenICamXml succeed. [CameraID:%d]",
             m_currentCameraId);
    m_lastSaveFolder = FolderOf(path);
    EmitShowSaveMsg(tr("File saved."), SelectLink(path));
}
