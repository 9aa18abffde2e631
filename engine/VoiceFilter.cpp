#include "engine/VoiceFilter.h"

#include "engine/FastMath.h"
#include "engine/FilterMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

#if defined(__SSE2__)
#include "engine/FilterLaneKernels.h"
#endif

namespace
{
// Half-band stages: the order-8 stage works between two and four times the rate, the order-4
// stage between the base rate and twice it. The widths are the single-precision values.
constexpr int sharpStage = 0;
constexpr int wideStage = 1;

// Bounds far outside anything the voice produces; they only keep absurd finite values from
// overflowing the cutoff path or the saturators.
constexpr float maxInput = 1.0e6f;
constexpr float maxCutoffControl = 10.0f;
constexpr float maxFmAmount = 100.0f;

float finiteOr(float value, float fallback) noexcept
{
    return FilterMath::isFinite(value) ? value : fallback;
}
} // namespace

//==============================================================================
void VoiceFilter::LadderCore::setSampleRate(float rate) noexcept
{
    sampleRate = rate;
    maxCutoff = (1.5f * rate + 1000.0f) / 4.0f;
    inverseMaxCutoff = 1.0 / (double)maxCutoff;
    radiansPerHz = 3.1415927f / rate;
    clearStages();
}

void VoiceFilter::LadderCore::clearStages() noexcept
{
    for (auto& s : stage)
        s = 0.0f;
}

