/*
 * Frames move through nodes that circulate between a free and a filled queue in the pool. A push
 * takes a free node, or else the oldest filled one, copies into it unlocked and appends it to the
 * filled queue; PopFrame and TakeFrame drain that queue, and the node later returns to the free
 * one. Reserve raises the wanted count and starts a thread whose finished nodes wait on a separate
 * atomic list until a caller holding m_lock adopts them. Where both locks are needed,
 * m_preparerLock comes before m_lock. Surplus nodes are collected under m_lock but deleted after
 * it is released.
 */
#include "QFrameBufManager.h"

#include "ThreadPriority.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <new>
#include <system_error>
#include <vector>

namespace {

// Frees a chain linked through next. The successor is read before its node is deleted, and a null
// list does nothing.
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
    // The pool passes to the queue here. If the allocation fails the caller gets null, and the
    // unique_ptr still frees the pool.
    return new (std::nothrow) QFrameBufManager(std::move(pool), nodeCount, nodeSize);
}

QFrameBufManager::QFrameBufManager(std::unique_ptr<CJuxSample> pool, uint32_t nodeCount, size_t nodeSize)
    : m_pool(std::move(pool)), m_createdNodes(nodeCount), m_wantedNodes(nodeCount), m_poolNodes(nodeCount),
      m_nodeSize(nodeSize)
{
}

QFrameBufManager::~QFrameBufManager()
{
    std::lock_guard<std::mutex> control(m_preparerLock);
    // The flag has to be set before the join: NeedsNodes and FaultIn both look at it, so the
    // thread can give up even in the middle of a node. After the join no further node can arrive,
    // which makes the list deleted below final.
    m_stopPreparing = true;
    if (m_preparer.joinable())
        m_preparer.join();
    deleteNodes(m_prepared.exchange(nullptr));
}

JuxNode* QFrameBufManager::AdoptPreparedLocked() const
{
    JuxNode* surplus = nullptr;
    // The relaxed load spares callers the exchange while nothing waits. The exchange takes the
    // whole list at once, and its acquire pairs with the release in PrepareNodes, so what the
    // preparing thread wrote into the nodes is visible here.
    if (m_prepared.load(std::memory_order_relaxed)) {
        JuxNode* node = m_prepared.exchange(nullptr, std::memory_order_acquire);
        while (node) {
            JuxNode* next = node->next;
            node->next = nullptr;
            m_preparedCount.fetch_sub(1);
            // With 4 nodes in the pool, 6 wanted and 3 handed over, two are adopted and the third
            // goes to the surplus list.
            if (m_pool->NodeCount() < m_wantedNodes.load()) {
                m_pool->AdoptFree(node);
            } else {
                // A reset meanwhile wants fewer nodes.
                node->next = surplus;
                surplus = node;
            }
            node = next;
        }
        m_poolNodes.store(m_pool->NodeCount());
    }
    return surplus;
}

bool QFrameBufManager::NeedsNodes() const
{
    // 4 nodes in the pool plus 2 handed over against 8 wanted gives true. Once the stop flag is
    // set the answer stays false, which ends both loops of PrepareNodes.
    return !m_stopPreparing.load() && m_poolNodes.load() + m_preparedCount.load() < m_wantedNodes.load();
}

