/*
 * Works out how many threads are worth starting by combining the scheduler's affinity mask, the
 * machine's CPU count and the cgroup CPU quota. usableCpus gathers these inputs from the system
 * and usableCpusFrom does the arithmetic. The quota search also calls usableCpusFrom to compare
 * the limits it finds on the way up the cgroup tree.
 */
#include "CpuCount.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace imgcodec {

namespace {

std::string readFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string, which the callers treat as no match or
    // no quota.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process's cgroup path ("/user.slice/..."), from /proc/self/cgroup: the v2 line
// "0::<path>", or the v1 line of the cpu controller.
std::string cgroupPath(bool v2)
{
    std::istringstream lines(readFile("/proc/self/cgroup"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // The added commas make the match cover a whole name: "cpu,cpuacct" becomes
        // ",cpu,cpuacct," and matches, while "cpuset" does not.
        const bool match = v2 ? line.compare(0, first, "0") == 0 && controllers.empty()
                              : (',' + controllers + ',').find(",cpu,") != std::string::npos;
        if (match)
            return line.substr(second + 1);
    }
    return std::string();
}

// The tightest quota of the process's cgroup and of the groups above it, as "<quota> <period>".
std::string cgroupQuota()
{
    std::string tightest;
    double tightestCpus = 0;
    auto consider = [&](const std::string& quota) {
        // 2^20 stands in for an unlimited CPU count, so a result below it means that a real quota
        // was parsed; "max 100000" leaves it unchanged and is skipped.
        const unsigned cpus = usableCpusFrom(1u << 20, 1u << 20, quota);
        if (cpus < (1u << 20) && (tightest.empty() || cpus < tightestCpus)) {
            tightest = quota;
            tightestCpus = cpus;
        }
    };
    const std::string v2 = cgroupPath(true);
    const std::string v1 = cgroupPath(false);
    // For "/a/b" the loop tries "/a/b", "/a" and then the empty path, which is the mount root,
    // since a limit on a parent group also binds its children. The v2 path wins when both exist.
    for (std::string path = v2.empty() ? v1 : v2;; path = path.substr(0, path.rfind('/'))) {
        if (!v2.empty()) {
            consider(readFile("/sys/fs/cgroup" + path + "/cpu.max"));
        } else if (!v1.empty()) {
            const std::string base = "/sys/fs/cgroup/cpu" + path;
            consider(readFile(base + "/cpu.cfs_quota_us") + ' ' + readFile(base + "/cpu.cfs_period_us"));
        }
        if (path.empty() || path == "/")
            break;
    }
    return tightest;
}

}  // namespace

unsigned usableCpusFrom(unsigned affinityCpus, unsigned machineCpus, const std::string& quota)
{
    unsigned cpus = affinityCpus > 0 ? affinityCpus : machineCpus;
    std::istringstream fields(quota);
    long long limit = 0, period = 0;
    // Rounds up: a quota of 150000 per 100000 gives 249999 / 100000 = 2 CPUs. The sign tests
    // reject v1's -1 and avoid dividing by zero.
    if (fields >> limit >> period && limit > 0 && period > 0)
        cpus = std::min<unsigned long long>(cpus, (limit + period - 1) / period);
    // hardware_concurrency may report 0, so the floor of 1 is needed even without a quota.
    return std::max(cpus, 1u);
}

unsigned usableCpus()
{
    unsigned affinity = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    // On failure the count stays 0, which makes usableCpusFrom fall back to the machine's count.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        affinity = unsigned(CPU_COUNT(&set));
    return usableCpusFrom(affinity, std::thread::hardware_concurrency(), cgroupQuota());
}

}  // namespace imgcodec
