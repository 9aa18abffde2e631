/*
 * Renders one voice's oscillator section a sample at a time. A main phase and two slower phases,
 * at half and quarter rate, drive the pulse, saw and sub oscillators, and their outputs are kept
 * in members and then mixed with noise into the caller's sample. Pitch in semitones becomes a
 * frequency through the fast 2^x, after adding the engine-wide instability value and the voice's
 * own jitter. The jitter smoother moves only when the main phase wraps. setSampleRate keeps the
 * phases but zeroes the frequency.
 */
#include "engine/Vco.h"

#include "engine/FastMath.h"
#include "engine/ParamHelper.h"
#include "engine/VcoPitchInstability.h"

Vco::Vco(float newSampleRate, ParamHelper& paramHelper) : params(paramHelper)
{
    setSampleRate(newSampleRate);
}

void Vco::setSampleRate(float newSampleRate)
{
    sampleRate = newSampleRate;
    // process needs both the rate and its inverse, so they always change together here; the
    // inverse turns the per-sample division into a multiply.
    inverseSampleRate = 1.0f / newSampleRate;
    for (auto* oscillator : {&pulse, &subA, &subB})
        oscillator->setSampleRate(newSampleRate);
    saw.setSampleRate(newSampleRate);
    noise.setSampleRate(newSampleRate);
    jitterSmoother.setSampleRate(newSampleRate);
    frequency = 0.0f;
}

float Vco::pitchToFrequency(float pitch) noexcept
{
    // 0.0833333358 is 1/12 and 5.75 is 69/12. So pitch 69 gives 2^0, which is 440 Hz, and pitch 81
    // gives 2^1, which is 880 Hz.
    return 440.0f * fastmath::fastPow2(pitch * 0.0833333358f - 5.75f);
}

float Vco::pulseWidth(float pwmAmount, int pwmMode, float lfoTriangle, float envelope) noexcept
{
    // The width rests just below half a cycle; modulation only ever widens the first half.
    if (pwmAmount <= 0.0f)
        return 0.496f;
    switch (pwmMode)
    {
    // With full manual amount, the width is 0.47 x 1 x 0.992 + 0.496496, about 0.9627.
    case pwmManual:
        return 0.47f * pwmAmount * 0.992f + 0.496496f;
    case pwmLfo:
        // With lfoTriangle at -1 the modulation term vanishes and the width falls to 0.496496.
        return (0.245f * lfoTriangle + 0.245f) * pwmAmount * 0.992f + 0.496496f;
    default:
        return 0.49f * envelope * pwmAmount * 0.992f + 0.496496f;
    }
}

void Vco::process(float* out, float pitch, float envelope) noexcept
{
    const float x =
        (params.pitchInstability->instabilityValue + pitch + jitterSmoother.current) * 0.0833333358f - 5.75f;
    frequency = 440.0f * fastmath::fastPow2(x);
    float increment = frequency * inverseSampleRate;
    // The increment is clamped to at most half a cycle per sample, so no phase steps past Nyquist.
    // It is also held to at least 1e-7 so the phases always advance. At 44100 Hz, 440 Hz gives
    // about 0.00998.
    increment = increment > 0.5f ? 0.5f : (increment >= 1.0e-7f ? increment : 1.0e-7f);

    phaseMain += increment;
    phaseMinus1 += increment * 0.5f;
    phaseMinus2 += increment * 0.25f;

    const double twiceFrequencyOverRate =
        2.0 * static_cast<double>(frequency) / static_cast<double>(sampleRate);
    const auto width = [this, envelope]
    { return pulseWidth(params.dcoPwmValue, params.dcoPwmMode, params.lfoTriangle, envelope); };
    // The width goes in as a callable, so the pulse oscillator reads the PWM parameters only when
    // it needs them.
    pulseOut = pulse.getNextSampleWithPhase(phaseMain, frequency, width, twiceFrequencyOverRate);

    const float residual = saw.advance(phaseMain, frequency);
    // The naive saw's offset of -7.2 x inc cancels the mean the delayed fall adds.
    sawOut = static_cast<float>(static_cast<double>(16.0f * increment) * -0.45 - 0.5 +
                                static_cast<double>(residual + saw.phase));

    switch (static_cast<int>(params.subOscMode))
    {
    case subMinus2Octaves:
        subOut = subA.getNextSampleWithPhase(phaseMinus2, frequency * 0.25f, 0.50007f,
                                             0.25 * twiceFrequencyOverRate);
        break;
    case subMinus1Octave:
        subOut =
            subA.getNextSampleWithPhase(phaseMinus1, frequency * 0.5f, 0.5001f, 0.5 * twiceFrequencyOverRate);
        break;
    default:
        // Two pulses of one phase make a three-level wave: +0.625, +0.375, -0.625 over the cycle.
        subOut = -0.25f * subA.getNextSampleWithPhase(phaseMinus2, frequency * 0.25f, 0.25007f,
                                                      0.25 * twiceFrequencyOverRate) -
                 subB.getNextSampleWithPhase(phaseMinus2, frequency * 0.25f, 0.7507f,
                                             0.25 * twiceFrequencyOverRate);
        break;
    }

    // The phases wrap only after every oscillator has read them, so in a wrapping sample each
    // oscillator receives a phase at or past 1.
    if (phaseMain >= 1.0f)
    {
        // Once per cycle the pitch jitter takes one smoothing step toward a new random target
        // of at most +-0.01 semitone.
        const float target = static_cast<float>(noise.nextSeed()) * 4.656612769e-12f;
        jitterSmoother.process(target);
        phaseMain -= 1.0f;
    }
    if (phaseMinus1 >= 1.0f)
        phaseMinus1 -= 1.0f;
    if (phaseMinus2 >= 1.0f)
        phaseMinus2 -= 1.0f;

    noiseOut = noise.process(params.whiteNoiseEnabled);

    // The noise always gets at least this floor gain, even at zero noise volume.
    const float floor = params.noiseFloor ? 1.0e-8f : 1.0e-9f;
    *out += sawOut * 1.2f * params.sawVolume + params.pulseVolume * pulseOut +
            subOut * 0.65f * params.subOscVolume + noiseOut * (params.noiseVolume + floor);
}
