// The window of DORV_Ip_Configurator: the GigE camera table, the details of the selected
// camera, its IP configuration editors, and the batch change of the checked cameras.
#pragma once

#include "CameraToolWindow.h"
#include "IpChecks.h"

class JUXCustomGroupBox;
class JUXCustomLineEdit;
class JUXCustomLoadingDialog;
class JUXCustomRadioButton;
class JUXCustomStaticLabel;
class QLabel;
class QBatchSettingDlg;
class QSaveThread;

class MainWidget : public CameraToolWindow
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget* parent = nullptr);
    ~MainWidget() override;

    static bool IsValidIpAddress(const QString& text);
    static bool IsValidGateway(const QString& text);
    static bool IsValidSubnetMask(const QString& text);
    static QString IpConfigText(uint32_t ipConfigBits);

    void ApplyDeviceState(unsigned int state);
    void ShowDeviceDetail(int row);
    void FillIpSettings(int row);
    void FillDefaultStaticIp();
    bool AnyRowChecked() const { return CountCheckedRows() > 0; }
    void RetranslateUi();
    void ResetDetail();
    void ShowLoadingDialog(bool show, const QString& text = QString());

    // The row of the camera the detail box and the editors show; -1 when none.
    int detailRow() const;
    long detailCameraId() const { return m_detailCamId; }
    // Widgets, for the tests.
    JUXCustomPushButton* batchButton() const { return m_batchBtn; }
    JUXCustomPushButton* saveButton() const { return m_saveBtn; }
    JUXCustomRadioButton* staticRadio() const { return m_staticRadio; }
    JUXCustomRadioButton* dhcpRadio() const { return m_dhcpRadio; }
    JUXCustomRadioButton* llaRadio() const { return m_llaRadio; }
    JUXCustomLineEdit* ipEdit() const { return m_ipEdit; }
    JUXCustomLineEdit* maskEdit() const { return m_maskEdit; }
    JUXCustomLineEdit* gatewayEdit() const { return m_gatewayEdit; }
    JUXCustomLineEdit* userIdEdit() const { return m_userIdEdit; }
    JUXCustomStaticLabel* ipCaption() const { return m_ipCaption; }
    JUXCustomStaticLabel* userIdCaption() const { return m_userIdCaption; }
    JUXCustomGroupBox* detailBox() const { return m_detailBox; }
    QLabel* problemLabel() const { return m_problem; }
    QString detailValue(int pair) const;
    QBatchSettingDlg* batchDialog() const { return m_batchDlg; }
    QSaveThread* worker() const { return m_worker; }

public slots:
    void OnSelectStaticIp();
    void OnSelectDHCP();
    void OnSelectLLA();
    void OnBtnSave();
    void OnSelectItemChanged();
    void OnIpAddrChanged(QString text);
    void OnSubnetMaskChanged(QString text);
    void OnGatewayChanged(QString text);
    void OnEndSaveThread();
    void OnBatchForceIpBtn();
    void OnBatchSettingBtnOk();
    void OnBatchSettingResult(long lCamID, QString strMsg, bool bFailed);
    void OnShowMsg(QString strTitle, QString strContent, bool bFailed);
    // The worker could not check whether `address` is free: the user says whether to go on.
    void OnAskUncheckedAddress(QString address);

protected:
    QDevFinder* createFinder() override;
    void updateToolColumns(int row, const StructDeviceInfo& info) override;
    void updateOperationButtons(Qt::CheckState headerState) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Refused while a change runs: the loading box blocks the window, but the window manager
    // can still ask it to close.
    void closeEvent(QCloseEvent* event) override;
    void cameraRowRemoved(long id) override;

private:
    bool Init();
    bool CreateWidgets();
    bool CreateConnections();
    void CreateLayout();
    // The camera the detail box and the editors show; false when there is none or it is
    // no longer in the map.
    bool currentCamera(long* id, StructDeviceInfo* info) const;
    void setAddressEditorsEnabled(bool enabled);
    ipchecks::SettingProblem staticSettingProblem() const;
    // The static setting's problem when Static IP is checked, else (or then none) the user ID's.
    ipchecks::SettingProblem settingProblem() const;
    // Typing or pasting past the camera's name field keeps what fits, in whole characters.
    void fitTypedUserId(const QString& text);
    // Marks the editor at fault, says why beside it and allows Save only without a problem.
    void showSettingProblem();

    long m_detailCamId = -1;  // the camera of the detail box, by identity (rows move)

    JUXCustomPushButton* m_batchBtn = nullptr;
    JUXCustomGroupBox* m_detailBox = nullptr;
    QList<JUXCustomStaticLabel*> m_nameLabels;
    QList<JUXCustomStaticLabel*> m_valueLabels;
    JUXCustomRadioButton* m_staticRadio = nullptr;
    JUXCustomRadioButton* m_dhcpRadio = nullptr;
    JUXCustomRadioButton* m_llaRadio = nullptr;
    JUXCustomStaticLabel* m_ipCaption = nullptr;
    JUXCustomStaticLabel* m_maskCaption = nullptr;
    JUXCustomStaticLabel* m_gatewayCaption = nullptr;
    JUXCustomStaticLabel* m_userIdCaption = nullptr;
    JUXCustomLineEdit* m_ipEdit = nullptr;
    JUXCustomLineEdit* m_maskEdit = nullptr;
    JUXCustomLineEdit* m_gatewayEdit = nullptr;
    JUXCustomLineEdit* m_userIdEdit = nullptr;
    QLabel* m_problem = nullptr;  // what keeps Save disabled, in red
    JUXCustomPushButton* m_saveBtn = nullptr;
    QSaveThread* m_worker = nullptr;
    QBatchSettingDlg* m_batchDlg = nullptr;
    JUXCustomLoadingDialog* m_loading = nullptr;
};