namespace
{
struct LadderConstants
{
    __m128 g, k, feedback; // feedback: 28 k
};

template <int i> inline __attribute__((always_inline)) __m128 lane(__m128 v) noexcept
{
    if constexpr (i == 0)
        return v;
    else if constexpr (i == 2)
        return _mm_movehl_ps(v, v);
    else
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}

// The arithmetic of a pole's saturation on every lane of a register, or on its lowest alone.
struct Packed
{
    static __m128 add(__m128 a, __m128 b) noexcept { return _mm_add_ps(a, b); }
    static __m128 mul(__m128 a, __m128 b) noexcept { return _mm_mul_ps(a, b); }
    static __m128 div(__m128 a, __m128 b) noexcept { return _mm_div_ps(a, b); }
    static __m128 set(float v) noexcept { return _mm_set1_ps(v); }
};

struct Single
{
    static __m128 add(__m128 a, __m128 b) noexcept { return _mm_add_ss(a, b); }
    static __m128 mul(__m128 a, __m128 b) noexcept { return _mm_mul_ss(a, b); }
    static __m128 div(__m128 a, __m128 b) noexcept { return _mm_div_ss(a, b); }
    static __m128 set(float v) noexcept { return _mm_set_ss(v); }
};

// A pole's gain gi and its divisor's inverse hi, saturated by the drive into it and its state:
// lanekernels::ladderStep's operations in its order.
template <class Ops>
inline __attribute__((always_inline)) void poleGains(__m128 drive, __m128 state, __m128 g, __m128& gi,
                                                     __m128& hi) noexcept
{
    const __m128 e = Ops::add(Ops::add(Ops::mul(Ops::set(-0.6f), drive), state), Ops::set(0.14f));
    const __m128 e2 = Ops::mul(e, e);
    const __m128 z = Ops::mul(e2, e2);
    const __m128 numerator =
        Ops::mul(Ops::add(Ops::add(Ops::mul(z, z), Ops::mul(Ops::set(105.0f), z)), Ops::set(200.0f)), g);
    const __m128 denominator = Ops::add(
        Ops::add(Ops::mul(Ops::mul(Ops::set(6.0f), z), z), Ops::mul(Ops::set(220.0f), z)), Ops::set(200.0f));
    gi = Ops::div(numerator, denominator);
    hi = Ops::div(denominator, Ops::add(denominator, numerator));
}

// One run of the ladder for a single voice: lanekernels::ladderStep's operations in its order and
// precision, in few instructions, the chain of dependent divisions kept short. The saturation and
// gains of the poles that the input gain does not drive are worked out side by side in one register
// while the input gain is computed; the rest runs on the lowest lane. state holds s0..s3; s3 is also
// kept on its own, as the chain reads it first.
inline __attribute__((always_inline)) void ladderStepPoles(__m128 x, const LadderConstants& c,
                                                           __m128& lastInput, __m128& state, __m128& s3,
                                                           __m128& y2, __m128& y4) noexcept
{
    const __m128 s0 = state, s1 = lane<1>(state), s2 = lane<2>(state);
    // d = 2 (lastInput + x) + 0.14 + 28 k s3; doubling is exact, so it is an addition.
    __m128 d = _mm_add_ss(lastInput, x);
    d = _mm_add_ss(_mm_add_ss(d, d), _mm_set_ss(0.14f));
    d = _mm_add_ss(d, _mm_mul_ss(c.feedback, s3));
    const __m128 d2 = _mm_mul_ss(d, d);
    const __m128 inputGain = _mm_div_ss(_mm_add_ss(d2, _mm_set_ss(50.0f)),
                                        _mm_add_ss(_mm_mul_ss(_mm_set_ss(15.0f), d2), _mm_set_ss(50.0f)));

    // Poles 1..3, driven by s0, s1, s2 with states s1..s3, side by side (lane 0 is left unused):
    // they do not wait for the input gain. Pole 0 follows it on its own.
    __m128 upperGi, upperHi, gi0, hi0;
    poleGains<Packed>(_mm_shuffle_ps(state, state, _MM_SHUFFLE(2, 1, 0, 0)), state, c.g, upperGi, upperHi);
    poleGains<Single>(inputGain, s0, c.g, gi0, hi0);
    const __m128 gi = _mm_move_ss(upperGi, gi0);
    const __m128 hi = _mm_move_ss(upperHi, hi0);

    // p3 = gi3 hi3 hi2 and p2 = gi2 hi1 p3 ahead of the input gain; p1 = gi1 hi0 p2 and
    // p0 = inputGain gi0 p1 after it.
    const __m128 upperFactors =
        _mm_mul_ps(upperGi, _mm_shuffle_ps(upperHi, upperHi, _MM_SHUFFLE(3, 1, 0, 0)));
    const __m128 hi2 = lane<2>(hi), hi3 = lane<3>(hi);
    const __m128 p3 = _mm_mul_ss(lane<3>(upperFactors), hi2);
    const __m128 p2 = _mm_mul_ss(lane<2>(upperFactors), p3);
    const __m128 p1 = _mm_mul_ss(_mm_mul_ss(lane<1>(gi), hi), p2);
    const __m128 p0 = _mm_mul_ss(_mm_mul_ss(inputGain, gi), p1);
    __m128 sum = _mm_add_ss(_mm_mul_ss(p3, s2), _mm_mul_ss(hi3, s3));
    sum = _mm_add_ss(sum, _mm_mul_ss(p2, s1));
    sum = _mm_add_ss(sum, _mm_mul_ss(p1, s0));
    sum = _mm_add_ss(sum, _mm_mul_ss(p0, x));
    y4 = _mm_div_ss(sum, _mm_add_ss(_mm_mul_ss(p0, c.k), _mm_set_ss(1.0f)));

    const __m128 v = _mm_mul_ss(_mm_sub_ss(x, _mm_mul_ss(c.k, y4)), inputGain);
    const __m128 y1 = _mm_mul_ss(_mm_add_ss(_mm_mul_ss(gi, v), s0), hi);
    y2 = _mm_mul_ss(_mm_add_ss(_mm_mul_ss(lane<1>(gi), y1), s1), lane<1>(hi));
    const __m128 y3 = _mm_mul_ss(_mm_add_ss(_mm_mul_ss(lane<2>(gi), y2), s2), hi2);

    lastInput = x;
    // s_i + 2 gi_i (in_i - out_i) for the four poles at once; s3 again on its own.
    const __m128 twiceGi = _mm_add_ps(gi, gi);
    const __m128 in = _mm_movelh_ps(_mm_unpacklo_ps(v, y1), _mm_unpacklo_ps(y2, y3));
    const __m128 out = _mm_movelh_ps(_mm_unpacklo_ps(y1, y2), _mm_unpacklo_ps(y3, y4));
    state = _mm_add_ps(state, _mm_mul_ps(twiceGi, _mm_sub_ps(in, out)));
    s3 = _mm_add_ss(s3, _mm_mul_ss(lane<3>(twiceGi), _mm_sub_ss(y3, y4)));
}

// A half-band stage's two allpass chains side by side in the two low lanes of a register, its
// memories held in registers: PolyphaseOversampler's section, (v - y) a + x, for section 2j of
// chain 0 in lane 0 and section 2j + 1 of chain 1 in lane 1.
inline __attribute__((always_inline)) __m128 loadPair(const float* p) noexcept
{
    double d;
    std::memcpy(&d, p, sizeof d);
    return _mm_castpd_ps(_mm_set_sd(d));
}

inline __attribute__((always_inline)) void storePair(float* p, __m128 v) noexcept
{
    const double d = _mm_cvtsd_f64(_mm_castps_pd(v));
    std::memcpy(p, &d, sizeof d);
}

template <int order> struct PairedChains
{
    static constexpr int pairs = order / 2;
    PolyphaseOversampler::Memory memory;
    __m128 x[pairs], y[pairs], a[pairs];

    PairedChains(PolyphaseOversampler::Memory m, const float* coefficients) noexcept : memory(m)
    {
        for (int j = 0; j < pairs; ++j)
        {
            x[j] = loadPair(m.x + 2 * j);
            y[j] = loadPair(m.y + 2 * j);
            a[j] = loadPair(coefficients + 2 * j);
        }
    }

    void store() const noexcept
    {
        for (int j = 0; j < pairs; ++j)
        {
            storePair(memory.x + 2 * j, x[j]);
            storePair(memory.y + 2 * j, y[j]);
        }
    }

    // v: chain 0's input in lane 0, chain 1's in lane 1; returns their outputs in the same lanes.
    __m128 run(__m128 v) noexcept
    {
        for (int j = 0; j < pairs; ++j)
        {
            const __m128 out = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v, y[j]), a[j]), x[j]);
            x[j] = v;
            y[j] = out;
            v = out;
        }
        return v;
    }
};

