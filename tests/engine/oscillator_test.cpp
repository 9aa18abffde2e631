#include "voice_rig.h"

#include "engine/BlepSawOscillator.h"
#include "engine/BlepTable.h"
#include "engine/FastMath.h"
#include "engine/OscPulse.h"
#include "engine/Vco.h"
#include "engine/VcoPitchInstability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace voicetest;

namespace
{
// The oscillator section alone, with one parameter block, rendered at a fixed pitch.
struct VcoRig
{
    explicit VcoRig(float rate = 44100.0f) : params(rate), vco(rate, params)
    {
        setNeutralSound(params);
        params.sawVolume = 0.0f;
    }

    // Renders n mixed samples; `tap` picks what is recorded (the mix by default).
    template <typename Tap> std::vector<float> render(int n, float pitch, Tap tap, float envelope = 0.0f)
    {
        std::vector<float> out((size_t)n);
        for (auto& s : out)
        {
            float mix = 0.0f;
            vco.process(&mix, pitch, envelope);
            s = tap(mix);
        }
        return out;
    }
    std::vector<float> render(int n, float pitch)
    {
        return render(n, pitch, [](float mix) { return mix; });
    }

    ParamHelper params;
    Vco vco;
};

// Share of samples below zero over the whole cycles between the first and the last upward
// crossing after `skip`.
double fractionBelowZero(const std::vector<float>& x, size_t skip)
{
    size_t first = 0, last = 0;
    for (size_t i = skip + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            (first == 0 ? first : last) = i;
    size_t below = 0;
    for (size_t i = first; i < last; ++i)
        below += x[i] < 0.0f ? 1 : 0;
    return (double)below / (double)(last - first);
}

float pitchOf(double hz)
{
    return (float)(69.0 + 12.0 * std::log2(hz / 440.0));
}
} // namespace

TEST(BlepTable, IsASmoothBandLimitedStepWithTheExpectedShape)
{
    const auto& step = BlepTable::get().step;
    ASSERT_EQ(step.size(), 2049u);

    for (int i = 0; i <= 29; ++i)
        EXPECT_FLOAT_EQ(step[(size_t)i], 0.0f) << "index " << i;
    for (int i = 2018; i <= 2048; ++i)
        EXPECT_NEAR(step[(size_t)i], 1.0f, 1.0e-6f) << "index " << i;

    EXPECT_LT(step[1028], 0.5f);
    EXPECT_GT(step[1029], 0.5f);

    const auto minimum = std::min_element(step.begin(), step.end());
    const auto maximum = std::max_element(step.begin(), step.end());
    EXPECT_EQ(minimum - step.begin(), 896);
    EXPECT_EQ(maximum - step.begin(), 1152);
    EXPECT_NEAR(*minimum, -0.18325f, 1.0e-3f);
    EXPECT_NEAR(*maximum, 1.08671f, 1.0e-3f);

    // The characteristic rows of the step, to within what a band-limited fit can pass.
    const std::pair<int, float> rows[] = {
        {128, -0.000109f}, {512, 0.007178f},  {960, -0.016519f}, {1000, 0.259212f}, {1024, 0.4592f},
        {1048, 0.657767f}, {1088, 0.926761f}, {1280, 0.962024f}, {1536, 0.991741f}, {1792, 0.998982f}};
    for (const auto& [index, value] : rows)
        EXPECT_NEAR(step[(size_t)index], value, 1.0e-3f) << "index " << index;

    // Smooth: no jump between neighbouring points larger than the steepest part of the rise allows.
    for (size_t i = 1; i < step.size(); ++i)
        ASSERT_LT(std::abs(step[i] - step[i - 1]), 0.012f) << "index " << i;
}

TEST(BlepTable, StepIsBandLimitedToTheBaseRatesNyquistFrequency)
{
    // The step's slope (an impulse sampled at 128 points per sample) has its energy below half
    // the base rate: little is left beyond 0.75 cycles per sample, from where images would fold
    // back into the lower half of the band.
    const auto& step = BlepTable::get().step;
    std::vector<float> slope(8192, 0.0f);
    for (size_t i = 0; i + 1 < step.size(); ++i)
        slope[i + 3072] = step[i + 1] - step[i]; // centred under the analysis window
    const auto spectrum = powerSpectrum(slope, slope.size());
    double below = 0.0, beyond = 0.0;
    for (size_t bin = 0; bin < spectrum.size(); ++bin)
    {
        const double cyclesPerSample = (double)bin * BlepTable::oversampling / (double)slope.size();
        (cyclesPerSample < 0.75 ? below : beyond) += spectrum[bin];
    }
    std::printf("  energy beyond 0.75 cycles per sample: %.2g of the total\n", beyond / (below + beyond));
    EXPECT_LT(beyond / (below + beyond), 1.0e-3);
}

TEST(FastMath, Pow2AndSineStayCloseToTheLibraryFunctions)
{
    double worstPow = 0.0;
    for (float x = -20.0f; x <= 20.0f; x += 0.001f)
        worstPow = std::max(worstPow, std::abs(fastmath::fastPow2(x) / std::exp2((double)x) - 1.0));
    EXPECT_LT(worstPow, 1.0e-4);

    double worstSin = 0.0;
    for (float x = -40.0f; x <= 40.0f; x += 0.0007f)
        worstSin = std::max(worstSin, std::abs(fastmath::fastSin(x) - std::sin((double)x)));
    EXPECT_LT(worstSin, 2.0e-3);

    // Inputs that would overflow the conversion or are not numbers give finite results.
    EXPECT_TRUE(std::isfinite(fastmath::fastPow2(std::nanf(""))));
    EXPECT_TRUE(std::isfinite(fastmath::fastPow2(-1.0e30f)));
    EXPECT_TRUE(std::isfinite(fastmath::fastPow2(1.0e30f)));
}

TEST(PitchInstability, StaysWithinItsSmallRangeAtEveryRate)
{
    for (float rate : {44100.0f, 96000.0f, 192000.0f})
    {
        VcoPitchInstability wobble(rate);
        float peak = 0.0f;
        for (int i = 0; i < (int)rate; ++i)
        {
            wobble.process();
            peak = std::max(peak, std::abs(wobble.instabilityValue));
        }
        EXPECT_LT(peak, 0.0031f) << rate;
        EXPECT_GT(peak, 0.001f) << rate;
    }
}

// The drift is worked out ahead in blocks: a rate change, wherever it falls in a block, must
// continue from the sample the engine has reached, not from the end of what was worked out.
TEST(PitchInstability, RateChangeContinuesFromTheCurrentSample)
{
    for (int before : {0, 1, 7, 15, 16, 17, 40})
    {
        VcoPitchInstability changed(44100.0f), reference(44100.0f);
        for (int i = 0; i < before; ++i)
        {
            changed.process();
            reference.process();
        }
        changed.setSampleRate(44100.0f);
        for (int i = 0; i < 100; ++i)
        {
            changed.process();
            reference.process();
            ASSERT_EQ(changed.instabilityValue, reference.instabilityValue)
                << before << " samples before, " << i << " after";
        }
    }
}

TEST(Vco, Note69SoundsAt440HzAtEveryRate)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        VcoRig rig(rate);
        rig.params.sawVolume = 1.0f;
        const auto x = rig.render((int)rate, 69.0f);
        const double f = zeroCrossingFrequency(x, rate, 64);
        EXPECT_NEAR(cents(f, 440.0), 0.0, 2.0) << "rate " << rate << " measured " << f;
    }
}

