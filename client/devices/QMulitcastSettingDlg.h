// "Multicast Setting" of a GigE camera: this client's role in a multicast group
// (controller and data receiver, controller, data receiver), whether multicast is on,
// the group address and the port. A connected camera's role cannot be changed.
#pragma once

#include "DeviceRecordValues.h"
#include "JUXCustomDialog.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class JUXCustomCheckBox;
class JUXCustomComboBox;

class QMulitcastSettingDlg : public JUXCustomDialog
{
    Q_OBJECT

public:
    QMulitcastSettingDlg(QWidget* parent, int style);

    // Builds the widgets; false at the first failure (then call DestroyChildren).
    bool Init();
    void SetMulticastInfo(bool connected, const MulticastInfo& info);
    void GetMulticastInfo(MulticastInfo& info) const;
    void DestroyChildren();

    // The group address text: four dotted decimal parts of 0-255, the first 224-239.
    static bool IsValidMulticastAddress(const QString& text);

public slots:
    void OnBtnOK();
    void OnCheckEnabled(int state);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillRoles(int count);
    void setRowVisible(QLabel* label, QWidget* field, bool visible);
    quint64 portValue() const;

    QLabel* m_roleLabel = nullptr;
    JUXCustomComboBox* m_role = nullptr;
    QLabel* m_enableLabel = nullptr;
    JUXCustomCheckBox* m_enable = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_port = nullptr;
    QHBoxLayout* m_rows[4] = {};
    QVBoxLayout* m_column = nullptr;
};
