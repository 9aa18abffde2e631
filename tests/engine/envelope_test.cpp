#include "voice_rig.h"

#include "engine/Adsr.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace voicetest;

namespace
{
// Ticks with an open gate until the envelope leaves `state`; returns the number of ticks.
int ticksWhileIn(Adsr& env, int state, bool gate, double a, double d, double s, double r,
                 int limit = 10000000)
{
    int n = 0;
    while (env.state == state && n < limit)
    {
        env.tick(gate, a, d, s, r);
        ++n;
    }
    return n;
}

// Samples a one-pole aimed at `goal` needs from `from` to cross `level`, with ratio c / (c + 1)
// per sample.
int onePoleSamples(double from, double goal, double level, double c)
{
    return (int)std::ceil(std::log((goal - level) / (goal - from)) / std::log(c / (c + 1.0)));
}
} // namespace

TEST(Adsr, AttackTakesTheTimeOfItsOnePoleAimedAt1Point6)
{
    for (double rate : {44100.0, 96000.0})
    {
        for (double attack : {0.0, 0.001, 0.01, 0.1, 1.0})
        {
            Adsr env(rate);
            env.startAttack();
            const int n = ticksWhileIn(env, Adsr::attack, true, attack, 0.5, 0.5, 0.5);
            const double c = 0.8 * (attack * 1.4 + 0.00028) * 3.5 * rate;
            EXPECT_NEAR(n, onePoleSamples(0.0, 1.6, 1.0, c), 1) << "rate " << rate << " attack " << attack;
            EXPECT_EQ(env.state, Adsr::decay);
            EXPECT_EQ(env.value, 1.0);
        }
    }
}

TEST(Adsr, DecayIsFastNearThePeakAndSettlesOnTheSustainLevel)
{
    const double rate = 44100.0, decay = 0.1, sustain = 0.3;
    Adsr env(rate);
    env.startAttack();
    ticksWhileIn(env, Adsr::attack, true, 0.0, decay, sustain, 0.1);

    // Below 0.8 the decay is a one-pole toward the sustain level with 0.8 x the coefficient.
    int n = 0;
    while (env.value > 0.7)
    {
        env.tick(true, 0.0, decay, sustain, 0.1);
        ++n;
    }
    const double c = 0.8 * (decay * 2.5 + 0.0005) * 3.5 * rate;
    const double start = env.value;
    int m = 0;
    while (env.value > sustain + (start - sustain) * 0.1)
    {
        env.tick(true, 0.0, decay, sustain, 0.1);
        ++m;
    }
    EXPECT_NEAR(m, onePoleSamples(start, sustain, sustain + (start - sustain) * 0.1, c), 2);
    // From the peak to 0.7 takes less than a third of the one-pole time from there on.
    EXPECT_LT(n, m / 3);

    for (int i = 0; i < 2000000; ++i)
        env.tick(true, 0.0, decay, sustain, 0.1);
    EXPECT_DOUBLE_EQ(env.value, sustain);
    EXPECT_EQ(env.state, Adsr::decay);
}

TEST(Adsr, ReleaseEndsInSilenceWithinTheBoundsOfItsCurve)
{
    for (double release : {0.0, 0.01, 0.2, 1.0})
    {
        for (double from : {1.0, 0.5})
        {
            Adsr env(44100.0);
            env.startAttack();
            while (env.state != Adsr::decay || env.value > from + 1e-9)
                env.tick(true, 0.0, 0.0, from, release);
            env.tick(false, 0.0, 0.0, from, release);
            const int n = 1 + ticksWhileIn(env, Adsr::release, false, 0.0, 0.0, from, release);
            EXPECT_EQ(env.state, Adsr::idle);
            EXPECT_EQ(env.value, 0.0);
            // The coefficient runs between 0.2 x (at silence) and 0.6 x (at full level); the
            // one-pole aims 0.0001 below zero.
            const double rc = (release * 2.8 + 0.000224) * 3.5 * 44100.0;
            const int fastest = onePoleSamples(from, -0.0001, 0.0, 0.2 * rc);
            const int slowest = onePoleSamples(from, -0.0001, 0.0, 0.6 * rc);
            EXPECT_GE(n, fastest - 1) << "release " << release << " from " << from;
            EXPECT_LE(n, slowest + 1) << "release " << release << " from " << from;
        }
    }
}

TEST(Adsr, ATimeChangedWhileItsSegmentIsNotRunningTakesEffectWhenTheSegmentRuns)
{
    // The gate pattern runs every segment twice (held, released, held again, released). One time
    // changes after its segment's first run, while the segment does not run. Later, still before
    // the segment runs again, a fresh envelope takes over the level and state: from then on the
    // two must agree to the last bit, sustain steps included.
    struct Case
    {
        const char* name;
        int time;             // 0 attack, 1 decay, 2 release
        int change, handOver; // samples
    };
    const Case cases[] = {
        {"attack, changed while released", 0, 4000, 5000},
        {"decay, changed while released", 1, 3500, 4000},
        {"release, changed while held again", 2, 7000, 8000},
    };
    const double from[3] = {0.001, 0.02, 0.5};
    const double to[3] = {0.003, 0.002, 0.005};
    for (const auto& c : cases)
    {
        Adsr envelope(44100.0), fresh(44100.0);
        envelope.startAttack();
        int mismatches = 0, firstMismatch = -1;
        for (int i = 0; i < 12000; ++i)
        {
            const bool gate = (i / 3000) % 2 == 0;
            if (i == c.handOver)
            {
                fresh.state = envelope.state;
                fresh.value = envelope.value;
            }
            if (i == 6000)
            {
                envelope.startAttack();
                fresh.startAttack();
            }
            double times[3] = {from[0], from[1], from[2]};
            times[c.time] = i >= c.change ? to[c.time] : from[c.time];
            const double a = envelope.tick(gate, times[0], times[1], 0.5, times[2]);
            if (i < c.handOver)
                continue;
            const double b = fresh.tick(gate, times[0], times[1], 0.5, times[2]);
            if (a != b && mismatches++ == 0)
                firstMismatch = i;
        }
        EXPECT_EQ(mismatches, 0) << c.name << ": first at sample " << firstMismatch;
    }
}

