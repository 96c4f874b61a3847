// "File Access": copies one file of a camera's file storage (an entry of its "FileSelector"
// feature) to a local ".yvf" file, or a local file into the camera. The copy runs on the
// camera's file access worker while a modal progress window polls the bytes moved. The
// dialog closes itself when its camera's render cell goes (the camera closed or was lost).
#pragma once

#include "IZELListen.h"
#include "JUXCustomDialog.h"

#include <QString>

class QTimer;
class JUXCustomComboBox;
class JUXCustomLabel;
class JUXCustomPushButton;
class ZELFileAccessThread;
class ZELProgressDialog;

class ZELFileAccessDialog : public JUXCustomDialog, public IZELListen
{
    Q_OBJECT

public:
    static constexpr int kProgressIntervalMs = 200;

    // Joins the listener bus; throws std::bad_alloc when a part cannot be made or connected.
    ZELFileAccessDialog(int cameraId, QWidget* parent = nullptr);
    // Leaves the listener bus; waits for a running copy to end.
    ~ZELFileAccessDialog() override;

    void OnNotify(int event, void* data) override;

    int CameraId() const { return m_cameraId; }
    // The local file of the current or last transfer.
    QString FilePath() const { return m_filePath; }
    // The name proposed for an export: model, serial number and entry, without characters
    // a file name cannot hold.
    QString ProposedExportName() const;

    JUXCustomComboBox* EntryCombo() const { return m_entryCombo; }
    JUXCustomPushButton* ImportButton() const { return m_importButton; }
    JUXCustomPushButton* ExportButton() const { return m_exportButton; }
    ZELProgressDialog* ProgressDialog() const { return m_progress; }
    ZELFileAccessThread* Worker() const { return m_worker; }
    QTimer* ProgressTimer() const { return m_timer; }

private slots:
    void OnImport();
    void OnExport();
    void OnProgressTimer();
    void OnEndFileAccess(int nThreadType, bool bResult, QString strError);

protected:
    void changeEvent(QEvent* event) override;

private:
    void FillEntries();
    void RunTransfer(int mode, const QString& workerPath);
    // Moves a finished export from its temporary file to the chosen path; false when that fails.
    bool CommitExport();
    void DropTemporaryFile();
    void Retranslate();

    const int m_cameraId;
    QTimer* m_timer = nullptr;
    JUXCustomLabel* m_entryCaption = nullptr;
    JUXCustomComboBox* m_entryCombo = nullptr;
    JUXCustomPushButton* m_importButton = nullptr;
    JUXCustomPushButton* m_exportButton = nullptr;
    ZELFileAccessThread* m_worker = nullptr;
    ZELProgressDialog* m_progress = nullptr;
    QString m_filePath;
    QString m_tempPath;  // an export is written here first, so a failure never harms the chosen file
};
