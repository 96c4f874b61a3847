// The control tool bar of the central window: connect, acquisition, batch acquisition,
// capture, record, rotate and the cross-line buttons. The central window keeps it hidden;
// the render grid floats it over a cell shown full screen. A click only emits the button's
// action id; the central window's dispatcher acts on it.
#pragma once

#include <QList>
#include <QToolBar>

class QButtonGroup;
class QFrame;
class JUXCustomPushButton;

class QZelToolBar : public QToolBar
{
    Q_OBJECT

public:
    // Look of the docked strip and of the floating bar.
    static constexpr int kDockedHeight = 42;
    static constexpr int kFloatingWidth = 530;
    static constexpr int kFloatingHeight = 44;

    // Throws std::bad_alloc when the bar cannot be built.
    explicit QZelToolBar(QWidget* parent = nullptr);
    ~QZelToolBar() override;

    bool Init();
    // Enabled buttons for the device-tree selection (node kind, camera id).
    void UpdateButtonsState(int nType, int nCameraID);
    void SetConnectState(bool connected);
    void SetGrabState(bool grabbing);
    void SetRecordState(bool recording);
    void SetCaptureState(bool capturing);
    void EnableMainButtons(bool enabled);
    void EnableRotateButtons(bool enabled);
    // Both batch buttons: on when forced or when any camera of the registry is connected.
    void EnableBatchButtons(bool force);
    void SetCrossLineBtnState(bool shown);
    void SetCrossHelperBtnState(bool shown);
    void EnableCrossButtons(bool enabled);
    // Top-left corner of the cross-line configurator button, in screen coordinates.
    QPoint GetCrossHelperEditPos() const;
    // Floating look over a full-screen cell (true) or the docked strip (false).
    void SetFullScreenStyle(bool floating);
    bool IsFullScreenStyle() const { return m_floating; }
    void Retranslate();
    bool IsCurrentRotateNone() const;

    // The button of an action id (30 to 35, 10 to 13); null for other ids.
    JUXCustomPushButton* Button(int id) const;
    bool IsConnectState() const { return m_connected; }
    bool IsGrabState() const { return m_grabbing; }
    bool IsRecordState() const { return m_recording; }
    bool IsCaptureState() const { return m_capturing; }

signals:
    void SigToolBarBtnClicked(int nIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateRotateTips();
    bool InitUI();
    bool InitConnect();
    void Release();
    JUXCustomPushButton* MakeButton(const char* objectName, int id, const QSize& size);
    QFrame* MakeSeparator();
    // The four images of an icon set; `pressed` replaces the pressed image when not empty.
    static void SetIconSet(JUXCustomPushButton* button, const QString& set, const QString& pressed = QString());
    bool HasAllButtons() const;

    bool m_connected = false;
    bool m_grabbing = false;
    bool m_recording = false;
    bool m_capturing = false;
    bool m_floating = false;

    QWidget* m_spacer = nullptr;
    JUXCustomPushButton* m_connect = nullptr;
    JUXCustomPushButton* m_grab = nullptr;
    JUXCustomPushButton* m_batchStart = nullptr;
    JUXCustomPushButton* m_batchStop = nullptr;
    JUXCustomPushButton* m_capture = nullptr;
    JUXCustomPushButton* m_record = nullptr;
    JUXCustomPushButton* m_rotateLeft = nullptr;
    JUXCustomPushButton* m_rotateRight = nullptr;
    JUXCustomPushButton* m_crossLine = nullptr;
    JUXCustomPushButton* m_crossHelper = nullptr;
    QButtonGroup* m_group = nullptr;  // no parent: deleted by the bar
    // Positions in the bar's action list that the floating look hides.
    const QList<int> m_hiddenWhenFloating{1, 2, 4, 5, 6};
};
