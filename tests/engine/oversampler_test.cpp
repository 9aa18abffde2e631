/*
 * Checks the half-band designer and the polyphase oversampler against each other and against a
 * table. The designer's coefficients are compared with stored values. They are then fed into an
 * analytic response of the two-branch all-pass structure to confirm power complementarity, -3 dB
 * at a quarter of the rate, and a stop-band that matches the designer's own attenuation estimate.
 * Separately, every stage in use is driven with sine tones through upsample and downsample, and
 * each tone is measured by correlation. The three-stage chain is then run as a round trip and
 * cleared. Bad design arguments must be refused.
 */
#include "engine/HalfbandDesigner.h"
#include "engine/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// One stage's order and width with its expected coefficients; an empty expected list (as for the
// weak designs added below) makes the table loop check nothing, leaving only the response checks.
struct DesignCase
{
    int order;
    // Each use widens the float to double, so the designer sees the float's exact value (0.01f is
    // not exactly 0.01), matching how the stages are built.
    float transitionBandwidth; // the stages are specified as single-precision widths
    std::vector<double> expected;
};

// These five entries are both the coefficient table and the parameter set of OversamplerStage;
// each list holds order values, rising within (0, 1).
const std::vector<DesignCase> designCases = {
    {8, 0.01f, {.077115, .265969, .482071, .665104, .796820, .884102, .941251, .982005}},
    {4, 0.255f, {.041894, .168903, .390561, .743896}},
    {8, 0.04f, {.040633, .150505, .300757, .460775, .609524, .738504, .849224, .949743}},
    {4, 0.27f, {.040341, .163792, .382822, .738750}},
    {4, 0.385f, {.033086, .139363, .344547, .712225}},
};

std::string caseName(const DesignCase& c)
{
    // std::to_string prints floats with six decimals, so 0.255f appears as "0.255000".
    return "order " + std::to_string(c.order) + ", tbw " + std::to_string(c.transitionBandwidth);
}

// Frequency response of the half-band built from the coefficients, at w (radians per sample of the
// oversampled rate): H = (A0(z^2) + z^-1 A1(z^2)) / 2, with the even coefficients in A0.
std::complex<double> halfbandResponse(const std::vector<double>& coefs, double w)
{
    // e^(-2jw), i.e. z^-2 on the unit circle, since both branches are polynomials in z^2.
    const std::complex<double> z2inv = std::polar(1.0, -2.0 * w);
    std::complex<double> a0 = 1.0, a1 = 1.0;
    for (size_t i = 0; i < coefs.size(); ++i)
    {
        // A first-order all-pass in z^-2 has magnitude 1 on the unit circle, so a0 and a1 stay
        // unit-magnitude and |H| depends only on their phase difference.
        const std::complex<double> section = (coefs[i] + z2inv) / (1.0 + coefs[i] * z2inv);
        (i % 2 == 0 ? a0 : a1) *= section;
    }
    // With unit-magnitude branches |H| lies in [0, 1]: 1 where they agree in phase (pass-band), 0
    // where they oppose (stop-band).
    return 0.5 * (a0 + std::polar(1.0, -w) * a1);
}

std::vector<double> design(int order, double tbw)
{
    std::vector<double> coefs((size_t)order);
    // EXPECT rather than ASSERT because gtest's ASSERT needs a void function; on failure the
    // zeroed vector is still returned.
    EXPECT_TRUE(HalfbandDesigner::computeCoefsSpecOrderTbw(coefs.data(), order, tbw));
    return coefs;
}

// Amplitude of the component at frequency f (cycles per sample) in a signal, by correlation.
double amplitudeAt(const std::vector<float>& signal, size_t start, double f)
{
    double re = 0.0, im = 0.0;
    // start must be below signal.size(), or n is zero and the result divides by zero.
    const size_t n = signal.size() - start;
    for (size_t i = start; i < signal.size(); ++i)
    {
        // The absolute index i keeps the reference phase continuous, so skipping the first start
        // samples to avoid the filters' settling does not shift it.
        re += signal[i] * std::cos(2.0 * pi * f * (double)i);
        im += signal[i] * std::sin(2.0 * pi * f * (double)i);
    }
    // An amplitude-1 tone over n = 4096 samples gives sqrt(re²+im²) ≈ 2048, and 2 * 2048 / 4096 =
    // 1, i.e. 0 dB.
    return 2.0 * std::sqrt(re * re + im * im) / (double)n;
}

double toDb(double gain)
{
    // A gain of exactly 0 gives -infinity.
    return 20.0 * std::log10(gain);
}
} // namespace