TEST(Adsr, RetriggerFallsTo0Point4FirstUnlessQuick)
{
    for (bool quick : {false, true})
    {
        Adsr env(44100.0);
        env.startAttack();
        for (int i = 0; i < 100000; ++i)
            env.tick(true, 0.0, 0.0, 0.9, 0.1);
        ASSERT_NEAR(env.value, 0.9, 1e-9);

        env.quickRetrigger = quick;
        env.startAttack();
        ASSERT_EQ(env.state, Adsr::retrigger);
        const int n = ticksWhileIn(env, Adsr::retrigger, true, 0.0, 0.0, 0.9, 0.1);
        const double f = 44100.0 / 2205.0;
        EXPECT_EQ(n, quick ? 1 : onePoleSamples(0.9, 0.0, 0.4, f)) << "quick " << quick;
        EXPECT_EQ(env.state, Adsr::attack);
        EXPECT_NEAR(env.value, quick ? 0.9 * f / (f + 1.0) : 0.4, quick ? 1e-12 : 0.4 / (f + 1.0));
    }
}

TEST(Adsr, NoteOnInReleaseOrSilenceStartsTheAttackWhereTheEnvelopeIs)
{
    Adsr env(44100.0);
    env.startAttack();
    for (int i = 0; i < 1000; ++i)
        env.tick(true, 0.0, 0.0, 0.8, 0.5);
    for (int i = 0; i < 1000; ++i)
        env.tick(false, 0.0, 0.0, 0.8, 0.5);
    ASSERT_EQ(env.state, Adsr::release);
    const double level = env.value;
    env.startAttack();
    EXPECT_EQ(env.state, Adsr::attack);
    EXPECT_GT(env.tick(true, 0.0, 0.0, 0.8, 0.5), level);

    Adsr silent(44100.0);
    silent.startAttack();
    EXPECT_EQ(silent.state, Adsr::attack);
}

// Envelope behaviour through a whole voice: rendered output level over time.
TEST(VoiceEnvelope, AmpEnvelopeShapesTheRenderedLevelAndReleasesToSilence)
{
    VoiceRig rig;
    rig.params.vcaMode = true;
    rig.params.adsrAttackSmoothed = 0.05f;
    rig.params.adsrDecaySmoothed = 0.01f;
    rig.params.adsrSustainSmoothed = 0.5f;
    rig.params.adsrRelease = 0.01f;
    rig.voice.setNoteOn(57, 57, false, 1.0f, false);

    // Peak of the amp envelope, from the attack formula.
    const double c = 0.8 * ((0.0001f + 0.05f) * 1.4 + 0.00028) * 3.5 * 44100.0;
    const int attackSamples = onePoleSamples(0.0, 1.6, 1.0, c);
    auto peakIn = [](const std::vector<float>& x, size_t from, size_t to)
    {
        float p = 0.0f;
        for (size_t i = from; i < to; ++i)
            p = std::max(p, std::abs(x[i]));
        return p;
    };
    auto rms = [](const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double)x[i] * x[i];
        return std::sqrt(sum / (double)(to - from));
    };
    const auto held = rig.render(44100);
    const float atPeak = peakIn(held, (size_t)attackSamples - 200, (size_t)attackSamples + 200);
    const float early = peakIn(held, 0, (size_t)attackSamples / 4);
    EXPECT_LT(early, 0.6f * atPeak);

    // The same voice as a plain gate (amp envelope at 1) renders the same oscillator signal, so
    // the sustained level compares directly: sustain 0.5 minus the 0.02 offset against 1 - 0.02.
    VoiceRig gate;
    gate.voice.setNoteOn(57, 57, false, 1.0f, false);
    const auto reference = gate.render(44100);
    EXPECT_NEAR(rms(held, 40000, 44100) / rms(reference, 40000, 44100), 0.48 / 0.98, 0.003);

    rig.voice.releaseNote();
    const auto released = rig.render(44100);
    EXPECT_EQ(rig.voice.ampEnvelope.state, Adsr::idle);
    EXPECT_EQ(released.back(), 0.0f);
    // Once the envelope is below the 0.02 offset nothing more is heard.
    size_t lastSound = 0;
    for (size_t i = 0; i < released.size(); ++i)
        if (released[i] != 0.0f)
            lastSound = i;
    EXPECT_LT(lastSound, released.size() / 2);
}
