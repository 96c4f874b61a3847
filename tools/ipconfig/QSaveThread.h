// The IP configurator's worker: changes one camera (IP configuration type, address, mask,
// gateway, user-defined name) or a batch of cameras (configuration type and, for static,
// consecutive addresses) through the camera SDK, and the user-defined name through a
// GenICam node map of the camera's XML. One worker per window, one task at a time.
#pragma once

#include "BatchIpSetting.h"

#include "StructDeviceInfo.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace GenApi {
class CNodeMapRef;
}

class QSaveThread : public QThread
{
    Q_OBJECT
public:
    enum TaskKind : uint32_t { SingleTask = 0, BatchTask = 1 };

    explicit QSaveThread(QObject* parent = nullptr);
    ~QSaveThread() override;  // waits for a running task

    // Ignored while a task runs.
    void SetSingleTask(const QList<StructDeviceInfo>& devices, const CameraDeviceInfo& currentBlock,
                       const CameraDeviceInfo& newBlock);
    void SetBatchTask(const QList<StructDeviceInfo>& devices, const BatchIpSetting& setting);
    bool isTaskRunning() const { return m_running; }
    // The answer to SigAskUnchecked, given by its receiver before it returns.
    void setGoOnUnchecked(bool goOn) { m_uncheckedAnswer = goOn ? GoOn : Stop; }

    // Dotted text to an address: exactly four parts, else false.
    static bool DottedToAddress(const QString& text, uint32_t* address);

signals:
    // failed: something went wrong (else the change was refused before anything was sent).
    void SigShowMsg(QString strTitle, QString strContent, bool failed);
    void SigShowBatchInfo(long lCamID, QString srInfo, bool bFailed);
    // Whether `address` is free could not be checked (ping could not run or reach it): the
    // receiver asks the user and answers with setGoOnUnchecked before it returns. Asked once
    // per task; without an answer the task stops there.
    void SigAskUnchecked(QString address);
    void SigRefresh();
    void SigEndThread();

protected:
    void run() override;

private:
    bool CreateDevice();
    bool SetIPConfigType();
    bool SetIPAddrSubMaskAndGateWay();
    // Opens the camera and loads its description into the node map; what went wrong, or empty.
    QString LoadXMLFile();
    // Writes the new ID when it differs from the current one (and then sets *written); false,
    // with a message, when the camera did not take it.
    bool SetDeviceUserID(bool* written);
    void Cleanup();
    void RunBatch();
    void ReleaseRunState();
    // True when `address` answers a ping, or when it could not be checked and the user chose
    // not to go on (*stopped is then set): either way it is not to be used.
    bool addressTaken(uint32_t address, bool* stopped);

    static constexpr unsigned kXmlBufferSize = 0x300000;

    std::atomic<bool> m_running{false};
    enum UncheckedAnswer { NotAsked, GoOn, Stop };
    std::atomic<int> m_uncheckedAnswer{NotAsked};  // this task's answer to SigAskUnchecked
    // The task, written by the window before start and read by the run.
    mutable QMutex m_taskLock;  // guards the task fields below between window and run
    uint32_t m_taskKind = SingleTask;
    QList<StructDeviceInfo> m_devices;
    CameraDeviceInfo m_current{};
    CameraDeviceInfo m_new{};
    BatchIpSetting m_setting;

    // Run state: the worker's thread only.
    void* m_handle = nullptr;
    std::unique_ptr<GenApi::CNodeMapRef> m_nodeMap;
    std::vector<unsigned char> m_xmlBuffer;
};
