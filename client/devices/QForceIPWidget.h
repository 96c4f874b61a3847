// "Modify IP Address" for a GigE camera that answers discovery from another subnet: it
// proposes an address in the subnet of the host adapter that sees the camera and
// refuses an address that is not a valid unicast address, answers a ping, or belongs
// to a camera the client knows.
#pragma once

#include "JUXCustomDialog.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPingThread;

class QForceIPWidget : public JUXCustomDialog
{
    Q_OBJECT

public:
    QForceIPWidget(QWidget* parent, int style);
    // Waits for a running ping.
    ~QForceIPWidget() override;

    // Builds the widgets and the ping thread; false at the first failure (then call
    // DestroyChildren).
    bool Init();
    // Proposes "a.b.c." / "255.255.255.0" / "a.b.c.254" from the adapter's address.
    void SetAddresses(quint32 cameraIp, quint32 adapterIp);
    void GetAddresses(quint32& ip, quint32& mask, quint32& gateway) const;
    void DestroyChildren();

public slots:
    void OnBtnOK();
    void OnPingThreadEnd();

private:
    static bool IsAddressInRegistry(quint32 ip);

    QLabel* m_hint = nullptr;
    QLabel* m_ipLabel = nullptr;
    QLineEdit* m_ip = nullptr;
    QLabel* m_maskLabel = nullptr;
    QLineEdit* m_mask = nullptr;
    QLabel* m_gatewayLabel = nullptr;
    QLineEdit* m_gateway = nullptr;
    QGridLayout* m_grid = nullptr;
    quint32 m_cameraIp = 0;
    QPingThread* m_ping = nullptr;  // owned
};
