#include "engine/FilterLanes.h"

namespace FilterLanes
{
// Defined by FilterLanesAvx.cpp: whether its kernels were really built with AVX.
extern const bool avxKernelsBuilt;
} // namespace FilterLanes

namespace
{
bool detectAvx() noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    // Runs during static initialisation, possibly before the run-time library has read the CPU's
    // features for itself. The check includes the system's support for saving AVX registers.
    __builtin_cpu_init();
    return FilterLanes::avxKernelsBuilt && __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

// Decided once, when the library loads, so the audio thread only reads a constant.
const bool avxUsable = detectAvx();
} // namespace

bool FilterLanes::avxKernelsUsable() noexcept
{
    return avxUsable;
}
