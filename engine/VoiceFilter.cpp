#include "engine/VoiceFilter.h"

#include "engine/FastMath.h"
#include "engine/FilterMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

float VoiceFilter::LadderCore::run(float x, bool twelveDb) noexcept
{
    const float s0 = stage[0], s1 = stage[1], s2 = stage[2], s3 = stage[3];

    // Input saturation, driven by the input and the fourth pole's state through the feedback.
    const float d = 2.0f * (lastInput + x) + 0.14f + 28.0f * k * s3;
    const float d2 = d * d;
    const float inputGain = (d2 + 50.0f) / (15.0f * d2 + 50.0f);

    // Per-pole saturation from the states before this run; the four are independent.
    const float e[4] = {-0.6f * inputGain + s0 + 0.14f, -0.6f * s0 + s1 + 0.14f, -0.6f * s1 + s2 + 0.14f,
                        -0.6f * s2 + s3 + 0.14f};
    // Saturation R = (z^2 + 105 z + 200) / (6 z^2 + 220 z + 200) with z = e^4, folded into the pole
    // gain G = R g and H = 1 / (1 + G) so that each pole costs two independent divisions.
    float gi[4], hi[4];
    for (int i = 0; i < 4; ++i)
    {
        const float e2 = e[i] * e[i];
        const float z = e2 * e2;
        const float numerator = (z * z + 105.0f * z + 200.0f) * g;
        const float denominator = 6.0f * z * z + 220.0f * z + 200.0f;
        gi[i] = numerator / denominator;
        hi[i] = denominator / (denominator + numerator);
    }

    // Zero-delay feedback: solve the loop for the fourth pole's output first.
    const float p3 = gi[3] * hi[3] * hi[2];
    const float p2 = gi[2] * hi[1] * p3;
    const float p1 = gi[1] * hi[0] * p2;
    const float p0 = inputGain * gi[0] * p1;
    const float y4 = (p3 * s2 + hi[3] * s3 + p2 * s1 + p1 * s0 + p0 * x) / (p0 * k + 1.0f);

    const float v = (x - k * y4) * inputGain;
    const float y1 = (gi[0] * v + s0) * hi[0];
    const float y2 = (gi[1] * y1 + s1) * hi[1];
    const float y3 = (gi[2] * y2 + s2) * hi[2];

    lastInput = x;
    stage[0] = s0 + 2.0f * gi[0] * (v - y1);
    stage[1] = s1 + 2.0f * gi[1] * (y1 - y2);
    stage[2] = s2 + 2.0f * gi[2] * (y2 - y3);
    stage[3] = s3 + 2.0f * gi[3] * (y3 - y4);

    return twelveDb ? y2 : y4;
}

//==============================================================================
VoiceFilter::VoiceFilter(float sampleRate)
    : keySmoother(4.0f, sampleRate), upsampler{{8, (double)0.01f}, {4, (double)0.255f}},
      downsampler{{8, (double)0.01f}, {4, (double)0.255f}}
{
    setSampleRate(sampleRate);
}

