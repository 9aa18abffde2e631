#pragma once

#include <cstddef>
#include <cstdint>

// Up to eight voice filters side by side, one voice per lane: what the cutoff path and the ladder
// read and write while several voices are filtered at once. The voice filter gathers its voices'
// values into a block, runs the kernels and scatters the results back.
class VoiceFilter;

namespace FilterLanes
{
constexpr int maxLanes = 8;

// What the cutoff path takes from the sample rate, one voice per lane.
struct RateConstants
{
    alignas(32) float scale[maxLanes]; // 1 / oversampling factor
    alignas(32) float maxCutoff[maxLanes];
    alignas(32) float radiansPerHz[maxLanes];
    alignas(32) double inverseMaxCutoff[maxLanes];
};

// The ladder's state, one voice per lane.
struct LadderState
{
    alignas(32) float stage[4][maxLanes];
    alignas(32) float lastInput[maxLanes];
};

// The memories of one direction of the two half-band stages, one voice per lane: the order-8
// stage's x and y, then the order-4 stage's (one entry per allpass section).
struct HalfbandState
{
    alignas(32) float sharpX[8][maxLanes];
    alignas(32) float sharpY[8][maxLanes];
    alignas(32) float wideX[4][maxLanes];
    alignas(32) float wideY[4][maxLanes];
};

struct Block
{
    // The cutoff path's inputs.
    alignas(32) float cutoff[maxLanes];
    alignas(32) float fm[maxLanes];
    alignas(32) float keyPitch[maxLanes];
    alignas(32) float keyAmount[maxLanes];
    RateConstants rate;
    // The cutoff path's results (q decides the resonance shaping).
    alignas(32) double q[maxLanes];
    alignas(32) float shapingRamp[maxLanes];
    alignas(32) float cutoffHz[maxLanes];
    // The ladder: coefficients, state, all bits set in lanes that take the second pole's output,
    // and the four oversampled inputs and outputs of this sample.
    alignas(32) float g[maxLanes];
    alignas(32) float k[maxLanes];
    LadderState ladder;
    alignas(32) std::int32_t twelveDb[maxLanes];
    alignas(32) float x[4][maxLanes];
    alignas(32) float y[4][maxLanes];

    // The half-band stages around the ladder, for runFilterAvx: where each lane's memories are
    // (its voice filter's address; the offsets from it are the same for every voice), the
    // coefficients, and per lane the base-rate input, its gain, the first oversampled sample's
    // extra factor, and the output.
    char* voiceFilter[maxLanes];
    struct StageOffsets
    {
        std::ptrdiff_t x, y;
    };
    StageOffsets upSharp, upWide, downSharp, downWide;
    alignas(32) float sharpCoefficients[8];
    alignas(32) float wideCoefficients[4];
    // The same coefficients for runPairedResidentFilterAvx: row j holds section 2j's in lanes 0-3
    // and section 2j + 1's in lanes 4-7.
    alignas(32) float pairedSharpCoefficients[4][maxLanes];
    alignas(32) float pairedWideCoefficients[2][maxLanes];
    alignas(32) float input[maxLanes];
    alignas(32) float gain[maxLanes];
    alignas(32) float firstFactor[maxLanes];
    alignas(32) float output[maxLanes];
    // For runResidentFilterAvx, which derives input, gain and firstFactor itself: the raw input,
    // the sanitised resonance, the resonance shaping term, all bits set where volume correction is
    // on; and out, one bit per lane whose output or fourth pole is not finite.
    alignas(32) float rawInput[maxLanes];
    alignas(32) float resonance[maxLanes];
    alignas(32) float shaping[maxLanes];
    alignas(32) std::int32_t volumeCorrection[maxLanes];
    int faults;
};

// Where voice filters that are stepped side by side sample after sample keep their state in lane
// order between samples, so that no sample gathers and scatters it: the oversampler memories and
// the ladder state of the filter resident in each lane. Whoever renders the same voices again
// and again owns one. VoiceFilter moves its state in and out; a filter leaving or being destroyed
// takes its state back, and a residence being destroyed hands every resident's state back.
// Audio thread only, like the filters.
class Residence
{
public:
    Residence() = default;
    ~Residence();
    Residence(const Residence&) = delete;
    Residence& operator=(const Residence&) = delete;

    HalfbandState up{};
    HalfbandState down{};
    LadderState ladder{};
    RateConstants rate{}; // the residents' (a rate change moves a filter out first)
    VoiceFilter* resident[maxLanes] = {};
    std::uint32_t occupied = 0; // one bit per lane with a resident
    // Up to four residents stepped by runPairedResidentFilterAvx keep their half-band memories
    // two sections to a row: row j holds section 2j of the first four lanes' filters in lanes 0-3
    // and section 2j + 1 in lanes 4-7, so that both allpass chains of a stage step in one
    // register. Only changed with no resident.
    bool paired = false;
    // The lanes' inputs and the half-band coefficients, kept between samples: lanes without a
    // voice keep the values they last held and are computed on them, their results dropped.
    Block block{};
};

// The eight-lane kernels built for AVX (FilterLanesAvx.cpp). Call them only when
// avxKernelsUsable() says so.
void updateCutoffsAvx(Block& block) noexcept;
void runLaddersAvx(Block& block) noexcept;
// Upsampling, the ladder and downsampling of eight lanes: input, gain and firstFactor in, output
// out, every memory and ladder state updated.
void runFilterAvx(Block& block) noexcept;
// The same for filters resident in `residence`, whose state is read and written there; lanes
// that hold no voice of this sample are computed too (the caller has moved any resident out of
// them) and their results dropped.
void runResidentFilterAvx(Block& block, Residence& residence) noexcept;

// The same for up to four filters resident in the first four lanes of a paired residence: the
// two allpass chains of each half-band stage side by side in one register, the ladder in four
// lanes, the saturation of its sixteen poles in two registers.
void runPairedResidentFilterAvx(Block& block, Residence& residence) noexcept;
// The same for two filters resident in lanes 0 and 1 of a paired residence, whose ladders share
// one register for the saturation of their eight poles.
void runTwoVoiceResidentFilterAvx(Block& block, Residence& residence) noexcept;

// True when the AVX kernels were built with AVX and this processor and system run AVX code.
bool avxKernelsUsable() noexcept;
} // namespace FilterLanes
