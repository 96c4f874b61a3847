// QFrameBufManager: the bounded frame queue between a camera's grab thread (pushes) and
// its save thread (takes). Frames are copied into preallocated nodes; when the saver falls
// behind, the newest frame overwrites the oldest waiting one and the drop count rises.
// Nodes added by Reserve are prepared by a background thread and join the queue only once
// their memory is backed: a push never pays for it and never waits for it. That thread takes
// no lock of the queue's: it hands each node over through a list of its own, and the next
// caller that holds the queue's lock anyway takes it in. Low in priority, it is often taken
// off its core; it can never be so while a push waits for it.
#pragma once

#include "CJuxSample.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class QFrameBufManager
{
public:
    // A queue of `nodeCount` empty nodes of `nodeSize` bytes; null when memory runs out
    // or when either number is 0 (such a queue could hold no frame).
    static QFrameBufManager* Create(uint32_t nodeCount, size_t nodeSize);
    virtual ~QFrameBufManager();
    QFrameBufManager(const QFrameBufManager&) = delete;
    QFrameBufManager& operator=(const QFrameBufManager&) = delete;

    // Copies one frame block (image bytes followed by its frame record) into the queue.
    // Never fails loudly: a frame that cannot be stored is counted as dropped.
    void PushFrame(const void* frame, size_t length);
    // Counts a frame that never reached the queue (its copy fell behind) as dropped.
    void CountDropped() { m_dropped.fetch_add(1, std::memory_order_relaxed); }
    // Copies the oldest frame into `dest` and zeroes the rest of `capacity`; false when
    // there is none, or when it does not fit (that frame is then discarded).
    bool PopFrame(void* dest, size_t capacity);

    // The oldest frame without a copy: its node leaves the queue (counted as taken out)
    // until it is handed back with ReturnFrame; null when no frame waits. Pushes never
    // touch a node that is out.
    JuxNode* TakeFrame();
    void ReturnFrame(JuxNode* node);

    // Asks for empty nodes until the queue has `nodeCount`, and returns at once: a thread
    // of background priority makes them and writes their pages once, and each joins the
    // queue when it is ready. Until then the queue holds what it has, and a frame that finds
    // no node is dropped and counted as when the queue is full. When memory runs out the
    // queue keeps the nodes made so far. False when the preparing thread cannot start.
    bool Reserve(uint32_t nodeCount);
    // Nodes asked for by Reserve and not yet in the queue.
    uint32_t PendingNodes() const;
    // Waits until the preparation Reserve started is over (every node in, or memory out).
    void WaitUntilPrepared();

    // Fill percent (0..100: 0 only when empty, 100 only when full), frames taken out since
    // creation or reset, frames dropped since creation. Null out-parameters are skipped.
    void GetStatus(uint32_t* fillPercent, uint32_t* takenOut, uint32_t* dropped) const;
    // Nodes the queue has now (nodes taken out included).
    uint32_t NodeCount() const;
    // Frames waiting to be taken.
    uint32_t FilledCount() const;
    size_t NodeSize() const { return m_nodeSize; }

    // Every node becomes free and gets its original size back; taken out returns to 0; the
    // drop count stays. The queue goes back to the node count it was created with (a node
    // taken out is released when it comes back), or with `keepPrepared` keeps the nodes it
    // has, ready for the next reserve of the same frame size: no page of theirs is written
    // again. A preparation under way stops where it is either way.
    void Reset(bool keepPrepared = false);
    // Every filled node becomes free.
    void Clear();

private:
    QFrameBufManager(std::unique_ptr<CJuxSample> pool, uint32_t nodeCount, size_t nodeSize);
    // Frees nodes while the pool has more than m_wantedNodes (lock held); returns them for
    // deletion outside the lock.
    JuxNode* TrimLocked();
    // Takes the nodes the preparing thread handed over into the pool, as many as are wanted
    // (lock held); returns the rest for deletion outside the lock.
    JuxNode* AdoptPreparedLocked() const;
    // The preparing thread: makes nodes while the queue and what it handed over are fewer
    // than m_wantedNodes.
    void PrepareNodes();
    // True while the queue wants more nodes than it has and has been handed; read without
    // the lock.
    bool NeedsNodes() const;

    // Written under m_lock; read anywhere.
    std::unique_ptr<CJuxSample> m_pool;
    mutable std::mutex m_lock;  // guards m_pool; never held while bytes are copied
    const uint32_t m_createdNodes;
    // Written under m_lock, and by the preparing thread when memory runs out.
    std::atomic<uint32_t> m_wantedNodes;
    mutable std::atomic<uint32_t> m_poolNodes;  // the pool's count, updated under m_lock
    const size_t m_nodeSize;
    std::atomic<uint32_t> m_takenOut{0};
    std::atomic<uint32_t> m_dropped{0};

    std::mutex m_preparerLock;  // guards starting and joining m_preparer; taken before m_lock
    std::thread m_preparer;
    std::atomic<bool> m_preparing{false};  // a preparing thread is at work, or about to be
    std::atomic<bool> m_stopPreparing{false};
    // Nodes made and written by the preparing thread, not yet in the pool: pushed by it alone,
    // taken all at once under m_lock.
    mutable std::atomic<JuxNode*> m_prepared{nullptr};
    mutable std::atomic<uint32_t> m_preparedCount{0};
    // Held by the preparing thread while it makes a node: whoever holds it keeps the
    // nodes asked for pending.
    std::mutex m_prepareGate;
    friend struct QFrameBufManagerTestAccess;
};
