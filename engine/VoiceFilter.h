#pragma once

#include "engine/FilterLanes.h"
#include "engine/ParamSmoother.h"
#include "engine/PolyphaseOversampler.h"

// The voice's resonant four-pole ladder low-pass. Each pole saturates on its own, the feedback loop
// is solved without a unit delay, and the ladder runs at four times the voice rate between a
// half-band upsampler and downsampler. All state persists across notes; only a sample-rate change
// clears it.
class VoiceFilter
{
public:
    // What the voice hands in for one sample. Values that are not finite are ignored (the last
    // finite cutoff and key pitch are kept; the others count as 0), so a broken modulation source
    // can never poison the filter's state.
    struct Controls
    {
        // Cutoff in the control domain: (LFO amount + smoothed cutoff base) + envelope amount x envelope
        // value. 0.15 is added inside; every unit is about 149 semitones.
        float cutoff = 0.0f;
        // Filter FM: this sample's output of the first FM source switched on, times the smoothed FM
        // intensity squared; exactly 0 when the intensity is 0 or no source is on (see fmAmount).
        float fmAmount = 0.0f;
        float pitch = 48.0f;    // the voice's current pitch in semitones (key tracking is neutral at 48)
        float keyAmount = 0.0f; // smoothed key-tracking amount
        float resonance = 0.0f; // 0 .. 1
        bool volumeCorrection = false;
        bool twelveDb = false; // take the output after the second pole (feedback stays on the fourth)
    };

    // The ladder at the oversampled rate.
    struct LadderCore
    {
        float sampleRate = 44100.0f; // the voice's base rate
        float oversamplingFactor = 4.0f;
        float maxCutoff = 0.0f; // (1.5 x rate + 1000) / 4
        double inverseMaxCutoff = 0.0;
        float radiansPerHz = 0.0f; // pi / rate
        float cutoffHz = 0.0f;     // this sample's cutoff, clamped, in base-rate units (a quarter of the Hz)
        float keyPitch = 0.0f;
        float keyAmount = 0.0f;
        float lastInput = 0.0f;
        float stage[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float g = 0.0f; // warped cutoff coefficient
        float k = 0.0f; // feedback amount

        void setSampleRate(float rate) noexcept;
        void clearStages() noexcept;
        void rateConstantsInto(FilterLanes::RateConstants& lanes, int lane) const noexcept
        {
            lanes.scale[lane] = 1.0f / oversamplingFactor;
            lanes.maxCutoff[lane] = maxCutoff;
            lanes.radiansPerHz[lane] = radiansPerHz;
            lanes.inverseMaxCutoff[lane] = inverseMaxCutoff;
        }
    };

    explicit VoiceFilter(float sampleRate);
    ~VoiceFilter();
    VoiceFilter(const VoiceFilter&) = delete;
    VoiceFilter& operator=(const VoiceFilter&) = delete;

    // Clears the ladder stages and every oversampler memory and restarts key smoothing from 0.
    void setSampleRate(float sampleRate) noexcept;

    // Filters one base-rate sample.
    float process(float input, const Controls& controls) noexcept;
    // The same, calling between(context, piece) for pieces 0, 1 and 2 in turn while the ladder
    // runs: work that reads and writes none of this filter's state, placed where it can run
    // beside the ladder's chain of dependent steps instead of after it.
    using Between = void (*)(void* context, int piece);
    float processBetween(float input, const Controls& controls, Between between, void* context) noexcept;

    // Filters one sample for each of `count` voices, running their ladders side by side in
    // vector lanes; each voice's result and state are exactly those of process(). Use it where the
    // voices' filter inputs of one sample can be gathered first: the ladder is a long chain of
    // dependent divisions, so several voices at once cost little more than one.
    // The vector code for that: the x86-64 baseline (SSE2: four lanes, or eight as two halves) or
    // eight AVX lanes; both give the same samples. By default the fastest this processor runs.
    // A voice on its own is filtered as by process(), in the chosen encoding.
    enum class LaneCode
    {
        baseline,
        avx,
    };
    static LaneCode fastestLaneCode() noexcept;
    // With a residence, the first eight voices keep their state in it in lane order between
    // samples (a single voice is filtered on its own and keeps it itself): pass the same one for
    // the same voices sample after sample.
    static void processVoices(VoiceFilter* const* filters, const float* inputs, const Controls* controls,
                              float* outputs, int count, LaneCode code = fastestLaneCode(),
                              FilterLanes::Residence* residence = nullptr) noexcept;

