#pragma once

#include <cstdint>

// Up to eight voice filters side by side, one voice per lane: what the cutoff path and the ladder
// read and write while several voices are filtered at once. The voice filter gathers its voices'
// values into a block, runs the kernels and scatters the results back.
namespace FilterLanes
{
constexpr int maxLanes = 8;

struct Block
{
    // The cutoff path's inputs.
    alignas(32) float cutoff[maxLanes];
    alignas(32) float fm[maxLanes];
    alignas(32) float keyPitch[maxLanes];
    alignas(32) float keyAmount[maxLanes];
    alignas(32) float scale[maxLanes]; // 1 / oversampling factor
    alignas(32) float maxCutoff[maxLanes];
    alignas(32) float radiansPerHz[maxLanes];
    alignas(32) double inverseMaxCutoff[maxLanes];
    // The cutoff path's results (q decides the resonance shaping).
    alignas(32) double q[maxLanes];
    alignas(32) float shapingRamp[maxLanes];
    alignas(32) float cutoffHz[maxLanes];
    // The ladder: coefficients, state, all bits set in lanes that take the second pole's output,
    // and the four oversampled inputs and outputs of this sample.
    alignas(32) float g[maxLanes];
    alignas(32) float k[maxLanes];
    alignas(32) float stage[4][maxLanes];
    alignas(32) float lastInput[maxLanes];
    alignas(32) std::int32_t twelveDb[maxLanes];
    alignas(32) float x[4][maxLanes];
    alignas(32) float y[4][maxLanes];
};

// The eight-lane kernels built for AVX (FilterLanesAvx.cpp). Call them only when
// avxKernelsUsable() says so.
void updateCutoffsAvx(Block& block) noexcept;
void runLaddersAvx(Block& block) noexcept;

// True when the AVX kernels were built with AVX and this processor and system run AVX code.
bool avxKernelsUsable() noexcept;
} // namespace FilterLanes