TEST(Vco, IncrementIsClampedAtBothEnds)
{
    VcoRig rig;
    rig.params.sawVolume = 1.0f;
    rig.params.pulseVolume = 1.0f;
    rig.params.subOscVolume = 1.0f;

    // Far above Nyquist: half a cycle per sample.
    rig.render(4, 200.0f);
    const float before = rig.vco.phaseMain;
    rig.render(1, 200.0f);
    EXPECT_NEAR(std::fmod(rig.vco.phaseMain - before + 2.0f, 1.0f), 0.5f, 1.0e-6f);

    // Far below audibility: 1e-7 of a cycle per sample...
    {
        VcoRig low;
        low.vco.phaseMain = 0.25f;
        low.render(1, -2000.0f);
        EXPECT_EQ(low.vco.phaseMain, 0.25f + 1.0e-7f);
    }
    // ...and every output stays finite, also when a cycle ends.
    for (float pitch : {-2000.0f, -1.0e9f})
    {
        VcoRig low;
        low.params.sawVolume = 1.0f;
        low.params.pulseVolume = 1.0f;
        low.params.subOscVolume = 1.0f;
        low.vco.phaseMain = 0.9999999f; // the next wrap computes a huge table position
        const auto x = low.render(64, pitch);
        for (float s : x)
            ASSERT_TRUE(std::isfinite(s)) << pitch;
    }
}