void QFrameBufManager::PushFrame(const void* frame, size_t length)
{
    if (!frame || !m_pool)
        return;

    JuxNode* node = nullptr;
    bool overwrite = false;
    JuxNode* surplus = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        surplus = AdoptPreparedLocked();
        // Taking the node out of its queue under the lock is what makes the unlocked copy below
        // possible: no other caller can reach it until it is appended again.
        node = m_pool->TakeFree();
        if (!node) {
            node = m_pool->TakeFilled();  // the oldest waiting frame gives way
            overwrite = node != nullptr;
        }
    }
    deleteNodes(surplus);
    if (!node) {
        // Every node is taken out or in use by a copy in flight; this frame is lost.
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    // The node is in neither queue now: it is ours alone while the bytes are copied.
    if (length > node->capacity && !CJuxSample::ResizeNode(node, length)) {
        // The node has to go back to the free queue, or the pool would be one short from now on.
        // If it held a waiting frame, two are lost: that one and the new one.
        std::lock_guard<std::mutex> guard(m_lock);
        m_pool->AppendFree(node);
        m_dropped.fetch_add(overwrite ? 2 : 1, std::memory_order_relaxed);
        return;
    }
    std::memcpy(node->buffer.get(), frame, length);
    // A node may be larger than its frame, so readers go by length and not by capacity.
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
        // Checked before the copy, so the remainder zeroed below cannot become negative. A frame
        // of 100 bytes for a capacity of 80 is given up without raising either counter, and the
        // next call looks at the frame after it.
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
    // Frames without bytes are recycled on the way, so null means that no frame with content
    // waits. PopFrame differs: it gives up after one such frame.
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
        // A Reset while this node was out may have lowered the wanted count. The node is free
        // again now, so the trim can release it.
        surplus = TrimLocked();
    }
    deleteNodes(surplus);
}

JuxNode* QFrameBufManager::TrimLocked()
{
    JuxNode* surplus = AdoptPreparedLocked();
    // With 6 nodes, 4 wanted and 5 of them out, one free node is released and 5 remain; the next
    // ReturnFrame brings the count to 4.
    while (m_pool->NodeCount() > m_wantedNodes.load()) {
        JuxNode* node = m_pool->ReleaseFree();
        if (!node)
            break;  // the rest are taken out: they go when they come back
        node->next = surplus;
        surplus = node;
    }
    m_poolNodes.store(m_pool->NodeCount());
    return surplus;
}

bool QFrameBufManager::Reserve(uint32_t nodeCount)
{
    if (!m_pool)
        return false;
    std::lock_guard<std::mutex> control(m_preparerLock);
    JuxNode* surplus = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        surplus = AdoptPreparedLocked();
        // A reserve can only raise the number: asking for 5 while 8 are wanted changes nothing.
        // Lowering it is left to Reset.
        if (nodeCount > m_wantedNodes.load())
            m_wantedNodes.store(nodeCount);
    }
    deleteNodes(surplus);
    // A thread at work sees the new number before it ends (PrepareNodes).
    if (!NeedsNodes() || m_preparing.exchange(true))
        return true;
    // The thread before has said it ends; it holds nothing any more.
    if (m_preparer.joinable())
        m_preparer.join();
    // The thread is at background priority before this returns: it never competes with the
    // grab thread, not even as it starts.
    std::promise<void> lowered;
    // The future is fetched before the promise moves into the thread's lambda, because afterwards
    // the local promise is empty.
    std::future<void> started = lowered.get_future();
    try {
        m_preparer = std::thread([this, lowered = std::move(lowered)]() mutable {
            pthread_setname_np(pthread_self(), "dorv-queue-prep");
            threadpriority::LowerCallingThread();
            lowered.set_value();
            PrepareNodes();
        });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_preparing = false;
        // Without a thread nobody would make the missing nodes, so the wanted number falls back to
        // what the pool has. With m_preparing cleared, a later Reserve can try again.
        m_wantedNodes.store(m_pool->NodeCount());
        return false;
    }
    started.wait();
    return true;
}

void QFrameBufManager::PrepareNodes()
{
    for (;;) {
        while (NeedsNodes()) {
            JuxNode* node = nullptr;
            bool complete = false;
            {
                std::lock_guard<std::mutex> gate(m_prepareGate);
                node = CJuxSample::NewNode(m_nodeSize, false);
                // Writing the pages can take long, so FaultIn gets the stop flag and can end
                // early; such a node is deleted and never handed over.
                complete = node && CJuxSample::FaultIn(*node, &m_stopPreparing);
            }
            if (!node) {
                // Memory ran out: the queue stays at what it has and has been handed.
                m_wantedNodes.store(m_poolNodes.load() + m_preparedCount.load());
                break;
            }
            if (!complete) {
                delete node;  // stopped
                break;
            }
            // Counted before it is seen: the count never says fewer than are handed over.
            m_preparedCount.fetch_add(1);
            node->next = m_prepared.load(std::memory_order_relaxed);
            // A failed exchange reloads node->next with the current head, so the loop only has to
            // retry. Adopters take the whole list and this thread alone adds to it, so the head
            // can only have changed to null.
            while (!m_prepared.compare_exchange_weak(node->next, node, std::memory_order_release,
                                                     std::memory_order_relaxed)) {
            }
        }
        // Done: unless a reserve raised the number meanwhile and left it to this thread.
        m_preparing.store(false);
        // A Reserve that ran before the flag was cleared saw a thread at work and left, so its
        // request is picked up here. If one ran just after, it has set the flag itself and starts
        // a new thread, and this one ends.
        if (!NeedsNodes() || m_preparing.exchange(true))
            return;
    }
}

