#pragma once

#include <cmath>

// The engine's one-pole parameter smoother. `time` is a time constant in samples at 44100 Hz, so a
// smoother keeps the same glide time in seconds at every sample rate. Audio thread only.
struct ParamSmoother
{
    ParamSmoother() = default;
    ParamSmoother(float timeInSamplesAt44k, float rate) : time(timeInSamplesAt44k) { setSampleRate(rate); }

    // Sets the rate, recomputes the coefficient and restarts at 0.
    void setSampleRate(float rate)
    {
        sampleRate = rate;
        coefficient = time * (rate * 2.2675737e-05f);
        inverse = 1.0f / (coefficient + 1.0f);
        current = 0.0f;
    }

    // One step towards target; returns the new value.
    float process(float target)
    {
        if (std::fabs(target - current) > 1e-07f)
            current = (current * coefficient + target) * inverse;
        return current;
    }

    // A step towards target would leave the value as it is: close enough, or so close that the
    // step rounds back to the same value (near 1 the float spacing is wider than the threshold).
    bool isSettledAt(float target) const noexcept
    {
        return !(std::fabs(target - current) > 1e-07f) ||
               (current * coefficient + target) * inverse == current;
    }

    float time = 0.0f;
    float coefficient = 0.0f;
    float inverse = 1.0f;
    float sampleRate = 44100.0f;
    float current = 0.0f;
};