TEST(Vco, PulseDutyCycleFollowsThePwmSettings)
{
    // Width after the oscillator's high-frequency scaling, at 55 Hz and 44.1 kHz.
    const float scale = (float)(1.0 - 2.0 * 55.0 / 44100.0);
    struct Case
    {
        const char* name;
        float amount;
        int mode;
        float lfoTriangle;
        float envelope;
        float width;
    };
    // dcoPwmMode holds the choice index of "dcopwmmode": "Envelope", "Manual", "LFO".
    const Case cases[] = {
        {"PWM 0, manual", 0.0f, 1, 0.0f, 0.0f, 0.496f},
        {"PWM 0, LFO", 0.0f, 2, 1.0f, 0.0f, 0.496f},
        {"PWM 0, envelope", 0.0f, 0, 0.0f, 1.0f, 0.496f},
        {"full manual PWM", 1.0f, 1, 0.0f, 0.0f, 0.962736f},
        {"full LFO PWM at the LFO top", 1.0f, 2, 1.0f, 0.0f, 0.982576f},
        {"full envelope PWM at envelope 1", 1.0f, 0, 0.0f, 1.0f, 0.982576f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Vco::pulseWidth(c.amount, c.mode, c.lfoTriangle, c.envelope), c.width, 1.0e-5f);

        VcoRig rig;
        rig.params.pulseVolume = 1.0f;
        rig.params.dcoPwmValue = c.amount;
        rig.params.dcoPwmMode = c.mode;
        rig.params.lfoTriangle = c.lfoTriangle;
        const auto x = rig.render(
            44100, pitchOf(55.0), [](float mix) { return mix; }, c.envelope);
        // The pulse is low (-0.5) for the first W of each cycle.
        const double expected = c.width * scale + 0.5 * (1.0 - scale);
        EXPECT_NEAR(fractionBelowZero(x, 1000), expected, 0.002);
    }
}

TEST(Vco, SubOscillatorRunsOneOrTwoOctavesDown)
{
    const double f = 440.0;
    // subOscMode holds the choice index of "suboscmode": "-2 Oct/50%PW", "-2 Octave", "-1 Octave".
    struct Case
    {
        int mode;
        double divisor;
    };
    for (const auto& c : {Case{0, 4.0}, Case{1, 4.0}, Case{2, 2.0}})
    {
        VcoRig rig;
        rig.params.subOscMode = c.mode;
        rig.params.subOscVolume = 1.0f;
        const auto x = rig.render(88200, 69.0f, [&](float) { return rig.vco.subOut; });
        EXPECT_NEAR(cents(zeroCrossingFrequency(x, 44100.0, 64), f / c.divisor), 0.0, 2.0)
            << "mode " << c.mode;
    }
}

TEST(Vco, ThreeLevelSubOscillatorHasItsThreeLevelsInTheirShares)
{
    VcoRig rig;
    rig.params.subOscMode = 0; // "-2 Oct/50%PW", the first choice
    rig.params.subOscVolume = 1.0f;
    // 110 Hz main: the sub cycle is 1604 samples, so the band-limited edges hardly count.
    const auto x = rig.render(44100 * 2, pitchOf(110.0), [&](float) { return rig.vco.subOut; });
    size_t high = 0, middle = 0, low = 0, n = 0;
    for (size_t i = 2000; i < x.size(); ++i, ++n)
    {
        high += std::abs(x[i] - 0.625f) < 0.01f ? 1 : 0;
        middle += std::abs(x[i] - 0.375f) < 0.01f ? 1 : 0;
        low += std::abs(x[i] + 0.625f) < 0.01f ? 1 : 0;
    }
    EXPECT_NEAR((double)high / n, 0.25, 0.01);
    EXPECT_NEAR((double)middle / n, 0.5, 0.01);
    EXPECT_NEAR((double)low / n, 0.25, 0.01);
}