TEST(HalfbandDesigner, GivesThePublishedCoefficientsForEveryStageInUse)
{
    for (const auto& c : designCases)
    {
        const auto coefs = design(c.order, (double)c.transitionBandwidth);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(coefs[i], c.expected[i], 1e-6) << caseName(c) << ", coefficient " << i;
    }
}

TEST(HalfbandDesigner, DesignsArePowerComplementaryHalfbandsReachingTheirAttenuation)
{
    // The stages in use, and weak designs where the attenuation estimate is least exact.
    auto cases = designCases;
    cases.push_back({1, 0.3f, {}});
    cases.push_back({2, 0.2f, {}});
    cases.push_back({3, 0.1f, {}});
    for (const auto& c : cases)
    {
        const auto coefs = design(c.order, (double)c.transitionBandwidth);
        const double tbw = (double)c.transitionBandwidth;
        // The designer's predicted stop-band attenuation in dB; every case must predict more than
        // 20.
        const double attenuation = HalfbandDesigner::computeAttenuation(c.order, tbw);
        EXPECT_GT(attenuation, 20.0) << caseName(c);

        double worstStopband = 0.0;
        // 2001 points from 0 to pi inclusive; each point is also checked against its mirror pi -
        // w.
        for (int i = 0; i <= 2000; ++i)
        {
            const double w = pi * i / 2000.0;
            const double h = std::abs(halfbandResponse(coefs, w));
            const double mirrored = std::abs(halfbandResponse(coefs, pi - w));
            // ASSERT ends the test at the first failing point, so one bad design does not report
            // 2001 times.
            ASSERT_NEAR(h * h + mirrored * mirrored, 1.0, 1e-9) << caseName(c) << " at w " << w;

            // w / 2pi is cycles per sample; the stop-band starts at 0.25 + tbw/2, e.g. 0.27 for
            // tbw 0.04.
            if (w / (2.0 * pi) >= 0.25 + tbw / 2.0)
                worstStopband = std::max(worstStopband, h);
        }
        // At w = pi/2 the point is its own mirror, so complementarity forces |H|² = 1/2.
        EXPECT_NEAR(std::abs(halfbandResponse(coefs, pi / 2.0)), std::sqrt(0.5), 1e-9) << caseName(c);
        // The worst stop-band gain must agree with the estimate to within 0.5 dB either way.
        EXPECT_NEAR(-toDb(worstStopband), attenuation, 0.5) << caseName(c);
    }
}

TEST(HalfbandDesigner, RejectsArgumentsOutsideTheDesignRange)
{
    // Sentinel values: after all the refused calls, coefs[0] must still be -1, showing that a
    // rejected design did not write to it.
    double coefs[4] = {-1.0, -1.0, -1.0, -1.0};
    // Order zero or negative; width at the bounds 0 and 0.5, negative, NaN and infinite.
    for (const auto& [order, tbw] : std::vector<std::pair<int, double>>{
             {0, 0.1}, {-3, 0.1}, {4, 0.0}, {4, 0.5}, {4, -0.1}, {4, NAN}, {4, INFINITY}})
    {
        EXPECT_FALSE(HalfbandDesigner::computeCoefsSpecOrderTbw(coefs, order, tbw))
            << "order " << order << ", tbw " << tbw;
    }
    EXPECT_EQ(coefs[0], -1.0);
    EXPECT_FALSE(HalfbandDesigner::computeCoefsSpecOrderTbw(nullptr, 4, 0.1));
}

// The stages as the voice filter and the distortion build them.
class OversamplerStage : public ::testing::TestWithParam<DesignCase>
{
};

TEST_P(OversamplerStage, UpsamplingKeepsThePassbandAndSuppressesTheImage)
{
    // Single-precision filters bottom out somewhat above -90 dB, so deeper designs are held to 80 dB.
    const auto& c = GetParam();
    // A one-stage oversampler; the braces take a list of {order, width} pairs, one per stage.
    PolyphaseOversampler oversampler{{c.order, (double)c.transitionBandwidth}};
    const double attenuation = HalfbandDesigner::computeAttenuation(c.order, (double)c.transitionBandwidth);

    // A tone at 0.1 of the base rate; its image lies at 0.9 of the base rate, deep in the stop-band.
    const double f = 0.1;
    std::vector<float> out;
    for (int i = 0; i < 8192; ++i)
    {
        float a, b;
        // The first argument picks the stage, here the only one; each input gives two output
        // samples, stored interleaved.
        oversampler.upsample(0, (float)std::sin(2.0 * pi * f * i), a, b);
        out.push_back(a);
        out.push_back(b);
    }
    // Skipping the first 4096 of 16384 outputs avoids the start-up transient; the tone must come
    // out at unity gain within 0.01 dB.
    EXPECT_NEAR(toDb(amplitudeAt(out, 4096, f / 2.0)), 0.0, 0.01) << caseName(c);
    // For a design estimated above 80 dB the bound is -79 dB.
    EXPECT_LT(toDb(amplitudeAt(out, 4096, 0.5 - f / 2.0)), -std::min(attenuation, 80.0) + 1.0) << caseName(c);
}