// 0.5 (chain 0 + chain 1), as PolyphaseOversampler::downsample ends.
inline __attribute__((always_inline)) __m128 halfSum(__m128 chains) noexcept
{
    return _mm_mul_ss(_mm_set_ss(0.5f),
                      _mm_add_ss(chains, _mm_shuffle_ps(chains, chains, _MM_SHUFFLE(1, 1, 1, 1))));
}

} // namespace

// One voice's upsampling, ladder and downsampling (upsampleInput, four ladder runs, finish without
// the guard) with every value in registers from the input to the result.
struct OneVoiceFilterSteps
{
    struct NothingBetween
    {
        void operator()(int) const noexcept {}
    };

    template <typename BetweenRuns = NothingBetween>
    static inline __attribute__((always_inline)) float run(VoiceFilter& f, float in, float gain,
                                                           float firstFactor, bool twelveDb,
                                                           BetweenRuns between = {}) noexcept
    {
        PairedChains<4> upWide(f.upsampler.memory(wideStage, false), f.upsampler.coefficients(wideStage));
        PairedChains<8> upSharp(f.upsampler.memory(sharpStage, false), f.upsampler.coefficients(sharpStage));
        const __m128 half = upWide.run(_mm_set1_ps(in));
        const __m128 first = upSharp.run(_mm_unpacklo_ps(half, half));
        const __m128 second = upSharp.run(lane<1>(half));
        upWide.store();
        upSharp.store();
        __m128 x =
            _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.25f), _mm_movelh_ps(first, second)), _mm_set1_ps(gain));
        x = _mm_move_ss(x, _mm_mul_ss(x, _mm_set_ss(firstFactor)));

        // The ladder's states stay in registers across the four runs.
        auto& ladder = f.ladder;
        const LadderConstants c{_mm_set1_ps(ladder.g), _mm_set_ss(ladder.k), _mm_set_ss(28.0f * ladder.k)};
        __m128 state = _mm_loadu_ps(ladder.stage);
        __m128 s3 = _mm_set_ss(ladder.stage[3]), last = _mm_set_ss(ladder.lastInput);
        const auto step = [&](__m128 input)
        {
            __m128 y2, y4;
            ladderStepPoles(input, c, last, state, s3, y2, y4);
            return twelveDb ? y2 : y4;
        };
        // The first half of the downsampling comes between the runs that it does not wait for,
        // so that it fills the time the later runs' chain takes. Chain 0 takes the later sample
        // of each pair, chain 1 the earlier.
        PairedChains<8> downSharp(f.downsampler.memory(sharpStage, true),
                                  f.downsampler.coefficients(sharpStage));
        PairedChains<4> downWide(f.downsampler.memory(wideStage, true),
                                 f.downsampler.coefficients(wideStage));
        const __m128 y0 = step(x);
        between(0);
        const __m128 y1 = step(lane<1>(x));
        between(1);
        const __m128 a = halfSum(downSharp.run(_mm_unpacklo_ps(y1, y0)));
        const __m128 y2 = step(lane<2>(x));
        between(2);
        const __m128 y3 = step(lane<3>(x));
        _mm_storeu_ps(ladder.stage, state);
        ladder.lastInput = _mm_cvtss_f32(last);

        const __m128 b = halfSum(downSharp.run(_mm_unpacklo_ps(y3, y2)));
        const __m128 out = halfSum(downWide.run(_mm_unpacklo_ps(b, a)));
        downSharp.store();
        downWide.store();
        return _mm_cvtss_f32(out);
    }
};

namespace
{
float filterOneVoice(VoiceFilter& f, float in, float gain, float firstFactor, bool twelveDb) noexcept
{
    return OneVoiceFilterSteps::run(f, in, gain, firstFactor, twelveDb);
}

// The same operations in the AVX encoding, whose three-operand forms need none of the register
// copies that the two-operand SSE forms do.
__attribute__((target("avx"), noinline)) float filterOneVoiceAvx(VoiceFilter& f, float in, float gain,
                                                                 float firstFactor, bool twelveDb) noexcept
{
    return OneVoiceFilterSteps::run(f, in, gain, firstFactor, twelveDb);
}
struct CallBetween
{
    VoiceFilter::Between between;
    void* context;
    void operator()(int piece) const { between(context, piece); }
};

float filterOneVoiceBetween(VoiceFilter& f, float in, float gain, float firstFactor, bool twelveDb,
                            CallBetween between) noexcept
{
    return OneVoiceFilterSteps::run(f, in, gain, firstFactor, twelveDb, between);
}

__attribute__((target("avx"), noinline)) float filterOneVoiceAvxBetween(VoiceFilter& f, float in, float gain,
                                                                        float firstFactor, bool twelveDb,
                                                                        CallBetween between) noexcept
{
    return OneVoiceFilterSteps::run(f, in, gain, firstFactor, twelveDb, between);
}
} // namespace

