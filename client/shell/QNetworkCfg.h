// "Network" page of the options dialog: two settings of the GigE connection (set the
// packet size from the network on connect; drop incomplete frames) and, when asked for,
// a bandwidth control for one camera. The bandwidth acts on the camera at once: the page
// turns the chosen Mbps into the inter-packet delay "GevSCPD" for the camera's packet
// size "GevSCPSPacketSize". The bandwidth is never stored in the settings.
#pragma once

#include "QOptionsPage.h"

class QGridLayout;
class QLabel;
class QVBoxLayout;
class QIntegerParamSetCtrl;
class JUXCustomCheckBox;
class JUXCustomGroupBox;

class QNetworkCfg : public QOptionsPage
{
    Q_OBJECT

public:
    // Builds, lays out, wires and loads; throws std::bad_alloc (after deleting what it
    // built) when a control cannot be created or wired.
    explicit QNetworkCfg(QWidget* parent = nullptr);

    // The camera of the bandwidth control; with showBandwidth false the bandwidth block
    // stays hidden and nothing is read from the camera.
    void SetCamera(int cameraId, bool showBandwidth);

    // The camera's current packet size / packet delay; false without a camera or when the
    // camera refuses the read.
    bool GetPacketSize(qulonglong* value);
    bool GetPacketDelay(qulonglong* value);
    // Writes the packet delay; silent when there is no camera or the camera refuses.
    void SetPacketDelay(qulonglong value);
    // Reads both features again and shows them and the bandwidth they give.
    void RefreshBandwidth();

    // Copies the two check boxes into the settings object.
    void SaveToCfg();

public slots:
    // The user committed a bandwidth of nValue Mbps.
    void OnSetBandWidth(int nValue);

protected:
    void changeEvent(QEvent* event) override;

private:
    void build() override;
    void load() override;
    void retranslate();
    void forgetControls() override;
    enum class ReadResult { Done, NoCamera, Refused };
    ReadResult readInteger(const char* node, qulonglong* value, qulonglong* maximum);

    int m_cameraId = -1;

    struct Controls {
        JUXCustomCheckBox* autoCheck = nullptr;
        QLabel* autoCheckHint = nullptr;
        JUXCustomCheckBox* dropFrame = nullptr;
        QLabel* dropFrameHint = nullptr;
        JUXCustomGroupBox* bandwidthGroup = nullptr;
        QIntegerParamSetCtrl* bandwidth = nullptr;
        QLabel* unit = nullptr;
        QLabel* packetSize = nullptr;
        QLabel* packetDelay = nullptr;
        QVBoxLayout* page = nullptr;
    };
    Controls m_ui;
};
