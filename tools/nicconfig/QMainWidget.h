// The network adapter configurator's window: the host's adapters, and for the selected one
// jumbo frames, receive and transmit buffers, its device properties and IPv4 settings.
// Adapters plugged in or removed while it is open come and go in its list; what the user is
// changing for the selected adapter stays as long as that adapter does.
#pragma once

#include "JUXCustomDialog.h"
#include "NicSystem.h"

#include <QList>

#include <memory>

class JUXCustomCheckBox;
class JUXCustomComboBox;
class JUXCustomLabel;
class JUXCustomPushButton;
class JUXCustomSpinBox;

class QMainWidget : public JUXCustomDialog
{
    Q_OBJECT
public:
    // On the host's own adapters.
    explicit QMainWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // On the adapters of `system`, which the window then owns.
    QMainWidget(std::unique_ptr<NicSystem> system, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QMainWidget() override;

    bool isInitialised() const { return m_initialised; }
    const QList<NicAdapterRecord>& adapters() const { return m_adapters; }
    int selectedAdapter() const { return m_selected; }

    JUXCustomComboBox* adapterBox() const { return m_adapterBox; }
    JUXCustomCheckBox* jumboBox() const { return m_jumbo; }
    JUXCustomSpinBox* receiveBox() const { return m_receive; }
    JUXCustomSpinBox* transmitBox() const { return m_transmit; }
    JUXCustomPushButton* propertiesButton() const { return m_properties; }
    JUXCustomPushButton* ipButton() const { return m_ip; }
    JUXCustomPushButton* applyButton() const { return m_apply; }
    JUXCustomPushButton* closeButton() const { return m_close; }
    // Says plainly that there is no adapter to configure yet; hidden while there is one.
    JUXCustomLabel* noAdapterNote() const { return m_noAdapterNote; }

    static constexpr int kStandardJumboPacket = 1514;

public slots:
    void OnAdapterChanged(int nIndex);
    void OnApplyBtnClicked();
    void OnCloseBtnClicked();
    void OnBtnDeviceManager();
    void OnBtnIPSet();

private:
    enum class Buffers { Receive, Transmit };

    bool init();
    void buildControls();
    QList<NicAdapterRecord> presentAdapters() const;
    void refreshAdapters();
    void showAdapterState();
    QString noAdapterText() const;
    const NicAdapterRecord* selected() const;
    void readProperties();
    void readJumbo();
    void readBuffers(Buffers which);
    bool writeJumbo(bool on);
    bool writeBuffers(Buffers which, int value);
    void restartAdapter();

    std::unique_ptr<NicSystem> m_system;
    QList<NicAdapterRecord> m_adapters;
    int m_selected = 0;
    bool m_jumboOn = false;
    int m_receiveValue = 0;
    int m_transmitValue = 0;
    bool m_initialised = false;
    bool m_refilling = false;  // the adapter box is being filled again: not the user's choice

    JUXCustomComboBox* m_adapterBox = nullptr;
    JUXCustomLabel* m_noAdapterNote = nullptr;
    JUXCustomCheckBox* m_jumbo = nullptr;
    JUXCustomSpinBox* m_receive = nullptr;
    JUXCustomSpinBox* m_transmit = nullptr;
    JUXCustomPushButton* m_properties = nullptr;
    JUXCustomPushButton* m_ip = nullptr;
    JUXCustomPushButton* m_apply = nullptr;
    JUXCustomPushButton* m_close = nullptr;
};
