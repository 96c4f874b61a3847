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
// Transparent huge pages: one fault backs 2 MiB where 4 KiB pages take 512.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

size_t roundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

// Maps `size` bytes for a node buffer at a 2 MiB boundary, so that the kernel may back the
// whole 2 MiB spans with huge pages (asked for with MADV_HUGEPAGE; where the kernel has none,
// 4 KiB pages as usual). A buffer just under a multiple of 2 MiB (a 1080p frame) is rounded
// up to it when that costs at most an eighth more memory. `mapped` receives the length to
// unmap. Null when memory runs out.
uint8_t* mapNodeBuffer(size_t size, size_t& mapped)
{
    const size_t whole = roundUp(size, kHugePage);
    const size_t length = (whole - size) * 8 <= size ? whole : roundUp(size, kPage);
    if (length >= kHugePage) {
        // Over-reserved by 2 MiB, then cut to the aligned span.
        void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            auto* start = static_cast<uint8_t*>(raw);
            auto* aligned = reinterpret_cast<uint8_t*>(roundUp(reinterpret_cast<uintptr_t>(start), kHugePage));
            if (aligned > start)
                munmap(start, size_t(aligned - start));
            uint8_t* end = start + length + kHugePage;
            if (end > aligned + length)
                munmap(aligned + length, size_t(end - (aligned + length)));
            madvise(aligned, length, MADV_HUGEPAGE);  // refused where there are none: 4 KiB pages then
            mapped = length;
            return aligned;
        }
    }
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    mapped = length;
    return static_cast<uint8_t*>(p);
}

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

JuxNode* CJuxSample::NewNode(size_t size, bool faultIn)
{
    JuxNode* node = new (std::nothrow) JuxNode;
    if (!node)
        return nullptr;
    if (size < kMappedNodeBytes) {
        if (!ResizeNode(node, size)) {
            delete node;
            return nullptr;
        }
        return node;
    }
    size_t mapped = 0;
    uint8_t* p = mapNodeBuffer(size, mapped);
    if (!p) {
        delete node;
        return nullptr;
    }
    node->buffer = std::unique_ptr<uint8_t, JuxBufferUnmap>(p, JuxBufferUnmap{mapped});
    node->capacity = size;
    node->length = 0;
    if (faultIn)
        FaultIn(*node);
    return node;
}

bool CJuxSample::FaultIn(JuxNode& node, const std::atomic<bool>* stop)
{
    uint8_t* p = node.buffer.get();
    if (!p)
        return true;
    const size_t bytes = node.buffer.get_deleter().bytes;
    if (bytes == 0)
        return true;  // a small buffer: written when it was made
    // A look at `stop` every 64 KiB: cancelling never waits for the rest of a buffer.
    constexpr size_t kStep = 64 * 1024;
    for (size_t at = 0; at < bytes; at += kPage) {
        if (stop && at % kStep == 0 && stop->load(std::memory_order_relaxed))
            return false;
        reinterpret_cast<volatile uint8_t*>(p)[at] = 0;
    }
    return true;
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
        size_t mapped = 0;
        uint8_t* p = mapNodeBuffer(size, mapped);
        if (!p)
            return false;
        node->buffer = std::unique_ptr<uint8_t, JuxBufferUnmap>(p, JuxBufferUnmap{mapped});
        node->capacity = size;
        FaultIn(*node);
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
