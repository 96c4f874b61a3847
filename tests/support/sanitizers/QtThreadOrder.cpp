// What ThreadSanitizer is told about Qt, in every program of that build (tsan.supp has the rest).
//
// Qt is not built with ThreadSanitizer. Its own code is out of its view, and so are the orders
// that code makes: QMutex locks through futexes and atomics of Qt's own, and a queued call
// reaches its thread through Qt's event lists. Our code that Qt calls (a slot, a QThread's run,
// a timer, a task of a thread pool) stays in view on whichever thread it runs, and a race there
// must be reported: no suppression names a Qt library, since any frame of either stack matches
// one, and every slot has Qt's frames below it.
//
// - What Qt (or any library not built with ThreadSanitizer) reads and writes through the C
//   library (its copies and frees of its own buffers and events) is left out of view; the locks
//   it takes through the C library stay in view (ignore_noninstrumented_modules, set by
//   ThreadSanitizerOptions.cpp: unlike a called_from_lib suppression, it keeps their order).
// - The QMutex and QThread calls of our code are defined here again: the program's definitions
//   come before Qt's for every library of ours, tell ThreadSanitizer the order each call makes,
//   and hand on to Qt's own. Qt's uses of its own locks are left to Qt.
// - A signal of ours, or a QMetaObject::invokeMethod call, reaches a slot or function queued on
//   another thread through Qt's event lists: what the calling thread did before (the call's
//   arguments, the function and its captures, what they point to) is the called one's. Each
//   emission is marked as a hand-over by its sender, each invokeMethod call (which has no
//   sender) by its receiver, and taken over where Qt delivers a queued call, from that sender or
//   to that receiver. A later call of the same sender, or to the same receiver, made before the
//   call is delivered, counts as handed over as well. Qt copies a signal's arguments after the
//   emission was marked: tsan.supp leaves those copies out.
//
// tests/support/sanitizers/QtThreadProbe.cpp checks that a race of ours under Qt is reported
// and Qt's own work is not.
#include <QDeadlineTimer>
#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>
#include <QtCore/private/qobject_p.h>  // QAbstractMetaCallEvent::sender()

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

namespace {

// Qt's own definition of a function this program defines as well.
template <typename Function>
Function qtOwn(const char* symbol)
{
    void* found = dlsym(RTLD_NEXT, symbol);
    if (found == nullptr) {
        std::fprintf(stderr, "QtThreadOrder: Qt has no %s\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    own(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto own = qtOwn<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    own(this);
}

// Qt unlocks the mutex while the caller waits and locks it again before it returns.
bool QWaitCondition::wait(QMutex* lockedMutex, QDeadlineTimer deadline)
{
    static const auto own =
        qtOwn<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = own(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    return woken;
}

bool QWaitCondition::wait(QMutex* lockedMutex, unsigned long time)
{
    static const auto own = qtOwn<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(lockedMutex);
    const bool woken = own(this, lockedMutex, time);
    __tsan_acquire(lockedMutex);
    return woken;
}

// A thread's end reaches wait() and isFinished() through a lock of Qt's own: what the thread did
// is the caller's once either has said that it ended. Qt signals finished() on the thread itself
// before it counts the thread as ended.
void QThread::start(Priority priority)
{
    static const auto own = qtOwn<void (*)(QThread*, Priority)>("_ZN7QThread5startENS_8PriorityE");
    static const char* const kEndShown = "dorvThreadSanitizerSeesTheEnd";
    if (!property(kEndShown).toBool()) {
        setProperty(kEndShown, true);
        connect(this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    }
    own(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto own = qtOwn<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = own(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    static const auto own = qtOwn<bool (*)(QThread*, unsigned long)>("_ZN7QThread4waitEm");
    const bool ended = own(this, time);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::isFinished() const
{
    static const auto own = qtOwn<bool (*)(const QThread*)>("_ZNK7QThread10isFinishedEv");
    const bool ended = own(this);
    if (ended)
        __tsan_acquire(const_cast<QThread*>(this));
    return ended;
}

void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int localSignalIndex, void** argv)
{
    static const auto own =
        qtOwn<void (*)(QObject*, const QMetaObject*, int, void**)>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_release(sender);
    own(sender, meta, localSignalIndex, argv);
}

void QMetaObject::activate(QObject* sender, int signalIndex, void** argv)
{
    static const auto own = qtOwn<void (*)(QObject*, int, void**)>("_ZN11QMetaObject8activateEP7QObjectiPPv");
    __tsan_release(sender);
    own(sender, signalIndex, argv);
}

void QMetaObject::activate(QObject* sender, int signalOffset, int localSignalIndex, void** argv)
{
    static const auto own = qtOwn<void (*)(QObject*, int, int, void**)>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    __tsan_release(sender);
    own(sender, signalOffset, localSignalIndex, argv);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    static const auto own = qtOwn<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    __tsan_release(object);
    return own(object, slot, type, ret);
}

bool QMetaObject::invokeMethod(QObject* obj, const char* member, Qt::ConnectionType type, QGenericReturnArgument ret,
                               QGenericArgument val0, QGenericArgument val1, QGenericArgument val2,
                               QGenericArgument val3, QGenericArgument val4, QGenericArgument val5,
                               QGenericArgument val6, QGenericArgument val7, QGenericArgument val8,
                               QGenericArgument val9)
{
    static const auto own =
        qtOwn<bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                       QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                       QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument)>(
            "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGeneric"
            "ArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    __tsan_release(obj);
    return own(obj, member, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
}

namespace {

// Qt calls it on the receiving thread before it delivers any event there.
bool takeOverCall(void** data)
{
    auto* receiver = static_cast<QObject*>(data[0]);
    auto* event = static_cast<QEvent*>(data[1]);
    if (event->type() == QEvent::MetaCall) {
        const QObject* sender = static_cast<QAbstractMetaCallEvent*>(event)->sender();
        __tsan_acquire(sender ? const_cast<QObject*>(sender) : receiver);
    }
    return false;  // the event goes on to its receiver
}

const bool takingOverCalls = QInternal::registerCallback(QInternal::EventNotifyCallback, takeOverCall);

}  // namespace