//==============================================================================
VoiceFilter::VoiceFilter(float sampleRate)
    : keySmoother(4.0f, sampleRate), upsampler{{8, (double)0.01f}, {4, (double)0.255f}},
      downsampler{{8, (double)0.01f}, {4, (double)0.255f}}
{
    setSampleRate(sampleRate);
}

VoiceFilter::~VoiceFilter()
{
    moveOutOfLanes();
}

FilterLanes::Residence::~Residence()
{
    for (auto* filter : resident)
        if (filter != nullptr)
            filter->moveOutOfLanes();
}

void VoiceFilter::exchangeWithLane(bool intoLane) noexcept
{
    auto& r = *residence;
    const int lane = residentLane;
    // Entry i of this lane: row i, or in a paired residence row i / 2, its first or second half.
    auto move = [intoLane, lane](float* own, float(*lanes)[FilterLanes::maxLanes], int count, bool paired)
    {
        for (int i = 0; i < count; ++i)
        {
            float& slot = paired ? lanes[i / 2][(i % 2) * 4 + lane] : lanes[i][lane];
            if (intoLane)
                slot = own[i];
            else
                own[i] = slot;
        }
    };
    auto moveHalfband =
        [&move, &r](PolyphaseOversampler& oversampler, bool down, FilterLanes::HalfbandState& lanes)
    {
        const auto sharp = oversampler.memory(sharpStage, down);
        const auto wide = oversampler.memory(wideStage, down);
        move(sharp.x, lanes.sharpX, 8, r.paired);
        move(sharp.y, lanes.sharpY, 8, r.paired);
        move(wide.x, lanes.wideX, 4, r.paired);
        move(wide.y, lanes.wideY, 4, r.paired);
    };
    if (intoLane)
    {
        ladder.rateConstantsInto(r.rate, lane);
        // Every voice filter's half-band stages have the same design.
        const float* sharp = upsampler.coefficients(sharpStage);
        const float* wide = upsampler.coefficients(wideStage);
        std::memcpy(r.block.sharpCoefficients, sharp, sizeof r.block.sharpCoefficients);
        std::memcpy(r.block.wideCoefficients, wide, sizeof r.block.wideCoefficients);
        for (int column = 0; column < FilterLanes::maxLanes; ++column)
        {
            for (int row = 0; row < 4; ++row)
                r.block.pairedSharpCoefficients[row][column] = sharp[2 * row + column / 4];
            for (int row = 0; row < 2; ++row)
                r.block.pairedWideCoefficients[row][column] = wide[2 * row + column / 4];
        }
    }
    moveHalfband(upsampler, false, r.up);
    moveHalfband(downsampler, true, r.down);
    move(ladder.stage, r.ladder.stage, 4, false);
    float lastInput[1] = {ladder.lastInput};
    float(*lastInputLanes)[FilterLanes::maxLanes] = &r.ladder.lastInput;
    move(lastInput, lastInputLanes, 1, false);
    ladder.lastInput = lastInput[0];
}

void VoiceFilter::moveIntoLanes(FilterLanes::Residence& r, int lane) noexcept
{
    moveOutOfLanes();
    if (auto* other = r.resident[lane])
        other->moveOutOfLanes();
    residence = &r;
    residentLane = lane;
    r.resident[lane] = this;
    r.occupied |= 1u << lane;
    exchangeWithLane(true);
}

void VoiceFilter::moveOutOfLanes() noexcept
{
    if (residence == nullptr)
        return;
    exchangeWithLane(false);
    residence->resident[residentLane] = nullptr;
    residence->occupied &= ~(1u << residentLane);
    residence = nullptr;
}

void VoiceFilter::setSampleRate(float sampleRate) noexcept
{
    if (!(sampleRate > 0.0f) || !FilterMath::isFinite(sampleRate))
        return;
    moveOutOfLanes();

    ladder.setSampleRate(sampleRate);
    keySmoother.setSampleRate(sampleRate);
    cutoffValid = false;
    upsampler.clear();
    downsampler.clear();
}

