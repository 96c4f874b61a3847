// Libraries not built with ThreadSanitizer (Aravis, GLib) hand our objects from one thread to
// another through locks and queues of their own (a signal handler connected on the caller's
// thread runs on Aravis's receiving thread), and ThreadSanitizer never sees that order. These
// mark both ends of such a hand-over for it: what one thread did before handingOver() is seen
// by another once it has called takingOver() with the same object. Empty outside such a build.
// (Qt's hand-overs are marked for the whole test build: tests/support/sanitizers/QtThreadOrder.cpp.)
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace wox {

// Before `object` goes to another thread through such a library.
inline void handingOver(const void* object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(object));
#else
    (void)object;
#endif
}

// On that thread, before the object is used.
inline void takingOver(const void* object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(object));
#else
    (void)object;
#endif
}

}  // namespace wox
