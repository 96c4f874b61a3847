#include "ThreadPriority.h"

#include <algorithm>
#include <cerrno>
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

}  // namespace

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