float VoiceFilter::fmAmount(float intensity, bool pulseOn, float pulse, bool sawOn, float saw, bool subOn,
                            float sub, bool noiseOn, float noise) noexcept
{
    if (!(intensity > 0.0f))
        return 0.0f;

    float source;
    if (pulseOn)
        source = pulse;
    else if (sawOn)
        source = saw;
    else if (subOn)
        source = sub;
    else if (noiseOn)
        source = noise;
    else
        return 0.0f;

    return source * (intensity * intensity);
}

void VoiceFilter::updateCutoff(float cutoff, float resonance) noexcept
{
    const float y = (float)((double)cutoff + 0.15);
    const float x = fastmath::fastPow2(12.425205f * y) * 0.00014204545f * (1.0f / ladder.oversamplingFactor);
    const float l = FilterMath::log2(x);
    float n = (48.0f * fmValue + 48.0f) + (ladder.keyPitch - 36.0f) * ladder.keyAmount + 12.000029f * l;
    n = (float)((double)n * 0.0833333333333333) * 0.9999976f;
    const float hz = 440.0f * fastmath::fastPow2(n);

    // Resonance is pulled back as the cutoff nears the top of the range, judged on the unclamped cutoff.
    const double q = (double)hz * ladder.inverseMaxCutoff;
    if (q > 0.7)
        shaping = 0.21f;
    else if (q > 0.35)
        shaping = 0.6f * (float)q - 0.21f;
    else
        shaping = 0.0f;
    ladder.k = 5.714286f * (resonance - shaping * resonance);

    ladder.cutoffHz = std::clamp(hz, 0.0f, ladder.maxCutoff);
    ladder.g = FilterMath::tan(ladder.cutoffHz * ladder.radiansPerHz);
}

void VoiceFilter::resetAfterFault() noexcept
{
    ladder.clearStages();
    ladder.lastInput = 0.0f;
    upsampler.clear();
    downsampler.clear();
    fmValue = 0.0f;
}

float VoiceFilter::beginSample(const Controls& controls) noexcept
{
    const float a = std::clamp(finiteOr(controls.fmAmount, 0.0f), -maxFmAmount, maxFmAmount);
    fmValue = a != 0.0f ? (3.0f * a + fmValue) * 0.25f : 0.0f;

    lastPitch = finiteOr(controls.pitch, lastPitch);
    ladder.keyPitch = keySmoother.process(lastPitch - 12.0f);
    ladder.keyAmount = finiteOr(controls.keyAmount, 0.0f);

    lastCutoff = std::clamp(finiteOr(controls.cutoff, lastCutoff), -maxCutoffControl, maxCutoffControl);
    return std::clamp(finiteOr(controls.resonance, 0.0f), 0.0f, 1.0f);
}

void VoiceFilter::inputGains(float input, const Controls& controls, float r, float& in, float& gain,
                             float& firstFactor) const noexcept
{
    in = std::clamp(finiteOr(input, 0.0f), -maxInput, maxInput);

    gain = 0.035749998f + 0.05525f * r;
    if (controls.volumeCorrection)
        gain *= 1.75f - 1.5f * std::fabs(r - 0.5f);
    const float inverseResonance = 1.0f - r;
    const float ir2 = inverseResonance * inverseResonance;
    firstFactor = 1.0f - 0.37f * shaping * (1.0f - ir2 * ir2 * inverseResonance);
}

void VoiceFilter::upsampleInput(float input, const Controls& controls, float r,
                                float ladderInputs[4]) noexcept
{
    float in, gain, firstFactor;
    inputGains(input, controls, r, in, gain, firstFactor);

    float half[2];
    upsampler.upsample(wideStage, in, half[0], half[1]);
    upsampler.upsample(sharpStage, half[0], ladderInputs[0], ladderInputs[1]);
    upsampler.upsample(sharpStage, half[1], ladderInputs[2], ladderInputs[3]);

    for (int i = 0; i < 4; ++i)
        ladderInputs[i] = 0.25f * ladderInputs[i] * gain;
    ladderInputs[0] *= firstFactor;
}

float VoiceFilter::finish(const float ladderOutputs[4]) noexcept
{
    const float a = downsampler.downsample(sharpStage, ladderOutputs[0], ladderOutputs[1]);
    const float b = downsampler.downsample(sharpStage, ladderOutputs[2], ladderOutputs[3]);
    return guard(downsampler.downsample(wideStage, a, b), ladder.stage[3]);
}

float VoiceFilter::guard(float out, float lastStage) noexcept
{
    if (!FilterMath::isFinite(out) || !FilterMath::isFinite(lastStage))
    {
        moveOutOfLanes();
        resetAfterFault();
        return 0.0f;
    }
    return out;
}

// A voice on its own, up to the ladder: out of the lanes, controls, cutoff and input gains.
inline void VoiceFilter::beginAlone(float input, const Controls& controls, float& in, float& gain,
                                    float& firstFactor) noexcept
{
    moveOutOfLanes();
    const float r = beginSample(controls);
    const CutoffInputs inputs = currentCutoffInputs(r);
    if (!cutoffValid || !(inputs == lastCutoffInputs))
    {
        updateCutoff(lastCutoff, r);
        lastCutoffInputs = inputs;
        cutoffValid = true;
    }
    inputGains(input, controls, r, in, gain, firstFactor);
}

