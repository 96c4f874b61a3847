// The CPUs a process may use, which the encoders' and the picture workers' thread counts
// follow: a process pinned to a few cores or held to a CPU quota gets that many, not the
// machine's count.
#include "CpuCount.h"
#include "Recorder.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

TEST(CpuCountTest, TheMaskAndTheQuotaLimitTheCount)
{
    const struct {
        const char* name;
        unsigned affinity;
        unsigned machine;
        const char* quota;
        unsigned expected;
    } cases[] = {
        {"no quota (cgroup v2)", 4, 8, "max 100000\n", 4},
        {"no quota (cgroup v1)", 4, 8, "-1 100000", 4},
        {"no cgroup files", 4, 8, "", 4},
        {"a quota of one and a half CPUs is two", 8, 8, "150000 100000\n", 2},
        {"a quota of half a CPU is one", 8, 8, "50000 100000", 1},
        {"a quota above the mask", 2, 8, "400000 100000", 2},
        {"the mask unknown", 0, 6, "max 100000", 6},
        {"nothing known", 0, 0, "", 1},
        {"a zero period is no quota", 4, 8, "100000 0", 4},
        {"text that is no quota", 4, 8, "garbage here", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imgcodec::usableCpusFrom(c.affinity, c.machine, c.quota), c.expected);
    }
}

// The count this process sees follows its affinity mask, as under taskset.
TEST(CpuCountTest, AProcessPinnedToOneCpuCountsOne)
{
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    const unsigned before = imgcodec::usableCpus();
    EXPECT_GE(before, 1u);
    EXPECT_LE(before, unsigned(CPU_COUNT(&original)));

    int first = 0;
    while (!CPU_ISSET(first, &original))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const unsigned pinned = imgcodec::usableCpus();
    const int encoderThreads = imgcodec::encoderThreads(pinned, 0);
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);

    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(encoderThreads, 1) << "one recording on one CPU";
    EXPECT_EQ(imgcodec::usableCpus(), before);
}

}  // namespace