TEST_P(OversamplerStage, DownsamplingKeepsThePassbandAndRejectsAliases)
{
    const auto& c = GetParam();
    PolyphaseOversampler oversampler{{c.order, (double)c.transitionBandwidth}};
    const double attenuation = HalfbandDesigner::computeAttenuation(c.order, (double)c.transitionBandwidth);

    for (const auto& [f, expectedDb] :
         std::vector<std::pair<double, double>>{{0.05, 0.0}, {0.45, -attenuation}})
    {
        // Restarts the filters so the second tone is not measured over the first one's tail.
        oversampler.clear();
        std::vector<float> out;
        for (int i = 0; i < 8192; ++i)
        {
            // Consecutive high-rate samples 2i and 2i+1, which one call turns into one low-rate
            // sample.
            const float p = (float)std::sin(2.0 * pi * f * (2 * i));
            const float q = (float)std::sin(2.0 * pi * f * (2 * i + 1));
            out.push_back(oversampler.downsample(0, p, q));
        }
        // The tone at f of the high rate lands at 2f of the low rate (folded when above half of it).
        const double folded = 2.0 * f <= 0.5 ? 2.0 * f : 1.0 - 2.0 * f;
        const double level = toDb(amplitudeAt(out, 2048, folded));
        if (expectedDb == 0.0)
            EXPECT_NEAR(level, 0.0, 0.01) << caseName(c) << " at " << f;
        else
            EXPECT_LT(level, std::max(expectedDb, -80.0) + 1.0) << caseName(c) << " at " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(StagesInUse, OversamplerStage, ::testing::ValuesIn(designCases),
                         [](const ::testing::TestParamInfo<DesignCase>& info)
                         {
                             // gtest names allow only letters, digits and underscores, so the
                             // width is written in thousandths: 0.255f becomes "tbw255".
                             return "order" + std::to_string(info.param.order) + "_tbw" +
                                    std::to_string(
                                        (int)std::lround(info.param.transitionBandwidth * 1000.0f));
                         });

TEST(PolyphaseOversampler, EightTimesRoundTripAsTheDistortionUsesItIsTransparentAndClears)
{
    // Separate objects for each direction, since each stage keeps its own filter state.
    PolyphaseOversampler up{{8, (double)0.04f}, {4, (double)0.27f}, {4, (double)0.385f}};
    PolyphaseOversampler down{{8, (double)0.04f}, {4, (double)0.27f}, {4, (double)0.385f}};
    ASSERT_EQ(up.getNumStages(), 3);

    // Stage 0 of up doubles the base rate, while stage 0 of down halves the 8x rate; 8 samples go
    // up and come back as one.
    auto roundTrip = [&](float v)
    {
        float x2[2], x4[4], x8[8];
        up.upsample(0, v, x2[0], x2[1]);
        for (int i = 0; i < 2; ++i)
            up.upsample(1, x2[i], x4[2 * i], x4[2 * i + 1]);
        for (int i = 0; i < 4; ++i)
            up.upsample(2, x4[i], x8[2 * i], x8[2 * i + 1]);
        for (int i = 0; i < 4; ++i)
            x4[i] = down.downsample(0, x8[2 * i], x8[2 * i + 1]);
        for (int i = 0; i < 2; ++i)
            x2[i] = down.downsample(1, x4[2 * i], x4[2 * i + 1]);
        return down.downsample(2, x2[0], x2[1]);
    };

    // A 1 kHz tone at 44.1 kHz, in cycles per sample.
    const double f = 1000.0 / 44100.0;
    std::vector<float> out;
    for (int i = 0; i < 8192; ++i)
        out.push_back(roundTrip((float)std::sin(2.0 * pi * f * i)));
    EXPECT_NEAR(toDb(amplitudeAt(out, 2048, f)), 0.0, 0.01);

    // After clear, silence in must give exactly 0 out on every one of 64 samples, so no filter
    // state survives.
    up.clear();
    down.clear();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(roundTrip(0.0f), 0.0f) << "sample " << i << " after clear";
}
