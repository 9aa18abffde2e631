#pragma once

// Hard clipping at +-1 with first-order anti-derivative anti-aliasing: each output is the mean
// of the clipper over the straight line from the previous input to this one.
class ZarnHardClipper
{
public:
    virtual ~ZarnHardClipper() = default;

    double process(double x) noexcept
    {
        const double f = antiderivative(x);
        const double diff = x - lastInput;
        double y;
        if (diff >= 0.000001 || diff <= -0.000001)
        {
            y = (f - lastIntegral) / diff;
        }
        else
        {
            // Two (nearly) equal inputs: the midpoint rule, no division by a tiny difference.
            y = (x + lastInput) * 0.5;
            y = y < -1.0 ? -1.0 : (y > 1.0 ? 1.0 : y);
        }
        lastIntegral = f;
        lastInput = x;
        return y;
    }

    void reset() noexcept
    {
        lastInput = 0.0;
        lastIntegral = 0.0;
    }

    static double antiderivative(double x) noexcept
    {
        const double magnitude = x < 0.0 ? -x : x;
        return magnitude <= 1.0 ? x * x * 0.5 : magnitude - 0.5;
    }

    double lastInput = 0.0;
    double lastIntegral = 0.0;
};