float VoiceFilter::process(float input, const Controls& controls) noexcept
{
    return processAlone(input, controls, FilterLanes::avxKernelsUsable());
}

float VoiceFilter::processAlone(float input, const Controls& controls, bool avx) noexcept
{
    float in, gain, firstFactor;
    beginAlone(input, controls, in, gain, firstFactor);
    const float out = avx ? filterOneVoiceAvx(*this, in, gain, firstFactor, controls.twelveDb)
                          : filterOneVoice(*this, in, gain, firstFactor, controls.twelveDb);
    return guard(out, ladder.stage[3]);
}

// processAlone in the encoding process() uses, with the caller's work between the ladder runs.
float VoiceFilter::processBetween(float input, const Controls& controls, Between between,
                                  void* context) noexcept
{
    float in, gain, firstFactor;
    beginAlone(input, controls, in, gain, firstFactor);
    const CallBetween call{between, context};
    const float out = FilterLanes::avxKernelsUsable()
                          ? filterOneVoiceAvxBetween(*this, in, gain, firstFactor, controls.twelveDb, call)
                          : filterOneVoiceBetween(*this, in, gain, firstFactor, controls.twelveDb, call);
    return guard(out, ladder.stage[3]);
}

#if defined(__SSE2__)
//==============================================================================
void VoiceFilter::updateCutoffs(VoiceFilter* const* filters, const float* resonances, int lanes, int width,
                                bool avx, const FilterLanes::Residence* residence,
                                FilterLanes::Block& block) noexcept
{
    // Lanes of a residence without a voice keep the inputs they last held.
    const int filled = residence != nullptr ? lanes : width;
    for (int lane = 0; lane < filled; ++lane)
    {
        const auto& f = *filters[lane];
        block.cutoff[lane] = f.lastCutoff;
        block.fm[lane] = f.fmValue;
        block.keyPitch[lane] = f.ladder.keyPitch;
        block.keyAmount[lane] = f.ladder.keyAmount;
    }
    // Filters resident in lanes have their rate constants there already (empty lanes hold
    // whatever was last there; their results are dropped).
    if (residence != nullptr)
        block.rate = residence->rate;
    else
        for (int lane = 0; lane < width; ++lane)
            filters[lane]->ladder.rateConstantsInto(block.rate, lane);

    if (width == 4)
        lanekernels::updateCutoffs<4>(block);
    else if (avx)
        FilterLanes::updateCutoffsAvx(block);
    else
        lanekernels::updateCutoffs<8>(block);

    for (int lane = 0; lane < lanes; ++lane)
    {
        auto& f = *filters[lane];
        const double q = block.q[lane];
        f.shaping = q > 0.7 ? 0.21f : (q > 0.35 ? block.shapingRamp[lane] : 0.0f);
        f.ladder.k = 5.714286f * (resonances[lane] - f.shaping * resonances[lane]);
        f.ladder.cutoffHz = block.cutoffHz[lane];
        f.ladder.g = block.g[lane];
        f.lastCutoffInputs = f.currentCutoffInputs(resonances[lane]);
        f.cutoffValid = true;
    }
}
#endif

#if defined(__SSE2__)
void VoiceFilter::setHalfbandLanes(const VoiceFilter& filter, FilterLanes::Block& block) noexcept
{
    // Every voice filter has the same layout: the offsets of one serve every lane.
    auto& first = const_cast<VoiceFilter&>(filter);
    const char* base = reinterpret_cast<const char*>(&first);
    auto offsets = [base](PolyphaseOversampler::Memory m)
    {
        return FilterLanes::Block::StageOffsets{reinterpret_cast<const char*>(m.x) - base,
                                                reinterpret_cast<const char*>(m.y) - base};
    };
    block.upSharp = offsets(first.upsampler.memory(sharpStage, false));
    block.upWide = offsets(first.upsampler.memory(wideStage, false));
    block.downSharp = offsets(first.downsampler.memory(sharpStage, true));
    block.downWide = offsets(first.downsampler.memory(wideStage, true));
    std::memcpy(block.sharpCoefficients, first.upsampler.coefficients(sharpStage),
                sizeof block.sharpCoefficients);
    std::memcpy(block.wideCoefficients, first.upsampler.coefficients(wideStage),
                sizeof block.wideCoefficients);
}

