#pragma once

#include <cstdint>

// Multiplicative congruential noise (x 16807, modulo 2^32) with an optional two-pole low-pass
// that darkens it to a pink-ish colour. The same sequence also drives the oscillator's per-cycle
// pitch jitter.
class NoiseGenerator
{
public:
    void setSampleRate(float sampleRate)
    {
        coefficient = 11025.0f / sampleRate;
        state1 = 0.0f;
        state2 = 0.0f;
    }

    // Advances the sequence; returns the new seed as a signed 32-bit value. The product is taken
    // in unsigned arithmetic, where the wrap-around is defined.
    std::int32_t nextSeed() noexcept
    {
        seed = seed * 16807u;
        return static_cast<std::int32_t>(seed);
    }

    float process(bool white) noexcept
    {
        float n = static_cast<float>(nextSeed()) * 4.6566128730773926e-10f; // 2^-31
        if (!white)
        {
            state1 = state1 + (n - state1) * coefficient;
            state2 = state2 + (state1 - state2) * coefficient;
            n = state2;
        }
        return 2.0f * n;
    }

    std::uint32_t seed = 1;
    float coefficient = 11025.0f / 44100.0f;
    float state1 = 0.0f;
    float state2 = 0.0f;
};
