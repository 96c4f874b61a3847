// QCameraBasicTask: one camera's entry in the registry: its index, name, device
// information and, while connected, its camera task. It opens a camera as a whole
// (connect, then the client's settings) and closes it.
#pragma once

#include "WOXCameraControl.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class QCameraTask;
struct _STRUCT_DEVICE_INFO_;
using StructDeviceInfo = _STRUCT_DEVICE_INFO_;

class QCameraBasicTask
{
public:
    // A blank entry (index -1, no name, zero device information, no task); null when
    // memory runs out.
    static QCameraBasicTask* Create();
    ~QCameraBasicTask();
    QCameraBasicTask(const QCameraBasicTask&) = delete;
    QCameraBasicTask& operator=(const QCameraBasicTask&) = delete;

    // Stores the camera index and a copy of the record's camera block.
    void SetDeviceInfo(int cameraIndex, const StructDeviceInfo& record);
    void SetDeviceInfo(int cameraIndex, const CameraDeviceInfo& deviceInfo);
    // Replaces the device information here and in the camera task (which then closes
    // its device); for a camera that is not connected.
    void UpdateDeviceInfo(const CameraDeviceInfo& deviceInfo);
    void SetCameraName(const QString& name);

    int GetIndex() const { return m_index.load(); }
    QString GetCameraName() const;
    CameraDeviceInfo GetDeviceInfo() const;
    QCameraTask* GetCameraTask() const { return m_task.load(); }
    uint32_t GetTLayerType() const;  // 1 GigE, 4 USB3
    QString GetModelName() const;
    QString GetSerialNumber() const;
    uint32_t GetCurrentIp() const;
    uint32_t GetHostIp() const;  // 0xFFFFFFFF (-1) for a camera that is not GigE
    int GetDeviceScanType() const;  // "DeviceScanType", -1 when it cannot be read

    // mode: 0 controller and data receiver, 1 controller, 2 data receiver (monitor access).
    int _ConnectCamera(int mode);
    int _DisConnectCamera();
    int ForceIP(uint32_t ip, uint32_t mask, uint32_t gateway);
    void _OnAutoSetPacketSize();

    // The packet size for the SDK's optimal-size answer within the camera's range of
    // "GevSCPSPacketSize": clamped, then rounded down onto the increment grid from the
    // minimum (an increment of 0 counts as 1). False when the answer is an error status
    // (or 0), in which case the packet size must stay as it is.
    static bool PacketSizeFor(int optimal, const WOX_CC_INTVALUE& range, uint32_t* size);

    // ---- Holding the camera task across long calls -------------------------------------
    // A worker thread that uses the task for a long time (a camera file copy, a feature-set
    // run, a page's polling read) holds it; deleting the task waits until every hold is
    // released, so the task is never freed under a running call. Null when there is no
    // task or it is being deleted; otherwise the caller must call ReleaseCameraTask once.
    // Prefer CameraTaskHold, which looks the entry up and holds under the registry lock.
    QCameraTask* HoldCameraTask();
    void ReleaseCameraTask();

private:
    friend class QCameraTaskList;
    QCameraBasicTask();
    // Creates the camera task when there is none; false when that fails.
    bool EnsureTask();
    void DeleteTask();

    std::atomic<int> m_index{-1};
    int m_reservedIndex = -1;  // the index the registry added the entry for (registry lock)
    mutable std::mutex m_lock;  // guards m_name and m_deviceInfo
    QString m_name;
    CameraDeviceInfo m_deviceInfo;
    std::atomic<QCameraTask*> m_task{nullptr};  // owned; changed on the GUI thread only

    std::mutex m_holdLock;  // guards m_holds and the removal of m_task in DeleteTask
    std::condition_variable m_holdReleased;
    int m_holds = 0;
};
