/*
 * Builds the LFO's lookup tables once at construction and moves a phase through them, one pair of
 * calls per sample. advance() wraps and moves the phase and updates the random and noise state.
 * evaluate() interpolates the tables at the phase that advance() recorded. The phase stays in
 * 0..255, so an index and the entry after it always lie within the 257-entry tables.
 */
#include "engine/LfoOscillator.h"

#include <cmath>

namespace
{
double positiveRate(double rate) noexcept
{
    // Zero, negative and NaN rates all fall back to 44100.
    return rate > 0.0 ? rate : 44100.0;
}
} // namespace

LfoOscillator::LfoOscillator(double rate)
    : increment(cycleLength / positiveRate(rate)), sampleRate(positiveRate(rate))
{
    noise.seed = 1;
    noise.coefficient = 0.25f;

    for (int i = 0; i < 256; ++i)
        sineTable[(size_t)i] = std::sin((float)i * 0.024543693f);
    // Entry 256 is the right end of the interpolation when the index is 255.
    sineTable[256] = 1.7484555e-07f;

    for (int i = 0; i < 256; ++i)
    {
        // Triangle: 0 at 0, 1 at 64, 0 at 128, -1 at 192, then rising toward 0, reaching -1/64 at
        // 255.
        float t;
        if (i < 64)
            t = (float)i / 64.0f;
        else if (i < 128)
            t = (float)(128 - i) / 64.0f;
        else if (i < 192)
            t = -(float)(i - 128) / 64.0f;
        else
            t = (float)(i - 256) / 64.0f;
        triangleTable[(size_t)i] = t;
        squareTable[(size_t)i] = i < 128 ? 1.0f : -1.0f;
    }
    // The end entries close each shape: the triangle returns to 0 and the square to 1.
    triangleTable[256] = 0.0f;
    squareTable[256] = 1.0f;
}

LfoOscillator::~LfoOscillator() = default;

void LfoOscillator::setSampleRate(double newRate) noexcept
{
    sampleRate = positiveRate(newRate);
}

std::int32_t LfoOscillator::nextRandom() noexcept
{
    // A 64-bit linear congruential generator; its top 31 bits give the draw.
    randomState = randomState * 6364136223846793005ull + 1442695040888963407ull;
    return (std::int32_t)(randomState >> 33);
}

float LfoOscillator::drawRandomValue() noexcept
{
    // Maps the 31-bit draw linearly: 0 gives -1 and 2^30 gives 0.
    return (float)nextRandom() * 9.3132257e-10f - 1.0f;
}

void LfoOscillator::retrigger() noexcept
{
    phase = 0.0;
    randomValue = drawRandomValue();
}

void LfoOscillator::advance(int waveform) noexcept
{
    wrapped = false;
    // The test is strict, so a phase of exactly 255 is read once before it wraps.
    if (phase > cycleLength)
    {
        phase -= cycleLength;
        wrapped = true;
        // Only an absurd rate (a broken host tempo) gets here; keep the phase in the table.
        if (!(phase <= cycleLength))
            phase = std::isfinite(phase) ? std::fmod(phase, cycleLength) : 0.0;
    }
    // Also catches NaN, which fails every comparison.
    if (!(phase >= 0.0))
        phase = 0.0;

    // Each sample reads the phase from before the increment, so the first sample after retrigger()
    // reads position 0.
    samplePhase = phase;
    phase += increment.load(std::memory_order_relaxed);

    if (waveform == randomWave)
    {
        // Sample and hold: a new random value is drawn only when the cycle wraps.
        if (wrapped)
            randomValue = drawRandomValue();
    }
    else if (waveform == noiseWave)
        noise.process(false);
}

double LfoOscillator::evaluate(int waveform) noexcept
{
    index = (int)samplePhase;
    fraction = samplePhase - (double)index;
    const auto i = (size_t)index;
    const double t0 = triangleTable[i], t1 = triangleTable[i + 1];
    const double s0 = sineTable[i], s1 = sineTable[i + 1];
    // Triangle and sine are always worked out, whatever the waveform, because the handler
    // publishes both.
    triangleValue = t0 + (t1 - t0) * fraction;
    sineValue = s0 + (s1 - s0) * fraction;

    switch (waveform)
    {
    case rectangleWave:
    {
        const double q0 = squareTable[i], q1 = squareTable[i + 1];
        value = q0 + (q1 - q0) * fraction;
        break;
    }
    case randomWave:
        value = randomValue;
        break;
    case noiseWave:
        value = 1.7 * (double)noise.state2;
        break;
    // Triangle, and also any unknown waveform number.
    default:
        value = triangleValue;
        break;
    }
    return value;
}