void VoiceFilter::setSampleRate(float sampleRate) noexcept
{
    if (!(sampleRate > 0.0f) || !FilterMath::isFinite(sampleRate))
        return;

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

void VoiceFilter::upsampleInput(float input, const Controls& controls, float r,
                                float ladderInputs[4]) noexcept
{
    const float in = std::clamp(finiteOr(input, 0.0f), -maxInput, maxInput);

    float gain = 0.035749998f + 0.05525f * r;
    if (controls.volumeCorrection)
        gain *= 1.75f - 1.5f * std::fabs(r - 0.5f);
    const float inverseResonance = 1.0f - r;
    const float ir2 = inverseResonance * inverseResonance;
    const float firstFactor = 1.0f - 0.37f * shaping * (1.0f - ir2 * ir2 * inverseResonance);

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
    const float out = downsampler.downsample(wideStage, a, b);

    if (!FilterMath::isFinite(out) || !FilterMath::isFinite(ladder.stage[3]))
    {
        resetAfterFault();
        return 0.0f;
    }
    return out;
}

float VoiceFilter::process(float input, const Controls& controls) noexcept
{
    const float r = beginSample(controls);
    const CutoffInputs inputs = currentCutoffInputs(r);
    if (!cutoffValid || !(inputs == lastCutoffInputs))
    {
        updateCutoff(lastCutoff, r);
        lastCutoffInputs = inputs;
        cutoffValid = true;
    }
    float quad[4];
    upsampleInput(input, controls, r, quad);
    for (auto& x : quad)
        x = ladder.run(x, controls.twelveDb);
    return finish(quad);
}

#if defined(__SSE2__)
//==============================================================================
// updateCutoff with one voice per lane, the same operations in the same order (the double-precision
// steps in pairs of lanes).
void VoiceFilter::updateCutoffs(VoiceFilter* const* filters, const float* resonances) noexcept
{
    alignas(16) float cutoff[4], fm[4], keyPitch[4], keyAmount[4], scale[4], maxCutoff[4], radiansPerHz[4];
    alignas(16) double inverseMaxCutoff[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto& f = *filters[lane];
        cutoff[lane] = f.lastCutoff;
        fm[lane] = f.fmValue;
        keyPitch[lane] = f.ladder.keyPitch;
        keyAmount[lane] = f.ladder.keyAmount;
        scale[lane] = 1.0f / f.ladder.oversamplingFactor;
        maxCutoff[lane] = f.ladder.maxCutoff;
        radiansPerHz[lane] = f.ladder.radiansPerHz;
        inverseMaxCutoff[lane] = f.ladder.inverseMaxCutoff;
    }

    auto addInDouble = [](__m128 v, double addend)
    {
        const __m128d low = _mm_add_pd(_mm_cvtps_pd(v), _mm_set1_pd(addend));
        const __m128d high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), _mm_set1_pd(addend));
        return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
    };
    auto mulInDouble = [](__m128 v, double factor)
    {
        const __m128d low = _mm_mul_pd(_mm_cvtps_pd(v), _mm_set1_pd(factor));
        const __m128d high = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), _mm_set1_pd(factor));
        return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
    };

    const __m128 y = addInDouble(_mm_load_ps(cutoff), 0.15);
    const __m128 x = _mm_mul_ps(
        _mm_mul_ps(FilterMath::exp2(_mm_mul_ps(_mm_set1_ps(12.425205f), y)), _mm_set1_ps(0.00014204545f)),
        _mm_load_ps(scale));
    const __m128 l = FilterMath::log2(x);
    __m128 n = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(48.0f), _mm_load_ps(fm)), _mm_set1_ps(48.0f)),
                   _mm_mul_ps(_mm_sub_ps(_mm_load_ps(keyPitch), _mm_set1_ps(36.0f)), _mm_load_ps(keyAmount))),
        _mm_mul_ps(_mm_set1_ps(12.000029f), l));
    n = _mm_mul_ps(mulInDouble(n, 0.0833333333333333), _mm_set1_ps(0.9999976f));
    const __m128 hz = _mm_mul_ps(_mm_set1_ps(440.0f), FilterMath::exp2(n));

    const __m128d qLow = _mm_mul_pd(_mm_cvtps_pd(hz), _mm_load_pd(inverseMaxCutoff));
    const __m128d qHigh = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(hz, hz)), _mm_load_pd(inverseMaxCutoff + 2));
    alignas(16) double q[4];
    _mm_store_pd(q, qLow);
    _mm_store_pd(q + 2, qHigh);
    const __m128 qFloat = _mm_movelh_ps(_mm_cvtpd_ps(qLow), _mm_cvtpd_ps(qHigh));
    alignas(16) float ramp[4];
    _mm_store_ps(ramp, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.6f), qFloat), _mm_set1_ps(0.21f)));

    const __m128 clamped = _mm_min_ps(_mm_max_ps(hz, _mm_setzero_ps()), _mm_load_ps(maxCutoff));
    alignas(16) float cutoffHz[4], g[4];
    _mm_store_ps(cutoffHz, clamped);
    _mm_store_ps(g, FilterMath::tan(_mm_mul_ps(clamped, _mm_load_ps(radiansPerHz))));

    for (int lane = 0; lane < 4; ++lane)
    {
        auto& f = *filters[lane];
        f.shaping = q[lane] > 0.7 ? 0.21f : (q[lane] > 0.35 ? ramp[lane] : 0.0f);
        f.ladder.k = 5.714286f * (resonances[lane] - f.shaping * resonances[lane]);
        f.ladder.cutoffHz = cutoffHz[lane];
        f.ladder.g = g[lane];
        f.lastCutoffInputs = f.currentCutoffInputs(resonances[lane]);
        f.cutoffValid = true;
    }
}

