#include "QFrameBufManager.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

void deleteNodes(JuxNode* list)
{
    while (list) {
        JuxNode* next = list->next;
        delete list;
        list = next;
    }
}

}  // namespace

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
    : m_pool(std::move(pool)), m_createdNodes(nodeCount), m_wantedNodes(nodeCount), m_nodeSize(nodeSize)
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
        // Every node is taken out or in use by a copy in flight; this frame is lost.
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

JuxNode* QFrameBufManager::TakeFrame()
{
    if (!m_pool)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    for (;;) {
        JuxNode* node = m_pool->TakeFilled();
        if (!node)
            return nullptr;
        if (node->buffer && node->length > 0) {
            m_takenOut.fetch_add(1, std::memory_order_relaxed);
            return node;
        }
        m_pool->AppendFree(node);
    }
}

void QFrameBufManager::ReturnFrame(JuxNode* node)
{
    if (!node || !m_pool)
        return;
    JuxNode* surplus = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pool->AppendFree(node);
        surplus = TrimLocked();
    }
    deleteNodes(surplus);
}

JuxNode* QFrameBufManager::TrimLocked()
{
    JuxNode* surplus = nullptr;
    while (m_pool->NodeCount() > m_wantedNodes) {
        JuxNode* node = m_pool->ReleaseFree();
        if (!node)
            break;  // the rest are taken out: they go when they come back
        node->next = surplus;
        surplus = node;
    }
    return surplus;
}

bool QFrameBufManager::Reserve(uint32_t nodeCount)
{
    if (!m_pool)
        return false;
    uint32_t missing = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (nodeCount > m_wantedNodes)
            m_wantedNodes = nodeCount;
        missing = m_wantedNodes > m_pool->NodeCount() ? m_wantedNodes - m_pool->NodeCount() : 0;
    }
    // Made outside the lock: mapping seconds of frames takes a while, and the grab
    // thread keeps pushing meanwhile.
    std::vector<JuxNode*> made;
    made.reserve(missing);
    bool complete = true;
    for (uint32_t i = 0; i < missing; ++i) {
        JuxNode* node = CJuxSample::NewNode(m_nodeSize);
        if (!node) {
            complete = false;
            break;
        }
        made.push_back(node);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    for (JuxNode* node : made)
        m_pool->AdoptFree(node);
    if (!complete)
        m_wantedNodes = m_pool->NodeCount();
    return complete;
}

void QFrameBufManager::GetStatus(uint32_t* fillPercent, uint32_t* takenOut, uint32_t* dropped) const
{
    if (!m_pool)
        return;
    uint32_t filled = 0;
    uint32_t nodes = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        filled = m_pool->FilledCount();
        nodes = m_pool->NodeCount();
    }
    if (nodes == 0)
        return;
    if (fillPercent) {
        const float percent = float(filled) / float(nodes) * 100.0f;
        *fillPercent = percent >= 100.0f ? 100u : uint32_t(percent);
    }
    if (takenOut)
        *takenOut = m_takenOut.load(std::memory_order_relaxed);
    if (dropped)
        *dropped = m_dropped.load(std::memory_order_relaxed);
}

uint32_t QFrameBufManager::NodeCount() const
{
    if (!m_pool)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pool->NodeCount();
}

uint32_t QFrameBufManager::FilledCount() const
{
    if (!m_pool)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pool->FilledCount();
}

void QFrameBufManager::Reset()
{
    if (!m_pool)
        return;
    JuxNode* surplus = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pool->Empty();
        m_wantedNodes = m_createdNodes;
        surplus = TrimLocked();
        m_pool->EmptyAndShrink();
    }
    deleteNodes(surplus);
    m_takenOut.store(0, std::memory_order_relaxed);
}

void QFrameBufManager::Clear()
{
    if (!m_pool)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_pool->Empty();
}
