/*
 * Checks the voice filter only through its output, feeding it sines, impulses and a loud saw at
 * several sample rates. gainAt builds a fresh filter for each tone, discards a settling stretch,
 * then correlates the rest of the output with a cosine and a sine at the tone's frequency, which
 * picks out the tone's own amplitude and leaves other frequencies out. dbAt and passbandGain turn
 * that into decibels relative to the gain a decade below the corner, so the checks on slope,
 * corner position and corner shift compare the shape of the response rather than its absolute
 * level.
 */
#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The voice filter observed from outside: sines in, measured gain out.

namespace
{
constexpr double pi = 3.14159265358979323846;

// Cutoff control value that puts the corner at fc Hz (each control unit is 12.425205 octaves,
// and 0.15 is added inside).
float cutoffFor(double fc)
{
    // Inverts the law fc = 2^(12.425205 × (control + 0.15)); for 1000 Hz, log2 gives about 9.966,
    // divided by 12.425205 about 0.802, so the control is about 0.652.
    return (float)(std::log2(fc) / 12.425205 - 0.15);
}

// Only cutoff and resonance are set; every other control keeps the default of Controls.
VoiceFilter::Controls controlsFor(double fc, float resonance = 0.0f)
{
    VoiceFilter::Controls c;
    c.cutoff = cutoffFor(fc);
    c.resonance = resonance;
    return c;
}

// Gain of a fresh filter for a sine at f, after it has settled.
double gainAt(float sampleRate, const VoiceFilter::Controls& controls, double f, float amplitude = 0.5f)
{
    VoiceFilter filter(sampleRate);
    // At least ten cycles, so low tones are measured as well as high ones.
    const int settle = std::max((int)(sampleRate * 0.2f), (int)(10.0 * sampleRate / f));
    const int length = std::max((int)(sampleRate * 0.25f), (int)(10.0 * sampleRate / f));
    double re = 0.0, im = 0.0;
    for (int i = 0; i < settle + length; ++i)
    {
        const double phase = 2.0 * pi * f * i / sampleRate;
        const float y = filter.process(amplitude * (float)std::sin(phase), controls);
        if (i >= settle)
        {
            re += y * std::cos(phase);
            im += y * std::sin(phase);
        }
    }
    // With output g·A·sin(phase + φ), the two sums together have a magnitude of about
    // g·A·length/2, so doubling, dividing by length and dividing by the amplitude leaves the gain
    // g.
    return 2.0 * std::sqrt(re * re + im * im) / length / amplitude;
}

double dbAt(float sampleRate, const VoiceFilter::Controls& controls, double f, double reference)
{
    return 20.0 * std::log10(gainAt(sampleRate, controls, f) / reference);
}

double passbandGain(float sampleRate, const VoiceFilter::Controls& controls, double fc)
{
    // A decade below the corner is taken as the passband level that every other measurement is
    // relative to.
    return gainAt(sampleRate, controls, fc / 10.0);
}

std::string rateName(float sampleRate)
{
    return std::to_string((int)sampleRate) + " Hz";
}
} // namespace

TEST(VoiceFilterResponse, FallsTwentyFourOrTwelveDbPerOctaveAtResonanceZero)
{
    struct Case
    {
        float sampleRate;
        double fc;
        bool twelveDb;
    };
    for (const auto& c : std::vector<Case>{{44100.0f, 250.0, false},
                                           {44100.0f, 1000.0, false},
                                           {96000.0f, 1000.0, false},
                                           {192000.0f, 2000.0, false},
                                           {44100.0f, 250.0, true},
                                           {44100.0f, 1000.0, true},
                                           {96000.0f, 1000.0, true},
                                           {192000.0f, 2000.0, true}})
    {
        auto controls = controlsFor(c.fc);
        controls.twelveDb = c.twelveDb;
        const double reference = passbandGain(c.sampleRate, controls, c.fc);
        // 4·fc and 8·fc are one octave apart and far enough above the corner that the drop between
        // them is the asymptotic slope per octave.
        const double slope = dbAt(c.sampleRate, controls, 4.0 * c.fc, reference) -
                             dbAt(c.sampleRate, controls, 8.0 * c.fc, reference);
        EXPECT_NEAR(slope, c.twelveDb ? 12.0 : 24.0, 1.0)
            << rateName(c.sampleRate) << ", corner " << c.fc << (c.twelveDb ? ", 12 dB output" : "");
    }
}

TEST(VoiceFilterResponse, CornerFollowsTheExponentialCutoffLawAtEveryRate)
{
    // At the corner every pole is 3 dB down: -12 dB for four poles, -6 dB for two. One dB of
    // tolerance is about a semitone of cutoff error.
    for (float sampleRate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        for (float control : {0.45f, 0.6f, 0.75f, 0.85f})
        {
            // This is the same law that cutoffFor inverts: control 0.6 gives 2^(12.425205 × 0.75),
            // about 639 Hz.
            const double fc = std::exp2(12.425205 * (control + 0.15));
            for (bool twelveDb : {false, true})
            {
                VoiceFilter::Controls controls;
                controls.cutoff = control;
                controls.twelveDb = twelveDb;
                const double reference = passbandGain(sampleRate, controls, fc);
                EXPECT_NEAR(dbAt(sampleRate, controls, fc, reference), twelveDb ? -6.1 : -12.1, 1.0)
                    << rateName(sampleRate) << ", control " << control << " (" << fc << " Hz)"
                    << (twelveDb ? ", 12 dB output" : "");
            }
        }
    }
}

