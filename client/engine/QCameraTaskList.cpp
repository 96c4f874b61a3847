/*
 * Keeps the camera entries in one locked list and finds them by a linear scan on index, position,
 * pointer or address. The three removal calls differ only in how they find the entry; all end in
 * RemoveAtLocked, which also notes the index and time that IsRecentlyRemoved reads. Lookups return
 * plain pointers after the lock is released, so such a pointer is good only until its entry is
 * removed. HoldCameraTask instead takes its hold on the task before it lets go of the lock.
 */
#include "QCameraTaskList.h"

#include "QCameraBasicTask.h"
#include "QCameraTask.h"

#include <chrono>
#include <new>

namespace {

QCameraTaskList* g_taskListInstance = nullptr;  // GUI thread

// A removal counts as recent up to and including this age.
constexpr int64_t kRecentRemovalMs = 500;

int64_t steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

QCameraTaskList* QCameraTaskList::GetInstance()
{
    if (!g_taskListInstance)
        g_taskListInstance = new (std::nothrow) QCameraTaskList;
    return g_taskListInstance;
}

void QCameraTaskList::DestroyInstance()
{
    delete g_taskListInstance;
    // Cleared so that a later GetInstance builds a new, empty registry instead of returning the
    // deleted one.
    g_taskListInstance = nullptr;
}

QCameraTaskList::QCameraTaskList() : m_nowMs(steadyNowMs) {}

QCameraTaskList::~QCameraTaskList()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (QCameraBasicTask* entry : m_entries)
        delete entry;
    m_entries.clear();
}

QCameraBasicTask* QCameraTaskList::AddCamera(int cameraIndex)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (QCameraBasicTask* entry : m_entries) {
        // Both indexes count: an entry just added for camera 3 blocks a second AddCamera(3) even
        // while its GetIndex() does not answer 3 yet. The lookups compare GetIndex() alone.
        if (entry->GetIndex() == cameraIndex || entry->m_reservedIndex == cameraIndex)
            return nullptr;
    }
    QCameraBasicTask* entry = QCameraBasicTask::Create();
    if (!entry)
        return nullptr;
    // Reserved under the same lock as the scan, so two threads adding one index cannot both
    // succeed.
    entry->m_reservedIndex = cameraIndex;
    m_entries.append(entry);
    return entry;
}

// The caller holds m_lock and has checked the position.
void QCameraTaskList::RemoveAtLocked(int position)
{
    QCameraBasicTask* entry = m_entries.at(position);
    m_lastRemovedIndex = entry->GetIndex();
    // Stamped before the delete, so time spent joining threads already counts towards the 500 ms.
    m_removedAtMs = m_nowMs();
    // Deleting the entry joins its camera's threads while lookups wait on the lock.
    delete entry;
    m_entries.remove(position);
}

void QCameraTaskList::RemoveCamera(int cameraIndex)
{
    if (cameraIndex < 0)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i)->GetIndex() == cameraIndex) {
            RemoveAtLocked(i);
            return;
        }
    }
}

void QCameraTaskList::RemoveCameraEntry(QCameraBasicTask* entry)
{
    if (!entry)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    const int position = m_entries.indexOf(entry);
    if (position >= 0)
        RemoveAtLocked(position);
}

void QCameraTaskList::RemoveCameraAt(int position)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (position >= 0 && position < m_entries.size())
        RemoveAtLocked(position);
}

QCameraBasicTask* QCameraTaskList::GetCamera(int cameraIndex)
{
    if (cameraIndex < 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    for (QCameraBasicTask* entry : m_entries) {
        if (entry->GetIndex() == cameraIndex)
            return entry;
    }
    return nullptr;
}

QCameraBasicTask* QCameraTaskList::GetCameraAt(int position)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Positions are not stable: a removal moves each later entry down by one, so the range is
    // checked under the lock.
    if (position < 0 || position >= m_entries.size())
        return nullptr;
    return m_entries.at(position);
}

QCameraBasicTask* QCameraTaskList::GetCameraByIp(uint32_t ip)
{
    if (ip == 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    for (QCameraBasicTask* entry : m_entries) {
        if (entry->GetCurrentIp() == ip)
            return entry;
    }
    return nullptr;
}

int QCameraTaskList::GetCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries.size();
}

bool QCameraTaskList::IsNoRenderStarted()
{
    for (QCameraBasicTask* entry : m_entries) {
        QCameraTask* task = entry->GetCameraTask();
        if (task && task->IsRenderStarted())
            return false;
    }
    return true;
}

bool QCameraTaskList::IsRecentlyRemoved(int cameraIndex)
{
    // Removed at 1000, an index is recent at 1500 but not at 1501. Removing another index replaces
    // it at once. The sign check keeps -1 from matching the initial m_lastRemovedIndex.
    return cameraIndex >= 0 && cameraIndex == m_lastRemovedIndex && m_nowMs() - m_removedAtMs <= kRecentRemovalMs;
}

void QCameraTaskList::SetClock(std::function<int64_t()> nowMs)
{
    // An empty function restores the steady clock, so m_nowMs can always be called. An earlier
    // removal stamp is not converted to the new clock.
    m_nowMs = nowMs ? std::move(nowMs) : std::function<int64_t()>(steadyNowMs);
}

// ---- Holding a camera task -----------------------------------------------------------------

QCameraBasicTask* QCameraTaskList::HoldCameraTask(int cameraIndex, QCameraTask** task)
{
    // Cleared before the other checks, so a null return never leaves an old pointer in *task.
    if (task)
        *task = nullptr;
    if (cameraIndex < 0 || !task)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    for (QCameraBasicTask* entry : m_entries) {
        if (entry->GetIndex() != cameraIndex)
            continue;
        *task = entry->HoldCameraTask();
        return *task ? entry : nullptr;
    }
    return nullptr;
}
