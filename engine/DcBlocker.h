#pragma once

#include <cmath>

// One-pole high-pass in the trapezoidal (zero-delay) form: removes the offset that the saw, the
// pulse widths and the filter's saturation leave in the voice signal.
class DcBlocker
{
public:
    explicit DcBlocker(float newSampleRate = 44100.0f, float newCutoff = 6.2f) : cutoff(newCutoff)
    {
        setSampleRate(newSampleRate);
    }

    void setSampleRate(float newSampleRate)
    {
        sampleRate = newSampleRate;
        const double g = std::tan(M_PI * static_cast<double>(cutoff) / static_cast<double>(newSampleRate));
        coefficient = static_cast<float>(g / (1.0 + g));
    }

    float process(float s) noexcept
    {
        const float v = (s - state) * coefficient;
        const float low = state + v;
        state = low + v;
        return s - low;
    }

    float sampleRate = 44100.0f;
    float cutoff = 6.2f;
    float coefficient = 0.0f;
    float state = 0.0f;
};