void VoiceFilter::filterEightLanesAvx(VoiceFilter* const* laneFilters, const float* inputs,
                                      const Controls* controls, const float* resonance, int lanes,
                                      FilterLanes::Block& block, float* outputs) noexcept
{
    setHalfbandLanes(*laneFilters[0], block);

    for (int lane = 0; lane < FilterLanes::maxLanes; ++lane)
    {
        auto& f = *laneFilters[lane];
        const int voice = lane < lanes ? lane : 0;
        block.voiceFilter[lane] = reinterpret_cast<char*>(&f);
        f.inputGains(inputs[voice], controls[voice], resonance[lane], block.input[lane], block.gain[lane],
                     block.firstFactor[lane]);
        for (int i = 0; i < 4; ++i)
            block.ladder.stage[i][lane] = f.ladder.stage[i];
        block.ladder.lastInput[lane] = f.ladder.lastInput;
        block.g[lane] = f.ladder.g;
        block.k[lane] = f.ladder.k;
        block.twelveDb[lane] = controls[voice].twelveDb ? -1 : 0;
    }

    FilterLanes::runFilterAvx(block);

    for (int lane = 0; lane < lanes; ++lane)
    {
        auto& ladder = laneFilters[lane]->ladder;
        for (int i = 0; i < 4; ++i)
            ladder.stage[i] = block.ladder.stage[i][lane];
        ladder.lastInput = block.ladder.lastInput[lane];
        outputs[lane] = laneFilters[lane]->guard(block.output[lane], ladder.stage[3]);
    }
}
#endif

#if defined(__SSE2__)
namespace
{
// Kept out of the caller, whose every sample it would otherwise burden with its registers.
__attribute__((noinline)) void
runResidentFilterBaseline(FilterLanes::Block& block, FilterLanes::Residence& residence, int width) noexcept
{
    if (width == 4)
        lanekernels::runResidentFilter<4>(block, residence);
    else
        lanekernels::runResidentFilter<8>(block, residence);
}
} // namespace

void VoiceFilter::takeLanes(VoiceFilter* const* filters, int lanes,
                            FilterLanes::Residence& residence) noexcept
{
    // Voices that moved to another lane since the last sample change places; lanes without a
    // voice this sample are emptied, so that computing them changes no one's state.
    for (int lane = 0; lane < lanes; ++lane)
        if (residence.resident[lane] != filters[lane])
            filters[lane]->moveIntoLanes(residence, lane);
    for (auto beyond = residence.occupied >> lanes; beyond != 0; beyond = residence.occupied >> lanes)
        residence.resident[lanes + __builtin_ctz(beyond)]->moveOutOfLanes();
}

__attribute__((always_inline)) inline void
VoiceFilter::filterResidentLanes(VoiceFilter* const* filters, const float* inputs, const Controls* controls,
                                 const float* resonance, int lanes, int width, bool avx,
                                 FilterLanes::Residence& residence, FilterLanes::Block& block,
                                 float* outputs) noexcept
{
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto& f = *filters[lane];
        block.rawInput[lane] = inputs[lane];
        block.resonance[lane] = resonance[lane];
        block.shaping[lane] = f.shaping;
        block.volumeCorrection[lane] = controls[lane].volumeCorrection ? -1 : 0;
        block.g[lane] = f.ladder.g;
        block.k[lane] = f.ladder.k;
        block.twelveDb[lane] = controls[lane].twelveDb ? -1 : 0;
    }

    if (avx && lanes == 2)
        FilterLanes::runTwoVoiceResidentFilterAvx(block, residence);
    else if (avx && width == 4)
        FilterLanes::runPairedResidentFilterAvx(block, residence);
    else if (avx)
        FilterLanes::runResidentFilterAvx(block, residence);
    else
        runResidentFilterBaseline(block, residence, width);

    if ((block.faults & ((1 << lanes) - 1)) == 0)
        for (int lane = 0; lane < lanes; ++lane) // a handful: cheaper than a call to memcpy
            outputs[lane] = block.output[lane];
    else
        for (int lane = 0; lane < lanes; ++lane)
            outputs[lane] = filters[lane]->guard(block.output[lane], residence.ladder.stage[3][lane]);
}
#endif

VoiceFilter::LaneCode VoiceFilter::fastestLaneCode() noexcept
{
    return FilterLanes::avxKernelsUsable() ? LaneCode::avx : LaneCode::baseline;
}

