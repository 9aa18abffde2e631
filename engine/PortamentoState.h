#pragma once

#include <cmath>

// The glide of one voice's pitch toward its target, linear (constant semitones per sample) or
// exponential (one-pole), in double precision so that slow glides do not stall on rounding.
class PortamentoState
{
public:
    void setSampleRate(double sampleRate)
    {
        rateScale = sampleRate * 2.2675736961451248e-05;
        lastIntensity = -1.0;
    }

    // One sample toward `target` (semitones) with intensity 0..1 and the linear switch.
    double process(double target, float intensity, bool linearMode) noexcept
    {
        if (linearMode != linear)
        {
            lastIntensity = -1.0;
            linear = linearMode;
        }
        if (target == current)
            return current;

        if (linear)
        {
            if (static_cast<double>(intensity) != lastIntensity)
            {
                const float base = 0.11f - 0.1f * intensity;
                linearStep =
                    (10000.0 * std::pow(static_cast<double>(base), 6.0) + static_cast<double>(1.0e-4f)) /
                    rateScale;
                lastIntensity = intensity;
            }
            if (current < target)
                current = current + linearStep < target ? current + linearStep : target;
            else
                current = current - linearStep > target ? current - linearStep : target;
        }
        else
        {
            if (static_cast<double>(intensity) != lastIntensity)
            {
                const double v = intensity;
                expCoefficient = 40000.0 * v * v * v * rateScale;
                lastIntensity = intensity;
            }
            current = (current * expCoefficient + target) / (expCoefficient + 1.0);
        }
        return current;
    }

    double rateScale = 1.0;
    double current = 42.0;
    double lastIntensity = -1.0;
    double expCoefficient = 0.0;
    double linearStep = 0.0;
    bool linear = false;
};
