#include "CJuxSample.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Node buffers from this size on are mappings of their own.
constexpr size_t kMappedNodeBytes = 256 * 1024;
constexpr size_t kSmallNodeAlignment = 64;

}  // namespace

void JuxBufferUnmap::operator()(uint8_t* p) const
{
    if (!p)
        return;
    if (bytes == 0)
        std::free(p);
    else
        munmap(p, bytes);
}

JuxQueue::~JuxQueue()
{
    while (JuxNode* node = PopFront())
        delete node;
}

void JuxQueue::PushBack(JuxNode* node)
{
    node->next = nullptr;
    node->prev = m_tail;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
}

void JuxQueue::PushFront(JuxNode* node)
{
    node->prev = nullptr;
    node->next = m_head;
    if (m_head)
        m_head->prev = node;
    else
        m_tail = node;
    m_head = node;
    ++m_count;
}

JuxNode* JuxQueue::PopFront()
{
    JuxNode* node = m_head;
    if (!node)
        return nullptr;
    m_head = node->next;
    if (m_head)
        m_head->prev = nullptr;
    else
        m_tail = nullptr;
    node->next = node->prev = nullptr;
    --m_count;
    return node;
}

JuxNode* JuxQueue::PopBack()
{
    JuxNode* node = m_tail;
    if (!node)
        return nullptr;
    m_tail = node->prev;
    if (m_tail)
        m_tail->next = nullptr;
    else
        m_head = nullptr;
    node->next = node->prev = nullptr;
    --m_count;
    return node;
}

std::unique_ptr<CJuxSample> CJuxSample::Create(uint32_t nodeCount, size_t nodeSize)
{
    std::unique_ptr<CJuxSample> pool(new (std::nothrow) CJuxSample);
    if (!pool)
        return nullptr;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        JuxNode* node = NewNode(nodeSize);
        if (!node)
            return nullptr;
        pool->m_free.PushBack(node);
    }
    pool->m_nodeCount = nodeCount;
    pool->m_nodeSize = nodeSize;
    return pool;
}

CJuxSample::~CJuxSample() = default;

JuxNode* CJuxSample::NewNode(size_t size)
{
    JuxNode* node = new (std::nothrow) JuxNode;
    if (node && !ResizeNode(node, size)) {
        delete node;
        node = nullptr;
    }
    return node;
}

void CJuxSample::AppendFree(JuxNode* node)
{
    node->length = 0;
    m_free.PushBack(node);
}

void CJuxSample::AdoptFree(JuxNode* node)
{
    // A new node is taken only once the nodes already used are all busy.
    node->length = 0;
    m_free.PushFront(node);
    ++m_nodeCount;
}

JuxNode* CJuxSample::ReleaseFree()
{
    JuxNode* node = m_free.PopFront();
    if (node)
        --m_nodeCount;
    return node;
}

bool CJuxSample::ResizeNode(JuxNode* node, size_t size)
{
    if (size < kMappedNodeBytes) {
        const size_t bytes = (std::max<size_t>(size, 1) + kSmallNodeAlignment - 1) / kSmallNodeAlignment *
                             kSmallNodeAlignment;
        auto* p = static_cast<uint8_t*>(std::aligned_alloc(kSmallNodeAlignment, bytes));
        if (!p)
            return false;
        std::memset(p, 0, bytes);
        node->buffer = std::unique_ptr<uint8_t, JuxBufferUnmap>(p, JuxBufferUnmap{0});
    } else {
        // Mapped with every page in place: the kernel fills them in one call, far faster
        // than a fault per page on the first copy (which would land on the grab thread).
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            return false;
        node->buffer = std::unique_ptr<uint8_t, JuxBufferUnmap>(static_cast<uint8_t*>(p), JuxBufferUnmap{size});
    }
    node->capacity = size;
    node->length = 0;
    return true;
}

void CJuxSample::Empty()
{
    while (JuxNode* node = m_filled.PopFront())
        AppendFree(node);
}

void CJuxSample::EmptyAndShrink()
{
    Empty();
    const uint32_t count = m_free.Count();
    for (uint32_t i = 0; i < count; ++i) {
        JuxNode* node = m_free.PopFront();
        if (node->capacity != m_nodeSize)
            ResizeNode(node, m_nodeSize);  // keeps the larger buffer when memory is short
        m_free.PushBack(node);
    }
}
