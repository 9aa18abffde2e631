#include "engine/ZarnDistortion.h"
#include "engine/ZarnHardClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// A signal with some life in it: two sines and a little noise, at the level the engine feeds in
// (the voice sum times 300).
std::vector<float> testSignal(int n, float level)
{
    std::vector<float> s((size_t)n);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int i = 0; i < n; ++i)
        s[(size_t)i] =
            level * (0.7f * std::sin(0.01f * (float)i) + 0.3f * std::sin(0.173f * (float)i) + noise(random));
    return s;
}
} // namespace

TEST(Distortion, AmountZeroPassesTheSignalBitForBitAndMovesNoState)
{
    ZarnDistortion distortion, fresh;
    const auto signal = testSignal(4000, 300.0f);
    for (float x : signal)
        ASSERT_TRUE(sameBits(distortion.process(x, 0.0f), x));
    for (float x : {0.0f, -0.0f, 1e-30f, -1e30f, 12345.678f})
        EXPECT_TRUE(sameBits(distortion.process(x, 0.0f), x)) << x;

    // Nothing moved: the stage continues exactly like one that never saw the signal.
    for (float x : signal)
        ASSERT_TRUE(sameBits(distortion.process(x, 0.6f), fresh.process(x, 0.6f)));
}

TEST(Distortion, FullAmountSettlesASteadyInputToPlusMinusOne)
{
    struct Case
    {
        float input;
        float amount;
        float expected;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f},
        {-0.5f, 1.0f, -1.0f},
        {3.0f, 0.2f, 1.0f},
        {-200.0f, 0.5f, -1.0f},
        {0.3f, 0.2f, 0.3f * (60.0f * 0.0016f + 1.0f)}, // below the threshold
    };
    for (const auto& c : cases)
    {
        ZarnDistortion distortion;
        float y = 0.0f;
        for (int i = 0; i < 2000; ++i)
            y = distortion.process(c.input, c.amount);
        EXPECT_NEAR(y, c.expected, 1e-4) << "input " << c.input << ", amount " << c.amount;
    }
}

TEST(Distortion, SmallAmountsBlendDrivenAndClipped)
{
    // At amount 0.1 the result is the mean of the driven and the clipped signal: for a steady 2.0
    // driven by 1.006, (2.012 + 1) / 2.
    ZarnDistortion distortion;
    float y = 0.0f;
    for (int i = 0; i < 2000; ++i)
        y = distortion.process(2.0f, 0.1f);
    const float driven = 2.0f * (60.0f * 0.0001f + 1.0f);
    EXPECT_NEAR(y, 0.5f * (driven + 1.0f), 1e-4);
}

TEST(Distortion, NoNanOrInfinityAtAnyLevel)
{
    ZarnDistortion distortion;
    for (float level : {0.0f, 1e-20f, 0.01f, 1.0f, 300.0f, 1e6f, 1e12f})
    {
        const auto signal = testSignal(3000, level);
        for (float amount : {0.05f, 0.2f, 1.0f})
            for (float x : signal)
            {
                const float y = distortion.process(x, amount);
                ASSERT_TRUE(std::isfinite(y)) << "level " << level << ", amount " << amount;
            }
    }
    // A loud tone clipped at full amount stays near the clip level (only the half-band filters'
    // ringing at the edges rises above it) and keeps its sign with the input.
    ZarnDistortion tone;
    float peak = 0.0f;
    for (int i = 0; i < 20000; ++i)
    {
        const float x = 1000.0f * std::sin(0.01f * (float)i);
        const float y = tone.process(x, 1.0f);
        peak = std::max(peak, std::abs(y));
        if (i > 100 && std::abs(x) > 100.0f)
        {
            ASSERT_GT(y * x, 0.0f) << "sample " << i;
        }
    }
    EXPECT_GT(peak, 0.99f);
    EXPECT_LT(peak, 1.6f);
}

// One bad sample must not leave the stage broken: it gives silence, and from the next sample on the
// stage sounds exactly like one that starts from rest.
TEST(Distortion, ANonFiniteSampleIsForgotten)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3e38f};
    const auto signal = testSignal(4000, 300.0f);
    for (float value : bad)
    {
        ZarnDistortion distortion, reference;
        for (int i = 0; i < 100; ++i)
            distortion.process(signal[(size_t)i], 0.5f);
        const float atFault = distortion.process(value, 0.5f);
        EXPECT_EQ(atFault, 0.0f) << value;
        reference.process(0.0f, 0.5f); // a cleared stage starts from rest
        for (size_t i = 200; i < signal.size(); ++i)
        {
            const float y = distortion.process(signal[i], 0.5f);
            const float expected = reference.process(signal[i], 0.5f);
            ASSERT_TRUE(std::isfinite(y)) << value << " at sample " << i;
            ASSERT_NEAR(y, expected, 1e-6f) << value << " at sample " << i;
        }
    }
}

TEST(Distortion, HardClipperAntiderivativeAndMidpointRule)
{
    ZarnHardClipper clipper;
    // From 0 to 2: the mean of the clipped ramp, (F(2) - F(0)) / 2 = 1.5 / 2.
    EXPECT_DOUBLE_EQ(clipper.process(2.0), 0.75);
    // Equal successive inputs use the midpoint, clamped to +-1, not a division by zero.
    EXPECT_DOUBLE_EQ(clipper.process(2.0), 1.0);
    EXPECT_DOUBLE_EQ(clipper.process(2.0000000001), 1.0);
    clipper.reset();
    EXPECT_DOUBLE_EQ(clipper.process(0.0), 0.0);
    EXPECT_DOUBLE_EQ(clipper.process(0.5), 0.25) << "inside the linear range: the mean of the ramp";
    EXPECT_DOUBLE_EQ(clipper.process(0.5), 0.5);
    EXPECT_DOUBLE_EQ(clipper.process(-3.0), (ZarnHardClipper::antiderivative(-3.0) - 0.125) / -3.5);
}
