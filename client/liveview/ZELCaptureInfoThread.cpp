/*
 * Polls one camera in rounds on a worker thread. Each round holds the camera task, reads the
 * values whose status bits are set, releases the task and publishes the record. While the thread
 * runs, the record, the loss history and the notes on missing features belong to it alone; other
 * threads steer it through the atomic stop flag, camera id and flags. SetCamera with a valid id
 * must come before the start, since it clears the stop flag and run ends at once when it gets no
 * task. Stopping sets the flag, wakes the sleeping round and waits for run to return.
 */
#include "ZELCaptureInfoThread.h"

#include "CameraTaskHold.h"
#include "LiveViewTypes.h"
#include "QCameraTask.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

// Built from the code point of the degree Celsius sign, so the source file's encoding does not
// matter.
const QString kDegreeCelsius = QString(QChar(0x2103));

int registerCaptureRecordType()
{
    return qRegisterMetaType<ZELCaptureInfoThread::CCaptureInfo>("ZELCaptureInfoThread::CCaptureInfo");
}

bool hasBit(int flags, int bit)
{
    // Takes a bit position, not a mask: flags 6 with bit 1 gives 3 & 1, which is true.
    return (flags >> bit) & 1;
}

}  // namespace

ZELCaptureInfoThread::ZELCaptureInfoThread(QObject* parent) : QThread(parent)
{
    // The static local makes the registration run once, however many threads objects are created.
    static const int registered = registerCaptureRecordType();
    (void)registered;
    ResetInfo();
}

ZELCaptureInfoThread::~ZELCaptureInfoThread()
{
    // The flag is set before the wake-up, so the woken round sees it. The wait at the end is
    // needed because run uses members that are destroyed right after.
    m_stop = true;
    m_cameraId = -1;
    {
        QMutexLocker guard(&m_sleepLock);
        m_wake.wakeAll();
    }
    quit();
    wait();
}

void ZELCaptureInfoThread::SetCamera(int cameraId)
{
    m_cameraId = cameraId;
    // A valid id does not start the thread, it only allows it to run; a loop already running takes
    // the new id in its next round.
    m_stop = cameraId < 0;
    if (cameraId < 0) {
        {
            QMutexLocker guard(&m_sleepLock);
            m_wake.wakeAll();
        }
        quit();
        wait();
    }
}

void ZELCaptureInfoThread::SetFlags(int nFlags)
{
    m_flags = nFlags;
}

ZELCaptureInfoThread::CCaptureInfo ZELCaptureInfoThread::ResetRecord()
{
    CCaptureInfo record;
    record.bLostPacketSerious = false;
    record.strErrors = QStringLiteral("0");
    record.strPacketsLost = QStringLiteral("0");
    record.strImageNumber = QStringLiteral("0");
    // Without a value the line rate is an empty text, not dashes, as ReadLineRate also leaves it.
    record.strLineRate.clear();
    record.strAcquisitionRate = QStringLiteral("--");
    record.strBandwidth = QStringLiteral("--");
    record.strDisplayRate = QStringLiteral("0");
    record.strTemperature = QStringLiteral("--") + kDegreeCelsius;
    return record;
}

void ZELCaptureInfoThread::ResetInfo()
{
    m_record = ResetRecord();
}

void ZELCaptureInfoThread::Publish()
{
    emit SigUpdateCaputure(QVariant::fromValue(m_record));
}

void ZELCaptureInfoThread::SleepRound()
{
    QMutexLocker guard(&m_sleepLock);
    // The flag is tested under the lock that the stopping side takes for its wake-up. A wake-up
    // therefore cannot fall between the test and the wait and cost a full round.
    if (!m_stop)
        m_wake.wait(&m_sleepLock, kRoundMs);
}

