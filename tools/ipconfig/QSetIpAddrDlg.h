// "Modify IP Address" of one GigE camera: checks the entered address, mask and gateway,
// shows the valid range of the camera's host adapter, and pings a new address before
// accepting it.
#pragma once

#include "JUXCustomMainWindow.h"
#include "WOXCameraControl.h"

class JUXCustomLineEdit;
class JUXCustomPushButton;
class JUXCustomStaticLabel;
class QLabel;
class QPingThread;

class QSetIpAddrDlg : public JUXCustomMainWindow
{
    Q_OBJECT
public:
    explicit QSetIpAddrDlg(QWidget* parent = nullptr);
    ~QSetIpAddrDlg() override;

    // Call before showing the window: it also sets the texts that OnOkBtn compares with.
    void SetDevice(const WOX_GIGE_DEVICE_INFO& gigeInfo);
    // The text as it stands in the edit, unchecked: after Cancel it may be invalid, so read it on
    // SigSetIpDlgOk.
    QString ipAddress() const;
    QString subnetMask() const;
    QString gateway() const;

    JUXCustomLineEdit* ipEdit() const { return m_ip; }
    JUXCustomLineEdit* maskEdit() const { return m_mask; }
    JUXCustomLineEdit* gatewayEdit() const { return m_gateway; }
    JUXCustomPushButton* okButton() const { return m_ok; }
    QLabel* rangeLabel() const { return m_range; }
    QPingThread* pingThread() const { return m_ping; }

signals:
    // Sent just before the window closes on an accepted change; it carries no values. Cancel, or
    // OK with nothing changed, does not send it.
    void SigSetIpDlgOk();

public slots:
    void OnIpAddrChanged(QString strIp);
    void OnSubnetMaskChanged(QString strSubnetMask);
    void OnGatewayChanged(QString strGateway);
    void OnOkBtn();
    void OnCancelBtn();
    void OnPingThreadEnd();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    // valid belongs to the field just edited, other1 and other2 to the remaining two, in either
    // order.
    void updateOk(bool valid, bool other1, bool other2);

    JUXCustomStaticLabel* m_ipCaption = nullptr;
    JUXCustomStaticLabel* m_maskCaption = nullptr;
    JUXCustomStaticLabel* m_gatewayCaption = nullptr;
    JUXCustomLineEdit* m_ip = nullptr;
    JUXCustomLineEdit* m_mask = nullptr;
    JUXCustomLineEdit* m_gateway = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_range = nullptr;
    JUXCustomPushButton* m_ok = nullptr;
    JUXCustomPushButton* m_cancel = nullptr;
    QString m_initialIp, m_initialMask, m_initialGateway;
    // The last verdict on each edit, kept because a slot checks only its own text while OK depends
    // on all three.
    bool m_ipValid = true, m_maskValid = true, m_gatewayValid = true;
    // Has no Qt parent: the destructor waits for it and deletes it.
    QPingThread* m_ping = nullptr;
};
