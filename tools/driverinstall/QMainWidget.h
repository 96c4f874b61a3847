// The driver installation tool's window: whether the GigE Vision and USB3 Vision camera
// drivers are installed, with buttons that run the driver packages' install and uninstall
// programs. A status thread looks at the drivers at start and every 20 seconds; while a
// driver program runs, a loading dialog stays up until the status shows the change or five
// minutes have passed.
#pragma once

#include "DriverInstallSettings.h"
#include "JUXCustomMainWindow.h"

#include <QElapsedTimer>

#include <functional>

class DITUpdateStatusThread;
class JUXCustomLoadingDialog;
class JUXCustomPushButton;
class JUXCustomStatusLabel;
class QTimer;

class QMainWidget : public JUXCustomMainWindow
{
    Q_OBJECT
public:
    explicit QMainWidget(QWidget* parent = nullptr);
    explicit QMainWidget(const DriverInstallSettings& settings, QWidget* parent = nullptr);
    ~QMainWidget() override;

    enum Operation { None = 0, InstallGige = 1, UninstallGige = 2, InstallUsb = 3, UninstallUsb = 4 };

    static constexpr int kRefreshMs = 20000;
    static constexpr qint64 kOperationLimitMs = 300000;
    static constexpr int kSettleMs = 1500;
    static constexpr int kMaxPathChars = 255;

    // The script or program of an operation, under the driver folder.
    QString scriptPath(int operation) const;

    int pendingOperation() const { return m_pending; }
    JUXCustomPushButton* button(int operation) const;
    JUXCustomStatusLabel* gigeStatus() const { return m_gigeStatus; }
    JUXCustomStatusLabel* usbStatus() const { return m_usbStatus; }
    JUXCustomLoadingDialog* loadingDialog() const { return m_loading; }
    DITUpdateStatusThread* statusThread() const { return m_thread; }
    QTimer* refreshTimer() const { return m_timer; }

    // The clock the five-minute limit is measured on (milliseconds, monotonic) and the
    // settling pause; for tests.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setSettleMs(int ms) { m_settleMs = ms; }

public slots:
    void OnTimerRefresh();
    void OnBtnClicked();
    void onUpdateStatus(bool bInstallGige, bool bInstallUsb);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool build();
    void retranslate();
    void finishOperation();
    qint64 now() const;

    DriverInstallSettings m_settings;
    JUXCustomPushButton* m_buttons[5] = {};  // indexed by operation, 0 unused
    JUXCustomStatusLabel* m_gigeStatus = nullptr;
    JUXCustomStatusLabel* m_usbStatus = nullptr;
    class JUXCustomGroupBox* m_gigeGroup = nullptr;
    class JUXCustomGroupBox* m_usbGroup = nullptr;
    class JUXCustomLabel* m_linuxNote = nullptr;
    JUXCustomLoadingDialog* m_loading = nullptr;
    QTimer* m_timer = nullptr;
    DITUpdateStatusThread* m_thread = nullptr;
    int m_pending = None;
    bool m_settling = false;
    bool m_haveStatus = false;
    bool m_gige = false;
    bool m_usb = false;
    qint64 m_operationStart = 0;
    int m_settleMs = kSettleMs;
    std::function<qint64()> m_clock;
    QElapsedTimer m_monotonic;
};