void ZELCaptureInfoThread::run()
{
    // Publishing the reset record first replaces the texts of an earlier run before any slow read
    // begins.
    ResetInfo();
    Publish();
    m_history = LossHistory();
    m_missing = MissingFeatures{};
    {
        CameraTaskHold hold(m_cameraId);
        if (!hold)
            return;
        WOX_CC_INTVALUE packetSize{};
        // Read once per run. If the read fails the size is 0, and ApplyNetworkStats then counts no
        // packets and raises no alarm.
        m_packetSize = hold.task()->GetIntegerNodeValue(QStringLiteral("GevSCPSPacketSize"), &packetSize)
                           ? int64_t(packetSize.nCurValue)
                           : 0;
    }
    while (!m_stop) {
        // The task is held for one round only, so closing the camera waits at most a round.
        const int cameraId = m_cameraId;
        CameraTaskHold hold(cameraId);
        if (!hold || m_stop)
            return;
        // What one camera lacks says nothing about another, so a new id starts with nothing marked
        // as missing.
        if (m_missing.cameraId != cameraId)
            m_missing = MissingFeatures{cameraId};
        QCameraTask& task = *hold.task();
        const int flags = m_flags;
        // Errors and lost packets come from one statistics call, so either bit asks for it. The
        // readers return false only when a stop was requested, which ends the run; a failed read
        // just changes the text.
        if ((hasBit(flags, STATUS_BIT_ERRORS) || hasBit(flags, STATUS_BIT_PACKETS_LOST)) && !ReadNetworkStats(task))
            return;
        if (hasBit(flags, STATUS_BIT_ACQUISITION_RATE) && !ReadAcquisitionRate(task))
            return;
        if (hasBit(flags, STATUS_BIT_LINE_RATE) && !ReadLineRate(task))
            return;
        if (hasBit(flags, STATUS_BIT_TEMPERATURE) && !ReadTemperature(task))
            return;
        if (!ReadCommonInfo(task))
            return;
        hold.release();
        Publish();
        SleepRound();
    }
}

void ZELCaptureInfoThread::ApplyNetworkStats(int status, const WOX_MATCH_INFO_NET_DETECT& stats, int64_t packetSize,
                                             LossHistory& history, CCaptureInfo& record)
{
    // The history is left alone on failure, so the next good round is compared with the last good
    // totals.
    if (status != 0) {
        record.strErrors = QStringLiteral("0");
        record.strPacketsLost = QStringLiteral("0");
        return;
    }
    // The first 100 are not shown: 130 gives 30 and 80 gives 0. The cast to a signed type comes
    // before the subtraction so that a small count cannot wrap.
    record.strErrors = QString::number(std::max<int64_t>(int64_t(stats.nLostFrameCount) - 100, 0));
    const int64_t packetCount = packetSize > 0 ? stats.nReceiveDataSize / packetSize : 0;
    const int64_t lost = stats.nLostPacketCount;
    record.bLostPacketSerious = false;
    // The ratio covers only what was added since the last good round, and the test avoids a
    // division by zero. If lost packets go from 100 to 150 while the count goes from 1000 to 1400,
    // the ratio is 50 / 400 = 0.125. That is above 0.1 with more than 100 lost in total, so the
    // alarm is set.
    if (packetCount != history.lastPacketCount) {
        const float ratio = float(lost - history.lastLostPackets) / float(packetCount - history.lastPacketCount);
        record.bLostPacketSerious = ratio - 0.0001f > 0.1f && lost > 100;
    }
    history.lastLostPackets = lost;
    history.lastPacketCount = packetCount;
    record.strPacketsLost = QString::number(std::max<int64_t>(lost - 100, 0));
}

bool ZELCaptureInfoThread::ReadNetworkStats(QCameraTask& task)
{
    if (m_stop)
        return false;
    WOX_MATCH_INFO_NET_DETECT stats{};
    const int status = task.GetMatchInfoNetDetect(&stats);
    ApplyNetworkStats(status, stats, m_packetSize, m_history, m_record);
    return true;
}

