// The window of DORV_Firmware_Updater: the GigE and USB3 camera table with firmware
// versions, the package chooser, and the upgrade of every checked camera at once with a
// progress bar per row. A running upgrade can be cancelled, and the window closed after a
// question.
#pragma once

#include "CameraToolWindow.h"
#include "CameraWorkers.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>

class JUXCustomBrowserBtn;
class JUXCustomStaticLabel;
class QUpgradeThread;

class MainWidget : public CameraToolWindow
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget* parent = nullptr);
    ~MainWidget() override;

    void StartUpgrade();
    // Stops following every running upgrade; each ends with its "cancelled" failure.
    void CancelUpgrade();
    QUpgradeThread* GetOrCreateWorker(long id);

    // Workers started and not yet ended, including those whose start has not arrived yet.
    int runningCount() const { return m_running + m_pending; }
    JUXCustomBrowserBtn* packageChooser() const { return m_chooser; }
    JUXCustomStaticLabel* packageCaption() const { return m_caption; }
    JUXCustomPushButton* upgradeButton() const { return m_upgradeBtn; }

public slots:
    void OnBtnOpen();
    void OnBtnUpgrade();
    void onDeviceBeginUpdate(long lCamerID);
    void onDeviceEndUpdate(long lCameraID);
    void onDeviceUpgradeInfo(long nDeviceID, QString strMsg, bool bFailed);
    void onDeviceUpdateProgress(long nDeviceID, int nPercent);
    void OnShowMsg(QString strTitle, QString strContent, QString strDetail);

protected:
    void updateToolColumns(int row, const StructDeviceInfo& info) override;
    void updateOperationButtons(Qt::CheckState headerState) override;
    void releaseWorkerOf(long id) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool Init();
    // While upgrades run, the table and the package choice are locked and Upgrade becomes
    // Cancel; the window itself stays usable, so it can always be closed.
    void setUpgrading(bool upgrading);

    CameraWorkers<QUpgradeThread> m_workers;
    int m_running = 0;
    int m_pending = 0;  // started workers whose begin signal has not arrived yet
    int m_started = 0;   // cameras of the running operation
    QSet<long> m_failed;  // cameras of the running operation that reported a failure
    bool m_upgrading = false;
    // The close question is up: when the upgrades end meanwhile, it no longer applies.
    bool m_askingToClose = false;
    JUXCustomStaticLabel* m_caption = nullptr;
    JUXCustomBrowserBtn* m_chooser = nullptr;
    JUXCustomPushButton* m_upgradeBtn = nullptr;
};
