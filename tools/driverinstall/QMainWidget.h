// The driver installation tool's window: whether the host is set up for GigE Vision and for
// USB3 Vision cameras (what that means on Linux: CameraHostSetup), with what is in place and
// what is missing, and buttons that install or uninstall each through an administrator
// step. A status thread looks at the machine at start and every 20 seconds; while a step
// runs, a loading dialog stays up until it has ended and the status shows its outcome.
#pragma once

#include "CameraHostSetup.h"
#include "JUXCustomMainWindow.h"
#include "PrivilegedStep.h"

#include <functional>

class DITUpdateStatusThread;
class JUXCustomGroupBox;
class JUXCustomLabel;
class JUXCustomLoadingDialog;
class JUXCustomPushButton;
class JUXCustomStatusLabel;
class QTimer;

class QMainWidget : public JUXCustomMainWindow
{
    Q_OBJECT
public:
    // The machine itself.
    explicit QMainWidget(QWidget* parent = nullptr);
    // The machine under `setup`'s root folder (the tests' own).
    explicit QMainWidget(const CameraHostSetup& setup, QWidget* parent = nullptr);
    ~QMainWidget() override;

    enum Operation {
        None = 0,
        InstallGige = CameraHostSetup::InstallGige,
        UninstallGige = CameraHostSetup::UninstallGige,
        InstallUsb = CameraHostSetup::InstallUsb,
        UninstallUsb = CameraHostSetup::UninstallUsb
    };

    static constexpr int kRefreshMs = 20000;
    static constexpr int kSettleMs = 1500;
    // Exit codes of the administrator step (the privileged helper's, and pkexec's).
    static constexpr int kStepFailed = PrivilegedStep::kFailed;
    static constexpr int kNotAuthorised = PrivilegedStep::kNotAuthorised;
    static constexpr int kNoAuthorisation = PrivilegedStep::kNoAuthorisation;

    // Runs one operation as the administrator, then calls `done` on the GUI thread with the
    // exit code and the step's reports (HostProblems).
    using Elevator = std::function<void(CameraHostSetup::Operation operation,
                                        std::function<void(int exitCode, const QString& reports)> done)>;
    // The installed helper through pkexec (PrivilegedStep); empty when this copy may not use
    // it: a button then says why and gives the sudo command.
    static Elevator systemElevator(QObject* owner, const PrivilegedStep::Setup& setup);
    void setElevator(Elevator elevator) { m_elevator = std::move(elevator); }
    // Where the helper is and how it is started: the machine's own unless a test says otherwise.
    void setStepSetup(const PrivilegedStep::Setup& setup)
    {
        m_stepSetup = setup;
        m_elevator = systemElevator(this, setup);
    }
    void setSettleMs(int ms) { m_settleMs = ms; }

    int pendingOperation() const { return m_pending; }
    JUXCustomPushButton* button(int operation) const;
    JUXCustomStatusLabel* gigeStatus() const { return m_gigeStatus; }
    JUXCustomStatusLabel* usbStatus() const { return m_usbStatus; }
    JUXCustomLabel* gigeDetails() const { return m_gigeDetails; }
    JUXCustomLabel* usbDetails() const { return m_usbDetails; }
    JUXCustomLabel* filterDriverNote() const { return m_filterNote; }
    JUXCustomLoadingDialog* loadingDialog() const { return m_loading; }
    DITUpdateStatusThread* statusThread() const { return m_thread; }
    QTimer* refreshTimer() const { return m_timer; }

public slots:
    void OnTimerRefresh();
    void OnBtnClicked();
    void onUpdateStatus(bool bInstallGige, bool bInstallUsb);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool build();
    void retranslate();
    void showState();
    void fitHeight();
    void onStepFinished(int exitCode, const QString& errors);
    void finishOperation();

    CameraHostSetup m_setup;
    Elevator m_elevator;
    PrivilegedStep::Setup m_stepSetup;
    JUXCustomPushButton* m_buttons[5] = {};  // indexed by operation, 0 unused
    JUXCustomStatusLabel* m_gigeStatus = nullptr;
    JUXCustomStatusLabel* m_usbStatus = nullptr;
    JUXCustomLabel* m_gigeDetails = nullptr;
    JUXCustomLabel* m_usbDetails = nullptr;
    JUXCustomLabel* m_filterNote = nullptr;
    JUXCustomGroupBox* m_gigeGroup = nullptr;
    JUXCustomGroupBox* m_usbGroup = nullptr;
    JUXCustomLoadingDialog* m_loading = nullptr;
    QTimer* m_timer = nullptr;
    DITUpdateStatusThread* m_thread = nullptr;
    int m_pending = None;
    bool m_stepEnded = false;   // the pending operation's step has ended; its status is awaited
    int m_awaitedRun = 0;       // the first status look taken after the step ended
    QString m_stepProblem;      // what the ended step reported, shown once the status is in
    bool m_settling = false;
    bool m_haveStatus = false;
    CameraHostState m_state;
    int m_settleMs = kSettleMs;
};
