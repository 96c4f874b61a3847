// The client's modal settings dialog "Setting": a list of five pages on the left (General,
// Recording, Network, Buffer, Packet Resend) and the chosen page on the right. The pages
// show the stored settings; OK has every page write its values back and the settings file
// stored, Cancel leaves the settings untouched. The Network page's bandwidth control acts
// on the camera at once and is not part of OK or Cancel.
#pragma once

#include "JUXCustomDialog.h"

class QHBoxLayout;
class QListWidget;
class QStackedWidget;
class QVBoxLayout;
class JUXCustomPushButton;
class QBufferCfg;
class QGeneralCfgWidget;
class QNetworkCfg;
class QRecordingCfg;
class ZELRetransmitCfg;

class QOptionsWidget : public JUXCustomDialog
{
    Q_OBJECT

public:
    // Page indexes, in list order.
    enum Page { PageGeneral = 0, PageRecording = 1, PageNetwork = 2, PageBuffer = 3, PageResend = 4, PageCount = 5 };

    // The bare dialog of the kit style; Init builds the rest.
    explicit QOptionsWidget(QWidget* parent, int style = 0);
    ~QOptionsWidget() override;

    // Builds the dialog, hands the camera to the Network page (its bandwidth block shown
    // only with showBandwidth) and selects the page (any other value selects General).
    // Called once, right after construction; false when a part cannot be built, then the
    // dialog holds no parts.
    bool Init(int cameraId, int page, bool showBandwidth);

public slots:
    void OnBtnOK();
    void OnBtnCancel();
    void ListOptionsRowChanged(int nIndex);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool build();
    void retranslate();
    void destroyChildren();

    int m_cameraId = -1;
    QListWidget* m_list = nullptr;
    QGeneralCfgWidget* m_general = nullptr;
    QRecordingCfg* m_recording = nullptr;
    QNetworkCfg* m_network = nullptr;
    QBufferCfg* m_buffer = nullptr;
    ZELRetransmitCfg* m_resend = nullptr;
    JUXCustomPushButton* m_ok = nullptr;
    JUXCustomPushButton* m_cancel = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_footer = nullptr;
    QHBoxLayout* m_footerRow = nullptr;
    QHBoxLayout* m_mainRow = nullptr;
    QVBoxLayout* m_column = nullptr;
};
