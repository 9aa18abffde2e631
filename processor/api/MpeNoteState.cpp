/*
 * Computes one note's MPE smoothing set-up and cleans incoming controller values. computeRiseFall
 * turns millisecond times into a per-sample rise step and fall coefficient, for setSampleRate and
 * beginNote. beginNote reuses the rates setSampleRate last stored, which default to 44100.
 */
#include "processor/api/MpeNoteState.h"

#include <algorithm>
#include <cmath>

namespace
{
float finiteClamped(float value, float low, float high) noexcept
{
    // An infinite value also becomes 0, not the range's bound.
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0f;
}
} // namespace

void MpeNoteState::computeRiseFall(float riseTimeMs, float fallTimeMs, float rate, float& riseStep,
                                   float& fallCoefficient) noexcept
{
    // A product that is not positive (rate 0, time 0, or NaN) means "at once": a full step up and
    // the fastest fall.
    const float riseSamples = riseTimeMs * rate * 0.001f;
    // For example, 10 ms at 44100 Hz is 441 samples, so each step rises by 1/441 and a full 0..1
    // rise takes 441 samples.
    riseStep = riseSamples > 0.0f ? 1.0f / riseSamples : 1.0f;

    const float fallSamples = fallTimeMs * rate * 0.001f;
    // For example, 100 ms at 44100 Hz gives exp(-1/4410), so the gap to the target shrinks by a
    // factor e every 4410 samples.
    fallCoefficient = fallSamples > 0.0f ? expf(-1.0f / fallSamples) : expf(-1.0f);
}

void MpeNoteState::setSampleRate(float rate) noexcept
{
    // A non-finite rate becomes 0, so every change below becomes immediate.
    if (!std::isfinite(rate))
        rate = 0.0f;

    timbreSampleRate = rate;
    computeRiseFall(timbreRiseTime, timbreFallTime, rate, timbreRiseStep, timbreFallCoefficient);

    pressureSampleRate = rate;
    computeRiseFall(pressureRiseTime, pressureFallTime, rate, pressureRiseStep, pressureFallCoefficient);

    noteBendSampleRate = rate;
    noteBend = 0.0f;
    // Scales the time to this rate, so 200 becomes 400 at 88200 Hz; a rate of 0 gives 0, and the
    // bend then jumps to its target.
    noteBendCoefficient = std::max(0.0f, noteBendTime * rate * 2.2675737e-05f);
    // step() then averages the old bend, weighted by the coefficient, with the target.
    noteBendInverse = 1.0f / (noteBendCoefficient + 1.0f);
}

void MpeNoteState::beginNote(float riseTimeMs, float fallTimeMs) noexcept
{
    initialising = true;

    timbreRiseTime = pressureRiseTime = riseTimeMs;
    timbreFallTime = pressureFallTime = fallTimeMs;
    computeRiseFall(timbreRiseTime, timbreFallTime, timbreSampleRate, timbreRiseStep, timbreFallCoefficient);
    computeRiseFall(pressureRiseTime, pressureFallTime, pressureSampleRate, pressureRiseStep,
                    pressureFallCoefficient);

    timbre = pressure = noteBend = 0.0f;
    pressureTarget = timbreTarget = masterPitchbend = noteBendTarget = 0.0f;
}

// masterPitchbend is left unchanged.
void MpeNoteState::release() noexcept
{
    pressureTarget = timbreTarget = noteBendTarget = 0.0f;
}

void MpeNoteState::setPressureTarget(float value) noexcept
{
    pressureTarget = finiteClamped(value, 0.0f, 1.0f);
    if (initialising)
        pressure = pressureTarget;
}

void MpeNoteState::setTimbreTarget(float value) noexcept
{
    timbreTarget = finiteClamped(value, -1.0f, 1.0f);
    if (initialising)
        timbre = timbreTarget;
}

void MpeNoteState::setNoteBendTarget(float semitones) noexcept
{
    noteBendTarget = finiteClamped(semitones, -maxNoteBend, maxNoteBend);
    if (initialising)
        noteBend = noteBendTarget;
}

void MpeNoteState::setMasterPitchbend(float value) noexcept
{
    masterPitchbend = finiteClamped(value, -1.0f, 1.0f);
}
