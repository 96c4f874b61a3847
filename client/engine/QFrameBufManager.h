// QFrameBufManager: the bounded frame queue between a camera's grab thread (pushes) and
// its save thread (pops). Frames are copied into preallocated nodes; when the saver falls
// behind, the newest frame overwrites the oldest waiting one and the drop count rises.
#pragma once

#include "CJuxSample.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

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
    // Copies the oldest frame into `dest` and zeroes the rest of `capacity`; false when
    // there is none, or when it does not fit (that frame is then discarded).
    bool PopFrame(void* dest, size_t capacity);

    // Fill percent (0..100), frames popped since creation or reset, frames dropped since
    // creation. Null out-parameters are skipped.
    void GetStatus(uint32_t* fillPercent, uint32_t* takenOut, uint32_t* dropped) const;
    uint32_t NodeCount() const { return m_nodeCount; }
    size_t NodeSize() const { return m_nodeSize; }

    // Every node becomes free and gets its original size back; taken out returns to 0;
    // the drop count stays.
    void Reset();
    // Every filled node becomes free.
    void Clear();

private:
    QFrameBufManager(std::unique_ptr<CJuxSample> pool, uint32_t nodeCount, size_t nodeSize);

    std::unique_ptr<CJuxSample> m_pool;
    mutable std::mutex m_lock;  // guards both queues of m_pool; never held while bytes are copied
    const uint32_t m_nodeCount;
    const size_t m_nodeSize;
    std::atomic<uint32_t> m_takenOut{0};
    std::atomic<uint32_t> m_dropped{0};
};
