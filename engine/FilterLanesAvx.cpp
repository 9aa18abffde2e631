// The eight-lane filter kernels built for AVX: this file alone is compiled with AVX (see
// plugin/CMakeLists.txt), and runs only where FilterLanes::avxKernelsUsable() allows it. It
// includes nothing with code of external linkage, so no AVX copy of a shared inline function can
// replace the one the rest of the program calls.

#include "engine/FilterLaneKernels.h"

namespace FilterLanes
{
// Read (as data, not code) by the check in the rest of the program.
extern const bool avxKernelsBuilt;
#if defined(__AVX__)
const bool avxKernelsBuilt = true;
#else
const bool avxKernelsBuilt = false;
#endif

void updateCutoffsAvx(Block& block) noexcept
{
    lanekernels::updateCutoffs<8>(block);
}

void runLaddersAvx(Block& block) noexcept
{
    lanekernels::runLadders<8>(block);
}
} // namespace FilterLanes