TEST(VoiceFilterResponse, KeyTrackingAndFilterFmShiftTheCorner)
{
    struct Case
    {
        float pitch;
        float keyAmount;
        float fmAmount;
        double octaves; // expected shift of the corner
    };
    const double baseFc = 500.0;
    for (const auto& c : std::vector<Case>{{48.0f, 1.0f, 0.0f, 0.0},
                                           {60.0f, 1.0f, 0.0f, 1.0},
                                           {36.0f, 1.0f, 0.0f, -1.0},
                                           {72.0f, 0.5f, 0.0f, 1.0},
                                           {84.0f, 0.0f, 0.0f, 0.0},
                                           {48.0f, 0.0f, 0.25f, 1.0},
                                           {48.0f, 0.0f, -0.25f, -1.0},
                                           {60.0f, 1.0f, 0.25f, 2.0}})
    {
        auto controls = controlsFor(baseFc);
        controls.pitch = c.pitch;
        controls.keyAmount = c.keyAmount;
        controls.fmAmount = c.fmAmount;
        // The cases take pitch 48 as neutral, twelve semitones at key amount 1 as one octave, and
        // FM 0.25 as one octave; the last case adds both shifts.
        const double fc = baseFc * std::exp2(c.octaves);
        // The reference sits a decade below the lower of the two corners, so it stays in the
        // passband when the corner moves down.
        const double reference = passbandGain(44100.0f, controls, std::min(fc, baseFc));
        EXPECT_NEAR(dbAt(44100.0f, controls, fc, reference), -12.1, 1.0)
            << "pitch " << c.pitch << ", key amount " << c.keyAmount << ", FM " << c.fmAmount;
    }
}

TEST(VoiceFilterResponse, FullResonanceSelfOscillatesAtTheCornerWithBoundedLevel)
{
    // The 12 dB output taps the second pole while the loop still closes over all four; a loop over
    // two poles alone could not oscillate.
    for (float sampleRate : {44100.0f, 96000.0f, 192000.0f})
    {
        for (double fc : {200.0, 1000.0, 5000.0})
        {
            for (bool twelveDb : {false, true})
            {
                auto controls = controlsFor(fc, 1.0f);
                controls.twelveDb = twelveDb;
                VoiceFilter filter(sampleRate);
                // Each case runs one second and only the second half is measured, so the ring-up
                // from the single impulse at sample 0 is left out.
                const int length = (int)sampleRate;
                const int start = length / 2;
                double peak = 0.0, energy = 0.0;
                int upwardCrossings = 0;
                float previous = 0.0f;
                for (int i = 0; i < length; ++i)
                {
                    const float y = filter.process(i == 0 ? 1.0f : 0.0f, controls);
                    ASSERT_TRUE(std::isfinite(y));
                    if (i >= start)
                    {
                        peak = std::max(peak, (double)std::fabs(y));
                        energy += (double)y * y;
                        if (previous < 0.0f && y >= 0.0f)
                            ++upwardCrossings;
                    }
                    previous = y;
                }
                const std::string name = rateName(sampleRate) + ", corner " + std::to_string((int)fc) +
                                         (twelveDb ? ", 12 dB output" : "");
                const double rms = std::sqrt(energy / (length - start));
                EXPECT_GT(rms, 0.002) << name << ": the oscillation died away";
                EXPECT_LT(peak, 0.05) << name;
                // This is crossings per second: about 500 upward crossings in the measured half
                // second give 1000 Hz, which must be within 3 percent of the corner.
                const double frequency = upwardCrossings / ((length - start) / (double)sampleRate);
                EXPECT_NEAR(frequency / fc, 1.0, 0.03) << name;
            }
        }
    }
}

TEST(VoiceFilterResponse, LoudInputAtFullResonanceStaysBounded)
{
    VoiceFilter filter(44100.0f);
    auto controls = controlsFor(300.0, 1.0f);
    float peak = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        // A 110 Hz saw from −1 to 1, scaled to ±8 on the next line.
        const float saw = 2.0f * (float)std::fmod(i * 110.0 / 44100.0, 1.0) - 1.0f;
        peak = std::max(peak, std::fabs(filter.process(8.0f * saw, controls)));
    }
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_LT(peak, 0.5f);
}

TEST(VoiceFilterResponse, ImpulseDecaysWithoutResonance)
{
    VoiceFilter filter(44100.0f);
    const auto controls = controlsFor(1000.0, 0.0f);
    float tail = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        const float y = filter.process(i == 0 ? 1.0f : 0.0f, controls);
        // Only the second half second counts, so the tail must have decayed below 1e-7 by then.
        if (i > 22050)
            tail = std::max(tail, std::fabs(y));
    }
    EXPECT_LT(tail, 1e-7f);
}

TEST(VoiceFilterResponse, VolumeCorrectionLiftsMidResonanceOnly)
{
    for (const auto& [resonance, expected] :
         std::vector<std::pair<float, double>>{{0.0f, 1.0}, {0.5f, 1.75}, {1.0f, 1.0}})
    {
        // A low corner keeps the resonance shaping out of it; the tone sits well below the corner.
        auto plain = controlsFor(2000.0, resonance);
        auto corrected = plain;
        corrected.volumeCorrection = true;
        // Both runs use the same tone and amplitude, so the ratio isolates the correction: the
        // cases expect a 1.75 lift at resonance 0.5 and none at 0 or 1.
        const double ratio =
            gainAt(44100.0f, corrected, 100.0, 0.05f) / gainAt(44100.0f, plain, 100.0, 0.05f);
        EXPECT_NEAR(ratio, expected, 0.02 * expected) << "resonance " << resonance;
    }
}