    // The FM amount for Controls::fmAmount: the first source switched on, in the order pulse, saw,
    // sub-oscillator, noise, times intensity squared; 0 when intensity is not above 0 or none is on.
    static float fmAmount(float intensity, bool pulseOn, float pulse, bool sawOn, float saw, bool subOn,
                          float sub, bool noiseOn, float noise) noexcept;

    const LadderCore& getLadder() noexcept
    {
        moveOutOfLanes();
        return ladder;
    }
    float getFmValue() const noexcept { return fmValue; }

private:
    // process() in the AVX encoding or the baseline one (the same samples).
    float processAlone(float input, const Controls& controls, bool avx) noexcept;
    // What processAlone and processBetween do before the ladder.
    void beginAlone(float input, const Controls& controls, float& in, float& gain,
                    float& firstFactor) noexcept;
    // The steps around the ladder: controls (returns the sanitised resonance), cutoff, upsampling
    // of the input, and downsampling with the fault guard.
    float beginSample(const Controls& controls) noexcept;
    void updateCutoff(float cutoff, float resonance) noexcept;
    // updateCutoff for `width` lanes (4 or 8) of which the first `lanes` are written back.
    static void updateCutoffs(VoiceFilter* const* filters, const float* resonances, int lanes, int width,
                              bool avx, const FilterLanes::Residence* residence,
                              FilterLanes::Block& block) noexcept;
    void inputGains(float input, const Controls& controls, float resonance, float& in, float& gain,
                    float& firstFactor) const noexcept;
    void upsampleInput(float input, const Controls& controls, float resonance,
                       float ladderInputs[4]) noexcept;
    float finish(const float ladderOutputs[4]) noexcept;
    // The fault guard: a result or state that is not finite clears the filter and gives 0.
    float guard(float out, float lastStage) noexcept;
    // Upsampling, ladder and downsampling of eight lanes in AVX, the oversampler memories read
    // and written in place.
    static void filterEightLanesAvx(VoiceFilter* const* laneFilters, const float* inputs,
                                    const Controls* controls, const float* resonance, int lanes,
                                    FilterLanes::Block& block, float* outputs) noexcept;
    void resetAfterFault() noexcept;

    friend class FilterLanes::Residence;
    friend struct OneVoiceFilterSteps;
    // Takes the state into lane `lane` of the residence (whoever is there moves out), or back.
    void moveIntoLanes(FilterLanes::Residence& residence, int lane) noexcept;
    void moveOutOfLanes() noexcept;
    void exchangeWithLane(bool intoLane) noexcept;
    static void takeLanes(VoiceFilter* const* filters, int lanes, FilterLanes::Residence& residence) noexcept;
    // The first `lanes` of `width` (4 or 8) lanes, the state kept in `residence`.
    static void filterResidentLanes(VoiceFilter* const* filters, const float* inputs,
                                    const Controls* controls, const float* resonance, int lanes, int width,
                                    bool avx, FilterLanes::Residence& residence, FilterLanes::Block& block,
                                    float* outputs) noexcept;
    static void setHalfbandLanes(const VoiceFilter& filter, FilterLanes::Block& block) noexcept;

    LadderCore ladder;
    ParamSmoother keySmoother; // the key-tracking pitch, time 4
    PolyphaseOversampler upsampler;
    PolyphaseOversampler downsampler;
    float fmValue = 0.0f;
    float lastCutoff = 0.0f;
    float lastPitch = 48.0f;
    float shaping = 0.0f; // resonance-shaping term h of this sample

    // The inputs the cutoff path last ran with: held notes without modulation repeat them sample
    // after sample, and the same inputs give the same coefficients.
    struct CutoffInputs
    {
        float cutoff, fm, keyPitch, keyAmount, resonance;
        bool operator==(const CutoffInputs& o) const noexcept
        {
            return cutoff == o.cutoff && fm == o.fm && keyPitch == o.keyPitch && keyAmount == o.keyAmount &&
                   resonance == o.resonance;
        }
    };
    CutoffInputs currentCutoffInputs(float resonance) const noexcept
    {
        return {lastCutoff, fmValue, ladder.keyPitch, ladder.keyAmount, resonance};
    }
    CutoffInputs lastCutoffInputs{};
    bool cutoffValid = false;
    FilterLanes::Residence* residence = nullptr; // where the state is while it is in lane order
    int residentLane = 0;
};
