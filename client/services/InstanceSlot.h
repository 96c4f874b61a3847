// The slot of a process-wide object: made on first use by whichever thread asks first,
// handed back once at program exit. Creation and release are serialised.
#pragma once

#include <mutex>

template <typename T>
class InstanceSlot
{
public:
    // The object, made by `create` (null when it fails; the next call tries again).
    template <typename Create>
    T* get(Create create)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_instance)
            m_instance = create();
        return m_instance;
    }

    // Empties the slot and hands its object to the caller to delete (outside the lock).
    T* take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        T* old = m_instance;
        m_instance = nullptr;
        return old;
    }

private:
    std::mutex m_lock;  // guards m_instance: creation, loading and release
    T* m_instance = nullptr;
};