uint32_t QFrameBufManager::PendingNodes() const
{
    if (!m_pool)
        return 0;
    JuxNode* surplus = nullptr;
    uint32_t pending = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        surplus = AdoptPreparedLocked();
        const uint32_t wanted = m_wantedNodes.load();
        // After the thread has ended nothing counts as pending, even if memory ran out early.
        if (m_preparing.load() && wanted > m_pool->NodeCount())
            pending = wanted - m_pool->NodeCount();
    }
    deleteNodes(surplus);
    return pending;
}

void QFrameBufManager::WaitUntilPrepared()
{
    // Holding the lock through the join keeps a Reserve from replacing the thread meanwhile. The
    // last nodes may still be on the handover list; NodeCount takes them in.
    std::lock_guard<std::mutex> control(m_preparerLock);
    if (m_preparer.joinable())
        m_preparer.join();
}

void QFrameBufManager::GetStatus(uint32_t* fillPercent, uint32_t* takenOut, uint32_t* dropped) const
{
    if (!m_pool)
        return;
    uint32_t filled = 0;
    uint32_t nodes = 0;
    JuxNode* surplus = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        surplus = AdoptPreparedLocked();
        filled = m_pool->FilledCount();
        nodes = m_pool->NodeCount();
    }
    deleteNodes(surplus);
    // Without nodes there is no percentage, and the out-parameters keep the values they had.
    if (nodes == 0)
        return;
    // 1 frame in 1000 nodes gives 0.1, truncated to 0 and lifted to 1; 999 in 1000 gives 99.9 and
    // reads 99.
    if (fillPercent) {
        // Truncated, so that only a full queue reads 100; but a queue with a frame waiting
        // never reads 0: with a thousand nodes the first ten frames would not show.
        const float percent = float(filled) / float(nodes) * 100.0f;
        *fillPercent = percent >= 100.0f ? 100u : std::max(uint32_t(percent), filled > 0 ? 1u : 0u);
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
    JuxNode* surplus = nullptr;
    uint32_t nodes = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        surplus = AdoptPreparedLocked();
        nodes = m_pool->NodeCount();
    }
    deleteNodes(surplus);
    return nodes;
}

uint32_t QFrameBufManager::FilledCount() const
{
    if (!m_pool)
        return 0;
    // Nodes on the handover list are empty, so they need not be adopted for this count.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pool->FilledCount();
}

void QFrameBufManager::Reset(bool keepPrepared)
{
    if (!m_pool)
        return;
    JuxNode* surplus = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Emptied first, because TrimLocked can release only free nodes, and waiting frames would
        // hold theirs back.
        m_pool->Empty();
        // The nodes handed over so far count as the queue's own.
        JuxNode* prepared = AdoptPreparedLocked();
        // Created with 4 and grown to 10, the queue wants 10 again with keepPrepared and 4
        // without. The lower number also makes NeedsNodes false, which ends a running preparation.
        m_wantedNodes.store(keepPrepared ? std::max(m_createdNodes, m_pool->NodeCount()) : m_createdNodes);
        surplus = TrimLocked();
        m_pool->EmptyAndShrink();
        while (prepared) {
            JuxNode* next = prepared->next;
            prepared->next = surplus;
            surplus = prepared;
            prepared = next;
        }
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
