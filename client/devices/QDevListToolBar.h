// The caption bar of the "Device" dock: the title and four buttons for the selected
// camera (connect, acquisition, capture, record). A click only emits the action id; the
// client shell's dispatcher does the work, as for the same button of its tool bar.
#pragma once

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class JUXCustomLabel;
class JUXCustomPushButton;

class QDevListToolBar : public QWidget
{
    Q_OBJECT

public:
    // Action ids of the buttons, shared with the main tool bar.
    enum ButtonId { BtnConnect = 30, BtnGrabbing = 31, BtnSaveImage = 34, BtnRecord = 35 };

    // Throws std::bad_alloc when a part cannot be created or connected.
    explicit QDevListToolBar(QWidget* parent = nullptr);

    // The buttons for the selected tree node: only camera nodes (kinds 5 and 6) enable
    // any, according to the camera's state in the registry.
    void UpdateStatus(int nodeKind, int cameraId);
    void SetRecordState(bool recording);
    void SetConnectState(bool connected);
    void SetGrabState(bool grabbing);
    void SetAllEnabled(bool enabled);

signals:
    void SigToolBarBtnClicked(int nIndex);

protected:
    void changeEvent(QEvent* event) override;

private:
    JUXCustomPushButton* makeButton(const char* objectName, int id);
    void retranslate();

    bool m_connected = false;
    bool m_grabbing = false;
    bool m_recording = false;

    QHBoxLayout* m_layout = nullptr;
    JUXCustomLabel* m_title = nullptr;
    QButtonGroup* m_group = nullptr;
    JUXCustomPushButton* m_connect = nullptr;
    JUXCustomPushButton* m_grab = nullptr;
    JUXCustomPushButton* m_capture = nullptr;
    JUXCustomPushButton* m_record = nullptr;
};
