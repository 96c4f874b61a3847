// ZELCaptureInfoThread: a render cell's statistics thread. While the cell is started it reads
// the camera every 100 ms (network statistics, rates, bandwidth, temperature, image number),
// formats the values as texts into one record and hands a copy to the GUI thread by a queued
// signal, so that slow feature reads never block the GUI.
#pragma once

#include "WOXCameraControl.h"

#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>

class QCameraTask;

class ZELCaptureInfoThread : public QThread
{
    Q_OBJECT

public:
    struct CCaptureInfo {
        bool bLostPacketSerious = false;
        QString strErrors;
        QString strPacketsLost;
        QString strImageNumber;
        QString strLineRate;
        QString strAcquisitionRate;
        QString strBandwidth;
        QString strDisplayRate;
        QString strTemperature;
    };

    // The running totals the loss alarm compares each round with.
    struct LossHistory {
        int64_t lastLostPackets = 0;
        int64_t lastPacketCount = 0;
    };

    static constexpr int kRoundMs = 100;

    explicit ZELCaptureInfoThread(QObject* parent = nullptr);
    ~ZELCaptureInfoThread() override;

    // A negative id stops the thread and waits for its end.
    void SetCamera(int cameraId);
    void SetFlags(int nFlags);
    int GetCamera() const { return m_cameraId.load(); }
    int GetFlags() const { return m_flags.load(); }

    // The record a run starts with.
    static CCaptureInfo ResetRecord();
    // One round of network statistics into the record (status is the statistics call's result).
    static void ApplyNetworkStats(int status, const WOX_MATCH_INFO_NET_DETECT& stats, int64_t packetSize,
                                  LossHistory& history, CCaptureInfo& record);
    // Display rate: the display's rate capped by the acquisition rate, 0 when nothing is shown.
    static QString DisplayRateText(float renderRate, float frameRate, bool hasFrame, bool grabbing, bool displayEnabled);
    static QString AcquisitionRateText(float measured, bool nodeRead, float resulting);

signals:
    void SigUpdateCaputure(QVariant oCaputureInfo);

protected:
    void run() override;

private:
    bool ReadNetworkStats(QCameraTask& task);
    bool ReadAcquisitionRate(QCameraTask& task);
    bool ReadLineRate(QCameraTask& task);
    bool ReadTemperature(QCameraTask& task);
    bool ReadCommonInfo(QCameraTask& task);
    void ResetInfo();
    void Publish();
    // Waits one round unless asked to stop meanwhile.
    void SleepRound();

    std::atomic<bool> m_stop{false};
    LossHistory m_history;  // worker thread
    int64_t m_packetSize = 0;  // worker thread
    std::atomic<int> m_cameraId{-1};
    CCaptureInfo m_record;  // worker thread
    std::atomic<int> m_flags{0};
    // Status features the camera's description lacks, found on the first read: asked for
    // once, not every round, since each failed read is logged. Worker thread; they hold for
    // the camera `cameraId` while it stays open.
    struct MissingFeatures {
        int cameraId = -1;
        bool resultingFrameRate = false;
        bool temperature = false;
    };
    MissingFeatures m_missing;

    QMutex m_sleepLock;  // guards the wake-up of SleepRound together with m_wake
    QWaitCondition m_wake;
};

Q_DECLARE_METATYPE(ZELCaptureInfoThread::CCaptureInfo)