QString ZELCaptureInfoThread::AcquisitionRateText(float measured, bool nodeRead, float resulting)
{
    float rate = measured;
    // A measured 31.2 with a resulting rate of 30 is shown as 30.00; a negative rate is shown as
    // dashes.
    if (nodeRead && rate > resulting)
        rate = resulting;
    return rate >= 0.0f ? QString::number(double(rate), 'f', 2) : QStringLiteral("--");
}

bool ZELCaptureInfoThread::ReadAcquisitionRate(QCameraTask& task)
{
    if (m_stop)
        return false;
    // A stopped camera delivers nothing: the last rate of the stream is not its rate now.
    if (!task.IsGrabbing()) {
        m_record.strAcquisitionRate = AcquisitionRateText(0.0f, false, 0.0f);
        return true;
    }
    WOX_CC_FLOATVALUE resulting{};
    int status = 0;
    const bool read = !m_missing.resultingFrameRate &&
                      task.GetFloatNodeValue(QStringLiteral("ResultingFrameRate"), &resulting, &status);
    // Only this status marks the feature as missing. After any other failure it is asked for again
    // in the next round.
    if (!read && status == int(WOX_E_GC_ARGUMENT))
        m_missing.resultingFrameRate = true;
    m_record.strAcquisitionRate = AcquisitionRateText(task.GetFrameRate(), read, resulting.fCurValue);
    return true;
}

bool ZELCaptureInfoThread::ReadLineRate(QCameraTask& task)
{
    if (m_stop)
        return false;
    // Cleared first, so that a failed read does not leave the last round's rate standing.
    m_record.strLineRate.clear();
    int lineRate = 0;
    if (task.GetResultingLineRate(lineRate))
        m_record.strLineRate = QString::number(lineRate);
    return true;
}

bool ZELCaptureInfoThread::ReadTemperature(QCameraTask& task)
{
    if (m_stop)
        return false;
    WOX_CC_FLOATVALUE value{};
    int status = 0;
    const bool read = !m_missing.temperature &&
                      task.GetFloatNodeValue(QStringLiteral("DeviceTemperature"), &value, &status);
    if (!read && status == int(WOX_E_GC_ARGUMENT))
        m_missing.temperature = true;
    if (read)
        m_record.strTemperature = QString::number(double(value.fCurValue), 'f', 1) + kDegreeCelsius;
    else
        m_record.strTemperature = QStringLiteral("--") + kDegreeCelsius;
    return true;
}

QString ZELCaptureInfoThread::DisplayRateText(float renderRate, float frameRate, bool hasFrame, bool grabbing,
                                              bool displayEnabled)
{
    float r = renderRate;
    // A render rate of 60 at a frame rate of 24.7 becomes 24.7 and is shown as 24, since the
    // result is rounded down.
    if (frameRate < r - 0.0001f)
        r = frameRate;
    // A frame that stays on screen after grabbing has stopped counts as 0, as does a disabled
    // display.
    if (r < 0.0f || (hasFrame && !grabbing) || !displayEnabled || !hasFrame)
        r = 0.0f;
    return QString::number(qint64(std::floor(double(r))));
}

bool ZELCaptureInfoThread::ReadCommonInfo(QCameraTask& task)
{
    if (m_stop)
        return false;
    const int flags = m_flags;
    if (hasBit(flags, STATUS_BIT_IMAGE_NUMBER))
        m_record.strImageNumber = QString::number(task.GetFrameCount());
    if (hasBit(flags, STATUS_BIT_BANDWIDTH)) {
        // A camera that is not grabbing shows 0.0, whatever the last measurement was; dashes stand
        // for a negative measurement.
        const float bandwidth = task.IsGrabbing() ? task.GetBandwidth() : 0.0f;
        m_record.strBandwidth = bandwidth >= 0.0f ? QString::number(double(bandwidth), 'f', 1) : QStringLiteral("--");
    }
    if (hasBit(flags, STATUS_BIT_DISPLAY_RATE))
        m_record.strDisplayRate = DisplayRateText(task.GetActualRenderRate(), task.GetFrameRate(), task.HasFrame(),
                                                  task.IsGrabbing(), task.IsDisplayEnabled());
    return true;
}