namespace
{
// The ladder run of LadderCore::run with one voice per lane; every operation is the same, in the
// same order, so each lane gives exactly the single-voice result.
struct LadderLanes
{
    __m128 s0, s1, s2, s3, lastInput, g, k;
    __m128 twelveDb; // all bits set in lanes that take the second pole's output

    __m128 run(__m128 x) noexcept
    {
        const __m128 c014 = _mm_set1_ps(0.14f), c2 = _mm_set1_ps(2.0f), c50 = _mm_set1_ps(50.0f);
        const __m128 minus06 = _mm_set1_ps(-0.6f), one = _mm_set1_ps(1.0f);

        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c2, _mm_add_ps(lastInput, x)), c014),
                                    _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(28.0f), k), s3));
        const __m128 d2 = _mm_mul_ps(d, d);
        const __m128 inputGain =
            _mm_div_ps(_mm_add_ps(d2, c50), _mm_add_ps(_mm_mul_ps(_mm_set1_ps(15.0f), d2), c50));

        auto pole = [&](__m128 drive, __m128 state, __m128& gi, __m128& hi)
        {
            const __m128 e = _mm_add_ps(_mm_add_ps(_mm_mul_ps(minus06, drive), state), c014);
            const __m128 e2 = _mm_mul_ps(e, e);
            const __m128 z = _mm_mul_ps(e2, e2);
            const __m128 numerator =
                _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(z, z), _mm_mul_ps(_mm_set1_ps(105.0f), z)),
                                      _mm_set1_ps(200.0f)),
                           g);
            const __m128 denominator = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(6.0f), z), z),
                                                             _mm_mul_ps(_mm_set1_ps(220.0f), z)),
                                                  _mm_set1_ps(200.0f));
            gi = _mm_div_ps(numerator, denominator);
            hi = _mm_div_ps(denominator, _mm_add_ps(denominator, numerator));
        };
        __m128 g0, g1, g2, g3, h0, h1, h2, h3;
        pole(inputGain, s0, g0, h0);
        pole(s0, s1, g1, h1);
        pole(s1, s2, g2, h2);
        pole(s2, s3, g3, h3);

        const __m128 p3 = _mm_mul_ps(_mm_mul_ps(g3, h3), h2);
        const __m128 p2 = _mm_mul_ps(_mm_mul_ps(g2, h1), p3);
        const __m128 p1 = _mm_mul_ps(_mm_mul_ps(g1, h0), p2);
        const __m128 p0 = _mm_mul_ps(_mm_mul_ps(inputGain, g0), p1);
        const __m128 sum = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(p3, s2), _mm_mul_ps(h3, s3)), _mm_mul_ps(p2, s1)),
                       _mm_mul_ps(p1, s0)),
            _mm_mul_ps(p0, x));
        const __m128 y4 = _mm_div_ps(sum, _mm_add_ps(_mm_mul_ps(p0, k), one));

        const __m128 v = _mm_mul_ps(_mm_sub_ps(x, _mm_mul_ps(k, y4)), inputGain);
        const __m128 y1 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(g0, v), s0), h0);
        const __m128 y2 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(g1, y1), s1), h1);
        const __m128 y3 = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(g2, y2), s2), h2);

        lastInput = x;
        s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_mul_ps(c2, g0), _mm_sub_ps(v, y1)));
        s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_mul_ps(c2, g1), _mm_sub_ps(y1, y2)));
        s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_mul_ps(c2, g2), _mm_sub_ps(y2, y3)));
        s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_mul_ps(c2, g3), _mm_sub_ps(y3, y4)));

        return _mm_or_ps(_mm_and_ps(twelveDb, y2), _mm_andnot_ps(twelveDb, y4));
    }
};
} // namespace
#endif

