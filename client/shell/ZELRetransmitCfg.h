// "Packet Resend" page of the options dialog: whether GigE packet resend is requested,
// the largest share of packets that may be resent and the resend time-out. The page
// loads the stored values when it is built and stores them only when asked. Its texts
// are translated once, when it is built.
#pragma once

#include <QWidget>

class QLabel;
class QIntegerParamSetCtrl;
class JUXCustomCheckBox;
class JUXCustomSpinBox;

class ZELRetransmitCfg : public QWidget
{
public:
    // Builds, lays out and loads; throws std::bad_alloc when a control cannot be created.
    explicit ZELRetransmitCfg(QWidget* parent = nullptr);

    // Copies the three controls into the settings object.
    void SaveToCfg();

private:
    JUXCustomCheckBox* m_resend = nullptr;
    QLabel* m_resendLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
    QIntegerParamSetCtrl* m_percent = nullptr;
    QLabel* m_timeLabel = nullptr;
    JUXCustomSpinBox* m_time = nullptr;
};
