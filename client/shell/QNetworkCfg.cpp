/*
 * Edits two stored network switches and, for one camera, the bandwidth of its stream. The switches
 * are read by load and written back by SaveToCfg, while a new bandwidth goes to the camera at
 * once: OnSetBandWidth turns it into a packet delay and writes that, and RefreshBandwidth reads
 * size and delay back to show what the camera really uses. SetCamera must name the camera first.
 * Each camera access takes its own hold and is skipped when that fails, which leaves the display
 * as it was.
 */
#include "QNetworkCfg.h"

#include "CameraTaskHold.h"
#include "Evlog.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomGroupBox.h"
#include "QCameraTask.h"
#include "QIntegerParamSetCtrl.h"
#include "QLocalCfg.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cstdint>
#include <new>

namespace {

const char* const kPacketSizeNode = "GevSCPSPacketSize";
const char* const kPacketDelayNode = "GevSCPD";

// Bytes of a stream packet that are not image data (IP, UDP and GVSP headers), and the
// inter-packet gap the formula adds to the delay.
constexpr qlonglong kPacketOverhead = 36;
constexpr qlonglong kPacketGap = 18;
// A share of 1.0 stands for 1000 Mbps, the same as kBandwidthMax.
constexpr float kMbpsPerShare = 1000.0f;

constexpr int kBandwidthMin = 0;
constexpr int kBandwidthMax = 1000;
constexpr int kColumnSpacing = 10;
constexpr qulonglong kDelayLimit = UINT32_MAX;  // the feature is a 32-bit register
const char* const kNetworkLabelStyleB = "QLabel{color:#666666; font-size:14px; font-family: Segoe UI;}";

}  // namespace

QNetworkCfg::QNetworkCfg(QWidget* parent) : QOptionsPage(parent)
{
    // Virtual calls from a constructor reach the versions of the class under construction, so
    // these belong here and not in the base constructor.
    build();
    load();
}

void QNetworkCfg::build()
{
    try {
        m_ui.autoCheck = new JUXCustomCheckBox(this);
        m_ui.autoCheckHint = new QLabel(this);
        m_ui.dropFrame = new JUXCustomCheckBox(this);
        m_ui.dropFrameHint = new QLabel(this);
        m_ui.bandwidthGroup = new JUXCustomGroupBox(this);
        m_ui.bandwidth = new QIntegerParamSetCtrl(m_ui.bandwidthGroup);
        m_ui.unit = new QLabel(QStringLiteral("Mbps"), m_ui.bandwidthGroup);
        // The dashes stand until RefreshBandwidth reads real values.
        m_ui.packetSize = new QLabel(tr("Packet Size: -- B"), m_ui.bandwidthGroup);
        m_ui.packetDelay = new QLabel(tr("Packet Delay: --"), m_ui.bandwidthGroup);

        m_ui.autoCheck->setObjectName(QStringLiteral("autoCheckNetwork"));
        m_ui.dropFrame->setObjectName(QStringLiteral("dropFrame"));
        m_ui.bandwidthGroup->setObjectName(QStringLiteral("bandwidthGroup"));
        m_ui.bandwidth->setObjectName(QStringLiteral("bandwidth"));
        m_ui.packetSize->setObjectName(QStringLiteral("packetSize"));
        m_ui.packetDelay->setObjectName(QStringLiteral("packetDelay"));

        const QString style = QString::fromLatin1(kNetworkLabelStyleB);
        for (QLabel* label : {m_ui.autoCheckHint, m_ui.dropFrameHint, m_ui.unit, m_ui.packetSize, m_ui.packetDelay})
            label->setStyleSheet(style);
        m_ui.autoCheckHint->setWordWrap(true);
        m_ui.dropFrameHint->setWordWrap(true);
        m_ui.bandwidth->SetRange(kBandwidthMin, kBandwidthMax);

        auto* grid = new QGridLayout(m_ui.bandwidthGroup);
        grid->addWidget(m_ui.bandwidth, 0, 0, 1, 5);
        grid->addWidget(m_ui.unit, 0, 6);
        grid->addWidget(m_ui.packetSize, 1, 0, 1, 2);
        grid->addWidget(m_ui.packetDelay, 1, 3, 1, 5);

        m_ui.page = new QVBoxLayout(this);
        m_ui.page->setSpacing(kColumnSpacing);
        m_ui.page->addWidget(m_ui.autoCheck);
        m_ui.page->addWidget(m_ui.autoCheckHint);
        m_ui.page->addWidget(m_ui.dropFrame);
        m_ui.page->addWidget(m_ui.dropFrameHint);
        m_ui.page->addSpacing(kColumnSpacing);
        m_ui.page->addWidget(m_ui.bandwidthGroup);
        m_ui.page->addStretch();

        // Connected after SetRange, so setting up the control cannot write to a camera. A failed
        // connection takes the same clean-up path as a failed allocation.
        if (!connect(m_ui.bandwidth, &QIntegerParamSetCtrl::SigValueChanged, this, &QNetworkCfg::OnSetBandWidth))
            throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        destroyChildren();
        throw;
    }
    retranslate();
}