void VoiceFilter::processVoices(VoiceFilter* const* filters, const float* inputs, const Controls* controls,
                                float* outputs, int count, LaneCode code,
                                FilterLanes::Residence* residence) noexcept
{
#if defined(__SSE2__)
    // A voice on its own gains nothing from lanes and would pay for gathering into them.
    if (count == 1)
    {
        outputs[0] = filters[0]->processAlone(inputs[0], controls[0],
                                              code == LaneCode::avx && FilterLanes::avxKernelsUsable());
        return;
    }
    const bool avx = code == LaneCode::avx && FilterLanes::avxKernelsUsable();
    for (bool firstGroup = true; count > 0; firstGroup = false)
    {
        const int lanes = std::min(count, FilterLanes::maxLanes);
        const bool resident = residence != nullptr && firstGroup;
        // Up to four voices take four lanes; more take eight: one AVX register, or two SSE2 halves
        // stepped in one loop so that their chains of dependent divisions overlap. Up to four
        // filters kept in lanes on AVX keep their half-band memories paired, both allpass chains
        // of a stage in one register, and saturate the poles of all their ladders in two
        // registers (two voices in one).
        const int width = lanes <= 4 ? 4 : FilterLanes::maxLanes;
        const bool paired = resident && avx && width == 4;
        if (resident && residence->paired != paired)
        {
            // The memories' layout changes only with no one in the lanes.
            for (auto occupied = residence->occupied; occupied != 0; occupied &= occupied - 1)
                residence->resident[__builtin_ctz(occupied)]->moveOutOfLanes();
            residence->paired = paired;
        }
        if (resident)
        {
            // Most samples find every voice where the last one left it: checked here, without
            // the call.
            bool inPlace = (residence->occupied >> lanes) == 0;
            for (int lane = 0; inPlace && lane < lanes; ++lane)
                inPlace = residence->resident[lane] == filters[lane];
            if (!inPlace)
                takeLanes(filters, lanes, *residence);
        }
        else
            for (int lane = 0; lane < lanes; ++lane)
                filters[lane]->moveOutOfLanes();

        // Unused lanes repeat the first voice: they compute its values again and their results
        // are dropped.
        VoiceFilter* laneFilters[FilterLanes::maxLanes];
        float resonance[FilterLanes::maxLanes];
        // Held notes without modulation repeat the cutoff path's inputs: the coefficients are
        // recomputed only when some lane's inputs moved.
        bool cutoffsKnown = true;
        for (int lane = 0; lane < lanes; ++lane)
        {
            auto& f = *filters[lane];
            laneFilters[lane] = &f;
            resonance[lane] = f.beginSample(controls[lane]);
            cutoffsKnown =
                cutoffsKnown && f.cutoffValid && f.currentCutoffInputs(resonance[lane]) == f.lastCutoffInputs;
        }
        for (int lane = lanes; lane < (resident ? lanes : width); ++lane)
        {
            laneFilters[lane] = filters[0];
            resonance[lane] = resonance[0];
        }

        // Filters kept in lanes use the residence's block, where the lanes without a voice keep
        // earlier values.
        FilterLanes::Block localBlock;
        FilterLanes::Block& block = resident ? residence->block : localBlock;
        if (!cutoffsKnown)
            updateCutoffs(laneFilters, resonance, lanes, width, avx, resident ? residence : nullptr, block);

        if (resident)
        {
            filterResidentLanes(filters, inputs, controls, resonance, lanes, width, avx, *residence, block,
                                outputs);
        }
        else if (width == FilterLanes::maxLanes && avx)
        {
            filterEightLanesAvx(laneFilters, inputs, controls, resonance, lanes, block, outputs);
        }
        else
        {
            for (int lane = 0; lane < width; ++lane)
            {
                const int voice = lane < lanes ? lane : 0;
                float ladderInputs[4];
                if (lane < lanes)
                    filters[lane]->upsampleInput(inputs[lane], controls[lane], resonance[lane], ladderInputs);
                else
                    for (int i = 0; i < 4; ++i)
                        ladderInputs[i] = block.x[i][0];
                for (int i = 0; i < 4; ++i)
                    block.x[i][lane] = ladderInputs[i];

                const auto& ladder = laneFilters[lane]->ladder;
                for (int i = 0; i < 4; ++i)
                    block.ladder.stage[i][lane] = ladder.stage[i];
                block.ladder.lastInput[lane] = ladder.lastInput;
                block.g[lane] = ladder.g;
                block.k[lane] = ladder.k;
                block.twelveDb[lane] = controls[voice].twelveDb ? -1 : 0;
            }

            if (width == 4)
                lanekernels::runLadders<4>(block, block.ladder);
            else if (avx)
                FilterLanes::runLaddersAvx(block);
            else
                lanekernels::runLadders<8>(block, block.ladder);

            for (int lane = 0; lane < lanes; ++lane)
            {
                auto& ladder = filters[lane]->ladder;
                for (int i = 0; i < 4; ++i)
                    ladder.stage[i] = block.ladder.stage[i][lane];
                ladder.lastInput = block.ladder.lastInput[lane];
                const float ladderOutputs[4] = {block.y[0][lane], block.y[1][lane], block.y[2][lane],
                                                block.y[3][lane]};
                outputs[lane] = filters[lane]->finish(ladderOutputs);
            }
        }

        filters += lanes;
        inputs += lanes;
        controls += lanes;
        outputs += lanes;
        count -= lanes;
    }
#else
    for (int i = 0; i < count; ++i)
        outputs[i] = filters[i]->process(inputs[i], controls[i]);
#endif
}
