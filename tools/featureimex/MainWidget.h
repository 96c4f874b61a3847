// The window of DORV_Import_Export_Features: the GigE and USB3 camera table, and export of
// every checked camera's features into a folder or import of one file into every checked
// camera, one worker per camera, all at once.
#pragma once

#include "CameraToolWindow.h"
#include "CameraWorkers.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>

class JUXCustomLoadingDialog;
class QOperateThread;

class MainWidget : public CameraToolWindow
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget* parent = nullptr);
    ~MainWidget() override;

    void StartOperation(uint type, const QString& path);
    QOperateThread* GetOrCreateWorker(long id);
    void ShowLoadingDialog(bool show, const QString& text = QString());
    void DestroyAll();

    // Workers started and not yet ended, including those whose start has not arrived yet.
    int runningCount() const { return m_running + m_pending; }
    QString lastPath() const { return m_lastPath; }
    JUXCustomPushButton* importButton() const { return m_importBtn; }
    JUXCustomPushButton* exportButton() const { return m_exportBtn; }
    bool hasWorker(long id) const { return m_workers.contains(id); }

public slots:
    void OnBtnImport();
    void OnBtnExport();
    void onBeginThread(long lCamerID, uint nThreadType);
    void onEndThread(long lCameraID, uint nThreadType, QString strFilePath);
    void onThreadInfo(long nDeviceID, QString strMsg, bool bFailed);
    void OnShowMsg(QString strTitle, QString strContent, QString strDetail);

protected:
    void updateOperationButtons(Qt::CheckState headerState) override;
    void releaseWorkerOf(long id) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool Init();

    CameraWorkers<QOperateThread> m_workers;
    int m_running = 0;
    int m_pending = 0;  // started workers whose begin signal has not arrived yet
    int m_started = 0;  // cameras of the running operation
    QSet<long> m_failed;  // cameras of the running operation that reported a failure
    QString m_lastPath;
    JUXCustomPushButton* m_importBtn = nullptr;
    JUXCustomPushButton* m_exportBtn = nullptr;
    JUXCustomLoadingDialog* m_loading = nullptr;
};
