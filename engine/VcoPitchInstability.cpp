#include "engine/VcoPitchInstability.h"

#include "engine/FastMath.h"

void VcoPitchInstability::setSampleRate(float newSampleRate)
{
    sampleRate = newSampleRate;
    // 261.6159 Hz is middle C; the three sines run at fixed fractions of it at any rate.
    rate = 261.6159f / newSampleRate;
}

void VcoPitchInstability::process() noexcept
{
    phase1 += 0.3f * rate;
    const float w1 = 0.0005f * fastmath::fastSin(twoPi * phase1);
    while (phase1 > 1.0f)
        phase1 -= 1.0f;

    phase2 += 0.1f * w1 + 1.46f * rate;
    const float w2 = w1 + 0.002f * fastmath::fastSin(twoPi * phase2);
    while (phase2 > 1.0f)
        phase2 -= 1.0f;

    phase3 += 0.1f * w2 + 0.7f * rate;
    instabilityValue = w2 + 0.0004f * fastmath::fastSin(twoPi * phase3);
    while (phase3 > 1.0f)
        phase3 -= 1.0f;
}
