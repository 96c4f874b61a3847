#include "QFrameBufManager.h"

#include <cstring>
#include <new>

QFrameBufManager* QFrameBufManager::Create(uint32_t nodeCount, size_t nodeSize)
{
    if (nodeCount == 0 || nodeSize == 0)
        return nullptr;
    std::unique_ptr<CJuxSample> pool = CJuxSample::Create(nodeCount, nodeSize);
    if (!pool)
        return nullptr;
    return new (std::nothrow) QFrameBufManager(std::move(pool), nodeCount, nodeSize);
}

QFrameBufManager::QFrameBufManager(std::unique_ptr<CJuxSample> pool, uint32_t nodeCount, size_t nodeSize)
    : m_pool(std::move(pool)), m_nodeCount(nodeCount), m_nodeSize(nodeSize)
{
}

QFrameBufManager::~QFrameBufManager() = default;

void QFrameBufManager::PushFrame(const void* frame, size_t length)
{
    if (!frame || !m_pool)
        return;

    JuxNode* node = nullptr;
    bool overwrite = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        node = m_pool->TakeFree();
        if (!node) {
            node = m_pool->TakeFilled();  // the oldest waiting frame gives way
            overwrite = node != nullptr;
        }
    }
    if (!node) {
        // Every node is in use by a copy in flight; this frame is lost.
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    // The node is in neither queue now: it is ours alone while the bytes are copied.
    if (length > node->capacity && !CJuxSample::ResizeNode(node, length)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pool->AppendFree(node);
        m_dropped.fetch_add(overwrite ? 2 : 1, std::memory_order_relaxed);
        return;
    }
    std::memcpy(node->buffer.get(), frame, length);
    node->length = length;
    if (overwrite)
        m_dropped.fetch_add(1, std::memory_order_relaxed);

    std::lock_guard<std::mutex> guard(m_lock);
    m_pool->AppendFilled(node);
}

bool QFrameBufManager::PopFrame(void* dest, size_t capacity)
{
    if (!dest || !m_pool)
        return false;

    JuxNode* node = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        node = m_pool->TakeFilled();
        if (!node)
            return false;
        if (!node->buffer || node->length == 0 || node->length > capacity) {
            m_pool->AppendFree(node);
            return false;
        }
    }

    auto* out = static_cast<uint8_t*>(dest);
    std::memcpy(out, node->buffer.get(), node->length);
    std::memset(out + node->length, 0, capacity - node->length);

    std::lock_guard<std::mutex> guard(m_lock);
    m_pool->AppendFree(node);
    m_takenOut.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void QFrameBufManager::GetStatus(uint32_t* fillPercent, uint32_t* takenOut, uint32_t* dropped) const
{
    if (!m_pool || m_nodeCount == 0)
        return;
    uint32_t filled = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        filled = m_pool->FilledCount();
    }
    if (fillPercent) {
        const float percent = float(filled) / float(m_nodeCount) * 100.0f;
        *fillPercent = percent >= 100.0f ? 100u : uint32_t(percent);
    }
    if (takenOut)
        *takenOut = m_takenOut.load(std::memory_order_relaxed);
    if (dropped)
        *dropped = m_dropped.load(std::memory_order_relaxed);
}

void QFrameBufManager::Reset()
{
    if (!m_pool)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pool->EmptyAndShrink();
    }
    m_takenOut.store(0, std::memory_order_relaxed);
}

void QFrameBufManager::Clear()
{
    if (!m_pool)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_pool->Empty();
}
