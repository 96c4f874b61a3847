// QCameraTaskList: the client's one registry of cameras by camera index. Every part of
// the client reaches a camera through it; it owns its entries.
#pragma once

#include <QVector>

#include <cstdint>
#include <functional>
#include <mutex>

class QCameraBasicTask;
class QCameraTask;

class QCameraTaskList
{
public:
    // Created on first use (GUI thread); null only when it cannot be created.
    static QCameraTaskList* GetInstance();
    // Deletes every entry (closing their cameras) and the registry.
    static void DestroyInstance();

    // A new blank entry, or null when an entry for the index exists (or memory runs out).
    QCameraBasicTask* AddCamera(int cameraIndex);
    // Deletes the entry (and its camera task) under the registry lock.
    void RemoveCamera(int cameraIndex);
    void RemoveCameraEntry(QCameraBasicTask* entry);
    void RemoveCameraAt(int position);

    QCameraBasicTask* GetCamera(int cameraIndex);
    QCameraBasicTask* GetCameraAt(int position);
    QCameraBasicTask* GetCameraByIp(uint32_t ip);
    int GetCount();

    // No entry's camera task has its display threads running (GUI thread, no lock).
    bool IsNoRenderStarted();
    // The index was removed last, at most 500 ms ago (GUI thread, no lock).
    bool IsRecentlyRemoved(int cameraIndex);

    // Test seam: a monotonic clock in milliseconds for the removal window.
    void SetClock(std::function<int64_t()> nowMs);

    // ---- Holding a camera task (see QCameraBasicTask::HoldCameraTask) ------------------
    // Looks the entry up and holds its task under the registry lock, so that the entry is
    // not removed between the two. Returns the entry and sets *task, or returns null when
    // the camera is absent or has no task. The caller releases through the entry.
    QCameraBasicTask* HoldCameraTask(int cameraIndex, QCameraTask** task);

private:
    QCameraTaskList();
    ~QCameraTaskList();
    void RemoveAtLocked(int position);

    std::mutex m_lock;  // guards m_entries (and every entry's reserved index)
    QVector<QCameraBasicTask*> m_entries;  // owned, in insertion order
    int m_lastRemovedIndex = -1;
    int64_t m_removedAtMs = 0;
    std::function<int64_t()> m_nowMs;
};