TEST(Vco, NoiseFloorStillReachesTheMixAtZeroNoiseVolume)
{
    for (bool floorOn : {true, false})
    {
        VcoRig rig;
        rig.params.noiseFloor = floorOn;
        const auto x = rig.render(256, 60.0f);
        const auto noise = rig.vco.noiseOut;
        EXPECT_FLOAT_EQ(x.back(), noise * (floorOn ? 1.0e-8f : 1.0e-9f));
        EXPECT_NE(noise, 0.0f);
    }
}

TEST(NoiseGenerator, FollowsTheMultiplicativeSequenceModulo2To32)
{
    NoiseGenerator noise;
    noise.setSampleRate(44100.0f);
    std::uint64_t expected = 1;
    for (int i = 0; i < 1000; ++i)
    {
        expected = (expected * 16807u) & 0xffffffffu;
        const auto seed = noise.nextSeed();
        ASSERT_EQ((std::uint32_t)seed, (std::uint32_t)expected) << "step " << i;
    }
    // White noise spans the full range symmetrically.
    double sum = 0.0, peak = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const float n = noise.process(true);
        sum += n;
        peak = std::max(peak, (double)std::abs(n));
    }
    EXPECT_NEAR(sum / 100000.0, 0.0, 0.02);
    EXPECT_GT(peak, 1.9);
    EXPECT_LE(peak, 2.0);
}

namespace
{
// Renders a band-limited and a naive oscillator from the same clean phase (no jitter, no drift).
struct AliasingCase
{
    std::string name;
    double frequency;
};

template <typename Band, typename Naive>
std::pair<double, double> inharmonicLevels(double frequency, double upTo, Band band, Naive naive)
{
    constexpr double rate = 44100.0;
    constexpr size_t n = 1 << 16;
    const double inc = frequency / rate;
    std::vector<float> a(n + 1024), b(n + 1024);
    double phase = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        phase += inc;
        a[i] = band((float)phase, (float)frequency);
        if (phase >= 1.0)
            phase -= 1.0;
        b[i] = naive(phase);
    }
    a.erase(a.begin(), a.begin() + 1024);
    b.erase(b.begin(), b.begin() + 1024);
    return {inharmonicPowerDb(powerSpectrum(a, n), frequency, rate, n, upTo),
            inharmonicPowerDb(powerSpectrum(b, n), frequency, rate, n, upTo)};
}
} // namespace

TEST(Oscillators, SawAndPulseAliasFarLessThanNaiveOnes)
{
    // Up to 0.4 of the rate (17.6 kHz) the band-limited step removes nearly all aliasing; over
    // the whole band the aliases that fold back just below Nyquist, inside the step's transition
    // band, remain.
    struct Band
    {
        double upTo;
        double improvement;
    };
    for (const auto band : {Band{17640.0, 40.0}, Band{22050.0, 12.0}})
        for (double f : {1500.0, 4000.0, 8000.0})
        {
            const double upTo = band.upTo;
            BlepSawOscillator saw;
            saw.setSampleRate(44100.0f);
            const auto [sawBand, sawNaive] = inharmonicLevels(
                f, upTo, [&](float phase, float) { return saw.advance(phase, (float)f) + saw.phase - 0.5f; },
                [](double phase) { return (float)(phase - 0.5); });

            OscPulse pulse;
            pulse.setSampleRate(44100.0f);
            const float width = 0.496f;
            const auto [pulseBand, pulseNaive] = inharmonicLevels(
                f, upTo,
                [&](float phase, float freq) { return pulse.getNextSampleWithPhase(phase, freq, width); },
                [&](double phase)
                {
                    const double s = 1.0 - 2.0 * f / 44100.0;
                    return phase < width * s + 0.5 * (1.0 - s) ? -0.5f : 0.5f;
                });

            // Printed so that a change in the table shows in the log.
            std::printf("  %6.0f upto %6.0f Hz  saw %.1f dB (naive %.1f)  pulse %.1f dB (naive %.1f)\n", f,
                        upTo, sawBand, sawNaive, pulseBand, pulseNaive);
            EXPECT_LT(sawBand, sawNaive - band.improvement) << f << " Hz up to " << upTo;
            EXPECT_LT(pulseBand, pulseNaive - band.improvement) << f << " Hz up to " << upTo;
        }
}
