#include "ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace threadpriority {

namespace {

// On Linux a nice value belongs to a thread, addressed by its kernel id.
id_t callingThreadId()
{
    return id_t(syscall(SYS_gettid));
}

int niceOf(id_t thread)
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    return nice == -1 && errno != 0 ? 0 : nice;
}

// The kernel's scheduling attributes (sched_setattr(2)); glibc before 2.41 has no wrapper.
struct SchedAttr {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;  // for the normal policy: the turn asked for, in ns (0: the default)
    uint64_t deadline;
    uint64_t period;
};
static_assert(sizeof(SchedAttr) == 48, "the kernel's first published layout");
static_assert(offsetof(SchedAttr, runtime) == 24, "the kernel's first published layout");
constexpr uint64_t kResetOnFork = 0x01;  // SCHED_FLAG_RESET_ON_FORK

}  // namespace

bool ShortenCallingThreadTurns()
{
    SchedAttr attr;
    std::memset(&attr, 0, sizeof attr);
    if (syscall(SYS_sched_getattr, 0, &attr, unsigned(sizeof attr), 0u) != 0 || attr.policy != SCHED_OTHER)
        return false;
    attr.size = sizeof attr;
    // A thread it starts takes the default turn.
    attr.flags = kResetOnFork;
    attr.runtime = uint64_t(kShortTurnUs) * 1000u;  // the normal policy's runtime: the turn asked for
    return syscall(SYS_sched_setattr, 0, &attr, 0u) == 0;
}

int CallingThreadNice()
{
    return niceOf(callingThreadId());
}

bool LowerCallingThread()
{
    const bool batch = BatchCallingThread();
    // The main thread's id is the process's.
    const int background = std::min(19, niceOf(id_t(getpid())) + kBackgroundSteps);
    if (CallingThreadNice() >= background)
        return batch;
    return setpriority(PRIO_PROCESS, callingThreadId(), background) == 0 && batch;
}

bool BatchCallingThread()
{
    const int policy = sched_getscheduler(0);  // pid 0: the calling thread
    if (policy == SCHED_BATCH)
        return true;
    // A policy someone chose for the process (real-time, idle) stays as it is.
    if (policy != SCHED_OTHER)
        return false;
    // The policy's change keeps the thread's nice value.
    const sched_param param{};
    return sched_setscheduler(0, SCHED_BATCH, &param) == 0;
}

}  // namespace threadpriority