void QNetworkCfg::forgetControls()
{
    // The null tests in the other methods rely on this: with the pointers reset they return early
    // instead of using destroyed controls.
    m_ui = Controls{};
}

void QNetworkCfg::load()
{
    const QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (!cfg || !m_ui.autoCheck)
        return;
    m_ui.autoCheck->setChecked(cfg->GetAutoCheckNetwork());
    m_ui.dropFrame->setChecked(cfg->GetAutoLostPacketConfig());
}

void QNetworkCfg::SaveToCfg()
{
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (!cfg || !m_ui.autoCheck)
        return;
    cfg->SetAutoCheckNetwork(m_ui.autoCheck->isChecked());
    cfg->SetAutoLostPacketConfig(m_ui.dropFrame->isChecked());
}

// The id is kept even when there are no controls. Camera values are read here just when the
// bandwidth part is shown.
void QNetworkCfg::SetCamera(int cameraId, bool showBandwidth)
{
    m_cameraId = cameraId;
    if (!m_ui.bandwidthGroup)
        return;
    for (QWidget* widget : {static_cast<QWidget*>(m_ui.bandwidthGroup), static_cast<QWidget*>(m_ui.bandwidth),
                            static_cast<QWidget*>(m_ui.unit), static_cast<QWidget*>(m_ui.packetSize),
                            static_cast<QWidget*>(m_ui.packetDelay)})
        widget->setVisible(showBandwidth);
    if (showBandwidth)
        RefreshBandwidth();
}

// Three results let callers tell a missing camera from a failed read, and the getters log just the
// latter. The two pointers may be null and are written on success alone, so a caller's initial
// value survives a failure.
QNetworkCfg::ReadResult QNetworkCfg::readInteger(const char* node, qulonglong* value, qulonglong* maximum)
{
    CameraTaskHold hold(m_cameraId);
    if (!hold)
        return ReadResult::NoCamera;
    WOX_CC_INTVALUE record{};
    if (!hold.task()->GetIntegerNodeValue(QString::fromLatin1(node), &record))
        return ReadResult::Refused;
    if (value)
        *value = record.nCurValue;
    if (maximum)
        *maximum = record.nMax;
    return ReadResult::Done;
}

bool QNetworkCfg::GetPacketSize(qulonglong* value)
{
    const ReadResult result = readInteger(kPacketSizeNode, value, nullptr);
    if (result == ReadResult::Refused)
        EVLOG_AT(5, "ZEL", "QNetworkCfg::GetPacketSize", "Get GevSCPSPacketSize failed.");
    return result == ReadResult::Done;
}

bool QNetworkCfg::GetPacketDelay(qulonglong* value)
{
    const ReadResult result = readInteger(kPacketDelayNode, value, nullptr);
    if (result == ReadResult::Refused)
        EVLOG_AT(5, "ZEL", "QNetworkCfg::GetPacketDelay", "Get PacketDelay failed.");
    return result == ReadResult::Done;
}

// The mask cuts, it does not clamp: 4294967296 would become 0, the fastest stream, so the value
// has to be in range already.
void QNetworkCfg::SetPacketDelay(qulonglong value)
{
    CameraTaskHold hold(m_cameraId);
    if (!hold)
        return;
    // A refused write shows itself: the refresh that follows reads the unchanged delay.
    hold.task()->SetIntegerNodeValue(QString::fromLatin1(kPacketDelayNode), uint32_t(value & kDelayLimit));
}