void VoiceFilter::processVoices(VoiceFilter* const* filters, const float* inputs, const Controls* controls,
                                float* outputs, int count) noexcept
{
#if defined(__SSE2__)
    while (count > 0)
    {
        const int lanes = std::min(count, 4);

        // Unused lanes repeat the first voice: they compute its values again (so writing them back
        // changes nothing) and their ladder results are dropped.
        VoiceFilter* laneFilters[4];
        alignas(16) float resonance[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            laneFilters[lane] = lane < lanes ? filters[lane] : filters[0];
            resonance[lane] = lane < lanes ? laneFilters[lane]->beginSample(controls[lane]) : resonance[0];
        }
        // Held notes without modulation repeat the cutoff path's inputs: the coefficients are
        // recomputed only when some lane's inputs moved.
        bool cutoffsKnown = true;
        for (int lane = 0; lane < lanes; ++lane)
        {
            const auto& f = *laneFilters[lane];
            cutoffsKnown =
                cutoffsKnown && f.cutoffValid && f.currentCutoffInputs(resonance[lane]) == f.lastCutoffInputs;
        }
        if (!cutoffsKnown)
            updateCutoffs(laneFilters, resonance);

        alignas(16) float x[4][4]; // [oversampled sample][lane]
        alignas(16) float state[7][4];
        alignas(16) float twelveDb[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const int voice = lane < lanes ? lane : 0;
            float ladderInputs[4];
            if (lane < lanes)
                filters[voice]->upsampleInput(inputs[voice], controls[voice], resonance[lane], ladderInputs);
            else
                for (int i = 0; i < 4; ++i)
                    ladderInputs[i] = x[i][0];
            for (int i = 0; i < 4; ++i)
                x[i][lane] = ladderInputs[i];

            const auto& ladder = laneFilters[lane]->ladder;
            for (int i = 0; i < 4; ++i)
                state[i][lane] = ladder.stage[i];
            state[4][lane] = ladder.lastInput;
            state[5][lane] = ladder.g;
            state[6][lane] = ladder.k;
            uint32_t mask = controls[voice].twelveDb ? 0xffffffffu : 0u;
            std::memcpy(&twelveDb[lane], &mask, sizeof mask);
        }

        LadderLanes run{_mm_load_ps(state[0]), _mm_load_ps(state[1]), _mm_load_ps(state[2]),
                        _mm_load_ps(state[3]), _mm_load_ps(state[4]), _mm_load_ps(state[5]),
                        _mm_load_ps(state[6]), _mm_load_ps(twelveDb)};
        alignas(16) float y[4][4];
        for (int i = 0; i < 4; ++i)
            _mm_store_ps(y[i], run.run(_mm_load_ps(x[i])));

        _mm_store_ps(state[0], run.s0);
        _mm_store_ps(state[1], run.s1);
        _mm_store_ps(state[2], run.s2);
        _mm_store_ps(state[3], run.s3);
        _mm_store_ps(state[4], run.lastInput);
        for (int lane = 0; lane < lanes; ++lane)
        {
            auto& ladder = filters[lane]->ladder;
            for (int i = 0; i < 4; ++i)
                ladder.stage[i] = state[i][lane];
            ladder.lastInput = state[4][lane];
            const float ladderOutputs[4] = {y[0][lane], y[1][lane], y[2][lane], y[3][lane]};
            outputs[lane] = filters[lane]->finish(ladderOutputs);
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
