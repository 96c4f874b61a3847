// CJuxSample: the fixed pool of frame nodes behind a frame queue. Nodes move between a
// free queue and a filled queue; the pool allocates only when it is created, when a node
// must hold a longer frame, and when it is shrunk back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <memory>

// Frees a node buffer: unmaps the `bytes` of a large one, frees a small one (0).
struct JuxBufferUnmap {
    size_t bytes = 0;
    void operator()(uint8_t* p) const;
};

// One frame slot: an owned buffer and the length of the frame it holds (0 when empty).
struct JuxNode {
    std::unique_ptr<uint8_t, JuxBufferUnmap> buffer;  // 64-byte aligned; see CJuxSample::NewNode
    size_t capacity = 0;
    size_t length = 0;
    JuxNode* next = nullptr;
    JuxNode* prev = nullptr;
};

// Doubly linked list of nodes with head, tail and count. Holds no lock of its own.
class JuxQueue
{
public:
    JuxQueue() = default;
    ~JuxQueue();  // frees the nodes still linked
    JuxQueue(const JuxQueue&) = delete;
    JuxQueue& operator=(const JuxQueue&) = delete;

    void PushBack(JuxNode* node);
    void PushFront(JuxNode* node);
    JuxNode* PopFront();  // null when empty
    JuxNode* PopBack();   // null when empty
    uint32_t Count() const { return m_count; }

private:
    JuxNode* m_head = nullptr;
    JuxNode* m_tail = nullptr;
    uint32_t m_count = 0;
};

class CJuxSample
{
public:
    // A pool of `nodeCount` empty nodes of `nodeSize` bytes each; null when any
    // allocation fails (whatever was made is released).
    static std::unique_ptr<CJuxSample> Create(uint32_t nodeCount, size_t nodeSize);
    virtual ~CJuxSample();

    // The free node returned last: at camera rates a saver that keeps pace cycles a few nodes
    // that stay mapped and in the cache, instead of touching every node of a queue of seconds.
    JuxNode* TakeFree() { return m_free.PopBack(); }
    JuxNode* TakeFilled() { return m_filled.PopFront(); }
    void AppendFilled(JuxNode* node) { m_filled.PushBack(node); }
    void AppendFree(JuxNode* node);  // also marks the node empty
    uint32_t FilledCount() const { return m_filled.Count(); }
    uint32_t FreeCount() const { return m_free.Count(); }
    uint32_t NodeCount() const { return m_nodeCount; }
    size_t NodeSize() const { return m_nodeSize; }

    // Gives the node a new buffer of `size` bytes, its pages written once (FaultIn) so that
    // the first frame copied in does not pay for them; false (node unchanged) when the
    // allocation fails. The node must be in neither queue.
    static bool ResizeNode(JuxNode* node, size_t size);
    // A new empty node of `size` bytes, in neither queue; null when memory runs out. With
    // `faultIn` false its pages are reserved but not yet backed: FaultIn must follow before
    // a frame is copied in at camera rates.
    static JuxNode* NewNode(size_t size, bool faultIn = true);
    // Writes every page of the node's buffer once. Memory the kernel has not backed yet is
    // backed at its first write, a fault per page (on a virtual machine milliseconds for a
    // frame of 4 KiB pages); large buffers ask for 2 MiB pages, one fault each. Stops early
    // and returns false when `stop` becomes true.
    static bool FaultIn(JuxNode& node, const std::atomic<bool>* stop = nullptr);
    // Counts a node made by NewNode as the pool's own (it joins the free queue).
    void AdoptFree(JuxNode* node);
    // Takes a free node out of the pool for good (the caller deletes it); null when none is free.
    JuxNode* ReleaseFree();

    // Moves every filled node to the free queue and gives every free node whose buffer
    // is not the pool's node size a buffer of that size again (when memory allows).
    void EmptyAndShrink();
    // Moves every filled node to the free queue.
    void Empty();

private:
    CJuxSample() = default;

    JuxQueue m_filled;  // frames waiting, oldest at the head
    JuxQueue m_free;    // empty nodes
    uint32_t m_nodeCount = 0;
    size_t m_nodeSize = 0;
};
