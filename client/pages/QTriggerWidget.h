// The "Triggering" page of the "Basic Features" dialog: trigger selector, mode, source and
// activation, line selector and mode, trigger delay, a software trigger button and the
// camera engine's fixed-interval software trigger. Every edit is written at once, with a
// change notice; the page reads the camera on the GUI thread.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class JUXCustomCheckBox;
class JUXCustomGroupBox;
class JUXCustomPropertyComboBox;
class JUXCustomPushButton;
class JUXCustomSpinBox;
class QSliderSpinCtrl;

class QTriggerWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTriggerOnSettleMs = 500;

    explicit QTriggerWidget(QWidget* parent = nullptr);

    void Refresh();
    int interval() const { return m_interval; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    bool SetSelectorChanged(QString strNodeName, int nValue, JUXCustomPropertyComboBox* pCommbox);
    bool SetModeChanged(QString strNodeName, int nValue, JUXCustomPropertyComboBox* pCommbox);
    bool SetSourceChanged(QString strNodeName, int nValue, JUXCustomPropertyComboBox* pCommbox);
    bool SetTriggerActiveChanged(QString strNodeName, int nValue, JUXCustomPropertyComboBox* pCommbox);
    bool SetLineSelectorChanged(QString strNodeName, int nValue, JUXCustomPropertyComboBox* pCommbox);
    bool SetLineModeChanged(QString strNodeName, int nValue, JUXCustomPropertyComboBox* pCommbox);
    bool SetTrigDelay(float fValue);
    void OnSoftWareBtn();
    void OnCheckAutoTimer(int nState);
    void OnTimerSpinChanged(int nValue);

private:
    enum Box { BoxSelector, BoxMode, BoxSource, BoxActivation, BoxLineSelector, BoxLineMode, BoxCount };

    bool Connect();
    void Layout();
    void RetranslateUi();
    bool WriteEnum(const QString& node, int value);
    void RefreshSoftwareTrigger();

    int m_interval = 1000;
    bool m_built = false;
    JUXCustomGroupBox* m_groups[BoxCount] = {};
    JUXCustomPropertyComboBox* m_boxes[BoxCount] = {};
    JUXCustomGroupBox* m_delayGroup = nullptr;
    QSliderSpinCtrl* m_delay = nullptr;
    QLabel* m_delayUnit = nullptr;
    QLabel* m_minCaption = nullptr;
    QLabel* m_minValue = nullptr;
    QLabel* m_maxCaption = nullptr;
    QLabel* m_maxValue = nullptr;
    JUXCustomPushButton* m_softwareButton = nullptr;
    JUXCustomCheckBox* m_fixedInterval = nullptr;
    JUXCustomSpinBox* m_intervalSpin = nullptr;
    QLabel* m_msLabel = nullptr;

public:
    // For the tests.
    QLabel* minDelayLabel() const { return m_minValue; }
    QLabel* maxDelayLabel() const { return m_maxValue; }
    QLabel* msLabel() const { return m_msLabel; }
};
