#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

// Factor-of-two up- and downsampling stages built from polyphase IIR half-band filters: each filter
// is two parallel chains of first-order allpass sections (even coefficient indices form chain 0,
// odd ones chain 1). Every stage carries an independent filter for each direction, so one object
// can serve both ways; the voice filter and the distortion each keep one object per direction.
// The coefficients are designed once, at construction; processing never allocates.
class PolyphaseOversampler
{
public:
    static constexpr int maxStages = 3;
    static constexpr int maxOrder = 12;

    struct StageSpec
    {
        int order;                  // number of allpass coefficients, 1 .. maxOrder
        double transitionBandwidth; // relative to the rate of the oversampled side, 0 .. 0.5
    };

    // Stages beyond maxStages are ignored; invalid specs are clamped to the nearest valid design.
    PolyphaseOversampler(std::initializer_list<StageSpec> stages);

    int getNumStages() const noexcept { return numStages; }
    int getOrder(int stage) const noexcept { return stages[(size_t)stage].order; }
    // The design in double precision; the filters run on the same values rounded to float.
    const double* getDesign(int stage) const noexcept { return stages[(size_t)stage].design.data(); }

    // One input sample at the lower rate -> two output samples in time order.
    void upsample(int stage, float input, float& first, float& second) noexcept
    {
        auto& s = stages[(size_t)stage];
        first = s.up.processChain(0, input, s.coefs, s.order);
        second = s.up.processChain(1, input, s.coefs, s.order);
    }

    // Two input samples at the higher rate, in time order -> one output sample.
    float downsample(int stage, float first, float second) noexcept
    {
        auto& s = stages[(size_t)stage];
        const float a = s.down.processChain(0, second, s.coefs, s.order);
        const float b = s.down.processChain(1, first, s.coefs, s.order);
        return 0.5f * (a + b);
    }

    // Zeroes every filter memory of every stage, both directions.
    void clear() noexcept;

private:
    struct Filter
    {
        std::array<float, maxOrder> x{}; // input memory per section
        std::array<float, maxOrder> y{}; // output memory per section

        float processChain(int chain, float v, const std::array<float, maxOrder>& a, int order) noexcept
        {
            for (int i = chain; i < order; i += 2)
            {
                const float out = (v - y[(size_t)i]) * a[(size_t)i] + x[(size_t)i];
                x[(size_t)i] = v;
                y[(size_t)i] = out;
                v = out;
            }
            return v;
        }

        void clear() noexcept
        {
            x.fill(0.0f);
            y.fill(0.0f);
        }
    };

    struct Stage
    {
        int order = 0;
        std::array<double, maxOrder> design{};
        std::array<float, maxOrder> coefs{};
        Filter up;
        Filter down;
    };

    std::array<Stage, maxStages> stages;
    int numStages = 0;
};
