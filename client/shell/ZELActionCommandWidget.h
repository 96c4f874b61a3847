// "GigE Vision Action Command": sends action commands to the GigE cameras behind the
// host's network adapters, once or periodically, and lists the answer of every device that
// acknowledges. A scheduled command carries an action time: the time stamp of a chosen
// benchmark camera plus a delay. Everything runs on the GUI thread, the SDK calls included.
#pragma once

#include "JUXCustomDialog.h"
#include "StructDeviceInfo.h"
#include "WOXCameraControl.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QGridLayout;
class QLabel;
class QListWidget;
class QTimer;
class JUXCustomCheckBox;
class JUXCustomFolderSelectWidget;
class JUXCustomLabel;
class JUXCustomLineEdit;
class JUXCustomPushButton;
class JUXCustomSpinBox;
class QDevListWidget;

class ZELActionCommandWidget : public JUXCustomDialog
{
    Q_OBJECT

public:
    // Item data role of an adapter row: its StructNetWork.
    static constexpr int kAdapterRole = Qt::UserRole + 1;
    static constexpr int kMaxResultLines = 50;

    // Throws std::bad_alloc when a part cannot be made or connected.
    explicit ZELActionCommandWidget(QWidget* parent = nullptr);
    ~ZELActionCommandWidget() override;

    // Takes the device tree (not owned), waits for its first enumeration pass, lists its
    // adapters, all checked, and clears the results. The benchmark camera, the inputs and
    // a running periodic send are kept.
    void SetNetworks(QDevListWidget* devList);

    // A key text (blanks around it ignored): decimal, else hexadecimal (with or without 0x).
    // False when the text is neither, or the value does not fit in 32 bits.
    static bool ParseKey(const QString& text, quint32* value);
    // The subnet broadcast address of an adapter's first IPv4 address (last octet 255);
    // empty when the adapter has no IPv4 address.
    static QString AdapterBroadcast(const StructNetWork& adapter);
    // One result line: "[address] Status:OK" or "[address] Status:(Error Code : 0x...)".
    static QString ResultLine(const QString& address, int status);

    bool IsSending() const { return m_sending; }
    StructDeviceInfo BenchmarkCamera() const { return m_benchmark; }

    // The controls, for the window's owner and its tests.
    QListWidget* AdapterList() const { return m_adapterList; }
    QListWidget* ResultList() const { return m_resultList; }
    JUXCustomCheckBox* AdapterCheckBox(int row) const;
    JUXCustomLineEdit* DeviceKeyEdit() const { return m_deviceKey; }
    JUXCustomLineEdit* GroupKeyEdit() const { return m_groupKey; }
    JUXCustomLineEdit* GroupMaskEdit() const { return m_groupMask; }
    JUXCustomCheckBox* ScheduledCheck() const { return m_scheduled; }
    JUXCustomFolderSelectWidget* BenchmarkField() const { return m_benchmarkField; }
    JUXCustomSpinBox* DelaySpin() const { return m_delay; }
    JUXCustomCheckBox* PeriodicCheck() const { return m_periodic; }
    JUXCustomSpinBox* IntervalSpin() const { return m_interval; }
    JUXCustomCheckBox* AcknowledgeCheck() const { return m_acknowledge; }
    JUXCustomPushButton* StartButton() const { return m_startButton; }
    JUXCustomPushButton* CloseButton() const { return m_closeButton; }
    QTimer* SendTimer() const { return m_timer; }

public slots:
    void onActionCommandTimer();
    void onBindBtn();
    void onScheduledTimeChecked(int nChecked);
    void onDelaySendChecked(int nChecked);
    void onButtonCliked(int nIndex);
    void onNewNetwork(QVariant oData);

private slots:
    void OnStartSending();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool CreateWidgets();
    bool CreateLayouts();
    bool CreateConnections();
    void RetranslateUi();
    void FitButtons();
    JUXCustomLabel* MakeLabel(bool bold);
    void WaitForFirstEnumeration();
    void AddAdapterRow(const StructNetWork& adapter);
    void SetSendingState(bool sending);
    void UpdateScheduledRows();
    // Reads the three keys; shows what is wrong and returns false when one is invalid.
    bool ReadKeys(quint32* deviceKey, quint32* groupKey, quint32* groupMask);
    void AppendResult(const QString& line);

    QPointer<QDevListWidget> m_devList;
    StructDeviceInfo m_benchmark;
    bool m_sending = false;
    QTimer* m_timer = nullptr;

    JUXCustomLabel* m_networkHeading = nullptr;
    JUXCustomLabel* m_commandHeading = nullptr;
    QListWidget* m_adapterList = nullptr;
    QListWidget* m_resultList = nullptr;
    JUXCustomLabel* m_deviceKeyCaption = nullptr;
    JUXCustomLabel* m_groupKeyCaption = nullptr;
    JUXCustomLabel* m_groupMaskCaption = nullptr;
    JUXCustomLabel* m_scheduledCaption = nullptr;
    JUXCustomLabel* m_benchmarkCaption = nullptr;
    JUXCustomLabel* m_delayCaption = nullptr;
    JUXCustomLabel* m_periodicCaption = nullptr;
    JUXCustomLabel* m_intervalCaption = nullptr;
    JUXCustomLabel* m_acknowledgeCaption = nullptr;
    JUXCustomLineEdit* m_deviceKey = nullptr;
    JUXCustomLineEdit* m_groupKey = nullptr;
    JUXCustomLineEdit* m_groupMask = nullptr;
    JUXCustomCheckBox* m_scheduled = nullptr;
    JUXCustomFolderSelectWidget* m_benchmarkField = nullptr;
    JUXCustomSpinBox* m_delay = nullptr;
    JUXCustomCheckBox* m_periodic = nullptr;
    JUXCustomSpinBox* m_interval = nullptr;
    JUXCustomCheckBox* m_acknowledge = nullptr;
    JUXCustomPushButton* m_startButton = nullptr;
    JUXCustomPushButton* m_closeButton = nullptr;
};
