#include "KernelBuild.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace imgcodec {
namespace {

// -1 until the first conversion chooses; then 1 for the AVX2 loops, 0 for the baseline ones.
// Conversions already running on other threads finish with the loops they started with.
std::atomic<int> g_avx2{-1};

bool processorHasAvx2()
{
#if defined(IMGCODEC_HAVE_AVX2)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

int choose(KernelBuild build)
{
    return build == KernelBuild::Best && processorHasAvx2() ? 1 : 0;
}

int chooseFromEnvironment()
{
    const char* forced = std::getenv("DORV_IMGCODEC_ISA");
    return choose(forced && std::strcmp(forced, "generic") == 0 ? KernelBuild::Generic : KernelBuild::Best);
}

}  // namespace

bool useAvx2()
{
    int avx2 = g_avx2.load(std::memory_order_relaxed);
    if (avx2 < 0) {
        // Two first conversions at once both read the same environment: either store is right.
        avx2 = chooseFromEnvironment();
        g_avx2.store(avx2, std::memory_order_relaxed);
    }
    return avx2 == 1;
}

void setKernelBuild(KernelBuild build)
{
    g_avx2.store(choose(build), std::memory_order_relaxed);
}

void chooseKernelBuildFromEnvironment()
{
    g_avx2.store(chooseFromEnvironment(), std::memory_order_relaxed);
}

KernelBuild kernelBuild()
{
    return useAvx2() ? KernelBuild::Best : KernelBuild::Generic;
}

}  // namespace imgcodec