void QNetworkCfg::RefreshBandwidth()
{
    if (!m_ui.bandwidth)
        return;
    qulonglong packetSize = 0;
    qulonglong packetDelay = 0;
    // Each label changes when its own read succeeds; the bandwidth needs both values.
    const bool haveSize = GetPacketSize(&packetSize);
    if (haveSize)
        m_ui.packetSize->setText(tr("Packet Size: %1 B").arg(packetSize));
    const bool haveDelay = GetPacketDelay(&packetDelay);
    if (haveDelay)
        m_ui.packetDelay->setText(tr("Packet Delay: %1").arg(packetDelay));
    if (haveSize && haveDelay) {
        // Share of the line time that carries image bytes: payload over payload, headers,
        // gap and delay. Both feature values are 32-bit, so the sums cannot overflow.
        const qlonglong payload = qlonglong(packetSize) - kPacketOverhead;
        // At least 18, so the division below is not by zero. Size 1500 and delay 0 give 1464 /
        // 1518 * 1000, shown as 964 after truncation; delay 1410 gives 1464 / 2928, which is 500.
        const qlonglong period = qlonglong(packetDelay) + kPacketGap + qlonglong(packetSize);
        const float mbps = float(payload) / float(period) * kMbpsPerShare;
        m_ui.bandwidth->SetValue(int(mbps));
    }
    // The bandwidth cannot be edited while the camera is grabbing; without a camera the control
    // keeps its state.
    CameraTaskHold hold(m_cameraId);
    if (hold)
        m_ui.bandwidth->setEnabled(!hold.task()->IsGrabbing());
}

void QNetworkCfg::OnSetBandWidth(int nValue)
{
    qulonglong packetSize = 0;
    if (!GetPacketSize(&packetSize))
        return;
    const float share = float(nValue) / kMbpsPerShare;
    // The formula of RefreshBandwidth solved for the delay. At size 1500, 500 Mbps give 1464 / 0.5
    // - 1500 - 18 = 1410, and 1000 Mbps give -54, which becomes 0. A bandwidth of 0 divides by
    // zero, which at this size yields infinity and ends in the upper limit.
    const float delay = float(qlonglong(packetSize) - kPacketOverhead) / share - float(packetSize) - float(kPacketGap);
    // A bandwidth above what the packet size allows without delay asks for the fastest
    // stream (delay 0), a bandwidth of 0 or one too low for the camera's largest delay for
    // the slowest. Converting an out-of-range float is undefined, so clamp before it.
    qulonglong upper = kDelayLimit;
    qulonglong maximum = 0;
    // A failed read or a maximum of 0 keeps the 32-bit limit.
    if (readInteger(kPacketDelayNode, nullptr, &maximum) == ReadResult::Done && maximum > 0)
        upper = maximum;
    qulonglong value = 0;
    if (delay >= float(upper))
        value = upper;
    else if (delay > 0.0f)
        value = qulonglong(qlonglong(delay));
    SetPacketDelay(value);
    // Shows what was reached rather than what was asked: at size 1500 and delay 0, a request for
    // 1000 comes back as 964.
    RefreshBandwidth();
}

void QNetworkCfg::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // retranslate leaves out the two packet labels, as their text contains values; this writes
        // them anew from the camera.
        RefreshBandwidth();
    }
}

void QNetworkCfg::retranslate()
{
    if (!m_ui.autoCheck)
        return;
    m_ui.autoCheck->setText(tr("Automatic Network Detection"));
    m_ui.autoCheckHint->setText(tr("Enable setting the Packet Size value automatically according to the network when "
                                   "the camera is connected."));
    m_ui.dropFrame->setText(tr("Adaptive Drop Frame"));
    m_ui.dropFrameHint->setText(tr("Enable dropping frame and adding one to the error number in the status bar "
                                   "automatically if packet loss occurs during the transmission of one frame."));
    m_ui.bandwidthGroup->setTitle(tr("Bandwidth Control"));
}
