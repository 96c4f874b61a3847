#include "ThreadPriority.h"

#include <algorithm>
#include <cerrno>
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
    // The main thread's id is the process's.
    const int background = std::min(19, niceOf(id_t(getpid())) + kBackgroundSteps);
    if (CallingThreadNice() >= background)
        return true;
    return setpriority(PRIO_PROCESS, callingThreadId(), background) == 0;
}

}  // namespace threadpriority
