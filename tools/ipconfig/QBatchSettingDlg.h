// "Batch Modify IP Address": static (start address, mask, gateway), DHCP or LLA for the
// checked cameras of the IP configurator. A static setting is sent only when the start
// address is a host address of its subnet, the mask is contiguous and the gateway is an
// address of that subnet (or 0.0.0.0 for none); otherwise the dialog says what is wrong.
#pragma once

#include "BatchIpSetting.h"

#include "JUXCustomDialog.h"
#include "WOXCameraControl.h"

class JUXCustomLineEdit;
class JUXCustomPushButton;
class JUXCustomRadioButton;
class JUXCustomStaticLabel;
class QLabel;

class QBatchSettingDlg : public JUXCustomDialog
{
    Q_OBJECT
public:
    explicit QBatchSettingDlg(QWidget* parent = nullptr);

    void SetDeviceInfo(const WOX_GIGE_DEVICE_INFO& gigeInfo);
    void GetSetting(BatchIpSetting& setting) const;
    void DisconnectAll();

    JUXCustomRadioButton* staticRadio() const { return m_static; }
    JUXCustomRadioButton* dhcpRadio() const { return m_dhcp; }
    JUXCustomRadioButton* llaRadio() const { return m_lla; }
    JUXCustomLineEdit* startIpEdit() const { return m_startIp; }
    JUXCustomLineEdit* maskEdit() const { return m_mask; }
    JUXCustomLineEdit* gatewayEdit() const { return m_gateway; }
    JUXCustomPushButton* okButton() const { return m_ok; }
    JUXCustomPushButton* cancelButton() const { return m_cancel; }
    QLabel* problemLabel() const { return m_problem; }

    static bool IsValidStartIp(const QString& text);
    static bool IsValidGateway(const QString& text);
    static bool IsValidSubnetMask(const QString& text);
    // What is wrong with the static setting of the editors, for the user; empty when nothing.
    QString StaticSettingProblem() const;

signals:
    void SigOk();

public slots:
    void OnSelectStaticIp();
    void OnSelectDHCP();
    void OnSelectLLA();
    void OnIpAddrChanged(QString text);
    void OnSubnetMaskChanged(QString text);
    void OnGatewayChanged(QString text);
    void OnOkBtn();
    void OnCancelBtn();

private:
    bool Init();
    void setAddressEditorsEnabled(bool enabled);
    void styleEditor(JUXCustomLineEdit* edit, bool valid);
    void applyCheck(JUXCustomLineEdit* edit, bool valid, bool* flag, bool other1, bool other2);
    // Shows the static setting's problem and allows OK only without one.
    void showProblem();

    bool m_ipValid = false;
    bool m_maskValid = true;
    bool m_gatewayValid = true;
    QLabel* m_help = nullptr;
    QLabel* m_problem = nullptr;  // what keeps OK disabled, in red
    JUXCustomRadioButton* m_static = nullptr;
    JUXCustomRadioButton* m_dhcp = nullptr;
    JUXCustomRadioButton* m_lla = nullptr;
    JUXCustomStaticLabel* m_startCaption = nullptr;
    JUXCustomStaticLabel* m_maskCaption = nullptr;
    JUXCustomStaticLabel* m_gatewayCaption = nullptr;
    JUXCustomLineEdit* m_startIp = nullptr;
    JUXCustomLineEdit* m_mask = nullptr;
    JUXCustomLineEdit* m_gateway = nullptr;
    JUXCustomPushButton* m_ok = nullptr;
    JUXCustomPushButton* m_cancel = nullptr;
};
