#pragma once

#include <array>
#include <cmath>
#include <limits>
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
        s.up.processChains(input, input, first, second, s.coefs, s.order);
    }

    // Two input samples at the higher rate, in time order -> one output sample.
    float downsample(int stage, float first, float second) noexcept
    {
        auto& s = stages[(size_t)stage];
        float a, b;
        s.down.processChains(second, first, a, b, s.coefs, s.order);
        return 0.5f * (a + b);
    }

    // Zeroes every filter memory of every stage, both directions.
    void clear() noexcept;
    // Every filter memory is zero, or a denormal that the audio thread's flush-to-zero mode reads
    // as zero: silence in gives silence out and leaves it so.
    bool isClear() const noexcept;

    // One stage's filter memory for one direction (x and y: one entry per section) and its
    // coefficients, for code that steps the same stage of several oversamplers side by side with
    // exactly the operations of upsample() and downsample().
    struct Memory
    {
        float* x;
        float* y;
    };
    Memory memory(int stage, bool down) noexcept
    {
        auto& filter = down ? stages[(size_t)stage].down : stages[(size_t)stage].up;
        return {filter.x.data(), filter.y.data()};
    }
    const float* coefficients(int stage) const noexcept { return stages[(size_t)stage].coefs.data(); }

private:
    struct Filter
    {
        std::array<float, maxOrder> x{}; // input memory per section
        std::array<float, maxOrder> y{}; // output memory per section

        // Chain 0 takes in0, chain 1 takes in1. The chains are independent, so they are stepped
        // side by side; the common orders are unrolled at compile time.
        void processChains(float in0, float in1, float& out0, float& out1,
                           const std::array<float, maxOrder>& a, int order) noexcept
        {
            switch (order)
            {
            case 4:
                processUnrolled<4>(in0, in1, out0, out1, a);
                break;
            case 8:
                processUnrolled<8>(in0, in1, out0, out1, a);
                break;
            default:
                out0 = processChain(0, in0, a, order);
                out1 = processChain(1, in1, a, order);
                break;
            }
        }

        template <int order>
        void processUnrolled(float v0, float v1, float& out0, float& out1,
                             const std::array<float, maxOrder>& a) noexcept
        {
            for (int i = 0; i < order; i += 2)
            {
                v0 = section(i, v0, a[(size_t)i]);
                if (i + 1 < order)
                    v1 = section(i + 1, v1, a[(size_t)i + 1]);
            }
            out0 = v0;
            out1 = v1;
        }

        float processChain(int chain, float v, const std::array<float, maxOrder>& a, int order) noexcept
        {
            for (int i = chain; i < order; i += 2)
                v = section(i, v, a[(size_t)i]);
            return v;
        }

        // One first-order allpass section in z^-2 of the high rate.
        float section(int i, float v, float coefficient) noexcept
        {
            const float out = (v - y[(size_t)i]) * coefficient + x[(size_t)i];
            x[(size_t)i] = v;
            y[(size_t)i] = out;
            return out;
        }

        void clear() noexcept
        {
            x.fill(0.0f);
            y.fill(0.0f);
        }

        bool isClear() const noexcept
        {
            constexpr float smallestNormal = std::numeric_limits<float>::min();
            for (size_t i = 0; i < (size_t)maxOrder; ++i)
                if (!(std::fabs(x[i]) < smallestNormal) || !(std::fabs(y[i]) < smallestNormal))
                    return false;
            return true;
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
